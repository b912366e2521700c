// Text encodings: decoding bytes into UTF-16, encoding UTF-16 into bytes, the system
// encoding, the Foundation-style numbers, and the case mappings.
#include "CFStringInternal.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

namespace {

// Kind groups encodings by the code path that decodes and encodes them. Unknown covers every value
// that is neither named in KindOf nor present in kCodePages.
enum class Kind { Unknown, Ascii, Latin1, Utf8, Utf16, Utf16BE, Utf16LE, CodePage };

struct CodePageEncoding {
    CFStringEncoding encoding;
    UINT codePage;
};

// CF encodings that Windows code pages carry.
const CodePageEncoding kCodePages[] = {
    {0x0000, 10000}, // Mac Roman
    {0x0400, 437},   {0x0405, 737},  {0x0406, 775},  {0x0410, 850},  {0x0411, 851},  {0x0412, 852},
    {0x0413, 855},   {0x0414, 857},  {0x0415, 860},  {0x0416, 861},  {0x0417, 862},  {0x0418, 863},
    {0x0419, 864},   {0x041A, 865},  {0x041B, 866},  {0x041C, 869},  {0x041D, 874},  {0x0420, 932},
    {0x0421, 936},   {0x0422, 949},  {0x0423, 950},  {0x0500, 1252}, {0x0501, 1250}, {0x0502, 1251},
    {0x0503, 1253},  {0x0504, 1254}, {0x0505, 1255}, {0x0506, 1256}, {0x0507, 1257}, {0x0508, 1258},
};

// Linear search; 0 means the encoding has no code page here.
UINT CodePageOf(CFStringEncoding encoding) {
    for (const CodePageEncoding &e : kCodePages) {
        if (e.encoding == encoding) return e.codePage;
    }
    return 0;
}

// The named encodings are checked first, and anything else counts as a code page only if
// kCodePages lists it.
Kind KindOf(CFStringEncoding encoding) {
    switch (encoding) {
    case kCFStringEncodingASCII: return Kind::Ascii;
    case kCFStringEncodingISOLatin1: return Kind::Latin1;
    case kCFStringEncodingUTF8: return Kind::Utf8;
    case kCFStringEncodingUnicode: return Kind::Utf16;
    case kCFStringEncodingUTF16BE: return Kind::Utf16BE;
    case kCFStringEncodingUTF16LE: return Kind::Utf16LE;
    default: return CodePageOf(encoding) ? Kind::CodePage : Kind::Unknown;
    }
}

// Decoding is strict: invalid lead bytes, stray continuation bytes, truncated sequences, overlong
// forms and surrogates all fail the whole decode, with no replacement character. Each byte yields
// at most one unit, so reserving n units covers the common path.
bool DecodeUtf8(const UInt8 *p, CFIndex n, CFUnitBuffer *buf) {
    if (!buf->Reserve(n)) return false;
    CFIndex i = 0;
    while (i < n) {
        UInt8 b = p[i];
        if (b < 0x80) {
            buf->units[buf->length++] = b;
            i++;
            continue;
        }
        uint32_t cp;
        int extra;
        if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            extra = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // Fails when fewer than extra bytes follow the lead byte. For example, n = 2, i = 0 and a
        // three-byte lead (extra 2) give 2 - 0 <= 2, so the decode fails.
        if (n - i <= extra) return false;
        for (int k = 1; k <= extra; k++) {
            UInt8 c = p[i + k];
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, encoded surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        // Code points above U+FFFF become a surrogate pair. For U+1F600, cp - 0x10000 = 0xF600;
        // the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            // Reserves room for the extra unit of the pair.
            if (!buf->Reserve(n - i + 1)) return false;
            cp -= 0x10000;
            buf->units[buf->length++] = static_cast<UniChar>(0xD800 + (cp >> 10));
            buf->units[buf->length++] = static_cast<UniChar>(0xDC00 + (cp & 0x3FF));
        } else {
            buf->units[buf->length++] = static_cast<UniChar>(cp);
        }
        i += extra + 1;
    }
    return true;
}

bool DecodeUtf16(const UInt8 *p, CFIndex n, bool bigEndian, CFUnitBuffer *buf) {
    // An odd byte count cannot form whole units. Surrogates are copied as they are, without
    // pairing checks.
    if (n % 2) return false;
    if (!buf->Reserve(n / 2)) return false;
    for (CFIndex i = 0; i < n; i += 2) {
        buf->units[buf->length++] =
            bigEndian ? static_cast<UniChar>((p[i] << 8) | p[i + 1]) : static_cast<UniChar>(p[i] | (p[i + 1] << 8));
    }
    return true;
}

bool DecodeCodePage(const UInt8 *p, CFIndex n, UINT codePage, CFUnitBuffer *buf) {
    // Handled first because a zero-length conversion returns 0, which the checks below would read
    // as failure.
    if (n == 0) return true;
    auto *src = reinterpret_cast<LPCCH>(p);
    // The first call only measures, and MB_ERR_INVALID_CHARS makes invalid sequences fail. The
    // second call writes straight into the reserved space after the existing units.
    int count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, src, n, nullptr, 0);
    if (count <= 0 || !buf->Reserve(count)) return false;
    int written = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, src, n,
                                      reinterpret_cast<LPWSTR>(buf->units + buf->length), count);
    if (written <= 0) return false;
    buf->length += written;
    return true;
}

