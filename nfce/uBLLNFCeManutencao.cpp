// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
// Maintenance of the NFC-e notes kept in offline contingency: the later
// send, the rebuild, the re-issue under a new number with the old number
// voided, and the voiding of ranges of numbers.
//
// The re-issue never holds a write on the sale row while the issuer saves
// it: the sale's new state stays in memory until the issuer's own save
// writes it, and only the proxy's read-back and the transmitted flag go
// into the re-issue's transaction afterwards.

#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "persistence/uFactorySQL.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uConclusaoVenda.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"

#include "sat/uCFe.h"
#include "sat/uInfCFe.h"
#include "sat/uSatProxy.h"
#include "sat/uTotal.h"

#include "nfce/uBLLNFCe.h"
#include "nfce/uSatNFCe.h"
#include "nfce/uTransacaoNFCe.h"

#include "nfe/webservices/ZUZuNFe.h"

#include "devices/printing/uIDMFastReport.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace {

// Whether the sale reached the back office already (its month's archive
// then holds copies of its files).
bool Postada(TDBConnection& local, int nvenda)
{
    ICommandPtr cmd = local.CreateCommand();
    cmd->SetCommandText("select coalesce(STATUS_ENVIADO, 0) from VEND where NVENDA = :NVENDA");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(nvenda);
    const OleVariant d = cmd->ExecuteReader();
    return !d.Rows.empty() && d.Rows[0][0].AsInteger() == 1;
}

const char* const kJustificativaReemissao = "ERRO AO EMITIR NFCe";

bool Contem(const std::string& texto, const char* parte) { return texto.find(parte) != std::string::npos; }

// A send whose request may have reached the authority without its answer
// reaching the terminal: a time-out, a name that did not resolve (then the
// issuer's own consultation did not tell), a connection lost on the way.
bool SemRespostaDaSefaz(const std::string& erro)
{
    return Contem(erro, "Erro Interno: 12002") || Contem(erro, "Erro Interno: 12007") ||
           Contem(erro, "Erro Interno: 12030") || Contem(erro, "Erro Interno: 12031");
}

TSatNFCe& Emissor()
{
    auto* emissor = dynamic_cast<TSatNFCe*>(sat.get());
    if (!emissor) throw Exception("Emissor de NFC-e não instalado");
    return *emissor;
}

// A sale that can only be named (it could not be loaded): its send-log rows.
std::unique_ptr<TVenda> VendaDoLog(int nvenda)
{
    auto v = std::make_unique<TVenda>();
    v->NVENDA = nvenda;
    v->NCAIXA = caixaPDV ? caixaPDV->NrCaixa : 0;
    return v;
}

}  // namespace

TZUZuNFe& TBLLNFCe::ZUZuNFe()
{
    if (!FZUZuNFe) FZUZuNFe = TSatNFCe::GetZUZuNFe();
    return *FZUZuNFe;
}

std::unique_ptr<TVenda> TBLLNFCe::CarregarVenda(int nvenda)
{
    std::unique_ptr<TVenda> v = BLLVenda().LoadVenda(nvenda);
    if (!v) throw Exception("Venda " + IntToStr(nvenda) + " não encontrada");
    return v;
}

void TBLLNFCe::RegistrarFalha(const TVenda& pVenda, int lote, int numero, int serie,
                              const std::string& mensagem) noexcept
{
    try {
        ErroAoEnviar(pVenda, lote, numero, serie, mensagem);
    } catch (const std::exception& e) {
        try {
            GravaLogTXT("Erro ao registrar a falha da NFC-e da venda " + IntToStr(pVenda.NVENDA) + " (" + mensagem +
                        ") -> " + e.what());
        } catch (...) {
        }
    }
}

// ------------------------------------------------------------ helpers

