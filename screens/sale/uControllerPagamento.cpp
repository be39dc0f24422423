#include "screens/sale/uControllerPagamento.h"

#include "platform/uDialogs.h"
#include "platform/uEncoding.h"
#include "platform/uPontosDeParada.h"
#include "platform/uSleep.h"
#include "platform/uSysUtils.h"

#include "persistence/uDBCommand.h"

#include "shell/uFuncoesUteis.h"
#include "shell/uParametro.h"
#include "shell/uTeclado.h"
#include "shell/uVariaveisGlobais.h"
#include "shell/ui/uKivoSatUtils.h"

#include "sale/ZUZAVAZO.CreditoCliente.BLL.Cli_Credito_Movim.h"
#include "sale/uBLLVenTef.h"
#include "sale/uBLLVenda.h"
#include "sale/uBLLVendaArquivo.h"
#include "sale/uDMTBs.h"
#include "sale/uIDispositivos.h"
#include "sale/uModelCaixaPDV.h"
#include "sale/uModelCarteira.h"
#include "sale/uModelConfiguracao.h"
#include "sale/uModelPagamento.h"
#include "sale/uModelUsuario.h"
#include "sale/uModelVenTef.h"
#include "sale/uModelVenda.h"
#include "sale/uModelVendaArquivo.h"
#include "sale/uModelVendaItem.h"
#include "sale/uTipoSat.h"
#include "sale/uVendaCopiaContingencia.h"

#include "sat/uBLLSatLog.h"
#include "sat/uCFe.h"
#include "sat/uEstradaFiscalSat.h"
#include "sat/uIContingenciaNFCe.h"
#include "sat/uISat.h"
#include "sat/uIde.h"
#include "sat/uInfCFe.h"
#include "sat/uSatProxy.h"

#include "devices/printing/uIDMFastReport.h"
#include "devices/printing/uImpressoraProxy.h"
#include "devices/tef/uTEFProxy.h"

#include "screens/sale/uIViewVenda.h"
#include "screens/sale/uTravaTeclado.h"
#include "screens/uControllerChamaSupervisor.h"

#include <tuple>

namespace {

bool ContemPagamento(const TVenda& venda, const TPagamento* pagamento)
{
    for (const TPagamento* p : venda.Pagamentos)
        if (p == pagamento) return true;
    return false;
}

int Parametro(int id) { return parametros ? parametros->GetInteger(id) : 0; }

std::function<void(int)>& Pausa()
{
    static std::function<void(int)> pausa;
    return pausa;
}

}  // namespace

void SetPausaPagamento(std::function<void(int)> pPausa) { Pausa() = std::move(pPausa); }

std::string MensagemCopiaContingencia(int pNVendaCopia, int pNVendaPrimeira)
{
    return "A venda " + IntToStr(pNVendaCopia) + " é a cópia em contingência da venda " + IntToStr(pNVendaPrimeira) +
           " e não pode ser desfeita nem excluída." + sLineBreak + "Confirme o pagamento para emitir a NFC-e.";
}

namespace {

std::string TextoFalhas(int pNVenda, const char* pFeito, const std::vector<std::string>& pFalhas)
{
    std::string texto = "A venda " + IntToStr(pNVenda) + " foi " + pFeito + ", mas houve falhas ao concluí-la:";
    for (const std::string& f : pFalhas) texto += std::string(sLineBreak) + sLineBreak + f;
    return texto;
}

}  // namespace

std::string TextoFalhasAposEmissao(int pNVenda, const std::vector<std::string>& pFalhas)
{
    return TextoFalhas(pNVenda, "emitida", pFalhas);
}

std::string TextoFalhasAposCancelamento(int pNVenda, const std::vector<std::string>& pFalhas)
{
    return TextoFalhas(pNVenda, "cancelada", pFalhas);
}

