// The NFC-e roads of the crash tests (see uRoteiroNFCe.h): a sale confirmed
// on the payment controller (its screen scripted) through the NFC-e issuer,
// the tax-authority simulator of the test at the other end, and the
// maintenance of the notes kept in offline contingency; and what the next
// start makes of a road stopped on the way.

#include "tools/crashdrive/uRoteiroNFCe.h"

#include "platform/db/uSqlConnection.h"
#include "platform/uDialogs.h"
#include "platform/uFiles.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSleep.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"
#include "persistence/uDMConexao.h"

#include "shell/uDMPesquisas.h"
#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uVariaveisGlobais.h"

#include "sale/uBLLCadEmp.h"
#include "sale/uBLLCaixaControle.h"
#include "sale/uBLLCaixaPDV.h"
#include "sale/uBLLConfiguracao.h"
#include "sale/uBLLProduto.h"
#include "sale/uBLLUsuario.h"
#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uDMTBs.h"
#include "sale/uModelCaixaFechamento.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelProduto.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenda.h"
#include "sale/uTipoSat.h"

#include "sat/uBLLVendaArquivoCFe.h"
#include "sat/uIContingenciaNFCe.h"
#include "sat/uSatProxy.h"
#include "sat/uZUZuNFeAdaptador.h"

#include "nfce/report/uInstalarZUZuNFeDANFCEFR.h"
#include "nfce/uBLLNFCe.h"
#include "nfce/uEstradaFiscalNFCe.h"
#include "nfce/uSatNFCe.h"

#include "devices/printer/uImpressoraNula.h"
#include "devices/printing/uDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"

#include "screens/sale/uControllerPagamento.h"

#include "tools/crashdrive/uRoteiroDeParadas.h"
#include "tools/crashdrive/uSefazDoRoteiro.h"
#include "tools/crashdrive/uTelaRoteiro.h"
#include "tools/demo/uInstalacaoDemo.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace Roteiro {
namespace {

TDBConnection* Local() { return DMConexao->GetLocalSatConnection(); }
TDBConnection* Retaguarda() { return DMConexao->GetZIRADoduConnection(); }

// The operator at the counter: yes to offline contingency, no to printing
// again, the default button for everything else; every box is written out.
class TOperadorNFCe : public IOperatorDialogs {
public:
    TModalResult MessageBox(const std::string& text, const std::string& caption, TMsgDlgType, TMsgDlgButtons,
                            TMsgDlgBtn defaultButton) override
    {
        std::printf("CAIXA %s|%s\n", caption.c_str(), text.c_str());
        std::fflush(stdout);
        if (text.find("Deseja emitir este cupom em contingência?") != std::string::npos) return mrYes;
        switch (defaultButton) {
        case mbYes: return mrYes;
        case mbNo: return mrNo;
        case mbCancel: return mrCancel;
        default: return mrOk;
        }
    }
};

// The start-up of an NFC-e terminal with no printer of its own (receipts on
// the null printer through the program's proxy): the issuer as the fiscal
// driver, its business object as the contingency switch, every NF-e
// component pointed at the test's simulator, and no waits (the issuer's
// 21 seconds before its consultation, the payment road's notices).
struct TTerminalNFCe {
    explicit TTerminalNFCe(const std::string& pPasta) : FSefaz(LerSefazDoRoteiro(pPasta))
    {
        SetProgramFolder(pPasta);
        SetSleepHook([](int) {});
        TSatNFCe::SetMostraEspera([](const std::string&) {});
        SetPausaPagamento([](int) {});
        SetOperatorDialogs(std::make_shared<TOperadorNFCe>());
        SetLeitorArquivoFiscal(std::make_shared<TLeitorArquivoFiscalCFe>());
        InstalarZUZuNFe();
        InstalarZUZuNFeDANFCEFR();
        CreateDMConexao(true);
        TBLLUsuario usuarios(Local(), Retaguarda());
        usuarios.Login(LoginOperadorDemo, usuarioLogado);
        parametros = std::make_shared<TParametro>();
        parametros->SetConnection(Retaguarda());
        parametros->SetUsuario(usuarioLogado->USUOPID);
        ValorMaximoVenda = parametros->GetDouble(106);
        QTDMaximaPermitida = parametros->GetDouble(171);
        {
            TBLLConfiguracao bll(Local(), Retaguarda());
            configuracao = bll.LoadConfiguracao(1);
        }
        caixaPDV = CarregarCaixaPDVDoTerminal(configuracao->NRCaixa, Local(), Retaguarda());
        caixaPDV->H4_NFCE_CERTIFICADO_PATH = FSefaz.Pfx;
        caixaPDV->H4_NFCE_CERTIFICADO_SENHA = FSefaz.Senha;
        {
            TBLLCadEmp bll(Local(), DMConexao->GetZIRADoduDestinoConnection());
            emitente = bll.GetCadEmp();
        }
        DMTBs = new TDMTBs(Retaguarda());
        DMTBs->DataModuleCreate();
        // The closing's statement names the wallets.
        DMPesquisas = new TDMPesquisas(Retaguarda());
        DMPesquisas->DataModuleCreate();
        MenssagensDoSistema = std::make_shared<TStringList>();
        impressora = std::make_shared<TImpressoraNula>();
        impressoraProxy = std::make_shared<TImpressoraProxyPadrao>();
        // The report templates lie beside the driver.
        DMFastReport = std::make_shared<TDMFastReport>(ExtractFilePath(ProgramPath()));
        ApontarParaSefaz(FSefaz, FSefaz.TimeOut);
        auto emissor = std::make_shared<TSatNFCe>();
        MarcarSatNFCe(emissor);
        SetContingenciaNFCe(&TBLLNFCe::GetInstance(Retaguarda(), Local()));
        sat = emissor;
        RegistrarEstradaFiscal(true, [](TBLLVenda& bll, TSatProxy* proxy) -> std::unique_ptr<IEstradaFiscal> {
            return std::make_unique<TEstradaFiscalNFCe>(bll, proxy, TBLLNFCe::GetInstance(Retaguarda(), Local()));
        });
    }
    ~TTerminalNFCe()
    {
        RegistrarEstradaFiscal(true, nullptr);
        SetPausaPagamento(nullptr);
        MarcarSatNFCe(nullptr);
        sat.reset();
        TBLLNFCe::LiberarInstancia();
        TSatNFCe::SetAjusteComponente(nullptr);
        TSatNFCe::SetMostraEspera(nullptr);
        DMFastReport.reset();
        impressoraProxy.reset();
        impressora.reset();
        delete DMPesquisas;
        DMPesquisas = nullptr;
        delete DMTBs;
        DMTBs = nullptr;
        FreeDMConexao();
        SetOperatorDialogs(nullptr);
        SetSleepHook(nullptr);
    }
    TBLLNFCe& NFCe() { return TBLLNFCe::GetInstance(Retaguarda(), Local()); }
    // Later sends and consultations wait longer than the authority keeps
    // its answers.
    void TempoDeTransmissao() { ApontarParaSefaz(FSefaz, FSefaz.TimeOutTransmissao); }

