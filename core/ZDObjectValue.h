// C values from CF numbers and from CF strings that hold numbers or truth
// values; nullptr and every other object give 0.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>

signed char ZDObjectGetCharValue(CFTypeRef object);
unsigned char ZDObjectGetUCharValue(CFTypeRef object);
short ZDObjectGetShortValue(CFTypeRef object);
unsigned short ZDObjectGetUShortValue(CFTypeRef object);
int ZDObjectGetIntValue(CFTypeRef object);
unsigned int ZDObjectGetUIntValue(CFTypeRef object);
int ZDObjectGetLongValue(CFTypeRef object);
unsigned int ZDObjectGetULongValue(CFTypeRef object);
long long ZDObjectGetLongLongValue(CFTypeRef object);
unsigned long long ZDObjectGetULongLongValue(CFTypeRef object);
float ZDObjectGetFloatValue(CFTypeRef object);
double ZDObjectGetDoubleValue(CFTypeRef object);
int ZDObjectGetBoolValue(CFTypeRef object);
int ZDObjectGetIntegerValue(CFTypeRef object);
unsigned int ZDObjectGetUIntegerValue(CFTypeRef object);

// The UTF-8 text of a CF string; empty for anything else.
// kept: no caller in this program
std::string ZDObjectGetStdString(CFTypeRef object);
// A new CF string of a C string read as UTF-8, else as ASCII; nullptr for nullptr.
CFStringRef ZDStringCreateWithUtf8OrAscii(const char* text);
