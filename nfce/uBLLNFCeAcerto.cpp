// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators are named as the terminal configuration's stock kinds are.
// The start-up's settlement of the NFC-e a stop left between "signed" and
// "finished": every sale still at status 35 is brought to where the send
// would have left it, from its stored key and signed note and what the
// authority holds.
//
// The sale's note is recorded through the same steps as a consultation
// from the pending-notes screen (RegistrarNotaDaPendente): the journal
// first, then the stored note and the state in one local transaction, so
// that a stop on the way is settled again at the next start.

#include "platform/uEncoding.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "persistence/uFactorySQL.h"

#include "shell/uFuncoesUteis.h"

#include "sale/uBLLVenda.h"
#include "sale/uConclusaoVenda.h"
#include "sale/uModelVenda.h"
#include "sale/uVendaCopiaContingencia.h"

#include "nfce/uBLLNFCe.h"
#include "nfce/uTransacaoNFCe.h"

#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/xml/ZUZuDFeUtil.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

bool Contem(const std::string& texto, const char* parte) { return texto.find(parte) != std::string::npos; }

// The emission type written in a key (its 35th digit): 9 for offline
// contingency.
bool ChaveDeContingencia(const std::string& chave) { return chave.size() == 44 && chave[34] == '9'; }

std::string Nota(const TVenda& v) { return "NFC-e " + IntToStr(v.NRCUPFISCAL) + " (chave " + v.CHAVE_ACESSO + ")"; }

}  // namespace

// ------------------------------------------------------------ the authority at start-up

TBLLNFCe::TAcertoDoInicio::TAcertoDoInicio(TBLLNFCe& pNFCe) : FNFCe(pNFCe) { ++FNFCe.FAcertos; }

TBLLNFCe::TAcertoDoInicio::~TAcertoDoInicio()
{
    if (--FNFCe.FAcertos == 0) FNFCe.FSefazFora.clear();
}

std::string TBLLNFCe::TextoSefazAguardada()
{
    return "A Sefaz não respondeu neste início do sistema: as etapas de NFC-e que dependem dela (consultas, "
           "inutilizações e cancelamentos) ficam para o próximo início";
}

bool TBLLNFCe::SefazForaDoAlcance(const std::string& erro)
{
    // Asking again for the next sale would only make the start wait once
    // more.
    for (const char* codigo : {"Erro Interno: 12002", "Erro Interno: 12007", "Erro Interno: 12029",
                               "Erro Interno: 12030", "Erro Interno: 12031"})
        if (Contem(erro, codigo)) return true;
    return false;
}

void TBLLNFCe::PedirASefaz(const std::function<void()>& pPedido)
{
    if (SefazAguardada()) throw Exception(TextoSefazAguardada());
    try {
        pPedido();
    } catch (const std::exception& e) {
        if (FAcertos > 0 && FSefazFora.empty() && SefazForaDoAlcance(e.what())) FSefazFora = e.what();
        throw;
    }
}

// ------------------------------------------------------------ numbers

