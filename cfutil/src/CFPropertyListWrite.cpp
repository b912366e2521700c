// XML property-list writer and the validity test. The document is built in memory first, so a
// list that cannot be written leaves nothing half-written behind.
#include <CoreFoundation/CoreFoundation.h>
#include <math.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "CFPropertyListCodec.h"

namespace {

// Written first by WriteDocument, which replaces any earlier text; kXmlFooter closes the plist
// element only after the root object has been written in full.
const char kXmlHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
const char kXmlFooter[] = "</plist>\n";

// The string's UTF-16 units; false when it cannot be read.
bool GetUnits(CFStringRef s, std::vector<UniChar> &units) {
    CFIndex length = CFStringGetLength(s);
    // A negative length counts as unreadable. For an empty string CFStringGetCharacters is
    // skipped, so an empty vector comes back and the call returns true.
    if (length < 0) return false;
    units.resize((size_t)length);
    if (length > 0) CFStringGetCharacters(s, CFRangeMake(0, length), units.data());
    return true;
}

// Appends the text escaped as XML character data in UTF-8 (when out is given). False when the
// text holds what XML 1.0 cannot carry at all: a lone surrogate, U+FFFE, U+FFFF or a control
// character other than tab, line feed and carriage return. A carriage return is written as a
// character reference, since a raw one would be read back as a line feed.
bool EscapeUnits(const std::vector<UniChar> &units, std::string *out) {
    for (size_t i = 0; i < units.size(); i++) {
        uint32_t c = units[i];
        // A high surrogate must be followed by a low one. For example, D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and ++i consumes the low unit.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        } else if (c == 0xFFFE || c == 0xFFFF || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
            return false;
        }
        // With out null the loop only validates, which is how IsValid tests a string without
        // building any text.
        if (!out) continue;
        switch (c) {
        case '&': *out += "&amp;"; continue;
        case '<': *out += "&lt;"; continue;
        case '>': *out += "&gt;"; continue;
        case '\r': *out += "&#13;"; continue;
        default: break;
        }
        // Standard UTF-8 encoding by code-point range. For example, U+00E9 gives 0xC0 | 3 = 0xC3,
        // then 0x80 | 0x29 = 0xA9.
        if (c < 0x80) {
            *out += (char)c;
        } else if (c < 0x800) {
            *out += (char)(0xC0 | (c >> 6));
            *out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out += (char)(0xE0 | (c >> 12));
            *out += (char)(0x80 | ((c >> 6) & 0x3F));
            *out += (char)(0x80 | (c & 0x3F));
        } else {
            *out += (char)(0xF0 | (c >> 18));
            *out += (char)(0x80 | ((c >> 12) & 0x3F));
            *out += (char)(0x80 | ((c >> 6) & 0x3F));
            *out += (char)(0x80 | (c & 0x3F));
        }
    }
    return true;
}

// out may be null, which makes this a pure validity check. A failure part-way leaves whatever was
// already appended in *out.
bool AppendEscaped(CFStringRef s, std::string *out) {
    std::vector<UniChar> units;
    return GetUnits(s, units) && EscapeUnits(units, out);
}

// NaN and the infinities get fixed words because to_chars would not give them this spelling.
// Integral values print without a point, so 1.0 becomes "1"; the enclosing real tag keeps the
// type.
void AppendReal(double d, std::string &out) {
    if (isnan(d)) {
        out += "nan";
    } else if (isinf(d)) {
        out += d < 0 ? "-infinity" : "+infinity";
    } else {
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, d); // shortest text that reads back exactly
        out.append(buf, r.ptr);
    }
}

// Caches each type identifier once per writer or validity check, so every object is classified by
// plain comparisons.
struct TypeIds {
    CFTypeID string = CFStringGetTypeID(), data = CFDataGetTypeID(), number = CFNumberGetTypeID(),
             boolean = CFBooleanGetTypeID(), date = CFDateGetTypeID(), array = CFArrayGetTypeID(),
             dictionary = CFDictionaryGetTypeID();
};

// The dictionary's entries; false when a key is no string.
bool GetEntries(CFDictionaryRef dict, const TypeIds &ids, std::vector<const void *> &keys,
                std::vector<const void *> &values) {
    CFIndex count = CFDictionaryGetCount(dict);
    keys.resize((size_t)count);
    values.resize((size_t)count);
    // CFDictionaryGetKeysAndValues is skipped for an empty dictionary, so the empty vectors'
    // data() is never used.
    if (count > 0) CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    // One null or non-string key rejects the whole dictionary, whatever its values.
    for (const void *key : keys)
        if (!key || CFGetTypeID(key) != ids.string) return false;
    return true;
}

