// The string object: creation, reading, changing and the constant strings.
#include "CFStringInternal.h"

#include <windows.h>

#include <charconv>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

// ---- unit buffer -------------------------------------------------------------------------

CFUnitBuffer::~CFUnitBuffer() { free(units); }

// Guarantees room for extra more units past length. Once failed is set, every later call returns
// false, so a run of Append calls stops quietly and the caller checks failed once at the end.
// Growth doubles the capacity, with a floor of 16, at least the amount needed, and a cap of
// INT32_MAX. For example, capacity 16, length 10 and extra 20 give needed 30, which doubling
// raises to 32.
bool CFUnitBuffer::Reserve(CFIndex extra) {
    if (failed) return false;
    // Writing the test as extra > INT32_MAX - length keeps the sum from overflowing CFIndex. A
    // negative extra also marks the buffer failed.
    if (extra < 0 || extra > INT32_MAX - length) {
        failed = true;
        return false;
    }
    CFIndex needed = length + extra;
    if (needed <= capacity) return true;
    // Doubling is done in 64 bits so that a capacity near INT32_MAX cannot wrap before the cap
    // below applies.
    int64_t grown = static_cast<int64_t>(capacity) * 2;
    if (grown < 16) grown = 16;
    if (grown < needed) grown = needed;
    if (grown > INT32_MAX) grown = INT32_MAX;
    void *block = realloc(units, static_cast<size_t>(grown) * sizeof(UniChar));
    // When realloc fails the old block is still valid. units keeps pointing at it, so the
    // destructor still frees it.
    if (!block) {
        failed = true;
        return false;
    }
    units = static_cast<UniChar *>(block);
    capacity = static_cast<CFIndex>(grown);
    return true;
}

void CFUnitBuffer::Append(const UniChar *data, CFIndex count) {
    // A count of zero or less appends nothing and does not mark failure. When Reserve fails,
    // nothing is copied.
    if (count <= 0 || !Reserve(count)) return;
    memcpy(units + length, data, static_cast<size_t>(count) * sizeof(UniChar));
    length += count;
}

void CFUnitBuffer::AppendAscii(const char *text, CFIndex count) {
    if (count <= 0 || !Reserve(count)) return;
    // Each byte is widened through UInt8, so bytes at or above 0x80 become units 0x80 to 0xFF
    // rather than sign-extended values.
    for (CFIndex i = 0; i < count; i++) units[length + i] = static_cast<UInt8>(text[i]);
    length += count;
}

// Hands the block to the caller, who must free it, for example by passing it to
// CFStringCreateTakingUnits. The buffer is left empty, so its destructor frees nothing, and failed
// is not reset.
UniChar *CFUnitBuffer::Detach() {
    UniChar *result = units;
    units = nullptr;
    length = capacity = 0;
    return result;
}

// ---- the object --------------------------------------------------------------------------

CFHashCode CFStringHashUnits(const UniChar *units, CFIndex count) {
    // Each unit is XORed in and then multiplied by the prime, with wraparound modulo 2^32; an
    // empty run yields the start value. An ASCII unit holds the byte's own value, so for ASCII
    // text this matches HashBytes over the same bytes.
    uint32_t hash = 2166136261u;
    for (CFIndex i = 0; i < count; i++) {
        hash ^= units[i];
        hash *= 16777619u;
    }
    return hash;
}

static void StringFinalize(CFTypeRef cf) {
    auto *s = const_cast<__CFString *>(static_cast<const __CFString *>(cf));
    // Units that are owned came from malloc or realloc in this file, so they go back through free.
    // Units adopted by the NoCopy constructor go to the deallocator recorded at creation.
    if (s->ownsChars) {
        free(s->chars);
    } else if (s->chars) {
        CFAllocatorDeallocate(s->deallocator, s->chars);
    }
}

static Boolean StringEqual(CFTypeRef cf1, CFTypeRef cf2) {
    auto *a = static_cast<CFStringRef>(cf1);
    auto *b = static_cast<CFStringRef>(cf2);
    // The comparison is exact on units, with no case folding or normalization, so a precomposed
    // letter and its decomposed form are not equal.
    return a->length == b->length &&
           memcmp(CFStringUnits(a), CFStringUnits(b), static_cast<size_t>(a->length) * sizeof(UniChar)) == 0;
}

static CFHashCode StringHash(CFTypeRef cf) {
    auto *s = static_cast<CFStringRef>(cf);
    // This hashes the same units that StringEqual compares, so equal strings always hash alike.
    return CFStringHashUnits(CFStringUnits(s), s->length);
}

// A string describes itself as its own text.
static CFStringRef StringCopyDescription(CFTypeRef cf) {
    // An immutable string comes back retained as the same object; a mutable one yields an
    // immutable snapshot of its current text.
    return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(cf));
}