TServicosConclusao ServicosConclusaoDoPrograma()
{
    TServicosConclusao s;
    s.Impressora = impressoraProxy.get();
    s.Relatorios = DMFastReport.get();
    if (caixaPDV && caixaPDV->H4_V9_ID > 0) s.Cartoes = TEFProxy.get();
    s.Mensagem = [](const std::string& texto) { TKIVOSatUtils::MostraSplash(texto); };
    // A contingency copy sent on line (taken up after a stop before the
    // contingency was switched on) holds the sale's note at once: the first
    // row's note goes now, not at the next start.
    if (IContingenciaNFCe* contingencia = ContingenciaNFCe())
        s.AposEmissao = [contingencia](const TVenda& v) {
            if (v.C2_NFCE_TRANSMITIDO) contingencia->RetirarPrimeiraDaCopia(v.NVENDA);
        };
    s.Pausa = [](int ms) {
        if (Pausa()) Pausa()(ms);
        else
            Sleep(ms);
    };
    return s;
}

std::unique_ptr<TUsuario> ChamarSupervisorPadrao()
{
    TControllerChamaSupervisor supervisor;
    return supervisor.ExtrairUsuario();
}

TControllerPagamento::TControllerPagamento(TVenda* pVenda, TSatProxy* pSatProxy, TBLLVendaArquivo* pBLLVendaArquivo,
                                           TBLLVenda* pBLLVenda, char pKey, const TCriadorViewPagamento& criarView,
                                           const TChamarSupervisorPagamento& chamarSupervisor)
    : FVenda(pVenda),
      FBLLVenda(pBLLVenda),
      FBLLVendaArquivos(pBLLVendaArquivo),
      FSatProxy(pSatProxy),
      FConnectionLocalSat(nullptr),
      FConnectionZIRADodu(nullptr),
      FChamarSupervisor(chamarSupervisor ? chamarSupervisor : ChamarSupervisorPadrao)
{
    TTravaTeclado trava;
    if (!FVenda) throw Exception("Informe a venda para chamar a tela de pagamentos");
    if (!FBLLVenda) throw Exception("Variável FBLLVenda não instânciada!");
    FCanClose = true;
    FConnectionLocalSat = FBLLVenda->ConnectionLocalSat();
    FConnectionZIRADodu = FBLLVenda->ConnectionZIRADodu();
    FBLLCredito = std::make_unique<TCli_Credito_MovimBll>(FConnectionZIRADodu,
                                                          usuarioLogado ? usuarioLogado->USUNAME : std::string());
    FCarteiraCredito = Parametro(307);
    FSaldoCliente = FBLLCredito->Saldo(FVenda->CODCLIE);
    FNumeroDeSerieSAT = status_sat ? status_sat->NSERIE : std::string();
    FBLLSatLog = std::make_unique<TBLLSatLog>(FConnectionLocalSat, FConnectionZIRADodu);

    FTela = criarView(*this, FVenda, FConnectionZIRADodu);
    if (FVenda->Desconto_Previsto_No_Fechamento > 0)
        FBLLVenda->DescontoNoFechamentoDaVenda(FVenda, FVenda->Desconto_Previsto_No_Fechamento, false);
    FVenda->notityObserves();
    TEventosViewPagamento eventos;
    eventos.CloseQuery = [this] { return FormClose(); };
    eventos.KeyUp = [this](int& key) { FormKeyUp(key); };
    FTela->SetEventos(std::move(eventos));
    FTela->SetFormaDePagamento(pKey);
    FBLLVenda->MudarStatus(FVenda, StatusVenda::EmPagamento);
    trava.Liberar();
    FTela->MostrarModal();
}

TControllerPagamento::~TControllerPagamento()
{
    if (FTela) FTela->RemoverRegistros();
}

bool TControllerPagamento::FormClose()
{
    if (FCanClose) return false;
    FTela->RemoverRegistros();
    return true;
}

void TControllerPagamento::FormKeyUp(int& key)
{
    if (key == tvF8) {
        key = 0;
        DarDesconto();
    }
}

