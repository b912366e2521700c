// Guarded regions over the platform's structured exceptions, for a compiler
// without __try / __except / __finally. A region with an exception filter
// handles a structured exception (an access violation, RaiseException, ...)
// raised anywhere inside it when its filter accepts the code; a region with a
// termination handler runs that handler when it ends, and also while such an
// exception unwinds it on the way to an outer region's handler.
//
// The regions are kept per thread and served by a vectored exception handler,
// so they see an exception before any frame-based handler inside them: code
// run in a region should not depend on catching structured exceptions itself.
// C++ exceptions and debugger notifications pass through untouched. Frames
// between the fault and the handling region are left without running their
// C++ destructors, as with __except.
#pragma once

#include <windows.h>

// A filter's verdict: EXCEPTION_EXECUTE_HANDLER (1) handles the exception in
// its region, EXCEPTION_CONTINUE_SEARCH (0) asks the next outer region, and
// EXCEPTION_CONTINUE_EXECUTION (-1) resumes where the exception was raised.
typedef int (*SehFilterProc)(DWORD code);

// Runs body(context) as a region with a filter. True when the body ran to its
// end; false when the filter accepted an exception raised inside it: the body
// is then abandoned after the inner termination handlers have run, and *code
// (when given) receives the exception code.
bool SehRunExcept(void (*body)(void*), void* context, SehFilterProc filter, DWORD* code);

// Runs body(context) as a region with a termination handler, which is called
// as termination(context, abnormal): abnormal is false after the body's end
// and true while an exception unwinds the region.
void SehRunFinally(void (*body)(void*), void* context, void (*termination)(void*, bool abnormal));

// The same for callables: handler() runs when filter accepted an exception.
template <class Body, class Handler>
void SehTryExcept(Body body, SehFilterProc filter, Handler handler) {
    if (!SehRunExcept([](void* p) { (*static_cast<Body*>(p))(); }, &body, filter, nullptr))
        handler();
}

// termination(abnormal) runs after body, or while an exception unwinds it.
template <class Body, class Termination>
void SehTryFinally(Body body, Termination termination) {
    struct Parts {
        Body* body;
        Termination* termination;
    } parts = {&body, &termination};
    SehRunFinally([](void* p) { (*static_cast<Parts*>(p)->body)(); }, &parts,
                  [](void* p, bool abnormal) { (*static_cast<Parts*>(p)->termination)(abnormal); });
}
