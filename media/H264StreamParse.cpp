#include "media/H264StreamParse.h"

#include <new>

#include "core/ZDBaseBuffer.h"

namespace {

const int64_t kMinUnitLength = 10;

uint32_t ReadBE32(const uint8_t* p) {
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// Position just past the first 00 00 01 in [from, end), or -1.
int64_t FindStartCode(const uint8_t* bytes, int64_t from, int64_t end) {
    for (int64_t i = from < 0 ? 0 : from; i + 3 <= end; i++) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1)
            return i + 3;
    }
    return -1;
}

bool IsSliceType(int32_t type) { return type == 1 || type == 2 || type == 5; }

// 00 00 01 or 00 00 00 01 at the start.
bool OpensWithStartCode(const uint8_t* bytes, int64_t length) {
    if (length >= 3 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1)
        return true;
    return length >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 1;
}

// A NAL header H.264 allows: the forbidden bit clear and a type that is
// neither 0 nor reserved or unspecified (16 to 18, 22 to 31).
bool IsValidNalHeader(uint8_t header) {
    const int32_t type = header & 0x1F;
    return !(header & 0x80) && type != 0 && !(type >= 16 && type <= 18) && type <= 21;
}

// True when the data reads as 4-byte length fields, each followed by a NAL
// unit with a valid header, that end exactly at its end or where only zero
// bytes follow.
bool TilesAsLengthPrefixed(const uint8_t* bytes, int64_t length) {
    int64_t pos = 0;
    while (pos < length) {
        int64_t n = length - pos < 5 ? 0 : ReadBE32(bytes + pos);
        if (n == 0 && pos > 0) {
            for (int64_t i = pos; i < length; i++) {
                if (bytes[i] != 0)
                    return false;
            }
            return true;
        }
        if (n == 0 || n > length - pos - 4 || !IsValidNalHeader(bytes[pos + 4]))
            return false;
        pos += 4 + n;
    }
    return true;
}

// True when the data reads as an Annex B byte stream: every NAL unit that a
// 00 00 01 opens has a valid header, zero bytes ahead of a start code or at
// the end aside, no NAL unit holds 00 00 00 or 00 00 02, and 00 00 03 is
// followed by nothing or by a byte of 3 or less (emulation prevention).
bool ReadsAsAnnexB(const uint8_t* bytes, int64_t length) {
    int64_t i = 0;
    while (i + 2 < length) {
        if (bytes[i] != 0 || bytes[i + 1] != 0) {
            i++;
            continue;
        }
        int64_t j = i + 2;
        if (bytes[j] == 0) {
            while (j < length && bytes[j] == 0)
                j++;
            if (j == length)
                return true;
        }
        if (bytes[j] == 1) {
            if (j + 1 >= length || !IsValidNalHeader(bytes[j + 1]))
                return false;
            i = j + 2;
        } else if (bytes[j] == 3 && j == i + 2) {
            if (j + 1 < length && bytes[j + 1] > 3)
                return false;
            i = j + 1;
        } else if (j > i + 2 || bytes[j] == 2) {
            return false;
        } else {
            i++;
        }
    }
    return true;
}

// The NAL unit after the opening start code is an SPS, PPS, delimiter, SEI
// or IDR slice, as an Annex B access unit opens.
bool OpensLikeAnnexB(const uint8_t* bytes, int64_t length) {
    const int64_t header = bytes[2] == 1 ? 3 : 4;
    if (header >= length)
        return false;
    const int32_t type = bytes[header] & 0x1F;
    return type >= 5 && type <= 9;
}

}

CQZH264StreamParse* CQZH264StreamParse::Create() { return new (std::nothrow) CQZH264StreamParse(); }

void CQZH264StreamParse::Release(CQZH264StreamParse* parser) { delete parser; }

CQZH264StreamParse::CQZH264StreamParse()
    : nalRefIdc(0), nalUnitType(0), lengthPrefixed(1), lengthSize(4), framingSeen(false) {}

CQZH264StreamParse::~CQZH264StreamParse() {}

