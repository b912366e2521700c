// H.264 access-unit inspection without decoding: the NAL unit framing of a
// stream (avcC length prefixes or Annex B start codes), whether an access unit
// is a key frame, where its first IDR NAL unit lies, and the kind of its first
// slice. Offsets and lengths are 64-bit; a length field larger than what
// remains ends a walk, and every walk moves forward, so no input makes one
// wrap or loop.
#pragma once

#include <cstdint>

class ZDBaseBuffer;
struct CQZH264StreamParseTestAccess;

// Frame kinds of H264ClassifyFrame (the long ones are four letters read big-endian).
enum : int32_t {
    H264_FRAME_P = 80,            // 'P'
    H264_FRAME_B = 66,            // 'B'
    H264_FRAME_I = 73,            // 'I', in a NAL unit of type 1
    H264_FRAME_IDR = 0x49445278,  // "IDRx", an I slice in a NAL unit of type 5
    H264_FRAME_SP = 0x53507878,   // "SPxx"
    H264_FRAME_SI = 0x53497878,   // "SIxx"
    H264_FRAME_UNKNOWN = 85,      // 'U': no slice, or a slice type above 9
};

// Type given to slice-like NAL units (1 to 5 and 19) by a marking walk.
const int32_t H264_NAL_MARKER = 0x0FF0F001;

// One parser per stream or per call: every call changes its fields, so a
// parser is never shared between threads.
class CQZH264StreamParse {
public:
    static CQZH264StreamParse* Create();
    static void Release(CQZH264StreamParse* parser);

    CQZH264StreamParse();
    virtual ~CQZH264StreamParse();

    // 0 when the avcC record or Annex B extradata decodes, else -1 with the
    // framing back at 4-byte length prefixes.
    virtual int ParseExtradata(const uint8_t* bytes, int64_t length);
    // Offset of the first IDR NAL unit (its length field or its header), or -1.
    virtual int64_t FindKeyFrame(const uint8_t* bytes, int64_t length);
    // 1 when the access unit's first slice NAL unit is an IDR (type 5),
    // whatever units (SEI, delimiter, parameter sets) lead it; else 0.
    virtual int IsKeyFrame(const uint8_t* bytes, int64_t length);

    // The record's length, or a negative value for a record that does not decode.
    int64_t DecodeExtradata(const uint8_t* bytes, int64_t length);
    // Walks every NAL unit; the end position, or -1.
    int64_t DecodeNalUnits(const uint8_t* bytes, int64_t length, bool mark);
    // Reads one NAL header and scans its payload up to the next start code
    // within available bytes; the bytes consumed (header included).
    int64_t DecodeNal(const uint8_t* nal, int64_t* payloadLength, int64_t available);
    // Distance to the next NAL unit, the whole length when fewer than 10 bytes
    // would be left, or -1.
    int64_t NextNalSize(const uint8_t* bytes, int64_t length);
    bool IsIdrNal() const { return nalUnitType == 5; }
    // The big-endian value of the first length-size bytes; 0 when they are missing.
    uint32_t ReadNalLength(const uint8_t* bytes, int64_t length) const;

private:
    friend struct CQZH264StreamParseTestAccess;
    void DetectLengthForm(const uint8_t* bytes, int64_t length);
    // The framing the data told: length prefixed (1) or Annex B (0).
    void SetFraming(int32_t prefixed);
    // Type of the first slice NAL unit (1, 2 or 5), or 0 when there is none.
    int32_t FirstSliceType(const uint8_t* bytes, int64_t length);

    int32_t nalRefIdc;
    int32_t nalUnitType;
    int32_t lengthPrefixed;
    int32_t lengthSize;
    // The framing was told by the extradata or an access unit.
    bool framingSeen;
};

// One ue(v) code read from bit *bitOffset (0 = most significant) of byte
// *bytePos; both positions advance. At most 31 leading zeros are taken: more,
// or a code cut by the end of the bytes, gives 0xFFFFFFFF.
uint32_t H264ReadExpGolomb(const uint8_t* bytes, int64_t length, int64_t* bytePos, int32_t* bitOffset);

// Kind of the first slice of an access unit of 4-byte length-prefixed NAL units.
int32_t H264ClassifyFrame(const uint8_t* bytes, int64_t length);
// 1 when begin < end and the bytes between classify as H264_FRAME_IDR, else -1.
// kept: no caller in this program
int32_t H264RangeIsIdr(const uint8_t* begin, const uint8_t* end);
// 1 when the buffer exists, is not empty and classifies as H264_FRAME_IDR, else -1.
int32_t H264DataIsIdr(const ZDBaseBuffer* buffer);
// Offset of the first IDR NAL unit found by a parser of its own; -1 for fewer
// than 10 bytes or none found.
int64_t H264FindKeyFrame(const uint8_t* bytes, int64_t length);
// -1 for no or an empty buffer; 1 when it classifies as IDR; else the
// H264FindKeyFrame offset, every failure given as -1.
// kept: no caller in this program
int64_t H264LocateKeyFrame(const ZDBaseBuffer* buffer);