std::string TBLLNFCe::UltimoEnvio(int nvenda, int numero, int serie)
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText(
        "SELECT FIRST 1 STATUS, MENSAGEM FROM VEND_NFCE WHERE NVENDA = :NVENDA AND NUMERO = :NUMERO AND SERIE = "
        ":SERIE AND EVENTO = 'ENVIO' ORDER BY ID DESC");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(nvenda);
    cmd->Params().ParamByName("NUMERO").SetAsInteger(numero);
    cmd->Params().ParamByName("SERIE").SetAsInteger(serie);
    const OleVariant d = cmd->ExecuteReader();
    if (d.Rows.empty()) return {};
    const auto& r = d.Rows[0];
    return Trim(r[0].AsString()) + (r[1].IsNull() ? std::string() : " " + r[1].AsString());
}

bool TBLLNFCe::AutorizadaNaSefaz(NotaFiscal& nota)
{
    TNFeConsulta& consulta = ZUZuNFe().WebServices().Consulta();
    consulta.SetNFeChave(nota.NFe().infNFe.ID);
    PedirASefaz([&] { consulta.Executar(); });
    return ZUZuNFe().CstatConfirmada(consulta.cStat) && !nota.NFe().procNFe.nProt.empty();
}

void TBLLNFCe::RegistrarEnviada(TVenda& pVenda, NotaFiscal& nota, int lote)
{
    TDBConnection& local = *FConnectionLocalSat;
    // The authorised note goes to the journal before the sale reads as sent:
    // the files can always be made again from it.
    JornalizarNota(pVenda, nota.XMLOriginal(), nota.NFe(), lote, true);
    PontoDeParada("nfce.envio.jornalizado");
    {
        TTransacaoNFCe t(local);
        ICommandPtr cmd = local.CreateCommand();
        cmd->SetCommandText("Update Vend Set C2_NFCE_LOTE = :LOTE, C2_NFCE_TRANSMITIDO = 'S' Where NVENDA = :NVENDA");
        cmd->Params().ParamByName("LOTE").SetAsInteger(lote);
        cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda.NVENDA);
        cmd->ExecuteCommand();
        GravarLog(pVenda, lote, pVenda.NRCUPFISCAL, pVenda.C2_NFCE_SERIE, "SUCESSO", "");
        TrocarArquivosPelaNotaAutorizada(pVenda);
        t.Commit();
    }
    PontoDeParada("nfce.envio.registrado");
    pVenda.C2_NFCE_LOTE = lote;
    pVenda.C2_NFCE_TRANSMITIDO = true;
    ArquivarNotaAutorizada(pVenda, nota.XMLOriginal(), *CFeDaNota(nota.NFe()));
}

std::unique_ptr<TCFe> TBLLNFCe::CFeDaNota(const TNFe& pNFe)
{
    auto cfe = std::make_unique<TCFe>();
    cfe->PreencherComNFe(pNFe);
    cfe->infCFe->total->vCFe = pNFe.Total.ICMSTot.vNF.ToDouble();
    return cfe;
}

void TBLLNFCe::TrocarArquivosPelaNotaAutorizada(const TVenda& pVenda)
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText("Delete From Vend_Arquivos where TIPCOD in (:XML, :PDF) and nvenda = :NVENDA");
    cmd->Params().ParamByName("XML").SetAsInteger(TipoArquivoToTIPCOD(XML_Cfe_Normal));
    cmd->Params().ParamByName("PDF").SetAsInteger(TipoArquivoToTIPCOD(PDF_CFe_Normal));
    cmd->Params().ParamByName("NVENDA").SetAsInteger(pVenda.NVENDA);
    cmd->ExecuteCommand();
    RegistrarEtapaDevida(FConnectionLocalSat, pVenda, EtapaConclusao::Arquivos);
}

