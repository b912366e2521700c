/*
 * Provides float point, size and rect values, the usual rect arithmetic, and conversion to and
 * from text. Rect operations treat a rect whose width or height is not positive as empty. Text
 * output truncates each float to an int and writes a short form like {1, 2} or a keyed form like
 * {x = 1; y = 2}. Parsing runs a table of Steps through a ZDScanner, trying the short form and
 * then the keyed one. The std::string variants pass through CFString, and the three short format
 * strings are built once and shared through atomic slots.
 */
#include "core/ZDGeometry.h"

#include <climits>
#include <cmath>

#include "core/CFRef.h"
#include "core/ZDCoreTypes.h"
#include "core/ZDScanner.h"
#include "core/ZDString.h"

namespace {

// Truncation toward zero; NaN and values beyond int give 0 and the int limits
// instead of undefined behaviour.
int Truncate(float value) {
    if (std::isnan(value))
        return 0;
    // 2147483648.0f is exactly 2^31 and INT_MAX rounds to that float, so >= catches every value
    // that would overflow. 3e9f gives INT_MAX; -2.7f gives -2.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}

// The short-form formats, made once and kept for the life of the process.
CFStringRef ShortFormat(CFStringRef* slot, const char* text) {
    // The acquire load pairs with the exchange below, so a thread that sees the pointer also sees
    // the finished string.
    CFStringRef format = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (format)
        return format;
    CFRef<CFStringRef> made(ZDStringCreateWithCString(text, ZD_ASCII_STRING_ENCODING));
    CFStringRef expected = nullptr;
    // Another thread made it first: its format is kept, this one released.
    if (!__atomic_compare_exchange_n(slot, &expected, made.get(), false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return expected;
    return made.release();
}

// Filled on first use by ShortFormat and not released in this file; point and size use the same
// text but keep separate slots.
CFStringRef g_pointFormat = nullptr;
CFStringRef g_sizeFormat = nullptr;
CFStringRef g_rectFormat = nullptr;

// The system-code-page text of a string it takes over (a Create result).
std::string ToStdString(CFRef<CFStringRef> text) { return ZDStringToAnsiStdString(text); }

// One step of a parse: a fixed text, or an int into `value` (text nullptr).
struct Step {
    // Literal text to match, or nullptr when the step reads an int.
    const char* text;
    // Destination of the int when text is nullptr.
    int* value;
};

bool Parse(ZDScanner* scanner, const Step* steps, size_t count) {
    // Rewinds to the start so the keyed attempt begins afresh after a short-form attempt fails
    // partway.
    scanner->SetScanLocation(0);
    for (size_t i = 0; i < count; i++) {
        if (steps[i].text) {
            // Each literal becomes a temporary CFString for ScanString; if it cannot be made, the
            // parse fails.
            CFRef<CFStringRef> text(
                CFStringCreateWithCString(kCFAllocatorDefault, steps[i].text, kCFStringEncodingASCII));
            int ok = text ? scanner->ScanString(text, nullptr) : 0;
            if (!ok)
                return false;
        } else if (!scanner->ScanInt(steps[i].value)) {
            return false;
        }
    }
    // Text after the last step is not checked, so trailing characters do not fail the parse. Ints
    // read before a failing step stay in their variables, but callers drop them when both forms
    // fail.
    return true;
}

// Tries the short form, then the keyed form; false when neither matches.
template <size_t N, size_t M>
bool ParseEither(CFStringRef text, const Step (&shortForm)[N], const Step (&keyedForm)[M]) {
    // Null or empty text fails before a scanner is made.
    if (!text || ZDStringGetLength(text) == 0)
        return false;
    ZDScanner* scanner = ZDScannerCreate(text);
    if (!scanner)
        return false;
    // The keyed form runs only when the short form fails.
    bool ok = Parse(scanner, shortForm, N) || Parse(scanner, keyedForm, M);
    delete scanner;
    return ok;
}

CFStringRef CreateFromStd(const std::string& text) {
    // UTF-8 first; if that conversion gives nullptr, ASCII is tried.
    CFStringRef string = ZDStringCreateWithCString(text.c_str(), ZD_UTF8_STRING_ENCODING);
    if (!string)
        string = ZDStringCreateWithCString(text.c_str(), ZD_ASCII_STRING_ENCODING);
    return string;
}

template <typename R, R (*FromString)(CFStringRef)>
R FromStd(const std::string& text) {
    // If no string can be made, nullptr reaches FromString, whose null check gives the zero value.
    CFRef<CFStringRef> string(CreateFromStd(text));
    return FromString(string);
}

}  // namespace

ZDPoint ZDPointMake(float x, float y) { return ZDPoint{x, y}; }

ZDSize ZDSizeMake(float width, float height) { return ZDSize{width, height}; }

ZDRect ZDRectMake(float x, float y, float width, float height) { return ZDRect{{x, y}, {width, height}}; }

float ZDRectGetMinX(ZDRect rect) { return rect.origin.x; }
float ZDRectGetMinY(ZDRect rect) { return rect.origin.y; }
float ZDRectGetMaxX(ZDRect rect) { return rect.origin.x + rect.size.width; }
float ZDRectGetMaxY(ZDRect rect) { return rect.origin.y + rect.size.height; }
float ZDRectGetWidth(ZDRect rect) { return rect.size.width; }
float ZDRectGetHeight(ZDRect rect) { return rect.size.height; }

// Empty unless both sides are positive; NaN compares false, so a NaN side counts as empty. Width 5
// and height 0 gives 1.
int ZDRectIsEmpty(ZDRect rect) { return (rect.size.width > 0 && rect.size.height > 0) ? 0 : 1; }

ZDRect ZDRectOffset(ZDRect rect, float dx, float dy) {
    return ZDRectMake(rect.origin.x + dx, rect.origin.y + dy, rect.size.width, rect.size.height);
}

ZDRect ZDRectInset(ZDRect rect, float dx, float dy) {
    // Positive dx and dy shrink the rect on both sides: {0, 0, 10, 10} inset by 2 and 3 gives {2,
    // 3, 6, 4}; negative values grow it.
    return ZDRectMake(rect.origin.x + dx, rect.origin.y + dy, rect.size.width - 2 * dx, rect.size.height - 2 * dy);
}

ZDRect ZDRectIntegral(ZDRect rect) {
    // An empty rect becomes the zero rect.
    if (ZDRectIsEmpty(rect))
        return ZDRectMake(0, 0, 0, 0);
    // Floors the origin and ceils the far edges, so the result covers the original: {0.5, 1.2, 2,
    // 3} gives x 0, y 1, width ceil(2.5) - 0 = 3, height ceil(4.2) - 1 = 4.
    float x = ZDFloatFloor(rect.origin.x);
    float y = ZDFloatFloor(rect.origin.y);
    return ZDRectMake(x, y, ZDFloatCeil(ZDRectGetMaxX(rect)) - x, ZDFloatCeil(ZDRectGetMaxY(rect)) - y);
}

ZDRect ZDRectUnion(ZDRect a, ZDRect b) {
    bool aEmpty = ZDRectIsEmpty(a), bEmpty = ZDRectIsEmpty(b);
    // Empty rects take no part: one empty side returns the other unchanged, and two give the zero
    // rect.
    if (aEmpty && bEmpty)
        return ZDRectMake(0, 0, 0, 0);
    if (aEmpty)
        return b;
    if (bEmpty)
        return a;
    float x = fminf(ZDRectGetMinX(a), ZDRectGetMinX(b));
    float y = fminf(ZDRectGetMinY(a), ZDRectGetMinY(b));
    float maxX = fmaxf(ZDRectGetMaxX(a), ZDRectGetMaxX(b));
    float maxY = fmaxf(ZDRectGetMaxY(a), ZDRectGetMaxY(b));
    return ZDRectMake(x, y, maxX - x, maxY - y);
}

int ZDRectIntersectsRect(ZDRect a, ZDRect b) {
    // Strict comparisons, so rects that only touch do not intersect: {0, 0, 10, 10} and {10, 0, 5,
    // 5} give 0.
    return (ZDRectGetMinX(b) < ZDRectGetMaxX(a) && ZDRectGetMinX(a) < ZDRectGetMaxX(b) &&
            ZDRectGetMinY(b) < ZDRectGetMaxY(a) && ZDRectGetMinY(a) < ZDRectGetMaxY(b))
               ? 1
               : 0;
}

ZDRect ZDRectIntersection(ZDRect a, ZDRect b) {
    // Rects that do not intersect give the zero rect.
    if (!ZDRectIntersectsRect(a, b))
        return ZDRectMake(0, 0, 0, 0);
    float x = fmaxf(ZDRectGetMinX(a), ZDRectGetMinX(b));
    float y = fmaxf(ZDRectGetMinY(a), ZDRectGetMinY(b));
    float maxX = fminf(ZDRectGetMaxX(a), ZDRectGetMaxX(b));
    float maxY = fminf(ZDRectGetMaxY(a), ZDRectGetMaxY(b));
    return ZDRectMake(x, y, maxX - x, maxY - y);
}

int ZDRectContainsRect(ZDRect a, ZDRect b) {
    // An empty b is never contained; edges are inclusive, so a non-empty rect contains itself.
    if (ZDRectIsEmpty(b))
        return 0;
    return (ZDRectGetMinX(b) >= ZDRectGetMinX(a) && ZDRectGetMinY(b) >= ZDRectGetMinY(a) &&
            ZDRectGetMaxX(b) <= ZDRectGetMaxX(a) && ZDRectGetMaxY(b) <= ZDRectGetMaxY(a))
               ? 1
               : 0;
}

int ZDMouseInRect(ZDPoint point, ZDRect rect, int flipped) {
    // X is half-open, min included and max excluded. Y follows the same rule when flipped;
    // otherwise min is excluded and max included. For y from 0 to 10, a point at y 0 is inside
    // only when flipped, and one at y 10 only when not.
    bool inX = ZDRectGetMinX(rect) <= point.x && point.x < ZDRectGetMaxX(rect);
    bool inY = flipped ? (ZDRectGetMinY(rect) <= point.y && point.y < ZDRectGetMaxY(rect))
                       : (ZDRectGetMinY(rect) < point.y && point.y <= ZDRectGetMaxY(rect));
    return (inX && inY) ? 1 : 0;
}

// Uses the flipped rule on both axes.
int ZDPointInRect(ZDPoint point, ZDRect rect) { return ZDMouseInRect(point, rect, 1); }

int ZDRectEqualToRect(ZDRect a, ZDRect b) {
    // Exact float comparison with no tolerance.
    return (ZDPointEqualToPoint(a.origin, b.origin) && ZDSizeEqualToSize(a.size, b.size)) ? 1 : 0;
}

int ZDPointEqualToPoint(ZDPoint a, ZDPoint b) { return (a.x == b.x && a.y == b.y) ? 1 : 0; }

int ZDSizeEqualToSize(ZDSize a, ZDSize b) { return (a.width == b.width && a.height == b.height) ? 1 : 0; }

// Computes in double and narrows back to float.
float ZDFloatFloor(float value) { return float(floor(value)); }
float ZDFloatCeil(float value) { return float(ceil(value)); }
// Aliases for the floor and ceil above.
float ZDFloorf(float value) { return ZDFloatFloor(value); }
float ZDCeilf(float value) { return ZDFloatCeil(value); }

CFStringRef ZDStringFromPoint(ZDPoint point) {
    // Each coordinate is truncated toward zero: (1.9, -1.9) gives {1, -1}. The result is a new
    // string the caller releases.
    return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, ShortFormat(&g_pointFormat, "{%d, %d}"),
                                    Truncate(point.x), Truncate(point.y));
}

CFStringRef ZDStringFromSize(ZDSize size) {
    return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, ShortFormat(&g_sizeFormat, "{%d, %d}"),
                                    Truncate(size.width), Truncate(size.height));
}

CFStringRef ZDStringFromRect(ZDRect rect) {
    return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, ShortFormat(&g_rectFormat, "{{%d, %d}, {%d, %d}}"),
                                    Truncate(rect.origin.x), Truncate(rect.origin.y), Truncate(rect.size.width),
                                    Truncate(rect.size.height));
}

