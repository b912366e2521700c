// Numbers of the sized and C types, and the two boolean objects.
#include "CFRuntime.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// ---- booleans ----------------------------------------------------------------------------

struct __CFBoolean {
    CFRuntimeBase base;
    bool value;
};

static CFStringRef BooleanCopyDescription(CFTypeRef cf) {
    return CFRuntimeCreateStringFromUtf8(static_cast<CFBooleanRef>(cf)->value ? "true" : "false");
}

const CFRuntimeClass kCFBooleanClass = {"CFBoolean", nullptr, nullptr, nullptr, BooleanCopyDescription};

// The only two boolean instances made here, statically allocated; kCFBooleanTrue and
// kCFBooleanFalse point at them.
static __CFBoolean g_true = {CF_RUNTIME_STATIC_BASE(kCFRuntimeIDBoolean), true};
static __CFBoolean g_false = {CF_RUNTIME_STATIC_BASE(kCFRuntimeIDBoolean), false};

const CFBooleanRef kCFBooleanTrue = &g_true;
const CFBooleanRef kCFBooleanFalse = &g_false;

CFTypeID CFBooleanGetTypeID(void) { return kCFRuntimeIDBoolean; }

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    // Anything that is not a boolean reads as false, and its value field is never read.
    return CFRuntimeIsType(boolean, kCFRuntimeIDBoolean) && boolean->value;
}

// ---- numbers -----------------------------------------------------------------------------

struct __CFNumber {
    CFRuntimeBase base;
    CFNumberType type; // the sized type 1 to 6
    // Integer types keep i, sign-extended to 64 bits. Both float types keep d, a Float32 widened
    // to double, so each read of value must go by IsFloatSized(type).
    union {
        int64_t i;
        double d;
    } value;
};

static bool IsNumber(CFTypeRef cf) { return CFRuntimeIsType(cf, kCFRuntimeIDNumber); }
static bool IsFloatSized(CFNumberType type) { return type == kCFNumberFloat32Type || type == kCFNumberFloat64Type; }

// The sized type that holds values of a type; 0 for an unknown type.
static CFNumberType SizedType(CFNumberType type) {
    switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType: return kCFNumberSInt8Type;
    case kCFNumberSInt16Type:
    case kCFNumberShortType: return kCFNumberSInt16Type;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
    case kCFNumberLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType: return kCFNumberSInt32Type;
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType: return kCFNumberSInt64Type;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
    case kCFNumberCGFloatType: return kCFNumberFloat32Type;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: return kCFNumberFloat64Type;
    default: return 0;
    }
}

