#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include "common/ScopedHandle.h"
#include "tests/support/TestFiles.h"

namespace {

using testfiles::ScratchFolder;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

CFDataRef MakeData(const std::string& bytes) {
    return CFDataCreate(kCFAllocatorDefault, (const UInt8*)bytes.data(), CFIndex(bytes.size()));
}

std::string DataText(CFDataRef data) {
    return std::string((const char*)CFDataGetBytePtr(data), size_t(CFDataGetLength(data)));
}

// "Répertoire" and a name outside code page 1252.
const std::wstring kLatinName = L"R\u00e9pertoire";
const std::wstring kOtherName = L"\u65e5\u672c";

TEST(FileUtil, NullPathsGiveTheFailureValues) {
    EXPECT_EQ(GetPathAttributes(nullptr), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(SetPathAttributes(nullptr, FILE_ATTRIBUTE_NORMAL), FALSE);
    EXPECT_EQ(FileExists(nullptr), 0);
    int flag = 7;
    EXPECT_EQ(FileExistsWithKind(nullptr, &flag), 0);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(MakeDirectory(nullptr), 0);
    EXPECT_EQ(DeleteDirectory(nullptr), 0);
    EXPECT_EQ(MakeParentDirectory(nullptr), 0);
    EXPECT_EQ(CreateFileWithAttributes(nullptr, 0), 0);
    EXPECT_EQ(RemoveFile(nullptr), FALSE);
    EXPECT_EQ(ReadFileData(nullptr), nullptr);
    CFDataRef data = MakeData("x");
    EXPECT_EQ(WriteDataToFile(data, nullptr), 0);
    EXPECT_EQ(WriteDataToFile(nullptr, "C:\\x"), 0);
    CFRelease(data);
}

TEST(FileUtil, ExistenceAndKind) {
    ScratchFolder scratch;
    std::string folder = scratch.Utf8();
    int isDirectory = 0;
    EXPECT_EQ(FileExistsWithKind(folder.c_str(), &isDirectory), 1);
    EXPECT_EQ(isDirectory, 1);
    EXPECT_NE(GetPathAttributes(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

    std::string file = scratch.Utf8(L"plain.txt");
    EXPECT_EQ(FileExists(file.c_str()), 0);
    EXPECT_EQ(CreateFileWithAttributes(file.c_str(), 0), 1);
    int fileFlag = 0;
    EXPECT_EQ(FileExistsWithKind(file.c_str(), &fileFlag), 1);
    EXPECT_EQ(fileFlag, 0);
    // An existing path only gets the attributes.
    EXPECT_NE(CreateFileWithAttributes(file.c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
    EXPECT_NE(GetPathAttributes(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_NE(SetPathAttributes(file.c_str(), FILE_ATTRIBUTE_NORMAL), 0);
    EXPECT_NE(RemoveFile(file.c_str()), 0);
    EXPECT_EQ(FileExists(file.c_str()), 0);
    EXPECT_EQ(RemoveFile(file.c_str()), 0);
}

TEST(FileUtil, MakeAndDeleteFolders) {
    ScratchFolder scratch;
    // A file where the folder would go: 1, and nothing changes.
    std::wstring fileW = scratch.Wide(L"taken");
    ASSERT_TRUE(testfiles::WriteFileBytes(fileW, "abc"));
    EXPECT_EQ(MakeDirectory(scratch.Utf8(L"taken").c_str()), 1);
    EXPECT_EQ(GetFileAttributesW(fileW.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

    struct Case {
        const wchar_t* relative;
    } cases[] = {{L"one\\two\\three"}, {L"R\u00e9pertoire\\a\\b"}, {L"\u65e5\u672c\\\u4e2d\\x"}};
    for (const Case& c : cases) {
        std::string path = scratch.Utf8(c.relative);
        EXPECT_NE(MakeDirectory(path.c_str()), 0) << path;
        DWORD attributes = GetFileAttributesW(scratch.Wide(c.relative).c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
        EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
        EXPECT_NE(DeleteDirectory(path.c_str()), 0);
        EXPECT_EQ(GetFileAttributesW(scratch.Wide(c.relative).c_str()), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_EQ(DeleteDirectory(scratch.Utf8(L"missing").c_str()), 1);
    // A folder that is not empty stays.
    EXPECT_EQ(DeleteDirectory(scratch.Utf8(L"one").c_str()), 0);

    // The system code page form reaches the narrow functions unchanged.
    std::string ansi = scratch.Ansi(L"R\u00e9pertoire\\c");
    ASSERT_EQ(ansi.find('?'), std::string::npos);
    EXPECT_NE(MakeDirectory(ansi.c_str()), 0);
    EXPECT_NE(GetFileAttributesW(scratch.Wide(L"R\u00e9pertoire\\c").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(FileExists(ansi.c_str()), 1);

    EXPECT_EQ(MakeParentDirectory("file-only"), 0);
    EXPECT_EQ(MakeParentDirectory(scratch.Utf8(L"p\\q\\file.txt").c_str()), 1);
    EXPECT_NE(GetFileAttributesW(scratch.Wide(L"p\\q").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FileUtil, ReadFileDataReadsEveryByteAsItIs) {
    ScratchFolder scratch;
    CaptureStderr();
    EXPECT_EQ(ReadFileData(scratch.Utf8(L"missing.txt").c_str()), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");

    const std::string files[] = {
        "",
        "a\r\nb",  // CR LF stays
        "x\r\ny\r\nz\r\n",
        "plain\nlf",
        std::string("n\0ul", 4),
        "a\x1a_b",                                   // 0x1A ends no read
        std::string("\xff\xfe\x1a\x04\r\0\n\0", 8),  // U+041A and CR LF in UTF-16LE
    };
    for (const std::string& file : files) {
        std::wstring path = scratch.Wide(L"in.txt");
        ASSERT_TRUE(testfiles::WriteFileBytes(path, file));
        CFMutableDataRef data = ReadFileData(scratch.Utf8(L"in.txt").c_str());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(DataText(data), file);
        CFRelease(data);
    }

    // A folder exists but cannot be opened as a file.
    std::string folder = scratch.Utf8();
    CaptureStderr();
    EXPECT_EQ(ReadFileData(folder.c_str()), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "Cannot open " + folder + " for reading.\n");
}

// A file of n bytes that all differ from their neighbours, so that a short or
// shifted read shows.
std::string Numbered(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; i++)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// A read that fails after the first bytes arrived fails the whole read.
// Wine takes no notice of a region locked with LockFile when another handle
// reads it, so the failure is made by the room the bytes go to: its first
// MiB can be written, the rest not, and the system refuses the read that
// reaches there (ERROR_NOACCESS), after the first MiB was read.
TEST(FileUtil, WholeReadFailsAtAReadErrorAfterTheFirstBytes) {
    const size_t kMiB = 1 << 20;
    ScratchFolder scratch;
    const std::string bytes = Numbered(kMiB + 65536);
    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"big.bin"), bytes));
    UInt8* room = (UInt8*)VirtualAlloc(nullptr, 2 * kMiB, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(room, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(room + kMiB, kMiB, PAGE_NOACCESS, &old));

    // The failure is the system's: a plain read into that part is refused.
    ScopedHandle file(CreateFileW(scratch.Wide(L"big.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(file.Get(), room + kMiB, 65536, &got, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS));
    file.Reset();

    FILE* stream = _wfopen(scratch.Wide(L"big.bin").c_str(), L"rb");
    ASSERT_NE(stream, nullptr);
    size_t read = 7;
    WholeRead result = ReadWholeStream(
        stream, [](void* context, size_t size) -> void* { return context; }, room, &read);
    fclose(stream);
    EXPECT_EQ(result, WholeRead::kReadError);
    EXPECT_EQ(read, 0u);
    // It failed midway: the first MiB had arrived.
    EXPECT_EQ(std::string((const char*)room, kMiB), bytes.substr(0, kMiB));
    VirtualFree(room, 0, MEM_RELEASE);
}

// A file cut shorter between the reader's look at its size and the read
// gives what it still held, also where that ends inside a later step.
TEST(FileUtil, WholeReadOfAFileThatShrankGivesWhatItHeld) {
    ScratchFolder scratch;
    const std::string bytes = Numbered(3 << 20);
    for (size_t kept : {size_t(0), size_t(10), size_t(3 << 19)}) {
        SCOPED_TRACE(kept);
        ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"shrinks.bin"), bytes));
        struct Shrink {
            std::wstring path;
            size_t kept;
            std::string room;
        } shrink = {scratch.Wide(L"shrinks.bin"), kept, std::string()};
        FILE* stream = _wfopen(shrink.path.c_str(), L"rb");
        ASSERT_NE(stream, nullptr);
        size_t read = 0;
        WholeRead result = ReadWholeStream(
            stream,
            [](void* context, size_t size) -> void* {
                // Another program cuts the file now.
                Shrink* s = (Shrink*)context;
                ScopedHandle writer(CreateFileW(s->path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
                LARGE_INTEGER end;
                end.QuadPart = LONGLONG(s->kept);
                if (!writer || !SetFilePointerEx(writer.Get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(writer.Get()))
                    return nullptr;
                s->room.assign(size, '\0');
                return s->room.data();
            },
            &shrink, &read);
        fclose(stream);
        EXPECT_EQ(result, WholeRead::kDone);
        EXPECT_EQ(shrink.room.size(), bytes.size());  // the room was asked for the size it had
        ASSERT_EQ(read, kept);
        EXPECT_TRUE(shrink.room.compare(0, kept, bytes, 0, kept) == 0);
    }
}

TEST(FileUtil, WriteDataToFileUsesCrLfAndMakesFolders) {
    ScratchFolder scratch;
    struct Case {
        std::string data;
        std::string disk;
    } cases[] = {
        {"a\nb", "a\r\nb"},
        {"", ""},
        {"one\ntwo\n", "one\r\ntwo\r\n"},
    };
    for (const Case& c : cases) {
        std::string path = scratch.Utf8(L"new\\deeper\\out.txt");
        CFDataRef data = MakeData(c.data);
        EXPECT_EQ(WriteDataToFile(data, path.c_str()), 1);
        CFRelease(data);
        std::string disk;
        ASSERT_TRUE(testfiles::ReadFileBytes(scratch.Wide(L"new\\deeper\\out.txt"), disk));
        EXPECT_EQ(disk, c.disk);
        // Nothing is left beside the file.
        EXPECT_EQ(testfiles::CountEntries(scratch.Wide(L"new\\deeper")), 1);
    }
}

TEST(FileUtil, FailedWriteKeepsTheOldFile) {
    ScratchFolder scratch;
    std::wstring target = scratch.Wide(L"keep.txt");
    ASSERT_TRUE(testfiles::WriteFileBytes(target, "old contents"));
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    CFDataRef data = MakeData("new");
    EXPECT_EQ(WriteDataToFile(data, scratch.Utf8(L"keep.txt").c_str()), 0);
    std::string disk;
    ASSERT_TRUE(testfiles::ReadFileBytes(target, disk));
    EXPECT_EQ(disk, "old contents");
    EXPECT_EQ(testfiles::CountEntries(scratch.Wide()), 1);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A target held open without sharing cannot be replaced; it keeps its bytes.
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WriteDataToFile(data, scratch.Utf8(L"keep.txt").c_str()), 0);
    CloseHandle(held);
    ASSERT_TRUE(testfiles::ReadFileBytes(target, disk));
    EXPECT_EQ(disk, "old contents");
    EXPECT_EQ(testfiles::CountEntries(scratch.Wide()), 1);

    // A folder that cannot be made (a file stands in its place): 0, silently.
    ASSERT_TRUE(testfiles::WriteFileBytes(scratch.Wide(L"blocker"), "x"));
    CaptureStderr();
    EXPECT_EQ(WriteDataToFile(data, scratch.Utf8(L"blocker\\sub\\out.txt").c_str()), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    CFRelease(data);
}

TEST(FileUtil, NonAsciiPathsWrittenAndRead) {
    ScratchFolder scratch;
    struct Case {
        std::wstring relative;
        bool ansiToo;  // the system code page can carry the name
    } cases[] = {
        {kLatinName + L"\\Info.plist", true},
        {kOtherName + L"\\" + kOtherName + L".txt", false},
    };
    for (const Case& c : cases) {
        std::string utf8 = scratch.Utf8(c.relative);
        CFDataRef data = MakeData("line\nnext");
        ASSERT_EQ(WriteDataToFile(data, utf8.c_str()), 1) << utf8;
        CFRelease(data);
        std::string disk;
        ASSERT_TRUE(testfiles::ReadFileBytes(scratch.Wide(c.relative), disk));
        EXPECT_EQ(disk, "line\r\nnext");

        CFMutableDataRef back = ReadFileData(utf8.c_str());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(DataText(back), disk);  // as it is on disk
        CFRelease(back);

        if (c.ansiToo) {
            std::string ansi = scratch.Ansi(c.relative);
            EXPECT_EQ(FileExists(ansi.c_str()), 1);
            CFMutableDataRef viaAnsi = ReadFileData(ansi.c_str());
            ASSERT_NE(viaAnsi, nullptr);
            EXPECT_EQ(DataText(viaAnsi), disk);
            CFRelease(viaAnsi);
        }
    }
}

TEST(FileUtil, LeadingLetterKind) {
    struct Case {
        const char* text;
        int kind;
    } cases[] = {
        {"C:\\dir", 1},
        {"z", 1},
        {"\xC3\x89t\xC3\xA9", 2},
        {"\xC3\x97x", -1},
        {"\xC3\xB7", -1},
        {"\\\\server", -1},
        {"", -1},
        {"1abc", -1},
        {"\xC4\x80", 2},
        {"\xCA\xAF", 2},
        {"\xCA\xB0", -1},
        {"\xC9", -1},
        {"\xE6\x97\xA5", -1},
        {"\xC3"
         "A",
         -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8LeadingLetterKind(c.text), c.kind) << c.text;
    EXPECT_EQ(Utf8LeadingLetterKind(nullptr), -1);
}

}  // namespace
