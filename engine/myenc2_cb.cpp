/*
 * Hands each encoder event, with this object, to DispatchEncoderEvent and returns its result.
 */
#include "engine/myenc2_cb.h"

#include "engine/EncoderSessionRegistry.h"

int myenc2_cb::OnEvent(int type, void* data) { return DispatchEncoderEvent(type, data, this); }
