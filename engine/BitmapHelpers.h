// Small helpers between Windows bitmaps and CBitmapEx pictures.
#pragma once

#include <windows.h>

#include <memory>

class CBitmapEx;

// CreateBitmap(width, height, 1 plane, bitsPerPixel, bits).
HBITMAP CreateBitmapFromBits(int width, int height, int bitsPerPixel, const void* bits);
// A 32-bit bitmap of the picture; nullptr for a null picture or one that holds nothing.
HBITMAP BitmapExToHBitmap(const CBitmapEx* picture);
// A picture of width x height from 32-bit pixels (rows of width pixels, top
// first), each with its highest byte cleared; bitsPerPixel is not consulted.
// The picture goes to out, or is dropped when out is nullptr. 0, or -1 (and
// out emptied) for no pixels or a picture that cannot be made.
// kept: no caller in this program
int BitmapExFromPixels(int width, int height, int bitsPerPixel, const void* pixels, std::unique_ptr<CBitmapEx>* out);
// Sets every pixel inside rect (left and top inclusive, right and bottom
// exclusive; nullptr for the whole picture) whose colour equals from to the colour
// to. from and to are COLORREF values. -1 for a null or empty picture, else 0.
// kept: no caller in this program
int BitmapExReplaceColor(CBitmapEx* picture, const RECT* rect, COLORREF from, COLORREF to);
