#include "media/ZDAudioSection.h"

#include "core/ZDBaseBuffer.h"
#include "core/ZDPlistHelp.h"
#include "core/TrackKeys.h"
#include "media/AirTunesPacket.h"
#include "media/RtpClock.h"
#include "media/ZDStreamAudioSave.h"

ZDAudioSection::ZDAudioSection() : ZDBaseSection(SECTION_TYPE_AUDIO) {}

ZDAudioSection::~ZDAudioSection() {
    ZDMyMutexLocker locker(lock);
    writer.reset();
}

bool ZDAudioSection::Start(uint64_t time) {
    ZDMyMutexLocker locker(lock);
    StartFile(writer != nullptr, "m4a");
    StartTimes(time);
    return true;
}

bool ZDAudioSection::Stop(uint64_t time) {
    ZDMyMutexLocker locker(lock);
    ApplyStopRule(time);
    CloseWriter(writer);
    return TakeFilesFinished();
}

bool ZDAudioSection::Open(const char* streamFmtp, const char* streamRtpmap) {
    ZDMyMutexLocker locker(lock);
    fmtp = streamFmtp ? streamFmtp : "";
    rtpmap = streamRtpmap ? streamRtpmap : "";
    ZDStreamAudioSave* saver = ZDStreamAudioSave::Create();
    if (!saver) {
        CloseWriter(writer);
        return false;
    }
    saver->GetRtpClock().Reset();
    if (saver->Open(this->fmtp.c_str(), this->rtpmap.c_str()) != 0) {
        // Packets of a stream that cannot be read go nowhere; what was
        // recorded stays in its file.
        ZDStreamAudioSave::Release(saver);
        CloseWriter(writer);
        return false;
    }
    // The same stream again: its packets go on in the running file, in a new
    // RTP session.
    if (writer && writer->SameStreamAs(*saver)) {
        ZDStreamAudioSave::Release(saver);
        writer->NewSession();
        return true;
    }
    // Another stream, or none running: a file that holds packets is kept as
    // a track of its own, the new stream gets a file of its own.
    CloseWriter(writer);
    if (fileWritten)
        FinishFile("m4a");
    format = saver->GetFormat();
    channels = saver->GetChannels();
    sampleRate = saver->GetSampleRate();
    if (saver->OpenOutput("mov", path.c_str()) != 0) {
        ZDStreamAudioSave::Release(saver);
        return false;
    }
    writer.reset(saver);
    return true;
}

int ZDAudioSection::WritePacket(const ZDBaseBuffer* packet, uint64_t time) {
    if (!packet)
        return 0;
    ZDMyMutexLocker locker(lock);
    UpdateEnd(time);
    AirTunesPacket view(packet->GetBytes(), packet->GetLength());
    if (!writer || view.GetLength() < AIRTUNES_RTP_HEADER_SIZE)
        return 0;
    // The file follows the RTP clock, held to the owner's (see RtpClock); the
    // writer holds a packet whose place or session waits. A late packet lies
    // before the newest written one: it is left out, as is one the writer
    // refuses.
    RtpClock& clock = writer->GetRtpClock();
    const RtpPlace placed = clock.Advance(view.GetRtpTimestamp(), view.GetRtpSequence(), time);
    if (writer->WritePlaced(view.GetBytes() + AIRTUNES_RTP_HEADER_SIZE,
                            (int)(view.GetLength() - AIRTUNES_RTP_HEADER_SIZE), placed) != 0)
        return 0;
    NoteWritten(time, clock.FirstPacketUs());
    return 1;
}

CFMutableDictionaryRef ZDAudioSection::CopyDescription() { return DescribeNewestTrack(); }

void ZDAudioSection::Describe(ZDPlistHelp& help) {
    DescribeKind(help, TRACK_TYPE_AUDIO);
    help.SetLongLong(FileTrackId(), TRACK_KEY_TRACKID);
    SetRelativeFile(help, path);
    help.SetULongLong((unsigned long long)channels, TRACK_KEY_CHANNELS);
    help.SetULongLong((unsigned long long)sampleRate, TRACK_KEY_SAMPLE_RATE);
    DescribeTimes(help);
    help.SetULongLong(format, TRACK_KEY_FORMAT);
}
