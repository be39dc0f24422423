// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "nfce/uSatNFCe.h"

#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uFiles.h"
#include "platform/uIniFiles.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSleep.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "persistence/uDMConexao.h"

#include "shell/uBase64.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uKivoSatUtils.h"

#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelVenda.h"
#include "sale/uVendaCopiaContingencia.h"

#include "sat/uCFe.h"
#include "sat/uXMLUtils.h"

#include "nfce/uBLLNFCe.h"

#include "nfe/webservices/ZUZuNFe.h"

#include <exception>

namespace {

// Holds the process-wide adjustment hook in a function-local static, so it exists on first use
// whatever the initialisation order. GetZUZuNFe runs it while building a component, so a hook set
// later does not touch components that already exist.
TSatNFCe::TAjusteComponente& Ajuste()
{
    static TSatNFCe::TAjusteComponente a;
    return a;
}

// Unlike the adjustment hook, this one is looked up at each tick of AguardarSefaz, so a
// replacement takes effect from the next message on.
TSatNFCe::TMostraEspera& MostraEspera()
{
    static TSatNFCe::TMostraEspera m;
    return m;
}

// A sample sales file in Base64: the end-to-end test answers it, nothing
// reads it.
const char* const kAmostraTesteFimAFim =
    "PENGZT48aW5mQ0ZlIHZlcnNhb0RhZG9zRW50PSIwLjA2Ij48aWRlPjxDTlBKPjE2NzE2MTE0MDAwMTcyPC9DTlBKPjxzaWduQUM+U0dSLVNB"
    "VCBTSVNURU1BIERFIEdFU1RBTyBFIFJFVEFHVUFSREEgRE8gU0FUPC9zaWduQUM+PG51bWVyb0NhaXhhPjAwMTwvbnVtZXJvQ2FpeGE+PC9p"
    "ZGU+PGVtaXQ+PENOUEo+MTEyMjIzMzMwMDAxODE8L0NOUEo+PElFPjExMTExMTExMTExMTwvSUU+PGNSZWdUcmliSVNTUU4+MTwvY1JlZ1Ry"
    "aWJJU1NRTj48aW5kUmF0SVNTUU4+TjwvaW5kUmF0SVNTUU4+PC9lbWl0PjxkZXN0Lz48ZGV0IG5JdGVtPSIxIj48cHJvZD48Y1Byb2Q+MDAw"
    "MTwvY1Byb2Q+PHhQcm9kPlBST0RVVE8gREUgVEVTVEU8L3hQcm9kPjxOQ00+MjIwMjEwMDA8L05DTT48Q0ZPUD41MTAyPC9DRk9QPjx1Q29t"
    "PlVOPC91Q29tPjxxQ29tPjEuMDAwMDwvcUNvbT48dlVuQ29tPjEuMDA8L3ZVbkNvbT48aW5kUmVncmE+QTwvaW5kUmVncmE+PC9wcm9kPjxp"
    "bXBvc3RvPjxJQ01TPjxJQ01TU04xMDI+PE9yaWc+MDwvT3JpZz48Q1NPU04+MTAyPC9DU09TTj48L0lDTVNTTjEwMj48L0lDTVM+PFBJUz48"
    "UElTU04+PENTVD40OTwvQ1NUPjwvUElTU04+PC9QSVM+PENPRklOUz48Q09GSU5TU04+PENTVD40OTwvQ1NUPjwvQ09GSU5TU04+PC9DT0ZJ"
    "TlM+PC9pbXBvc3RvPjwvZGV0Pjx0b3RhbC8+PHBndG8+PE1QPjxjTVA+MDE8L2NNUD48dk1QPjEuMDA8L3ZNUD48L01QPjwvcGd0bz48L2lu"
    "ZkNGZT48L0NGZT4=";

// Message prefixes of the mapping's blocks: the block's own, then the item's.
template <class F>
void Bloco(const std::string& prefixo, F&& f)
{
    // Rethrows with the step's name in front, and the caller may add its own: a signing failure
    // "x" leaves here as "Assinar -> x" and leaves EnviarDadosVendaV2 as "E001: Assinar -> x".
    try {
        f();
    } catch (const std::exception& e) {
        throw Exception(prefixo + e.what());
    }
}

// A missing caixaPDV counts as the test environment, and so does a value other than 1. GetZUZuNFe
// applies the same rule, so the two must change together.
bool Homologacao() { return !caixaPDV || caixaPDV->H4_NFCE_AMBIENTE != 1; }

std::string Texto2(double v)
{
    // Works on its own copy of the format settings, so 1234.5 gives "1234.50" whatever decimal
    // separator is in force globally, and the global one stays as it was.
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = '.';
    return FormatFloat("0.00", v, fs);
}

// The registered cancellation of a consultation's raw reply: the first
// retEvento of a cancellation (by itself or by substitution).
std::string RetEventoCancelamento(const std::string& retorno)
{
    size_t ini = 0;
    while ((ini = retorno.find("<retEvento", ini)) != std::string::npos) {
        // The search text is 10 characters long and also matches the start of longer tag names.
        // Only a blank or ">" right after it marks the element itself; anything else is stepped
        // over and the search goes on.
        const char depois = ini + 10 < retorno.size() ? retorno[ini + 10] : '\0';
        if (depois != ' ' && depois != '>') {
            ini += 10;
            continue;
        }
        // An element without its closing tag ends the search with an empty result. The 12 added
        // below is the length of "</retEvento>", so the extracted text includes the closing tag.
        const size_t fim = retorno.find("</retEvento>", ini);
        if (fim == std::string::npos) break;
        const std::string ev = retorno.substr(ini, fim + 12 - ini);
        if (ev.find("<tpEvento>110111</tpEvento>") != std::string::npos ||
            ev.find("<tpEvento>110112</tpEvento>") != std::string::npos)
            return ev;
        // An event of another type is skipped by resuming at its closing tag, which begins with
        // "</" and so cannot match the opening text again.
        ini = fim;
    }
    return {};
}

// Drops the three-character prefix of a note's Id, so "NFe" plus 44 digits gives the 44-digit key.
// The prefix is not checked: a bare 44-digit key passed in would come back with 41 digits.
std::string ChaveDoId(const std::string& id) { return id.size() > 3 ? id.substr(3) : id; }

// The issuer's sale business logic. The signed sale (status 35 with its
// number and batch) tells what went to the tax authority and must outlive
// whatever the caller undoes afterwards: each save commits in a transaction
// of its own, and raises instead of asking about empty fields.
class TBLLVendaEmissor : public TBLLVenda {
public:
    TBLLVendaEmissor(TDBConnection* local, TDBConnection* retaguarda) : TBLLVenda(local, retaguarda)
    {
        SetTransacaoPropria(true);
        SetSemPergunta(true);
    }
};

}  // namespace

