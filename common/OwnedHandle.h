// Owning holder of one kernel handle (a file, an event) of the encoder
// library's own: closes it with CloseHandle when the holder goes out of
// scope. NULL and INVALID_HANDLE_VALUE (what CreateFile gives on failure)
// both mean "no handle" and are held as NULL.
#pragma once

#include <windows.h>

#include <utility>

class OwnedHandle {
public:
    OwnedHandle() = default;
    // Adopts an owned handle; NULL and INVALID_HANDLE_VALUE are allowed.
    explicit OwnedHandle(HANDLE owned) : handle_(Adoptable(owned)) {}
    ~OwnedHandle() { Reset(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    // The held handle, or NULL.
    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Closes the held handle (when one is) and adopts another.
    void Reset(HANDLE owned = nullptr) {
        HANDLE old = std::exchange(handle_, Adoptable(owned));
        if (old)
            CloseHandle(old);
    }

private:
    static HANDLE Adoptable(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }

    HANDLE handle_ = nullptr;
};
