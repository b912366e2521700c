/*
 * Implements CBitmapEx as a calloc'd buffer of 0x00RRGGBB pixels, rows top first with no padding,
 * held in m_pixels and swapped in through Adopt, which frees the buffer it replaces. Rotate sends
 * multiples of 90 degrees to an exact index remap and other angles to an inverse mapping through
 * Sample; Scale2 samples each destination pixel centre the same way. Each transform builds its
 * whole output before adopting it, so a failed allocation returns false with the old picture
 * intact.
 */
#include "bitmapex/CBitmapEx.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using Pixel = CBitmapEx::Pixel;

// Largest side we accept: keeps every index and byte count far inside 64 bits
// and every GDI call inside its int parameters.
constexpr long kMaxSide = 1 << 15;

constexpr double kPi = 3.14159265358979323846;

Pixel *AllocPixels(long width, long height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    // calloc zeroes the buffer, which is why Create gives a black picture; the side checks cap the
    // count at 2^30 pixels.
    return static_cast<Pixel *>(calloc(size_t(width) * size_t(height), sizeof(Pixel)));
}

// One header serves GetDIBits and SetDIBitsToDevice: 32-bit BI_RGB rows are whole DWORDs, so the
// DIB layout matches the padless buffer.
BITMAPINFO TopDownInfo(long width, long height) {
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;  // top row first
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return bmi;
}

// A memory DC of the screen's kind (CreateCompatibleDC), deleted with DeleteDC.
class MemoryDc {
public:
    MemoryDc() : m_dc(CreateCompatibleDC(nullptr)) {}
    ~MemoryDc() {
        if (m_dc)
            DeleteDC(m_dc);
    }
    MemoryDc(const MemoryDc &) = delete;
    MemoryDc &operator=(const MemoryDc &) = delete;

