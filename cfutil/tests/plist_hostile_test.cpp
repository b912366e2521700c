// The property-list reader on text it must refuse or tolerate: Windows line ends, zero padding,
// malformed documents, deep nesting, and a seeded fuzz run that checks for leaked objects.
#include <gtest/gtest.h>

#include <ctype.h>
#include <string>
#include <vector>

#include "plist_support.h"

using namespace plisttest;

namespace {

// Every occurrence is replaced, and the search resumes after the inserted text, so a replacement
// that contains from itself ("\n" to "\r\n") is not expanded again. For example, "a\nb" replaces
// at 1, resumes at 3, and stops.
std::string Replace(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

TEST(PlistRead, WindowsLineEndsAndZeroPaddingOfATextModeRead) {
    const std::string lf =
        Doc("<dict>\n\t<key>tracks</key>\n\t<dict>\n\t\t<key>1</key>\n\t\t<dict>\n"
            "\t\t\t<key>type</key>\n\t\t\t<string>video</string>\n"
            "\t\t\t<key>note</key>\n\t\t\t<string>line one\nline two</string>\n"
            "\t\t</dict>\n\t</dict>\n</dict>");
    // Each line feed gains one carriage return, so pairs equals the number of line feeds in lf.
    const std::string crlf = Replace(lf, "\n", "\r\n");
    size_t pairs = crlf.size() - lf.size();
    // As the file reader hands it over: the text-mode bytes, then one zero per dropped CR.
    const std::string padded = lf + std::string(pairs, '\0');
    CFHolder<CFPropertyListRef> expected = Own(ParseXml(lf));
    ASSERT_TRUE(expected);
    // Both the CRLF form and the zero-padded form must read equal to the plain line-feed form.
    for (const std::string *text : {&crlf, &padded}) {
        std::string error;
        CFHolder<CFPropertyListRef> plist = Own(ParseXml(*text, kCFPropertyListImmutable, &error));
        ASSERT_TRUE(plist) << error;
        EXPECT_TRUE(CFEqual(plist.get(), expected.get()));
    }
    // Line ends inside a text read as line feeds, as XML prescribes.
    CFHolder<CFPropertyListRef> plist = Own(ParseXml(crlf));
    // The casts rely on the shape built in lf: a root dictionary, then "tracks", then "1", each a
    // dictionary.
    CFTypeRef tracks = CFDictionaryGetValue((CFDictionaryRef)plist.get(), CFSTR("tracks"));
    CFTypeRef track = CFDictionaryGetValue((CFDictionaryRef)tracks, CFSTR("1"));
    // The CRLF inside the note string must come out as a single line feed.
    EXPECT_EQ(Utf8((CFStringRef)CFDictionaryGetValue((CFDictionaryRef)track, CFSTR("note"))), "line one\nline two");
}

struct TextCase {
    const char *name;
    std::string xml;
};

// Each byte of the text as one UTF-32 character, the mark's bytes taken as they are.
std::string Utf32(const std::string &text, bool bigEndian) {
    // A four-byte UTF-32 mark of either order is copied unchanged; otherwise conversion starts at
    // byte 0.
    size_t mark =
        text.compare(0, 4, "\xff\xfe\0\0") == 0 || text.compare(0, 4, std::string("\0\0\xfe\xff", 4)) == 0 ? 4 : 0;
    std::string out = text.substr(0, mark);
    for (size_t i = mark; i < text.size(); i++) {
        std::string unit(4, '\0');
        // Each byte goes into the low byte of its unit: index 3 for big-endian, index 0 for
        // little-endian. For example '<' becomes "<\0\0\0" in little-endian, which is right only
        // for ASCII text.
        unit[bigEndian ? 3 : 0] = text[i];
        out += unit;
    }
    return out;
}

TEST(PlistRead, MalformedDocumentsGiveNullAndAnErrorText) {
    const TextCase cases[] = {
        {"empty", ""},
        {"only zeros", std::string(16, '\0')},
        {"not XML", "hello world"},
        {"truncated", std::string(kPlistHead) + "<dict><key>a</key>"},
        {"mismatched tags", Doc("<array></dict>")},
        {"unknown element", Doc("<dictionary/>")},
        {"key outside dict", Doc("<array><key>a</key></array>")},
        {"key at top", "<key>a</key>"},
        {"value without key", Doc("<dict><string>x</string></dict>")},
        {"key without value", Doc("<dict><key>a</key></dict>")},
        {"two keys in a row", Doc("<dict><key>a</key><key>b</key><true/></dict>")},
        {"two values in plist", Doc("<true/><false/>")},
        {"empty plist", Doc("")},
        {"nested plist", Doc("<array><plist><true/></plist></array>")},
        {"text in dict", Doc("<dict>oops<key>a</key><true/></dict>")},
        {"text in plist", Doc("loose <true/>")},
        {"element in string", Doc("<string>a<true/>b</string>")},
        {"text in true", Doc("<true>yes</true>")},
        {"empty integer", Doc("<integer/>")},
        {"integer with letters", Doc("<integer>12abc</integer>")},
        {"integer with fraction", Doc("<integer>5.0</integer>")},
        {"integer too big", Doc("<integer>9223372036854775808</integer>")},
        {"integer too small", Doc("<integer>-9223372036854775809</integer>")},
        {"unsigned 64-bit maximum", Doc("<integer>18446744073709551615</integer>")},
        {"hex without digits", Doc("<integer>0x</integer>")},
        {"empty real", Doc("<real></real>")},
        {"real with two points", Doc("<real>1.2.3</real>")},
        {"real with two signs", Doc("<real>+-1</real>")},
        {"base64 bad character", Doc("<data>AAE!</data>")},
        {"base64 one character over", Doc("<data>AAECA</data>")},
        {"base64 data after padding", Doc("<data>AA==AA==</data>")},
        {"base64 too much padding", Doc("<data>AAE==</data>")},
        {"date in words", Doc("<date>yesterday</date>")},
        {"date month 13", Doc("<date>2013-13-01T00:00:00Z</date>")},
        {"date 29 February 2013", Doc("<date>2013-02-29T00:00:00Z</date>")},
        {"date without zone", Doc("<date>2013-01-01T00:00:00</date>")},
        {"empty date", Doc("<date/>")},
        {"undefined entity", Doc("<string>&nbsp;</string>")},
        {"entity declaration",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "]><plist><string>&b;&b;&b;&b;&b;&b;&b;&b;</string></plist>"},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///C:/windows/win.ini\">]>"
         "<plist><string>&x;</string></plist>"},
        {"junk after the document", Doc("<true/>") + "<true/>"},
        {"zero byte inside", std::string(kPlistHead) + "<string>a" + std::string(1, '\0') + "b</string></plist>"},
        {"invalid UTF-8", Doc("<string>\xc3\x28</string>")},
        {"8-bit text declaring UTF-16", Replace(Doc("<true/>"), "UTF-8", "UTF-16")},
        {"UTF-8 behind a UTF-16 mark", "\xff\xfe" + Doc("<string>\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe</string>")},
        {"UTF-8 behind a big-endian UTF-16 mark", "\xfe\xff" + Doc("<string>\xd0\x9a</string>")},
        {"UTF-32LE with a mark", Utf32("\xff\xfe\0\0" + Doc("<true/>"), false)},
        {"UTF-32BE with a mark", Utf32("\0\0\xfe\xff" + Doc("<true/>"), true)},
        {"binary property list", std::string("bplist00\x09\x08\0\0\0\0\0\0\x01\x01\0\0\0\0\0\0\0\x01", 26)},
        {"character reference to U+0001", Doc("<string>&#1;</string>")},
        {"character reference to U+FFFE", Doc("<string>&#xFFFE;</string>")},
    };
    // Every case must give null and a non-empty error text, even though the most permissive
    // mutability option is asked for.
    for (const TextCase &c : cases) {
        std::string error;
        CFHolder<CFPropertyListRef> plist = Own(ParseXml(c.xml, kCFPropertyListMutableContainersAndLeaves, &error));
        EXPECT_FALSE(plist) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        // Without an error pointer the same input fails quietly.
        CFHolder<CFDataRef> data = Own(MakeData(c.xml));
        // The same bytes are also passed straight to the library call with no error pointer, which
        // must still refuse them.
        EXPECT_FALSE(CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr)) << c.name;
    }
    // The error text says what and where.
    std::string error;
    EXPECT_FALSE(ParseXml("<plist>\n<dict>\n<key>a</key>\n</dict>\n</plist>", 0, &error));
    EXPECT_NE(error.find("line 4"), std::string::npos) << error;
    // Anything but data is refused as well.
    CFStringRef errorString = nullptr;
    // With a null data argument an error string is still returned, and it belongs to the caller,
    // who releases it.
    EXPECT_FALSE(CFPropertyListCreateFromXMLData(nullptr, nullptr, 0, &errorString));
    EXPECT_TRUE(errorString);
    if (errorString) CFRelease(errorString);
    EXPECT_FALSE(CFPropertyListCreateFromXMLData(nullptr, (CFDataRef)CFSTR("<plist/>"), 0, nullptr));
}

