/*
 * Tests ZDPlistHelp, a view over a CF dictionary with string keys and typed setters and getters,
 * together with the ZDObjectValue converters and ZDArrayHelp. The fixture creates a mutable
 * dictionary and attaches it with the ownership flag at 0, so TearDown clears the helper before
 * releasing the dictionary itself. Getters on a missing key or a wrong type give 0, "" or null,
 * and setters return 1 or 0. NumbersStoredAsStrings writes through CF directly to reach the
 * parsing paths in the numeric getters.
 */
#include "core/ZDPlistHelp.h"

#include <gtest/gtest.h>

#include "core/ZDArrayHelp.h"
#include "core/ZDDictionary.h"
#include "core/ZDNumber.h"
#include "core/ZDObjectValue.h"

namespace {

// The caller owns the result and must release it.
CFStringRef MakeString(const char* utf8) {
    return CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8);
}

class PlistHelpTest : public testing::Test {
protected:
    // With flag 0 the helper takes no reference, and the fixture's own reference keeps the
    // dictionary alive. A failed ASSERT here stops the test before its body runs.
    void SetUp() override {
        dictionary = ZDDictionaryCreateMutable();
        ASSERT_EQ(help.Attach(dictionary, 0), 1);
    }
    // Clear comes first so the helper lets go of the dictionary before the only reference is
    // released.
    void TearDown() override {
        help.Clear();
        CFRelease(dictionary);
    }
    // Writes past the helper, making entries its setters would never make, such as strings that
    // hold numbers. The dictionary keeps its own references, so the local ones are released.
    void PutString(const char* key, const char* value) {
        CFStringRef cfKey = MakeString(key), cfValue = MakeString(value);
        CFDictionarySetValue(dictionary, cfKey, cfValue);
        CFRelease(cfKey);
        CFRelease(cfValue);
    }

    CFMutableDictionaryRef dictionary = nullptr;
    ZDPlistHelp help;
};

// With nothing attached, every getter gives its empty value and every setter and remover gives 0.
TEST(ZDPlistHelpLifecycle, EmptyViewGivesNothing) {
    ZDPlistHelp help;
    EXPECT_EQ(help.Attach(nullptr, 0), 0);
    EXPECT_EQ(help.IsValid(), 0);
    EXPECT_EQ(help.GetObject("a"), nullptr);
    EXPECT_EQ(help.GetNumber("a"), nullptr);
    EXPECT_EQ(help.GetString("a"), "");
    EXPECT_EQ(help.GetInt("a"), 0);
    EXPECT_EQ(help.GetBool("a"), 0);
    EXPECT_EQ(help.HasKey("a"), 0);
    EXPECT_EQ(help.SetInt(1, "a"), 0);
    EXPECT_EQ(help.SetString("x", "a"), 0);
    EXPECT_EQ(help.RemoveKey("a"), 0);
    EXPECT_EQ(help.RemoveAllKeys(), 0);
    EXPECT_EQ(help.CopyAllKeys(), nullptr);
}

// These counts only hold if CFGetRetainCount is exact for these objects.
TEST(ZDPlistHelpLifecycle, OwnershipFollowsTheFlag) {
    CFMutableDictionaryRef dictionary = ZDDictionaryCreateMutable();
    CFIndex before = CFGetRetainCount(dictionary);
    {
        ZDPlistHelp help;
        help.Attach(dictionary, 0);
    }
    EXPECT_EQ(CFGetRetainCount(dictionary), before);

    // This extra reference is the one handed to the helper with flag 1. The helper releases it
    // when another dictionary is attached, and its destructor releases that other one.
    CFRetain(dictionary);
    {
        ZDPlistHelp help;
        help.Attach(dictionary, 1);
        // Attaching another reference lets go of the first one.
        CFMutableDictionaryRef other = ZDDictionaryCreateMutable();
        help.Attach(other, 1);
        EXPECT_EQ(CFGetRetainCount(dictionary), before);
    }
    EXPECT_EQ(CFGetRetainCount(dictionary), before);
    CFRelease(dictionary);

    EXPECT_EQ(ZDPlistHelp::CreateKey(nullptr), nullptr);
    // Five UTF-8 bytes give four UTF-16 units, because the two-byte sequence is one character.
    CFStringRef key = ZDPlistHelp::CreateKey("caf\xC3\xA9");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(CFStringGetLength(key), 4);
    CFRelease(key);
}

