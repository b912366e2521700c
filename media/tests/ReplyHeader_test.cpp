/*
 * Checks the reply helpers against exact expectations. BuildReplyHeader's text is compared byte
 * for byte on either side of its Date line, whose value changes with the clock and is only matched
 * by pattern. CreateErrorCodeDictionary is checked for a single entry. Dictionaries are sent
 * through BufferFromPropertyList and read back with PropertyListFromBuffer, including null, empty
 * and non-dictionary input. The tests own every buffer they are handed and delete it; Core
 * Foundation objects are held in CFRef.
 */
#include "media/ReplyHeader.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/CFRef.h"
#include "core/ZDBaseBuffer.h"
#include "core/ZDDictionary.h"
#include "core/ZDNumber.h"
#include "core/ZDString.h"

namespace {

// Copies by length rather than up to a terminator, so the buffer needs no trailing NUL and
// embedded NULs are kept.
std::string TextOf(const ZDBaseBuffer* buffer) {
    return std::string((const char*)buffer->GetBytes(), buffer->GetLength());
}

// Every caller hands the result straight to a CFRef, which then owns it.
CFStringRef NewString(const char* text) { return ZDStringCreateWithCString(text, 4); }

TEST(ReplyHeader, LinesByteForByte) {
    // The date cannot be written out in advance, so each case gives the exact text before the Date
    // line and the exact text after it.
    struct Case {
        const char* name;
        const char* request;  // NULL: no request text
        const char* status;
        const char* type;
        const char* body;  // NULL: no body
        std::vector<std::string> extra;
        const char* before;  // the text before the Date line
        const char* after;   // the text after it
    };
    // Traced from these rows: the request's protocol word is echoed, and HTTP/1.1 is used when
    // there is no request. An empty status becomes "200 OK", and an empty type gives no
    // Content-Type line. Status and type are cut at their first line break. Extra lines that are
    // empty or contain a break are dropped, and the rest follow Content-Length in order.
    const Case cases[] = {
        {"RTSP, all empty",
         "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n",
         "",
         "",
         nullptr,
         {},
         "RTSP/1.0 200 OK\r\n",
         "Content-Length: 0\r\n\r\n"},
        {"HTTP 404 with a body",
         "GET /server-info HTTP/1.1\r\n\r\n",
         "404 Not Found",
         "text/plain",
         "hello",
         {},
         "HTTP/1.1 404 Not Found\r\n",
         "Content-Type: text/plain\r\nContent-Length: 5\r\n\r\n"},
        {"RTSP with the request's CSeq",
         "SETUP rtsp://10.0.0.2/1 RTSP/1.0\r\nCSeq: 3\r\n\r\n",
         "",
         "",
         nullptr,
         {"CSeq: 3"},
         "RTSP/1.0 200 OK\r\n",
         "Content-Length: 0\r\nCSeq: 3\r\n\r\n"},
        {"extra lines with breaks are left out",
         "GET / RTSP/1.0",
         "200 OK",
         "application/x-apple-binary-plist",
         "",
         {"CSeq: 4", "", "X: 1\r\n\r\nInjected: 1", "Server: AirTunes/220.68"},
         "RTSP/1.0 200 OK\r\n",
         "Content-Type: application/x-apple-binary-plist\r\nContent-Length: 0\r\nCSeq: 4\r\n"
         "Server: AirTunes/220.68\r\n\r\n"},
        {"no request text", nullptr, "", "", nullptr, {}, "HTTP/1.1 200 OK\r\n", "Content-Length: 0\r\n\r\n"},
        {"status and type end at a line break",
         "GET / RTSP/1.0",
         "453 Not Enough Bandwidth\r\nX: 1",
         "text/plain\r\n\r\nInjected",
         nullptr,
         {},
         "RTSP/1.0 453 Not Enough Bandwidth\r\n",
         "Content-Type: text/plain\r\nContent-Length: 0\r\n\r\n"},
        {"a status or type that starts with a break",
         "GET / HTTP/1.1",
         "\nX: 1",
         "\r\n",
         nullptr,
         {},
         "HTTP/1.1 200 OK\r\n",
         "Content-Length: 0\r\n\r\n"},
    };
    // std::regex_match must cover the whole middle slice, so nothing but one date line may lie
    // between the before and after text.
    const std::regex dateLine(
        "Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) 20[0-9]{2} "
        "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] GMT\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFRef<CFStringRef> request(c.request ? NewString(c.request) : nullptr);
        // A case with no body passes null. An empty body string still makes a buffer, of length
        // zero, and skips Assign.
        ZDBaseBuffer* body = nullptr;
        if (c.body) {
            body = ZDBaseBuffer::Create((unsigned int)strlen(c.body));
            if (*c.body)
                body->Assign(c.body, (unsigned int)strlen(c.body));
        }
        ZDBaseBuffer* header = BuildReplyHeader(c.status, c.type, body, request, c.extra);
        ASSERT_TRUE(header);
        std::string text = TextOf(header);
        std::string before = c.before;
        std::string after = c.after;
        // Strictly greater, so at least one byte is left for the date, and the size_t arithmetic
        // in the substr calls below cannot wrap.
        ASSERT_GT(text.size(), before.size() + after.size());
        EXPECT_EQ(before, text.substr(0, before.size()));
        EXPECT_EQ(after, text.substr(text.size() - after.size()));
        std::string date = text.substr(before.size(), text.size() - before.size() - after.size());
        EXPECT_TRUE(std::regex_match(date, dateLine)) << date;
        // The blank line ends the header once, at its end.
        EXPECT_EQ(text.size() - 4, text.find("\r\n\r\n"));
        delete header;
        delete body;
    }
}

// With -5, the dictionary must hold exactly one entry, "errorCode", equal to the integer -5.
TEST(ReplyHeader, ErrorCodeDictionary) {
    CFRef<CFMutableDictionaryRef> dictionary(CreateErrorCodeDictionary(-5));
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(1u, ZDDictionaryGetCount(dictionary));
    CFRef<CFStringRef> key(NewString("errorCode"));
    CFTypeRef value = ZDDictionaryGetValue(dictionary, key);
    CFRef<CFNumberRef> expected(ZDNumberCreateInteger(-5));
    ASSERT_TRUE(value);
    EXPECT_TRUE(CFEqual(value, expected));
    EXPECT_EQ(-5, ZDNumberGetIntValue(value));
}

TEST(ReplyHeader, PropertyListBodies) {
    CFRef<CFMutableDictionaryRef> list(ZDDictionaryCreateMutable());
    // The non-ASCII name checks that string bytes survive the XML round trip unchanged.
    CFRef<CFStringRef> nameKey(NewString("name")), name(NewString("Wohnzimmer \xC3\xA4"));
    CFRef<CFStringRef> codeKey(NewString("statusFlags"));
    CFRef<CFNumberRef> code(ZDNumberCreateInteger(68));
    // As used throughout this file, ZDDictionarySetValue takes the value before the key.
    ZDDictionarySetValue(list, name, nameKey);
    ZDDictionarySetValue(list, code, codeKey);

    ZDBaseBuffer* body = BufferFromPropertyList(list);
    ASSERT_TRUE(body);
    std::string xml = TextOf(body);
    // The XML form is expected, with its declaration at byte 0.
    EXPECT_EQ(0u, xml.find("<?xml"));
    EXPECT_NE(std::string::npos, xml.find("<key>statusFlags</key>"));
    CFRef<CFMutableDictionaryRef> back(PropertyListFromBuffer(body));
    ASSERT_TRUE(back);
    EXPECT_TRUE(CFEqual(list, back));
    // The copy is mutable.
    ZDDictionarySetValue(back, code, nameKey);
    // Setting the existing "name" key replaces its value, so the count stays 2.
    EXPECT_EQ(2u, ZDDictionaryGetCount(back));
    delete body;

    // A null dictionary still yields a buffer, only an empty one. Empty and null buffers then read
    // back as null, unlike the unreadable text below, which gives an empty dictionary.
    ZDBaseBuffer* empty = BufferFromPropertyList(nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(0u, empty->GetLength());
    EXPECT_EQ(nullptr, PropertyListFromBuffer(empty));
    EXPECT_EQ(nullptr, PropertyListFromBuffer(nullptr));
    delete empty;

    // Bytes that hold an array, or no property list, give an empty mutable dictionary.
    const char* others[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n<string>a</string>\n"
        "</array>\n</plist>\n",
        "not a property list",
    };
    for (const char* text : others) {
        SCOPED_TRACE(text);
        ZDBaseBuffer* buffer = ZDBaseBuffer::Create((unsigned int)strlen(text));
        buffer->Assign(text, (unsigned int)strlen(text));
        CFRef<CFMutableDictionaryRef> dictionary(PropertyListFromBuffer(buffer));
        ASSERT_TRUE(dictionary);
        // Even the array input must come back as a dictionary type, so callers can always treat
        // the result as a dictionary.
        EXPECT_EQ(CFDictionaryGetTypeID(), CFGetTypeID(dictionary));
        EXPECT_EQ(0u, ZDDictionaryGetCount(dictionary));
        ZDDictionarySetValue(dictionary, code, codeKey);
        EXPECT_EQ(1u, ZDDictionaryGetCount(dictionary));
        delete buffer;
    }
}

}
