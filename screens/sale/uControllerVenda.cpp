/*
 * Drives the sale screen from opening to close: the constructor checks the terminal, builds the
 * view, sends what is waiting and runs the screen modally. Keys arrive through FormKeyPress and
 * FormKeyUp and become commands on the one open sale, FVenda, which is null between sales.
 * Commands change it through FBLLVenda and then notify its observers, which refreshes the view.
 * Held sales come back through RecuperarVenda, which reopens them, finishes those already issued,
 * or sends them again. TransmitirVenda leaves its results in FTransmitida and FFalhasEmissao for
 * the ConcluirEmitida call that must follow it.
 */
#include "screens/sale/uControllerVenda.h"

#include "platform/uDateUtils.h"
#include "platform/uDialogs.h"
#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDBConnection.h"
#include "persistence/uDMConexao.h"

#include "shell/uBuscaRapida.h"
#include "shell/uDMPesquisas.h"
#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uKivoSatUtils.h"

#include "sale/ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"
#include "sale/uBLLCaixaControle.h"
#include "sale/uBLLCaixaMovimento.h"
#include "sale/uBLLProduto.h"
#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uIDispositivos.h"
#include "sale/uModelCadEmp.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelProduto.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaArquivo.h"
#include "sale/uModelVendaItem.h"
#include "sale/uTipoSat.h"

#include "sat/uBLLSatLog.h"
#include "sat/uCFe.h"
#include "sat/uCFeCanc.h"
#include "sat/uEstradaFiscalSat.h"
#include "sat/uISat.h"
#include "sat/uIde.h"
#include "sat/uInfCFe.h"
#include "sat/uSatProxy.h"
#include "sat/uTotal.h"

#include "devices/printing/uIDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEFProxy.h"

#include "screens/sale/uControllerPagamento.h"
#include "screens/sale/uTravaTeclado.h"

#include <cmath>

namespace {

const char* const kDica = "Selecione o produto ou informe a quantidade";
const char* const kSomenteSupervisor = "Operações, somente para usuários supervisor";

// Reads the first column of the first row as a count; no row or a null value gives 0.
int ContarLocal(TDBConnection* conn, const std::string& sql)
{
    ICommandPtr cmd = conn->CreateCommand();
    cmd->SetCommandText(sql);
    TDataPacket rows = cmd->ExecuteReader();
    if (rows.Rows.empty() || rows.Rows[0][0].IsNull()) return 0;
    return rows.Rows[0][0].AsInteger();
}

// Gives padrao for text that is not a whole number, empty text included. An empty command field
// thus reads as 0, and a customer without a numeric price table gets table 1.
int ComoInteiro(const std::string& texto, int padrao)
{
    int v = padrao;
    if (!TryStrToInt(Trim(texto), v)) return padrao;
    return v;
}

std::string QTDTexto(double q) { return FormatFloat("0.#######", q); }

}  // namespace

// Judges by the age of the oldest unsent sale, counting both its own day and today. With the
// oldest on the 10th, the 11th gives age 2 and is let in, the 12th gives 3 and needs a supervisor,
// and the 15th gives 6 and is refused on a weekday.
TDecisaoNFCePendente DecidirNFCePendentes(double pDataMaisAntiga, double pHoje)
{
    const int idade = DaysBetween(DateOf(pHoje), DateOf(pDataMaisAntiga)) + 1;
    // ISO weekday 6 or 7: Saturday or Sunday.
    const int dia = DayOfWeek(pHoje);
    // DayOfWeek numbers the days from Sunday as 1 to Saturday as 7, hence the two ends of the
    // range.
    const bool fimDeSemana = dia == 7 || dia == 1;
    if (idade > 5 && !fimDeSemana) return dnRecusado;
    // At the weekend an age above 5 also arrives here, so it needs a supervisor instead of being
    // refused.
    if (idade > 2) return dnSupervisor;
    return dnLiberado;
}

TControllerVenda::TControllerVenda(ITelasVenda& pTelas, const TCriadorViewVenda& criarView,
                                   TDBConnection* pConnectionLocalSat, TDBConnection* pConnectionZIRADodu)
    : FConnectionLocalSat(pConnectionLocalSat), FConnectionZIRADodu(pConnectionZIRADodu), FTelas(pTelas)
{
    // Checked before anything is created: without a configuration or an open cash register there
    // is no sale session.
    if (!configuracao || !configuracao->CaixaAberto) throw Exception("Caixa fechado");
    FQTDAlteradaManualmente = false;
    if (!FConnectionLocalSat) FConnectionLocalSat = DMConexao->GetLocalSatConnection();
    if (!FConnectionZIRADodu) FConnectionZIRADodu = DMConexao->GetZIRADoduConnection();
    FCanClose = true;
    FPrimeira = true;

    FBLLProduto = std::make_unique<TBLLProduto>(FConnectionLocalSat, FConnectionZIRADodu);
    FBLLVenda = std::make_unique<TBLLVenda>(FConnectionLocalSat, FConnectionZIRADodu);
    FBLLVendaArquivos = std::make_unique<TBLLVendaArquivo>(FConnectionLocalSat, FConnectionZIRADodu);
    FBLLSatLog = std::make_unique<TBLLSatLog>(FConnectionLocalSat, FConnectionZIRADodu);
    FBLLCaixaControle = std::make_unique<TBLLCaixaControle>(FConnectionLocalSat, FConnectionZIRADodu);
    FBLLCaixaMovimento = std::make_unique<TBLLCaixaMovimento>(FConnectionLocalSat, FConnectionZIRADodu);
    FSatProxy = std::make_unique<TSatProxy>(FBLLVenda.get());
    FQTD = 1;

    // The status is read once, at opening. Its serial number is kept because the look-ups of the
    // last valid sale go by it, and a serial of "0" later selects the non-fiscal reprint.
    const TStatusSat status = FSatProxy->GetStatus();
    status_sat = std::make_shared<TStatusSat>(status);
    FNumeroDeSerieSAT = status.NSERIE;

    // A declined check leaves the constructor early with FTelaVenda still null, which is why the
    // destructor tests it. A refusal throws instead.
    if (SatIsTSatNFCe() && !ChecarNFCePendentes()) return;
    if (FNumeroDeSerieSAT != "0" && !FNumeroDeSerieSAT.empty()) AvisoStatusSat();

    FTelaVenda = criarView(*this);
    // The handlers capture this, so the view must not outlive the controller; the destructor
    // releases it first. They are wired before the modal loop because the first activation starts
    // the review of pending sales.
    FTelaVenda->SetEventos({[this](char& k) { FormKeyPress(k); }, [this](int& k, int s) { FormKeyUp(k, s); },
                            [this] { return FormCloseQuery(); }, [this] { FormActivate(); }});
    FTelaVenda->LimparTela();
    FTelaVenda->Registrar();
    EnviarPendentes();
    FTelaVenda->MostrarModal();
}

TControllerVenda::~TControllerVenda()
{
    // The view goes first: it stops observing the sale and the devices.
    if (FTelaVenda) FTelaVenda->SetVenda(nullptr);
    FTelaVenda.reset();
    FVenda.reset();
}

