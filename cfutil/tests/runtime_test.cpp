// The object model across threads, allocators, constant strings, dates, URLs and streams.
#include "cf_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestFiles.h"

using namespace cftest;

namespace {

// Checks that each type reports a distinct nonzero type ID, that the generic calls dispatch on
// those IDs, and how retain, release, equality and description handle null and freshly made
// objects.
TEST(CFRuntimeTest, TypeIdsAndGenericFunctions) {
    int zero = 0;
    CFHolder<CFNumberRef> number = Num(kCFNumberIntType, zero);
    CFHolder<CFDataRef> data = Take(CFDataCreate(nullptr, nullptr, 0));
    CFHolder<CFArrayRef> array = Take(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
    CFHolder<CFDictionaryRef> dict = Take(CFDictionaryCreate(
        nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFHolder<CFDateRef> date = Take(CFDateCreate(nullptr, 0));
    const CFTypeID ids[] = {CFStringGetTypeID(),      CFDataGetTypeID(),   CFArrayGetTypeID(),
                            CFDictionaryGetTypeID(),  CFNumberGetTypeID(), CFBooleanGetTypeID(),
                            CFDateGetTypeID(),        CFURLGetTypeID(),    CFWriteStreamGetTypeID(),
                            CFCharacterSetGetTypeID()};
    // Pairwise loop: each ID is checked against every later one, so the ten IDs give 45 inequality
    // checks plus ten nonzero checks.
    for (size_t a = 0; a < sizeof ids / sizeof ids[0]; a++) {
        EXPECT_NE(0u, ids[a]);
        for (size_t b = a + 1; b < sizeof ids / sizeof ids[0]; b++) EXPECT_NE(ids[a], ids[b]);
    }
    EXPECT_EQ(CFStringGetTypeID(), CFGetTypeID(CFSTR("s")));
    EXPECT_EQ(CFDataGetTypeID(), CFGetTypeID(data.get()));
    EXPECT_EQ(CFArrayGetTypeID(), CFGetTypeID(array.get()));
    EXPECT_EQ(CFDictionaryGetTypeID(), CFGetTypeID(dict.get()));
    EXPECT_EQ(CFDateGetTypeID(), CFGetTypeID(date.get()));
    // A null reference has type ID 0, which is why the loop above requires every real ID to be
    // nonzero.
    EXPECT_EQ(0u, CFGetTypeID(nullptr));
    // Objects of different types never compare equal, and comparing with null gives false rather
    // than failing.
    EXPECT_FALSE(CFEqual(number.get(), data.get()));
    EXPECT_FALSE(CFEqual(number.get(), nullptr));
    // A freshly created number is held once, by its holder; the explicit retain brings it to 2 and
    // the release below returns it to 1, so the holder's own release still frees it.
    EXPECT_EQ(1, CFGetRetainCount(number.get()));
    EXPECT_EQ(number.get(), CFRetain(number.get()));
    EXPECT_EQ(2, CFGetRetainCount(number.get()));
    CFRelease(number.get());
    CFRelease(nullptr); // harmless
    // Retain of null returns null, so a result can be passed straight on without a check.
    EXPECT_EQ(nullptr, CFRetain(nullptr));
    // Absolute time 0 is the reference moment, midnight at the start of 2001, and the description
    // prints it in GMT.
    EXPECT_EQ("2001-01-01 00:00:00 +0000", Description(date.get()));
    // Only checks that CFShow runs, with a string and with null; its output is not captured.
    CFShow(CFSTR("CFShow writes this line to standard error"));
    CFShow(nullptr);
}

// Eight threads each do 20000 retain/release pairs plus 20000 array copies, and each copy retains
// and releases the shared string again; any lost update leaves the final count off.
TEST(CFRuntimeTest, RetainCountsAreAtomicAcrossThreads) {
    CFHolder<CFStringRef> shared = Str("shared");
    CFHolder<CFMutableArrayRef> array = Take(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(array.get(), shared.get());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        // Captures by reference; the holders outlive the threads because every thread is joined
        // below before the test returns.
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; i++) {
                CFRetain(shared.get());
                CFRelease(shared.get());
                // Copies of the array retain and release the string from every thread.
                CFArrayRef copy = CFArrayCreateCopy(nullptr, array.get());
                CFRelease(copy);
            }
        });
    }
    for (std::thread &t : threads) t.join();
    // Two references remain: the test's own holder and the array's retain of its single element,
    // so every thread's retains were matched.
    EXPECT_EQ(2, CFGetRetainCount(shared.get()));
    // Each copy is a separate array released within its iteration, so the original array is still
    // held only by its holder.
    EXPECT_EQ(1, CFGetRetainCount(array.get()));
}

TEST(CFRuntimeTest, ConstantStringsAreOneImmortalObjectPerText) {
    // The same literal text yields the same pointer, so constant strings can be compared by
    // identity.
    EXPECT_EQ(CFSTR("Default Zone"), CFSTR("Default Zone"));
    std::string built = std::string("Default") + " Zone";
    // The text is built at run time in a different buffer, so a match shows the lookup goes by
    // content, not by the address of the literal.
    EXPECT_EQ(CFSTR("Default Zone"), __CFStringMakeConstantString(built.c_str()));
    EXPECT_NE(CFSTR("a"), CFSTR("b"));
    CFStringRef s = CFSTR("never ends");
    CFIndex count = CFGetRetainCount(s);
    // Releasing a constant string changes nothing: five releases leave the count as it was and the
    // text readable, so constants can be released like any other string.
    for (int i = 0; i < 5; i++) CFRelease(s);
    EXPECT_EQ(count, CFGetRetainCount(s));
    EXPECT_EQ("never ends", Text(s));
    EXPECT_EQ("", Text(CFSTR("")));
    // Mutating calls leave constant strings alone.
    CFStringAppend(const_cast<CFMutableStringRef>(s), CFSTR("!"));
    EXPECT_EQ("never ends", Text(s));
    // Text that is not UTF-8 is read in the system code page.
    EXPECT_EQ("caf\xC3\xA9", Text(__CFStringMakeConstantString("caf\xE9")));
    EXPECT_EQ(nullptr, __CFStringMakeConstantString(nullptr));

    // Three hundred distinct texts, each requested once by each of eight threads.
    const int kTexts = 300;
    const int kThreads = 8;
    std::vector<std::vector<CFStringRef>> seen(kThreads, std::vector<CFStringRef>(kTexts));
    // Threads spin on this flag so they all start together and race on the first creation of each
    // text, which the identity check after the join depends on.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            // Because 7 and 300 share no factor, k*7 mod 300 visits each of the 300 indices
            // exactly once, and the t*13 offset shifts where each thread starts; for example,
            // thread 1 goes 13, 20, 27 and so on.
            for (int k = 0; k < kTexts; k++) {
                int i = (k * 7 + t * 13) % kTexts; // every thread in its own order
                std::string text = "constant-" + std::to_string(i);
                seen[t][i] = __CFStringMakeConstantString(text.c_str());
                // The release has no effect on a constant, so the stored pointer stays valid for
                // the checks after the join.
                CFRelease(seen[t][i]);
            }
        });
    }
    go = true;
    for (std::thread &t : threads) t.join();
    for (int i = 0; i < kTexts; i++) {
        ASSERT_NE(nullptr, seen[0][i]);
        EXPECT_EQ("constant-" + std::to_string(i), Text(seen[0][i]));
        // Every thread must have received the identical object for text i; two racing creators
        // making two objects would fail here.
        for (int t = 1; t < kThreads; t++) ASSERT_EQ(seen[0][i], seen[t][i]) << i;
    }
}

