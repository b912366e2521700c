// The lines on standard output that tell what went wrong in an export. The
// failure line tells where a failed export failed, the same for the encoder
// library's failures (its failure event) and for the engine's own before or
// around the library; every failed export writes one:
//   failed <session>, this <callback>: <step>, code <code>[: <error text>]
// The damaged line tells a piece whose media file is there but cannot be
// read, or is damaged where it is decoded (the library's damaged-piece
// event), once per piece; the export goes on, with what cannot be decoded
// black or silent and the rest of the piece at its time:
//   damaged <session>, this <callback>: <file>[: <decoder's text>]
// The missing line tells a piece whose media file is not there, once per
// file, before the run; the export goes on, with the piece black or silent:
//   missing <session>, this <callback>: <file>
// Each is written whole and flushed (core/OutputLine.h).
#pragma once

// detail: the text of the error beneath, or NULL or empty for none.
void WriteExportFailureLine(const void* session, const void* callback, const char* step, int code,
                            const char* detail = nullptr);
// file: the piece's file as the description names it; detail as above.
void WriteDamagedPieceLine(const void* session, const void* callback, const char* file, const char* detail);
void WriteMissingPieceLine(const void* session, const void* callback, const char* file);