// Returns -1, 0 or 1, the values CFComparisonResult uses, so CFNumberCompare passes the result on
// directly.
static int Compare(CFNumberRef a, CFNumberRef b) {
    if (!IsFloatSized(a->type) && !IsFloatSized(b->type)) {
        return a->value.i < b->value.i ? -1 : (a->value.i > b->value.i ? 1 : 0);
    }
    if (IsFloatSized(a->type) && IsFloatSized(b->type)) {
        double x = a->value.d, y = b->value.d;
        // Two NaNs compare equal here, so NumberEqual treats them as the same number.
        if (isnan(x) || isnan(y)) return isnan(x) ? (isnan(y) ? 0 : 1) : -1; // NaN after every number
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // An integer against a float: compare exactly, not through a rounded double.
    bool flip = IsFloatSized(a->type);
    // The integer goes to i and the float to d, whichever side each came from. flip remembers a
    // swap so the result can be negated at the end.
    int64_t i = flip ? b->value.i : a->value.i;
    double d = flip ? a->value.d : b->value.d;
    int result;
    // NaN sorts after every number, so the integer is the smaller.
    if (isnan(d)) {
        result = -1;
    } else if (d >= 9223372036854775808.0) {
        result = -1;
    } else if (d < -9223372036854775808.0) {
        result = 1;
    } else {
        // Here d lies in [-2^63, 2^63), so its floor converts exactly. For i = 3, d = 3.5: w = 3
        // equals i and whole differs from d, giving -1. For i = -4, d = -3.5: w = -4, again -1.
        double whole = floor(d);
        int64_t w = static_cast<int64_t>(whole);
        if (i != w) {
            result = i < w ? -1 : 1;
        } else {
            result = whole == d ? 0 : -1;
        }
    }
    return flip ? -result : result;
}

static Boolean NumberEqual(CFTypeRef cf1, CFTypeRef cf2) {
    return Compare(static_cast<CFNumberRef>(cf1), static_cast<CFNumberRef>(cf2)) == 0;
}

static CFHashCode NumberHash(CFTypeRef cf) {
    auto *n = static_cast<CFNumberRef>(cf);
    int64_t i;
    if (IsFloatSized(n->type)) {
        double d = n->value.d;
        // A whole double in this range hashes as the equal integer would, so 1 and 1.0 hash alike,
        // in step with NumberEqual. The bounds sit inside ±2^63, so the cast is defined. NaN fails
        // the first test and takes the bit path.
        if (d == floor(d) && d >= -9.2e18 && d <= 9.2e18) {
            i = static_cast<int64_t>(d);
        } else {
            uint64_t bits;
            memcpy(&bits, &d, sizeof bits);
            return static_cast<CFHashCode>(bits ^ (bits >> 32));
        }
    } else {
        i = n->value.i;
    }
    // The unsigned multiply wraps modulo 2^64. Xoring the high half into the low keeps the upper
    // bits in play should CFHashCode be only 32 bits wide.
    uint64_t u = static_cast<uint64_t>(i) * 2654435761u;
    return static_cast<CFHashCode>(u ^ (u >> 32));
}

static CFStringRef NumberCopyDescription(CFTypeRef cf) {
    auto *n = static_cast<CFNumberRef>(cf);
    char text[64];
    if (IsFloatSized(n->type)) {
        // Seventeen significant digits print any double without loss. A Float32 prints as its
        // widened double, so 0.1f gives 0.10000000149011612.
        snprintf(text, sizeof text, "%.17g", n->value.d);
    } else {
        snprintf(text, sizeof text, "%lld", static_cast<long long>(n->value.i));
    }
    return CFRuntimeCreateStringFromUtf8(text);
}

const CFRuntimeClass kCFNumberClass = {"CFNumber", nullptr, NumberEqual, NumberHash, NumberCopyDescription};

CFTypeID CFNumberGetTypeID(void) { return kCFRuntimeIDNumber; }

CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void *valuePtr) {
    CFNumberType sized = SizedType(theType);
    // Unknown types and a null valuePtr fail before anything is allocated.
    if (!sized || !valuePtr) return nullptr;
    auto *n = static_cast<__CFNumber *>(CFRuntimeCreateInstance(kCFRuntimeIDNumber, sizeof(__CFNumber)));
    if (!n) return nullptr;
    n->type = sized;
    switch (sized) {
    case kCFNumberSInt8Type: n->value.i = *static_cast<const int8_t *>(valuePtr); break;
    case kCFNumberSInt16Type: n->value.i = *static_cast<const int16_t *>(valuePtr); break;
    case kCFNumberSInt32Type: n->value.i = *static_cast<const int32_t *>(valuePtr); break;
    case kCFNumberSInt64Type: n->value.i = *static_cast<const int64_t *>(valuePtr); break;
    case kCFNumberFloat32Type: n->value.d = *static_cast<const float *>(valuePtr); break;
    // Only kCFNumberFloat64Type reaches here, because sized is nonzero and every other sized type
    // has a case.
    default: n->value.d = *static_cast<const double *>(valuePtr); break;
    }
    return n;
}

CFNumberType CFNumberGetType(CFNumberRef number) { return IsNumber(number) ? number->type : 0; }

CFIndex CFNumberGetByteSize(CFNumberRef number) {
    static const CFIndex sizes[7] = {0, 1, 2, 4, 8, 4, 8};
    return IsNumber(number) ? sizes[number->type] : 0;
}

Boolean CFNumberIsFloatType(CFNumberRef number) { return IsNumber(number) && IsFloatSized(number->type); }

