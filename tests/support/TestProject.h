// Test helpers for projects written at run time: a scratch folder with a
// project folder and an output folder, an Info.plist writer, and opening a
// project for an export. Paths are in the system code page, as the engine
// takes them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/ZDPlistHelp.h"
#include "engine/ZDConvertController.h"
#include "engine/ZDConvertSession.h"
#include "tests/support/TestFiles.h"

// A scratch folder holding an empty project folder "Recording.proj" and an
// empty output folder "out".
struct ProjectFolders {
    explicit ProjectFolders(const wchar_t* name)
        : scratch(name), project(scratch.Ansi(L"Recording.proj")), output(scratch.Ansi(L"out")) {
        CreateDirectoryW(scratch.Wide(L"Recording.proj").c_str(), nullptr);
        CreateDirectoryW(scratch.Wide(L"out").c_str(), nullptr);
    }

    testfiles::ScratchFolder scratch;
    std::string project;
    std::string output;
};

// One track of a project's Info.plist.
struct TrackSpec {
    std::string type;  // "audio", "video" or "microphone"
    std::string file;
    long long trackid = 0;
    unsigned long long startUs = 0;
    unsigned long long endUs = 0;
    int width = 320;
    int height = 240;
    int playpage = 0;
    int sampleRate = 44100;
    int channels = 2;
};

inline TrackSpec MakeTrack(const char* type, const char* file, long long trackid, unsigned long long startUs,
                           unsigned long long endUs) {
    TrackSpec t;
    t.type = type;
    t.file = file;
    t.trackid = trackid;
    t.startUs = startUs;
    t.endUs = endUs;
    return t;
}

// The text (UTF-8) of an Info.plist with the tracks; a name, when given, is
// stored under "name" before them.
inline std::string InfoPlistXml(const std::vector<TrackSpec>& tracks, const std::string& name = std::string()) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    if (!name.empty())
        xml += "\t<key>name</key>\n\t<string>" + name + "</string>\n";
    xml += "\t<key>tracks</key>\n\t<dict>\n";
    int n = 0;
    for (const TrackSpec& t : tracks) {
        xml += "\t\t<key>track" + std::to_string(n++) + "</key>\n\t\t<dict>\n";
        auto str = [&](const char* k, const std::string& v) {
            xml += std::string("\t\t\t<key>") + k + "</key>\n\t\t\t<string>" + v + "</string>\n";
        };
        auto num = [&](const char* k, long long v) {
            xml += std::string("\t\t\t<key>") + k + "</key>\n\t\t\t<integer>" + std::to_string(v) + "</integer>\n";
        };
        auto real = [&](const char* k, double v) {
            xml += std::string("\t\t\t<key>") + k + "</key>\n\t\t\t<real>" + std::to_string(v) + "</real>\n";
        };
        str("type", t.type);
        str("class", "Mirroring");
        str("file", t.file);
        num("trackid", t.trackid);
        num("start", (long long)t.startUs);
        num("end", (long long)t.endUs);
        if (t.type == "video") {
            real("width", t.width);
            real("height", t.height);
            num("fps", 30);
            num("playpage", t.playpage);
        } else {
            num("sample_rate", t.sampleRate);
            num("channels", t.channels);
            num("format", 0x61616320);  // 'aac '
        }
        xml += "\t\t</dict>\n";
    }
    xml += "\t</dict>\n</dict>\n</plist>\n";
    return xml;
}

// Writes folder\Info.plist with the tracks.
inline bool WriteInfoPlist(const std::string& folder, const std::vector<TrackSpec>& tracks) {
    return testfiles::WriteFileBytes(folder + "\\Info.plist", InfoPlistXml(tracks), CP_ACP);
}

// Opens the project and sets the export's frame size, the microphone choice
// and the output path; false when the project does not open.
inline bool OpenForExport(ZDConvertController& controller, const std::string& project, float width, float height,
                          bool microphone, const std::string& outputPath) {
    if (!controller.OpenProject(project.c_str(), nullptr))
        return false;
    controller.Session()->SetExportSize(width, height);
    controller.Session()->SetExportMicrophone(microphone);
    controller.SetOutputPath(outputPath);
    return true;
}
