// The project format: the property list in a project folder, the keys and
// values of its track dictionaries ("tracks" of Info.plist), which the
// recording side writes and the engine reads, and the keys of the engine's
// export settings.
#pragma once

#include <stdint.h>

// The property list in a project folder.
#define INFO_PLIST_NAME "Info.plist"

// Root dictionary of Info.plist.
#define TRACKS_KEY "tracks"

// Track dictionary.
#define TRACK_KEY_TYPE "type"                // "audio", "video" or "microphone"
#define TRACK_KEY_CLASS "class"              // "Mirroring"; read by nothing
#define TRACK_KEY_FILE "file"                // relative to the project folder, '/' separated; "%@": no file
#define TRACK_KEY_TRACKID "trackid"          // order within one kind, compared as unsigned 32-bit
#define TRACK_KEY_START "start"              // microseconds on the recorder's clock
#define TRACK_KEY_END "end"                  // microseconds on the recorder's clock
#define TRACK_KEY_WIDTH "width"              // float pixels
#define TRACK_KEY_HEIGHT "height"            // float pixels
#define TRACK_KEY_FPS "fps"                  // 30
#define TRACK_KEY_PLAYPAGE "playpage"        // 0 as recorded, 1 and 2 turned a quarter turn
#define TRACK_KEY_SAMPLE_RATE "sample_rate"  // Hz
#define TRACK_KEY_CHANNELS "channels"
#define TRACK_KEY_FORMAT "format"  // AUDIO_FORMAT_* (also in the root dictionary)
#define TRACK_KEY_OFFSET "offset"  // clipped copies only: start inside the media file, microseconds
#define TRACK_KEY_TOTAL "total"    // clipped copies only: length to play, microseconds

#define TRACK_TYPE_AUDIO "audio"
#define TRACK_TYPE_VIDEO "video"
#define TRACK_TYPE_MICROPHONE "microphone"
#define TRACK_CLASS_MIRRORING "Mirroring"
#define TRACK_FILE_NONE "%@"

// ExportSettings of ZDConvertSession.
#define EXPORT_KEY_WIDTH "width"              // float, set by the window
#define EXPORT_KEY_HEIGHT "height"            // float, set by the window
#define EXPORT_KEY_MICROPHONE "microphone"    // int 0 or 1, set by the window
#define EXPORT_KEY_FORMAT "format"            // written with each audio group
#define EXPORT_KEY_CHANNELS "channels"        // written with each audio group
#define EXPORT_KEY_SAMPLE_RATE "sample_rate"  // written with each audio group

// Audio coding FourCCs, packed big-endian into 32 bits.
#define AUDIO_FOURCC(a, b, c, d) (((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d))
#define AUDIO_FORMAT_LPCM AUDIO_FOURCC('l', 'p', 'c', 'm')
#define AUDIO_FORMAT_ALAC AUDIO_FOURCC('a', 'l', 'a', 'c')
#define AUDIO_FORMAT_AAC AUDIO_FOURCC('a', 'a', 'c', ' ')
#define AUDIO_FORMAT_AAC_ELD AUDIO_FOURCC('a', 'a', 'c', 'e')
