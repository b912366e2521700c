/*
 * Formats time values as text. CurrentNtpTime reads the system clock and repacks it as seconds and
 * microseconds since 1900. The duration formatters split a millisecond count with SplitDuration
 * and print clock fields. FormatRfc1123Date prints a Core Foundation absolute time with the day
 * and month name tables.
 */
#include "services/TimeText.h"

#include <windows.h>

#include "core/StringUtil.h"

namespace {

const uint64_t kMicrosecondsFrom1601To1900 = 9435484800000000ULL;

struct DurationFields {
    int hours;
    int minutes;
    int seconds;
    int millis;
};

// Division truncates toward zero, so negative durations give negative fields.
DurationFields SplitDuration(int64_t ms) {
    DurationFields f;
    // Each field is taken modulo its unit: 90,061,001 ms gives 25 h wrapped to 1 h, then 1 min, 1
    // s and 1 ms.
    f.hours = (int)((ms / 1000 / 60 / 60) % 24);
    f.minutes = (int)((ms / 1000 / 60) % 60);
    f.seconds = (int)((ms / 1000) % 60);
    f.millis = (int)(ms % 1000);
    return f;
}

const char* DayName(int day) {
    static const char* const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // Index 1 is Monday, matching CFAbsoluteTimeGetDayOfWeek; a value outside 1 to 7 gives "Err".
    return day >= 1 && day <= 7 ? names[day - 1] : "Err";
}

const char* MonthName(int month) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? names[month - 1] : "Err";
}

}  // namespace

uint64_t CurrentNtpTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t ticks = ((uint64_t)now.dwHighDateTime << 32) | now.dwLowDateTime;
    // FILETIME counts 100 ns units since 1601, so dividing by 10 gives microseconds, and
    // subtracting the 1601-to-1900 span moves the epoch to 1900.
    uint64_t us = ticks / 10 - kMicrosecondsFrom1601To1900;
    // For example, us = 3,000,000,250 gives 3000 in the high word and 250 in the low word.
    return ((us / 1000000) << 32) | (us % 1000000);
}

std::string FormatDurationMs(int64_t ms, bool alwaysShowHours) {
    DurationFields f = SplitDuration(ms);
    // Rounds half up: 59,500 ms splits to 0 min, 59 s and 500 ms, and the carry makes 60 s, so it
    // prints "01:00".
    if (f.millis >= 500) {
        if (++f.seconds == 60) {
            f.seconds = 0;
            if (++f.minutes == 60) {
                f.minutes = 0;
                f.hours++;
            }
        }
    }
    if (f.hours == 0 && !alwaysShowHours)
        return FormatString("%02d:%02d", f.minutes, f.seconds);
    return FormatString("%02d:%02d:%02d", f.hours, f.minutes, f.seconds);
}

std::string FormatDurationMsWithMillis(int64_t ms, bool alwaysShowHours) {
    DurationFields f = SplitDuration(ms);
    if (f.hours == 0 && !alwaysShowHours)
        return FormatString("%02d:%02d %03d", f.minutes, f.seconds, f.millis);
    return FormatString("%02d:%02d:%02d %03d", f.hours, f.minutes, f.seconds, f.millis);
}

std::string FormatRfc1123Date(CFAbsoluteTime t) {
    // A null time zone gives the date in GMT, and the int casts below truncate the fractional
    // seconds, so 30.9 s prints as 30.
    CFGregorianDate date = CFAbsoluteTimeGetGregorianDate(t, nullptr);
    int day = CFAbsoluteTimeGetDayOfWeek(t, nullptr);
    std::string text = FormatString("%s, ", DayName(day));
    text += FormatString("%02d %s %04d ", (int)date.day, MonthName(date.month), (int)date.year);
    text += FormatString("%02d:%02d:%02d ", (int)date.hour, (int)date.minute, (int)date.second);
    text += "GMT";
    return text;
}
