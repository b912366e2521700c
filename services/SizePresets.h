// Output-size presets: the fixed named presets and one preset per attached
// monitor ("%dx%d Screen Pixel"), as CF objects whose sizes are "{%d, %d}"
// texts. ZDSettings keeps the two fixed tables and builds the merged ones.
// Every Create result is new and owned by the caller.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <windows.h>

#include <vector>

// "1280x720 Normal HD", "1920x1080 Full HD", "1024x768 iPad2/New/Mini", "1136x640 iPhone4s/5/iPod5".
CFArrayRef CreateFixedPresetNames();
// The four names and "960x640 iPhone/iPod" with their stored size texts.
CFDictionaryRef CreateFixedPresetSizes();
// One entry per distinct monitor size.
CFDictionaryRef CreateScreenPresets(const std::vector<RECT>& monitorRects);

// The rectangles of the attached monitors in enumeration order (a monitor
// whose rectangle cannot be read is left out); empty when none are found.
std::vector<RECT> PresetMonitorRects();
// Replaces the monitor list that the presets see (a test's monitors); NULL
// restores the attached monitors. Set before presets are made on other threads.
void SetPresetMonitorSource(std::vector<RECT> (*source)());
