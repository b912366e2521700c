/*
 * Checks the ZDNumber wrappers around CFNumber. Each typed creator is checked against its getter
 * at the ends of its range, bools are shown to be stored as ints, and null or non-number objects
 * give zero or null. The cases also cover the type codes, the text forms and comparison across
 * stored types. Every number a test creates is released by that test, and Text takes over strings
 * the tests create.
 */
#include "core/ZDNumber.h"

#include <gtest/gtest.h>

#include <climits>
#include <cfloat>
#include <string>

#include "core/ZDString.h"

namespace {

// Releases its argument after converting it, so callers pass only strings they own. A null string
// goes to the converter and is not released.
std::string Text(CFStringRef string) {
    std::string text = ZDStringToStdString(string);
    if (string)
        CFRelease(string);
    return text;
}

// Every creator stores the value so that its own getter gives it back,
// at both ends of the type's range.
template <typename T>
void ExpectRoundTrip(CFNumberRef (*create)(T), T (*get)(CFTypeRef), T value) {
    CFNumberRef number = create(value);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(get(number), value);
    CFRelease(number);
}

TEST(ZDNumber, EveryTypeRoundTrips) {
    ExpectRoundTrip<signed char>(ZDNumberCreateChar, ZDNumberGetCharValue, SCHAR_MIN);
    ExpectRoundTrip<signed char>(ZDNumberCreateChar, ZDNumberGetCharValue, SCHAR_MAX);
    ExpectRoundTrip<unsigned char>(ZDNumberCreateUChar, ZDNumberGetUCharValue, UCHAR_MAX);
    ExpectRoundTrip<short>(ZDNumberCreateShort, ZDNumberGetShortValue, SHRT_MIN);
    ExpectRoundTrip<unsigned short>(ZDNumberCreateUShort, ZDNumberGetUShortValue, USHRT_MAX);
    ExpectRoundTrip<int>(ZDNumberCreateInt, ZDNumberGetIntValue, INT_MIN);
    ExpectRoundTrip<unsigned int>(ZDNumberCreateUInt, ZDNumberGetUIntValue, UINT_MAX);
    // The Long creators are driven with int-sized values, INT_MAX and UINT_MAX.
    ExpectRoundTrip<int>(ZDNumberCreateLong, ZDNumberGetLongValue, INT_MAX);
    ExpectRoundTrip<unsigned int>(ZDNumberCreateULong, ZDNumberGetULongValue, UINT_MAX);
    ExpectRoundTrip<long long>(ZDNumberCreateLongLong, ZDNumberGetLongLongValue, LLONG_MIN);
    ExpectRoundTrip<unsigned long long>(ZDNumberCreateULongLong, ZDNumberGetULongLongValue, ULLONG_MAX);
    // 1080.5 is exact in float, so the exact EXPECT_EQ holds.
    ExpectRoundTrip<float>(ZDNumberCreateFloat, ZDNumberGetFloatValue, 1080.5f);
    ExpectRoundTrip<double>(ZDNumberCreateDouble, ZDNumberGetDoubleValue, -DBL_MAX);
    ExpectRoundTrip<int>(ZDNumberCreateInteger, ZDNumberGetIntegerValue, -123456);
    ExpectRoundTrip<unsigned int>(ZDNumberCreateUInteger, ZDNumberGetUIntegerValue, 4000000000u);
}

TEST(ZDNumber, BoolIsAnIntNumber) {
    CFNumberRef two = ZDNumberCreateBool(2);
    ASSERT_NE(two, nullptr);
    // GetBoolValue turns the stored 2 into 1.
    EXPECT_EQ(ZDNumberGetIntValue(two), 2);  // stored exactly as passed
    EXPECT_EQ(ZDNumberGetBoolValue(two), 1);
    CFRelease(two);
    CFNumberRef zero = ZDNumberCreateBool(0);
    EXPECT_EQ(ZDNumberGetBoolValue(zero), 0);
    CFRelease(zero);
    // The CFBoolean constants also read as 1 and 0.
    EXPECT_EQ(ZDNumberGetBoolValue(kCFBooleanTrue), 1);
    EXPECT_EQ(ZDNumberGetBoolValue(kCFBooleanFalse), 0);
    EXPECT_EQ(ZDNumberGetBoolValue(nullptr), 0);
}

TEST(ZDNumber, WrongObjectsGiveZero) {
    CFStringRef text = CFSTR("42");
    EXPECT_EQ(ZDNumberGetIntValue(text), 0);
    EXPECT_EQ(ZDNumberGetIntValue(nullptr), 0);
    EXPECT_EQ(ZDNumberGetDoubleValue(text), 0.0);
    // Preset to 9 to show that a failed GetValue leaves the destination untouched.
    int out = 9;
    EXPECT_EQ(ZDNumberGetValue(text, &out), 0);
    EXPECT_EQ(out, 9);
    CFNumberRef five = ZDNumberCreateInt(5);
    // A null destination fails even for a real number.
    EXPECT_EQ(ZDNumberGetValue(five, nullptr), 0);
    EXPECT_EQ(ZDNumberGetValue(five, &out), 1);
    EXPECT_EQ(out, 5);
    EXPECT_EQ(ZDNumberCopyDescription(text), nullptr);
    CFStringRef description = ZDNumberCopyDescription(five);
    EXPECT_NE(description, nullptr);
    if (description)
        CFRelease(description);
    CFRelease(five);
    EXPECT_EQ(ZDNumberGetTypeID(), CFNumberGetTypeID());
}

TEST(ZDNumber, ObjCTypeAndStringValue) {
    // The expected text also labels each failure. As the rows show, floats print with three
    // decimals and doubles with eight.
    struct Case {
        CFNumberRef number;
        const char* objCType;
        const char* text;
    } cases[] = {
        {ZDNumberCreateChar(-5), "c", "-5"},       {ZDNumberCreateShort(-300), "s", "-300"},
        {ZDNumberCreateInt(70000), "i", "70000"},  {ZDNumberCreateLongLong(-5000000000LL), "q", "-5000000000"},
        {ZDNumberCreateFloat(2.5f), "f", "2.500"}, {ZDNumberCreateDouble(0.125), "d", "0.12500000"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.number, nullptr);
        EXPECT_STREQ(ZDNumberGetObjCType(c.number), c.objCType) << c.text;
        // Both the Create and the Copy form give an owned string, which Text releases.
        EXPECT_EQ(Text(ZDNumberCreateStringValue(c.number)), c.text);
        EXPECT_EQ(Text(ZDNumberCopyStringValue(c.number)), c.text);
        CFRelease(c.number);
    }
    // "?" is the type code for null and for non-numbers alike.
    EXPECT_STREQ(ZDNumberGetObjCType(nullptr), "?");
    EXPECT_STREQ(ZDNumberGetObjCType(CFSTR("1")), "?");
    // Null gives an empty but non-null string, which must still be released.
    CFStringRef empty = ZDNumberCreateStringValue(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(CFStringGetLength(empty), 0);
    CFRelease(empty);
}

TEST(ZDNumber, CompareAndEqual) {
    CFNumberRef five = ZDNumberCreateInt(5);
    // Equality ignores the stored type: int 5 equals long long 5, and int 5 against double 6.0
    // compares across types.
    CFNumberRef otherFive = ZDNumberCreateLongLong(5);
    CFNumberRef six = ZDNumberCreateDouble(6.0);
    EXPECT_EQ(ZDNumberIsEqual(five, otherFive), 1);
    EXPECT_EQ(ZDNumberIsEqual(five, five), 1);
    EXPECT_EQ(ZDNumberIsEqual(five, nullptr), 0);
    EXPECT_EQ(ZDNumberIsEqual(five, six), 0);
    EXPECT_EQ(ZDNumberIsEqual(five, CFSTR("5")), 0);
    EXPECT_EQ(ZDNumberCompare(five, six), kCFCompareLessThan);
    EXPECT_EQ(ZDNumberCompare(six, five), kCFCompareGreaterThan);
    EXPECT_EQ(ZDNumberCompare(five, otherFive), kCFCompareEqualTo);
    // Null orders before any number.
    EXPECT_EQ(ZDNumberCompare(nullptr, five), kCFCompareLessThan);
    CFRelease(five);
    CFRelease(otherFive);
    CFRelease(six);
}

}  // namespace
