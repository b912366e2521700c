// Base64 over the RFC 4648 alphabet in two forms. The plain pair writes no '='
// padding and decodes leniently (white space and '=' are skipped); the BIO
// forms use OpenSSL's base64 filter and its format (padding, optional line
// breaks). Decoded blocks come from malloc; the caller frees them with free.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

// 1 byte gives 2 characters, 2 bytes give 3, 3 bytes give 4. Empty for 0 bytes.
// kept: no caller in this program
void Base64Encode(const unsigned char* bytes, size_t count, std::string& out);
// False for an empty text, a character outside the alphabet or a lone final
// character; a text of only white space and '=' gives true with count 0.
// kept: no caller in this program
bool Base64Decode(const std::string& text, unsigned char** bytes, size_t* length);

// With lineBreaks a line feed follows every 64 characters and the end;
// without, one line with no line feed.
// kept: no caller in this program
void Base64EncodeBio(const unsigned char* bytes, size_t count, std::string& out, bool lineBreaks);
// White space may stand anywhere and lines may have any length: the filter is
// given the base64 characters alone, padded with '=' to a multiple of 4.
// Padding belongs at the end. False for a character outside the alphabet, a
// base64 character after a '=', a text that holds no bytes, or when OpenSSL
// decodes fewer bytes than the text holds.
// kept: no caller in this program
bool Base64DecodeBio(const std::string& text, unsigned char** bytes, size_t* length);
// The same into the caller's buffer, which is resized to the length of the
// padded base64 characters; *length is 0 on failure.
// kept: no caller in this program
bool Base64DecodeBioInto(const std::string& text, std::vector<unsigned char>& buffer, size_t* length);
