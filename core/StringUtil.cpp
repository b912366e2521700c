/*
 * Provides text helpers on narrow strings that use int32_t positions, clamp out-of-range arguments
 * instead of failing, and give -1 where nothing is found. Case folding and the white space and
 * digit tests are ASCII only and ignore the C locale, so bytes of multibyte text pass through
 * unchanged. Formatting goes through GrowingFormatV with vsnprintf, and splitting is paired with
 * joining. The rest covers UTF-8 letter and word search, bracket matching, random hex text and
 * command-line quoting; the only shared state is the flag that seeds rand once.
 */
#include "core/StringUtil.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/GrowingFormat.h"
#include "core/ReplaceAll.h"

namespace {

// Growth limits: the most that vsnprintf can ask for (its result is an int),
// and the size at which a formatter that keeps failing (an encoding error) is
// given up.
constexpr size_t kMaxFormatBuffer = size_t(INT_MAX) + 1;
constexpr size_t kMaxFailingFormatBuffer = 1u * 1024 * 1024;

// The six characters the C locale counts as white space, tested without the locale.
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

int32_t Length(const std::string& text) { return int32_t(text.size()); }

int32_t FindResult(size_t pos) { return pos == std::string::npos ? -1 : int32_t(pos); }

// Surrounding white space and one minus sign are allowed, never a plus, and at least one digit is
// needed: " -12 " passes, while "-", "" and "+5" fail.
bool IsIntegerText(const std::string& text, bool allowSign) {
    size_t i = 0, n = text.size();
    while (i < n && IsSpace((unsigned char)text[i]))
        i++;
    if (allowSign && i < n && text[i] == '-')
        i++;
    size_t digits = i;
    while (i < n && IsDigit((unsigned char)text[i]))
        i++;
    if (i == digits)
        return false;
    while (i < n && IsSpace((unsigned char)text[i]))
        i++;
    return i == n;
}

bool g_randomSeeded = false;

}  // namespace

std::string FormatStringV(const char* format, va_list args) {
    if (!format)
        return std::string();
    // The first try has 256 characters; vsnprintf reports the full length, so a longer text
    // usually needs one more pass sized to fit it.
    return GrowingFormatV<char>(vsnprintf, format, args, 256, kMaxFormatBuffer, kMaxFailingFormatBuffer);
}

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

std::string StringAppendingFormat(const std::string& base, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string result = base + FormatStringV(format, args);
    va_end(args);
    return result;
}

std::string ByteSizeText(int64_t bytes) {
    static const char kUnits[] = {' ', 'K', 'M', 'G', 'T', 'P', 'E', 'Z', 'Y'};
    // Divides by 1024 while the value is at least 1000, so 1000 bytes print "0.98 KB" and 1536
    // bytes "1.50 KB".
    double value = double(bytes);
    int index = 0;
    while (index < 9 && value >= 1000.0) {
        value /= 1024.0;
        index++;
    }
    // The loop stops at index 9 at the latest; no 64-bit count gets there.
    char unit = index < 9 ? kUnits[index] : 'Y';
    // Plain bytes use a space as unit letter, so 512 gives "512  B" with two spaces.
    if (index == 0)
        return FormatString("%.0lf %cB", value, unit);
    // 150000 bytes reach 146.48 and print "146.5 KB".
    if (value >= 100.0)
        return FormatString("%.1lf %cB", value, unit);
    return FormatString("%.2lf %cB", value, unit);
}

void StringToUpper(std::string& text) {
    for (char& c : text)
        c = UpperAscii(c);
}

void StringToLower(std::string& text) {
    for (char& c : text)
        c = LowerAscii(c);
}

bool StringEqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

bool StringHasPrefix(const std::string& text, const std::string& prefix, bool caseSensitive) {
    // A text shorter than the prefix comes back whole and then fails the compare; an empty prefix
    // always matches.
    std::string left = StringLeft(text, Length(prefix));
    return caseSensitive ? left == prefix : StringEqualsNoCase(left, prefix);
}

bool StringHasSuffix(const std::string& text, const std::string& suffix, bool caseSensitive) {
    std::string right = StringRight(text, Length(suffix));
    return caseSensitive ? right == suffix : StringEqualsNoCase(right, suffix);
}

std::string StringLeft(const std::string& text, int32_t count) {
    if (count <= 0)
        return std::string();
    if (count >= Length(text))
        return text;
    return text.substr(0, size_t(count));
}

std::string StringRight(const std::string& text, int32_t count) {
    if (count <= 0)
        return std::string();
    if (count >= Length(text))
        return text;
    return text.substr(text.size() - size_t(count));
}

std::string StringMid(const std::string& text, int32_t position, int32_t length) {
    if (position < 0)
        position = 0;
    if (position >= Length(text) || length <= 0)
        return std::string();
    // substr clamps an over-long length, so "hello" from 3 with length 10 gives "lo".
    return text.substr(size_t(position), size_t(length));
}

