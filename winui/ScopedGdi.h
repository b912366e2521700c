// Holders of GDI objects and device contexts, each giving back what it holds
// when it goes out of scope:
//   ScopedGdiObject<T>  a brush, bitmap or font it owns     DeleteObject
//   ScopedWindowDc      a window's DC from GetDC            ReleaseDC
//   ScopedPaint         a paint cycle from BeginPaint       EndPaint
//   ScopedSelectObject  an object selected into a DC        selects the old one back
// Where the order of the calls matters, the holders are declared in the order
// the objects are made: they end in the opposite one, so an object is selected
// out before it is deleted, and a window DC is released before painting ends.
#pragma once

#include <windows.h>

#include <utility>

// Owns one GDI object (HBRUSH, HBITMAP, HFONT...) and deletes it with
// DeleteObject. Moved, never copied; Release hands the object on to a new owner.
template <class T>
class ScopedGdiObject {
public:
    ScopedGdiObject() = default;
    // Adopts an owned object; nullptr is allowed.
    explicit ScopedGdiObject(T owned) : object(owned) {}
    ~ScopedGdiObject() { Reset(); }

    ScopedGdiObject(const ScopedGdiObject&) = delete;
    ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
    ScopedGdiObject(ScopedGdiObject&& other) noexcept : object(other.Release()) {}
    ScopedGdiObject& operator=(ScopedGdiObject&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    // The held object, or nullptr.
    T Get() const { return object; }
    explicit operator bool() const { return object != nullptr; }

    // Hands the object to the caller, who then deletes it; nullptr when none is held.
    T Release() { return std::exchange(object, (T) nullptr); }
    // Deletes the held object (when one is) and adopts another.
    void Reset(T owned = nullptr) {
        T old = std::exchange(object, owned);
        if (old)
            DeleteObject(old);
    }

private:
    T object = nullptr;
};

// The device context of a window (GetDC), released with ReleaseDC.
class ScopedWindowDc {
public:
    explicit ScopedWindowDc(HWND owner) : window(owner), dc(GetDC(owner)) {}
    ~ScopedWindowDc() {
        if (dc)
            ReleaseDC(window, dc);
    }
    ScopedWindowDc(const ScopedWindowDc&) = delete;
    ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;

    // The DC, or nullptr when GetDC failed.
    HDC Get() const { return dc; }

private:
    HWND window;
    HDC dc;
};

// One paint cycle of a window: BeginPaint when made, EndPaint at its end.
class ScopedPaint {
public:
    explicit ScopedPaint(HWND owner) : window(owner), dc(BeginPaint(owner, &paint)) {}
    ~ScopedPaint() { EndPaint(window, &paint); }
    ScopedPaint(const ScopedPaint&) = delete;
    ScopedPaint& operator=(const ScopedPaint&) = delete;

    // The paint DC (nullptr when BeginPaint failed).
    HDC Dc() const { return dc; }

private:
    HWND window;
    PAINTSTRUCT paint = {};
    HDC dc;
};

// Selects a brush, pen, font or bitmap into a DC (not a region, which
// SelectObject copies) and the one it replaced back at the end. The object
// must outlive the guard: declare the guard after the object's holder.
class ScopedSelectObject {
public:
    ScopedSelectObject(HDC target, HGDIOBJ object) : dc(target), old(SelectObject(target, object)) {}
    ~ScopedSelectObject() {
        if (old)
            SelectObject(dc, old);
    }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

private:
    HDC dc;
    HGDIOBJ old;
};
