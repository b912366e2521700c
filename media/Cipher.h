// Block ciphers over OpenSSL's EVP interface: AES-128, AES-256 and DES in
// CBC or ECB mode, encrypting or decrypting in one call or in pieces.
#pragma once

#include <cstddef>

// Results: 0 for success, else one of these.
const int CIPHER_ERROR_PARAM = -4300;  // missing argument or input too long
const int CIPHER_ERROR_BUFFER_TOO_SMALL = -4301;
const int CIPHER_ERROR_MEMORY = -4302;
const int CIPHER_ERROR_ALIGNMENT = -4303;      // a partial block with padding off
const int CIPHER_ERROR_DECODE = -4304;         // bad padding, or OpenSSL refused the data
const int CIPHER_ERROR_UNIMPLEMENTED = -4305;  // no such cipher, or a wrong key length

const int CIPHER_ENCRYPT = 0;        // any other operation decrypts
const int CIPHER_ALGORITHM_AES = 0;  // 16- or 32-byte keys
const int CIPHER_ALGORITHM_DES = 1;  // 8-byte keys
const int CIPHER_OPTION_PAD = 1;     // PKCS#7 padding; clear: whole blocks only
const int CIPHER_OPTION_ECB = 2;     // ECB instead of CBC (the IV is not used)

struct CipherContext;

// A context ready for CipherUpdate; the IV is read for CBC (NULL: zeros).
int CipherCreate(int operation, int algorithm, int options, const void* key, size_t keyLength, const void* iv,
                 CipherContext** context);
int CipherRelease(CipherContext* context);
// The output room one CipherUpdate of inputLength bytes needs: input plus one block.
size_t CipherGetOutputLength(const CipherContext* context, size_t inputLength);
int CipherUpdate(CipherContext* context, const void* input, size_t inputLength, void* output, size_t outputCapacity,
                 size_t* written);
// Ends the data: the last block (needs one block of room), padding checked
// on decryption.
int CipherFinal(CipherContext* context, void* output, size_t outputCapacity, size_t* written);
// Create, one update of the whole input, final, release; the output needs
// room for the input plus one block.
// kept: no caller in this program
int CipherOneShot(int operation, int algorithm, int options, const void* key, size_t keyLength, const void* iv,
                  const void* input, size_t inputLength, void* output, size_t outputCapacity, size_t* written);
