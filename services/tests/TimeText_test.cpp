/*
 * Checks the time formatting helpers: durations in milliseconds as clock text, CFAbsoluteTime
 * values as RFC 1123 dates in GMT, and the current NTP time against the system clock. Each table
 * row is a worked example, with rounding, day wrap and negative inputs.
 */
#include "services/TimeText.h"

#include <gtest/gtest.h>

#include <time.h>

namespace {

struct DurationCase {
    int64_t ms;
    bool alwaysShowHours;
    const char* text;
};

TEST(TimeText, FormatDurationMsRoundsToTheSecond) {
    // Rounding happens after the day wrap: 86399600 ms stays below a day and rounds to 86400 s,
    // which gives "24:00:00". A negative value carries its sign into each field, as in "-1:-1".
    const DurationCase cases[] = {
        {0, false, "00:00"},           {0, true, "00:00:00"},        {499, false, "00:00"},
        {500, false, "00:01"},         {59500, false, "01:00"},      {61001, false, "01:01"},
        {3599500, false, "01:00:00"},  {3661001, false, "01:01:01"}, {86399600, true, "24:00:00"},
        {86400000, false, "00:00"},  // whole days wrap
        {90000000, false, "01:00:00"}, {-61000, false, "-1:-1"},
    };
    for (const DurationCase& c : cases)
        EXPECT_EQ(FormatDurationMs(c.ms, c.alwaysShowHours), c.text) << c.ms;
}

TEST(TimeText, FormatDurationMsWithMillis) {
    const DurationCase cases[] = {
        {0, false, "00:00 000"},      {0, true, "00:00:00 000"},        {999, false, "00:00 999"},
        {61001, false, "01:01 001"},  {3661001, false, "01:01:01 001"}, {59999, true, "00:00:59 999"},
        {-1500, false, "00:-1 -500"},
    };
    for (const DurationCase& c : cases)
        EXPECT_EQ(FormatDurationMsWithMillis(c.ms, c.alwaysShowHours), c.text) << c.ms;
}

TEST(TimeText, FormatRfc1123Date) {
    struct {
        // Seconds from the CoreFoundation reference date of 1 January 2001 GMT.
        CFAbsoluteTime t;
        const char* text;
    } cases[] = {
        {0, "Mon, 01 Jan 2001 00:00:00 GMT"},
        {442146030.9, "Mon, 05 Jan 2015 10:20:30 GMT"},
        {730943999.0, "Thu, 29 Feb 2024 23:59:59 GMT"},
        {-31665600.0, "Fri, 31 Dec 1999 12:00:00 GMT"},
        {1169176448.0, "Tue, 19 Jan 2038 03:14:08 GMT"},
        {-0.25, "Sun, 31 Dec 2000 23:59:59 GMT"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FormatRfc1123Date(c.t), c.text) << c.t;
}

TEST(TimeText, CurrentNtpTimeFollowsTheSystemClock) {
    const uint64_t kSecondsFrom1900To1970 = 2208988800ULL;
    // time() is read before and after the call, and the one-second tolerance below allows for a
    // tick between reads.
    uint64_t before = (uint64_t)time(nullptr) + kSecondsFrom1900To1970;
    uint64_t ntp = CurrentNtpTime();
    uint64_t after = (uint64_t)time(nullptr) + kSecondsFrom1900To1970;
    uint64_t whole = ntp >> 32;  // the NTP time's whole seconds
    // The low word is checked as a count of microseconds, below one million.
    uint32_t micros = (uint32_t)ntp;
    EXPECT_GE(whole + 1, before);
    EXPECT_LE(whole, after + 1);
    EXPECT_LT(micros, 1000000u);
}

}  // namespace
