/*
 * Exercises the ZD data wrappers over CoreFoundation data: creators, no-copy and byte-adopting
 * constructors, byte-pointer access, range reads, subdata, in-place replacement, growth,
 * appending, equality and description. Each test builds its input with NewData or CFDataCreate,
 * calls one group of wrappers, and compares the resulting bytes through BytesOf. The expectations
 * fix how each group treats null, non-data (CFSTR) and out-of-range arguments. These cases differ
 * from group to group: some wrappers return 0 or null, while others return 1 and do nothing.
 */
#include "core/ZDData.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/tests/CFTestHelp.h"

namespace {

// Uses the reported length rather than a terminator, so zero bytes inside the data stay in the
// result; a null reference gives the marker text <null>, which no expected value here equals.
std::string BytesOf(CFTypeRef data) {
    if (!data)
        return "<null>";
    return std::string((const char*)CFDataGetBytePtr((CFDataRef)data), (size_t)CFDataGetLength((CFDataRef)data));
}

// Appends strlen(bytes) bytes, so the data never carries the terminating NUL; the caller owns the
// returned object.
CFMutableDataRef NewData(const char* bytes) {
    CFMutableDataRef data = CFDataCreateMutable(kCFAllocatorDefault, 0);
    CFDataAppendBytes(data, (const UInt8*)bytes, (CFIndex)strlen(bytes));
    return data;
}

}  // namespace

TEST(ZDData, Creators) {
    CFRef<CFDataRef> copy(ZDDataCreate("abc", 3));
    EXPECT_EQ("abc", BytesOf(copy));
    // A null source with a nonzero length yields no object at all rather than an empty one.
    EXPECT_EQ(nullptr, ZDDataCreate(nullptr, 3));

    CFRef<CFMutableDataRef> zeros(ZDDataCreateMutableWithLength(5));
    EXPECT_EQ(std::string(5, '\0'), BytesOf(zeros));
    CFRef<CFMutableDataRef> withBytes(ZDDataCreateMutableWithBytes("xy", 2));
    EXPECT_EQ("xy", BytesOf(withBytes));
    // Unlike ZDDataCreate, the mutable creator with null bytes still returns an object, only
    // empty.
    CFRef<CFMutableDataRef> withNull(ZDDataCreateMutableWithBytes(nullptr, 2));
    EXPECT_EQ("", BytesOf(withNull));
    CFRef<CFMutableDataRef> empty(ZDDataCreateMutable());
    EXPECT_EQ(0u, ZDDataGetLength(empty));

    CFRef<CFMutableDataRef> mcopy(ZDDataCreateMutableCopy(copy));
    EXPECT_EQ("abc", BytesOf(mcopy));
    EXPECT_EQ(nullptr, ZDDataCreateMutableCopy(nullptr));
    // An object that is not data is refused just like null.
    EXPECT_EQ(nullptr, ZDDataCreateMutableCopy(CFSTR("abc")));
}

TEST(ZDData, NoCopyDataOverCallerBytes) {
    // The no-copy data must point at this stack array itself and leave its bytes unchanged when it
    // is released at the end of the block.
    char local[4] = {'k', 'e', 'e', 'p'};
    {
        CFRef<CFDataRef> data(ZDDataCreateWithBytesNoCopy(local, 4, 0));
        EXPECT_EQ((const UInt8*)local, CFDataGetBytePtr(data));
    }
    EXPECT_EQ(0, memcmp(local, "keep", 4));

    // Freed by the data with the default allocator.
    void* owned = CFAllocatorAllocate(kCFAllocatorDefault, 3, 0);
    memcpy(owned, "own", 3);
    CFRef<CFDataRef> taking(ZDDataCreateTakingBytes(owned, 3));
    EXPECT_EQ("own", BytesOf(taking));
    // Null bytes give no object even with a nonzero length.
    EXPECT_EQ(nullptr, ZDDataCreateWithBytesNoCopy(nullptr, 3, 1));
}

TEST(ZDData, BytePointers) {
    CFRef<CFMutableDataRef> mutableData(NewData("abc"));
    // For mutable data the pointer is writable and points into the object's own storage, so the
    // write at index 0 shows up in the data.
    UInt8* writable = ZDDataGetBytePtr(mutableData);
    ASSERT_NE(nullptr, writable);
    writable[0] = 'X';
    EXPECT_EQ("Xbc", BytesOf(mutableData));
    EXPECT_EQ(writable, ZDDataGetMutableBytePtr(mutableData));

    CFRef<CFDataRef> fixed(CFDataCreate(kCFAllocatorDefault, (const UInt8*)"abc", 3));
    // Immutable data still yields its read pointer, but the mutable accessor refuses it with null.
    EXPECT_EQ(CFDataGetBytePtr(fixed), ZDDataGetBytePtr(fixed));
    EXPECT_EQ(nullptr, ZDDataGetMutableBytePtr(fixed));
    EXPECT_EQ(nullptr, ZDDataGetBytePtr(nullptr));
    // A non-data object gets null rather than a cast pointer.
    EXPECT_EQ(nullptr, ZDDataGetBytePtr(CFSTR("abc")));
}

