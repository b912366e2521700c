// A piece of a description whose media file is there but could not be read,
// or is damaged in places: found by the side that makes its pictures or its
// sound, carried with the next part of the movie made, and told
// (ENC_EVENT_DAMAGED) when that is written.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct DamagedPiece {
    std::string file;    // as the description names it
    std::string detail;  // FFmpeg's or the system's text of the error
};

using DamagedPieces = std::vector<DamagedPiece>;

// Moves every piece of from to the end of to.
inline void MoveDamagedPieces(DamagedPieces* from, DamagedPieces* to) {
    for (DamagedPiece& piece : *from)
        to->push_back(std::move(piece));
    from->clear();
}
