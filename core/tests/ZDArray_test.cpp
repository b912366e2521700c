/*
 * Checks the ZDArray wrappers around CoreFoundation arrays, using CFRef, NewArray, NewString,
 * NewNumber and TextsOf to build inputs and read results as text. Creators must return a new array
 * even for bad input, and readers must give zero, null or ZD_NOT_FOUND. Mutators report success as
 * 1 and refusal as 0, and they mostly refuse null or non-array targets, null objects and ranges
 * past the end. Index results count from the start of the array, and the retain-count test checks
 * that elements stored through several wrappers are released once their arrays go away.
 */
#include "core/ZDArray.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/tests/CFTestHelp.h"

namespace {

// Sort comparator for string elements; when context is non-null it counts each call there, which
// lets the sorted-copy test prove the comparator was used. The casts assume both values are
// CFStrings.
CFComparisonResult CompareStrings(const void* a, const void* b, void* context) {
    if (context)
        ++*(int*)context;
    return CFStringCompare((CFStringRef)a, (CFStringRef)b, 0);
}

// Kept as an unsigned int so EXPECT_EQ compares it with the unsigned index results.
const unsigned int kNotFound = ZD_NOT_FOUND;

}  // namespace

TEST(ZDArray, CreatorsGiveNewEmptyMutableArraysForBadInput) {
    CFRef<CFNumberRef> number(NewNumber(1));
    // Every maker gets missing, null or non-array arguments (the number is not an array), yet each
    // must return a non-null, empty array that also accepts an appended value.
    std::vector<std::function<CFArrayRef()>> makers = {
        [] { return ZDArrayCreateMutable(); },
        [] { return ZDArrayCreate(); },
        [] { return ZDArrayCreateMutableCopy(nullptr); },
        [&] { return ZDArrayCreateCopy(number); },
        [] { return ZDArrayCreateWithObject(nullptr); },
        [] { return ZDArrayCreateByAddingArray(nullptr, nullptr); },
        [&] { return ZDArrayCreateByAddingArray(number, number); },
        [] { return ZDArrayCreateSubarray(nullptr, 0, 1); },
        [] { return ZDArrayCreateSortedCopy(nullptr, CompareStrings, nullptr); },
        [&] { return ZDArrayCreateByAddingObject(nullptr, nullptr); },
    };
    for (size_t i = 0; i < makers.size(); i++) {
        CFRef<CFArrayRef> array(makers[i]());
        ASSERT_TRUE(array) << i;
        EXPECT_EQ(0, CFArrayGetCount(array)) << i;
        // Mutable: it takes an element.
        CFArrayAppendValue((CFMutableArrayRef)array.get(), CFSTR("x"));
        EXPECT_EQ(1, CFArrayGetCount(array)) << i;
    }
}

TEST(ZDArray, CreateWithObjectsAndAdding) {
    CFRef<CFArrayRef> one(ZDArrayCreateWithObject(CFSTR("a")));
    EXPECT_EQ(Strings({"a"}), TextsOf(one));
    CFRef<CFArrayRef> three(ZDArrayCreateWithObjects(CFSTR("a"), CFSTR("b"), CFSTR("c"), nullptr));
    EXPECT_EQ(Strings({"a", "b", "c"}), TextsOf(three));

    CFRef<CFMutableArrayRef> ab(NewArray({"a", "b"}));
    CFRef<CFMutableArrayRef> empty(NewArray({}));
    CFRef<CFNumberRef> number(NewNumber(1));
    struct {
        CFTypeRef array;
        CFTypeRef object;
        std::vector<std::string> expected;
    } cases[] = {
        {nullptr, CFSTR("c"), {"<null>"}}, {number, CFSTR("c"), {"<null>"}},  {ab, nullptr, {"a", "b"}},
        {empty, CFSTR("c"), {"c"}},        {ab, CFSTR("c"), {"a", "b", "c"}},
    };
    for (auto& c : cases) {
        CFRef<CFArrayRef> result(ZDArrayCreateByAddingObject(c.array, c.object));
        EXPECT_EQ(c.expected, TextsOf(result));
    }
    // Adding builds a new array, so ab itself keeps its two elements.
    EXPECT_EQ(Strings({"a", "b"}), TextsOf(ab));
}

