/*
 * Works out UTC offsets for wall-clock times, either from the system's time-zone database files or
 * from the C library's local zone, and uses them to label or move date-times. A state code leads
 * to a zone name, and that to a zone parsed on first use and cached while the process runs.
 * GetUTCUF and AjustarDataHoraParaUF read the process-wide setting on each call, so a change
 * applies from the next one. InstanteNoSistema goes the other way, from an offset written in a
 * text to the system's zone.
 */
#include "platform/uTimeZones.h"

#include "platform/uSysUtils.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace {

// The zone of each state in the system's time-zone database.
const std::map<std::string, std::string>& ZonesOfStates()
{
    // Keys are upper case, so a lookup must convert its text first. Several states share a zone
    // name and therefore one cached zone.
    static const std::map<std::string, std::string> zones = {
        {"AC", "America/Rio_Branco"}, {"AL", "America/Maceio"},    {"AM", "America/Manaus"},
        {"AP", "America/Belem"},      {"BA", "America/Bahia"},     {"CE", "America/Fortaleza"},
        {"DF", "America/Sao_Paulo"},  {"ES", "America/Sao_Paulo"}, {"GO", "America/Sao_Paulo"},
        {"MA", "America/Fortaleza"},  {"MG", "America/Sao_Paulo"}, {"MS", "America/Campo_Grande"},
        {"MT", "America/Cuiaba"},     {"PA", "America/Belem"},     {"PB", "America/Fortaleza"},
        {"PE", "America/Recife"},     {"PI", "America/Fortaleza"}, {"PR", "America/Sao_Paulo"},
        {"RJ", "America/Sao_Paulo"},  {"RN", "America/Fortaleza"}, {"RO", "America/Porto_Velho"},
        {"RR", "America/Boa_Vista"},  {"RS", "America/Sao_Paulo"}, {"SC", "America/Sao_Paulo"},
        {"SE", "America/Maceio"},     {"SP", "America/Sao_Paulo"}, {"TO", "America/Araguaina"},
    };
    return zones;
}

constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01 as a day count

// Rounds to the nearest second, because a day fraction held in a double seldom hits a second
// exactly; truncating could lose one. 25569.5 gives 43200.
int64_t SecondsOf(TDateTime dt) { return int64_t(std::llround((dt - kUnixEpochDay) * 86400.0)); }
TDateTime DateTimeOf(int64_t seconds) { return double(seconds) / 86400.0 + kUnixEpochDay; }

// One zone read from its TZif file: the offsets in force from each
// transition on, and the offset after the last one.
struct TZone {
    // Ascending and parallel to offsets; the binary search in OffsetAtUTC depends on both.
    std::vector<int64_t> transitions;  // UTC seconds
    std::vector<int> offsets;          // seconds east of UTC, one per transition
    int before = 0;                    // before the first transition
    int after = 0;                     // after the last, from the footer when it has no rule

    int OffsetAtUTC(int64_t utc) const
    {
        if (transitions.empty() || utc < transitions.front()) return transitions.empty() ? after : before;
        // A time equal to a transition already has the new offset, here and in the search below.
        if (utc >= transitions.back()) return after;
        size_t lo = 0, hi = transitions.size() - 1;
        // Keeps transitions[lo] <= utc < transitions[hi]; the two checks above make that true at
        // the start. It ends with lo and hi adjacent, so lo is the last transition not after utc.
        while (lo + 1 < hi) {
            const size_t mid = (lo + hi) / 2;
            (transitions[mid] <= utc ? lo : hi) = mid;
        }
        return offsets[lo];
    }
};

int64_t BigEndian(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    // Four-byte values are sign-extended through int32_t, or offsets west of UTC would come out as
    // large positive numbers: FF FF D5 D0 must give -10800.
    if (bytes == 4) return int64_t(int32_t(uint32_t(v)));
    return int64_t(v);
}

