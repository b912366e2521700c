// First-frame previews decoded from real media made by the test media library:
// the picture's size and bytes, its turn for each playpage (matched against
// FFmpeg's own transpose filter, which turns the movie), and the grabber's
// negative results for files that give no picture.
#include "engine/tests/PreviewTestMedia.h"

#include "engine/PictureGrabber.h"
#include "engine/PreviewBitmap.h"
#include "tests/support/HeapCheck.h"
#include "tests/support/SmallPictureSizes.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

namespace {

class PreviewBitmapTest : public PreviewMediaTest {};

// The picture turned by FFmpeg's transpose filter, as the encoder turns a section.
bool Transposed(const mf::Picture& in, int direction, mf::Picture* out) {
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterContext *src = nullptr, *sink = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVFrame* result = av_frame_alloc();
    bool ok = false;
    char args[200];
    snprintf(args, sizeof(args), "video_size=%dx%d:pix_fmt=%d:time_base=1/30:pixel_aspect=1/1", in.width, in.height,
             int(AV_PIX_FMT_RGB24));
    char spec[64];
    snprintf(spec, sizeof(spec), "[in]transpose=%d[out]", direction);
    AVFilterInOut* inputs = avfilter_inout_alloc();
    AVFilterInOut* outputs = avfilter_inout_alloc();
    if (graph && frame && result && inputs && outputs &&
        avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), "in", args, nullptr, graph) >= 0 &&
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) >= 0) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = src;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        frame->format = AV_PIX_FMT_RGB24;
        frame->width = in.width;
        frame->height = in.height;
        if (avfilter_graph_parse_ptr(graph, spec, &inputs, &outputs, nullptr) >= 0 &&
            avfilter_graph_config(graph, nullptr) >= 0 && av_frame_get_buffer(frame, 0) >= 0) {
            for (int y = 0; y < in.height; y++)
                memcpy(frame->data[0] + y * frame->linesize[0], &in.rgb[size_t(y) * in.width * 3],
                       size_t(in.width) * 3);
            frame->pts = 0;
            if (av_buffersrc_add_frame(src, frame) >= 0 && av_buffersink_get_frame(sink, result) >= 0 &&
                result->format == AV_PIX_FMT_RGB24) {
                out->width = result->width;
                out->height = result->height;
                out->rgb.resize(size_t(out->width) * out->height * 3);
                for (int y = 0; y < out->height; y++)
                    memcpy(&out->rgb[size_t(y) * out->width * 3], result->data[0] + y * result->linesize[0],
                           size_t(out->width) * 3);
                ok = true;
            }
        }
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    av_frame_free(&frame);
    av_frame_free(&result);
    avfilter_graph_free(&graph);
    return ok;
}

}  // namespace

