/*
 * Wraps OpenSSL EVP cipher contexts behind integer result codes. CipherCreate fetches a cipher by
 * algorithm, mode and key length, then sets it up for one direction with the key, IV and padding
 * choice. The caller feeds the returned context through CipherUpdate, ends it with CipherFinal and
 * frees it with CipherRelease. Each context counts the bytes fed, so a failed final step can be
 * reported as a partial block rather than bad data. CipherOneShot runs that sequence once over a
 * whole buffer.
 */
#include "media/Cipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace {

// These deleters free fetched ciphers and contexts on every early return of CipherCreate.
struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
typedef std::unique_ptr<EVP_CIPHER, CipherFree> CipherRef;

}  // namespace

struct CipherContext {
    int operation;
    // Fetched; declared before the context set up with it, so it goes after it.
    CipherRef cipher;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx;
    int blockSize;
    size_t fed;  // input bytes so far, for the partial-block check
};

namespace {

// Used when the caller passes no IV. It is sized for the largest IV EVP handles, so each cipher
// here reads within it.
const unsigned char kZeroIv[EVP_MAX_IV_LENGTH] = {0};
// Gives EVP a non-null input pointer when the input is null and its length zero.
const unsigned char kNoBytes[1] = {0};

// Single DES lives in the legacy provider, which our libcrypto carries built
// in. Loading a provider by name keeps the default one from loading by
// itself, so both are loaded, once, for the rest of the process.
void LoadProviders() {
    // The function-local static runs the lambda once, even across threads. Legacy is loaded even
    // when default fails, and a failed load is not reported here.
    static const bool loaded = [] {
        bool ok = OSSL_PROVIDER_load(nullptr, "default") != nullptr;
        ok = OSSL_PROVIDER_load(nullptr, "legacy") != nullptr && ok;
        return ok;
    }();
    (void)loaded;
}

// The cipher for the choice, or NULL. A DES key of 8 bytes may come back
// tripled (*tripleKey) for three-key DES, which equals single DES when its
// three keys are one.
EVP_CIPHER* FetchCipher(int algorithm, int options, size_t keyLength, bool* tripleKey) {
    *tripleKey = false;
    bool ecb = (options & CIPHER_OPTION_ECB) != 0;
    const char* name = nullptr;
    // Any other key length or algorithm leaves name null, so a 24-byte AES key, for example, ends
    // as CIPHER_ERROR_UNIMPLEMENTED.
    if (algorithm == CIPHER_ALGORITHM_AES) {
        if (keyLength == 16)
            name = ecb ? "AES-128-ECB" : "AES-128-CBC";
        else if (keyLength == 32)
            name = ecb ? "AES-256-ECB" : "AES-256-CBC";
    } else if (algorithm == CIPHER_ALGORITHM_DES && keyLength == 8) {
        name = ecb ? "DES-ECB" : "DES-CBC";
    }
    if (!name)
        return nullptr;
    LoadProviders();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    // Only DES falls back, and only when single DES could not be fetched.
    if (!cipher && algorithm == CIPHER_ALGORITHM_DES) {
        cipher = EVP_CIPHER_fetch(nullptr, ecb ? "DES-EDE3-ECB" : "DES-EDE3-CBC", nullptr);
        *tripleKey = cipher != nullptr;
    }
    return cipher;
}

}

int CipherCreate(int operation, int algorithm, int options, const void* key, size_t keyLength, const void* iv,
                 CipherContext** context) {
    if (!context)
        return CIPHER_ERROR_PARAM;
    *context = nullptr;
    if (!key)
        return CIPHER_ERROR_PARAM;
    bool tripleKey = false;
    // The fetched cipher is freed on any early return; once moved into the context, it goes with
    // the context.
    CipherRef cipher(FetchCipher(algorithm, options, keyLength, &tripleKey));
    if (!cipher)
        return CIPHER_ERROR_UNIMPLEMENTED;
    // Allocation failure becomes CIPHER_ERROR_MEMORY rather than an exception, and the unique_ptr
    // deletes the partly built context on each error return.
    std::unique_ptr<CipherContext> c(new (std::nothrow) CipherContext());
    if (!c)
        return CIPHER_ERROR_MEMORY;
    c->operation = operation;
    c->cipher = std::move(cipher);
    c->ctx.reset(EVP_CIPHER_CTX_new());
    c->blockSize = EVP_CIPHER_get_block_size(c->cipher.get());
    c->fed = 0;
    if (!c->ctx)
        return CIPHER_ERROR_MEMORY;
    unsigned char keys[24];
    const unsigned char* k = (const unsigned char*)key;
    // The 8-byte key is laid down three times to form the 24-byte three-key DES key. The copy is
    // wiped right after setup, whether or not setup succeeded.
    if (tripleKey) {
        for (int i = 0; i < 3; i++)
            memcpy(keys + 8 * i, key, 8);
        k = keys;
    }
    const unsigned char* v = iv ? (const unsigned char*)iv : kZeroIv;
    int ok = operation == CIPHER_ENCRYPT ? EVP_EncryptInit_ex(c->ctx.get(), c->cipher.get(), nullptr, k, v)
                                         : EVP_DecryptInit_ex(c->ctx.get(), c->cipher.get(), nullptr, k, v);
    if (tripleKey)
        OPENSSL_cleanse(keys, sizeof(keys));
    // Padding is off unless CIPHER_OPTION_PAD is set, and a failure to set it counts as
    // unimplemented.
    if (ok != 1 || EVP_CIPHER_CTX_set_padding(c->ctx.get(), (options & CIPHER_OPTION_PAD) ? 1 : 0) != 1)
        return CIPHER_ERROR_UNIMPLEMENTED;
    *context = c.release();
    return 0;
}

