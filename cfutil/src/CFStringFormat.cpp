// printf-style formatting into UTF-16, with %@ for an object's description.
#include "CFStringInternal.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

enum class Length { None, HH, H, L, LL, BigL, Z, T, J };

struct Spec {
    char flags[8];
    int flagCount = 0;
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    Length length = Length::None;
};

// Builds a printf conversion for one number and appends its result.
template <typename T>
void AppendPrintf(CFUnitBuffer *buf, const Spec &spec, const char *lengthText, char conversion, T value) {
    // The format text is '%', at most 7 flags and a tail of at most 31 characters, so it always
    // fits in 48 bytes. Width and precision are written as numbers rather than '*', so value is
    // the only argument passed to snprintf.
    char format[48];
    int n = 0;
    format[n++] = '%';
    for (int i = 0; i < spec.flagCount; i++) format[n++] = spec.flags[i];
    format[n] = 0;
    char tail[32];
    // Example: flags "0", width 5, no precision, lengthText "ll" and conversion 'd' give the
    // format "%05lld".
    if (spec.width >= 0 && spec.precision >= 0) {
        snprintf(tail, sizeof tail, "%d.%d%s%c", spec.width, spec.precision, lengthText, conversion);
    } else if (spec.width >= 0) {
        snprintf(tail, sizeof tail, "%d%s%c", spec.width, lengthText, conversion);
    } else if (spec.precision >= 0) {
        snprintf(tail, sizeof tail, ".%d%s%c", spec.precision, lengthText, conversion);
    } else {
        snprintf(tail, sizeof tail, "%s%c", lengthText, conversion);
    }
    strcat(format, tail);
    char small[128];
    // The return value is the full length the result needs even when small is too short, so the
    // length check below can choose between the stack buffer and a heap block.
    int needed = __mingw_snprintf(small, sizeof small, format, value);
    // A negative result is a formatting error: nothing is appended and buf is not marked failed.
    if (needed < 0) return;
    // Results of up to 127 characters come straight from the stack buffer. Longer ones, such as
    // "%300d", are formatted a second time into a heap block of needed + 1 bytes.
    if (static_cast<size_t>(needed) < sizeof small) {
        buf->AppendAscii(small, needed);
        return;
    }
    char *big = static_cast<char *>(malloc(static_cast<size_t>(needed) + 1));
    if (!big) {
        // The allocation failure is recorded on buf, and the loop in CFStringFormatInto stops at
        // its next check of failed.
        buf->failed = true;
        return;
    }
    __mingw_snprintf(big, static_cast<size_t>(needed) + 1, format, value);
    buf->AppendAscii(big, needed);
    free(big);
}

// Appends units padded with spaces to the field width.
void AppendPadded(CFUnitBuffer *buf, const Spec &spec, const UniChar *units, CFIndex count) {
    // A width of -1 (none given) or one no larger than count gives no padding. Example: width 5
    // and 3 units give 2 spaces before the text, or after it with '-'. Only spaces are used here,
    // whatever the '0' flag says.
    CFIndex pad = spec.width > count ? spec.width - count : 0;
    if (!spec.leftAlign) {
        for (CFIndex i = 0; i < pad; i++) buf->Append(' ');
    }
    buf->Append(units, count);
    if (spec.leftAlign) {
        for (CFIndex i = 0; i < pad; i++) buf->Append(' ');
    }
}

// %s: UTF-8 text; bytes that are not UTF-8 are read in the system code page.
void AppendCString(CFUnitBuffer *buf, const Spec &spec, const char *text) {
    // A null pointer prints as "(null)", which is still cut by the precision and padded to the
    // width.
    if (!text) text = "(null)";
    size_t length = strlen(text);
    // The precision cuts bytes before decoding. A cut inside a multi-byte UTF-8 sequence makes the
    // UTF-8 decode fail, so the text is then read in the code page.
    if (spec.precision >= 0 && length > static_cast<size_t>(spec.precision)) length = spec.precision;
    if (length > INT32_MAX) length = INT32_MAX;
    CFUnitBuffer decoded;
    auto *bytes = reinterpret_cast<const UInt8 *>(text);
    // Up to three decodes are tried: UTF-8, then the system code page, then Latin-1. Before each
    // retry, length and failed are reset so that units from a failed attempt are not kept.
    if (!CFStringDecodeBytes(bytes, static_cast<CFIndex>(length), kCFStringEncodingUTF8, false, &decoded)) {
        decoded.length = 0;
        decoded.failed = false;
        if (!CFStringDecodeBytes(bytes, static_cast<CFIndex>(length), CFStringGetSystemEncoding(), false, &decoded)) {
            decoded.length = 0;
            decoded.failed = false;
            CFStringDecodeBytes(bytes, static_cast<CFIndex>(length), kCFStringEncodingISOLatin1, false, &decoded);
        }
    }
    // The width counts decoded UTF-16 units, not source bytes.
    AppendPadded(buf, spec, decoded.units, decoded.length);
}