// ------------------------------------------------------------ life

TSatNFCe::TSatNFCe()
{
    FZUZuNFe = GetZUZuNFe();
    // The connection module must exist before this object is created, because both connections
    // used by the business objects below come from it.
    if (!DMConexao) throw Exception("Módulo de conexão não criado");
    TDBConnection* retaguarda = DMConexao->GetZIRADoduConnection();
    TDBConnection* local = DMConexao->GetLocalSatConnection();
    // GetInstance takes the back-office connection first, while the two objects created below take
    // the local one first. Both have the same type, so the compiler would accept them swapped.
    FBllNFce = &TBLLNFCe::GetInstance(retaguarda, local);
    FBLLVenda = std::make_unique<TBLLVendaEmissor>(local, retaguarda);
    FBLLVendaArquivo = std::make_unique<TBLLVendaArquivo>(local, retaguarda);
}

TSatNFCe::~TSatNFCe() = default;

std::string& TSatNFCe::TabelaIBPT()
{
    // Callers get a reference to the one static string, so an assignment through it is seen by
    // later callers in the process.
    static std::string tabela = "1lm8yC";
    return tabela;
}

void TSatNFCe::SetAjusteComponente(TAjusteComponente AAjuste) { Ajuste() = std::move(AAjuste); }

void TSatNFCe::SetMostraEspera(TMostraEspera AMostra) { MostraEspera() = std::move(AMostra); }

