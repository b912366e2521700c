#include "services/SehGuard.h"

// The handler resumes a region where its context was captured, so the capture
// returns a second time; the compiler must not assume otherwise.
extern "C" NTSYSAPI VOID NTAPI RtlCaptureContext(PCONTEXT ContextRecord) __attribute__((returns_twice));

namespace {

// One guarded region on its thread's region stack.
struct SehRegion {
    SehRegion* outer;
    SehFilterProc filter;              // regions with a filter
    void (*termination)(void*, bool);  // regions with a termination handler
    void* context;
    CONTEXT resume;  // where a handled exception continues
    volatile LONG caught;
    volatile DWORD code;
};

DWORD g_regionSlot = TLS_OUT_OF_INDEXES;

SehRegion* TopRegion() { return static_cast<SehRegion*>(TlsGetValue(g_regionSlot)); }

void SetTopRegion(SehRegion* region) { TlsSetValue(g_regionSlot, region); }

// Exceptions that their raisers handle themselves: C++ exceptions (GCC's and
// Microsoft's) and the notifications meant for a debugger.
bool PassesThrough(DWORD code) {
    switch (code) {
    case 0x20474343:  // GCC C++ throw
    case 0x21474343:  // GCC unwind
    case 0x22474343:  // GCC forced unwind
    case 0xE06D7363:  // Microsoft C++ exception
    case 0x406D1388:  // thread name for the debugger
    case DBG_PRINTEXCEPTION_C:
    case 0x4001000A:  // DBG_PRINTEXCEPTION_WIDE_C
    case DBG_CONTROL_C:
    case EXCEPTION_BREAKPOINT:
    case EXCEPTION_SINGLE_STEP: return true;
    default: return false;
    }
}

LONG CALLBACK RegionExceptionHandler(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (PassesThrough(code))
        return EXCEPTION_CONTINUE_SEARCH;
    const DWORD lastError = GetLastError();
    SehRegion* top = TopRegion();
    SetLastError(lastError);
    if (!top)
        return EXCEPTION_CONTINUE_SEARCH;

    // First the filters, innermost first, find the handling region.
    SehRegion* target = nullptr;
    for (SehRegion* region = top; region && !target; region = region->outer) {
        if (!region->filter)
            continue;
        int verdict = region->filter(code);
        if (verdict == EXCEPTION_CONTINUE_EXECUTION)
            return EXCEPTION_CONTINUE_EXECUTION;
        if (verdict == EXCEPTION_EXECUTE_HANDLER)
            target = region;
    }
    if (!target)
        return EXCEPTION_CONTINUE_SEARCH;

    // Then the unwinding: the termination handlers inside it, innermost first.
    // Each region leaves the stack before its handler runs, so an exception
    // raised by a handler goes to the regions outside it.
    for (SehRegion* region = TopRegion(); region && region != target; region = TopRegion()) {
        SetTopRegion(region->outer);
        if (region->termination)
            region->termination(region->context, true);
    }
    SetTopRegion(target->outer);
    target->code = code;
    target->caught = 1;
    *info->ContextRecord = target->resume;
    SetLastError(lastError);
    return EXCEPTION_CONTINUE_EXECUTION;
}

void InstallRegionHandler() {
    static const bool installed = [] {
        g_regionSlot = TlsAlloc();
        return g_regionSlot != TLS_OUT_OF_INDEXES && AddVectoredExceptionHandler(1, RegionExceptionHandler) != nullptr;
    }();
    (void)installed;
}

// A C++ exception leaving the body takes the region off the stack on its way
// out, so no region of a finished frame stays behind.
void RunInRegion(const SehRegion& region, void (*body)(void*), void* context) {
    try {
        body(context);
    } catch (...) {
        SetTopRegion(region.outer);
        throw;
    }
}

}  // namespace

bool SehRunExcept(void (*body)(void*), void* context, SehFilterProc filter, DWORD* code) {
    InstallRegionHandler();
    SehRegion region = {};
    region.outer = TopRegion();
    region.filter = filter;
    region.context = context;
    region.caught = 0;
    SetTopRegion(&region);
    RtlCaptureContext(&region.resume);
    if (!region.caught) {
        RunInRegion(region, body, context);
        SetTopRegion(region.outer);
        return true;
    }
    // Resumed by the handler, which has taken the region off the stack.
    if (code)
        *code = region.code;
    return false;
}

void SehRunFinally(void (*body)(void*), void* context, void (*termination)(void*, bool abnormal)) {
    InstallRegionHandler();
    SehRegion region = {};
    region.outer = TopRegion();
    region.termination = termination;
    region.context = context;
    SetTopRegion(&region);
    RunInRegion(region, body, context);
    SetTopRegion(region.outer);
    termination(context, false);
}