int32_t StringErase(std::string& text, int32_t position, int32_t count) {
    if (position < 0)
        position = 0;
    // Nothing erased gives 0 rather than the length; otherwise the result is the new length.
    if (count <= 0 || position >= Length(text))
        return 0;
    text.erase(size_t(position), size_t(count));
    return Length(text);
}

int32_t StringInsertCString(std::string& text, int32_t position, const char* insertion) {
    if (!insertion)
        return Length(text);
    return StringInsert(text, position, std::string(insertion));
}

int32_t StringInsert(std::string& text, int32_t position, const std::string& insertion) {
    if (insertion.empty())
        return Length(text);
    if (position < 0)
        position = 0;
    if (position >= Length(text))
        text.append(insertion);
    else
        text.insert(size_t(position), insertion);
    return Length(text);
}

void StringClear(std::string& text) { text.clear(); }

bool StringIsEmpty(const std::string& text) { return text.empty(); }

std::string& StringTrimLeft(std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsSpace((unsigned char)text[i]))
        i++;
    text.erase(0, i);
    return text;
}

std::string& StringTrimRight(std::string& text) {
    size_t n = text.size();
    while (n > 0 && IsSpace((unsigned char)text[n - 1]))
        n--;
    text.resize(n);
    return text;
}

std::string& StringTrim(std::string& text) {
    StringTrimLeft(text);
    return StringTrimRight(text);
}

void StripTrailingNewlines(std::string& text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
}

int32_t StringFind(const std::string& text, const std::string& needle) { return StringFindFrom(text, needle, 0); }

int32_t StringFindFrom(const std::string& text, const std::string& needle, int32_t start) {
    // An empty needle is not found here, although std::string::find would match it at the start.
    if (needle.empty())
        return -1;
    if (start < 0)
        start = 0;
    return FindResult(text.find(needle, size_t(start)));
}

int32_t StringFindCString(const std::string& text, const char* needle) {
    return StringFindCStringFrom(text, needle, 0);
}

int32_t StringFindCStringFrom(const std::string& text, const char* needle, int32_t start) {
    if (!needle)
        return -1;
    if (start < 0)
        start = 0;
    return FindResult(text.find(needle, size_t(start)));
}

int32_t StringReplaceChar(std::string& text, char target, char replacement) {
    int32_t count = 0;
    for (char& c : text) {
        if (c == target) {
            c = replacement;
            count++;
        }
    }
    return count;
}

int32_t StringReplaceAll(std::string& text, const std::string& target, const std::string& replacement) {
    // Scanning resumes after the inserted text, so replacing "a" by "aa" in "aaa" gives "aaaaaa"
    // and 3.
    return ReplaceAll(text, target, replacement);
}

int32_t FindMatchingBracket(const std::string& text, char opening, char closing, int32_t start) {
    if (start < 0)
        start = 0;
    // The start lies just after an opening bracket that depth 1 already counts: in "(a(b)c)" from
    // 1, the inner pair raises and lowers depth, and 6 is returned.
    int depth = 1;
    for (size_t i = size_t(start); i < text.size(); i++) {
        if (text[i] == opening) {
            depth++;
        } else if (text[i] == closing) {
            if (depth == 1)
                return int32_t(i);
            depth--;
        }
    }
    return -1;
}

int32_t Utf8LetterLength(const char* p) {
    if (!p)
        return -1;
    unsigned char lead = (unsigned char)p[0];
    if (lead == 0)
        return -1;
    if (lead < 0x80)
        return IsAsciiLetter(lead) ? 1 : -1;
    unsigned char next = (unsigned char)p[1];
    if (next == 0)
        return -1;
    // C3 80..BF covers U+00C0..U+00FF, minus U+00D7 and U+00F7, the multiplication and division
    // signs.
    if (lead == 0xC3 && next >= 0x80 && next <= 0xBF && next != 0x97 && next != 0xB7)
        return 2;
    // C4..C9 with any continuation byte covers U+0100..U+027F, and CA 80..AF below ends the range
    // at U+02AF.
    if (lead >= 0xC4 && lead <= 0xC9 && next >= 0x80 && next <= 0xBF)
        return 2;
    if (lead == 0xCA && next >= 0x80 && next <= 0xAF)
        return 2;
    return -1;
}

