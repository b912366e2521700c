#include "MediaInput.h"

#include <windows.h>

#include <algorithm>

#include "common/ErrorText.h"
#include "common/ScopedHandle.h"
#include "common/PathText.h"
#include "Processors.h"
#include "StopSignal.h"

namespace {

// Decoder threads beyond these were measured to make no faster movie, only
// to hold more decoded pictures.
constexpr int kMaxDecoderThreads = 4;

// Few, large reads: each one is a round trip through the system.
constexpr int kReadBufferSize = 262144;
// How often a pending read looks at the stop request.
constexpr DWORD kStopPollMs = 20;

}  // namespace

// A source file read with overlapped Win32 reads: a read that does not come
// back (a stalled network share, a pipe nobody writes to) is cancelled once
// Stop is called, where a plain blocking read would hold Run for good.
class InputFile {
public:
    explicit InputFile(StopSignal* stop) : stop_(stop) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool Open(const std::wstring& path) {
        file_.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file_)
            return false;
        seekable_ = GetFileType(file_.Get()) == FILE_TYPE_DISK;
        event_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        return bool(event_);
    }

    bool Seekable() const { return seekable_; }

    static int Read(void* opaque, uint8_t* buf, int size) { return static_cast<InputFile*>(opaque)->ReadAt(buf, size); }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        return static_cast<InputFile*>(opaque)->SeekTo(offset, whence);
    }

private:
    int ReadAt(uint8_t* buf, int size) {
        if (stop_->Raised())
            return AVERROR_EXIT;
        OVERLAPPED ov = {};
        ov.Offset = DWORD(uint64_t(position_));
        ov.OffsetHigh = DWORD(uint64_t(position_) >> 32);
        ov.hEvent = event_.Get();
        DWORD got = 0;
        DWORD err = ReadFile(file_.Get(), buf, DWORD(size), nullptr, &ov) ? 0 : GetLastError();
        if (err == ERROR_IO_PENDING) {
            err = 0;
            for (;;) {
                DWORD wait = WaitForSingleObject(event_.Get(), kStopPollMs);
                if (wait == WAIT_OBJECT_0)
                    break;
                if (wait != WAIT_TIMEOUT || stop_->Raised()) {
                    // The buffer belongs to the read until it has been cancelled.
                    CancelIoEx(file_.Get(), &ov);
                    GetOverlappedResult(file_.Get(), &ov, &got, TRUE);
                    return stop_->Raised() ? AVERROR_EXIT : AVERROR(EIO);
                }
            }
        }
        if (err == 0 && !GetOverlappedResult(file_.Get(), &ov, &got, FALSE))
            err = GetLastError();
        if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE || err == ERROR_PIPE_NOT_CONNECTED)
            return AVERROR_EOF;
        if (err != 0)
            return AVERROR(EIO);
        if (got == 0)
            return AVERROR_EOF;
        position_ += got;
        return int(got);
    }

    int64_t SeekTo(int64_t offset, int whence) {
        LARGE_INTEGER size;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return seekable_ && GetFileSizeEx(file_.Get(), &size) ? size.QuadPart : AVERROR(ENOSYS);
        case SEEK_SET: break;
        case SEEK_CUR: offset += position_; break;
        case SEEK_END:
            if (!seekable_ || !GetFileSizeEx(file_.Get(), &size))
                return AVERROR(ESPIPE);
            offset += size.QuadPart;
            break;
        default: return AVERROR(EINVAL);
        }
        if (!seekable_)
            return AVERROR(ESPIPE);
        if (offset < 0)
            return AVERROR(EINVAL);
        position_ = offset;
        return offset;
    }

    StopSignal* stop_;
    ScopedHandle event_;  // signalled when a read completes
    ScopedHandle file_;   // declared last: closed first, before its event
    bool seekable_ = false;
    int64_t position_ = 0;
};

MediaInput::MediaInput() = default;

// The input is closed before its reader (closing leaves our own reader alone).
MediaInput::~MediaInput() = default;

bool MediaInput::Damaged(int error) {
    if (damage_.empty() && error < 0 && error != AVERROR_EXIT && error != AVERROR(ENOMEM))
        damage_ = FFmpegErrorText(error);
    return false;
}

bool MediaInput::Ended() {
    // A stream whose packets gave no frame at all showed nothing of its file.
    if (readError_ || (packets_ > 0 && frames_ == 0))
        Damaged(readError_ ? readError_ : AVERROR_INVALIDDATA);
    return false;
}

void MediaInput::TellDamage(DamagedPieces* list) {
    if (!damage_.empty() && !told_) {
        list->push_back({path_, damage_});
        told_ = true;
    }
}