// Builds the component from the globals caixaPDV and emitente as they stand at the call. Without
// caixaPDV no certificate is set and the test environment is chosen; without emitente the UF is
// empty and no CSC is set.
std::unique_ptr<TZUZuNFe> TSatNFCe::GetZUZuNFe()
{
    auto nfe = std::make_unique<TZUZuNFe>();
    TConfiguracoesNFe& c = nfe->Configuracoes();
    const bool producao = caixaPDV && caixaPDV->H4_NFCE_AMBIENTE == 1;
    // The component's consultation and events pick their endpoints by the
    // model of the settings: this component only ever works on NFC-e.
    c.Geral().SetModeloDF(moNFCe);
    if (caixaPDV) {
        c.Certificados().SetArquivoPFX(caixaPDV->H4_NFCE_CERTIFICADO_PATH);
        c.Certificados().SetSenha(Utf8ToAnsi(caixaPDV->H4_NFCE_CERTIFICADO_SENHA));
        // Set last: a serial number wins over the file.
        if (!caixaPDV->H4_NFCE_CERTIFICADO_SERIE.empty())
            c.Certificados().SetNumeroSerie(caixaPDV->H4_NFCE_CERTIFICADO_SERIE);
    }
    c.WebServices().SetSSLType(LT_TLSv1_2);
    c.WebServices().SetArquivoCA(ArquivoCA());
    c.WebServices().SetUF(emitente ? emitente->EMPUF : std::string());
    c.WebServices().SetTimeOut(30000);
    c.Geral().SetSSLLib(libWinCrypt);
    c.Geral().SetSSLCryptLib(cryWinCrypt);
    c.Geral().SetSSLHttpLib(httpWinHttp);
    c.Geral().SetSSLXmlSignLib(xsLibXml2);
    if (emitente) {
        // The CSC and its id must belong to the environment chosen below, since the QR code's hash
        // is made with them. Both therefore hang on the same flag as SetAmbiente.
        c.Geral().SetIdCSC(
            IntToStr(producao ? emitente->E4_NFCE_PRODUCAO_ID_TOKEN : emitente->E4_NFCE_HOMOLOGACAO_ID_TOKEN));
        c.Geral().SetCSC(producao ? emitente->E4_NFCE_PRODUCAO_COD_SEG : emitente->E4_NFCE_HOMOLOGACAO_COD_SEG);
    }
    c.WebServices().SetAmbiente(producao ? taProducao : taHomologacao);
    c.Geral().VersaoQRCode = veqr200;
    c.Geral().Salvar = false;
    // The hook runs after the settings above, so whatever it changes wins over them.
    if (Ajuste()) Ajuste()(*nfe);
    return nfe;
}

std::string TSatNFCe::ArquivoCA()
{
    const std::string arquivo =
        Trim(TMemIniFile(TDMConexao::IniFileName()).ReadString("WEBSERVICES", "ARQUIVO_CA", ""));
    // An empty entry falls back to the default file. A path starting with the delimiter is taken
    // as absolute; another one is appended directly to the program folder, so "ca/raiz.pem"
    // becomes ProgramFolder() + "ca/raiz.pem", with no delimiter added in between.
    if (arquivo.empty()) return ArquivoCAPadrao;
    return arquivo[0] == PathDelim ? arquivo : ProgramFolder() + arquivo;
}

// ------------------------------------------------------------ fixed lines

std::string TSatNFCe::ConsultarSAT(int numeroSessao)
{
    // A fixed answer in the SAT reply layout: neither the database nor the authority is asked, and
    // only the session number varies.
    return IntToStr(numeroSessao) + "|08000|SAT-CFe em operação.||";
}

std::string TSatNFCe::TesteFimAFim(int numeroSessao, const std::string&, const std::string&)
{
    return IntToStr(numeroSessao) + "|09000|Emitido com sucesso|999|SAT-NFCe|" + kAmostraTesteFimAFim + "|" +
           FormatDateTime("yyyymmddhhnnss", Now()) + "|1|35353535353535353535";
}

// Answers in the SAT status layout, where most fields are constants. The values read from this
// terminal are the times of the last sale and of the last successful exchange, and the
// certificate's expiry, all placed near the end of the line.
std::string TSatNFCe::ConsultarStatusOperacional(int numeroSessao, const std::string&)
{
    TDBConnection* local = FBllNFce->ConexaoLocal();
    TDateTime comunicacao = 0, ultimaNota = 0;
    {
        ICommandPtr cmd = local->CreateCommand();
        // Takes the newest logged send or cancellation whose reply contains a success code: 06000
        // and 07000 match these patterns, while 06001 and 07001 do not.
        cmd->SetCommandText(
            "SELECT FIRST 1 S.RESP_DATA, S.RESP_HORA FROM SATLOG s WHERE S.FUNCAO IN ('EnviarDadosVenda', "
            "'CancelarUltimaVenda')   AND ((RESPOSTA LIKE '%6000%') OR (RESPOSTA LIKE '%7000%'))   ORDER BY s.id desc");
        const OleVariant d = cmd->ExecuteReader();
        if (!d.Rows.empty()) {
            const TDateTime dia = d.Rows[0][0].IsNull() ? 0 : d.Rows[0][0].AsDateTime();
            const TDateTime hora = d.Rows[0][1].IsNull() ? 0 : d.Rows[0][1].AsDateTime();
            // A TDateTime keeps the day in its whole part and the time in its fraction. Cutting
            // both columns accordingly lets a time column that carries a date do no harm: day
            // 45000 with time 2.75 gives 45000.75, which is 18:00 of that day.
            comunicacao = double(int64_t(dia)) + (hora - double(int64_t(hora)));
        }
    }
    {
        ICommandPtr cmd = local->CreateCommand();
        // The highest sale number stands for the last sale; the dates themselves are not compared.
        cmd->SetCommandText("SELECT FIRST 1  DTVENDA, HRVENDA FROM VEND ORDER BY NVENDA DESC");
        const OleVariant d = cmd->ExecuteReader();
        if (!d.Rows.empty()) {
            const TDateTime dia = d.Rows[0][0].IsNull() ? 0 : d.Rows[0][0].AsDateTime();
            const TDateTime hora = d.Rows[0][1].IsNull() ? 0 : d.Rows[0][1].AsDateTime();
            ultimaNota = double(int64_t(dia)) + (hora - double(int64_t(hora)));
        }
    }
    TDateTime vencimento = 0;
    try {
        vencimento = FZUZuNFe->SSL().CertDataVenc();
    } catch (const std::exception&) {
        // A terminal whose certificate cannot be read still answers its
        // status; the expiry then reads as the zero date.
    }
    auto dh = [](TDateTime t) { return FormatDateTime("yyyymmdd", t) + FormatDateTime("hhnnss", t); };
    std::string s = IntToStr(numeroSessao) +
                    "|10000||||9999|DHCP|127.127.127.100|22:d9:d0:45:17:02|255.255.000.000|"
                    "127.127.127.100|127.127.127.100|127.127.127.100|CONECTADO|ALTO|1000.00|10.00|20160513141334|"
                    "00.00.03|0.06|35160511111111111111591234567890001877492943|"
                    "35160411111111111111591234567890000018042256|20160513141334|";
    // With no sale, or no matching log row, the zero date is formatted here, so these fields are
    // filled and the positions after them do not shift.
    s += dh(ultimaNota) + "|" + dh(comunicacao) + "|20180327|" + FormatDateTime("yyyymmdd", vencimento) + "|0";
    return s;
}

