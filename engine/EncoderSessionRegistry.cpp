/*
 * Leads each encoder callback object back to the export session it belongs to, so an event that
 * carries only the callback can reach the right session. A CoreFoundation dictionary, made on
 * first use, maps the callback's address text to the session's address stored as a number.
 * Registering, unregistering and looking up all take one process-wide lock. DispatchEncoderEvent
 * looks the session up once per event and forwards the event to that session's Notify methods.
 */
#include "engine/EncoderSessionRegistry.h"

#include <stdint.h>
#include <stdio.h>

#include "core/CFRef.h"
#include "core/StringUtil.h"
#include "core/ZDMyMutex.h"
#include "encoder/include/qzencoder2/IQZEnc2.h"
#include "engine/ExportFailureLine.h"
#include "engine/ZDConvertSession.h"
#include "engine/myenc2_cb.h"

namespace {

// Guards the registry's creation and every change and lookup.
ZDMyMutex& RegistryLock() {
    static ZDMyMutex lock;
    return lock;
}

// Made once and never released here; nullptr until EnsureEncoderSessionRegistry or a registration
// creates it.
CFMutableDictionaryRef registry = nullptr;

// A new CFString that each caller holds in a CFRef; nullptr when it cannot be made, which every
// caller treats as no key.
CFStringRef CreateKey(const void* callback) {
    std::string key = EncoderCallbackKey(callback);
    return CFStringCreateWithCString(kCFAllocatorDefault, key.c_str(), kCFStringEncodingUTF8);
}

// The registry (borrowed), made on the first call.
CFMutableDictionaryRef EncoderSessionRegistry() {
    ZDMyMutexLocker guard(RegistryLock());
    if (!registry)
        registry = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                             &kCFTypeDictionaryValueCallBacks);
    return registry;
}

}  // namespace

void EnsureEncoderSessionRegistry() { EncoderSessionRegistry(); }

std::string EncoderCallbackKey(const void* callback) { return FormatString("%p", callback); }

void RegisterEncoderSession(const myenc2_cb* callback, ZDConvertSession* session) {
    ZDMyMutexLocker guard(RegistryLock());
    CFMutableDictionaryRef dict = EncoderSessionRegistry();
    CFRef<CFStringRef> key(CreateKey(callback));
    // The whole address is kept, never only its low 32 bits.
    unsigned long long address = (unsigned long long)(uintptr_t)session;
    // If the key, the value or the dictionary is missing, nothing is stored and a later lookup
    // gives nullptr; a key set again replaces its old session.
    CFRef<CFNumberRef> value(CFNumberCreate(kCFAllocatorDefault, kCFNumberLongLongType, &address));
    if (dict && key && value)
        CFDictionarySetValue(dict, key, value);
}

void UnregisterEncoderSession(const myenc2_cb* callback) {
    ZDMyMutexLocker guard(RegistryLock());
    CFRef<CFStringRef> key(CreateKey(callback));
    // With no registry yet, or no entry for the key, this does nothing.
    if (registry && key)
        CFDictionaryRemoveValue(registry, key);
}

ZDConvertSession* LookupEncoderSession(const myenc2_cb* callback) {
    ZDMyMutexLocker guard(RegistryLock());
    // Without a registry nothing was ever registered, so no key is made and nullptr is returned.
    CFRef<CFStringRef> key(registry ? CreateKey(callback) : nullptr);
    if (!key)
        return nullptr;
    CFTypeRef value = CFDictionaryGetValue(registry, key);
    unsigned long long address = 0;
    // A missing entry, or a value that is not a number, leaves address at 0, and the cast below
    // then gives nullptr.
    if (value && CFGetTypeID(value) == CFNumberGetTypeID())
        CFNumberGetValue((CFNumberRef)value, kCFNumberLongLongType, &address);
    return (ZDConvertSession*)(uintptr_t)address;
}

int DispatchEncoderEvent(int type, void* data, myenc2_cb* callback) {
    // session may be nullptr; the lifecycle, progress and picture events are then dropped, while
    // the failure and damage events still write their line with a null session.
    ZDConvertSession* session = LookupEncoderSession(callback);
    switch (type) {
    case ENC_EVENT_INIT:
        printf("init  %p, this %p\n", (void*)session, (void*)callback);
        if (session)
            session->NotifyInit(callback);
        break;
    case ENC_EVENT_OPEN:
        printf("open  %p, this %p\n", (void*)session, (void*)callback);
        if (session)
            session->NotifyOpen(callback);
        break;
    case ENC_EVENT_BEGIN:
        printf("begin %p, this %p\n", (void*)session, (void*)callback);
        if (session)
            session->NotifyBegin(callback);
        break;
    case ENC_EVENT_END:
        printf("end\t  %p, this %p\n", (void*)session, (void*)callback);
        if (session)
            session->NotifyEnd(callback);
        break;
    case ENC_EVENT_PROGRESS:
        // data points to the library's progress record; without it, or without a session, the
        // event is dropped.
        if (data && session) {
            const EncoderProgressInfo* info = (const EncoderProgressInfo*)data;
            session->NotifyProgress(info->percent, info->timeUs, info->bytesWritten, info->frames);
        }
        break;
    case ENC_EVENT_FAILED:
        // The window's status says only that the export failed; this line says where and why.
        if (data) {
            const EncoderFailureInfo* failure = (const EncoderFailureInfo*)data;
            WriteExportFailureLine(session, callback, failure->step, (int)failure->code, failure->detail);
            // The line is written even without a session; only a session that was found is then
            // told.
            if (session)
                session->NoteFailureTold();
        }
        break;
    case ENC_EVENT_DAMAGED:
        // The export goes on and the window is not told: this line names the piece and the damage.
        if (data) {
            const EncoderDamageInfo* damage = (const EncoderDamageInfo*)data;
            WriteDamagedPieceLine(session, callback, damage->file, damage->detail);
        }
        break;
    case ENC_EVENT_VIDEO_PICTURE:
        if (data && session) {
            const EncoderVideoPicture* picture = (const EncoderVideoPicture*)data;
            session->NotifyVideoPicture(picture->bitsPerPixel, picture->pictureNumber, picture->timeMs, picture->width,
                                        picture->height, picture->pixels, picture->length);
        }
        break;
    default: break;
    }
    // The library gets 0 for every event type, known or not.
    return 0;
}