// Writes up to size bytes of one encoded character; false when the buffer lacks room.
struct ByteSink {
    // A null buffer puts the sink in counting mode: bytes are counted but not written.
    UInt8 *buffer;
    CFIndex max;
    CFIndex used = 0;
    // Each character is written whole or not at all, so a multi-byte character is never split at
    // the end of the buffer. In counting mode the guard keeps used from overflowing.
    bool Put(const UInt8 *bytes, CFIndex count) {
        if (buffer) {
            if (count > max - used) return false;
            memcpy(buffer + used, bytes, static_cast<size_t>(count));
        } else if (count > INT32_MAX - used) {
            return false;
        }
        used += count;
        return true;
    }
};

} // namespace

bool CFStringEncodingIsKnown(CFStringEncoding encoding) { return KindOf(encoding) != Kind::Unknown; }

bool CFStringDecodeBytes(const UInt8 *bytes, CFIndex count, CFStringEncoding encoding, bool isExternal,
                         CFUnitBuffer *buf) {
    // Units are appended after whatever buf already holds. isExternal affects only how a
    // byte-order mark is handled for UTF-8 and Unicode.
    if (count < 0) return false;
    switch (KindOf(encoding)) {
    case Kind::Ascii:
        if (!buf->Reserve(count)) return false;
        for (CFIndex i = 0; i < count; i++) {
            // Any byte at or above 0x80 fails ASCII decoding; units added before it remain in buf.
            if (bytes[i] >= 0x80) return false;
            buf->units[buf->length++] = bytes[i];
        }
        return true;
    case Kind::Latin1:
        if (!buf->Reserve(count)) return false;
        // Every byte maps to the code point of the same value, so Latin-1 decoding never fails.
        for (CFIndex i = 0; i < count; i++) buf->units[buf->length++] = bytes[i];
        return true;
    case Kind::Utf8:
        // The UTF-8 byte-order mark is removed only for external representations.
        if (isExternal && count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            bytes += 3;
            count -= 3;
        }
        return DecodeUtf8(bytes, count, buf);
    case Kind::Utf16: {
        // Without an external byte-order mark the units are in this machine's order.
        bool bigEndian = false;
        if (isExternal && count >= 2) {
            if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
                bigEndian = true;
                bytes += 2;
                count -= 2;
            } else if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
                bytes += 2;
                count -= 2;
            }
        }
        return DecodeUtf16(bytes, count, bigEndian, buf);
    }
    case Kind::Utf16BE: return DecodeUtf16(bytes, count, true, buf);
    case Kind::Utf16LE: return DecodeUtf16(bytes, count, false, buf);
    case Kind::CodePage: return DecodeCodePage(bytes, count, CodePageOf(encoding), buf);
    case Kind::Unknown: break;
    }
    return false;
}

