#include "uBLLCaixaControle.h"

#include <vector>
#include "uDBCommand.h"
#include "uFactorySQL.h"

TBLLCaixaControle::TBLLCaixaControle(TDBConnection* ALocalConn, TDBConnection* AZiraDoduConn,
                                     TDBConnection* AZiraDoduDestinoConn)
    : TBaseBLL(&TCaixaControle::ClassInfo(), ALocalConn, ""),
      FConnLocal(ALocalConn),
      FConnZiraDodu(AZiraDoduConn),
      // Without a destination database the postings go to the back office.
      FConnZiraDoduDestino(AZiraDoduDestinoConn ? AZiraDoduDestinoConn : AZiraDoduConn)
{
}

std::unique_ptr<TCaixaControle> TBLLCaixaControle::GetControleAberto(int pNrCaixa)
{
    ICommandPtr cmd = FConnLocal->CreateCommand();
    cmd->SetCommandText("select S1_ID from CAIXA_CONTROLE where S1_NRCAIXA = " + std::to_string(pNrCaixa) +
                        " and S1_SITUACAO = 'A'");
    TDataPacket rows = cmd->ExecuteReader();
    if (rows.Rows.size() > 1)
        throw Exception(std::string("Erro fatal!") + "\r" + "Existe mais de uma abertura para o mesmo caixa!");
    if (rows.Rows.empty()) return nullptr;
    std::unique_ptr<TBaseData> obj = Load(rows.Rows[0][0].AsInt64());
    return std::unique_ptr<TCaixaControle>(static_cast<TCaixaControle*>(obj.release()));
}
