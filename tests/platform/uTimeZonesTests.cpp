// Offsets of the states' zones from the system's time-zone database, the
// process-wide setting's three modes and the move of a terminal's time to a
// state's zone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/uTimeZones.h"
#include "tests/support/uTestSupport.h"

namespace {

// The process's own zone and the setting, restored afterwards.
class TimeZonesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        FTinha = tz != nullptr;
        if (tz) FTZ = tz;
        FConf = TimeZoneConfAtual();
    }
    void TearDown() override
    {
        if (FTinha)
            setenv("TZ", FTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        TimeZoneConfAtual() = FConf;
    }
    static void Sistema(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    bool FTinha = false;
    std::string FTZ;
    TTimeZoneConf FConf;
};

TDateTime Marco2025() { return EncodeDateTime(2025, 3, 14, 10, 30, 0, 0); }

TEST_F(TimeZonesTest, EachStateHasItsZonesOffset)
{
    const struct {
        const char* uf;
        int minutos;
    } casos[] = {{"SP", -180}, {"RJ", -180}, {"BA", -180}, {"PE", -180}, {"AM", -240}, {"MT", -240},
                 {"MS", -240}, {"RO", -240}, {"RR", -240}, {"AC", -300}, {"df", -180}, {"TO", -180}};
    for (const auto& c : casos) EXPECT_EQ(UTCOffsetMinutosUF(c.uf, Marco2025()), c.minutos) << c.uf;
    EXPECT_THROW(UTCOffsetMinutosUF("EX", Marco2025()), Exception);
}

TEST_F(TimeZonesTest, PastDaylightSavingComesFromTheDatabase)
{
    // São Paulo kept summer time until 2019; Bahia did not in 2015.
    EXPECT_EQ(UTCOffsetMinutosUF("SP", EncodeDateTime(2015, 1, 10, 12, 0, 0, 0)), -120);
    EXPECT_EQ(UTCOffsetMinutosUF("BA", EncodeDateTime(2015, 1, 10, 12, 0, 0, 0)), -180);
    EXPECT_EQ(UTCOffsetMinutosUF("SP", EncodeDateTime(2015, 7, 10, 12, 0, 0, 0)), -180);
}

TEST_F(TimeZonesTest, TheSettingDecidesTheWrittenOffset)
{
    Sistema("Europe/Lisbon");
    TimeZoneConfAtual().ModoDeteccao = tzSistema;
    EXPECT_EQ(GetUTCUF("AM", Marco2025()), "+00:00");
    EXPECT_EQ(GetUTCUF("AM", EncodeDateTime(2025, 7, 1, 12, 0, 0, 0)), "+01:00");
    EXPECT_EQ(DataHoraComUTC(Marco2025(), "AM"), "2025-03-14T10:30:00+00:00");

    TimeZoneConfAtual().ModoDeteccao = tzPCN;
    EXPECT_EQ(GetUTCUF("AM", Marco2025()), "-04:00");
    EXPECT_EQ(DataHoraComUTC(Marco2025(), "SP"), "2025-03-14T10:30:00-03:00");
    EXPECT_EQ(GetUTCUF("EX", EncodeDateTime(2025, 7, 1, 12, 0, 0, 0)), "+01:00");  // no state: the system's

    TimeZoneConfAtual().ModoDeteccao = tzManual;
    TimeZoneConfAtual().TimeZoneStr = "-02:00";
    EXPECT_EQ(GetUTCUF("SP", Marco2025()), "-02:00");
}

TEST_F(TimeZonesTest, ATerminalTimeMovesToTheStatesZone)
{
    Sistema("America/Sao_Paulo");
    TimeZoneConfAtual().ModoDeteccao = tzSistema;
    EXPECT_DOUBLE_EQ(AjustarDataHoraParaUF(Marco2025(), "AM"), Marco2025());

    TimeZoneConfAtual().ModoDeteccao = tzPCN;
    EXPECT_EQ(FormatDateTime("hh:nn", AjustarDataHoraParaUF(Marco2025(), "AM")), "09:30");
    EXPECT_EQ(FormatDateTime("hh:nn", AjustarDataHoraParaUF(Marco2025(), "SP")), "10:30");
    EXPECT_EQ(FormatDateTime("hh:nn", AjustarDataHoraParaUF(Marco2025(), "EX")), "10:30");

    TimeZoneConfAtual().ModoDeteccao = tzManual;
    TimeZoneConfAtual().TimeZoneStr = "+00:00";
    EXPECT_EQ(FormatDateTime("dd hh:nn", AjustarDataHoraParaUF(EncodeDateTime(2025, 3, 14, 22, 0, 0, 0), "SP")),
              "15 01:00");
}

TEST_F(TimeZonesTest, OffsetTexts)
{
    EXPECT_EQ(FormatarUTCOffset(-180), "-03:00");
    EXPECT_EQ(FormatarUTCOffset(330), "+05:30");
    EXPECT_EQ(FormatarUTCOffset(0), "+00:00");
}

}  // namespace