// The same in ordinal key order, so equal dictionaries give equal documents.
bool GetSortedEntries(CFDictionaryRef dict, const TypeIds &ids, std::vector<const void *> &keys,
                      std::vector<const void *> &values) {
    std::vector<const void *> k, v;
    if (!GetEntries(dict, ids, k, v)) return false;
    // Sorts indices rather than keys so each value stays paired with its key; dictionary keys are
    // distinct, so sort stability does not matter.
    std::vector<size_t> order(k.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return CFStringCompare((CFStringRef)k[a], (CFStringRef)k[b], 0) == kCFCompareLessThan;
    });
    keys.resize(order.size());
    values.resize(order.size());
    for (size_t i = 0; i < order.size(); i++) {
        keys[i] = k[order[i]];
        values[i] = v[order[i]];
    }
    return true;
}

// Builds the whole document in out_. On failure it returns false and leaves partial text in out_,
// which the callers never use.
class Writer {
public:
    bool WriteDocument(CFPropertyListRef plist) {
        out_ = kXmlHeader;
        if (!Write(plist, 0)) return false;
        out_ += kXmlFooter;
        return true;
    }
    const std::string &Text() const { return out_; }

private:
    // One tab per enclosing container.
    void Indent(int depth) { out_.append((size_t)depth, '\t'); }

    // Writes a string or key element on its own line. When escaping fails, the open tag and any
    // text written so far are left in out_.
    bool WriteText(const char *tag, CFStringRef s, int depth) {
        Indent(depth);
        out_ += '<';
        out_ += tag;
        out_ += '>';
        if (!AppendEscaped(s, &out_)) return false;
        out_ += "</";
        out_ += tag;
        out_ += ">\n";
        return true;
    }

    // depth: the containers around obj, which is also its indent.
    bool Write(CFTypeRef obj, int depth) {
        // The root is at depth 0, so objects at depths 0 to kMaxDepth - 1 are written. A null
        // element anywhere makes the whole document fail.
        if (!obj || depth >= plist::kMaxDepth) return false;
        CFTypeID type = CFGetTypeID(obj);
        // Strings return before the shared Indent because WriteText indents for itself.
        if (type == ids_.string) return WriteText("string", (CFStringRef)obj, depth);
        Indent(depth);
        if (type == ids_.boolean) {
            out_ += CFBooleanGetValue((CFBooleanRef)obj) ? "<true/>\n" : "<false/>\n";
        } else if (type == ids_.number) {
            CFNumberRef n = (CFNumberRef)obj;
            // Floating numbers are read as double; all others as long long.
            if (CFNumberIsFloatType(n)) {
                double d = 0;
                CFNumberGetValue(n, kCFNumberDoubleType, &d);
                out_ += "<real>";
                AppendReal(d, out_);
                out_ += "</real>\n";
            } else {
                long long v = 0;
                CFNumberGetValue(n, kCFNumberLongLongType, &v);
                out_ += "<integer>" + std::to_string(v) + "</integer>\n";
            }
        } else if (type == ids_.data) {
            CFDataRef data = (CFDataRef)obj;
            out_ += "<data>\n";
            // The encoder receives depth for its own line layout. The closing tag is indented here
            // to match the opening one.
            plist::Base64Encode(CFDataGetBytePtr(data), (size_t)CFDataGetLength(data), depth, out_);
            Indent(depth);
            out_ += "</data>\n";
        } else if (type == ids_.date) {
            out_ += "<date>";
            // A date that FormatIsoDate cannot render fails the whole document.
            if (!plist::FormatIsoDate(CFDateGetAbsoluteTime((CFDateRef)obj), out_)) return false;
            out_ += "</date>\n";
        } else if (type == ids_.array) {
            CFArrayRef array = (CFArrayRef)obj;
            CFIndex count = CFArrayGetCount(array);
            // An empty container is written as a self-closing element and returns early, skipping
            // the closing indent.
            if (count == 0) {
                out_ += "<array/>\n";
                return true;
            }
            out_ += "<array>\n";
            for (CFIndex i = 0; i < count; i++)
                if (!Write(CFArrayGetValueAtIndex(array, i), depth + 1)) return false;
            Indent(depth);
            out_ += "</array>\n";
        } else if (type == ids_.dictionary) {
            std::vector<const void *> keys, values;
            // Sorted order makes two equal dictionaries give byte-identical output.
            if (!GetSortedEntries((CFDictionaryRef)obj, ids_, keys, values)) return false;
            if (keys.empty()) {
                out_ += "<dict/>\n";
                return true;
            }
            out_ += "<dict>\n";
            for (size_t i = 0; i < keys.size(); i++)
                if (!WriteText("key", (CFStringRef)keys[i], depth + 1) || !Write(values[i], depth + 1)) return false;
            Indent(depth);
            out_ += "</dict>\n";
        } else {
            return false;
        }
        return true;
    }

