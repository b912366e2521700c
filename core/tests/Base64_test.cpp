/*
 * Tests the Base64 encoders and decoders. Base64Encode writes unpadded text, and Base64EncodeBio
 * writes OpenSSL's padded text, optionally broken into lines. Three decoders are checked: a
 * self-contained lenient one, a BIO one, and a BIO one that fills a caller's vector. The checks
 * use fixed cases, round trips over many lengths, and OpenSSL's block functions as an independent
 * decoder. The decoders hand back bytes that the helper releases with free, and a refusal becomes
 * the text "<failed>" so that every result compares as a string.
 */
#include "core/Base64.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// The decoded bytes as text; "<failed>" when the decoder refuses.
std::string Decoded(bool (*decode)(const std::string&, unsigned char**, size_t*), const std::string& text) {
    unsigned char* bytes = nullptr;
    // Starts at a value no case expects, so a decoder that reports success without setting the
    // length gives a visibly wrong result.
    size_t length = 12345;
    if (!decode(text, &bytes, &length))
        return "<failed>";
    std::string out((const char*)bytes, length);
    free(bytes);
    return out;
}

std::string Encoded(const std::string& bytes) {
    // Starts non-empty, so any leftover text in the result shows that the encoder appended instead
    // of replacing.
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
    // Padded and unpadded text both decode, and white space anywhere is skipped. A lone leftover
    // character (length 1 mod 4), a character outside the alphabet, a non-ASCII byte or empty text
    // is refused. Text of only blanks and padding gives zero bytes.
    for (auto& c : cases)
        EXPECT_EQ(Decoded(Base64Decode, c.text), c.bytes) << c.text;
    // The text is read as a C string: a zero byte ends it.
    EXPECT_EQ(Decoded(Base64Decode, std::string("QUJD\0QUJD", 9)), "ABC");

    unsigned char* bytes = nullptr;
    size_t length = 0;
    // A null pointer for either the bytes or the length makes the call fail.
    EXPECT_FALSE(Base64Decode("QUJD", nullptr, &length));
    EXPECT_FALSE(Base64Decode("QUJD", &bytes, nullptr));
}

TEST(Base64, RoundTripsForLengths0To64) {
    for (size_t n = 0; n <= 64; n++) {
        std::string bytes = Pattern(n);
        std::string plain = Encoded(bytes);
        // For n = 5 the unpadded size is 5 / 3 * 4 = 4, plus 5 % 3 + 1 = 3, giving 7. The padded
        // size is (5 + 2) / 3 * 4 = 8.
        EXPECT_EQ(plain.size(), n / 3 * 4 + (n % 3 == 0 ? 0 : n % 3 + 1)) << n;
        std::string single = EncodedBio(bytes, false);
        std::string lines = EncodedBio(bytes, true);
        EXPECT_EQ(single.size(), (n + 2) / 3 * 4) << n;
        EXPECT_EQ(single.find('\n'), std::string::npos);
        // The plain text is OpenSSL's without the padding.
        EXPECT_EQ(single.substr(0, plain.size()), plain) << n;
        // Zero bytes encode to empty text, which the decoders refuse, so decoding is only tried
        // for n > 0.
        if (n == 0) {
            EXPECT_EQ(plain, "");
            EXPECT_EQ(lines, "");
            continue;
        }
        // Every decoder must take every encoder's form: unpadded, padded on one line, and broken
        // into lines.
        EXPECT_EQ(Decoded(Base64Decode, plain), bytes) << n;
        EXPECT_EQ(Decoded(Base64Decode, single), bytes) << n;
        EXPECT_EQ(Decoded(Base64Decode, lines), bytes) << n;
        EXPECT_EQ(Decoded(Base64DecodeBio, plain), bytes) << n;
        EXPECT_EQ(Decoded(Base64DecodeBio, single), bytes) << n;
        EXPECT_EQ(Decoded(Base64DecodeBio, lines), bytes) << n;
    }
}

TEST(Base64, LargeBlocksRoundTrip) {
    // 100000 bytes give text far longer than one line or one 1024-character piece.
    std::string bytes = Pattern(100000);
    for (bool lineBreaks : {false, true}) {
        std::string text = EncodedBio(bytes, lineBreaks);
        EXPECT_EQ(Decoded(Base64DecodeBio, text), bytes) << lineBreaks;
        EXPECT_EQ(Decoded(Base64Decode, text), bytes) << lineBreaks;
    }
}

TEST(Base64, BioLineBreaks) {
    std::string bytes = Pattern(48);
    // 48 bytes encode to exactly 64 characters, one full line, so the line-broken form only adds
    // the final newline.
    EXPECT_EQ(EncodedBio(bytes, true), EncodedBio(bytes, false) + "\n");
    EXPECT_EQ(EncodedBio(bytes, false).size(), 64u);
    std::string longer = EncodedBio(Pattern(100), true);
    ASSERT_GT(longer.size(), 65u);
    // With 100 bytes a newline follows the 64th character, and the text ends with one.
    EXPECT_EQ(longer[64], '\n');
    EXPECT_EQ(longer.back(), '\n');
    EXPECT_EQ(EncodedBio("ABC", false), "QUJD");
    EXPECT_EQ(EncodedBio("A", false), "QQ==");
}

