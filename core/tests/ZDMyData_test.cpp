/*
 * Tests ZDMyData, a growable byte blob with its own capacity rule, an ownership flag and file
 * loading. The tests move from the capacity function and length changes, through initialisers and
 * factories, borrowed blocks, appends, range copies and equality, to loading files from a scratch
 * folder. Blobs made by the Create factories are held in unique_ptr and deleted at the end of
 * their scope.
 */
#include "core/ZDMyData.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "tests/support/TestFiles.h"

// The blob's capacity and ownership, which only the tests read.
struct ZDMyDataTestAccess {
    static int32_t Capacity(const ZDMyData& data) { return data.capacity; }
    static bool OwnsBytes(const ZDMyData& data) { return data.owns; }
};

namespace {

using Blob = std::unique_ptr<ZDMyData>;

// Uses the blob's length, so zero bytes stay in the result.
std::string BytesOf(const ZDMyData& data) {
    return std::string((const char*)data.GetBytes(), (size_t)data.GetLength());
}

// Checks bytes from up to but not including to; callers pass bounds as far as the capacity, which
// can lie past the length.
bool AllZero(const uint8_t* bytes, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; i++) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

TEST(ZDMyData, CapacitySteps) {
    // Every request up to 16, negative ones included, gets the 16-byte floor; above that,
    // capacities rise in steps that widen with size (17 to 32, 100 to 112, 0x20000000 to
    // 0x24000000), and anything from 0x7C000000 up is capped at INT32_MAX.
    struct {
        int32_t request;
        int32_t capacity;
    } cases[] = {
        {INT32_MIN, 16},
        {-1, 16},
        {0, 16},
        {15, 16},
        {16, 16},
        {17, 32},
        {100, 112},
        {0x1FFFFFF1, 0x20000000},
        {0x20000000, 0x24000000},
        {0x23FFFFFF, 0x24000000},
        {0x7BFFFFFF, 0x7C000000},
        {0x7C000000, 0x7FFFFFFF},
        {INT32_MAX, 0x7FFFFFFF},
    };
    for (auto& c : cases)
        EXPECT_EQ(DataCapacityFor(c.request), c.capacity) << std::hex << c.request;
    // BitLength counts bits up to the highest set one: 0 for 0, and 27 for 0x4000000, whose only
    // set bit is bit 26.
    EXPECT_EQ(BitLength(0), 0);
    EXPECT_EQ(BitLength(1), 1);
    EXPECT_EQ(BitLength(0x4000000), 27);
    EXPECT_EQ(BitLength(INT32_MAX), 31);
}

TEST(ZDMyData, LengthChangesGrowInSteps) {
    Blob data(ZDMyData::CreateWithLength(5));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetLength(), 5);
    // Length 5 still takes the 16-byte floor, and the whole block starts zeroed.
    EXPECT_EQ(ZDMyDataTestAccess::Capacity(*data), 16);
    EXPECT_TRUE(AllZero(data->GetBytes(), 0, 16));

    struct {
        int32_t length;
        int32_t capacity;
    } steps[] = {{100, 112}, {3, 112}, {112, 112}, {113, 128}, {40, 128}};
    for (auto& s : steps) {
        // Filling the live bytes with 0x5a before each step lets the later zero check tell cleared
        // bytes from old ones.
        memset(data->GetBytes(), 0x5a, (size_t)data->GetLength());
        ASSERT_TRUE(data->SetLength(s.length)) << s.length;
        EXPECT_EQ(data->GetLength(), s.length);
        EXPECT_EQ(ZDMyDataTestAccess::Capacity(*data), s.capacity) << s.length;
    }
    // Growing back within the capacity shows zeros, not the earlier content.
    ASSERT_TRUE(data->SetLength(100));
    EXPECT_TRUE(AllZero(data->GetBytes(), 40, 100));

    EXPECT_TRUE(data->IncreaseLength(30));
    EXPECT_EQ(data->GetLength(), 130);
    // A zero increase and one that would overflow past INT32_MAX are both refused and leave the
    // length at 130.
    EXPECT_FALSE(data->IncreaseLength(0));
    EXPECT_FALSE(data->IncreaseLength(INT32_MAX));
    EXPECT_EQ(data->GetLength(), 130);
    EXPECT_FALSE(data->SetLength(-5));

