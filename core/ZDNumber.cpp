/*
 * Builds the typed CF number functions from the ZD_NUMBER_TYPES rows with two templates. Create
 * hands CFNumberCreate the address of a local copy, and Get reads into a zero-initialised T only
 * after ZDIsNumber accepts the object, so anything else reads as 0. The remaining functions work
 * on the number's own stored type: they write it raw, give a one-letter type code, format it as
 * text, and compare through CFNumberCompare after identity and type checks.
 */
#include "core/ZDNumber.h"

#include "core/ZDNumberTypes.h"
#include "core/ZDTypeTest.h"

namespace {

template <typename T>
CFNumberRef Create(CFNumberType type, T value) {
    return CFNumberCreate(kCFAllocatorDefault, type, &value);
}

template <typename T>
T Get(CFTypeRef number, CFNumberType type) {
    T value = 0;
    if (ZDIsNumber(number))
        CFNumberGetValue((CFNumberRef)number, type, &value);
    return value;
}

// The number read as T and formatted as Shown, the type the format's
// conversion takes.
template <typename T, typename Shown>
CFStringRef Text(CFNumberRef number, CFNumberType type, CFStringRef format) {
    // Example: a Float32 number holding 2.5 is read as float, passed as double and shown as 2.500.
    return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, format, Shown(Get<T>(number, type)));
}

}  // namespace

CFTypeID ZDNumberGetTypeID() { return CFNumberGetTypeID(); }

// Each row gives a creator and a getter; e.g. the Int row yields ZDNumberCreateInt and
// ZDNumberGetIntValue over kCFNumberIntType. The string reader in the row is swallowed by the
// ellipsis.
#define ZD_NUMBER_MEMBERS(Name, CType, cfType, ...) \
    CFNumberRef ZDNumberCreate##Name(CType value) { return Create<CType>(cfType, value); } \
    CType ZDNumberGet##Name##Value(CFTypeRef number) { return Get<CType>(number, cfType); }

ZD_NUMBER_TYPES(ZD_NUMBER_MEMBERS)

#undef ZD_NUMBER_MEMBERS

CFNumberRef ZDNumberCreateBool(int value) { return Create<int>(kCFNumberIntType, value); }

int ZDNumberGetBoolValue(CFTypeRef object) {
    if (object == (CFTypeRef)kCFBooleanTrue)
        return 1;
    if (object == (CFTypeRef)kCFBooleanFalse)
        return 0;
    // Anything besides the two boolean constants is read as an int, so 2 gives 1 and an object
    // that is no number gives 0.
    return Get<int>(object, kCFNumberIntType) != 0 ? 1 : 0;
}

int ZDNumberGetValue(CFTypeRef number, void* value) {
    if (!value || !ZDIsNumber(number))
        return 0;
    CFNumberRef n = (CFNumberRef)number;
    // Written in the stored type, so value must have room for that type.
    CFNumberGetValue(n, CFNumberGetType(n), value);
    return 1;
}

const char* ZDNumberGetObjCType(CFTypeRef number) {
    if (!ZDIsNumber(number))
        return "?";
    // The stored CFNumberType value picks the code; any value not listed gives "?".
    switch (CFNumberGetType((CFNumberRef)number)) {
    case 1:
    case 7: return "c";
    case 2:
    case 8: return "s";
    case 3:
    case 9:
    case 10:
    case 14:
    case 15: return "i";
    case 4:
    case 11: return "q";
    case 5:
    case 12:
    case 16: return "f";
    case 6:
    case 13: return "d";
    default: return "?";
    }
}

CFStringRef ZDNumberCreateStringValue(CFTypeRef number) {
    if (ZDIsNumber(number)) {
        CFNumberRef n = (CFNumberRef)number;
        // Only these six type codes are formatted; any other code, like an object that is no
        // number, falls through to an empty string.
        switch (CFNumberGetType(n)) {
        case kCFNumberSInt8Type: return Text<signed char, int>(n, kCFNumberSInt8Type, CFSTR("%hhi"));
        case kCFNumberSInt16Type: return Text<short, int>(n, kCFNumberSInt16Type, CFSTR("%hi"));
        case kCFNumberSInt32Type: return Text<int, int>(n, kCFNumberSInt32Type, CFSTR("%i"));
        case kCFNumberSInt64Type: return Text<long long, long long>(n, kCFNumberSInt64Type, CFSTR("%lli"));
        case kCFNumberFloat32Type: return Text<float, double>(n, kCFNumberFloat32Type, CFSTR("%.3f"));
        case kCFNumberFloat64Type: return Text<double, double>(n, kCFNumberFloat64Type, CFSTR("%.8lf"));
        default: break;
        }
    }
    return CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingUTF8);
}

CFStringRef ZDNumberCopyStringValue(CFTypeRef number) { return ZDNumberCreateStringValue(number); }

CFComparisonResult ZDNumberCompare(CFTypeRef number, CFTypeRef other) {
    // Identity comes first, so the same object, nullptr included, is always equal to itself.
    if (number == other)
        return kCFCompareEqualTo;
    // Anything that is no number orders before every number.
    bool a = ZDIsNumber(number), b = ZDIsNumber(other);
    if (!a || !b)
        return a == b ? kCFCompareEqualTo : (a ? kCFCompareGreaterThan : kCFCompareLessThan);
    return CFNumberCompare((CFNumberRef)number, (CFNumberRef)other, nullptr);
}

int ZDNumberIsEqual(CFTypeRef number, CFTypeRef other) {
    if (number == other)
        return 1;
    // Unlike ZDNumberCompare, two distinct objects that are no number are unequal here.
    if (!ZDIsNumber(number) || !ZDIsNumber(other))
        return 0;
    return ZDNumberCompare(number, other) == kCFCompareEqualTo ? 1 : 0;
}

CFStringRef ZDNumberCopyDescription(CFTypeRef number) {
    if (!ZDIsNumber(number))
        return nullptr;
    // Follows the CF copy rule, so the caller releases the description.
    return CFCopyDescription(number);
}
