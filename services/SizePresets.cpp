/*
 * Builds the output-size preset tables as CoreFoundation objects from a static table and from
 * monitor rectangles. Each entry maps a name to a size text that AddSize formats as "{width,
 * height}", so every table uses the same format. Monitor rectangles come from the attached
 * monitors through MonitorUtil, unless a test has installed its own source with
 * SetPresetMonitorSource.
 */
#include "services/SizePresets.h"

#include <string>

#include "core/CFRef.h"
#include "core/StringUtil.h"
#include "services/MonitorUtil.h"
#include "services/RectUtil.h"

namespace {

struct FixedPreset {
    const char* name;
    int width;
    int height;
};

// Stored sizes, kept as they are even where a name and its size differ:
// stored settings may hold them.
const FixedPreset kFixedPresets[] = {
    {"1280x720 Normal HD", 1280, 720},       {"1920x1080 Full HD", 1920, 1080},
    {"1024x768 iPad2/New/Mini", 1280, 1024}, {"1136x640 iPhone4s/5/iPod5", 1280, 1136},
    {"960x640 iPhone/iPod", 1280, 960},
};
// Only the first four entries are offered as names; the fifth exists in the size table alone.
const int kNamedPresets = 4;

std::vector<RECT> (*g_monitorSource)() = nullptr;  // set by tests before use

CFStringRef NewText(const std::string& text) {
    return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
}

CFMutableDictionaryRef NewDictionary() {
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

void AddSize(CFMutableDictionaryRef dictionary, const std::string& name, int width, int height) {
    CFRef<CFStringRef> key(NewText(name));
    CFRef<CFStringRef> size(NewText(FormatString("{%d, %d}", width, height)));
    // If either CF string cannot be created, the entry is left out instead of being stored
    // half-made.
    if (key && size)
        CFDictionarySetValue(dictionary, key, size);
}

std::vector<RECT> AttachedMonitorRects() {
    std::vector<RECT> rects;
    std::vector<HMONITOR> monitors;
    if (EnumAllMonitors(monitors) != MONITOR_OK)
        return rects;
    for (HMONITOR monitor : monitors) {
        RECT r;
        if (GetMonitorRect(monitor, &r) == MONITOR_OK)
            rects.push_back(r);
    }
    return rects;
}

}  // namespace

CFArrayRef CreateFixedPresetNames() {
    CFMutableArrayRef names = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (int i = 0; i < kNamedPresets; i++) {
        CFRef<CFStringRef> name(NewText(kFixedPresets[i].name));
        // The array retains the name through kCFTypeArrayCallBacks.
        CFArrayAppendValue(names, name);
    }
    return names;
}

CFDictionaryRef CreateFixedPresetSizes() {
    CFMutableDictionaryRef sizes = NewDictionary();
    for (const FixedPreset& preset : kFixedPresets)
        AddSize(sizes, preset.name, preset.width, preset.height);
    return sizes;
}

CFDictionaryRef CreateScreenPresets(const std::vector<RECT>& monitorRects) {
    CFMutableDictionaryRef sizes = NewDictionary();
    for (const RECT& r : monitorRects) {
        int width = RectWidth(r);
        int height = RectHeight(r);
        // Monitors of equal size produce the same key, and the later one replaces the earlier: two
        // 1920x1080 monitors give the single entry "1920x1080 Screen Pixel" -> "{1920, 1080}".
        AddSize(sizes, FormatString("%dx%d Screen Pixel", width, height), width, height);
    }
    return sizes;
}

std::vector<RECT> PresetMonitorRects() { return g_monitorSource ? g_monitorSource() : AttachedMonitorRects(); }

void SetPresetMonitorSource(std::vector<RECT> (*source)()) { g_monitorSource = source; }
