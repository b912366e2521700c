// ZDConvertSession's preview picture: the first frame of one video track.
#include "engine/ZDConvertSession.h"

#include "core/FileUtil.h"
#include "core/TrackKeys.h"
#include "core/ZDArray.h"
#include "core/ZDPlistHelp.h"
#include "engine/PreviewBitmap.h"

HBITMAP ZDConvertSession::PreviewBitmap(CFIndex index) {
    if (!videoTracks || ZDArrayGetCount(videoTracks) == 0)
        return nullptr;
    CFTypeRef track = ArrayItemAt(videoTracks, index);
    if (!track || CFGetTypeID(track) != CFDictionaryGetTypeID())
        return nullptr;
    // The track's media file, else the black fill video.
    const std::string path = SectionFilePath((CFDictionaryRef)track);
    if (!FileExists(path.c_str()))
        return nullptr;
    ZDPlistHelp help;
    help.Attach(track, 0);
    const int playpage = help.GetInt(TRACK_KEY_PLAYPAGE);
    // The path stays UTF-8 to the decoder, so names outside the system code page work.
    return PreviewFileBitmap(path.c_str(), playpage);
}