// Returns true when the screen may open and false when the operator or the supervisor login is
// given up. Sales that are too old, or a user without supervisor rights, raise an exception with
// the reason.
bool TControllerVenda::ChecarNFCePendentes()
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText(
        "SELECT min(v.DTVENDA) AS DTVENDA, count(1) AS QTDREGISTRO FROM VEND v WHERE v.C2_NFCE_TRANSMITIDO = 'N'"
        " AND v.DTVENDA >= '20.02.2026'");
    TDataPacket rows = cmd->ExecuteReader();
    if (rows.Rows.empty()) return true;
    const int qtd = rows.Rows[0][1].IsNull() ? 0 : rows.Rows[0][1].AsInteger();
    // The count is tested before the date is read, since min() over no rows is null.
    if (qtd <= 0) return true;
    const double maisAntiga = rows.Rows[0][0].AsDateTime();
    // Today's date is asked of the back-office connection, not taken from the terminal's clock.
    const double hoje = FConnectionZIRADodu->getCurrentDate();
    switch (DecidirNFCePendentes(maisAntiga, hoje)) {
    case dnLiberado: return true;
    case dnRecusado: throw Exception("Existem " + IntToStr(qtd) + " vendas pendentes de envio a mais de 5 dias!");
    case dnSupervisor: break;
    }
    if (ShowMessageBox("Existem " + IntToStr(qtd) +
                           " vendas pendentes de envio a mais de 2 dias! \r\n"
                           "Chame o supervisor para permitir a entrada na tela de vendas",
                       "ATENÇÃO", mtWarning, mbOKCancel, mbOK) != mrOk)
        return false;
    // The login is kept in FSupervisor and not just checked and dropped.
    FSupervisor = FTelas.Supervisor();
    if (!FSupervisor) return false;
    if (!FSupervisor->SUPPDV)
        throw Exception("Acesso somente para usuários supervisor enquanto modo contingência ligado");
    return true;
}

// Gathers the warnings into one text and shows nothing when there is none. The limits are in
// minutes: 1440 is 24 hours since the last contact, 2880 is 48 hours since the last coupon. Dates
// later than the terminal's clock are passed over.
void TControllerVenda::AvisoStatusSat()
{
    if (!status_sat) return;
    const TStatusSat& s = *status_sat;
    const std::string crlf = "\r\n";
    std::string texto;
    if (!s.mensagemSEFAZ.empty()) texto += "Codigo sefaz [" + s.cod + "] --> " + s.mensagemSEFAZ + crlf;
    const double agora = Now();
    if (s.DH_ULTIMA > 0 && MinutesBetween(agora, s.DH_ULTIMA) > 1440 && s.DH_ULTIMA < agora)
        texto += crlf + "Última comunicação com a Sefaz [" + FormatDateTime("DD/MM/YYYY hh:mm:ss", s.DH_ULTIMA) + "]";
    if (UpperCase(s.STATUS_LAN) != "CONECTADO")
        texto += crlf + "Status da rede [" + s.STATUS_LAN + "] por favor verifique o SAT.";
    try {
        // A device that has not sent a coupon yet has no date to warn about.
        if (s.DH_CFe > 0 && s.DH_CFe < agora && MinutesBetween(agora, s.DH_CFe) > 2880)
            texto += crlf + "Último Cupom CFe SAT Enviado para Sefaz em [" +
                     FormatDateTime("DD/MM/YYYY hh:mm:ss", s.DH_CFe) + "]";
    } catch (const Exception&) {
        // A date the device left unreadable says nothing about the coupons.
    }
    if (UpperCase(s.ESTADO_OPERACAO) != "DESBLOQUEADO")
        texto += crlf + "Estado de operação do SAT [" + s.ESTADO_OPERACAO + "].";
    if (texto.empty()) return;
    texto += crlf + crlf + "Está ciente da menssage acima?";
    // Asks again until the answer is Yes; No is the default button, so a stray Enter does not
    // acknowledge the warning.
    while (ShowMessageBox(texto, "ATENÇÃO", mtWarning, mbYesNo, mbNo) != mrYes) {}
}

// Only informs: the callers go on with the sale or the import after the message.
void TControllerVenda::ChecarContingencias()
{
    const int qtd = FBLLVenda->QuantasEmContingencia();
    if (qtd > 0 && caixaPDV && caixaPDV->H4_NFCE_AMBIENTE == 1)
        ShowMessageBox("Existem cupons emitidos em contingência. Para regularizar, acesse a tela de Contingência.",
                       "Atenção", mtInformation, mbOK, mbOK);
}

// Sends the backlog both at opening and at closing of the screen. Up to 10 sales go without a
// question; from 11 on the operator may put it off. The steps run in a fixed order, cash controls
// ahead of the sales and the closings after the movements, and a failing step skips those after
// it.
void TControllerVenda::EnviarPendentes()
{
    if (!caixaPDV || !caixaPDV->TRANSMITIR_VENDA) return;
    const int n = FBLLVenda->QuantasVendasPendentes();
    if (n > 10 && ShowMessageBox("Existem " + IntToStr(n) +
                                     " vendas não transmitidas, deseja envia-las agora?\r\n\r\n"
                                     "*ATENÇÃO: Pela quantidade de vendas o processo pode demorar alguns minutos!",
                                 "ATENÇÃO", mtConfirmation, mbYesNo, mbYes) != mrYes)
        return;
    // Kept outside the block so that the message appears after the keyboard lock and the wait
    // window have gone. The failure is shown and not raised, so the screen still opens or closes.
    std::string erro;
    {
        TTravaTeclado trava;
        try {
            TJanelaEspera splash("Enviando controles de caixa");
            FBLLCaixaControle->EnviarControlesPendentes();
            TKIVOSatUtils::MostraSplash("Enviando vendas pendentes");
            FBLLVenda->EnviarVendasPendentes();
            TKIVOSatUtils::MostraSplash("Enviando movimentos de caixa");
            FBLLCaixaMovimento->EnviarMovimentosPendentes();
            TKIVOSatUtils::MostraSplash("Enviando fechamento de caixa");
            FBLLCaixaControle->EnviarFechamentosPendentes();
            TKIVOSatUtils::MostraSplash("Enviando vendas abortadas");
            FBLLVenda->EnviarVendasAbortadasPendentes();
        } catch (const std::exception& e) {
            erro = e.what();
        }
    }
    if (!erro.empty()) ShowMessageBox(erro, "ERRO", mtError, mbOK, mbOK);
}

void TControllerVenda::FormActivate()
{
    if (!FPrimeira) return;
    // Cleared before the review, because the review opens another window and a further activation
    // must not start it again.
    FPrimeira = false;
    RevisaPendentes();
}

void TControllerVenda::RevisaPendentes()
{
    // An issued NFC-e never finished is pending too, as the recovery sees it.
    const int n = ContarLocal(
        FConnectionLocalSat, "Select Count(1) as pendentes from vend a where " + TBLLVenda::CondicaoVendaPendente("a"));
    if (n > 0) FTelas.VendasPendentes(*this);
}