CFStringRef ZDKeyedStringFromPoint(ZDPoint point) {
    // Keyed forms use CFSTR constants, so they need no cached format.
    return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("{x = %d; y = %d}"), Truncate(point.x),
                                    Truncate(point.y));
}

CFStringRef ZDKeyedStringFromSize(ZDSize size) {
    return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("{width = %d; height = %d}"),
                                    Truncate(size.width), Truncate(size.height));
}

CFStringRef ZDKeyedStringFromRect(ZDRect rect) {
    return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("{x = %d; y = %d; width = %d; height = %d}"),
                                    Truncate(rect.origin.x), Truncate(rect.origin.y), Truncate(rect.size.width),
                                    Truncate(rect.size.height));
}

// CFRef takes the new string and releases it after ToStdString converts it.
std::string ZDStdStringFromPoint(ZDPoint point) { return ToStdString(CFRef<CFStringRef>(ZDStringFromPoint(point))); }
std::string ZDStdStringFromSize(ZDSize size) { return ToStdString(CFRef<CFStringRef>(ZDStringFromSize(size))); }
std::string ZDStdStringFromRect(ZDRect rect) { return ToStdString(CFRef<CFStringRef>(ZDStringFromRect(rect))); }
std::string ZDStdStringFromKeyedPoint(ZDPoint point) {
    return ToStdString(CFRef<CFStringRef>(ZDKeyedStringFromPoint(point)));
}
std::string ZDStdStringFromKeyedSize(ZDSize size) {
    return ToStdString(CFRef<CFStringRef>(ZDKeyedStringFromSize(size)));
}
std::string ZDStdStringFromKeyedRect(ZDRect rect) {
    return ToStdString(CFRef<CFStringRef>(ZDKeyedStringFromRect(rect)));
}