// Standard offset of a POSIX TZ text ("<-03>3", "BRT3"); false when the text
// also carries a daylight-saving rule, which this reader does not evaluate.
bool FooterOffset(const std::string& tz, int& offset)
{
    size_t i = 0;
    if (i < tz.size() && tz[i] == '<') {
        // A quoted name may itself hold signs and digits, so it is skipped up to '>' and not
        // scanned for letters.
        i = tz.find('>');
        if (i == std::string::npos) return false;
        ++i;
    } else {
        while (i < tz.size() && std::isalpha(static_cast<unsigned char>(tz[i]))) ++i;
    }
    int sign = 1;
    if (i < tz.size() && (tz[i] == '+' || tz[i] == '-')) sign = tz[i++] == '-' ? -1 : 1;
    int parts[3] = {0, 0, 0}, k = 0;
    bool any = false;
    while (i < tz.size() && k < 3) {
        if (std::isdigit(static_cast<unsigned char>(tz[i]))) {
            parts[k] = parts[k] * 10 + (tz[i] - '0');
            any = true;
            ++i;
        } else if (tz[i] == ':') {
            ++k;
            ++i;
        } else {
            break;
        }
    }
    // Text left over after the digits, as in "EST5EDT", means a daylight-saving part, so the
    // result is false and offset stays untouched. For "<-03>3" the digit 3 with no sign gives
    // -10800.
    if (!any || i != tz.size()) return false;
    // POSIX counts west of UTC as positive.
    offset = -sign * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
    return true;
}

TZone ReadZone(const std::string& name)
{
    const std::string path = "/usr/share/zoneinfo/" + name;
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const size_t n = data.size();
    auto fail = [&]() -> TZone { throw Exception("Fuso horário " + name + " não encontrado no sistema"); };
    // A file that could not be opened leaves data empty and is caught by this size check too.
    if (n < 44 || data.compare(0, 4, "TZif") != 0) return fail();

    // The six counts are the last 24 bytes of the 44-byte header, hence the offset of 20.
    auto counts = [&](size_t at, int64_t c[6]) {
        for (int k = 0; k < 6; ++k) c[k] = BigEndian(p + at + 20 + 4 * k, 4);
    };
    // Size of the data after a header. Transition times and leap-second records grow with
    // timeBytes, so the same counts give a different size for each block.
    auto blockSize = [](const int64_t c[6], int timeBytes) {
        return size_t(c[3] * timeBytes + c[3] + c[4] * 6 + c[5] + c[2] * (timeBytes + 4) + c[1] + c[0]);
    };
    int64_t c[6];
    counts(0, c);
    size_t at = 44;
    int timeBytes = 4;
    if (data[4] >= '2') {
        // Skip the 32-bit block; the 64-bit one follows with its own header.
        at += blockSize(c, 4);
        if (at + 44 > n || data.compare(at, 4, "TZif") != 0) return fail();
        counts(at, c);
        at += 44;
        timeBytes = 8;
    }
    const int64_t isut = c[0], isstd = c[1], leap = c[2], timecnt = c[3], typecnt = c[4], charcnt = c[5];
    // Checks the whole block against the file size before any pointer into it is read. At least
    // one type is required because typeOffset(0) is read even without transitions.
    if (typecnt < 1 || at + blockSize(c, timeBytes) > n) return fail();
    const unsigned char* times = p + at;
    const unsigned char* idx = times + timecnt * timeBytes;
    const unsigned char* types = idx + timecnt;

    TZone zone;
    auto typeOffset = [&](int64_t t) { return int(BigEndian(types + 6 * t, 4)); };
    for (int64_t k = 0; k < timecnt; ++k) {
        const int t = idx[k];
        // The index comes from the file and must lie within the type table before typeOffset uses
        // it.
        if (t >= typecnt) return fail();
        zone.transitions.push_back(BigEndian(times + k * timeBytes, timeBytes));
        zone.offsets.push_back(typeOffset(t));
    }
    zone.before = typeOffset(0);
    zone.after = zone.offsets.empty() ? typeOffset(0) : zone.offsets.back();
    if (timeBytes == 8) {
        size_t footer = at + blockSize(c, 8);
        (void)isut;
        (void)isstd;
        (void)leap;
        (void)charcnt;
        // The footer is a text between two newlines. If it is empty or carries a rule,
        // FooterOffset returns false and the last transition's offset stays in force.
        if (footer < n && data[footer] == '\n') {
            const size_t end = data.find('\n', footer + 1);
            int offset = 0;
            if (end != std::string::npos && FooterOffset(data.substr(footer + 1, end - footer - 1), offset))
                zone.after = offset;
        }
    }
    return zone;
}

