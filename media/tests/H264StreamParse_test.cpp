#include "media/H264StreamParse.h"

#include "core/ZDBaseBuffer.h"
#include "tests/support/StreamTestMedia.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// What the tests read of a parser beyond its public face: the fields of the
// last NAL header and the framing.
struct CQZH264StreamParseTestAccess {
    static int32_t NalRefIdc(const CQZH264StreamParse& parser) { return parser.nalRefIdc; }
    static int32_t NalUnitType(const CQZH264StreamParse& parser) { return parser.nalUnitType; }
    static int32_t LengthPrefixed(const CQZH264StreamParse& parser) { return parser.lengthPrefixed; }
    static int32_t LengthSize(const CQZH264StreamParse& parser) { return parser.lengthSize; }
};

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A NAL unit behind a 4-byte big-endian length.
Bytes Prefixed(const Bytes& nal) {
    uint32_t n = (uint32_t)nal.size();
    return Cat({{(uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n}, nal});
}

Bytes AnnexB(const Bytes& nal, bool longCode = true) {
    return Cat({longCode ? Bytes{0, 0, 0, 1} : Bytes{0, 0, 1}, nal});
}

// A NAL unit of the given header followed by filler bytes.
Bytes Nal(uint8_t header, size_t size, uint8_t fill = 0x88) {
    Bytes b(size, fill);
    b[0] = header;
    return b;
}

// Bits written most significant first, ue(v) as in H.264 clause 9.1.
struct BitWriter {
    Bytes bytes;
    int bits = 0;
    void Put(uint32_t bit) {
        if (bits % 8 == 0)
            bytes.push_back(0);
        if (bit)
            bytes.back() |= (uint8_t)(0x80 >> (bits % 8));
        bits++;
    }
    void Ue(uint32_t v) {
        uint64_t code = (uint64_t)v + 1;
        int width = 0;
        while ((code >> width) > 1)
            width++;
        for (int i = 0; i < width; i++)
            Put(0);
        for (int i = width; i >= 0; i--)
            Put((uint32_t)(code >> i) & 1);
    }
};

// A slice NAL unit: header, first_mb_in_slice, slice_type and filler bytes.
Bytes Slice(uint8_t header, uint32_t firstMb, uint32_t sliceType) {
    BitWriter w;
    w.Ue(firstMb);
    w.Ue(sliceType);
    w.Put(1);
    Bytes nal = Cat({{header}, w.bytes, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}});
    return nal;
}

// The avcC record of the edge cases: profile 100, level 4.0, one SPS and one PPS.
const Bytes kAvcC = {0x01, 0x64, 0x00, 0x28, 0xFF, 0xE1, 0x00, 0x04, 0x67, 0x64,
                     0x00, 0x28, 0x01, 0x00, 0x04, 0x68, 0xEE, 0x3C, 0x80};