// ------------------------------------------------------------ wait

void TSatNFCe::AguardarSefaz(int segundos)
{
    // Counts down to zero inclusive and sleeps after each message, so 20 shows 21 messages and
    // holds the calling thread for about 21 seconds.
    for (int n = segundos; n >= 0; --n) {
        const std::string texto = "Falha de comunicação, nova tentativa em " + IntToStr(n) + " segundos";
        if (MostraEspera()) MostraEspera()(texto);
        else
            TKIVOSatUtils::MostraSplash(texto);
        Sleep(1000);
    }
}

// ------------------------------------------------------------ send

std::string TSatNFCe::RespostaEnvio(int numeroSessao, const std::string& codigo, const std::string& mensagem, int lote,
                                    NotaFiscal& nota)
{
    // The XML is generated again from the note as it stands now, so data put into it after
    // signing, such as the protocol, can reach the caller. It is turned to ANSI before the Base64
    // step.
    const std::string xml = Utf8ToAnsi(nota.GerarXML());
    const TNFe& nfe = nota.NFe();
    // The reader finds the fields by position, so the empty ones between the bars must stay. The
    // key comes from procNFe, not from the note's Id, which is why ResolverDuplicidade fills
    // procNFe before handing back an earlier note.
    return IntToStr(numeroSessao) + "|" + codigo + "|0000|" + mensagem + "||" + IntToStr(lote) + "|" +
           Base64EncodeString(xml) + "|" + FormatDateTime("yyyymmddhhnnss", Now()) + "|" + nfe.procNFe.chNFe + "|" +
           Texto2(nfe.Total.ICMSTot.vNF.ToDouble()) + "|||";
}

