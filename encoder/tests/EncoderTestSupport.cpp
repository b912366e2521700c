/*
 * Test helpers that build encoder input and drive a single encoder run. MulsrcText renders video
 * and audio track lists as qzmulsrc XML, formatting each track's times with TimeText.
 * EngineOptions builds an option list through converteroptions. RunEncoder initialises, creates,
 * configures, runs and destroys an encoder, passing events to an optional EventLog that records
 * each event's type, calling thread and decoded payload.
 */
#include "EncoderTestSupport.h"

#include <stdio.h>

namespace enctest {

std::string SilentFillPath() { return std::string(LUMO_BIN_DIR) + "\\testvideo\\silent.mp2"; }
std::string BlackFillPath() { return std::string(LUMO_BIN_DIR) + "\\testvideo\\test.avi"; }

std::string TimeText(int64_t us) {
    // Zero gives "0" rather than "00:00:00.000".
    if (us == 0)
        return "0";
    // Example: 3723004000 us is 3723004 ms, which formats as "01:02:03.004". Hours wrap modulo 24.
    uint64_t ms = uint64_t(us) / 1000;
    char buf[32];
    snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", int(ms / 3600000 % 24), int(ms / 60000 % 60), int(ms / 1000 % 60),
             int(ms % 1000));
    return buf;
}

std::string MulsrcText(int width, int height, const std::vector<TrackLine>& video, int sampleRate, int channels,
                       const std::vector<TrackLine>& audio) {
    auto track = [](const TrackLine& t) {
        // The end attribute is filled from lengthUs, not from startUs plus the length.
        std::string line = "\t\t<qztrack file=\"" + t.file + "\" start=\"" + TimeText(t.startUs) + "\" end=\"" +
                           TimeText(t.lengthUs) + "\" ";
        if (!t.vf.empty())
            line += "vf=\"" + t.vf + "\" ";
        return line + "/>\r\n";
    };
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<qzmulsrc>\r\n";
    // A group is written only when its list is non-empty, so an audio-only or video-only source
    // has just one group. Video fps is fixed at 30.
    if (!video.empty()) {
        text += "\t<qzgroup type=\"video\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                "\" fps=\"30\" >\r\n";
        for (const TrackLine& t : video)
            text += track(t);
        text += "\t</qzgroup>\r\n";
    }
    if (!audio.empty()) {
        text += "\t<qzgroup type=\"audio\" sample_rate=\"" + std::to_string(sampleRate) + "\" channels=\"" +
                std::to_string(channels) + "\" >\r\n";
        for (const TrackLine& t : audio)
            text += track(t);
        text += "\t</qzgroup>\r\n";
    }
    return text + "</qzmulsrc>\r\n";
}

int EventLog::OnEvent(int type, void* data) {
    types.push_back(type);
    threads.push_back(GetCurrentThreadId());
    if (type == ENC_EVENT_PROGRESS && data)
        progress.push_back(*static_cast<EncoderProgressInfo*>(data));
    if (type == ENC_EVENT_FAILED && data) {
        const EncoderFailureInfo* f = static_cast<EncoderFailureInfo*>(data);
        // A null step, file or detail pointer is stored as an empty string, because constructing a
        // std::string from a null pointer is undefined.
        failures.emplace_back(f->step ? f->step : "", f->code);
    }
    if (type == ENC_EVENT_DAMAGED && data) {
        const EncoderDamageInfo* d = static_cast<EncoderDamageInfo*>(data);
        damaged.emplace_back(d->file ? d->file : "", d->detail ? d->detail : "");
    }
    if (type == ENC_EVENT_VIDEO_PICTURE && data) {
        const EncoderVideoPicture* p = static_cast<EncoderVideoPicture*>(data);
        Picture pic;
        pic.width = p->width;
        pic.height = p->height;
        pic.length = p->length;
        // The centre pixel is sampled only when the buffer holds at least 4 bytes per pixel.
        // Example: width 4, height 2 reads offset (1*4+2)*4 = 24. Otherwise centre keeps its
        // default value.
        if (p->pixels && p->length >= uint32_t(p->width) * p->height * 4) {
            const uint8_t* px = p->pixels + (size_t(p->height / 2) * p->width + p->width / 2) * 4;
            pic.centre = {px[0], px[1], px[2]};
        }
        pictures.push_back(pic);
    }
    // Every event gets 0 back.
    return 0;
}

bool EventLog::Has(int type) const {
    for (int t : types)
        if (t == type)
            return true;
    return false;
}

OptionList EngineOptions(const std::string& description, const std::string& output, int width, int height,
                         int channels) {
    return converteroptions::ConverterOptions({description, "", true, channels, width, height, output});
}

int RunEncoder(const OptionList& options, EventLog* log) {
    qzenc2_init();
    IQZEnc2* enc = Create_IQZEnc2();
    if (log)
        enc->SetCallback(log);
    enc->Open();
    // Options are applied in list order, after Open and before Run.
    for (const auto& [key, value] : options)
        enc->SetOption(key.c_str(), value.c_str());
    // Run's result is kept so the encoder can be closed and destroyed before returning.
    int result = enc->Run();
    enc->Close();
    Destroy_IQZEnc2(enc);
    return result;
}

}  // namespace enctest
