// SetupInfo.h — the setup information file: INI text that tells the wizard the application's
// name, its default install folder and whether a licence must be accepted, packed as one zlib
// stream at the fastest level (zlib header and Adler-32 included).
#pragma once

#include <cstdint>
#include <string>

namespace kelvory::winlib {
class TStream;
class TMemoryStream;
} // namespace kelvory::winlib

namespace kelvory::distribution {

inline constexpr const char* SetupSection = "Setup";
inline constexpr const char* AppNameKey = "App101";
inline constexpr const char* DestDirKey = "DestDir102";
inline constexpr const char* LicenseKey = "License";

// The most an information file may inflate to; beyond it the file counts as damaged.
inline constexpr int64_t MaxSetupInfoSize = int64_t{1} << 20;

// Compresses the rest of [source] into [target] as one zlib stream at level 1. Raises EWriteError
// when [target] cannot take it.
void PackSetupInfo(winlib::TStream& source, winlib::TStream& target);
// Inflates the zlib stream [source] into [target], 1024 bytes at a time. False when the stream is
// damaged, ends early or would inflate beyond MaxSetupInfoSize; [target] then holds what was
// inflated up to there.
bool UnpackSetupInfo(winlib::TStream& source, winlib::TMemoryStream& target);

// The builder's setup information, in two steps so that the licence can be copied between them:
// WriteSetupKeys writes App101, DestDir102 and License ("Yes" or "No") into section Setup of the
// INI file [iniFile] (keys replaced in place, everything else kept); PackSetupFile packs the whole
// of [iniFile] into [packedFile]. Each raises the file error of whichever file fails.
void WriteSetupKeys(const std::string& iniFile, const std::string& appName, const std::string& destDir, bool license);
void PackSetupFile(const std::string& iniFile, const std::string& packedFile);

} // namespace kelvory::distribution