// The callbacks are registered in the order name, finalize, equal, hash, description.
const CFRuntimeClass kCFStringClass = {"CFString", StringFinalize, StringEqual, StringHash, StringCopyDescription};

CFTypeID CFStringGetTypeID(void) { return kCFRuntimeIDString; }

static __CFString *NewString(bool isMutable) {
    // Returns null when the runtime cannot make the instance. The mutable flag lives in the shared
    // base flags, which CFStringIsMutableString tests.
    auto *s = static_cast<__CFString *>(CFRuntimeCreateInstance(kCFRuntimeIDString, sizeof(__CFString)));
    if (s && isMutable) s->base.flags |= kCFStringFlagMutable;
    return s;
}

// Copies count units into a fresh malloc block that the string owns. Mutable strings get at least
// 16 units of room, so a few appends need no realloc: a mutable string of 3 units has capacity 16
// and length 3. An immutable empty string allocates nothing and keeps capacity 0.
CFStringRef CFStringCreateFromUnits(const UniChar *units, CFIndex count, bool isMutable) {
    if (count < 0) return nullptr;
    __CFString *s = NewString(isMutable);
    if (!s) return nullptr;
    CFIndex capacity = count;
    if (isMutable && capacity < 16) capacity = 16;
    if (capacity > 0) {
        s->chars = static_cast<UniChar *>(malloc(static_cast<size_t>(capacity) * sizeof(UniChar)));
        if (!s->chars) {
            free(s);
            return nullptr;
        }
        if (count) memcpy(s->chars, units, static_cast<size_t>(count) * sizeof(UniChar));
    }
    // ownsChars is set even when chars stayed null, and StringFinalize then passes null to free,
    // which does nothing.
    s->ownsChars = true;
    s->length = count;
    s->capacity = capacity;
    return s;
}

// Adopts a malloc block such as one returned by CFUnitBuffer::Detach. On failure the block is
// freed here, so the caller never frees it in either case.
CFStringRef CFStringCreateTakingUnits(UniChar *units, CFIndex count) {
    __CFString *s = NewString(false);
    if (!s) {
        free(units);
        return nullptr;
    }
    s->chars = units;
    s->length = count;
    s->capacity = count;
    s->ownsChars = true;
    return s;
}

// Every edit goes through this function, which replaces range with count units. It returns false
// and leaves the string untouched when the string is immutable, the range falls outside the
// length, count is negative, or the result would pass INT32_MAX. For example, replacing (1,3) of
// "hello" with "EY" gives newLength 5-3+2=4 and tail 5-1-3=1; the "o" moves from index 4 to index
// 3 and "EY" lands at index 1, giving "hEYo".
bool CFStringReplaceUnits(CFMutableStringRef s, CFRange range, const UniChar *units, CFIndex count) {
    if (!CFStringIsMutableString(s) || !CFRangeIsWithin(range, s->length) || count < 0) return false;
    int64_t newLength = static_cast<int64_t>(s->length) - range.length + count;
    if (newLength > INT32_MAX) return false;
    // The inserted units may lie inside the string itself: keep a copy while moving.
    UniChar *copy = nullptr;
    // The test spans the whole capacity, because realloc or the memmove below could move or
    // overwrite any units taken from inside the block.
    if (count && units >= s->chars && units < s->chars + s->capacity) {
        copy = static_cast<UniChar *>(malloc(static_cast<size_t>(count) * sizeof(UniChar)));
        if (!copy) return false;
        memcpy(copy, units, static_cast<size_t>(count) * sizeof(UniChar));
        units = copy;
    }
    // Growth doubles the capacity, raises it to at least newLength with a floor of 16, and caps it
    // at INT32_MAX.
    if (newLength > s->capacity) {
        int64_t grown = static_cast<int64_t>(s->capacity) * 2;
        if (grown < newLength) grown = newLength;
        if (grown < 16) grown = 16;
        if (grown > INT32_MAX) grown = INT32_MAX;
        void *block = realloc(s->chars, static_cast<size_t>(grown) * sizeof(UniChar));
        if (!block) {
            free(copy);
            return false;
        }
        s->chars = static_cast<UniChar *>(block);
        s->capacity = static_cast<CFIndex>(grown);
    }
    // tail counts the units after the replaced range. memmove is needed because source and
    // destination overlap. The move is skipped when count equals range.length, since the tail then
    // stays where it is.
    CFIndex tail = s->length - range.location - range.length;
    if (tail > 0 && count != range.length) {
        memmove(s->chars + range.location + count, s->chars + range.location + range.length,
                static_cast<size_t>(tail) * sizeof(UniChar));
    }
    // The new units are copied only after the tail has moved; otherwise a longer replacement would
    // overwrite tail units that had not moved yet.
    if (count) memcpy(s->chars + range.location, units, static_cast<size_t>(count) * sizeof(UniChar));
    s->length = static_cast<CFIndex>(newLength);
    free(copy);
    return true;
}