// The zone of a state; nullptr for a text that names no state.
const TZone* ZoneOrNull(const std::string& UF)
{
    static std::mutex lock;
    static std::map<std::string, TZone> cache;
    const auto& zones = ZonesOfStates();
    const auto z = zones.find(UpperCase(Trim(UF)));
    if (z == zones.end()) return nullptr;
    // The lock covers the file read as well, so two threads never parse the same zone twice. If
    // ReadZone throws, nothing is cached and the next call tries again.
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(z->second);
    if (it == cache.end()) it = cache.emplace(z->second, ReadZone(z->second)).first;
    // The pointer stays valid after the lock is released: map entries do not move when others are
    // added, and none is erased here.
    return &it->second;
}

const TZone& Zone(const std::string& UF)
{
    const TZone* zone = ZoneOrNull(UF);
    if (!zone) throw Exception("UF inválida para o fuso horário: " + UF);
    return *zone;
}

// Offset east of UTC, in seconds, of a wall-clock time of the zone: the
// offset in force at that time taken as UTC, corrected once.
int OffsetAtWallClock(const TZone& zone, int64_t wall)
{
    const int guess = zone.OffsetAtUTC(wall);
    return zone.OffsetAtUTC(wall - guess);
}

int SystemOffsetSeconds(int64_t wallSeconds)
{
    // gmtime_r only splits the number into calendar fields; mktime then reads those fields as
    // local time. The -1 in tm_isdst lets the C library decide whether daylight saving applies.
    std::tm tm{};
    const time_t asUtc = time_t(wallSeconds);
    gmtime_r(&asUtc, &tm);
    tm.tm_isdst = -1;
    const time_t utc = mktime(&tm);
    std::tm local{};
    localtime_r(&utc, &local);
    return int(local.tm_gmtoff);
}

// Minutes east of UTC of a "+hh:mm"/"-hh:mm" text; 0 when it is none.
int MinutesOfOffsetText(const std::string& text)
{
    const std::string t = Trim(text);
    if (t.size() != 6 || (t[0] != '+' && t[0] != '-') || t[3] != ':') return 0;
    const int h = StrToIntDef(t.substr(1, 2), 0), m = StrToIntDef(t.substr(4, 2), 0);
    // The sign covers hours and minutes together: "-03:30" gives -210.
    return (t[0] == '-' ? -1 : 1) * (h * 60 + m);
}

}  // namespace

TTimeZoneConf& TimeZoneConfAtual()
{
    static TTimeZoneConf conf;
    return conf;
}

int UTCOffsetMinutosUF(const std::string& UF, TDateTime dataHoraNaUF)
{
    // The division drops seconds toward zero, so an offset of -11188 seconds becomes -186 minutes.
    return OffsetAtWallClock(Zone(UF), SecondsOf(dataHoraNaUF)) / 60;
}

int UTCOffsetMinutosSistema(TDateTime dataHoraLocal) { return SystemOffsetSeconds(SecondsOf(dataHoraLocal)) / 60; }

std::string FormatarUTCOffset(int minutos)
{
    // The sign is taken from the whole value, since -30 has zero hours and must still give
    // "-00:30". Zero gives "+00:00".
    const char sign = minutos < 0 ? '-' : '+';
    const int m = std::abs(minutos);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", sign, m / 60 % 100, m % 60);
    return buf;
}