// While the length size is 4 the data tells its framing. Data that opens
// with a 3- or 4-byte start code may also read as length fields (a first unit
// of 1 or of 256 to 511 bytes has a field that looks like a start code): the
// length reading holds only when its fields cover the data exactly and every
// header it yields is valid, the Annex B reading only when the data is a
// valid Annex B byte stream. When both hold, the framing seen so far (the
// extradata's or the unit's before) decides; a parser that has seen none
// takes Annex B when the unit opens as an Annex B access unit does. Otherwise
// a first word above 1 that fits the data is a length.
void CQZH264StreamParse::DetectLengthForm(const uint8_t* bytes, int64_t length) {
    if (lengthSize != 4 || !bytes)
        return;
    if (OpensWithStartCode(bytes, length)) {
        if (!TilesAsLengthPrefixed(bytes, length))
            SetFraming(0);
        else if (!ReadsAsAnnexB(bytes, length))
            SetFraming(1);
        else if (!framingSeen)
            SetFraming(OpensLikeAnnexB(bytes, length) ? 0 : 1);
    } else if (length > 3 && ReadBE32(bytes) > 1 && length >= (int64_t)ReadBE32(bytes)) {
        SetFraming(1);
    }
}

void CQZH264StreamParse::SetFraming(int32_t prefixed) {
    lengthPrefixed = prefixed;
    framingSeen = true;
}

uint32_t CQZH264StreamParse::ReadNalLength(const uint8_t* bytes, int64_t length) const {
    if (!bytes || length < lengthSize)
        return 0;
    uint32_t value = 0;
    for (int32_t i = 0; i < lengthSize; i++)
        value = (value << 8) | bytes[i];
    return value;
}

int64_t CQZH264StreamParse::DecodeNal(const uint8_t* nal, int64_t* payloadLength, int64_t available) {
    if (payloadLength)
        *payloadLength = 0;
    if (!nal || available <= 0)
        return 0;
    nalRefIdc = (nal[0] >> 5) & 7;
    nalUnitType = nal[0] & 0x1F;
    int64_t i = 1;
    int64_t payload = 0;
    while (i < available) {
        if (i + 2 < available && nal[i] == 0 && nal[i + 1] == 0) {
            if (nal[i + 2] == 3) {
                // Emulation prevention: 00 00 03 carries two payload bytes.
                i += 3;
                payload += 2;
                continue;
            }
            if (nal[i + 2] < 3)
                break;
        }
        i++;
        payload++;
    }
    if (payloadLength)
        *payloadLength = payload;
    return i;
}

int64_t CQZH264StreamParse::NextNalSize(const uint8_t* bytes, int64_t length) {
    nalUnitType = 0;
    if (!bytes || length <= 0)
        return length <= 0 ? length : -1;
    DetectLengthForm(bytes, length);
    int64_t payload = 0;
    int64_t pos;
    if (lengthPrefixed) {
        if (length <= lengthSize)
            return length;
        int64_t n = ReadNalLength(bytes, length);
        if (n <= 0 || n > length - lengthSize)
            return length;
        int64_t fieldEnd = lengthSize + n;
        pos = lengthSize + DecodeNal(bytes + lengthSize, &payload, n);
        if (pos < fieldEnd) {
            // The unit held a start code: the next unit begins past it, or
            // at the end of the length field when there is none.
            int64_t next = FindStartCode(bytes, pos, fieldEnd);
            pos = next < 0 ? fieldEnd : next;
        }
    } else if (length >= 3 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1) {
        // An opening 3-byte start code is a step of its own, as a 4-byte one
        // is: the next step begins at the NAL unit's header.
        DecodeNal(bytes, &payload, 1);
        pos = 3;
    } else {
        pos = DecodeNal(bytes, &payload, length);
        if (pos < length) {
            int64_t next = FindStartCode(bytes, pos, length);
            pos = next < 0 ? length : next;
        }
    }
    if (payload < 0)
        return -1;
    if (pos > length || length - pos < kMinUnitLength)
        return length;
    return pos;
}

