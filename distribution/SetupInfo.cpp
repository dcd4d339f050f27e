// SetupInfo.cpp — packing and unpacking the setup information file.
#include "distribution/SetupInfo.h"

#include "distribution/IniText.h"

#include "shell/Shell.h"

#include "winlib/Exception.h"
#include "winlib/Streams.h"

#include <zlib.h>

#include <string>

namespace kelvory::distribution {

// Reads all that remains of source and compresses it in one call at level 1. compressBound gives
// the largest size the packed form can reach, so the buffer always fits. compress2 then sets size
// to the real packed length, and only that many bytes reach target.
void PackSetupInfo(winlib::TStream& source, winlib::TStream& target) {
    const std::string text = source.ReadRest();
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_BEST_SPEED) != Z_OK)
        throw winlib::Exception("Compression error");
    target.WriteBuffer(packed.data(), static_cast<int64_t>(size));
}

// Inflates in turns. Each turn refills the 1024-byte input only once the previous chunk is used
// up, and hands inflate an empty output buffer. A read of zero or fewer bytes marks the input as
// ended and is never retried. The return value is true only when inflate itself reported the end
// of the zlib stream.
bool UnpackSetupInfo(winlib::TStream& source, winlib::TMemoryStream& target) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    unsigned char in[1024];
    unsigned char out[1024];
    int64_t total = 0;
    int result = Z_OK;
    bool inputEnded = false;
    while (result != Z_STREAM_END) {
        if (z.avail_in == 0 && !inputEnded) {
            const int64_t count = source.Read(in, sizeof in);
            inputEnded = count <= 0;
            z.next_in = in;
            z.avail_in = static_cast<uInt>(count > 0 ? count : 0);
        }
        z.next_out = out;
        z.avail_out = sizeof out;
        result = inflate(&z, Z_NO_FLUSH);
        const int64_t produced = static_cast<int64_t>(sizeof out - z.avail_out);
        // The output is clipped to exactly MaxSetupInfoSize bytes. For example, with total at
        // 1048000 and 1024 bytes produced, only 576 bytes are written, which brings target to
        // 1048576.
        if (total + produced > MaxSetupInfoSize) {
            // A bomb: keep the first MiB, count the stream as damaged.
            target.Write(out, MaxSetupInfoSize - total);
            result = Z_DATA_ERROR;
            break;
        }
        target.Write(out, produced);
        total += produced;
        if (result == Z_STREAM_END) break;
        // Z_BUF_ERROR only means that inflate could make no progress this turn, so the loop goes
        // on. Any other code, such as Z_DATA_ERROR or Z_NEED_DICT, stops the loop and makes the
        // result false.
        if (result != Z_OK && result != Z_BUF_ERROR) break;
        // Nothing is left to read, nothing is buffered and nothing came out. A further turn could
        // never progress, so the loop stops instead of spinning, and the result is false.
        if (inputEnded && z.avail_in == 0 && produced == 0) break; // the stream ends early
    }
    // Reached on every path after a successful inflateInit, so zlib's state is always released.
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

// The existing INI text is loaded first, so that a save writes back every other section and key
// unchanged.
void WriteSetupKeys(const std::string& iniFile, const std::string& appName, const std::string& destDir, bool license) {
    TIniText ini = TIniText::LoadFromFile(iniFile);
    ini.WriteString(SetupSection, AppNameKey, appName);
    ini.WriteString(SetupSection, DestDirKey, destDir);
    ini.WriteString(SetupSection, LicenseKey, license ? "Yes" : "No");
    ini.SaveToFile(iniFile);
}

// The whole packed form is built in memory before any byte of packedFile is touched.
void PackSetupFile(const std::string& iniFile, const std::string& packedFile) {
    winlib::TFileStream source(iniFile, winlib::fmOpenRead | winlib::fmShareDenyWrite);
    winlib::TMemoryStream packed;
    PackSetupInfo(source, packed);
    // Written beside and renamed over the old file: a failed save leaves that one whole.
    kelvory::shell::ReplaceFileBytes(packedFile, packed.GetBytes());
}

} // namespace kelvory::distribution
