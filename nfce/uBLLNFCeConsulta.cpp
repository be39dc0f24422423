// This source is batched with the sources that reach the NF-e model: it reaches the NF-e's issue types, whose
// enumerators are named as the terminal configuration's stock kinds are.
// Consultation of a note's status by key, which settles a pending sale
// holding that key, and the download of a note by key from the national
// distribution service.
//
// A sale left at status 35 after an unknown outcome (the send got no
// answer) whose note the authority holds is recorded as the issuer records
// a send: its reply "06000" is journalled first (own transaction), then the
// authorised note (nfeProc) is stored and the sale goes to status 40 with
// record state "P" in one local transaction, so the sale recovery finishes
// it once. A failure on the way leaves the sale at 35 for the next
// consultation.

#include "platform/uBase64Codec.h"
#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"

#include "shell/uBase64.h"
#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uConclusaoVenda.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaArquivo.h"
#include "sale/uVendaCopiaContingencia.h"

#include "sat/uBLLSatLog.h"
#include "sat/uISat.h"

#include "nfce/uBLLNFCe.h"
#include "nfce/uTransacaoNFCe.h"

#include "nfe/webservices/ZUZuNFe.h"
#include "nfe/webservices/pcnEventoNFe.h"
#include "nfe/xml/ZUZuDFeUtil.h"

#include <memory>
#include <string>

namespace {

// The key of a note as given (44 digits, optionally after "NFe").
bool ChaveValida(const std::string& chave)
{
    const std::string resto = chave.rfind("NFe", 0) == 0 ? chave.substr(3) : chave;
    return resto.size() == 44 && SomenteNumero(resto) == resto && ValidarChave(resto);
}

const char* const kJustificativaSubstituicao = "NFC-e substituida pela emitida em contingencia para a mesma venda";
const char* const kJustificativaPrimeiraNaoAutorizada =
    "NFC-e nao recebida pela SEFAZ, substituida pela emitida em contingencia para a mesma venda";

// Whether the contingency copy holds the sale's note at the authority: sent,
// with its key, and still a valid sale (posted or not; a cancelled or voided
// copy withdraws nothing).
bool CopiaAutorizada(const TVenda& copia)
{
    const int s = copia.STCOD;
    const bool valida = s == StatusVenda::Emitida || s == StatusVenda::Impressa || s == StatusVenda::Enviada ||
                        s == StatusVenda::ComissaoGerada;
    return valida && copia.SITREG != "*" && copia.C2_NFCE_TRANSMITIDO && copia.CHAVE_ACESSO.size() == 44;
}

// The registered cancellation of a consultation's raw reply (by itself or
// by substitution); "" when it carries none.
std::string ProcEventoCancelamento(const std::string& retorno)
{
    for (const char* abre : {"<procEventoNFe", "<retEvento"}) {
        const std::string tag = std::string(abre).substr(1);
        size_t ini = 0;
        while ((ini = retorno.find(abre, ini)) != std::string::npos) {
            const size_t fim = retorno.find("</" + tag + ">", ini);
            if (fim == std::string::npos) break;
            const std::string ev = retorno.substr(ini, fim + tag.size() + 3 - ini);
            if (ev.find("<tpEvento>110111</tpEvento>") != std::string::npos ||
                ev.find("<tpEvento>110112</tpEvento>") != std::string::npos)
                return ev;
            ini = fim;
        }
    }
    return {};
}

std::string Texto2(double v) { return FormatFloat("0.00", v); }

// The sale left at status 35 holding the key (0: none). A contingency copy
// not yet issued may hold its first row's key as well.
int VendaPendenteDaChave(TDBConnection& local, const std::string& chave)
{
    ICommandPtr cmd = local.CreateCommand();
    cmd->SetCommandText("SELECT FIRST 1 NVENDA FROM VEND WHERE CHAVE_ACESSO = :CHAVE AND STCOD = 35 ORDER BY NVENDA");
    cmd->Params().ParamByName("CHAVE").SetAsString(chave);
    const OleVariant d = cmd->ExecuteReader();
    return d.Rows.empty() ? 0 : d.Rows[0][0].AsInteger();
}

}  // namespace

