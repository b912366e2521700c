#include "engine/EncoderLibrary.h"

#include <atomic>

namespace {

std::atomic<bool> initialised{false};
std::atomic<IQZEnc2* (*)()> factoryCreate{NULL};
std::atomic<void (*)(IQZEnc2*)> factoryDestroy{NULL};

}  // namespace

bool EnsureEncoderInit() {
    if (!initialised.exchange(true))
        qzenc2_init();
    return true;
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