void TBLLNFCe::ArquivarNotaAutorizada(const TVenda& pVenda, const std::string& xmlUtf8, const TCFe& pCFe)
{
    TDBConnection& local = *FConnectionLocalSat;
    std::vector<std::string> falhas;
    // Each file replaced in its own local commit; a failure keeps the step
    // owed (the next start stores them again from the journalled note) and
    // is told by the screen that sent.
    auto guardar = [&](TTipoArquivo tipo, const char* erro, const std::function<std::string()>& conteudo) {
        try {
            const std::string c = conteudo();
            TTransacaoNFCe t(local);
            GuardarXml(pVenda, c, tipo);
            t.Commit();
            return true;
        } catch (const std::exception& e) {
            const std::string falha = std::string(erro) + sLineBreak + e.what();
            GravaLogTXT("Venda " + IntToStr(pVenda.NVENDA) + ": " + falha);
            falhas.push_back(falha);
            return false;
        }
    };
    bool ok = guardar(XML_Cfe_Normal, "Erro ao gravar arquivo xml", [&] { return xmlUtf8; });
    PontoDeParada("nfce.arquivos.xml");
    ok = guardar(PDF_CFe_Normal, "Erro ao gravar arquivo pdf",
                 [&] { return ModuloRelatorios().GerarPDF(pCFe, Utf8ToAnsi(xmlUtf8)); }) &&
         ok;
    PontoDeParada("nfce.arquivos.pdf");
    if (ok) {
        try {
            // A sale posted before: the month's archive takes the new files.
            if (Postada(local, pVenda.NVENDA)) BLLVenda().CopiarArquivosParaArquivoMensal(pVenda);
            CumprirEtapa(&local, pVenda.NVENDA, EtapaConclusao::Arquivos);
            return;
        } catch (const std::exception& e) {
            GravaLogTXT("Venda " + IntToStr(pVenda.NVENDA) + ": " + e.what());
            falhas.push_back(e.what());
        }
    }
    for (const std::string& f : falhas) FFalhasArquivos.push_back("Venda " + IntToStr(pVenda.NVENDA) + ": " + f);
}

std::vector<std::string> TBLLNFCe::TomarFalhasArquivos()
{
    std::vector<std::string> falhas;
    falhas.swap(FFalhasArquivos);
    return falhas;
}

std::string TBLLNFCe::Inutilizar(int serie, int numeroInicial, int numeroFinal, const std::string& justificativa)
{
    if (!emitente) throw Exception("Emitente não carregado");
    TZUZuNFe& nfe = ZUZuNFe();
    const int ano = YearOf(FConnectionZIRADodu->getCurrentDate());
    PedirASefaz([&] {
        nfe.WebServices().Inutiliza(emitente->EMPCGC, justificativa, ano, 65, serie, numeroInicial, numeroFinal);
    });
    return nfe.WebServices().Inutilizacao().Protocolo;
}

std::string TBLLNFCe::InutilizarUm(int serie, int numero, const std::string& justificativa)
{
    try {
        return Inutilizar(serie, numero, numero, justificativa);
    } catch (const std::exception&) {
        // Voided already (a stop after the authority answered and before
        // the record): it is recorded now.
        if (ZUZuNFe().WebServices().Inutilizacao().cStat != 563) throw;
        return ZUZuNFe().WebServices().Inutilizacao().Protocolo;
    }
}

