// HMAC-SHA1 over OpenSSL's MAC interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/Cipher.h"

const size_t HMAC_SHA1_LENGTH = 20;

struct HmacContext;

// 0 with a new context, or a negative value (CIPHER_ERROR_PARAM or
// CIPHER_ERROR_UNIMPLEMENTED) with *context NULL. The algorithm is always SHA-1.
int HmacCreate(HmacContext** context, int algorithm, const void* key, size_t keyLength);
// 1 when the data was taken, 0 otherwise.
int HmacUpdate(HmacContext* context, const void* data, size_t length);
// Writes the 20-byte digest (zeros when it cannot be had, as without a
// context) and frees the context.
void HmacFinal(HmacContext* context, uint8_t* digest);
// Create, update, final: 0, or a negative value with a zeroed digest.
// kept: no caller in this program
int HmacOneShot(int algorithm, const void* key, size_t keyLength, const void* data, size_t length, uint8_t* digest);
