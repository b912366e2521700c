// One export run of a session through the encoder library: the description
// files, the option pairs, the blocking run and the clean-up; and the
// forwarding of the library's events to the session's controller.

#include "engine/ZDConvertSession.h"

#include <windows.h>

#include "core/FileUtil.h"
#include "core/PathUtil.h"
#include "common/ScopedHandle.h"
#include "core/StringUtil.h"
#include "core/TextConvert.h"
#include "core/ZDPlistHelp.h"
#include "engine/EncoderLibrary.h"
#include "engine/EncoderSessionRegistry.h"
#include "engine/ExportResult.h"
#include "engine/ConvertSessionEvents.h"
#include "engine/ExportFailureLine.h"
#include "engine/myenc2_cb.h"
#include "common/ErrorText.h"

namespace {

// How many "-N" variants are tried before a description file is given up.
const int kMaxNameVariants = 100;

int TruncateToInt(double d) {
    if (!(d > -2147483648.0 && d < 2147483648.0))
        return 0;
    return (int)d;
}

// Writes the bytes to a new file; never replaces one that exists. *error:
// the system's error when the write failed.
enum WriteResult { WRITE_OK, WRITE_EXISTS, WRITE_FAILED };

WriteResult WriteNewFile(const std::string& path, const std::string& bytes, DWORD* error) {
    std::wstring wide = AnsiToWide(path.c_str());
    *error = ERROR_INVALID_NAME;
    if (wide.empty())
        return WRITE_FAILED;
    ScopedHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        *error = GetLastError();
        return (*error == ERROR_FILE_EXISTS || *error == ERROR_ALREADY_EXISTS) ? WRITE_EXISTS : WRITE_FAILED;
    }
    // The text already ends its lines with CR LF; it is written byte for byte.
    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        DWORD chunk = left > 0x40000000 ? 0x40000000 : (DWORD)left;
        DWORD written = 0;
        ok = WriteFile(file.Get(), p, chunk, &written, nullptr) && written == chunk;
        if (!ok)
            *error = GetLastError();
        p += written;
        left -= written;
    }
    // Closed before a failed file is deleted; a failed close fails the write.
    if (!file.Close() && ok) {
        *error = GetLastError();
        ok = false;
    }
    if (!ok) {
        DeleteFileW(wide.c_str());
        return WRITE_FAILED;
    }
    return WRITE_OK;
}

// Writes the text to stem + "." + extension, or to stem + "-N." + extension
// when a file of that name exists already. The name used, or empty (*error:
// the system's error).
std::string WriteDescriptionFile(const std::string& stem, const char* extension, const std::string& text,
                                 bool makeFolder, DWORD* error) {
    *error = ERROR_INVALID_NAME;
    if (stem.empty())
        return std::string();
    if (makeFolder) {
        std::string folder = PathDeleteLastComponent(stem);
        if (!folder.empty())
            MakeDirectoryTree(folder);
    }
    for (int i = 0; i < kMaxNameVariants; i++) {
        std::string name = i == 0 ? stem : FormatString("%s-%d", stem.c_str(), i);
        std::string path = PathAppendExtension(name, extension);
        WriteResult result = WriteNewFile(path, text, error);
        if (result == WRITE_OK)
            return path;
        if (result == WRITE_FAILED)
            return std::string();
    }
    return std::string();
}

// Removes the files, those of the folder where it now is; those that are
// still there (open in a reader that shares no deletion, say) are kept in the
// list for a later try.
void RemoveFiles(std::vector<std::string>& files, const HeldFolder& folder) {
    std::vector<std::string> left;
    for (const std::string& file : files) {
        std::wstring wide = folder.Now(AnsiToWide(file.c_str()));
        if (!wide.empty() && !DeleteFileW(wide.c_str()) && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)
            left.push_back(file);
    }
    files.swap(left);
}

}  // namespace