void TControllerPagamento::AdicionaPagamento(int pCarCod, double pValor)
{
    if (!(pValor > 0)) return;
    TTravaTeclado trava;
    const bool credito = FCarteiraCredito != 0 && pCarCod == FCarteiraCredito;
    // What the customer may still spend: the balance read on opening less the
    // credit payments already taken on this screen.
    if (credito && Centavos(pValor) > Centavos(FSaldoCliente)) throw Exception("Saldo insuficiente");

    struct TFinal {
        TBLLVenda* bll;
        TVenda* venda;
        ~TFinal()
        {
            try {
                bll->Totalizar(venda);
                venda->notityObserves();
            } catch (...) {
            }
        }
    } final{FBLLVenda, FVenda};

    TPagamento* pagamento = FBLLVenda->AdicionaPagamento(FVenda, pCarCod, pValor);
    if (!pagamento) return;
    if (credito) FSaldoCliente = FM(FSaldoCliente - FM(pValor, 2), 2);

    if (!caixaPDV || caixaPDV->H4_V9_ID <= 0) return;
    std::unique_ptr<TCarteira> carteira = DMTBs ? DMTBs->GetCarteira(pCarCod) : nullptr;
    if (!carteira || !carteira->D6_ACIONA_TEF) return;
    try {
        trava.Liberar();
        if (!TEFProxy) throw Exception("TEF Não está ativo");
        TEFProxy->AdicionaPagamento(FVenda, pagamento);
        trava.Travar();
    } catch (...) {
        trava.Travar();
        // A refused transaction has already taken its payment away.
        if (ContemPagamento(*FVenda, pagamento)) FBLLVenda->RemovePagamento(FVenda, pagamento);
        throw;
    }
}

void TControllerPagamento::DarDesconto()
{
    if (FVenda->Pagamentos.Count() > 0) throw Exception("Pagamento já iniciado, desconto não permitido");
    FTela->EnableDesconto();
}

void TControllerPagamento::ConfirmaDesconto()
{
    const double desconto = FTela->GetDesconto();
    switch (Parametro(303)) {
    case 1: FBLLVenda->DescontoNoFechamentoDaVenda(FVenda, desconto, false); break;
    case 2: {
        std::string recusa;
        try {
            FBLLVenda->DescontoNoFechamentoDaVenda(FVenda, desconto, false);
        } catch (const std::exception& e) {
            recusa = e.what();
        }
        if (recusa.empty()) break;
        ShowMessageBox(recusa, "ERRO", mtError, mbOK, mbOK);
        std::unique_ptr<TUsuario> usuario = FChamarSupervisor();
        if (usuario && usuario->SUPPDV) FBLLVenda->DescontoNoFechamentoDaVenda(FVenda, desconto, true);
        break;
    }
    case 3: FBLLVenda->DescontoNoFechamentoDaVenda(FVenda, desconto, true); break;
    default: break;
    }
    FVenda->notityObserves();
    FTela->DisableDesconto();
}

void TControllerPagamento::ConfirmaOperacaoPagamento()
{
    if (!FVenda) throw Exception("Variável FVenda não instâncidada!");
    if (!FSatProxy) throw Exception("Variável FSatProxy não instânciada!");
    if (!FBLLVenda) throw Exception("Variável FBLLVenda não instânciada!");
    if (Centavos(FVenda->GetFaltaReceber()) != 0) return;
    // Issued already (a confirmation that failed after the device signed):
    // nothing is sent again, the screen only closes.
    if (FVenda->STCOD >= StatusVenda::Emitida) {
        Fechar();
        return;
    }
    RecusarCartaoNaoCobrado();
    Confirmar(nullptr);
}

