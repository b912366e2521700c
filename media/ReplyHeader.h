// Replies of a receiver that answers RTSP and HTTP: the header text and the
// property-list bodies. Every result is new and owned by the caller.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>
#include <vector>

class ZDBaseBuffer;

// Status line ("RTSP/1.0" when the request text holds "RTSP/", else
// "HTTP/1.1"; an empty status is "200 OK"), Date, Content-Type when given,
// Content-Length of the body (0 without one), then the extra lines (such as
// the request's "CSeq: 3", given without their line end), and the blank line
// that ends the header. Extra lines holding a CR or LF are left out; the
// status and the type end at their first CR or LF.
// kept: no caller in this program
ZDBaseBuffer* BuildReplyHeader(const std::string& status, const std::string& contentType, const ZDBaseBuffer* body,
                               CFStringRef request, const std::vector<std::string>& extraLines = {});

// { "errorCode": code } in a new mutable dictionary.
// kept: no caller in this program
CFMutableDictionaryRef CreateErrorCodeDictionary(int code);

// The XML form of the property list; an empty buffer for NULL, NULL when no
// XML can be had.
// kept: no caller in this program
ZDBaseBuffer* BufferFromPropertyList(CFPropertyListRef propertyList);
// A mutable copy of the dictionary the XML bytes hold, a new empty mutable
// dictionary when they hold another kind, NULL for no or an empty buffer.
// kept: no caller in this program
CFMutableDictionaryRef PropertyListFromBuffer(const ZDBaseBuffer* buffer);
