// Reading and writing XML property lists: every value type, the exact document form,
// escaping, mutability options, validity and stream output.
#include <gtest/gtest.h>
#include <windows.h>
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "plist_support.h"
#include "tests/support/TestFiles.h"

using namespace plisttest;

namespace {

// One document holding every value kind the reader knows, including the int64 limits and the empty
// forms of string, data, array and dictionary. The read, round-trip, validity and stream tests all
// share it, so adding or removing a key here also changes the count of 16 checked in PlistRead.
const char kAllTypes[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>string</key>
	<string>Grüße &amp; €uro 😀</string>
	<key>empty string</key>
	<string/>
	<key>int</key>
	<integer>-42</integer>
	<key>int max</key>
	<integer>2147483647</integer>
	<key>big</key>
	<integer>1099511627776</integer>
	<key>int64 min</key>
	<integer>-9223372036854775808</integer>
	<key>int64 max</key>
	<integer>9223372036854775807</integer>
	<key>real</key>
	<real>0.1</real>
	<key>tiny real</key>
	<real>-2.5e-300</real>
	<key>yes</key>
	<true/>
	<key>no</key>
	<false/>
	<key>data</key>
	<data>
	AAEC/f7/
	</data>
	<key>empty data</key>
	<data></data>
	<key>date</key>
	<date>2013-05-06T07:08:09Z</date>
	<key>array</key>
	<array>
		<string>one</string>
		<dict>
			<key>trackid</key>
			<integer>2</integer>
		</dict>
		<array/>
	</array>
	<key>empty dict</key>
	<dict/>
</dict>
</plist>
)";

// Builds a temporary CFString key and looks it up. The result is borrowed under the CF get rule,
// so callers must not release it. The cast is unchecked, so callers must pass a dictionary. A
// missing key gives null.
CFTypeRef Get(CFPropertyListRef dict, const char *key) {
    CFHolder<CFStringRef> k = Own(MakeString(key));
    return CFDictionaryGetValue((CFDictionaryRef)dict, k.get());
}

// Reads any CFNumber as long long. A null value records a non-fatal failure and returns 0, so the
// test goes on and reports its remaining checks.
long long IntOf(CFTypeRef n) {
    long long v = 0;
    EXPECT_TRUE(n && CFGetTypeID(n) == CFNumberGetTypeID());
    if (n) CFNumberGetValue((CFNumberRef)n, kCFNumberLongLongType, &v);
    return v;
}

// Same as IntOf but converts to double, so integers and reals can both be read with it.
double RealOf(CFTypeRef n) {
    double v = 0;
    EXPECT_TRUE(n && CFGetTypeID(n) == CFNumberGetTypeID());
    if (n) CFNumberGetValue((CFNumberRef)n, kCFNumberDoubleType, &v);
    return v;
}

TEST(PlistRead, EveryValueType) {
    std::string error;
    CFHolder<CFPropertyListRef> plist = Own(ParseXml(kAllTypes, kCFPropertyListImmutable, &error));
    ASSERT_TRUE(plist) << error;
    ASSERT_EQ(CFGetTypeID(plist.get()), CFDictionaryGetTypeID());
    // Counts only the top-level keys: string, empty string, the five integers, the two reals, yes,
    // no, data, empty data, date, array and empty dict. The keys inside the nested dictionary are
    // not part of this count.
    EXPECT_EQ(CFDictionaryGetCount((CFDictionaryRef)plist.get()), 16);

    // The &amp; entity in the document comes back as one ampersand character.
    EXPECT_EQ(Utf8((CFStringRef)Get(plist.get(), "string")), "Grüße & €uro 😀");
    EXPECT_EQ(CFStringGetLength((CFStringRef)Get(plist.get(), "string")), 15); // the emoji is two UTF-16 units
    EXPECT_EQ(Utf8((CFStringRef)Get(plist.get(), "empty string")), "");

    EXPECT_EQ(IntOf(Get(plist.get(), "int")), -42);
    EXPECT_EQ(IntOf(Get(plist.get(), "int max")), 2147483647);
    EXPECT_EQ(IntOf(Get(plist.get(), "big")), 1099511627776ll);
    // The minimum is written as a bit pattern cast to long long, because the literal
    // -9223372036854775808 would negate a positive literal that does not fit in long long.
    EXPECT_EQ(IntOf(Get(plist.get(), "int64 min")), (long long)0x8000000000000000ull);
    EXPECT_EQ(IntOf(Get(plist.get(), "int64 max")), 0x7fffffffffffffffll);
    // Integers keep the smallest of int and long long that holds them.
    EXPECT_EQ(CFNumberGetType((CFNumberRef)Get(plist.get(), "int max")), kCFNumberSInt32Type);
    // 1099511627776 is 2^40, which is beyond int, so the reader must store it as a 64-bit number.
    // 2147483647 still fits int and stays 32-bit.
    EXPECT_EQ(CFNumberGetType((CFNumberRef)Get(plist.get(), "big")), kCFNumberSInt64Type);
    EXPECT_FALSE(CFNumberIsFloatType((CFNumberRef)Get(plist.get(), "int")));

    // Exact equality holds because parsing the text "0.1" yields the same nearest double as the
    // C++ literal 0.1.
    EXPECT_EQ(RealOf(Get(plist.get(), "real")), 0.1);
    EXPECT_EQ(RealOf(Get(plist.get(), "tiny real")), -2.5e-300);
    EXPECT_TRUE(CFNumberIsFloatType((CFNumberRef)Get(plist.get(), "real")));

    // Booleans are compared by identity: the reader must hand back the shared constants, not new
    // objects.
    EXPECT_EQ(Get(plist.get(), "yes"), (CFTypeRef)kCFBooleanTrue);
    EXPECT_EQ(Get(plist.get(), "no"), (CFTypeRef)kCFBooleanFalse);

    EXPECT_EQ(Bytes((CFDataRef)Get(plist.get(), "data")), std::string("\x00\x01\x02\xfd\xfe\xff", 6));
    // An empty <data></data> element must give a data object of length 0.
    EXPECT_EQ(CFDataGetLength((CFDataRef)Get(plist.get(), "empty data")), 0);

    CFTypeRef date = Get(plist.get(), "date");
    ASSERT_TRUE(date && CFGetTypeID(date) == CFDateGetTypeID());
    // 2013-05-06T07:08:09Z: 4508 days after 2001-01-01, plus the time of day.
    EXPECT_EQ(CFDateGetAbsoluteTime((CFDateRef)date), 4508.0 * 86400 + 7 * 3600 + 8 * 60 + 9);

    CFArrayRef array = (CFArrayRef)Get(plist.get(), "array");
    ASSERT_TRUE(array && CFGetTypeID(array) == CFArrayGetTypeID());
    ASSERT_EQ(CFArrayGetCount(array), 3);
    EXPECT_EQ(Utf8((CFStringRef)CFArrayGetValueAtIndex(array, 0)), "one");
    // Get works on this array element because element 1 is the nested dictionary holding trackid.
    EXPECT_EQ(IntOf(Get(CFArrayGetValueAtIndex(array, 1), "trackid")), 2);
    EXPECT_EQ(CFArrayGetCount((CFArrayRef)CFArrayGetValueAtIndex(array, 2)), 0);
    EXPECT_EQ(CFDictionaryGetCount((CFDictionaryRef)Get(plist.get(), "empty dict")), 0);
}

// Each mutability option is checked in turn. The document is read, written, and read back with the
// same option. The two results must compare equal, and writing the copy must reproduce the same
// bytes.
TEST(PlistRoundTrip, EveryValueTypeReadWrittenAndReadBackEqual) {
    for (CFOptionFlags option :
         {kCFPropertyListImmutable, kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
        // No error pointer is passed here; a parse failure is reported by the assertion that
        // follows.
        CFHolder<CFPropertyListRef> plist = Own(ParseXml(kAllTypes, option));
        ASSERT_TRUE(plist);
        std::string xml = ToXml(plist.get());
        std::string error;
        CFHolder<CFPropertyListRef> again = Own(ParseXml(xml, option, &error));
        ASSERT_TRUE(again) << error << "\n" << xml;
        EXPECT_TRUE(CFEqual(plist.get(), again.get())) << xml;
        // The writer's output is stable: writing the copy gives the same bytes.
        EXPECT_EQ(ToXml(again.get()), xml);
    }
}

// Builds values the shared document does not cover: a negative 64-bit integer, reals that need
// every bit, a signed zero, the smallest subnormal, 300 binary bytes and text with control
// characters.
TEST(PlistRoundTrip, ObjectsBuiltInCodeSurviveExactly) {
    CFHolder<CFMutableDictionaryRef> dict =
        Own(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // Takes over the +1 reference from a Create call. The dictionary retains the value through the
    // kCFType callbacks, then the lambda drops the creator's reference, leaving the dictionary as
    // the only owner. The value must not be null, since CFRelease on null is invalid.
    auto set = [&](const char *key, CFTypeRef value) {
        CFHolder<CFStringRef> k = Own(MakeString(key));
        CFDictionarySetValue(dict.get(), k.get(), value);
        CFRelease(value);
    };
    const long long big = -1234567890123456789ll;
    // 5e-324 is the smallest positive subnormal double. -0.0 equals 0.0 under ==, which is why the
    // check below compares bits with memcmp. 123456789.125 has an exact binary form.
    const double reals[] = {1.0 / 3, 1e300, -0.0, 5e-324, 123456789.125};
    set("big", CFNumberCreate(nullptr, kCFNumberLongLongType, &big));
    for (size_t i = 0; i < sizeof reals / sizeof reals[0]; i++)
        set(("real" + std::to_string(i)).c_str(), CFNumberCreate(nullptr, kCFNumberDoubleType, &reals[i]));
    std::string bytes;
    // The char cast wraps each value modulo 256, so the 300 bytes spread over the whole byte
    // range. For example, i = 37 gives 259, which becomes 3.
    for (int i = 0; i < 300; i++) bytes += (char)(i * 7);
    set("data", MakeData(bytes));
    set("date", CFDateCreate(nullptr, -978307200.0)); // 1970-01-01T00:00:00Z
    set("text", MakeString(std::string("tab\tnew\nline", 12)));

    std::string xml = ToXml(dict.get());
    // The date must be written in UTC with a trailing Z.
    EXPECT_NE(xml.find("<date>1970-01-01T00:00:00Z</date>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<integer>-1234567890123456789</integer>"), std::string::npos) << xml;
    std::string error;
    CFHolder<CFPropertyListRef> again = Own(ParseXml(xml, kCFPropertyListImmutable, &error));
    ASSERT_TRUE(again) << error;
    EXPECT_TRUE(CFEqual(dict.get(), again.get())) << xml;
    for (size_t i = 0; i < sizeof reals / sizeof reals[0]; i++) {
        double d = RealOf(Get(again.get(), ("real" + std::to_string(i)).c_str()));
        EXPECT_EQ(memcmp(&d, &reals[i], sizeof d), 0) << i; // bit for bit, the sign of zero too
    }
}

// The writer is expected to sort keys by byte value, which puts "Mid" before "alpha" and, in the
// nested dictionary, "a" before "b". It indents one tab per level, writes empty containers as
// self-closing tags, and indents data lines to the depth of their tag.
TEST(PlistWrite, StandardDocumentWithTabsAndSortedKeys) {
    const char xml[] = R"(<plist version="1.0"><dict>
<key>zeta</key><array><integer>1</integer><real>2.5</real><array/></array>
<key>alpha</key><dict><key>b</key><false/><key>a</key><true/></dict>
<key>Mid</key><data>SGVsbG8=</data>
<key>empty</key><dict/>
</dict></plist>)";
    // The input has no XML declaration or DOCTYPE; the reader accepts a bare plist element.
    CFHolder<CFPropertyListRef> plist = Own(ParseXml(xml));
    ASSERT_TRUE(plist);
    EXPECT_EQ(ToXml(plist.get()), std::string(kPlistHead) +
                                      "<dict>\n"
                                      "\t<key>Mid</key>\n"
                                      "\t<data>\n"
                                      "\tSGVsbG8=\n"
                                      "\t</data>\n"
                                      "\t<key>alpha</key>\n"
                                      "\t<dict>\n"
                                      "\t\t<key>a</key>\n"
                                      "\t\t<true/>\n"
                                      "\t\t<key>b</key>\n"
                                      "\t\t<false/>\n"
                                      "\t</dict>\n"
                                      "\t<key>empty</key>\n"
                                      "\t<dict/>\n"
                                      "\t<key>zeta</key>\n"
                                      "\t<array>\n"
                                      "\t\t<integer>1</integer>\n"
                                      "\t\t<real>2.5</real>\n"
                                      "\t\t<array/>\n"
                                      "\t</array>\n"
                                      "</dict>\n"
                                      "</plist>\n");
}

TEST(PlistWrite, LongDataIsCutIntoIndentedLines) {
    CFHolder<CFMutableArrayRef> array = Own(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFHolder<CFDataRef> data = Own(MakeData(std::string(100, 'x')));
    CFArrayAppendValue(array.get(), data.get());
    std::string xml = ToXml(array.get());
    // 100 bytes make 136 base64 characters: a line of 76 and one of 60, indented like the tag.
    size_t start = xml.find("<data>\n");
    ASSERT_NE(start, std::string::npos) << xml;
    // The body starts after "<data>\n" (7 characters) and stops before the closing tag's own tab.
    // That leaves only the encoded lines with their leading tabs and trailing newlines.
    std::string body = xml.substr(start + 7, xml.find("\t</data>") - start - 7);
    ASSERT_EQ(body.size(), (size_t)1 + 76 + 1 + 1 + 60 + 1) << body;
    EXPECT_EQ(body[0], '\t');
    // Index 77 falls just after the leading tab (index 0) and the 76 characters at indexes 1
    // through 76.
    EXPECT_EQ(body[77], '\n');
    EXPECT_EQ(body[78], '\t');
    CFHolder<CFPropertyListRef> again = Own(ParseXml(xml));
    EXPECT_TRUE(again && CFEqual(again.get(), array.get()));
}

// One text to escape. mustAppear is searched for inside both a key element and a string element.
struct EscapeCase {
    const char *name;
    std::string text;
    const char *mustAppear; // in the written element
};

TEST(PlistWrite, EveryTextIsEscapedAndReadsBackTheSame) {
    // "]]>" must become "]]&gt;" because XML forbids that sequence in text content. A carriage
    // return is written as &#13; because XML parsers turn a raw CR or CRLF into LF, so a literal
    // CR would not survive a round trip. Text that already looks like an entity is escaped again.
    const EscapeCase cases[] = {
        {"markup", "a<b>&c", "a&lt;b&gt;&amp;c"},
        {"cdata end", "x]]>y", "x]]&gt;y"},
        {"entity text", "&amp; stays text", "&amp;amp; stays text"},
        {"quotes", "\"double\" 'single'", "\"double\" 'single'"},
        {"carriage return", "one\r\ntwo\rthree", "one&#13;\ntwo&#13;three"},
        {"white space", " \t lead and trail \t\n", " \t lead and trail \t\n"},
        {"non-ASCII", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
    };
    for (const EscapeCase &c : cases) {
        CFHolder<CFStringRef> s = Own(MakeString(c.text));
        ASSERT_TRUE(s) << c.name;
        // As a value and as a key.
        CFHolder<CFMutableDictionaryRef> dict = Own(
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        // The same string serves as both key and value, so a single write exercises both escaping
        // paths.
        CFDictionarySetValue(dict.get(), s.get(), s.get());
        std::string xml = ToXml(dict.get());
        EXPECT_NE(xml.find(std::string("<key>") + c.mustAppear + "</key>"), std::string::npos) << c.name << "\n" << xml;
        EXPECT_NE(xml.find(std::string("<string>") + c.mustAppear + "</string>"), std::string::npos) << c.name;
        std::string error;
        CFHolder<CFPropertyListRef> again = Own(ParseXml(xml, kCFPropertyListImmutable, &error));
        ASSERT_TRUE(again) << c.name << ": " << error;
        EXPECT_TRUE(CFEqual(again.get(), dict.get())) << c.name;
    }
}

TEST(PlistWrite, TextsXmlCannotCarryAreRefused) {
    // These are texts XML 1.0 cannot carry: control characters other than tab, LF and CR, NUL, a
    // lone high or low surrogate, a high surrogate followed by a non-surrogate, and the
    // noncharacters U+FFFE and U+FFFF.
    const std::vector<std::vector<UniChar>> bad = {
        {'a', 0x0001, 'b'}, {0x0000}, {0x001B}, {0xD800}, {'x', 0xDC00}, {0xD83D, 'x'}, {0xFFFE}, {0xFFFF},
    };
    for (const auto &units : bad) {
        CFHolder<CFStringRef> s = Own(CFStringCreateWithCharacters(nullptr, units.data(), (CFIndex)units.size()));
        ASSERT_TRUE(s);
        CFHolder<CFMutableArrayRef> array = Own(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        CFArrayAppendValue(array.get(), s.get());
        // Own wraps the result so any data that is returned gets released. The holder tests false
        // when the writer returns null.
        EXPECT_FALSE(Own(CFPropertyListCreateXMLData(nullptr, array.get()))) << units[0];
        EXPECT_FALSE(CFPropertyListIsValid(array.get(), kCFPropertyListXMLFormat_v1_0)) << units[0];
        // The binary format is expected to accept these same strings, so the refusal is specific
        // to XML.
        EXPECT_TRUE(CFPropertyListIsValid(array.get(), kCFPropertyListBinaryFormat_v1_0)) << units[0];
    }
    // A proper surrogate pair is fine.
    const UniChar pair[] = {0xD83D, 0xDE00};
    CFHolder<CFStringRef> s = Own(CFStringCreateWithCharacters(nullptr, pair, 2));
    // A valid pair must be written as one four-byte UTF-8 character, not as two separate units.
    EXPECT_EQ(ToXml(s.get()), Doc("<string>\xf0\x9f\x98\x80</string>"));
}

TEST(PlistWrite, WhatIsNoPropertyListGivesNoData) {
    EXPECT_FALSE(Own(CFPropertyListCreateXMLData(nullptr, nullptr)));
    // A dictionary with a non-string key.
    CFHolder<CFMutableDictionaryRef> dict =
        Own(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    int one = 1;
    CFHolder<CFNumberRef> number = Own(CFNumberCreate(nullptr, kCFNumberIntType, &one));
    CFDictionarySetValue(dict.get(), number.get(), number.get());
    EXPECT_FALSE(Own(CFPropertyListCreateXMLData(nullptr, dict.get())));
    EXPECT_FALSE(CFPropertyListIsValid(dict.get(), kCFPropertyListXMLFormat_v1_0));
    // An array that holds itself ends at the nesting limit instead of recursing forever.
    CFHolder<CFMutableArrayRef> loop = Own(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    // The array holds a reference to itself, which forms a retain cycle.
    CFArrayAppendValue(loop.get(), loop.get());
    EXPECT_FALSE(Own(CFPropertyListCreateXMLData(nullptr, loop.get())));
    EXPECT_FALSE(CFPropertyListIsValid(loop.get(), kCFPropertyListXMLFormat_v1_0));
    // Emptying the array breaks the cycle, so releasing the holder can free the array.
    CFArrayRemoveAllValues(loop.get());
    // A date outside the years 0000 to 9999 has no text form that can be read.
    CFHolder<CFDateRef> distant = Own(CFDateCreate(nullptr, 1e15));
    EXPECT_FALSE(Own(CFPropertyListCreateXMLData(nullptr, distant.get())));
    CFHolder<CFDateRef> beforeYear0 = Own(CFDateCreate(nullptr, -730851.0 * 86400 - 1)); // 0000-01-01 less a second
    EXPECT_FALSE(Own(CFPropertyListCreateXMLData(nullptr, beforeYear0.get())));
    EXPECT_FALSE(CFPropertyListIsValid(beforeYear0.get(), kCFPropertyListXMLFormat_v1_0));
}

TEST(PlistIsValid, FormatsAcceptTheirKinds) {
    CFHolder<CFPropertyListRef> plist = Own(ParseXml(kAllTypes));
    ASSERT_TRUE(plist);
    EXPECT_TRUE(CFPropertyListIsValid(plist.get(), kCFPropertyListXMLFormat_v1_0));
    EXPECT_TRUE(CFPropertyListIsValid(plist.get(), kCFPropertyListBinaryFormat_v1_0));
    // The old text format holds strings, data, arrays and dictionaries only.
    EXPECT_FALSE(CFPropertyListIsValid(plist.get(), kCFPropertyListOpenStepFormat));
    CFHolder<CFPropertyListRef> texts =
        Own(ParseXml(Doc("<dict><key>a</key><array><string>x</string><data/></array></dict>")));
    EXPECT_TRUE(CFPropertyListIsValid(texts.get(), kCFPropertyListOpenStepFormat));
    // 7 is none of the format constants, so validation fails.
    EXPECT_FALSE(CFPropertyListIsValid(plist.get(), 7));
    EXPECT_FALSE(CFPropertyListIsValid(nullptr, kCFPropertyListXMLFormat_v1_0));
    CFHolder<CFURLRef> url = Own(CFURLCreateWithFileSystemPath(nullptr, CFSTR("C:\\x"), kCFURLWindowsPathStyle, false));
    // A URL is not a property-list type, so it is rejected for every format.
    EXPECT_FALSE(CFPropertyListIsValid(url.get(), kCFPropertyListXMLFormat_v1_0));
}

TEST(PlistMutability, OptionsDecideWhatMayChange) {
    const std::string xml = Doc("<dict><key>list</key><array><string>s</string><data>AA==</data></array></dict>");
    struct {
        CFOptionFlags option;
        bool containers, leaves;
    } cases[] = {
        {kCFPropertyListImmutable, false, false},
        {kCFPropertyListMutableContainers, true, false},
        {kCFPropertyListMutableContainersAndLeaves, true, true},
    };
    for (const auto &c : cases) {
        CFHolder<CFPropertyListRef> plist = Own(ParseXml(xml, c.option));
        ASSERT_TRUE(plist);
        // The casts to mutable types are unchecked. The same mutating calls run under every
        // option, and the expectations below record which of them take effect.
        CFMutableDictionaryRef dict = (CFMutableDictionaryRef)plist.get();
        CFMutableArrayRef list = (CFMutableArrayRef)Get(dict, "list");
        CFMutableStringRef s = (CFMutableStringRef)CFArrayGetValueAtIndex(list, 0);
        CFMutableDataRef data = (CFMutableDataRef)CFArrayGetValueAtIndex(list, 1);

        CFDictionarySetValue(dict, CFSTR("new"), kCFBooleanTrue);
        CFArrayAppendValue(list, kCFBooleanTrue);
        CFStringAppend(s, CFSTR("+"));
        CFDataAppendBytes(data, (const UInt8 *)"z", 1);

        // Under the container options the dictionary gains "new" and the array gains a third
        // element. Under the leaves option the string becomes "s+" and the data grows to 2 bytes.
        EXPECT_EQ(CFDictionaryGetCount(dict), c.containers ? 2 : 1) << c.option;
        EXPECT_EQ(CFArrayGetCount(list), c.containers ? 3 : 2) << c.option;
        EXPECT_EQ(Utf8(s), c.leaves ? "s+" : "s") << c.option;
        EXPECT_EQ(CFDataGetLength(data), c.leaves ? 2 : 1) << c.option;
    }
}

TEST(PlistStream, WritesTheDocumentAndCountsItsBytes) {
    CFHolder<CFPropertyListRef> plist = Own(ParseXml(kAllTypes));
    ASSERT_TRUE(plist);
    testfiles::ScratchFolder scratch(L"plist_stream");
    // The scratch file is named once in UTF-8 to build the URL, and once in wide form to read the
    // file back.
    CFHolder<CFStringRef> pathString = Own(MakeString(scratch.Utf8(L"stream.plist")));
    CFHolder<CFURLRef> url =
        Own(CFURLCreateWithFileSystemPath(nullptr, pathString.get(), kCFURLWindowsPathStyle, false));
    CFHolder<CFWriteStreamRef> stream = Own(CFWriteStreamCreateWithFile(nullptr, url.get()));
    ASSERT_TRUE(stream);

    // A stream that is not open takes nothing.
    CFStringRef error = nullptr;
    // Writing before the stream is opened returns 0 and hands back an error string, which the
    // caller owns and must release.
    EXPECT_EQ(CFPropertyListWriteToStream(plist.get(), stream.get(), kCFPropertyListXMLFormat_v1_0, &error), 0);
    EXPECT_TRUE(error);
    if (error) CFRelease(error);

    ASSERT_TRUE(CFWriteStreamOpen(stream.get()));
    error = nullptr;
    // The OpenStep format is refused because this document holds numbers, booleans and dates.
    // Since the file is later checked to match the XML output exactly, this refused write must
    // leave no bytes in it.
    EXPECT_EQ(CFPropertyListWriteToStream(plist.get(), stream.get(), kCFPropertyListOpenStepFormat, &error), 0);
    EXPECT_TRUE(error);
    if (error) CFRelease(error);
    error = nullptr;
    // The return value is the number of bytes written, which is compared below with the length of
    // ToXml's output.
    CFIndex written = CFPropertyListWriteToStream(plist.get(), stream.get(), kCFPropertyListXMLFormat_v1_0, &error);
    EXPECT_FALSE(error);
    // The stream is closed before the file is read back, so the comparison sees the finished file.
    CFWriteStreamClose(stream.get());

    std::string expected = ToXml(plist.get());
    EXPECT_EQ(written, (CFIndex)expected.size());
    std::string content;
    ASSERT_TRUE(testfiles::ReadFileBytes(scratch.Wide(L"stream.plist"), content));
    EXPECT_EQ(content, expected);
    // A null stream gives 0, and passing a null error pointer is allowed.
    EXPECT_EQ(CFPropertyListWriteToStream(plist.get(), nullptr, kCFPropertyListXMLFormat_v1_0, nullptr), 0);
}

} // namespace
