// Data, arrays and dictionaries: contents, retaining, equality and hashing.
#include "cf_test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

using namespace cftest;

namespace {

// A new CFNumber of kCFNumberIntType whose holder releases it.
CFHolder<CFNumberRef> Int(int value) { return Num(kCFNumberIntType, value); }

// Copies the bytes into a std::string of the exact length, so comparisons keep embedded zero
// bytes.
std::string Bytes(CFDataRef data) {
    return std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(data)), CFDataGetLength(data));
}

// ---- data ----------------------------------------------------------------------------------

TEST(CFDataTest, CreateCopyAndChange) {
    CFHolder<CFDataRef> data = Take(CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>("abcdef"), 6));
    ASSERT_EQ(6, CFDataGetLength(data.get()));
    // The test expects an immutable data to hand out no mutable byte pointer.
    EXPECT_EQ(nullptr, CFDataGetMutableBytePtr(const_cast<CFMutableDataRef>(data.get())));
    UInt8 part[3];
    CFDataGetBytes(data.get(), CFRangeMake(2, 3), part);
    EXPECT_EQ(0, memcmp("cde", part, 3));

    // Passing capacity 0 asks for a mutable copy with no fixed size limit, which lets the appends
    // below grow it.
    CFHolder<CFMutableDataRef> m = Take(CFDataCreateMutableCopy(nullptr, 0, data.get()));
    ASSERT_NE(nullptr, CFDataGetMutableBytePtr(m.get()));
    CFDataAppendBytes(m.get(), reinterpret_cast<const UInt8 *>("gh"), 2);
    EXPECT_EQ("abcdefgh", Bytes(m.get()));
    // The range (6,2) covers "gh". Putting four bytes in its place grows the length from 8 to 10.
    CFDataReplaceBytes(m.get(), CFRangeMake(6, 2), reinterpret_cast<const UInt8 *>("WXYZ"), 4);
    EXPECT_EQ("abcdefWXYZ", Bytes(m.get()));
    // A null source with length 0 only deletes the range (0,3), which is "abc".
    CFDataReplaceBytes(m.get(), CFRangeMake(0, 3), nullptr, 0);
    EXPECT_EQ("defWXYZ", Bytes(m.get()));
    CFDataDeleteBytes(m.get(), CFRangeMake(3, 4));
    EXPECT_EQ("def", Bytes(m.get()));
    // Growing fills with zero bytes. The expected string is built with an explicit length of 5
    // because a plain literal would stop at the first zero.
    CFDataSetLength(m.get(), 5);
    EXPECT_EQ(std::string("def\0\0", 5), Bytes(m.get()));
    CFDataIncreaseLength(m.get(), 2);
    EXPECT_EQ(7, CFDataGetLength(m.get()));
    CFDataSetLength(m.get(), 1);
    EXPECT_EQ("d", Bytes(m.get()));
    // Bytes of the data itself may be appended.
    CFDataAppendBytes(m.get(), CFDataGetBytePtr(m.get()), 1);
    EXPECT_EQ("dd", Bytes(m.get()));
    // Out-of-range requests change nothing.
    CFDataReplaceBytes(m.get(), CFRangeMake(1, 5), reinterpret_cast<const UInt8 *>("x"), 1);
    CFDataDeleteBytes(m.get(), CFRangeMake(-1, 1));
    EXPECT_EQ("dd", Bytes(m.get()));
    // An immutable data is not changed.
    CFDataAppendBytes(const_cast<CFMutableDataRef>(data.get()), reinterpret_cast<const UInt8 *>("z"), 1);
    EXPECT_EQ(6, CFDataGetLength(data.get()));

    CFHolder<CFMutableDataRef> grown = Take(CFDataCreateMutable(nullptr, 0));
    // 1000 appends of 10 bytes each force repeated growth and must end at exactly 10000 bytes.
    for (int i = 0; i < 1000; i++) CFDataAppendBytes(grown.get(), reinterpret_cast<const UInt8 *>("0123456789"), 10);
    EXPECT_EQ(10000, CFDataGetLength(grown.get()));
    // A null byte pointer with a nonzero length is expected to yield no object.
    EXPECT_EQ(nullptr, Take(CFDataCreate(nullptr, nullptr, 4)).get());
}