// ---- creation ----------------------------------------------------------------------------

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar *chars, CFIndex numChars) {
    // Rejects a negative count, or a positive count with no pointer. A count of 0 with null chars
    // gives an empty string.
    if (numChars < 0 || (numChars > 0 && !chars)) return nullptr;
    return CFStringCreateFromUnits(chars, numChars, false);
}

// The string points straight at the caller's units without copying. Because ownsChars stays false,
// StringFinalize gives them to contentsDeallocator, so the buffer must stay alive and unchanged as
// long as the string lives.
CFStringRef CFStringCreateWithCharactersNoCopy(CFAllocatorRef alloc, const UniChar *chars, CFIndex numChars,
                                               CFAllocatorRef contentsDeallocator) {
    if (numChars < 0 || (numChars > 0 && !chars)) return nullptr;
    __CFString *s = NewString(false);
    if (!s) return nullptr;
    s->chars = const_cast<UniChar *>(chars);
    s->length = numChars;
    s->capacity = numChars;
    s->deallocator = contentsDeallocator;
    return s;
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8 *bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
    if (numBytes < 0 || (numBytes > 0 && !bytes)) return nullptr;
    CFUnitBuffer buf;
    // Bytes are decoded into a temporary buffer, which its destructor frees, and then copied into
    // the new string. Undecodable input, such as malformed UTF-8, yields null.
    if (!CFStringDecodeBytes(bytes, numBytes, encoding, isExternalRepresentation, &buf)) return nullptr;
    return CFStringCreateFromUnits(buf.units, buf.length, false);
}

// The bytes are converted at once; the deallocator then frees them as the caller asked.
CFStringRef CFStringCreateWithBytesNoCopy(CFAllocatorRef alloc, const UInt8 *bytes, CFIndex numBytes,
                                          CFStringEncoding encoding, Boolean isExternalRepresentation,
                                          CFAllocatorRef contentsDeallocator) {
    CFStringRef s = CFStringCreateWithBytes(alloc, bytes, numBytes, encoding, isExternalRepresentation);
    // The bytes are handed to the deallocator only when a string was made. On failure the caller
    // still owns them.
    if (s && bytes) CFAllocatorDeallocate(contentsDeallocator, const_cast<UInt8 *>(bytes));
    return s;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char *cStr, CFStringEncoding encoding) {
    if (!cStr) return nullptr;
    // strlen stops at the first NUL, so embedded NULs end the text. The cap keeps the length
    // within CFIndex.
    size_t length = strlen(cStr);
    if (length > INT32_MAX) return nullptr;
    return CFStringCreateWithBytes(alloc, reinterpret_cast<const UInt8 *>(cStr), static_cast<CFIndex>(length), encoding,
                                   false);
}

CFStringRef CFRuntimeCreateStringFromUtf8(const char *text) {
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef str, CFRange range) {
    if (!CFStringIsString(str) || !CFRangeIsWithin(range, str->length)) return nullptr;
    // Copies the units, so the substring does not depend on str. The range must lie wholly within
    // the string.
    return CFStringCreateFromUnits(CFStringUnits(str) + range.location, range.length, false);
}

CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString) {
    if (!CFStringIsString(theString)) return nullptr;
    // Either way the caller receives one reference it must release.
    if (!(theString->base.flags & kCFStringFlagMutable)) return static_cast<CFStringRef>(CFRetain(theString));
    return CFStringCreateFromUnits(CFStringUnits(theString), theString->length, false);
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength) {
    // Starts empty with the 16-unit floor that CFStringCreateFromUnits gives mutable strings.
    return const_cast<CFMutableStringRef>(CFStringCreateFromUnits(nullptr, 0, true));
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef theString) {
    if (!CFStringIsString(theString)) return nullptr;
    return const_cast<CFMutableStringRef>(CFStringCreateFromUnits(CFStringUnits(theString), theString->length, true));
}

CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef theString, CFStringEncoding encoding,
                                               UInt8 lossByte) {
    if (!CFStringIsString(theString)) return nullptr;
    CFIndex length = theString->length;
    CFIndex used = 0;
    // First pass: with a null buffer the encoder only counts bytes, giving the exact size. The
    // whole string must convert, where units replaced by lossByte still count as converted.
    // Otherwise the result is null. For example, "é" in UTF-8 measures used = 2, so the data gets
    // length 2.
    CFIndex converted =
        CFStringEncodeUnits(CFStringUnits(theString), length, encoding, lossByte, true, nullptr, 0, &used);
    if (converted != length) return nullptr;
    CFMutableDataRef data = CFDataCreateMutable(alloc, 0);
    if (!data) return nullptr;
    CFDataSetLength(data, used);
    // Checks that the data really reached the requested length before the second pass writes into
    // it.
    if (CFDataGetLength(data) != used) {
        CFRelease(data);
        return nullptr;
    }
    // Second pass writes the same bytes into the data. isExternal is true, so the Unicode encoding
    // gets its byte-order mark both times.
    CFStringEncodeUnits(CFStringUnits(theString), length, encoding, lossByte, true, CFDataGetMutableBytePtr(data), used,
                        &used);
    return data;
}

CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef alloc, CFDataRef data, CFStringEncoding encoding) {
    if (!data || CFGetTypeID(data) != CFDataGetTypeID()) return nullptr;
    // Decoding as an external representation lets a leading byte-order mark set the byte order and
    // removes it from the text.
    return CFStringCreateWithBytes(alloc, CFDataGetBytePtr(data), CFDataGetLength(data), encoding, true);
}

// Scans left to right for matches that do not overlap. Adjacent separators yield empty parts, and
// a trailing separator yields a trailing empty part: "a,,b" split on "," gives "a", "" and "b",
// while "a,,,b" split on ",," gives "a" and ",b". With a separator of length zero the scan is
// skipped, and the result holds the whole string.
CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef alloc, CFStringRef theString,
                                                  CFStringRef separatorString) {
    if (!CFStringIsString(theString)) return nullptr;
    CFMutableArrayRef array = CFArrayCreateMutable(alloc, 0, &kCFTypeArrayCallBacks);
    if (!array) return nullptr;
    const UniChar *units = CFStringUnits(theString);
    CFIndex length = theString->length;
    CFIndex sepLength = CFStringLen(separatorString);
    const UniChar *sep = CFStringUnits(separatorString);
    CFIndex start = 0;
    if (sepLength > 0) {
        for (CFIndex i = 0; i + sepLength <= length;) {
            if (memcmp(units + i, sep, static_cast<size_t>(sepLength) * sizeof(UniChar)) == 0) {
                CFStringRef part = CFStringCreateFromUnits(units + start, i - start, false);
                // A part that cannot be made is left out, with no error reported.
                if (part) {
                    CFArrayAppendValue(array, part);
                    CFRelease(part);
                }
                i += sepLength;
                start = i;
            } else {
                i++;
            }
        }
    }
    // The text after the last match always becomes the final element, even when it is empty.
    CFStringRef last = CFStringCreateFromUnits(units + start, length - start, false);
    if (last) {
        CFArrayAppendValue(array, last);
        CFRelease(last);
    }
    return array;
}

// A separator goes before every entry but the first, even before entries that are not strings,
// which add no text themselves: ["a", a number, "b"] joined with "-" gives "a--b". An empty array
// gives an empty string.
CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef alloc, CFArrayRef theArray, CFStringRef separatorString) {
    if (!theArray || CFGetTypeID(theArray) != CFArrayGetTypeID()) return nullptr;
    CFUnitBuffer buf;
    CFIndex count = CFArrayGetCount(theArray);
    for (CFIndex i = 0; i < count; i++) {
        if (i > 0) buf.Append(CFStringUnits(separatorString), CFStringLen(separatorString));
        auto *part = static_cast<CFStringRef>(CFArrayGetValueAtIndex(theArray, i));
        if (CFStringIsString(part)) buf.Append(CFStringUnits(part), part->length);
    }
    // Because failed sticks, a single check here covers every Append above.
    if (buf.failed) return nullptr;
    return CFStringCreateFromUnits(buf.units, buf.length, false);
}

// ---- constant strings --------------------------------------------------------------------

namespace {
// An entry holds a private NUL-terminated copy of the key and the byte hash cached for probing and
// rehashing. It also holds the immortal string handed out for that text.
struct ConstantEntry {
    char *text;
    size_t textLength;
    uint32_t hash;
    __CFString *string;
};
// Lookups take the lock shared, while inserting and growing take it exclusively.
SRWLOCK g_constantLock = SRWLOCK_INIT;
// The slot count is a power of two, so hash & (slots - 1) picks the home slot. A slot with null
// text is empty.
ConstantEntry *g_constants = nullptr; // open addressing, power-of-two size
size_t g_constantSlots = 0;
size_t g_constantCount = 0;

// The same XOR-then-multiply scheme as CFStringHashUnits, applied to the raw bytes of the key.
uint32_t HashBytes(const char *text, size_t length) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; i++) {
        hash ^= static_cast<UInt8>(text[i]);
        hash *= 16777619u;
    }
    return hash;
}

// Linear probing returns either the slot holding equal text or the first empty slot after the home
// slot. It ends only because the table is never full, which the half-load rule in
// __CFStringMakeConstantString guarantees. slotCount must be a nonzero power of two.
ConstantEntry *FindSlot(ConstantEntry *slots, size_t slotCount, const char *text, size_t length, uint32_t hash) {
    for (size_t i = hash & (slotCount - 1);; i = (i + 1) & (slotCount - 1)) {
        ConstantEntry *e = &slots[i];
        if (!e->text) return e;
        if (e->hash == hash && e->textLength == length && memcmp(e->text, text, length) == 0) return e;
    }
}

