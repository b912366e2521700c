/*
 * Tests the property list, data and string file helpers on Windows. The cases read a fixture with
 * three tracks and files with CR LF line ends, read one document in every form in the
 * textencodings table, and check the exact failure messages printed to stderr. They also write and
 * read back under non-ASCII paths given in UTF-8 or the system code page, and cover the CF-string
 * and URL forms of the dictionary, string and data helpers. ScratchFolder gives each test its own
 * folder, and its Utf8, Ansi and Wide members give one path in those three forms.
 */
#include "core/ZDPropertyList.h"

#include <gtest/gtest.h>

#include <map>

#include "core/ZDDictionary.h"
#include "core/ZDPlistHelp.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextEncodings.h"

namespace {

using testfiles::ScratchFolder;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The fixture files are read from tests\data under the test root.
const std::string kDataDir = std::string(LUMO_TEST_DIR) + "\\tests\\data";

CFStringRef MakeString(const char* utf8) {
    return CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8);
}

// Byte-exact, so CR bytes and embedded zeros survive the comparisons.
std::string DataBytes(CFDataRef data) {
    return std::string((const char*)CFDataGetBytePtr(data), size_t(CFDataGetLength(data)));
}

// The name holds XML special characters and non-ASCII bytes, start needs more than 32 bits, and
// width is a real, so a round trip covers escaping, 64-bit integers and reals. The caller owns the
// result, and the flag-0 helper releases nothing.
CFMutableDictionaryRef SampleDictionary() {
    CFMutableDictionaryRef dictionary = ZDDictionaryCreateMutable();
    ZDPlistHelp help;
    help.Attach(dictionary, 0);
    help.SetString("R\xC3\xA9pertoire <&> \"x\"", "name");
    help.SetULongLong(5000000000ULL, "start");
    help.SetFloat(1280.0f, "width");
    help.SetBool(1, "microphone");
    return dictionary;
}

// The track dictionaries of the fixture by their "type".
std::map<std::string, CFDictionaryRef> TracksByType(CFTypeRef root) {
    // The map holds pointers borrowed from root, valid only while root lives. A repeated type
    // overwrites the earlier entry, and a track with no type lands under "". Only the values array
    // is owned and released here.
    std::map<std::string, CFDictionaryRef> tracks;
    ZDPlistHelp rootHelp;
    rootHelp.Attach(root, 0);
    CFDictionaryRef all = rootHelp.GetDictionary("tracks");
    CFArrayRef values = ZDDictionaryCopyAllValues(all);
    for (CFIndex i = 0; i < CFArrayGetCount(values); i++) {
        CFDictionaryRef track = (CFDictionaryRef)CFArrayGetValueAtIndex(values, i);
        ZDPlistHelp help;
        help.Attach(track, 0);
        tracks[help.GetString("type")] = track;
    }
    CFRelease(values);
    return tracks;
}

