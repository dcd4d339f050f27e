// archive_fuzzer.cpp — libFuzzer target over the setup archive's restore.
// The first byte picks the way in (the host stream, or files: SETUP.Z and the volumes SETUP.002
// and SETUP.003, cut from the rest at each "\xFF\xFEVOL"), RestoreFullPath and the restore mode.
// Every input restores into a fresh destination folder; afterwards nothing may exist beside it
// but the archive's own files. Any crash, leak, sanitizer report or escape is a finding.
#include "distribution/BackupFile.h"
#include "winlib/Dialogs.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

const fs::path& Root() {
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "kelvory-archive-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Root(), ec);
        });
        return fs::path(pattern);
    }();
    return root;
}

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
    return names;
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        // No box may wait for an answer: every prompt is cancelled.
        kelvory::winlib::SetDialogService(
            std::make_unique<kelvory::winlib::TScriptedDialogService>(std::vector<std::string>{}));
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const uint8_t options = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    const fs::path run = Root() / "run";
    const fs::path dest = run / "dest";
    const fs::path archive = run / "archive";
    fs::create_directories(dest);
    fs::create_directories(archive);

    kelvory::distribution::TBackupFile backup(nullptr);
    backup.SetRestoreFullPath((options & 2) != 0);
    backup.SetRestoreMode(static_cast<kelvory::distribution::TRestoreMode>((options >> 2) % 5));
    backup.OnError = [](kelvory::winlib::TObject*, int32_t, const std::string&) {};
    int prompts = 0;
    backup.OnNeedDisk = [&](kelvory::winlib::TObject*, uint16_t disk, bool& goOn) {
        const std::string digits = std::to_string(1000 + disk).substr(1);
        goOn = ++prompts <= 8 && fs::exists(archive / ("SETUP." + digits));
    };

    std::set<std::string> archiveFiles;
    kelvory::winlib::TMemoryStream stream;
    std::string name = kelvory::distribution::StreamArchiveName;
    if (options & 1) {
        std::string_view rest = bytes;
        const char* volumeNames[] = {"SETUP.Z", "SETUP.002", "SETUP.003"};
        for (int volume = 0; volume < 3; ++volume) {
            const size_t cut = volume < 2 ? rest.find("\xFF\xFEVOL") : std::string_view::npos;
            WriteBytes(archive / volumeNames[volume], rest.substr(0, cut));
            archiveFiles.insert(volumeNames[volume]);
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 5);
        }
        name = (archive / "SETUP.Z").string();
    } else {
        stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        backup.SetStream(&stream);
    }

    try {
        backup.Restore(name, dest.string());
    } catch (const kelvory::distribution::EBackupError&) {
        // "Cannot read archive" and "Invalid archive type" are the answers to a broken archive.
    }
    if (backup.IsRunning()) std::abort();
    if (Entries(Root()) != std::set<std::string>{"run"} || Entries(run) != std::set<std::string>{"archive", "dest"} ||
        Entries(archive) != archiveFiles)
        std::abort(); // something landed outside the destination
    fs::remove_all(run);
    return 0;
}
