/*
 * Makes a GDI bitmap from the first decoded frame of a media file, and for previews turns it by a
 * quarter turn when the track's playpage asks for that. The grabber's BGRA pixels are freed once
 * the bitmap is made. Turning loads the bitmap into a CBitmapEx, rotates it with bicubic
 * resampling and makes a new bitmap from the result.
 */
#include "engine/PreviewBitmap.h"

#include <memory>
#include <new>

#include "bitmapex/CBitmapEx.h"
#include "engine/BitmapHelpers.h"
#include "engine/PictureGrabber.h"
#include "winui/ScopedGdi.h"

namespace {

HBITMAP BitmapFromGrabber(PictureGrabber& grabber) {
    HBITMAP bitmap = CreateBitmapFromBits(grabber.Width(), grabber.Height(), 32, grabber.Picture(nullptr));
    grabber.Release();
    return bitmap;
}

}  // namespace

HBITMAP GrabFrameBitmap(const char* path) {
    if (!path)
        return nullptr;
    PictureGrabber grabber;
    if (grabber.Grab(path) < 0)
        return nullptr;
    return BitmapFromGrabber(grabber);
}

HBITMAP GrabFrameBitmapUtf8(const char* path) {
    if (!path)
        return nullptr;
    PictureGrabber grabber;
    if (grabber.GrabUtf8(path) < 0)
        return nullptr;
    return BitmapFromGrabber(grabber);
}

HBITMAP PreviewFileBitmap(const char* path, int playpage) {
    // Declared before the kit picture: deleted after it.
    ScopedGdiObject<HBITMAP> grabbed(GrabFrameBitmapUtf8(path));
    // An upright picture, or no picture, is handed over as it is, so grabbed no longer deletes it.
    if (!grabbed || (playpage != PLAYPAGE_TURN_90 && playpage != PLAYPAGE_TURN_270))
        return grabbed.Release();
    // Turned the same way as the movie's transpose filter turns the section.
    HBITMAP turned = nullptr;
    std::unique_ptr<CBitmapEx> picture(new (std::nothrow) CBitmapEx);
    if (picture && picture->Load(grabbed.Get())) {
        picture->SetResampleMode(CBitmapEx::RM_BICUBIC);
        if (picture->Rotate(playpage == PLAYPAGE_TURN_90 ? 90 : 270, 0))
            turned = BitmapExToHBitmap(picture.get());
    }
    // If any turning step fails, the result is nullptr; otherwise grabbed deletes the unturned
    // bitmap when it goes out of scope.
    return turned;
}