TEST(ZDPropertyList, InfoPlistFixtureReadsEveryTrackKey) {
    CFPropertyListRef root = ZDPropertyListCreateFromFile((kDataDir + "\\Info.plist").c_str());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(CFGetTypeID(root), CFDictionaryGetTypeID());
    ZDPlistHelp rootHelp;
    // With flag 1, rootHelp takes over root and releases it at the end. The track helpers are
    // declared later and so are destroyed first, while their dictionaries still exist.
    rootHelp.Attach(root, 1);
    EXPECT_EQ(rootHelp.GetUInt("format"), 0x616c6163u);  // 'alac'

    std::map<std::string, CFDictionaryRef> tracks = TracksByType(root);
    ASSERT_EQ(tracks.size(), 3u);

    ZDPlistHelp audio, video, mic;
    ASSERT_TRUE(audio.Attach(tracks["audio"], 0));
    ASSERT_TRUE(video.Attach(tracks["video"], 0));
    ASSERT_TRUE(mic.Attach(tracks["microphone"], 0));

    // Integers.
    EXPECT_EQ(audio.GetString("class"), "Mirroring");
    EXPECT_EQ(audio.GetString("file"), "media/audio_1.m4a");
    EXPECT_EQ(audio.GetLongLong("trackid"), 1);
    EXPECT_EQ(audio.GetULongLong("start"), 1000000ULL);
    EXPECT_EQ(audio.GetULongLong("end"), 61000000ULL);
    EXPECT_EQ(audio.GetInt("sample_rate"), 44100);
    EXPECT_EQ(audio.GetInt("channels"), 2);
    EXPECT_EQ(audio.GetUInt("format"), 0x616c6163u);

    // Reals for the picture size, a 64-bit end.
    EXPECT_EQ(video.GetString("file"), "media/video_1.mov");
    EXPECT_EQ(video.GetLongLong("trackid"), 2);
    EXPECT_EQ(video.GetULongLong("start"), 1500000ULL);
    EXPECT_EQ(video.GetULongLong("end"), 1234567890123ULL);
    EXPECT_FLOAT_EQ(video.GetFloat("width"), 1280.0f);
    EXPECT_FLOAT_EQ(video.GetFloat("height"), 720.0f);
    EXPECT_EQ(video.GetInt("fps"), 30);
    EXPECT_EQ(video.GetInt("playpage"), 2);
    // width is a number, so the string getter gives null.
    EXPECT_NE(video.GetNumber("width"), nullptr);
    EXPECT_EQ(video.GetCFString("width"), nullptr);

    // Digit strings and a real where integers are expected.
    EXPECT_EQ(mic.GetString("file"), "%@");
    EXPECT_EQ(mic.GetLongLong("trackid"), 3);
    EXPECT_EQ(mic.GetULongLong("start"), 5000000000ULL);
    EXPECT_EQ(mic.GetULongLong("end"), 5060000000ULL);
    EXPECT_EQ(mic.GetInt("sample_rate"), 48000);
    EXPECT_EQ(mic.GetInt("channels"), 1);
    EXPECT_EQ(mic.GetUInt("format"), 0x61616320u);  // 'aac '
    EXPECT_EQ(mic.GetNumber("start"), nullptr);
    EXPECT_EQ(mic.GetULongLong("offset"), 0ULL);  // never stored
}

TEST(ZDPropertyList, CrLfFileReadsWholeAndParses) {
    ScratchFolder scratch;
    std::string lf;
    ASSERT_TRUE(testfiles::ReadFileBytes(testfiles::Wide(kDataDir + "\\Info.plist"), lf));
    std::string crlf;
    // Puts a CR before every LF.
    for (char c : lf) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"Info.plist"), crlf));

    CFDataRef data = ZDDataCreateFromFile(scratch.Utf8(L"Info.plist").c_str());
    ASSERT_NE(data, nullptr);
    // The data reader keeps the CR bytes, so only the parser folds CR LF.
    EXPECT_EQ(DataBytes(data), crlf);
    CFRelease(data);

    CFPropertyListRef root = ZDPropertyListCreateFromFile(scratch.Utf8(L"Info.plist").c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(TracksByType(root).size(), 3u);
    CFRelease(root);
}

