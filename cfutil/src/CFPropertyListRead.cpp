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

// Where a text is in the file: line and column from 1, a column counting characters (a surrogate
// pair is one), a line ending at LF, at CR LF or at a CR alone, as XML reads line ends.
struct Position {
    unsigned long line = 1, column = 1;
    // Moves past one character; next: the character after it (0 at the end).
    void Pass(uint32_t c, uint32_t next) {
        if (c == '\n' || (c == '\r' && next != '\n')) {
            line++;
            column = 1;
        } else if (c != '\r') {
            column++;
        }
    }
};

// The part of the data the parser reads, and how: the encoding named to it (nullptr: none, the
// declaration decides), and where that part begins in the file, for the error texts.
struct TextForm {
    const uint8_t *bytes;
    size_t length;
    const char *encoding;
    bool utf16, bigEndian;
    Position origin;
};

uint32_t Unit16(const uint8_t *p, bool bigEndian) {
    return bigEndian ? (uint32_t)(p[0] << 8 | p[1]) : (uint32_t)(p[1] << 8 | p[0]);
}

// UTF-16 without a byte-order mark, told by the opening '<' (a document opens with nothing else
// but white space): "<\0" in little-endian order, "\0<" in big-endian.
bool OpensAsUtf16(const uint8_t *bytes, size_t length, bool &bigEndian) {
    for (bool big : {false, true}) {
        size_t i = 0;
        while (i + 1 < length && IsXmlSpace((char)Unit16(bytes + i, big)) && Unit16(bytes + i, big) < 0x80) i += 2;
        if (i + 1 < length && Unit16(bytes + i, big) == '<') {
            bigEndian = big;
            return true;
        }
    }
    return false;
}

// A byte-order mark decides the encoding, whatever the declaration names: UTF-8 (EF BB BF) or
// UTF-16 in either order; UTF-16 without a mark is told by its shape; any other text is 8-bit,
// its declaration deciding. The mark and the white space before the declaration are skipped,
// as XML allows nothing before it. Zero padding at the end, as left by a text-mode read, is
// dropped; after UTF-16 also an odd last byte that is a zero or an 8-bit line end, as an 8-bit
// tool appending a line leaves it.
TextForm FormOf(const uint8_t *bytes, size_t length) {
    TextForm form = {bytes, length, nullptr, false, false, Position()};
    bool utf16Mark = length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE));
    if (utf16Mark || OpensAsUtf16(bytes, length, form.bigEndian)) {
        form.utf16 = true;
        if (utf16Mark) {
            form.bigEndian = bytes[0] == 0xFE;
            form.bytes += 2;
            form.length -= 2;
        }
        form.encoding = form.bigEndian ? "UTF-16BE" : "UTF-16LE";
        uint8_t last = form.length % 2 != 0 ? form.bytes[form.length - 1] : 1;
        if (last == 0 || last == '\n' || last == '\r') form.length--;
        while (form.length >= 4 && form.length % 2 == 0 && form.bytes[form.length - 1] == 0 &&
               form.bytes[form.length - 2] == 0)
            form.length -= 2;
        while (form.length >= 2) {
            uint32_t c = Unit16(form.bytes, form.bigEndian);
            if (c >= 0x80 || !IsXmlSpace((char)c)) break;
            form.origin.Pass(c, form.length >= 4 ? Unit16(form.bytes + 2, form.bigEndian) : 0);
            form.bytes += 2;
            form.length -= 2;
        }
        return form;
    }
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        form.encoding = "UTF-8";
        form.bytes += 3;
        form.length -= 3;
    }
    while (form.length > 0 && form.bytes[form.length - 1] == 0) form.length--;
    while (form.length > 0 && IsXmlSpace((char)form.bytes[0])) {
        form.origin.Pass(form.bytes[0], form.length > 1 ? form.bytes[1] : 0);
        form.bytes++;
        form.length--;
    }
    return form;
}

