// The callback object through which the encoder library reports the events of
// one export. It has no state: each event is led back to its session through
// the process-wide registry (EncoderSessionRegistry.h).
#pragma once

#include "encoder/include/qzencoder2/IQZEnc2.h"

class myenc2_cb : public IQZEnc2_CB {
public:
    myenc2_cb() = default;
    ~myenc2_cb() = default;
    // DispatchEncoderEvent(type, data, this); always 0.
    int OnEvent(int type, void* data) override;
};