// Checks the allocator calls with the default allocator given both as null and as the object
// CFAllocatorGetDefault returns, and with the null allocator, which hands out no memory.
TEST(CFRuntimeTest, Allocators) {
    EXPECT_EQ(nullptr, kCFAllocatorDefault);
    EXPECT_NE(nullptr, kCFAllocatorNull);
    EXPECT_NE(nullptr, CFAllocatorGetDefault());
    // Both spellings of the default allocator must behave the same, since null stands for the
    // default.
    for (CFAllocatorRef allocator : {kCFAllocatorDefault, CFAllocatorGetDefault()}) {
        char *block = static_cast<char *>(CFAllocatorAllocate(allocator, 16, 0));
        ASSERT_NE(nullptr, block);
        memcpy(block, "0123456789abcdef", 16);
        // Growing from 16 to 4096 bytes must keep the first 16 bytes, checked by the memcmp below.
        block = static_cast<char *>(CFAllocatorReallocate(allocator, block, 4096, 0));
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0, memcmp(block, "0123456789abcdef", 16));
        CFAllocatorDeallocate(allocator, block);
    }
    // A zero-byte request returns null rather than a block.
    EXPECT_EQ(nullptr, CFAllocatorAllocate(kCFAllocatorDefault, 0, 0));
    EXPECT_EQ(nullptr, CFAllocatorAllocate(kCFAllocatorNull, 16, 0));
    char stackBlock[4];
    // The null allocator frees nothing, so passing a stack buffer does not reach the heap, as
    // no-copy strings that borrow caller storage rely on.
    CFAllocatorDeallocate(kCFAllocatorNull, stackBlock); // frees nothing
    CFAllocatorDeallocate(kCFAllocatorDefault, nullptr);
}