bool GrowTable() {
    // The first table has 256 slots, and each growth doubles the count. When allocation fails, the
    // old table stays in place unchanged.
    size_t slotCount = g_constantSlots ? g_constantSlots * 2 : 256;
    auto *slots = static_cast<ConstantEntry *>(calloc(slotCount, sizeof(ConstantEntry)));
    if (!slots) return false;
    for (size_t i = 0; i < g_constantSlots; i++) {
        ConstantEntry &e = g_constants[i];
        // Entries are placed again by their cached hash. The key buffers and strings are moved,
        // not copied.
        if (e.text) *FindSlot(slots, slotCount, e.text, e.textLength, e.hash) = e;
    }
    free(g_constants);
    g_constants = slots;
    g_constantSlots = slotCount;
    return true;
}

__CFString *MakeConstant(const char *text, size_t length) {
    // Tries UTF-8 first. Bytes that are not valid UTF-8 are retried in the system encoding, so
    // ANSI text still yields a constant.
    CFStringRef made = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(text),
                                               static_cast<CFIndex>(length), kCFStringEncodingUTF8, false);
    if (!made) {
        made = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(text), static_cast<CFIndex>(length),
                                       CFStringGetSystemEncoding(), false);
    }
    if (!made) return nullptr;
    auto *s = const_cast<__CFString *>(made);
    // An immortal retain count lets retain and release leave the object alive, so the shared
    // pointer can be handed to any caller.
    s->base.retainCount.store(kCFRuntimeImmortal);
    s->base.flags |= kCFStringFlagConstant;
    return s;
}
} // namespace

CFStringRef __CFStringMakeConstantString(const char *cStr) {
    if (!cStr) return nullptr;
    size_t length = strlen(cStr);
    if (length > INT32_MAX) return nullptr;
    // The hash is computed before locking, so the lock is held only while probing.
    uint32_t hash = HashBytes(cStr, length);

    // Fast path: a shared lock allows concurrent lookups of text already stored.
    AcquireSRWLockShared(&g_constantLock);
    __CFString *found = nullptr;
    if (g_constantSlots) {
        ConstantEntry *e = FindSlot(g_constants, g_constantSlots, cStr, length, hash);
        if (e->text) found = e->string;
    }
    ReleaseSRWLockShared(&g_constantLock);
    if (found) return found;

    // Another thread may insert the same text between the shared release and this exclusive
    // acquire, so the slot is searched again under the exclusive lock. That way equal text always
    // yields the same pointer.
    AcquireSRWLockExclusive(&g_constantLock);
    // Keeps the table at most half full. With 256 slots, the check first fails when count is 128
    // (129*2 > 256), so the 129th insert grows the table to 512. An empty table (0 slots) grows to
    // 256 on the first insert. The check runs before the lookup, so it can grow the table even
    // when the text turns out to be present already.
    if ((g_constantCount + 1) * 2 > g_constantSlots && !GrowTable()) {
        ReleaseSRWLockExclusive(&g_constantLock);
        return nullptr;
    }
    ConstantEntry *e = FindSlot(g_constants, g_constantSlots, cStr, length, hash);
    if (!e->text) {
        char *text = static_cast<char *>(malloc(length + 1));
        // The key copy is allocated first, and the string is made only if that copy succeeded. If
        // either step fails, both are released and the table is left unchanged.
        __CFString *s = text ? MakeConstant(cStr, length) : nullptr;
        if (!s) {
            free(text);
            ReleaseSRWLockExclusive(&g_constantLock);
            return nullptr;
        }
        memcpy(text, cStr, length + 1);
        bool ascii = true;
        for (size_t i = 0; i < length; i++) ascii = ascii && static_cast<UInt8>(text[i]) < 0x80;
        // cString is set only for pure ASCII text, which lets CFStringGetCStringPtr hand out the
        // stored copy for encodings that read ASCII alike.
        if (ascii) s->cString = text;
        *e = ConstantEntry{text, length, hash, s};
        g_constantCount++;
    }
    found = e->string;
    ReleaseSRWLockExclusive(&g_constantLock);
    return found;
}

// ---- reading -----------------------------------------------------------------------------

CFIndex CFStringGetLength(CFStringRef theString) { return CFStringLen(theString); }

UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx) {
    // A bad index or a non-string returns 0, which looks the same as a real U+0000 unit.
    if (!CFStringIsString(theString) || idx < 0 || idx >= theString->length) return 0;
    return theString->chars[idx];
}