TEST(ZDData, GetBytesInRangeOfTenBytes) {
    CFRef<CFMutableDataRef> data(NewData("0123456789"));
    // Each case is a start and length into the ten bytes 0123456789, and the expected 1 for
    // success or 0 for refusal.
    struct {
        unsigned int start, length;
        int result;
    } cases[] = {{9, 1, 1}, {10, 0, 0}, {5, 6, 0}, {0, 10, 1}, {0, 0, 1}, {3, 4, 1}, {0xFFFFFFFFu, 2, 0}};
    for (auto& c : cases) {
        // A fresh zeroed buffer per case makes a successful copy NUL-terminated and lets a refusal
        // show as an empty string, proving nothing was written.
        char buffer[16] = {};
        EXPECT_EQ(c.result, ZDDataGetBytesInRange(data, buffer, c.start, c.length)) << c.start << "," << c.length;
        if (c.result)
            EXPECT_EQ(std::string("0123456789").substr(c.start, c.length), std::string(buffer));
        else
            EXPECT_EQ("", std::string(buffer));
    }
    char buffer[16] = {};
    EXPECT_EQ(0, ZDDataGetBytesInRange(data, nullptr, 0, 1));
    EXPECT_EQ(0, ZDDataGetBytesInRange(nullptr, buffer, 0, 1));

    EXPECT_EQ(1, ZDDataGetBytes(data, buffer, 4));
    EXPECT_EQ("0123", std::string(buffer));
    memset(buffer, 0, sizeof(buffer));
    // A length of 100 is clamped to the ten available bytes instead of failing, unlike
    // ZDDataGetBytesInRange.
    EXPECT_EQ(1, ZDDataGetBytes(data, buffer, 100));
    EXPECT_EQ("0123456789", std::string(buffer));
    EXPECT_EQ(0, ZDDataGetBytes(data, nullptr, 4));
}

TEST(ZDData, GetAllBytesRefusesBadArguments) {
    CFRef<CFMutableDataRef> data(NewData("abc"));
    char buffer[8] = {};
    EXPECT_EQ(1, ZDDataGetAllBytes(data, buffer));
    EXPECT_EQ("abc", std::string(buffer));
    // A separate zeroed buffer checks that each refused call below writes nothing.
    char untouched[8] = {};
    EXPECT_EQ(0, ZDDataGetAllBytes(nullptr, untouched));
    EXPECT_EQ(0, ZDDataGetAllBytes(CFSTR("abc"), untouched));
    EXPECT_EQ(0, ZDDataGetAllBytes(data, nullptr));
    EXPECT_EQ("", std::string(untouched));
}

TEST(ZDData, Subdata) {
    CFRef<CFMutableDataRef> data(NewData("0123456789"));
    CFRef<CFDataRef> sub(ZDDataCreateSubdata(data, 2, 3));
    EXPECT_EQ("234", BytesOf(sub));
    // A range past the end, one starting at the end, or a zero-length range on empty data all give
    // null instead of an empty subdata.
    EXPECT_EQ(nullptr, ZDDataCreateSubdata(data, 8, 3));
    EXPECT_EQ(nullptr, ZDDataCreateSubdata(data, 10, 0));
    CFRef<CFMutableDataRef> empty(ZDDataCreateMutable());
    EXPECT_EQ(nullptr, ZDDataCreateSubdata(empty, 0, 0));
    EXPECT_EQ(nullptr, ZDDataCreateSubdata(nullptr, 0, 0));
}