// Translates typed characters into commands. Characters outside the switch keep their value in
// key, while a command zeroes key before it acts, so it stays consumed even if the action throws.
void TControllerVenda::FormKeyPress(char& key)
{
    // The letter commands act in either case (a cashier's Caps Lock is
    // seldom on); an item code is digits, so no code loses a letter.
    const char comando = key >= 'a' && key <= 'z' && key != 'x' ? char(key - 'a' + 'A') : key;
    switch (comando) {
    case '\r': {
        key = 0;
        VenderItem(FTelaVenda->getComando());
        break;
    }
    case '*':
    case 'X':
    case 'x': {
        key = 0;
        // Takes the command field as the quantity of the next item: "3" followed by * sells three
        // of the code entered next. Text that is not a number raises an error.
        const std::string texto = FTelaVenda->getComando();
        AlterarQTD(StrToFloat(texto));
        // Set only after AlterarQTD has accepted the value. VenderItem reads it to skip weighing a
        // KG product whose quantity was typed.
        FQTDAlteradaManualmente = true;
        break;
    }
    case '\x1b':
        key = 0;
        FecharTela();
        break;
    case 'F':
    case 'G':
        key = 0;
        CancelaVendaOuItem();
        break;
    case 'A':
    case 'C':
    case 'D':
    case 'J': {
        key = 0;
        // The folded letter is passed on, so the payment screen receives 'A' for a typed 'a'.
        ChamarTelaPagamentos(comando);
        break;
    }
    case 'M':
        key = 0;
        FTelas.ConsultaPreco();
        break;
    case 'U':
        key = 0;
        Restaurar_BuscaVendaRapida();
        break;
    case 'V':
        key = 0;
        GerarVendaRapida(true);
        break;
    default: break;
    }
}

// The Ctrl combinations are tested first and need Ctrl alone. Other keys from F2 to F12 act
// whatever the modifiers, so Shift+F5 searches a product just as F5 does; keys outside that range
// are left untouched.
void TControllerVenda::FormKeyUp(int& key, int shift)
{
    const bool soCtrl = shift == ssCtrl;
    if (soCtrl && key == tvF2) {
        key = 0;
        ExibirVendasEfetuadas();
        return;
    }
    if (soCtrl && key == tvF3) {
        key = 0;
        TEF_FuncoesADM();
        return;
    }
    if (soCtrl && key == tvF12) {
        key = 0;
        ShowMessageBox("Em Breve -> GRPTV", "", mtInformation, mbOK, mbOK);
        return;
    }
    const int k = key;
    if (k < tvF2 || k > tvF12) return;
    key = 0;
    switch (k) {
    case tvF2: ReimprimirUltimoCupom(); break;
    case tvF3: BuscarVendaRapida(); break;
    case tvF4: BuscarPedido(); break;
    case tvF5: PesquisarProduto(); break;
    case tvF6: PesquisarCliente(); break;
    case tvF7: PesquisarVendedor(); break;
    case tvF8: DescontoNoItem(); break;
    case tvF9: nfPaulista(); break;
    case tvF10: EnderecoEntrega(); break;
    case tvF11: ColocarEmPendencia(); break;
    case tvF12: ListarPendentes(); break;
    default: break;
    }
}

// The view receives a plain pointer while FVenda keeps ownership. Whoever ends the sale must
// therefore call SetVenda(nullptr) before resetting FVenda.
void TControllerVenda::MostrarVenda()
{
    FTelaVenda->SetVenda(FVenda.get());
    if (FVenda) FVenda->notityObserves();
}

// Does nothing when a sale is already open, so commands can call it without checking. Its
// arguments then have no effect, and a caller that wants them applied to the open sale has to set
// them itself, as nfPaulista and PesquisarCliente do.
void TControllerVenda::AbrirVenda(int pCliCod, const std::string& pCPF, const std::string& pNome)
{
    DebugTXT("Inicio TControllerVenda.AbrirVenda(" + IntToStr(pCliCod) + ")");
    if (!FVenda) {
        FTelaVenda->LimparTela();
        ChecarContingencias();
        FVenda = FBLLVenda->NovaVenda(pCliCod);
        if (!pCPF.empty()) FVenda->C2_CPF_CNPJ_PAULISTA = pCPF;
        if (!pNome.empty()) FVenda->NOMENFPAULISTA = pNome;
        MostrarVenda();
    }
    DebugTXT("Fim TControllerVenda.AbrirVenda(" + IntToStr(pCliCod) + ")");
}

// Opens the sale for the company's default customer, or for customer 0 when no company record is
// loaded.
void TControllerVenda::AbrirVendaPadrao() { AbrirVenda(emitente ? emitente->DEFAULT_CLICOD : 0, "", ""); }

// Table 1 stands in when there is no sale, no customer, or a table text that is not a number.
int TControllerVenda::TabelaDoCliente() const
{
    if (!FVenda || !FVenda->Cliente) return 1;
    return ComoInteiro(FVenda->Cliente->CliTab, 1);
}

double TControllerVenda::PerguntarPeso(const TProduto& pProduto)
{
    std::string texto;
    // Giving up the prompt aborts the whole sale of the item without an error message.
    if (!FTelas.InputQuery("Peso do produto", "Peso em kg de " + pProduto.ProNome + ":", texto)) Abort();
    double peso = 0;
    if (!TryStrToFloat(Trim(texto), peso)) throw Exception("Peso inválido: " + Trim(texto));
    // The quantity rules (above 0, the parameter's maximum) are the
    // quantity's own.
    return FM(peso, 3);
}