void TControllerPagamento::Confirmar(const std::string* pResposta)
{
    FFalhas.clear();
    FRetida = false;
    FMensagemRetida.clear();
    FIndefinida = false;
    FMensagemIndefinida.clear();
    FRespostaEncontrada = pResposta;
    struct TLimpar {
        const std::string*& r;
        ~TLimpar() { r = nullptr; }
    } limpar{FRespostaEncontrada};

    TTravaTeclado trava;
    bool fechar = false;
    {
        TJanelaEspera espera("Testando comunicação com o SAT-Fiscal...");
        espera.Mostrar("Finalizando venda...");
        try {
            FVenda->STCOD = StatusVenda::Pago;
            FBLLVenda->SaqueParaTroco(FVenda);
            if (!FBLLVenda->Save(FVenda)) Abort();
            FinalizarPagamento();
        } catch (const std::exception&) {
            if (FVenda->STCOD < StatusVenda::Emitida && !FIndefinida) {
                // Not issued: back to payment with its payments, the cash-back
                // taken out of the change again.
                FBLLVenda->TrocoParaSaque(FVenda);
                try {
                    FBLLVenda->MudarStatus(FVenda, StatusVenda::EmPagamento);
                } catch (const std::exception&) {
                    FVenda->STCOD = StatusVenda::EmPagamento;
                }
                FVenda->notityObserves();
            }
            throw;
        }
        fechar = FVenda->STCOD >= StatusVenda::Emitida;
    }
    trava.Liberar();
    if (FIndefinida) {
        // The note may be authorised: nothing of the sale is undone; the
        // sale screen lets it go, and the pending notes settle it.
        if (!FMensagemIndefinida.empty()) ShowMessageBox(FMensagemIndefinida, "ERRO", mtError, mbOK, mbOK);
        Fechar();
        return;
    }
    if (FRetida) {
        ShowMessageBox(FMensagemRetida, "ERRO", mtError, mbOK, mbOK);
        Fechar();
        return;
    }
    if (!fechar) return;
    if (!FFalhas.empty()) ShowMessageBox(TextoFalhasAposEmissao(FVenda->NVENDA, FFalhas), "ERRO", mtError, mbOK, mbOK);
    Fechar();
}

void TControllerPagamento::RecusarCartaoNaoCobrado()
{
    TBLLVenTEf transacoes(FConnectionLocalSat, FConnectionZIRADodu);
    for (const TPagamento* pag : FVenda->Pagamentos) {
        if (!pag->S6_Aciona_TEF) continue;
        std::unique_ptr<TVenTef> t = transacoes.LoadFromVenTp_Id(pag->VenTP_ID);
        if (t && !t->W1_CANCELADO && t->W1_AI_ID != stfNaoConfirmada) continue;
        // Left by a stop before the card program answered (and not yet
        // undone there): the customer was never charged for it.
        throw Exception("O pagamento TEF de R$ " + FormatFloat("###,##0.00", pag->VALOR) +
                        " não tem transação aprovada pelo TEF e não conta como pago." + sLineBreak +
                        "Desfaça os pagamentos (Esc) e cobre de novo.");
    }
}

void TControllerPagamento::Fechar()
{
    FCanClose = false;
    FTela->Fechar();
}

void TControllerPagamento::FinalizarPagamento()
{
    if (FVenda->STCOD != StatusVenda::Pago) return;
    TKIVOSatUtils::MostraSplash("Transmitindo venda...");
    std::unique_ptr<TCFe> cfe = TransmitirVendaParaSAT();
    TKIVOSatUtils::MostraSplash("...");
    if (FRetida || FIndefinida) return;
    if (!cfe) throw Exception("Não foi possível emitir documento fiscal");
    const TDocumentoFiscal documento = DocumentoDoCFe(*cfe, FXMLEmitido);
    TVendaEmitida emitida;
    emitida.Venda = FVenda;
    emitida.Documento = &documento;
    emitida.BLLVenda = FBLLVenda;
    emitida.BLLCredito = FBLLCredito.get();
    // The wallet this screen checked the balance on: the debit owed is known
    // without reading the back office again.
    emitida.CarteiraCredito = FCarteiraCredito;
    emitida.NumeroDeSerieSAT = FNumeroDeSerieSAT;
    // The sale screen posts the sale once this screen has closed.
    emitida.Postar = false;
    emitida.Servicos = ServicosConclusaoDoPrograma();
    for (std::string& f : ConcluirVendaEmitida(emitida)) FFalhas.push_back(std::move(f));
}