TEST(H264Extradata, AvcCRecordsParsedAndRefused) {
    struct Case {
        const char* name;
        Bytes record;
        int result;
        int32_t lengthSize;
        int32_t prefixed;
    };
    Bytes twoByteLengths = kAvcC;
    twoByteLengths[4] = 0xFD;
    Bytes spsTooLong = kAvcC;
    spsTooLong[7] = 0x40;
    Bytes ppsTooLong = kAvcC;
    ppsTooLong[14] = 0x05;
    Bytes noPpsCount(kAvcC.begin(), kAvcC.begin() + 12);
    Bytes noSets = {0x01, 0x64, 0x00, 0x28, 0xFE, 0xE0, 0x00};
    const Case cases[] = {
        {"one SPS and one PPS", kAvcC, 0, 4, 1},
        {"two-byte lengths", twoByteLengths, 0, 2, 1},
        {"no parameter sets", noSets, 0, 3, 1},
        {"cut after the SPS count", Bytes(kAvcC.begin(), kAvcC.begin() + 6), -1, 4, 1},
        {"SPS longer than the record", spsTooLong, -1, 4, 1},
        {"PPS longer than the record", ppsTooLong, -1, 4, 1},
        {"no PPS count byte", noPpsCount, -1, 4, 1},
        {"empty", Bytes(), -1, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQZH264StreamParse parser;
        EXPECT_EQ(c.result,
                  parser.ParseExtradata(c.record.empty() ? nullptr : c.record.data(), (int64_t)c.record.size()));
        EXPECT_EQ(c.lengthSize, CQZH264StreamParseTestAccess::LengthSize(parser));
        EXPECT_EQ(c.prefixed, CQZH264StreamParseTestAccess::LengthPrefixed(parser));
    }
}

TEST(H264Extradata, AnnexBRecordSwitchesToStartCodes) {
    Bytes record = Cat({AnnexB(Bytes(kAvcC.begin() + 8, kAvcC.begin() + 12)), AnnexB({0x68, 0xEE, 0x3C, 0x80}, false)});
    CQZH264StreamParse parser;
    EXPECT_EQ((int64_t)record.size(), parser.DecodeExtradata(record.data(), (int64_t)record.size()));
    EXPECT_EQ(0, CQZH264StreamParseTestAccess::LengthPrefixed(parser));
    EXPECT_EQ(0, parser.ParseExtradata(record.data(), (int64_t)record.size()));
    EXPECT_EQ(0, CQZH264StreamParseTestAccess::LengthPrefixed(parser));
    // A failed parse restores the default framing.
    EXPECT_EQ(-1, parser.ParseExtradata(kAvcC.data(), 5));
    EXPECT_EQ(1, CQZH264StreamParseTestAccess::LengthPrefixed(parser));
    EXPECT_EQ(4, CQZH264StreamParseTestAccess::LengthSize(parser));
}

const Bytes kSei = Nal(0x06, 5, 0x05);
const Bytes kAud = {0x09, 0xF0};
const Bytes kIdr = Slice(0x65, 0, 7);
const Bytes kNonIdr = Slice(0x41, 0, 5);

TEST(H264KeyFrame, FirstSliceDecides) {
    struct Case {
        const char* name;
        Bytes unit;
        int key;
        int64_t idrOffset;
    };
    Bytes sps(kAvcC.begin() + 8, kAvcC.begin() + 12);
    Bytes pps(kAvcC.begin() + 15, kAvcC.end());
    const Case cases[] = {
        {"IDR alone", Prefixed(Nal(0x65, 6)), 1, 0},
        {"non-IDR alone", Prefixed(Nal(0x41, 6)), 0, -1},
        {"SEI then IDR", Cat({Prefixed(kSei), Prefixed(Nal(0x65, 10))}), 1, 9},
        {"delimiter, SEI, SPS, PPS then IDR",
         Cat({Prefixed(kAud), Prefixed(kSei), Prefixed(sps), Prefixed(pps), Prefixed(kIdr)}), 1, 31},
        {"delimiter, SEI then non-IDR", Cat({Prefixed(kAud), Prefixed(kSei), Prefixed(kNonIdr)}), 0, -1},
        {"IDR field longer than the data", Cat({Prefixed(kSei), {0, 0, 0, 0x40, 0x65, 1, 2, 3, 4, 5}}), 0, -1},
        {"Annex B SEI then IDR", Cat({AnnexB(kSei), AnnexB(kIdr, false)}), 1, 12},
        {"Annex B non-IDR", Cat({AnnexB(kAud), AnnexB(kNonIdr)}), 0, -1},
        {"nine bytes", Bytes{0, 0, 0, 5, 0x65, 1, 2, 3, 4}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQZH264StreamParse parser;
        EXPECT_EQ(c.key, parser.IsKeyFrame(c.unit.data(), (int64_t)c.unit.size()));
        CQZH264StreamParse finder;
        EXPECT_EQ(c.idrOffset, finder.FindKeyFrame(c.unit.data(), (int64_t)c.unit.size()));
        EXPECT_EQ(c.idrOffset, H264FindKeyFrame(c.unit.data(), (int64_t)c.unit.size()));
    }
    EXPECT_EQ(0, CQZH264StreamParse().IsKeyFrame(nullptr, 20));
    EXPECT_EQ(-1, H264FindKeyFrame(nullptr, 20));
}

TEST(H264KeyFrame, ParsedTwoByteLengthsFramesUnits) {
    Bytes record = kAvcC;
    record[4] = 0xFD;
    CQZH264StreamParse parser;
    ASSERT_EQ(0, parser.ParseExtradata(record.data(), (int64_t)record.size()));
    Bytes unit = Cat({{0x00, 0x05}, kSei, {0x00, (uint8_t)kIdr.size()}, kIdr});
    EXPECT_EQ(1, parser.IsKeyFrame(unit.data(), (int64_t)unit.size()));
    unit[9] = 0x41;
    EXPECT_EQ(0, parser.IsKeyFrame(unit.data(), (int64_t)unit.size()));
}

TEST(H264Nal, EmulationPreventionIsNotAnEnd) {
    struct Case {
        const char* name;
        Bytes nal;
        int64_t consumed;
        int64_t payload;
    };
    const Case cases[] = {
        {"no start code", {0x65, 1, 2, 3}, 4, 3},
        {"00 00 03 inside", {0x65, 1, 0, 0, 3, 1, 2}, 7, 5},
        {"00 00 01 ends it", {0x65, 1, 0, 0, 1, 0x41}, 2, 1},
        {"00 00 00 ends it", {0x41, 7, 0, 0, 0, 1}, 2, 1},
        {"00 00 at the very end", {0x41, 7, 0, 0}, 4, 3},
        {"header only", {0x09}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQZH264StreamParse parser;
        int64_t payload = -5;
        EXPECT_EQ(c.consumed, parser.DecodeNal(c.nal.data(), &payload, (int64_t)c.nal.size()));
        EXPECT_EQ(c.payload, payload);
        EXPECT_EQ(c.nal[0] & 0x1F, CQZH264StreamParseTestAccess::NalUnitType(parser));
        EXPECT_EQ(c.nal[0] >> 5, CQZH264StreamParseTestAccess::NalRefIdc(parser));
    }
    // The start code's bytes must all lie within the available length.
    Bytes nal = {0x65, 1, 0, 0, 1};
    CQZH264StreamParse parser;
    int64_t payload = 0;
    EXPECT_EQ(4, parser.DecodeNal(nal.data(), &payload, 4));
    EXPECT_EQ(0, parser.DecodeNal(nal.data(), &payload, 0));
}

TEST(H264Nal, ReadNalLengthAndNextNalSize) {
    CQZH264StreamParse parser;
    const uint8_t field[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_EQ(0x12345678u, parser.ReadNalLength(field, 5));
    EXPECT_EQ(0u, parser.ReadNalLength(field, 3));
    EXPECT_EQ(0u, parser.ReadNalLength(nullptr, 5));

    // SEI then IDR: the first step ends at the IDR's length field, the second
    // covers the rest; an oversized field takes the whole length.
    Bytes unit = Cat({Prefixed(kSei), Prefixed(Nal(0x65, 10))});
    EXPECT_EQ(9, parser.NextNalSize(unit.data(), (int64_t)unit.size()));
    EXPECT_EQ(6, CQZH264StreamParseTestAccess::NalUnitType(parser));
    EXPECT_EQ(14, parser.NextNalSize(unit.data() + 9, 14));
    EXPECT_TRUE(parser.IsIdrNal());
    Bytes hostile = {0xFF, 0xFF, 0xFF, 0xF0, 0x65, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ((int64_t)hostile.size(), parser.NextNalSize(hostile.data(), (int64_t)hostile.size()));
}

TEST(H264Nal, DecodeNalUnitsWalksToTheEnd) {
    struct Case {
        const char* name;
        Bytes data;
        int64_t result;
        int32_t lastType;
    };
    Bytes annexB = Cat({AnnexB(kAud), AnnexB(kSei, false), AnnexB(kIdr), {0, 0}});
    Bytes prefixed = Cat({Prefixed(kAud), Prefixed(kSei), Prefixed(kIdr)});
    const Case cases[] = {
        {"Annex B", annexB, (int64_t)annexB.size(), H264_NAL_MARKER},
        {"length prefixed", prefixed, (int64_t)prefixed.size(), H264_NAL_MARKER},
        {"oversized field stops the walk", Cat({Prefixed(kSei), {0x7F, 0xFF, 0xFF, 0xFF, 0x65, 1}}), 9, 6},
        {"zero field stops the walk", Cat({Prefixed(kSei), {0, 0, 0, 0, 0x65, 1, 2}}), 9, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQZH264StreamParse parser;
        EXPECT_EQ(c.result, parser.DecodeNalUnits(c.data.data(), (int64_t)c.data.size(), true));
        EXPECT_EQ(c.lastType, CQZH264StreamParseTestAccess::NalUnitType(parser));
    }
    CQZH264StreamParse parser;
    EXPECT_EQ(-1, parser.DecodeNalUnits(nullptr, 10, true));
    // Without marking, an IDR after a non-IDR slice is refused.
    Bytes mixed = Cat({Prefixed(kNonIdr), Prefixed(kIdr)});
    EXPECT_EQ(-1, parser.DecodeNalUnits(mixed.data(), (int64_t)mixed.size(), false));
    Bytes idrs = Cat({Prefixed(kIdr), Prefixed(kIdr)});
    EXPECT_EQ((int64_t)idrs.size(), parser.DecodeNalUnits(idrs.data(), (int64_t)idrs.size(), false));
}

TEST(H264ExpGolomb, CodesAndPositions) {
    struct Case {
        const char* name;
        Bytes bytes;
        int64_t startByte;
        int32_t startBit;
        uint32_t value;
        int64_t endByte;
        int32_t endBit;
    };
    const Case cases[] = {
        {"1", {0x80}, 0, 0, 0, 0, 1},
        {"010", {0x40}, 0, 0, 1, 0, 3},
        {"011", {0x60}, 0, 0, 2, 0, 3},
        {"00100", {0x20}, 0, 0, 3, 0, 5},
        {"0001000 at bit 1", {0x08}, 0, 1, 7, 1, 0},
        {"across bytes", {0x03, 0x80}, 0, 0, 111, 1, 5},
        {"from the second byte", {0xFF, 0x40}, 1, 0, 1, 1, 3},
        {"31 zeros", {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 0, 0xFFFFFFFEu, 7, 7},
        {"32 zeros", {0, 0, 0, 0, 0x80, 0, 0, 0, 0}, 0, 0, 0xFFFFFFFFu, 4, 0},
        {"all zeros to the end", {0, 0}, 0, 0, 0xFFFFFFFFu, 2, 0},
        {"cut after the leading one", {0x01}, 0, 0, 0xFFFFFFFFu, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t pos = c.startByte;
        int32_t bit = c.startBit;
        EXPECT_EQ(c.value, H264ReadExpGolomb(c.bytes.data(), (int64_t)c.bytes.size(), &pos, &bit));
        EXPECT_EQ(c.endByte, pos);
        EXPECT_EQ(c.endBit, bit);
    }
    // Every value written by the encoder above reads back.
    BitWriter w;
    const uint32_t values[] = {0, 1, 2, 5, 9, 10, 254, 255, 65535, 0x7FFFFFFF, 0xFFFFFFFEu};
    for (uint32_t v : values)
        w.Ue(v);
    int64_t pos = 0;
    int32_t bit = 0;
    for (uint32_t v : values)
        EXPECT_EQ(v, H264ReadExpGolomb(w.bytes.data(), (int64_t)w.bytes.size(), &pos, &bit));
}

TEST(H264Classify, SliceTypesGiveTheirCodes) {
    struct Case {
        const char* name;
        Bytes unit;
        int32_t code;
    };
    const Case cases[] = {
        {"IDR, bits 1 011", Prefixed({0x65, 0xB0, 0x11, 0x22}), H264_FRAME_IDR},
        {"IDR, slice type 7", Prefixed({0x65, 0x88, 0x11, 0x22}), H264_FRAME_IDR},
        {"P", Prefixed(Slice(0x41, 0, 0)), H264_FRAME_P},
        {"P, type 5", Prefixed(Slice(0x41, 0, 5)), H264_FRAME_P},
        {"B", Prefixed(Slice(0x01, 3, 1)), H264_FRAME_B},
        {"B, type 6", Prefixed(Slice(0x21, 0, 6)), H264_FRAME_B},
        {"I in a non-IDR unit", Prefixed(Slice(0x41, 0, 2)), H264_FRAME_I},
        {"SP", Prefixed(Slice(0x41, 0, 3)), H264_FRAME_SP},
        {"SP, type 8", Prefixed(Slice(0x41, 0, 8)), H264_FRAME_SP},
        {"SI", Prefixed(Slice(0x41, 0, 4)), H264_FRAME_SI},
        {"SI, type 9", Prefixed(Slice(0x41, 0, 9)), H264_FRAME_SI},
        {"slice type 10", Prefixed(Slice(0x41, 0, 10)), H264_FRAME_UNKNOWN},
        {"SEI and delimiter lead the IDR", Cat({Prefixed(kAud), Prefixed(kSei), Prefixed(kIdr)}), H264_FRAME_IDR},
        {"first slice decides", Cat({Prefixed(kNonIdr), Prefixed(kIdr)}), H264_FRAME_P},
        {"no slice", Cat({Prefixed(kAud), Prefixed(kSei)}), H264_FRAME_UNKNOWN},
        {"length field cut", Cat({Prefixed(kSei), {0, 0, 0}}), H264_FRAME_UNKNOWN},
        {"header beyond the end", Cat({Prefixed(kSei), {0, 0, 0, 9}}), H264_FRAME_UNKNOWN},
        {"huge length skips past the end", Cat({{0xFF, 0xFF, 0xFF, 0xFB, 0x06}, Prefixed(kIdr)}), H264_FRAME_UNKNOWN},
        {"slice header cut by its unit", Cat({{0, 0, 0, 1, 0x65}, Prefixed(kIdr)}), H264_FRAME_UNKNOWN},
        {"empty", Bytes(), H264_FRAME_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, H264ClassifyFrame(c.unit.data(), (int64_t)c.unit.size()));
        int expect = c.code == H264_FRAME_IDR ? 1 : -1;
        EXPECT_EQ(expect, H264RangeIsIdr(c.unit.data(), c.unit.data() + c.unit.size()));
    }
    Bytes idr = Prefixed(kIdr);
    EXPECT_EQ(-1, H264RangeIsIdr(idr.data() + idr.size(), idr.data()));
    EXPECT_EQ(-1, H264RangeIsIdr(nullptr, idr.data()));
    EXPECT_EQ(H264_FRAME_UNKNOWN, H264ClassifyFrame(nullptr, 10));
}

TEST(H264Buffers, IdrAndKeyFrameOfBuffers) {
    struct Case {
        const char* name;
        Bytes unit;
        int32_t isIdr;
        int64_t located;
    };
    const Case cases[] = {
        {"IDR first", Cat({Prefixed(kAud), Prefixed(kIdr)}), 1, 1},
        {"IDR after a non-IDR access unit", Cat({Prefixed(kNonIdr), Prefixed(kSei), Prefixed(kIdr)}), -1, 21},
        {"no IDR", Cat({Prefixed(kSei), Prefixed(kNonIdr)}), -1, -1},
        {"short", Bytes{0, 0, 0, 1, 0x65}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZDBaseBuffer* buffer = ZDBaseBuffer::Create((unsigned int)c.unit.size());
        ASSERT_TRUE(buffer);
        ASSERT_TRUE(buffer->Assign(c.unit.data(), (unsigned int)c.unit.size()));
        EXPECT_EQ(c.isIdr, H264DataIsIdr(buffer));
        EXPECT_EQ(c.located, H264LocateKeyFrame(buffer));
        delete buffer;
    }
    ZDBaseBuffer* empty = ZDBaseBuffer::Create(0);
    EXPECT_EQ(-1, H264DataIsIdr(empty));
    EXPECT_EQ(-1, H264LocateKeyFrame(empty));
    delete empty;
    EXPECT_EQ(-1, H264DataIsIdr(nullptr));
    EXPECT_EQ(-1, H264LocateKeyFrame(nullptr));
}

// One access unit written in one framing, with where each NAL unit lies.
struct Framed {
    Bytes bytes;
    std::vector<int64_t> fields;   // offset of each unit's start code or length field
    std::vector<int64_t> headers;  // offset of each unit's header byte
};

enum Framing { kLengthPrefixed, kFourByteCodes, kThreeByteCodes, kX264Codes };

const char* FramingName(Framing f) {
    switch (f) {
    case kLengthPrefixed: return "length prefixed";
    case kFourByteCodes: return "4-byte start codes";
    case kThreeByteCodes: return "3-byte start codes";
    default: return "4-byte then 3-byte start codes";
    }
}

Framed Frame(const std::vector<Bytes>& nals, Framing framing) {
    Framed out;
    for (size_t i = 0; i < nals.size(); i++) {
        out.fields.push_back((int64_t)out.bytes.size());
        Bytes unit;
        if (framing == kLengthPrefixed)
            unit = Prefixed(nals[i]);
        else
            unit = AnnexB(nals[i], framing == kFourByteCodes || (framing == kX264Codes && i == 0));
        out.headers.push_back(out.fields.back() + (int64_t)(unit.size() - nals[i].size()));
        out.bytes.insert(out.bytes.end(), unit.begin(), unit.end());
    }
    return out;
}

// What every function should answer for an access unit, worked out from its
// NAL units alone.
struct Expected {
    int key;                         // the first slice unit is an IDR
    int64_t idr;                     // offset of the first IDR unit: its header (Annex B) or its length field
    int32_t lastType;                // the type a marking walk leaves: the marker for slice-like units
    std::vector<int32_t> walkTypes;  // the types that a NextNalSize walk sees, step by step
};

Expected Expect(const std::vector<Bytes>& nals, const Framed& framed, Framing framing) {
    Expected e = {0, -1, 0, {}};
    const int64_t length = (int64_t)framed.bytes.size();
    for (size_t i = 0; i < nals.size(); i++) {
        int32_t type = nals[i][0] & 0x1F;
        if (type == 1 || type == 2 || type == 5) {
            e.key = type == 5 ? 1 : 0;
            break;
        }
    }
    for (size_t i = 0; i < nals.size(); i++) {
        if ((nals[i][0] & 0x1F) == 5) {
            e.idr = framing == kLengthPrefixed ? framed.fields[i] : framed.headers[i];
            break;
        }
    }
    if (length < 10) {
        e.key = 0;
        e.idr = -1;
    }
    int32_t last = nals.back()[0] & 0x1F;
    e.lastType = (last >= 1 && last <= 5) || last == 19 ? H264_NAL_MARKER : last;
    // A step that would leave fewer than 10 bytes takes the rest; Annex B
    // walks measure the opening start code as a step of its own.
    if (framing != kLengthPrefixed)
        e.walkTypes.push_back(0);
    for (size_t i = 0; i < nals.size(); i++) {
        int64_t from = framing == kLengthPrefixed ? framed.fields[i] : framed.headers[i];
        if ((framing != kLengthPrefixed || i > 0) && length - from < 10)
            break;
        e.walkTypes.push_back(nals[i][0] & 0x1F);
    }
    return e;
}

std::vector<int32_t> WalkTypes(CQZH264StreamParse& parser, const Bytes& unit) {
    std::vector<int32_t> types;
    int64_t at = 0;
    while (at < (int64_t)unit.size() && types.size() < unit.size()) {
        int64_t n = parser.NextNalSize(unit.data() + at, (int64_t)unit.size() - at);
        if (n <= 0)
            break;
        types.push_back(CQZH264StreamParseTestAccess::NalUnitType(parser));
        at += n;
    }
    return types;
}

// Every answer for one access unit, from a fresh parser and from the given one.
void CheckUnit(CQZH264StreamParse& stream, const Framed& framed, const Expected& e) {
    const uint8_t* b = framed.bytes.data();
    const int64_t n = (int64_t)framed.bytes.size();
    EXPECT_EQ(e.key, stream.IsKeyFrame(b, n));
    EXPECT_EQ(e.idr, stream.FindKeyFrame(b, n));
    EXPECT_EQ(e.key, CQZH264StreamParse().IsKeyFrame(b, n));
    EXPECT_EQ(e.idr, CQZH264StreamParse().FindKeyFrame(b, n));
    EXPECT_EQ(e.idr, H264FindKeyFrame(b, n));
    CQZH264StreamParse walker;
    EXPECT_EQ(n, walker.DecodeNalUnits(b, n, true));
    EXPECT_EQ(e.lastType, CQZH264StreamParseTestAccess::NalUnitType(walker));
    CQZH264StreamParse stepper;
    EXPECT_EQ(e.walkTypes, WalkTypes(stepper, framed.bytes));
}

// A slice NAL unit of the given size: its header fields, then filler without zeros.
Bytes BigSlice(uint8_t header, uint32_t sliceType, size_t size, uint32_t firstMb = 0) {
    Bytes nal = Slice(header, firstMb, sliceType);
    nal.resize(size, 0x5A);
    return nal;
}

// Units long enough that a 3-byte start code (00 00 01 xx) also reads as a
// length field that fits: the start code decides, whatever the length.
TEST(H264StartCodes, ThreeAndFourByteCodesGiveTheSameAnswers) {
    const Bytes sps(kAvcC.begin() + 8, kAvcC.begin() + 12);
    const Bytes pps(kAvcC.begin() + 15, kAvcC.end());
    const Bytes bigSei = Nal(0x06, 300, 0x05);
    struct Case {
        const char* name;
        std::vector<Bytes> nals;
        // Length prefixed, it also reads as Annex B: every length field is
        // 00 00 01 and a valid NAL header.
        bool prefixedReadsBothWays;
    };
    const Case cases[] = {
        {"IDR alone", {BigSlice(0x65, 7, 400)}, false},
        {"IDR of 256 bytes", {BigSlice(0x65, 7, 256)}, false},
        {"SEI then IDR", {bigSei, BigSlice(0x65, 7, 600)}, false},
        {"delimiter, SPS, PPS, SEI then IDR", {kAud, sps, pps, bigSei, BigSlice(0x65, 2, 1000)}, false},
        {"SEI then two IDR slices", {bigSei, BigSlice(0x65, 7, 300), BigSlice(0x65, 7, 300, 40)}, true},
        {"SEI then non-IDR", {bigSei, BigSlice(0x41, 5, 700)}, false},
        {"non-IDR alone", {BigSlice(0x41, 0, 350)}, false},
        {"non-IDR slice first, then an IDR unit", {BigSlice(0x41, 5, 300), BigSlice(0x65, 7, 300)}, true},
        {"small SEI then IDR", {kSei, BigSlice(0x65, 7, 500)}, false},
        {"short units", {kAud, kSei, kIdr}, false},
        {"SEI of 0x165 bytes then IDR", {Nal(0x06, 0x165, 0x05), BigSlice(0x65, 7, 64)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Framing framing : {kLengthPrefixed, kFourByteCodes, kThreeByteCodes, kX264Codes}) {
            SCOPED_TRACE(FramingName(framing));
            Framed framed = Frame(c.nals, framing);
            Expected e = Expect(c.nals, framed, framing);
            CQZH264StreamParse stream;
            CheckUnit(stream, framed, e);
        }
    }

    // One parser given the units in turn, framed differently each time, is
    // never held in the framing of the unit before by a unit that tells its
    // own; one that reads both ways keeps it.
    CQZH264StreamParse parser;
    for (int pass = 0; pass < 3; pass++) {
        for (const Case& c : cases) {
            for (Framing framing : {kThreeByteCodes, kLengthPrefixed, kThreeByteCodes, kFourByteCodes, kX264Codes}) {
                SCOPED_TRACE(std::string(c.name) + ", one parser, " + FramingName(framing));
                Framed framed = Frame(c.nals, framing);
                Expected e = Expect(c.nals, framed, framing);
                const int key = parser.IsKeyFrame(framed.bytes.data(), (int64_t)framed.bytes.size());
                if (framing == kLengthPrefixed && c.prefixedReadsBothWays) {
                    EXPECT_EQ(0, CQZH264StreamParseTestAccess::LengthPrefixed(parser));  // after the Annex B unit
                    continue;
                }
                EXPECT_EQ(e.key, key);
                EXPECT_EQ(e.idr, parser.FindKeyFrame(framed.bytes.data(), (int64_t)framed.bytes.size()));
            }
        }
    }
}

// Length fields of 256 to 511 (00 00 01 xx) and of 1 (00 00 00 01) look like
// start codes; units whose length fields cover them exactly stay length prefixed.
TEST(H264StartCodes, LengthFieldsThatLookLikeStartCodes) {
    struct Case {
        const char* name;
        std::vector<Bytes> nals;
    };
    const Case cases[] = {
        {"IDR of 300 bytes", {Nal(0x65, 300)}},
        {"IDR of 511 bytes", {Nal(0x65, 511)}},
        {"SEI of 256 bytes then IDR", {Nal(0x06, 256, 0x05), Nal(0x65, 40)}},
        {"SEI of 400 bytes then non-IDR", {Nal(0x06, 400, 0x05), BigSlice(0x41, 0, 90)}},
        {"end of sequence (1 byte) then IDR", {{0x0A}, BigSlice(0x65, 7, 300)}},
        {"end of sequence then SEI then IDR", {{0x0A}, Nal(0x06, 300, 0x05), Nal(0x65, 300)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Framed framed = Frame(c.nals, kLengthPrefixed);
        ASSERT_TRUE((framed.bytes[0] == 0 && framed.bytes[1] == 0 && framed.bytes[2] == 1) ||
                    (framed.bytes[0] == 0 && framed.bytes[1] == 0 && framed.bytes[2] == 0 && framed.bytes[3] == 1));
        Expected e = Expect(c.nals, framed, kLengthPrefixed);
        CQZH264StreamParse stream;
        CheckUnit(stream, framed, e);
        EXPECT_EQ(1, CQZH264StreamParseTestAccess::LengthPrefixed(stream));
    }
    // Zero bytes after the last unit, as in a padded buffer, leave the framing as it is.
    Framed padded = Frame({Nal(0x06, 300, 0x05), Nal(0x65, 40)}, kLengthPrefixed);
    padded.bytes.resize(padded.bytes.size() + 8, 0);
    CQZH264StreamParse parser;
    EXPECT_EQ(1, parser.IsKeyFrame(padded.bytes.data(), (int64_t)padded.bytes.size()));
    EXPECT_EQ(1, CQZH264StreamParseTestAccess::LengthPrefixed(parser));
    EXPECT_EQ(padded.fields[1], parser.FindKeyFrame(padded.bytes.data(), (int64_t)padded.bytes.size()));
}

// The NAL units of a length-prefixed access unit, read with its 4-byte fields.
std::vector<Bytes> SplitPrefixed(const Bytes& unit) {
    std::vector<Bytes> nals;
    size_t at = 0;
    while (at + 4 <= unit.size()) {
        size_t n = ((size_t)unit[at] << 24) | ((size_t)unit[at + 1] << 16) | ((size_t)unit[at + 2] << 8) | unit[at + 3];
        if (n == 0 || n > unit.size() - at - 4)
            return {};
        nals.emplace_back(unit.begin() + at + 4, unit.begin() + at + 4 + n);
        at += 4 + n;
    }
    return at == unit.size() ? nals : std::vector<Bytes>();
}

// The SPS and PPS NAL units of an avcC record, in its order.
std::vector<Bytes> ParameterSets(const Bytes& avcC) {
    std::vector<Bytes> sets;
    size_t at = 6;
    for (int list = 0; list < 2 && at < avcC.size(); list++) {
        size_t count = list == 0 ? (avcC[5] & 0x1F) : avcC[at++];
        for (size_t i = 0; i < count && at + 2 <= avcC.size(); i++) {
            size_t n = ((size_t)avcC[at] << 8) | avcC[at + 1];
            if (at + 2 + n > avcC.size())
                return sets;
            sets.emplace_back(avcC.begin() + at + 2, avcC.begin() + at + 2 + n);
            at += 2 + n;
        }
    }
    return sets;
}

// The access units of a real x264 stream, as stored (length prefixed) and
// converted to Annex B with 4-byte, 3-byte and x264's own mix of start codes:
// every function gives the same answers in every framing, and the key frames
// are the ones the demuxer marks.
TEST(H264StartCodes, RealStreamInEveryFraming) {
    testfiles::ScratchFolder scratch(L"lumo-h264");
    struct Source {
        const wchar_t* name;
        mediafixtures::VideoPattern pattern;
    };
    const Source sources[] = {{L"moving.mov", mediafixtures::VideoPattern::Moving},
                              {L"solid.mov", mediafixtures::VideoPattern::Solid}};
    for (const Source& source : sources) {
        SCOPED_TRACE(testfiles::Utf8(source.name));
        mediafixtures::VideoFixture fx;
        fx.pattern = source.pattern;
        fx.spans = {{1.0, mediafixtures::kRed}, {1.0, mediafixtures::kBlue}};
        ASSERT_TRUE(mediafixtures::MakeVideoMov(scratch.Utf8(source.name), fx));
        EncodedStream stream;
        ASSERT_TRUE(ReadStreamPackets(scratch.Utf8(source.name), true, &stream));
        ASSERT_EQ(stream.packets.size(), 60u);
        ASSERT_GE(stream.extradata.size(), 7u);
        ASSERT_EQ(stream.extradata[4] & 3, 3);  // 4-byte length fields

        // The parameter sets of the avcC record, for the Annex B extradata.
        std::vector<Bytes> sets = ParameterSets(stream.extradata);
        ASSERT_EQ(sets.size(), 2u);

        int keys = 0, misleading = 0;
        for (Framing framing : {kLengthPrefixed, kFourByteCodes, kThreeByteCodes, kX264Codes}) {
            SCOPED_TRACE(FramingName(framing));
            CQZH264StreamParse parser;
            if (framing == kLengthPrefixed) {
                ASSERT_EQ(0, parser.ParseExtradata(stream.extradata.data(), (int64_t)stream.extradata.size()));
            } else {
                Framed record = Frame(sets, framing);
                ASSERT_EQ(0, parser.ParseExtradata(record.bytes.data(), (int64_t)record.bytes.size()));
                EXPECT_EQ(0, CQZH264StreamParseTestAccess::LengthPrefixed(parser));
            }
            for (size_t i = 0; i < stream.packets.size(); i++) {
                SCOPED_TRACE(i);
                std::vector<Bytes> nals = SplitPrefixed(stream.packets[i]);
                ASSERT_FALSE(nals.empty());
                Framed framed = Frame(nals, framing);
                if (framing == kLengthPrefixed) {
                    ASSERT_EQ(framed.bytes, stream.packets[i]);
                }
                Expected e = Expect(nals, framed, framing);
                EXPECT_EQ(e.key, stream.key[i] ? 1 : 0);
                CheckUnit(parser, framed, e);
                if (framing == kLengthPrefixed)
                    keys += e.key;
                // Units whose opening 3-byte code also reads as a length that fits.
                const Bytes& b = framed.bytes;
                uint32_t word = ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3];
                if (framing == kThreeByteCodes && word > 1 && word <= b.size())
                    misleading++;
            }
        }
        EXPECT_EQ(keys, 2);
        if (source.pattern == mediafixtures::VideoPattern::Moving) {
            EXPECT_GT(misleading, 10);
        }
    }
}

// Access units whose opening 3-byte start code also reads as a 4-byte length
// field that covers them exactly: x264's Annex B units (a delimiter or the
// parameter sets first) and the mirroring stream's length-prefixed units
// whose first NAL unit is 256 to 511 bytes long, made of the NAL units of a
// real x264 stream. A reading that yields an invalid NAL header loses; where
// both readings are valid, the framing the parser has seen decides (the
// stream's extradata, or the unit before), and a parser that has seen none
// takes Annex B for a unit that opens with a parameter set, delimiter, SEI
// or IDR slice.
TEST(H264StartCodes, UnitsThatReadBothWays) {
    testfiles::ScratchFolder scratch(L"lumo-h264-both");
    mediafixtures::VideoFixture fx;
    fx.pattern = mediafixtures::VideoPattern::Moving;
    fx.spans = {{1.0, mediafixtures::kRed}, {1.0, mediafixtures::kBlue}};
    ASSERT_TRUE(mediafixtures::MakeVideoMov(scratch.Utf8(L"moving.mov"), fx));
    EncodedStream stream;
    ASSERT_TRUE(ReadStreamPackets(scratch.Utf8(L"moving.mov"), true, &stream));
    ASSERT_EQ(stream.packets.size(), 60u);
    const std::vector<Bytes> sets = ParameterSets(stream.extradata);
    ASSERT_EQ(sets.size(), 2u);
    // x264's NAL units: the SEI and IDR slice of the first access unit, the P slice of the second.
    Bytes sei, idr;
    for (const Bytes& nal : SplitPrefixed(stream.packets[0])) {
        if ((nal[0] & 0x1F) == 6 && sei.empty())
            sei = nal;
        if ((nal[0] & 0x1F) == 5 && idr.empty())
            idr = nal;
    }
    const Bytes p = SplitPrefixed(stream.packets[1]).at(0);
    ASSERT_EQ(p[0] & 0x1F, 1);
    ASSERT_GE(sei.size(), 0x110u);
    ASSERT_GE(idr.size(), 0x1F4u);
    ASSERT_GE(p.size(), 0x258u);
    // The NAL unit cut to size, ending in its stop bit.
    auto cut = [](const Bytes& nal, size_t size) {
        Bytes b(nal.begin(), nal.begin() + (ptrdiff_t)size);
        b.back() = 0x80;
        return b;
    };
    // NAL units whose last one fills an Annex B unit of 3-byte start codes to
    // what its first word reads as: 4 + 00 00 01 xx bytes.
    auto tiled = [&](std::vector<Bytes> nals, const Bytes& last) {
        size_t size = 4 + 0x100 + nals[0][0];
        for (const Bytes& nal : nals)
            size -= 3 + nal.size();
        nals.push_back(cut(last, size - 3));
        return nals;
    };
    const Bytes audP = {0x09, 0x30}, audI = {0x09, 0x10};
    struct Case {
        const char* name;
        std::vector<Bytes> nals;
        Framing framing;
        bool alone;  // a parser that has seen nothing reads it right
    };
    const Case cases[] = {
        {"x264: delimiter then P slice (269 bytes)", tiled({audP}, p), kThreeByteCodes, true},
        {"x264: SPS, PPS then IDR slice (363 bytes)", tiled({sets[0], sets[1]}, idr), kThreeByteCodes, true},
        {"x264: delimiter, SPS, PPS then IDR slice", tiled({audI, sets[0], sets[1]}, idr), kThreeByteCodes, true},
        {"x264: SEI then IDR slice", tiled({cut(sei, 100)}, idr), kThreeByteCodes, true},
        {"mirroring: P slice of 300 bytes", {cut(p, 300)}, kLengthPrefixed, true},
        {"mirroring: IDR slice of 0x141 bytes", {cut(idr, 0x141)}, kLengthPrefixed, true},
        {"mirroring: SEI of 0x110 bytes then IDR slice", {cut(sei, 0x110), cut(idr, 0x1F4)}, kLengthPrefixed, true},
        // Read alone, its field 00 00 01 65 opens an IDR slice.
        {"mirroring: P slice of 0x165 bytes", {cut(p, 0x165)}, kLengthPrefixed, false},
    };
    const Bytes annexBRecord = Frame(sets, kX264Codes).bytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Framed framed = Frame(c.nals, c.framing);
        const Bytes& b = framed.bytes;
        const int64_t n = (int64_t)b.size();
        ASSERT_TRUE(b[0] == 0 && b[1] == 0 && b[2] == 1);
        if (c.framing != kLengthPrefixed) {
            ASSERT_EQ(n, 4 + 0x100 + b[3]);  // one length field covers it exactly
        }
        const Expected e = Expect(c.nals, framed, c.framing);
        const Bytes& record = c.framing == kLengthPrefixed ? stream.extradata : annexBRecord;

        CQZH264StreamParse parsed;
        ASSERT_EQ(0, parsed.ParseExtradata(record.data(), (int64_t)record.size()));
        EXPECT_EQ(e.key, parsed.IsKeyFrame(b.data(), n));
        EXPECT_EQ(c.framing == kLengthPrefixed ? 1 : 0, CQZH264StreamParseTestAccess::LengthPrefixed(parsed));
        EXPECT_EQ(e.idr, parsed.FindKeyFrame(b.data(), n));

        // A unit of the stream before, long enough to tell its framing alone.
        const Framed before = Frame({cut(p, 0x258)}, c.framing);
        CQZH264StreamParse following;
        EXPECT_EQ(0, following.IsKeyFrame(before.bytes.data(), (int64_t)before.bytes.size()));
        EXPECT_EQ(c.framing == kLengthPrefixed ? 1 : 0, CQZH264StreamParseTestAccess::LengthPrefixed(following));
        EXPECT_EQ(e.key, following.IsKeyFrame(b.data(), n));
        EXPECT_EQ(e.idr, following.FindKeyFrame(b.data(), n));

        if (c.alone) {
            CQZH264StreamParse fresh;
            CheckUnit(fresh, framed, e);
        }
    }
}

// Random access units made of real-looking pieces and plain noise: every walk
// ends, and every offset it gives lies inside the data.
TEST(H264Fuzz, WalksEndOnHostileData) {
    std::mt19937 rng(20261216);
    const Bytes pieces[] = {{0, 0, 0, 1}, {0, 0, 1}, {0, 0, 3},    {0, 0},       {0xFF, 0xFF, 0xFF, 0xFF},
                            {0x65},       {0x41},    {0x06},       {0x09},       {0x67},
                            {0x68},       {0x80},    {0, 0, 0, 6}, {0, 0, 0, 0}, {0x7F, 0xFF, 0xFF, 0xFF}};
    for (int round = 0; round < 100000; round++) {
        Bytes data;
        int count = (int)(rng() % 24);
        for (int i = 0; i < count; i++) {
            if (rng() % 3 == 0) {
                data.push_back((uint8_t)rng());
            } else {
                const Bytes& p = pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
                data.insert(data.end(), p.begin(), p.end());
            }
        }
        if (round % 3 == 0 && !data.empty())
            data[0] = 1;
        const uint8_t* b = data.empty() ? nullptr : data.data();
        int64_t n = (int64_t)data.size();

        // Random records, and valid ones with every length size from 1 to 4.
        CQZH264StreamParse parser;
        if (round % 2) {
            parser.ParseExtradata(b, n);
        } else if (round % 5 == 0) {
            Bytes record = kAvcC;
            record[4] = (uint8_t)rng();
            ASSERT_EQ(0, parser.ParseExtradata(record.data(), (int64_t)record.size()));
            ASSERT_EQ((record[4] & 3) + 1, CQZH264StreamParseTestAccess::LengthSize(parser));
        }
        int64_t at = parser.FindKeyFrame(b, n);
        ASSERT_TRUE(at == -1 || (at >= 0 && at < n)) << round;
        int key = parser.IsKeyFrame(b, n);
        ASSERT_TRUE(key == 0 || key == 1);
        int64_t end = parser.DecodeNalUnits(b, n, round % 3 != 0);
        ASSERT_TRUE(end == -1 || (end >= 0 && end <= n)) << round;
        if (b) {
            int64_t step = parser.NextNalSize(b, n);
            ASSERT_TRUE(step == -1 || (step >= 0 && step <= n)) << round;
        }
        parser.DecodeExtradata(b, n);
        at = H264FindKeyFrame(b, n);
        ASSERT_TRUE(at == -1 || (at >= 0 && at < n)) << round;
        int32_t code = H264ClassifyFrame(b, n);
        ASSERT_TRUE(code == H264_FRAME_P || code == H264_FRAME_B || code == H264_FRAME_I || code == H264_FRAME_IDR ||
                    code == H264_FRAME_SP || code == H264_FRAME_SI || code == H264_FRAME_UNKNOWN);
        int64_t pos = 0;
        int32_t bit = 0;
        for (int i = 0; i < 4; i++)
            H264ReadExpGolomb(b, n, &pos, &bit);
        ASSERT_LE(pos, n);
    }
}

// Several threads look for key frames at once, each with a parser of its own.
TEST(H264Threads, FindKeyFrameFromManyThreads) {
    struct Work {
        Bytes unit;
        int64_t expected;
        int wrong;
    };
    Work works[4] = {
        {Cat({Prefixed(kSei), Prefixed(Nal(0x65, 10))}), 9, 0},
        {Cat({Prefixed(kAud), Prefixed(kNonIdr)}), -1, 0},
        {Cat({AnnexB(kSei), AnnexB(kIdr)}), 13, 0},
        {Cat({Prefixed(kAud), Prefixed(kSei), Prefixed(kIdr)}), 15, 0},
    };
    auto run = [](void* p) -> DWORD {
        Work* w = (Work*)p;
        for (int i = 0; i < 20000; i++) {
            if (H264FindKeyFrame(w->unit.data(), (int64_t)w->unit.size()) != w->expected)
                w->wrong++;
        }
        return 0;
    };
    HANDLE threads[4];
    for (int i = 0; i < 4; i++)
        threads[i] = CreateThread(nullptr, 0, run, &works[i], 0, nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(4, threads, TRUE, 120000));
    for (int i = 0; i < 4; i++) {
        CloseHandle(threads[i]);
        EXPECT_EQ(0, works[i].wrong) << i;
    }
}

}
