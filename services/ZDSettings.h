// Typed access to the settings under HKEY_CURRENT_USER\Software\Lumovane\UserDefault,
// with their defaults and the folders the program works in.
//
// Every accessor opens the key afresh (a CUserDefault of its own), so they may
// be called from any thread. A getter that finds no value writes its default
// where the default is marked "stored" and returns it. Narrow texts are in the
// system code page unless marked UTF-8.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <windows.h>

#include <string>

#include "core/CFRef.h"
#include "core/ZDGeometry.h"
#include "core/ZDMyMutex.h"

// The primary monitor's centre, width and height.
struct ZDScreenFrame {
    float centerX;
    float centerY;
    float width;
    float height;
};

class ZDSettings {
public:
    // The process-wide instance, made on the first call (from WinMain, before
    // any other thread exists) and never destroyed.
    static ZDSettings* Shared();

    // The boolean settings: on when the low 8 bits of the stored number are not
    // zero; default stored when missing.
    // kept: no caller in this program
    bool WorkInIPv6();  // default off
    // kept: no caller in this program
    bool LaunchOnStart();  // default off
    bool ActiveAccess();   // default on
    // kept: no caller in this program
    bool LaunchFullscreen();  // default off
    bool AlwaysOnTop();       // default on
    // kept: no caller in this program
    bool ShowWelcome();  // default on
    // kept: no caller in this program
    bool ExtraAirPort();  // default off
    // LaunchFullscreen with the whole 32-bit number tested: 1 or 0.
    // kept: no caller in this program
    int LaunchFullscreenValue();
    // 2.0 when ActiveAccess is on, else 1.0.
    // kept: no caller in this program
    double ActiveAccessScale();

    // The stored language id as it is (an empty one stays empty); "en", stored, when missing.
    std::string LanguageId();
    // Stores "en" for any spelling of "en" and for an id that the language list
    // does not hold with an existing pack; an empty id stores nothing.
    void SetLanguageId(const std::string& id);

    // The stored folder, else the default one; the folder is made when missing.
    // Nothing is stored.
    std::string ProjectPath();  // default: ProjectsFolder()
    // kept: no caller in this program
    std::string OutputPath();  // default: BaseFolder() + "\Exports"
    // "Lumovane" in the common documents folder, and "Projects" inside it; made when missing.
    std::string BaseFolder();
    std::string ProjectsFolder();

    // The receiver's service name (UTF-8): the stored one, else DefaultServiceName().
    std::string ServiceName();
    // kept: no caller in this program
    CFStringRef CopyServiceName();  // new CF string
    // "Lumovane[HOST]" with the host name in upper case ("NONAME" without one).
    std::string DefaultServiceName();
    static std::string ServiceNameForHost(const std::string& hostName);
    // The receiver's service password (UTF-8); stored as a plain REG_SZ text,
    // which the receiver reads. Never log it.
    std::string ServicePassword();
    // kept: no caller in this program
    bool HasServicePassword();
    // kept: no caller in this program
    CFStringRef CopyServicePassword();  // new CF string, NULL when empty

    // Writes the default of every receiver setting that is missing.
    // kept: no caller in this program
    void RegisterDefaults();

    // The primary monitor, NULL when it cannot be found.
    HMONITOR PrimaryMonitor();
    // The primary monitor's rectangle, else 0, 0, 1280, 720.
    RECT PrimaryScreenRect();
    int PrimaryScreenWidth();
    // kept: no caller in this program
    ZDScreenFrame PrimaryScreenFrame();

    // Output-size presets (services/SizePresets.h). The fixed tables are made
    // once and kept here; the results of PresetNames and PresetSizes are
    // borrowed and stay valid until ReleasePresetCaches.
    CFArrayRef PresetNames();
    CFDictionaryRef PresetSizes();
    // New objects, owned by the caller: the monitors' presets, the fixed sizes
    // and the monitors' merged, and the fixed names followed by the monitors' names.
    CFDictionaryRef ScreenSizes();
    CFDictionaryRef AllSizePresets();
    // kept: no caller in this program
    CFArrayRef SizePresetLists();
    // kept: no caller in this program
    void ReleasePresetCaches();

    // Stores DisplayString and its size text OptimizeSize when the name is a
    // known preset; stores nothing otherwise.
    // kept: no caller in this program
    void SetDisplayString(const std::string& presetName);
    // The size of the stored DisplayString (else the default name by the
    // primary monitor's width). A name that is no preset gives the default
    // size; a preset of no positive size also removes both values.
    ZDSize OptimizeSize();
    // kept: no caller in this program
    ZDSize OptimizeSizeValue();
    ZDSize DefaultOptimizeSize();  // 1280, 720

private:
    ZDSettings() = default;
    ZDSettings(const ZDSettings&) = delete;
    ZDSettings& operator=(const ZDSettings&) = delete;

    bool StoredBool(const char* name, bool defaultValue);
    // The stored text of a receiver setting; an empty text is stored when missing.
    std::string StoredText(const char* name);
    // The stored folder of a folder setting in the system code page (through
    // its short form where needed), "" when missing or when the code page
    // cannot name it; nothing is stored.
    std::string StoredFolder(const char* name);

    // The fixed preset tables; made on first use and guarded by presetLock.
    ZDMyMutex presetLock;
    CFRef<CFArrayRef> presetNames;
    CFRef<CFDictionaryRef> presetSizes;
};

// LanguageId and SetLanguageId of the shared instance.
// kept: no caller in this program
void LoadLanguageId(std::string& id);
// kept: no caller in this program
void SaveLanguageId(const std::string& id);
