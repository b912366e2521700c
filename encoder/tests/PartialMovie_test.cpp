// The movie's partial file on its own, once written and closed: put in place
// or removed while it is at its name, and neither when another program has
// renamed it away and put a file of its own at its name.
#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "PartialMovie.h"
#include "common/HeldFolder.h"

namespace {

TEST(PartialMovie, OnlyTheFileItMadeIsPutInPlaceOrRemoved) {
    const struct {
        const char* what;
        bool renamedAway;  // by another program, which puts a file of its own at the name
        bool putInPlace;   // the run ends with the rename; else with the removal
    } cases[] = {
        {"put in place", false, true},
        {"removed", false, false},
        {"renamed away by another, then put in place", true, true},
        {"renamed away by another, then removed", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        enctest::ScratchDir dir;
        const std::wstring movie = testfiles::Wide(dir.File("movie.mp4")), part = movie + L".qzpart",
                           away = movie + L".away";
        HeldFolder folder;
        folder.HoldFolderOf(movie);
        PartialMovie made;
        std::string why;
        ASSERT_EQ(0, made.Create(movie, &why)) << why;
        {
            IoContextPtr io = made.Writer(nullptr);
            ASSERT_TRUE(io);
            avio_write(io.get(), reinterpret_cast<const unsigned char*>("the movie"), 9);
            avio_flush(io.get());
            EXPECT_EQ(0, io->error);
        }
        ASSERT_EQ(0, made.Close());
        ASSERT_EQ("the movie", testfiles::ReadFileBytes(part));
        if (c.renamedAway) {
            ASSERT_TRUE(MoveFileW(part.c_str(), away.c_str()));
            ASSERT_TRUE(testfiles::WriteFileBytes(part, "the other program's file"));
        }

        DWORD error = 0;
        if (c.putInPlace) {
            EXPECT_EQ(!c.renamedAway, made.PutInPlace(movie, &error));
        } else {
            made.Remove(folder);
        }
        if (!c.renamedAway) {
            EXPECT_EQ(c.putInPlace ? "the movie" : "", testfiles::ReadFileBytes(movie));
            EXPECT_FALSE(testfiles::PathExists(part));
            continue;
        }
        EXPECT_EQ(c.putInPlace ? DWORD(ERROR_FILE_NOT_FOUND) : 0, error);
        EXPECT_EQ("the other program's file", testfiles::ReadFileBytes(part));
        EXPECT_FALSE(testfiles::PathExists(movie));
        EXPECT_EQ("the movie", testfiles::ReadFileBytes(away));
    }
}

}  // namespace
