#pragma once
// The fiscal-device contract: every fiscal operation of the terminal goes to
// one object implementing ISat (a SAT driver, the null driver or the NFC-e
// issuer). Replies are one line of "|"-separated fields, field 2 the
// five-digit result code.
//
// Byte strings (8-bit text, ANSI unless said otherwise) and text (UTF-8) are
// both carried in std::string; the fiscal proxy converts between them where
// the contract says so.

#include "platform/uDateUtils.h"

#include <string>

class ISat {
public:
    virtual ~ISat() = default;
    virtual std::string GetModelo() = 0;
    virtual std::string GetVersaoLayoutEntrada() = 0;
    // dadosVenda: the CF-e input XML in UTF-8; answers the sale reply in UTF-8.
    virtual std::string EnviarDadosVenda(const std::string& codigoDeAtivacao, int numeroSessao,
                                         const std::string& dadosVenda) = 0;
    virtual std::string ConsultarStatusOperacional(int numeroSessao, const std::string& codigoDeAtivacao) = 0;
    // chave: "CFe" followed by the 44-digit access key.
    virtual std::string CancelarUltimaVenda(int numeroSessao, const std::string& codigoDeAtivacao,
                                            const std::string& chave, const std::string& dadosCancelamento) = 0;
    virtual std::string ConsultarSAT(int numeroSessao) = 0;
    virtual std::string ConsultarNumeroSessao(int numeroSessao, const std::string& codigoDeAtivacao,
                                              int cNumeroDeSessao) = 0;
    virtual std::string TesteFimAFim(int numeroSessao, const std::string& codigoDeAtivacao,
                                     const std::string& dadosVenda) = 0;
    virtual std::string ExtrairLogs(int numeroSessao, const std::string& codigoDeAtivacao) = 0;
    virtual std::string AtualizarSoftwareSAT(const std::string& codigoDeAtivacao) = 0;
};

// Operational status of the device, in the order of the status reply.
struct TStatusSat {
    std::string numeroSessao;
    std::string EEEEE;
    std::string mensagem;
    std::string cod;
    std::string mensagemSEFAZ;
    std::string NSERIE;  // "0" is the null device
    std::string TIPO_LAN;
    std::string LAN_IP;
    std::string LAN_MAC;
    std::string LAN_MASK;
    std::string LAN_GW;
    std::string LAN_DNS_1;
    std::string LAN_DNS_2;
    std::string STATUS_LAN;
    std::string NIVEL_BATERIA;
    std::string MT_TOTAL;
    std::string MT_USADA;
    TDateTime DH_ATUAL = 0;
    std::string VER_SB;
    std::string VER_LAYOUT;
    std::string ULTIMO_CFE_SAT;
    std::string LISTA_INICIAL;
    std::string LISTA_FINAL;
    TDateTime DH_CFe = 0;
    TDateTime DH_ULTIMA = 0;
    TDateTime CERT_EMISSAO = 0;
    TDateTime CERT_VENCIMENTO = 0;
    std::string ESTADO_OPERACAO;
};

// ------------------------------------------------------------ reply lines
//
// Fields are counted from 1 and cut at every "|": a line without "|" is all
// field 1, a line that begins with "|" has an empty field 1, and a field
// beyond the last one reads as empty.

// Field `campo` of a device reply.
std::string CampoRetornoSat(const std::string& retorno, int campo);
// Field 2, the five-digit result code.
inline std::string CodigoRetornoSat(const std::string& retorno) { return CampoRetornoSat(retorno, 2); }
// Whether the driver itself reported a failure: field 1 is "ERRO" in any
// letter case; field 2 is then the message.
bool RetornoSatErroDriver(const std::string& retorno);
// Field 1 as a whole number; 0 when it is not one.
int SessaoRetornoSat(const std::string& retorno);
// A new session number for a device call, 0 to 999998.
int NovoNumeroSessaoSat();

// The word stored in ESTADO_OPERACAO for the code of status field 28; empty
// for anything but 0 to 4.
std::string EstadoOperacaoSat(const std::string& codigo);
// The 28 status fields by position. Date fields that do not parse in their
// format stay 0, each one independently of the others; missing fields are
// empty. The result code is not checked here.
TStatusSat LerStatusSat(const std::string& retorno);