void TBLLNFCe::ConferirNumerosReservados(const TRegistroAcerto& pRegistrar)
{
    struct TReserva {
        int caixa, serie, numero, nvenda;
    };
    std::vector<TReserva> reservas;
    TDBConnection& local = *FConnectionLocalSat;
    try {
        ICommandPtr cmd = local.CreateCommand();
        cmd->SetCommandText(
            "SELECT NCAIXA, SERIE, NUMERO, COALESCE(NVENDA, 0) FROM NFCE_NUMERO_RESERVADO ORDER BY NCAIXA, SERIE, NUMERO");
        for (const auto& l : cmd->ExecuteReader().Rows)
            reservas.push_back({l[0].AsInteger(), l[1].AsInteger(), l[2].AsInteger(), l[3].AsInteger()});
    } catch (const std::exception& e) {
        pRegistrar(0, std::string("Não foi possível ler os números de NFC-e reservados: ") + e.what(), true);
        return;
    }
    // Each terminal's counter, read once, and only for a number no sale
    // holds: last number and series, or why it could not be read.
    struct TContador {
        int ultimo = 0, serie = 0;
        std::string falha;
    };
    std::map<int, TContador> contadores;
    auto contador = [&](int caixa) -> const TContador& {
        auto i = contadores.find(caixa);
        if (i != contadores.end()) return i->second;
        TContador c;
        try {
            if (!FConnectionZIRADodu) throw Exception("sem conexão com a retaguarda");
            ICommandPtr cmd = FConnectionZIRADodu->CreateCommand();
            cmd->SetCommandText("SELECT H4_NFCE_NNF, H4_NFCE_SERIE FROM CAIXAPDV WHERE NRCAIXA = :NRCAIXA");
            cmd->Params().ParamByName("NRCAIXA").SetAsInteger(caixa);
            const OleVariant dados = cmd->ExecuteReader();
            if (dados.Rows.empty())
                throw Exception("o caixa " + IntToStr(caixa) + " não está cadastrado na retaguarda");
            c.ultimo = dados.Rows[0][0].IsNull() ? 0 : dados.Rows[0][0].AsInteger();
            c.serie = dados.Rows[0][1].IsNull() ? 0 : dados.Rows[0][1].AsInteger();
        } catch (const std::exception& e) {
            c.falha = e.what();
        }
        return contadores.emplace(caixa, c).first->second;
    };
    auto existe = [&](const std::string& sql, const TReserva& r, bool comVenda) {
        ICommandPtr cmd = local.CreateCommand();
        cmd->SetCommandText(sql);
        cmd->Params().ParamByName("SERIE").SetAsInteger(r.serie);
        cmd->Params().ParamByName("NUMERO").SetAsInteger(r.numero);
        if (comVenda) cmd->Params().ParamByName("NVENDA").SetAsInteger(r.nvenda);
        const OleVariant dados = cmd->ExecuteReader();
        return !dados.Rows.empty();
    };

    for (const TReserva& r : reservas) {
        const std::string numero = "número " + IntToStr(r.numero) + " da série " + IntToStr(r.serie) + " da NFC-e";
        try {
            TTransacaoNFCe t(local);
            // The sale the number was drawn for first (by its key), then any.
            const bool comVenda =
                (r.nvenda > 0 &&
                 existe(
                     "SELECT 1 FROM VEND WHERE NVENDA = :NVENDA AND C2_NFCE_SERIE = :SERIE AND NRCUPFISCAL = :NUMERO",
                     r, true)) ||
                existe("SELECT FIRST 1 1 FROM VEND WHERE C2_NFCE_SERIE = :SERIE AND NRCUPFISCAL = :NUMERO", r, false);
            const bool pulado =
                !comVenda &&
                existe("SELECT FIRST 1 1 FROM NFCE_NUMERO_PULADO WHERE SERIE = :SERIE AND NUMERO = :NUMERO", r, false);
            std::string texto;
            bool avisar = false;
            if (comVenda || pulado) {
                texto = "O " + numero + (comVenda ? " está com uma venda" : " já está entre os números pulados");
            } else {
                const TContador& c = contador(r.caixa);
                if (!c.falha.empty()) {
                    // Whether the counter moved is known only to the back
                    // office: the number stays reserved until it answers.
                    t.Rollback();
                    pRegistrar(
                        r.nvenda,
                        "Os números de NFC-e reservados pelo caixa " + IntToStr(r.caixa) +
                            " não puderam ser conferidos com a retaguarda e ficam para o próximo início: " + c.falha,
                        true);
                    continue;
                }
                // A series the terminal no longer counts cannot tell: the
                // number is listed, as voiding a number never used harms no
                // one and a gap in the numbering does.
                if (c.serie != r.serie || c.ultimo >= r.numero) {
                    const int64_t id = TFactorySQL::GetID("NFCE_NUMERO_PULADO", "ID", &local);
                    ICommandPtr ins = local.CreateCommand();
                    ins->SetCommandText(
                        "Insert Into NFCE_NUMERO_PULADO (ID, NUMERO, SERIE, DATA, HORA) Values (:ID, :NUMERO, :SERIE, "
                        "CURRENT_DATE, CURRENT_TIME)");
                    ins->Params().ParamByName("ID").SetAsLargeInt(id);
                    ins->Params().ParamByName("NUMERO").SetAsInteger(r.numero);
                    ins->Params().ParamByName("SERIE").SetAsInteger(r.serie);
                    ins->ExecuteCommand();
                    texto = "O " + numero +
                            " foi tirado do contador do caixa antes de uma interrupção e nenhuma "
                            "venda o tem: inutilize-o pela tela de inutilização de números do menu "
                            "da NFC-e";
                    avisar = true;
                } else {
                    texto = "O " + numero + " não chegou a ser tirado do contador do caixa: segue livre";
                }
            }
            LiberarReserva(r.numero, r.serie);
            t.Commit();
            pRegistrar(r.nvenda, texto, avisar);
        } catch (const std::exception& e) {
            pRegistrar(r.nvenda, "O " + numero + " não pôde ser conferido: " + e.what(), true);
        }
    }
}

