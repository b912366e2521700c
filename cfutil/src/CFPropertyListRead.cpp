// XML property-list reader over expat. Values are built bottom-up on a stack of open elements;
// every object made is either attached to its parent or released, also when parsing stops early.
#include <CoreFoundation/CoreFoundation.h>
#include <expat.h>
#include <stdio.h>
#include <string.h>

#include <charconv>
#include <string>
#include <vector>

#include "CFPropertyListCodec.h"

namespace {

enum class Tag { Plist, Dict, Array, Key, String, Integer, Real, True, False, Data, Date };

struct TagName {
    const char *name;
    Tag tag;
};

const TagName kTagNames[] = {
    {"plist", Tag::Plist},   {"dict", Tag::Dict},       {"array", Tag::Array}, {"key", Tag::Key},
    {"string", Tag::String}, {"integer", Tag::Integer}, {"real", Tag::Real},   {"true", Tag::True},
    {"false", Tag::False},   {"data", Tag::Data},       {"date", Tag::Date},
};

const char *NameOf(Tag tag) {
    for (const TagName &t : kTagNames)
        if (t.tag == tag) return t.name;
    return "?";
}

bool IsContainer(Tag tag) { return tag == Tag::Plist || tag == Tag::Dict || tag == Tag::Array; }

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void Trim(const std::string &s, const char *&begin, const char *&end) {
    begin = s.data();
    end = begin + s.size();
    while (begin < end && IsXmlSpace(*begin)) begin++;
    while (end > begin && IsXmlSpace(end[-1])) end--;
}

// Decimal or 0x-hexadecimal, optionally signed, within the range of a signed 64-bit integer.
bool ParseInteger(const std::string &text, long long &value) {
    const char *p, *end;
    Trim(text, p, end);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    unsigned base = 10;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (p == end) return false;
    const unsigned long long limit = negative ? 0x8000000000000000ull : 0x7fffffffffffffffull;
    unsigned long long magnitude = 0;
    for (; p < end; p++) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = (unsigned)(*p - '0');
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = (unsigned)(*p - 'a' + 10);
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = (unsigned)(*p - 'A' + 10);
        else
            return false;
        if (magnitude > (limit - digit) / base) return false;
        magnitude = magnitude * base + digit;
    }
    value = negative ? (long long)(0 - magnitude) : (long long)magnitude;
    return true;
}

