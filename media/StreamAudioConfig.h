// SDP values of AirTunes audio streams and the decoder configurations built
// from them: the Apple Lossless cookie and the MPEG-4 AudioSpecificConfig of
// AAC-LC and AAC-ELD.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// The pieces of text between occurrences of separator, empty pieces skipped;
// the number of pieces.
int SplitSdpValue(const std::string& text, const std::string& separator, std::vector<std::string>& pieces);
// The decimal value at the start of text (blanks and a sign allowed), clamped
// to the int range; 0 when there is none.
int SdpIntValue(const std::string& text);

// Length of the Apple Lossless cookie.
#define ALAC_COOKIE_SIZE 36
// The 36-byte cookie from an fmtp value "pt frames version depth history
// initial limit channels run maxframe bitrate rate" (missing numbers are 0;
// run, maxframe and bitrate stay zero in the cookie); empty when a number
// does not fit its field (frames and rate below 0, version to channels
// outside 0..255).
std::vector<uint8_t> MakeAlacCookie(const std::vector<std::string>& fmtpPieces);

// AAC-ELD at 44100 Hz, 2 channels, 480 samples per frame: F8 E8 50 00.
std::vector<uint8_t> MakeAacEldConfig();
// Samples a frame of an MPEG-4 AudioSpecificConfig holds: 1024 or 960 for
// AAC, 512 or 480 for AAC-LD and AAC-ELD (as its frame length flag says); 0
// when the config cannot be read or names another object type.
int AacConfigFrameLength(const uint8_t* config, size_t size);
// The most payload bytes one RTP packet carries: a UDP datagram's 65507
// less the 12-byte RTP header.
#define STREAM_PACKET_MAX_BYTES 65495
// Samples a packet of a stream holds: AAC and AAC-ELD from the decoder's
// config, Apple Lossless and PCM from the fmtp's frames per packet (its
// second number), which the codecs bound: PCM packets, and Apple Lossless
// ones that fall back to uncompressed samples, carry every sample whole, so
// no more frames than STREAM_PACKET_MAX_BYTES hold at the stream's channel
// count (channels; below 1 taken as 1) and sample size (16 bits for PCM, the
// fmtp's bit depth for Apple Lossless). 0 when the stream gives none or a
// value outside that bound (the stream's default then applies).
int StreamPacketFrames(uint32_t format, const std::string& fmtp, int channels, const uint8_t* config,
                       size_t configSize);

// AAC-LC for the rate and channel count (a rate outside the standard table
// is written out explicitly; a channel count outside 1..7 becomes 0).
std::vector<uint8_t> MakeAacLcConfig(int sampleRate, int channels);
