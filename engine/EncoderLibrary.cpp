/*
 * Sends the engine's library start-up, and the creation and destruction of encoder instances,
 * either to the library's own entry points or to functions installed in their place. The installed
 * pointers are atomics read at each call. The start-up runs under a one-time initialisation
 * object, which SetEncoderInit resets so that the next EnsureEncoderInit runs it again.
 */
#include "engine/EncoderLibrary.h"

#include <windows.h>

#include <atomic>

namespace {

// The library's start-up runs once; every caller waits until it has finished.
INIT_ONCE initOnce = INIT_ONCE_STATIC_INIT;
std::atomic<int (*)()> initFunction{nullptr};
std::atomic<IQZEnc2* (*)()> factoryCreate{nullptr};
std::atomic<void (*)(IQZEnc2*)> factoryDestroy{nullptr};

BOOL CALLBACK RunEncoderInit(PINIT_ONCE, PVOID, PVOID*) {
    int (*init)() = initFunction.load();
    if (init)
        init();
    else
        qzenc2_init();
    // The result of init is dropped; TRUE marks the start-up as done either way.
    return TRUE;
}

}  // namespace

bool EnsureEncoderInit() {
    InitOnceExecuteOnce(&initOnce, RunEncoderInit, nullptr, nullptr);
    return true;
}

void SetEncoderInit(int (*init)()) {
    initFunction.store(init);
    InitOnceInitialize(&initOnce);
}

IQZEnc2* CreateEncoder() {
    IQZEnc2* (*create)() = factoryCreate.load();
    return create ? create() : Create_IQZEnc2();
}

void DestroyEncoder(IQZEnc2* encoder) {
    if (!encoder)
        return;
    void (*destroy)(IQZEnc2*) = factoryDestroy.load();
    if (destroy)
        destroy(encoder);
    else
        Destroy_IQZEnc2(encoder);
}

void SetEncoderFactory(IQZEnc2* (*create)(), void (*destroy)(IQZEnc2*)) {
    factoryCreate.store(create);
    factoryDestroy.store(destroy);
}