TEST(ZDArray, CreateByAddingArray) {
    CFRef<CFMutableArrayRef> a(NewArray({"a"}));
    CFRef<CFMutableArrayRef> xy(NewArray({"x", "y"}));
    CFRef<CFMutableArrayRef> empty(NewArray({}));
    struct {
        CFTypeRef array;
        CFTypeRef other;
        std::vector<std::string> expected;
    } cases[] = {
        {a, xy, {"a", "x", "y"}}, {a, nullptr, {"a"}}, {a, empty, {"a"}},  {nullptr, xy, {"x", "y"}},
        {empty, xy, {"x", "y"}},  {a, a, {"a", "a"}},  {empty, empty, {}},
    };
    for (auto& c : cases) {
        CFRef<CFArrayRef> result(ZDArrayCreateByAddingArray(c.array, c.other));
        EXPECT_EQ(c.expected, TextsOf(result));
    }
}

TEST(ZDArray, CreateSubarray) {
    CFRef<CFMutableArrayRef> abcd(NewArray({"a", "b", "c", "d"}));
    struct {
        unsigned int location, length;
        std::vector<std::string> expected;
    } cases[] = {
        {1, 2, {"b", "c"}}, {0, 4, {"a", "b", "c", "d"}}, {3, 1, {"d"}},        {0, 0, {}}, {4, 0, {}},
        {2, 3, {}},         {0xFFFFFFFFu, 2, {}},         {1, 0xFFFFFFFFu, {}},
    };
    for (auto& c : cases) {
        CFRef<CFArrayRef> result(ZDArrayCreateSubarray(abcd, c.location, c.length));
        EXPECT_EQ(c.expected, TextsOf(result)) << c.location << "," << c.length;
    }
}

TEST(ZDArray, CreateSortedCopy) {
    CFRef<CFMutableArrayRef> cab(NewArray({"c", "a", "b"}));
    int calls = 0;
    CFRef<CFMutableArrayRef> sorted(ZDArrayCreateSortedCopy(cab, CompareStrings, &calls));
    EXPECT_EQ(Strings({"a", "b", "c"}), TextsOf(sorted));
    EXPECT_GT(calls, 0);
    // The sorted copy leaves the source in its original order.
    EXPECT_EQ(Strings({"c", "a", "b"}), TextsOf(cab));

    CFRef<CFMutableArrayRef> single(NewArray({"z"}));
    CFRef<CFMutableArrayRef> copy(ZDArrayCreateSortedCopy(single, CompareStrings, nullptr));
    EXPECT_EQ(Strings({"z"}), TextsOf(copy));
    // Even a single element yields a distinct array rather than the input itself.
    EXPECT_NE(single.get(), copy.get());

    // Without a comparator the copy keeps the original order.
    CFRef<CFMutableArrayRef> unsorted(ZDArrayCreateSortedCopy(cab, nullptr, nullptr));
    EXPECT_EQ(Strings({"c", "a", "b"}), TextsOf(unsorted));

    // ZDArraySort sorts in place and reports 1 even for a null array or a null comparator, neither
    // of which changes anything.
    EXPECT_EQ(1, ZDArraySort(cab, CompareStrings, nullptr));
    EXPECT_EQ(Strings({"a", "b", "c"}), TextsOf(cab));
    EXPECT_EQ(1, ZDArraySort(nullptr, CompareStrings, nullptr));
    EXPECT_EQ(1, ZDArraySort(cab, nullptr, nullptr));
}

