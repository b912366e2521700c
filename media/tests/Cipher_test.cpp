/*
 * Checks the Cipher and Hmac functions against fixed vectors, and checks that one-shot calls and
 * calls fed in uneven pieces give the same bytes. Each cipher vector is run with padding off and
 * on, for encryption and decryption, then through round trips of 0 to 64 bytes. Further cases pin
 * down the error codes for partial blocks, bad padding, unsupported key lengths or algorithms,
 * null arguments and output buffers one byte short, and what is left in the written count or the
 * digest when a call fails.
 */
#include "media/Cipher.h"
#include "media/Hmac.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// Reads two hex digits at a time; a trailing odd digit is ignored, so "0a1" gives the single byte
// 0x0a, and a non-hex pair makes std::stoi throw.
Bytes Hex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back((uint8_t)std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Takes the characters with no terminating zero, so "Jefe" is four bytes.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

const char kIv[] = "000102030405060708090a0b0c0d0e0f";
const char kNistPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kAes128[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kAes256[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

struct Vector {
    const char* name;
    int algorithm;
    // Tests OR CIPHER_OPTION_PAD into this field to run the same vector with padding.
    int options;  // without the padding bit
    Bytes key;
    Bytes iv;
    Bytes plain;
    Bytes cipher;
};

// NIST SP 800-38A, FIPS 81 and the classic single-DES example.
std::vector<Vector> Vectors() {
    return {
        {"AES-128-ECB", CIPHER_ALGORITHM_AES, CIPHER_OPTION_ECB, Hex(kAes128), Bytes(), Hex(kNistPlain),
         Hex("3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
             "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4")},
        {"AES-128-CBC", CIPHER_ALGORITHM_AES, 0, Hex(kAes128), Hex(kIv), Hex(kNistPlain),
         Hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
             "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7")},
        {"AES-256-ECB", CIPHER_ALGORITHM_AES, CIPHER_OPTION_ECB, Hex(kAes256), Bytes(), Hex(kNistPlain),
         Hex("f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
             "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7")},
        {"AES-256-CBC", CIPHER_ALGORITHM_AES, 0, Hex(kAes256), Hex(kIv), Hex(kNistPlain),
         Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
             "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b")},
        {"DES-ECB", CIPHER_ALGORITHM_DES, CIPHER_OPTION_ECB, Hex("133457799BBCDFF1"), Bytes(), Hex("0123456789ABCDEF"),
         Hex("85E813540F0AB405")},
        {"DES-ECB FIPS 81", CIPHER_ALGORITHM_DES, CIPHER_OPTION_ECB, Hex("0123456789abcdef"), Bytes(), Text("Now is t"),
         Hex("3fa40e8a984d4815")},
        {"DES-CBC FIPS 81", CIPHER_ALGORITHM_DES, 0, Hex("0123456789abcdef"), Hex("1234567890abcdef"),
         Text("Now is the time for all "), Hex("e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6")},
    };
}

// ECB vectors have no IV and pass NULL.
const void* IvOf(const Vector& v) { return v.iv.empty() ? nullptr : v.iv.data(); }

int OneShot(int operation, const Vector& v, int options, const Bytes& input, Bytes& output) {
    // The output has room for one extra 16-byte block, and the 0xEE fill and the written sentinel
    // show bytes or counts the call never set.
    output.assign(input.size() + 16, 0xEE);
    size_t written = 12345;
    int result = CipherOneShot(operation, v.algorithm, v.options | options, v.key.data(), v.key.size(), IvOf(v),
                               input.data(), input.size(), output.data(), output.size(), &written);
    // On failure the output is emptied, so leftover fill bytes can never compare equal to an
    // expected result.
    output.resize(result == 0 ? written : 0);
    return result;
}

// Fed in pieces of 1, 7, 13, 1, 7, 13, ... bytes, then the final step.
int InPieces(int operation, const Vector& v, int options, const Bytes& input, Bytes& output) {
    CipherContext* context = nullptr;
    int result =
        CipherCreate(operation, v.algorithm, v.options | options, v.key.data(), v.key.size(), IvOf(v), &context);
    if (result != 0)
        return result;
    output.clear();
    const size_t steps[] = {1, 7, 13};
    size_t at = 0;
    for (int i = 0; at < input.size(); i++) {
        size_t n = std::min(steps[i % 3], input.size() - at);
        // Each piece gets exactly the room CipherGetOutputLength asks for, which also tests that
        // figure.
        Bytes out(CipherGetOutputLength(context, n));
        size_t written = 0;
        result = CipherUpdate(context, input.data() + at, n, out.data(), out.size(), &written);
        if (result != 0)
            break;
        output.insert(output.end(), out.begin(), out.begin() + written);
        at += n;
    }
    if (result == 0) {
        // Sixteen bytes hold the most a final step can emit here, one AES block.
        Bytes out(16);
        size_t written = 0;
        result = CipherFinal(context, out.data(), out.size(), &written);
        output.insert(output.end(), out.begin(), out.begin() + written);
    }
    // The context is released on the error paths too.
    CipherRelease(context);
    return result;
}

TEST(Cipher, PublishedVectorsWithoutPadding) {
    for (const Vector& v : Vectors()) {
        SCOPED_TRACE(v.name);
        Bytes out;
        ASSERT_EQ(0, OneShot(CIPHER_ENCRYPT, v, 0, v.plain, out));
        EXPECT_EQ(v.cipher, out);
        ASSERT_EQ(0, InPieces(CIPHER_ENCRYPT, v, 0, v.plain, out));
        EXPECT_EQ(v.cipher, out);
        // Padding off: a decryption of whole blocks gives every one of them.
        ASSERT_EQ(0, OneShot(1, v, 0, v.cipher, out));
        EXPECT_EQ(v.plain, out);
        ASSERT_EQ(0, InPieces(1, v, 0, v.cipher, out));
        EXPECT_EQ(v.plain, out);
    }
}

TEST(Cipher, PaddedVectorsAndRoundTrips) {
    for (const Vector& v : Vectors()) {
        SCOPED_TRACE(v.name);
        // Example: 20 bytes with AES give (20/16+1)*16 = 32 sealed bytes, 16 give 32, and 0 give
        // 16; with DES, 24 bytes give 32.
        size_t block = v.algorithm == CIPHER_ALGORITHM_DES ? 8 : 16;
        // Whole blocks get one more block of padding after the published ones.
        Bytes out;
        ASSERT_EQ(0, OneShot(CIPHER_ENCRYPT, v, CIPHER_OPTION_PAD, v.plain, out));
        ASSERT_EQ(v.plain.size() + block, out.size());
        EXPECT_EQ(v.cipher, Bytes(out.begin(), out.begin() + v.cipher.size()));
        for (size_t n = 0; n <= 64; n++) {
            Bytes plain(n);
            for (size_t i = 0; i < n; i++)
                plain[i] = (uint8_t)(i * 37 + n);
            Bytes sealed, opened, pieces;
            ASSERT_EQ(0, OneShot(CIPHER_ENCRYPT, v, CIPHER_OPTION_PAD, plain, sealed)) << n;
            ASSERT_EQ((n / block + 1) * block, sealed.size()) << n;
            ASSERT_EQ(0, InPieces(CIPHER_ENCRYPT, v, CIPHER_OPTION_PAD, plain, pieces)) << n;
            // Padded output must not depend on how the input was split.
            EXPECT_EQ(sealed, pieces) << n;
            ASSERT_EQ(0, OneShot(1, v, CIPHER_OPTION_PAD, sealed, opened)) << n;
            EXPECT_EQ(plain, opened) << n;
            ASSERT_EQ(0, InPieces(1, v, CIPHER_OPTION_PAD, sealed, opened)) << n;
            EXPECT_EQ(plain, opened) << n;
        }
    }
}

TEST(Cipher, PartialBlocksAndBadPaddingAreRefused) {
    // Index 1 of Vectors() is AES-128-CBC.
    const Vector v = Vectors()[1];  // AES-128-CBC
    Bytes twenty(v.plain.begin(), v.plain.begin() + 20);
    Bytes out;
    EXPECT_EQ(0, OneShot(CIPHER_ENCRYPT, v, CIPHER_OPTION_PAD, twenty, out));
    EXPECT_EQ(32u, out.size());
    // Without padding a partial tail is refused, not cut off.
    EXPECT_EQ(CIPHER_ERROR_ALIGNMENT, OneShot(CIPHER_ENCRYPT, v, 0, twenty, out));
    EXPECT_EQ(CIPHER_ERROR_ALIGNMENT, InPieces(CIPHER_ENCRYPT, v, 0, twenty, out));
    EXPECT_EQ(CIPHER_ERROR_ALIGNMENT, OneShot(1, v, 0, twenty, out));

    Bytes sealed;
    ASSERT_EQ(0, OneShot(CIPHER_ENCRYPT, v, CIPHER_OPTION_PAD, twenty, sealed));
    // The last plain byte is the pad count 12; changing it through the block
    // before makes it 0xFC, which no padding has.
    Bytes bad = sealed;
    bad[15] ^= 0xF0;
    // Starts at 99 to show that a failed decode sets the written count to 0.
    size_t written = 99;
    EXPECT_EQ(CIPHER_ERROR_DECODE, OneShot(1, v, CIPHER_OPTION_PAD, bad, out));
    Bytes room(64);
    EXPECT_EQ(CIPHER_ERROR_DECODE,
              CipherOneShot(1, v.algorithm, v.options | CIPHER_OPTION_PAD, v.key.data(), 16, v.iv.data(), bad.data(),
                            bad.size(), room.data(), room.size(), &written));
    EXPECT_EQ(0u, written);
    // A ciphertext cut inside a block is refused as well.
    Bytes cut(sealed.begin(), sealed.end() - 3);
    EXPECT_EQ(CIPHER_ERROR_ALIGNMENT, OneShot(1, v, CIPHER_OPTION_PAD, cut, out));
}

TEST(Cipher, KeyLengthsAlgorithmsAndRoom) {
    uint8_t key[40] = {1, 2, 3};
    uint8_t iv[16] = {0};
    struct Case {
        int algorithm;
        int options;
        size_t keyLength;
        int result;
    };
    const Case cases[] = {
        {CIPHER_ALGORITHM_AES, 0, 16, 0},
        {CIPHER_ALGORITHM_AES, CIPHER_OPTION_ECB, 32, 0},
        {CIPHER_ALGORITHM_AES, 0, 24, CIPHER_ERROR_UNIMPLEMENTED},
        {CIPHER_ALGORITHM_AES, CIPHER_OPTION_ECB, 24, CIPHER_ERROR_UNIMPLEMENTED},
        {CIPHER_ALGORITHM_AES, 0, 8, CIPHER_ERROR_UNIMPLEMENTED},
        {CIPHER_ALGORITHM_DES, 0, 8, 0},
        {CIPHER_ALGORITHM_DES, CIPHER_OPTION_ECB, 16, CIPHER_ERROR_UNIMPLEMENTED},
        {CIPHER_ALGORITHM_DES, 0, 7, CIPHER_ERROR_UNIMPLEMENTED},
        {2, 0, 16, CIPHER_ERROR_UNIMPLEMENTED},
        {-1, CIPHER_OPTION_ECB, 16, CIPHER_ERROR_UNIMPLEMENTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.algorithm << " " << c.options << " " << c.keyLength);
        // A non-null sentinel, so the test shows that a failed create stores NULL; CipherRelease
        // then gets either a live context or NULL.
        CipherContext* context = (CipherContext*)1;
        EXPECT_EQ(c.result, CipherCreate(CIPHER_ENCRYPT, c.algorithm, c.options, key, c.keyLength, iv, &context));
        EXPECT_EQ(c.result == 0, context != nullptr);
        CipherRelease(context);
        uint8_t out[64];
        // Starts at 7, so a failure must write 0 into it.
        size_t written = 7;
        EXPECT_EQ(c.result, CipherOneShot(CIPHER_ENCRYPT, c.algorithm, c.options | CIPHER_OPTION_PAD, key, c.keyLength,
                                          iv, key, 16, out, sizeof(out), &written));
        size_t sealed = c.algorithm == CIPHER_ALGORITHM_DES ? 24 : 32;
        EXPECT_EQ(c.result == 0 ? sealed : 0u, written);
    }
    EXPECT_EQ(CIPHER_ERROR_PARAM, CipherCreate(CIPHER_ENCRYPT, 0, 0, nullptr, 16, iv, nullptr));
    CipherContext* context = nullptr;
    EXPECT_EQ(CIPHER_ERROR_PARAM, CipherCreate(CIPHER_ENCRYPT, 0, 0, nullptr, 16, iv, &context));

    // The output must hold the input plus one block.
    ASSERT_EQ(0, CipherCreate(CIPHER_ENCRYPT, 0, CIPHER_OPTION_PAD, key, 16, iv, &context));
    // Room asked for 20 bytes with padding on is the input plus one block: 20 + 16 = 36.
    EXPECT_EQ(36u, CipherGetOutputLength(context, 20));
    uint8_t out[64];
    size_t written = 5;
    EXPECT_EQ(CIPHER_ERROR_BUFFER_TOO_SMALL, CipherUpdate(context, key, 20, out, 35, &written));
    EXPECT_EQ(0u, written);
    EXPECT_EQ(0, CipherUpdate(context, key, 20, out, 36, &written));
    // Only the first whole block comes out; the other 4 bytes wait in the context for the final
    // step.
    EXPECT_EQ(16u, written);
    EXPECT_EQ(CIPHER_ERROR_BUFFER_TOO_SMALL, CipherFinal(context, out, 15, &written));
    EXPECT_EQ(0, CipherFinal(context, out, 16, &written));
    // The final step emits the 4 waiting bytes padded to one 16-byte block.
    EXPECT_EQ(16u, written);
    EXPECT_EQ(0, CipherRelease(context));
    EXPECT_EQ(0, CipherRelease(nullptr));
    EXPECT_EQ(CIPHER_ERROR_BUFFER_TOO_SMALL,
              CipherOneShot(CIPHER_ENCRYPT, 0, CIPHER_OPTION_PAD, key, 16, iv, key, 20, out, 35, &written));
}

struct HmacVector {
    const char* name;
    Bytes key;
    Bytes data;
    Bytes digest;
};

TEST(Hmac, Rfc2202Sha1) {
    Bytes key25;
    // The key is the bytes 1 to 25 in order.
    for (uint8_t i = 1; i <= 25; i++)
        key25.push_back(i);
    const HmacVector vectors[] = {
        {"1", Bytes(20, 0x0b), Text("Hi There"), Hex("b617318655057264e28bc0b6fb378c8ef146be00")},
        {"2", Text("Jefe"), Text("what do ya want for nothing?"), Hex("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79")},
        {"3", Bytes(20, 0xaa), Bytes(50, 0xdd), Hex("125d7342b9ac11cd91a39af48aa17b4f63f175d3")},
        {"4", key25, Bytes(50, 0xcd), Hex("4c9007f4026250c6bc8414f9bf50c86c2d7235da")},
        {"5", Bytes(20, 0x0c), Text("Test With Truncation"), Hex("4c1a03424b55e07fe7f27be1d58bb9324a9a5a04")},
        {"6", Bytes(80, 0xaa), Text("Test Using Larger Than Block-Size Key - Hash Key First"),
         Hex("aa4ae5e15272d00e95705637ce8a3b55ed402112")},
        {"empty key and data", Bytes(), Bytes(), Hex("fbdb1d1b18aa6c08324b7d64b71fb76370690e1d")},
    };
    for (const HmacVector& v : vectors) {
        SCOPED_TRACE(v.name);
        uint8_t digest[HMAC_SHA1_LENGTH] = {0};
        EXPECT_EQ(0, HmacOneShot(0, v.key.data(), v.key.size(), v.data.data(), v.data.size(), digest));
        EXPECT_EQ(v.digest, Bytes(digest, digest + HMAC_SHA1_LENGTH));

        // The same in pieces; the algorithm argument does not matter.
        HmacContext* context = nullptr;
        ASSERT_EQ(0, HmacCreate(&context, 7, v.key.data(), v.key.size()));
        // Data goes in 3 bytes at a time; empty data makes no update call, so the digest comes
        // from the key alone.
        for (size_t at = 0; at < v.data.size(); at += 3)
            EXPECT_EQ(1, HmacUpdate(context, v.data.data() + at, std::min<size_t>(3, v.data.size() - at)));
        uint8_t pieces[HMAC_SHA1_LENGTH] = {0};
        HmacFinal(context, pieces);
        EXPECT_EQ(v.digest, Bytes(pieces, pieces + HMAC_SHA1_LENGTH));
    }
    HmacContext* context = (HmacContext*)1;
    // A NULL key with a non-zero length fails with a negative code and clears the sentinel
    // context.
    EXPECT_GT(0, HmacCreate(&context, 0, nullptr, 4));
    EXPECT_EQ(nullptr, context);
    EXPECT_GT(0, HmacCreate(nullptr, 0, "k", 1));
    // HmacUpdate returns 1 on success and 0 without a context.
    EXPECT_EQ(0, HmacUpdate(nullptr, "x", 1));
    uint8_t digest[HMAC_SHA1_LENGTH];
    EXPECT_GT(0, HmacOneShot(0, nullptr, 4, "x", 1, digest));
    // A failed one-shot leaves an all-zero digest.
    EXPECT_EQ(Bytes(HMAC_SHA1_LENGTH, 0), Bytes(digest, digest + HMAC_SHA1_LENGTH));

    // Without a context there is no digest: the caller's bytes become zeros,
    // not a stale digest that could pass for this one.
    uint8_t stale[HMAC_SHA1_LENGTH];
    memset(stale, 0xA5, sizeof stale);
    HmacFinal(nullptr, stale);
    EXPECT_EQ(Bytes(HMAC_SHA1_LENGTH, 0), Bytes(stale, stale + HMAC_SHA1_LENGTH));
    // Both pointers NULL must return without touching memory.
    HmacFinal(nullptr, nullptr);
}

}