    // The DC, or nullptr when none could be made.
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

inline int Channel(Pixel p, int shift) { return int((p >> shift) & 0xff); }

// Adding 0.5 before truncation rounds to nearest, so 63.75 becomes 64; the clamp catches bicubic
// sums pushed below 0 or above 255.
inline Pixel PackRounded(double r, double g, double b) {
    auto clampByte = [](double v) -> Pixel {
        if (v <= 0.0)
            return 0;
        if (v >= 255.0)
            return 255;
        return Pixel(v + 0.5);
    };
    return (clampByte(r) << 16) | (clampByte(g) << 8) | clampByte(b);
}

// Repeats the edge pixel for taps outside: with n = 6, -1 gives 0 and 6 gives 5; n must be
// positive.
inline long ClampIndex(long i, long n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// Catmull-Rom weights for a sample at fraction t between taps 1 and 2.
void CubicWeights(double t, double w[4]) {
    // The weights sum to 1 for every t and are {0, 1, 0, 0} at t = 0, so a sample on a pixel
    // centre returns that pixel; w[0] and w[3] are never positive.
    const double t2 = t * t, t3 = t2 * t;
    w[0] = -0.5 * t3 + t2 - 0.5 * t;
    w[1] = 1.5 * t3 - 2.5 * t2 + 1.0;
    w[2] = -1.5 * t3 + 2.0 * t2 + 0.5 * t;
    w[3] = 0.5 * t3 - 0.5 * t2;
}

// One sample of the source at pixel-centre coordinates (u, v): pixel i covers
// [i - 0.5, i + 0.5). Coordinates past the edges repeat the edge pixels.
Pixel Sample(const Pixel *src, long w, long h, double u, double v, int mode) {
    if (mode == CBitmapEx::RM_NEAREST) {
        // floor(u + 0.5) picks the nearest centre, halves going up: u = 1.5 takes pixel 2.
        const long x = ClampIndex(long(std::floor(u + 0.5)), w);
        const long y = ClampIndex(long(std::floor(v + 0.5)), h);
        return src[size_t(y) * size_t(w) + size_t(x)];
    }
    // u = -0.25 gives x0 = -1 and tx = 0.75; clamping then makes both bilinear taps pixel 0, the
    // edge value.
    const double fu = std::floor(u), fv = std::floor(v);
    const long x0 = long(fu), y0 = long(fv);
    const double tx = u - fu, ty = v - fv;
    if (mode == CBitmapEx::RM_BICUBIC) {
        double wx[4], wy[4];
        CubicWeights(tx, wx);
        CubicWeights(ty, wy);
        double r = 0, g = 0, b = 0;
        for (int j = 0; j < 4; j++) {
            const Pixel *row = src + size_t(ClampIndex(y0 - 1 + j, h)) * size_t(w);
            for (int i = 0; i < 4; i++) {
                const Pixel p = row[ClampIndex(x0 - 1 + i, w)];
                const double k = wx[i] * wy[j];
                r += k * Channel(p, 16);
                g += k * Channel(p, 8);
                b += k * Channel(p, 0);
            }
        }
        return PackRounded(r, g, b);
    }
    const Pixel *r0 = src + size_t(ClampIndex(y0, h)) * size_t(w);
    const Pixel *r1 = src + size_t(ClampIndex(y0 + 1, h)) * size_t(w);
    const long xa = ClampIndex(x0, w), xb = ClampIndex(x0 + 1, w);
    const Pixel p00 = r0[xa], p01 = r0[xb], p10 = r1[xa], p11 = r1[xb];
    auto mix = [&](int shift) {
        const double top = Channel(p00, shift) + (Channel(p01, shift) - Channel(p00, shift)) * tx;
        const double bottom = Channel(p10, shift) + (Channel(p11, shift) - Channel(p10, shift)) * tx;
        return top + (bottom - top) * ty;
    };
    return PackRounded(mix(16), mix(8), mix(0));
}

}  // namespace

CBitmapEx::CBitmapEx() = default;

CBitmapEx::~CBitmapEx() { Clear(); }

void CBitmapEx::Clear() {
    free(m_pixels);
    m_pixels = nullptr;
    m_width = 0;
    m_height = 0;
}

void CBitmapEx::Adopt(Pixel *pixels, long width, long height) {
    free(m_pixels);
    m_pixels = pixels;
    m_width = width;
    m_height = height;
}

bool CBitmapEx::Create(long width, long height) {
    Pixel *pixels = AllocPixels(width, height);
    if (!pixels)
        return false;
    Adopt(pixels, width, height);
    return true;
}

bool CBitmapEx::Load(HBITMAP bitmap) {
    // Clearing first means every failing path below leaves an empty picture.
    Clear();
    BITMAP bm = {};
    if (!bitmap || GetObjectW(bitmap, sizeof(bm), &bm) != sizeof(bm))
        return false;
    // labs also accepts a negative bmHeight; the header's negative height returns rows top first
    // either way.
    const long width = bm.bmWidth, height = std::labs(bm.bmHeight);
    Pixel *pixels = AllocPixels(width, height);
    if (!pixels)
        return false;
    BITMAPINFO bmi = TopDownInfo(width, height);
    int lines = 0;
    {
        MemoryDc dc;  // deleted as soon as the rows are read
        if (dc.Get())
            lines = GetDIBits(dc.Get(), bitmap, 0, UINT(height), pixels, &bmi, DIB_RGB_COLORS);
    }
    // GetDIBits returns the rows copied; any shortfall, including 0 when no DC was made, frees the
    // new buffer and fails.
    if (lines != height) {
        free(pixels);
        return false;
    }
    const size_t count = size_t(width) * size_t(height);
    // Clears the top byte, alpha in blue, green, red, alpha order, keeping the 0x00RRGGBB form.
    for (size_t i = 0; i < count; i++)
        pixels[i] &= 0x00ffffff;
    Adopt(pixels, width, height);
    return true;
}

void CBitmapEx::SetResampleMode(int mode) {
    if (mode >= RM_NEAREST && mode <= RM_BICUBIC)
        m_resampleMode = mode;
}

CBitmapEx::Pixel CBitmapEx::GetPixel(long x, long y) const {
    if (!m_pixels || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
}

void CBitmapEx::SetPixel(long x, long y, Pixel pixel) {
    if (!m_pixels || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_pixels[size_t(y) * size_t(m_width) + size_t(x)] = pixel;
}

bool CBitmapEx::Rotate(long degrees, COLORREF fill) {
    if (!m_pixels)
        return false;
    // Normalises into [0, 360) even for negative input: -90 becomes 270 and 450 becomes 90, so
    // quarter turns stay exact.
    const long d = ((degrees % 360) + 360) % 360;
    if (d % 90 == 0)
        return RotateQuarter(int(d / 90));
    return RotateFree(double(d), PixelFromColorRef(fill));
}

// Quarter turns counter-clockwise, pixel for pixel.
bool CBitmapEx::RotateQuarter(int quarters) {
    if (quarters == 0)
        return true;
    const long w = m_width, h = m_height;
    const long nw = quarters == 2 ? w : h, nh = quarters == 2 ? h : w;
    Pixel *dst = AllocPixels(nw, nh);
    if (!dst)
        return false;
    for (long y = 0; y < nh; y++) {
        Pixel *out = dst + size_t(y) * size_t(nw);
        for (long x = 0; x < nw; x++) {
            long sx, sy;
            if (quarters == 1) {  // the old right column becomes the top row
                sx = w - 1 - y;
                sy = x;
            } else if (quarters == 2) {
                sx = w - 1 - x;
                sy = h - 1 - y;
            } else {  // the old left column becomes the top row, reversed
                sx = y;
                sy = h - 1 - x;
            }
            out[x] = m_pixels[size_t(sy) * size_t(w) + size_t(sx)];
        }
    }
    Adopt(dst, nw, nh);
    return true;
}

bool CBitmapEx::RotateFree(double degrees, Pixel fill) {
    const double a = degrees * kPi / 180.0;
    // For 100 x 100 at 45 degrees c = s ≈ 0.7071, so both new sides come out as ceil(141.42) =
    // 142.
    const double c = std::cos(a), s = std::sin(a);
    const long w = m_width, h = m_height;
    // Bounding box of the turned picture; the small slack keeps exact sizes from
    // growing by a pixel through rounding noise.
    const long nw = long(std::ceil(std::fabs(w * c) + std::fabs(h * s) - 1e-6));
    const long nh = long(std::ceil(std::fabs(w * s) + std::fabs(h * c) - 1e-6));
    Pixel *dst = AllocPixels(nw, nh);
    if (!dst)
        return false;
    // Each destination centre's offset from ncx, ncy is turned back about cx, cy; the final 0.5
    // gives Sample's pixel-centre coordinates.
    const double cx = w / 2.0, cy = h / 2.0, ncx = nw / 2.0, ncy = nh / 2.0;
    for (long y = 0; y < nh; y++) {
        Pixel *out = dst + size_t(y) * size_t(nw);
        const double dy = y + 0.5 - ncy;
        for (long x = 0; x < nw; x++) {
            const double dx = x + 0.5 - ncx;
            // Inverse of a counter-clockwise turn on a y-down screen.
            const double u = dx * c - dy * s + cx - 0.5;
            const double v = dx * s + dy * c + cy - 0.5;
            // Source pixels span [-0.5, w - 0.5), so points past it are corners the old picture
            // never reached and take the fill.
            if (u < -0.5 || v < -0.5 || u > w - 0.5 || v > h - 0.5)
                out[x] = fill;
            else
                out[x] = Sample(m_pixels, w, h, u, v, m_resampleMode);
        }
    }
    Adopt(dst, nw, nh);
    return true;
}

bool CBitmapEx::Scale2(long newWidth, long newHeight) {
    if (!m_pixels)
        return false;
    if (newWidth == m_width && newHeight == m_height)
        return true;
    Pixel *dst = AllocPixels(newWidth, newHeight);
    if (!dst)
        return false;
    // Doubling 256 to 512 gives 0.5, so destination x = 0 samples u = -0.25, which clamps to the
    // edge.
    const double sx = double(m_width) / double(newWidth);
    const double sy = double(m_height) / double(newHeight);
    for (long y = 0; y < newHeight; y++) {
        Pixel *out = dst + size_t(y) * size_t(newWidth);
        const double v = (y + 0.5) * sy - 0.5;
        for (long x = 0; x < newWidth; x++)
            out[x] = Sample(m_pixels, m_width, m_height, (x + 0.5) * sx - 0.5, v, m_resampleMode);
    }
    Adopt(dst, newWidth, newHeight);
    return true;
}

bool CBitmapEx::Draw(HDC dc, long x, long y) const {
    if (!m_pixels || !dc)
        return false;
    BITMAPINFO bmi = TopDownInfo(m_width, m_height);
    // SetDIBitsToDevice returns the rows drawn; 0 means failure.
    return SetDIBitsToDevice(dc, int(x), int(y), DWORD(m_width), DWORD(m_height), 0, 0, 0, UINT(m_height), m_pixels,
                             &bmi, DIB_RGB_COLORS) != 0;
}

HBITMAP CBitmapEx::CreateBitmapHandle() const {
    if (!m_pixels)
        return nullptr;
    // Rows of 4-byte pixels already meet CreateBitmap's word alignment, so the buffer passes as
    // is; the caller deletes the handle.
    return CreateBitmap(int(m_width), int(m_height), 1, 32, m_pixels);
}