TEST(Base64, BioDecodeRefusesMalformedInput) {
    // Unlike the malformed texts below, unpadded text is taken by the BIO decoder too.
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
    // The buffer starts too small and filled with 0xee. The call resizes it (to 8 bytes for these
    // 6 characters) and reports the 4 decoded bytes separately through the length.
    std::vector<unsigned char> buffer(2, 0xee);
    size_t length = 0;
    ASSERT_TRUE(Base64DecodeBioInto("QUJDRA", buffer, &length));
    EXPECT_EQ(buffer.size(), 8u);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::string((char*)buffer.data(), length), "ABCD");
    // A refusal also sets the length back to 0.
    EXPECT_FALSE(Base64DecodeBioInto("QU*D", buffer, &length));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(Base64DecodeBioInto("QUJD", buffer, nullptr));
    EXPECT_FALSE(Base64DecodeBioInto("", buffer, &length));
}


// OpenSSL's canonical text of the bytes (padded, one line), made without the
// code under test.
std::string CanonicalText(const std::string& bytes) {
    // EVP_EncodeBlock writes 4 characters per started group of 3 bytes plus a terminating zero,
    // hence the + 1. The text is then cut to the count the call returns, and a negative return
    // gives empty text.
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    int n = EVP_EncodeBlock((unsigned char*)&text[0], (const unsigned char*)bytes.data(), (int)bytes.size());
    text.resize(n < 0 ? 0 : (size_t)n);
    return text;
}

// An independent decoding: OpenSSL's block decoder on the text with its white
// space removed and padded, less the bytes that the trailing '=' stand for.
std::string BlockDecoded(const std::string& text) {
    std::string stripped;
    for (char c : text) {
        if (!isspace((unsigned char)c))
            stripped += c;
    }
    // EVP_DecodeBlock needs a multiple of 4 characters, so unpadded text is padded here. 27
    // characters, for example, get one '='.
    while (stripped.size() % 4)
        stripped += '=';
    std::string out(stripped.size() / 4 * 3 + 3, '\0');
    int n = EVP_DecodeBlock((unsigned char*)&out[0], (const unsigned char*)stripped.data(), (int)stripped.size());
    if (n < 0)
        return "<failed>";
    // EVP_DecodeBlock counts 3 bytes for every group, padding included, so one byte is removed for
    // each '=' at the end. More than two, or more than were decoded, cannot come from valid text.
    int padding = 0;
    for (size_t i = stripped.size(); i > 0 && stripped[i - 1] == '='; i--)
        padding++;
    if (padding > 2 || padding > n)
        return "<failed>";
    n -= padding;
    out.resize((size_t)n);
    return out;
}

// The text cut into lines of the given lengths (the last length repeats),
// each followed by the separator.
std::string Lines(const std::string& text, std::vector<size_t> lengths, const std::string& separator) {
    std::string out;
    size_t at = 0;
    // Line i takes lengths[i], and the last length repeats once the list runs out: {2000, 64}
    // gives a 2000-character line, then 64-character lines. The final line may be shorter.
    for (size_t line = 0; at < text.size(); line++) {
        size_t n = lengths[line < lengths.size() ? line : lengths.size() - 1];
        out += text.substr(at, n) + separator;
        at += n;
    }
    return out;
}

// The text with the insert placed before every index listed (in the text as given).
std::string Inserted(const std::string& text, std::vector<size_t> positions, const std::string& insert) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        // Positions index the original text, so several inserts do not shift one another. A
        // position equal to the text's size is never reached, so every insert lands before an
        // existing character.
        for (size_t p : positions) {
            if (p == i)
                out += insert;
        }
        out += text[i];
    }
    return out;
}

// Equal results; a difference is told by its lengths and first differing byte,
// not by thousands of bytes.
::testing::AssertionResult Same(const std::string& got, const std::string& want) {
    if (got == want)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        at++;
    return ::testing::AssertionFailure() << "got "
                                         << (got == "<failed>" ? "a failure" : std::to_string(got.size()) + " bytes")
                                         << ", want "
                                         << (want == "<failed>" ? "a failure" : std::to_string(want.size()) + " bytes")
                                         << ", first difference at " << at;
}

std::string DecodedInto(const std::string& text) {
    std::vector<unsigned char> buffer;
    size_t length = 12345;
    // A reported length beyond the buffer's size gives "<overrun>", so the length is checked
    // against the bytes the buffer holds.
    if (!Base64DecodeBioInto(text, buffer, &length))
        return "<failed>";
    if (length > buffer.size())
        return "<overrun>";
    return std::string((const char*)buffer.data(), length);
}