int64_t CQZH264StreamParse::DecodeNalUnits(const uint8_t* bytes, int64_t length, bool mark) {
    nalUnitType = 0;
    if (!bytes || length <= 0)
        return -1;
    DetectLengthForm(bytes, length);
    int64_t pos = 0;
    int64_t end = lengthPrefixed ? 0 : length;
    int32_t firstSlice = 0;
    for (;;) {
        if (pos < end) {
            // Annex B, or the rest of a length-delimited unit that held a start code.
            int64_t next = FindStartCode(bytes, pos, end);
            if (next < 0) {
                if (!lengthPrefixed) {
                    pos = length;
                    break;
                }
                pos = end;
                continue;
            }
            pos = next;
        } else if (lengthPrefixed) {
            if (pos >= length - lengthSize)
                break;
            int64_t n = ReadNalLength(bytes + pos, length - pos);
            if (n <= 0 || n > length - pos - lengthSize)
                break;
            pos += lengthSize;
            end = pos + n;
        } else {
            break;
        }
        if (pos >= end)
            continue;
        int64_t payload = 0;
        pos += DecodeNal(bytes + pos, &payload, end - pos);
        if (payload < 0)
            return -1;
        int32_t type = nalUnitType;
        if (!firstSlice && IsSliceType(type))
            firstSlice = type;
        if (mark && ((type >= 1 && type <= 5) || type == 19))
            nalUnitType = H264_NAL_MARKER;
        if (nalUnitType == 5 && firstSlice != 5)
            return -1;
    }
    return pos;
}

int64_t CQZH264StreamParse::DecodeExtradata(const uint8_t* bytes, int64_t length) {
    if (!bytes || length <= 0)
        return -1;
    if (bytes[0] != 1) {
        // The units of an Annex B record are separated by start codes,
        // whatever its first word looks like.
        SetFraming(0);
        int64_t result = DecodeNalUnits(bytes, length, true);
        lengthPrefixed = 0;
        return result < 0 ? result : length;
    }
    lengthPrefixed = 1;
    if (length < 7)
        return -1;
    // Parameter sets carry 16-bit lengths.
    lengthSize = 2;
    int64_t pos = 6;
    int32_t count = bytes[5] & 0x1F;
    for (int pass = 0; pass < 2; pass++) {
        for (int32_t i = 0; i < count; i++) {
            if (pos + 2 > length) {
                lengthSize = 4;
                return -1;
            }
            int64_t entry = 2 + (((int64_t)bytes[pos] << 8) | bytes[pos + 1]);
            if (entry > length - pos || DecodeNalUnits(bytes + pos, entry, true) < 0) {
                lengthSize = 4;
                return -1;
            }
            pos += entry;
        }
        if (pass == 0) {
            // A record without its PPS count byte is cut short.
            if (pos >= length) {
                lengthSize = 4;
                return -1;
            }
            count = bytes[pos++];
        }
    }
    lengthSize = (bytes[4] & 3) + 1;
    framingSeen = true;
    return length;
}

int CQZH264StreamParse::ParseExtradata(const uint8_t* bytes, int64_t length) {
    if (DecodeExtradata(bytes, length) >= 0)
        return 0;
    lengthPrefixed = 1;
    lengthSize = 4;
    framingSeen = false;
    return -1;
}

int32_t CQZH264StreamParse::FirstSliceType(const uint8_t* bytes, int64_t length) {
    int64_t pos = 0;
    for (;;) {
        int64_t header;
        if (lengthPrefixed) {
            if (pos >= length - lengthSize)
                return 0;
            int64_t n = ReadNalLength(bytes + pos, length - pos);
            if (n <= 0 || n > length - pos - lengthSize)
                return 0;
            header = pos + lengthSize;
            pos = header + n;
        } else {
            header = FindStartCode(bytes, pos, length);
            if (header < 0 || header >= length)
                return 0;
            pos = header + 1;
        }
        nalRefIdc = (bytes[header] >> 5) & 7;
        nalUnitType = bytes[header] & 0x1F;
        if (IsSliceType(nalUnitType))
            return nalUnitType;
    }
}

int CQZH264StreamParse::IsKeyFrame(const uint8_t* bytes, int64_t length) {
    if (!bytes || length < kMinUnitLength)
        return 0;
    DetectLengthForm(bytes, length);
    return FirstSliceType(bytes, length) == 5 ? 1 : 0;
}

int64_t CQZH264StreamParse::FindKeyFrame(const uint8_t* bytes, int64_t length) {
    if (!bytes || length < kMinUnitLength)
        return -1;
    DetectLengthForm(bytes, length);
    if (!lengthPrefixed) {
        // Annex B: the offset of the IDR unit's header, found by its start code
        // (three or four bytes long).
        int64_t pos = 0;
        for (;;) {
            int64_t header = FindStartCode(bytes, pos, length);
            if (header < 0 || header >= length)
                return -1;
            nalRefIdc = (bytes[header] >> 5) & 7;
            nalUnitType = bytes[header] & 0x1F;
            if (IsIdrNal())
                return header;
            pos = header + 1;
        }
    }
    int64_t offset = 0;
    while (offset < length) {
        int64_t n = NextNalSize(bytes + offset, length - offset);
        if (n <= 0)
            return -1;
        if (IsIdrNal())
            return offset;
        offset += n;
    }
    return -1;
}

