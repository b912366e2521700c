// Preview pictures of media files: the first video frame as a 32-bit bitmap
// (one plane, bytes blue, green, red, alpha, top row first), turned upright by
// the track's "playpage". Every bitmap returned belongs to the caller, who
// deletes it with DeleteObject.
#pragma once

#include <windows.h>

// playpage values of a video track.
#define PLAYPAGE_UPRIGHT 0
#define PLAYPAGE_TURN_270 1  // shown turned by 270 degrees (a quarter turn clockwise)
#define PLAYPAGE_TURN_90 2   // shown turned by 90 degrees (a quarter turn counter-clockwise)

// The first frame of the file, path in the system code page; nullptr for a null
// path or when no frame can be decoded.
// kept: no caller in this program
HBITMAP GrabFrameBitmap(const char* path);
// The same with a UTF-8 path.
HBITMAP GrabFrameBitmapUtf8(const char* path);
// The first frame of the file (UTF-8 path) turned as playpage says:
// 2 by 90 degrees, 1 by 270 degrees, anything else as decoded.
HBITMAP PreviewFileBitmap(const char* path, int playpage);