    TSefazDoRoteiro FSefaz;
};

void PagarNaTela(TBLLVenda& bll, TSatProxy& proxy, TVenda& venda,
                 const std::function<void(IControllerPagamento&)>& roteiro)
{
    auto supervisor = [] {
        auto u = std::make_unique<TUsuario>();
        u->USUOPID = usuarioLogado->USUOPID;
        u->USUNAME = usuarioLogado->USUNAME;
        u->SUPPDV = true;
        return u;
    };
    TControllerPagamento c(
        &venda, &proxy, &bll.BLLVendaArquivos(), &bll, 'D',
        [&](IControllerPagamento& ctl, TVenda*, TDBConnection*) {
            return std::make_unique<TTelaRoteiro>(roteiro, ctl);
        },
        supervisor);
}

// What the sale screen does once the payment screen has closed on an
// issued sale: it posts it.
void PostarComoATelaDeVenda(TBLLVenda& bll, TVenda& venda)
{
    if (!caixaPDV->TRANSMITIR_VENDA || venda.STCOD < StatusVenda::Emitida || venda.STCOD >= StatusVenda::Enviada)
        return;
    try {
        bll.EnviaVendaZIRADodu(&venda);
    } catch (const std::exception& e) {
        std::printf("MENSAGEM %s\n", e.what());
    }
}

// A sale of two products paid in cash and confirmed.
std::unique_ptr<TVenda> VenderNaTela(TBLLVenda& bll, TSatProxy& proxy)
{
    std::unique_ptr<TVenda> v = bll.NovaVenda(1);
    for (const auto& [produto, qtd] : std::vector<std::pair<int, double>>{{1, 2.0}, {2, 1.0}}) {
        std::unique_ptr<TProduto> p = bll.BLLProduto().LoadProduto(produto);
        bll.AdicionaItem(p, qtd, 0, v.get(), p->GetPreco(1), "");
    }
    bll.Save(v.get());
    PagarNaTela(bll, proxy, *v, [&](IControllerPagamento& c) {
        c.AdicionaPagamento(1, v->GetFaltaReceber());
        Anunciar("pagamento.pago");
        c.ConfirmaOperacaoPagamento();
    });
    return v;
}

// The sales of the contingency list, as the contingency screen selects them.
std::vector<int> ListaDeContingencia()
{
    std::vector<int> vendas;
    ICommandPtr cmd = Local()->CreateCommand();
    cmd->SetCommandText(
        "SELECT v.NVENDA FROM VEND v WHERE v.C2_NFCE_TRANSMITIDO = 'N' AND v.C2_NFCE_TPEMIS = 9 ORDER BY NRCUPFISCAL");
    for (const auto& linha : cmd->ExecuteReader().Rows) vendas.push_back(linha[0].AsInteger());
    return vendas;
}

void Executar(const std::string& pArquivo, const std::vector<std::string>& pComandos)
{
    TSQLConnectionSettings s;
    s.Database = pArquivo;
    s.UserName = "SYSDBA";
    s.Password = "masterkey";
    TSQLConnection c(s);
    c.Open();
    for (const std::string& sql : pComandos) c.Execute(sql);
    c.Close();
}

void Contingencia(bool pLigada)
{
    ICommandPtr cmd = Retaguarda()->CreateCommand();
    cmd->SetCommandText(std::string("UPDATE CAIXAPDV SET H4_NFCE_TPEMIS = ") + (pLigada ? "9" : "1") +
                        " WHERE NRCAIXA = " + std::to_string(caixaPDV->NrCaixa));
    cmd->ExecuteCommand();
    caixaPDV->SetH4_NFCE_TPEMIS(pLigada ? 9 : 1);
}

}  // namespace

