// Reading the fiscal device's reply lines: the fields by position, the
// driver's own failure form, the session number and the 28 status fields.

#include "platform/uDateUtils.h"

#include "sat/uISat.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// One row of the table: a reply line, a position counted from 1 and the text expected there. A
// field the line does not have is expected as "", not as an error.
struct TCampoCase {
    const char* retorno;
    int campo;
    const char* esperado;
};

class CampoRetornoSatTest : public ::testing::TestWithParam<TCampoCase> {};

TEST_P(CampoRetornoSatTest, TakesTheFieldByPosition)
{
    const TCampoCase& c = GetParam();
    EXPECT_EQ(CampoRetornoSat(c.retorno, c.campo), c.esperado);
}

// "123\|06000\|0000\|ok" splits into four fields, so position 4 is the last one and 5 gives "".
// "123\|06000\|" does have a field 3, but it is empty. Both answer "", so a caller cannot tell an
// empty field from an absent one.
INSTANTIATE_TEST_SUITE_P(Retornos, CampoRetornoSatTest,
                         ::testing::Values(TCampoCase{"123|06000|0000|ok", 1, "123"},
                                           TCampoCase{"123|06000|0000|ok", 2, "06000"},
                                           TCampoCase{"123|06000|0000|ok", 4, "ok"},
                                           // beyond the last field
                                           TCampoCase{"123|06000|0000|ok", 5, ""}, TCampoCase{"123|06000|", 3, ""},
                                           // no "|": the whole line is field 1
                                           TCampoCase{"Falha ao abrir a porta", 1, "Falha ao abrir a porta"},
                                           TCampoCase{"Falha ao abrir a porta", 2, ""},
                                           // a leading "|" gives an empty field 1
                                           TCampoCase{"|06000|x", 1, ""}, TCampoCase{"|06000|x", 2, "06000"},
                                           TCampoCase{"", 1, ""}, TCampoCase{"", 2, ""}));

// The failure form is recognised by the whole of field 1 being the word, whatever its case. "Erro"
// without a separator qualifies too, because a line with no "|" is all field 1.
TEST(RetornoSat, DriverFailureIsErroInAnyCaseWithTheMessageInField2)
{
    EXPECT_TRUE(RetornoSatErroDriver("ERRO|Biblioteca não carregada"));
    EXPECT_TRUE(RetornoSatErroDriver("erro|porta fechada"));
    EXPECT_TRUE(RetornoSatErroDriver("Erro"));
    EXPECT_EQ(CampoRetornoSat("erro|porta fechada", 2), "porta fechada");
    // A longer word that only starts with ERRO is not a failure, and neither is the word in a
    // later field, so a prefix test or a search through the line would be wrong here.
    EXPECT_FALSE(RetornoSatErroDriver("ERROS|x"));
    EXPECT_FALSE(RetornoSatErroDriver("123|ERRO|x"));
}

TEST(RetornoSat, SessionIsField1AsANumberOrZero)
{
    EXPECT_EQ(SessaoRetornoSat("654321|06000|0000"), 654321);
    // Without a separator the whole sentence is field 1. It is not a number, so the answer is 0
    // and nothing is raised; the empty field and the driver's ERRO below end the same way.
    EXPECT_EQ(SessaoRetornoSat("Falha sem separador"), 0);
    EXPECT_EQ(SessaoRetornoSat("|06000|0000"), 0);
    EXPECT_EQ(SessaoRetornoSat("ERRO|x"), 0);
}

TEST(RetornoSat, NewSessionNumbersStayInTheDeviceRange)
{
    // The loop samples the generator and checks only the limits, both inclusive. Repeated numbers
    // would pass, so uniqueness is not promised here.
    for (int i = 0; i < 2000; ++i) {
        const int n = NovoNumeroSessaoSat();
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 999998);
    }
}

// All 28 values differ, so two swapped fields or a shift by one position shows up in the next
// test. The short-reply test cuts this text at "|CFe3526"; if field 21 stopped starting that way,
// find would return npos and the whole reply would be used uncut.
const std::string kStatusCompleto =
    "4321|10000|Resposta com Sucesso.|0000|msg sefaz|900004019|DHCP|10.0.0.5|00:11:22:33:44:55|255.255.255.0"
    "|10.0.0.1|8.8.8.8|8.8.4.4|CONECTADO|ALTO|64 Mbyte|1 Mbyte|20261215103045|01.05.00|0.08"
    "|CFe35261211111111111111599000040190000123456789|CFe1|CFe2|20261215101500|20261214235959|20250101"
    "|20300101|2";