TEST(ZDArray, Reading) {
    CFRef<CFMutableArrayRef> ab(NewArray({"a", "b"}));
    CFRef<CFMutableArrayRef> empty(NewArray({}));
    CFRef<CFNumberRef> number(NewNumber(1));

    EXPECT_EQ(2u, ZDArrayGetCount(ab));
    EXPECT_EQ(0u, ZDArrayGetCount(nullptr));
    EXPECT_EQ(0u, ZDArrayGetCount(number));
    EXPECT_EQ("b", TextOf(ZDArrayGetObjectAtIndex(ab, 1)));
    // Index 2 equals the count and gives null, as does any index on a non-array.
    EXPECT_EQ(nullptr, ZDArrayGetObjectAtIndex(ab, 2));
    EXPECT_EQ(nullptr, ZDArrayGetObjectAtIndex(number, 0));
    EXPECT_EQ("a", TextOf(ZDArrayGetFirstObject(ab)));
    EXPECT_EQ("b", TextOf(ZDArrayGetLastObject(ab)));
    EXPECT_EQ(nullptr, ZDArrayGetFirstObject(empty));
    EXPECT_EQ(nullptr, ZDArrayGetLastObject(empty));
    EXPECT_EQ(nullptr, ZDArrayGetLastObject(nullptr));

    CFTypeRef buffer[4] = {};
    // The buffer has room for four, more than the two elements copied; the call reports 1 even for
    // an empty array, and 0 for a null buffer or array.
    EXPECT_EQ(1, ZDArrayGetObjects(ab, buffer));
    EXPECT_EQ("a", TextOf(buffer[0]));
    EXPECT_EQ("b", TextOf(buffer[1]));
    EXPECT_EQ(0, ZDArrayGetObjects(ab, nullptr));
    EXPECT_EQ(1, ZDArrayGetObjects(empty, buffer));
    EXPECT_EQ(0, ZDArrayGetObjects(nullptr, buffer));

    struct {
        unsigned int location, length;
        int expected;
    } ranges[] = {{0, 2, 1}, {1, 1, 1}, {1, 2, 0}, {2, 0, 0}, {0xFFFFFFFFu, 1, 0}};
    for (auto& r : ranges) {
        CFTypeRef out[4] = {};
        EXPECT_EQ(r.expected, ZDArrayGetObjectsInRange(ab, out, r.location, r.length)) << r.location << "," << r.length;
    }
    CFTypeRef out[1] = {};
    EXPECT_EQ(1, ZDArrayGetObjectsInRange(ab, out, 1, 1));
    EXPECT_EQ("b", TextOf(out[0]));
    // An empty array accepts any range, here 5,5, and reports 1 without writing.
    EXPECT_EQ(1, ZDArrayGetObjectsInRange(empty, out, 5, 5));
    EXPECT_EQ(0, ZDArrayGetObjectsInRange(ab, nullptr, 0, 1));

    CFRef<CFStringRef> otherA(NewString("a"));
    // Containment is by value: a separately made "a" is found.
    EXPECT_EQ(1, ZDArrayContainsObject(ab, otherA));
    EXPECT_EQ(0, ZDArrayContainsObject(ab, CFSTR("z")));
    EXPECT_EQ(0, ZDArrayContainsObject(ab, nullptr));
    EXPECT_EQ(0, ZDArrayContainsObject(empty, CFSTR("a")));
}