bool TControllerPagamento::VendaTransmitida()
{
    std::string resposta;
    return FBLLSatLog->ExisteVendaTransmitida(FVenda->NVENDA, FVenda->NCAIXA, resposta);
}

std::unique_ptr<TCFe> TControllerPagamento::EmitirEFinalizar(std::string& sXML)
{
    TDBConnection* local = FConnectionLocalSat;
    // The open transaction holds no row of the sale while the device works:
    // the first write is the issued sale, after the send has returned.
    const int t = local->StarTransaction();
    std::unique_ptr<TCFe> cfe;
    try {
        if (FRespostaEncontrada) cfe = FSatProxy->TrataRetornoEnviaDadosVenda(*FVenda, *FRespostaEncontrada, sXML);
        else
            cfe = FSatProxy->EnviarDadosVenda(*FVenda, sXML);
        PontoDeParada("pagamento.emitida");
        try {
            FBLLVenda->FinalizarVenda(FVenda, FCarteiraCredito);
        } catch (const std::exception& e) {
            throw Exception(std::string("Erro ao finalizar venda") + sLineBreak + e.what());
        }
        PontoDeParada("pagamento.finalizacao.gravada");
        local->Commit(t);
    } catch (const std::exception& e) {
        local->RollbackSeAberta(t);
        // Issued is what the journal says: a reply the device signed may
        // have come back although reading or saving it failed.
        bool emitida = true;
        try {
            emitida = VendaTransmitida();
        } catch (const std::exception&) {
            // Unknown: kept as issued, so that it is neither sent again nor
            // its card charges undone from this screen.
        }
        if (!emitida) {
            FVenda->STCOD = StatusVenda::Pago;
            throw;
        }
        // The device issued the sale but its finishing is not written: the
        // sale is held with its payments and card transactions, and the
        // recovery of pending sales finishes it from the journal.
        const std::string causa = e.what();
        GravaLogTXT("Venda " + IntToStr(FVenda->NVENDA) + " emitida e não finalizada -> " + causa);
        FVenda->STCOD = StatusVenda::EmPagamento;
        try {
            FBLLVenda->MudarStatus(FVenda, StatusVenda::EmPagamento);
        } catch (const std::exception&) {
        }
        FMensagemRetida = causa.rfind("Erro ao finalizar venda", 0) == 0
                              ? causa
                              : std::string("Erro ao finalizar venda") + sLineBreak + causa;
        FRetida = true;
        return nullptr;
    }
    PontoDeParada("pagamento.finalizacao.confirmada");
    return cfe;
}

std::unique_ptr<TCFe> TControllerPagamento::TransmitirVendaParaSAT()
{
    if (FVenda->STCOD < StatusVenda::Pago) return nullptr;
    // The maximum sale value is refused before the device signs a sale that
    // could then not be finished.
    FBLLVenda->ValidarValorMaximoVenda(FVenda);
    const bool nfce = SatIsTSatNFCe();
    // A terminal already in offline contingency issues in contingency only
    // when the operator says so.
    if (nfce && caixaPDV && caixaPDV->H4_NFCE_TPEMIS() == 9 && !PerguntarContingencia()) return nullptr;
    TKIVOSatUtils::MostraSplash(nfce ? "Enviando dados para Secretaria da Fazenda..."
                                     : "Enviando dados para o SAT-Fiscal...");
    std::string sXML;
    std::unique_ptr<TCFe> cfe = nfce ? EmitirNFCe(sXML) : EmitirEFinalizar(sXML);
    if (FRetida || FIndefinida) return nullptr;

    TKIVOSatUtils::MostraSplash("SAT-Fiscal OK");
    if (caixaPDV && caixaPDV->H4_V9_ID > 0 && TEFProxy)
        PassoDaConclusao(FFalhas, "Venda " + IntToStr(FVenda->NVENDA) + ": ",
                         [&] { TEFProxy->DocumentoFiscalEmitido(FVenda); });

    TKIVOSatUtils::MostraSplash("Salvando arquivos da venda...");
    FXMLEmitido = AnsiToUtf8(sXML);
    ArquivarEmissao(*FBLLVenda, *FVenda, DocumentoDoCFe(*cfe, FXMLEmitido), ServicosConclusaoDoPrograma(), FFalhas);
    TKIVOSatUtils::MostraSplash("Arquivos da venda salvos com sucesso!");
    return cfe;
}

