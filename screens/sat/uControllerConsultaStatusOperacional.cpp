/*
 * Reads the fiscal device's status and lays it out as labelled rows, running the screen that shows
 * them. The controller's whole life is one modal session: its constructor builds the sale object,
 * the proxy and the screen, in that order, and returns once the screen has closed. In between, the
 * screen calls back to query or to close. LinhasStatusSat is independent of the controller and
 * turns a status into display rows, with values converted to UTF-8 and missing dates left blank.
 */
#include "screens/sat/uControllerConsultaStatusOperacional.h"

#include "platform/uDateUtils.h"
#include "platform/uEncoding.h"
#include "platform/uSysUtils.h"

#include "persistence/uDMConexao.h"

#include "sale/uBLLVenda.h"

#include "sat/uSatProxy.h"

namespace {

// The status comes from the proxy in the ANSI code page.
std::string ParaTela(const std::string& s) { return IsValidUtf8(s) ? s : AnsiToUtf8(s); }

// A date the device did not give (day count 0) shows empty rather than as
// 30/12/1899.
std::string Data(TDateTime d, const char* formato) { return d == 0 ? std::string() : FormatDateTime(formato, d); }

// In these patterns mm is the month and nn the minutes: 2 March 2024 at 14:05:09 shows as
// "02/03/2024 14:05:09".
const char* const kDataHora = "dd/mm/yyyy hh:nn:ss";
const char* const kData = "dd/mm/yyyy";

}  // namespace

// Each entry gives caption, value, index and explanation, in the order the struct declares them.
// The first five rows, which describe the reply itself, carry index 0; the device's own fields
// count from 1 to 23. A new field must keep that numbering and its place in the order.
std::vector<TLinhaStatusSat> LinhasStatusSat(const TStatusSat& s)
{
    std::vector<TLinhaStatusSat> l = {
        {"Número da Sessão", s.numeroSessao, 0, "Número aleatório gerado pelo AC para controle da comunicação"},
        {"Código de Retorno", s.EEEEE, 0,
         "o código EEEEE é substituído por um dentre os possíveis códigos de retorno descritos no item 6.2."},
        {"Mensagem", s.mensagem, 0, "são as descrições dos códigos EEEEE conforme item 6.2."},
        {"Código da Sefaz", s.cod, 0, "“cod” é o código de referência de cada mensagemSEFAZ (vide 2.2.1.8)."},
        {"Mensagem Sefaz", s.mensagemSEFAZ, 0,
         "Mensagem de texto enviada pela SEFAZ referente ao “Envio de avisos ao usuário” (vide 2.2.1.8)"},
        {"Número de Série do Sat", s.NSERIE, 1, "Número de série do SAT"},
        {"Tipo Lan", s.TIPO_LAN, 2, "Tipo de Lan"},
        {"IP", s.LAN_IP, 3, "Endereço IP da Lan"},
        {"MAC", s.LAN_MAC, 4, "Endereço MAC"},
        {"MASK", s.LAN_MASK, 5, "Máscara de sub-rede"},
        {"GW", s.LAN_GW, 6, "Endereço gateway"},
        {"DNS 1", s.LAN_DNS_1, 7, "Endereço DNS1"},
        {"DNS 2", s.LAN_DNS_2, 8, "Endereço DNS2"},
        {"Status da Lan", s.STATUS_LAN, 9, "Status da rede"},
        {"Nível da Bateria", s.NIVEL_BATERIA, 10, "Nível da bateria"},
        {"Memória Total", s.MT_TOTAL, 11, "Memória de Trabalho Total"},
        {"Memória Usada", s.MT_USADA, 12, "Memória de Trabalho Usada"},
        {"Data e Hora Atual", Data(s.DH_ATUAL, kDataHora), 13, "Data e hora atual"},
        {"Versão do Softwate Basico", s.VER_SB, 14, "Versão do Software Básico"},
        {"Versão do Layout", s.VER_LAYOUT, 15, "Versão do Leiaute da tabela de informações"},
        {"Último CF-e SAT", s.ULTIMO_CFE_SAT, 16, "Número sequencial do Último CF-e-SAT Emitido"},
        {"Primeiro CF-e SAT Armazenado", s.LISTA_INICIAL, 17,
         "Número sequencial do primeiro CF-e-SAT armazenado na memória de trabalho"},
        {"Último CF-e SAT Armazenado", s.LISTA_FINAL, 18,
         "Número sequencial do último CF-e-SAT armazenado na memória de trabalho"},
        {"Última Transmissão de CF-e SAT para Sefaz", Data(s.DH_CFe, kDataHora), 19,
         "Data e hora da última transmissão de CF-e-SAT para SEFAZ"},
        {"Última Comunicação com a Sefaz", Data(s.DH_ULTIMA, kDataHora), 20, "Última comunicação com a SEFAZ"},
        {"Emissão do Certificado instalado", Data(s.CERT_EMISSAO, kData), 21,
         "Data de emissão do certificado instalado"},
        {"Vencimento do Certificado instalado", Data(s.CERT_VENCIMENTO, kData), 22,
         "Data de vencimento do certificado"},
        {"Estado de Operação", s.ESTADO_OPERACAO, 23, "Estado de operação do aparelho sat"},
    };
    // Conversion is applied to the values alone, because captions and explanations are already
    // UTF-8 literals.
    for (TLinhaStatusSat& linha : l) linha.Valor = ParaTela(linha.Valor);
    return l;
}

TControllerConsultaStatusOperacional::TControllerConsultaStatusOperacional(
    const TCriadorViewConsultaStatusOperacional& criarView, ISatProxyOperador* pOperador)
{
    // Checked first, since the sale object below takes both of its connections from this module.
    if (!DMConexao) throw Exception("Conexão com o banco de dados não iniciada");
    FBLLVenda = std::make_unique<TBLLVenda>(DMConexao->GetLocalSatConnection(), DMConexao->GetZIRADoduConnection());
    // The proxy gets a plain pointer to the sale object, which therefore has to live longer than
    // the proxy.
    FSatProxy = std::make_unique<TSatProxy>(FBLLVenda.get(), pOperador);
    // FTela is still empty while the factory runs, so a screen must not call Consultar or Fechar
    // from its own constructor.
    FTela = criarView(*this);
    FTela->SetModeloSat(FSatProxy->GetModelo());
    // Blocks until the screen closes; anything the screen needs at the start has to be set above
    // this line.
    FTela->MostrarForm();
}

TControllerConsultaStatusOperacional::~TControllerConsultaStatusOperacional()
{
    // The screen goes before the proxy it may still call.
    FTela.reset();
    // Released explicitly before the members go, so the sale object it points to is still there.
    FSatProxy.reset();
}

void TControllerConsultaStatusOperacional::Consultar()
{
    // The status is read in full before the screen is touched: if the query throws, the grid keeps
    // what it showed before.
    const TStatusSat status = FSatProxy->GetStatus();
    FTela->SetStatusSat(status);
    FTela->SetModeloSat(FSatProxy->GetModelo());
}

void TControllerConsultaStatusOperacional::Fechar() { FTela->Fechar(); }

// The temporary controller does everything in its constructor; it is destroyed as soon as the
// screen has closed.
void AbrirConsultaStatusOperacional() { TControllerConsultaStatusOperacional controller; }