std::string GetUTCUF(const std::string& UF, TDateTime dataHora)
{
    const TTimeZoneConf& conf = TimeZoneConfAtual();
    switch (conf.ModoDeteccao) {
    // The fixed text is returned as configured, apart from trimming; its form is not checked here.
    case tzManual: return Trim(conf.TimeZoneStr);
    case tzPCN:
        if (const TZone* zone = ZoneOrNull(UF))
            return FormatarUTCOffset(OffsetAtWallClock(*zone, SecondsOf(dataHora)) / 60);
        break;
    case tzSistema: break;
    }
    return FormatarUTCOffset(UTCOffsetMinutosSistema(dataHora));
}

TDateTime AjustarDataHoraParaUF(TDateTime dataHoraLocal, const std::string& UF)
{
    // Goes through UTC: with the terminal at -3 and the state at -4, 12:00 becomes 15:00 UTC and
    // then 11:00. Because utc is a true instant, the zone is asked directly, without the
    // wall-clock correction. A moved time is rounded to whole seconds, while an unmoved one is
    // returned as it came.
    const TTimeZoneConf& conf = TimeZoneConfAtual();
    const TZone* zone = conf.ModoDeteccao == tzPCN ? ZoneOrNull(UF) : nullptr;
    if (conf.ModoDeteccao == tzSistema || (conf.ModoDeteccao == tzPCN && !zone)) return dataHoraLocal;
    const int64_t wall = SecondsOf(dataHoraLocal);
    const int64_t utc = wall - SystemOffsetSeconds(wall);
    const int offset = zone ? zone->OffsetAtUTC(utc) : MinutesOfOffsetText(conf.TimeZoneStr) * 60;
    return DateTimeOf(utc + offset);
}

std::string DataHoraComUTC(TDateTime dataHora, const std::string& UF)
{
    // Only labels the time: dataHora must already be in the zone whose offset GetUTCUF returns.
    return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", dataHora) + GetUTCUF(UF, dataHora);
}

bool UTCOffsetDoTexto(const std::string& texto, int& minutos)
{
    const std::string t = Trim(texto);
    // The zone follows the time: after "YYYY-MM-DDThh".
    const size_t hora = t.find_first_of("Tt ");
    if (hora == std::string::npos) return false;
    const size_t zona = t.find_first_of("Zz+-", hora + 1);
    if (zona == std::string::npos) return false;
    if (t[zona] == 'Z' || t[zona] == 'z') {
        if (zona + 1 != t.size()) return false;
        minutos = 0;
        return true;
    }
    std::string digitos;
    for (size_t i = zona + 1; i < t.size(); ++i) {
        // A colon is accepted only after two digits, so "-02:00" and "-0200" both give -120. On
        // failure minutos is left unchanged.
        if (t[i] == ':' && digitos.size() == 2) continue;
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        digitos += t[i];
    }
    if (digitos.size() != 2 && digitos.size() != 4) return false;
    const int h = (digitos[0] - '0') * 10 + (digitos[1] - '0');
    const int m = digitos.size() == 4 ? (digitos[2] - '0') * 10 + (digitos[3] - '0') : 0;
    if (h > 23 || m > 59) return false;
    minutos = (t[zona] == '-' ? -1 : 1) * (h * 60 + m);
    return true;
}

TDateTime DataHoraDoOffsetParaSistema(TDateTime dataHora, int offsetMinutos)
{
    const int64_t utc = SecondsOf(dataHora) - int64_t(offsetMinutos) * 60;
    const time_t instante = time_t(utc);
    std::tm local{};
    localtime_r(&instante, &local);
    // Whole seconds of difference: a fraction of the text stays as read.
    return dataHora + double(int64_t(local.tm_gmtoff) - int64_t(offsetMinutos) * 60) / 86400.0;
}

TDateTime InstanteNoSistema(TDateTime lido, const std::string& texto)
{
    int minutos = 0;
    // Zero is treated as no date and returned as it is, since shifting it would turn it into a
    // value that looks like a real time.
    if (lido == 0 || !UTCOffsetDoTexto(texto, minutos)) return lido;
    return DataHoraDoOffsetParaSistema(lido, minutos);
}
