#pragma once
// The text a grid cell or a search list shows for a field's value, in one
// place so that every list of the program formats alike.

#include "platform/db/uFieldTypes.h"
#include "platform/uVariant.h"

#include <string>

// Nulls are empty. With a display format, numbers go through FormatFloat
// ("###,###,##0.00") and dates and times through FormatDateTime ("hh:mm");
// without one, dates, times and moments show as the field type says and
// everything else as its text. A value the format does not apply to shows
// as its text.
std::string DisplayText(const Variant& value, TFieldType type, const std::string& displayFormat);