// ---- dates ---------------------------------------------------------------------------------

TEST(CFDateTest, GregorianDatesAndDaysOfTheWeekInGmt) {
    // One expected breakdown per absolute time, which counts seconds from the start of 2001 in
    // GMT; the day of the week runs from 1 for Monday to 7 for Sunday.
    struct Case {
        CFAbsoluteTime at;
        int year, month, day, hour, minute;
        double second;
        int dayOfWeek;
    };
    // Worked checks: 1970 lies 31 years and 8 leap days back, 11323 days or 978307200 seconds; Feb
    // 29 2000 is 366 - 59 = 307 days before 2001; 442146030.9 is 5117 days plus 37230.9 seconds,
    // that is 10:20:30.9; 36500 days is 24 short of 2101 because 2100 is not a leap year, giving
    // Dec 8, and 36500 mod 7 = 2 turns Monday into Wednesday.
    const Case cases[] = {
        {0, 2001, 1, 1, 0, 0, 0, 1},                    // a Monday
        {-1, 2000, 12, 31, 23, 59, 59, 7},              // a Sunday
        {-978307200.0, 1970, 1, 1, 0, 0, 0, 4},         // a Thursday
        {-26524800.0, 2000, 2, 29, 0, 0, 0, 2},         // a leap day, a Tuesday
        {442146030.9, 2015, 1, 5, 10, 20, 30.9, 1},     // Mon, 05 Jan 2015 10:20:30 GMT
        {86400.0 * 365 * 100, 2100, 12, 8, 0, 0, 0, 3}, // 36500 days on: a Wednesday
    };
    // Each case is checked both ways, from time to Gregorian date and from the date back to the
    // same time within a microsecond, with no time zone given.
    for (const Case &c : cases) {
        CFGregorianDate g = CFAbsoluteTimeGetGregorianDate(c.at, nullptr);
        EXPECT_EQ(c.year, g.year) << c.at;
        EXPECT_EQ(c.month, g.month) << c.at;
        EXPECT_EQ(c.day, g.day) << c.at;
        EXPECT_EQ(c.hour, g.hour) << c.at;
        EXPECT_EQ(c.minute, g.minute) << c.at;
        // The fractional .9 second survives the split, so seconds are kept as a double rather than
        // truncated.
        EXPECT_NEAR(c.second, g.second, 1e-6) << c.at;
        EXPECT_EQ(c.dayOfWeek, CFAbsoluteTimeGetDayOfWeek(c.at, nullptr)) << c.at;
        EXPECT_NEAR(c.at, CFGregorianDateGetAbsoluteTime(g, nullptr), 1e-6) << c.at;
    }
    CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
    // 20 * 365 days is 7300 days; with five leap days from 2004 to 2020 that ends late in 2020, so
    // any current clock is past it.
    EXPECT_GT(now, 20.0 * 365 * 86400); // after 2021
    SYSTEMTIME st;
    GetSystemTime(&st);
    CFGregorianDate today = CFAbsoluteTimeGetGregorianDate(now, nullptr);
    // The year from the library must match the operating system's UTC year.
    EXPECT_EQ(st.wYear, today.year);
    CFDateRef date = CFDateCreate(nullptr, 12.5);
    // 12.5 is exact in binary, so exact equality is a fair check.
    EXPECT_EQ(12.5, CFDateGetAbsoluteTime(date));
    CFHolder<CFDateRef> same = Take(CFDateCreate(nullptr, 12.5));
    // Two dates with the same absolute time compare equal even though they are separate objects.
    EXPECT_TRUE(CFEqual(date, same.get()));
    CFRelease(date);
}

