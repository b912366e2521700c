// Pieces for the timeline and description writer tests: a track dictionary of
// either kind from start to end, with every key its track line needs.
#pragma once

#include <stdint.h>

#include <CoreFoundation/CoreFoundation.h>

#include "core/TrackKeys.h"
#include "core/ZDDictionary.h"
#include "core/ZDPlistHelp.h"

const uint64_t S = 1000000;

struct Piece {
    uint64_t start;
    uint64_t end;
};

// A new audio piece (48 kHz, one channel) or video piece (640 x 480, 30 fps)
// without a media file.
inline CFMutableDictionaryRef MakePiece(bool audio, Piece p) {
    CFMutableDictionaryRef piece = ZDDictionaryCreateMutable();
    ZDPlistHelp help;
    help.Attach(piece, 0);
    help.SetString(audio ? "audio" : "video", TRACK_KEY_TYPE);
    help.SetString("%@", TRACK_KEY_FILE);
    help.SetLongLong(1, TRACK_KEY_TRACKID);
    help.SetULongLong(p.start, TRACK_KEY_START);
    help.SetULongLong(p.end, TRACK_KEY_END);
    if (audio) {
        help.SetULongLong(48000, TRACK_KEY_SAMPLE_RATE);
        help.SetULongLong(1, TRACK_KEY_CHANNELS);
    } else {
        help.SetFloat(640, TRACK_KEY_WIDTH);
        help.SetFloat(480, TRACK_KEY_HEIGHT);
        help.SetULongLong(30, TRACK_KEY_FPS);
    }
    return piece;
}
