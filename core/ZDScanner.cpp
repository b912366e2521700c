/*
 * Keeps a private mutable copy of a CF string and a scan location, and reads decimal and
 * hexadecimal numbers, exact texts and runs of set members starting at that location.
 * ZDScannerCreate makes the copy, and the constructor sets the whitespace skip set and a flag of
 * 1. Every scan reads units through CharacterAt, which yields 0 past the end, and most scans store
 * where they stopped in scanLocation even when they fail. Number scans skip only U+0020 spaces
 * themselves, while text scans pass over members of charactersToBeSkipped. All scans share one
 * location, so each starts where the previous one stopped.
 */
#include "core/ZDScanner.h"

#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "core/ZDString.h"
#include "core/ZDZone.h"

namespace {

bool IsDigit(UniChar c) { return c >= '0' && c <= '9'; }

// Gives 0 to 15 for a hexadecimal digit and -1 for anything else; ScanHexInt tests the result
// against 0 to treat '0' apart from the other digits.
int HexDigit(UniChar c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A new string of units [begin, end) of the scanner's text.
CFStringRef CreateSubstring(CFStringRef string, unsigned int begin, unsigned int end) {
    // The range length is end - begin, so callers pass begin <= end; the returned string is new
    // and owned by the caller.
    return CFStringCreateWithSubstring(kCFAllocatorDefault, string, CFRangeMake(CFIndex(begin), CFIndex(end - begin)));
}

}  // namespace

// Returns nullptr for a null string, for an object the unchecked copy refuses, when the copy
// fails, or when the scanner cannot be allocated. The scanner never reads the caller's string, so
// later changes to it do not affect scanning.
ZDScanner* ZDScannerCreate(CFStringRef string) {
    if (!string)
        return nullptr;
    CFRef<CFMutableStringRef> copy(ZDStringCreateMutableCopyUnchecked(string));
    if (!copy)
        return nullptr;
    return new (std::nothrow) ZDScanner(std::move(copy));
}

// The skip set is retained from the predefined whitespace set, the flag starts at 1, and
// associatedObject starts empty.
ZDScanner::ZDScanner(CFRef<CFMutableStringRef> copy)
    : string(std::move(copy)),
      scanLocation(0),
      charactersToBeSkipped(CFRef<CFCharacterSetRef>::Retain(CFCharacterSetGetPredefined(kCFCharacterSetWhitespace))),
      flag(1) {}

ZDScanner::~ZDScanner() = default;

CFStringRef ZDScanner::GetString() const { return string; }

unsigned int ZDScanner::GetScanLocation() const { return scanLocation; }

// The location is not clamped: a value past the end makes IsAtEnd report 1 and leaves every scan
// with nothing to read.
void ZDScanner::SetScanLocation(unsigned int location) { scanLocation = location; }

int ZDScanner::IsAtEnd() const { return scanLocation >= Length() ? 1 : 0; }

CFCharacterSetRef ZDScanner::GetCharactersToBeSkipped() const { return charactersToBeSkipped; }

void ZDScanner::SetCharactersToBeSkipped(CFCharacterSetRef set) {
    // A null set is ignored, so the previous set stays in force.
    if (set)
        charactersToBeSkipped = CFRef<CFCharacterSetRef>::Retain(set);
}

CFTypeRef ZDScanner::GetAssociatedObject() const { return associatedObject; }

void ZDScanner::SetAssociatedObject(CFTypeRef object) { associatedObject = CFRef<CFTypeRef>::Retain(object); }

int ZDScanner::GetFlag() const { return flag; }

// Any nonzero value is stored as 1, so passing 5 and later reading the flag gives 1.
void ZDScanner::SetFlag(int value) { flag = value != 0 ? 1 : 0; }

unsigned int ZDScanner::Length() const { return ZDStringGetLength(string); }

// Past the end this gives 0, which the scan loops treat like any other non-digit.
UniChar ZDScanner::CharacterAt(unsigned int index) const { return ZDStringGetCharacterAtIndex(string, index); }

bool ZDScanner::IsSkipped(UniChar c) const {
    // Tolerates a null set, in which case nothing is skipped.
    return charactersToBeSkipped && CFCharacterSetIsCharacterMember(charactersToBeSkipped, c);
}

// Digits are gathered in unsigned arithmetic, which wraps on a long run
// instead of overflowing a signed value.
template <typename T>
int ZDScanner::ScanSigned(T* value) {
    using U = std::make_unsigned_t<T>;
    if (!value)
        return 0;
    // Trace of "  -42x": two spaces are passed, '-' sets negative, 4 and 2 accumulate 42, and 'x'
    // ends the loop with pos 5, so the value is -42 and the next scan starts at the x.
    unsigned int pos = scanLocation, length = Length();
    bool negative = false, inNumber = false, digits = false;
    U accumulated = 0;
    while (pos < length) {
        UniChar c = CharacterAt(pos);
        if (!inNumber) {
            if (c == ' ') {
                pos++;
                continue;
            }
            // Once '-' is read the number has begun, so a following non-digit ends the scan.
            if (c == '-') {
                negative = true;
                inNumber = true;
                pos++;
                continue;
            }
            if (!IsDigit(c))
                break;
            inNumber = true;
        }
        if (!IsDigit(c))
            break;
        // For int, "4294967296" accumulates to 2^32, which wraps to 0 in 32-bit unsigned
        // arithmetic and is stored as 0.
        accumulated = U(accumulated * U(10) + U(c - '0'));
        digits = true;
        pos++;
    }
    scanLocation = pos;
    // A scan with no digit fails but keeps the moved location: "  -x" leaves it at the x.
    if (!digits)
        return 0;
    *value = T(negative ? U(U(0) - accumulated) : accumulated);
    return 1;
}

int ZDScanner::ScanInt(int* value) { return ScanSigned<int>(value); }

// Same behaviour as ScanInt.
int ZDScanner::ScanInteger(int* value) { return ScanInt(value); }

int ZDScanner::ScanLongLong(long long* value) { return ScanSigned<long long>(value); }

int ZDScanner::ScanDouble(double* value) {
    if (!value)
        return 0;
    unsigned int pos = scanLocation, length = Length();
    double sign = 1.0, result = 0.0;
    bool inNumber = false, digits = false;
    while (pos < length) {
        UniChar c = CharacterAt(pos);
        if (!inNumber) {
            if (c == ' ') {
                pos++;
                continue;
            }
            // Unlike the integer scans, a leading '+' is accepted here.
            if (c == '-' || c == '+') {
                sign = c == '-' ? -1.0 : 1.0;
                inNumber = true;
                pos++;
                continue;
            }
            // A leading '.' also starts the number, but only digits before the point count toward
            // success.
            if (!IsDigit(c) && c != '.')
                break;
            inNumber = true;
        }
        if (IsDigit(c)) {
            result = result * 10.0 + (c - '0');
            digits = true;
            pos++;
            continue;
        }
        // Trace of "3.25": 3 is accumulated, then 2 × 0.1 and 5 × 0.01 are added for 3.25. The
        // loop then breaks, so a second point or an exponent is left unread.
        if (c == '.') {
            pos++;
            double scale = 0.1;
            while (pos < length && IsDigit(CharacterAt(pos))) {
                result += (CharacterAt(pos) - '0') * scale;
                scale *= 0.1;
                pos++;
            }
        }
        break;
    }
    scanLocation = pos;
    // A text such as ".5" sets no digit flag, so the scan gives 0 while still moving the location
    // past it.
    if (!digits)
        return 0;
    *value = sign * result;
    return 1;
}

int ZDScanner::ScanFloat(float* value) {
    if (!value)
        return 0;
    double d = 0.0;
    if (!ScanDouble(&d))
        return 0;
    *value = float(d);
    return 1;
}

int ZDScanner::ScanDoubleByStrtod(double* value) {
    if (!value)
        return 0;
    unsigned int length = Length();
    unsigned int count = scanLocation < length ? length - scanLocation : 0;
    // One byte per remaining unit plus one for the terminating zero.
    char* text = (char*)ZDZoneMalloc(nullptr, size_t(count) + 1);
    if (!text)
        return 0;
    // Only ASCII can belong to a number: the copy ends at the first other unit.
    unsigned int copied = 0;
    while (copied < count) {
        UniChar c = CharacterAt(scanLocation + copied);
        // A zero unit also ends the copy, so strtod sees only the ASCII run that precedes it.
        if (c == 0 || c >= 0x80)
            break;
        text[copied++] = char(c);
    }
    text[copied] = 0;
    char* end = text;
    // strtod skips leading whitespace itself and reads exponents, which ScanDouble does not.
    double result = strtod(text, &end);
    size_t consumed = size_t(end - text);
    ZDZoneFree(nullptr, text);
    if (consumed == 0)
        return 0;
    // Each copied unit became one byte, so the byte count strtod consumed equals the number of
    // units to advance.
    scanLocation += (unsigned int)consumed;
    *value = result;
    return 1;
}

int ZDScanner::ScanHexInt(unsigned int* value) {
    if (!value)
        return 0;
    unsigned int pos = scanLocation, length = Length();
    unsigned long long result = 0;
    bool taken = false;
    while (pos < length && CharacterAt(pos) == ' ')
        pos++;
    // A leading '0' is a digit by itself, so "0x" followed by no hexadecimal digit still succeeds
    // with 0, leaving the location after the x.
    if (pos < length && CharacterAt(pos) == '0') {
        taken = true;
        pos++;
        if (pos < length && (CharacterAt(pos) == 'x' || CharacterAt(pos) == 'X'))
            pos++;
    } else if (pos < length && HexDigit(CharacterAt(pos)) > 0) {
        // a leading digit 1-9 or letter; taken by the loop below
    } else {
        scanLocation = pos;
        return 0;
    }
    int digit;
    while (pos < length && (digit = HexDigit(CharacterAt(pos))) >= 0) {
        // Saturation: "123456789" (nine hexadecimal digits) passes 0xFFFFFFFF on its last digit
        // and is clamped. Later digits are still consumed but no longer change the value.
        if (result != 0xFFFFFFFFull) {
            result = result * 16 + unsigned(digit);
            if (result > 0xFFFFFFFFull)
                result = 0xFFFFFFFFull;
        }
        taken = true;
        pos++;
    }
    scanLocation = pos;
    if (!taken)
        return 0;
    *value = (unsigned int)result;
    return 1;
}

int ZDScanner::ScanString(CFStringRef text, CFStringRef* out) {
    // A non-string or empty text has length 0 and fails without moving the location.
    unsigned int textLength = ZDStringGetLength(text);
    if (textLength == 0)
        return 0;
    unsigned int pos = scanLocation, length = Length();
    // The match is tried before skipping, so a text that itself starts with a skipped character
    // can still match at the current location.
    for (;;) {
        if (pos + textLength <= length) {
            unsigned int i = 0;
            while (i < textLength && CharacterAt(pos + i) == CFStringGetCharacterAtIndex(text, CFIndex(i)))
                i++;
            if (i == textLength) {
                scanLocation = pos + textLength;
                if (out)
                    *out = text;
                return 1;
            }
        }
        // Only a skipped character may be passed before the match is retried one unit further on.
        if (pos < length && IsSkipped(CharacterAt(pos))) {
            pos++;
            continue;
        }
        // On failure the location stays at the first character that is neither part of a match nor
        // skipped.
        scanLocation = pos;
        return 0;
    }
}

int ZDScanner::ScanUpToString(CFStringRef text, CFStringRef* out) {
    unsigned int textLength = ZDStringGetLength(text);
    // An empty or non-string text never matches, so the scan collects to the end of the string.
    unsigned int pos = scanLocation, length = Length();
    unsigned int begin = pos;
    bool collecting = false, found = false;
    while (pos < length) {
        if (textLength != 0 && pos + textLength <= length) {
            unsigned int i = 0;
            while (i < textLength && CharacterAt(pos + i) == CFStringGetCharacterAtIndex(text, CFIndex(i)))
                i++;
            if (i == textLength) {
                found = true;
                break;
            }
        }
        // Skipped characters before the first collected unit move begin forward, so they are left
        // out of the result.
        if (!collecting && IsSkipped(CharacterAt(pos))) {
            begin = ++pos;
            continue;
        }
        collecting = true;
        pos++;
    }
    // The location stops at the start of the match, not past it: scanning "ab;cd" up to ";" gives
    // "ab" and location 2.
    scanLocation = pos;
    // A match found with nothing collected still succeeds, and *out then receives an empty new
    // string.
    if (!found && !collecting)
        return 0;
    if (out)
        *out = CreateSubstring(string, begin, pos);
    return 1;
}

int ZDScanner::ScanSetRun(CFCharacterSetRef set, bool members, CFStringRef* out) {
    if (!set)
        return 0;
    unsigned int pos = scanLocation, length = Length();
    // Leading skipped characters are passed even when they are also members of the set.
    while (pos < length && IsSkipped(CharacterAt(pos)))
        pos++;
    unsigned int begin = pos;
    while (pos < length && bool(CFCharacterSetIsCharacterMember(set, CharacterAt(pos))) == members)
        pos++;
    scanLocation = pos;
    // An empty run fails, though the location may have moved past skipped characters.
    if (pos == begin)
        return 0;
    if (out)
        *out = CreateSubstring(string, begin, pos);
    return 1;
}

int ZDScanner::ScanCharactersFromSet(CFCharacterSetRef set, CFStringRef* out) { return ScanSetRun(set, true, out); }

int ZDScanner::ScanUpToCharactersFromSet(CFCharacterSetRef set, CFStringRef* out) {
    return ScanSetRun(set, false, out);
}