TEST(CFDataTest, NoCopyEqualityAndDescription) {
    UInt8 stackBytes[4] = {1, 2, 3, 4};
    // kCFAllocatorNull as the deallocator means the bytes are neither copied nor freed, so the
    // data points at the stack array itself.
    CFHolder<CFDataRef> borrowed = Take(CFDataCreateWithBytesNoCopy(nullptr, stackBytes, 4, kCFAllocatorNull));
    EXPECT_EQ(stackBytes, CFDataGetBytePtr(borrowed.get()));
    auto *heap = static_cast<UInt8 *>(malloc(4));
    memcpy(heap, stackBytes, 4);
    // With kCFAllocatorDefault the data takes ownership of heap and frees it on release, which is
    // why the test never frees it.
    CFHolder<CFDataRef> owned = Take(CFDataCreateWithBytesNoCopy(nullptr, heap, 4, kCFAllocatorDefault));
    // Equality and hashing go by content, whether or not the data owns its bytes.
    EXPECT_TRUE(CFEqual(borrowed.get(), owned.get()));
    EXPECT_EQ(CFHash(borrowed.get()), CFHash(owned.get()));
    CFHolder<CFDataRef> other = Take(CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>("\x01\x02\x03\x05"), 4));
    EXPECT_FALSE(CFEqual(borrowed.get(), other.get()));
    const UInt8 five[] = {0x0a, 0x1b, 0x2c, 0x3d, 0xff};
    // The description is lowercase hex inside angle brackets, with a space after each group of
    // four bytes.
    EXPECT_EQ("<0a1b2c3d ff>", Description(Take(CFDataCreate(nullptr, five, 5)).get()));
    // Zero length with null bytes is valid and gives an empty object, unlike the nonzero case
    // above.
    CFHolder<CFDataRef> empty = Take(CFDataCreate(nullptr, nullptr, 0));
    ASSERT_NE(nullptr, empty.get());
    EXPECT_EQ(0, CFDataGetLength(empty.get()));
}

// ---- arrays --------------------------------------------------------------------------------

std::string Joined(CFArrayRef array) {
    // Joins the elements with commas, treating each one as a CFString.
    std::string out;
    for (CFIndex i = 0; i < CFArrayGetCount(array); i++) {
        if (i) out += ",";
        out += Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i)));
    }
    return out;
}