// Encodes the unit at units[at] (with the next one when the two are a
// surrogate pair) into out: *n bytes for *take units; false when the
// encoding cannot hold it.
static bool EncodeUnit(Kind kind, UINT codePage, const UniChar *units, CFIndex at, CFIndex count, UInt8 (&out)[16],
                       CFIndex *n, CFIndex *take) {
    // For ASCII and Latin-1 a byte is written even when ok is false; CFStringEncodeUnits then
    // replaces it with lossByte or stops. The UTF-16 encodings copy every unit as it is, including
    // lone surrogates.
    UniChar c = units[at];
    bool ok = true;
    *n = 0;
    *take = 1;
    bool pair = c >= 0xD800 && c <= 0xDBFF && at + 1 < count && units[at + 1] >= 0xDC00 && units[at + 1] <= 0xDFFF;
    switch (kind) {
    case Kind::Ascii:
        ok = c < 0x80;
        out[(*n)++] = static_cast<UInt8>(c);
        break;
    case Kind::Latin1:
        ok = c < 0x100;
        out[(*n)++] = static_cast<UInt8>(c);
        break;
    case Kind::Utf8:
        if (c < 0x80) {
            out[(*n)++] = static_cast<UInt8>(c);
        } else if (c < 0x800) {
            out[(*n)++] = static_cast<UInt8>(0xC0 | (c >> 6));
            out[(*n)++] = static_cast<UInt8>(0x80 | (c & 0x3F));
        } else if (pair) {
            // For D83D DE00, cp = 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which encodes as F0 9F
            // 98 80.
            uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (units[at + 1] - 0xDC00);
            out[(*n)++] = static_cast<UInt8>(0xF0 | (cp >> 18));
            out[(*n)++] = static_cast<UInt8>(0x80 | ((cp >> 12) & 0x3F));
            out[(*n)++] = static_cast<UInt8>(0x80 | ((cp >> 6) & 0x3F));
            out[(*n)++] = static_cast<UInt8>(0x80 | (cp & 0x3F));
            *take = 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            ok = false; // a lone surrogate has no UTF-8 form
        } else {
            // A three-unit example: U+20AC encodes as E2 82 AC.
            out[(*n)++] = static_cast<UInt8>(0xE0 | (c >> 12));
            out[(*n)++] = static_cast<UInt8>(0x80 | ((c >> 6) & 0x3F));
            out[(*n)++] = static_cast<UInt8>(0x80 | (c & 0x3F));
        }
        break;
    case Kind::Utf16:
    case Kind::Utf16LE:
        out[(*n)++] = static_cast<UInt8>(c);
        out[(*n)++] = static_cast<UInt8>(c >> 8);
        break;
    case Kind::Utf16BE:
        out[(*n)++] = static_cast<UInt8>(c >> 8);
        out[(*n)++] = static_cast<UInt8>(c);
        break;
    case Kind::CodePage:
        // ASCII is copied directly except for code page 10000, which, like every unit at or above
        // 0x80, goes through WideCharToMultiByte.
        if (c < 0x80 && codePage != 10000) {
            out[(*n)++] = static_cast<UInt8>(c);
        } else {
            *take = pair ? 2 : 1;
            BOOL usedDefault = FALSE;
            // WC_NO_BEST_FIT_CHARS together with usedDefault makes an unmappable character fail,
            // instead of being replaced by a lookalike or the default character.
            int written = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, reinterpret_cast<LPCWCH>(units + at),
                                              *take, reinterpret_cast<LPSTR>(out), sizeof out, nullptr, &usedDefault);
            ok = written > 0 && !usedDefault;
            *n = written > 0 ? written : 0;
        }
        break;
    case Kind::Unknown: ok = false; break;
    }
    return ok;
}