// expected is compared with the writer's output after Doc wraps it, so it fixes the value's type
// and canonical spelling, not just its content.
struct ValueCase {
    const char *name;
    std::string xml;      // the element, or a whole document
    std::string expected; // the same value in the writer's form
};

// The text in UTF-16 without a byte-order mark (each byte a character of its own).
std::string Utf16(const std::string &text, bool bigEndian) {
    std::string out;
    for (char c : text) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

// UTF-16 units as bytes.
std::string Utf16Of(const std::u16string &units, bool bigEndian) {
    std::string out;
    for (char16_t u : units) {
        out += (char)(bigEndian ? u >> 8 : u & 0xFF);
        out += (char)(bigEndian ? u & 0xFF : u >> 8);
    }
    return out;
}

// kUtf16Doc declares UTF-16 and is turned into bytes by Utf16; each UTF-16 case built from it must
// read to kUtf16DocValue, which is in the writer's indented form.
const char kUtf16Doc[] =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
    "<plist version=\"1.0\"><dict><key>a</key><string>x</string></dict></plist>\n";
const char kUtf16DocValue[] = "<dict>\n\t<key>a</key>\n\t<string>x</string>\n</dict>";
// The same document as an editor saves it in UTF-16 when it changes only the bytes (Windows
// Notepad's "Unicode"): the declaration still names UTF-8.
const char kUtf8DeclaredDoc[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<plist version=\"1.0\"><dict><key>a</key><string>x</string></dict></plist>\r\n";

TEST(PlistRead, TolerantForms) {
    const ValueCase cases[] = {
        {"integer with spaces", "<integer> 42 </integer>", "<integer>42</integer>"},
        {"integer with plus", "<integer>+7</integer>", "<integer>7</integer>"},
        {"hexadecimal integer", "<integer>-0x10</integer>", "<integer>-16</integer>"},
        {"largest hexadecimal", "<integer>0x7FFFFFFFFFFFFFFF</integer>", "<integer>9223372036854775807</integer>"},
        {"leading zeros", "<integer>007</integer>", "<integer>7</integer>"},
        {"exponent", "<real>1e3</real>", "<real>1000</real>"},
        {"point first", "<real>.5</real>", "<real>0.5</real>"},
        {"plus sign", "<real>+2.25</real>", "<real>2.25</real>"},
        {"integral real", "<real>3</real>", "<real>3</real>"},
        {"negative infinity", "<real>-infinity</real>", "<real>-infinity</real>"},
        {"short infinity", "<real>inf</real>", "<real>+infinity</real>"},
        {"base64 without padding", "<data>AQI</data>", "<data>\nAQI=\n</data>"},
        {"base64 with breaks", "<data>\n  AQ\r\n  ID\tBA==\n</data>", "<data>\nAQIDBA==\n</data>"},
        {"true written open", "<true> </true>", "<true/>"},
        {"CDATA", "<string><![CDATA[<a>&b]]></string>", "<string>&lt;a&gt;&amp;b</string>"},
        {"entities and references", "<string>&lt;&gt;&amp;&quot;&apos;&#65;&#xE9;</string>",
         "<string>&lt;&gt;&amp;\"'A\xc3\xa9</string>"},
        {"comments and instructions", "<array><!-- a --><?x y?><true/></array>", "<array>\n\t<true/>\n</array>"},
        {"repeated key keeps the last", "<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>",
         "<dict>\n\t<key>k</key>\n\t<integer>2</integer>\n</dict>"},
        {"bare value without plist", "<?xml version=\"1.0\"?>\n<array><string>x</string></array>",
         "<array>\n\t<string>x</string>\n</array>"},
        {"blank lines before the declaration", "\r\n\n<?xml version=\"1.0\"?><string>x</string>", "<string>x</string>"},
        {"UTF-8 byte order mark", "\xef\xbb\xbf<?xml version=\"1.0\"?><string>x</string>", "<string>x</string>"},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><string>\xe9</string>",
         "<string>\xc3\xa9</string>"},
        {"UTF-16 with zero padding",
         std::string("\xff\xfe<\0s\0t\0r\0i\0n\0g\0>\0x\0<\0/\0s\0t\0r\0i\0n\0g\0>\0\0\0\0\0", 42),
         "<string>x</string>"},
        {"UTF-16LE without a mark", Utf16(kUtf16Doc, false) + std::string(2, '\0'), kUtf16DocValue},
        {"UTF-16LE without a mark after blank lines", Utf16("\r\n\n" + std::string(kUtf16Doc), false), kUtf16DocValue},
        {"UTF-16BE without a mark", Utf16(kUtf16Doc, true) + std::string(3, '\0'), kUtf16DocValue},
        {"UTF-16LE with a mark declaring UTF-8", "\xff\xfe" + Utf16(kUtf8DeclaredDoc, false), kUtf16DocValue},
        {"UTF-16LE without a mark declaring UTF-8", Utf16(kUtf8DeclaredDoc, false), kUtf16DocValue},
        {"UTF-16BE with a mark declaring UTF-8", "\xfe\xff" + Utf16(kUtf8DeclaredDoc, true), kUtf16DocValue},
        {"UTF-16BE without a mark declaring UTF-8", Utf16(kUtf8DeclaredDoc, true), kUtf16DocValue},
        {"UTF-16LE declaring Latin-1", Utf16(Replace(kUtf8DeclaredDoc, "UTF-8", "ISO-8859-1"), false), kUtf16DocValue},
        // A byte-order mark decides, whatever the declaration names; white space before the
        // declaration is skipped after it, and an 8-bit line end appended to UTF-16 is dropped.
        {"UTF-8 mark declaring ISO-8859-1",
         "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><string>\xc3\xa9</string>",
         "<string>\xc3\xa9</string>"},
        {"UTF-8 mark declaring US-ASCII",
         "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"US-ASCII\"?><string>\xc3\xa9</string>",
         "<string>\xc3\xa9</string>"},
        {"UTF-8 mark declaring windows-1252",
         "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"windows-1252\"?><string>\xc3\xa9</string>",
         "<string>\xc3\xa9</string>"},
        {"UTF-8 mark declaring UTF-16",
         "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-16\"?><string>\xc3\xa9</string>",
         "<string>\xc3\xa9</string>"},
        {"blank lines after a UTF-8 mark", "\xef\xbb\xbf\r\n \r\n<?xml version=\"1.0\"?><string>x</string>",
         "<string>x</string>"},
        {"blank line after a UTF-16LE mark", "\xff\xfe" + Utf16("\r\n" + std::string(kUtf8DeclaredDoc), false),
         kUtf16DocValue},
        {"blank line after a UTF-16BE mark", "\xfe\xff" + Utf16("\r\n" + std::string(kUtf8DeclaredDoc), true),
         kUtf16DocValue},
        {"UTF-16LE and an 8-bit line feed", "\xff\xfe" + Utf16(kUtf8DeclaredDoc, false) + "\n", kUtf16DocValue},
        {"UTF-16BE and an 8-bit carriage return", "\xfe\xff" + Utf16(kUtf8DeclaredDoc, true) + "\r", kUtf16DocValue},
        {"UTF-16LE without a mark and an 8-bit line feed", Utf16(kUtf8DeclaredDoc, false) + "\n", kUtf16DocValue},
        {"UTF-16 surrogate pair", "\xff\xfe" + Utf16Of(u"<string>\U0001F3AC \u0421</string>", false),
         "<string>\xf0\x9f\x8e\xac \xd0\xa1</string>"},
        {"date in year 0000", "<date>0000-01-01T00:00:00Z</date>", "<date>0000-01-01T00:00:00Z</date>"},
        {"last second of year 9999", "<date>9999-12-31T23:59:59Z</date>", "<date>9999-12-31T23:59:59Z</date>"},
    };
    for (const ValueCase &c : cases) {
        // An element alone is put into a document; anything else is a whole document.
        bool element = c.xml.size() > 1 && c.xml[0] == '<' && isalpha((unsigned char)c.xml[1]);
        std::string xml = element ? Doc(c.xml) : c.xml;
        std::string error;
        CFHolder<CFPropertyListRef> plist = Own(ParseXml(xml, kCFPropertyListImmutable, &error));
        ASSERT_TRUE(plist) << c.name << ": " << error;
        // Comparing the written text instead of using CFEqual also checks the value's type, such
        // as integer against real, and its canonical form.
        EXPECT_EQ(ToXml(plist.get()), Doc(c.expected)) << c.name;
    }
    // NaN reads as NaN.
    CFHolder<CFPropertyListRef> nan = Own(ParseXml(Doc("<real>NaN</real>")));
    double d = 0;
    ASSERT_TRUE(nan);
    CFNumberGetValue((CFNumberRef)nan.get(), kCFNumberDoubleType, &d);
    // Only NaN is unequal to itself; the writer then spells it in lowercase.
    EXPECT_TRUE(d != d);
    EXPECT_EQ(ToXml(nan.get()), Doc("<real>nan</real>"));
}

struct ErrorCase {
    const char *name;
    std::string xml;
    // The whole text must match, so both the wording and the reported place are fixed.
    std::string error; // the whole error text
};

// Ill-formed UTF-16 is refused with an error that names the unit and its place in the file
// (line and column from 1, the mark not counted, a surrogate pair one column), never read as
// another character. Ill-formed UTF-8 is refused by the parser, behind a mark as without one.
// Places count the file's lines also where white space before the declaration was skipped.
TEST(PlistRead, IllFormedTextIsRefusedWithItsPlace) {
    const std::u16string head = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plist version=\"1.0\">\r\n";
    const std::string utf8Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plist version=\"1.0\">\r\n";
    // Every ill-formed UTF-8 case puts its byte after "<string>A", which is 9 characters, giving
    // column 10.
    const std::string invalidToken = "XML parser error: not well-formed (invalid token) at line 3, column 10";
    const ErrorCase cases[] = {
        {"lone high surrogate before text",
         "\xff\xfe" + Utf16Of(head + u"<string>\xD83C \u0421</string></plist>", false),
         "Ill-formed UTF-16: lone high surrogate D83C at line 3, column 9"},
        {"lone high surrogate before '<'", "\xfe\xff" + Utf16Of(head + u"<string>\xD83C</string></plist>", true),
         "Ill-formed UTF-16: lone high surrogate D83C at line 3, column 9"},
        {"lone high surrogate at the end", Utf16Of(head + u"<string>x</string></plist>\xD83C", false),
         "Ill-formed UTF-16: lone high surrogate D83C at line 3, column 27"},
        {"two high surrogates", "\xff\xfe" + Utf16Of(head + u"<string>\xD83C\xD83C\xDFAC</string></plist>", false),
         "Ill-formed UTF-16: lone high surrogate D83C at line 3, column 9"},
        {"lone low surrogate", Utf16Of(head + u"<string>\U0001F3AC\xDFAC</string></plist>", true),
         "Ill-formed UTF-16: lone low surrogate DFAC at line 3, column 10"},
        {"lone low surrogate after blank lines",
         "\xff\xfe" + Utf16Of(u"\r\n\n\r" + head + u"<string>\xDC00</string></plist>", false),
         "Ill-formed UTF-16: lone low surrogate DC00 at line 6, column 9"},
        {"lone surrogate in a name", "\xff\xfe" + Utf16Of(head + u"<str\xD800ing>x</string></plist>", false),
         "Ill-formed UTF-16: lone high surrogate D800 at line 3, column 5"},
        // The parser's own errors, at the file's places.
        {"key without a value after blank lines, UTF-8 mark",
         "\xef\xbb\xbf\r\n\r\n" + utf8Head + "<dict><key>a</key></dict></plist>",
         "<key> without a value at line 5, column 19"},
        {"unknown element after a UTF-16 mark and spaces", "\xff\xfe" + Utf16Of(u"  <plist><dict/><x/></plist>", false),
         "Unknown element <x> at line 1, column 17"},
        // Ill-formed UTF-8: the parser refuses it.
        {"UTF-8 lone continuation byte", utf8Head + "<string>A\x80</string></plist>", invalidToken},
        {"UTF-8 lead byte alone", utf8Head + "<string>A\xf0 </string></plist>", invalidToken},
        {"UTF-8 cut at the end", utf8Head + "<string>A</string></plist>\xf0\x9f\x8e",
         "XML parser error: partial character at line 3, column 27"},
        {"UTF-8 overlong two bytes", utf8Head + "<string>A\xc0\xaf</string></plist>", invalidToken},
        {"UTF-8 overlong three bytes", utf8Head + "<string>A\xe0\x80\xaf</string></plist>", invalidToken},
        {"UTF-8 overlong four bytes", utf8Head + "<string>A\xf0\x80\x80\xaf</string></plist>", invalidToken},
        {"UTF-8 encoded surrogate", utf8Head + "<string>A\xed\xa0\xbc</string></plist>", invalidToken},
        {"UTF-8 beyond U+10FFFF", utf8Head + "<string>A\xf4\x90\x80\x80</string></plist>", invalidToken},
        {"UTF-8 byte F5", utf8Head + "<string>A\xf5\x80\x80\x80</string></plist>", invalidToken},
        {"UTF-8 byte FF", utf8Head + "<string>A\xff</string></plist>", invalidToken},
        {"UTF-8 U+FFFE", utf8Head + "<string>A\xef\xbf\xbe</string></plist>", invalidToken},
        {"UTF-8 encoded surrogate behind a mark declaring Latin-1",
         "\xef\xbb\xbf" + Replace(utf8Head, "UTF-8", "ISO-8859-1") + "<string>A\xed\xa0\xbc</string></plist>",
         invalidToken},
    };
    for (const ErrorCase &c : cases) {
        std::string error;
        CFHolder<CFPropertyListRef> plist = Own(ParseXml(c.xml, kCFPropertyListImmutable, &error));
        EXPECT_FALSE(plist) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

// depth copies of open followed by depth copies of close inside <plist>; an empty close leaves
// every container open.
std::string Nested(int depth, const char *open, const char *close) {
    std::string xml = "<plist version=\"1.0\">";
    for (int i = 0; i < depth; i++) xml += open;
    for (int i = 0; i < depth; i++) xml += close;
    return xml + "</plist>";
}

TEST(PlistRead, NestingIsLimited) {
    // 511 containers inside <plist> are read and written back.
    std::string error;
    // 511 levels read; 512 is one past the limit and must fail with "nested too deeply" in its
    // text.
    CFHolder<CFPropertyListRef> deep = Own(ParseXml(Nested(511, "<array>", "</array>"), 0, &error));
    ASSERT_TRUE(deep) << error;
    // The written form of the deepest readable list must itself stay readable, so the writer adds
    // no level that the reader counts.
    CFHolder<CFPropertyListRef> again = Own(ParseXml(ToXml(deep.get())));
    EXPECT_TRUE(again && CFEqual(again.get(), deep.get()));
    EXPECT_FALSE(ParseXml(Nested(512, "<array>", "</array>"), 0, &error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;

    // The probe must read the same after these failed reads, so whatever was built before a
    // refusal at depth has to be released.
    const long long before = LeakProbe();
    for (const char *open : {"<array>", "<dict><key>k</key>"}) {
        // In the dictionary form each level also opens a key, so key handling lies on the refused
        // path too.
        std::string huge = Nested(100000, open, ""); // also left unclosed
        std::string hugeError;
        EXPECT_FALSE(ParseXml(huge, kCFPropertyListMutableContainers, &hugeError));
        EXPECT_FALSE(hugeError.empty());
    }
    // The fully closed form is refused too, here with no error text asked for.
    EXPECT_FALSE(ParseXml(Nested(100000, "<array>", "</array>")));
    EXPECT_EQ(LeakProbe(), before);
}

struct ChainCase {
    const char *name;
    const char *open, *innermost, *close; // a level around the next, and the last level
};

// levels nested values, inside <plist> or alone.
std::string Chain(const ChainCase &c, int levels, bool plistElement) {
    std::string xml = plistElement ? "<plist version=\"1.0\">" : "";
    for (int i = 1; i < levels; i++) xml += c.open;
    xml += c.innermost;
    for (int i = 1; i < levels; i++) xml += c.close;
    return plistElement ? xml + "</plist>" : xml;
}

TEST(PlistRoundTrip, WhatIsValidIsWrittenAndReadBackAtTheDepthLimit) {
    const ChainCase cases[] = {
        {"arrays", "<array>", "<array/>", "</array>"},
        {"dictionaries", "<dict><key>k</key>", "<dict/>", "</dict>"},
        {"arrays around a string", "<array>", "<string>s</string>", "</array>"},
    };
    // With the string case, 511 levels are 510 arrays and the string, so a scalar counts as a
    // level; the <plist> element does not, since both wrappings share one limit.
    const int limit = 511;
    for (const ChainCase &c : cases) {
        for (bool plistElement : {true, false}) {
            std::string error;
            CFHolder<CFPropertyListRef> deep = Own(ParseXml(Chain(c, limit, plistElement), 0, &error));
            ASSERT_TRUE(deep) << c.name << " " << plistElement << ": " << error;
            EXPECT_TRUE(CFPropertyListIsValid(deep.get(), kCFPropertyListXMLFormat_v1_0)) << c.name;
            CFHolder<CFPropertyListRef> again = Own(ParseXml(ToXml(deep.get()), 0, &error));
            EXPECT_TRUE(again && CFEqual(again.get(), deep.get())) << c.name << " " << plistElement << ": " << error;

            EXPECT_FALSE(ParseXml(Chain(c, limit + 1, plistElement), 0, &error)) << c.name << " " << plistElement;
            EXPECT_NE(error.find("nested too deeply"), std::string::npos) << c.name << ": " << error;

            // One level more, made in code: neither valid nor written.
            const void *values[] = {deep.get()};
            CFHolder<CFArrayRef> past = Own(CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks));
            EXPECT_FALSE(CFPropertyListIsValid(past.get(), kCFPropertyListXMLFormat_v1_0)) << c.name;
            // A holder of a null result tests false.
            EXPECT_FALSE(Own(CFPropertyListCreateXMLData(nullptr, past.get()))) << c.name;
        }
    }
}

std::string Mutate(std::string doc, Rng &rng) {
    static const char *const kSnippets[] = {
        "<",
        ">",
        "</",
        "/>",
        "&",
        ";",
        "&amp;",
        "&#13;",
        "&#xD800;",
        "<dict>",
        "</dict>",
        "<array>",
        "</array>",
        "<key>k</key>",
        "<string>",
        "</string>",
        "<integer>",
        "99999999999999999999",
        "-",
        "0x",
        "<real>",
        "1e999",
        "<data>",
        "====",
        "<date>",
        "2020-02-30T00:00:00Z",
        "<true/>",
        "<plist>",
        "<![CDATA[",
        "]]>",
        "<!ENTITY e \"x\">",
        "\xff",
        "\xc3",
        "\0",
        "\r\n",
        "\xef\xbb\xbf",
        " ",
        "\t",
        "7",
        "A",
        "+",
        ".",
    };
    // Mostly one edit, so that many documents stay readable and reach the writer too.
    int edits = rng.Below(3) ? 1 : 2 + (int)rng.Below(3);
    // With probability two in three there is one edit, otherwise 2 to 4; the loop stops once the
    // document is empty, because every edit needs a position inside it.
    for (int e = 0; e < edits && !doc.empty(); e++) {
        // at lies in [0, size), so the indexing in each case stays in range.
        size_t at = rng.Below(doc.size());
        switch (rng.Below(8)) {
        case 0: // flip a byte
            // The random word is cut to its low byte.
            doc[at] = (char)rng.Next();
            break;
        case 1:
        case 2: // insert a snippet of syntax
            doc.insert(at, kSnippets[rng.Below(sizeof kSnippets / sizeof kSnippets[0])]);
            break;
        case 3: // delete a stretch
            // erase and substr clamp a count that runs past the end.
            doc.erase(at, 1 + rng.Below(12));
            break;
        case 4: { // repeat a stretch elsewhere
            std::string stretch = doc.substr(at, 1 + rng.Below(80));
            // The copy is inserted at a second, independent position in the current document.
            doc.insert(rng.Below(doc.size()), stretch);
            break;
        }
        case 5: // cut the document short
            // A cut at 0 empties the document and ends the edits.
            doc.resize(at);
            break;
        case 6: // change a letter or digit
            // Replacements come from digits, letters, and base64's '+' and '/', so numbers, names
            // and data change while staying close to their syntax.
            if (isalnum((unsigned char)doc[at])) doc[at] = "09azAZ+/"[rng.Below(8)];
            break;
        default: // swap two bytes
            // Both positions may be the same, which leaves the byte unchanged.
            std::swap(doc[at], doc[rng.Below(doc.size())]);
            break;
        }
    }
    return doc;
}

TEST(PlistFuzz, MutatedDocumentsNeverCrashOrLeak) {
    const std::string seeds[] = {
        Doc("<dict>\n\t<key>tracks</key>\n\t<dict>\n\t\t<key>1</key>\n\t\t<dict>\n\t\t\t<key>type</key>\n"
            "\t\t\t<string>audio</string>\n\t\t\t<key>start</key>\n\t\t\t<integer>1500000</integer>\n"
            "\t\t\t<key>fps</key>\n\t\t\t<real>29.97</real>\n\t\t</dict>\n\t</dict>\n</dict>"),
        Doc("<array>\n\t<data>\n\tAAECAwQFBgcICQ==\n\t</data>\n\t<date>2013-05-06T07:08:09Z</date>\n\t<true/>\n"
            "\t<false/>\n\t<string>a &lt;b&gt; &amp; &#13; \xc3\xa9</string>\n\t<array/>\n\t<dict/>\n"
            "\t<integer>-9223372036854775808</integer>\n</array>"),
        Doc("<dict><key>lang-id</key><string>de</string><key>packets-file</key><string>de.xml</string>"
            "<key>n</key><array><array><array><integer>0x1F</integer></array></array></array></dict>"),
    };
    Rng rng{0x5eed1234abcdULL};
    for (const std::string &seed : seeds) { // warm-up: first-use allocations are not leaks
        CFHolder<CFPropertyListRef> plist = Own(ParseXml(seed));
        ASSERT_TRUE(plist);
        std::string xml = ToXml(plist.get());
        CFHolder<CFPropertyListRef> again = Own(ParseXml(xml));
        EXPECT_FALSE(ParseXml(xml.substr(0, xml.size() / 2)));
    }
    const long long before = LeakProbe();
    int parsed = 0;
    for (int round = 0; round < 4000; round++) {
        // Rounds cycle through the three seed documents in turn.
        std::string doc = Mutate(seeds[round % 3], rng);
        // The option cycles through 0, 1 and 2, the immutable, mutable-containers, and
        // mutable-containers-and-leaves reads.
        CFOptionFlags option = (CFOptionFlags)(round % 3);
        std::string error;
        CFHolder<CFPropertyListRef> plist = Own(ParseXml(doc, option, &error));
        if (!plist) {
            // A refusal must always carry error text.
            ASSERT_FALSE(error.empty()) << round;
            continue;
        }
        parsed++;
        // Whatever was read can be written and reads back equal.
        CFHolder<CFDataRef> xml = Own(CFPropertyListCreateXMLData(nullptr, plist.get()));
        ASSERT_TRUE(xml) << round;
        // The writer's output is read back with the same option as the first read.
        CFHolder<CFPropertyListRef> again = Own(ParseXml(Bytes(xml.get()), option, &error));
        ASSERT_TRUE(again) << round << ": " << error;
        EXPECT_TRUE(CFEqual(again.get(), plist.get())) << round;
    }
    EXPECT_GT(parsed, 400); // the mutations leave enough documents readable to exercise the writer
    // After 4000 reads, writes and refusals, the probe must read as it did before the run.
    EXPECT_EQ(LeakProbe(), before);
}

} // namespace
