/*
 * Builds the text header of an RTSP or HTTP reply, and converts between property lists and
 * buffers. The header holds a status line, the current date, an optional content type, the body's
 * length and any extra lines, but never the body itself. The status, the type and each extra line
 * are kept to a single line.
 */
#include "media/ReplyHeader.h"

#include "core/CFConversions.h"
#include "core/CFRef.h"
#include "core/StringUtil.h"
#include "core/ZDBaseBuffer.h"
#include "core/ZDCoreTypes.h"
#include "core/ZDDictionary.h"
#include "core/ZDNumber.h"
#include "core/ZDPropertyList.h"
#include "core/ZDString.h"
#include "services/TimeText.h"

namespace {

// The text up to its first line break: a break inside a header field would end
// the header early or add lines of its own.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

ZDBaseBuffer* BuildReplyHeader(const std::string& status, const std::string& contentType, const ZDBaseBuffer* body,
                               CFStringRef request, const std::vector<std::string>& extraLines) {
    CFRef<CFStringRef> rtsp(ZDStringCreateWithCString("RTSP/", 4));
    // Any occurrence of "RTSP/" in the request picks an RTSP/1.0 status line; otherwise the status
    // line is HTTP/1.1.
    bool isRtsp = ZDStringFind(request, rtsp).location != ZD_NOT_FOUND;
    std::string statusLine = FirstLine(status);
    std::string typeLine = FirstLine(contentType);
    // A status that is empty, or that starts with a line break, becomes 200 OK.
    const char* statusText = statusLine.empty() ? "200 OK" : statusLine.c_str();
    std::string text = FormatString(isRtsp ? "RTSP/1.0 %s\r\n" : "HTTP/1.1 %s\r\n", statusText);
    text += FormatString("Date: %s\r\n", FormatRfc1123Date(CFAbsoluteTimeGetCurrent()).c_str());
    if (!typeLine.empty())
        text += FormatString("Content-Type: %s\r\n", typeLine.c_str());
    // The body is only measured here, not copied into the header.
    text += FormatString("Content-Length: %d\r\n", body ? (int)body->GetLength() : 0);
    for (const std::string& line : extraLines) {
        // A line break inside a line would end the header early or add lines.
        if (!line.empty() && line.find_first_of("\r\n") == std::string::npos)
            text += line + "\r\n";
    }
    // The empty line ends the header.
    text += "\r\n";
    return BufferFromStdString(text);
}

CFMutableDictionaryRef CreateErrorCodeDictionary(int code) {
    // The caller owns the returned dictionary; the CFRef holders release the key and the value on
    // return.
    CFMutableDictionaryRef dictionary = ZDDictionaryCreateMutable();
    CFRef<CFStringRef> key(ZDStringCreateWithCString("errorCode", 4));
    CFRef<CFNumberRef> value(ZDNumberCreateInteger(code));
    ZDDictionarySetValue(dictionary, value, key);
    return dictionary;
}

ZDBaseBuffer* BufferFromPropertyList(CFPropertyListRef propertyList) {
    // No property list gives an empty buffer, while a failed conversion below gives null.
    if (!propertyList)
        return ZDBaseBuffer::Create(0);
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(kCFAllocatorDefault, propertyList));
    // A failed conversion is tried once more.
    if (!xml)
        xml.reset(CFPropertyListCreateXMLData(kCFAllocatorDefault, propertyList));
    // XML beyond a buffer's maximum would come out cut.
    if (!xml || CFDataGetLength(xml) <= 0 || CFDataGetLength(xml) > (CFIndex)ZDBaseBuffer::kMaxLength)
        return nullptr;
    return BufferFromCFData(xml);
}

CFMutableDictionaryRef PropertyListFromBuffer(const ZDBaseBuffer* buffer) {
    if (!buffer || buffer->GetLength() == 0 || !buffer->GetBytes())
        return nullptr;
    CFRef<CFDataRef> data(CFDataCreate(kCFAllocatorDefault, (const UInt8*)buffer->GetBytes(), buffer->GetLength()));
    if (!data)
        return nullptr;
    CFRef<CFPropertyListRef> list(ZDPropertyListCreateFromXMLData(data, kCFPropertyListImmutable, nullptr, nullptr));
    if (!list)
        list.reset(ZDPropertyListCreateFromXMLData(data, kCFPropertyListImmutable, nullptr, nullptr));
    // The caller owns the mutable copy.
    return ZDDictionaryCreateMutableCopy(list);
}
