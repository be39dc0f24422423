// This source is compiled on its own, not in a batch of its library: its file-scope helpers share their names with
// those of its neighbours.
#include "screens/sat/uControllerManutencaoSat.h"

#include "platform/uBase64Codec.h"
#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "shell/uVariaveisGlobais.h"

#include "sale/uIDispositivos.h"

#include "sat/uSatProxy.h"

#include "screens/sat/uControllerConsultaStatusOperacional.h"

namespace {

// The proxy answers decoded documents and converted replies in the ANSI
// code page; the screens show UTF-8. A reply that already is UTF-8 (the raw
// ones) is kept as it is.
std::string ParaTela(const std::string& s) { return IsValidUtf8(s) ? s : AnsiToUtf8(s); }

// A status the device gave: one field a line, named as on the status
// screen, then the reply as it came. A refusal shows as it came.
std::string StatusParaTela(const std::string& retorno)
{
    // Only the code "10000" counts as a status. With any other code the reply is returned
    // unchanged, without the field list.
    const TStatusSat status = LerStatusSat(retorno);
    if (status.EEEEE != "10000") return retorno;
    std::string texto;
    for (const TLinhaStatusSat& l : LinhasStatusSat(status)) texto += l.Campo + ": " + l.Valor + "\n";
    return texto + "\nRetorno: " + retorno;
}

// Rulers of exactly 50 and 67 digits, matching the line widths the test page announces. A ruler
// that wraps or is cut on paper shows that the font does not fit that many characters.
const char* const kDigitos50 = "12345678901234567890123456789012345678901234567890";
const char* const kDigitos67 = "1234567890123456789012345678901234567890123456789012345678901234567";

}  // namespace

// The amounts agree with each other: quantity 1.0000 at 4.60, with no discount or surcharge, gives
// the 4.60 paid under vMP. Change them together. The text has no XML declaration and starts
// directly at the CFe element.
std::string XMLTesteFimAFimPadrao()
{
    return "<CFe>\n"
           "  <infCFe versaoDadosEnt=\"0.06\">\n"
           "    <ide>\n"
           "      <CNPJ>16716114000172</CNPJ>\n"
           "      <signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>\n"
           "      <numeroCaixa>002</numeroCaixa>\n"
           "    </ide>\n"
           "    <emit>\n"
           "      <CNPJ>61099008000141</CNPJ>\n"
           "      <IE>111111111111</IE>\n"
           "      <indRatISSQN>S</indRatISSQN>\n"
           "    </emit>\n"
           "    <dest/>\n"
           "    <det nItem=\"1\">\n"
           "      <prod>\n"
           "        <cProd>0001</cProd>\n"
           "        <xProd>PRODUTO DE TESTE</xProd>\n"
           "        <NCM>33021000</NCM>\n"
           "        <CFOP>5405</CFOP>\n"
           "        <uCom>KG</uCom>\n"
           "        <qCom>1.0000</qCom>\n"
           "        <vUnCom>4.60</vUnCom>\n"
           "        <indRegra>A</indRegra>\n"
           "        <vDesc>0.00</vDesc>\n"
           "        <vOutro>0.00</vOutro>\n"
           "      </prod>\n"
           "      <imposto>\n"
           "        <vItem12741>0.00</vItem12741>\n"
           "        <ICMS>\n"
           "          <ICMSSN102>\n"
           "            <Orig>0</Orig>\n"
           "            <CSOSN>500</CSOSN>\n"
           "          </ICMSSN102>\n"
           "        </ICMS>\n"
           "        <PIS>\n"
           "          <PISNT>\n"
           "            <CST>08</CST>\n"
           "          </PISNT>\n"
           "        </PIS>\n"
           "        <COFINS>\n"
           "          <COFINSNT>\n"
           "            <CST>08</CST>\n"
           "          </COFINSNT>\n"
           "        </COFINS>\n"
           "      </imposto>\n"
           "    </det>\n"
           "    <total>\n"
           "      <vCFeLei12741>0.00</vCFeLei12741>\n"
           "    </total>\n"
           "    <pgto>\n"
           "      <MP>\n"
           "        <cMP>01</cMP>\n"
           "        <vMP>4.60</vMP>\n"
           "      </MP>\n"
           "    </pgto>\n"
           "    <infAdic>\n"
           "      <infCpl>Caixa 002 , Operador: TESTE, Venda 776</infCpl>\n"
           "    </infAdic>\n"
           "  </infCFe>\n"
           "</CFe>";
}

