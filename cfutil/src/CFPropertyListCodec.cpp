/*
 * Converts the text forms of property-list <data> and <date> to and from their values: base64 to
 * and from bytes, and ISO 8601 timestamps to and from seconds since 2001-01-01 00:00:00 GMT. Dates
 * pass through a count of days from 1970, made by DaysFromCivil, undone by CivilFromDays and
 * shifted by kDaysTo2001. FormatIsoDate refuses any year that four digits cannot hold, so whatever
 * it writes, ParseIsoDate reads back. Base64Encode and FormatIsoDate append to out, while
 * Base64Decode clears it first; no state is kept between calls.
 */
#include "CFPropertyListCodec.h"

#include <math.h>
#include <stdio.h>

namespace plist {

static const char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void Base64Encode(const uint8_t *bytes, size_t length, int indent, std::string &out) {
    const size_t kLineChars = 76;
    size_t column = 0;
    // Each three bytes become four characters, and a short last group is padded with '=', so "Ma"
    // gives "TWE=".
    for (size_t i = 0; i < length; i += 3) {
        uint32_t group = (uint32_t)bytes[i] << 16;
        size_t n = length - i < 3 ? length - i : 3;
        if (n > 1) group |= (uint32_t)bytes[i + 1] << 8;
        if (n > 2) group |= bytes[i + 2];
        if (column == 0) out.append((size_t)indent, '\t');
        out += kBase64Chars[(group >> 18) & 63];
        out += kBase64Chars[(group >> 12) & 63];
        out += n > 1 ? kBase64Chars[(group >> 6) & 63] : '=';
        out += n > 2 ? kBase64Chars[group & 63] : '=';
        column += 4;
        // Nineteen groups fill a 76-character line, and the next group starts a new line with its
        // indent.
        if (column >= kLineChars) {
            out += '\n';
            column = 0;
        }
    }
    // Ends a partial last line; empty input appends nothing at all.
    if (column != 0) out += '\n';
}

static int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

static bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool Base64Decode(const char *text, size_t length, std::string &out) {
    out.clear();
    out.reserve(length / 4 * 3 + 3);
    uint32_t group = 0;
    int inGroup = 0; // characters of the current four-character group
    int padding = 0; // '=' seen so far; nothing but white space and '=' may follow the first
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (IsXmlSpace(c)) continue;
        if (c == '=') {
            padding++;
            continue;
        }
        int v = Base64Value(c);
        // A data character after any '=' is refused, so "QQ=A" fails.
        if (v < 0 || padding > 0) return false;
        group = (group << 6) | (uint32_t)v;
        if (++inGroup == 4) {
            out += (char)(group >> 16);
            out += (char)(group >> 8);
            out += (char)group;
            group = 0;
            inGroup = 0;
        }
    }
    // Two leftover characters carry 12 bits, one byte; three carry 18 bits, two bytes; one carries
    // only 6 bits and is refused. For "QQ==", group = 16·64 + 16 = 1040, and 1040 >> 4 = 65, the
    // byte 'A'.
    switch (inGroup) {
    case 0: return padding == 0;
    case 2:
        if (padding != 0 && padding != 2) return false;
        out += (char)(group >> 4);
        return true;
    case 3:
        if (padding != 0 && padding != 1) return false;
        out += (char)(group >> 10);
        out += (char)(group >> 2);
        return true;
    default: return false;
    }
}

// Days from 1970-01-01 to the given proleptic Gregorian date (negative before it).
static int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Counting years from March puts February 29 at the end of the year, so doy needs no leap
    // test.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 day 0: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080,
    // and 4·146097 + 135080 = 719468.
    return era * 146097 + doe - 719468;
}

static void CivilFromDays(int64_t z, int64_t &y, int &m, int &d) {
    z += 719468;
    // Floor division keeps era right for days before 0000-03-01.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = (int)(doy - (153 * mp + 2) / 5 + 1);
    m = (int)(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

static const int64_t kDaysTo2001 = 11323; // 1970-01-01 to 2001-01-01

static bool ReadDigits(const char *&p, const char *end, int count, int &value) {
    value = 0;
    for (int i = 0; i < count; i++, p++) {
        if (p >= end || *p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
    }
    return true;
}

static bool Expect(const char *&p, const char *end, char c) {
    if (p >= end || *p != c) return false;
    p++;
    return true;
}

bool ParseIsoDate(const char *text, size_t length, double &absoluteTime) {
    const char *p = text, *end = text + length;
    while (p < end && IsXmlSpace(*p)) p++;
    while (end > p && IsXmlSpace(end[-1])) end--;
    int year, month, day, hour, minute, second;
    if (!ReadDigits(p, end, 4, year) || !Expect(p, end, '-') || !ReadDigits(p, end, 2, month) || !Expect(p, end, '-') ||
        !ReadDigits(p, end, 2, day) || !Expect(p, end, 'T') || !ReadDigits(p, end, 2, hour) || !Expect(p, end, ':') ||
        !ReadDigits(p, end, 2, minute) || !Expect(p, end, ':') || !ReadDigits(p, end, 2, second) ||
        !Expect(p, end, 'Z') || p != end)
        return false;
    // February allows 29 here; the leap test below refuses it in other years, such as 1900, while
    // 2000 passes.
    static const int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || hour > 23 || minute > 59 || second > 59)
        return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    int64_t days = DaysFromCivil(year, month, day) - kDaysTo2001;
    // For example, 2001-01-01T00:00:01Z gives days 0 and 1 second.
    absoluteTime = (double)(days * 86400 + hour * 3600 + minute * 60 + second);
    return true;
}

bool FormatIsoDate(double absoluteTime, std::string &out) {
    if (isnan(absoluteTime)) return false;
    // floor rounds toward minus infinity, so -0.5 becomes -1, which is written as
    // 2000-12-31T23:59:59Z.
    double whole = floor(absoluteTime);
    // Years 0 to 9999, every year four digits can hold, lie well within +-3.2e11 seconds of 2001.
    const double kLow = (double)((DaysFromCivil(0, 1, 1) - kDaysTo2001) * 86400);
    const double kHigh = (double)((DaysFromCivil(10000, 1, 1) - kDaysTo2001) * 86400);
    // Written as a negated test, this also refuses infinities. kHigh is exclusive, so the year
    // 10000 is out.
    if (!(whole >= kLow && whole < kHigh)) return false;
    int64_t seconds = (int64_t)whole;
    // Floor division keeps rest in 0 to 86399: seconds = -1 gives days = -1 and rest = 86399.
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t rest = seconds - days * 86400;
    int64_t y;
    int m, d;
    CivilFromDays(days + kDaysTo2001, y, m, d);
    char buf[32];
    snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", (int)y, m, d, (int)(rest / 3600), (int)(rest / 60 % 60),
             (int)(rest % 60));
    out += buf;
    return true;
}

} // namespace plist
