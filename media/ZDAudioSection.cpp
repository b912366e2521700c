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
    CloseWriter(writer);
}

bool ZDAudioSection::Start(uint64_t time) {
    ZDMyMutexLocker locker(lock);
    StartTimes(time);
    // A running writer keeps the file it writes.
    if (!writer)
        path = MakeTempFileName("m4a");
    return true;
}

bool ZDAudioSection::Stop(uint64_t time) {
    ZDMyMutexLocker locker(lock);
    ApplyStopRule(time);
    CloseWriter(writer);
    return true;
}

bool ZDAudioSection::Open(const char* fmtp, const char* rtpmap) {
    ZDMyMutexLocker locker(lock);
    this->fmtp = fmtp ? fmtp : "";
    this->rtpmap = rtpmap ? rtpmap : "";
    CloseWriter(writer);
    ZDStreamAudioSave* saver = ZDStreamAudioSave::Create();
    if (!saver)
        return false;
    saver->GetRtpClock().Reset();
    if (saver->Open(this->fmtp.c_str(), this->rtpmap.c_str()) != 0) {
        ZDStreamAudioSave::Release(saver);
        return false;
    }
    format = saver->GetFormat();
    channels = saver->GetChannels();
    sampleRate = saver->GetSampleRate();
    if (saver->OpenOutput("mov", path.c_str()) != 0) {
        ZDStreamAudioSave::Release(saver);
        return false;
    }
    writer = saver;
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
    const double rate = writer->GetSampleRate() ? (double)writer->GetSampleRate() : 44100.0;
    const int64_t ticks = writer->GetRtpClock().Advance(view.GetRtpTimestamp());
    writer->WritePacket(view.GetBytes() + AIRTUNES_RTP_HEADER_SIZE, (int)(view.GetLength() - AIRTUNES_RTP_HEADER_SIZE),
                        RtpClock::TicksToMicroseconds(ticks, rate));
    return 1;
}

CFMutableDictionaryRef ZDAudioSection::CopyDescription() { return MakeDescription(); }

void ZDAudioSection::Describe(ZDPlistHelp& help) {
    DescribeKind(help, TRACK_TYPE_AUDIO);
    help.SetLongLong(trackid, TRACK_KEY_TRACKID);
    SetRelativeFile(help);
    help.SetULongLong((unsigned long long)channels, TRACK_KEY_CHANNELS);
    help.SetULongLong((unsigned long long)sampleRate, TRACK_KEY_SAMPLE_RATE);
    DescribeTimes(help);
    help.SetULongLong(format, TRACK_KEY_FORMAT);
}

int ZDAudioSection::GetChannels() { return ReadLocked(channels); }

double ZDAudioSection::GetSampleRate() { return ReadLocked(sampleRate); }

uint32_t ZDAudioSection::GetFormat() { return ReadLocked(format); }

bool ZDAudioSection::HasWriter() {
    ZDMyMutexLocker locker(lock);
    return writer != nullptr;
}
