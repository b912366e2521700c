// Write streams on files.
#include "CFRuntime.h"

#include <stdio.h>
#include <stdlib.h>

// Returns a malloc'd UTF-16 path, freed here with free; NULL when no path can be made.
UniChar *CFURLCopyWindowsPathUnits(CFURLRef url);

// calloc in CFRuntimeCreateInstance means file starts as null and failed as false.
struct __CFWriteStream {
    CFRuntimeBase base;
    CFURLRef url;
    FILE *file;
    bool failed;
};

static void WriteStreamFinalize(CFTypeRef cf) {
    auto *s = const_cast<__CFWriteStream *>(static_cast<const __CFWriteStream *>(cf));
    // The stream may be finalized without a close, so an open file is closed here.
    if (s->file) fclose(s->file);
    CFRelease(s->url);
}

const CFRuntimeClass kCFWriteStreamClass = {"CFWriteStream", WriteStreamFinalize, nullptr, nullptr, nullptr};

static bool IsWriteStream(CFTypeRef cf) { return CFRuntimeIsType(cf, kCFRuntimeIDWriteStream); }

CFTypeID CFWriteStreamGetTypeID(void) { return kCFRuntimeIDWriteStream; }

CFWriteStreamRef CFWriteStreamCreateWithFile(CFAllocatorRef alloc, CFURLRef fileURL) {
    if (!CFRuntimeIsType(fileURL, kCFRuntimeIDURL)) return nullptr;
    auto *s = static_cast<__CFWriteStream *>(CFRuntimeCreateInstance(kCFRuntimeIDWriteStream, sizeof(__CFWriteStream)));
    if (!s) return nullptr;
    s->url = static_cast<CFURLRef>(CFRetain(fileURL));
    return s;
}

Boolean CFWriteStreamOpen(CFWriteStreamRef stream) {
    // A stream opens once: an open file or an earlier failure makes every later Open return false.
    if (!IsWriteStream(stream) || stream->file || stream->failed) return false;
    UniChar *path = CFURLCopyWindowsPathUnits(stream->url);
    // "wb" creates the file or truncates an existing one. A URL with no path leaves file null,
    // which marks the stream failed.
    if (path) stream->file = _wfopen(reinterpret_cast<const wchar_t *>(path), L"wb");
    free(path);
    stream->failed = !stream->file;
    return stream->file != nullptr;
}

CFIndex CFWriteStreamWrite(CFWriteStreamRef stream, const UInt8 *buffer, CFIndex bufferLength) {
    // Writing needs an open file; a negative length, or a null buffer with a non-zero length, also
    // gives -1.
    if (!IsWriteStream(stream) || !stream->file || bufferLength < 0 || (bufferLength > 0 && !buffer)) return -1;
    if (bufferLength == 0) return 0;
    // Each write reaches the file before it is counted, so that a full disk shows as a failed
    // write rather than as a lost flush when the stream is closed.
    size_t written = fwrite(buffer, 1, static_cast<size_t>(bufferLength), stream->file);
    if (written != static_cast<size_t>(bufferLength) || fflush(stream->file) != 0) {
        // Setting failed also blocks any later CFWriteStreamOpen on this stream.
        stream->failed = true;
        return -1;
    }
    return bufferLength;
}

void CFWriteStreamClose(CFWriteStreamRef stream) {
    if (!IsWriteStream(stream) || !stream->file) return;
    fclose(stream->file);
    // Clearing file makes later writes return -1 and stops finalize from closing the file a second
    // time.
    stream->file = nullptr;
}
