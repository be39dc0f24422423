/*
 * Cuts device replies into fields and turns them into values the terminal can use. The other
 * readers all go through CampoRetornoSat, and bad numbers or dates become defaults.
 */
#include "sat/uISat.h"

#include "platform/uSysUtils.h"

#include "shell/uFuncoesUteis.h"

#include <random>

std::string CampoRetornoSat(const std::string& retorno, int campo) { return Split(retorno, '|', campo); }

bool RetornoSatErroDriver(const std::string& retorno) { return SameText(CampoRetornoSat(retorno, 1), "ERRO"); }

// The 0 given for unreadable text is also a number NovoNumeroSessaoSat can draw, so it does not
// prove a failure.
int SessaoRetornoSat(const std::string& retorno) { return StrToIntDef(Trim(CampoRetornoSat(retorno, 1)), 0); }

int NovoNumeroSessaoSat()
{
    // One generator per thread, seeded once, so concurrent callers need no lock.
    static thread_local std::mt19937 gerador{std::random_device{}()};
    // Both bounds are inclusive.
    return std::uniform_int_distribution<int>(0, 999998)(gerador);
}

std::string EstadoOperacaoSat(const std::string& codigo)
{
    // The position is the device's code: "2" gives "Bloqueado Contribuinte". Keep the order.
    static const char* const palavras[] = {"Desbloqueado", "Bloqueado Sefaz", "Bloqueado Contribuinte",
                                           "Bloqueado Autônomo", "Bloqueado Para Desativação"};
    // Text that is no number becomes -1, which the range check rejects; a default of 0 would read
    // as unblocked.
    const int c = StrToIntDef(Trim(codigo), -1);
    if (c < 0 || c > 4) return {};
    return palavras[c];
}

namespace {

TDateTime DataDoCampo(const std::string& valor, const char* formato)
{
    // A value of another length (a date without its time) is not a date of
    // this field, even when its first digits would parse.
    if (valor.size() != std::string(formato).size()) return 0;
    try {
        return StrToDateTimeForaDoPadrao(valor, formato);
    } catch (const std::exception&) {
        // A date that does not parse must not stop the remaining status fields from being read.
        return 0;
    }
}

}  // namespace

TStatusSat LerStatusSat(const std::string& retorno)
{
    auto f = [&](int n) { return CampoRetornoSat(retorno, n); };
    TStatusSat s;
    s.numeroSessao = f(1);
    s.EEEEE = f(2);
    s.mensagem = f(3);
    s.cod = f(4);
    s.mensagemSEFAZ = f(5);
    s.NSERIE = f(6);
    s.TIPO_LAN = f(7);
    s.LAN_IP = f(8);
    s.LAN_MAC = f(9);
    s.LAN_MASK = f(10);
    s.LAN_GW = f(11);
    s.LAN_DNS_1 = f(12);
    s.LAN_DNS_2 = f(13);
    s.STATUS_LAN = f(14);
    s.NIVEL_BATERIA = f(15);
    s.MT_TOTAL = f(16);
    s.MT_USADA = f(17);
    // Needs 14 characters: "20240131" alone yields 0.
    s.DH_ATUAL = DataDoCampo(f(18), "YYYYMMDDHHMMSS");
    s.VER_SB = f(19);
    s.VER_LAYOUT = f(20);
    s.ULTIMO_CFE_SAT = f(21);
    s.LISTA_INICIAL = f(22);
    s.LISTA_FINAL = f(23);
    s.DH_CFe = DataDoCampo(f(24), "YYYYMMDDHHMMSS");
    s.DH_ULTIMA = DataDoCampo(f(25), "YYYYMMDDHHMMSS");
    s.CERT_EMISSAO = DataDoCampo(f(26), "YYYYMMDD");
    s.CERT_VENCIMENTO = DataDoCampo(f(27), "YYYYMMDD");
    s.ESTADO_OPERACAO = EstadoOperacaoSat(f(28));
    return s;
}