bool EqualsNoCase(const char *p, const char *end, const char *word) {
    size_t n = strlen(word);
    if ((size_t)(end - p) != n) return false;
    for (size_t i = 0; i < n; i++) {
        char c = p[i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// Locale-independent decimal reals, plus "nan", "inf" and "infinity" with an optional sign.
bool ParseReal(const std::string &text, double &value) {
    const char *p, *end;
    Trim(text, p, end);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (EqualsNoCase(p, end, "nan")) {
        value = __builtin_nan("");
        return true;
    }
    if (EqualsNoCase(p, end, "inf") || EqualsNoCase(p, end, "infinity")) {
        value = negative ? -__builtin_inf() : __builtin_inf();
        return true;
    }
    // from_chars takes no '+': read the unsigned part and apply the sign.
    if (p == end || *p == '+' || *p == '-') return false;
    auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end) return false;
    if (negative) value = -value;
    return true;
}

// Element names go into error texts as printable ASCII, short.
std::string Printable(const char *name) {
    std::string out;
    for (const char *p = name; *p && out.size() < 40; p++) out += (*p >= 0x20 && *p < 0x7f) ? *p : '?';
    return out;
}

// UTF-16 with a byte-order mark; bigEndian: the order it gives.
bool HasUtf16Mark(const uint8_t *bytes, size_t length, bool &bigEndian) {
    if (length < 2) return false;
    bigEndian = bytes[0] == 0xFE && bytes[1] == 0xFF;
    return bigEndian || (bytes[0] == 0xFF && bytes[1] == 0xFE);
}

// UTF-16 without a byte-order mark, told by the opening '<' (a document opens with nothing else
// but white space): "<\0" in little-endian order, "\0<" in big-endian. start: where it is.
bool OpensAsUtf16(const uint8_t *bytes, size_t length, size_t &start, bool &bigEndian) {
    for (size_t low = 0; low < 2; low++) { // the character's byte of each unit: first or second
        const size_t high = 1 - low;
        size_t i = 0;
        while (i + 1 < length && bytes[i + high] == 0 && IsXmlSpace((char)bytes[i + low])) i += 2;
        if (i + 1 < length && bytes[i + high] == 0 && bytes[i + low] == '<') {
            start = i;
            bigEndian = low == 1;
            return true;
        }
    }
    return false;
}

class Reader {
public:
    Reader(CFAllocatorRef allocator, CFOptionFlags mutability) : alloc_(allocator), mutability_(mutability) {}
    ~Reader();
    CFPropertyListRef Parse(const uint8_t *bytes, size_t length, CFStringRef *errorString);

private:
    struct Frame {
        Tag tag;
        CFTypeRef object;       // the mutable container, or for <plist> its value
        CFStringRef pendingKey; // <dict>: the key waiting for its value
    };

    static void XMLCALL OnStart(void *self, const XML_Char *name, const XML_Char **attributes);
    static void XMLCALL OnEnd(void *self, const XML_Char *name);
    static void XMLCALL OnText(void *self, const XML_Char *text, int length);
    static void XMLCALL OnEntityDecl(void *self, const XML_Char *, int, const XML_Char *, int, const XML_Char *,
                                     const XML_Char *, const XML_Char *, const XML_Char *);
    static void XMLCALL OnSkippedEntity(void *self, const XML_Char *name, int);

    void Start(const char *name);
    void End();
    void Text(const char *text, int length);
    void Fail(const std::string &message);
    void Attach(CFTypeRef value, bool isKey);
    CFTypeRef FinishContainer(CFTypeRef mutableContainer, Tag tag);
    CFTypeRef MakeLeaf(Tag tag);
    static void ReleaseFrame(Frame &frame);

    CFAllocatorRef alloc_;
    CFOptionFlags mutability_;
    XML_Parser parser_ = nullptr;
    std::vector<Frame> stack_;
    std::string text_;
    CFTypeRef root_ = nullptr;
    bool failed_ = false;
    std::string error_;
};

Reader::~Reader() {
    for (Frame &f : stack_) ReleaseFrame(f);
    if (root_) CFRelease(root_);
    if (parser_) XML_ParserFree(parser_);
}

void Reader::ReleaseFrame(Frame &frame) {
    if (frame.object) CFRelease(frame.object);
    if (frame.pendingKey) CFRelease(frame.pendingKey);
    frame.object = nullptr;
    frame.pendingKey = nullptr;
}

void Reader::Fail(const std::string &message) {
    if (failed_) return;
    failed_ = true;
    char line[48];
    snprintf(line, sizeof line, " at line %lu", parser_ ? (unsigned long)XML_GetCurrentLineNumber(parser_) : 0ul);
    error_ = message + line;
    if (parser_) XML_StopParser(parser_, XML_FALSE);
}

void XMLCALL Reader::OnStart(void *self, const XML_Char *name, const XML_Char **) {
    static_cast<Reader *>(self)->Start(name);
}

void XMLCALL Reader::OnEnd(void *self, const XML_Char *) { static_cast<Reader *>(self)->End(); }

void XMLCALL Reader::OnText(void *self, const XML_Char *text, int length) {
    static_cast<Reader *>(self)->Text(text, length);
}

// Entity declarations are refused outright: a property list needs none, and expanding them
// is the classic way to make a small document explode.
void XMLCALL Reader::OnEntityDecl(void *self, const XML_Char *, int, const XML_Char *, int, const XML_Char *,
                                  const XML_Char *, const XML_Char *, const XML_Char *) {
    static_cast<Reader *>(self)->Fail("Entity declarations are not allowed");
}

void XMLCALL Reader::OnSkippedEntity(void *self, const XML_Char *name, int) {
    static_cast<Reader *>(self)->Fail("Undefined entity &" + Printable(name) + ";");
}

void Reader::Start(const char *name) {
    if (failed_) return;
    const TagName *known = nullptr;
    for (const TagName &t : kTagNames)
        if (strcmp(t.name, name) == 0) known = &t;
    if (!known) return Fail("Unknown element <" + Printable(name) + ">");
    Tag tag = known->tag;
    if (!stack_.empty()) {
        const Frame &top = stack_.back();
        if (!IsContainer(top.tag)) return Fail("Element <" + Printable(name) + "> inside <" + NameOf(top.tag) + ">");
        if (tag == Tag::Plist) return Fail("Nested <plist>");
        if (top.tag == Tag::Plist && top.object) return Fail("More than one value in <plist>");
        if (top.tag == Tag::Dict && !top.pendingKey && tag != Tag::Key)
            return Fail("Expected <key> in <dict>, found <" + Printable(name) + ">");
        if (top.tag == Tag::Dict && top.pendingKey && tag == Tag::Key) return Fail("<key> without a value");
    }
    if (tag == Tag::Key && (stack_.empty() || stack_.back().tag != Tag::Dict)) return Fail("<key> outside <dict>");
    // The new element's level: 1 for the outermost value, one more for each value open around
    // it (<plist> is none).
    size_t level = stack_.size() + (stack_.empty() || stack_.front().tag != Tag::Plist ? 1 : 0);
    if (level > (size_t)plist::kMaxDepth) return Fail("Property list nested too deeply");

    Frame frame = {tag, nullptr, nullptr};
    if (tag == Tag::Dict)
        frame.object =
            CFDictionaryCreateMutable(alloc_, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    else if (tag == Tag::Array)
        frame.object = CFArrayCreateMutable(alloc_, 0, &kCFTypeArrayCallBacks);
    if ((tag == Tag::Dict || tag == Tag::Array) && !frame.object) return Fail("Out of memory");
    stack_.push_back(frame);
    text_.clear();
}

void Reader::Text(const char *text, int length) {
    if (failed_ || stack_.empty()) return;
    const Frame &top = stack_.back();
    if (!IsContainer(top.tag)) {
        if (text_.size() + (size_t)length > plist::kMaxTextBytes) return Fail("Text too long");
        text_.append(text, (size_t)length);
        return;
    }
    for (int i = 0; i < length; i++)
        if (!IsXmlSpace(text[i])) return Fail(std::string("Unexpected text in <") + NameOf(top.tag) + ">");
}

void Reader::End() {
    if (failed_ || stack_.empty()) return;
    Frame frame = stack_.back();
    stack_.pop_back();
    CFTypeRef value = nullptr;
    switch (frame.tag) {
    case Tag::Plist:
        if (!frame.object) return Fail("<plist> holds no value");
        value = frame.object;
        break;
    case Tag::Dict:
    case Tag::Array:
        if (frame.pendingKey) {
            ReleaseFrame(frame);
            return Fail("<key> without a value");
        }
        value = FinishContainer(frame.object, frame.tag);
        break;
    default: value = MakeLeaf(frame.tag); break;
    }
    if (!value) return Fail("Out of memory"); // MakeLeaf has set its own message when it refused
    Attach(value, frame.tag == Tag::Key);
}

void Reader::Attach(CFTypeRef value, bool isKey) {
    if (stack_.empty()) {
        root_ = value;
        return;
    }
    Frame &top = stack_.back();
    if (top.tag == Tag::Plist) {
        top.object = value;
    } else if (top.tag == Tag::Array) {
        CFArrayAppendValue((CFMutableArrayRef)top.object, value);
        CFRelease(value);
    } else if (isKey) {
        top.pendingKey = (CFStringRef)value;
    } else {
        // A repeated key keeps its last value.
        CFDictionarySetValue((CFMutableDictionaryRef)top.object, top.pendingKey, value);
        CFRelease(value);
        CFRelease(top.pendingKey);
        top.pendingKey = nullptr;
    }
}

CFTypeRef Reader::FinishContainer(CFTypeRef container, Tag tag) {
    if (mutability_ != kCFPropertyListImmutable) return container;
    CFTypeRef copy = tag == Tag::Dict ? (CFTypeRef)CFDictionaryCreateCopy(alloc_, (CFDictionaryRef)container)
                                      : (CFTypeRef)CFArrayCreateCopy(alloc_, (CFArrayRef)container);
    CFRelease(container);
    return copy;
}

CFTypeRef Reader::MakeLeaf(Tag tag) {
    const bool mutableLeaves = (mutability_ & kCFPropertyListMutableContainersAndLeaves) != 0;
    switch (tag) {
    case Tag::Key:
    case Tag::String: {
        CFStringRef s = CFStringCreateWithBytes(alloc_, (const UInt8 *)text_.data(), (CFIndex)text_.size(),
                                                kCFStringEncodingUTF8, false);
        if (!s || tag == Tag::Key || !mutableLeaves) return s;
        CFMutableStringRef copy = CFStringCreateMutableCopy(alloc_, 0, s);
        CFRelease(s);
        return copy;
    }
    case Tag::Integer: {
        long long v;
        if (!ParseInteger(text_, v)) {
            Fail("Malformed or out-of-range <integer>");
            return nullptr;
        }
        if (v >= -2147483647ll - 1 && v <= 2147483647ll) {
            int small = (int)v;
            return CFNumberCreate(alloc_, kCFNumberIntType, &small);
        }
        return CFNumberCreate(alloc_, kCFNumberLongLongType, &v);
    }
    case Tag::Real: {
        double d;
        if (!ParseReal(text_, d)) {
            Fail("Malformed <real>");
            return nullptr;
        }
        return CFNumberCreate(alloc_, kCFNumberDoubleType, &d);
    }
    case Tag::True:
    case Tag::False: {
        const char *p, *end;
        Trim(text_, p, end);
        if (p != end) {
            Fail(std::string("Text inside <") + NameOf(tag) + ">");
            return nullptr;
        }
        return CFRetain(tag == Tag::True ? kCFBooleanTrue : kCFBooleanFalse);
    }
    case Tag::Data: {
        std::string bytes;
        if (!plist::Base64Decode(text_.data(), text_.size(), bytes)) {
            Fail("Malformed base64 in <data>");
            return nullptr;
        }
        if (!mutableLeaves) return CFDataCreate(alloc_, (const UInt8 *)bytes.data(), (CFIndex)bytes.size());
        CFMutableDataRef data = CFDataCreateMutable(alloc_, 0);
        if (data) CFDataAppendBytes(data, (const UInt8 *)bytes.data(), (CFIndex)bytes.size());
        return data;
    }
    case Tag::Date: {
        double t;
        if (!plist::ParseIsoDate(text_.data(), text_.size(), t)) {
            Fail("Malformed <date>");
            return nullptr;
        }
        return CFDateCreate(alloc_, t);
    }
    default: return nullptr;
    }
}

CFPropertyListRef Reader::Parse(const uint8_t *bytes, size_t length, CFStringRef *errorString) {
    // The encoding named to the parser: none for 8-bit text, whose declaration is held against
    // its bytes; for UTF-16 the bytes decide, as an editor saves them with the declaration it
    // was given ("UTF-8" in a file saved as "Unicode" by Windows Notepad).
    const char *encoding = nullptr;
    if (length > plist::kMaxDocumentBytes) {
        Fail("XML data too large");
    } else {
        size_t start = 0;
        bool bigEndian = false;
        if (HasUtf16Mark(bytes, length, bigEndian) || OpensAsUtf16(bytes, length, start, bigEndian)) {
            encoding = bigEndian ? "UTF-16BE" : "UTF-16LE";
            // White space before the opening '<' is skipped as in 8-bit text. Zero padding at the
            // end, as left by a text-mode read, is dropped: an odd byte of it, then whole units.
            bytes += start;
            length -= start;
            if (length % 2 != 0 && bytes[length - 1] == 0) length--;
            while (length >= 4 && length % 2 == 0 && bytes[length - 1] == 0 && bytes[length - 2] == 0) length -= 2;
        } else {
            while (length > 0 && bytes[length - 1] == 0) length--;
            while (length > 0 && IsXmlSpace((char)bytes[0])) {
                bytes++;
                length--;
            }
        }
        if (length == 0) Fail("Empty XML data");
    }
    if (!failed_) {
        parser_ = XML_ParserCreate(encoding);
        if (!parser_) {
            Fail("Out of memory");
        } else {
            XML_SetUserData(parser_, this);
            XML_SetElementHandler(parser_, OnStart, OnEnd);
            XML_SetCharacterDataHandler(parser_, OnText);
            XML_SetEntityDeclHandler(parser_, OnEntityDecl);
            XML_SetSkippedEntityHandler(parser_, OnSkippedEntity);
            if (XML_Parse(parser_, (const char *)bytes, (int)length, XML_TRUE) == XML_STATUS_ERROR && !failed_) {
                char message[160];
                snprintf(message, sizeof message, "XML parser error: %s at line %lu",
                         XML_ErrorString(XML_GetErrorCode(parser_)), (unsigned long)XML_GetCurrentLineNumber(parser_));
                failed_ = true;
                error_ = message;
            }
            if (!failed_ && !root_) Fail("No property list found");
        }
    }
    if (failed_) {
        if (errorString) *errorString = CFStringCreateWithCString(alloc_, error_.c_str(), kCFStringEncodingUTF8);
        return nullptr;
    }
    CFTypeRef result = root_;
    root_ = nullptr;
    return result;
}

} // namespace

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption, CFStringRef *errorString) {
    if (errorString) *errorString = nullptr;
    if (!xmlData || CFGetTypeID(xmlData) != CFDataGetTypeID()) {
        if (errorString) *errorString = CFStringCreateWithCString(allocator, "No XML data", kCFStringEncodingUTF8);
        return nullptr;
    }
    Reader reader(allocator, mutabilityOption);
    return reader.Parse(CFDataGetBytePtr(xmlData), (size_t)CFDataGetLength(xmlData), errorString);
}