// %@ appends the text CFCopyDescription gives for the object, cut to the precision in UTF-16 units
// and padded. A null object prints "(null)". A NULL description appends nothing and does not mark
// buf failed. The description is released after its units are copied.
void AppendDescription(CFUnitBuffer *buf, const Spec &spec, CFTypeRef object) {
    if (!object) {
        static const UniChar nullText[] = {'(', 'n', 'u', 'l', 'l', ')'};
        AppendPadded(buf, spec, nullText, 6);
        return;
    }
    CFStringRef description = CFCopyDescription(object);
    if (!description) return;
    CFIndex count = CFStringLen(description);
    if (spec.precision >= 0 && count > spec.precision) count = spec.precision;
    AppendPadded(buf, spec, CFStringUnits(description), count);
    CFRelease(description);
}

// A zero-terminated UTF-16 text, cut at the precision; a null one as a C string would be.
void AppendUnits(CFUnitBuffer *buf, const Spec &spec, const UniChar *text) {
    // A null pointer goes through AppendCString so that it prints "(null)" the same way %s does.
    if (!text) {
        AppendCString(buf, spec, nullptr);
        return;
    }
    CFIndex count = 0;
    while (text[count] && (spec.precision < 0 || count < spec.precision)) count++;
    AppendPadded(buf, spec, text, count);
}

// Reads a length modifier at f[*i], if one stands there.
void ParseLength(const UniChar *f, CFIndex n, CFIndex *i, Spec *spec) {
    // *i is advanced past any modifier it reads. Without a modifier it stays where it is, and
    // length stays None (plain int, unsigned or double).
    if (*i >= n) return;
    switch (f[*i]) {
    case 'h':
        (*i)++;
        spec->length = Length::H;
        // "hh" becomes HH; a single 'h' becomes H.
        if (*i < n && f[*i] == 'h') {
            (*i)++;
            spec->length = Length::HH;
        }
        break;
    case 'l':
        (*i)++;
        spec->length = Length::L;
        if (*i < n && f[*i] == 'l') {
            (*i)++;
            spec->length = Length::LL;
        }
        break;
    // 'q' is read as long long, the same as "ll".
    case 'q':
        (*i)++;
        spec->length = Length::LL;
        break;
    case 'L':
        (*i)++;
        spec->length = Length::BigL;
        break;
    case 'z':
        (*i)++;
        spec->length = Length::Z;
        break;
    case 't':
        (*i)++;
        spec->length = Length::T;
        break;
    case 'j':
        (*i)++;
        spec->length = Length::J;
        break;
    case 'I': // the Windows forms I64, I32 and I (pointer-sized)
        // "I64" maps to LL. "I32" consumes three units but leaves the length unchanged, so it
        // reads as plain int. A bare 'I' maps to Z, pointer-sized.
        if (*i + 2 < n && f[*i + 1] == '6' && f[*i + 2] == '4') {
            *i += 3;
            spec->length = Length::LL;
        } else if (*i + 2 < n && f[*i + 1] == '3' && f[*i + 2] == '2') {
            *i += 3;
        } else {
            (*i)++;
            spec->length = Length::Z;
        }
        break;
    default: break;
    }
}

