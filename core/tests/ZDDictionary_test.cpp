/*
 * Tests the ZD dictionary wrappers over CoreFoundation dictionaries: bulk key and value copies,
 * creation from variadic pairs or parallel arrays, single-entry get, set and remove, mutable
 * copies, multi-key lookup and removal, merging, and object equality. EntriesOf turns a dictionary
 * into a sorted map of texts so that results compare regardless of hash order, and NewDictionary
 * builds inputs from C string pairs. The array-returning wrappers and the mutable copy give an
 * empty object rather than null for null or wrong-typed arguments. The creators give null for
 * mismatched counts. The single-entry mutators ignore bad arguments, while
 * ZDDictionaryMergeOrClear clears the target when the source is null.
 */
#include "core/ZDDictionary.h"

#include <gtest/gtest.h>

#include <map>

#include "core/tests/CFTestHelp.h"

namespace {

// The dictionary's entries as texts (values that are no strings show as such).
std::map<std::string, std::string> EntriesOf(CFTypeRef dictionary) {
    std::map<std::string, std::string> entries;
    // A null dictionary maps to the single entry <null>, so it never matches an expected entry
    // set.
    if (!dictionary) {
        entries["<null>"] = "";
        return entries;
    }
    CFIndex count = CFDictionaryGetCount((CFDictionaryRef)dictionary);
    // Keys and values are fetched together into parallel vectors of count slots, so keys[i] pairs
    // with values[i].
    std::vector<const void*> keys((size_t)count), values((size_t)count);
    CFDictionaryGetKeysAndValues((CFDictionaryRef)dictionary, keys.data(), values.data());
    for (CFIndex i = 0; i < count; i++)
        entries[TextOf(keys[i])] = TextOf(values[i]);
    return entries;
}

using Entries = std::map<std::string, std::string>;

CFMutableDictionaryRef NewDictionary(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    // The CFType callbacks make the dictionary retain its keys and values.
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    for (auto& p : pairs)
        CFDictionarySetValue(d, __CFStringMakeConstantString(p.first), __CFStringMakeConstantString(p.second));
    return d;
}

}  // namespace

