#include "app/ShellCommand.h"

#include <shellapi.h>

#include <atomic>

namespace {

// Written by tests, read by the UI thread and the export's worker: one atomic
// pointer, no lock needed.
std::atomic<ShellCommandRunner> g_runner{nullptr};

}  // namespace

HINSTANCE IssueShellCommand(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters) {
    if (ShellCommandRunner runner = g_runner.load())
        return runner(verb, file, parameters);
    return ShellExecuteW(nullptr, verb, file, parameters, nullptr, SW_SHOWNORMAL);
}

ShellCommandRunner SetShellCommandRunner(ShellCommandRunner runner) { return g_runner.exchange(runner); }