TEST_F(PlistHelpTest, SettersRefuseBadKeysAndValues) {
    // Empty or null keys and values are refused. A refused value leaves the earlier one in place.
    EXPECT_EQ(help.SetInt(5, ""), 0);
    EXPECT_EQ(help.SetInt(5, nullptr), 0);
    EXPECT_EQ(help.SetString("", "name"), 0);
    EXPECT_EQ(help.SetString(nullptr, "name"), 0);
    EXPECT_EQ(help.HasKey("name"), 0);
    EXPECT_EQ(help.SetString("first", "name"), 1);
    EXPECT_EQ(help.SetString("", "name"), 0);
    EXPECT_EQ(help.GetString("name"), "first");

    CFStringRef text = MakeString("t");
    CFNumberRef number = ZDNumberCreateInt(1);
    // Each typed setter checks the object's CF type, while SetObject takes anything non-null.
    EXPECT_EQ(help.SetNumber(text, "n"), 0);
    EXPECT_EQ(help.SetArray(number, "n"), 0);
    EXPECT_EQ(help.SetDictionary(text, "n"), 0);
    EXPECT_EQ(help.SetData(text, "n"), 0);
    EXPECT_EQ(help.SetObject(nullptr, "n"), 0);
    EXPECT_EQ(help.HasKey("n"), 0);
    EXPECT_EQ(help.SetNumber(number, "n"), 1);
    EXPECT_EQ(help.SetCFString(text, "t"), 1);
    EXPECT_EQ(help.SetObject(text, "o"), 1);
    // Pointer equality shows the getters give back the stored object itself.
    EXPECT_EQ(help.GetCFString("t"), text);
    EXPECT_EQ(help.GetArray("t"), nullptr);
    EXPECT_EQ(help.GetDictionary("t"), nullptr);
    EXPECT_EQ(help.GetCFNumber("n"), number);
    CFRelease(text);
    CFRelease(number);

    // Removing an absent key still succeeds.
    EXPECT_EQ(help.RemoveKey("absent"), 1);
    EXPECT_EQ(help.RemoveKey("n"), 1);
    EXPECT_EQ(help.HasKey("n"), 0);
    CFArrayRef keys = help.CopyAllKeys();
    // The remaining keys are "name", "t" and "o". CopyAllKeys gives an owned array.
    EXPECT_EQ(CFArrayGetCount(keys), 3);
    CFRelease(keys);
    EXPECT_EQ(help.RemoveAllKeys(), 1);
    EXPECT_EQ(CFDictionaryGetCount(dictionary), 0);
}

TEST_F(PlistHelpTest, BooleansAreIntNumbers) {
    // The value is stored as given, and GetBool folds any nonzero value to 1.
    EXPECT_EQ(help.SetBool(2, "microphone"), 1);
    CFNumberRef stored = help.GetNumber("microphone");
    ASSERT_NE(stored, nullptr);
    int value = 0;
    ASSERT_TRUE(CFNumberGetValue(stored, kCFNumberIntType, &value));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(help.GetBool("microphone"), 1);
    EXPECT_EQ(help.SetBool(0, "microphone"), 1);
    EXPECT_EQ(help.GetBool("microphone"), 0);
}