void TBLLNFCe::InserirInutilizacao(int nvenda, int serie, int numero, const std::string& justificativa,
                                   const std::string& protocolo)
{
    TDBConnection& retaguarda = *FConnectionZIRADodu;
    // A number is voided once at the authority: a row already recorded for
    // it (a retry after a stop between the back office and the local
    // database) stays the only one.
    {
        ICommandPtr sel = retaguarda.CreateCommand();
        sel->SetCommandText(
            "SELECT COUNT(*) FROM NFCE_INUTILIZACAO WHERE NCAIXA = :NCAIXA AND SERIE = :SERIE AND MODELO = 65 AND "
            "NUMERO = :NUMERO");
        sel->Params().ParamByName("NCAIXA").SetAsInteger(NumeroDoCaixa());
        sel->Params().ParamByName("SERIE").SetAsInteger(serie);
        sel->Params().ParamByName("NUMERO").SetAsInteger(numero);
        const OleVariant d = sel->ExecuteReader();
        if (!d.Rows.empty() && !d.Rows[0][0].IsNull() && d.Rows[0][0].AsInteger() > 0) return;
    }
    const int64_t id = TFactorySQL::GetID("NFCE_INUTILIZACAO", "ID", &retaguarda);
    const TDateTime criadoEm = retaguarda.getCurrentDate() + retaguarda.GetCurrentTime();
    ICommandPtr cmd = retaguarda.CreateCommand();
    cmd->SetCommandText(
        "Insert Into NFCE_INUTILIZACAO (ID, NCAIXA, NVENDA, SERIE, MODELO, NUMERO, USUOPI, JUSTIFICATIVA, PROTOCOLO, "
        "CRIADOEM) Values (:ID, :NCAIXA, :NVENDA, :SERIE, 65, :NUMERO, :USUOPI, :JUSTIFICATIVA, :PROTOCOLO, "
        ":CRIADOEM)");
    cmd->Params().ParamByName("ID").SetAsLargeInt(id);
    cmd->Params().ParamByName("NCAIXA").SetAsInteger(NumeroDoCaixa());
    if (nvenda > 0) cmd->Params().ParamByName("NVENDA").SetAsInteger(nvenda);
    else
        cmd->Params().ParamByName("NVENDA").Clear();
    cmd->Params().ParamByName("SERIE").SetAsInteger(serie);
    cmd->Params().ParamByName("NUMERO").SetAsInteger(numero);
    cmd->Params().ParamByName("USUOPI").SetAsString(usuarioLogado ? usuarioLogado->USUOPID : std::string());
    cmd->Params().ParamByName("JUSTIFICATIVA").SetAsString(Trim(justificativa));
    cmd->Params().ParamByName("PROTOCOLO").SetAsString(protocolo);
    cmd->Params().ParamByName("CRIADOEM").SetAsDateTime(criadoEm);
    cmd->ExecuteCommand();
}

NotaFiscal& TBLLNFCe::CarregarNotaGuardada(int nvenda)
{
    TNotasFiscais& notas = ZUZuNFe().NotasFiscais();
    notas.Clear();
    if (!notas.LoadFromString(BLLVendaArquivo().GetXML(nvenda), false) || notas.Count() == 0)
        throw Exception("O XML da venda " + IntToStr(nvenda) + " não contém uma NFC-e");
    return notas[0];
}

// ------------------------------------------------------------ later send

void TBLLNFCe::EnviarContingencia(int nvenda)
{
    // A contingency copy's first row is consulted before the copy goes and
    // once the copy stands, so that one sale never keeps two notes.
    ConsultarPrimeiraDaCopia(nvenda);
    std::unique_ptr<TVenda> venda;
    int lote = 0;
    try {
        venda = CarregarVenda(nvenda);
        TDecimalSeparatorScope ponto('.');
        NotaFiscal& nota = CarregarNotaGuardada(nvenda);
        lote = ProximoLote();
        try {
            PedirASefaz([&] { ZUZuNFe().Enviar(lote, false, true, false); });
            PontoDeParada("nfce.contingencia.enviada");
        } catch (const std::exception& e) {
            // The reply of an earlier send may have been lost: a note the
            // authority already holds is refused as a duplicate, yet sent.
            const std::string erro = e.what();
            bool autorizada = false;
            try {
                autorizada = AutorizadaNaSefaz(nota);
            } catch (const std::exception&) {
            }
            if (!autorizada) throw Exception(erro);
        }
        RegistrarEnviada(*venda, nota, lote);
    } catch (const std::exception& e) {
        if (venda) RegistrarFalha(*venda, lote, venda->NRCUPFISCAL, venda->C2_NFCE_SERIE, e.what());
        else
            RegistrarFalha(*VendaDoLog(nvenda), lote, 0, 0, e.what());
        return;
    }
    ConsultarPrimeiraDaCopia(nvenda);
}

