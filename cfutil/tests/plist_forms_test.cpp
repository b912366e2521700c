// The property-list reader over random property lists in the forms editors and tools leave
// them in (the table of tests/support/TextEncodings.h): every form reads to the values of its
// UTF-8 form or is refused, never read as other text. A seeded run; a failure names its seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plist_support.h"
#include "tests/support/TextEncodings.h"

using namespace plisttest;

namespace {

// Characters of real recordings' names and notes, one between each two '|': ASCII, Latin-1,
// Cyrillic (U+041A holds the byte 0x1A in UTF-16), CJK, characters outside the Basic
// Multilingual Plane (surrogate pairs in UTF-16), XML's own characters, tabs and line feeds.
const char kCharacters[] =
    "a|Z|7| |-|.|\xc3\xa9|\xc3\x98|\xd0\x9a|\xd1\x84|\xe9\x8c\xb2|\xe7\x94\xbb|\xf0\x9f\x8e\xac|"
    "\xf0\x9f\x98\x80|<|&|>|\"|'|\t|\n";

std::vector<std::string> Characters() {
    std::vector<std::string> characters;
    std::string list = kCharacters;
    for (size_t begin = 0, end; begin <= list.size(); begin = end + 1) {
        end = std::min(list.find('|', begin), list.size());
        characters.push_back(list.substr(begin, end - begin));
    }
    return characters;
}

std::string RandomText(Rng &rng, size_t most) {
    static const std::vector<std::string> characters = Characters();
    std::string text;
    for (size_t n = 1 + rng.Below(most); n > 0; n--) text += characters[rng.Below(characters.size())];
    return text;
}

void SetValue(CFMutableDictionaryRef dictionary, const std::string &key, CFTypeRef value) {
    CFHolder<CFStringRef> k = Own(MakeString(key));
    CFDictionarySetValue(dictionary, k.get(), value);
    CFRelease(value);
}

CFNumberRef Integer(long long value) { return CFNumberCreate(nullptr, kCFNumberLongLongType, &value); }

// An Info.plist as the receiver writes one, with random names and notes.
CFPropertyListRef RandomInfoPlist(Rng &rng) {
    CFMutableDictionaryRef root =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFMutableDictionaryRef tracks =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    static const char *const kTypes[] = {"audio", "video", "microphone"};
    for (size_t n = 1 + rng.Below(4); n > 0; n--) {
        CFMutableDictionaryRef track =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        SetValue(track, "type", MakeString(kTypes[rng.Below(3)]));
        SetValue(track, "file", MakeString(RandomText(rng, 12) + ".mov"));
        SetValue(track, "trackid", Integer((long long)rng.Below(100)));
        SetValue(track, "start", Integer((long long)rng.Below(1ull << 40)));
        double width = (double)rng.Below(4000);
        SetValue(track, "width", CFNumberCreate(nullptr, kCFNumberDoubleType, &width));
        SetValue(tracks, RandomText(rng, 6), track);
    }
    SetValue(root, "tracks", tracks);
    SetValue(root, "name", MakeString(RandomText(rng, 20)));
    if (rng.Below(2)) SetValue(root, RandomText(rng, 8), MakeString(RandomText(rng, 40)));
    return root;
}

bool HoldsWideCharacter(const std::string &utf8) {
    for (char c : utf8)
        if ((unsigned char)c >= 0xF0) return true;
    return false;
}

// A unit the text cannot hold where it is put: a lone surrogate in UTF-16, an ill-formed
// sequence in UTF-8, put after the document's first character (the '<' of a UTF-16 text
// without a mark still tells its encoding).
void InsertIllFormedUnit(std::string &bytes, const textencodings::FileEncoding &encoding, Rng &rng) {
    size_t unit = encoding.utf16 ? 2 : 1;
    size_t first = (encoding.mark ? (encoding.utf16 ? 2 : 3) : 0) + (encoding.blankLineFirst ? 2 * unit : 0);
    size_t at = first + unit * (1 + rng.Below((bytes.size() - first) / unit));
    std::string inserted;
    if (!encoding.utf16) {
        static const char *const kIllFormed[] = {"\x80", "\xf0 ", "\xc0\xaf", "\xed\xa0\xbc", "\xf4\x90\x80\x80",
                                                 "\xff"};
        inserted = kIllFormed[rng.Below(sizeof kIllFormed / sizeof *kIllFormed)];
    } else {
        unsigned surrogate = (rng.Below(2) ? 0xD800u : 0xDC00u) + (unsigned)rng.Below(0x400);
        inserted += (char)(encoding.bigEndian ? surrogate >> 8 : surrogate & 0xFF);
        inserted += (char)(encoding.bigEndian ? surrogate & 0xFF : surrogate >> 8);
    }
    bytes = bytes.substr(0, at) + inserted + bytes.substr(at);
}

TEST(PlistForms, EveryFormReadsTheValuesOfItsUtf8FormOrIsRefused) {
    using namespace textencodings;
    const size_t kForms = sizeof kFileEncodings / sizeof *kFileEncodings;
    const uint64_t kFirstSeed = 0x1f3ac0000ull;
    int read = 0, refused = 0;
    for (uint64_t seed = kFirstSeed; seed < kFirstSeed + 3000; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng rng{seed * 0x9E3779B97F4A7C15ull | 1};
        CFHolder<CFPropertyListRef> original = Own(RandomInfoPlist(rng));
        std::string utf8 = ToXml(original.get());
        ASSERT_EQ(utf8.compare(0, 5, "<?xml"), 0);
        const FileEncoding &encoding = kFileEncodings[rng.Below(kForms)];
        SCOPED_TRACE(encoding.name);
        std::string bytes = Encode(rng.Below(2) ? textencodings::WithCrLf(utf8) : utf8, encoding);
        bool mustRefuse = encoding.refusal && (encoding.cut == Cut::None || HoldsWideCharacter(utf8));
        // What tools do on top: nothing, a truncating copy, or a unit the text cannot hold.
        enum { Intact, Truncated, IllFormed } damage = rng.Below(4) ? Intact : rng.Below(2) ? Truncated : IllFormed;
        if (damage == Truncated) bytes.resize(rng.Below(bytes.size()));
        if (damage == IllFormed) {
            InsertIllFormedUnit(bytes, encoding, rng);
            mustRefuse = true;
        }

        std::string error;
        CFHolder<CFPropertyListRef> plist = Own(ParseXml(bytes, kCFPropertyListImmutable, &error));
        if (plist) {
            read++;
            EXPECT_FALSE(mustRefuse) << ToXml(plist.get());
            EXPECT_TRUE(CFEqual(plist.get(), original.get())) << ToXml(plist.get()) << "\nexpected\n" << utf8;
            EXPECT_EQ(error, "");
            continue;
        }
        refused++;
        EXPECT_NE(error, "");
        if (damage == Intact) {
            EXPECT_TRUE(mustRefuse) << error;
            if (mustRefuse) {
                EXPECT_NE(error.find(encoding.refusal), std::string::npos) << error;
            }
        }
        if (damage == IllFormed && encoding.utf16) {
            EXPECT_EQ(error.find("Ill-formed UTF-16: lone "), 0u) << error;
        }
    }
    // The run reaches both sides.
    EXPECT_GT(read, 1000);
    EXPECT_GT(refused, 500);
}

} // namespace
