// The process-wide dictionary that leads an encoder event back to the session
// of its export: key the callback object's address ("%p"), value the session's
// address as an unsigned 64-bit number. One entry per running export.
#pragma once

#include <string>

class ZDConvertSession;
class myenc2_cb;

// Makes the registry when it does not exist yet; each export calls it before
// it registers, so the registry is made under its lock once per process.
void EnsureEncoderSessionRegistry();
// The callback's address formatted with "%p".
std::string EncoderCallbackKey(const void* callback);

void RegisterEncoderSession(const myenc2_cb* callback, ZDConvertSession* session);
void UnregisterEncoderSession(const myenc2_cb* callback);
// The session registered for the callback, or nullptr.
ZDConvertSession* LookupEncoderSession(const myenc2_cb* callback);

// Hands one event of the library to the callback's session; always 0.
int DispatchEncoderEvent(int type, void* data, myenc2_cb* callback);
