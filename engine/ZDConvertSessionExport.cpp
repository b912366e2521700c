// One export run of a session through the encoder library: the description
// files, the option pairs, the blocking run and the clean-up; and the
// forwarding of the library's events to the session's controller.

#include "engine/ZDConvertSession.h"

#include <windows.h>

#include "core/FileUtil.h"
#include "core/PathUtil.h"
#include "core/StringUtil.h"
#include "core/TextConvert.h"
#include "core/ZDPlistHelp.h"
#include "engine/EncoderLibrary.h"
#include "engine/EncoderSessionRegistry.h"
#include "engine/ExportResult.h"
#include "engine/ConvertSessionEvents.h"
#include "engine/myenc2_cb.h"

namespace {

// How many "-N" variants are tried before a description file is given up.
const int kMaxNameVariants = 100;

int TruncateToInt(double d) {
    if (!(d > -2147483648.0 && d < 2147483648.0))
        return 0;
    return (int)d;
}

// Writes the bytes to a new file; never replaces one that exists.
enum WriteResult { WRITE_OK, WRITE_EXISTS, WRITE_FAILED };

WriteResult WriteNewFile(const std::string& path, const std::string& bytes) {
    std::wstring wide = AnsiToWide(path.c_str());
    if (wide.empty())
        return WRITE_FAILED;
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) ? WRITE_EXISTS : WRITE_FAILED;
    }
    // The text already ends its lines with CR LF; it is written byte for byte.
    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        DWORD chunk = left > 0x40000000 ? 0x40000000 : (DWORD)left;
        DWORD written = 0;
        ok = WriteFile(file, p, chunk, &written, NULL) && written == chunk;
        p += written;
        left -= written;
    }
    if (!CloseHandle(file))
        ok = false;
    if (!ok) {
        DeleteFileW(wide.c_str());
        return WRITE_FAILED;
    }
    return WRITE_OK;
}

// Writes the text to stem + "." + extension, or to stem + "-N." + extension
// when a file of that name exists already. The name used, or empty.
std::string WriteDescriptionFile(const std::string& stem, const char* extension, const std::string& text,
                                 bool makeFolder) {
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
        WriteResult result = WriteNewFile(path, text);
        if (result == WRITE_OK)
            return path;
        if (result == WRITE_FAILED)
            return std::string();
    }
    return std::string();
}

void RemoveFiles(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        std::wstring wide = AnsiToWide(file.c_str());
        if (!wide.empty())
            DeleteFileW(wide.c_str());
    }
}

}  // namespace

int ZDConvertSession::Export(const std::string& mainXml, const std::string& outputPath, const std::string& micXml) {
    myenc2_cb callback;
    EnsureEncoderInit();
    int result = EXPORT_RESULT_DONE;
    if (mainXml.empty() || outputPath.empty())
        return EXPORT_RESULT_NO_INPUT;

    std::string output = Utf8ToAnsi(outputPath.c_str());
    std::string stem = PathDeleteExtension(output);
    std::vector<std::string> created;
    // Each file written is listed for removal at the end.
    auto writeDescription = [&created](const std::string& base, const std::string& text, bool makeFolder) {
        std::string path = WriteDescriptionFile(base, "xml", text, makeFolder);
        if (!path.empty())
            created.push_back(path);
        return path;
    };

    std::string mainPath = writeDescription(stem, mainXml, true);
    std::string micPath;
    if (!micXml.empty())
        micPath = writeDescription(PathAppendExtension(stem, "mic"), micXml, true);
    EnsureEncoderSessionRegistry();
    if (mainPath.empty()) {
        // The output's folder cannot take it: the temporary folder can.
        std::string temp = GetTempDirectory();
        std::string name = PathLastComponent(stem);
        if (!temp.empty() && !name.empty())
            mainPath = writeDescription(PathAppendComponent(temp, name), mainXml, false);
    }
    {
        ZDMyMutexLocker guard(liveEncoderLock);
        createdDescriptionFiles = created;
    }
    if (mainPath.empty()) {
        DeleteDescriptionFiles();
        return EXPORT_RESULT_NO_DESCRIPTION;
    }

    liveCallback = &callback;
    RegisterEncoderSession(&callback, this);
    IQZEnc2* encoder = CreateEncoder();
    {
        ZDMyMutexLocker guard(liveEncoderLock);
        liveEncoder = encoder;
        // A stop that came before the encoder existed still stops it.
        if (encoder && delegate && delegate->IsStopRequested())
            encoder->Stop();
    }
    if (encoder) {
        encoder->SetCallback(&callback);
        encoder->Open();

        encoder->SetOption("f", "qzmulsrc");
        encoder->SetOption("i", mainPath.c_str());
        if (!micXml.empty()) {
            encoder->SetOption("f", "qzmulsrc");
            encoder->SetOption("i", micPath.c_str());
            if (audioGroups && CFArrayGetCount(audioGroups) > 0)
                encoder->SetOption("filter_complex", "amerge");
        }
        encoder->SetOption("acodec", "libfaac");
        // "channels" is read after both descriptions were built: with a
        // microphone description it is the microphone's channel count.
        int channels = ExportChannels();
        ZDSize size = ExportSize();
        int width = TruncateToInt(size.width);
        int height = TruncateToInt(size.height);
        encoder->SetOption("ac", FormatString("%d", channels ? channels : 2).c_str());
        if (width != 0 && height != 0) {
            encoder->SetOption("s", FormatString("%dx%d", width, height).c_str());
            encoder->SetOption("qzvideopic_cb", "1");
            encoder->SetOption("qzvideopic_cb_interval", "500");
            encoder->SetOption("c:v", "libx264");
            encoder->SetOption("preset", "ultrafast");
            encoder->SetOption("profile:v", "baseline");
            encoder->SetOption("level", "30");
            encoder->SetOption("crf", "20");
        }
        encoder->SetOption("threads", "0");
        encoder->SetOption("", output.c_str());

        if (encoder->Run() != 0)
            result = EXPORT_RESULT_RUN_FAILED;
        encoder->Close();
        ZDMyMutexLocker guard(liveEncoderLock);
        DestroyEncoder(encoder);
        liveEncoder = NULL;
    } else {
        result = EXPORT_RESULT_RUN_FAILED;
    }

    UnregisterEncoderSession(&callback);
    DeleteDescriptionFiles();
    liveCallback = NULL;
    return result;
}

int ZDConvertSession::ExportWithoutMic(const std::string& mainXml, const std::string& outputPath) {
    return Export(mainXml, outputPath, std::string());
}

void ZDConvertSession::Abort() {
    ZDMyMutexLocker guard(liveEncoderLock);
    if (liveEncoder)
        liveEncoder->Stop();
}

bool ZDConvertSession::IsExportRunning() {
    ZDMyMutexLocker guard(liveEncoderLock);
    return liveEncoder != NULL;
}

bool ZDConvertSession::HasDescriptionFiles() {
    ZDMyMutexLocker guard(liveEncoderLock);
    return !createdDescriptionFiles.empty();
}

void ZDConvertSession::DeleteDescriptionFiles() {
    ZDMyMutexLocker guard(liveEncoderLock);
    RemoveFiles(createdDescriptionFiles);
    createdDescriptionFiles.clear();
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