// Sells one item in four stages: find the product and its quantity, settle the unit price, weigh
// it if it is sold by the kilo, then add and save. FQTD carries the quantity between commands, so
// the value typed before the code is the starting point here. An empty code does nothing.
void TControllerVenda::VenderItem(const std::string& pCodigoBarras)
{
    if (pCodigoBarras.empty()) return;
    DebugTXT("Inicio de TControllerVenda.VenderItem(" + pCodigoBarras + ");");
    // The item's look-ups in the back office (product, price, taxes) share
    // one read-only transaction; the sale's own save follows on the local
    // database.
    TLeituraAgrupada leituras(FConnectionZIRADodu);
    std::unique_ptr<TProduto> produto;
    double valorUnitario = 0;
    const int tabelaPadrao = caixaPDV ? caixaPDV->H4_TABELA_PADRAO : 0;
    // Captures produto by reference, so it may be called only after a branch below has filled it.
    // A default table of 2 or more is looked up by number; 0 and 1 both mean ProTab1.
    auto precoPadrao = [&] { return tabelaPadrao > 1 ? produto->GetPreco(tabelaPadrao) : produto->ProTab1; };

    const bool etiqueta =
        configuracao && configuracao->EtiquetaDeBalanca && pCodigoBarras.size() == 13 && pCodigoBarras[0] == '2';
    if (etiqueta) {
        // A scale label holds '2', then d digits of product code, then 11 - d digits of value,
        // then a last digit that is not read. With d = 6, 2000123015907 splits into product 000123
        // and value 01590, leaving the 7.
        const int d = configuracao->QTD_De_Digitos_Codigo;
        produto = FBLLProduto->BuscarPorCodigoDeBarras(Copy(pCodigoBarras, 2, d), false);
        const std::string campo = Copy(pCodigoBarras, d + 2, 11 - d);
        const double valor = StrToFloat(campo);
        valorUnitario = precoPadrao();
        if (configuracao->Etiqueta == etqPreco) {
            // On a price label the value is in cents and the quantity is worked back from it:
            // 01590 is 15.90, and at 5.30 a kilo that gives 3.000.
            const double totalItem = FM(valor / 100, 2);
            std::string tabela = IntToStr(tabelaPadrao > 1 ? tabelaPadrao : 1);
            if (FVenda && FVenda->Cliente) {
                // With a customer on the sale, that customer's table replaces the default price.
                // The table's text is kept as it stands for the error message.
                const int t = TabelaDoCliente();
                tabela = FVenda->Cliente->CliTab;
                valorUnitario = produto->GetPreco(t);
            }
            // The label's total is divided by the unit price: without one
            // the quantity cannot be worked out.
            if (!(valorUnitario > 0))
                throw Exception("O produto (" + produto->ProRef + " - " + produto->ProNome +
                                ") está sem preço na tabela " + tabela);
            FQTD = FM(totalItem / valorUnitario, 3);
        } else {
            // On a weight label the value is in thousandths: 01590 gives 1.590.
            FQTD = FM(valor / 1000, 3);
        }
    } else {
        produto = FBLLProduto->BuscarPorCodigoDeBarras(pCodigoBarras, true);
        if (!produto) {
            produto = FBLLProduto->BuscarPorCodigoDeBarrasDaEmbalagem(pCodigoBarras);
            // The code belongs to a package, so the quantity becomes units: 2 packages of 12 are
            // sold as 24. This comes before the promotional price is asked, which depends on the
            // quantity.
            FQTD = FQTD * produto->QTDE_EMB;
        }
        // Prices are tried in order: the promotion for this quantity, the table of an identified
        // customer, then the default table. A customer table without a price refuses the item and
        // does not fall back to the default price.
        valorUnitario = FBLLProduto->PrecoPromocional(produto->ProCod, FQTD);
        if (!(valorUnitario > 0) && FVenda && FVenda->CODCLIE > 1 && FVenda->Cliente) {
            valorUnitario = produto->GetPreco(TabelaDoCliente());
            if (!(valorUnitario > 0))
                throw Exception("O produto (" + produto->ProRef + " " + produto->ProNome +
                                ") está sem preço na tabela " + FVenda->Cliente->CliTab + " Definida para o cliente");
        }
        if (!(valorUnitario > 0)) valorUnitario = precoPadrao();
        if (!(valorUnitario > 0))
            throw Exception("O produto (" + produto->ProRef + " " + produto->ProNome + ") está sem preço na tabela 1");
    }

    // A quantity typed with * is taken as it is, so such a KG item is not weighed.
    const bool peloPeso = UpperCase(produto->ProUni) == "KG" && !FQTDAlteradaManualmente;
    if (peloPeso && balanca && balanca->GetModelo() != "Sem balança") {
        FTelaVenda->SetQTD(FQTD);
        // The reading goes through the same checks as a typed quantity, so an empty scale showing
        // 0 refuses the item.
        AlterarQTD(FM(balanca->GetPeso(), 3));
    } else if (peloPeso && !etiqueta) {
        // Without a scale the weight is typed: selling 1 kg of whatever
        // lies on the counter would charge the customer a made-up amount.
        AlterarQTD(PerguntarPeso(*produto));
    }

    // The sale is opened only now that product, price and quantity are settled; an unknown code or
    // a missing price does not start a new sale.
    AbrirVendaPadrao();
    try {
        FBLLVenda->AdicionaItem(produto, FQTD, 0, FVenda.get(), FM(valorUnitario, 2), "");
        leituras.Encerrar();
        FBLLVenda->Save(FVenda.get());
        FVenda->notityObserves();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const std::string msg = e.what();
        // Shows the quantity again and clears the command field for the next attempt. FQTD is not
        // set back to 1 on this path, so the operator can enter the code again without retyping
        // the quantity.
        AlterarQTD(FQTD);
        throw Exception(msg);
    }
    // The next item starts from one unit and may be weighed again.
    FQTD = 1;
    FTelaVenda->LimpaComando();
    FTelaVenda->SetDicaComando(kDica);
    FQTDAlteradaManualmente = false;
    DebugTXT("Fim de TControllerVenda.VenderItem(" + pCodigoBarras + ");");
}

// Checks the value before changing anything, so a refused quantity leaves the earlier one in
// place. The negated comparison also refuses a value that is not a number. Four decimals pass, as
// in 1.2345; five, as in 1.23456, do not.
void TControllerVenda::AlterarQTD(double pQTD)
{
    DebugTXT("Inicio TControllerVenda.AlterarQTD(" + QTDTexto(pQTD) + ")");
    if (!(pQTD > 0)) throw Exception("Quantidade inválida");
    if (CasasDecimais(pQTD) > 4) throw Exception("Casas decimais deve ser no maximo 4");
    if (pQTD > QTDMaximaPermitida)
        throw Exception("Quantidade excede o máximo permitido que e de [" +
                        FormatFloat("###,###,##0.####", QTDMaximaPermitida) + "]");
    FTelaVenda->SetQTD(pQTD);
    FQTD = pQTD;
    FTelaVenda->LimpaComando();
    FTelaVenda->setValorUnitario(0);
    FTelaVenda->SetValorTotalItem(0);
    FTelaVenda->SetUnidade("");
    FTelaVenda->setDisplayPrincipal("Quantidade informada " + FormatFloat("###,##0.####", FQTD));
    FTelaVenda->SetDicaComando(kDica);
    DebugTXT("Fim TControllerVenda.AlterarQTD(" + QTDTexto(pQTD) + ")");
}