int TBLLNFCe::Consultar(const std::string& chave)
{
    const std::string digitos = chave.rfind("NFe", 0) == 0 ? chave.substr(3) : chave;
    // Named as the consultation service takes it.
    if (!ChaveValida(chave)) throw Exception("Chave \"NFe" + digitos + "\" inválida.");

    // The notes are read and the replies written as the issuer does.
    TDecimalSeparatorScope ponto('.');
    TZUZuNFe& nfe = ZUZuNFe();
    nfe.NotasFiscais().Clear();
    TNFeConsulta& consulta = nfe.WebServices().Consulta();
    consulta.SetNFeChave("NFe" + digitos);
    PedirASefaz([&] { consulta.Executar(); });
    const int cStat = consulta.cStat;
    if (cStat == 100) {
        RegistrarPendenteAutorizada(digitos);
    } else if (cStat == 217) {
        DevolverReemissaoPendente(digitos);
        InutilizarPrimeiraNaoAutorizada(digitos);
    } else if (nfe.CstatCancelada(cStat)) {
        RegistrarPrimeiraJaCancelada(digitos, consulta.RetornoWS);
    }
    return cStat;
}

std::string TBLLNFCe::NotaAssinadaPendente(const TVenda& pVenda, const std::string& chave)
{
    // The issuer signs every note into the folder of the last notes under
    // its key before it sends it.
    const std::string arquivo = IncludeTrailingPathDelimiter(ProgramFolder() + "Ultima_NFCe") + chave + "-nfe.xml";
    if (FileExists(arquivo)) return ReadFileBytes(arquivo);
    // Else the note the issuer answered with (field 7 of a journalled sale
    // reply, whatever its code).
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText(
        "SELECT RESPOSTA FROM SATLOG WHERE NVENDA = :NVENDA AND NCAIXA = :NCAIXA AND FUNCAO = 'EnviarDadosVenda' "
        "AND RESPOSTA IS NOT NULL ORDER BY ID DESC");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda.NVENDA);
    cmd->Params().ParamByName("NCAIXA").SetAsInteger(pVenda.NCAIXA);
    const OleVariant d = cmd->ExecuteReader();
    for (const auto& linha : d.Rows) {
        const std::vector<std::string> campos = SplitString(linha[0].AsString(), '|');
        if (campos.size() < 7 || campos[6].empty()) continue;
        const std::string xml = DecodeBase64(campos[6]);
        if (xml.find(chave) != std::string::npos) return TextoUTF8(xml);
    }
    throw Exception("Nota assinada da chave " + chave + " não encontrada");
}

NotaFiscal& TBLLNFCe::CarregarNotaAssinadaPendente(const TVenda& pVenda, const std::string& chave)
{
    TNotasFiscais& notas = ZUZuNFe().NotasFiscais();
    notas.Clear();
    if (!notas.LoadFromString(NotaAssinadaPendente(pVenda, chave), false) || notas.Count() != 1)
        throw Exception("Nota assinada da chave " + chave + " ilegível");
    NotaFiscal& nota = notas[0];
    if (SomenteNumero(nota.NFe().infNFe.ID) != chave)
        throw Exception("Nota assinada da chave " + chave + " não confere");
    // A kept note changed since it was signed is not the note the authority
    // holds: recorded as the sale's it would archive another document.
    if (!nota.VerificarAssinatura())
        throw Exception("A nota assinada da chave " + chave + " guardada no terminal não confere com a sua assinatura" +
                        sLineBreak + nota.ErroValidacao());
    return nota;
}

std::string TBLLNFCe::NotaAutorizadaPendente(const TVenda& pVenda, const std::string& chave)
{
    // The signed note with the protocol the authority holds (the digest of
    // the protocol must be the note's own); it stays the list's one note.
    TZUZuNFe& nfe = ZUZuNFe();
    NotaFiscal& nota = CarregarNotaAssinadaPendente(pVenda, chave);
    TNFeConsulta& consulta = nfe.WebServices().Consulta();
    consulta.SetNFeChave("NFe" + chave);
    PedirASefaz([&] { consulta.Executar(); });
    if (consulta.cStat != 100 || nota.NFe().procNFe.nProt.empty() ||
        UpperCase(consulta.protNFe.digVal) != UpperCase(nota.NFe().signature.DigestValue))
        throw Exception("A NFC-e da chave " + chave + " autorizada não é a nota assinada da venda " +
                        IntToStr(pVenda.NVENDA));
    return nota.XMLOriginal();
}

