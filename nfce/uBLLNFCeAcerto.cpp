// The start-up's settlement of the NFC-e a stop left between "signed" and
// "finished": every sale still at status 35 is brought to where the send
// would have left it, from its stored key and signed note and what the
// authority holds.
//
// The sale's note is recorded through the same steps as a consultation
// from the pending-notes screen (RegistrarNotaDaPendente): the journal
// first, then the stored note and the state in one local transaction, so
// that a stop on the way is settled again at the next start.

#include <memory>
#include <string>

#include "nfe/xml/ZUZuDFeUtil.h"
#include "nfe/webservices/ZUZuNFe.h"
#include "nfce/uBLLNFCe.h"
#include "sale/uBLLVenda.h"
#include "sale/uConclusaoVenda.h"
#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "platform/uEncoding.h"
#include "shell/uFuncoesUteis.h"
#include "sale/uModelVenda.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"
#include "nfce/uTransacaoNFCe.h"
#include "sale/uVendaCopiaContingencia.h"

namespace {

bool Contem(const std::string& texto, const char* parte) { return texto.find(parte) != std::string::npos; }

// The authority could not be reached at all (time-out, unknown name,
// refused or lost connection): asking again for the next sale would only
// make the start wait once more.
bool SefazForaDoAlcance(const std::string& erro)
{
    for (const char* codigo : {"Erro Interno: 12002", "Erro Interno: 12007", "Erro Interno: 12029",
                               "Erro Interno: 12030", "Erro Interno: 12031"})
        if (Contem(erro, codigo)) return true;
    return false;
}

// The emission type written in a key (its 35th digit): 9 for offline
// contingency.
bool ChaveDeContingencia(const std::string& chave) { return chave.size() == 44 && chave[34] == '9'; }

std::string Nota(const TVenda& v) { return "NFC-e " + IntToStr(v.NRCUPFISCAL) + " (chave " + v.CHAVE_ACESSO + ")"; }

}  // namespace

void TBLLNFCe::AcertarPendentes(const TRegistroAcerto& pRegistrar)
{
    std::vector<int> pendentes;
    try {
        ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
        // A contingency copy's first row after every other: its note is
        // withdrawn only in favour of an authorised copy, which the copy's
        // own settlement may have just recorded.
        cmd->SetCommandText(
            "SELECT NVENDA FROM VEND WHERE STCOD = 35 ORDER BY "
            "IIF(Coalesce(C2_NVENDA_COPIA_CONTINGENCIA, 0) > 0, 1, 0), NVENDA");
        for (const auto& linha : cmd->ExecuteReader().Rows) pendentes.push_back(linha[0].AsInteger());
    } catch (const std::exception& e) {
        pRegistrar(0, std::string("Não foi possível ler as NFC-e pendentes: ") + e.what(), true);
        return;
    }
    bool alcancavel = true;
    for (const int nvenda : pendentes) {
        if (!alcancavel) {
            pRegistrar(nvenda, "NFC-e não consultada: a Sefaz não respondeu à consulta anterior", true);
            continue;
        }
        try {
            alcancavel = AcertarPendente(nvenda, pRegistrar);
        } catch (const std::exception& e) {
            pRegistrar(nvenda, std::string("NFC-e não acertada: ") + e.what(), true);
        }
    }
}