int ZDConvertSession::Export(const std::string& mainXml, const std::string& outputPath, const std::string& micXml) {
    myenc2_cb callback;
    EnsureEncoderInit();
    failureTold = false;
    if (mainXml.empty() || outputPath.empty()) {
        WriteExportFailureLine(this, &callback, mainXml.empty() ? "building the description" : "output path",
                               EXPORT_RESULT_NO_INPUT);
        return EXPORT_RESULT_NO_INPUT;
    }
    const std::string output = Utf8ToAnsi(outputPath.c_str());
    const DescriptionPaths paths = WriteDescriptionFiles(mainXml, micXml, output);
    if (paths.main.empty()) {
        DeleteDescriptionFiles();
        WriteExportFailureLine(this, &callback, "writing the descriptions", EXPORT_RESULT_NO_DESCRIPTION,
                               SystemErrorText(paths.error).c_str());
        return EXPORT_RESULT_NO_DESCRIPTION;
    }
    // A piece whose file is not there is filled with the fill medium of its
    // kind; the export goes on, and says so once for each such file.
    for (const std::string& file : missingMainFiles)
        WriteMissingPieceLine(this, &callback, file.c_str());
    if (!micXml.empty())
        for (const std::string& file : missingMicFiles)
            WriteMissingPieceLine(this, &callback, file.c_str());
    RegisterForEvents(&callback);
    const int result = RunEncoder(&callback, paths, !micXml.empty(), output);
    CleanUpExport(&callback);
    return result;
}

// Writes the descriptions beside the output (the main one in the temporary
// folder when the output's folder cannot take it) and lists every file
// written for removal at the end of the run.
ZDConvertSession::DescriptionPaths ZDConvertSession::WriteDescriptionFiles(const std::string& mainXml,
                                                                           const std::string& micXml,
                                                                           const std::string& output) {
    const std::string stem = PathDeleteExtension(output);
    std::vector<std::string> created;
    DWORD error = 0;
    auto writeDescription = [&created, &error](const std::string& base, const std::string& text, bool makeFolder) {
        std::string path = WriteDescriptionFile(base, "xml", text, makeFolder, &error);
        if (!path.empty())
            created.push_back(path);
        return path;
    };

    DescriptionPaths paths;
    paths.main = writeDescription(stem, mainXml, true);
    paths.error = error;
    {
        // The output's folder is held from now until its description files
        // are removed, wherever it goes meanwhile.
        ZDMyMutexLocker guard(liveEncoderLock);
        if (createdDescriptionFiles.empty())
            descriptionFolder.HoldFolderOf(AnsiToWide(output.c_str()));
    }
    if (!micXml.empty())
        paths.mic = writeDescription(PathAppendExtension(stem, "mic"), micXml, true);
    EnsureEncoderSessionRegistry();
    if (paths.main.empty()) {
        std::string temp = GetTempDirectory();
        std::string name = PathLastComponent(stem);
        if (!temp.empty() && !name.empty())
            paths.main = writeDescription(PathAppendComponent(temp, name), mainXml, false);
    }
    ZDMyMutexLocker guard(liveEncoderLock);
    createdDescriptionFiles.insert(createdDescriptionFiles.end(), created.begin(), created.end());
    return paths;
}

// From here until CleanUpExport the library's events find this session.
void ZDConvertSession::RegisterForEvents(myenc2_cb* callback) {
    liveCallback = callback;
    RegisterEncoderSession(callback, this);
}

