// Point, size and rectangle records of 32-bit floats, their operations and
// their texts: short "{%d, %d}" / "{{%d, %d}, {%d, %d}}" and keyed
// "{width = %d; height = %d}" forms, every value truncated toward zero.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>

struct ZDPoint {
    float x;
    float y;
};

struct ZDSize {
    float width;
    float height;
};

struct ZDRect {
    ZDPoint origin;
    ZDSize size;
};

ZDPoint ZDPointMake(float x, float y);
ZDSize ZDSizeMake(float width, float height);
ZDRect ZDRectMake(float x, float y, float width, float height);

float ZDRectGetMinX(ZDRect rect);
float ZDRectGetMinY(ZDRect rect);
float ZDRectGetMaxX(ZDRect rect);
float ZDRectGetMaxY(ZDRect rect);
// kept: no caller in this program
float ZDRectGetWidth(ZDRect rect);
// kept: no caller in this program
float ZDRectGetHeight(ZDRect rect);
// 1 unless width > 0 and height > 0.
int ZDRectIsEmpty(ZDRect rect);
// kept: no caller in this program
ZDRect ZDRectOffset(ZDRect rect, float dx, float dy);
// kept: no caller in this program
ZDRect ZDRectInset(ZDRect rect, float dx, float dy);
// kept: no caller in this program
ZDRect ZDRectIntegral(ZDRect rect);
// kept: no caller in this program
ZDRect ZDRectUnion(ZDRect a, ZDRect b);
// kept: no caller in this program
ZDRect ZDRectIntersection(ZDRect a, ZDRect b);
int ZDRectIntersectsRect(ZDRect a, ZDRect b);
// kept: no caller in this program
int ZDRectContainsRect(ZDRect a, ZDRect b);
// flipped 1: y counts down from min Y (min Y <= y < max Y); 0: min Y < y <= max Y.
int ZDMouseInRect(ZDPoint point, ZDRect rect, int flipped);
// kept: no caller in this program
int ZDPointInRect(ZDPoint point, ZDRect rect);
// kept: no caller in this program
int ZDRectEqualToRect(ZDRect a, ZDRect b);
int ZDPointEqualToPoint(ZDPoint a, ZDPoint b);
int ZDSizeEqualToSize(ZDSize a, ZDSize b);
float ZDFloatFloor(float value);
float ZDFloatCeil(float value);
// kept: no caller in this program
float ZDFloorf(float value);
// kept: no caller in this program
float ZDCeilf(float value);

// Texts as new CF strings (owned by the caller).
CFStringRef ZDStringFromPoint(ZDPoint point);
CFStringRef ZDStringFromSize(ZDSize size);
CFStringRef ZDStringFromRect(ZDRect rect);
CFStringRef ZDKeyedStringFromPoint(ZDPoint point);
CFStringRef ZDKeyedStringFromSize(ZDSize size);
CFStringRef ZDKeyedStringFromRect(ZDRect rect);

// Texts as system-code-page strings.
// kept: no caller in this program
std::string ZDStdStringFromPoint(ZDPoint point);
std::string ZDStdStringFromSize(ZDSize size);
// kept: no caller in this program
std::string ZDStdStringFromRect(ZDRect rect);
// kept: no caller in this program
std::string ZDStdStringFromKeyedPoint(ZDPoint point);
// kept: no caller in this program
std::string ZDStdStringFromKeyedSize(ZDSize size);
// kept: no caller in this program
std::string ZDStdStringFromKeyedRect(ZDRect rect);

// Parsers of the short and the keyed forms; all fields 0 when neither matches.
ZDPoint ZDPointFromString(CFStringRef text);
ZDSize ZDSizeFromString(CFStringRef text);
ZDRect ZDRectFromString(CFStringRef text);
// kept: no caller in this program
ZDPoint ZDPointFromStdString(const std::string& text);
ZDSize ZDSizeFromStdString(const std::string& text);
// kept: no caller in this program
ZDRect ZDRectFromStdString(const std::string& text);
