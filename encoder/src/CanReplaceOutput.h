// Whether the movie, made under a temporary name, can be put in place at the
// output path at the end of a run.
#pragma once

#include <string>

// True when nothing stands at the path, or a file that can be deleted now:
// not read-only, and not held open by another program (even one that shares
// its deletion: a file that is open cannot be replaced). False for a folder,
// for such a file and for an empty path; *why (when given) then says why.
// Nothing at the path is changed.
bool CanReplaceOutput(const std::wstring& path, std::string* why = nullptr);
