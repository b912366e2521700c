// The status line texts of an export, composed from localised pieces.
// Output paths are in the system code page.
#pragma once

#include <stdint.h>

#include <string>

// Status: Create the "<name>.xml" File
std::wstring MakeInitStatusText(const std::string& outputPath);
// Status: Create the "<name>" File ...
std::wstring MakeBeginStatusText(const std::string& outputPath);
// Status: Progress = 42.50% , Time = 00:01:05.250, Frames = 0000001957, OutSize = 3.1416MB
std::wstring MakeProgressStatusText(int64_t percent, uint64_t timeUs, uint64_t bytes, int64_t frames);
// Status:Export Finished! , Progress = 100.0% , OutSize = 12.346MB
// (OutSize left out for a file of 0x0FFFFFFF bytes or more).
std::wstring MakeEndStatusText(const std::string& outputPath);
// Status:Export Failed!
std::wstring MakeFailedStatusText();

// "%02d:%02d:%02d.%03d" of hours, minutes, seconds and milliseconds; a day or more wraps.
std::wstring FormatMillisecondsW(uint64_t milliseconds);
std::string FormatMilliseconds(uint64_t milliseconds);
// The size with a unit: "0.0000KB", "1.5000KB", "1000.00KB", "1.0000MB", ...
std::string FormatByteSize(uint64_t bytes);

// The size of the file in bytes, 0 when it cannot be opened.
int64_t OutputFileSize(const std::string& path);
