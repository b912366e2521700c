/*
 * Builds the failure, damaged and missing lines from one common start (the kind and the two
 * addresses), then adds the step or file and any detail, and hands each whole line to
 * WriteOutputLine.
 */
#include "engine/ExportFailureLine.h"

#include <string>

#include "core/OutputLine.h"
#include "core/StringUtil.h"

namespace {

// ": " and the detail, or nothing for none.
std::string DetailPart(const char* detail) { return detail && *detail ? std::string(": ") + detail : std::string(); }

// "<kind> <session>, this <callback>: "
std::string LineStart(const char* kind, const void* session, const void* callback) {
    return FormatString("%s %p, this %p: ", kind, session, callback);
}

}  // namespace

void WriteExportFailureLine(const void* session, const void* callback, const char* step, int code, const char* detail) {
    // A null step becomes empty. For example, step "open", code -5 and detail "bad header" end the
    // line with "open, code -5: bad header".
    WriteOutputLine(LineStart("failed", session, callback) + (step ? step : "") + FormatString(", code %d", code) +
                    DetailPart(detail));
}

void WriteDamagedPieceLine(const void* session, const void* callback, const char* file, const char* detail) {
    WriteOutputLine(LineStart("damaged", session, callback) + (file ? file : "") + DetailPart(detail));
}

void WriteMissingPieceLine(const void* session, const void* callback, const char* file) {
    WriteOutputLine(LineStart("missing", session, callback) + (file ? file : ""));
}