ZDPoint ZDPointFromString(CFStringRef text) {
    // Tries the short steps { int , int } and then the keyed steps { x = int ; y = int }; when
    // both fail, the point is (0, 0). Values are read as ints, so coordinates come back whole.
    int x = 0, y = 0;
    const Step shortForm[] = {{"{", nullptr}, {nullptr, &x}, {",", nullptr}, {nullptr, &y}, {"}", nullptr}};
    const Step keyedForm[] = {{"{", nullptr}, {"x", nullptr}, {"=", nullptr}, {nullptr, &x}, {";", nullptr},
                              {"y", nullptr}, {"=", nullptr}, {nullptr, &y},  {"}", nullptr}};
    if (!ParseEither(text, shortForm, keyedForm))
        return ZDPointMake(0, 0);
    return ZDPointMake(float(x), float(y));
}

ZDSize ZDSizeFromString(CFStringRef text) {
    // Same scheme with width and height keys; failure gives the zero size.
    int width = 0, height = 0;
    const Step shortForm[] = {{"{", nullptr}, {nullptr, &width}, {",", nullptr}, {nullptr, &height}, {"}", nullptr}};
    const Step keyedForm[] = {{"{", nullptr},    {"width", nullptr}, {"=", nullptr},
                              {nullptr, &width}, {";", nullptr},     {"height", nullptr},
                              {"=", nullptr},    {nullptr, &height}, {"}", nullptr}};
    if (!ParseEither(text, shortForm, keyedForm))
        return ZDSizeMake(0, 0);
    return ZDSizeMake(float(width), float(height));
}

