#include "core/ZDObjectValue.h"

#include "core/ZDCoreTypes.h"
#include "core/ZDNumber.h"
#include "core/ZDString.h"
#include "core/ZDTypeTest.h"

// Each C type: how a CF number is read, and how a CF string is read.
#define ZD_OBJECT_VALUE(Name, CType, stringReader) \
    CType ZDObjectGet##Name##Value(CFTypeRef object) { \
        if (ZDIsNumber(object)) \
            return ZDNumberGet##Name##Value(object); \
        if (ZDIsString(object)) \
            return (CType)stringReader(object); \
        return 0; \
    }

ZD_OBJECT_VALUE(Char, signed char, ZDStringGetIntValue)
ZD_OBJECT_VALUE(UChar, unsigned char, ZDStringGetUnsignedLongLongValue)
ZD_OBJECT_VALUE(Short, short, ZDStringGetIntValue)
ZD_OBJECT_VALUE(UShort, unsigned short, ZDStringGetUnsignedLongLongValue)
ZD_OBJECT_VALUE(Int, int, ZDStringGetIntValue)
ZD_OBJECT_VALUE(UInt, unsigned int, ZDStringGetUnsignedLongLongValue)
ZD_OBJECT_VALUE(Long, int, ZDStringGetLongLongValue)
ZD_OBJECT_VALUE(ULong, unsigned int, ZDStringGetUnsignedLongLongValue)
ZD_OBJECT_VALUE(LongLong, long long, ZDStringGetLongLongValue)
ZD_OBJECT_VALUE(ULongLong, unsigned long long, ZDStringGetUnsignedLongLongValue)
ZD_OBJECT_VALUE(Float, float, ZDStringGetFloatValue)
ZD_OBJECT_VALUE(Double, double, ZDStringGetDoubleValue)
ZD_OBJECT_VALUE(Integer, int, ZDStringGetIntegerValue)
ZD_OBJECT_VALUE(UInteger, unsigned int, ZDStringGetUnsignedLongLongValue)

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