// Signs, records and sends one sale, and returns the SAT-style reply line. Failures divide by
// stage: one before the send raises with "E001: " in front, while a refused or failed send comes
// back as a normal line with code 06001 and the error text. An exception thrown while that failed
// send is being resolved also raises as E001.
std::string TSatNFCe::EnviarDadosVendaV2(const std::string& codigoDeAtivacao, int numeroSessao,
                                         const std::string& dadosVenda, TVenda& pVenda)
{
    // Read outside the guard: a parameter that is not a date raises its own
    // message.
    const TDateTime inicioIBSCBS = parametros ? parametros->GetDate(500) : 0;
    // The test environment has the new taxes switched on at once; production waits for the date in
    // parameter 500. With no parameters loaded the date is zero, which Now() has long passed, so
    // they are on there too.
    const bool ibscbs = Homologacao() || Now() >= inicioIBSCBS;

    std::string codigo = "06000";
    std::string mensagem;
    int lote = 0;
    try {
        FBllNFce->AtualizarParametrosNFCe_CaixaPDV();
        TDecimalSeparatorScope ponto('.');

        std::unique_ptr<TCFe> entrada = TXMLUtils::Ler<TCFe>(dadosVenda);
        if (!entrada) throw Exception("Dados da venda sem o CF-e de entrada");
        TNotasFiscais& notas = FZUZuNFe->NotasFiscais();
        // The component and its list are reused from call to call, and generating and signing
        // below are asked of the list as a whole. A note left over from an earlier sale would go
        // along with this one.
        notas.Clear();
        NotaFiscal& nota = notas.Add();
        PreencherNota(nota, *entrada, pVenda, false, caixaPDV->H4_NFCE_TPEMIS(), ibscbs);

        const std::string pasta = IncludeTrailingPathDelimiter(ProgramFolder() + "Ultima_NFCe");
        if (!DirectoryExists(pasta) && !ForceDirectories(pasta)) throw Exception("Erro ao criar a pasta " + pasta);
        // The draft is saved before the number is set and under one fixed name, so the next sale
        // replaces it.
        nota.GravarXML("Ultima_NFCe9.XML", pasta);

        TNFe& nfe = nota.NFe();
        // A sale that already has a number keeps it on a retry; drawing another would leave the
        // first unused. If the authority already holds a note under that number, the send fails
        // with status 539 and is handled below. The number must be set before GerarNFe, because it
        // is part of the access key.
        nfe.Ide.nNF = pVenda.NRCUPFISCAL > 0 ? pVenda.NRCUPFISCAL : FBllNFce->ProximoNumero(pVenda.NVENDA);
        Bloco("Gerar -> ", [&] { notas.GerarNFe(); });
        // The signed note goes beside the draft under its key, never over it.
        nota.SetNomeArq(pasta + ChaveDoId(nfe.infNFe.ID) + "-nfe.xml");
        Bloco("Assinar -> ", [&] { notas.Assinar(); });

        // The signed note lies in the folder of the last notes under its key
        // (written through to the disk); the key goes with the number into
        // the sale's row before anything is sent, so that whatever becomes
        // of this call the authority can be asked for the note by its key.
        pVenda.STCOD = 35;
        pVenda.NRCUPFISCAL = nfe.Ide.nNF;
        pVenda.C2_NFCE_SERIE = nfe.Ide.serie;
        pVenda.CHAVE_ACESSO = ChaveDoId(nfe.infNFe.ID);
        // The batch is drawn after signing, so a failure to generate or sign does not use one up.
        lote = FBllNFce->ProximoLote();
        pVenda.C2_NFCE_LOTE = lote;
        FBLLVenda->Save(&pVenda);
        PontoDeParada("nfce.venda.assinada");

        // An offline note is not transmitted here: it is recorded as issued in contingency and
        // answered with 06000. The recovery steps in the handler below apply to normal issue
        // alone.
        const bool normal = nfe.Ide.tpEmis != teOffLine;
        NotaFiscal* resposta = &nota;
        try {
            if (normal) {
                FZUZuNFe->Enviar(lote, false, true, false);
                PontoDeParada("nfce.venda.autorizada");
                FBllNFce->EnviouComSucesso(pVenda, lote, nfe.Ide.nNF, nfe.Ide.serie);
            } else {
                FBllNFce->EnviouEmContingenica(pVenda, lote, nfe.Ide.nNF, nfe.Ide.serie);
            }
        } catch (const std::exception& e) {
            const std::string erro = e.what();
            FBllNFce->ErroAoEnviar(pVenda, lote, nfe.Ide.nNF, nfe.Ide.serie, erro);
            // These two error numbers in the text are taken as "no contact with the authority". In
            // that case the note may have arrived although its reply did not, so it is looked up
            // by key instead of being reported as failed straight away.
            const bool semSefaz = erro.find("Erro Interno: 12002") != std::string::npos ||
                                  erro.find("Erro Interno: 12007") != std::string::npos;
            if (normal && semSefaz) {
                // The wait comes before the consultation to give the connection time to return.
                // Status 100 then turns the failed send into 06000; with another status the
                // original send error is reported, not the consultation's.
                AguardarSefaz(20);
                TNFeConsulta& consulta = FZUZuNFe->WebServices().Consulta();
                consulta.SetNFeChave(nfe.infNFe.ID);
                consulta.Executar();
                if (consulta.cStat == 100) {
                    codigo = "06000";
                    mensagem.clear();
                } else {
                    codigo = "06001";
                    mensagem = erro;
                }
            } else if (normal && FZUZuNFe->WebServices().Enviar().cStat == 539) {
                if (NotaFiscal* anterior = ResolverDuplicidade(nota, erro, pVenda, lote)) {
                    // On success ResolverDuplicidade has emptied the list that owned nota, so the
                    // reply must be built from the returned note; nota may not be used after this
                    // point.
                    resposta = anterior;
                    codigo = "06000";
                    mensagem.clear();
                } else {
                    codigo = "06001";
                    mensagem = erro;
                }
            } else {
                codigo = "06001";
                mensagem = erro;
            }
        }
        return RespostaEnvio(numeroSessao, codigo, mensagem, lote, *resposta);
    } catch (const std::exception& e) {
        throw Exception(std::string("E001: ") + e.what());
    }
}

