/*
 * Tests the structured exception helpers in two ways. Child-process modes have their exact
 * standard output and exit code compared. In-process regions built from SehRunExcept, SehTryExcept
 * and SehTryFinally log their events so the order can be checked. That order shows filters running
 * innermost first before termination handlers, a C++ exception leaving a region without leaving
 * its handler behind, and each thread catching its own raises.
 */
#include "services/SehSelfTest.h"
#include "services/SehGuard.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "services/tests/ServiceTestHelp.h"

namespace {

// An address no page is mapped at.
volatile INT_PTR g_unmappedAddress = 0x10;

// exitCode is the child's process exit status; only seh-filter-av expects 1.
struct TraceCase {
    const char* mode;
    const char* output;  // standard output byte for byte (text mode: CR LF)
    DWORD exitCode;
};

const TraceCase kTraceCases[] = {
    {"seh-throw-int", "ddddd\r\n", 0},
    {"seh-new-delete",
     "hello\r\ntry\xBF\xE9\xD6\xD0\r\ndelete 0\r\ndelete 1\r\nin finally. termination: \r\n\tnormal\r\nworld\r\n", 0},
    {"seh-access-violation",
     "hello\r\nin try\r\nin try\r\nin finally. termination: \r\n\tabnormal\r\nin except\r\nworld\r\n", 0},
    {"seh-filter-av", "in filter.\r\ncaught AV as expected.\r\n", 1},
    {"seh-filter-other", "in filter.\r\ndidn't catch AV, unexpected.\r\n", 0},
    {"seh-safe-null", "", 0},
};

class SehTraceTest : public ::testing::TestWithParam<TraceCase> {};

}  // namespace

TEST_P(SehTraceTest, PrintsItsExactTrace) {
    const TraceCase& c = GetParam();
    // started is false when the process could not be created, and finished is false when the
    // watchdog killed it, so the asserts stop before a partial output is compared.
    servicetest::ChildResult child = servicetest::RunChild(c.mode);
    ASSERT_TRUE(child.started);
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.exitCode, c.exitCode);
    EXPECT_EQ(child.output, std::string(c.output));
}

// Test names may not contain '-', so each mode's dashes become underscores, e.g. seh-throw-int
// becomes seh_throw_int.
INSTANTIATE_TEST_SUITE_P(Modes, SehTraceTest, ::testing::ValuesIn(kTraceCases),
                         [](const ::testing::TestParamInfo<TraceCase>& testCase) {
                             std::string name = testCase.param.mode;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

// The write faults inside the finally body, so "after fault" is never logged. The termination
// handler sees abnormal, and SehRunExcept returns false with the code stored in code.
TEST(SehGuardTest, RealAccessViolationIsCaughtWithTheTerminationHandlerAbnormal) {
    std::vector<std::string> events;
    DWORD code = 0;
    struct Scene {
        std::vector<std::string>* events;
    } scene = {&events};
    // The outer lambda captures nothing and reaches events only through the context pointer,
    // &scene, passed as the second argument.
    bool finished = SehRunExcept(
        [](void* p) {
            Scene* s = static_cast<Scene*>(p);
            SehTryFinally(
                [&] {
                    s->events->push_back("body");
                    *(volatile int*)g_unmappedAddress = 1;  // a real fault
                    s->events->push_back("after fault");
                },
                [&](bool abnormal) { s->events->push_back(abnormal ? "abnormal" : "normal"); });
        },
        &scene, SehHandleAll, &code);
    EXPECT_FALSE(finished);
    EXPECT_EQ(code, (DWORD)EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(events, (std::vector<std::string>{"body", "abnormal"}));

    // The regions are gone: a region afterwards starts from a clean stack.
    events.clear();
    // With no exception here the handler never runs and the termination handler reports normal.
    SehTryExcept(
        [&] {
            SehTryFinally([&] { events.push_back("body"); },
                          [&](bool abnormal) { events.push_back(abnormal ? "abnormal" : "normal"); });
        },
        SehHandleAll, [&] { events.push_back("handler"); });
    EXPECT_EQ(events, (std::vector<std::string>{"body", "normal"}));
}

namespace {

// Filters are plain functions of the code, so they log through this global; each test sets it
// first and nulls it after.
std::vector<std::string>* g_filterLog = nullptr;
int DeclineAll(DWORD code) {
    g_filterLog->push_back("decline");
    return EXCEPTION_CONTINUE_SEARCH;
}
int AcceptAll(DWORD code) {
    g_filterLog->push_back("accept");
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

TEST(SehGuardTest, FiltersRunInnermostFirstBeforeTheUnwinding) {
    std::vector<std::string> log;
    g_filterLog = &log;
    SehTryExcept(
        [&] {
            SehTryFinally(
                [&] {
                    // The inner filter declines and the outer one accepts; only then does
                    // unwinding run the finally as abnormal, and control never returns to log "not
                    // reached".
                    SehTryExcept([&] { RaiseException(0xE0000001, 0, 0, nullptr); }, DeclineAll,
                                 [&] { log.push_back("inner handler"); });
                },
                [&](bool abnormal) { log.push_back(abnormal ? "finally abnormal" : "finally normal"); });
            log.push_back("not reached");
        },
        AcceptAll, [&] { log.push_back("outer handler"); });
    g_filterLog = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"decline", "accept", "finally abnormal", "outer handler"}));
}

TEST(SehGuardTest, CppExceptionLeavingARegionTakesTheRegionAlong) {
    std::vector<std::string> log;
    g_filterLog = &log;
    SehTryExcept(
        [&] {
            try {
                // No "accept" precedes "caught 7": the region's filter is not consulted for the
                // C++ exception, and its handler never runs.
                SehTryExcept([] { throw 7; }, AcceptAll, [&] { log.push_back("stale handler"); });
            } catch (int) {
                log.push_back("caught 7");
            }
            // "stale handler" stays absent, so the region left by the throw is no longer searched;
            // only the two filters shown run.
            SehTryExcept([] { RaiseException(0xE0000003, 0, 0, nullptr); }, DeclineAll,
                         [&] { log.push_back("inner"); });
        },
        AcceptAll, [&] { log.push_back("outer handler"); });
    g_filterLog = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"caught 7", "decline", "accept", "outer handler"}));
}

TEST(SehGuardTest, RegionsBelongToTheirThreadAndLetCppExceptionsPass) {
    std::atomic<int> caught{0};
    std::vector<std::thread> threads;
    // Four threads of twenty rounds give 80 catches, each by a region on the raising thread.
    for (int i = 0; i < 4; i++) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; round++)
                SehTryExcept([] { RaiseException(0xE0000002, 0, 0, nullptr); }, SehHandleAll, [&] { caught++; });
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(caught.load(), 80);

    // A C++ exception inside a region reaches its own catch.
    bool cppCaught = false, handler = false;
    // The throw is caught by its own try inside the region, so the SEH handler stays unrun.
    SehTryExcept(
        [&] {
            try {
                throw 5;
            } catch (int) {
                cppCaught = true;
            }
        },
        SehHandleAll, [&] { handler = true; });
    EXPECT_TRUE(cppCaught);
    EXPECT_FALSE(handler);
}
