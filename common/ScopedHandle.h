// Owning holder of one kernel handle (a file, an event): closes it with
// CloseHandle when the holder goes out of scope. NULL and INVALID_HANDLE_VALUE
// (what CreateFile gives on failure) both mean "no handle" and are held as
// NULL. Moved, never copied; Release hands the handle on to a new owner.
#pragma once

#include <windows.h>

#include <utility>

class ScopedHandle {
public:
    ScopedHandle() = default;
    // Adopts an owned handle; NULL and INVALID_HANDLE_VALUE are allowed.
    explicit ScopedHandle(HANDLE owned) : handle(Adoptable(owned)) {}
    ~ScopedHandle() { Reset(); }

    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : handle(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    // The held handle, or NULL.
    HANDLE Get() const { return handle; }
    explicit operator bool() const { return handle != nullptr; }

    // Hands the handle to the caller, who then closes it; NULL when none is held.
    HANDLE Release() { return std::exchange(handle, nullptr); }
    // Closes the held handle (when one is) and adopts another.
    void Reset(HANDLE owned = nullptr) {
        HANDLE old = std::exchange(handle, Adoptable(owned));
        if (old)
            CloseHandle(old);
    }
    // Closes the held handle now, with CloseHandle's answer (a file whose close
    // fails may not have been written in full); true when none is held.
    bool Close() {
        HANDLE old = Release();
        return !old || CloseHandle(old);
    }

private:
    static HANDLE Adoptable(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }

    HANDLE handle = nullptr;
};