bool TBLLNFCe::AcertarPendente(int nvenda, const TRegistroAcerto& pRegistrar)
{
    std::unique_ptr<TVenda> venda = CarregarVenda(nvenda);
    const std::string chave = venda->CHAVE_ACESSO;
    if (chave.size() != 44) {
        pRegistrar(nvenda,
                   "NFC-e " + IntToStr(venda->NRCUPFISCAL) +
                       " sem chave de acesso: verifique-a na tela de NFC-e pendentes da Sefaz",
                   true);
        return true;
    }
    TDecimalSeparatorScope ponto('.');
    const bool primeira = NVendaCopiaContingencia(FConnectionLocalSat, nvenda) != 0;

    // A note kept in offline contingency was never sent: it is the sale's
    // note already, valid as signed.
    if (!primeira && ChaveDeContingencia(chave)) {
        NotaFiscal& nota = CarregarNotaAssinadaPendente(*venda, chave);
        RegistrarNotaDaPendente(*venda, nota.XMLOriginal(), false);
        pRegistrar(nvenda, Nota(*venda) + " emitida em contingência: a venda será concluída", false);
        return true;
    }

    int cStat = 0;
    try {
        cStat = Consultar(chave);
    } catch (const std::exception& e) {
        const std::string erro = e.what();
        pRegistrar(nvenda, Nota(*venda) + " aguarda a consulta da Sefaz: " + erro, true);
        return !SefazForaDoAlcance(erro);
    }
    PontoDeParada("nfce.acerto.consultada");

    std::unique_ptr<TVenda> depois = CarregarVenda(nvenda);
    const std::string situacao = IntToStr(cStat) + " - " + ZUZuNFe().WebServices().Consulta().XMotivo;
    if (primeira) {
        const bool retirada = depois->STCOD != 35;
        pRegistrar(nvenda,
                   Nota(*venda) + " da venda substituída pela cópia em contingência " +
                       (retirada ? std::string("retirada na Sefaz") : "(situação " + situacao + ")"),
                   false);
        return true;
    }
    if (depois->STCOD == StatusVenda::Emitida) {
        pRegistrar(nvenda,
                   Nota(*venda) + (depois->C2_NFCE_TPEMIS == 9 ? " não reemitida: a venda voltou à contingência"
                                                               : " autorizada pela Sefaz: a venda será concluída"),
                   false);
        return true;
    }
    if (cStat == 217 && depois->STCOD == 35) {
        const std::string texto = "A " + Nota(*venda) + " da venda " + IntToStr(nvenda) +
                                  " não chegou à Sefaz: a venda voltou ao pagamento para ser enviada de novo com "
                                  "o mesmo número";
        DevolverAoPagamento(*depois, texto);
        pRegistrar(nvenda, texto, true);
        return true;
    }
    pRegistrar(nvenda, Nota(*venda) + " com a situação " + situacao + " na Sefaz: verifique-a na tela de NFC-e pendentes",
               true);
    return true;
}

void TBLLNFCe::DevolverAoPagamento(const TVenda& pVenda, const std::string& mensagem)
{
    TDBConnection& local = *FConnectionLocalSat;
    TTransacaoNFCe t(local);
    ICommandPtr cmd = local.CreateCommand();
    cmd->SetCommandText("Update Vend Set STCOD = :STCOD Where NVENDA = :NVENDA And STCOD = 35");
    cmd->Params().ParamByName("STCOD").SetAsInteger(StatusVenda::EmPagamento);
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda.NVENDA);
    cmd->ExecuteCommand();
    RegistrarErro(pVenda, pVenda.C2_NFCE_LOTE, pVenda.NRCUPFISCAL, pVenda.C2_NFCE_SERIE, mensagem);
    t.Commit();
}

void TBLLNFCe::InutilizarAntigosDevidos(const TRegistroAcerto& pRegistrar)
{
    std::vector<int> vendas;
    try {
        ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
        cmd->SetCommandText("SELECT NVENDA FROM VEND_CONCLUSAO WHERE ETAPA = :ETAPA ORDER BY NVENDA");
        cmd->Params().ParamByName("ETAPA").SetAsString(kEtapaInutilizacao);
        for (const auto& linha : cmd->ExecuteReader().Rows) vendas.push_back(linha[0].AsInteger());
    } catch (const std::exception& e) {
        pRegistrar(0, std::string("Não foi possível ler as inutilizações pendentes: ") + e.what(), true);
        return;
    }
    for (const int nvenda : vendas) {
        try {
            std::unique_ptr<TVenda> venda = BLLVenda().LoadVenda(nvenda);
            const int antigo = venda ? venda->C2_NRCUPFISCAL_CONTINGENCIA : 0;
            if (antigo <= 0) {
                CumprirEtapa(FConnectionLocalSat, nvenda, kEtapaInutilizacao);
                continue;
            }
            const std::string numero = "número " + IntToStr(antigo) + " da NFC-e substituída da venda " + IntToStr(nvenda);
            if (InutilizarAntigo(*venda, antigo, SerieDaContingencia(*venda, antigo)))
                pRegistrar(nvenda, numero + " inutilizado", false);
            else
                pRegistrar(nvenda, "O " + numero + " não pôde ser inutilizado: " +
                                       UltimoEnvio(nvenda, venda->NRCUPFISCAL, venda->C2_NFCE_SERIE),
                           true);
        } catch (const std::exception& e) {
            pRegistrar(nvenda, std::string("Inutilização do número antigo não concluída: ") + e.what(), true);
        }
    }
}