int CipherRelease(CipherContext* context) {
    delete context;
    return 0;
}

size_t CipherGetOutputLength(const CipherContext* context, size_t inputLength) {
    // One block more than the input, because an update may also emit bytes held back from earlier
    // calls. For example, 100 bytes with AES's 16-byte block need 116.
    return inputLength + (context ? (size_t)context->blockSize : 0);
}

int CipherUpdate(CipherContext* context, const void* input, size_t inputLength, void* output, size_t outputCapacity,
                 size_t* written) {
    if (written)
        *written = 0;
    if (!context || !written || !output || (!input && inputLength))
        return CIPHER_ERROR_PARAM;
    // Caps the input so that the int length EVP takes, plus one block, stays within INT_MAX.
    if (inputLength > (size_t)(INT_MAX - context->blockSize))
        return CIPHER_ERROR_PARAM;
    if (outputCapacity < CipherGetOutputLength(context, inputLength))
        return CIPHER_ERROR_BUFFER_TOO_SMALL;
    const unsigned char* in = input ? (const unsigned char*)input : kNoBytes;
    int outLength = 0;
    int ok = context->operation == CIPHER_ENCRYPT
                 ? EVP_EncryptUpdate(context->ctx.get(), (unsigned char*)output, &outLength, in, (int)inputLength)
                 : EVP_DecryptUpdate(context->ctx.get(), (unsigned char*)output, &outLength, in, (int)inputLength);
    if (ok != 1)
        return CIPHER_ERROR_DECODE;
    context->fed += inputLength;
    *written = (size_t)outLength;
    return 0;
}

int CipherFinal(CipherContext* context, void* output, size_t outputCapacity, size_t* written) {
    if (written)
        *written = 0;
    if (!context || !written || !output)
        return CIPHER_ERROR_PARAM;
    if (outputCapacity < (size_t)context->blockSize)
        return CIPHER_ERROR_BUFFER_TOO_SMALL;
    int outLength = 0;
    int ok = context->operation == CIPHER_ENCRYPT
                 ? EVP_EncryptFinal_ex(context->ctx.get(), (unsigned char*)output, &outLength)
                 : EVP_DecryptFinal_ex(context->ctx.get(), (unsigned char*)output, &outLength);
    if (ok != 1)
        return context->fed % (size_t)context->blockSize ? CIPHER_ERROR_ALIGNMENT : CIPHER_ERROR_DECODE;
    *written = (size_t)outLength;
    return 0;
}

int CipherOneShot(int operation, int algorithm, int options, const void* key, size_t keyLength, const void* iv,
                  const void* input, size_t inputLength, void* output, size_t outputCapacity, size_t* written) {
    if (written)
        *written = 0;
    if (!written)
        return CIPHER_ERROR_PARAM;
    CipherContext* context = nullptr;
    int result = CipherCreate(operation, algorithm, options, key, keyLength, iv, &context);
    if (result != 0)
        return result;
    size_t done = 0;
    result = CipherUpdate(context, input, inputLength, output, outputCapacity, &done);
    if (result == 0) {
        // The final step also runs without padding: it refuses a partial block.
        size_t last = 0;
        // The final step writes after the update's bytes, into the room that is left.
        result = CipherFinal(context, (unsigned char*)output + done, outputCapacity - done, &last);
        done += last;
    }
    // The context is released on every path after creation, and written is set only when both
    // steps succeeded.
    CipherRelease(context);
    if (result == 0)
        *written = done;
    return result;
}
