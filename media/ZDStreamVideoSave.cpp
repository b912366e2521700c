/*
 * Keeps an H.264 decoder context opened from the stream's avcC record, plus a parser of that
 * record, and copies access units unchanged into a StreamCopyOutput with a key flag taken from the
 * parser. Open must come before OpenOutput, which refuses with -1 while no context exists.
 * WritePacket writes at once; WritePlaced passes the unit to held, whose callback writes it after
 * the newest packet when the mirror clock or CloseOutput releases it. Both write paths ask
 * IsKeyFrame, so the parser has to be alive while the output takes packets.
 */
#include "media/ZDStreamVideoSave.h"

#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "core/ZDBaseBuffer.h"
#include "media/H264StreamParse.h"
#include "media/StreamVideoCodec.h"

ZDStreamVideoSave* ZDStreamVideoSave::Create() { return new (std::nothrow) ZDStreamVideoSave(); }

void ZDStreamVideoSave::Release(ZDStreamVideoSave* saver) { delete saver; }

void ZDStreamVideoSave::ParserRelease::operator()(CQZH264StreamParse* parser) const {
    CQZH264StreamParse::Release(parser);
}

// Every unit that held releases goes through this callback: it lands after the newest written
// packet, with the key flag recomputed from its own bytes.
ZDStreamVideoSave::ZDStreamVideoSave()
    : held([this](const uint8_t* bytes, int length, int64_t at) {
          return output.WritePacketAfterNewest(bytes, length, at, IsKeyFrame(bytes, length) == 1);
      }) {}

// The output closes first because CloseOutput still writes held pictures, and their key flags need
// the parser that Close frees.
ZDStreamVideoSave::~ZDStreamVideoSave() {
    CloseOutput();
    Close();
}

int ZDStreamVideoSave::Open(int pictureWidth, int pictureHeight, const ZDBaseBuffer* avcC) {
    // Opening again drops the previous decoder, parser and file.
    if (codecContext)
        Close();
    if (output.IsOpen())
        CloseOutput();
    AVRef<AVCodecContext> context;
    if (OpenH264Decoder(avcodec_find_decoder_by_name("h264"), pictureWidth, pictureHeight, avcC, extradataCopy,
                        context) != 0) {
        parser.reset();
        parsed = 0;
        return -1;
    }
    // Records whether the context holds extradata.
    ownsExtradata = context->extradata ? 1 : 0;
    parser.reset(CQZH264StreamParse::Create());
    // parsed is 1 only when a parser was created and it reads the extradata with result 0.
    parsed = parser && parser->ParseExtradata(context->extradata, context->extradata_size) == 0 ? 1 : 0;
    // Stored before the check so that Close below frees this context together with the parser and
    // the avcC copy.
    codecContext = std::move(context);
    if (!parsed) {
        // Without the record's NAL length size no key frame can be found: a
        // file written so would have no key-frame index.
        Close();
        return STREAM_VIDEO_SAVE_ERROR_AVCC;
    }
    width = pictureWidth;
    height = pictureHeight;
    return 0;
}

int ZDStreamVideoSave::Close() {
    codecContext.reset();  // frees its extradata too
    ownsExtradata = 0;
    // Once the parser is gone IsKeyFrame returns 0, so packets written after Close are never
    // marked as key packets.
    parser.reset();
    parsed = 0;
    extradataCopy.reset();
    return 0;
}

int ZDStreamVideoSave::OpenOutput(const char* formatName, const char* path) {
    // Any file already open is finished before a new one is tried, even when the open then fails.
    CloseOutput();
    if (!codecContext)
        return -1;
    return output.Open(formatName, path, codecContext.get());
}

int ZDStreamVideoSave::OpenOutput(const char* formatName, AVIOContext* io) {
    CloseOutput();
    if (!codecContext)
        return -1;
    return output.Open(formatName, io, codecContext.get());
}

int ZDStreamVideoSave::CloseOutput() {
    // The pictures still held go out first, placed where EndHold puts them; the clock is then
    // reset so the next file starts its timeline afresh.
    held.Release(mirrorClock.EndHold());
    mirrorClock.Reset();
    return output.Close();
}

int ZDStreamVideoSave::IsKeyFrame(const uint8_t* data, int size) {
    // A size of 0 passes this check and reaches the parser; only a result above 0 counts as a key
    // frame.
    if (!data || size < 0 || !parsed || !parser)
        return 0;
    return parser->IsKeyFrame(data, size) > 0 ? 1 : 0;
}

int ZDStreamVideoSave::WritePacket(const uint8_t* data, int size, int64_t timestampUs) {
    return output.WritePacket(data, size, timestampUs, IsKeyFrame(data, size) == 1);
}

int ZDStreamVideoSave::WritePlaced(const uint8_t* data, int size, const FilePlace& placed) {
    return held.Take(data, size, placed);
}