// Hands the sale to the payment screen and then goes by the status it comes back with. Above 34
// the sale is over, is posted if the terminal transmits, and leaves the screen. From EmPagamento
// to 34 the journal is asked whether the device issued it. Otherwise the sale stays open for the
// operator.
void TControllerVenda::ChamarTelaPagamentos(char pKey)
{
    TTravaTeclado trava;
    // Without a sale, or with a total that is not above zero, the payment screen does not open.
    if (!FVenda || !(FVenda->VALTOTAL > 0)) return;
    FTelas.Pagamento(FVenda.get(), FSatProxy.get(), FBLLVendaArquivos.get(), FBLLVenda.get(), pKey);
    std::string resposta;
    if (FVenda->STCOD >= StatusVenda::EmPagamento && FVenda->STCOD <= 34 &&
        FBLLSatLog->ExisteVendaTransmitida(FVenda->NVENDA, FVenda->NCAIXA, resposta)) {
        // Issued by the device but not finished: held for the recovery of
        // pending sales, which finishes it from the journal.
        LiberarTela("Venda número " + IntToStr(FVenda->NVENDA) + " está pendente");
        return;
    }
    if (FVenda->STCOD > 34) {
        // Copied now because the sale is freed before the change is displayed.
        const double troco = FVenda->VALTROCO;
        if (caixaPDV && caixaPDV->TRANSMITIR_VENDA && FVenda->STCOD >= StatusVenda::Emitida) {
            std::string erro;
            {
                TJanelaEspera splash("Enviando venda...");
                try {
                    FBLLVenda->EnviaVendaZIRADodu(FVenda.get());
                } catch (const std::exception& e) {
                    // A posting failure does not undo the sale: the text is kept, shown once the
                    // wait window is gone, and the screen is cleared as usual.
                    erro = e.what();
                }
            }
            if (!erro.empty()) {
                // The keyboard must be free again for the operator to answer the message.
                trava.Liberar();
                ShowMessageBox("A venda foi efetuada com sucesso.\r\nPorem ocorreu o seguinte erro ao enviar a venda "
                               "para o sistema de retaguarda: \r\n\r\n" +
                                   erro,
                               "ERRO", mtError, mbOK, mbOK);
            }
        }
        FTelaVenda->SetVenda(nullptr);
        FVenda.reset();
        FTelaVenda->LimparTela();
        TKIVOSatUtils::FecharSplash();
        if (troco > 0) FTelaVenda->setDisplayPrincipal("TROCO " + FormatFloat("###,###,##0.00", troco));
        FTelaVenda->ProcessarMensagens();
    }
}

void TControllerVenda::FecharTela()
{
    // An open sale makes the command do nothing; it has to be finished or held first.
    if (FVenda) return;
    EnviarPendentes();
    FCanClose = false;
    if (Teclado) Teclado->RemoverTodosObservers();
    FTelaVenda->Fechar();
    FTelaVenda->RemoverRegistroCaixaPDV();
}

void TControllerVenda::CancelaVendaOuItem()
{
    if (FVenda) CancelarItem();
    else
        CancelarVenda();
}

// Expects an open sale, which CancelaVendaOuItem checks. QTITENS still includes cancelled items,
// so with 3 items and 2 cancelled one is left, and cancelling it is refused.
void TControllerVenda::CancelarItem()
{
    if (FVenda->QTITENS - FVenda->QTITENSCANC <= 1) throw Exception("Não é possível cancelar o único item deste cupom");
    FTelas.CancelarItem(FVenda.get());
}

void TControllerVenda::CancelarVenda()
{
    // The sale offered for cancellation is the last valid one under the serial number read at
    // opening.
    std::unique_ptr<TVenda> ultima = FBLLVenda->UltimaVendaValida(FNumeroDeSerieSAT);
    FTelas.CancelamentoVenda(ultima->NVENDA, true, FSatProxy.get());
}

void TControllerVenda::BuscarVendaRapida()
{
    ChecarContingencias();
    // An empty or non-numeric command field gives 0, and the import screen opens without a preset
    // number.
    const int numero = ComoInteiro(FTelaVenda->getComando(), 0);
    FTelaVenda->LimpaComando();
    // FVenda is passed as the owning pointer, so the import can create the sale when none is open
    // yet.
    const bool confirmou = FTelas.ImportarVendaRapida(FVenda, numero, FBLLVenda.get());
    // Quick sales imported before a later one failed are consumed in the back
    // office: their sale stays on the screen also when the operator then gave
    // the import up.
    if (!confirmou) {
        if (FVenda) MostrarVenda();
        return;
    }
    TTravaTeclado trava;
    TJanelaEspera splash("Adicionando itens...");
    MostrarVenda();
    FTelaVenda->LimpaComando();
}

void TControllerVenda::Restaurar_BuscaVendaRapida()
{
    const int numero = StrToInt(FTelaVenda->getComando());
    FTelaVenda->LimpaComando();
    // The number is validated before the supervisor is called, so that nobody is fetched for a
    // quick sale that cannot be restored.
    FBLLVenda->Validar_RestaurarComanda(numero);
    ExigirSupervisor(kSomenteSupervisor);
    FBLLVenda->RestaurarComanda(numero);
    // The command field was cleared above, so the import screen starts from 0 and not from the
    // restored number.
    BuscarVendaRapida();
}

void TControllerVenda::BuscarPedido()
{
    ChecarContingencias();
    // The parameter picks the import screen, 2 for several orders and 1 for one; with other values
    // the key opens neither.
    const int tela = parametros ? parametros->GetInteger(305) : 0;
    if (tela == 2) FTelas.ImportarPedidos(FVenda, FBLLVenda.get());
    else if (tela == 1)
        FTelas.ImportarPedido(FVenda);
    if (FVenda) MostrarVenda();
}

void TControllerVenda::PesquisarProduto()
{
    if (!DMPesquisas) throw Exception("Módulo de pesquisas não foi criado");
    // The search is told the customer's price table first, or table 1 without a customer.
    DMPesquisas->SetProTab(FVenda && FVenda->Cliente ? TabelaDoCliente() : 1);
    const int chave = FTelas.Pesquisar(*DMPesquisas->brProduto);
    TTravaTeclado trava;
    if (chave > 0) {
        std::unique_ptr<TProduto> p = FBLLProduto->LoadProduto(chave);
        // The chosen product is sold by its code through VenderItem, so the price, weight and
        // quantity rules are those of a typed code.
        VenderItem(p->ProOri);
    }
}

void TControllerVenda::PesquisarCliente()
{
    // Items already sold were priced with the earlier customer's table, so the customer can change
    // only while the sale has no items.
    if (FVenda && FVenda->QTITENS > 0)
        throw Exception("Não é permitido a troca do cliente. Esta venda já possui itens.");
    if (!DMPesquisas) throw Exception("Módulo de pesquisas não foi criado");
    const int chave = FTelas.Pesquisar(*DMPesquisas->brCliente);
    if (chave <= 0) return;
    AbrirVenda(chave, "", "");
    // A sale opened just above already has this customer; the change applies to a sale that was
    // open before.
    if (chave != FVenda->CODCLIE) FBLLVenda->TrocarCliente(chave, FVenda.get());
    DMPesquisas->brCliente->Limpar();
    FBLLVenda->Save(FVenda.get());
    FVenda->notityObserves();
}

void TControllerVenda::PesquisarVendedor()
{
    if (!DMPesquisas) throw Exception("Módulo de pesquisas não foi criado");
    const int chave = FTelas.Pesquisar(*DMPesquisas->brVendedor);
    if (chave <= 0) return;
    AbrirVendaPadrao();
    FVenda->VENDEDOR = chave;
    FVenda->notityObserves();
}

void TControllerVenda::DescontoNoItem()
{
    if (!FVenda || FVenda->Itens.IsEmpty()) return;
    FTelas.DescontoNoItem(FVenda.get(), FBLLVenda.get());
}