// Reads the flags, width, precision and length of a conversion from f[*i]
// on (just after its '%'), taking '*' values from the arguments; false for a
// field too wide to format.
bool ParseSpec(const UniChar *f, CFIndex n, CFIndex *i, va_list *args, Spec *spec) {
    // Units from 0x80 up are mapped to 1 so they never match a flag. The != 0 test is needed
    // because strchr would find the terminating zero for a zero unit. Flags beyond seven are
    // consumed but dropped, although '-' still sets leftAlign. The apostrophe is accepted but
    // never stored.
    while (*i < n && strchr("-+ #0'", static_cast<char>(f[*i] < 0x80 ? f[*i] : 1)) && f[*i] != 0) {
        if (f[*i] == '-') spec->leftAlign = true;
        if (spec->flagCount < 7 && f[*i] != '\'') spec->flags[spec->flagCount++] = static_cast<char>(f[*i]);
        (*i)++;
    }
    if (*i < n && f[*i] == '*') {
        // A '*' width is taken from the next int argument, before any '*' precision, in printf
        // order. A negative value means left alignment: -5 becomes width 5 with a '-' flag added.
        // INT32_MIN cannot be negated, so it becomes INT32_MAX, which then fails the size check
        // below.
        spec->width = va_arg(*args, int);
        if (spec->width < 0) {
            spec->leftAlign = true;
            if (spec->flagCount < 7) spec->flags[spec->flagCount++] = '-';
            spec->width = spec->width == INT32_MIN ? INT32_MAX : -spec->width;
        }
        (*i)++;
    } else {
        // Digits stop adding once the width reaches 100000000, but they are still consumed. The
        // value therefore cannot overflow int and is still caught by the 1 << 20 check. Example:
        // "%123d" gives width 123.
        while (*i < n && f[*i] >= '0' && f[*i] <= '9') {
            spec->width = (spec->width < 0 ? 0 : spec->width);
            if (spec->width < 100000000) spec->width = spec->width * 10 + (f[*i] - '0');
            (*i)++;
        }
    }
    if (*i < n && f[*i] == '.') {
        (*i)++;
        // A '.' with no digits means precision 0. A negative '*' precision counts as no precision
        // (-1).
        spec->precision = 0;
        if (*i < n && f[*i] == '*') {
            spec->precision = va_arg(*args, int);
            if (spec->precision < 0) spec->precision = -1;
            (*i)++;
        } else {
            while (*i < n && f[*i] >= '0' && f[*i] <= '9') {
                if (spec->precision < 100000000) spec->precision = spec->precision * 10 + (f[*i] - '0');
                (*i)++;
            }
        }
    }
    // Fields wider than this are not formatted (they would only exhaust memory).
    if (spec->width > (1 << 20) || spec->precision > (1 << 20)) return false;
    // The length modifier comes after the width and precision, as in "%-8.3ld".
    ParseLength(f, n, i, spec);
    return true;
}

// The next integer argument of a signed or an unsigned conversion, read
// with the type its length modifier names.
long long SignedArgument(Length length, va_list *args) {
    // Arguments narrower than int arrive promoted, so they are read as int and cast back to
    // restore the truncation. Example: %hhd with 300 gives 44. Z and T both read ptrdiff_t. The
    // result is widened to long long, so AppendPrintf can always format it with "ll".
    switch (length) {
    case Length::HH: return static_cast<signed char>(va_arg(*args, int));
    case Length::H: return static_cast<short>(va_arg(*args, int));
    case Length::L: return va_arg(*args, long);
    case Length::LL:
    case Length::J: return va_arg(*args, long long);
    case Length::Z:
    case Length::T: return va_arg(*args, ptrdiff_t);
    default: return va_arg(*args, int);
    }
}

// This is the unsigned counterpart of SignedArgument: %hhu with 300 gives 44, and Z and T read
// size_t.
unsigned long long UnsignedArgument(Length length, va_list *args) {
    switch (length) {
    case Length::HH: return static_cast<unsigned char>(va_arg(*args, unsigned));
    case Length::H: return static_cast<unsigned short>(va_arg(*args, unsigned));
    case Length::L: return va_arg(*args, unsigned long);
    case Length::LL:
    case Length::J: return va_arg(*args, unsigned long long);
    case Length::Z:
    case Length::T: return va_arg(*args, size_t);
    default: return va_arg(*args, unsigned);
    }
}