TEST(ZDData, ReplaceBytes) {
    // Each case replaces start/length of 0123456789 with bytes; the loop below calls
    // ZDDataReplaceBytes when newLength equals length and ZDDataReplaceBytesWithLength otherwise.
    struct {
        unsigned int start, length;
        const char* bytes;
        unsigned int newLength;
        int result;
        std::string after;
    } cases[] = {
        {8, 4, "WXYZ", 4, 1, "01234567WXYZ"},
        {2, 3, "ab", 3, 1,
         std::string("01ab\0"
                     "56789",
                     10)},
        {10, 1, "x", 1, 0, "0123456789"},
        {0, 10, "", 0, 1, ""},
        {2, 3, "xy", 2, 1, "01xy56789"},
        {9, 1, nullptr, 1, 0, "0123456789"},
        {9, 1, nullptr, 0, 1, "012345678"},
    };
    // {8, 4} reaches past the end and grows the data to twelve bytes; {2, 3, "ab"} reads three
    // bytes from a two-letter literal, so its terminator lands in the data; a start at the end is
    // refused; null bytes are refused unless the new length is 0, which then just deletes the
    // range.
    for (auto& c : cases) {
        // Every case starts from fresh data so the cases do not affect each other.
        CFRef<CFMutableDataRef> data(NewData("0123456789"));
        int result = c.newLength == c.length
                         ? ZDDataReplaceBytes(data, c.start, c.length, c.bytes)
                         : ZDDataReplaceBytesWithLength(data, c.start, c.length, c.bytes, c.newLength);
        EXPECT_EQ(c.result, result) << c.start << "," << c.length;
        EXPECT_EQ(c.after, BytesOf(data)) << c.start << "," << c.length;
    }
    EXPECT_EQ(0, ZDDataReplaceBytes(nullptr, 0, 1, "x"));
    EXPECT_EQ(0, ZDDataReplaceBytes(CFSTR("abc"), 0, 1, "x"));
    EXPECT_EQ(0, ZDDataReplaceBytesWithLength(nullptr, 0, 1, "x", 1));

    CFRef<CFMutableDataRef> data(NewData("0123456789"));
    // ZDDataResetBytes zeroes the range in place without changing the length.
    EXPECT_EQ(1, ZDDataResetBytes(data, 2, 3));
    EXPECT_EQ(std::string("01\0\0\0"
                          "56789",
                          10),
              BytesOf(data));
    // A range reaching past the end grows the data: 8 plus 4 gives length 12.
    EXPECT_EQ(1, ZDDataResetBytes(data, 8, 4));
    EXPECT_EQ(12u, ZDDataGetLength(data));
    // A start equal to the current length is refused, as with the other range wrappers.
    EXPECT_EQ(0, ZDDataResetBytes(data, 12, 1));
    EXPECT_EQ(0, ZDDataResetBytes(nullptr, 0, 1));
}

TEST(ZDData, GrowingAndSetting) {
    CFRef<CFMutableDataRef> data(NewData("ab"));
    // The added bytes are zeros, as the next check shows.
    EXPECT_EQ(1, ZDDataIncreaseLength(data, 2));
    EXPECT_EQ(std::string("ab\0\0", 4), BytesOf(data));
    EXPECT_EQ(1, ZDDataSetLength(data, 1));
    EXPECT_EQ("a", BytesOf(data));
    EXPECT_EQ(1, ZDDataAppendBytes(data, "bc", 2));
    // Null bytes report success yet append nothing.
    EXPECT_EQ(1, ZDDataAppendBytes(data, nullptr, 2));
    EXPECT_EQ("abc", BytesOf(data));
    CFRef<CFMutableDataRef> other(NewData("de"));
    EXPECT_EQ(1, ZDDataAppendData(data, other));
    // A string source also reports 1 and leaves the data unchanged.
    EXPECT_EQ(1, ZDDataAppendData(data, CFSTR("x")));
    EXPECT_EQ("abcde", BytesOf(data));
    // Appending data to itself doubles it: the appended bytes are the five that were there before
    // the call.
    EXPECT_EQ(1, ZDDataAppendData(data, data));
    EXPECT_EQ("abcdeabcde", BytesOf(data));

    EXPECT_EQ(1, ZDDataSetData(data, other));
    EXPECT_EQ("de", BytesOf(data));
    // Unlike the append wrappers, ZDDataSetData reports failure for a null source or target and
    // keeps the old bytes.
    EXPECT_EQ(0, ZDDataSetData(data, nullptr));
    EXPECT_EQ(0, ZDDataSetData(nullptr, other));
    EXPECT_EQ("de", BytesOf(data));

    // These report 1 whatever they are given.
    EXPECT_EQ(1, ZDDataSetLength(nullptr, 4));
    EXPECT_EQ(1, ZDDataIncreaseLength(CFSTR("x"), 4));
    EXPECT_EQ(1, ZDDataAppendBytes(nullptr, "x", 1));
    EXPECT_EQ(1, ZDDataAppendData(nullptr, other));
}

TEST(ZDData, EqualityAndDescription) {
    CFRef<CFMutableDataRef> a(NewData("abc"));
    CFRef<CFMutableDataRef> a2(NewData("abc"));
    CFRef<CFMutableDataRef> b(NewData("abd"));
    struct {
        CFTypeRef x, y;
        int expected;
    } cases[] = {{a, a, 1}, {a, a2, 1}, {a, b, 0}, {a, nullptr, 0}, {nullptr, a, 0}, {CFSTR("abc"), a, 0}};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
        EXPECT_EQ(cases[i].expected, ZDDataIsEqual(cases[i].x, cases[i].y)) << i;

    CFRef<CFStringRef> description(ZDDataCopyDescription(a));
    // Only a non-null description is checked; its text is not pinned down.
    EXPECT_TRUE(description);
    EXPECT_EQ(nullptr, ZDDataCopyDescription(CFSTR("abc")));
    EXPECT_EQ(CFDataGetTypeID(), ZDDataGetTypeID());

    // ZDRangeMake fills a CFRange with the location first and the length second.
    CFRange range = ZDRangeMake(3, 4);
    EXPECT_EQ(3, range.location);
    EXPECT_EQ(4, range.length);
}
