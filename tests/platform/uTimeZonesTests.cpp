// Offsets of the states' zones from the system's time-zone database, the
// process-wide setting's three modes and the move of a terminal's time to a
// state's zone.

#include "platform/uTimeZones.h"

#include "tests/support/uTestSupport.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// The process's own zone and the setting, restored afterwards.
class TimeZonesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // Tells an unset TZ from one set to an empty text, so that TearDown can remove the
        // variable instead of setting it.
        FTinha = tz != nullptr;
        // The text is copied because the setenv calls in the tests may invalidate the pointer that
        // getenv returned.
        if (tz) FTZ = tz;
        FConf = TimeZoneConfAtual();
    }
    void TearDown() override
    {
        if (FTinha) setenv("TZ", FTZ.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library has to read TZ again, or its local-time functions could go on using the
        // zone of the last test.
        tzset();
        TimeZoneConfAtual() = FConf;
    }
    // Changes the zone of the whole process, not of one thread, so these tests cannot share a
    // process with parallel ones that read local time.
    static void Sistema(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    bool FTinha = false;
    std::string FTZ;
    TTimeZoneConf FConf;
};

// In mid-March neither Lisbon nor the Brazilian states are on summer time, so the expected offsets
// are the standard ones.
TDateTime Marco2025() { return EncodeDateTime(2025, 3, 14, 10, 30, 0, 0); }

TEST_F(TimeZonesTest, EachStateHasItsZonesOffset)
{
    const struct {
        const char* uf;
        int minutos;
    } casos[] = {{"SP", -180}, {"RJ", -180}, {"BA", -180}, {"PE", -180}, {"AM", -240}, {"MT", -240},
                 {"MS", -240}, {"RO", -240}, {"RR", -240}, {"AC", -300}, {"df", -180}, {"TO", -180}};
    // The lower-case "df" row shows that the case of the state's code does not matter.
    for (const auto& c : casos) EXPECT_EQ(UTCOffsetMinutosUF(c.uf, Marco2025()), c.minutos) << c.uf;
    // "EX" is no state and has no zone of its own, so the direct lookup throws; GetUTCUF falls
    // back to the system's zone for it instead.
    EXPECT_THROW(UTCOffsetMinutosUF("EX", Marco2025()), Exception);
}

TEST_F(TimeZonesTest, PastDaylightSavingComesFromTheDatabase)
{
    // São Paulo kept summer time until 2019; Bahia did not in 2015.
    EXPECT_EQ(UTCOffsetMinutosUF("SP", EncodeDateTime(2015, 1, 10, 12, 0, 0, 0)), -120);
    EXPECT_EQ(UTCOffsetMinutosUF("BA", EncodeDateTime(2015, 1, 10, 12, 0, 0, 0)), -180);
    // The same state and year in July is back at -180, so the offset depends on the date as well
    // as on the state.
    EXPECT_EQ(UTCOffsetMinutosUF("SP", EncodeDateTime(2015, 7, 10, 12, 0, 0, 0)), -180);
}

TEST_F(TimeZonesTest, TheSettingDecidesTheWrittenOffset)
{
    // Lisbon's offsets, +00:00 in winter and +01:00 in summer, match none of the states', so a
    // result shows which zone it came from.
    Sistema("Europe/Lisbon");
    TimeZoneConfAtual().ModoDeteccao = tzSistema;
    EXPECT_EQ(GetUTCUF("AM", Marco2025()), "+00:00");
    EXPECT_EQ(GetUTCUF("AM", EncodeDateTime(2025, 7, 1, 12, 0, 0, 0)), "+01:00");
    // The offset is appended and the clock reading stays at 10:30; nothing is converted here.
    EXPECT_EQ(DataHoraComUTC(Marco2025(), "AM"), "2025-03-14T10:30:00+00:00");

    TimeZoneConfAtual().ModoDeteccao = tzPCN;
    EXPECT_EQ(GetUTCUF("AM", Marco2025()), "-04:00");
    EXPECT_EQ(DataHoraComUTC(Marco2025(), "SP"), "2025-03-14T10:30:00-03:00");
    EXPECT_EQ(GetUTCUF("EX", EncodeDateTime(2025, 7, 1, 12, 0, 0, 0)), "+01:00");  // no state: the system's

    TimeZoneConfAtual().ModoDeteccao = tzManual;
    TimeZoneConfAtual().TimeZoneStr = "-02:00";
    // The manual text wins over both the state (-03:00) and the system (+00:00 on this date).
    EXPECT_EQ(GetUTCUF("SP", Marco2025()), "-02:00");
}

TEST_F(TimeZonesTest, ATerminalTimeMovesToTheStatesZone)
{
    Sistema("America/Sao_Paulo");
    TimeZoneConfAtual().ModoDeteccao = tzSistema;
    // In this mode the state is ignored, so source and target zone are the same and the value
    // comes back unshifted.
    EXPECT_DOUBLE_EQ(AjustarDataHoraParaUF(Marco2025(), "AM"), Marco2025());

    TimeZoneConfAtual().ModoDeteccao = tzPCN;
    // 10:30 at -03:00 is 13:30 UTC, which is 09:30 at Manaus's -04:00.
    EXPECT_EQ(FormatDateTime("hh:nn", AjustarDataHoraParaUF(Marco2025(), "AM")), "09:30");
    EXPECT_EQ(FormatDateTime("hh:nn", AjustarDataHoraParaUF(Marco2025(), "SP")), "10:30");
    EXPECT_EQ(FormatDateTime("hh:nn", AjustarDataHoraParaUF(Marco2025(), "EX")), "10:30");

    TimeZoneConfAtual().ModoDeteccao = tzManual;
    TimeZoneConfAtual().TimeZoneStr = "+00:00";
    // 22:00 at -03:00 is 01:00 UTC on the next day; the day is formatted too, so that the carry
    // into the 15th is checked.
    EXPECT_EQ(FormatDateTime("dd hh:nn", AjustarDataHoraParaUF(EncodeDateTime(2025, 3, 14, 22, 0, 0, 0), "SP")),
              "15 01:00");
}

TEST_F(TimeZonesTest, OffsetTexts)
{
    EXPECT_EQ(FormatarUTCOffset(-180), "-03:00");
    EXPECT_EQ(FormatarUTCOffset(330), "+05:30");
    EXPECT_EQ(FormatarUTCOffset(0), "+00:00");
}

// Times stamped by another party (the authority's receipt) come with their
// own offset: read, they stand for the same instant on the terminal's clock.
TEST_F(TimeZonesTest, AStampedTimeIsTheSameInstantOnTheTerminalsClock)
{
    // The rows without a zone include a bare date, whose final "-17" must not be taken for an
    // offset, a one-digit hour, characters left over after the offset, and an hour of 24.
    const struct {
        const char* texto;
        bool temZona;
        int minutos;
    } zonas[] = {
        {"2026-12-17T15:00:00-03:00", true, -180},
        {"2026-12-17T15:00:00-02:00", true, -120},
        {"2026-12-17T15:00:00+00:00", true, 0},
        {"2026-12-17T15:00:00Z", true, 0},
        {"2026-12-17T15:00:00.250-0200", true, -120},
        {"2026-12-17T15:00:00+05:30", true, 330},
        {"2026-12-17T15:00:00-03", true, -180},
        {"2026-12-17T15:00:00", false, 0},
        {"2026-12-17", false, 0},
        {"", false, 0},
        {"2026-12-17T15:00:00-3:00", false, 0},
        {"2026-12-17T15:00:00-03:00x", false, 0},
        {"2026-12-17T15:00:00Z0", false, 0},
        {"2026-12-17T15:00:00+24:00", false, 0},
    };
    for (const auto& z : zonas) {
        // 999 is no possible offset, so a call that returns true without writing the minutes fails
        // the check below. When no zone is found, the value is left unchecked.
        int minutos = 999;
        EXPECT_EQ(UTCOffsetDoTexto(z.texto, minutos), z.temZona) << z.texto;
        if (z.temZona) {
            EXPECT_EQ(minutos, z.minutos) << z.texto;
        }
    }

    // The authority's 15:00 on the clocks of terminals in three zones.
    const TDateTime quinze = EncodeDateTime(2026, 12, 17, 15, 0, 0, 0);
    const struct {
        const char* sistema;
        const char* texto;
        const char* local;
    } casos[] = {
        {"America/Sao_Paulo", "2026-12-17T15:00:00-03:00", "17/12/2026 15:00:00"},
        {"America/Sao_Paulo", "2026-12-17T15:00:00-02:00", "17/12/2026 14:00:00"},
        {"America/Sao_Paulo", "2026-12-17T15:00:00+00:00", "17/12/2026 12:00:00"},
        {"America/Sao_Paulo", "2026-12-17T15:00:00Z", "17/12/2026 12:00:00"},
        {"America/Sao_Paulo", "2026-12-17T15:00:00", "17/12/2026 15:00:00"},
        {"America/Manaus", "2026-12-17T15:00:00-03:00", "17/12/2026 14:00:00"},
        {"America/Manaus", "2026-12-17T15:00:00-02:00", "17/12/2026 13:00:00"},
        {"UTC", "2026-12-17T15:00:00-03:00", "17/12/2026 18:00:00"},
        {"UTC", "2026-12-17T23:30:00-03:00", "18/12/2026 02:30:00"},
        {"UTC", "2026-12-17T15:00:00+00:00", "17/12/2026 15:00:00"},
        // Summer time of the terminal's zone in force at that instant.
        {"America/Sao_Paulo", "2015-01-10T15:00:00-03:00", "10/01/2015 16:00:00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.sistema) + " " + c.texto);
        Sistema(c.sistema);
        // The value read keeps the clock time as written, and InstanteNoSistema takes the offset
        // from the text again to shift it. For 23:30-03:00 on a UTC terminal that is three hours
        // more, 02:30 on the 18th; a text without an offset is not shifted.
        const TDateTime lido = ISO8601ToDate(c.texto);
        EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", InstanteNoSistema(lido, c.texto)), c.local);
    }
    Sistema("UTC");
    // Zero stands for no date and must stay zero; shifting it by three hours would give 0.125,
    // which looks like a real time.
    EXPECT_EQ(InstanteNoSistema(0, "2026-12-17T15:00:00-03:00"), 0);
    // A fraction of a second stays.
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", InstanteNoSistema(quinze + 0.25 / 86400, "2026-12-17T15:00:00.250-02:00")),
              "17:00:00.250");
}

}  // namespace
