// OpenSSL's BIO base64 filter encodes and decodes a byte block.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <string>

namespace {
std::string Base64(const std::string &in) {
    BIO *b64 = BIO_new(BIO_f_base64());
    BIO *mem = BIO_new(BIO_s_mem());
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO_push(b64, mem);
    BIO_write(b64, in.data(), int(in.size()));
    (void)BIO_flush(b64);
    char *data = nullptr;
    // The returned length and pointer refer to the memory BIO's own buffer, which BIO_free_all
    // releases, so the bytes are copied into out first.
    long len = BIO_get_mem_data(mem, &data);
    std::string out(data, size_t(len));
    BIO_free_all(b64);
    return out;
}
std::string Unbase64(const std::string &in) {
    BIO *b64 = BIO_new(BIO_f_base64());
    BIO *mem = BIO_new_mem_buf(in.data(), int(in.size()));
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO_push(b64, mem);
    // Base64 decoding yields at most three bytes per four characters, so a buffer the size of the
    // input always has room.
    std::string out(in.size(), '\0');
    int n = BIO_read(b64, out.data(), int(out.size()));
    BIO_free_all(b64);
    // A read that fails or returns nothing leaves an empty string.
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}
}  // namespace

TEST(PlatformOpenssl, Base64RoundTripThroughBioFilter) {
    EXPECT_EQ(Base64("Lumovane"), "THVtb3ZhbmU=");
    std::string bytes;
    for (int i = 0; i < 300; i++)
        bytes.push_back(char(i * 7));
    EXPECT_EQ(Unbase64(Base64(bytes)), bytes);
}