// ---- URLs and streams ----------------------------------------------------------------------

TEST(CFURLTest, FileSystemPathsComeBack) {
    // Each case creates a URL from a path in one style and reads the path back in another,
    // checking how separators, drive letters and trailing separators come back.
    struct Case {
        const char *path;
        CFURLPathStyle createStyle;
        CFURLPathStyle copyStyle;
        const char *expected;
    };
    // A Windows path given as POSIX style round-trips unchanged; a Windows-style URL read as POSIX
    // gains a leading slash and forward slashes; mixed separators become backslashes; a trailing
    // separator is dropped except on a drive root; non-ASCII UTF-8 names pass through.
    const Case cases[] = {
        {"C:\\dir\\Info.plist", kCFURLPOSIXPathStyle, kCFURLPOSIXPathStyle, "C:\\dir\\Info.plist"},
        {"C:\\dir\\Info.plist", kCFURLPOSIXPathStyle, kCFURLWindowsPathStyle, "C:\\dir\\Info.plist"},
        {"C:\\dir\\Info.plist", kCFURLWindowsPathStyle, kCFURLWindowsPathStyle, "C:\\dir\\Info.plist"},
        {"C:\\dir\\Info.plist", kCFURLWindowsPathStyle, kCFURLPOSIXPathStyle, "/C:/dir/Info.plist"},
        {"C:/mixed\\seps", kCFURLWindowsPathStyle, kCFURLWindowsPathStyle, "C:\\mixed\\seps"},
        {"\\\\server\\share\\f", kCFURLWindowsPathStyle, kCFURLWindowsPathStyle, "\\\\server\\share\\f"},
        {"C:\\dir\\", kCFURLWindowsPathStyle, kCFURLWindowsPathStyle, "C:\\dir"},
        {"C:\\", kCFURLWindowsPathStyle, kCFURLWindowsPathStyle, "C:\\"},
        {"/tmp/x/", kCFURLPOSIXPathStyle, kCFURLPOSIXPathStyle, "/tmp/x"},
        {"relative\\file.txt", kCFURLWindowsPathStyle, kCFURLWindowsPathStyle, "relative\\file.txt"},
        {"d\xC3\xA9j\xC3\xA0 vu.txt", kCFURLPOSIXPathStyle, kCFURLPOSIXPathStyle, "d\xC3\xA9j\xC3\xA0 vu.txt"},
    };
    for (const Case &c : cases) {
        // The temporary holder from Str lives to the end of the full expression, so the path
        // string outlives the create call.
        CFHolder<CFURLRef> url = Take(CFURLCreateWithFileSystemPath(nullptr, Str(c.path).get(), c.createStyle, false));
        ASSERT_NE(nullptr, url.get()) << c.path;
        EXPECT_EQ(CFURLGetTypeID(), CFGetTypeID(url.get()));
        EXPECT_EQ(c.expected, Text(Take(CFURLCopyFileSystemPath(url.get(), c.copyStyle)).get())) << c.path;
    }
    // An empty path, a null path and the style value 1 are all refused with null.
    EXPECT_EQ(nullptr, CFURLCreateWithFileSystemPath(nullptr, Str("").get(), kCFURLPOSIXPathStyle, false));
    EXPECT_EQ(nullptr, CFURLCreateWithFileSystemPath(nullptr, nullptr, kCFURLPOSIXPathStyle, false));
    EXPECT_EQ(nullptr, CFURLCreateWithFileSystemPath(nullptr, Str("x").get(), 1, false));
    // Passing true marks a directory, which adds the trailing slash; the space is percent-encoded
    // as %20 and the drive becomes the first path segment.
    CFHolder<CFURLRef> url =
        Take(CFURLCreateWithFileSystemPath(nullptr, Str("C:\\a b\\c").get(), kCFURLWindowsPathStyle, true));
    EXPECT_EQ("file:///C:/a%20b/c/", Description(url.get()));
}