// Starts from the data already on the sale, so the operator corrects it and does not retype it.
// Giving up the dialog leaves the sale as it was and opens none.
void TControllerVenda::nfPaulista()
{
    std::string cpf = FVenda ? FVenda->C2_CPF_CNPJ_PAULISTA : "";
    std::string nome = FVenda ? FVenda->NOMENFPAULISTA : "";
    if (!FTelas.IdentificarConsumidor(cpf, nome)) return;
    AbrirVenda(0, cpf, nome);
    // Assigned again because AbrirVenda ignores its arguments when a sale was already open.
    FVenda->C2_CPF_CNPJ_PAULISTA = cpf;
    FVenda->NOMENFPAULISTA = nome;
    FVenda->notityObserves();
}

void TControllerVenda::EnderecoEntrega()
{
    AbrirVendaPadrao();
    FTelas.EnderecoEntrega(FVenda.get());
    FBLLVenda->Save(FVenda.get());
}

// A dismissed login aborts silently, while a user without supervisor rights gets the refusal text.
// Either way the exception stops the caller, which is why callers can ignore the returned user.
std::unique_ptr<TUsuario> TControllerVenda::ExigirSupervisor(const std::string& recusa)
{
    std::unique_ptr<TUsuario> u = FTelas.Supervisor();
    if (!u) Abort();
    if (!u->SUPPDV) throw Exception(recusa);
    return u;
}

// Puts the open sale aside for a later recovery. The supervisor is asked first, payments are then
// undone, and the sale is saved before it leaves the screen, so an error in any of these steps
// keeps it open in front of the operator.
void TControllerVenda::ColocarEmPendencia()
{
    if (!FVenda) return;
    ExigirSupervisor(kSomenteSupervisor);
    if (FVenda->STCOD == StatusVenda::EmPagamento) {
        // The card program undoes what it charged before the payments go,
        // as the payment screen's Escape does; a confirmed charge refuses
        // and the sale stays open.
        if (TEFProxy) TEFProxy->NaoConfirmaPagamentos(FVenda.get(), impressoraProxy.get());
        FBLLVenda->CancelarPagamentos(FVenda.get());
    }
    std::string obs = FVenda->C2_OBS;
    // Giving up the note keeps the old one; the sale is held all the same.
    if (FTelas.InputQuery("Observação Venda", "OBS:", obs)) FVenda->C2_OBS = obs;
    FBLLVenda->Save(FVenda.get());
    // Copied because the sale is freed before the message is shown.
    const int numero = FVenda->NVENDA;
    FTelaVenda->SetVenda(nullptr);
    FVenda.reset();
    FTelaVenda->LimparTela();
    FTelaVenda->setDisplayPrincipal("Venda número " + IntToStr(numero) + " está pendente");
}

void TControllerVenda::ListarPendentes()
{
    if (FVenda) throw Exception("Existe uma venda em andamento não é possível listar as vendas pendentes");
    FTelas.VendasPendentes(*this);
}

// Takes the sale off the screen and frees the object without changing its stored row, so a sale
// not yet finished can be picked up later from the pending list. The view is detached before the
// sale is destroyed.
void TControllerVenda::LiberarTela(const std::string& pDisplay)
{
    FTelaVenda->SetVenda(nullptr);
    FVenda.reset();
    FTelaVenda->LimparTela();
    TKIVOSatUtils::FecharSplash();
    if (!pDisplay.empty()) FTelaVenda->setDisplayPrincipal(pDisplay);
}

namespace {

// Tells the card program that the fiscal document exists. The document is issued by then, so a
// failure is logged and added to falhas and does not interrupt the finishing. Without the card
// setup there is nothing to tell.
void InformarDocumentoEmitido(TVenda& pVenda, std::vector<std::string>& falhas)
{
    if (!caixaPDV || caixaPDV->H4_V9_ID <= 0 || !TEFProxy) return;
    {
        try {
            TEFProxy->DocumentoFiscalEmitido(&pVenda);
        } catch (const std::exception& e) {
            GravaLogTXT("Venda " + IntToStr(pVenda.NVENDA) + ": " + e.what());
            falhas.push_back(e.what());
        }
    }
}

}  // namespace

// Runs the steps that follow a finished issue and reports their failures in one message. It must
// come after the local finishing is committed: nothing here undoes the sale.
void TControllerVenda::ConcluirEmitida(TVenda& pVenda, const TDocumentoFiscal* pDocumento, bool pImprimir,
                                       std::vector<std::string> pFalhas)
{
    // Failures left by TransmitirVenda are moved out and the member is cleared, so they are
    // reported once and do not reach the next sale.
    std::vector<std::string> falhas = std::move(FFalhasEmissao);
    FFalhasEmissao.clear();
    for (std::string& f : pFalhas) falhas.push_back(std::move(f));
    // After TransmitirVenda the card program has been told and the files
    // stored already.
    const bool transmitida = FTransmitida;
    // Reset at once, so that a later sale finished without TransmitirVenda still informs the card
    // program and stores its files.
    FTransmitida = false;
    if (!transmitida) InformarDocumentoEmitido(pVenda, falhas);
    TCli_Credito_MovimBll credito(FConnectionZIRADodu, usuarioLogado ? usuarioLogado->USUNAME : std::string());
    TVendaEmitida emitida;
    emitida.Venda = &pVenda;
    emitida.Documento = pDocumento;
    // TransmitirVenda has stored the files already; a sale finished from the journal still needs
    // it.
    emitida.Arquivar = !transmitida;
    emitida.BLLVenda = FBLLVenda.get();
    emitida.BLLCredito = &credito;
    emitida.NumeroDeSerieSAT = FNumeroDeSerieSAT;
    emitida.Postar = true;
    emitida.AbrirGaveta = false;
    emitida.Imprimir = pImprimir;
    emitida.Servicos = ServicosConclusaoDoPrograma();
    for (std::string& f : ConcluirVendaEmitida(emitida)) falhas.push_back(std::move(f));
    TKIVOSatUtils::FecharSplash();
    if (!falhas.empty()) {
        // The sale may have been cancelled in the same recovery, and the text has to say which of
        // the two happened.
        const bool cancelada = pVenda.SITREG == "*";
        ShowMessageBox(cancelada ? TextoFalhasAposCancelamento(pVenda.NVENDA, falhas)
                                 : TextoFalhasAposEmissao(pVenda.NVENDA, falhas),
                       "ERRO", mtError, mbOK, mbOK);
    }
}

