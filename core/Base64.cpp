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

// The text with '=' appended until its base64 characters are a multiple of 4.
// Line breaks and other white space do not count, and trailing white space is
// dropped first, so that line-broken text (OpenSSL's own output) decodes too.
std::string Padded(const std::string& text) {
    std::string padded = text;
    while (!padded.empty() && isspace((unsigned char)padded.back()))
        padded.pop_back();
    size_t characters = 0;
    for (char c : padded) {
        if (!isspace((unsigned char)c))
            characters++;
    }
    while (characters % 4 != 0) {
        padded += '=';
        characters++;
    }
    return padded;
}

// Decodes the padded text through OpenSSL's filter into the block of
// capacity bytes; the count read, or 0 or less when the input was refused.
int DecodeThroughBio(const std::string& padded, unsigned char* block, size_t capacity) {
    if (padded.size() > (size_t)INT_MAX || capacity < padded.size())
        return -1;
    BIO* source = BIO_new_mem_buf(padded.data(), (int)padded.size());
    BIO* filter = BIO_new(BIO_f_base64());
    if (!source || !filter) {
        BIO_free(source);
        BIO_free(filter);
        return -1;
    }
    if (padded.find('\n') == std::string::npos)
        BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
    else
        BIO_clear_flags(filter, BIO_FLAGS_BASE64_NO_NL);
    BIO* chain = BIO_push(filter, source);
    int count = BIO_read(chain, block, (int)padded.size());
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
    std::string padded = Padded(text);
    unsigned char* block = (unsigned char*)calloc(padded.size(), 1);
    if (!block)
        return false;
    int count = DecodeThroughBio(padded, block, padded.size());
    if (count <= 0) {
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
    std::string padded = Padded(text);
    buffer.assign(padded.size(), 0);
    int count = DecodeThroughBio(padded, buffer.data(), buffer.size());
    if (count <= 0) {
        *length = 0;
        return false;
    }
    *length = (size_t)count;
    return true;
}