// Encodes units in order and stops at the first unit it cannot encode when lossByte is 0, or when
// the buffer cannot hold the next whole character. It returns the number of units consumed, where
// a surrogate pair counts as two, and reports the bytes produced through usedBufLen.
CFIndex CFStringEncodeUnits(const UniChar *units, CFIndex count, CFStringEncoding encoding, UInt8 lossByte,
                            bool isExternal, UInt8 *buffer, CFIndex maxBufLen, CFIndex *usedBufLen) {
    ByteSink sink{buffer, maxBufLen < 0 ? 0 : maxBufLen};
    Kind kind = KindOf(encoding);
    CFIndex converted = 0;
    if (kind == Kind::Unknown) {
        if (usedBufLen) *usedBufLen = 0;
        return 0;
    }
    if (kind == Kind::Utf16 && isExternal) {
        // The external Unicode form begins with FF FE and is written little-endian. These two
        // bytes count toward used.
        static const UInt8 bom[2] = {0xFF, 0xFE};
        if (!sink.Put(bom, 2)) {
            if (usedBufLen) *usedBufLen = 0;
            return 0;
        }
    }
    UINT codePage = kind == Kind::CodePage ? CodePageOf(encoding) : 0;
    while (converted < count) {
        CFIndex take = 1;
        UInt8 out[16];
        CFIndex n = 0;
        bool ok = EncodeUnit(kind, codePage, units, converted, count, out, &n, &take);
        if (!ok) {
            // A substitute takes the place of one whole character. For example, "aé€" in Latin-1
            // with lossByte '?' gives "aé?", with 3 units converted and 3 bytes.
            if (!lossByte) break;
            n = 0;
            out[n++] = lossByte;
        }
        if (!sink.Put(out, n)) break;
        converted += take;
    }
    if (usedBufLen) *usedBufLen = sink.used;
    return converted;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    if (length < 0) return kCFNotFound;
    int64_t perUnit;
    switch (KindOf(encoding)) {
    // Three bytes per unit bound UTF-8, since a surrogate pair needs only 4 bytes for 2 units. For
    // a code page, MaxCharSize is used, or 2 when GetCPInfo fails. Length 10 in UTF-8 gives 30.
    case Kind::Utf8: perUnit = 3; break;
    case Kind::Utf16:
    case Kind::Utf16BE:
    case Kind::Utf16LE: perUnit = 2; break;
    case Kind::CodePage: {
        CPINFO info;
        perUnit = GetCPInfo(CodePageOf(encoding), &info) ? info.MaxCharSize : 2;
        break;
    }
    default: perUnit = 1; break;
    }
    int64_t size = perUnit * length;
    return size > INT32_MAX ? kCFNotFound : static_cast<CFIndex>(size);
}

CFStringEncoding CFStringGetSystemEncoding(void) {
    // The ANSI code page is read once. UTF-8 maps directly, and a code page missing from
    // kCodePages falls back to kCFStringEncodingWindowsLatin1.
    static const CFStringEncoding encoding = [] {
        UINT acp = GetACP();
        if (acp == CP_UTF8) return static_cast<CFStringEncoding>(kCFStringEncodingUTF8);
        for (const CodePageEncoding &e : kCodePages) {
            if (e.codePage == acp) return e.encoding;
        }
        return static_cast<CFStringEncoding>(kCFStringEncodingWindowsLatin1);
    }();
    return encoding;
}

CFStringEncoding CFStringGetFastestEncoding(CFStringRef theString) {
    if (!CFStringIsString(theString)) return kCFStringEncodingInvalidId;
    const UniChar *units = CFStringUnits(theString);
    for (CFIndex i = 0; i < theString->length; i++) {
        // A single unit at or above 0x80 is enough to rule out ASCII.
        if (units[i] >= 0x80) return kCFStringEncodingUnicode;
    }
    return kCFStringEncodingASCII;
}

CFStringEncoding CFStringGetSmallestEncoding(CFStringRef theString) {
    if (!CFStringIsString(theString)) return kCFStringEncodingInvalidId;
    // Tries ASCII first, then the system encoding if it holds every unit, measured without a
    // buffer. Last it compares UTF-8 bytes with the two bytes per unit UTF-16 needs: "é" takes 2
    // bytes, which is at most 2, so UTF-8; "日本" takes 6 bytes, more than 4, so Unicode.
    if (CFStringGetFastestEncoding(theString) == kCFStringEncodingASCII) return kCFStringEncodingASCII;
    CFStringEncoding system = CFStringGetSystemEncoding();
    CFIndex used = 0;
    if (system != kCFStringEncodingUTF8 && CFStringEncodeUnits(CFStringUnits(theString), theString->length, system, 0,
                                                               false, nullptr, 0, &used) == theString->length) {
        return system;
    }
    CFStringEncodeUnits(CFStringUnits(theString), theString->length, kCFStringEncodingUTF8, 0, false, nullptr, 0,
                        &used);
    return used <= theString->length * 2 ? kCFStringEncodingUTF8 : kCFStringEncodingUnicode;
}

namespace {
struct NSEncoding {
    UInt32 ns;
    CFStringEncoding cf;
};
const NSEncoding kNSEncodings[] = {
    {1, kCFStringEncodingASCII},
    {4, kCFStringEncodingUTF8},
    {5, kCFStringEncodingISOLatin1},
    {8, 0x0420},
    {10, kCFStringEncodingUnicode},
    {11, 0x0502},
    {12, 0x0500},
    {13, 0x0503},
    {14, 0x0504},
    {15, 0x0501},
    {30, kCFStringEncodingMacRoman},
    {0x90000100, kCFStringEncodingUTF16BE},
    {0x94000100, kCFStringEncodingUTF16LE},
};
} // namespace

