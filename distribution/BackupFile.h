// BackupFile.h — TBackupFile, the setup archive: packs files into one archive and restores them.
//
// Every file is stored as a segment of blocks of at most 16384 input bytes, each compressed on
// its own with zlib (or stored as it is when compressing does not shrink it below 16384 bytes),
// so an archive can be split over volumes of a maximum size: each volume after the first starts
// with the rest of the file that was being written. Archive layout (little-endian; int32 signed):
//
//   header   uint32 title length, title, int32 total bytes, uint32 file count
//   entry    int32 name length (0 ends the archive), name, then for a file: uint32 DOS date and
//            a segment "EC2" 0x00, blocks (int32 L, |L| bytes; L > 0 zlib stream, L < 0 raw
//            bytes, L = 0 end of segment)
//   switch   the entry "NEXT:DISK" + three digits: the archive goes on in the volume of that
//            extension (SETUP.Z, SETUP.002, SETUP.003, ...)
//
// A restore takes nothing from the archive on trust: every length is bounded before use, and
// every file lands inside the destination folder without following a link below it.
#pragma once

#include "winlib/Component.h"
#include "winlib/Event.h"
#include "winlib/Exception.h"
#include "winlib/Streams.h"
#include "winlib/TypeInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace kelvory::winlib {
class TStrings;
}

namespace kelvory::distribution {

enum class TBackupMode : uint8_t { bmAll, bmIncremental };
enum class TCompressionLevel : uint8_t { clFastest, clNone, clDefault, clMax };
enum class TRestoreMode : uint8_t { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };
using TPercentage = uint8_t; // 0..100

const winlib::TTypeInfo& BackupModeType();
const winlib::TTypeInfo& CompressionLevelType();
const winlib::TTypeInfo& RestoreModeType();

using TProgressEvent =
    winlib::TEvent<void(winlib::TObject* sender, const std::string& fileName, TPercentage percent, bool& doContinue)>;
using TNeedDiskEvent = winlib::TEvent<void(winlib::TObject* sender, uint16_t diskId, bool& doContinue)>;
using TRestoreFileEvent =
    winlib::TEvent<void(winlib::TObject* sender, std::string& fileName, int32_t fileAge, bool& doRestore)>;
using TFileRestoredEvent =
    winlib::TEvent<void(winlib::TObject* sender, std::string& fileName, winlib::TFileStream*& stream)>;
using TBackupErrorEvent = winlib::TEvent<void(winlib::TObject* sender, int32_t error, const std::string& errorText)>;

// Error codes of ReportError; the text of each is BackupErrorText(code).
enum TBackupError : int32_t {
    beNone = 0,
    beCannotReadFile = 1,
    beOverwriteFailed = 2,
    beCannotReadArchive = 3,
    beCannotWriteArchive = 4,
    beInvalidArchive = 5,
    beCompression = 6,
    beTempFile = 7,
    beUnsafeName = 8,
};
std::string BackupErrorText(int32_t code);

// What Restore raises for an archive it cannot read as one ("Cannot read archive", "Invalid
// archive type").
class EBackupError : public winlib::Exception {
public:
    using winlib::Exception::Exception;
};

// The archive name that stands for the host's stream (SetStream) instead of a file.
inline constexpr const char* StreamArchiveName = ":STREAM";

class TBackupFile : public winlib::TComponent {
    WINLIB_OBJECT
public:
    static constexpr int32_t BlockSize = 16384;
    // Room a volume keeps below MaxSize for one more block, its length and the entries after it.
    static constexpr int32_t VolumeReserve = 16484;
    // The smallest MaxSize under which a volume can take a block after its first bytes.
    static constexpr int32_t MinVolumeSize = VolumeReserve + 5;
    static constexpr int32_t MaxNameLength = 4096;
    static constexpr int MaxVolume = 999;

    explicit TBackupFile(winlib::TComponent* owner);
    ~TBackupFile() override;

    // Packs the files [files] names (a mask per line, " /s" for subfolders too) into
    // [archiveName]. True when the end entry was written and no error was set.
    bool Backup(const winlib::TStrings& files, const std::string& archiveName);
    // Each volume is written to a new file beside its name and takes that name only once the end
    // entry is written, so a failed or cancelled backup leaves an earlier archive as it was.
    // Restores [archiveName] into [destDir]. True when no error was set and nothing cancelled.
    // Raises EBackupError when the archive's header or structure cannot be read, or the archive
    // is no regular file. A file whose restore fails is removed, not left half written.
    bool Restore(const std::string& archiveName, const std::string& destDir);
    // OnError(code, text) when assigned, else an error box with the text. When [code] is the
    // error the last operation set, the text goes on with the file it concerns and what is wrong
    // ("Cannot read file /opt/app/readme.txt: the archive ends inside it").
    void ReportError(int32_t code);

    // ---- Published.
    std::string GetVersion() const { return "5.00"; }
    void SetVersion(const std::string&) {}
    const std::string& GetBackupTitle() const { return m_backupTitle; }
    void SetBackupTitle(const std::string& value) { m_backupTitle = value; }
    TBackupMode GetBackupMode() const { return m_backupMode; }
    void SetBackupMode(TBackupMode value);
    TCompressionLevel GetCompressionLevel() const { return m_compressionLevel; }
    void SetCompressionLevel(TCompressionLevel value) { m_compressionLevel = value; }
    TRestoreMode GetRestoreMode() const { return m_restoreMode; }
    void SetRestoreMode(TRestoreMode value) { m_restoreMode = value; }
    int32_t GetMaxSize() const { return m_maxSize; }
    void SetMaxSize(int32_t value) { m_maxSize = value; }
    bool GetSetArchiveFlag() const { return m_setArchiveFlag; }
    void SetSetArchiveFlag(bool value) { m_setArchiveFlag = value; }
    bool GetRestoreFullPath() const { return m_restoreFullPath; }
    void SetRestoreFullPath(bool value) { m_restoreFullPath = value; }
    bool GetSaveFileID() const { return m_saveFileId; }
    void SetSaveFileID(bool value) { m_saveFileId = value; }

