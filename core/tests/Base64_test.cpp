#include "core/Base64.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// The decoded bytes as text; "<failed>" when the decoder refuses.
std::string Decoded(bool (*decode)(const std::string&, unsigned char**, size_t*), const std::string& text) {
    unsigned char* bytes = nullptr;
    size_t length = 12345;
    if (!decode(text, &bytes, &length))
        return "<failed>";
    std::string out((const char*)bytes, length);
    free(bytes);
    return out;
}

std::string Encoded(const std::string& bytes) {
    std::string out = "stale";
    Base64Encode((const unsigned char*)bytes.data(), bytes.size(), out);
    return out;
}

std::string EncodedBio(const std::string& bytes, bool lineBreaks) {
    std::string out = "stale";
    Base64EncodeBio((const unsigned char*)bytes.data(), bytes.size(), out, lineBreaks);
    return out;
}

// Bytes 0..255 in a pattern that covers every 6-bit value.
std::string Pattern(size_t n) {
    std::string bytes;
    for (size_t i = 0; i < n; i++)
        bytes += (char)(unsigned char)(i * 37 + 11);
    return bytes;
}

TEST(Base64, EncodeWritesNoPadding) {
    struct {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""}, {"A", "QQ"}, {"AB", "QUI"}, {"ABC", "QUJD"}, {"ABCD", "QUJDRA"}, {"\xff\xfe", "//4"}};
    for (auto& c : cases)
        EXPECT_EQ(Encoded(c.bytes), c.text) << c.bytes;
}

TEST(Base64, LenientDecode) {
    struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QUI", "AB"},
        {"QQ==", "A"},
        {"QU JD", "ABC"},
        {"Q\r\nUJ\tD", "ABC"},
        {"  ==  ", ""},
        {"Q", "<failed>"},
        {"QU*D", "<failed>"},
        {"QUJDR", "<failed>"},
        {"QU\xc3\xa9", "<failed>"},
        {"", "<failed>"},
        {"QUJD-", "<failed>"},
    };
    for (auto& c : cases)
        EXPECT_EQ(Decoded(Base64Decode, c.text), c.bytes) << c.text;
    // The text is read as a C string: a zero byte ends it.
    EXPECT_EQ(Decoded(Base64Decode, std::string("QUJD\0QUJD", 9)), "ABC");

    unsigned char* bytes = nullptr;
    size_t length = 0;
    EXPECT_FALSE(Base64Decode("QUJD", nullptr, &length));
    EXPECT_FALSE(Base64Decode("QUJD", &bytes, nullptr));
}

TEST(Base64, RoundTripsForLengths0To64) {
    for (size_t n = 0; n <= 64; n++) {
        std::string bytes = Pattern(n);
        std::string plain = Encoded(bytes);
        EXPECT_EQ(plain.size(), n / 3 * 4 + (n % 3 == 0 ? 0 : n % 3 + 1)) << n;
        std::string single = EncodedBio(bytes, false);
        std::string lines = EncodedBio(bytes, true);
        EXPECT_EQ(single.size(), (n + 2) / 3 * 4) << n;
        EXPECT_EQ(single.find('\n'), std::string::npos);
        // The plain text is OpenSSL's without the padding.
        EXPECT_EQ(single.substr(0, plain.size()), plain) << n;
        if (n == 0) {
            EXPECT_EQ(plain, "");
            EXPECT_EQ(lines, "");
            continue;
        }
        EXPECT_EQ(Decoded(Base64Decode, plain), bytes) << n;
        EXPECT_EQ(Decoded(Base64Decode, single), bytes) << n;
        EXPECT_EQ(Decoded(Base64Decode, lines), bytes) << n;
        EXPECT_EQ(Decoded(Base64DecodeBio, plain), bytes) << n;
        EXPECT_EQ(Decoded(Base64DecodeBio, single), bytes) << n;
        EXPECT_EQ(Decoded(Base64DecodeBio, lines), bytes) << n;
    }
}

TEST(Base64, LargeBlocksRoundTrip) {
    std::string bytes = Pattern(100000);
    for (bool lineBreaks : {false, true}) {
        std::string text = EncodedBio(bytes, lineBreaks);
        EXPECT_EQ(Decoded(Base64DecodeBio, text), bytes) << lineBreaks;
        EXPECT_EQ(Decoded(Base64Decode, text), bytes) << lineBreaks;
    }
}

TEST(Base64, BioLineBreaks) {
    std::string bytes = Pattern(48);
    EXPECT_EQ(EncodedBio(bytes, true), EncodedBio(bytes, false) + "\n");
    EXPECT_EQ(EncodedBio(bytes, false).size(), 64u);
    std::string longer = EncodedBio(Pattern(100), true);
    ASSERT_GT(longer.size(), 65u);
    EXPECT_EQ(longer[64], '\n');
    EXPECT_EQ(longer.back(), '\n');
    EXPECT_EQ(EncodedBio("ABC", false), "QUJD");
    EXPECT_EQ(EncodedBio("A", false), "QQ==");
}

TEST(Base64, BioDecodeRefusesMalformedInput) {
    EXPECT_EQ(Decoded(Base64DecodeBio, "QUI"), "AB");
    const char* malformed[] = {"", "QU*D", "****", "Q\xc3\xa9Q="};
    for (const char* text : malformed)
        EXPECT_EQ(Decoded(Base64DecodeBio, text), "<failed>") << text;

    unsigned char* bytes = nullptr;
    size_t length = 0;
    EXPECT_FALSE(Base64DecodeBio("QUJD", nullptr, &length));
    EXPECT_FALSE(Base64DecodeBio("QUJD", &bytes, nullptr));
}

TEST(Base64, BioDecodeIntoCallersBuffer) {
    std::vector<unsigned char> buffer(2, 0xee);
    size_t length = 0;
    ASSERT_TRUE(Base64DecodeBioInto("QUJDRA", buffer, &length));
    EXPECT_EQ(buffer.size(), 8u);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::string((char*)buffer.data(), length), "ABCD");
    EXPECT_FALSE(Base64DecodeBioInto("QU*D", buffer, &length));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(Base64DecodeBioInto("QUJD", buffer, nullptr));
    EXPECT_FALSE(Base64DecodeBioInto("", buffer, &length));
}

}  // namespace