// Looks for proof that the note already held under this number is this same sale, sent earlier. A
// null result means it could not be shown, and the caller then reports the duplicate as an error.
// Up to the last check the component's note list is untouched, so nota stays valid whenever null
// is returned.
NotaFiscal* TSatNFCe::ResolverDuplicidade(NotaFiscal& nota, const std::string& mensagem, TVenda& pVenda, int lote)
{
    // "... [chNFe: <key>]...": the note of this number the authority holds.
    const size_t p = mensagem.find("chNFe:");
    if (p == std::string::npos) return nullptr;
    std::string chave;
    // Starts after the 6 characters of "chNFe:", passes over leading blanks and gathers digits
    // until there are 44 or another character ends the run. A shorter run, such as a key cut off
    // in the message, is rejected below.
    for (size_t i = p + 6; i < mensagem.size() && chave.size() < 44; ++i) {
        const char c = mensagem[i];
        if (c >= '0' && c <= '9') chave += c;
        else if (!chave.empty() || c != ' ')
            break;
    }
    if (chave.size() != 44) return nullptr;

    // The earlier note of this number was signed into the folder of the last
    // notes under its key. Only that very note, with this sale's items and
    // total, authorised with its own digest, answers for the sale.
    const std::string arquivo = IncludeTrailingPathDelimiter(ProgramFolder() + "Ultima_NFCe") + chave + "-nfe.xml";
    if (!FileExists(arquivo)) return nullptr;
    // A separate reader is used because loading into the component's own list would disturb nota,
    // which is still needed for the comparison and for the error reply.
    TZUZuNFe leitor;
    if (!leitor.NotasFiscais().LoadFromFile(arquivo, false) || leitor.NotasFiscais().Count() != 1) return nullptr;
    const TNFe& antes = leitor.NotasFiscais()[0].NFe();
    const TNFe& agora = nota.NFe();
    // The Id inside the file is compared too, so the file name alone is not taken as proof of the
    // key. Equal item counts are also required here, which is what makes the index in the loop
    // below valid for both notes.
    if (ChaveDoId(antes.infNFe.ID) != chave || antes.Ide.nNF != agora.Ide.nNF || antes.Ide.serie != agora.Ide.serie ||
        antes.Emit.CNPJCPF != agora.Emit.CNPJCPF || antes.Total.ICMSTot.vNF != agora.Total.ICMSTot.vNF ||
        antes.Det.Count() != agora.Det.Count())
        return nullptr;
    // Items are compared by position, so the same products in another order count as a different
    // sale.
    for (int i = 0; i < agora.Det.Count(); ++i) {
        const TProd& a = antes.Det[i]->Prod;
        const TProd& b = agora.Det[i]->Prod;
        if (a.cProd != b.cProd || a.qCom != b.qCom || a.vProd != b.vProd || a.vDesc != b.vDesc) return nullptr;
    }

    TNFeConsulta& consulta = FZUZuNFe->WebServices().Consulta();
    consulta.SetNFeChave("NFe" + chave);
    consulta.Executar();
    // Matching content is not enough: the digest ties the stored file to the document the
    // authority authorised. Without a protocol number there would be nothing to complete the note
    // with.
    if (consulta.cStat != 100 || consulta.protNFe.nProt.empty() ||
        UpperCase(consulta.protNFe.digVal) != UpperCase(antes.signature.DigestValue))
        return nullptr;

    // The earlier note becomes the one answered, with its protocol.
    const TProcNFe protocolo = consulta.protNFe;
    TNotasFiscais& notas = FZUZuNFe->NotasFiscais();
    // This ends the life of the note passed in as nota, and agora refers into it, so neither may
    // be read from here on. The protocol was copied beforehand and does not depend on the list.
    notas.Clear();
    notas.LoadFromFile(arquivo, false);
    NotaFiscal& encontrada = notas[0];
    TProcNFe& pn = encontrada.NFe().procNFe;
    // The file was written at signing, before any reply, so the protocol is filled in from the
    // consultation. RespostaEnvio then finds the key and the protocol data in the note.
    pn.tpAmb = protocolo.tpAmb;
    pn.verAplic = protocolo.verAplic;
    pn.chNFe = chave;
    pn.dhRecbto = protocolo.dhRecbto;
    pn.nProt = protocolo.nProt;
    pn.digVal = protocolo.digVal;
    pn.cStat = protocolo.cStat;
    pn.xMotivo = protocolo.xMotivo;
    pn.Versao = protocolo.Versao;
    // The sale was saved with the key of the note just signed, which the authority refused. It
    // must now carry the earlier note's key, set before the success is recorded with that note's
    // number and series.
    pVenda.CHAVE_ACESSO = chave;
    FBllNFce->EnviouComSucesso(pVenda, lote, encontrada.NFe().Ide.nNF, encontrada.NFe().Ide.serie);
    return &encontrada;
}