void TBLLNFCe::AcertarPendentes(const TRegistroAcerto& pRegistrar)
{
    std::vector<int> pendentes;
    try {
        ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
        // A contingency copy's first row after every other: its note is
        // withdrawn only in favour of an authorised copy, which the copy's
        // own settlement may have just recorded.
        cmd->SetCommandText("SELECT NVENDA FROM VEND WHERE STCOD = 35 ORDER BY "
                            "IIF(Coalesce(C2_NVENDA_COPIA_CONTINGENCIA, 0) > 0, 1, 0), NVENDA");
        for (const auto& linha : cmd->ExecuteReader().Rows) pendentes.push_back(linha[0].AsInteger());
    } catch (const std::exception& e) {
        pRegistrar(0, std::string("Não foi possível ler as NFC-e pendentes: ") + e.what(), true);
        return;
    }
    const TAcertoDoInicio acerto(*this);
    for (const int nvenda : pendentes) {
        try {
            AcertarPendente(nvenda, pRegistrar);
        } catch (const std::exception& e) {
            pRegistrar(nvenda, std::string("NFC-e não acertada: ") + e.what(), true);
        }
    }
}

void TBLLNFCe::AcertarPendente(int nvenda, const TRegistroAcerto& pRegistrar)
{
    std::unique_ptr<TVenda> venda = CarregarVenda(nvenda);
    const std::string chave = venda->CHAVE_ACESSO;
    if (chave.size() != 44) {
        pRegistrar(nvenda,
                   "NFC-e " + IntToStr(venda->NRCUPFISCAL) +
                       " sem chave de acesso: verifique-a na tela de NFC-e pendentes da Sefaz",
                   true);
        return;
    }
    TDecimalSeparatorScope ponto('.');
    const bool primeira = NVendaCopiaContingencia(FConnectionLocalSat, nvenda) != 0;

    // A note kept in offline contingency was never sent: it is the sale's
    // note already, valid as signed.
    if (!primeira && ChaveDeContingencia(chave)) {
        NotaFiscal& nota = CarregarNotaAssinadaPendente(*venda, chave);
        RegistrarNotaDaPendente(*venda, nota.XMLOriginal(), false);
        pRegistrar(nvenda, Nota(*venda) + " emitida em contingência: a venda será concluída", false);
        return;
    }

    if (SefazAguardada()) {
        pRegistrar(nvenda, TextoSefazAguardada(), true);
        return;
    }
    int cStat = 0;
    try {
        cStat = Consultar(chave);
    } catch (const std::exception& e) {
        const std::string erro = e.what();
        pRegistrar(nvenda, Nota(*venda) + " aguarda a consulta da Sefaz: " + erro, true);
        return;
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
        return;
    }
    if (depois->STCOD == StatusVenda::Emitida) {
        pRegistrar(nvenda,
                   Nota(*venda) + (depois->C2_NFCE_TPEMIS == 9 ? " não reemitida: a venda voltou à contingência"
                                                               : " autorizada pela Sefaz: a venda será concluída"),
                   false);
        return;
    }
    if (cStat == 217 && depois->STCOD == 35) {
        const std::string texto = "A " + Nota(*venda) + " da venda " + IntToStr(nvenda) +
                                  " não chegou à Sefaz: a venda voltou ao pagamento para ser enviada de novo com "
                                  "o mesmo número";
        DevolverAoPagamento(*depois, texto);
        pRegistrar(nvenda, texto, true);
        return;
    }
    pRegistrar(nvenda,
               Nota(*venda) + " com a situação " + situacao + " na Sefaz: verifique-a na tela de NFC-e pendentes",
               true);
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
            if (SefazAguardada()) {
                pRegistrar(nvenda, TextoSefazAguardada(), true);
                continue;
            }
            const std::string numero =
                "número " + IntToStr(antigo) + " da NFC-e substituída da venda " + IntToStr(nvenda);
            if (InutilizarAntigo(*venda, antigo, SerieDaContingencia(*venda, antigo)))
                pRegistrar(nvenda, numero + " inutilizado", false);
            else
                pRegistrar(nvenda,
                           "O " + numero + " não pôde ser inutilizado: " +
                               UltimoEnvio(nvenda, venda->NRCUPFISCAL, venda->C2_NFCE_SERIE),
                           true);
        } catch (const std::exception& e) {
            pRegistrar(nvenda, std::string("Inutilização do número antigo não concluída: ") + e.what(), true);
        }
    }
}