bool TControllerPagamento::PerguntarContingencia()
{
    TKIVOSatUtils::FecharSplash();
    if (Teclado) Teclado->Desbloquear();
    TModalResult resposta = mrNo;
    try {
        resposta = ShowMessageBox(
            std::string("Falha na comunicação com a SEFAZ,") + sLineBreak + "Deseja emitir este cupom em contingência?",
            "ATENÇÃO", mtConfirmation, mbYesNo, mbNo);
    } catch (...) {
        if (Teclado) Teclado->Bloquear();
        throw;
    }
    if (Teclado) Teclado->Bloquear();
    return resposta == mrYes;
}

int TControllerPagamento::StatusGravado()
{
    ICommandPtr cmd = FConnectionLocalSat->CreateCommand();
    cmd->SetCommandText("select STCOD from VEND where NVENDA = :NVENDA");
    cmd->Params().ParamByName("NVENDA").SetAsInteger(FVenda->NVENDA);
    TDataPacket rows = cmd->ExecuteReader();
    if (rows.Rows.empty() || rows.Rows[0][0].IsNull()) return 0;
    return rows.Rows[0][0].AsInteger();
}

void TControllerPagamento::MarcarIndefinida(const std::string& pMensagem)
{
    GravaLogTXT("Venda " + IntToStr(FVenda->NVENDA) + ": NFC-e " + IntToStr(FVenda->NRCUPFISCAL) +
                " assinada sem retorno da Sefaz" + (pMensagem.empty() ? std::string() : " -> " + pMensagem));
    FVenda->STCOD = StatusVenda::NFCeAssinada;
    FIndefinida = true;
    FMensagemIndefinida = pMensagem;
}

namespace {

bool Contem(const std::string& texto, const char* parte) { return texto.find(parte) != std::string::npos; }

}  // namespace

std::unique_ptr<TCFe> TControllerPagamento::EmitirNFCe(std::string& sXML)
{
    // A send that raised leaves its request without a reply in the journal:
    // then nobody knows what the tax authority received.
    const int semRespostaAntes = FBLLSatLog->RequisicoesSemResposta(FVenda->NVENDA, FVenda->NCAIXA, false).Count();
    try {
        return EmitirEFinalizar(sXML);
    } catch (const std::exception& e) {
        const std::string mensagem = e.what();
        int status = 0;
        int semResposta = semRespostaAntes;
        try {
            status = StatusGravado();
            semResposta = FBLLSatLog->RequisicoesSemResposta(FVenda->NVENDA, FVenda->NCAIXA, false).Count();
        } catch (const std::exception&) {
            // Unreadable: the note signed at 35 is assumed, never dropped.
            status = FVenda->STCOD == StatusVenda::NFCeAssinada ? StatusVenda::NFCeAssinada : 0;
            semResposta = semRespostaAntes + 1;
        }
        const bool assinada = status == StatusVenda::NFCeAssinada;
        FVenda->STCOD = assinada ? StatusVenda::NFCeAssinada : StatusVenda::Pago;
        if (Contem(mensagem, "Erro Interno: 12002") || Contem(mensagem, "Erro Interno: 12007")) {
            if (PerguntarContingencia()) return EmitirCopiaEmContingencia(sXML);
            // No: the note may still be authorised; the screen closes
            // without a word and the sale keeps what the send left.
            if (assinada) {
                MarcarIndefinida("");
                return nullptr;
            }
            throw;
        }
        // A connection lost after the request went, or a raise after the
        // note was signed: the note may have arrived.
        if (assinada && (Contem(mensagem, "Erro Interno: 12030") || Contem(mensagem, "Erro Interno: 12031") ||
                         semResposta > semRespostaAntes)) {
            MarcarIndefinida(mensagem);
            return nullptr;
        }
        // Rejected (the note keeps its number) or failed before signing.
        throw;
    }
}