bool MediaInput::Open(const std::string& utf8Path, AVMediaType type, int64_t startUs, StopSignal* stop) {
    if (utf8Path.empty())
        return false;
    path_ = utf8Path;
    file_ = std::make_unique<InputFile>(stop);
    if (!file_->Open(WideFromUtf8(utf8Path))) {
        // A file that is not there is a piece without media, not a damaged one.
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            damage_ = SystemErrorText(error);
        return false;
    }
    MemoryPtr buffer(static_cast<uint8_t*>(av_malloc(kReadBufferSize)));
    if (!buffer)
        return false;
    io_.reset(
        avio_alloc_context(buffer.get(), kReadBufferSize, 0, file_.get(), &InputFile::Read, nullptr, &InputFile::Seek));
    if (!io_)
        return false;
    buffer.release();  // the reader's now
    if (!file_->Seekable())
        io_->seekable = 0;
    pkt_.reset(av_packet_alloc());
    AVFormatContext* fmt = pkt_ ? avformat_alloc_context() : nullptr;
    if (!fmt)
        return false;
    fmt->pb = io_.get();
    fmt->interrupt_callback = stop->InterruptCallback();
    // On failure avformat_open_input frees the context itself.
    if (int ret = avformat_open_input(&fmt, utf8Path.c_str(), nullptr, nullptr); ret < 0)
        return Damaged(ret);
    fmt_.reset(fmt);
    if (int ret = avformat_find_stream_info(fmt_.get(), nullptr); ret < 0)
        return Damaged(ret);
    const AVCodec* codec = nullptr;
    index_ = av_find_best_stream(fmt_.get(), type, -1, -1, &codec, 0);
    if (index_ < 0 || !codec)
        return Damaged(index_ < 0 ? index_ : AVERROR_DECODER_NOT_FOUND);
    AVStream* st = fmt_->streams[index_];
    for (unsigned i = 0; i < fmt_->nb_streams; i++)
        if (int(i) != index_)
            fmt_->streams[i]->discard = AVDISCARD_ALL;
    dec_.reset(avcodec_alloc_context3(codec));
    if (!dec_ || avcodec_parameters_to_context(dec_.get(), st->codecpar) < 0)
        return false;
    dec_->pkt_timebase = st->time_base;
    // Audio decodes in no time; big pictures use the processors the process
    // may use. Decoder threads cost more to start than small pictures take
    // to decode, so those get none (a recording is cut into many short files).
    const AVCodecParameters* par = st->codecpar;
    bool big = type == AVMEDIA_TYPE_VIDEO && int64_t(par->width) * par->height >= 640 * 480;
    dec_->thread_count = big ? std::min(ProcessorCount(), kMaxDecoderThreads) : 1;
    if (int ret = avcodec_open2(dec_.get(), codec, nullptr); ret < 0)
        return Damaged(ret);
    timeBase_ = st->time_base;
    origin_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    if (startUs > 0) {
        int64_t target = origin_ + av_rescale_q(startUs, AVRational{1, 1000000}, timeBase_);
        // A failed seek leaves the file at its start: decoding on still finds the spot.
        av_seek_frame(fmt_.get(), index_, target, AVSEEK_FLAG_BACKWARD);
    }
    return true;
}

bool MediaInput::Decode(AVFrame* frame) {
    if (!dec_)
        return false;
    av_frame_unref(frame);
    for (;;) {
        int ret = avcodec_receive_frame(dec_.get(), frame);
        if (ret >= 0) {
            frames_++;
            // A picture decoded around missing or broken data (H.264 conceals
            // what it could not decode) shows the damage without an error.
            if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                Damaged(AVERROR_INVALIDDATA);
            return true;
        }
        if (ret != AVERROR_EOF && ret != AVERROR(EAGAIN)) {
            Damaged(ret);
        }
        if (ret == AVERROR_EOF || drained_)
            return Ended();
        ret = av_read_frame(fmt_.get(), pkt_.get());
        if (ret == AVERROR_EXIT)
            return false;  // stopped
        if (ret < 0) {
            // Only the end of the file ends the stream cleanly.
            if (ret != AVERROR_EOF)
                readError_ = ret;
            drained_ = true;
            avcodec_send_packet(dec_.get(), nullptr);
            continue;
        }
        if (pkt_->stream_index == index_) {
            packets_++;
            ret = avcodec_send_packet(dec_.get(), pkt_.get());
            // A packet the decoder refuses is passed over, however many there
            // are: each one read brings the end of the file nearer, and what
            // comes after a damaged stretch, however long, plays at its time.
            if (ret < 0 && ret != AVERROR(EAGAIN)) {
                Damaged(ret);
            }
        }
        av_packet_unref(pkt_.get());
    }
}

int64_t MediaInput::TickUs() const {
    return av_rescale_q_rnd(1, timeBase_, AVRational{1, 1000000}, AVRounding(AV_ROUND_UP));
}

int64_t MediaInput::FrameTimeUs(const AVFrame* frame) const {
    int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (ts == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return av_rescale_q(ts - origin_, timeBase_, AVRational{1, 1000000});
}
