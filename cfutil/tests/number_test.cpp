// Numbers across their types, and the boolean objects.
#include "cf_test_support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

using namespace cftest;

namespace {

// Each case gives the type passed to CFNumberCreate, the type code CFNumberGetType must report for
// it, and the byte size it must report; the rows show the C-named and platform types collapsing
// onto the sized codes 1 to 6.
TEST(CFNumberTest, GetTypeReportsTheSizedType) {
    struct Case {
        CFNumberType type;
        CFNumberType reported;
        CFIndex byteSize;
    };
    // Per this table int, long, CFIndex and NSInteger all report code 3 with 4 bytes, and CGFloat
    // reports code 5 with 4 bytes, so these platform types are 32 bits wide here.
    const Case cases[] = {
        {kCFNumberSInt8Type, 1, 1},   {kCFNumberSInt16Type, 2, 2},   {kCFNumberSInt32Type, 3, 4},
        {kCFNumberSInt64Type, 4, 8},  {kCFNumberFloat32Type, 5, 4},  {kCFNumberFloat64Type, 6, 8},
        {kCFNumberCharType, 1, 1},    {kCFNumberShortType, 2, 2},    {kCFNumberIntType, 3, 4},
        {kCFNumberLongType, 3, 4},    {kCFNumberLongLongType, 4, 8}, {kCFNumberFloatType, 5, 4},
        {kCFNumberDoubleType, 6, 8},  {kCFNumberCFIndexType, 3, 4},  {kCFNumberNSIntegerType, 3, 4},
        {kCFNumberCGFloatType, 5, 4},
    };
    // Large enough for any type, zero so that a narrow read stays small.
    alignas(8) unsigned char value[8] = {0};
    for (const Case &c : cases) {
        CFHolder<CFNumberRef> n = Take(CFNumberCreate(nullptr, c.type, value));
        // ASSERT rather than EXPECT, because every later check in the iteration dereferences the
        // number.
        ASSERT_NE(nullptr, n.get()) << c.type;
        EXPECT_EQ(c.reported, CFNumberGetType(n.get())) << c.type;
        EXPECT_EQ(c.byteSize, CFNumberGetByteSize(n.get())) << c.type;
        // Float-ness follows from the reported code alone: codes 5 and 6 are the two float sizes,
        // and codes 1 to 4 are integers.
        EXPECT_EQ(c.reported >= 5, CFNumberIsFloatType(n.get()) != 0) << c.type;
        EXPECT_EQ(CFNumberGetTypeID(), CFGetTypeID(n.get()));
    }
    // Type codes just outside the table, 0 and 17, and a null value pointer all give no number;
    // asking a null number for its type yields 0.
    EXPECT_EQ(nullptr, CFNumberCreate(nullptr, 0, value));
    EXPECT_EQ(nullptr, CFNumberCreate(nullptr, 17, value));
    EXPECT_EQ(nullptr, CFNumberCreate(nullptr, kCFNumberIntType, nullptr));
    EXPECT_EQ(0, CFNumberGetType(nullptr));
}

TEST(CFNumberTest, CreateReadsOnlyTheSizeOfItsType) {
    // A 32-bit int passed as the platform integer or a long: the bytes after it are not read.
    struct {
        int32_t value;
        int32_t guard;
    } block = {-12, 0x7F7F7F7F};
    // The table above sizes each of these types at 4 bytes; a read of 8 would take in the guard's
    // 0x7F bytes, and the read-back would no longer be -12.
    for (CFNumberType type : {kCFNumberNSIntegerType, kCFNumberLongType, kCFNumberCFIndexType}) {
        CFHolder<CFNumberRef> n = Take(CFNumberCreate(nullptr, type, &block.value));
        long long wide = 0;
        // Reading back as long long must widen the stored -12 with its sign.
        EXPECT_TRUE(CFNumberGetValue(n.get(), kCFNumberLongLongType, &wide));
        EXPECT_EQ(-12, wide) << type;
    }
}

// Each conversion writes its result even when it loses something, and the return value is false
// exactly when the value changed.
TEST(CFNumberTest, GetValueConvertsAndReportsLoss) {
    int i300 = 300;
    long long big = 5000000000LL;
    double twoAndHalf = 2.5, tenth = 0.1, minusSeven = -7.0, huge = 1e30;
    float oneAndHalf = 1.5f;
    CFHolder<CFNumberRef> n300 = Num(kCFNumberIntType, i300);
    CFHolder<CFNumberRef> nBig = Num(kCFNumberLongLongType, big);
    CFHolder<CFNumberRef> nHalf = Num(kCFNumberDoubleType, twoAndHalf);
    CFHolder<CFNumberRef> nTenth = Num(kCFNumberDoubleType, tenth);
    CFHolder<CFNumberRef> nMinus = Num(kCFNumberDoubleType, minusSeven);
    CFHolder<CFNumberRef> nHuge = Num(kCFNumberDoubleType, huge);
    CFHolder<CFNumberRef> nFloat = Num(kCFNumberFloatType, oneAndHalf);

    signed char c = 0;
    // 300 does not fit a signed char, so only the low byte is kept: 300 - 256 = 44, and false is
    // returned.
    EXPECT_FALSE(CFNumberGetValue(n300.get(), kCFNumberCharType, &c));
    EXPECT_EQ(44, c);
    short s = 0;
    EXPECT_TRUE(CFNumberGetValue(n300.get(), kCFNumberShortType, &s));
    EXPECT_EQ(300, s);
    double d = 0;
    EXPECT_TRUE(CFNumberGetValue(n300.get(), kCFNumberDoubleType, &d));
    EXPECT_EQ(300.0, d);

    int i = 0;
    EXPECT_FALSE(CFNumberGetValue(nBig.get(), kCFNumberIntType, &i));
    // 5000000000 - 4294967296 = 705032704, which is the value wrapped into 32 bits.
    EXPECT_EQ(705032704, i); // the low 32 bits
    long long ll = 0;
    EXPECT_TRUE(CFNumberGetValue(nBig.get(), kCFNumberSInt64Type, &ll));
    EXPECT_EQ(big, ll);
    // 5e9 is exact in a double, so this widening reports no loss.
    EXPECT_TRUE(CFNumberGetValue(nBig.get(), kCFNumberFloat64Type, &d));
    EXPECT_EQ(5e9, d);

    // 2.5 is truncated toward zero to 2, with loss; -7.0 later converts exactly, so it returns
    // true.
    EXPECT_FALSE(CFNumberGetValue(nHalf.get(), kCFNumberIntType, &i));
    EXPECT_EQ(2, i);
    float f = 0;
    EXPECT_TRUE(CFNumberGetValue(nHalf.get(), kCFNumberFloatType, &f));
    EXPECT_EQ(2.5f, f);
    // 0.1 has no exact float, so the nearest float is written and loss is reported; this is why
    // FLOAT_EQ is used here rather than an exact compare.
    EXPECT_FALSE(CFNumberGetValue(nTenth.get(), kCFNumberFloatType, &f));
    EXPECT_FLOAT_EQ(0.1f, f);
    EXPECT_TRUE(CFNumberGetValue(nMinus.get(), kCFNumberIntType, &i));
    EXPECT_EQ(-7, i);
    // Out-of-range doubles saturate instead of wrapping: 1e30 becomes INT32_MAX as an int and
    // INT64_MAX as a long long, both with false.
    EXPECT_FALSE(CFNumberGetValue(nHuge.get(), kCFNumberIntType, &i));
    EXPECT_EQ(INT32_MAX, i);
    EXPECT_FALSE(CFNumberGetValue(nHuge.get(), kCFNumberLongLongType, &ll));
    EXPECT_EQ(INT64_MAX, ll);
    EXPECT_TRUE(CFNumberGetValue(nFloat.get(), kCFNumberDoubleType, &d));
    EXPECT_EQ(1.5, d);

    // An unknown type code, a null number and a null output pointer each return false.
    EXPECT_FALSE(CFNumberGetValue(n300.get(), 99, &i));
    EXPECT_FALSE(CFNumberGetValue(nullptr, kCFNumberIntType, &i));
    EXPECT_FALSE(CFNumberGetValue(n300.get(), kCFNumberIntType, nullptr));
}

TEST(CFNumberTest, CompareEqualAndHashAcrossTypes) {
    int five = 5;
    double fiveD = 5.0, fiveHalf = 5.5, twoPow53 = 9007199254740992.0, nanValue = NAN;
    long long twoPow53Plus1 = 9007199254740993LL;
    signed char fiveC = 5;
    CFHolder<CFNumberRef> i5 = Num(kCFNumberIntType, five);
    CFHolder<CFNumberRef> c5 = Num(kCFNumberCharType, fiveC);
    CFHolder<CFNumberRef> d5 = Num(kCFNumberDoubleType, fiveD);
    CFHolder<CFNumberRef> d55 = Num(kCFNumberDoubleType, fiveHalf);
    CFHolder<CFNumberRef> dBig = Num(kCFNumberDoubleType, twoPow53);
    CFHolder<CFNumberRef> iBig = Num(kCFNumberLongLongType, twoPow53Plus1);
    CFHolder<CFNumberRef> nan = Num(kCFNumberDoubleType, nanValue);

    EXPECT_EQ(0, CFNumberCompare(i5.get(), d5.get(), nullptr));
    EXPECT_EQ(0, CFNumberCompare(i5.get(), c5.get(), nullptr));
    EXPECT_EQ(-1, CFNumberCompare(i5.get(), d55.get(), nullptr));
    EXPECT_EQ(1, CFNumberCompare(d55.get(), i5.get(), nullptr));
    // 2^53 + 1 has no double, so converting it would round to 2^53 and compare equal; the result 1
    // shows the integer is compared exactly.
    EXPECT_EQ(1, CFNumberCompare(iBig.get(), dBig.get(), nullptr)); // exact, not through a double
    EXPECT_EQ(-1, CFNumberCompare(dBig.get(), iBig.get(), nullptr));
    // NaN orders above 5 rather than giving an unordered or equal result.
    EXPECT_EQ(1, CFNumberCompare(nan.get(), d5.get(), nullptr));
    EXPECT_TRUE(CFEqual(i5.get(), d5.get()));
    EXPECT_TRUE(CFEqual(i5.get(), c5.get()));
    // Numbers that CFEqual treats as equal across types must also hash alike, or hashed
    // collections would keep them apart.
    EXPECT_EQ(CFHash(i5.get()), CFHash(d5.get()));
    EXPECT_EQ(CFHash(i5.get()), CFHash(c5.get()));
    EXPECT_FALSE(CFEqual(i5.get(), d55.get()));
    // A number never equals a string, even one with the same text.
    EXPECT_FALSE(CFEqual(i5.get(), Str("5").get()));
    EXPECT_EQ("5", Description(i5.get()));
    EXPECT_EQ("5.5", Description(d55.get()));
}

TEST(CFBooleanTest, SingletonsOfTheirOwnType) {
    EXPECT_NE(kCFBooleanTrue, kCFBooleanFalse);
    EXPECT_EQ(CFBooleanGetTypeID(), CFGetTypeID(kCFBooleanTrue));
    EXPECT_EQ(CFBooleanGetTypeID(), CFGetTypeID(kCFBooleanFalse));
    EXPECT_NE(CFBooleanGetTypeID(), CFNumberGetTypeID());
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
    EXPECT_FALSE(CFEqual(kCFBooleanTrue, kCFBooleanFalse));
    EXPECT_TRUE(CFEqual(kCFBooleanTrue, kCFBooleanTrue));
    int one = 1;
    CFHolder<CFNumberRef> n1 = Num(kCFNumberIntType, one);
    EXPECT_FALSE(CFEqual(kCFBooleanTrue, n1.get()));
    // Retaining and releasing the singletons never ends them.
    CFIndex count = CFGetRetainCount(kCFBooleanTrue);
    // Ten releases against one retain would end an ordinary object; here the count is unchanged
    // and the value still reads true.
    for (int i = 0; i < 10; i++) CFRelease(kCFBooleanTrue);
    CFRetain(kCFBooleanTrue);
    EXPECT_EQ(count, CFGetRetainCount(kCFBooleanTrue));
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_EQ("true", Description(kCFBooleanTrue));
    EXPECT_EQ("false", Description(kCFBooleanFalse));
}

} // namespace