int32_t FindWordUtf8(const char* text, const char* word) {
    if (!text || !word)
        return -1;
    // Candidates are position 0 and each place after a run of digits, a run of letters or one
    // other byte, plus spaces. Only the text is lowered, so the word must be lower case, and it
    // may be the start of a longer word: "cat" is found at 0 in "Category".
    size_t candidate = 0;
    for (;;) {
        size_t i = 0;
        while (word[i] && text[candidate + i] && LowerAscii(text[candidate + i]) == word[i])
            i++;
        if (word[i] == 0)
            return int32_t(candidate);

        const char* p = text + candidate;
        if (*p == 0)
            return -1;
        // In "12 Apples" with "app", candidate 0 fails, "12" and the space are skipped, and 3 is
        // returned.
        if (IsDigit((unsigned char)*p)) {
            while (IsDigit((unsigned char)*p))
                p++;
        } else if (Utf8LetterLength(p) > 0) {
            int32_t len;
            while ((len = Utf8LetterLength(p)) > 0)
                p += len;
        } else {
            // Any other byte, such as '-', is skipped alone, so the word right after it is still a
            // candidate.
            p++;
        }
        while (*p == ' ')
            p++;
        if (*p == 0)
            return -1;
        candidate = size_t(p - text);
    }
}

int32_t StringSplit(const std::string& text, const std::string& separator, std::vector<std::string>& pieces) {
    pieces.clear();
    // Empty pieces are dropped, so "a,,b," split on "," gives "a" and "b", and an empty text gives
    // no pieces.
    if (separator.empty()) {
        // An empty separator would match everywhere without consuming text.
        if (!text.empty())
            pieces.push_back(text);
        return int32_t(pieces.size());
    }
    size_t begin = 0;
    size_t found;
    while ((found = text.find(separator, begin)) != std::string::npos) {
        if (found > begin)
            pieces.push_back(text.substr(begin, found - begin));
        begin = found + separator.size();
    }
    if (begin < text.size())
        pieces.push_back(text.substr(begin));
    return int32_t(pieces.size());
}

std::vector<std::string> StringSplitLimit(const std::string& text, const std::string& separator, int32_t maxPieces) {
    std::vector<std::string> pieces;
    StringSplitLimitInto(text, separator, maxPieces, pieces);
    return pieces;
}

int32_t StringSplitLimitInto(const std::string& text, const std::string& separator, int32_t maxPieces,
                             std::vector<std::string>& pieces) {
    // Unlike StringSplit, this keeps empty pieces; a maxPieces above 0 caps the count, with the
    // last piece holding the rest: "a,b,c" on "," with 2 gives "a" and "b,c".
    pieces.clear();
    std::vector<size_t> matches;
    if (!separator.empty()) {
        for (size_t found = text.find(separator); found != std::string::npos;
             found = text.find(separator, found + separator.size())) {
            matches.push_back(found);
        }
    }
    // An empty separator or no match gives one piece, the whole text, even when that text is
    // empty.
    if (matches.empty()) {
        pieces.push_back(text);
        return 1;
    }
    size_t count = matches.size() + 1;
    if (maxPieces > 0 && matches.size() >= size_t(maxPieces))
        count = size_t(maxPieces);
    if (count == 1) {
        pieces.push_back(text);
        return 1;
    }
    pieces.push_back(text.substr(0, matches[0]));
    for (size_t i = 1; i + 1 < count; i++) {
        size_t begin = matches[i - 1] + separator.size();
        pieces.push_back(text.substr(begin, matches[i] - begin));
    }
    // The last piece starts after match count - 2, so matches past the cap stay inside it.
    pieces.push_back(text.substr(matches[count - 2] + separator.size()));
    return int32_t(pieces.size());
}

std::string StringJoin(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    StringJoinInto(items, separator, out);
    return out;
}

void StringJoinInto(const std::vector<std::string>& items, const std::string& separator, std::string& out) {
    out.clear();
    if (items.empty())
        return;
    for (const std::string& item : items) {
        // A separator follows each item and the last one is cut after the loop: "a" and "b" with
        // "," build "a,b," and then "a,b".
        out += item;
        out += separator;
    }
    if (!out.empty())
        StringErase(out, Length(out) - Length(separator), Length(separator));
}

bool StringIsInteger(const std::string& text) { return IsIntegerText(text, true); }

bool StringIsUnsignedInteger(const std::string& text) { return IsIntegerText(text, false); }

void RandomHexText(std::string& out) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (!g_randomSeeded) {
        srand((unsigned)time(nullptr));
        g_randomSeeded = true;
    }
    // Five groups of 8, 4, 4, 4 and 12 uppercase hex digits joined by '-', 36 characters in all.
    static const int kGroups[] = {8, 4, 4, 4, 12};
    out.clear();
    for (int g = 0; g < 5; g++) {
        for (int i = 0; i < kGroups[g]; i++)
            out += kDigits[rand() % 16];
        if (g < 4)
            out += '-';
    }
}

std::string QuoteCommandLineArgument(const std::string& argument) {
    // Quotes every argument, even one without spaces; backslashes are doubled only where they
    // precede a quote, as the Microsoft C runtime parses command lines.
    std::string out = "\"";
    // The length of the current run of backslashes, written out once the next character shows
    // whether a quote follows.
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        if (c == '"') {
            // Backslashes before a quote are doubled, and the quote escaped.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // Backslashes before the closing quote are doubled so it stays a quote.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}
