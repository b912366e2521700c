// The fitter pool: worker threads hand back the same pixels, in the order
// the pictures were given, as fitting each picture on the calling thread,
// through changes of size and turn and pictures that pass as they are.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <string.h>

#include <vector>

#include "FitterPool.h"
#include "PictureFitter.h"

namespace {

// A yuv420p picture whose pixels depend on its number, so that pictures
// handed back out of order differ.
FramePtr MakePicture(int width, int height, int number) {
    FramePtr f(av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return nullptr;
    for (int p = 0; p < 3; p++) {
        int w = p ? width / 2 : width, h = p ? height / 2 : height;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                f->data[p][y * f->linesize[p] + x] = uint8_t(x * (p + 1) + y * 3 + number * 37);
    }
    return f;
}

bool SamePixels(const AVFrame* a, const AVFrame* b) {
    if (a->width != b->width || a->height != b->height || a->format != b->format)
        return false;
    for (int p = 0; p < 3; p++) {
        int w = p ? a->width / 2 : a->width, h = p ? a->height / 2 : a->height;
        for (int y = 0; y < h; y++)
            if (memcmp(a->data[p] + y * a->linesize[p], b->data[p] + y * b->linesize[p], size_t(w)) != 0)
                return false;
    }
    return true;
}

TEST(FitterPool, WorkersGiveThePixelsAndOrderOfTheCallingThread) {
    const struct {
        int width, height, transpose;
    } given[] = {
        {1920, 1080, 0}, {1920, 1080, 0}, {886, 1920, 0},  {1920, 1080, 1}, {1920, 1080, 1},
        {1280, 720, 0},  {640, 480, 2},   {1920, 1080, 0}, {886, 1920, 0},  {1920, 1080, 0},
    };
    std::vector<FramePtr> pictures;
    for (size_t i = 0; i < std::size(given); i++) {
        pictures.push_back(MakePicture(given[i].width, given[i].height, int(i)));
        ASSERT_TRUE(pictures.back());
    }
    // Each picture fitted on its own, in order, on this thread.
    std::vector<FramePtr> expected;
    for (size_t i = 0; i < std::size(given); i++) {
        FramePtr out(av_frame_alloc());
        PictureFitter fitter(1280, 720, given[i].transpose);
        ASSERT_TRUE(fitter.Fit(pictures[i].get(), out.get()));
        expected.push_back(std::move(out));
    }
    // Different pictures fit to different pixels, so the order is seen.
    ASSERT_FALSE(SamePixels(expected[0].get(), expected[1].get()));

    for (int workers : {0, 3}) {
        SCOPED_TRACE(workers);
        FitterPool pool(1280, 720, workers);
        pool.Start();
        std::vector<FramePtr> fitted;
        // Given a few ahead, as the making side does, then the rest.
        for (size_t i = 0; i < std::size(given); i++) {
            ASSERT_TRUE(pool.Give(pictures[i].get(), given[i].transpose));
            if (i >= 3)
                fitted.push_back(pool.Take());
        }
        while (pool.Waiting() > 0)
            fitted.push_back(pool.Take());
        ASSERT_EQ(std::size(given), fitted.size());
        for (size_t i = 0; i < std::size(given); i++) {
            ASSERT_TRUE(fitted[i]) << "picture " << i;
            EXPECT_TRUE(SamePixels(expected[i].get(), fitted[i].get())) << "picture " << i;
        }
    }
}

}  // namespace
