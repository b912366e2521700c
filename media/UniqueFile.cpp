/*
 * Makes unique section file names. CreateUniqueFileWith checks that six X stand right before the
 * suffix. Under SectionNameLock it then advances a process-wide seed by the process id and the
 * current NTP time, writes the seed's base-62 letters over the X and tries an exclusive create.
 * While the name is taken, it steps the seed and tries again. The two stamp functions give the
 * text parts of names.
 */
#include "media/UniqueFile.h"

#include <CoreFoundation/CoreFoundation.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/StringUtil.h"
#include "core/TextConvert.h"
#include "services/TimeText.h"

const char UNIQUE_NAME_ALPHABET[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

ZDMyMutex SectionNameLock;

namespace {

const char kPattern[] = "XXXXXX";
const uint64_t kAlphabetSize = 62;

// Owner: SectionNameLock.
uint64_t uniqueNameSeed = 0;

// A path that is valid UTF-8 is opened through the wide API, any other as a code-page path;
// _O_EXCL makes an existing name fail with EEXIST.
int OpenExclusive(const char* path, int* error) {
    const int flags = _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY;
    int fd = -1;
    errno_t result;
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0) > 0) {
        std::wstring wide = Utf8ToWide(path);
        result = _wsopen_s(&fd, wide.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    } else {
        result = _sopen_s(&fd, path, flags, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    }
    *error = fd >= 0 ? 0 : (int)result;
    return fd;
}

}

// Example: value 63 gives 'b' (63 % 62 = 1), then 'b' (1 % 62 = 1), then 'a' four times: "bbaaaa".
void UniqueNameLetters(uint64_t value, char letters[6]) {
    for (int i = 0; i < 6; i++) {
        letters[i] = UNIQUE_NAME_ALPHABET[value % kAlphabetSize];
        value /= kAlphabetSize;
    }
}

int CreateUniqueFile(char* templ, int suffixLength) { return CreateUniqueFileWith(templ, suffixLength, nullptr); }

int CreateUniqueFileWith(char* templ, int suffixLength, UniqueFileOpener opener) {
    if (!templ || suffixLength < 0)
        return -1;
    size_t length = strlen(templ);
    if (length < (size_t)suffixLength + 6)
        return -1;
    // For "a.XXXXXX.m4a" (length 12) and suffixLength 4, the X start at 12 - 4 - 6 = 2.
    char* letters = templ + length - suffixLength - 6;
    if (memcmp(letters, kPattern, 6) != 0)
        return -1;
    if (!opener)
        opener = OpenExclusive;

    ZDMyMutexLocker lock(SectionNameLock);
    // The process id and the time move the seed apart for processes and calls started at different
    // moments; the lock keeps concurrent calls from drawing the same seed.
    uniqueNameSeed += (uint64_t)(int64_t)(int32_t)(GetCurrentProcessId() * 3);
    uniqueNameSeed += CurrentNtpTime();
    for (int32_t tries = 0; tries < UNIQUE_NAME_MAX_TRIES; tries++) {
        UniqueNameLetters(uniqueNameSeed, letters);
        int error = 0;
        int fd = opener(templ, &error);
        if (fd >= 0)
            return fd;
        // Only a taken name (EEXIST, or EISDIR for a folder of that name) earns another try; any
        // other error ends the loop.
        if (error != EEXIST && error != EISDIR)
            break;
        uniqueNameSeed += UNIQUE_NAME_SEED_STEP;
    }
    // An emptied template tells callers such as MakeTempFileName that no name was made.
    templ[0] = '\0';
    return -1;
}

std::string FormatDateTimeStamp(double* milliseconds) {
    CFGregorianDate date = CFAbsoluteTimeGetGregorianDate(CFAbsoluteTimeGetCurrent(), nullptr);
    // The seconds are truncated into the stamp and the rest goes to *milliseconds: 7.25 s gives
    // "07" and 250.
    int whole = (int)date.second;
    std::string text = FormatString("%04d%02d%02d", (int)date.year, (int)date.month, (int)date.day);
    text += FormatString("%02d%02d%02d", (int)date.hour, (int)date.minute, whole);
    if (milliseconds)
        *milliseconds = (date.second - whole) * 1000.0;
    return text;
}

std::string FormatSecondsStamp(double seconds) {
    // Truncated in 64 bits: the microseconds of a value past 2147 s do not fit 32.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.0e12)
        seconds = 0;
    // Example: 2.5 s gives 2, 2500 % 1000 = 500 and 2500000 % 1000 = 0, so "002500000"; micros are
    // those within the millisecond.
    long long whole = (long long)seconds;
    long long millis = (long long)(seconds * 1000) % 1000;
    long long micros = (long long)(seconds * 1000 * 1000) % 1000;
    return FormatString("%03lld%03lld%03lld", whole, millis, micros);
}
