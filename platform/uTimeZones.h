#pragma once
// Time zones of the Brazilian states and the process-wide time-zone setting
// under which fiscal documents write their date-times with a UTC offset.
//
// The setting has three modes: the terminal's own zone (the system's, the
// default), the zone of the state the document belongs to (taken from the
// system's time-zone database), or one fixed offset text such as "-03:00".
// Times handed in and out are wall-clock times (TDateTime); a time "moved to
// a state's zone" starts as the terminal's wall-clock time.

#include "platform/uDateUtils.h"

#include <string>

enum TTimeZoneModoDeteccao { tzSistema, tzPCN, tzManual };

struct TTimeZoneConf {
    TTimeZoneModoDeteccao ModoDeteccao = tzSistema;
    std::string TimeZoneStr;  // used by tzManual, "+hh:mm" or "-hh:mm"
};

// The one process-wide setting (tzSistema until someone changes it).
TTimeZoneConf& TimeZoneConfAtual();

// The UTC offset, in minutes, of the zone of a state (two letters) at the
// state's own wall-clock time; raises Exception for an unknown state or when
// the system's time-zone database lacks the zone.
int UTCOffsetMinutosUF(const std::string& UF, TDateTime dataHoraNaUF);
// The terminal's own UTC offset, in minutes, at its wall-clock time.
int UTCOffsetMinutosSistema(TDateTime dataHoraLocal);

// "-03:00" form of an offset in minutes.
std::string FormatarUTCOffset(int minutos);

// The UTC offset text for a date-time of the state UF under the process-wide
// setting: the system's offset at that time, the state's offset at that
// time (the system's for a text that names no state, such as "EX"), or the
// fixed text.
std::string GetUTCUF(const std::string& UF, TDateTime dataHora);

// The terminal's wall-clock time moved to the state's zone under the
// process-wide setting (unchanged in the system's mode).
TDateTime AjustarDataHoraParaUF(TDateTime dataHoraLocal, const std::string& UF);

// dataHora as "YYYY-MM-DDThh:mm:ss" followed by GetUTCUF (25 characters).
std::string DataHoraComUTC(TDateTime dataHora, const std::string& UF);

// The zone designator that ends a date-time text ("...T15:00:00-02:00",
// "...Z", "...+0100", "...-02"): its offset east of UTC in minutes; false
// when the text ends without one.
bool UTCOffsetDoTexto(const std::string& texto, int& minutos);

// A wall-clock time of the UTC offset given as the terminal's wall-clock
// time of the same instant.
TDateTime DataHoraDoOffsetParaSistema(TDateTime dataHora, int offsetMinutos);

// A time read from a text (as written, its zone not applied) as the
// terminal's wall-clock time of the instant the text denotes: moved from the
// text's offset to the system's zone; unchanged when the text has no zone.
TDateTime InstanteNoSistema(TDateTime lido, const std::string& texto);
