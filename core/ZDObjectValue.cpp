/*
 * Generates one getter per ZD_NUMBER_TYPES row that reads a CF number through the ZDNumber getter
 * and a CF string through the row's reader, then casts the result to the row's C type. Truth
 * values and UTF-8 text have their own readers, and a C string becomes a CF string by trying UTF-8
 * first and then ASCII.
 */
#include "core/ZDObjectValue.h"

#include "core/ZDCoreTypes.h"
#include "core/ZDNumber.h"
#include "core/ZDNumberTypes.h"
#include "core/ZDString.h"
#include "core/ZDTypeTest.h"

// Each C type: a CF number is read as that type, a CF string by the type's reader.
#define ZD_OBJECT_VALUE(Name, CType, cfType, stringReader) \
    CType ZDObjectGet##Name##Value(CFTypeRef object) { \
        if (ZDIsNumber(object)) \
            return ZDNumberGet##Name##Value(object); \
        if (ZDIsString(object)) \
            return (CType)stringReader(object); \
        return 0; \
    }

// The cast converts a reader result outside the C type's range by the usual C rules.
ZD_NUMBER_TYPES(ZD_OBJECT_VALUE)

#undef ZD_OBJECT_VALUE

int ZDObjectGetBoolValue(CFTypeRef object) {
    if (ZDIsNumber(object))
        return ZDNumberGetBoolValue(object);
    if (ZDIsString(object))
        return ZDStringGetBoolValue(object) ? 1 : 0;
    return 0;
}

std::string ZDObjectGetStdString(CFTypeRef object) {
    if (!ZDIsString(object))
        return std::string();
    return ZDStringToStdString(object);
}

CFStringRef ZDStringCreateWithUtf8OrAscii(const char* text) {
    if (!text)
        return nullptr;
    CFStringRef string = ZDStringCreateWithCString(text, ZD_UTF8_STRING_ENCODING);
    if (!string)
        string = ZDStringCreateWithCString(text, ZD_ASCII_STRING_ENCODING);
    return string;
}
