#pragma once
// Day-count date-time as the system stores it: whole part = days since
// 1899-12-30, fraction = time of day. 0 means "empty".

#include "platform/uSysUtils.h"

#include <optional>
#include <string>

using TDateTime = double;

inline constexpr TDateTime EmptyDate = 0.0;
inline bool IsEmptyDate(TDateTime d) { return d == 0.0; }

// Raise EConvertError on an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
bool IsValidDate(int year, int month, int day);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec);

int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);
int HourOf(TDateTime dt);
int MinuteOf(TDateTime dt);
int SecondOf(TDateTime dt);
int DayOfWeek(TDateTime dt);  // 1 = Sunday ... 7 = Saturday
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
TDateTime IncDay(TDateTime dt, int days = 1);
TDateTime IncMonth(TDateTime dt, int months = 1);
TDateTime IncHour(TDateTime dt, int64_t hours = 1);
TDateTime IncMinute(TDateTime dt, int64_t minutes = 1);
TDateTime IncSecond(TDateTime dt, int64_t seconds = 1);
int64_t MinutesBetween(TDateTime a, TDateTime b);
int64_t SecondsBetween(TDateTime a, TDateTime b);
int DaysBetween(TDateTime a, TDateTime b);
int DaysInMonth(int year, int month);
TDateTime StartOfTheMonth(TDateTime dt);
TDateTime EndOfTheMonth(TDateTime dt);

// The terminal's clock. Tests may set it; server date and time always come
// from the database, never from here.
TDateTime Now();
TDateTime Date();
TDateTime Time();
void SetPlatformClock(std::optional<TDateTime> fixed);  // nullopt = real clock

// Delphi FormatDateTime specifiers: d dd ddd dddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz am/pm, "/" and ":" as the format settings' separators,
// quoted literals. "mm" after "h"/"hh" means minutes. Upper-case specifiers
// are accepted ("DD/MM/YYYY - hh:mm:ss:zzz").
std::string FormatDateTime(const std::string& format, TDateTime dt);
std::string DateToStr(TDateTime dt);      // dd/mm/yyyy
std::string TimeToStr(TDateTime dt);      // hh:nn:ss
std::string DateTimeToStr(TDateTime dt);  // dd/mm/yyyy hh:nn:ss (time left out at midnight)

// Parse with the process-wide settings (order of day, month and year from
// ShortDateFormat; a two-digit year falls within 50 years of today; "d/m"
// means the current year); raise EConvertError
// "'<text>' is not a valid date" / "... valid time" / "... valid date and time".
TDateTime StrToDate(const std::string& s);
TDateTime StrToTime(const std::string& s);
TDateTime StrToDateTime(const std::string& s);
bool TryStrToDate(const std::string& s, TDateTime& value);
bool TryStrToTime(const std::string& s, TDateTime& value);
bool TryStrToDateTime(const std::string& s, TDateTime& value);
TDateTime StrToDateDef(const std::string& s, TDateTime def);

// ISO 8601 helpers for XML and JSON ("2026-03-03T10:20:30").
std::string DateToISO8601(TDateTime dt, bool withTime = true);
// Reads "yyyy-mm-dd", optionally "Thh:nn[:ss[.zzz]]" and a zone ("Z",
// "-03:00"); the zone is accepted and not applied, so the result is the
// wall-clock time as written. Raises EConvertError.
TDateTime ISO8601ToDate(const std::string& s);