// Writes through a file stream and reads the file back directly, checking write results before
// open, after open and after close, and an open that fails.
TEST(CFWriteStreamTest, WritesBytesUnchangedAndFailsCleanly) {
    testfiles::ScratchFolder scratch(L"cfutil");
    // The file name carries a non-ASCII character, so the path must survive the UTF-8 conversion
    // and the POSIX-style URL.
    std::wstring path = scratch.Wide(L"cfutil stream \x00E9.bin");
    CFHolder<CFURLRef> url =
        Take(CFURLCreateWithFileSystemPath(nullptr, Str(testfiles::Utf8(path)).get(), kCFURLPOSIXPathStyle, false));
    CFHolder<CFWriteStreamRef> stream = Take(CFWriteStreamCreateWithFile(nullptr, url.get()));
    ASSERT_NE(nullptr, stream.get());
    EXPECT_EQ(-1, CFWriteStreamWrite(stream.get(), reinterpret_cast<const UInt8 *>("x"), 1)); // not open yet
    ASSERT_TRUE(CFWriteStreamOpen(stream.get()));
    EXPECT_EQ(5, CFWriteStreamWrite(stream.get(), reinterpret_cast<const UInt8 *>("ab\ncd"), 5));
    // A zero-length write with a null buffer returns 0, not -1.
    EXPECT_EQ(0, CFWriteStreamWrite(stream.get(), nullptr, 0));
    // A counted write is in the file already, not held in a buffer that a close could lose.
    std::string early;
    ASSERT_TRUE(testfiles::ReadFileBytes(path, early));
    EXPECT_EQ(std::string("ab\ncd"), early);
    CFWriteStreamClose(stream.get());
    // After close, writes fail with -1 as they did before open.
    EXPECT_EQ(-1, CFWriteStreamWrite(stream.get(), reinterpret_cast<const UInt8 *>("x"), 1));

    std::string written;
    ASSERT_TRUE(testfiles::ReadFileBytes(path, written));
    EXPECT_EQ(std::string("ab\ncd"), written); // binary: no CR added

    // The folder does not exist, so creating the stream succeeds but opening it fails, and writes
    // then report -1.
    std::wstring missing = scratch.Wide(L"no such folder\\file.bin");
    CFHolder<CFURLRef> badUrl = Take(
        CFURLCreateWithFileSystemPath(nullptr, Str(testfiles::Utf8(missing)).get(), kCFURLWindowsPathStyle, false));
    CFHolder<CFWriteStreamRef> bad = Take(CFWriteStreamCreateWithFile(nullptr, badUrl.get()));
    ASSERT_NE(nullptr, bad.get());
    EXPECT_FALSE(CFWriteStreamOpen(bad.get()));
    EXPECT_EQ(-1, CFWriteStreamWrite(bad.get(), reinterpret_cast<const UInt8 *>("x"), 1));
    CFWriteStreamClose(bad.get());
    // A null URL gives no stream at all.
    EXPECT_EQ(nullptr, CFWriteStreamCreateWithFile(nullptr, nullptr));
}

} // namespace
