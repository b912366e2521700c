// The smallest picture sizes, where the scaler's vector code stores past the
// end of a picture of packed rows (past its rows and its last one): squares
// below 48x48 and the thinnest pictures, and a few it does not overrun.
// Header only.
#pragma once

#include <string>
#include <vector>

namespace smallpictures {

struct PictureSize {
    int width, height;
    // "8x8"
    std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
    // "8x8.mov"
    std::wstring MovieName() const {
        const std::string name = Name() + ".mov";
        return std::wstring(name.begin(), name.end());
    }
};

inline const std::vector<PictureSize>& Sizes() {
    static const std::vector<PictureSize> sizes = {{8, 8}, {12, 12}, {24, 24}, {40, 40}, {2, 720},
                                                   {2, 2}, {4, 4},   {6, 6},   {1280, 2}};
    return sizes;
}

}  // namespace smallpictures