TEST_F(PreviewBitmapTest, GrabberGivesTheFirstFrameAsPackedBgra) {
    PictureGrabber grabber;
    ASSERT_EQ(grabber.GrabUtf8(marked.c_str()), GRAB_OK);
    ASSERT_EQ(grabber.Width(), 96);
    ASSERT_EQ(grabber.Height(), 64);
    size_t size = 0;
    const uint8_t* bytes = grabber.Picture(&size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 96u * 64u * 4u);
    // Bottom-right quadrant is blue: bytes blue, green, red, alpha, rows unpadded.
    const uint8_t* px = bytes + (48 * 96 + 72) * 4;
    EXPECT_GT(px[0], 200);
    EXPECT_LT(px[1], 40);
    EXPECT_LT(px[2], 40);
    // Top-left quadrant is red.
    px = bytes + (16 * 96 + 24) * 4;
    EXPECT_LT(px[0], 40);
    EXPECT_GT(px[2], 200);

    grabber.Release();
    EXPECT_EQ(grabber.Picture(&size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(grabber.Width(), 0);
    EXPECT_EQ(grabber.Height(), 0);
    grabber.Release();  // nothing to free: no effect
}

// Pictures of the smallest sizes a recording can have: the scaler writes
// past the end of a picture of exactly width * height * 4 bytes, so the
// heaps are checked after each grab; the picture handed out stays packed.
TEST_F(PreviewBitmapTest, GrabberTakesTheSmallestPictures) {
    for (const smallpictures::PictureSize& c : smallpictures::Sizes()) {
        SCOPED_TRACE(c.Name());
        const std::string movie = Path(c.MovieName());
        ASSERT_TRUE(mf::MakeSolidVideoMov(movie, c.width, c.height, 0.1, mf::kRed));
        PictureGrabber grabber;
        ASSERT_EQ(grabber.GrabUtf8(movie.c_str()), GRAB_OK);
        EXPECT_TRUE(heapcheck::ProcessHeapsIntact());
        EXPECT_EQ(grabber.Width(), c.width);
        EXPECT_EQ(grabber.Height(), c.height);
        size_t size = 0;
        const uint8_t* bytes = grabber.Picture(&size);
        ASSERT_NE(bytes, nullptr);
        ASSERT_EQ(size, size_t(c.width) * size_t(c.height) * 4);
        // The last pixel, in its place in packed rows: red (blue, green, red, alpha).
        const uint8_t* last = bytes + size - 4;
        EXPECT_LT(last[0], 60);
        EXPECT_GT(last[2], 180);
    }
}

// A short movie whose decoder holds its pictures back: the first one comes out
// only when the decoder is drained at the end of the file.
TEST_F(PreviewBitmapTest, GrabberDrainsTheDecoderAtTheEndOfTheFile) {
    PictureGrabber grabber;
    ASSERT_EQ(grabber.GrabUtf8(Path(L"reordered.mp4").c_str()), GRAB_OK);
    EXPECT_EQ(grabber.Width(), 64);
    EXPECT_EQ(grabber.Height(), 48);
    size_t size = 0;
    const uint8_t* px = grabber.Picture(&size);
    ASSERT_EQ(size, 64u * 48u * 4u);
    EXPECT_GT(px[0], 200) << "blue";
    EXPECT_LT(px[2], 40) << "not red";
}

TEST_F(PreviewBitmapTest, GrabberResultsForFilesWithoutAPicture) {
    const std::string missing = Path(L"missing.mov");
    const std::string tone = Path(L"tone.m4a");
    const std::string garbage = Path(L"garbage.mov");
    const std::string zeroed = Path(L"zeroed.mov");
    const std::string unknown = Path(L"unknown.avi");
    struct Case {
        const char* what;
        const char* path;
        int expected;
    } cases[] = {
        {"NULL path", nullptr, GRAB_NO_FRAME},
        {"empty path", "", GRAB_NO_FRAME},
        {"missing file", missing.c_str(), GRAB_NO_FRAME},
        {"garbage file", garbage.c_str(), GRAB_NO_FRAME},
        {"audio only", tone.c_str(), GRAB_NO_VIDEO},
        {"unknown video coding", unknown.c_str(), GRAB_NO_DECODER},
        {"no frame decodes", zeroed.c_str(), GRAB_NO_FRAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureGrabber grabber;
        ASSERT_EQ(grabber.GrabUtf8(marked.c_str()), GRAB_OK);
        EXPECT_EQ(grabber.GrabUtf8(c.path), c.expected);
        EXPECT_EQ(grabber.Picture(nullptr), nullptr) << "a failed grab leaves no old picture behind";
        EXPECT_EQ(grabber.Width(), 0);
        EXPECT_EQ(GrabFrameBitmapUtf8(c.path), nullptr);
        for (int playpage = 0; playpage <= 2; playpage++)
            EXPECT_EQ(PreviewFileBitmap(c.path, playpage), nullptr);
    }
}

// playpage 2 turns the picture by 90 degrees (counter-clockwise) and playpage 1
// by 270 degrees, exactly as transpose=2 and transpose=1 turn the movie.
TEST_F(PreviewBitmapTest, PreviewIsTurnedLikeTheMovie) {
    std::vector<mf::Picture> first;
    ASSERT_TRUE(mf::PicturesAt(marked, {0.0}, &first));
    ASSERT_EQ(first.size(), 1u);
    struct Case {
        int playpage;
        int transpose;  // -1: not turned
        long width, height;
        Quadrants expected;
    } cases[] = {
        {0, -1, 96, 64, kUpright},
        {2, 2, 64, 96, {mf::kBlue, mf::kBlue, mf::kRed, mf::kBlue}},
        {1, 1, 64, 96, {mf::kBlue, mf::kRed, mf::kBlue, mf::kBlue}},
        {3, -1, 96, 64, kUpright},
        {-1, -1, 96, 64, kUpright},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playpage);
        HBITMAP bitmap = PreviewFileBitmap(marked.c_str(), c.playpage);
        ASSERT_NE(bitmap, nullptr);
        BITMAP bm = {};
        ASSERT_EQ(GetObjectW(bitmap, sizeof(bm), &bm), int(sizeof(bm)));
        EXPECT_EQ(bm.bmBitsPixel, 32);
        EXPECT_EQ(bm.bmPlanes, 1);
        CBitmapEx preview;
        ASSERT_TRUE(preview.Load(bitmap));
        DeleteObject(bitmap);
        ASSERT_EQ(preview.GetWidth(), c.width);
        ASSERT_EQ(preview.GetHeight(), c.height);
        ExpectQuadrants(QuadrantsOf(preview), c.expected);

        mf::Picture movie = first[0];
        if (c.transpose >= 0) {
            ASSERT_TRUE(Transposed(first[0], c.transpose, &movie));
        }
        ASSERT_EQ(movie.width, c.width);
        ASSERT_EQ(movie.height, c.height);
        ExpectQuadrants(QuadrantsOf(preview), QuadrantsOf(movie));
    }
}

// The program hands GrabFrameBitmap system-code-page paths and the grabber
// UTF-8 ones; both must reach the same file.
TEST_F(PreviewBitmapTest, PathsOutsideAsciiInBothEncodings) {
    const std::wstring ansiName = L"caf\u00e9.mov";           // in code page 1252
    const std::wstring wideName = L"\u65e5\u672c\u00e9.mov";  // not in it
    ASSERT_TRUE(CopyFileW((folder + L"marked.mov").c_str(), (folder + ansiName).c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((folder + L"marked.mov").c_str(), (folder + wideName).c_str(), FALSE));

    HBITMAP ansi = GrabFrameBitmap(Ansi(folder + ansiName).c_str());
    ASSERT_NE(ansi, nullptr);
    DeleteObject(ansi);
    EXPECT_EQ(GrabFrameBitmap(nullptr), nullptr);

    PictureGrabber grabber;
    EXPECT_EQ(grabber.Grab(Ansi(folder + ansiName).c_str()), GRAB_OK);
    EXPECT_EQ(grabber.GrabUtf8(Path(wideName).c_str()), 1);
    HBITMAP turned = PreviewFileBitmap(Path(wideName).c_str(), 2);
    ASSERT_NE(turned, nullptr);
    DeleteObject(turned);
}