uint32_t H264ReadExpGolomb(const uint8_t* bytes, int64_t length, int64_t* bytePos, int32_t* bitOffset) {
    if (!bytes || !bytePos || !bitOffset)
        return 0xFFFFFFFFu;
    int64_t pos = *bytePos;
    int32_t bit = *bitOffset;
    if (pos < 0 || bit < 0)
        return 0xFFFFFFFFu;
    pos += bit / 8;
    bit %= 8;
    bool cut = false;
    auto readBit = [&](uint32_t* out) {
        if (pos >= length) {
            cut = true;
            return false;
        }
        *out = (bytes[pos] >> (7 - bit)) & 1;
        if (++bit == 8) {
            bit = 0;
            pos++;
        }
        return true;
    };
    uint32_t b = 0;
    int32_t zeros = 0;
    while (readBit(&b) && b == 0) {
        if (++zeros > 31)
            break;
    }
    uint64_t value = 1;
    bool valid = !cut && zeros <= 31;
    for (int32_t i = 0; valid && i < zeros; i++) {
        if (!readBit(&b))
            valid = false;
        else
            value = (value << 1) | b;
    }
    *bytePos = pos;
    *bitOffset = bit;
    return valid ? (uint32_t)(value - 1) : 0xFFFFFFFFu;
}

int32_t H264ClassifyFrame(const uint8_t* bytes, int64_t length) {
    if (!bytes)
        return H264_FRAME_UNKNOWN;
    int64_t offset = 0;
    while (offset < length) {
        if (length - offset < 5)
            return H264_FRAME_UNKNOWN;
        int64_t n = ReadBE32(bytes + offset);
        uint8_t header = bytes[offset + 4];
        int64_t next = offset + 4 + n;
        if ((header & 0x1B) == 1) {
            // The first slice decides; its header is read within its own unit.
            int64_t unitEnd = next < length ? next : length;
            int64_t pos = offset + 5;
            int32_t bit = 0;
            H264ReadExpGolomb(bytes, unitEnd, &pos, &bit);
            uint32_t sliceType = H264ReadExpGolomb(bytes, unitEnd, &pos, &bit);
            if (sliceType > 9)
                return H264_FRAME_UNKNOWN;
            switch (sliceType % 5) {
            case 0: return H264_FRAME_P;
            case 1: return H264_FRAME_B;
            case 2: return (header & 0x1F) == 5 ? H264_FRAME_IDR : H264_FRAME_I;
            case 3: return H264_FRAME_SP;
            default: return H264_FRAME_SI;
            }
        }
        offset = next;
    }
    return H264_FRAME_UNKNOWN;
}

int32_t H264RangeIsIdr(const uint8_t* begin, const uint8_t* end) {
    if (!begin || !end || begin >= end)
        return -1;
    return H264ClassifyFrame(begin, end - begin) == H264_FRAME_IDR ? 1 : -1;
}

int64_t H264FindKeyFrame(const uint8_t* bytes, int64_t length) {
    if (!bytes || length < kMinUnitLength)
        return -1;
    // A parser of this call's own: parsers change with every call.
    CQZH264StreamParse parser;
    return parser.FindKeyFrame(bytes, length);
}

int32_t H264DataIsIdr(const ZDBaseBuffer* buffer) {
    if (!buffer || buffer->GetLength() == 0 || !buffer->GetBytes())
        return -1;
    return H264ClassifyFrame(buffer->GetBytes(), buffer->GetLength()) == H264_FRAME_IDR ? 1 : -1;
}

int64_t H264LocateKeyFrame(const ZDBaseBuffer* buffer) {
    if (!buffer || buffer->GetLength() == 0 || !buffer->GetBytes())
        return -1;
    if (H264DataIsIdr(buffer) == 1)
        return 1;
    int64_t offset = H264FindKeyFrame(buffer->GetBytes(), buffer->GetLength());
    return offset < 0 ? -1 : offset;
}
