// Reading the description text on its own.
#include "MulsrcDescription.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs a text with the microseconds ParseMulsrcTime should give, -1 meaning rejected.
// "01:01:01.001" is 3661 s and 1 ms, so 3661001000. Fewer fields count from the right: "02:03" is
// 2 min 3 s and "05.5" is 5.5 s. These are all refused: minutes or seconds of 60 or more, a fourth
// field, a sign, a dot with no digits after it, a trailing space, letters and the empty text.
TEST(MulsrcDescription, TimeTexts) {
    const struct {
        const char* text;
        int64_t us;
    } cases[] = {
        {"0", 0},
        {"00:00:00.000", 0},
        {"00:01:05.250", 65250000},
        {"01:01:01.001", 3661001000},
        {"23:59:59.999", 86399999000},
        {"05.5", 5500000},
        {"02:03", 123000000},
        {"", -1},
        {"1:2:3:4", -1},
        {"00:60:00.000", -1},
        {"00:00:61.000", -1},
        {"-1", -1},
        {"00:00:01.", -1},
        {"00:00:01.000 ", -1},
        {"ten", -1},
    };
    // The text is printed in quotes with a failure so that a trailing space can be seen.
    for (const auto& c : cases)
        EXPECT_EQ(c.us, ParseMulsrcTime(c.text)) << '"' << c.text << '"';
}

TEST(MulsrcDescription, GroupsAndTracksAsWritten) {
    // CR LF and tabs as the converter writes them; a bare '&' is literal.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<qzmulsrc>\r\n"
        "\t<qzgroup type=\"video\" width=\"1280\" height=\"720\" fps=\"30\" >\r\n"
        "\t\t<qztrack file=\"C:\\Rec\\Tom & Jerry\\a.mov\" start=\"0\" end=\"00:00:02.000\" />\r\n"
        "\t\t<qztrack file=\"C:\\Rec\\b.mov\" start=\"00:00:00.500\" end=\"00:00:01.000\" vf=\"transpose=2\" />\r\n"
        "\t\t<qztrack file=\"C:\\Rec\\c.mov\" start=\"0\" end=\"0\" vf=\"transpose=1\" />\r\n"
        "\t\t<qztrack file=\"C:\\Rec\\d.mov\" start=\"0\" end=\"00:00:01.000\" vf=\"transpose=1\" />\r\n"
        "\t</qzgroup>\r\n"
        "\t<qzgroup type=\"audio\" sample_rate=\"48000\" channels=\"1\" >\r\n"
        "\t\t<qztrack file=\"C:\\Rec\\\xc3\xa9t\xc3\xa9.m4a\" start=\"0\" end=\"00:01:05.250\" />\r\n"
        "\t</qzgroup>\r\n"
        "</qzmulsrc>\r\n";
    MulsrcDescription d;
    ASSERT_TRUE(ParseMulsrcText(text, &d));
    ASSERT_TRUE(d.video.present);
    EXPECT_EQ(1280, d.video.width);
    EXPECT_EQ(720, d.video.height);
    ASSERT_EQ(3u, d.video.tracks.size());  // the zero-length piece plays no part
    EXPECT_EQ("C:\\Rec\\Tom & Jerry\\a.mov", d.video.tracks[0].file);
    // A track without a vf attribute keeps transpose at -1, while "transpose=2" reads as 2.
    EXPECT_EQ(-1, d.video.tracks[0].transpose);
    EXPECT_EQ(500000, d.video.tracks[1].startUs);
    // The end attribute is read as the piece's length, not as a point after start: start 0.5 s
    // with end 1.0 s gives 1000000, not 500000.
    EXPECT_EQ(1000000, d.video.tracks[1].durationUs);
    EXPECT_EQ(2, d.video.tracks[1].transpose);
    EXPECT_EQ(1, d.video.tracks[2].transpose);
    // TotalUs adds up the kept pieces' lengths: 2 s + 1 s + 1 s = 4 s, and the end="0" piece adds
    // nothing.
    EXPECT_EQ(4000000, d.video.TotalUs());
    ASSERT_TRUE(d.audio.present);
    EXPECT_EQ(48000, d.audio.sampleRate);
    EXPECT_EQ(1, d.audio.channels);
    ASSERT_EQ(1u, d.audio.tracks.size());
    // The UTF-8 bytes of the file name come through unchanged.
    EXPECT_EQ("C:\\Rec\\\xc3\xa9t\xc3\xa9.m4a", d.audio.tracks[0].file);
    EXPECT_EQ(65250000, d.audio.tracks[0].durationUs);
}

// Named references and decimal or hex numeric ones are decoded; 233 and 0xE9 both become the UTF-8
// bytes C3 A9. An '&' that no ';' closes into a known reference, as in "&amp D" or "a&b&", stays
// as written.
TEST(MulsrcDescription, EscapedAttributeTextsAreDecoded) {
    // The converter escapes its attribute texts; a bare '&' still reads literally.
    struct Case {
        const char* attribute;
        const char* file;
    } cases[] = {
        {"C:\\Tom &amp; Jerry\\a.m4a", "C:\\Tom & Jerry\\a.m4a"},
        {"C:\\&lt;&gt;&quot;&apos;.m4a", "C:\\<>\"'.m4a"},
        {"C:\\&#233;&#xE9;.m4a", "C:\\\xc3\xa9\xc3\xa9.m4a"},
        {"C:\\R&amp D\\a.m4a", "C:\\R&amp D\\a.m4a"},
        {"C:\\a&b&.m4a", "C:\\a&b&.m4a"},
    };
    for (const Case& c : cases) {
        // Each attribute goes into the same one-track audio description, so only the file name
        // differs between cases.
        std::string text = std::string(
                               "<qzmulsrc><qzgroup type=\"audio\" sample_rate=\"44100\" channels=\"2\">"
                               "<qztrack file=\"") +
                           c.attribute + "\" start=\"0\" end=\"00:00:01.000\" /></qzgroup></qzmulsrc>";
        MulsrcDescription d;
        ASSERT_TRUE(ParseMulsrcText(text, &d)) << c.attribute;
        ASSERT_EQ(1u, d.audio.tracks.size());
        EXPECT_EQ(c.file, d.audio.tracks[0].file) << c.attribute;
    }
}

TEST(MulsrcDescription, AudioOnlyAndRejects) {
    MulsrcDescription d;
    ASSERT_TRUE(
        ParseMulsrcText("<qzmulsrc><qzgroup type=\"audio\" sample_rate=\"44100\" channels=\"2\">"
                        "<qztrack file=\"a.m4a\" start=\"0\" end=\"00:00:01.000\"/></qzgroup></qzmulsrc>",
                        &d));
    EXPECT_FALSE(d.video.present);
    EXPECT_EQ(1000000, d.audio.TotalUs());
    // An audio group without sample_rate is refused.
    EXPECT_FALSE(ParseMulsrcText("<qzmulsrc><qzgroup type=\"audio\" channels=\"2\"/></qzmulsrc>", &d));
    // A track with no start attribute is refused even though end is given.
    EXPECT_FALSE(
        ParseMulsrcText("<qzmulsrc><qzgroup type=\"audio\" sample_rate=\"44100\" channels=\"2\">"
                        "<qztrack file=\"a.m4a\" end=\"1\"/></qzgroup></qzmulsrc>",
                        &d));
    EXPECT_FALSE(d.audio.present);  // nothing is kept from a rejected text
    // An unclosed root element is refused.
    EXPECT_FALSE(ParseMulsrcText("<qzmulsrc>", &d));
}

}  // namespace