// ------------------------------------------------------------ rebuild

namespace {

// Whether the sale is a contingency note not yet transmitted, as the row
// holds it ('I' for a voided number reads as not transmitted in the model).
bool ContingenciaNaoTransmitida(TDBConnection& local, int nvenda)
{
    ICommandPtr cmd = local.CreateCommand();
    cmd->SetCommandText("SELECT C2_NFCE_TPEMIS, C2_NFCE_TRANSMITIDO FROM VEND WHERE NVENDA = :NVENDA");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(nvenda);
    const OleVariant d = cmd->ExecuteReader();
    if (d.Rows.empty()) return false;
    const int tpEmis = d.Rows[0][0].IsNull() ? 0 : d.Rows[0][0].AsInteger();
    const std::string transmitido = d.Rows[0][1].IsNull() ? std::string() : Trim(d.Rows[0][1].AsString());
    return tpEmis == 9 && transmitido == "N";
}

std::string NaoEContingencia(int nvenda)
{
    return "A venda " + IntToStr(nvenda) + " não é uma NFC-e emitida em contingência pendente de transmissão";
}

}  // namespace

void TBLLNFCe::RefazerXML(int nvenda)
{
    std::unique_ptr<TVenda> venda = CarregarVenda(nvenda);
    if (!ContingenciaNaoTransmitida(*FConnectionLocalSat, nvenda)) throw Exception(NaoEContingencia(nvenda));

    const int cliente = venda->Cliente ? venda->Cliente->CliCod : venda->CODCLIE;
    for (int i = 0; i < venda->Itens.Count(); ++i) BLLVenda().CalculaImpostoDoItem(venda->Itens[i], cliente);
    BLLVenda().Totalizar(venda.get());
    BLLVenda().SaveObrigatorio(venda.get());
    PontoDeParada("nfce.refazer.venda.gravada");

    TSatNFCe& emissor = Emissor();
    TSatProxy proxy(&BLLVenda());
    const std::string entrada = AnsiToUtf8(proxy.GetXMLEnviaDadosVenda(*venda));
    const std::string xml = emissor.RefazerXML(entrada, *venda, venda->C2_NFCE_TPEMIS);
    if (xml.empty()) return;

    // The stored note and the sale's key go together.
    const std::string chave = SomenteNumero(emissor.ZUZuNFe().NotasFiscais()[0].NFe().infNFe.ID);
    TDBConnection& local = *FConnectionLocalSat;
    TTransacaoNFCe t(local);
    venda->CHAVE_ACESSO = chave;
    GuardarXml(*venda, xml, XML_Cfe_Normal);
    ICommandPtr up = local.CreateCommand();
    up->SetCommandText("Update Vend Set CHAVE_ACESSO = :CHAVE Where NVENDA = :NVENDA");
    up->Params().ParamByName("CHAVE").SetAsString(chave);
    up->Params().ParamByName("NVENDA").SetAsInteger(nvenda);
    up->ExecuteCommand();
    t.Commit();
    PontoDeParada("nfce.refazer.xml.gravado");
}

// ------------------------------------------------------------ re-issue

bool TBLLNFCe::InutilizarAntigo(const TVenda& pVenda, int numero, int serie)
{
    TDBConnection& local = *FConnectionLocalSat;
    try {
        const std::string protocolo = InutilizarUm(serie, numero, kJustificativaReemissao);
        PontoDeParada("nfce.reemissao.inutilizada");
        TTransacaoNFCe t(local);
        RegistrarInutilizado(pVenda.NVENDA, serie, numero, kJustificativaReemissao, protocolo);
        CumprirEtapa(&local, pVenda.NVENDA, kEtapaInutilizacao);
        t.Commit();
        return true;
    } catch (const std::exception& e) {
        RegistrarFalha(pVenda, 0, pVenda.NRCUPFISCAL, pVenda.C2_NFCE_SERIE, e.what());
        return false;
    }
}