std::unique_ptr<TCFe> TControllerPagamento::EmitirCopiaEmContingencia(std::string& sXML)
{
    IContingenciaNFCe* contingencia = ContingenciaNFCe();
    const int primeira = FVenda->NVENDA;
    if (!contingencia) {
        MarcarIndefinida("Contingência da NFC-e não disponível neste terminal");
        return nullptr;
    }

    // The copy, its payments being the first row's own rows and the first
    // row marked with it, all in one local transaction: card records and the
    // card program's replies keep following the payment ids.
    TVenda& v = *FVenda;
    struct TAntes {
        int NVENDA, NRCUPFISCAL, C2_NFCE_SERIE, C2_NFCE_AMBIENTE, C2_NFCE_LOTE, C2_NFCE_TPEMIS;
        std::string CHAVE_ACESSO, MODELO_DOC, NUM_SERIE_EQUIP;
        bool C2_NFCE_TRANSMITIDO;
        std::vector<std::pair<int, int>> itens, pagamentos;
    } antes{v.NVENDA,
            v.NRCUPFISCAL,
            v.C2_NFCE_SERIE,
            v.C2_NFCE_AMBIENTE,
            v.C2_NFCE_LOTE,
            v.C2_NFCE_TPEMIS,
            v.CHAVE_ACESSO,
            v.MODELO_DOC,
            v.NUM_SERIE_EQUIP,
            v.C2_NFCE_TRANSMITIDO,
            {},
            {}};
    std::vector<int> ids;
    for (TVendaItem* item : v.Itens) antes.itens.emplace_back(item->C3_ID, item->NVENDA);
    for (TPagamento* pag : v.Pagamentos) {
        antes.pagamentos.emplace_back(pag->VenTP_ID, pag->NVENDA);
        ids.push_back(pag->VenTP_ID);
    }
    TDBConnection* local = FConnectionLocalSat;
    const int t = local->StarTransaction();
    try {
        v.STCOD = StatusVenda::Pago;
        FBLLVenda->Duplicar(FVenda);
        PontoDeParada("pagamento.copia.gravada");
        TransferirParaCopiaContingencia(local, primeira, FVenda, ids);
        local->Commit(t);
    } catch (const std::exception& e) {
        local->RollbackSeAberta(t);
        v.NVENDA = antes.NVENDA;
        v.NRCUPFISCAL = antes.NRCUPFISCAL;
        v.C2_NFCE_SERIE = antes.C2_NFCE_SERIE;
        v.C2_NFCE_AMBIENTE = antes.C2_NFCE_AMBIENTE;
        v.C2_NFCE_LOTE = antes.C2_NFCE_LOTE;
        v.C2_NFCE_TPEMIS = antes.C2_NFCE_TPEMIS;
        v.CHAVE_ACESSO = antes.CHAVE_ACESSO;
        v.MODELO_DOC = antes.MODELO_DOC;
        v.NUM_SERIE_EQUIP = antes.NUM_SERIE_EQUIP;
        v.C2_NFCE_TRANSMITIDO = antes.C2_NFCE_TRANSMITIDO;
        size_t i = 0;
        for (TVendaItem* item : v.Itens) std::tie(item->C3_ID, item->NVENDA) = antes.itens[i++];
        i = 0;
        for (TPagamento* pag : v.Pagamentos) std::tie(pag->VenTP_ID, pag->NVENDA) = antes.pagamentos[i++];
        // The first note stays as the send left it: signed, outcome unknown.
        MarcarIndefinida(std::string("Erro ao gerar a cópia da venda em contingência") + sLineBreak + e.what());
        v.notityObserves();
        return nullptr;
    }
    PontoDeParada("pagamento.copia.confirmada");

    // The copy goes in contingency; a failing send leaves the terminal in
    // contingency.
    contingencia->LigarContingencia();
    TKIVOSatUtils::MostraSplash("Enviando dados para Secretaria da Fazenda...");
    std::unique_ptr<TCFe> cfe = EmitirEFinalizar(sXML);
    try {
        contingencia->DesligarContingencia();
    } catch (const std::exception& e) {
        GravaLogTXT("Venda " + IntToStr(FVenda->NVENDA) + ": erro ao desligar a contingência -> " + e.what());
        FFalhas.push_back(e.what());
    }
    return cfe;
}