void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar *buffer) {
    // A bad range or a null buffer leaves the buffer untouched. The buffer must hold range.length
    // units.
    if (!CFStringIsString(theString) || !buffer || !CFRangeIsWithin(range, theString->length)) return;
    if (range.length) {
        memcpy(buffer, theString->chars + range.location, static_cast<size_t>(range.length) * sizeof(UniChar));
    }
}

const UniChar *CFStringGetCharactersPtr(CFStringRef theString) {
    if (!CFStringIsString(theString)) return nullptr;
    // The pointer leads into the string's own storage. For a mutable string, any edit that grows
    // it may realloc the block and leave this pointer dangling.
    return CFStringUnits(theString);
}

const char *CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding) {
    if (!CFStringIsString(theString) || !theString->cString) return nullptr;
    // The kept text is ASCII, which every offered 8-bit encoding but UTF-16 reads alike.
    if (encoding == kCFStringEncodingASCII || encoding == kCFStringEncodingUTF8 ||
        encoding == CFStringGetSystemEncoding()) {
        return theString->cString;
    }
    return nullptr;
}

CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8 *buffer, CFIndex maxBufLen, CFIndex *usedBufLen) {
    // usedBufLen is cleared first, so the early return also reports zero bytes.
    if (usedBufLen) *usedBufLen = 0;
    if (!CFStringIsString(theString) || !CFRangeIsWithin(range, theString->length)) return 0;
    // With a null buffer the byte limit is forced to 0 and the encoder only measures. The return
    // value counts the units consumed, and it can stop short when the buffer fills or when a unit
    // cannot be encoded and lossByte is 0.
    return CFStringEncodeUnits(CFStringUnits(theString) + range.location, range.length, encoding, lossByte,
                               isExternalRepresentation, buffer, buffer ? maxBufLen : 0, usedBufLen);
}

Boolean CFStringGetCString(CFStringRef theString, char *buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    if (!buffer || bufferSize <= 0) return false;
    buffer[0] = 0;
    if (!CFStringIsString(theString)) return false;
    CFIndex used = 0;
    // One byte is held back for the NUL terminator. lossByte is 0, so any unencodable unit fails.
    // For example, "héllo" in UTF-8 with bufferSize 6 leaves room for 5 bytes. "héll" fills them,
    // "o" does not fit, and 4 of 5 units convert, so the call fails.
    CFIndex converted = CFStringEncodeUnits(CFStringUnits(theString), theString->length, encoding, 0, false,
                                            reinterpret_cast<UInt8 *>(buffer), bufferSize - 1, &used);
    if (converted != theString->length) {
        // The result is all or nothing: a partial conversion leaves an empty C string, never a
        // truncated one.
        buffer[0] = 0;
        return false;
    }
    buffer[used] = 0;
    return true;
}

Boolean CFStringGetFileSystemRepresentation(CFStringRef string, char *buffer, CFIndex maxBufLen) {
    return CFStringGetCString(string, buffer, maxBufLen, kCFStringEncodingUTF8);
}

CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef string) {
    CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringLen(string), kCFStringEncodingUTF8);
    // The value is worst-case UTF-8 bytes plus one for the NUL: length 10 gives 30+1=31. Ruling
    // out INT32_MAX keeps the +1 from overflowing.
    return size < 0 || size == INT32_MAX ? kCFNotFound : size + 1;
}

Boolean __CFStringIsMutable(CFStringRef str) { return CFStringIsMutableString(str); }

static bool IsSpaceUnit(UniChar c) {
    // Covers the ASCII space and control separators, the no-break space, the line and paragraph
    // separators, the ideographic space, and U+2000 through U+200B.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0xA0 || c == 0x2028 ||
           c == 0x2029 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B);
}