// Always writes the narrowed value and returns whether it converts back unchanged. On two's
// complement targets, 300 into int8_t stores 44 and returns false.
template <typename T> static bool StoreInteger(int64_t value, void *out) {
    T narrowed = static_cast<T>(value);
    memcpy(out, &narrowed, sizeof narrowed);
    return static_cast<int64_t>(narrowed) == value;
}

// A float to an integer type: truncated toward zero and saturated; exact only for whole values in range.
template <typename T> static bool StoreFromDouble(double value, int64_t lowest, int64_t highest, void *out) {
    int64_t whole;
    bool exact = value == trunc(value);
    if (isnan(value)) {
        whole = 0;
        exact = false;
    } else if (value <= static_cast<double>(lowest)) {
        whole = lowest;
        exact = exact && value == static_cast<double>(lowest);
    } else if (value >= static_cast<double>(highest)) {
        whole = highest;
        // For int64_t, highest becomes 2^63 as a double, one past INT64_MAX. A value equal to it
        // is therefore saturated but reported inexact.
        exact = exact && value == static_cast<double>(highest) && highest != INT64_MAX;
    } else {
        // Strictly inside the range, the cast truncates toward zero, so 3.7 stores 3 and returns
        // false.
        whole = static_cast<int64_t>(value);
    }
    T narrowed = static_cast<T>(whole);
    memcpy(out, &narrowed, sizeof narrowed);
    return exact;
}

// The result says whether the value was kept exactly. The converted value is written to valuePtr
// either way.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void *valuePtr) {
    CFNumberType sized = SizedType(theType);
    if (!IsNumber(number) || !sized || !valuePtr) return false;
    bool isFloat = IsFloatSized(number->type);
    int64_t i = number->value.i;
    double d = number->value.d;
    switch (sized) {
    case kCFNumberSInt8Type:
        return isFloat ? StoreFromDouble<int8_t>(d, INT8_MIN, INT8_MAX, valuePtr) : StoreInteger<int8_t>(i, valuePtr);
    case kCFNumberSInt16Type:
        return isFloat ? StoreFromDouble<int16_t>(d, INT16_MIN, INT16_MAX, valuePtr)
                       : StoreInteger<int16_t>(i, valuePtr);
    case kCFNumberSInt32Type:
        return isFloat ? StoreFromDouble<int32_t>(d, INT32_MIN, INT32_MAX, valuePtr)
                       : StoreInteger<int32_t>(i, valuePtr);
    case kCFNumberSInt64Type:
        return isFloat ? StoreFromDouble<int64_t>(d, INT64_MIN, INT64_MAX, valuePtr)
                       : StoreInteger<int64_t>(i, valuePtr);
    case kCFNumberFloat32Type: {
        float f = isFloat ? static_cast<float>(d) : static_cast<float>(i);
        memcpy(valuePtr, &f, sizeof f);
        // A narrowed double counts as exact when it widens back unchanged, so 0.5 gives true and
        // 0.1 gives false. NaN counts as exact.
        if (isFloat) return isnan(d) || static_cast<double>(f) == d;
        // An integer is exact as a float only if it survives both ways. 16777217 becomes 16777216
        // and gives false.
        return static_cast<double>(f) == static_cast<double>(i) && static_cast<int64_t>(f) == i;
    }
    default: {
        double out = isFloat ? d : static_cast<double>(i);
        memcpy(valuePtr, &out, sizeof out);
        // Float sources are always exact as double. An integer must survive the round trip, so
        // 2^53 + 1 gives false, and INT64_MAX, which rounds to 2^63, fails the range test.
        return isFloat || (out < 9223372036854775808.0 && static_cast<int64_t>(out) == i);
    }
    }
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void *context) {
    // A non-number orders before any number. Two non-numbers are equal only when they are the same
    // reference; otherwise the first is reported smaller.
    if (!IsNumber(number) || !IsNumber(otherNumber)) {
        if (number == otherNumber) return kCFCompareEqualTo;
        return IsNumber(number) ? kCFCompareGreaterThan : kCFCompareLessThan;
    }
    return Compare(number, otherNumber);
}