ZDRect ZDRectFromString(CFStringRef text) {
    // The short form nests two pairs, { { x , y } , { width , height } }, the layout
    // ZDStringFromRect writes; the keyed form lists four keys separated by semicolons.
    int x = 0, y = 0, width = 0, height = 0;
    const Step shortForm[] = {{"{", nullptr},     {"{", nullptr}, {nullptr, &x},  {",", nullptr},    {nullptr, &y},
                              {"}", nullptr},     {",", nullptr}, {"{", nullptr}, {nullptr, &width}, {",", nullptr},
                              {nullptr, &height}, {"}", nullptr}, {"}", nullptr}};
    const Step keyedForm[] = {
        {"{", nullptr}, {"x", nullptr},      {"=", nullptr}, {nullptr, &x},      {";", nullptr}, {"y", nullptr},
        {"=", nullptr}, {nullptr, &y},       {";", nullptr}, {"width", nullptr}, {"=", nullptr}, {nullptr, &width},
        {";", nullptr}, {"height", nullptr}, {"=", nullptr}, {nullptr, &height}, {"}", nullptr}};
    if (!ParseEither(text, shortForm, keyedForm))
        return ZDRectMake(0, 0, 0, 0);
    return ZDRectMake(float(x), float(y), float(width), float(height));
}

// Converts the std::string to a CFString and parses it as above.
ZDPoint ZDPointFromStdString(const std::string& text) { return FromStd<ZDPoint, ZDPointFromString>(text); }
ZDSize ZDSizeFromStdString(const std::string& text) { return FromStd<ZDSize, ZDSizeFromString>(text); }
ZDRect ZDRectFromStdString(const std::string& text) { return FromStd<ZDRect, ZDRectFromString>(text); }