// Skips leading whitespace, reads an optional sign and then digits up to the first non-digit, so "
// 12abc" gives 12 and text with no digits gives 0.
SInt32 CFStringGetIntValue(CFStringRef str) {
    const UniChar *units = CFStringUnits(str);
    CFIndex length = CFStringLen(str), i = 0;
    while (i < length && IsSpaceUnit(units[i])) i++;
    bool negative = false;
    if (i < length && (units[i] == '-' || units[i] == '+')) negative = units[i++] == '-';
    int64_t value = 0;
    for (; i < length && units[i] >= '0' && units[i] <= '9'; i++) {
        value = value * 10 + (units[i] - '0');
        // The magnitude is clamped at INT32_MAX+1, so the 64-bit value never overflows and a
        // negative result can still reach INT32_MIN exactly. "-2147483648" gives INT32_MIN, while
        // "99999999999" clamps and returns INT32_MAX.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<SInt32>(value);
}

double CFStringGetDoubleValue(CFStringRef str) {
    const UniChar *units = CFStringUnits(str);
    CFIndex length = CFStringLen(str), i = 0;
    while (i < length && IsSpaceUnit(units[i])) i++;
    char text[512];
    size_t n = 0;
    // Copies at most 511 units into a char buffer, stopping at the first unit that is a space, a
    // control or non-ASCII. Trailing text is therefore dropped before parsing, and from_chars
    // stops at the first character it cannot use, so "3.5kg" gives 3.5.
    for (; i < length && n < sizeof text - 1 && units[i] < 0x80 && units[i] > ' '; i++) {
        text[n++] = static_cast<char>(units[i]);
    }
    const char *start = text;
    const char *end = text + n;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading '+'.
    if (start < end && (*start == '+' || *start == '-')) negative = *start++ == '-';
    if (start < end && (*start == '+' || *start == '-')) return 0; // a second sign is no number
    double value = 0;
    std::from_chars_result r = std::from_chars(start, end, value, std::chars_format::general);
    // Text that does not parse as a number yields 0.
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return 0;
    return negative ? -value : value;
}

// ---- changing ----------------------------------------------------------------------------

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString) {
    if (!CFStringIsString(appendedString) || !CFStringIsMutableString(theString)) return;
    // Appending a string to itself works, because CFStringReplaceUnits copies source units that
    // lie inside the target block.
    CFStringReplaceUnits(theString, CFRangeMake(theString->length, 0), CFStringUnits(appendedString),
                         appendedString->length);
}

void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar *chars, CFIndex numChars) {
    // A count of zero is a no-op, not an error.
    if (!CFStringIsMutableString(theString) || numChars <= 0 || !chars) return;
    CFStringReplaceUnits(theString, CFRangeMake(theString->length, 0), chars, numChars);
}

void CFStringAppendCString(CFMutableStringRef theString, const char *cStr, CFStringEncoding encoding) {
    if (!CFStringIsMutableString(theString) || !cStr) return;
    CFUnitBuffer buf;
    size_t length = strlen(cStr);
    if (length > INT32_MAX) return;
    // Text that does not decode in the given encoding appends nothing, so the string is never left
    // half-changed.
    if (CFStringDecodeBytes(reinterpret_cast<const UInt8 *>(cStr), static_cast<CFIndex>(length), encoding, false,
                            &buf)) {
        CFStringAppendCharacters(theString, buf.units, buf.length);
    }
}

void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format, ...) {
    va_list arguments;
    va_start(arguments, format);
    CFStringAppendFormatAndArguments(theString, formatOptions, format, arguments);
    va_end(arguments);
}

void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format,
                                      va_list arguments) {
    if (!CFStringIsMutableString(theString) || !CFStringIsString(format)) return;
    CFUnitBuffer buf;
    // The text is formatted into a temporary buffer first. If formatting fails, nothing is
    // appended and the string keeps its old contents.
    CFStringFormatInto(&buf, format, arguments);
    if (!buf.failed) CFStringAppendCharacters(theString, buf.units, buf.length);
}

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                                 CFStringRef format, va_list arguments) {
    if (!CFStringIsString(format)) return nullptr;
    CFUnitBuffer buf;
    // Formatting failure yields null instead of a partial string.
    CFStringFormatInto(&buf, format, arguments);
    if (buf.failed) return nullptr;
    return CFStringCreateFromUnits(buf.units, buf.length, false);
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format, ...) {
    va_list arguments;
    va_start(arguments, format);
    CFStringRef result = CFStringCreateWithFormatAndArguments(alloc, formatOptions, format, arguments);
    va_end(arguments);
    return result;
}

void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr) {
    if (!CFStringIsString(insertedStr) || !CFStringIsMutableString(str)) return;
    // An idx outside 0 to the current length is rejected by CFStringReplaceUnits, and nothing is
    // inserted.
    CFStringReplaceUnits(str, CFRangeMake(idx, 0), CFStringUnits(insertedStr), insertedStr->length);
}

// Replacing with zero units deletes the range. A bad range or an immutable string leaves
// everything unchanged.
void CFStringDelete(CFMutableStringRef theString, CFRange range) { CFStringReplaceUnits(theString, range, nullptr, 0); }

void CFStringReplace(CFMutableStringRef theString, CFRange range, CFStringRef replacement) {
    if (!CFStringIsString(replacement)) return;
    CFStringReplaceUnits(theString, range, CFStringUnits(replacement), replacement->length);
}

void CFStringReplaceAll(CFMutableStringRef theString, CFStringRef replacement) {
    if (!CFStringIsString(replacement) || !CFStringIsMutableString(theString)) return;
    CFStringReplaceUnits(theString, CFRangeMake(0, theString->length), CFStringUnits(replacement), replacement->length);
}