// ------------------------------------------------------------ cancellation

std::string TSatNFCe::RespostaCancelamento(int numeroSessao, const std::string& retorno, double valor)
{
    // Same layout as the send reply, with 07000 as the code and the authority's XML in the Base64
    // field. The value is formatted with the separator in force, unlike Texto2.
    return IntToStr(numeroSessao) + "|07000||Cumpom cancelado com sucesso|||" +
           Base64EncodeString(Utf8ToAnsi(retorno)) + "|" + FormatDateTime("yyyymmddhhnnss", Now()) + "|" +
           FormatFloat("0.00", valor) + "|||";
}

// Has three outcomes: true with the event text when the cancellation is registered, false when the
// note is still authorised, and an exception with the authority's reason in other situations. A
// false result is therefore what permits a cancellation to be sent.
bool TSatNFCe::CancelamentoRegistrado(const std::string& chaveNFe, std::string& retEvento)
{
    TNFeConsulta& consulta = FZUZuNFe->WebServices().Consulta();
    consulta.SetNFeChave("NFe" + chaveNFe);
    // At start-up, once the authority was found out of reach, the
    // cancellation still to register waits for the next start.
    FBllNFce->PedirASefaz([&] { consulta.Executar(); });
    retEvento = RetEventoCancelamento(consulta.RetornoWS);
    // Either sign is enough: a cancelled status, or a cancellation event in the reply even if the
    // status says something else. If there is a status but no event element, the whole raw reply
    // is handed back in its place.
    if (FZUZuNFe->CstatCancelada(consulta.cStat) || !retEvento.empty()) {
        if (retEvento.empty()) retEvento = consulta.RetornoWS;
        return true;
    }
    // Only an authorised note may still be cancelled; any other situation
    // is the authority's answer to the operator.
    if (consulta.cStat != 100) throw Exception(consulta.XMotivo);
    return false;
}

std::string TSatNFCe::ConsultarNFCe(int numeroSessao, TVenda& pVenda)
{
    // The consultation goes by key alone, so a sale without a full 44-digit key is refused before
    // the authority is asked. A registered cancellation answers 07000 and an authorised note
    // without one 07001; other situations raise from CancelamentoRegistrado.
    if (pVenda.CHAVE_ACESSO.size() != 44) throw Exception("Venda " + IntToStr(pVenda.NVENDA) + " sem chave de acesso");
    TDecimalSeparatorScope separador(FormatSettings().DecimalSeparator);
    TNotasFiscais& notas = FZUZuNFe->NotasFiscais();
    notas.Clear();
    std::string retEvento;
    if (CancelamentoRegistrado(pVenda.CHAVE_ACESSO, retEvento))
        return RespostaCancelamento(numeroSessao, retEvento, pVenda.VALTOTAL);
    return IntToStr(numeroSessao) + "|07001||NFC-e autorizada sem evento de cancelamento|||||" +
           FormatFloat("0.00", pVenda.VALTOTAL) + "|||";
}

