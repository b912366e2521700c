#include "services/BitmapLoader.h"

#include <objidl.h>
#include <ole2.h>
#include <string.h>

#include <gdiplus.h>

namespace {

// Decodes the stream; NULL when GDI+ cannot make a valid bitmap of it.
Gdiplus::Bitmap* DecodeStream(IStream* stream) {
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    Gdiplus::Bitmap* bitmap = new Gdiplus::Bitmap(stream, FALSE);
    if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

// A bitmap from bytes copied into a movable global block that the stream owns.
Gdiplus::Bitmap* BitmapFromCopy(const void* bytes, size_t length) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length);
    if (!memory)
        return nullptr;
    void* target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return nullptr;
    }
    memcpy(target, bytes, length);
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream)) || !stream) {
        GlobalFree(memory);
        return nullptr;
    }
    // The stream's size is the block's, which may be rounded up: set it exactly.
    ULARGE_INTEGER size;
    size.QuadPart = length;
    stream->SetSize(size);
    Gdiplus::Bitmap* bitmap = DecodeStream(stream);
    stream->Release();
    return bitmap;
}

}  // namespace

Gdiplus::Bitmap* BitmapFromMemory(const void* bytes, size_t length) {
    if (!bytes || length == 0)
        return nullptr;
    return BitmapFromCopy(bytes, length);
}

Gdiplus::Bitmap* BitmapFromResource(HINSTANCE instance, const wchar_t* name, const wchar_t* type) {
    HRSRC resource = FindResourceW(instance, name, type);
    if (!resource)
        return nullptr;
    DWORD length = SizeofResource(instance, resource);
    HGLOBAL loaded = LoadResource(instance, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || length == 0)
        return nullptr;
    return BitmapFromCopy(bytes, length);
}
