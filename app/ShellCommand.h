// The shell commands the converter issues (open the movie in its program,
// show a file selected in Explorer) all go through IssueShellCommand, so that
// a test can see which command was issued where the outcome itself cannot be
// seen (which file an Explorer window has selected).
#pragma once

#include <windows.h>

// Runs one shell command: ShellExecuteW(no window, verb, file, parameters, no
// directory, SW_SHOWNORMAL) unless a test has put another runner in place.
typedef HINSTANCE (*ShellCommandRunner)(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters);

// Issues the command through the current runner; its ShellExecuteW result.
HINSTANCE IssueShellCommand(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters);

// Puts a runner in place (null: ShellExecuteW again) and returns the one
// before (null for ShellExecuteW). For tests; the runner is called on the
// thread that issues the command (the UI thread, or the export's worker for
// the finished hook).
ShellCommandRunner SetShellCommandRunner(ShellCommandRunner runner);