void TBLLNFCe::GuardarXml(const TVenda& pVenda, const std::string& xmlUtf8, TTipoArquivo tipo)
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText("Delete From Vend_Arquivos where TIPCOD = :TIPCOD and nvenda = :NVENDA");
    cmd->Params().ParamByName("TIPCOD").SetAsInteger(TipoArquivoToTIPCOD(tipo));
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda.NVENDA);
    cmd->ExecuteCommand();
    BLLVendaArquivo().GuardarArquivo(pVenda, xmlUtf8, tipo);
}

void TBLLNFCe::RetirarPrimeiraLinha(TVenda& pPrimeira, int nvendaCopia, const std::string& chave)
{
    TDBConnection& local = *FConnectionLocalSat;
    TZUZuNFe& nfe = ZUZuNFe();
    const std::string xml = NotaAutorizadaPendente(pPrimeira, chave);
    {
        TTransacaoNFCe t(local);
        GuardarXml(pPrimeira, xml, XML_Cfe_Normal);
        t.Commit();
    }
    // Withdrawn only in favour of an authorised copy, posted or not; until
    // then the first row waits (the copy's later send consults it again).
    std::unique_ptr<TVenda> copia = CarregarVenda(nvendaCopia);
    if (!CopiaAutorizada(*copia)) return;
    // An event registered before a stop is the withdrawal already: sent
    // again it would be refused as a second cancellation.
    const std::string registrado = ProcEventoCancelamento(nfe.WebServices().Consulta().RetornoWS);
    if (!registrado.empty()) {
        RegistrarPrimeiraLinhaCancelada(pPrimeira, registrado);
        return;
    }

    const TNFe& n = nfe.NotasFiscais()[0].NFe();
    const int cUF = StrToIntDef(chave.substr(0, 2), 0);
    TEventoNFe& eventos = nfe.EventoNFe();
    eventos.Evento.Clear();
    TInfEventoCollectionItem& item = *eventos.Evento.New();
    TInfEvento& e = item.InfEvento;
    e.CNPJ = n.Emit.CNPJCPF;
    e.chNFe = chave;
    e.cOrgao = cUF;
    e.dhEvento = Now();
    e.tpEvento = teCancSubst;
    e.nSeqEvento = 1;
    e.detEvento.nProt = n.procNFe.nProt;
    e.detEvento.xJust = kJustificativaSubstituicao;
    e.detEvento.cOrgaoAutor = cUF;
    e.detEvento.tpAutor = taEmpresaEmitente;
    e.detEvento.verAplic = n.Ide.verProc.empty() ? std::string("KIVO") : n.Ide.verProc;
    e.detEvento.chNFeRef = copia->CHAVE_ACESSO;
    PedirASefaz([&] { nfe.EnviarEvento(pPrimeira.C2_NFCE_LOTE); });
    const TRetInfEvento& r = item.RetInfEvento;
    if (r.cStat != 135 && r.cStat != 155)
        throw Exception(r.xMotivo.empty() ? nfe.WebServices().EnvEvento().xMotivo : r.xMotivo);
    // From here the authority holds the cancellation: a stop leaves the row
    // pending, and its next consultation (cancelled) records it.
    PontoDeParada("nfce.primeira.cancelada");

    RegistrarPrimeiraLinhaCancelada(pPrimeira, r.XML);
}

void TBLLNFCe::RegistrarPrimeiraJaCancelada(const std::string& chave, const std::string& retorno)
{
    const int nvenda = VendaPendenteDaChave(*FConnectionLocalSat, chave);
    if (nvenda == 0 || NVendaCopiaContingencia(FConnectionLocalSat, nvenda) == 0) return;
    std::unique_ptr<TVenda> primeira = CarregarVenda(nvenda);
    RegistrarPrimeiraLinhaCancelada(*primeira, ProcEventoCancelamento(retorno));
}

