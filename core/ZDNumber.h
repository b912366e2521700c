// CF numbers from C values and back, one function per C type.
// The creators use the default allocator; results are owned by the caller.
// The getters give 0 for nullptr and for objects that are no CF number.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

// kept: no caller in this program
CFTypeID ZDNumberGetTypeID();

CFNumberRef ZDNumberCreateChar(signed char value);
CFNumberRef ZDNumberCreateUChar(unsigned char value);
CFNumberRef ZDNumberCreateShort(short value);
CFNumberRef ZDNumberCreateUShort(unsigned short value);
CFNumberRef ZDNumberCreateInt(int value);
CFNumberRef ZDNumberCreateUInt(unsigned int value);
CFNumberRef ZDNumberCreateLong(int value);
CFNumberRef ZDNumberCreateULong(unsigned int value);
CFNumberRef ZDNumberCreateLongLong(long long value);
CFNumberRef ZDNumberCreateULongLong(unsigned long long value);
CFNumberRef ZDNumberCreateFloat(float value);
CFNumberRef ZDNumberCreateDouble(double value);
CFNumberRef ZDNumberCreateBool(int value);  // stored in type 9 exactly as passed
CFNumberRef ZDNumberCreateInteger(int value);
CFNumberRef ZDNumberCreateUInteger(unsigned int value);

signed char ZDNumberGetCharValue(CFTypeRef number);
unsigned char ZDNumberGetUCharValue(CFTypeRef number);
short ZDNumberGetShortValue(CFTypeRef number);
unsigned short ZDNumberGetUShortValue(CFTypeRef number);
int ZDNumberGetIntValue(CFTypeRef number);
unsigned int ZDNumberGetUIntValue(CFTypeRef number);
int ZDNumberGetLongValue(CFTypeRef number);
unsigned int ZDNumberGetULongValue(CFTypeRef number);
long long ZDNumberGetLongLongValue(CFTypeRef number);
unsigned long long ZDNumberGetULongLongValue(CFTypeRef number);
float ZDNumberGetFloatValue(CFTypeRef number);
double ZDNumberGetDoubleValue(CFTypeRef number);
// kCFBooleanTrue 1 and kCFBooleanFalse 0 by identity; a number: its int value != 0.
int ZDNumberGetBoolValue(CFTypeRef object);
int ZDNumberGetIntegerValue(CFTypeRef number);
unsigned int ZDNumberGetUIntegerValue(CFTypeRef number);

// The value in the number's own type into *value; 1, or 0 on a bad argument.
// kept: no caller in this program
int ZDNumberGetValue(CFTypeRef number, void* value);
// "c", "s", "i", "q", "f", "d", or "?" for anything else.
// kept: no caller in this program
const char* ZDNumberGetObjCType(CFTypeRef number);
// New CF strings of the value ("%i", "%.3f", "%.8lf", ...); empty when it cannot be read.
CFStringRef ZDNumberCreateStringValue(CFTypeRef number);
// kept: no caller in this program
CFStringRef ZDNumberCopyStringValue(CFTypeRef number);
// -1, 0 or 1.
CFComparisonResult ZDNumberCompare(CFTypeRef number, CFTypeRef other);
// kept: no caller in this program
int ZDNumberIsEqual(CFTypeRef number, CFTypeRef other);
// kept: no caller in this program
CFStringRef ZDNumberCopyDescription(CFTypeRef number);