void CFStringPad(CFMutableStringRef theString, CFStringRef padString, CFIndex length, CFIndex indexIntoPad) {
    if (!CFStringIsMutableString(theString) || length < 0) return;
    CFIndex current = theString->length;
    // A target at or below the current length truncates to that length, and it does so whatever
    // padString holds.
    if (length <= current) {
        CFStringReplaceUnits(theString, CFRangeMake(length, current - length), nullptr, 0);
        return;
    }
    CFIndex padLength = CFStringLen(padString);
    // When extending, an empty pad string or an index outside it changes nothing.
    if (padLength == 0 || indexIntoPad < 0 || indexIntoPad >= padLength) return;
    CFUnitBuffer buf;
    if (!buf.Reserve(length - current)) return;
    const UniChar *pad = CFStringUnits(padString);
    // Pad units are taken cyclically starting at indexIntoPad. For example, "ab" padded with "xyz"
    // to length 6 from index 1 appends y, z, x and y, giving "abyzxy". Reserving beforehand means
    // the appends here never need to grow the buffer.
    for (CFIndex i = 0, p = indexIntoPad; i < length - current; i++, p = (p + 1) % padLength) buf.Append(pad[p]);
    CFStringReplaceUnits(theString, CFRangeMake(current, 0), buf.units, buf.length);
}

void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef locale) {
    if (!CFStringIsMutableString(theString)) return;
    // Maps unit by unit through the case tables, one unit to one unit, so the length never changes
    // and the two halves of a surrogate pair are mapped separately.
    for (CFIndex i = 0; i < theString->length; i++) theString->chars[i] = CFUnitToUpper(theString->chars[i]);
}

void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef locale) {
    if (!CFStringIsMutableString(theString)) return;
    for (CFIndex i = 0; i < theString->length; i++) theString->chars[i] = CFUnitToLower(theString->chars[i]);
}

// Words are runs of letters, digits and apostrophes: their first letter is raised, the rest lowered.
void CFStringCapitalize(CFMutableStringRef theString, CFLocaleRef locale) {
    // Apostrophes count only inside a word, so "don't" stays one word, and "hELLO wORLD" becomes
    // "Hello World".
    if (!CFStringIsMutableString(theString)) return;
    bool inWord = false;
    for (CFIndex i = 0; i < theString->length; i++) {
        UniChar c = theString->chars[i];
        WORD type = 0;
        wchar_t wc = static_cast<wchar_t>(c);
        // GetStringTypeW classifies this single unit, and the C1_ALPHA or C1_DIGIT bits decide
        // whether it belongs to a word.
        GetStringTypeW(CT_CTYPE1, &wc, 1, &type);
        bool wordUnit = (type & (C1_ALPHA | C1_DIGIT)) || (inWord && c == '\'');
        if (!wordUnit) {
            inWord = false;
            continue;
        }
        theString->chars[i] = inWord ? CFUnitToLower(c) : CFUnitToUpper(c);
        inWord = true;
    }
}

void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm) {
    if (!CFStringIsMutableString(theString) || theString->length == 0) return;
    typedef int(WINAPI * NormalizeFn)(int, LPCWSTR, int, LPWSTR, int);
    // NormalizeString is looked up once, first in kernel32 and then in normaliz.dll. When neither
    // provides it, normalization does nothing.
    static NormalizeFn normalize = [] {
        HMODULE module = GetModuleHandleW(L"kernel32.dll");
        FARPROC proc = module ? GetProcAddress(module, "NormalizeString") : nullptr;
        if (!proc) {
            module = LoadLibraryW(L"normaliz.dll");
            proc = module ? GetProcAddress(module, "NormalizeString") : nullptr;
        }
        return reinterpret_cast<NormalizeFn>(reinterpret_cast<void *>(proc));
    }();
    if (!normalize) return;
    // theForm from 0 to 3 selects, in order, the Windows values for forms D, KD, C and KC.
    static const int forms[4] = {2 /* D */, 6 /* KD */, 1 /* C */, 5 /* KC */};
    if (theForm < 0 || theForm > 3) return;
    // UniChar and wchar_t are both 16-bit units on Windows, so the storage can be passed directly.
    auto *source = reinterpret_cast<LPCWSTR>(theString->chars);
    // With no output buffer, the call returns an estimated size in units.
    int estimate = normalize(forms[theForm], source, theString->length, nullptr, 0);
    for (int attempt = 0; estimate > 0 && attempt < 4; attempt++) {
        UniChar *out = static_cast<UniChar *>(malloc(static_cast<size_t>(estimate) * sizeof(UniChar)));
        if (!out) return;
        int written = normalize(forms[theForm], source, theString->length, reinterpret_cast<LPWSTR>(out), estimate);
        if (written > 0) {
            CFStringReplaceUnits(theString, CFRangeMake(0, theString->length), out, written);
            free(out);
            return;
        }
        free(out);
        // Only a too-small buffer leads to a retry, with the size taken from the negated return
        // value, for at most 4 attempts. Any other error leaves the string unchanged.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
        estimate = -written;
        if (estimate <= 0) return;
    }
}