void TBLLNFCe::InutilizarPrimeiraNaoAutorizada(const std::string& chave)
{
    const int nvenda = VendaPendenteDaChave(*FConnectionLocalSat, chave);
    if (nvenda == 0) return;
    const int nvendaCopia = NVendaCopiaContingencia(FConnectionLocalSat, nvenda);
    if (nvendaCopia == 0) return;
    std::unique_ptr<TVenda> primeira = CarregarVenda(nvenda);
    // Until the copy stands the first note is the only one the sale may
    // come to have: its number is kept.
    if (!CopiaAutorizada(*CarregarVenda(nvendaCopia))) return;
    const int numero = primeira->NRCUPFISCAL;
    const int serie = primeira->C2_NFCE_SERIE;
    if (numero <= 0) return;

    // The authority never received the first note: its number is voided, so
    // that it can never be authorised beside the copy.
    const std::string protocolo = InutilizarUm(serie, numero, kJustificativaPrimeiraNaoAutorizada);
    PontoDeParada("nfce.primeira.inutilizada");

    TDBConnection& local = *FConnectionLocalSat;
    TTransacaoNFCe t(local);
    ICommandPtr cmd = local.CreateCommand();
    cmd->SetCommandText(
        "Update Vend Set STCOD = 55, SITREG = '*', C2_NFCE_TRANSMITIDO = 'I' Where NVENDA = :NVENDA And STCOD = 35");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(nvenda);
    cmd->ExecuteCommand();
    RegistrarInutilizado(nvenda, serie, numero, kJustificativaPrimeiraNaoAutorizada, protocolo);
    t.Commit();
}

void TBLLNFCe::RegistrarPrimeiraLinhaCancelada(const TVenda& pPrimeira, const std::string& xmlEvento)
{
    TDBConnection& local = *FConnectionLocalSat;
    TTransacaoNFCe t(local);
    if (!xmlEvento.empty()) GuardarXml(pPrimeira, xmlEvento, XML_CFe_Cancelado);
    ICommandPtr cmd = local.CreateCommand();
    cmd->SetCommandText("Update Vend Set STCOD = 60, SITREG = '*' Where NVENDA = :NVENDA And STCOD = 35");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pPrimeira.NVENDA);
    cmd->ExecuteCommand();
    t.Commit();
}

void TBLLNFCe::ConsultarPrimeiraDaCopia(int nvendaCopia) noexcept
{
    try {
        const int primeira = NVendaPrimeiraDaCopia(FConnectionLocalSat, nvendaCopia);
        // The start that found the authority out of reach leaves the first
        // row pending for the next one.
        if (primeira == 0 || SefazAguardada()) return;
        std::unique_ptr<TVenda> v = CarregarVenda(primeira);
        if (v->STCOD != 35 || v->CHAVE_ACESSO.size() != 44) return;
        try {
            Consultar(v->CHAVE_ACESSO);
        } catch (const std::exception& e) {
            RegistrarFalha(*v, 0, v->NRCUPFISCAL, v->C2_NFCE_SERIE, e.what());
        }
    } catch (const std::exception& e) {
        try {
            GravaLogTXT("Erro ao consultar a primeira NFC-e da cópia " + IntToStr(nvendaCopia) + " -> " + e.what());
        } catch (...) {
        }
    }
}

void TBLLNFCe::RegistrarPendenteAutorizada(const std::string& chave)
{
    const int nvenda = VendaPendenteDaChave(*FConnectionLocalSat, chave);
    if (nvenda == 0) return;
    std::unique_ptr<TVenda> venda = CarregarVenda(nvenda);
    // A contingency copy's first row is never recorded as issued: its note
    // is withdrawn in favour of the copy's.
    const int copia = NVendaCopiaContingencia(FConnectionLocalSat, venda->NVENDA);
    if (copia != 0) {
        try {
            RetirarPrimeiraLinha(*venda, copia, chave);
        } catch (const std::exception& e) {
            // Retried at the next consultation of the row.
            RegistrarFalha(*venda, 0, venda->NRCUPFISCAL, venda->C2_NFCE_SERIE, e.what());
        }
        return;
    }

    const std::string xml = NotaAutorizadaPendente(*venda, chave);
    RegistrarNotaDaPendente(*venda, xml, true);

    // A re-issued contingency sale: now that its new note stands, its files
    // follow the new note and the old number is voided (a failure is an
    // "ERRO" row of the send log; both stay owed for the next start).
    if (venda->C2_NRCUPFISCAL_CONTINGENCIA > 0) {
        venda->STCOD = 40;
        venda->C2_NFCE_TRANSMITIDO = true;
        ArquivarNotaAutorizada(*venda, xml, *CFeDaNota(ZUZuNFe().NotasFiscais()[0].NFe()));
        InutilizarAntigo(*venda, venda->C2_NRCUPFISCAL_CONTINGENCIA,
                         SerieDaContingencia(*venda, venda->C2_NRCUPFISCAL_CONTINGENCIA));
    }
}

