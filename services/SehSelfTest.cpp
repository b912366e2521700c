/*
 * Exercises the guarded regions of SehGuard and prints a fixed trace with puts, so the order of
 * the lines shows which bodies, filters, handlers and termination handlers ran. The release
 * helpers nest a termination region inside a handling region. That region's filter, SehHandleAll,
 * accepts every code that reaches it, and the handler line is printed only when the release raises
 * a structured exception.
 */
#include "services/SehSelfTest.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "services/SehGuard.h"

namespace {

// "try" and the two characters of "try block" in code page 936.
const char kTryLine[] = "try\xBF\xE9\xD6\xD0";

void PrintTermination(bool abnormal) {
    puts("in finally. termination: ");
    puts(abnormal ? "\tabnormal" : "\tnormal");
}

// The release inside an inner region with an empty termination handler,
// inside an outer region whose handler prints the line.
template <class Release>
void ReleaseGuarded(void* block, Release release, const char* handlerLine) {
    // A null block is skipped. When release faults, the empty termination handler runs first
    // during the unwind, and the handler line is printed after it.
    SehTryExcept(
        [&] {
            SehTryFinally(
                [&] {
                    if (block)
                        release(block);
                },
                [](bool) {});
        },
        SehHandleAll, [&] { puts(handlerLine); });
}

}  // namespace

int SehHandleAll(DWORD code) { return EXCEPTION_EXECUTE_HANDLER; }

int SehTestFilter(DWORD code) {
    puts("in filter.");
    if (code == EXCEPTION_ACCESS_VIOLATION) {
        puts("caught AV as expected.");
        return EXCEPTION_EXECUTE_HANDLER;
    }
    puts("didn't catch AV, unexpected.");
    return EXCEPTION_CONTINUE_SEARCH;
}

void SehSafeFree(void* block) {
    ReleaseGuarded(
        block, [](void* p) { free(p); }, "has __except");
}

void SehSafeDelete(void* object) {
    ReleaseGuarded(
        object, [](void* p) { ::operator delete(p); }, "has __except 1");
}

void SehSafeDeleteArray(void* array) {
    ReleaseGuarded(
        array, [](void* p) { ::operator delete[](p); }, "has __except 2");
}

void SehTestThrowInt() {
    puts("ddddd");
    try {
        throw 10;
    } catch (int& value) {
        [[maybe_unused]] int kept = value;
    } catch (...) {
    }
}

void SehTestNewDelete() {
    puts("hello");
    void* block = ::operator new(4);
    SehTryExcept(
        [&] {
            puts(kTryLine);
            SehSafeDelete(block);
            puts("delete 0");
            SehTryFinally([] { puts("delete 1"); }, PrintTermination);
        },
        SehHandleAll, [] { puts("in except"); });
    puts("world");
}

void SehTestAccessViolation() {
    puts("hello");
    SehTryExcept(
        [] {
            puts("in try");
            SehTryFinally(
                [] {
                    puts("in try");
                    // SehHandleAll accepts this code, so the inner region is unwound first and
                    // prints the abnormal termination lines. The outer handler then prints "in
                    // except", and control resumes after SehTryExcept, which prints "world".
                    RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
                },
                PrintTermination);
        },
        SehHandleAll, [] { puts("in except"); });
    puts("world");
}
