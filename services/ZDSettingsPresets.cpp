// The output-size preset members of ZDSettings.
#include "services/ZDSettings.h"

#include <vector>

#include "core/ZDPlistHelp.h"
#include "services/CUserDefault.h"
#include "services/SizePresets.h"

namespace {

// OptimizeSize picks the Full HD preset and fallback when the primary monitor is at least this
// wide; a monitor exactly 1280 pixels wide already counts, so only narrower ones get 1280x720.
const LONG kFullHdMinWidth = 1280;

// CFDictionaryApplyFunction callback whose context is the mutable dictionary being filled; setting
// a key that is already there replaces its value.
void CopyEntries(const void* key, const void* value, void* context) {
    CFDictionarySetValue((CFMutableDictionaryRef)context, key, value);
}

// CFDictionary keeps no defined key order, so the names appended here come in no fixed order.
void AppendKeys(CFMutableArrayRef array, CFDictionaryRef dictionary) {
    CFIndex count = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys((size_t)count);
    // With no entries the vector is empty and its data() may be null, so the CF call is skipped.
    if (count > 0)
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), nullptr);
    for (const void* key : keys)
        CFArrayAppendValue(array, key);
}

// The size text of the name in the merged presets; empty when it is no preset.
std::string PresetSizeText(ZDSettings* settings, const std::string& name) {
    // AllSizePresets builds the merged dictionary afresh on every call, so the monitor presets
    // reflect the monitors at the time of the call.
    ZDPlistHelp presets;
    presets.Attach(settings->AllSizePresets(), 1);
    return presets.GetString(name.c_str());
}

}  // namespace

CFArrayRef ZDSettings::PresetNames() {
    ZDMyMutexLocker lock(presetLock);
    // A missing table or an empty one is rebuilt under the lock, so two first calls cannot both
    // build it; the returned pointer is borrowed from the cached CFRef.
    if (!presetNames || CFArrayGetCount(presetNames) == 0)
        presetNames.reset(CreateFixedPresetNames());
    return presetNames;
}

CFDictionaryRef ZDSettings::PresetSizes() {
    ZDMyMutexLocker lock(presetLock);
    if (!presetSizes || CFDictionaryGetCount(presetSizes) == 0)
        presetSizes.reset(CreateFixedPresetSizes());
    return presetSizes;
}

void ZDSettings::ReleasePresetCaches() {
    ZDMyMutexLocker lock(presetLock);
    presetNames.reset();
    presetSizes.reset();
}

CFDictionaryRef ZDSettings::ScreenSizes() { return CreateScreenPresets(PresetMonitorRects()); }

CFDictionaryRef ZDSettings::AllSizePresets() {
    // Fixed sizes are copied first and the monitor presets are then set over them, so a monitor
    // preset with a fixed preset's name wins that name; the caller releases the result.
    CFMutableDictionaryRef all = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, PresetSizes());
    CFRef<CFDictionaryRef> screens(ScreenSizes());
    if (all && screens)
        CFDictionaryApplyFunction(screens, CopyEntries, all);
    return all;
}

CFArrayRef ZDSettings::SizePresetLists() {
    CFMutableArrayRef lists = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    // Borrowed from the cache, so it is not released here.
    CFArrayRef names = PresetNames();
    CFArrayAppendArray(lists, names, CFRangeMake(0, CFArrayGetCount(names)));
    CFRef<CFDictionaryRef> screens(ScreenSizes());
    if (screens)
        AppendKeys(lists, screens);
    return lists;
}

void ZDSettings::SetDisplayString(const std::string& presetName) {
    // An unknown name returns before the key is opened, so the earlier DisplayString and
    // OptimizeSize stay as they were.
    std::string sizeText = PresetSizeText(this, presetName);
    if (sizeText.empty())
        return;
    CUserDefault store;
    store.OpenUserDefault();
    store.SetString("DisplayString", presetName);
    store.SetString("OptimizeSize", sizeText);
}

ZDSize ZDSettings::OptimizeSize() {
    // For example, a 1920-wide monitor gives a 1920x1080 fallback and the name "1920x1080 Full
    // HD"; a 1024-wide one gives 1280x720 and "1280x720 Normal HD".
    bool fullHd = PrimaryScreenWidth() >= kFullHdMinWidth;
    ZDSize fallback = fullHd ? ZDSizeMake(1920, 1080) : DefaultOptimizeSize();
    CUserDefault store;
    store.OpenUserDefault();
    std::string name = store.GetString("DisplayString");
    // A missing or empty DisplayString uses the default name; nothing is written for it.
    if (name.empty())
        name = fullHd ? "1920x1080 Full HD" : "1280x720 Normal HD";
    std::string sizeText = PresetSizeText(this, name);
    // A stored name that is not among the current presets returns the fallback but stays stored.
    if (sizeText.empty())
        return fallback;
    ZDSize size = ZDSizeFromStdString(sizeText);
    // For example, the size text "0x720" gives width 0: both values are removed, so the next call
    // falls back to the default name.
    if (size.width <= 0 || size.height <= 0) {
        store.RemoveValue("OptimizeSize");
        store.RemoveValue("DisplayString");
        return fallback;
    }
    return size;
}

ZDSize ZDSettings::OptimizeSizeValue() { return OptimizeSize(); }

ZDSize ZDSettings::DefaultOptimizeSize() { return ZDSizeMake(1280, 720); }