// Table entries win. Otherwise a value with the top bit set carries a CF encoding in its low 31
// bits.
CFStringEncoding CFStringConvertNSStringEncodingToEncoding(UInt32 encoding) {
    for (const NSEncoding &e : kNSEncodings) {
        if (e.ns == encoding) return e.cf;
    }
    if (encoding & 0x80000000u) return encoding & 0x7FFFFFFFu;
    return kCFStringEncodingInvalidId;
}

// The reverse sets the top bit, so an encoding outside the table round-trips: 0x0421 maps to
// 0x80000421 and back to 0x0421.
UInt32 CFStringConvertEncodingToNSStringEncoding(CFStringEncoding encoding) {
    for (const NSEncoding &e : kNSEncodings) {
        if (e.cf == encoding) return e.ns;
    }
    // The invalid id maps to 0, which CFStringConvertNSStringEncodingToEncoding turns back into
    // the invalid id.
    if (encoding == kCFStringEncodingInvalidId) return 0;
    return encoding | 0x80000000u;
}

// ---- case mappings -----------------------------------------------------------------------

namespace {
// Two full tables indexed by unit, 2 × 65536 × 2 bytes in all, allocated once on first use.
struct CaseTables {
    UniChar lower[65536];
    UniChar upper[65536];
};
CaseTables *g_caseTables = nullptr;
INIT_ONCE g_caseOnce = INIT_ONCE_STATIC_INIT;

void FillTable(UniChar *table, DWORD flags) {
    // Starting from the identity map means any unit LCMapStringW cannot map keeps its own value.
    for (UINT c = 0; c < 65536; c++) table[c] = static_cast<UniChar>(c);
    // Map in blocks of 256 units, leaving the surrogates as they are.
    wchar_t in[256], out[256];
    for (UINT block = 0; block < 256; block++) {
        // Blocks D8 through DF hold the surrogates, which are left unmapped because a lone half
        // has no case.
        if (block >= 0xD8 && block <= 0xDF) continue;
        for (UINT i = 0; i < 256; i++) in[i] = static_cast<wchar_t>(block * 256 + i);
        // The whole block is used only when the mapping returns exactly 256 units, keeping
        // positions aligned. Otherwise each unit is mapped alone.
        if (LCMapStringW(LOCALE_INVARIANT, flags, in, 256, out, 256) == 256) {
            for (UINT i = 0; i < 256; i++) table[block * 256 + i] = out[i];
        } else {
            for (UINT i = 0; i < 256; i++) {
                wchar_t one = in[i], mapped = in[i];
                if (LCMapStringW(LOCALE_INVARIANT, flags, &one, 1, &mapped, 1) == 1) table[block * 256 + i] = mapped;
            }
        }
    }
}

BOOL CALLBACK InitCaseTables(PINIT_ONCE, PVOID, PVOID *) {
    auto *tables = static_cast<CaseTables *>(malloc(sizeof(CaseTables)));
    // When malloc fails, g_caseTables stays null and the mapping functions return units unchanged.
    // Returning TRUE marks initialization done, so it is not retried.
    if (tables) {
        FillTable(tables->lower, LCMAP_LOWERCASE);
        FillTable(tables->upper, LCMAP_UPPERCASE);
    }
    g_caseTables = tables;
    return TRUE;
}

const CaseTables *Tables() {
    InitOnceExecuteOnce(&g_caseOnce, InitCaseTables, nullptr, nullptr);
    return g_caseTables;
}
} // namespace

UniChar CFUnitToLower(UniChar c) {
    // The ASCII fast path avoids building the tables: 'A' + 32 = 'a'.
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? static_cast<UniChar>(c + 32) : c;
    const CaseTables *t = Tables();
    return t ? t->lower[c] : c;
}

UniChar CFUnitToUpper(UniChar c) {
    // Same fast path for uppercase: 'a' - 32 = 'A'. Other units go through the tables, or come
    // back unchanged if the tables could not be built.
    if (c < 0x80) return c >= 'a' && c <= 'z' ? static_cast<UniChar>(c - 32) : c;
    const CaseTables *t = Tables();
    return t ? t->upper[c] : c;
}