// Appends one conversion with its spec, taking its value from the arguments;
// false for an unknown conversion, which takes nothing.
bool AppendConversion(CFUnitBuffer *buf, UniChar conversion, const Spec &spec, va_list *args) {
    // "%%" takes no argument and ignores its flags and width.
    switch (conversion) {
    case '%': buf->Append('%'); break;
    case 'd':
    // Every integer conversion is formatted with "ll", because SignedArgument and UnsignedArgument
    // have already applied the parsed modifier to the value.
    case 'i': AppendPrintf(buf, spec, "ll", static_cast<char>(conversion), SignedArgument(spec.length, args)); break;
    case 'u':
    case 'o':
    case 'x':
    case 'X': AppendPrintf(buf, spec, "ll", static_cast<char>(conversion), UnsignedArgument(spec.length, args)); break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        // Only 'L' reads a long double and formats it with "L"; every other modifier, 'l'
        // included, reads a double.
        if (spec.length == Length::BigL) {
            AppendPrintf(buf, spec, "L", static_cast<char>(conversion), va_arg(*args, long double));
        } else {
            AppendPrintf(buf, spec, "", static_cast<char>(conversion), va_arg(*args, double));
        }
        break;
    case 'c': {
        // One byte, read in the system code page.
        char byte = static_cast<char>(va_arg(*args, int));
        CFUnitBuffer one;
        auto *b = reinterpret_cast<const UInt8 *>(&byte);
        if (!CFStringDecodeBytes(b, 1, CFStringGetSystemEncoding(), false, &one)) {
            one.failed = false;
            CFStringDecodeBytes(b, 1, kCFStringEncodingISOLatin1, false, &one);
        }
        AppendPadded(buf, spec, one.units, one.length);
        break;
    }
    case 'C': {
        // %C takes the low 16 bits of its int argument as one UTF-16 unit.
        UniChar unit = static_cast<UniChar>(va_arg(*args, int));
        AppendPadded(buf, spec, &unit, 1);
        break;
    }
    case 's':
        // %ls reads wchar_t text as UTF-16 units; %s with any other modifier reads a char string.
        if (spec.length == Length::L) {
            AppendUnits(buf, spec, reinterpret_cast<const UniChar *>(va_arg(*args, const wchar_t *)));
        } else {
            AppendCString(buf, spec, va_arg(*args, const char *));
        }
        break;
    case 'S': AppendUnits(buf, spec, va_arg(*args, const UniChar *)); break;
    case 'p': {
        char text[32];
        // The pointer is written as "0x" and lowercase hex without leading zeros (a null pointer
        // gives "0x0"), then padded to the width. The precision is not used.
        int length = snprintf(text, sizeof text, "0x%llx",
                              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(*args, void *))));
        CFUnitBuffer units;
        units.AppendAscii(text, length);
        AppendPadded(buf, spec, units.units, units.length);
        break;
    }
    case '@': AppendDescription(buf, spec, va_arg(*args, CFTypeRef)); break;
    // The pointer is still taken from the arguments, so later conversions read the right ones.
    case 'n': (void)va_arg(*args, void *); break; // never written through
    // Nothing is read from the arguments here, so the next conversion takes the same argument.
    default: return false;
    }
    return true;
}

} // namespace

// The argument list is copied with va_copy so the caller's list is not advanced. ParseSpec and
// AppendConversion both consume the copy through &args, in the order the format names the values.
// Each pass appends the literal run up to the next '%', then parses the spec and appends one
// conversion.
void CFStringFormatInto(CFUnitBuffer *buf, CFStringRef format, va_list arguments) {
    va_list args;
    va_copy(args, arguments);
    const UniChar *f = CFStringUnits(format);
    CFIndex n = CFStringLen(format);
    CFIndex i = 0;
    // The loop ends as soon as any append or a too-wide field has marked buf failed.
    while (i < n && !buf->failed) {
        CFIndex literalStart = i;
        while (i < n && f[i] != '%') i++;
        buf->Append(f + literalStart, i - literalStart);
        if (i >= n) break;
        CFIndex specStart = i++;
        Spec spec;
        // A field wider than 1 << 20 fails the whole result rather than being skipped.
        if (!ParseSpec(f, n, &i, &args, &spec)) {
            buf->failed = true;
            break;
        }
        // A format that ends inside a spec, such as "50%" or "%5", is appended as written from its
        // '%'. Any '*' arguments have already been read by then.
        if (i >= n) {
            buf->Append(f + specStart, n - specStart);
            break;
        }
        // Example: "%y" is appended as "%y", and "%5y" as "%5y".
        UniChar conversion = f[i++];
        // An unknown conversion is kept as it stands.
        if (!AppendConversion(buf, conversion, spec, &args)) buf->Append(f + specStart, i - specStart);
    }
    // This va_end pairs with the va_copy at the start.
    va_end(args);
}