// Exactly 44 digits, which the test page depends on when it cuts the key into two halves of 22.
std::string ChaveAcessoTesteImpressora() { return "35160861099008000141599000040190000010123456"; }

std::string QRCodeTesteImpressora()
{
    // A signature of the size a device gives (256 bytes, 344 characters in
    // Base64) made from fixed bytes, so the page is the same on every print.
    std::string bytes(256, '\0');
    // i = 0 gives 11, i = 1 gives 48, and i = 7 gives 270, which the mask brings down to 14. As 37
    // is odd, each of the 256 byte values turns up exactly once. The product is computed as an int
    // and peaks at 9446, far from overflow.
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    // Five fields separated by bars: the key, date and time, the amount, an empty fourth field
    // (hence the two bars in a row) and the signature.
    return ChaveAcessoTesteImpressora() + "|20160801135323|2.70||" + EncodeBase64(bytes);
}

TControllerManutencaoSat::TControllerManutencaoSat(bool pExtrairLog, const TCriadorViewManutencaoSat& criarView,
                                                   ISatProxyOperador* pOperador,
                                                   TCriadorViewQuebrarLoteXML criarViewLote)
    : FCriarViewLote(std::move(criarViewLote)), wPrimeira(true), FExtrairLogAoAbrir(pExtrairLog)
{
    // The screen is built before the proxy exists, so its constructor must not call any controller
    // method that uses the proxy. If creating the proxy throws, the screen is destroyed without
    // having been shown.
    FView = criarView(*this);
    FSatProxy = std::make_unique<TSatProxy>(nullptr, pOperador);
    FView->SetModeloSat(FSatProxy->GetModelo());
    // The NFC-e issuer keeps no device log.
    if (SatEhNFCe()) FView->DesabilitarExtrairLogs();
    // Modal: the user's actions come back into the methods below while this call is still running.
    FView->MostrarForm();
}

TControllerManutencaoSat::~TControllerManutencaoSat() = default;

// Called by the screen at each activation, but it acts on the first one alone. The flag is cleared
// before the extraction starts, so a further activation during it, for instance after a message
// box, or after it has failed, does not start another.
void TControllerManutencaoSat::FormActivate()
{
    if (!wPrimeira) return;
    wPrimeira = false;
    if (FExtrairLogAoAbrir) {
        FView->SelecionarAbaExtrairLogs();
        ExtrairLogs();
    }
}

// Old results are cleared before the device is asked, so if the call throws, the previous answer
// is not left looking like the new one. The other device functions follow the same order, except
// the session query. The log goes to its own result area rather than to the general one.
void TControllerManutencaoSat::ExtrairLogs()
{
    FView->LimparResultados();
    FView->MostrarRetornoExtrairLogs(ParaTela(FSatProxy->ExtrairLogs()));
}

void TControllerManutencaoSat::TesteFimAFim()
{
    FView->LimparResultados();
    // The memo already holds UTF-8, which is what the device takes.
    FView->MostrarRetorno(ParaTela(FSatProxy->TesteFimAFim(FView->GetXMLTesteFimAFim())));
}

void TControllerManutencaoSat::ConsultarSat()
{
    FView->LimparResultados();
    FView->MostrarRetorno(ParaTela(FSatProxy->ConsultaSat()));
}

void TControllerManutencaoSat::ConsultarStatusOperacional()
{
    FView->LimparResultados();
    // Converted to UTF-8 first and split into fields afterwards, so both the field list and the
    // raw reply at its end are ready for the screen.
    FView->MostrarRetorno(StatusParaTela(ParaTela(FSatProxy->ConsultarStatusOperacional())));
}