void TBLLNFCe::RegistrarInutilizado(int nvenda, int serie, int numero, const std::string& justificativa,
                                    const std::string& protocolo)
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText(
        "Update VEND_NFCE Set INUTILIZADO = 'S', PROTOCOLO_INUTILIZACAO = :PROTOCOLO Where NUMERO = :NUMERO And "
        "SERIE = :SERIE");
    cmd->Params().ParamByName("PROTOCOLO").SetAsString(protocolo);
    cmd->Params().ParamByName("NUMERO").SetAsInteger(numero);
    cmd->Params().ParamByName("SERIE").SetAsInteger(serie);
    cmd->ExecuteCommand();
    InserirInutilizacao(nvenda, serie, numero, justificativa, protocolo);
}

void TBLLNFCe::NovoXMLEnviar(int nvenda)
{
    ConsultarPrimeiraDaCopia(nvenda);
    std::unique_ptr<TVenda> venda;
    try {
        venda = CarregarVenda(nvenda);
    } catch (const std::exception& e) {
        RegistrarFalha(*VendaDoLog(nvenda), 0, 0, 0, e.what());
        return;
    }
    // What a refused re-issue puts back.
    const struct {
        int NRCUPFISCAL, C2_NFCE_SERIE, C2_NFCE_LOTE, C2_NRCUPFISCAL_CONTINGENCIA, STATUS_ENVIADO;
        std::string CHAVE_ACESSO, C2_NFCE_INFO_ADICIONAL;
        TDateTime DTVENDA, HRVENDA;
    } antes{
        venda->NRCUPFISCAL,    venda->C2_NFCE_SERIE, venda->C2_NFCE_LOTE,           venda->C2_NRCUPFISCAL_CONTINGENCIA,
        venda->STATUS_ENVIADO, venda->CHAVE_ACESSO,  venda->C2_NFCE_INFO_ADICIONAL, venda->DTVENDA,
        venda->HRVENDA};
    const int numeroAntigo = antes.NRCUPFISCAL;
    const int serieAntiga = antes.C2_NFCE_SERIE;
    const std::string chaveAntiga = antes.CHAVE_ACESSO;

    // Only a contingency note never transmitted is replaced, and only by a
    // note sent under normal emission; one the authority holds already (its
    // reply was lost) is recorded as sent instead.
    try {
        if (!ContingenciaNaoTransmitida(*FConnectionLocalSat, nvenda)) throw Exception(NaoEContingencia(nvenda));
        NumeroDoCaixa();
        if (caixaPDV->H4_NFCE_TPEMIS() == 9)
            throw Exception("O caixa está em contingência: a venda " + IntToStr(nvenda) +
                            " só é emitida novamente em emissão normal");
        TDecimalSeparatorScope ponto('.');
        NotaFiscal& nota = CarregarNotaGuardada(nvenda);
        if (AutorizadaNaSefaz(nota)) {
            RegistrarEnviada(*venda, nota, venda->C2_NFCE_LOTE);
            return;
        }
        TNFeConsulta& consulta = ZUZuNFe().WebServices().Consulta();
        // Anything but "not at the authority" leaves the note as it is.
        if (consulta.cStat != 217) throw Exception(IntToStr(consulta.cStat) + " - " + consulta.XMotivo);
    } catch (const std::exception& e) {
        RegistrarFalha(*venda, 0, numeroAntigo, serieAntiga, e.what());
        return;
    }

    // The new state stays in memory until the issuer's own save writes it.
    TDBConnection& local = *FConnectionLocalSat;
    std::string erro;
    std::string xmlNovo;
    std::unique_ptr<TCFe> cfe;
    int ultimoAntes = 0;
    try {
        const TDateTime data = FConnectionZIRADodu->getCurrentDate();
        const TDateTime hora = FConnectionZIRADodu->GetCurrentTime();
        venda->STCOD = 30;
        venda->C2_NFCE_INFO_ADICIONAL = "Cupom nº " + IntToStr(numeroAntigo) + " (emitido em contingência em " +
                                        FormatDateTime("dd/mm/yyyy", antes.DTVENDA) + ", chave " + chaveAntiga +
                                        "). Não foi possível transmitir por problemas técnicos, número inutilizado "
                                        "e substituído.";
        venda->C2_NRCUPFISCAL_CONTINGENCIA = numeroAntigo;
        venda->NRCUPFISCAL = 0;
        venda->C2_NFCE_SERIE = 0;
        venda->STATUS_ENVIADO = 0;
        venda->C2_NFCE_TPEMIS = 1;
        venda->DTVENDA = data;
        venda->HRVENDA = hora;

        AtualizarParametrosNFCe_CaixaPDV();
        ultimoAntes = caixaPDV->H4_NFCE_NNF;
        TTransacaoNFCe t(local);
        TSatProxy proxy(&BLLVenda());
        std::string sXML;
        cfe = proxy.ReemitirDadosVenda(*venda, sXML);
        if (venda->C2_NFCE_TPEMIS != 1 || !venda->C2_NFCE_TRANSMITIDO)
            throw Exception("A venda " + IntToStr(nvenda) + " não foi transmitida em emissão normal");
        ICommandPtr cmd = local.CreateCommand();
        cmd->SetCommandText("Update Vend Set C2_NFCE_TRANSMITIDO = 'S' Where NVENDA = :NVENDA");
        cmd->Params().ParamByName("NVENDA").SetAsInteger(nvenda);
        cmd->ExecuteCommand();
        // What follows the new note is owed from this commit on: its files,
        // and the voiding of the old number.
        TrocarArquivosPelaNotaAutorizada(*venda);
        RegistrarEtapaDevida(&local, *venda, kEtapaInutilizacao);
        t.Commit();
        PontoDeParada("nfce.reemissao.registrada");
        xmlNovo = TextoUTF8(sXML);
    } catch (const std::exception& e) {
        erro = e.what();
    }

    if (!erro.empty()) {
        // The number drawn for the new note, if the issuer got that far.
        const int numeroNovo = venda->NRCUPFISCAL > 0
                                   ? venda->NRCUPFISCAL
                                   : (caixaPDV && caixaPDV->H4_NFCE_NNF != ultimoAntes ? caixaPDV->H4_NFCE_NNF : 0);
        const int serieNova =
            venda->C2_NFCE_SERIE > 0 ? venda->C2_NFCE_SERIE : (caixaPDV ? caixaPDV->H4_NFCE_SERIE : 0);
        // The authority may hold the new note (no answer, a connection lost
        // after the request went, or a failure after the issuer's send
        // stood): the sale stays at status 35 under the new number for the
        // pending consultation, the old number valid.
        std::string envio;
        try {
            if (numeroNovo > 0) envio = UltimoEnvio(nvenda, numeroNovo, serieNova);
        } catch (const std::exception&) {
            envio = "SUCESSO";
        }
        const bool incerto =
            numeroNovo > 0 && (SemRespostaDaSefaz(erro) || SemRespostaDaSefaz(envio) || envio.rfind("SUCESSO", 0) == 0);
        if (incerto) {
            RegistrarFalha(*venda, 0, numeroNovo, serieNova, erro);
            return;
        }
        // Refused: the sale goes back on the contingency list as it was, and
        // a number drawn is recorded as skipped (no sale holds it now).
        const int numeroDoLog = numeroNovo > 0 ? numeroNovo : numeroAntigo;
        const int serieDoLog = numeroNovo > 0 ? serieNova : serieAntiga;
        try {
            TTransacaoNFCe t(local);
            venda->NRCUPFISCAL = antes.NRCUPFISCAL;
            venda->C2_NFCE_SERIE = antes.C2_NFCE_SERIE;
            venda->CHAVE_ACESSO = antes.CHAVE_ACESSO;
            venda->C2_NFCE_LOTE = antes.C2_NFCE_LOTE;
            venda->DTVENDA = antes.DTVENDA;
            venda->HRVENDA = antes.HRVENDA;
            venda->C2_NFCE_TPEMIS = 9;
            venda->C2_NFCE_TRANSMITIDO = false;
            venda->STCOD = 40;
            venda->C2_NFCE_INFO_ADICIONAL = antes.C2_NFCE_INFO_ADICIONAL;
            venda->C2_NRCUPFISCAL_CONTINGENCIA = antes.C2_NRCUPFISCAL_CONTINGENCIA;
            venda->STATUS_ENVIADO = antes.STATUS_ENVIADO;
            BLLVenda().SaveObrigatorio(venda.get());
            RegistrarErro(*venda, 0, numeroDoLog, serieDoLog, erro);
            t.Commit();
        } catch (const std::exception& e) {
            RegistrarFalha(*venda, 0, numeroDoLog, serieDoLog, erro + " / " + e.what());
        }
        return;
    }

    // Authorised under normal emission: the files follow the new note, and
    // only now is the old number voided.
    if (cfe) ArquivarNotaAutorizada(*venda, xmlNovo, *cfe);
    InutilizarAntigo(*venda, numeroAntigo, serieAntiga);
    ConsultarPrimeiraDaCopia(nvenda);
}