    TypeIds ids_;
    std::string out_;
};

// depth: the containers around obj, counted as by the writer.
bool IsValid(CFTypeRef obj, CFPropertyListFormat format, const TypeIds &ids, int depth) {
    // The checks by format: strings must be escapable only for XML; data always passes; numbers
    // and booleans fail for OpenStep; dates fail for OpenStep and for XML must be formattable. Any
    // other type fails.
    if (!obj || depth >= plist::kMaxDepth) return false;
    CFTypeID type = CFGetTypeID(obj);
    const bool xml = format == kCFPropertyListXMLFormat_v1_0;
    if (type == ids.string) return !xml || AppendEscaped((CFStringRef)obj, nullptr);
    if (type == ids.data) return true;
    if (type == ids.number || type == ids.boolean) return format != kCFPropertyListOpenStepFormat;
    if (type == ids.date) {
        if (format == kCFPropertyListOpenStepFormat) return false;
        std::string text;
        // The formatted text is thrown away; only whether formatting succeeds matters.
        return !xml || plist::FormatIsoDate(CFDateGetAbsoluteTime((CFDateRef)obj), text);
    }
    if (type == ids.array) {
        CFArrayRef array = (CFArrayRef)obj;
        CFIndex count = CFArrayGetCount(array);
        for (CFIndex i = 0; i < count; i++)
            if (!IsValid(CFArrayGetValueAtIndex(array, i), format, ids, depth + 1)) return false;
        return true;
    }
    if (type == ids.dictionary) {
        std::vector<const void *> keys, values;
        // Unsorted entries are enough here because order does not affect validity. Keys go through
        // IsValid like values, so in XML they must also escape cleanly.
        if (!GetEntries((CFDictionaryRef)obj, ids, keys, values)) return false;
        for (size_t i = 0; i < keys.size(); i++)
            if (!IsValid(keys[i], format, ids, depth + 1) || !IsValid(values[i], format, ids, depth + 1)) return false;
        return true;
    }
    return false;
}

// When errorString is given, the caller owns the new string and must release it.
void SetError(CFStringRef *errorString, const char *text) {
    if (errorString) *errorString = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

} // namespace

// allocator is used only for the returned data. Any unwritable object, or a null list, gives NULL.
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef propertyList) {
    Writer writer;
    if (!propertyList || !writer.WriteDocument(propertyList)) return nullptr;
    const std::string &text = writer.Text();
    // The cap keeps the size positive when cast to CFIndex, even where CFIndex is 32 bits wide.
    if (text.size() > 0x7fffffff) return nullptr;
    return CFDataCreate(allocator, (const UInt8 *)text.data(), (CFIndex)text.size());
}

CFIndex CFPropertyListWriteToStream(CFPropertyListRef propertyList, CFWriteStreamRef stream,
                                    CFPropertyListFormat format, CFStringRef *errorString) {
    // Cleared first, so a successful call leaves *errorString null.
    if (errorString) *errorString = nullptr;
    if (!stream) {
        SetError(errorString, "No stream to write to");
        return 0;
    }
    // Every other format, including binary, is refused before any text is built.
    if (format != kCFPropertyListXMLFormat_v1_0) {
        SetError(errorString, "Only the XML property-list format can be written");
        return 0;
    }
    Writer writer;
    if (!propertyList || !writer.WriteDocument(propertyList)) {
        SetError(errorString, "Property list holds an object that cannot be written as XML");
        return 0;
    }
    const std::string &text = writer.Text();
    if (text.size() > 0x7fffffff) {
        SetError(errorString, "Property list too large");
        return 0;
    }
    size_t done = 0;
    // CFWriteStreamWrite may accept fewer bytes than offered, so this loops until all are taken. A
    // count of zero or less is an error, and the byte total is returned on success.
    while (done < text.size()) {
        CFIndex n = CFWriteStreamWrite(stream, (const UInt8 *)text.data() + done, (CFIndex)(text.size() - done));
        if (n <= 0) {
            SetError(errorString, "Cannot write to the stream");
            return 0;
        }
        done += (size_t)n;
    }
    return (CFIndex)done;
}

Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
    // An unknown format value is invalid for any object.
    if (format != kCFPropertyListOpenStepFormat && format != kCFPropertyListXMLFormat_v1_0 &&
        format != kCFPropertyListBinaryFormat_v1_0)
        return false;
    TypeIds ids;
    return IsValid(plist, format, ids, 0);
}
