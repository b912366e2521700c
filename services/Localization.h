// The language list, the language packs and the current language.
//
// Every text the program shows is an English literal that is also the key of
// its translation in a language pack. The folder "language" beside the
// executable holds "language.info.xml", an XML property list array of
// {"lang-id", "packets-file"} entries, and the packs it names: XML property
// lists whose "localization" dictionary maps each English key to {"text"}.
// "en" is the language of the keys and never uses a pack. One language is
// current for the whole process; lookups may come from any thread.
#pragma once

#include <string>

#include <CoreFoundation/CoreFoundation.h>

// Makes the language current; an empty id, an unlisted one or one whose pack
// file is missing becomes "en".
void SetLanguage(const std::string& languageId);
// The same as SetLanguage.
// kept: no caller in this program
void ApplyLanguageId(const std::string& languageId);
// "en".
// kept: no caller in this program
std::string DefaultLanguageId();

// The current language's text for an English key, the key itself when the pack
// has none, an empty text for a NULL or empty key.
std::wstring GetLocalizedWString(CFStringRef key);
// The same as a new CF string (the caller releases it).
CFStringRef CopyLocalizedString(CFStringRef key);

// Drops the cached pack and makes the id current, loading its pack again.
// True when a pack was loaded (never for "en").
bool SetCurrentLanguage(CFStringRef languageId);
// The list entry of the id, or NULL; with packRequired, an entry whose pack
// file is missing counts as absent. Retained: the caller releases it.
// kept: no caller in this program
CFDictionaryRef CopyLanguageEntry(CFStringRef languageId, bool packRequired);
// The full path of the entry's pack file, NULL when the entry names no bare
// file name or the file does not exist. New string.
CFStringRef CopyPacketsFilePath(CFDictionaryRef entry);
// The language list, read on the first call that succeeds, or NULL. Retained:
// the caller releases it.
// kept: no caller in this program
CFArrayRef CopyLanguageList();
// Reads and parses "language.info.xml"; new array or NULL. A list or pack
// whose text the reader refuses is told on standard output, once
// (core/RefusedFileLine.h); the texts then fall back to English.
CFArrayRef LoadLanguageInfo();
// The entries whose id is "en" or whose pack file exists. New array.
CFArrayRef CopyAvailableLanguages();
// The pack's direct entry key -> "text" (without the "localization" level),
// else the key; an empty key gives an empty string. Retained: the caller
// releases it.
// kept: no caller in this program
CFTypeRef CopyPackText(CFStringRef key);

// The folder "language" beside the executable (system code page), or the
// folder set with SetLanguageFolder.
std::string GetLanguageFolder();
// Reads the language files from another folder (empty: the default again);
// forgets the cached list and pack. Meant for tests and portable set-ups.
void SetLanguageFolder(const std::string& folder);