    // Length 0 releases the block entirely: capacity 0 and a null byte pointer.
    EXPECT_TRUE(data->SetLength(0));
    EXPECT_EQ(ZDMyDataTestAccess::Capacity(*data), 0);
    EXPECT_EQ(data->GetBytes(), (uint8_t*)nullptr);
}

TEST(ZDMyData, InitialisersAndFactories) {
    // Null bytes or a zero count give no blob from the copying and no-copy factories.
    EXPECT_FALSE(ZDMyData::CreateWithBytes(nullptr, 4));
    EXPECT_FALSE(ZDMyData::CreateWithBytes("abc", 0));
    EXPECT_FALSE(ZDMyData::CreateWithBytesNoCopy(nullptr, 4));
    // CreateWithLength(0), by contrast, gives an empty blob.
    Blob empty(ZDMyData::CreateWithLength(0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetLength(), 0);

    Blob abc(ZDMyData::CreateWithBytes("abc", 3));
    ASSERT_TRUE(abc);
    EXPECT_EQ(BytesOf(*abc), "abc");
    Blob copy(ZDMyData::CreateWithData(abc.get()));
    EXPECT_TRUE(copy->IsEqual(abc.get()));
    // The copy has a block of its own.
    EXPECT_NE(copy->GetBytes(), abc->GetBytes());
    Blob fromNull(ZDMyData::CreateWithData(nullptr));
    ASSERT_TRUE(fromNull);
    EXPECT_EQ(fromNull->GetLength(), 0);

    ZDMyData withCapacity;
    EXPECT_TRUE(withCapacity.InitWithCapacity(20));
    EXPECT_EQ(withCapacity.GetLength(), 0);
    // A requested capacity of 20 rounds up to 32 while the length stays 0.
    EXPECT_EQ(ZDMyDataTestAccess::Capacity(withCapacity), 32);
    // Initialising again frees the old block (checked under a leak checker) and starts empty.
    EXPECT_TRUE(withCapacity.InitWithBytes("xy", 2));
    EXPECT_EQ(BytesOf(withCapacity), "xy");

    void* owned = malloc(8);
    memcpy(owned, "12345678", 8);
    // The no-copy factory adopts the malloc block: it owns it, keeps its pointer, and takes its
    // size 8 as the capacity, so the test does not free it.
    Blob adopted(ZDMyData::CreateWithBytesNoCopy(owned, 8));
    EXPECT_TRUE(ZDMyDataTestAccess::OwnsBytes(*adopted));
    EXPECT_EQ(adopted->GetBytes(), owned);
    EXPECT_EQ(ZDMyDataTestAccess::Capacity(*adopted), 8);
}

TEST(ZDMyData, BorrowedBlockNeverGrowsOrAppends) {
    char caller[8] = "abcdefg";
    // false makes the blob borrow caller without ever freeing it.
    Blob borrowed(ZDMyData::CreateWithBytesNoCopyFreeWhenDone(caller, 8, false));
    ASSERT_TRUE(borrowed);
    EXPECT_FALSE(ZDMyDataTestAccess::OwnsBytes(*borrowed));
    // A borrowed block cannot be enlarged, so appends and growth past 8 fail; shrinking works, and
    // SetBytes writes into the caller's array as long as the bytes fit the current length of 4.
    EXPECT_FALSE(borrowed->AppendBytes("x", 1));
    EXPECT_FALSE(borrowed->AppendData(borrowed.get()));
    EXPECT_EQ(borrowed->GetLength(), 8);
    EXPECT_FALSE(borrowed->SetLength(9));
    EXPECT_TRUE(borrowed->SetLength(4));
    EXPECT_FALSE(borrowed->SetBytes("123456789", 9));
    EXPECT_TRUE(borrowed->SetBytes("XY", 2));
    EXPECT_EQ(std::string(caller, 4), "XYcd");
    EXPECT_EQ((void*)borrowed->GetBytes(), (void*)caller);

    // Initialised again, the blob lets the caller's block go and owns its own.
    struct {
        const char* name;
        // Each entry re-initialises a blob and returns the initialiser's result.
        bool (*init)(ZDMyData&);
    } again[] = {
        {"Init", [](ZDMyData& d) { return d.Init(); }},
        {"InitWithCapacity(0)", [](ZDMyData& d) { return d.InitWithCapacity(0); }},
        {"InitWithData(NULL)", [](ZDMyData& d) { return d.InitWithData(nullptr); }},
    };
    for (auto& a : again) {
        ZDMyData data;
        // Each re-initialiser is applied to a blob that first borrows caller.
        ASSERT_TRUE(data.InitWithBytesNoCopyFreeWhenDone(caller, 8, false));
        EXPECT_TRUE(a.init(data)) << a.name;
        EXPECT_TRUE(ZDMyDataTestAccess::OwnsBytes(data)) << a.name;
        // A successful append shows the blob now has a growable block of its own.
        EXPECT_TRUE(data.AppendBytes("hi", 2)) << a.name;
        EXPECT_EQ(BytesOf(data), "hi") << a.name;
        EXPECT_NE((void*)data.GetBytes(), (void*)caller) << a.name;
    }
    // The caller's bytes stay as the earlier SetBytes left them.
    EXPECT_EQ(std::string(caller, 4), "XYcd");
    // The blobs are deleted without freeing the caller's array.
}

TEST(ZDMyData, AppendAndSetBytes) {
    Blob data(ZDMyData::Create());
    // Null bytes succeed but append nothing, as the final eleven-byte text shows.
    EXPECT_TRUE(data->AppendBytes(nullptr, 3));
    EXPECT_TRUE(data->AppendBytes("hello", 5));
    EXPECT_TRUE(data->AppendBytes(" world", 6));
    EXPECT_EQ(BytesOf(*data), "hello world");
    // Eleven bytes fit the 16-byte floor.
    EXPECT_EQ(ZDMyDataTestAccess::Capacity(*data), 16);
    // Appending the blob to itself across a growth of its block.
    EXPECT_TRUE(data->AppendData(data.get()));
    EXPECT_EQ(BytesOf(*data), "hello worldhello world");
    // 22 bytes need the next step, 32, and the doubled text shows that the source bytes survived
    // the move to the new block.
    EXPECT_EQ(ZDMyDataTestAccess::Capacity(*data), 32);

    // SetBytes overwrites from the start and keeps the rest when the new bytes are shorter, but it
    // grows the blob when they are longer, as the 40-byte case shows.
    EXPECT_TRUE(data->SetBytes("HE", 2));
    EXPECT_EQ(BytesOf(*data), "HEllo worldhello world");
    EXPECT_TRUE(data->SetBytes(nullptr, 2));
    std::string longer(40, 'z');
    EXPECT_TRUE(data->SetBytes(longer.data(), 40));
    EXPECT_EQ(BytesOf(*data), longer);
}

TEST(ZDMyData, CopiesAndRanges) {
    Blob ten(ZDMyData::CreateWithBytes("0123456789", 10));
    uint8_t* out = nullptr;
    // Only bytes 8 and 9 exist, so 2 is returned, but the allocated buffer holds the requested 4
    // bytes with the rest zeroed; the caller frees it.
    EXPECT_EQ(ten->CopyBytesInRange(&out, 8, 4), 2);
    ASSERT_TRUE(out);
    EXPECT_EQ(std::string((char*)out, 4), std::string("89\0\0", 4));
    free(out);

    struct {
        int32_t offset;
        int32_t count;
        int32_t copied;
    } cases[] = {{0, 3, 3}, {0, 20, 10}, {9, 1, 1}, {10, 1, 0}, {-1, 2, 0}, {2, 0, 0}, {2, -3, 0}};
    for (auto& c : cases) {
        out = nullptr;
        EXPECT_EQ(ten->CopyBytesInRange(&out, c.offset, c.count), c.copied) << c.offset << "," << c.count;
        EXPECT_EQ(out != nullptr, c.copied > 0);
        free(out);
    }
    // A null output pointer copies nothing.
    EXPECT_EQ(ten->CopyBytes(nullptr, 4), 0);
    out = nullptr;
    EXPECT_EQ(ten->CopyBytes(&out, 4), 4);
    free(out);

    // Subdata clamps 7 plus 10 to the three remaining bytes, but a start at the end gives null.
    Blob sub(ten->Subdata(7, 10));
    ASSERT_TRUE(sub);
    EXPECT_EQ(BytesOf(*sub), "789");
    EXPECT_FALSE(ten->Subdata(10, 1));

    ZDMyDataRange inside = ten->ClampRange(8, 4);
    EXPECT_EQ(inside.location, 8);
    EXPECT_EQ(inside.length, 2);
    // A start at the length lies outside and is reported as location -1, length 0.
    ZDMyDataRange outside = ten->ClampRange(10, 4);
    EXPECT_EQ(outside.location, -1);
    EXPECT_EQ(outside.length, 0);
    EXPECT_FALSE(ten->ResetBytesInRange(10, 4));
    // Only the clamped range, bytes 8 and 9, is zeroed.
    EXPECT_TRUE(ten->ResetBytesInRange(8, 4));
    EXPECT_EQ(BytesOf(*ten), std::string("01234567\0\0", 10));

    char read[10] = {};
    EXPECT_TRUE(ten->ReadBytes(read, 3));
    EXPECT_EQ(std::string(read, 3), "012");
    // A count of 0 reads the whole blob, as the ten-byte comparison shows.
    EXPECT_TRUE(ten->ReadBytes(read, 0));
    EXPECT_EQ(std::string(read, 10), BytesOf(*ten));
    EXPECT_FALSE(ten->ReadBytes(nullptr, 3));
}

TEST(ZDMyData, Equality) {
    ZDMyData a, b;
    // Two empty blobs are equal, but null never equals anything, not even null.
    EXPECT_TRUE(IsEqualData(&a, &b));
    EXPECT_FALSE(IsEqualData(&a, nullptr));
    EXPECT_FALSE(IsEqualData(nullptr, nullptr));
    a.AppendBytes("ab", 2);
    b.AppendBytes("ac", 2);
    EXPECT_FALSE(a.IsEqual(&b));
    b.SetBytes("ab", 2);
    EXPECT_TRUE(a.IsEqual(&b));
}

class ZDMyDataFile : public ::testing::Test {
protected:
    // Each test gets its own scratch folder for the files it writes.
    testfiles::ScratchFolder folder{L"mydata"};
};

// The blob holds the file's bytes as they are: CR LF stays, 0x1A ends nothing.
TEST_F(ZDMyDataFile, LoadsEveryByteOfTheFile) {
    // The last file carries a zero byte, so the loaded length must come from the file and not from
    // a terminator.
    const std::string files[] = {"one\r\ntwo\r\n", "plain", "\r\n\r\n", "a\x1a_b",
                                 std::string("\xfe\xff\x04\x1a\0\r\0\n", 8)};
    int n = 0;
    for (const std::string& file : files) {
        // Distinct names f0.txt, f1.txt and so on keep each case in its own file.
        std::wstring name = L"f" + std::to_wstring(n++) + L".txt";
        ASSERT_TRUE(testfiles::WriteFileBytes(folder.Wide(name), file));
        Blob data(ZDMyData::CreateWithContentsOfFile(folder.Ansi(name).c_str()));
        ASSERT_TRUE(data) << file;
        EXPECT_EQ(BytesOf(*data), file);
        // A loaded blob's capacity is exactly the file size, not a growth step.
        EXPECT_EQ(ZDMyDataTestAccess::Capacity(*data), data->GetLength());
        EXPECT_TRUE(ZDMyDataTestAccess::OwnsBytes(*data));
    }
}

TEST_F(ZDMyDataFile, MissingOrEmptyFileFails) {
    ASSERT_TRUE(testfiles::WriteFileBytes(folder.Wide(L"empty.txt"), ""));
    // An empty file yields no blob, and so does a null path.
    EXPECT_FALSE(ZDMyData::CreateWithContentsOfFile(folder.Ansi(L"empty.txt").c_str()));
    EXPECT_FALSE(ZDMyData::CreateWithContentsOfFile(nullptr));

    std::string missing = folder.Ansi(L"missing.txt");
    // For a missing file the loader also writes this exact message to stderr.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ZDMyData::CreateWithContentsOfFile(missing.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open `" + missing + "' for reading.\n");
}

}  // namespace