TEST(ZDDictionary, CopyAllKeysAndValues) {
    CFRef<CFMutableDictionaryRef> d(NewDictionary({{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    CFRef<CFArrayRef> keys(ZDDictionaryCopyAllKeys(d));
    CFRef<CFArrayRef> values(ZDDictionaryCopyAllValues(d));
    // Asserting the counts first keeps the indexing below within range.
    ASSERT_EQ(3, CFArrayGetCount(keys));
    ASSERT_EQ(3, CFArrayGetCount(values));
    // Keys and values come in the same order.
    for (CFIndex i = 0; i < 3; i++) {
        CFTypeRef value = CFDictionaryGetValue(d, CFArrayGetValueAtIndex(keys, i));
        EXPECT_EQ(value, CFArrayGetValueAtIndex(values, i));
    }

    CFRef<CFMutableDictionaryRef> empty(NewDictionary({}));
    // Null, a string and an empty dictionary all give an empty array, never null, and the cast
    // append below relies on that array being mutable.
    for (CFTypeRef bad : {(CFTypeRef) nullptr, (CFTypeRef)CFSTR("x"), (CFTypeRef)empty.get()}) {
        CFRef<CFArrayRef> none(ZDDictionaryCopyAllKeys(bad));
        ASSERT_TRUE(none);
        EXPECT_EQ(0, CFArrayGetCount(none));
        CFArrayAppendValue((CFMutableArrayRef)none.get(), CFSTR("mutable"));
        CFRef<CFArrayRef> noValues(ZDDictionaryCopyAllValues(bad));
        ASSERT_TRUE(noValues);
        EXPECT_EQ(0, CFArrayGetCount(noValues));
    }
    EXPECT_EQ(3u, ZDDictionaryGetCount(d));
    // A non-dictionary counts as zero entries.
    EXPECT_EQ(0u, ZDDictionaryGetCount(CFSTR("x")));
}

TEST(ZDDictionary, CreateWithObjectsAndKeys) {
    // The arguments run value first, then key, and end with nullptr.
    CFRef<CFDictionaryRef> two(
        ZDDictionaryCreateWithObjectsAndKeys(CFSTR("1"), CFSTR("a"), CFSTR("2"), CFSTR("b"), nullptr));
    EXPECT_EQ((Entries{{"a", "1"}, {"b", "2"}}), EntriesOf(two));
    CFRef<CFDictionaryRef> one(ZDDictionaryCreateWithObjectsAndKeys(CFSTR("1"), CFSTR("a"), nullptr));
    EXPECT_EQ((Entries{{"a", "1"}}), EntriesOf(one));
    // A value left without a key gives null; this applies both to an odd count of three and to a
    // lone value.
    EXPECT_EQ(nullptr, ZDDictionaryCreateWithObjectsAndKeys(CFSTR("1"), CFSTR("a"), CFSTR("2"), nullptr));
    EXPECT_EQ(nullptr, ZDDictionaryCreateWithObjectsAndKeys(CFSTR("1"), nullptr));
    // With no pairs the result is an empty dictionary that still takes new entries, as the set
    // below relies on.
    CFRef<CFDictionaryRef> empty(ZDDictionaryCreateWithObjectsAndKeys(nullptr));
    ASSERT_TRUE(empty);
    EXPECT_EQ(0, CFDictionaryGetCount(empty));
    CFDictionarySetValue((CFMutableDictionaryRef)empty.get(), CFSTR("k"), CFSTR("v"));
}

TEST(ZDDictionary, CreateWithObjectsForKeys) {
    CFRef<CFMutableArrayRef> values(NewArray({"1", "2"}));
    CFRef<CFMutableArrayRef> keys(NewArray({"a", "b", "c"}));
    CFRef<CFMutableArrayRef> oneKey(NewArray({"a"}));
    CFRef<CFMutableArrayRef> empty(NewArray({}));
    // Three keys for two values pair the first two and leave the extra key c out.
    CFRef<CFDictionaryRef> d(ZDDictionaryCreateWithObjectsForKeys(values, keys));
    EXPECT_EQ((Entries{{"a", "1"}, {"b", "2"}}), EntriesOf(d));
    // Fewer keys than values gives null instead.
    EXPECT_EQ(nullptr, ZDDictionaryCreateWithObjectsForKeys(values, oneKey));
    EXPECT_EQ(nullptr, ZDDictionaryCreateWithObjectsForKeys(values, nullptr));
    EXPECT_EQ(nullptr, ZDDictionaryCreateWithObjectsForKeys(CFSTR("1"), keys));
    CFRef<CFDictionaryRef> none(ZDDictionaryCreateWithObjectsForKeys(empty, empty));
    ASSERT_TRUE(none);
    EXPECT_EQ(0, CFDictionaryGetCount(none));
}

TEST(ZDDictionary, GetSetRemove) {
    // ZDDictionarySetValue takes the value before the key, so this stores a -> 1.
    CFRef<CFMutableDictionaryRef> d(ZDDictionaryCreateMutable());
    ZDDictionarySetValue(d, CFSTR("1"), CFSTR("a"));
    // A null key or value, a null dictionary, and a string passed as the dictionary are each
    // ignored, leaving only a -> 1.
    ZDDictionarySetValue(d, nullptr, CFSTR("b"));
    ZDDictionarySetValue(d, CFSTR("2"), nullptr);
    ZDDictionarySetValue(nullptr, CFSTR("2"), CFSTR("b"));
    ZDDictionarySetValue(CFSTR("x"), CFSTR("2"), CFSTR("b"));
    EXPECT_EQ((Entries{{"a", "1"}}), EntriesOf(d));

    // A freshly created key finds the entry, so lookup goes by string equality, not by identity.
    CFRef<CFStringRef> key(NewString("a"));
    EXPECT_EQ("1", TextOf(ZDDictionaryGetValue(d, key)));
    EXPECT_EQ("1", TextOf(ZDDictionaryGetObjectForKey(d, CFSTR("a"))));
    EXPECT_EQ(nullptr, ZDDictionaryGetValue(d, nullptr));
    EXPECT_EQ(nullptr, ZDDictionaryGetValue(d, CFSTR("z")));
    EXPECT_EQ(nullptr, ZDDictionaryGetValue(CFSTR("x"), CFSTR("a")));

    // Removing a null or absent key leaves the count at 1.
    ZDDictionaryRemoveValue(d, nullptr);
    ZDDictionaryRemoveValue(d, CFSTR("z"));
    EXPECT_EQ(1, CFDictionaryGetCount(d));
    ZDDictionaryRemoveValue(d, key);
    EXPECT_EQ(0, CFDictionaryGetCount(d));

    CFRef<CFMutableDictionaryRef> full(NewDictionary({{"a", "1"}, {"b", "2"}}));
    // RemoveAll on null must simply do nothing.
    ZDDictionaryRemoveAll(nullptr);
    ZDDictionaryRemoveAll(full);
    EXPECT_EQ(0, CFDictionaryGetCount(full));
}

TEST(ZDDictionary, MutableCopy) {
    CFRef<CFMutableDictionaryRef> d(NewDictionary({{"a", "1"}}));
    // Changing the copy must not reach the original.
    CFRef<CFMutableDictionaryRef> copy(ZDDictionaryCreateMutableCopy(d));
    CFDictionarySetValue(copy, CFSTR("b"), CFSTR("2"));
    EXPECT_EQ((Entries{{"a", "1"}}), EntriesOf(d));
    EXPECT_EQ((Entries{{"a", "1"}, {"b", "2"}}), EntriesOf(copy));
    // A non-dictionary source still gives a new, empty, mutable dictionary.
    CFRef<CFMutableDictionaryRef> fresh(ZDDictionaryCreateMutableCopy(CFSTR("x")));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(0, CFDictionaryGetCount(fresh));
}

TEST(ZDDictionary, ObjectsForKeysAndKeysForObject) {
    // shared and equal hold the same text in distinct objects; keys a and c reference shared, and
    // b references equal.
    CFRef<CFStringRef> shared(NewString("v"));
    CFRef<CFStringRef> equal(NewString("v"));
    CFRef<CFMutableDictionaryRef> d(ZDDictionaryCreateMutable());
    CFDictionarySetValue(d, CFSTR("a"), shared);
    CFDictionarySetValue(d, CFSTR("b"), equal);
    CFDictionarySetValue(d, CFSTR("c"), shared);
    CFDictionarySetValue(d, CFSTR("n"), CFSTR("other"));

    CFRef<CFMutableArrayRef> keys(NewArray({"n", "missing", "a"}));
    // The missing key is skipped, and found values keep the order of the keys array: n, then a.
    CFRef<CFMutableArrayRef> values(ZDDictionaryCopyObjectsForKeys(d, keys));
    EXPECT_EQ(Strings({"other", "v"}), TextsOf(values));
    CFRef<CFMutableArrayRef> none(ZDDictionaryCopyObjectsForKeys(d, nullptr));
    ASSERT_TRUE(none);
    EXPECT_EQ(0, CFArrayGetCount(none));

    // Same reference only: "b" holds an equal but other object.
    CFRef<CFMutableArrayRef> found(ZDDictionaryCopyKeysForObject(d, shared));
    std::vector<std::string> texts = TextsOf(found);
    // Sorting, because the order of the matching keys is not fixed.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(Strings({"a", "c"}), texts);
    CFRef<CFMutableArrayRef> noKeys(ZDDictionaryCopyKeysForObject(d, nullptr));
    ASSERT_TRUE(noKeys);
    EXPECT_EQ(0, CFArrayGetCount(noKeys));
    CFRef<CFMutableArrayRef> wrong(ZDDictionaryCopyKeysForObject(CFSTR("x"), shared));
    ASSERT_TRUE(wrong);
    EXPECT_EQ(0, CFArrayGetCount(wrong));

    // Removes n and a; missing is ignored.
    ZDDictionaryRemoveObjectsForKeys(d, keys);
    EXPECT_EQ((Entries{{"b", "v"}, {"c", "v"}}), EntriesOf(d));
    ZDDictionaryRemoveObjectsForKeys(d, nullptr);
    EXPECT_EQ(2, CFDictionaryGetCount(d));
}

TEST(ZDDictionary, RemoveObjectsForKeysHeldByTheDictionary) {
    CFMutableArrayRef keys = NewArray({"list", "a"});
    CFRef<CFMutableDictionaryRef> d(NewDictionary({{"a", "1"}, {"b", "2"}}));
    CFDictionarySetValue(d, CFSTR("list"), keys);
    // After the release only the dictionary keeps the keys array alive, so removing list drops its
    // last reference; the wrapper must still go on to remove a.
    CFRelease(keys);
    ZDDictionaryRemoveObjectsForKeys(d, keys);
    EXPECT_EQ((Entries{{"b", "2"}}), EntriesOf(d));
}

TEST(ZDDictionary, AddEntriesAndMergeOrClear) {
    CFRef<CFMutableDictionaryRef> target(NewDictionary({{"a", "1"}, {"b", "2"}}));
    CFRef<CFMutableDictionaryRef> source(NewDictionary({{"b", "20"}, {"c", "30"}}));
    // Source entries overwrite equal keys in the target: b becomes 20.
    ZDDictionaryAddEntries(target, source);
    EXPECT_EQ((Entries{{"a", "1"}, {"b", "20"}, {"c", "30"}}), EntriesOf(target));
    // Adding a dictionary to itself, or adding null, changes nothing.
    ZDDictionaryAddEntries(target, target);
    ZDDictionaryAddEntries(target, nullptr);
    EXPECT_EQ(3, CFDictionaryGetCount(target));

    // With a source present this merges; b and c already exist, so the count stays 3.
    ZDDictionaryMergeOrClear(target, source);
    EXPECT_EQ(3, CFDictionaryGetCount(target));
    // A null source clears the target instead, and a null target is tolerated.
    ZDDictionaryMergeOrClear(target, nullptr);
    EXPECT_EQ(0, CFDictionaryGetCount(target));
    ZDDictionaryMergeOrClear(nullptr, nullptr);
}

TEST(ZDDictionary, ObjectIsEqualAndDescription) {
    CFRef<CFStringRef> a(NewString("a"));
    CFRef<CFStringRef> a2(NewString("a"));
    CFRef<CFNumberRef> one(NewNumber(1));
    struct {
        CFTypeRef x, y;
        int expected;
    } cases[] = {{nullptr, nullptr, 0}, {a, a, 1},       {a, a2, 1}, {a, CFSTR("b"), 0},
                 {a, nullptr, 0},       {nullptr, a, 0}, {a, one, 0}};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
        EXPECT_EQ(cases[i].expected, ZDObjectIsEqual(cases[i].x, cases[i].y)) << i;

    CFRef<CFMutableDictionaryRef> d(NewDictionary({{"a", "1"}}));
    CFRef<CFStringRef> description(ZDDictionaryCopyDescription(d));
    EXPECT_TRUE(description);
    // An object that is not a dictionary gets no description.
    EXPECT_EQ(nullptr, ZDDictionaryCopyDescription(a));
    EXPECT_EQ(CFDictionaryGetTypeID(), ZDDictionaryGetTypeID());
}