// Returns false, with the sale untouched by the finishing, when no issue is found for it.
// Otherwise it finishes the sale from the recorded document, cancelling it too if the device has
// cancelled it, and returns true.
bool TControllerVenda::FinalizarVendaEmitida(std::unique_ptr<TVenda>& pVenda)
{
    // A send whose reply never came is settled with the device first: what
    // it signed is journalled, so that the look-up below finds it.
    std::string resposta;
    FSatProxy->ResolverEnvioPendente(*pVenda, false, resposta);
    std::unique_ptr<IEstradaFiscal> estrada = EstradaFiscalDoTerminal(*FBLLVenda, FSatProxy.get());
    if (!estrada->Emissao(*pVenda, false)) return false;

    // The printing questions come before the transactions, so no local transaction stays open
    // while the operator decides.
    const bool imprimir = ShowMessageBox(std::string("Está venda já foi transmitida para o equipamento SAT, e será "
                                                     "finalizada automaticamente") +
                                             sLineBreak + sLineBreak + "Deseja imprimir o \"Extrato\"?",
                                         "ATENÇÃO", mtConfirmation, mbYesNo, mbYes) == mrYes;
    // Cancelled on the device as well: the finishing and the cancellation
    // are one local transaction, so that a failure leaves the sale pending
    // as it was loaded, never finished and posted as a valid sale.
    FSatProxy->ResolverEnvioPendente(*pVenda, true, resposta);
    const bool cancelada = estrada->Cancelamento(*pVenda, false) != nullptr;
    const bool imprimirCancelamento =
        cancelada && ShowMessageBox(std::string("Está venda já foi cancelada no equipamento SAT.") + sLineBreak +
                                        sLineBreak + "Deseja imprimir o \"Extrato de cancelamento\"?",
                                    "ATENÇÃO", mtConfirmation, mbYesNo, mbYes) == mrYes;
    TTravaTeclado trava;
    std::unique_ptr<TDocumentoFiscal> documento;
    if (cancelada) {
        TCancelamentoDaEstrada cancelamento(*estrada);
        // The callback finishes the sale inside the cancellation's own transaction. Throwing when
        // no document comes back makes the cancellation fail along with the finishing.
        FBLLVenda->CancelarVendaNoDispositivo(pVenda, cancelamento, [&](TVenda& v) {
            documento = FinalizarEmitidaPelaEstrada(*FBLLVenda, *estrada, v);
            if (!documento) throw Exception("O equipamento fiscal não emitiu a venda " + IntToStr(v.NVENDA));
        });
        std::vector<std::string> falhas;
        // The cancellation is committed by now, so storing its file and printing it can only add
        // to the list of failures.
        if (cancelamento.Documento)
            ArquivarCancelamento(*FBLLVenda, *pVenda, *cancelamento.Documento, ServicosConclusaoDoPrograma(), falhas);
        if (imprimirCancelamento) {
            try {
                if (!impressoraProxy) throw Exception("Impressora não configurada");
                if (!cancelamento.Documento || !cancelamento.Documento->CFeCanc)
                    throw Exception("O equipamento fiscal não devolveu o documento de cancelamento");
                impressoraProxy->ImprimirCancelamento(*cancelamento.Documento->CFeCanc);
            } catch (const std::exception& e) {
                GravaLogTXT("Venda " + IntToStr(pVenda->NVENDA) + ": " + e.what());
                falhas.push_back("Erro ao imprimir, tente reimprimir o ultimo cupom depois" + std::string(sLineBreak) +
                                 e.what());
            }
        }
        trava.Liberar();
        ConcluirEmitida(*pVenda, documento.get(), imprimir, std::move(falhas));
        return true;
    }
    TDBConnection* local = FConnectionLocalSat;
    // Without a cancellation the finishing has its own transaction. A missing document counts as
    // an error, so nothing is committed for a sale that could not be finished.
    const int t = local->StarTransaction();
    try {
        documento = FinalizarEmitidaPelaEstrada(*FBLLVenda, *estrada, *pVenda);
        if (!documento) throw Exception("O equipamento fiscal não emitiu a venda " + IntToStr(pVenda->NVENDA));
        local->Commit(t);
    } catch (const std::exception& e) {
        local->RollbackSeAberta(t);
        throw Exception(e.what());
    }
    // Unlocked first because ConcluirEmitida may show a message that the operator has to answer.
    trava.Liberar();
    ConcluirEmitida(*pVenda, documento.get(), imprimir);
    return true;
}

// Takes ownership of a loaded sale and resumes it according to its status. It becomes FVenda only
// in the branches that put it on the screen; in the others it is freed on return and its stored
// row remains.
void TControllerVenda::RecuperarVenda(std::unique_ptr<TVenda> pVenda)
{
    if (!pVenda) return;
    // Checked first, since taking up another sale would replace and free the one on the screen.
    if (FVenda) throw Exception("Existe uma venda em andamento, não é possível recuperar outra venda");
    // The finishing needs the credit wallet's parameter after its commit; a
    // terminal without it refuses here, before anything is written, as the
    // payment screen does when it opens.
    if (parametros) parametros->GetInteger(307);
    TTravaTeclado trava;
    // Issued by the device and never finished here (held after the issue,
    // or an NFC-e found authorised after a send whose answer was lost).
    if (TBLLVenda::VendaPendente(*pVenda)) {
        // The finishing asks the operator questions, so the keyboard is released around it and
        // locked again afterwards.
        trava.Liberar();
        FinalizarVendaEmitida(pVenda);
        trava.Travar();
    }

    // Read after the finishing, which may have changed the status. A status outside the three
    // branches puts nothing on the screen.
    const int status = pVenda->STCOD;
    if (status == StatusVenda::Digitando) {
        FVenda = std::move(pVenda);
        MostrarVenda();
        FTelaVenda->setDisplayPrincipal("Venda recuperada");
    } else if (status == StatusVenda::EmPagamento || status == StatusVenda::Pago) {
        FVenda = std::move(pVenda);
        MostrarVenda();
        FTelaVenda->setDisplayPrincipal("Venda recuperada");
        trava.Liberar();
        // Payment had already begun, so the operator goes straight back to the payment screen. The
        // lock is released first because that method takes its own.
        ChamarTelaPagamentos('J');
    } else if (status == StatusVenda::Finalizada) {
        trava.Liberar();
        if (ShowMessageBox("A venda número " + IntToStr(pVenda->NVENDA) +
                               " teve problemas ao ser transmitida, deseja retransmiti-la?",
                           "Atenção", mtConfirmation, mbYesNo, mbNo) != mrYes)
            return;
        // Only after a Yes is the keyboard locked again for the sending; a No leaves the sale as
        // stored, to be offered another time.
        trava.Travar();
        FVenda = std::move(pVenda);
        MostrarVenda();
        FTelaVenda->setDisplayPrincipal("Venda recuperada devido a problemas técnicos");
        std::unique_ptr<TCFe> cfe = TransmitirVenda();
        trava.Liberar();
        if (!FVenda) return;  // issued but not finished: held again
        const TDocumentoFiscal documento = cfe ? DocumentoDoCFe(*cfe, TextoUTF8(cfe->xml)) : TDocumentoFiscal();
        // Completes what TransmitirVenda began, without printing the receipt. The screen is
        // released afterwards because ConcluirEmitida still uses the sale.
        ConcluirEmitida(*FVenda, cfe ? &documento : nullptr, false);
        LiberarTela("");
    }
}