void TSatNFCe::CancelarPrimeiraDaCopia(const TVenda& pCopia)
{
    TDBConnection* local = FBllNFce->ConexaoLocal();
    // Zero means the sale has no first row, as with an ordinary sale, and nothing has to be done.
    const int nPrimeira = NVendaPrimeiraDaCopia(local, pCopia.NVENDA);
    if (nPrimeira == 0) return;
    std::unique_ptr<TVenda> primeira = FBLLVenda->LoadVenda(nPrimeira);
    // Only a row still at status 35, signed but not finished, with a full key can have a note
    // standing at the authority. The length check also makes the substr on the key below valid.
    if (!primeira || primeira->STCOD != 35 || primeira->CHAVE_ACESSO.size() != 44) return;
    const std::string chave = primeira->CHAVE_ACESSO;
    TNotasFiscais& notas = FZUZuNFe->NotasFiscais();
    notas.Clear();
    TNFeConsulta& consulta = FZUZuNFe->WebServices().Consulta();
    consulta.SetNFeChave("NFe" + chave);
    consulta.Executar();
    // Only an authorised note stands: one never received, cancelled or
    // withdrawn already leaves nothing to do.
    if (consulta.cStat != 100 || consulta.protNFe.nProt.empty()) return;

    const int lote = primeira->C2_NFCE_LOTE;
    TEventoNFe& eventos = FZUZuNFe->EventoNFe();
    eventos.Evento.Clear();
    eventos.idLote = lote;
    TInfEventoCollectionItem& item = *eventos.Evento.New();
    TInfEvento& e = item.InfEvento;
    // No note is loaded in the list at this point, so the event is given its issuer, key, state
    // and protocol by hand. CancelarUltimaVenda loads the note's XML first and sets just the date,
    // type and reason.
    e.CNPJ = emitente ? emitente->EMPCGC : std::string();
    e.chNFe = chave;
    // An access key begins with the two-digit state code, so a key starting with 35 gives 35 here.
    e.cOrgao = StrToIntDef(chave.substr(0, 2), 0);
    e.dhEvento = Now();
    e.tpEvento = teCancelamento;
    e.nSeqEvento = 1;
    e.detEvento.nProt = consulta.protNFe.nProt;
    e.detEvento.xJust = "Venda desfeita: cancelada junto com a NFC-e emitida em contingencia";
    FZUZuNFe->EnviarEvento(lote);
    TNFeEnvEvento& envio = FZUZuNFe->WebServices().EnvEvento();
    // The batch can be accepted while the event inside it is refused, so the event's own status
    // decides. A zero there means no event reply was read, and the batch status is used instead.
    const int cStat = item.RetInfEvento.cStat != 0 ? item.RetInfEvento.cStat : envio.cStat;
    if (!FZUZuNFe->CstatCancelada(cStat))
        throw Exception(!item.RetInfEvento.xMotivo.empty() ? item.RetInfEvento.xMotivo : envio.xMotivo);

    // Reached only once the authority has accepted the event, so a refusal leaves the first row as
    // it was and a later attempt will find it again.
    FBllNFce->RegistrarPrimeiraLinhaCancelada(*primeira, item.RetInfEvento.XML);
}

std::string TSatNFCe::CancelarUltimaVenda(int numeroSessao, const std::string&, const std::string& chave,
                                          const std::string&)
{
    TDecimalSeparatorScope separador(FormatSettings().DecimalSeparator);
    // The key arrives with a three-character prefix, as in the note's Id, while the sale is stored
    // under the bare digits.
    const std::string chaveNFe = chave.size() > 3 ? chave.substr(3) : chave;
    std::unique_ptr<TVenda> venda = FBLLVenda->GetVendaPorChave(chaveNFe);
    if (!venda) throw Exception("Venda não encontrada para a chave " + chaveNFe);
    // A contingency copy whose first row's note still stands: that note is
    // cancelled first (the sale is undone, so no note of it may stay valid);
    // its refusal refuses the copy's cancellation.
    CancelarPrimeiraDaCopia(*venda);
    const std::string xml = FBLLVendaArquivo->GetXML(venda->NVENDA);
    // The note is loaded after CancelarPrimeiraDaCopia because that method empties this same list.
    // The event built below relies on this note being in it, as it sets no key or protocol itself.
    TNotasFiscais& notas = FZUZuNFe->NotasFiscais();
    notas.Clear();
    notas.LoadFromString(xml, false);

    // A cancellation whose reply was lost is registered already: a second
    // event would be a duplicate, so the authority is asked first.
    std::string registrado;
    if (CancelamentoRegistrado(chaveNFe, registrado))
        return RespostaCancelamento(numeroSessao, registrado, venda->VALTOTAL);

    // The event goes out under the batch number of the sale's successful send; no new one is
    // drawn.
    const int lote = FBllNFce->GetLoteEnvioComSucesso(venda->NVENDA, venda->NCAIXA);
    TEventoNFe& eventos = FZUZuNFe->EventoNFe();
    eventos.Evento.Clear();
    eventos.idLote = lote;
    TInfEventoCollectionItem& ev = *eventos.Evento.New();
    ev.InfEvento.dhEvento = Now();
    ev.InfEvento.tpEvento = teCancelamento;
    ev.InfEvento.detEvento.xJust = "TESTE DE SISTEMA";
    FZUZuNFe->EnviarEvento(lote);

    TNFeEnvEvento& envio = FZUZuNFe->WebServices().EnvEvento();
    TRetEventoNFe& ret = envio.EventoRetorno();
    // One event was sent, so the first returned one is its answer. If none came back, the batch
    // status and its message explain the failure.
    const int cStat = ret.retEvento.Count() > 0 ? ret.retEvento[0]->RetInfEvento.cStat : envio.cStat;
    if (!FZUZuNFe->CstatCancelada(cStat))
        throw Exception(ret.retEvento.Count() > 0 ? ret.retEvento[0]->RetInfEvento.xMotivo : envio.xMotivo);
    // The reply carries the authority's raw answer to the event. When the cancellation was
    // registered earlier, the return above gives the event found by the consultation instead.
    return RespostaCancelamento(numeroSessao, envio.RetornoWS, venda->VALTOTAL);
}
