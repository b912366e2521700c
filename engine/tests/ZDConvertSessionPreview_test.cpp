// The session's preview: the video track at an index in "trackid" order,
// turned by its playpage.
#include "engine/tests/PreviewTestMedia.h"

#include "engine/ZDConvertSession.h"

namespace {

// An Info.plist with the given track dictionaries (plist XML of each).
bool WriteProject(const std::string& folderUtf8, const std::vector<std::string>& tracks) {
    // Tracks are keyed track0, track1 ... in the order given, so the listed order can differ from
    // trackid order; an existing folder is reused.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n<key>tracks</key>\n<dict>\n";
    for (size_t i = 0; i < tracks.size(); i++)
        xml += "<key>track" + std::to_string(i) + "</key>\n" + tracks[i];
    xml += "</dict>\n</dict>\n</plist>\n";
    CreateDirectoryA(folderUtf8.c_str(), nullptr);
    return testfiles::WriteFileBytes(folderUtf8 + "\\Info.plist", xml);
}

// Each video track is 96 x 64 and runs from trackid seconds to 0.9 s later, in µs: trackid 2 spans
// 2000000 to 2900000.
std::string VideoTrack(const char* file, int trackid, int playpage) {
    return std::string("<dict><key>type</key><string>video</string><key>file</key><string>") + file +
           "</string><key>trackid</key><integer>" + std::to_string(trackid) + "</integer><key>start</key><integer>" +
           std::to_string(trackid * 1000000) + "</integer><key>end</key><integer>" +
           std::to_string(trackid * 1000000 + 900000) +
           "</integer><key>width</key><real>96.0</real><key>height</key><real>64.0</real>"
           "<key>fps</key><integer>30</integer><key>playpage</key><integer>" +
           std::to_string(playpage) + "</integer></dict>\n";
}

// The format value 1633772320 equals 0x61616320, the same value WriteInfoPlist writes for format.
const char kAudioTrack[] =
    "<dict><key>type</key><string>audio</string><key>file</key><string>tone.m4a</string>"
    "<key>trackid</key><integer>1</integer><key>start</key><integer>0</integer>"
    "<key>end</key><integer>500000</integer><key>sample_rate</key><integer>44100</integer>"
    "<key>channels</key><integer>2</integer><key>format</key><integer>1633772320</integer></dict>\n";

class SessionPreviewTest : public PreviewMediaTest {};

}  // namespace

// The session previews the video track at the index in "trackid" order, turned by its playpage.
TEST_F(SessionPreviewTest, PreviewsTheTrackAtTheIndex) {
    const std::string project = Utf8(folder) + "project";
    CreateDirectoryA(project.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(marked.c_str(), (project + "\\a.mov").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(marked.c_str(), (project + "\\b.mov").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(Path(L"tone.m4a").c_str(), (project + "\\tone.m4a").c_str(), FALSE));
    // Listed out of order: trackid 1 (turned, playpage 2) comes first; the
    // third video track's file holds no video.
    ASSERT_TRUE(WriteProject(
        project, {VideoTrack("b.mov", 2, 0), VideoTrack("tone.m4a", 3, 2), VideoTrack("a.mov", 1, 2), kAudioTrack}));
    std::unique_ptr<ZDConvertSession> session = ZDConvertSession::Create((project + "\\Info.plist").c_str());
    ASSERT_NE(session, nullptr);

    // Index 0 is trackid 1 (a.mov, playpage 2), turned so 96 x 64 becomes 64 x 96; index 1 is
    // trackid 2, upright; index 2 is trackid 3, whose file holds no video; 3 and -1 lie outside
    // the three video tracks, since the audio track is not counted.
    struct Case {
        CFIndex index;
        long width, height;  // 0: no picture
        Quadrants expected;
    } cases[] = {
        {0, 64, 96, {mf::kBlue, mf::kBlue, mf::kRed, mf::kBlue}},
        {1, 96, 64, kUpright},
        {2, 0, 0, {}},
        {3, 0, 0, {}},
        {-1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        HBITMAP bitmap = session->PreviewBitmap(c.index);
        // A width of 0 marks a case that must give no bitmap.
        if (!c.width) {
            EXPECT_EQ(bitmap, nullptr);
            continue;
        }
        ASSERT_NE(bitmap, nullptr);
        CBitmapEx preview;
        ASSERT_TRUE(preview.Load(bitmap));
        // The test owns the returned HBITMAP and deletes it once it has been loaded.
        DeleteObject(bitmap);
        EXPECT_EQ(preview.GetWidth(), c.width);
        EXPECT_EQ(preview.GetHeight(), c.height);
        ExpectQuadrants(QuadrantsOf(preview), c.expected);
    }
    // The first session is destroyed before the audio-only project is opened.
    session.reset();

    // Without video tracks there is nothing to preview.
    const std::string audioOnly = Utf8(folder) + "audioonly";
    ASSERT_TRUE(WriteProject(audioOnly, {kAudioTrack}));
    ASSERT_TRUE(CopyFileA(Path(L"tone.m4a").c_str(), (audioOnly + "\\tone.m4a").c_str(), FALSE));
    session = ZDConvertSession::Create((audioOnly + "\\Info.plist").c_str());
    ASSERT_NE(session, nullptr);
    // With only an audio track, even index 0 has no video to preview.
    EXPECT_EQ(session->PreviewBitmap(0), nullptr);
    session.reset();
}