    TProgressEvent OnProgress;
    TNeedDiskEvent OnNeedDisk;
    TRestoreFileEvent OnRestoreFile;
    TFileRestoredEvent OnFileRestored;
    TBackupErrorEvent OnError;

    // ---- Host hooks (not published).
    // Runs after every block so the host's window stays responsive; the programs set it to the
    // application's ProcessMessages. Empty: nothing runs.
    std::function<void()> ProcessMessagesHook;
    // The stream the archive name ":STREAM" stands for; the component never frees or closes it.
    void SetStream(winlib::TStream* stream) { m_hostStream = stream; }
    winlib::TStream* GetStream() const { return m_hostStream; }

    bool IsRunning() const { return m_running; }
    int32_t GetErrorCode() const { return m_error; }
    // Files stored by the last backup or restored by the last restore.
    int32_t GetFileCount() const { return m_count; }
    // The file the last error concerns and what is wrong with it; empty when the code says all.
    const std::string& GetErrorDetail() const { return m_errorDetail; }

private:
    struct TZlib;
    struct TTarget;
    // The files a backup collected, in order, and what it compares against.
    struct TCollection {
        std::vector<std::string> Files;
        std::unordered_set<std::string> Seen;
        std::string ArchivePath;
    };

    // Backup.
    bool BackupFiles(const winlib::TStrings& files, const std::string& archiveName, std::string& tempName);
    void Collect(const winlib::TStrings& files, const std::string& archiveName, TCollection& collection);
    void CollectFolder(const std::string& folder, const std::string& pattern, bool recurse, TCollection& collection);
    void WriteArchive(const void* data, size_t count);
    void WriteArchiveInt32(int32_t value);
    // "<volume>: <the system's text>" of the last write that failed, or empty.
    std::string WriteFailure() const;
    // Writes one segment of [source], at most up to a full volume, and switches volumes when
    // [remaining] bytes are left.
    void WriteSegment(winlib::TFileStream& source, int64_t& remaining);
    void SwitchVolume();
    // Opens a new file beside the volume [name] as the current volume.
    void CreateVolume(const std::string& name);
    // Gives every volume written its name; false when one cannot take it.
    bool PlaceVolumes();
    // Removes the volumes' new files.
    void DiscardVolumes();

    // Restore.
    bool ReadArchive(void* data, int64_t count);
    int32_t ReadEntryInt32();
    // Reads one segment into [target], or skips it when [target] is null.
    bool ReadSegment(TTarget* target);
    void RestoreFileEntry(const std::string& name, const std::string& destDir);
    void ContinueAfterVolumeSwitch(const std::string& digits);
    bool OpenTarget(TTarget& target, bool create);
    void FinishTarget(TTarget& target);
    // Closes and removes a target whose restore failed.
    void DiscardTarget(TTarget& target);
    // Opens the archive volume [name] for reading; raises EBackupError when it is no regular file.
    void OpenArchiveVolume(const std::string& name);

    void SetError(int32_t code, std::string detail = {});
    void ProgressAt(const std::string& fileName, int percent);
    void Progress(const std::string& fileName);
    void Idle();
    bool AskForDisk(int volume);
    void CloseArchive();

    std::string m_backupTitle;
    TBackupMode m_backupMode = TBackupMode::bmAll;
    TCompressionLevel m_compressionLevel = TCompressionLevel::clFastest;
    TRestoreMode m_restoreMode = TRestoreMode::rmAll;
    int32_t m_maxSize = 0;
    bool m_setArchiveFlag = false;
    bool m_restoreFullPath = false;
    bool m_saveFileId = false;

    winlib::TStream* m_hostStream = nullptr;
    std::unique_ptr<TZlib> m_zlib;

    // State of the running operation.
    bool m_running = false;
    bool m_continue = false;
    bool m_reporting = false; // ReportError ran: a handler's exception is not reported again
    int32_t m_error = beNone;
    std::string m_errorDetail;
    int m_writeError = 0; // errno of the archive write or create that failed
    int32_t m_headerCount = 0;
    int32_t m_count = 0;
    int64_t m_total = 0;
    int64_t m_done = 0;
    int64_t m_position = 0; // bytes written to the current volume
    int m_volume = 1;
    std::string m_currentFile;
    std::string m_archiveName; // the current volume's name
    std::unique_ptr<winlib::TStream> m_ownedArchive;
    winlib::TStream* m_archive = nullptr; // the current volume: owned or the host's
    std::unique_ptr<TTarget> m_pending; // the restored file a volume switch continues
    // The volumes a backup wrote: each new file, the name it takes at the end and a descriptor
    // of it that holds its lock.
    struct TNewVolume {
        std::string Temporary;
        std::string Name;
        int Lock = -1;
    };
    std::vector<TNewVolume> m_newVolumes;
    std::vector<unsigned char> m_inBuffer = std::vector<unsigned char>(BlockSize);
    std::vector<unsigned char> m_outBuffer = std::vector<unsigned char>(BlockSize + 4);
};

// Makes TBackupFile known to the class registry (form files, scripts).
void RegisterDistributionClasses();

} // namespace kelvory::distribution