// Texts with white space anywhere and lines of any length: the BIO forms decode
// every byte that the self-contained decoder and OpenSSL's block decoder find,
// or refuse the text; they never hand out fewer bytes with success.
TEST(Base64, BioDecodeTakesWhiteSpaceAndLongLinesWhole) {
    const std::string small = Pattern(20);
    const std::string big = Pattern(3000);  // 4000 characters: four of OpenSSL's 1024-character pieces
    const std::string smallText = CanonicalText(small);
    const std::string bigText = CanonicalText(big);
    // 3000 bytes are exactly 1000 groups, so the canonical text is 4000 characters with no
    // padding.
    ASSERT_EQ(bigText.size(), 4000u);
    // Twenty bytes give 28 characters ending in one '=', so positions 26 and 27 surround the
    // padding, and cutting at 27 drops it. In the unpadded big case, 3999 characters are 999
    // groups (2997 bytes) plus 3 characters (2 bytes), 2999 in all. 24 characters plus "Q" leave a
    // lone character and must fail.
    struct Case {
        const char* name;
        std::string text;
        std::string bytes;
    } cases[] = {
        {"a space inside one short line", Inserted(smallText, {5}, " "), small},
        {"a tab inside one short line", Inserted(smallText, {9}, "\t"), small},
        {"a CR inside one short line", Inserted(smallText, {13}, "\r"), small},
        {"blanks before and after", "  " + smallText + " \t ", small},
        {"blanks around the padding", Inserted(smallText, {26, 27}, " "), small},
        {"unpadded text with a blank", Inserted(smallText.substr(0, 27), {4}, " "), small},
        {"a space in the third piece of one line", Inserted(bigText, {2500}, " "), big},
        {"a space in the first piece of one line", Inserted(bigText, {100}, " "), big},
        {"blanks in every piece", Inserted(bigText, {10, 1030, 2100, 3999}, " "), big},
        {"a tab at the piece boundary", Inserted(bigText, {1024}, "\t"), big},
        {"one long line with a line feed", bigText + "\n", big},
        {"a first line of 2000 characters", Lines(bigText, {2000, 64}, "\n"), big},
        {"a first line of 1100 characters", Lines(bigText, {1100, 1100}, "\n"), big},
        {"lines of 1500 characters, CR LF", Lines(bigText, {1500}, "\r\n"), big},
        {"lines of 76 characters, CR LF", Lines(bigText, {76}, "\r\n"), big},
        {"lines of 64 with blanks inside", Inserted(Lines(bigText, {64}, "\n"), {7, 500}, " "), big},
        {"lines of varying length", Lines(bigText, {3, 1, 1029, 200, 7}, "\n"), big},
        {"a leading empty line", "\n\n" + Lines(smallText, {8}, "\n"), small},
        {"unpadded line-broken text", Lines(bigText.substr(0, 3999), {64}, "\n"), big.substr(0, 2999)},
        {"one character too many", smallText.substr(0, 24) + "Q", "<failed>"},
        {"a character outside the alphabet", Inserted(bigText, {3000}, "*"), "<failed>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected bytes are what two independent decoders find.
        EXPECT_TRUE(Same(Decoded(Base64Decode, c.text), c.bytes));
        EXPECT_TRUE(Same(BlockDecoded(c.text), c.bytes));
        EXPECT_TRUE(Same(Decoded(Base64DecodeBio, c.text), c.bytes));
        EXPECT_TRUE(Same(DecodedInto(c.text), c.bytes));
    }
}

// Padding belongs at the end: more '=' than needed is taken, text after a
// '=' is refused rather than cut short at it.
TEST(Base64, BioDecodePaddingOnlyAtTheEnd) {
    // Extra '=' after a complete group is accepted, as are blanks and a newline between the '='
    // characters.
    EXPECT_EQ(Decoded(Base64DecodeBio, "QUJD=="), "ABC");
    EXPECT_EQ(Decoded(Base64DecodeBio, "QUI=="), "AB");
    EXPECT_EQ(Decoded(Base64DecodeBio, "QQ = = \n"), "A");
    // Text after padding fails the whole decode instead of returning the bytes before it.
    EXPECT_EQ(Decoded(Base64DecodeBio, "QQ==QUJD"), "<failed>");
    EXPECT_EQ(Decoded(Base64DecodeBio, "QUI=\nQUJD\n"), "<failed>");
    EXPECT_EQ(DecodedInto("QQ==QUJD"), "<failed>");
    std::string big = Pattern(900);
    // 899 bytes leave 2 over, so the first text is 1200 characters ending in '=' at index 1199,
    // past the first 1024 characters. The second text follows that '='.
    std::string twoPieces = CanonicalText(big.substr(0, 899)) + CanonicalText(big.substr(899));
    EXPECT_TRUE(Same(Decoded(Base64DecodeBio, twoPieces), "<failed>"));
}

}  // namespace
