/*
 * Tries the null case first, then the caller's format, then the field type's default, and falls
 * back to the value's plain text when a conversion raises EConvertError.
 */
#include "platform/db/uDisplayText.h"

#include "platform/uDateUtils.h"
#include "platform/uSysUtils.h"

std::string DisplayText(const Variant& value, TFieldType type, const std::string& displayFormat)
{
    if (value.IsNull()) return "";
    // The value's own kind counts too, so a date-time under ftUnknown still takes a date format.
    const bool moment = IsDateFieldType(type) || value.kind() == Variant::vkDateTime;
    try {
        if (!displayFormat.empty()) {
            if (moment) return FormatDateTime(displayFormat, value.AsDateTime());
            // Text in a text column skips FormatFloat; a string held under ftFloat goes on and is
            // read as a number.
            if (value.kind() == Variant::vkString && IsTextFieldType(type)) return value.AsString();
            return FormatFloat(displayFormat, value.AsDouble());
        }
        switch (type) {
        case ftDate: return DateToStr(value.AsDateTime());
        case ftTime: return TimeToStr(value.AsDateTime());
        case ftDateTime:
        case ftTimeStamp: return DateTimeToStr(value.AsDateTime());
        default: return value.AsString();
        }
    } catch (const EConvertError&) {
        return value.AsString();
    }
}