TEST_F(PlistHelpTest, TypedSettersAndGettersRoundTrip) {
    // Each value sits near the end of its type's range, so a narrowing store would show up.
    EXPECT_EQ(help.SetChar(-7, "c"), 1);
    EXPECT_EQ(help.SetUChar(250, "uc"), 1);
    EXPECT_EQ(help.SetShort(-30000, "s"), 1);
    EXPECT_EQ(help.SetUShort(65000, "us"), 1);
    EXPECT_EQ(help.SetInt(-2000000000, "i"), 1);
    EXPECT_EQ(help.SetUInt(4000000000u, "ui"), 1);
    EXPECT_EQ(help.SetLong(-5, "l"), 1);
    EXPECT_EQ(help.SetULong(4000000001u, "ul"), 1);
    EXPECT_EQ(help.SetLongLong(-5000000000LL, "ll"), 1);
    EXPECT_EQ(help.SetULongLong(18000000000000000000ULL, "ull"), 1);
    EXPECT_EQ(help.SetFloat(1280.5f, "f"), 1);
    EXPECT_EQ(help.SetDouble(0.1, "d"), 1);
    EXPECT_EQ(help.SetInteger(-9, "n"), 1);
    EXPECT_EQ(help.SetUInteger(9u, "un"), 1);

    EXPECT_EQ(help.GetChar("c"), -7);
    EXPECT_EQ(help.GetUChar("uc"), 250);
    EXPECT_EQ(help.GetShort("s"), -30000);
    EXPECT_EQ(help.GetUShort("us"), 65000);
    EXPECT_EQ(help.GetInt("i"), -2000000000);
    EXPECT_EQ(help.GetUInt("ui"), 4000000000u);
    EXPECT_EQ(help.GetLong("l"), -5);
    EXPECT_EQ(help.GetULong("ul"), 4000000001u);
    EXPECT_EQ(help.GetLongLong("ll"), -5000000000LL);
    EXPECT_EQ(help.GetULongLong("ull"), 18000000000000000000ULL);
    EXPECT_FLOAT_EQ(help.GetFloat("f"), 1280.5f);
    EXPECT_DOUBLE_EQ(help.GetDouble("d"), 0.1);
    EXPECT_EQ(help.GetInteger("n"), -9);
    EXPECT_EQ(help.GetUInteger("un"), 9u);
    EXPECT_EQ(help.GetInt("absent"), 0);
    // A number is no string.
    EXPECT_EQ(help.GetString("i"), "");
}

TEST_F(PlistHelpTest, NumbersStoredAsStrings) {
    // These rows show how the numeric getters parse strings. GetInt takes the leading 42 of
    // "42abc". GetULongLong takes the 34 that trails "12 34", while GetInt takes the leading 12.
    // GetLongLong keeps the sign of "-5". GetBool accepts " yes" with its leading space and gives
    // 0 for "no" and "".
    PutString("a", "42abc");
    PutString("b", "12 34");
    PutString("big", "5000000000");
    PutString("negbig", "-5000000000");
    PutString("neg", "-5");
    PutString("yes", " yes");
    PutString("zero", "0");
    PutString("no", "no");
    PutString("empty", "");
    PutString("real", "2.75");

    EXPECT_EQ(help.GetInt("a"), 42);
    EXPECT_EQ(help.GetULongLong("b"), 34ULL);
    EXPECT_EQ(help.GetInt("b"), 12);
    EXPECT_EQ(help.GetLongLong("big"), 5000000000LL);
    EXPECT_EQ(help.GetLongLong("negbig"), 5000000000LL);  // the trailing number has no sign
    EXPECT_EQ(help.GetLongLong("neg"), -5);
    EXPECT_EQ(help.GetBool("yes"), 1);
    EXPECT_EQ(help.GetBool("zero"), 0);
    EXPECT_EQ(help.GetBool("no"), 0);
    EXPECT_EQ(help.GetBool("empty"), 0);
    EXPECT_DOUBLE_EQ(help.GetDouble("real"), 2.75);
    EXPECT_FLOAT_EQ(help.GetFloat("real"), 2.75f);
    EXPECT_EQ(help.GetString("a"), "42abc");
    EXPECT_EQ(help.GetString("empty"), "");
}