// ------------------------------------------------------------ voiding

void TBLLNFCe::InutilizarNumero(int serie, int numeroInicial, int numeroFinal, const std::string& justificativa)
{
    const std::string protocolo = Inutilizar(serie, numeroInicial, numeroFinal, justificativa);
    TDBConnection& local = *FConnectionLocalSat;
    for (int numero = numeroInicial; numero <= numeroFinal; ++numero) {
        InserirInutilizacao(0, serie, numero, justificativa, protocolo);
        // A pending re-issue under this number still holds its contingency
        // note: it goes back on the contingency list instead of being voided
        // with the number.
        ICommandPtr sel = local.CreateCommand();
        sel->SetCommandText(
            "SELECT NVENDA FROM VEND WHERE NRCUPFISCAL = :NUMERO AND C2_NFCE_SERIE = :SERIE AND STCOD = 35 AND "
            "C2_NRCUPFISCAL_CONTINGENCIA > 0");
        sel->Params().ParamByName("NUMERO").SetAsInteger(numero);
        sel->Params().ParamByName("SERIE").SetAsInteger(serie);
        const OleVariant reemitidas = sel->ExecuteReader();
        for (const auto& linha : reemitidas.Rows)
            DevolverReemissao(linha[0].AsInteger(), "Número " + IntToStr(numero) + " da série " + IntToStr(serie) +
                                                        " inutilizado: venda devolvida à contingência");
        ICommandPtr del = local.CreateCommand();
        del->SetCommandText("DELETE FROM NFCE_NUMERO_PULADO nnp WHERE nnp.SERIE = :SERIE AND nnp.NUMERO = :NUMERO");
        del->Params().ParamByName("SERIE").SetAsInteger(serie);
        del->Params().ParamByName("NUMERO").SetAsInteger(numero);
        del->ExecuteCommand();
        // A number voided is accounted for: it is not listed again.
        LiberarReserva(numero, serie);
        ICommandPtr up = local.CreateCommand();
        up->SetCommandText(
            "Update VEND Set C2_NFCE_TRANSMITIDO = 'I', STCOD = 55 Where NRCUPFISCAL = :NUMERO And C2_NFCE_SERIE = "
            ":SERIE");
        up->Params().ParamByName("NUMERO").SetAsInteger(numero);
        up->Params().ParamByName("SERIE").SetAsInteger(serie);
        up->ExecuteCommand();
    }
}
