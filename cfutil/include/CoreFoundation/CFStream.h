// Write streams on files.
#ifndef QZCF_CFSTREAM_H
#define QZCF_CFSTREAM_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFURL.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFWriteStream *CFWriteStreamRef;

CF_EXPORT CFTypeID CFWriteStreamGetTypeID(void);
// A stream that creates or truncates the URL's file (binary) when opened.
CF_EXPORT CFWriteStreamRef CFWriteStreamCreateWithFile(CFAllocatorRef alloc, CFURLRef fileURL);
// True when the file is open for writing.
CF_EXPORT Boolean CFWriteStreamOpen(CFWriteStreamRef stream);
// The number of bytes written, -1 on failure or when the stream is not open.
CF_EXPORT CFIndex CFWriteStreamWrite(CFWriteStreamRef stream, const UInt8 *buffer, CFIndex bufferLength);
CF_EXPORT void CFWriteStreamClose(CFWriteStreamRef stream);

#ifdef __cplusplus
}
#endif

#endif
