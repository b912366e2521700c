/*
 * Keeps an OpenSSL HMAC context, keyed for SHA-1, behind an opaque handle. HmacCreate fetches the
 * HMAC algorithm, keys a context and wraps it. HmacUpdate feeds data to it. HmacFinal or the
 * one-shot path takes the digest and frees the handle, so a handle goes through one Create, any
 * number of Updates and then one Final.
 */
#include "media/Hmac.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

struct MacFree {
    void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct MacCtxFree {
    void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};
typedef std::unique_ptr<EVP_MAC_CTX, MacCtxFree> MacCtxRef;

// An empty key is a valid HMAC key, but a NULL one means "no key" to OpenSSL.
const unsigned char kEmptyKey[1] = {0};

}  // namespace

struct HmacContext {
    MacCtxRef ctx;
};

int HmacCreate(HmacContext** context, int algorithm, const void* key, size_t keyLength) {
    (void)algorithm;
    if (!context)
        return CIPHER_ERROR_PARAM;
    *context = nullptr;
    // A null key is allowed only with length 0, and then kEmptyKey stands in for it.
    if (!key && keyLength)
        return CIPHER_ERROR_PARAM;
    std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (!mac)
        return CIPHER_ERROR_UNIMPLEMENTED;
    MacCtxRef ctx(EVP_MAC_CTX_new(mac.get()));
    mac.reset();  // the context holds a reference of its own
    if (!ctx)
        return CIPHER_ERROR_MEMORY;
    // This is a writable array because the parameter constructor takes char*; a length of 0 lets
    // OpenSSL measure the string.
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    // On a failure here or below, the unique_ptr frees the context.
    if (EVP_MAC_init(ctx.get(), key ? (const unsigned char*)key : kEmptyKey, keyLength, params) != 1)
        return CIPHER_ERROR_UNIMPLEMENTED;
    HmacContext* c = new (std::nothrow) HmacContext();
    if (!c)
        return CIPHER_ERROR_MEMORY;
    c->ctx = std::move(ctx);
    *context = c;
    return 0;
}

int HmacUpdate(HmacContext* context, const void* data, size_t length) {
    if (!context || (!data && length))
        return 0;
    // Zero bytes count as success without a call into OpenSSL.
    if (!length)
        return 1;
    return EVP_MAC_update(context->ctx.get(), (const unsigned char*)data, length) == 1 ? 1 : 0;
}

namespace {

// HmacFinal's work; false when OpenSSL gave no digest of the right length.
bool FinishDigest(HmacContext* context, uint8_t* digest) {
    if (!context) {
        if (digest)
            memset(digest, 0, HMAC_SHA1_LENGTH);
        return false;
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t length = 0;
    // Any length other than 20 counts as a failure, so a partial digest never reaches the caller.
    bool ok = EVP_MAC_final(context->ctx.get(), out, &length, sizeof(out)) == 1 && length == HMAC_SHA1_LENGTH;
    if (digest) {
        if (ok)
            memcpy(digest, out, HMAC_SHA1_LENGTH);
        else
            memset(digest, 0, HMAC_SHA1_LENGTH);
    }
    // Every path that has a context deletes it, and deleting it frees the OpenSSL context through
    // its deleter.
    delete context;
    return ok;
}

}

void HmacFinal(HmacContext* context, uint8_t* digest) { FinishDigest(context, digest); }

int HmacOneShot(int algorithm, const void* key, size_t keyLength, const void* data, size_t length, uint8_t* digest) {
    // The digest is zeroed up front so that each early return below leaves zeros.
    if (digest)
        memset(digest, 0, HMAC_SHA1_LENGTH);
    HmacContext* context = nullptr;
    int result = HmacCreate(&context, algorithm, key, keyLength);
    if (result != 0)
        return result;
    if (HmacUpdate(context, data, length) != 1) {
        HmacFinal(context, nullptr);
        return CIPHER_ERROR_PARAM;
    }
    // A digest that cannot be had is a failure, not a zeroed success.
    return FinishDigest(context, digest) ? 0 : CIPHER_ERROR_DECODE;
}