// An Info.plist of the project "Кино": U+041A ("К") holds the byte 0x1A in UTF-16, which
// ended a text-mode read. Its note holds a line break inside a string, its title a character
// outside the Basic Multilingual Plane ("🎬", U+1F3AC, D83C DFAC in UTF-16).
const char kKinoInfoPlist[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\">\n<dict>\n"
    "\t<key>name</key>\n\t<string>\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe</string>\n"
    "\t<key>title</key>\n\t<string>\xf0\x9f\x8e\xac \xd0\xa1\xd1\x82\xd0\xbe\xd0\xbf</string>\n"
    "\t<key>note</key>\n\t<string>\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe\n2</string>\n"
    "\t<key>tracks</key>\n\t<dict>\n"
    "\t\t<key>v</key>\n\t\t<dict>\n"
    "\t\t\t<key>type</key>\n\t\t\t<string>video</string>\n"
    "\t\t\t<key>file</key>\n\t\t\t<string>\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe-1.mov</string>\n"
    "\t\t\t<key>start</key>\n\t\t\t<integer>5000000000</integer>\n"
    "\t\t</dict>\n\t</dict>\n</dict>\n</plist>\n";

// Every form of the file reads whole, to the values its UTF-8 form with LF
// line ends gives; that is also what the UTF-8 form with CR LF line ends gave
// when CR LF arrived as LF. The XML reader makes every CR LF a LF, inside
// strings too. A form that must not be read is refused with the reader's
// error, never read as other text.
TEST(ZDPropertyList, EveryEncodingReadsWholeToTheValuesOfItsUtf8FormOrIsRefused) {
    using namespace textencodings;
    ScratchFolder scratch;
    // sizeof - 1 drops the terminating NUL. The list is parsed straight by CF to give the
    // reference every form must equal.
    CFDataRef lfData = CFDataCreate(kCFAllocatorDefault, (const UInt8*)kKinoInfoPlist, sizeof kKinoInfoPlist - 1);
    CFPropertyListRef expected =
        CFPropertyListCreateFromXMLData(kCFAllocatorDefault, lfData, kCFPropertyListImmutable, nullptr);
    CFRelease(lfData);
    ASSERT_NE(expected, nullptr);
    ZDPlistHelp help;
    help.Attach(expected, 0);
    EXPECT_EQ(help.GetString("name"), "\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe");
    EXPECT_EQ(help.GetString("note"), "\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe\n2");
    EXPECT_EQ(help.GetString("title"), textencodings::kWideCharacterText);

    // Each form is written, its bytes are checked to read back unchanged, and it is then parsed. A
    // form with a refusal text must give null and an error that contains that text. Every other
    // form must equal expected and leave the error empty.
    for (const FileEncoding& encoding : kFileEncodings) {
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(encoding.name) + (crlf ? ", CR LF" : ", LF"));
            std::string bytes = Encode(crlf ? WithCrLf(kKinoInfoPlist) : kKinoInfoPlist, encoding);
            ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"Info.plist"), bytes));
            std::string path = scratch.Utf8(L"Info.plist");
            CFDataRef data = ZDDataCreateFromFile(path.c_str());
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(DataBytes(data), bytes);
            CFRelease(data);
            std::string error;
            CFPropertyListRef root = ZDPropertyListCreateFromFile(path.c_str(), &error);
            if (encoding.refusal) {
                EXPECT_EQ(root, nullptr);
                EXPECT_NE(error.find(encoding.refusal), std::string::npos) << error;
            } else {
                EXPECT_TRUE(root && CFEqual(root, expected)) << error;
                EXPECT_EQ(error, "");
            }
            if (root)
                CFRelease(root);
        }
    }
    // An 8-bit file still ends at a DOS end-of-file byte, as it did when read
    // in text mode; in UTF-16 that byte is part of "К" and read on.
    std::string path = scratch.Utf8(L"Info.plist");
    // The second tail puts junk after the first end-of-file byte, which would fail the parse if it
    // were read.
    for (const char* tail : {"\x1a", "\x1a<junk>\x1a"}) {
        ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"Info.plist"), WithCrLf(kKinoInfoPlist) + tail));
        CFPropertyListRef root = ZDPropertyListCreateFromFile(path.c_str());
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(CFEqual(root, expected));
        CFRelease(root);
    }
    CFRelease(expected);
}

