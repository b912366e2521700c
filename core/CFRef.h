// Owning holder for one CF object: releases it with CFRelease when the holder
// goes out of scope. Create/Copy results are adopted as they are; Get results
// (borrowed) are retained first with CFRef<T>::Retain.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <utility>

template <class T>
class CFRef {
public:
    CFRef() = default;
    // Adopts an owned reference (a Create or Copy result); nullptr is allowed.
    explicit CFRef(T owned) : ref(owned) {}
    ~CFRef() { reset(); }

    CFRef(const CFRef&) = delete;
    CFRef& operator=(const CFRef&) = delete;
    CFRef(CFRef&& other) noexcept : ref(other.release()) {}
    CFRef& operator=(CFRef&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    // Takes a new reference to a borrowed object.
    static CFRef Retain(T borrowed) {
        if (borrowed)
            CFRetain(borrowed);
        return CFRef(borrowed);
    }

    T get() const { return ref; }
    operator T() const { return ref; }
    explicit operator bool() const { return ref != nullptr; }

    // Hands the reference to the caller, who then owns it.
    T release() { return std::exchange(ref, (T) nullptr); }
    void reset(T owned = nullptr) {
        T old = std::exchange(ref, owned);
        if (old)
            CFRelease(old);
    }

private:
    T ref = nullptr;
};
