// The line on standard output that tells where a failed export failed, the
// same for the encoder library's failures (its failure event) and for the
// engine's own before or around the library; every failed export writes one:
//   failed <session>, this <callback>: <step>, code <code>[: <error text>]
#pragma once

// detail: the text of the error beneath, or NULL or empty for none.
void WriteExportFailureLine(const void* session, const void* callback, const char* step, int code,
                            const char* detail = nullptr);
