// The shutdown entry points of the receiver's video and audio output
// libraries. Nothing in this program opens an output device, so on x64 there
// is nothing left for them to release; they return 0.
#pragma once

extern "C" {
int shutdown_vo_d3d(void);
int shutdown_ao_dsound(void);
}
