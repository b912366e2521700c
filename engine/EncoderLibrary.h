// The entry points of the encoder library qzencoder2.dll as the engine calls
// them, with a seam through which tests put a stand-in library in its place.
#pragma once

#include "encoder/include/qzencoder2/IQZEnc2.h"

// Starts the library once per process (qzenc2_init on the first call); true.
// A caller on another thread during the first call returns after it has finished.
bool EnsureEncoderInit();
// Puts another start-up function in place of qzenc2_init (nullptr: the library's)
// and lets the next EnsureEncoderInit run again. For tests, with no other
// thread inside EnsureEncoderInit.
void SetEncoderInit(int (*init)());
// A new encoder instance (Create_IQZEnc2), freed with DestroyEncoder.
IQZEnc2* CreateEncoder();
void DestroyEncoder(IQZEnc2* encoder);

// Replaces Create_IQZEnc2 and Destroy_IQZEnc2 (both nullptr: the library again).
void SetEncoderFactory(IQZEnc2* (*create)(), void (*destroy)(IQZEnc2*));
