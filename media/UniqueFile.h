// Unique section file names: a date-time stamp for the name and an exclusive
// create that fills six letters of a name pattern until the file is new.
#pragma once

#include <cstdint>
#include <string>

#include "core/ZDMyMutex.h"

// The letters of the pattern, the number of names tried and the seed step
// after a name that is taken.
extern const char UNIQUE_NAME_ALPHABET[];
const int32_t UNIQUE_NAME_MAX_TRIES = 0x7FFF;
const uint64_t UNIQUE_NAME_SEED_STEP = 7777;

// Guards the process-wide seed of CreateUniqueFile; callers hold it around
// the call (CreateUniqueFile also takes it, the lock being recursive).
extern ZDMyMutex SectionNameLock;

// Creates a file exclusively: a descriptor (>= 0), or -1 with *error set to
// the errno value of the failure.
typedef int (*UniqueFileOpener)(const char* path, int* error);

// The template is a writable path ending in "XXXXXX" and a suffix of the
// given length; the six X become letters until a new file is made. The open
// descriptor, or -1: a template without the pattern stays as it was, one
// whose tries all failed comes back empty.
int CreateUniqueFile(char* templ, int suffixLength);
// The same with another way of creating the file (NULL for the usual one).
int CreateUniqueFileWith(char* templ, int suffixLength, UniqueFileOpener opener);

// The six letters of a seed value: its base-62 digits, least significant first.
void UniqueNameLetters(uint64_t value, char letters[6]);

// "YYYYMMDDhhmmss" of the current time; *milliseconds gets the fraction of
// the second when asked.
std::string FormatDateTimeStamp(double* milliseconds);
// "%03d%03d%03d": whole seconds, milliseconds, microseconds (truncated).
// kept: no caller in this program
std::string FormatSecondsStamp(double seconds);