// Covers every kind of object against the ZDObjectValue converters: a real, a string with a
// non-digit prefix, an array and null.
TEST(ZDObjectValue, ConvertersOnEveryKindOfObject) {
    CFNumberRef real = ZDNumberCreateDouble(1280.9);
    CFStringRef text = MakeString("x5000000000");
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);

    // The real 1280.9 is cut to 1280.
    EXPECT_EQ(ZDObjectGetIntValue(real), 1280);
    // The digits after the prefix are 5000000000. Cut to 32 bits, that is 5000000000 - 4294967296
    // = 705032704.
    EXPECT_EQ(ZDObjectGetIntegerValue(text), 705032704);
    EXPECT_EQ(ZDObjectGetLongLongValue(text), 5000000000LL);
    EXPECT_EQ(ZDObjectGetULongLongValue(text), 5000000000ULL);
    EXPECT_EQ(ZDObjectGetIntValue(array), 0);
    EXPECT_EQ(ZDObjectGetIntValue(nullptr), 0);
    // The expected value follows whether CFBoolean shares the CFNumber type ID in this CF build.
    EXPECT_EQ(ZDObjectGetBoolValue(kCFBooleanTrue), CFGetTypeID(kCFBooleanTrue) == CFNumberGetTypeID() ? 1 : 0);
    EXPECT_EQ(ZDObjectGetStdString(text), "x5000000000");
    EXPECT_EQ(ZDObjectGetStdString(real), "");

    EXPECT_EQ(ZDStringCreateWithUtf8OrAscii(nullptr), nullptr);
    // Four bytes give three units, so the bytes were read as UTF-8.
    CFStringRef made = ZDStringCreateWithUtf8OrAscii("R\xC3\xA9p");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CFStringGetLength(made), 3);
    CFRelease(made);

    CFRelease(real);
    CFRelease(text);
    CFRelease(array);
}

// ZDArrayHelp works like ZDPlistHelp over a mutable array: unattached calls give 0, and flag 0
// leaves ownership with the test.
TEST(ZDArrayHelp, OperationsOnAMutableArray) {
    ZDArrayHelp empty;
    EXPECT_EQ(empty.Attach(nullptr, 0), 0);
    EXPECT_EQ(empty.AddInt(1), 0);
    EXPECT_EQ(empty.RemoveAll(), 0);

    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    ZDArrayHelp help;
    ASSERT_EQ(help.Attach(array, 0), 1);
    EXPECT_EQ(help.RemoveObject(nullptr), 1);  // an empty array: 1 at once
    EXPECT_EQ(help.AddInt(1), 1);
    EXPECT_EQ(help.AddString("two"), 1);
    EXPECT_EQ(help.AddFloat(3.5f), 1);
    // Four items are added: an int, a string, a float and a bool. The null object and null string
    // that follow are refused and add nothing.
    EXPECT_EQ(help.AddBool(2), 1);
    EXPECT_EQ(help.AddObject(nullptr), 0);
    EXPECT_EQ(help.AddString(nullptr), 0);
    EXPECT_EQ(CFArrayGetCount(array), 4);

    CFStringRef front = MakeString("front");
    EXPECT_EQ(help.InsertObject(front, 0), 1);
    // After both inserts the array holds six items, with front at index 0 and index 5.
    EXPECT_EQ(help.InsertObject(front, 99), 1);  // past the end: appended
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 0), front);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 5), front);
    EXPECT_EQ(help.ContainsObject(front), 1);
    EXPECT_EQ(help.RemoveObject(front), 1);
    EXPECT_EQ(CFArrayGetCount(array), 5);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 4), front);  // only the first one went
    // A null object on a non-empty array fails.
    EXPECT_EQ(help.RemoveObject(nullptr), 0);
    // With five items left, index 5 is out of range, and index 4 removes the remaining front.
    EXPECT_EQ(help.RemoveObjectAtIndex(5), 0);
    EXPECT_EQ(help.RemoveObjectAtIndex(4), 1);
    EXPECT_EQ(ZDObjectGetIntValue(CFArrayGetValueAtIndex(array, 0)), 1);
    EXPECT_EQ(ZDObjectGetStdString(CFArrayGetValueAtIndex(array, 1)), "two");
    EXPECT_EQ(help.RemoveAll(), 1);
    EXPECT_EQ(CFArrayGetCount(array), 0);
    CFRelease(front);
    // The helper has to let go before the array it does not own is released.
    help.Clear();
    CFRelease(array);
}

}  // namespace