bool TBLLNFCe::NotaNoDiario(const TVenda& pVenda, const std::string& chave, bool autorizada)
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText(
        "SELECT RESPOSTA FROM SATLOG WHERE NVENDA = :NVENDA AND NCAIXA = :NCAIXA AND FUNCAO = 'EnviarDadosVenda' "
        "AND RESPOSTA LIKE '%|06000|%' ORDER BY ID DESC");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda.NVENDA);
    cmd->Params().ParamByName("NCAIXA").SetAsInteger(pVenda.NCAIXA);
    for (const auto& linha : cmd->ExecuteReader().Rows) {
        const std::vector<std::string> campos = SplitString(linha[0].AsString(), '|');
        if (campos.size() < 7 || campos[1] != "06000" || campos[6].empty()) continue;
        try {
            const std::string nota = DecodeBase64(campos[6]);
            if (nota.find("NFe" + chave) != std::string::npos &&
                (!autorizada || nota.find("<protNFe") != std::string::npos))
                return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

void TBLLNFCe::JornalizarNota(const TVenda& pVenda, const std::string& xml, const TNFe& n, int lote, bool autorizada)
{
    const std::string chave = SomenteNumero(n.infNFe.ID);
    // A reply journalled before a stop is not written twice.
    if (NotaNoDiario(pVenda, chave, autorizada)) return;
    const int sessao = NovoNumeroSessaoSat();
    const std::string resposta = IntToStr(sessao) + "|06000|0000|||" + IntToStr(lote) + "|" +
                                 Base64EncodeString(Utf8ToAnsi(xml)) + "|" + FormatDateTime("yyyymmddhhnnss", Now()) +
                                 "|" + (autorizada ? chave : "") + "|" + Texto2(n.Total.ICMSTot.vNF.ToDouble()) + "|||";
    TBLLSatLog journal(FConnectionLocalSat, FConnectionZIRADodu);
    std::unique_ptr<TSatLog> req = journal.Requisita_EnviarDadosVenda(pVenda, "", sessao, "");
    journal.Responde_EnviarDadosVenda(*req, resposta);
}

void TBLLNFCe::RegistrarNotaDaPendente(TVenda& pVenda, const std::string& xml, bool autorizada)
{
    const TNFe& n = ZUZuNFe().NotasFiscais()[0].NFe();
    const std::string chave = SomenteNumero(n.infNFe.ID);
    // A re-issue was finished long ago under its contingency note: only its
    // note changes. Any other sale reads as issued and not finished, for the
    // recovery of pending sales.
    const bool reemissao = autorizada && pVenda.C2_NRCUPFISCAL_CONTINGENCIA > 0;

    // The journal first: from here on the sale reads as issued.
    JornalizarNota(pVenda, xml, n, pVenda.C2_NFCE_LOTE, autorizada);
    PontoDeParada("nfce.pendente.registrada");

    TDBConnection& local = *FConnectionLocalSat;
    TTransacaoNFCe t(local);
    if (reemissao) {
        // Its files follow the new note, and its old number is to be voided.
        TrocarArquivosPelaNotaAutorizada(pVenda);
        RegistrarEtapaDevida(&local, pVenda, kEtapaInutilizacao);
    } else {
        GuardarXml(pVenda, xml, XML_Cfe_Normal);
    }
    ICommandPtr cmd = local.CreateCommand();
    cmd->SetCommandText(std::string("Update Vend Set STCOD = 40") + (reemissao ? "" : ", SITREG = 'P'") +
                        ", C2_NFCE_TRANSMITIDO = :TRANSMITIDO, C2_NFCE_TPEMIS = :TPEMIS Where NVENDA = :NVENDA And "
                        "STCOD = 35");
    cmd->Params().ParamByName("TRANSMITIDO").SetAsString(autorizada ? "S" : "N");
    cmd->Params().ParamByName("TPEMIS").SetAsInteger(n.Ide.tpEmis == teOffLine ? 9 : 1);
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda.NVENDA);
    cmd->ExecuteCommand();
    const std::string status = autorizada ? "SUCESSO" : "CONTINGENCIA";
    if (UltimoEnvio(pVenda.NVENDA, n.Ide.nNF, n.Ide.serie).rfind(status, 0) != 0)
        GravarLog(pVenda, pVenda.C2_NFCE_LOTE, n.Ide.nNF, n.Ide.serie, status, "");
    t.Commit();
}

int TBLLNFCe::SerieDaContingencia(const TVenda& pVenda, int numero)
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText(
        "SELECT FIRST 1 SERIE FROM VEND_NFCE WHERE NVENDA = :NVENDA AND NCAIXA = :NCAIXA AND NUMERO = :NUMERO AND "
        "STATUS = 'CONTINGENCIA' ORDER BY ID DESC");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda.NVENDA);
    cmd->Params().ParamByName("NCAIXA").SetAsInteger(pVenda.NCAIXA);
    cmd->Params().ParamByName("NUMERO").SetAsInteger(numero);
    const OleVariant d = cmd->ExecuteReader();
    if (!d.Rows.empty() && !d.Rows[0][0].IsNull()) return d.Rows[0][0].AsInteger();
    return pVenda.C2_NFCE_SERIE;
}

