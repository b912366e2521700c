// Time texts: the current time on the 1900 epoch, duration texts in hours,
// minutes and seconds, and the RFC 1123 date text of the HTTP Date header.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#include <string>

// Whole seconds since 1900-01-01 00:00:00 UTC in the high 32 bits, the
// microseconds of that second (0 to 999999) in the low 32 bits.
uint64_t CurrentNtpTime();

// "MM:SS", or "HH:MM:SS" when the hours are not 0 or alwaysShowHours is set;
// rounded to the nearest second (half up). Hours wrap at 24 before rounding.
// kept: no caller in this program
std::string FormatDurationMs(int64_t ms, bool alwaysShowHours);
// The same fields unrounded, followed by " mmm" milliseconds.
// kept: no caller in this program
std::string FormatDurationMsWithMillis(int64_t ms, bool alwaysShowHours);

// "Mon, 05 Jan 2015 10:20:30 GMT" for seconds since 2001-01-01 00:00:00 GMT.
std::string FormatRfc1123Date(CFAbsoluteTime t);
