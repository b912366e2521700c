/*
 * Tests the geometry helpers' text forms and their rectangle arithmetic. Sizes, points and
 * rectangles print in a short brace form or a keyed form, through std::string or CFString
 * variants. The parsers read both forms back and return zeros for near misses. The rectangle tests
 * cover bounds, emptiness, offset, inset, integral rounding, union, intersection, containment, and
 * hit testing in flipped and unflipped coordinates.
 */
#include "core/ZDGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/ZDString.h"

namespace {

// Releases the CFString handed back by the ZDStringFrom functions once it is converted; a null
// string is converted but not released.
std::string Text(CFStringRef string) {
    std::string text = ZDStringToStdString(string);
    if (string)
        CFRelease(string);
    return text;
}

void ExpectRect(ZDRect r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

TEST(ZDGeometryText, ShortAndKeyedForms) {
    // Components print as integers truncated toward zero: 1080.9 becomes 1080, -3.7 becomes -3,
    // and -0.5 becomes 0 with no sign.
    EXPECT_EQ(ZDStdStringFromSize(ZDSizeMake(1920.0f, 1080.9f)), "{1920, 1080}");
    EXPECT_EQ(ZDStdStringFromSize(ZDSizeMake(-0.5f, 2.5f)), "{0, 2}");
    EXPECT_EQ(ZDStdStringFromSize(ZDSizeMake(-3.7f, 0)), "{-3, 0}");
    EXPECT_EQ(ZDStdStringFromPoint(ZDPointMake(5, -6)), "{5, -6}");
    EXPECT_EQ(ZDStdStringFromRect(ZDRectMake(1, 2, 3.9f, 4)), "{{1, 2}, {3, 4}}");
    EXPECT_EQ(ZDStdStringFromKeyedSize(ZDSizeMake(1280, 720)), "{width = 1280; height = 720}");
    EXPECT_EQ(ZDStdStringFromKeyedPoint(ZDPointMake(1, 2)), "{x = 1; y = 2}");
    EXPECT_EQ(ZDStdStringFromKeyedRect(ZDRectMake(1, 2, 3, 4)), "{x = 1; y = 2; width = 3; height = 4}");
    EXPECT_EQ(Text(ZDStringFromSize(ZDSizeMake(640, 480))), "{640, 480}");
    EXPECT_EQ(Text(ZDStringFromRect(ZDRectMake(0, 0, 1, 1))), "{{0, 0}, {1, 1}}");
    EXPECT_EQ(Text(ZDKeyedStringFromSize(ZDSizeMake(7, 8))), "{width = 7; height = 8}");
    // Values beyond int, and NaN, print as the limits and 0.
    EXPECT_EQ(ZDStdStringFromSize(ZDSizeMake(1e20f, NAN)), "{2147483647, 0}");
}

TEST(ZDGeometryText, SizeParser) {
    // Spaces around numbers and before the opening brace are allowed, and so is text after the
    // closing brace; a fraction, a missing brace or separator, a tab after the brace, or a
    // capitalised key yields 0, 0, while the keyed form needs no spaces around = or ;.
    struct Case {
        const char* text;
        float width;
        float height;
    } cases[] = {
        {"{1280, 720}", 1280, 720},
        {"{width = 1280; height = 720}", 1280, 720},
        {"{ 1280 , 720}", 1280, 720},
        {"  {1280,720}", 1280, 720},
        {"{-4, 5}", -4, 5},
        {"{1280, 720} and more words", 1280, 720},
        {"{1280.5, 720}", 0, 0},
        {"1280x720", 0, 0},
        {"", 0, 0},
        {"{\t1280, 720}", 0, 0},
        {"{1280, 720", 0, 0},
        {"{Width = 1280; height = 720}", 0, 0},
        {"{width=1280;height=720}", 1280, 720},
    };
    for (const Case& c : cases) {
        ZDSize size = ZDSizeFromStdString(c.text);
        EXPECT_FLOAT_EQ(size.width, c.width) << c.text;
        EXPECT_FLOAT_EQ(size.height, c.height) << c.text;
    }
    // A null CFString parses to a zero size.
    ZDSize none = ZDSizeFromString(nullptr);
    EXPECT_EQ(none.width, 0);
    // What is printed parses back.
    ZDSize back = ZDSizeFromStdString(ZDStdStringFromSize(ZDSizeMake(1334, 750)));
    EXPECT_TRUE(ZDSizeEqualToSize(back, ZDSizeMake(1334, 750)));
}

TEST(ZDGeometryText, PointAndRectParsers) {
    ZDPoint p = ZDPointFromStdString("{3, -4}");
    EXPECT_TRUE(ZDPointEqualToPoint(p, ZDPointMake(3, -4)));
    p = ZDPointFromStdString("{x = 7; y = 8}");
    EXPECT_TRUE(ZDPointEqualToPoint(p, ZDPointMake(7, 8)));
    // Semicolons without keys do not form a valid point, so the result is zero.
    p = ZDPointFromStdString("{7; 8}");
    EXPECT_TRUE(ZDPointEqualToPoint(p, ZDPointMake(0, 0)));

    // A rect needs two nested pairs separated by a comma and closed by the outer brace; a flat
    // list of four numbers is refused.
    struct Case {
        const char* text;
        float x, y, w, h;
    } cases[] = {
        {"{{1, 2}, {3, 4}}", 1, 2, 3, 4},          {"{x = 1; y = 2; width = 3; height = 4}", 1, 2, 3, 4},
        {"{ { 1 , 2 } , { 3 , 4 } }", 1, 2, 3, 4}, {"{{1, 2}, {3, 4}", 0, 0, 0, 0},
        {"{{1, 2} {3, 4}}", 0, 0, 0, 0},           {"{1, 2, 3, 4}", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Tags any failure reported inside ExpectRect with the text being parsed.
        SCOPED_TRACE(c.text);
        ExpectRect(ZDRectFromStdString(c.text), c.x, c.y, c.w, c.h);
    }
}

TEST(ZDGeometryRects, Operations) {
    ZDRect r = ZDRectMake(1, 2, 3, 4);
    EXPECT_FLOAT_EQ(ZDRectGetMaxX(r), 4);
    EXPECT_FLOAT_EQ(ZDRectGetMaxY(r), 6);
    EXPECT_EQ(ZDRectIsEmpty(r), 0);
    // A zero width or a NaN width counts as empty.
    EXPECT_EQ(ZDRectIsEmpty(ZDRectMake(0, 0, 0, 5)), 1);
    EXPECT_EQ(ZDRectIsEmpty(ZDRectMake(0, 0, NAN, 5)), 1);
    ExpectRect(ZDRectOffset(r, 1, -1), 2, 1, 3, 4);
    // Inset moves each edge inward: x 1+1, y 2+1, width 3-2, height 4-2.
    ExpectRect(ZDRectInset(r, 1, 1), 2, 3, 1, 2);
    // Integral floors the origin and ceils the far edges: max x 2.5 becomes 3 and max y 3.2
    // becomes 4, giving 0, 1, 3, 3.
    ExpectRect(ZDRectIntegral(ZDRectMake(0.5f, 1.2f, 2.0f, 2.0f)), 0, 1, 3, 3);
    // An empty rect rounds to the zero rect, not to its floored origin.
    ExpectRect(ZDRectIntegral(ZDRectMake(1, 1, 0, 2)), 0, 0, 0, 0);

    // Union ignores empty rects, and two empty ones give the zero rect.
    ExpectRect(ZDRectUnion(ZDRectMake(0, 0, 0, 0), r), 1, 2, 3, 4);
    ExpectRect(ZDRectUnion(r, ZDRectMake(0, 0, 0, 0)), 1, 2, 3, 4);
    ExpectRect(ZDRectUnion(ZDRectMake(0, 0, 0, 0), ZDRectMake(5, 5, -1, 1)), 0, 0, 0, 0);
    // The minimum x is -1 and the minimum y is 2; the maximum x is 4 and the maximum y is 5+3=8,
    // so the width is 5 and the height is 6.
    ExpectRect(ZDRectUnion(r, ZDRectMake(-1, 5, 1, 3)), -1, 2, 5, 6);

    // Rectangles that only touch along an edge do not intersect.
    ZDRect left = ZDRectMake(0, 0, 2, 2), right = ZDRectMake(2, 0, 2, 2);
    ExpectRect(ZDRectIntersection(left, right), 0, 0, 0, 0);
    EXPECT_EQ(ZDRectIntersectsRect(left, right), 0);
    // The overlap of (0,0)-(2,2) and (1,1)-(6,6) is the unit square at 1, 1.
    ExpectRect(ZDRectIntersection(left, ZDRectMake(1, 1, 5, 5)), 1, 1, 1, 1);
    EXPECT_EQ(ZDRectIntersectsRect(left, ZDRectMake(1, 1, 5, 5)), 1);

    EXPECT_EQ(ZDRectContainsRect(r, ZDRectMake(1, 2, 3, 4)), 1);
    // Half a unit wider is not contained, and neither is a zero-size rect lying inside r.
    EXPECT_EQ(ZDRectContainsRect(r, ZDRectMake(1, 2, 3.5f, 4)), 0);
    EXPECT_EQ(ZDRectContainsRect(r, ZDRectMake(2, 3, 0, 0)), 0);
    EXPECT_EQ(ZDRectEqualToRect(r, ZDRectMake(1, 2, 3, 4)), 1);
    EXPECT_EQ(ZDRectEqualToRect(r, ZDRectMake(1, 2, 3, 5)), 0);
}

TEST(ZDGeometryRects, PointsInRects) {
    // r spans x 0 to 5 and y 10 to 15.
    ZDRect r = ZDRectMake(0, 10, 5, 5);
    // With flipped 1 the edge y 10 is inside and y 15 is outside; unflipped it is the reverse, and
    // in both cases x 0 is inside while x 5 is outside.
    struct Case {
        ZDPoint point;
        int flipped;
        int inside;
    } cases[] = {
        {{1, 10}, 1, 1}, {{1, 10}, 0, 0}, {{1, 15}, 1, 0},  {{1, 15}, 0, 1},
        {{0, 12}, 1, 1}, {{5, 12}, 1, 0}, {{-1, 12}, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZDMouseInRect(c.point, r, c.flipped), c.inside) << c.point.x << "," << c.point.y << " " << c.flipped;
    EXPECT_EQ(ZDPointInRect(ZDPointMake(1, 10), r), 1);
    // Floor and ceil round toward negative and positive infinity for negative values too.
    EXPECT_FLOAT_EQ(ZDFloatFloor(-1.5f), -2);
    EXPECT_FLOAT_EQ(ZDFloatCeil(-1.5f), -1);
    EXPECT_FLOAT_EQ(ZDFloorf(2.5f), 2);
    EXPECT_FLOAT_EQ(ZDCeilf(2.1f), 3);
}

}  // namespace
