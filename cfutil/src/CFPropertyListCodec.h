// Text forms shared by the property-list reader and writer: base64 for <data>, ISO 8601 for
// <date>, and the limits both sides keep to.
#ifndef QZCF_CFPROPERTYLISTCODEC_H
#define QZCF_CFPROPERTYLISTCODEC_H

#include <stddef.h>
#include <stdint.h>
#include <string>

namespace plist {

// Deepest nesting of values, leaves included, the outermost value being level 1; deeper input
// is refused, not recursed into. The writer puts the value inside <plist>, and a document read
// without <plist> counts the same levels, so whatever is read can be written and read back.
constexpr int kMaxDepth = 511;
// Largest XML document read, and largest text of one element.
constexpr size_t kMaxDocumentBytes = 256u * 1024 * 1024;
constexpr size_t kMaxTextBytes = 64u * 1024 * 1024;

// Appends the base64 form of the bytes, in lines of at most 76 characters, each line
// preceded by `indent` tabs and followed by a line feed.
void Base64Encode(const uint8_t *bytes, size_t length, int indent, std::string &out);

// Decodes base64 text; white space anywhere is skipped, padding is optional but must be
// complete when present. False for any other character or a truncated group.
bool Base64Decode(const char *text, size_t length, std::string &out);

// "YYYY-MM-DDTHH:MM:SSZ" (GMT) to seconds since 2001-01-01 00:00:00 GMT; false when malformed
// or out of range.
bool ParseIsoDate(const char *text, size_t length, double &absoluteTime);

// Seconds since 2001-01-01 GMT to "YYYY-MM-DDTHH:MM:SSZ", fractions of a second dropped;
// false for a time outside the years 0000 to 9999 (those ParseIsoDate reads) or not a number.
bool FormatIsoDate(double absoluteTime, std::string &out);

} // namespace plist

#endif