TEST(LerStatusSat, FillsTheFieldsInReplyOrder)
{
    const TStatusSat s = LerStatusSat(kStatusCompleto);
    EXPECT_EQ(s.numeroSessao, "4321");
    EXPECT_EQ(s.EEEEE, "10000");
    EXPECT_EQ(s.mensagem, "Resposta com Sucesso.");
    EXPECT_EQ(s.cod, "0000");
    EXPECT_EQ(s.mensagemSEFAZ, "msg sefaz");
    EXPECT_EQ(s.NSERIE, "900004019");
    EXPECT_EQ(s.TIPO_LAN, "DHCP");
    EXPECT_EQ(s.LAN_IP, "10.0.0.5");
    EXPECT_EQ(s.LAN_MAC, "00:11:22:33:44:55");
    EXPECT_EQ(s.LAN_MASK, "255.255.255.0");
    EXPECT_EQ(s.LAN_GW, "10.0.0.1");
    EXPECT_EQ(s.LAN_DNS_1, "8.8.8.8");
    EXPECT_EQ(s.LAN_DNS_2, "8.8.4.4");
    EXPECT_EQ(s.STATUS_LAN, "CONECTADO");
    EXPECT_EQ(s.NIVEL_BATERIA, "ALTO");
    EXPECT_EQ(s.MT_TOTAL, "64 Mbyte");
    EXPECT_EQ(s.MT_USADA, "1 Mbyte");
    // Field 18 is year, month, day, hour, minute and second run together: 20261215103045 becomes
    // 15 December 2026, 10:30:45.
    EXPECT_DOUBLE_EQ(s.DH_ATUAL, EncodeDateTime(2026, 12, 15, 10, 30, 45, 0));
    EXPECT_EQ(s.VER_SB, "01.05.00");
    EXPECT_EQ(s.VER_LAYOUT, "0.08");
    EXPECT_EQ(s.ULTIMO_CFE_SAT, "CFe35261211111111111111599000040190000123456789");
    EXPECT_EQ(s.LISTA_INICIAL, "CFe1");
    EXPECT_EQ(s.LISTA_FINAL, "CFe2");
    EXPECT_DOUBLE_EQ(s.DH_CFe, EncodeDateTime(2026, 12, 15, 10, 15, 0, 0));
    EXPECT_DOUBLE_EQ(s.DH_ULTIMA, EncodeDateTime(2026, 12, 14, 23, 59, 59, 0));
    // The two certificate fields, 26 and 27, carry eight digits and no time, unlike the 14-digit
    // fields 18, 24 and 25.
    EXPECT_DOUBLE_EQ(s.CERT_EMISSAO, EncodeDate(2025, 1, 1));
    EXPECT_DOUBLE_EQ(s.CERT_VENCIMENTO, EncodeDate(2030, 1, 1));
    // The last field is kept as words, not as the code: the "2" of the reply has already been
    // translated.
    EXPECT_EQ(s.ESTADO_OPERACAO, "Bloqueado Contribuinte");
}

TEST(LerStatusSat, ShortReplyLeavesTheMissingFieldsEmpty)
{
    // Only the first 20 fields.
    const std::string curto = kStatusCompleto.substr(0, kStatusCompleto.find("|CFe3526"));
    const TStatusSat s = LerStatusSat(curto);
    EXPECT_EQ(s.VER_LAYOUT, "0.08");
    EXPECT_EQ(s.ULTIMO_CFE_SAT, "");
    EXPECT_EQ(s.LISTA_FINAL, "");
    // A missing date is 0, so 0 has to be read as "no date" and not shown as a day.
    EXPECT_EQ(s.DH_CFe, 0);
    EXPECT_EQ(s.DH_ULTIMA, 0);
    EXPECT_EQ(s.CERT_EMISSAO, 0);
    EXPECT_EQ(s.CERT_VENCIMENTO, 0);
    EXPECT_EQ(s.ESTADO_OPERACAO, "");
}

TEST(LerStatusSat, EachDateThatDoesNotParseInItsFormatStaysEmptyOnItsOwn)
{
    // Field 25 a date without its time, field 18 not a date, field 26 a
    // date with a time.
    const std::string r = "1|10000|ok|||0|||||||||||x20261215103045|||||||20261215101500|20160406|2016040612|"
                          "20500501|0";
    // A bad date must not stop the reading: fields 24 and 27 are good and lie among the bad ones,
    // and both must still be filled.
    const TStatusSat s = LerStatusSat(r);
    EXPECT_EQ(s.DH_ATUAL, 0);
    EXPECT_DOUBLE_EQ(s.DH_CFe, EncodeDateTime(2026, 12, 15, 10, 15, 0, 0));
    // 20160406 is a real day, yet field 25 needs the time as well, so it is refused rather than
    // read as midnight. Field 26 fails the other way, with ten digits where eight are expected.
    EXPECT_EQ(s.DH_ULTIMA, 0);
    EXPECT_EQ(s.CERT_EMISSAO, 0);
    EXPECT_DOUBLE_EQ(s.CERT_VENCIMENTO, EncodeDate(2050, 5, 1));
    EXPECT_EQ(s.ESTADO_OPERACAO, "Desbloqueado");
}

TEST(LerStatusSat, OperatingStateWords)
{
    // Blanks around the code are ignored, as " 3 " shows. A code outside 0 to 4, an empty one or a
    // letter gives "" instead of an error.
    const std::pair<const char*, const char*> casos[] = {{"0", "Desbloqueado"},
                                                         {"1", "Bloqueado Sefaz"},
                                                         {"2", "Bloqueado Contribuinte"},
                                                         {"3", "Bloqueado Autônomo"},
                                                         {"4", "Bloqueado Para Desativação"},
                                                         {"5", ""},
                                                         {"", ""},
                                                         {" 3 ", "Bloqueado Autônomo"},
                                                         {"x", ""}};
    // All the codes run in one test, so the code is added to the message to show which row failed.
    for (const auto& [codigo, palavra] : casos) EXPECT_EQ(EstadoOperacaoSat(codigo), palavra) << codigo;
}

}  // namespace
