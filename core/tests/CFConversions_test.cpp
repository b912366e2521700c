/*
 * Tests the conversions between std::string, CF strings, CF data and ZDBaseBuffer. Null and
 * wrong-type inputs give empty results, UTF-8 text round-trips, and bytes that are not UTF-8 make
 * no CF string while buffers carry them unchanged. Created CF objects are held in CFRef and
 * buffers in unique_ptr, so each test releases what it made.
 */
#include "core/CFConversions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/CFRef.h"
#include "core/ZDBaseBuffer.h"
#include "core/tests/CFTestHelp.h"

namespace {

using Buffer = std::unique_ptr<ZDBaseBuffer>;

std::string BytesOf(const ZDBaseBuffer* buffer) {
    // A missing buffer gives "<null>", so a null result fails the comparison instead of being
    // dereferenced.
    if (!buffer)
        return "<null>";
    return std::string((const char*)buffer->GetBytes(), buffer->GetLength());
}

const char kUtf8[] = "R\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5";  // "Résumé 日"
const char kNotUtf8[] = "caf\xe9\xff";                     // Latin-1 bytes, not UTF-8

TEST(CFConversions, StdStringFromCFString) {
    EXPECT_EQ(StdStringFromCFString(nullptr), "");
    CFRef<CFNumberRef> number(NewNumber(5));
    // A CF object that is not a string gives empty text rather than an error.
    EXPECT_EQ(StdStringFromCFString(number), "");
    EXPECT_EQ(StdStringFromCFString(CFSTR("")), "");
    CFRef<CFStringRef> text(NewString(kUtf8));
    EXPECT_EQ(StdStringFromCFString(text), kUtf8);
    // A lone surrogate no C string can hold still gives a text.
    UniChar units[] = {'a', 0xD800, 'b'};
    CFRef<CFStringRef> broken(CFStringCreateWithCharacters(kCFAllocatorDefault, units, 3));
    std::string read = StdStringFromCFString(broken);
    // Only the ends are checked: how the surrogate itself comes out is left open, but the
    // characters around it must survive.
    ASSERT_GE(read.size(), 2u);
    EXPECT_EQ(read.front(), 'a');
    EXPECT_EQ(read.back(), 'b');
}

TEST(CFConversions, CFStringFromStdString) {
    CFRef<CFStringRef> empty(CFStringFromStdString(""));
    ASSERT_TRUE(empty);
    EXPECT_EQ(CFStringGetLength(empty), 0);
    // Even empty text gives a mutable string.
    EXPECT_TRUE(__CFStringIsMutable(empty));
    CFRef<CFStringRef> text(CFStringFromStdString(kUtf8));
    EXPECT_EQ(TextOf(text), kUtf8);
    EXPECT_EQ(StdStringFromCFString(text), kUtf8);
    // Text that is neither UTF-8 nor ASCII makes no string.
    CFRef<CFStringRef> notUtf8(CFStringFromStdString(kNotUtf8));
    EXPECT_FALSE(notUtf8);
}

TEST(CFConversions, BufferFromStdString) {
    struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {kUtf8, kUtf8},
        {kNotUtf8, kNotUtf8},                        // the raw bytes
        {std::string("a\0b", 3), std::string("a")},  // the CF string ends at the zero byte
    };
    // Every input, including bytes that are not UTF-8, must yield a buffer; only the embedded-zero
    // case loses bytes.
    for (auto& c : cases) {
        Buffer buffer(BufferFromStdString(c.text));
        ASSERT_TRUE(buffer) << c.text;
        EXPECT_EQ(BytesOf(buffer.get()), c.bytes) << c.text;
    }
}

TEST(CFConversions, BufferFromCFStringAndData) {
    // Null input gives an empty buffer, not nullptr, from both the string and the data form.
    Buffer fromNull(BufferFromCFString(nullptr));
    ASSERT_TRUE(fromNull);
    EXPECT_EQ(fromNull->GetLength(), 0u);
    Buffer fromEmpty(BufferFromCFString(CFSTR("")));
    ASSERT_TRUE(fromEmpty);
    EXPECT_EQ(fromEmpty->GetLength(), 0u);
    CFRef<CFStringRef> text(NewString(kUtf8));
    Buffer fromText(BufferFromCFString(text));
    EXPECT_EQ(BytesOf(fromText.get()), kUtf8);

    Buffer dataNull(BufferFromCFData(nullptr));
    ASSERT_TRUE(dataNull);
    EXPECT_EQ(dataNull->GetLength(), 0u);
    CFRef<CFDataRef> emptyData(CFDataCreate(kCFAllocatorDefault, nullptr, 0));
    Buffer dataEmpty(BufferFromCFData(emptyData));
    ASSERT_TRUE(dataEmpty);
    EXPECT_EQ(dataEmpty->GetLength(), 0u);
    // The bytes include zeros and 0xff, so the data form must copy by length, not stop at a zero.
    const UInt8 raw[] = {0, 0xff, 'x', 0};
    CFRef<CFDataRef> data(CFDataCreate(kCFAllocatorDefault, raw, sizeof raw));
    Buffer fromData(BufferFromCFData(data));
    EXPECT_EQ(BytesOf(fromData.get()), std::string((const char*)raw, sizeof raw));
    // A data larger than a buffer can hold gives no buffer rather than a cut copy.
    CFRef<CFMutableDataRef> huge(CFDataCreateMutable(kCFAllocatorDefault, 0));
    // One byte more than kMaxLength is the smallest data the buffer cannot hold.
    CFDataSetLength(huge, (CFIndex)ZDBaseBuffer::kMaxLength + 1);
    EXPECT_FALSE(Buffer(BufferFromCFData(huge)));
}

TEST(CFConversions, CFStringFromBuffer) {
    CFRef<CFStringRef> fromNull(CFStringFromBuffer(nullptr));
    ASSERT_TRUE(fromNull);
    EXPECT_EQ(CFStringGetLength(fromNull), 0);
    // A zero-length buffer still gives a mutable empty string.
    Buffer empty(ZDBaseBuffer::Create(0));
    CFRef<CFStringRef> fromEmpty(CFStringFromBuffer(empty.get()));
    ASSERT_TRUE(fromEmpty);
    EXPECT_TRUE(__CFStringIsMutable(fromEmpty));

    Buffer utf8(BufferFromStdString(kUtf8));
    CFRef<CFStringRef> text(CFStringFromBuffer(utf8.get()));
    EXPECT_EQ(TextOf(text), kUtf8);
    // BufferFromStdString carries the Latin-1 bytes unchanged, but they cannot become a string.
    Buffer latin(BufferFromStdString(kNotUtf8));
    CFRef<CFStringRef> notText(CFStringFromBuffer(latin.get()));
    EXPECT_FALSE(notText);
}

}  // namespace