void TBLLNFCe::DevolverReemissaoPendente(const std::string& chave)
{
    const int nvenda = VendaPendenteDaChave(*FConnectionLocalSat, chave);
    if (nvenda == 0) return;
    DevolverReemissao(nvenda, "NFC-e da chave " + chave + " não consta na SEFAZ: venda devolvida à contingência");
}

void TBLLNFCe::DevolverReemissao(int nvenda, const std::string& mensagem)
{
    std::unique_ptr<TVenda> venda = CarregarVenda(nvenda);
    if (venda->STCOD != 35 || venda->C2_NRCUPFISCAL_CONTINGENCIA <= 0) return;

    // The new note never stood at the authority: the sale goes back on the
    // contingency list under its stored contingency note (still the only
    // note of the sale, never voided while the new one was unsure).
    TNotasFiscais& notas = ZUZuNFe().NotasFiscais();
    notas.Clear();
    if (!notas.LoadFromString(BLLVendaArquivo().GetXML(venda->NVENDA), false) || notas.Count() != 1)
        throw Exception("Nota em contingência da venda " + IntToStr(venda->NVENDA) + " ilegível");
    const TNFe& antiga = notas[0].NFe();
    if (antiga.Ide.nNF != venda->C2_NRCUPFISCAL_CONTINGENCIA)
        throw Exception("Nota em contingência da venda " + IntToStr(venda->NVENDA) + " não confere");
    const int numeroNovo = venda->NRCUPFISCAL;
    const int serieNova = venda->C2_NFCE_SERIE;

    TTransacaoNFCe t(*FConnectionLocalSat);
    venda->NRCUPFISCAL = antiga.Ide.nNF;
    venda->C2_NFCE_SERIE = antiga.Ide.serie;
    venda->CHAVE_ACESSO = SomenteNumero(antiga.infNFe.ID);
    venda->DTVENDA = DateOf(antiga.Ide.dEmi);
    venda->HRVENDA = TimeOf(antiga.Ide.dEmi);
    venda->C2_NFCE_TPEMIS = 9;
    venda->C2_NFCE_TRANSMITIDO = false;
    venda->STCOD = 40;
    venda->C2_NFCE_INFO_ADICIONAL.clear();
    venda->C2_NRCUPFISCAL_CONTINGENCIA = 0;
    BLLVenda().SaveObrigatorio(venda.get());
    RegistrarErro(*venda, 0, numeroNovo, serieNova, mensagem);
    t.Commit();
}

void TBLLNFCe::BaixarXML(int /*nvenda*/, const std::string& chave)
{
    if (!emitente) throw Exception("Emitente não carregado");
    const int cUF = chave.size() >= 2 ? StrToIntDef(chave.substr(0, 2), 0) : 0;
    PedirASefaz([&] { ZUZuNFe().DistribuicaoDFePorChaveNFe(cUF, emitente->EMPCGC, chave); });
}