void TControllerManutencaoSat::AtualizarSoftwareSAT()
{
    FView->LimparResultados();
    FView->MostrarRetorno(ParaTela(FSatProxy->AtualizarSoftwareSAT()));
}

// A session number of zero or below sends nothing to the device and leaves the screen untouched.
void TControllerManutencaoSat::ConsultarSessao()
{
    const int sessao = FView->GetNumeroSessaoConsultar();
    if (sessao <= 0) return;
    FView->MostrarRetorno(ParaTela(FSatProxy->ConsultarNumeroSessao(sessao)));
}

// Runs the batch-split screen from start to finish inside this statement, since that controller's
// constructor returns when its screen closes. It uses the factory given to this controller, so a
// replaced screen is used here too.
void TControllerManutencaoSat::QuebrarLoteXML() { TControllerQuebrarLoteXML lote(FCriarViewLote); }

void TControllerManutencaoSat::TestarImpressora()
{
    // Without a configured printer nothing is prepared or printed.
    if (!impressora) throw Exception("Impressora não configurada");
    IImpressora& imp = *impressora;
    imp.Preparar();
    // Releases the printer on every way out, including an exception halfway through the page. It
    // is set up after Preparar, so a failed preparation is not followed by a release. The catch is
    // needed because an exception leaving a destructor would end the program.
    struct TLiberar {
        IImpressora& imp;
        ~TLiberar()
        {
            try {
                imp.Liberar();
            } catch (...) {
                // The print error, when there was one, is the one to show.
            }
        }
    } liberar{imp};

    const std::string branco;
    // Each font is shown first by a heading printed in that font, then the two rulers are printed
    // in regular and in bold.
    imp.ImprimirLn("TESTE DE IMPRESSÃO " + imp.GetModelo(), tfNormal, true, true, true);
    imp.ImprimirLn("Fonte elite", tfElite, true, true, true);
    imp.ImprimirLn("Fonte Normal", tfNormal, true, true, true);
    imp.ImprimirLn("Fonte comprimida", tfComprimida, true, true, true);
    imp.ImprimirLn(branco);
    imp.ImprimirLn("50 Caracteres por linha fonte normal");
    imp.ImprimirLn(kDigitos50);
    imp.ImprimirLn(branco);
    imp.ImprimirLn("67 Caracteres por linha fonte comprimida");
    imp.ImprimirLn(kDigitos67, tfComprimida);
    imp.ImprimirLn(branco);
    imp.ImprimirLn(branco);
    imp.ImprimirLn("50 Caracteres por linha fonte normal negrito");
    imp.ImprimirLn(kDigitos50, tfNormal, true);
    imp.ImprimirLn(branco);
    imp.ImprimirLn("67 Caracteres por linha fonte comprimida negrito");
    imp.ImprimirLn(kDigitos67, tfComprimida, true);
    imp.ImprimirLn(branco);
    const std::string chave = ChaveAcessoTesteImpressora();
    imp.ImprimirLn("Código de barras 128c 44 caracters em uma linha");
    // The same key is printed twice, whole and then as two codes of 22 characters, so that the
    // narrow and the wide form can be compared on the printer in use.
    imp.ImprimirCodigoBarras(chave, tc128C);
    imp.ImprimirLn(branco);
    imp.ImprimirLn("Código de barras 128c 44 caracters em duas linhas");
    imp.ImprimirCodigoBarras(chave.substr(0, 22), tc128C);
    imp.ImprimirCodigoBarras(chave.substr(22, 22), tc128C);
    imp.ImprimirLn(branco);
    imp.ImprimirLn("QR Code");
    imp.ImprimirLn(branco);
    imp.ImprimirQRCode(QRCodeTesteImpressora());
    // The paper is cut after the QR code, the last thing printed; the release follows when the
    // function ends.
    imp.CortaPapel();
    imp.Status();
}

void AbrirManutencaoSat(bool pExtrairLog) { TControllerManutencaoSat controller(pExtrairLog); }