// Sends the paid sale to the device and finishes it locally in one transaction. Returns null when
// there is no sale or it is not yet paid. On failure the journal decides: a sale that was not
// issued goes back to Pago and stays on the screen, an issued one is taken off and held. Both
// cases throw.
std::unique_ptr<TCFe> TControllerVenda::TransmitirVenda()
{
    if (!FVenda || FVenda->STCOD < StatusVenda::Pago) return nullptr;
    // Refused before the device signs a sale that could then not be
    // finished.
    TBLLVenda::ValidarValorMaximoVenda(FVenda.get());
    std::unique_ptr<TCFe> cfe;
    {
        TJanelaEspera splash(SatIsTSatNFCe() ? "Enviando dados para Secretaria da Fazenda..."
                                             : "Enviando dados para o SAT-Fiscal...");
        std::string sXML;
        TDBConnection* local = FConnectionLocalSat;
        // Nothing writes the sale's rows before the send has returned: the
        // NFC-e issuer saves the sale on its own while it works.
        const int t = local->StarTransaction();
        try {
            cfe = FSatProxy->EnviarDadosVenda(*FVenda, sXML);
            FBLLVenda->FinalizarVenda(FVenda.get());
            local->Commit(t);
        } catch (const std::exception& e) {
            local->RollbackSeAberta(t);
            const std::string causa = std::string("Erro ao finalizar venda") + sLineBreak + e.what();
            // Starts as true so that a journal that cannot be read counts as issued: sending again
            // could issue a second document for the same sale.
            bool emitida = true;
            try {
                std::string resposta;
                emitida = FBLLSatLog->ExisteVendaTransmitida(FVenda->NVENDA, FVenda->NCAIXA, resposta);
            } catch (const std::exception&) {
                // Unknown: kept as issued, never sent again from here.
            }
            if (!emitida) {
                FVenda->STCOD = StatusVenda::Pago;
                // A failure to store the status is swallowed so that the operator sees the
                // original cause and not this second error.
                try {
                    FBLLVenda->MudarStatus(FVenda.get(), StatusVenda::Pago);
                } catch (const std::exception&) {
                }
                FVenda->notityObserves();
                throw Exception(causa);
            }
            // Signed by the device, not finished here: held for the next
            // recovery, which finishes it from the journal.
            GravaLogTXT("Venda " + IntToStr(FVenda->NVENDA) + " emitida e não finalizada -> " + e.what());
            // LiberarTela frees the sale, so its number is copied first.
            const int numero = FVenda->NVENDA;
            LiberarTela("Venda número " + IntToStr(numero) + " está pendente");
            throw Exception(causa);
        }
    }
    TJanelaEspera splash("SAT-Fiscal OK");
    // Emptied after the commit, so the list holds failures of this sale alone. From here on errors
    // are collected and not thrown, as the sale is already issued and finished.
    FFalhasEmissao.clear();
    InformarDocumentoEmitido(*FVenda, FFalhasEmissao);
    // Tells ConcluirEmitida not to inform the card program or store the files a second time.
    FTransmitida = true;
    TKIVOSatUtils::MostraSplash("Salvando arquivos da venda...");
    ArquivarEmissao(*FBLLVenda, *FVenda, DocumentoDoCFe(*cfe, TextoUTF8(cfe->xml)), ServicosConclusaoDoPrograma(),
                    FFalhasEmissao);
    TKIVOSatUtils::MostraSplash("Arquivos da venda salvos com sucesso!");
    return cfe;
}

void TControllerVenda::ReimprimirUltimoCupom()
{
    std::unique_ptr<TVenda> venda = FBLLVenda->UltimaVendaValida(FNumeroDeSerieSAT);
    // A first printing is free; once the receipt has been printed a supervisor must agree.
    // Dismissing the login ends the command quietly.
    if (venda->C2_IMPRESSO) {
        std::unique_ptr<TUsuario> u = FTelas.Supervisor();
        if (!u) return;
        if (!u->SUPPDV) throw Exception("Só um supervisor pode reimprimir um cupom");
    }
    TJanelaEspera splash("Reimprimindo Cupom...");
    if (!impressoraProxy) throw Exception("Impressora não configurada");
    // Chooses the receipt: a non-fiscal extract without a device, the stored issue document for a
    // valid sale, and the stored cancellation for one marked "*". The linked receipt follows in
    // all three cases.
    if (FNumeroDeSerieSAT == "0") {
        impressoraProxy->ImprimirExtratoNaoFiscal(*venda);
    } else if (venda->SITREG != "*") {
        std::unique_ptr<TCFe> cfe = FBLLVendaArquivos->GetCFeNormal(*venda);
        impressoraProxy->ImprimirExtratoSAT(*cfe);
    } else {
        std::unique_ptr<TCFeCanc> canc = FBLLVendaArquivos->GetCFeCanc(*venda);
        impressoraProxy->ImprimirCancelamento(*canc);
    }
    impressoraProxy->ImprimirCupomVinculado(*venda);
}

void TControllerVenda::ExibirVendasEfetuadas() { FTelas.VendasEfetuadas(); }

void TControllerVenda::TEF_FuncoesADM()
{
    if (!TEFProxy) throw Exception("TEF Não está ativo");
    TEFProxy->FuncoesAdm(impressoraProxy.get());
}

// Turns the last valid sale into a quick sale, cancelling it first when asked to. The parameter
// sets who confirms: 1 asks the operator, 2 requires a supervisor, and with other values nothing
// happens.
void TControllerVenda::GerarVendaRapida(bool cancelar)
{
    if (FVenda) throw Exception("Não é possível usar esta função com uma venda em andamento");
    const int modo = parametros ? parametros->GetInteger(349) : 0;
    bool confirmado = false;
    if (modo == 1) {
        confirmado = ShowMessageBox(cancelar ? "Cancelar a última venda efetuada e gerar uma cópia no módulo de venda "
                                               "rápida ?"
                                             : "Gerar venda rápida a partir da ultima venda efetuada ?",
                                    "Atenção", mtConfirmation, mbYesNo, mbNo) == mrYes;
    } else if (modo == 2) {
        std::unique_ptr<TUsuario> u = FTelas.Supervisor();
        if (!u) Abort();
        confirmado = u->SUPPDV;
    }
    if (!confirmado) return;
    std::unique_ptr<TVenda> venda = FBLLVenda->UltimaVendaValida(FNumeroDeSerieSAT);
    int numero = 0;
    {
        TJanelaEspera splash("Gerando venda...");
        if (!cancelar) {
            numero = FBLLVenda->GerarVendaRapida(venda.get());
        } else {
            if (venda->SITREG == "*") throw Exception("Venda já cancelada");
            const int nvenda = venda->NVENDA;
            FTelas.CancelamentoVenda(nvenda, false, FSatProxy.get());
            // The cancellation screen returns no result here, so the sale is loaded again and its
            // mark decides. If the operator gave up, SITREG is not "*" and no copy is made.
            venda = FBLLVenda->LoadVenda(nvenda);
            if (venda && venda->SITREG == "*") numero = FBLLVenda->GerarVendaRapida(venda.get());
        }
    }
    // The number stays 0 when no quick sale was made, and no message appears.
    if (numero > 0)
        ShowMessageBox("Gerado venda rápida número " + IntToStr(numero), "Atenção", mtInformation, mbOK, mbOK);
}

// The whole session runs inside the controller's constructor. The screens object is declared first
// so that it is destroyed last, as the controller uses it until its end.
void AbrirTelaVenda()
{
    std::unique_ptr<ITelasVenda> telas = CriarTelasVendaPadrao();
    TControllerVenda controller(*telas);
}
