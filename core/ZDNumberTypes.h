// The C types the typed number functions come in (ZDNumber, ZDObjectValue,
// ZDArrayHelp), one row each: the name the functions carry, the C type, the
// CF number type it is stored as, and the ZDString reader that reads it from
// a CF string. ZD_NUMBER_TYPES(ROW) expands ROW(Name, CType, cfType,
// stringReader) for every row. Booleans are no row: each family treats them
// on its own.
#pragma once

#define ZD_NUMBER_TYPES(ROW) \
    ROW(Char, signed char, kCFNumberCharType, ZDStringGetIntValue) \
    ROW(UChar, unsigned char, kCFNumberCharType, ZDStringGetUnsignedLongLongValue) \
    ROW(Short, short, kCFNumberShortType, ZDStringGetIntValue) \
    ROW(UShort, unsigned short, kCFNumberShortType, ZDStringGetUnsignedLongLongValue) \
    ROW(Int, int, kCFNumberIntType, ZDStringGetIntValue) \
    ROW(UInt, unsigned int, kCFNumberIntType, ZDStringGetUnsignedLongLongValue) \
    ROW(Long, int, kCFNumberLongType, ZDStringGetLongLongValue) \
    ROW(ULong, unsigned int, kCFNumberLongType, ZDStringGetUnsignedLongLongValue) \
    ROW(LongLong, long long, kCFNumberLongLongType, ZDStringGetLongLongValue) \
    ROW(ULongLong, unsigned long long, kCFNumberLongLongType, ZDStringGetUnsignedLongLongValue) \
    ROW(Float, float, kCFNumberFloatType, ZDStringGetFloatValue) \
    ROW(Double, double, kCFNumberDoubleType, ZDStringGetDoubleValue) \
    ROW(Integer, int, kCFNumberNSIntegerType, ZDStringGetIntegerValue) \
    ROW(UInteger, unsigned int, kCFNumberNSIntegerType, ZDStringGetUnsignedLongLongValue)
