#include "core/Base64.h"

#include <ctype.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const unsigned char kInvalid = 127;

// The text as OpenSSL's filter is given it: its base64 characters without
// white space, padded with '=' to a multiple of 4, as one line. In that form
// the filter neither stops at white space inside a line nor skips a first line
// longer than its 1024-character buffer. False for a character outside the
// alphabet, a base64 character after a '=' or a lone final character; *held
// is then the number of bytes the text holds.
bool CanonicalText(const std::string& text, std::string* canonical, size_t* held) {
    canonical->clear();
    canonical->reserve(text.size() + 3);
    bool padding = false;
    for (char ch : text) {
        unsigned char c = (unsigned char)ch;
        if (isspace(c))
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        if (padding || c >= 0x80 || !strchr(kAlphabet, c) || c == 0)
            return false;
        *canonical += (char)c;
    }
    size_t characters = canonical->size();
    if (characters % 4 == 1)
        return false;
    *held = characters / 4 * 3 + (characters % 4 == 0 ? 0 : characters % 4 - 1);
    while (canonical->size() % 4 != 0)
        *canonical += '=';
    return true;
}

// Decodes the canonical text through OpenSSL's filter into the block of
// capacity bytes; the count read, or 0 or less when the input was refused.
int DecodeThroughBio(const std::string& canonical, unsigned char* block, size_t capacity) {
    if (canonical.size() > (size_t)INT_MAX || capacity < canonical.size() || canonical.empty())
        return -1;
    BIO* source = BIO_new_mem_buf(canonical.data(), (int)canonical.size());
    BIO* filter = BIO_new(BIO_f_base64());
    if (!source || !filter) {
        BIO_free(source);
        BIO_free(filter);
        return -1;
    }
    // One line without a line feed.
    BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
    BIO* chain = BIO_push(filter, source);
    int count = BIO_read(chain, block, (int)canonical.size());
    BIO_free_all(chain);
    return count;
}

}  // namespace

void Base64Encode(const unsigned char* bytes, size_t count, std::string& out) {
    out.clear();
    if (count == 0 || !bytes)
        return;
    out.reserve(count / 3 * 4 + 3);
    for (size_t i = 0; i < count; i += 3) {
        size_t group = count - i < 3 ? count - i : 3;
        unsigned b0 = bytes[i];
        unsigned b1 = group > 1 ? bytes[i + 1] : 0;
        unsigned b2 = group > 2 ? bytes[i + 2] : 0;
        out += kAlphabet[b0 >> 2];
        out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        if (group > 1)
            out += kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        if (group > 2)
            out += kAlphabet[b2 & 63];
    }
}

bool Base64Decode(const std::string& text, unsigned char** bytes, size_t* length) {
    if (text.empty())
        return false;
    unsigned char table[256];
    memset(table, kInvalid, sizeof table);
    for (int i = 0; i < 64; i++)
        table[(unsigned char)kAlphabet[i]] = (unsigned char)i;

    unsigned char* block = (unsigned char*)calloc((text.size() + 3) / 4 * 3, 1);
    if (!block)
        return false;
    // Read as a C string: the text ends at its first zero byte.
    const unsigned char* p = (const unsigned char*)text.c_str();
    size_t count = 0;
    for (;;) {
        unsigned values[4];
        int k = 0;
        while (k < 4 && *p) {
            unsigned char c = *p++;
            if (isspace(c) || c == '=')
                continue;
            if (table[c] == kInvalid) {
                free(block);
                return false;
            }
            values[k++] = table[c];
        }
        if (k == 0)
            break;
        if (k == 1) {
            free(block);
            return false;
        }
        block[count++] = (unsigned char)((values[0] << 2) | (values[1] >> 4));
        if (k > 2)
            block[count++] = (unsigned char)(((values[1] << 4) | (values[2] >> 2)) & 255);
        if (k > 3)
            block[count++] = (unsigned char)(((values[2] << 6) | values[3]) & 255);
        if (k < 4)
            break;
    }
    if (!bytes || !length) {
        free(block);
        return false;
    }
    if (count > 0) {
        unsigned char* trimmed = (unsigned char*)realloc(block, count);
        if (trimmed)
            block = trimmed;
    }
    *bytes = block;
    *length = count;
    return true;
}

void Base64EncodeBio(const unsigned char* bytes, size_t count, std::string& out, bool lineBreaks) {
    out.clear();
    if (count == 0 || !bytes || count > (size_t)INT_MAX)
        return;
    BIO* sink = BIO_new(BIO_s_mem());
    BIO* filter = BIO_new(BIO_f_base64());
    if (!sink || !filter) {
        BIO_free(sink);
        BIO_free(filter);
        return;
    }
    if (!lineBreaks)
        BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
    BIO* chain = BIO_push(filter, sink);
    if (BIO_write(chain, bytes, (int)count) == (int)count && BIO_flush(chain) == 1) {
        BUF_MEM* memory = nullptr;
        BIO_get_mem_ptr(sink, &memory);
        if (memory && memory->length > 0)
            out.assign(memory->data, memory->length);
    }
    BIO_free_all(chain);
}

bool Base64DecodeBio(const std::string& text, unsigned char** bytes, size_t* length) {
    if (text.empty() || !bytes || !length)
        return false;
    std::string canonical;
    size_t held = 0;
    if (!CanonicalText(text, &canonical, &held) || held == 0)
        return false;
    unsigned char* block = (unsigned char*)calloc(canonical.size(), 1);
    if (!block)
        return false;
    // Fewer bytes than the text holds is a failure, never a shortened success.
    int count = DecodeThroughBio(canonical, block, canonical.size());
    if (count <= 0 || (size_t)count != held) {
        free(block);
        return false;
    }
    *bytes = block;
    *length = (size_t)count;
    return true;
}

bool Base64DecodeBioInto(const std::string& text, std::vector<unsigned char>& buffer, size_t* length) {
    if (text.empty() || !length)
        return false;
    *length = 0;
    std::string canonical;
    size_t held = 0;
    if (!CanonicalText(text, &canonical, &held) || held == 0)
        return false;
    buffer.assign(canonical.size(), 0);
    int count = DecodeThroughBio(canonical, buffer.data(), buffer.size());
    if (count <= 0 || (size_t)count != held)
        return false;
    *length = (size_t)count;
    return true;
}