void TControllerPagamento::AbortarOperacaoPagamento()
{
    TTravaTeclado trava;
    // A sale the device may have signed (a send whose reply was lost) is
    // never undone: the device is asked first, and a sale it issued is
    // finished from its reply instead of losing its card charges.
    if (FSatProxy) {
        std::string resposta;
        bool emitida = false;
        try {
            emitida = FBLLSatLog->ExisteVendaTransmitida(FVenda->NVENDA, FVenda->NCAIXA, resposta) ||
                      FSatProxy->ResolverEnvioPendente(*FVenda, false, resposta);
        } catch (const std::exception& e) {
            throw Exception("Não foi possível confirmar se a venda " + IntToStr(FVenda->NVENDA) +
                            " foi emitida pelo SAT; o pagamento não foi desfeito." + sLineBreak + e.what());
        }
        if (emitida) {
            trava.Liberar();
            Confirmar(&resposta);
            return;
        }
    }
    // The copy of a note sent in contingency carries the payments and card
    // transactions of a sale whose first note may be authorised: it leaves
    // this screen only issued.
    if (const int primeira = NVendaPrimeiraDaCopia(FConnectionLocalSat, FVenda->NVENDA))
        throw Exception(MensagemCopiaContingencia(FVenda->NVENDA, primeira));
    if (FBLLVenda->TemComprovantesTEF(FVenda)) {
        trava.Liberar();
        ShowMessageBox(std::string("Existem transações TEF pendentes para esta venda.") + sLineBreak +
                           "Informe a senha do supervisor para cancelar as transações",
                       "ATENÇÃO", mtWarning, mbOK, mbOK);
        std::unique_ptr<TUsuario> usuario = FChamarSupervisor();
        if (!usuario) Abort();
        if (!usuario->SUPPDV) throw Exception(MensagemSomenteSupervisorPagamento);
        trava.Travar();
    }
    if (TEFProxy) {
        // The undo only hands the printer proxy on; a printer that cannot be
        // reached must not keep the operator from giving the payment up.
        std::unique_ptr<TImpressoraProxy> proprio;
        try {
            proprio = std::make_unique<TImpressoraProxyPadrao>();
        } catch (const std::exception&) {
        }
        trava.Liberar();
        try {
            TEFProxy->NaoConfirmaPagamentos(FVenda, proprio ? proprio.get() : impressoraProxy.get());
        } catch (...) {
            trava.Travar();
            throw;
        }
        trava.Travar();
    }
    FBLLVenda->CancelarPagamentos(FVenda);
    FCanClose = false;
    FTela->Fechar();
}

bool TControllerPagamento::TemComprovantesTEF() { return FBLLVenda->TemComprovantesTEF(FVenda); }
