// Frame-size choices for the project's video and the movie's output name and path.

#include "engine/ZDConvertController.h"

#include "core/PathUtil.h"
#include "core/StringUtil.h"
#include "core/TextConvert.h"
#include "core/TrackKeys.h"
#include "core/ZDArray.h"
#include "core/ZDDictionary.h"
#include "core/ZDGeometry.h"
#include "core/ZDPlistHelp.h"
#include "engine/FrameSize.h"
#include "engine/ZDConvertSession.h"

#define NO_VIDEO_TEXT "not has video file"
#define NO_AUDIO_TEXT "not has audio file"
#define OUTPUT_EXTENSION "mp4"
#define DEFAULT_NAME_EXTENSION "export.mp4"

bool ZDConvertController::ListVideoSizes(ZDConvertSession* project, std::deque<std::string>& list) {
    if (!project) {
        return false;
    }
    // The dictionary is emptied first, so it holds only the sizes of this call.
    ZDDictionaryRemoveAll(FrameSizeChoices);

    FrameSizeScan scan = ScanFrameSizes(project->VideoTracks());
    ZDSize widest = scan.widest;
    ZDSize tallest = scan.tallest;
    float maxW = scan.largest.width;
    float maxH = scan.largest.height;
    list.clear();
    // With no video, the list holds only NO_VIDEO_TEXT, FrameSizeChoices stays empty and the
    // result is false.
    if (scan.count == 0) {
        list.push_back(NO_VIDEO_TEXT);
        return false;
    }

    struct Choice {
        const char* format;
        ZDSize size;
    };
    // Rows are fixed by position: the loop below treats index 3 as the 720p row and index 4 as the
    // 1080p row.
    const Choice choices[] = {
        {"Video frame size: %dx%d (access horizontal pixels)", widest},
        {"Video frame size: %dx%d (access vertical pixels)", tallest},
        {"Video frame size: %dx%d (access original pixels)", MakeFrameSize(maxW, maxH)},
        {"Video frame size: %dx%d (normal 720p pixels)", FitFrameSize720p(widest.width, widest.height, maxH)},
        {"Video frame size: %dx%d (normal 1080p pixels)", FitFrameSize1080p(widest.width, widest.height, maxH)},
    };
    ZDPlistHelp dictionary;
    dictionary.Attach(FrameSizeChoices, 0);
    for (int row = 0; row < 5; row++) {
        const Choice& choice = choices[row];
        std::string text = FormatString(choice.format, (int)choice.size.width, (int)choice.size.height);
        // The key is the size as a string and the value the display text; two rows with the same
        // size share one key, the later text replacing the earlier.
        dictionary.SetString(ZDStdStringFromSize(choice.size).c_str(), text.c_str());
        // The 720p row moves to the front of the list only when the widest frame is lower than the
        // 720p box; otherwise it keeps its place.
        if (row == 3 && widest.height < FRAME_BOX_720P_HEIGHT) {
            list.push_front(text);
        } else if (row == 4) {
            // The 1080p row is listed only when the widest frame exceeds the 720p box in both
            // width and height, though its size is stored in the dictionary either way.
            if (widest.width > FRAME_BOX_720P_WIDTH && widest.height > FRAME_BOX_720P_HEIGHT) {
                list.push_back(text);
            }
        } else {
            list.push_back(text);
        }
    }
    return true;
}

ZDSize ZDConvertController::FrameSizeOfChoice(const std::string& choice) const {
    ZDPlistHelp choices;
    choices.Attach(FrameSizeChoices, 0);
    // The choice string is the lookup key, and the stored string is parsed back into a size.
    return ZDSizeFromStdString(choices.GetString(choice.c_str()));
}

std::string ZDConvertController::DefaultOutputName() {
    if (!session) {
        return std::string();
    }
    // The project folder's last component loses its extension and gains DEFAULT_NAME_EXTENSION; no
    // session gives an empty name.
    return PathAppendExtension(PathDeleteExtension(PathLastComponent(session->ProjectFolder())),
                               DEFAULT_NAME_EXTENSION);
}

std::string ZDConvertController::MakeOutputPath(std::string& folder, std::string& name) {
    if (!session) {
        return std::string();
    }
    if (folder.empty()) {
        // folder and name are in-out: an empty folder becomes the parent of the project folder,
        // and the caller sees the filled-in values.
        folder = PathDeleteLastComponent(session->ProjectFolder());
    }
    if (name.empty()) {
        name = DefaultOutputName();
    }
    // The checks work on wide characters, so a multibyte character of the code page is never
    // mistaken for a dot.
    std::wstring wide = AnsiToWide(name.c_str());
    if (!wide.empty() && wide[0] == L'.') {
        // A leading dot becomes an underscore, e.g. ".clip" becomes "_clip".
        wide[0] = L'_';
        name = WideToAnsi(wide.c_str());
    }
    if (!wide.empty() && wide.back() == L'.') {
        // A trailing dot gets the bare extension appended, e.g. "clip." becomes "clip.mp4".
        name += OUTPUT_EXTENSION;
    }
    std::string extension = PathExtension(name);
    // The comparison ignores case, so "clip.MP4" is kept as it is, while "clip.mov" gets the mp4
    // extension added after its own.
    if (extension.empty() || !StringEqualsNoCase(extension, OUTPUT_EXTENSION)) {
        name = PathAppendExtension(name, OUTPUT_EXTENSION);
    }
    return PathAppendComponent(folder, name);
}

bool ZDConvertController::DescribeAudio(ZDConvertSession* project, std::string& text) {
    // The text is set before any check, so every return leaves it filled: no project returns
    // false, and a project without audio returns true with NO_AUDIO_TEXT.
    text = NO_AUDIO_TEXT;
    if (!project) {
        return false;
    }
    // Only the first audio track is described.
    CFTypeRef track = ZDArrayGetFirstObject(project->AudioTracks());
    if (!track) {
        return true;
    }
    ZDPlistHelp help;
    help.Attach(track, 0);
    const char* format;
    // The format is cut to 32 bits before matching; any code not listed reads "none".
    switch ((uint32_t)help.GetULongLong(TRACK_KEY_FORMAT)) {
    case AUDIO_FORMAT_LPCM: format = "pcm"; break;
    case AUDIO_FORMAT_ALAC: format = "alac"; break;
    case AUDIO_FORMAT_AAC: format = "aac"; break;
    case AUDIO_FORMAT_AAC_ELD: format = "aace"; break;
    default: format = "none"; break;
    }
    text = FormatString("Audio format=\"%s\"sample_rate=\"%llu\"channels=\"%llu\"", format,
                        (unsigned long long)help.GetULongLong(TRACK_KEY_SAMPLE_RATE),
                        (unsigned long long)help.GetULongLong(TRACK_KEY_CHANNELS));
    return true;
}