TEST(ZDPropertyList, ReaderFailuresGiveNullAndTheirExactMessages) {
    ScratchFolder scratch;
    // A missing folder gives a single quoted message.
    std::string missing = scratch.Utf8(L"missing\\Info.plist");
    CaptureStderr();
    EXPECT_EQ(ZDPropertyListCreateFromFile(missing.c_str()), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "Cannot open `" + missing + "' for reading.\n");

    // A path that exists but cannot be read as a file.
    std::string folder = scratch.Utf8();
    CaptureStderr();
    EXPECT_EQ(ZDPropertyListCreateFromFile(folder.c_str()), nullptr);
    EXPECT_EQ(GetCapturedStderr(),
              "Cannot open " + folder + " for reading.\nCannot open `" + folder + "' for reading.\n");

    CaptureStderr();
    // A malformed file and an empty file both give null with nothing printed.
    EXPECT_EQ(ZDPropertyListCreateFromFile((kDataDir + "\\Malformed.plist").c_str()), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");

    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"empty.plist"), ""));
    CaptureStderr();
    EXPECT_EQ(ZDPropertyListCreateFromFile(scratch.Utf8(L"empty.plist").c_str()), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");

    // A null path gives null from both readers.
    EXPECT_EQ(ZDPropertyListCreateFromFile(nullptr), nullptr);
    EXPECT_EQ(ZDDataCreateFromFile(nullptr), nullptr);
}

TEST(ZDPropertyList, WriteAndReadBackOnNonAsciiPaths) {
    ScratchFolder scratch;
    CFMutableDictionaryRef dictionary = SampleDictionary();
    // Folders repeat across cases, so later writes go into a folder an earlier case wrote into.
    struct Case {
        std::wstring relative;
        bool ansi;  // pass the path in the system code page
    } cases[] = {
        {L"plain\\out.plist", false},           {L"R\u00e9pertoire\\utf8.plist", false},
        {L"R\u00e9pertoire\\ansi.plist", true}, {L"R\u00e9pertoire\\again.plist", false},
        {L"\u65e5\u672c\\wide.plist", false},   {L"\u65e5\u672c\\again.plist", false},
    };
    for (const Case& c : cases) {
        std::string path = c.ansi ? scratch.Ansi(c.relative) : scratch.Utf8(c.relative);
        // The writer returns 0 on success.
        EXPECT_EQ(ZDPropertyListWriteToFile(dictionary, path.c_str()), 0) << path;
        // The file is where the path says, under its real name.
        EXPECT_NE(GetFileAttributesW(scratch.Wide(c.relative).c_str()), INVALID_FILE_ATTRIBUTES) << path;
        CFPropertyListRef back = ZDPropertyListCreateFromFile(path.c_str());
        ASSERT_NE(back, nullptr) << path;
        EXPECT_TRUE(CFEqual(back, dictionary)) << path;
        CFRelease(back);
    }
    CFRelease(dictionary);
}