// The first ill-formed unit of UTF-16 text: a high surrogate not followed by a low one, or a
// low one not preceded by a high one; the parser would read such a unit as another character.
// False when the text is well-formed; else the message and the unit's place.
bool FindLoneSurrogate(const TextForm &form, std::string &message, Position &where) {
    where = form.origin;
    const size_t units = form.length / 2;
    for (size_t i = 0; i < units; i++) {
        uint32_t c = Unit16(form.bytes + 2 * i, form.bigEndian);
        uint32_t next = i + 1 < units ? Unit16(form.bytes + 2 * (i + 1), form.bigEndian) : 0;
        bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        if ((high && !(next >= 0xDC00 && next <= 0xDFFF)) || low) {
            char text[64];
            snprintf(text, sizeof text, "Ill-formed UTF-16: lone %s surrogate %04X", high ? "high" : "low",
                     (unsigned)c);
            message = text;
            return true;
        }
        if (high) {
            i++;
            next = i + 1 < units ? Unit16(form.bytes + 2 * (i + 1), form.bigEndian) : 0;
        }
        where.Pass(c, next);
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
    void Record(const std::string &error);
    void Fail(const std::string &message);
    void FailAt(const std::string &message, const Position &where);
    Position ParserPosition() const;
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
    Position origin_; // where the text given to the parser begins in the file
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

// The parser's place in the file: it counts lines from 1 and columns from 0 in the text it was
// given, which begins at origin_.
Position Reader::ParserPosition() const {
    Position where = origin_;
    if (!parser_) return where;
    unsigned long line = (unsigned long)XML_GetCurrentLineNumber(parser_);
    unsigned long column = (unsigned long)XML_GetCurrentColumnNumber(parser_);
    if (line <= 1) {
        where.column += column;
    } else {
        where.line += line - 1;
        where.column = column + 1;
    }
    return where;
}

// The first failure is kept; it stops a running parser.
void Reader::Record(const std::string &error) {
    if (failed_) return;
    failed_ = true;
    error_ = error;
    if (!parser_) return;
    XML_ParsingStatus status;
    XML_GetParsingStatus(parser_, &status);
    if (status.parsing == XML_PARSING) XML_StopParser(parser_, XML_FALSE);
}

// Error texts end with the place in the file: " at line L, column C".
void Reader::FailAt(const std::string &message, const Position &where) {
    char place[64];
    snprintf(place, sizeof place, " at line %lu, column %lu", where.line, where.column);
    Record(message + place);
}

// A failure while the parser runs is at the parser's place; one before it has none.
void Reader::Fail(const std::string &message) {
    if (parser_)
        FailAt(message, ParserPosition());
    else
        Record(message);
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
    TextForm form = {bytes, length, nullptr, false, false, Position()};
    if (length > plist::kMaxDocumentBytes) {
        Fail("XML data too large");
    } else {
        form = FormOf(bytes, length);
        origin_ = form.origin;
        std::string message;
        Position where;
        if (form.length == 0)
            Fail("Empty XML data");
        else if (form.utf16 && FindLoneSurrogate(form, message, where))
            FailAt(message, where);
    }
    if (!failed_) {
        parser_ = XML_ParserCreate(form.encoding);
        if (!parser_) {
            Fail("Out of memory");
        } else {
            XML_SetUserData(parser_, this);
            XML_SetElementHandler(parser_, OnStart, OnEnd);
            XML_SetCharacterDataHandler(parser_, OnText);
            XML_SetEntityDeclHandler(parser_, OnEntityDecl);
            XML_SetSkippedEntityHandler(parser_, OnSkippedEntity);
            if (XML_Parse(parser_, (const char *)form.bytes, (int)form.length, XML_TRUE) == XML_STATUS_ERROR &&
                !failed_)
                Fail(std::string("XML parser error: ") + XML_ErrorString(XML_GetErrorCode(parser_)));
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
