// Absolute time, Gregorian dates in GMT, and date objects.
#include "CFRuntime.h"

#include <windows.h>

#include <math.h>
#include <stdio.h>

namespace {
// Seconds from 1601-01-01 (the FILETIME epoch) to 2001-01-01.
constexpr double kSecondsFrom1601 = 12622780800.0;

// Days since 2001-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counting years from March puts the leap day at the end of the year; the year is then split
    // into 400-year eras of 146097 days.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 2001-01-01: y becomes 2000, era 5, doy 306, doe 306, and 5*146097 + 306 - 719468 - 11323
    // gives 0.
    return era * 146097 + doe - 719468 - 11323; // 11323: days from 1970-01-01 to 2001-01-01
}

void CivilFromDays(int64_t z, int64_t *y, int *m, int *d) {
    // The inverse of DaysFromCivil: z = 0 gives era 5, doe 306, yoe 0, mp 10, so day 1, month 1
    // and year 2001.
    z += 719468 + 11323;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

// Whole days and the seconds into the day, for times that fit the calendar.
bool Split(CFAbsoluteTime at, int64_t *days, double *secondsOfDay) {
    // Times beyond 1e15 seconds are refused so the day count stays well inside int64 and the
    // calendar arithmetic.
    if (!isfinite(at) || fabs(at) > 1e15) return false;
    // floor rather than truncation keeps the seconds of the day non-negative: -1 gives day -1 and
    // 86399 seconds.
    double whole = floor(at / 86400.0);
    *days = static_cast<int64_t>(whole);
    *secondsOfDay = at - whole * 86400.0;
    if (*secondsOfDay < 0) *secondsOfDay = 0;
    // The clamps absorb rounding, keeping seconds in [0, 86400) so the hour never reaches 24.
    if (*secondsOfDay >= 86400.0) *secondsOfDay = nextafter(86400.0, 0.0);
    return true;
}
} // namespace

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // FILETIME counts 100 ns ticks since 1601; whole seconds and the fraction are converted apart
    // so the large tick count does not cost sub-second precision.
    uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<double>(ticks / 10000000) - kSecondsFrom1601 + static_cast<double>(ticks % 10000000) / 1e7;
}

CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz) {
    CFGregorianDate date = {2001, 1, 1, 0, 0, 0.0};
    int64_t days;
    double seconds;
    // Times that cannot be split give the 2001-01-01 00:00:00 default.
    if (!Split(at, &days, &seconds)) return date;
    int64_t year;
    int month, day;
    CivilFromDays(days, &year, &month, &day);
    int whole = static_cast<int>(seconds);
    date.year = static_cast<SInt32>(year);
    date.month = static_cast<SInt8>(month);
    date.day = static_cast<SInt8>(day);
    date.hour = static_cast<SInt8>(whole / 3600);
    date.minute = static_cast<SInt8>(whole / 60 % 60);
    // Subtracting whole minutes keeps the fraction: 3723.5 seconds give hour 1, minute 2 and
    // second 3.5.
    date.second = seconds - (whole / 60) * 60.0;
    return date;
}

CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate gdate, CFTimeZoneRef tz) {
    // Months outside 1 to 12 carry into the year, as days and times carry into their neighbours.
    int64_t month = gdate.month - 1;
    // Month 14 becomes year + 1 and month 2; month 0 becomes year - 1 and month 12.
    int64_t year = gdate.year + (month >= 0 ? month / 12 : (month - 11) / 12);
    month = ((month % 12) + 12) % 12 + 1;
    // The day is added as an offset rather than checked, so day 0 is the last day of the month
    // before.
    int64_t days = DaysFromCivil(year, month, 1) + gdate.day - 1;
    return static_cast<double>(days) * 86400.0 + gdate.hour * 3600.0 + gdate.minute * 60.0 + gdate.second;
}

SInt32 CFAbsoluteTimeGetDayOfWeek(CFAbsoluteTime at, CFTimeZoneRef tz) {
    int64_t days;
    double seconds;
    // Times that cannot be split give 0, outside the 1 to 7 range of valid days.
    if (!Split(at, &days, &seconds)) return 0;
    // 2001-01-01 was a Monday.
    return static_cast<SInt32>(((days % 7) + 7) % 7 + 1);
}

struct __CFDate {
    CFRuntimeBase base;
    CFAbsoluteTime time;
};

static Boolean DateEqual(CFTypeRef cf1, CFTypeRef cf2) {
    return static_cast<CFDateRef>(cf1)->time == static_cast<CFDateRef>(cf2)->time;
}

static CFHashCode DateHash(CFTypeRef cf) {
    double t = static_cast<CFDateRef>(cf)->time;
    // The hash is the whole seconds, so times within the same second collide; non-finite or
    // out-of-range times hash as 0 so the conversion to int64 stays defined.
    return static_cast<CFHashCode>(static_cast<int64_t>(isfinite(t) && fabs(t) < 9e18 ? t : 0));
}

// 2001-01-01 00:00:00 +0000
static CFStringRef DateCopyDescription(CFTypeRef cf) {
    CFGregorianDate g = CFAbsoluteTimeGetGregorianDate(static_cast<CFDateRef>(cf)->time, nullptr);
    char text[64];
    // The seconds are truncated, and the text always says +0000 because the date is computed in
    // GMT.
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d +0000", static_cast<int>(g.year), g.month, g.day, g.hour,
             g.minute, static_cast<int>(g.second));
    return CFRuntimeCreateStringFromUtf8(text);
}

const CFRuntimeClass kCFDateClass = {"CFDate", nullptr, DateEqual, DateHash, DateCopyDescription};

CFTypeID CFDateGetTypeID(void) { return kCFRuntimeIDDate; }

CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at) {
    auto *d = static_cast<__CFDate *>(CFRuntimeCreateInstance(kCFRuntimeIDDate, sizeof(__CFDate)));
    if (d) d->time = at;
    return d;
}

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate) {
    return CFRuntimeIsType(theDate, kCFRuntimeIDDate) ? theDate->time : 0;
}