void PrepararNFCe(const std::string& pPasta)
{
    // A São Paulo company of the certificate's CNPJ with its consumer-note
    // security codes; terminal 1 issuing NFC-e (model 11) in production,
    // series 1, normal emission, printing at the end, posting its sales.
    Executar(PathCombine(pPasta, "ZIRADODU.FDB"),
             {"UPDATE CADEMP SET EMPCGC = '11222333000181', EMPIE = '110042490114', E4_NFCE_PRODUCAO_ID_TOKEN = 2,"
              " E4_NFCE_PRODUCAO_COD_SEG = 'FEDCBA9876543210FEDCBA9876543210', E4_NFCE_HOMOLOGACAO_ID_TOKEN = 1,"
              " E4_NFCE_HOMOLOGACAO_COD_SEG = '0123456789ABCDEF0123456789ABCDEF'",
              "UPDATE CAIXAPDV SET MODELO_SAT = 11, H4_NFCE_AMBIENTE = 1, H4_NFCE_NNF = 0, H4_NFCE_SERIE = 1,"
              " H4_NFCE_TPEMIS = 1, H4_IMPRIME_NO_FIM = 'S', H4_GAVETA = 'S', TRANSMITIR_VENDA = 'S'",
              "UPDATE OR INSERT INTO PARAMETRO (M6_ID, M6_DESCRICAO, M6_TIPO, M6_VALOR, M6_EXPLICACAO, M6_M5_ID,"
              " M6_DECIMAIS, M6_OBRIGATORIO) VALUES (500, 'Inicio IBS/CBS', 2, '', 'Inicio IBS/CBS', 1, 0, 'N')"
              " MATCHING (M6_ID)"});
    // The NFC-e receipt's templates, which the receipt component reads from
    // the program's folder (the driver's lie beside it).
    const std::string modelos = ExtractFilePath(ProgramPath());
    for (const TFileEntry& arquivo : ListFolder(modelos, "*.fr3"))
        WriteFileBytes(PathCombine(pPasta, arquivo.name), ReadFileBytes(PathCombine(modelos, arquivo.name)));
}