TEST(ZDArray, IsEqual) {
    CFRef<CFMutableArrayRef> ab(NewArray({"a", "b"}));
    CFRef<CFMutableArrayRef> ab2(NewArray({"a", "b"}));
    CFRef<CFMutableArrayRef> ba(NewArray({"b", "a"}));
    CFRef<CFNumberRef> number(NewNumber(1));
    struct {
        CFTypeRef a, b;
        int expected;
    } cases[] = {
        {nullptr, nullptr, 1}, {ab, ab, 1},      {ab, ab2, 1},        {ab, ba, 0},
        {ab, nullptr, 0},      {nullptr, ab, 0}, {number, number, 1}, {ab, number, 0},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
        EXPECT_EQ(cases[i].expected, ZDArrayIsEqual(cases[i].a, cases[i].b)) << i;
}

TEST(ZDArray, SearchesByValueAndByIdentity) {
    CFRef<CFStringRef> x1(NewString("x"));
    CFRef<CFStringRef> x2(NewString("x"));
    // x1 and x2 are distinct objects with equal text, at indices 1 and 3, so value searches and
    // identity searches give different answers.
    CFRef<CFArrayRef> array(ZDArrayCreateWithObjects(CFSTR("a"), x1.get(), CFSTR("b"), x2.get(), nullptr));
    CFRef<CFMutableArrayRef> empty(NewArray({}));

    // A value search returns the first equal element, so x2 is found at x1's index 1.
    EXPECT_EQ(1u, ZDArrayIndexOfObject(array, x2));
    EXPECT_EQ(kNotFound, ZDArrayIndexOfObject(array, CFSTR("z")));
    EXPECT_EQ(kNotFound, ZDArrayIndexOfObject(empty, CFSTR("a")));
    EXPECT_EQ(kNotFound, ZDArrayIndexOfObject(array, nullptr));
    EXPECT_EQ(kNotFound, ZDArrayIndexOfObject(nullptr, x1));

    // Range 2,2 covers indices 2 and 3 and finds x2 at 3 by value; 2,1 covers only "b", and 2,3
    // runs past the count of four and fails.
    EXPECT_EQ(3u, ZDArrayIndexOfObjectInRange(array, x1, 2, 2));
    EXPECT_EQ(kNotFound, ZDArrayIndexOfObjectInRange(array, x1, 2, 1));
    EXPECT_EQ(kNotFound, ZDArrayIndexOfObjectInRange(array, x1, 2, 3));

    EXPECT_EQ(3u, ZDArrayIndexOfObjectIdenticalTo(array, x2));
    EXPECT_EQ(1u, ZDArrayIndexOfObjectIdenticalTo(array, x1));
    CFRef<CFStringRef> x3(NewString("x"));
    // x3 matches x1's text but is a different object, so the identity search misses it.
    EXPECT_EQ(kNotFound, ZDArrayIndexOfObjectIdenticalTo(array, x3));
    EXPECT_EQ(kNotFound, ZDArrayIndexOfObjectIdenticalTo(empty, x1));

    // Counted from the start of the array, not from the range.
    EXPECT_EQ(3u, ZDArrayIndexOfObjectIdenticalToInRange(array, x2, 2, 2));
    // x1 sits at index 1, outside the range 2..3.
    EXPECT_EQ(kNotFound, ZDArrayIndexOfObjectIdenticalToInRange(array, x1, 2, 2));
    // Location 4 with length 0 is at the end and finds nothing.
    EXPECT_EQ(kNotFound, ZDArrayIndexOfObjectIdenticalToInRange(array, x2, 4, 0));
}

TEST(ZDArray, InsertReplaceExchange) {
    CFRef<CFMutableArrayRef> array(NewArray({"a", "b", "c"}));
    // Index 4 is past the count of three and refused, while index 3 equals the count and appends
    // "d".
    EXPECT_EQ(0, ZDArrayInsertObjectAtIndex(array, CFSTR("x"), 4));
    EXPECT_EQ(1, ZDArrayInsertObjectAtIndex(array, CFSTR("d"), 3));
    EXPECT_EQ(1, ZDArrayInsertObjectAtIndex(array, CFSTR("0"), 0));
    EXPECT_EQ(0, ZDArrayInsertObjectAtIndex(array, nullptr, 0));
    EXPECT_EQ(Strings({"0", "a", "b", "c", "d"}), TextsOf(array));

    // After the inserts the array is 0 a b c d; index 5 equals the count and is refused, and
    // exchanging 0 and 4 swaps "z" and "d".
    EXPECT_EQ(1, ZDArrayReplaceObjectAtIndex(array, 0, CFSTR("z")));
    EXPECT_EQ(0, ZDArrayReplaceObjectAtIndex(array, 5, CFSTR("y")));
    EXPECT_EQ(0, ZDArrayReplaceObjectAtIndex(array, 1, nullptr));
    EXPECT_EQ(1, ZDArrayExchangeObjects(array, 0, 4));
    EXPECT_EQ(0, ZDArrayExchangeObjects(array, 0, 5));
    EXPECT_EQ(Strings({"d", "a", "b", "c", "z"}), TextsOf(array));

    EXPECT_EQ(1, ZDArrayAppendObject(array, CFSTR("e")));
    EXPECT_EQ(0, ZDArrayAppendObject(array, nullptr));
    EXPECT_EQ(6u, ZDArrayGetCount(array));
}

TEST(ZDArray, AppendingToAnImmutableArrayFails) {
    CFRef<CFArrayRef> fixed(ZDArrayCreateWithObjects(CFSTR("a"), CFSTR("b"), nullptr));
    // This array from ZDArrayCreateWithObjects is immutable, so append and insert return 0 and
    // leave it unchanged.
    EXPECT_EQ(0, ZDArrayAppendObject(fixed, CFSTR("c")));
    EXPECT_EQ(0, ZDArrayInsertObjectAtIndex(fixed, CFSTR("c"), 0));
    EXPECT_EQ(Strings({"a", "b"}), TextsOf(fixed));
}

TEST(ZDArray, RemovingSingleElements) {
    CFRef<CFMutableArrayRef> array(NewArray({"a", "b", "c", "d"}));
    // Trace: a b c d becomes b c d, then b c; index 2 now equals the count and fails, and index 1
    // removes "c".
    EXPECT_EQ(1, ZDArrayRemoveFirstObject(array));
    EXPECT_EQ(1, ZDArrayRemoveLastObject(array));
    EXPECT_EQ(0, ZDArrayRemoveObjectAtIndex(array, 2));
    EXPECT_EQ(1, ZDArrayRemoveObjectAtIndex(array, 1));
    EXPECT_EQ(Strings({"b"}), TextsOf(array));
    EXPECT_EQ(1, ZDArrayRemoveAll(array));
    // On the emptied array every single-element removal returns 0, while RemoveAll itself
    // succeeded.
    EXPECT_EQ(0, ZDArrayRemoveFirstObject(array));
    EXPECT_EQ(0, ZDArrayRemoveLastObject(array));
    EXPECT_EQ(0, ZDArrayRemoveObjectAtIndex(array, 0));
}

TEST(ZDArray, RemoveObjectTakesOnlyTheFirstEqualElement) {
    struct {
        std::initializer_list<const char*> start;
        const char* object;
        int result;
        std::vector<std::string> after;
    } cases[] = {
        {{"a", "b", "a"}, "a", 1, {"b", "a"}},
        {{"a", "b"}, "z", 1, {"a", "b"}},
        {{}, "a", 1, {}},
        {{"a"}, nullptr, 0, {"a"}},
    };
    for (auto& c : cases) {
        CFRef<CFMutableArrayRef> array(NewArray(c.start));
        // A fresh string is made for each case, so matching has to be by value, not by a
        // constant's identity.
        CFRef<CFStringRef> object(c.object ? NewString(c.object) : nullptr);
        EXPECT_EQ(c.result, ZDArrayRemoveObject(array, object));
        EXPECT_EQ(c.after, TextsOf(array));
    }
}

TEST(ZDArray, RemoveInRanges) {
    CFRef<CFMutableArrayRef> aba(NewArray({"a", "b", "a"}));
    // Range 1,5 runs past the count of three and is refused; 1,2 covers indices 1 and 2, so the
    // "a" at 2 goes and the one at 0 stays.
    EXPECT_EQ(0, ZDArrayRemoveObjectInRange(aba, CFSTR("a"), 1, 5));
    EXPECT_EQ(1, ZDArrayRemoveObjectInRange(aba, CFSTR("a"), 1, 2));
    EXPECT_EQ(Strings({"a", "b"}), TextsOf(aba));
    EXPECT_EQ(1, ZDArrayRemoveObjectInRange(aba, CFSTR("z"), 0, 2));
    EXPECT_EQ(0, ZDArrayRemoveObjectInRange(aba, nullptr, 0, 2));

    CFRef<CFStringRef> x1(NewString("x"));
    CFRef<CFStringRef> x2(NewString("x"));
    CFRef<CFMutableArrayRef> xs(NewArray({}));
    CFArrayAppendValue(xs, x1);
    CFArrayAppendValue(xs, x2);
    // Identity removal takes x2 even though x1 equals it in value and comes first.
    EXPECT_EQ(1, ZDArrayRemoveObjectIdenticalToInRange(xs, x2, 0, 2));
    ASSERT_EQ(1, CFArrayGetCount(xs));
    EXPECT_EQ(x1.get(), CFArrayGetValueAtIndex(xs, 0));
    // After the removal the count is 1, so range 1,1 lies past the end.
    EXPECT_EQ(0, ZDArrayRemoveObjectIdenticalToInRange(xs, x1, 1, 1));

    CFRef<CFMutableArrayRef> abc(NewArray({"a", "b", "c"}));
    // A range past the end removes nothing and returns 0; 1,2 then removes "b" and "c", and an
    // empty array accepts 3,3 with result 1.
    EXPECT_EQ(0, ZDArrayRemoveObjectsInRange(abc, 1, 5));
    EXPECT_EQ(Strings({"a", "b", "c"}), TextsOf(abc));
    EXPECT_EQ(1, ZDArrayRemoveObjectsInRange(abc, 1, 2));
    EXPECT_EQ(Strings({"a"}), TextsOf(abc));
    CFRef<CFMutableArrayRef> empty(NewArray({}));
    EXPECT_EQ(1, ZDArrayRemoveObjectsInRange(empty, 3, 3));
}

TEST(ZDArray, RemoveObjectsInArray) {
    CFRef<CFMutableArrayRef> array(NewArray({"a", "b", "a", "c"}));
    CFRef<CFMutableArrayRef> remove(NewArray({"a", "c", "z"}));
    // Each entry of remove takes out only the first equal element: one "a" and the "c" go, the
    // second "a" stays, and the absent "z" is ignored.
    EXPECT_EQ(1, ZDArrayRemoveObjectsInArray(array, remove));
    EXPECT_EQ(Strings({"b", "a"}), TextsOf(array));
    // A null or non-array list changes nothing but still returns 1, while a null target returns 0.
    EXPECT_EQ(1, ZDArrayRemoveObjectsInArray(array, nullptr));
    CFRef<CFNumberRef> number(NewNumber(1));
    EXPECT_EQ(1, ZDArrayRemoveObjectsInArray(array, number));
    EXPECT_EQ(0, ZDArrayRemoveObjectsInArray(nullptr, remove));
    // An array emptied by its own elements.
    EXPECT_EQ(1, ZDArrayRemoveObjectsInArray(array, array));
    EXPECT_EQ(0, CFArrayGetCount(array));
}

TEST(ZDArray, AppendAndReplaceArrays) {
    CFRef<CFMutableArrayRef> ab(NewArray({"a", "b"}));
    CFRef<CFMutableArrayRef> empty(NewArray({}));
    CFRef<CFNumberRef> number(NewNumber(1));
    // Appending an empty array succeeds, a non-array or null is refused, and appending ab to
    // itself doubles it.
    EXPECT_EQ(1, ZDArrayAppendArray(ab, empty));
    EXPECT_EQ(0, ZDArrayAppendArray(ab, number));
    EXPECT_EQ(0, ZDArrayAppendArray(ab, nullptr));
    EXPECT_EQ(1, ZDArrayAppendArray(ab, ab));
    EXPECT_EQ(Strings({"a", "b", "a", "b"}), TextsOf(ab));

    CFRef<CFMutableArrayRef> xyz(NewArray({"x", "y", "z"}));
    struct {
        unsigned int location, length, otherLocation, otherLength;
        int result;
        std::vector<std::string> after;
    } cases[] = {
        {1, 1, 0, 2, 1, {"a", "x", "y", "c"}}, {0, 3, 2, 1, 1, {"z"}},           {1, 1, 3, 0, 1, {"a", "c"}},
        {3, 0, 0, 1, 1, {"a", "b", "c"}},      {1, 1, 2, 2, 1, {"a", "b", "c"}}, {1, 1, 4, 0, 1, {"a", "b", "c"}},
    };
    for (auto& c : cases) {
        CFRef<CFMutableArrayRef> abc(NewArray({"a", "b", "c"}));
        EXPECT_EQ(c.result, ZDArrayReplaceObjectsInRangeFromRange(abc, c.location, c.length, xyz, c.otherLocation,
                                                                  c.otherLength));
        EXPECT_EQ(c.after, TextsOf(abc)) << c.location << "," << c.length << " <- " << c.otherLocation << ","
                                         << c.otherLength;
    }

    CFRef<CFMutableArrayRef> abc(NewArray({"a", "b", "c"}));
    EXPECT_EQ(0, ZDArrayReplaceObjectsInRangeFromRange(abc, 0, 1, nullptr, 0, 0));
    // Replacing with an empty array, and replacing range 2,2 that runs past the count, both return
    // 1 and leave abc as it was.
    EXPECT_EQ(1, ZDArrayReplaceObjectsInRange(abc, 0, 1, empty));
    EXPECT_EQ(1, ZDArrayReplaceObjectsInRange(abc, 2, 2, xyz));
    EXPECT_EQ(Strings({"a", "b", "c"}), TextsOf(abc));
    EXPECT_EQ(0, ZDArrayReplaceObjectsInRange(abc, 0, 1, number));
    // Range 1,2 swaps "b" and "c" for three elements, growing the array to four.
    EXPECT_EQ(1, ZDArrayReplaceObjectsInRange(abc, 1, 2, xyz));
    EXPECT_EQ(Strings({"a", "x", "y", "z"}), TextsOf(abc));
    // Replacing with a range of the array itself.
    EXPECT_EQ(1, ZDArrayReplaceObjectsInRangeFromRange(abc, 0, 1, abc, 1, 3));
    EXPECT_EQ(Strings({"x", "y", "z", "x", "y", "z"}), TextsOf(abc));
}

TEST(ZDArray, SetArray) {
    CFRef<CFMutableArrayRef> ab(NewArray({"a", "b"}));
    CFRef<CFMutableArrayRef> empty(NewArray({}));
    CFRef<CFNumberRef> number(NewNumber(1));

    CFRef<CFMutableArrayRef> target(NewArray({"x", "y", "z"}));
    // SetArray replaces all contents; setting from itself keeps them, and a non-array is refused
    // with the target untouched.
    EXPECT_EQ(1, ZDArraySetArray(target, ab));
    EXPECT_EQ(Strings({"a", "b"}), TextsOf(target));
    EXPECT_EQ(1, ZDArraySetArray(target, target));
    EXPECT_EQ(Strings({"a", "b"}), TextsOf(target));
    EXPECT_EQ(0, ZDArraySetArray(target, number));
    EXPECT_EQ(1, ZDArraySetArray(target, empty));
    EXPECT_EQ(0, CFArrayGetCount(target));
    EXPECT_EQ(1, ZDArraySetArray(target, ab));
    EXPECT_EQ(Strings({"a", "b"}), TextsOf(target));
}

TEST(ZDArray, ElementsKeepTheirRetainCounts) {
    CFRef<CFStringRef> element(NewString("held"));
    CFIndex base = CFGetRetainCount(element);
    {
        CFRef<CFArrayRef> source(ZDArrayCreateWithObject(element));
        CFRef<CFMutableArrayRef> target(NewArray({"a"}));
        ZDArraySetArray(target, source);
        ZDArrayAppendArray(target, source);
        ZDArrayReplaceObjectsInRange(target, 0, 1, source);
        ZDArrayRemoveObjectsInArray(target, source);
        CFRef<CFArrayRef> added(ZDArrayCreateByAddingObject(source, element));
        CFRef<CFArrayRef> sub(ZDArrayCreateSubarray(added, 1, 1));
        EXPECT_EQ(base + 5, CFGetRetainCount(element));
    }
    // Leaving the block releases every array, and the count returns to base.
    EXPECT_EQ(base, CFGetRetainCount(element));
}

TEST(ZDArray, ChangesOnNullOrWrongObjectsFail) {
    CFRef<CFNumberRef> number(NewNumber(1));
    CFRef<CFMutableArrayRef> ab(NewArray({"a", "b"}));
    // Both a null and a non-array target must be refused by every mutator and by the lookups.
    for (CFTypeRef bad : {(CFTypeRef) nullptr, (CFTypeRef)number.get()}) {
        EXPECT_EQ(0, ZDArrayAppendObject(bad, CFSTR("a")));
        EXPECT_EQ(0, ZDArrayInsertObjectAtIndex(bad, CFSTR("a"), 0));
        EXPECT_EQ(0, ZDArrayReplaceObjectAtIndex(bad, 0, CFSTR("a")));
        EXPECT_EQ(0, ZDArrayExchangeObjects(bad, 0, 0));
        EXPECT_EQ(0, ZDArrayRemoveFirstObject(bad));
        EXPECT_EQ(0, ZDArrayRemoveLastObject(bad));
        EXPECT_EQ(0, ZDArrayRemoveObjectAtIndex(bad, 0));
        EXPECT_EQ(0, ZDArrayRemoveAll(bad));
        EXPECT_EQ(0, ZDArrayRemoveObject(bad, CFSTR("a")));
        EXPECT_EQ(0, ZDArrayRemoveObjectInRange(bad, CFSTR("a"), 0, 1));
        EXPECT_EQ(0, ZDArrayRemoveObjectIdenticalToInRange(bad, CFSTR("a"), 0, 1));
        EXPECT_EQ(0, ZDArrayRemoveObjectsInArray(bad, ab));
        EXPECT_EQ(0, ZDArrayRemoveObjectsInRange(bad, 0, 1));
        EXPECT_EQ(0, ZDArrayAppendArray(bad, ab));
        EXPECT_EQ(0, ZDArrayReplaceObjectsInRange(bad, 0, 1, ab));
        EXPECT_EQ(0, ZDArrayReplaceObjectsInRangeFromRange(bad, 0, 1, ab, 0, 1));
        EXPECT_EQ(0, ZDArraySetArray(bad, ab));
        EXPECT_EQ(kNotFound, ZDArrayIndexOfObjectIdenticalTo(bad, CFSTR("a")));
        EXPECT_EQ(0, ZDArrayContainsObject(bad, CFSTR("a")));
    }
}
