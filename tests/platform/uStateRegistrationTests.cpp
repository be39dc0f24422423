// State registrations of the 27 states: for each, published example numbers
// pass and the same numbers with a wrong check digit (or a wrong prefix or
// length) fail.

#include "platform/uStateRegistration.h"

#include <gtest/gtest.h>

namespace {

// Pairs a number that must pass with a broken one for the same state.
struct TCasoIE {
    const char* uf;
    const char* valida;
    const char* invalida;
};

class StateRegistrationTest : public ::testing::TestWithParam<TCasoIE> {};

TEST_P(StateRegistrationTest, AcceptsTheValidAndRefusesTheBrokenNumber)
{
    const TCasoIE& c = GetParam();
    // An empty string means the number is accepted; otherwise the result is the error text. The
    // state and number are added to the message to identify the failing row.
    EXPECT_EQ(StateRegistrationError(c.valida, c.uf), "") << c.uf << " " << c.valida;
    EXPECT_NE(StateRegistrationError(c.invalida, c.uf), "") << c.uf << " " << c.invalida;
}

// A state has two rows where it accepts two forms: BA with 8 or 9 digits, RN with 9 or 10, RO and
// PE with 9 or 14, TO with 9 or 11. Most broken numbers change just the last digit. GO's second
// one also changes the prefix from 11 to 12, TO's first changes the pair after 29 from 01 to 04,
// and SP's rural one changes the digit before the slash.
const TCasoIE kCasos[] = {
    {"AC", "01.004.823/001-12", "01.004.823/001-13"},
    {"AL", "240000048", "240000049"},
    {"AP", "030123459", "030123458"},
    {"AM", "04.105.127-0", "04.105.127-1"},
    {"BA", "123456-63", "123456-64"},
    {"BA", "1000003-06", "1000003-07"},
    {"CE", "06000001-5", "06000001-6"},
    {"DF", "07300001001-09", "07300001001-08"},
    {"ES", "082.560.67-6", "082.560.67-7"},
    {"GO", "10.987.654-7", "10.987.654-8"},
    {"GO", "11.094.402-1", "12.094.402-0"},
    {"MA", "12000038-5", "12000038-6"},
    {"MT", "0013000001-9", "0013000001-8"},
    {"MS", "28000000-6", "28000000-7"},
    {"MG", "062.307.904/0081", "062.307.904/0082"},
    {"PA", "15-999999-5", "15-999999-6"},
    {"PB", "06000001-5", "06000001-4"},
    {"PR", "123.45678-50", "123.45678-51"},
    {"PE", "0321418-40", "0321418-41"},
    {"PE", "18.1.001.0000004-9", "18.1.001.0000004-8"},
    {"PI", "19.301.656-7", "19.301.656-8"},
    {"RJ", "99.999.99-3", "99.999.99-4"},
    {"RN", "20.040.040-1", "20.040.040-2"},
    {"RN", "20.0.040.040-0", "20.0.040.040-1"},
    {"RS", "224/3658792", "224/3658793"},
    {"RO", "0000000062521-3", "0000000062521-4"},
    {"RO", "101.62521-3", "101.62521-4"},
    {"RR", "24006628-1", "24006628-2"},
    {"SC", "251.040.852", "251.040.853"},
    {"SP", "110.042.490.114", "110.042.490.115"},
    {"SP", "P-01100424.3/002", "P-01100424.4/002"},
    {"SE", "27123456-3", "27123456-4"},
    {"TO", "29.01.022783-6", "29.04.022783-6"},
    {"TO", "29.022.783-6", "29.022.783-7"},
};

// The index keeps names unique, which GoogleTest requires: the two BA rows become BA_4 and BA_5.
INSTANTIATE_TEST_SUITE_P(Estados, StateRegistrationTest, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<TCasoIE>& i) {
                             return std::string(i.param.uf) + "_" + std::to_string(i.index);
                         });

TEST(StateRegistration, CommonRules)
{
    // ISENTO stands in place of a number. It is accepted in either case and with blanks around it,
    // and the state code may be lower case.
    EXPECT_EQ(StateRegistrationError("ISENTO", "sp"), "");
    EXPECT_EQ(StateRegistrationError(" isento ", "MG"), "");
    EXPECT_EQ(StateRegistrationError("110042490114", "XX"), "UF inválida: XX");
    // An empty number is an error; it does not count as ISENTO.
    EXPECT_EQ(StateRegistrationError("", "SP"), "Inscrição Estadual inválida para SP");
    // Punctuation is ignored but a stray letter is not: the same digits without the "a" are valid
    // for SP.
    EXPECT_NE(StateRegistrationError("110042490114a", "SP"), "");
    EXPECT_NE(StateRegistrationError("P-01100424.3/002", "RJ"), "");  // the rural form is São Paulo's only
    EXPECT_NE(StateRegistrationError("250000048", "AL"), "");         // Alagoas numbers start with 24
    // The nine digits get two zeros in front, giving the 0013000001-9 that the table accepts.
    EXPECT_EQ(StateRegistrationError("13000001-9", "MT"), "");        // Mato Grosso pads to eleven
}

}  // namespace