void PercorrerNFCe(const std::string& pPasta, const std::string& pEstrada)
{
    TTerminalNFCe terminal(pPasta);
    if (pEstrada != "normal" && pEstrada != "copia") Contingencia(true);
    SetObservadorPontosDeParada(Anunciar);
    TBLLVenda bll(Local(), Retaguarda());
    TOperadorAusente operador;
    TSatProxy proxy(&bll, &operador);

    Anunciar("venda.inicio");
    std::unique_ptr<TVenda> v = VenderNaTela(bll, proxy);
    Anunciar("pagamento.fechado");
    PostarComoATelaDeVenda(bll, *v);
    Anunciar("venda.postada");

    // The supervisor at the contingency screen.
    terminal.TempoDeTransmissao();
    if (pEstrada == "reemissao") {
        terminal.NFCe().DesligarContingencia();
        for (int n : ListaDeContingencia()) terminal.NFCe().NovoXMLEnviar(n);
    } else if (pEstrada == "refazer") {
        for (int n : ListaDeContingencia()) {
            terminal.NFCe().RefazerXML(n);
            terminal.NFCe().EnviarContingencia(n);
        }
    } else if (pEstrada != "normal") {
        for (int n : ListaDeContingencia()) terminal.NFCe().EnviarContingencia(n);
    }
    for (const std::string& f : terminal.NFCe().TomarFalhasArquivos()) std::printf("FALHA %s\n", f.c_str());
    Anunciar("fim");
    SetObservadorPontosDeParada(nullptr);
    std::printf("STATUS %d\n", v->STCOD);
}

void RecuperarNFCe(const std::string& pPasta, bool pAnunciar, bool pRetomada)
{
    TTerminalNFCe terminal(pPasta);
    terminal.TempoDeTransmissao();
    if (pAnunciar) SetObservadorPontosDeParada(Anunciar);
    TBLLVenda bll(Local(), Retaguarda());
    TOperadorAusente operador;
    TSatProxy proxy(&bll, &operador);

    // The start-up's settlement.
    LiquidarComoOPrograma();
    if (!pRetomada) SetObservadorPontosDeParada(nullptr);

    // The pending sales taken back to their payment screen: a sale the
    // journal shows issued is finished from its reply; any other is
    // confirmed again.
    for (TVenda* p : bll.GetVendasSTCOD_MenorOuIgual(StatusVenda::Finalizada)) {
        if (p->STCOD < StatusVenda::EmPagamento) continue;
        std::unique_ptr<TVenda> venda = bll.LoadVenda(p->NVENDA);
        if (venda->Pagamentos.Count() == 0) continue;
        PagarNaTela(bll, proxy, *venda, [&](IControllerPagamento& c) {
            if (Centavos(venda->GetFaltaReceber()) == 0) {
                try {
                    c.ConfirmaOperacaoPagamento();
                } catch (const std::exception& e) {
                    std::printf("MENSAGEM %s\n", e.what());
                }
            }
        });
        PostarComoATelaDeVenda(bll, *venda);
    }
    SetObservadorPontosDeParada(nullptr);

    // The supervisor sends the contingency list.
    for (int n : ListaDeContingencia()) terminal.NFCe().EnviarContingencia(n);
    for (const std::string& f : terminal.NFCe().TomarFalhasArquivos()) std::printf("FALHA %s\n", f.c_str());
    // ... and voids, one by one on the voiding screen, the numbers listed
    // as skipped.
    {
        ICommandPtr cmd = Local()->CreateCommand();
        cmd->SetCommandText("SELECT DISTINCT SERIE, NUMERO FROM NFCE_NUMERO_PULADO ORDER BY SERIE, NUMERO");
        for (const auto& l : cmd->ExecuteReader().Rows) {
            const int serie = l[0].AsInteger(), numero = l[1].AsInteger();
            try {
                terminal.NFCe().InutilizarNumero(serie, numero, numero, "NUMERO PULADO POR UMA INTERRUPCAO");
                std::printf("INUTILIZADO %d/%d\n", serie, numero);
            } catch (const std::exception& e) {
                std::printf("MENSAGEM %s\n", e.what());
            }
        }
    }
    bll.EnviarVendasPendentes();

    // The closing of the cash session.
    try {
        TBLLCaixaControle caixa(Local(), Retaguarda(), DMConexao->GetZIRADoduDestinoConnection());
        TModelList<TCaixaFechamento> linhas = caixa.GetPreFechamento(configuracao->CaixaControle());
        for (TCaixaFechamento* l : linhas) l->S4_VALOR_DIGITADO = l->S4_VALOR_SALDO;
        caixa.FecharCaixa(*usuarioLogado, linhas, 0);
        std::printf("FECHAMENTO OK\n");
    } catch (const std::exception& e) {
        std::printf("FECHAMENTO %s\n", e.what());
    }
}

}  // namespace Roteiro
