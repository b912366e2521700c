/*
 * Text and bytes pass between std::string, CF strings, CF data and ZDBaseBuffer here. Every
 * direction first tries UTF-8 and falls back to ASCII. Buffers are always built by copying bytes
 * through BufferWithBytes. Empty input gives a new empty object instead of nullptr, so nullptr
 * means a real failure.
 */
#include "core/CFConversions.h"

#include "core/CFRef.h"
#include "core/TextConvert.h"
#include "core/ZDBaseBuffer.h"
#include "core/ZDCoreTypes.h"
#include "core/ZDData.h"
#include "core/ZDString.h"
#include "core/ZDTypeTest.h"
#include "core/ZDZone.h"

namespace {

// A zero-length buffer, so empty input still gives the caller an object to delete.
ZDBaseBuffer* EmptyBuffer() { return ZDBaseBuffer::Create(0, std::string(), std::string(), 0); }

// A new buffer holding a copy of the bytes; nullptr when it cannot be made.
ZDBaseBuffer* BufferWithBytes(const void* bytes, unsigned int length) {
    ZDBaseBuffer* buffer = ZDBaseBuffer::Create(length, std::string(), std::string(), 0);
    if (!buffer)
        return nullptr;
    // A failed copy or a length that differs from the one asked for deletes the buffer, so a
    // partly filled buffer is never returned.
    if (!buffer->Assign(bytes, length) || buffer->GetLength() != length) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

// A CF string of the text as UTF-8, else as ASCII; the encoding that took it goes to *encoding.
CFStringRef StringWithText(const char* text, unsigned int* encoding) {
    *encoding = ZD_UTF8_STRING_ENCODING;
    // The encoding that worked is reported so BufferFromStdString can turn the string back into
    // bytes with that same encoding.
    CFStringRef string = ZDStringCreateWithCString(text, ZD_UTF8_STRING_ENCODING);
    if (!string) {
        *encoding = ZD_ASCII_STRING_ENCODING;
        string = ZDStringCreateWithCString(text, ZD_ASCII_STRING_ENCODING);
    }
    return string;
}

}  // namespace

std::string StdStringFromCFString(CFTypeRef string) {
    // A non-string or an empty string returns early, before any copy function is called.
    if (!ZDIsString(string) || CFStringGetLength((CFStringRef)string) == 0)
        return std::string();
    // Each copied C string is released with ZDStringFreeCString once it has been copied into the
    // std::string.
    char* text = ZDStringCopyUtf8CString(string);
    if (!text)
        text = ZDStringCopyCString(string, ZD_ASCII_STRING_ENCODING);
    if (text) {
        std::string result = text;
        ZDStringFreeCString(text);
        return result;
    }
    // Units that no C string holds (lone surrogates) are converted as UTF-16.
    CFIndex length = CFStringGetLength((CFStringRef)string);
    // Room for every UTF-16 unit plus a terminator: a 3-unit string takes 2*3+2 = 8 bytes.
    UniChar* units = (UniChar*)ZDZoneMalloc(nullptr, 2 * (size_t)length + 2);
    if (!units)
        return std::string();
    CFStringGetCharacters((CFStringRef)string, CFRangeMake(0, length), units);
    units[length] = 0;
    std::string result = WideToUtf8((const wchar_t*)units);
    ZDZoneFree(nullptr, units);
    return result;
}

CFStringRef CFStringFromStdString(const std::string& text) {
    // The chosen encoding is thrown away here; only the string is wanted.
    if (text.empty())
        return ZDStringCreateMutable();
    unsigned int encoding;
    return StringWithText(text.c_str(), &encoding);
}

CFStringRef CFStringFromBuffer(const ZDBaseBuffer* buffer) {
    if (!buffer || buffer->GetLength() == 0)
        return ZDStringCreateMutable();
    const void* bytes = buffer->GetBytes();
    // The buffer's length is passed as a byte count, so the bytes need no terminator.
    CFStringRef string = ZDStringCreateWithBytes(bytes, buffer->GetLength(), ZD_UTF8_STRING_ENCODING);
    if (!string)
        string = ZDStringCreateWithBytes(bytes, buffer->GetLength(), ZD_ASCII_STRING_ENCODING);
    return string;
}

ZDBaseBuffer* BufferFromCFData(CFTypeRef data) {
    unsigned int length = ZDDataGetLength(data);
    if (length == 0)
        return EmptyBuffer();
    const UInt8* bytes = ZDDataGetBytePtr(data);
    // Non-empty data without a byte pointer gives nullptr, not an empty buffer.
    return bytes ? BufferWithBytes(bytes, length) : nullptr;
}

ZDBaseBuffer* BufferFromCFString(CFTypeRef string) {
    if (!ZDIsString(string) || CFStringGetLength((CFStringRef)string) == 0)
        return EmptyBuffer();
    // CFRef releases the data on every return, and reset drops the failed UTF-8 result before
    // adopting the ASCII one.
    CFRef<CFDataRef> data(ZDStringCreateDataWithEncoding(string, ZD_UTF8_STRING_ENCODING));
    if (!data)
        data.reset(ZDStringCreateDataWithEncoding(string, ZD_ASCII_STRING_ENCODING));
    const UInt8* bytes = ZDDataGetBytePtr(data);
    unsigned int length = ZDDataGetLength(data);
    // If neither encoding gave bytes, the result is nullptr rather than an empty buffer.
    if (!bytes || length == 0)
        return nullptr;
    return BufferWithBytes(bytes, length);
}

ZDBaseBuffer* BufferFromStdString(const std::string& text) {
    if (text.empty())
        return EmptyBuffer();
    unsigned int encoding;
    CFRef<CFStringRef> string(StringWithText(text.c_str(), &encoding));
    // When no string could be made, an empty mutable data is created, so the length test below
    // fails and the text's raw bytes are copied instead.
    CFRef<CFDataRef> data(string ? ZDStringCreateDataWithEncoding(string, encoding) : ZDDataCreateMutable());
    const UInt8* bytes = ZDDataGetBytePtr(data);
    unsigned int length = ZDDataGetLength(data);
    if (bytes && length > 0)
        return BufferWithBytes(bytes, length);
    // The raw bytes are copied unchanged, and the size is narrowed to unsigned int.
    return BufferWithBytes(text.data(), (unsigned int)text.size());
}