// Drives one encoder instance through its option pairs and its blocking run;
// EXPORT_RESULT_DONE, or EXPORT_RESULT_RUN_FAILED.
int ZDConvertSession::RunEncoder(myenc2_cb* callback, const DescriptionPaths& paths, bool withMic,
                                 const std::string& output) {
    IQZEnc2* encoder = CreateEncoder();
    {
        ZDMyMutexLocker guard(liveEncoderLock);
        liveEncoder = encoder;
        // A stop that came before the encoder existed still stops it.
        if (encoder && delegate && delegate->IsStopRequested())
            encoder->Stop();
    }
    if (!encoder) {
        WriteExportFailureLine(this, callback, "creating the encoder", EXPORT_RESULT_RUN_FAILED);
        return EXPORT_RESULT_RUN_FAILED;
    }
    encoder->SetCallback(callback);
    encoder->Open();

    // "channels" is read after both descriptions were built: with a
    // microphone description it is the microphone's channel count.
    const int channels = ExportChannels();
    const ZDSize size = ExportSize();
    const int width = TruncateToInt(size.width);
    const int height = TruncateToInt(size.height);
    const bool video = width != 0 && height != 0;
    const bool mainAudio = audioGroups && CFArrayGetCount(audioGroups) > 0;
    // The pairs in the order of the command line they stand for: the inputs,
    // the audio, the video, the output.
    const struct {
        const char* key;
        std::string value;
        bool used;
    } pairs[] = {
        {"f", "qzmulsrc", true},
        {"i", paths.main, true},
        {"f", "qzmulsrc", withMic},
        {"i", paths.mic, withMic},
        {"filter_complex", "amerge", withMic && mainAudio},
        {"acodec", "libfaac", true},
        {"ac", FormatString("%d", channels ? channels : 2), true},
        {"s", FormatString("%dx%d", width, height), video},
        {"qzvideopic_cb", "1", video},
        {"qzvideopic_cb_interval", "500", video},
        {"c:v", "libx264", video},
        {"preset", "ultrafast", video},
        {"profile:v", "baseline", video},
        {"level", "30", video},
        {"crf", "20", video},
        {"threads", "0", true},
        {"", output, true},
    };
    for (const auto& pair : pairs) {
        if (pair.used)
            encoder->SetOption(pair.key, pair.value.c_str());
    }

    const int run = encoder->Run();
    // A failure the library did not tell (a stop is none) is told here.
    if (run != 0 && !failureTold && !(delegate && delegate->IsStopRequested()))
        WriteExportFailureLine(this, callback, "encoder run", run);
    const int result = run != 0 ? EXPORT_RESULT_RUN_FAILED : EXPORT_RESULT_DONE;
    encoder->Close();
    ZDMyMutexLocker guard(liveEncoderLock);
    DestroyEncoder(encoder);
    liveEncoder = nullptr;
    return result;
}

void ZDConvertSession::CleanUpExport(myenc2_cb* callback) {
    UnregisterEncoderSession(callback);
    DeleteDescriptionFiles();
    liveCallback = nullptr;
}

int ZDConvertSession::ExportWithoutMic(const std::string& mainXml, const std::string& outputPath) {
    return Export(mainXml, outputPath, std::string());
}

void ZDConvertSession::Abort() {
    ZDMyMutexLocker guard(liveEncoderLock);
    if (liveEncoder)
        liveEncoder->Stop();
}

void ZDConvertSession::DeleteDescriptionFiles() {
    ZDMyMutexLocker guard(liveEncoderLock);
    // A stop may come while the library still reads them: the run's own
    // clean-up at its end removes what is left.
    RemoveFiles(createdDescriptionFiles, descriptionFolder);
    if (createdDescriptionFiles.empty())
        descriptionFolder.Release();
}

int ZDConvertSession::NotifyInit(myenc2_cb* callback) { return delegate ? delegate->OnEncoderInit(callback) : 0; }

int ZDConvertSession::NotifyOpen(myenc2_cb* callback) { return delegate ? delegate->OnEncoderOpen(callback) : 0; }

int ZDConvertSession::NotifyBegin(myenc2_cb* callback) { return delegate ? delegate->OnEncoderBegin(callback) : 0; }

int ZDConvertSession::NotifyEnd(myenc2_cb* callback) { return delegate ? delegate->OnEncoderEnd(callback) : 0; }

int ZDConvertSession::NotifyProgress(int64_t percent, uint64_t timeUs, uint64_t bytes, int64_t frames) {
    return delegate ? delegate->OnEncoderProgress(percent, timeUs, bytes, frames) : 0;
}

int ZDConvertSession::NotifyVideoPicture(uint32_t bitsPerPixel, uint32_t pictureNumber, uint32_t timeMs, int32_t width,
                                         int32_t height, const uint8_t* pixels, uint32_t length) {
    return delegate
               ? delegate->OnEncoderVideoPicture(bitsPerPixel, pictureNumber, timeMs, width, height, pixels, length)
               : 0;
}