TEST(ZDPropertyList, Utf8PathWithoutDriveLetterIsNotConvertedTwice) {
    ScratchFolder scratch;
    wchar_t original[MAX_PATH] = {};
    // The current folder is changed so that a rooted path without a drive letter resolves inside
    // the scratch folder, and it is put back at the end.
    GetCurrentDirectoryW(MAX_PATH, original);
    ASSERT_TRUE(SetCurrentDirectoryW(scratch.Wide().c_str()));
    // "\users\...\Répertoire\x.plist" on the current drive, in UTF-8.
    std::string full = scratch.Utf8(L"R\u00e9pertoire\\x.plist");
    // Dropping the drive letter and colon leaves a rooted path on the current drive, which must
    // reach the same file as the full path.
    std::string rooted = full.substr(2);
    ASSERT_EQ(rooted[0], '\\');
    CFMutableDictionaryRef dictionary = SampleDictionary();
    EXPECT_EQ(ZDPropertyListWriteToFile(dictionary, rooted.c_str()), 0);
    EXPECT_NE(GetFileAttributesW(scratch.Wide(L"R\u00e9pertoire\\x.plist").c_str()), INVALID_FILE_ATTRIBUTES);
    CFPropertyListRef back = ZDPropertyListCreateFromFile(rooted.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(CFEqual(back, dictionary));
    CFRelease(back);
    CFRelease(dictionary);
    SetCurrentDirectoryW(original);
}

TEST(ZDPropertyList, WriterFailures) {
    ScratchFolder scratch;
    CFMutableDictionaryRef dictionary = SampleDictionary();
    // Null arguments give -1 and leave the folder empty.
    EXPECT_EQ(ZDPropertyListWriteToFile(dictionary, nullptr), -1);
    EXPECT_EQ(ZDPropertyListWriteToFile(nullptr, scratch.Utf8(L"x.plist").c_str()), -1);
    EXPECT_EQ(testfiles::CountEntries(scratch.Wide()), 0);

    // Bad arguments of the CF-string form are failures too, never 0.
    CFStringRef path = MakeString(scratch.Utf8(L"d.plist").c_str());
    CFStringRef empty = MakeString("");
    EXPECT_EQ(ZDDictionaryWriteToFile(nullptr, path), -1);
    // Passing a string as the dictionary is refused, and so is an empty path.
    EXPECT_EQ(ZDDictionaryWriteToFile(path, path), -1);
    EXPECT_EQ(ZDDictionaryWriteToFile(dictionary, nullptr), -1);
    EXPECT_EQ(ZDDictionaryWriteToFile(dictionary, empty), -1);
    EXPECT_EQ(testfiles::CountEntries(scratch.Wide()), 0);
    // The CF-string form returns 0 on success like the C-string writer, and the file reads back
    // equal.
    EXPECT_EQ(ZDDictionaryWriteToFile(dictionary, path), 0);
    CFPropertyListRef back = ZDDictionaryCreateWithContentsOfFile(path);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(CFEqual(back, dictionary));
    CFRelease(back);
    EXPECT_EQ(ZDDictionaryCreateWithContentsOfFile(nullptr), nullptr);
    EXPECT_EQ(ZDDictionaryCreateWithContentsOfFile(empty), nullptr);
    CFRelease(empty);
    CFRelease(path);
    CFRelease(dictionary);
}

TEST(ZDPropertyList, XmlDataHelpers) {
    CFMutableDictionaryRef dictionary = SampleDictionary();
    // The OpenStep format is refused, so no XML data is made.
    EXPECT_EQ(ZDPropertyListCreateXMLData(dictionary, kCFPropertyListOpenStepFormat), nullptr);
    CFDataRef xml = ZDPropertyListCreateXMLData(dictionary, kCFPropertyListXMLFormat_v1_0);
    ASSERT_NE(xml, nullptr);
    EXPECT_GT(CFDataGetLength(xml), 0);
    CFPropertyListRef parsed = ZDPropertyListCreateFromXMLData(xml, kCFPropertyListImmutable, nullptr, nullptr);
    ASSERT_NE(parsed, nullptr);
    EXPECT_TRUE(CFEqual(parsed, dictionary));
    CFRelease(parsed);
    CFRelease(xml);
    EXPECT_EQ(ZDPropertyListIsValid(dictionary, kCFPropertyListXMLFormat_v1_0), 1);
    EXPECT_EQ(ZDPropertyListIsValid(nullptr, kCFPropertyListXMLFormat_v1_0), 0);
    EXPECT_EQ(ZDPropertyListCreateFromXMLData(nullptr, 0, nullptr, nullptr), nullptr);

    // The writers' checked copy: the XML and the list parsed back from it.
    CFDataRef checkedXml = nullptr;
    // Gives the list parsed back from its own XML, and that XML through the out parameter. The
    // caller owns both.
    CFPropertyListRef copy = ZDPropertyListCreateCheckedCopy(dictionary, &checkedXml);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(checkedXml, nullptr);
    EXPECT_TRUE(CFEqual(copy, dictionary));
    CFPropertyListRef reparsed =
        ZDPropertyListCreateFromXMLData(checkedXml, kCFPropertyListImmutable, nullptr, nullptr);
    ASSERT_NE(reparsed, nullptr);
    EXPECT_TRUE(CFEqual(reparsed, dictionary));
    CFRelease(reparsed);
    CFRelease(checkedXml);
    CFRelease(copy);
    // Preset to a non-null value to show that a failed call clears it to null.
    checkedXml = (CFDataRef)dictionary;
    EXPECT_EQ(ZDPropertyListCreateCheckedCopy(nullptr, &checkedXml), nullptr);
    EXPECT_EQ(checkedXml, nullptr);
    CFRelease(dictionary);
}

TEST(ZDPropertyList, DataAndStringFiles) {
    ScratchFolder scratch;
    CFStringRef path = MakeString(scratch.Utf8(L"R\u00e9pertoire\\text.txt").c_str());
    CFStringRef text = MakeString("caf\xC3\xA9\nline two");
    // The file is created under a new non-ASCII folder, and each LF of the text is stored as CR
    // LF.
    EXPECT_EQ(ZDStringWriteToFile(text, path, 1, 4), 1);
    std::string disk;
    ASSERT_TRUE(testfiles::ReadFileBytes(scratch.Wide(L"R\u00e9pertoire\\text.txt"), disk));
    EXPECT_EQ(disk, "caf\xC3\xA9\r\nline two");
    // Reading back turns CR LF into LF again, so the text equals the original.
    CFStringRef back = ZDStringCreateWithContentsOfFile(path, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(CFEqual(back, text));
    CFRelease(back);

    // A file saved by an editor is read whole in either encoding ("К" is U+041A, which holds the
    // byte 0x1A in UTF-16), its CR LF line ends coming back as LF.
    CFStringRef kino = MakeString("\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe\n2");
    const struct {
        const textencodings::FileEncoding& encoding;
        unsigned int number;
    } files[] = {{textencodings::kFileEncodings[0], 4}, {textencodings::kFileEncodings[1], 10}};
    for (const auto& file : files) {
        std::string bytes = textencodings::Encode("\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe\r\n2", file.encoding);
        ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"R\u00e9pertoire\\text.txt"), bytes));
        CFStringRef read = ZDStringCreateWithContentsOfFile(path, file.number);
        ASSERT_NE(read, nullptr) << file.encoding.name;
        EXPECT_TRUE(CFEqual(read, kino)) << file.encoding.name;
        CFRelease(read);
    }
    CFRelease(kino);

    // Builds a Windows-style file URL for the same path, not a directory.
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLWindowsPathStyle, false);
    ASSERT_NE(url, nullptr);
    CFStringRef other = MakeString("via url");
    EXPECT_EQ(ZDStringWriteToURL(other, url, 0, 4), 1);
    CFStringRef fromUrl = ZDStringCreateWithContentsOfURL(url, 4);
    ASSERT_NE(fromUrl, nullptr);
    EXPECT_TRUE(CFEqual(fromUrl, other));
    CFRelease(fromUrl);
    CFRelease(other);
    CFRelease(url);

    CFDataRef data = CFDataCreate(kCFAllocatorDefault, (const UInt8*)"a\nb", 3);
    EXPECT_EQ(ZDDataWriteToFile(data, path), 1);
    // A string given as data and a null path are both refused with 0.
    EXPECT_EQ(ZDDataWriteToFile(path, path), 0);
    EXPECT_EQ(ZDDataWriteToFile(data, nullptr), 0);
    CFDataRef read = ZDDataCreateWithContentsOfFile(path);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(DataBytes(read), "a\r\nb");  // written in text mode, read as it is on disk
    CFRelease(read);
    CFRelease(data);

    // The null cases give 0 or null.
    EXPECT_EQ(ZDStringWriteToFile(text, nullptr, 0, 4), 0);
    EXPECT_EQ(ZDDataCreateWithContentsOfFile(nullptr), nullptr);
    EXPECT_EQ(ZDStringCreateWithContentsOfURL(nullptr, 4), nullptr);
    CFRelease(text);
    CFRelease(path);
}

}  // namespace
