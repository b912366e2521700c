// Test helpers for projects written at run time: a temporary folder removed
// with its contents, whole-file reads and writes, and an Info.plist writer.
#pragma once

#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

// A folder in the temporary folder, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const char* name) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        path = std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(++counter);
        CreateDirectoryA(path.c_str(), NULL);
    }
    ~TempFolder() { RemoveTree(path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Join(const std::string& name) const { return path + "\\" + name; }

    static void RemoveTree(const std::string& folder) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::string name = data.cFileName;
                if (name == "." || name == "..")
                    continue;
                std::string child = folder + "\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(child);
                else
                    DeleteFileA(child.c_str());
            } while (FindNextFileA(find, &data));
            FindClose(find);
        }
        RemoveDirectoryA(folder.c_str());
    }

    std::string path;
};

inline bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string ReadBinaryFile(const std::string& path) {
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    fclose(f);
    return bytes;
}

inline bool WriteBinaryFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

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

// Writes folder\Info.plist with the tracks.
inline bool WriteInfoPlist(const std::string& folder, const std::vector<TrackSpec>& tracks) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>tracks</key>\n\t<dict>\n";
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
    return WriteBinaryFile(folder + "\\Info.plist", xml);
}