TEST(CFArrayTest, ChangingRetainsAndReleases) {
    CFHolder<CFStringRef> a = Str("a"), b = Str("b"), c = Str("c");
    CFHolder<CFMutableArrayRef> array = Take(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(array.get(), a.get());
    CFArrayAppendValue(array.get(), c.get());
    CFArrayInsertValueAtIndex(array.get(), 1, b.get());
    EXPECT_EQ("a,b,c", Joined(array.get()));
    // kCFTypeArrayCallBacks retains on insert, so a has the holder's reference plus the array's.
    EXPECT_EQ(2, CFGetRetainCount(a.get()));
    CFArrayAppendValue(array.get(), a.get());
    EXPECT_EQ(3, CFGetRetainCount(a.get()));
    CFArraySetValueAtIndex(array.get(), 3, c.get()); // replaces the second a
    EXPECT_EQ(2, CFGetRetainCount(a.get()));
    EXPECT_EQ("a,b,c,c", Joined(array.get()));
    // An index of 4 equals the count, so this call appends rather than replaces.
    CFArraySetValueAtIndex(array.get(), 4, b.get()); // index = count appends
    EXPECT_EQ("a,b,c,c,b", Joined(array.get()));
    CFArrayExchangeValuesAtIndices(array.get(), 0, 4);
    EXPECT_EQ("b,b,c,c,a", Joined(array.get()));
    // This removes the last copy of a in the array, leaving only the holder's reference.
    CFArrayRemoveValueAtIndex(array.get(), 4);
    EXPECT_EQ(1, CFGetRetainCount(a.get()));
    // Bad indexes are ignored.
    CFArrayRemoveValueAtIndex(array.get(), -1);
    CFArrayRemoveValueAtIndex(array.get(), 4);
    CFArrayInsertValueAtIndex(array.get(), 9, a.get());
    CFArraySetValueAtIndex(array.get(), -1, a.get());
    CFArrayExchangeValuesAtIndices(array.get(), 0, 7);
    EXPECT_EQ("b,b,c,c", Joined(array.get()));
    const void *replacement[] = {a.get(), a.get(), a.get()};
    // The range (1,2) covers "b,c" in "b,b,c,c". Putting three values in its place gives five
    // elements.
    CFArrayReplaceValues(array.get(), CFRangeMake(1, 2), replacement, 3);
    EXPECT_EQ("b,a,a,a,c", Joined(array.get()));
    // The source array is the destination itself. Its first two values "b,a" are appended.
    CFArrayAppendArray(array.get(), array.get(), CFRangeMake(0, 2));
    EXPECT_EQ("b,a,a,a,c,b,a", Joined(array.get()));
    // Removing all values releases each reference the array held, so a drops from 4 to 1.
    CFArrayRemoveAllValues(array.get());
    EXPECT_EQ(0, CFArrayGetCount(array.get()));
    EXPECT_EQ(1, CFGetRetainCount(a.get()));
    EXPECT_EQ(1, CFGetRetainCount(b.get()));

    // The last reference to a value may be the array's.
    CFHolder<CFMutableArrayRef> holder = Take(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFStringRef temporary = CFStringCreateCopy(nullptr, Str("held").get());
    CFArrayAppendValue(holder.get(), temporary);
    // After this release, the array holds the only reference the test knows of.
    CFRelease(temporary);
    EXPECT_EQ("held", Joined(holder.get()));
    // Setting an element to itself must retain the new value before releasing the old one.
    // Otherwise this string would be freed.
    CFArraySetValueAtIndex(holder.get(), 0, CFArrayGetValueAtIndex(holder.get(), 0));
    EXPECT_EQ("held", Joined(holder.get()));
}

TEST(CFArrayTest, SearchingComparesWithEqual) {
    const void *values[] = {CFSTR("x"), CFSTR("y"), CFSTR("x")};
    CFHolder<CFArrayRef> array = Take(CFArrayCreate(nullptr, values, 3, &kCFTypeArrayCallBacks));
    CFHolder<CFStringRef> x = Str("x"); // equal, not the same object
    CFRange all = CFRangeMake(0, 3);
    EXPECT_EQ(0, CFArrayGetFirstIndexOfValue(array.get(), all, x.get()));
    EXPECT_EQ(2, CFArrayGetLastIndexOfValue(array.get(), all, x.get()));
    // The range (1,2) covers indexes 1 and 2, so the first match within it is at 2.
    EXPECT_EQ(2, CFArrayGetFirstIndexOfValue(array.get(), CFRangeMake(1, 2), x.get()));
    EXPECT_EQ(-1, CFArrayGetFirstIndexOfValue(array.get(), all, CFSTR("z")));
    // The range (2,5) reaches past the count of 3. The test expects -1 instead of a clipped
    // search.
    EXPECT_EQ(-1, CFArrayGetFirstIndexOfValue(array.get(), CFRangeMake(2, 5), x.get()));
    EXPECT_TRUE(CFArrayContainsValue(array.get(), all, x.get()));
    // The range (1,1) holds only "y".
    EXPECT_FALSE(CFArrayContainsValue(array.get(), CFRangeMake(1, 1), x.get()));
    EXPECT_EQ(2, CFArrayGetCountOfValue(array.get(), all, x.get()));
    // Index 3 equals the count, so the test expects null.
    EXPECT_EQ(nullptr, CFArrayGetValueAtIndex(array.get(), 3));

    const void *got[3] = {nullptr, nullptr, nullptr};
    // Copies indexes 1 and 2 into got[0] and got[1].
    CFArrayGetValues(array.get(), CFRangeMake(1, 2), got);
    EXPECT_EQ(values[1], got[0]);
    EXPECT_EQ(values[2], got[1]);

    // Without callbacks values are plain pointers compared by identity.
    CFHolder<CFArrayRef> plain = Take(CFArrayCreate(nullptr, values, 3, nullptr));
    // x is a different object from the stored "x", so an identity search does not find it.
    EXPECT_EQ(-1, CFArrayGetFirstIndexOfValue(plain.get(), all, x.get()));
    EXPECT_EQ(1, CFArrayGetFirstIndexOfValue(plain.get(), all, values[1]));
}

// Counts each call in the int at context. It compares only the first unit, so "a1", "a2" and "a3"
// compare equal and the sort's stability shows in the result.
CFComparisonResult CompareFirstUnit(const void *a, const void *b, void *context) {
    ++*static_cast<int *>(context);
    UniChar ca = CFStringGetCharacterAtIndex(static_cast<CFStringRef>(a), 0);
    UniChar cb = CFStringGetCharacterAtIndex(static_cast<CFStringRef>(b), 0);
    return ca < cb ? kCFCompareLessThan : (ca > cb ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

// Appends each visited string to the std::string at context.
void CollectText(const void *value, void *context) {
    *static_cast<std::string *>(context) += Text(static_cast<CFStringRef>(value));
}

TEST(CFArrayTest, SortIsStableAndApplyVisitsTheRange) {
    const char *texts[] = {"c1", "a1", "b1", "a2", "c2", "b2", "a3"};
    CFHolder<CFMutableArrayRef> array = Take(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    // The Str temporary dies after the append, so the array holds the only reference.
    for (const char *t : texts) CFArrayAppendValue(array.get(), Str(t).get());
    int calls = 0;
    // Stability keeps equal keys in their input order. The a's sit at positions 1, 3 and 6, so
    // they come out as a1,a2,a3.
    CFArraySortValues(array.get(), CFRangeMake(0, 7), CompareFirstUnit, &calls);
    EXPECT_GT(calls, 0);
    EXPECT_EQ("a1,a2,a3,b1,b2,c1,c2", Joined(array.get()));
    CFHolder<CFMutableArrayRef> partial = Take(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const char *t : texts) CFArrayAppendValue(partial.get(), Str(t).get());
    // Only indexes 2 to 4 ("b1,a2,c2") are sorted into "a2,b1,c2". The elements outside that range
    // stay where they were.
    CFArraySortValues(partial.get(), CFRangeMake(2, 3), CompareFirstUnit, &calls);
    EXPECT_EQ("c1,a1,a2,b1,c2,b2,a3", Joined(partial.get()));

    std::string visited;
    // The range (1,3) on the sorted array visits a2, a3 and b1.
    CFArrayApplyFunction(array.get(), CFRangeMake(1, 3), CollectText, &visited);
    EXPECT_EQ("a2a3b1", visited);
    visited.clear();
    CFArrayApplyFunction(array.get(), CFRangeMake(0, CFArrayGetCount(array.get())), CollectText, &visited);
    EXPECT_EQ("a1a2a3b1b2c1c2", visited);
}

TEST(CFArrayTest, EqualityHashAndCopies) {
    CFHolder<CFMutableArrayRef> a = Take(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFHolder<CFMutableArrayRef> b = Take(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(a.get(), Str("one").get());
    CFArrayAppendValue(a.get(), Int(2).get());
    CFArrayAppendValue(b.get(), Str("one").get());
    CFArrayAppendValue(b.get(), Int(2).get());
    // The two arrays hold distinct but equal objects in the same order, which is enough for
    // equality and equal hashes.
    EXPECT_TRUE(CFEqual(a.get(), b.get()));
    EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
    CFHolder<CFArrayRef> copy = Take(CFArrayCreateCopy(nullptr, a.get()));
    EXPECT_TRUE(CFEqual(a.get(), copy.get()));
    // Casting away const tries to append to an immutable copy, and the test expects the array to
    // ignore it.
    CFArrayAppendValue(const_cast<CFMutableArrayRef>(copy.get()), Int(3).get()); // immutable: ignored
    EXPECT_EQ(2, CFArrayGetCount(copy.get()));
    // The same values in another order make the arrays unequal.
    CFArrayExchangeValuesAtIndices(b.get(), 0, 1);
    EXPECT_FALSE(CFEqual(a.get(), b.get()));
    // The mutable copy is independent, so appending to it leaves a at two elements.
    CFHolder<CFMutableArrayRef> mcopy = Take(CFArrayCreateMutableCopy(nullptr, 0, a.get()));
    CFArrayAppendValue(mcopy.get(), Int(3).get());
    EXPECT_EQ(3, CFArrayGetCount(mcopy.get()));
    EXPECT_EQ(2, CFArrayGetCount(a.get()));
    EXPECT_FALSE(CFEqual(a.get(), mcopy.get()));
    // An array never equals an object of another type.
    EXPECT_FALSE(CFEqual(a.get(), Str("one").get()));
}

// ---- dictionaries --------------------------------------------------------------------------

TEST(CFDictionaryTest, CreateTakesKeysThenValues) {
    const void *keys[] = {CFSTR("width"), CFSTR("height")};
    CFHolder<CFNumberRef> w = Int(1280), h = Int(720);
    const void *values[] = {w.get(), h.get()};
    // keys[i] is paired with values[i].
    CFHolder<CFDictionaryRef> d = Take(
        CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    ASSERT_EQ(2, CFDictionaryGetCount(d.get()));
    EXPECT_EQ(w.get(), CFDictionaryGetValue(d.get(), Str("width").get())); // an equal key finds it
    EXPECT_EQ(h.get(), CFDictionaryGetValue(d.get(), CFSTR("height")));
    EXPECT_EQ(nullptr, CFDictionaryGetValue(d.get(), CFSTR("depth")));
    // A null key finds nothing and is expected to return null rather than fail.
    EXPECT_EQ(nullptr, CFDictionaryGetValue(d.get(), nullptr));
    EXPECT_TRUE(CFDictionaryContainsKey(d.get(), CFSTR("width")));
    // Value lookup compares with CFEqual, so a new number 720 matches h.
    EXPECT_TRUE(CFDictionaryContainsValue(d.get(), Int(720).get()));
    // The dictionary's value callbacks retain w, which adds to the holder's reference.
    EXPECT_EQ(2, CFGetRetainCount(w.get()));
    const void *gotKeys[2], *gotValues[2];
    // The test expects keys and values in the order they were given.
    CFDictionaryGetKeysAndValues(d.get(), gotKeys, gotValues);
    EXPECT_EQ(keys[0], gotKeys[0]);
    EXPECT_EQ(values[1], gotValues[1]);
    // An immutable dictionary is not changed.
    CFDictionarySetValue(const_cast<CFMutableDictionaryRef>(d.get()), CFSTR("depth"), w.get());
    EXPECT_EQ(2, CFDictionaryGetCount(d.get()));
}

TEST(CFDictionaryTest, SetReplaceAddAndRemove) {
    CFHolder<CFMutableDictionaryRef> d =
        Take(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFHolder<CFStringRef> key = Str("k");
    CFHolder<CFNumberRef> one = Int(1), two = Int(2);
    CFDictionarySetValue(d.get(), key.get(), one.get());
    // The key callbacks retain the key, so key has two references.
    EXPECT_EQ(2, CFGetRetainCount(key.get()));
    EXPECT_EQ(2, CFGetRetainCount(one.get()));
    // The old value one is released when replaced, which brings it back to the holder's single
    // reference.
    CFDictionarySetValue(d.get(), Str("k").get(), two.get()); // an equal key replaces the value
    EXPECT_EQ(1, CFDictionaryGetCount(d.get()));
    EXPECT_EQ(1, CFGetRetainCount(one.get()));
    EXPECT_EQ(two.get(), CFDictionaryGetValue(d.get(), key.get()));
    // AddValue only adds when the key is absent.
    CFDictionaryAddValue(d.get(), key.get(), one.get()); // present: unchanged
    EXPECT_EQ(two.get(), CFDictionaryGetValue(d.get(), key.get()));
    // ReplaceValue only changes a key that is present.
    CFDictionaryReplaceValue(d.get(), CFSTR("absent"), one.get()); // absent: unchanged
    EXPECT_EQ(1, CFDictionaryGetCount(d.get()));
    CFDictionaryReplaceValue(d.get(), key.get(), one.get());
    EXPECT_EQ(one.get(), CFDictionaryGetValue(d.get(), key.get()));
    // Storing the value already held must not free it. The count stays at the holder's reference
    // plus the dictionary's.
    CFDictionarySetValue(d.get(), key.get(), CFDictionaryGetValue(d.get(), key.get())); // the same value again
    EXPECT_EQ(2, CFGetRetainCount(one.get()));
    CFDictionaryRemoveValue(d.get(), key.get());
    EXPECT_EQ(0, CFDictionaryGetCount(d.get()));
    // Removal releases both the key and the value.
    EXPECT_EQ(1, CFGetRetainCount(key.get()));
    EXPECT_EQ(1, CFGetRetainCount(one.get()));
    CFDictionaryRemoveValue(d.get(), key.get()); // absent: nothing

    // Numbers of equal value are one key whatever their type.
    double fiveDouble = 5.0;
    CFHolder<CFNumberRef> five = Int(5);
    // T is deduced as double, matching kCFNumberDoubleType.
    CFHolder<CFNumberRef> fiveD = Num(kCFNumberDoubleType, fiveDouble);
    CFDictionarySetValue(d.get(), five.get(), CFSTR("int"));
    // The test expects the double 5.0 to equal the int 5 as a key, so only the value is replaced.
    CFDictionarySetValue(d.get(), fiveD.get(), CFSTR("double"));
    EXPECT_EQ(1, CFDictionaryGetCount(d.get()));
    EXPECT_EQ(CFSTR("double"), CFDictionaryGetValue(d.get(), five.get()));
    CFDictionaryRemoveAllValues(d.get());
    EXPECT_EQ(0, CFDictionaryGetCount(d.get()));
    // Removing all entries releases the key five, so only the holder's reference is left.
    EXPECT_EQ(1, CFGetRetainCount(five.get()));
}

// Checks that each value is twice its key and adds the key to a long long sum.
void CountEntries(const void *key, const void *value, void *context) {
    auto *sum = static_cast<long long *>(context);
    int k = 0, v = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(key), kCFNumberIntType, &k);
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberIntType, &v);
    EXPECT_EQ(k * 2, v);
    *sum += k;
}

TEST(CFDictionaryTest, ManyKeysKeepOrderThroughGrowthAndRemoval) {
    CFHolder<CFMutableDictionaryRef> d =
        Take(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    const int n = 5000;
    // Each temporary key and value dies after the call, so the dictionary holds the only
    // references while it grows to 5000 entries.
    for (int i = 0; i < n; i++) CFDictionarySetValue(d.get(), Int(i).get(), Int(i * 2).get());
    ASSERT_EQ(n, CFDictionaryGetCount(d.get()));
    // Removing the even keys 0, 2, …, 4998 leaves 2500 entries.
    for (int i = 0; i < n; i += 2) CFDictionaryRemoveValue(d.get(), Int(i).get());
    ASSERT_EQ(n / 2, CFDictionaryGetCount(d.get()));
    for (int i = 0; i < n; i++) {
        auto *v = static_cast<CFNumberRef>(CFDictionaryGetValue(d.get(), Int(i).get()));
        if (i % 2 == 0) {
            EXPECT_EQ(nullptr, v) << i;
        } else {
            int value = 0;
            ASSERT_NE(nullptr, v) << i;
            CFNumberGetValue(v, kCFNumberIntType, &value);
            EXPECT_EQ(i * 2, value);
        }
    }
    std::vector<const void *> keys(n / 2);
    // Passing a null values array fetches only the keys, and keys has room for exactly n/2 of
    // them.
    CFDictionaryGetKeysAndValues(d.get(), keys.data(), nullptr);
    for (int i = 0; i < n / 2; i++) {
        int k = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(keys[i]), kCFNumberIntType, &k);
        // The survivors are the odd keys, so slot i must hold 2i+1.
        ASSERT_EQ(2 * i + 1, k); // the order the entries were added in
    }
    long long sum = 0;
    CFDictionaryApplyFunction(d.get(), CountEntries, &sum);
    // The sum of the first 2500 odd numbers is 2500 × 2500 = 6250000.
    EXPECT_EQ(static_cast<long long>(n / 2) * (n / 2), sum); // 1 + 3 + ... + (n - 1)
}

TEST(CFDictionaryTest, EqualityHashCopiesAndDescription) {
    CFHolder<CFMutableDictionaryRef> a =
        Take(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFHolder<CFMutableDictionaryRef> b =
        Take(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(a.get(), CFSTR("x"), Int(1).get());
    CFDictionarySetValue(a.get(), CFSTR("y"), Str("two").get());
    // b gets the same contents as a, added in the other order through distinct key objects.
    CFDictionarySetValue(b.get(), Str("y").get(), Str("two").get()); // the other order
    CFDictionarySetValue(b.get(), Str("x").get(), Int(1).get());
    EXPECT_TRUE(CFEqual(a.get(), b.get()));
    // Insertion order does not affect equality or the hash.
    EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
    // The same keys with a different value make the dictionaries unequal.
    CFDictionarySetValue(b.get(), CFSTR("x"), Int(9).get());
    EXPECT_FALSE(CFEqual(a.get(), b.get()));
    CFDictionaryRemoveValue(b.get(), CFSTR("x"));
    // The count and values match, but the key "z" differs from "x".
    CFDictionarySetValue(b.get(), CFSTR("z"), Int(1).get());
    EXPECT_FALSE(CFEqual(a.get(), b.get()));

    CFHolder<CFDictionaryRef> copy = Take(CFDictionaryCreateCopy(nullptr, a.get()));
    EXPECT_TRUE(CFEqual(a.get(), copy.get()));
    // A mutable copy made from the immutable copy is independent of it.
    CFHolder<CFMutableDictionaryRef> mcopy = Take(CFDictionaryCreateMutableCopy(nullptr, 0, copy.get()));
    CFDictionarySetValue(mcopy.get(), CFSTR("w"), Int(0).get());
    EXPECT_EQ(3, CFDictionaryGetCount(mcopy.get()));
    EXPECT_EQ(2, CFDictionaryGetCount(copy.get()));

    // Nested containers describe themselves with indented lines.
    CFHolder<CFMutableArrayRef> inner = Take(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(inner.get(), Int(7).get());
    CFHolder<CFMutableDictionaryRef> outer =
        Take(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(outer.get(), CFSTR("list"), inner.get());
    // Each level indents by four spaces. Arrays use parentheses, and each dictionary entry is
    // written as "key = value;".
    EXPECT_EQ("{\n    list = (\n        7\n    );\n}", Description(outer.get()));
}

// ---- descriptions --------------------------------------------------------------------------

// A line feed and the indent of that many levels.
std::string NewLine(int levels) { return '\n' + std::string(static_cast<size_t>(levels) * 4, ' '); }

TEST(CFDescriptionTest, DeepChainsAreIndentedLevelByLevel) {
    // 511 containers, as deep as a property list goes: arrays and dictionaries by turns, the
    // innermost an array that describes its value through a callback of its own, in two lines.
    const int depth = 511;
    // Copies the standard callbacks and replaces only copyDescription. The lambda has no captures,
    // so it converts to the function pointer the field takes.
    CFArrayCallBacks own = kCFTypeArrayCallBacks;
    own.copyDescription = [](const void *) {
        return CFStringCreateWithCString(nullptr, "x\ny", kCFStringEncodingUTF8);
    };
    const void *leaf[] = {CFSTR("v")};
    // The holder has the type CFTypeRef, so the same holder can own arrays and dictionaries as the
    // chain grows.
    CFHolder<CFTypeRef> chain = Take<CFTypeRef>(CFArrayCreate(nullptr, leaf, 1, &own));
    // The expected text: the levels outer to inner, then their ends inner to outer.
    std::string before, after;
    // Wraps the chain from inside out, from level 509 to level 0. Even levels are arrays and odd
    // levels are dictionaries keyed "k". Each reset releases the holder's reference to the old
    // chain, which the new container has retained.
    for (int level = depth - 2; level >= 0; level--) {
        const void *child[] = {chain.get()};
        const void *key[] = {CFSTR("k")};
        if (level % 2 == 0)
            chain.reset(CFArrayCreate(nullptr, child, 1, &kCFTypeArrayCallBacks));
        else
            chain.reset(CFDictionaryCreate(nullptr, key, child, 1, &kCFTypeDictionaryKeyCallBacks,
                                           &kCFTypeDictionaryValueCallBacks));
        // Ends are built from inner to outer. A dictionary ends its entry with ';', then a line
        // feed at its own level's indent comes before its closing mark.
        after += level % 2 == 0 ? "" : ";";
        after += NewLine(level);
        after += level % 2 == 0 ? ")" : "}";
    }
    // Openings are built from outer to inner. Each opening mark is followed by a line feed
    // indented one level deeper, and dictionary levels add "k = " before their child.
    for (int level = 0; level < depth - 1; level++) {
        before += level % 2 == 0 ? "(" : "{";
        before += NewLine(level + 1);
        before += level % 2 == 0 ? "" : "k = ";
    }
    before += "(";
    // The innermost array sits at level 510. Each line of its two-line value is indented by 511
    // levels, and its ")" is indented by 510.
    before += NewLine(depth) + "x" + NewLine(depth) + "y" + NewLine(depth - 1) + ")"; // the innermost array
    EXPECT_EQ(before + after, Description(chain.get()));
}

} // namespace
