// BackupFile.cpp — the setup archive's backup and restore.
#include "distribution/BackupFile.h"

#include "distribution/FileDate.h"
#include "distribution/RegularFile_p.h"
#include "distribution/RestorePath_p.h"

#include "base/FileKind.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/ClassesErrors.h"
#include "winlib/Dialogs.h"
#include "winlib/FileSave.h"
#include "winlib/Strings.h"
#include "winlib/controls/FileLists.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>

namespace kelvory::distribution {

using winlib::TFileStream;

// Built once, on first call, as a function-local static.
const winlib::TTypeInfo& BackupModeType() {
    static const winlib::TTypeInfo t = winlib::TTypeInfo::Enumeration("TBackupMode", {"bmAll", "bmIncremental"});
    return t;
}
const winlib::TTypeInfo& CompressionLevelType() {
    static const winlib::TTypeInfo t =
        winlib::TTypeInfo::Enumeration("TCompressionLevel", {"clFastest", "clNone", "clDefault", "clMax"});
    return t;
}
const winlib::TTypeInfo& RestoreModeType() {
    static const winlib::TTypeInfo t = winlib::TTypeInfo::Enumeration(
        "TRestoreMode", {"rmAll", "rmNoOverwrite", "rmNewer", "rmExisting", "rmExistingNewer"});
    return t;
}

// An unknown code, beNone included, gives an empty text.
std::string BackupErrorText(int32_t code) {
    switch (code) {
    case beCannotReadFile: return "Cannot read file";
    case beOverwriteFailed: return "Overwriting file failed";
    case beCannotReadArchive: return "Cannot read archive";
    case beCannotWriteArchive: return "Cannot write to archive";
    case beInvalidArchive: return "Invalid archive type";
    case beCompression: return "Compression error";
    case beTempFile: return "Cannot create temporary file to save the file IDs";
    case beUnsafeName: return "Unsafe file name in archive";
    default: return {};
    }
}

// ==== zlib ========================================================================================

// One deflate and one inflate stream per operation, reset between blocks: a reset stream writes
// the same bytes as a fresh one and saves its set-up.
struct TBackupFile::TZlib {
    z_stream deflater{};
    z_stream inflater{};
    // These flags make End release only the streams that were actually initialised.
    bool deflaterReady = false;
    bool inflaterReady = false;

    ~TZlib() { End(); }
    void End() {
        if (deflaterReady) deflateEnd(&deflater);
        if (inflaterReady) inflateEnd(&inflater);
        deflaterReady = inflaterReady = false;
    }

    // Compresses [count] bytes in one call into [out] (BlockSize bytes): the compressed length,
    // 0 when the result does not fit, -1 on a zlib error.
    int Compress(int level, const unsigned char* in, int count, unsigned char* out) {
        // Each stream is initialised on first use and reset before every later block.
        if (!deflaterReady) {
            deflater = z_stream{};
            if (deflateInit(&deflater, level) != Z_OK) return -1;
            deflaterReady = true;
        } else if (deflateReset(&deflater) != Z_OK) {
            return -1;
        }
        deflater.next_in = const_cast<unsigned char*>(in);
        deflater.avail_in = static_cast<uInt>(count);
        deflater.next_out = out;
        deflater.avail_out = BlockSize;
        // Z_FINISH in a single call with BlockSize bytes of room. Z_STREAM_END means the whole
        // block fit. Z_OK or Z_BUF_ERROR means the output ran out, and 0 tells the caller to store
        // the block raw.
        const int result = deflate(&deflater, Z_FINISH);
        if (result == Z_STREAM_END) return BlockSize - static_cast<int>(deflater.avail_out);
        return result == Z_OK || result == Z_BUF_ERROR ? 0 : -1;
    }

    // Inflates one complete zlib stream of [count] bytes into [out] (BlockSize bytes): the
    // inflated length, or -1 when the stream is damaged or does not end within BlockSize bytes.
    int Inflate(const unsigned char* in, int count, unsigned char* out) {
        if (!inflaterReady) {
            inflater = z_stream{};
            if (inflateInit(&inflater) != Z_OK) return -1;
            inflaterReady = true;
        } else if (inflateReset(&inflater) != Z_OK) {
            return -1;
        }
        inflater.next_in = const_cast<unsigned char*>(in);
        inflater.avail_in = static_cast<uInt>(count);
        inflater.next_out = out;
        inflater.avail_out = BlockSize;
        // Any result short of Z_STREAM_END is treated as damage. That includes a truncated stream
        // and one whose output overruns BlockSize.
        if (inflate(&inflater, Z_FINISH) != Z_STREAM_END) return -1;
        return BlockSize - static_cast<int>(inflater.avail_out);
    }
};

namespace {

constexpr int ZlibLevel(TCompressionLevel level) {
    switch (level) {
    // These are zlib levels: 1 is fastest, 0 stores without compressing, -1 is
    // Z_DEFAULT_COMPRESSION and 9 is best.
    case TCompressionLevel::clFastest: return 1;
    case TCompressionLevel::clNone: return 0;
    case TCompressionLevel::clDefault: return -1;
    case TCompressionLevel::clMax: return 9;
    }
    return -1;
}

// Each segment starts with these four bytes, the NUL included. The two entry names mark the
// file-ID list and a volume switch in the archive.
constexpr char SegmentSignature[4] = {'E', 'C', '2', '\0'};
constexpr std::string_view FileListName = "FILE:LIST";
constexpr std::string_view VolumeSwitchName = "NEXT:DISK";
// The archive header stores the total in 32 bits, so larger totals are refused.
constexpr int64_t MaxTotal = std::numeric_limits<int32_t>::max();

// The value is stored little-endian: 0x01020304 becomes the bytes 04 03 02 01. Negative values
// round-trip through uint32_t.
void PutInt32(unsigned char* at, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    at[0] = static_cast<unsigned char>(bits);
    at[1] = static_cast<unsigned char>(bits >> 8);
    at[2] = static_cast<unsigned char>(bits >> 16);
    at[3] = static_cast<unsigned char>(bits >> 24);
}

int32_t GetInt32(const unsigned char* at) {
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                                (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24));
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Matches [name] against a file-name pattern of '*' and '?', ignoring ASCII case. "*.*" is every
// name, as users of such masks expect, with or without a dot.
bool MatchesMask(std::string_view pattern, std::string_view name) {
    return pattern == "*.*" || winlib::MatchesPattern(name, pattern);
}

// The names in [folder], sorted so a backup's order does not depend on the file system.
std::vector<std::string> FolderEntries(const std::string& folder) {
    // An unreadable folder gives an empty list. Hidden names are kept; only "." and ".." are
    // dropped.
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // No slash is doubled when the folder already ends in one.
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// [fileName] with its extension (from the last dot of its last component) replaced by [extension].
std::string ChangeFileExt(const std::string& fileName, const std::string& extension) {
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    // A dot that belongs to a folder does not count as an extension. Example: "/a/b.c/file" gets
    // ".001" appended, while "/x/back.arc" becomes "/x/back.001".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName + extension;
    return fileName.substr(0, dot) + extension;
}

std::string VolumeDigits(int volume) {
    // The number is padded to three digits: 7 gives "007". Larger numbers keep only their last
    // three digits, so 1000 gives "000".
    const std::string text = "00" + std::to_string(volume);
    return text.substr(text.size() - 3);
}

bool FileExists(const std::string& fileName) {
    struct stat info {};
    // stat follows links. A directory is false; any other kind of entry counts as existing.
    return ::stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to P_tmpdir.
    return tmp && *tmp ? tmp : P_tmpdir;
}

// A file of the backup list: its path, its size when the total was summed (-1 when it had gone)
// and whether it is the file-ID list.
struct TListedFile {
    std::string Path;
    // A size of -1 marks a file that had vanished when sizes were summed.
    int64_t Size = -1;
    bool IsFileList = false;
};

} // namespace

// ==== Restore targets =============================================================================

// A file being restored: where it goes, how it was opened, and its first bytes, which decide
// whether it is made executable.
struct TBackupFile::TTarget {
    std::string FileName;
    bool Confined = false; // opened below the destination without following links
    std::string DestDir;
    // The path parts below DestDir, which OpenBelow resolves one by one.
    std::vector<std::string> Components;
    int32_t Date = 0;
    std::unique_ptr<TFileStream> Stream;
    std::array<unsigned char, 4> Head{};
    size_t HeadLength = 0;

    void NoteWritten(const unsigned char* data, size_t count) {
        // Only the first four bytes written are kept, however many writes or volumes they span.
        while (HeadLength < Head.size() && count > 0) {
            Head[HeadLength++] = *data++;
            --count;
        }
    }
    // A program: an ELF image or a script that names its interpreter.
    bool IsProgram() const {
        // The check matches the ELF magic "\x7FELF" or a "#!" line.
        return (HeadLength >= 4 && Head[0] == 0x7F && Head[1] == 'E' && Head[2] == 'L' && Head[3] == 'F') ||
               (HeadLength >= 2 && Head[0] == '#' && Head[1] == '!');
    }
};

// ==== The component ===============================================================================

WINLIB_DEFINE_CLASS(TBackupFile, winlib::TComponent, [](winlib::TClassMembers& m) {
    m.Add(winlib::Prop("Version", &TBackupFile::GetVersion, &TBackupFile::SetVersion));
    m.Add(winlib::Prop("BackupTitle", &TBackupFile::GetBackupTitle, &TBackupFile::SetBackupTitle));
    m.Add(winlib::Prop("BackupMode", &TBackupFile::GetBackupMode, &TBackupFile::SetBackupMode, BackupModeType()));
    m.Add(winlib::Prop("CompressionLevel", &TBackupFile::GetCompressionLevel, &TBackupFile::SetCompressionLevel,
                       CompressionLevelType()));
    m.Add(winlib::Prop("RestoreMode", &TBackupFile::GetRestoreMode, &TBackupFile::SetRestoreMode, RestoreModeType()));
    m.Add(winlib::Prop("MaxSize", &TBackupFile::GetMaxSize, &TBackupFile::SetMaxSize));
    m.Add(winlib::Prop("SetArchiveFlag", &TBackupFile::GetSetArchiveFlag, &TBackupFile::SetSetArchiveFlag));
    m.Add(winlib::Prop("OnProgress", &TBackupFile::OnProgress));
    m.Add(winlib::Prop("OnNeedDisk", &TBackupFile::OnNeedDisk));
    m.Add(winlib::Prop("OnRestoreFile", &TBackupFile::OnRestoreFile));
    m.Add(winlib::Prop("OnFileRestored", &TBackupFile::OnFileRestored));
    m.Add(winlib::Prop("OnError", &TBackupFile::OnError));
    m.Add(winlib::Prop("RestoreFullPath", &TBackupFile::GetRestoreFullPath, &TBackupFile::SetRestoreFullPath));
    m.Add(winlib::Prop("SaveFileID", &TBackupFile::GetSaveFileID, &TBackupFile::SetSaveFileID));
})

void RegisterDistributionClasses() { winlib::RegisterClass(TBackupFile::StaticClass()); }

// Each component has its own zlib streams, so two components never share them.
TBackupFile::TBackupFile(winlib::TComponent* owner) : winlib::TComponent(owner), m_zlib(std::make_unique<TZlib>()) {}

TBackupFile::~TBackupFile() = default;

void TBackupFile::SetBackupMode(TBackupMode value) {
    m_backupMode = value;
    // Choosing bmIncremental forces the archive flag on. Returning to bmAll leaves the flag set.
    if (value == TBackupMode::bmIncremental) m_setArchiveFlag = true;
}

void TBackupFile::SetError(int32_t code, std::string detail) {
    // A later error replaces the earlier code, and its detail replaces the earlier detail.
    m_error = code;
    m_errorDetail = std::move(detail);
}

void TBackupFile::ReportError(int32_t code) {
    // The flag tells Backup's catch that a report is already under way. An exception thrown from
    // OnError is then not reported a second time.
    m_reporting = true;
    std::string text = BackupErrorText(code);
    // The detail is appended only when it belongs to the recorded error.
    if (code == m_error && !m_errorDetail.empty()) text += " " + m_errorDetail;
    if (OnError)
        OnError(this, code, text);
    else
        winlib::DialogService().MessageBox(text, winlib::MessageCaption(), winlib::MB_OK | winlib::MB_ICONERROR);
}

void TBackupFile::Idle() {
    // The hook lets the host process its messages during long loops.
    if (ProcessMessagesHook) ProcessMessagesHook();
}

void TBackupFile::ProgressAt(const std::string& fileName, int percent) {
    const TPercentage clamped = static_cast<TPercentage>(std::clamp(percent, 0, 100));
    // The handler may clear m_continue, which cancels the operation.
    OnProgress(this, fileName, clamped, m_continue);
}

void TBackupFile::Progress(const std::string& fileName) {
    // A total of 0 (only empty files) has no proportion: it reads as done.
    const int64_t percent = m_total <= 0 ? 100 : m_done * 100 / m_total;
    ProgressAt(fileName, static_cast<int>(std::clamp<int64_t>(percent, 0, 100)));
}

bool TBackupFile::AskForDisk(int volume) {
    bool goOn = true;
    if (OnNeedDisk) {
        // OnNeedDisk starts from goOn = true, so a handler that leaves it alone continues.
        OnNeedDisk(this, static_cast<uint16_t>(volume), goOn);
    } else {
        const std::string text = "Please insert disk " + std::to_string(volume) + " and click OK to continue.";
        goOn = winlib::DialogService().MessageBox(text, winlib::MessageCaption(),
                                                  winlib::MB_OKCANCEL | winlib::MB_ICONINFORMATION) == winlib::IDOK;
    }
    return goOn;
}

void TBackupFile::CloseArchive() {
    // m_archive may point at the host's stream. Only the owned stream is released; the host stream
    // is only forgotten.
    m_ownedArchive.reset();
    m_archive = nullptr;
}

// ==== Backup ======================================================================================

void TBackupFile::CollectFolder(const std::string& folder, const std::string& pattern, bool recurse,
                                TCollection& collection) {
    const std::vector<std::string> names = FolderEntries(folder);
    // Subfolders are collected before this folder's files, with the same pattern. The result lists
    // deeper files first.
    if (recurse) {
        for (const std::string& name : names) {
            const std::string path = JoinPath(folder, name);
            struct stat info {};
            // A link to a folder is not followed: it could lead back up and never end.
            if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                CollectFolder(path, pattern, true, collection);
        }
    }
    for (const std::string& name : names) {
        if (!MatchesMask(pattern, name)) continue;
        const std::string path = JoinPath(folder, name);
        struct stat info {};
        // stat follows links, so a link to a regular file is taken. Folders, devices and broken
        // links are skipped.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // The archive being written is excluded. Seen drops a path that a second, overlapping mask
        // finds again.
        if (path == collection.ArchivePath || !collection.Seen.insert(path).second) continue;
        // No archive attribute here: every file counts as changed, so bmIncremental takes them all.
        collection.Files.push_back(path);
    }
}

void TBackupFile::Collect(const winlib::TStrings& files, const std::string& archiveName, TCollection& collection) {
    // A host stream has no path, so nothing is excluded.
    if (archiveName != StreamArchiveName) collection.ArchivePath = winlib::ExpandFileName(archiveName);
    for (int32_t i = 0; i < files.GetCount(); ++i) {
        std::string mask = files.Get(i);
        while (!mask.empty() && (mask.back() == ' ' || mask.back() == '\t')) mask.pop_back();
        bool recurse = false;
        if (mask.size() >= 3 && mask[mask.size() - 3] == ' ' && mask[mask.size() - 2] == '/' &&
            AsciiLower(mask.back()) == 's') {
            recurse = true;
            mask.resize(mask.size() - 3);
            while (!mask.empty() && mask.back() == ' ') mask.pop_back();
        }
        while (!mask.empty() && mask.front() == ' ') mask.erase(0, 1);
        if (mask.empty()) continue;
        const std::string full = winlib::ExpandFileName(mask);
        const size_t slash = full.rfind('/');
        if (slash == std::string::npos) continue;
        // A mask directly under the root keeps "/" as its folder. Example: "/x" searches "/" for
        // "x".
        const std::string folder = slash == 0 ? "/" : full.substr(0, slash);
        CollectFolder(folder, full.substr(slash + 1), recurse, collection);
    }
}

void TBackupFile::WriteArchive(const void* data, size_t count) {
    // errno is cleared first so a short write that sets no errno can be told apart. It then
    // reports EIO. m_position advances only after a complete write.
    errno = 0;
    if (m_archive->Write(data, static_cast<int64_t>(count)) != static_cast<int64_t>(count)) {
        m_writeError = errno ? errno : EIO;
        throw winlib::EWriteError("Stream write error");
    }
    m_position += static_cast<int64_t>(count);
}

std::string TBackupFile::WriteFailure() const {
    // There is no detail for a host stream, or when no write error was recorded.
    if (m_writeError == 0 || m_archiveName == StreamArchiveName) return {};
    return m_archiveName + ": " + std::generic_category().message(m_writeError);
}

void TBackupFile::WriteArchiveInt32(int32_t value) {
    unsigned char bytes[4];
    PutInt32(bytes, value);
    WriteArchive(bytes, 4);
}

// A segment is the signature, then blocks, each a length word and its data, then a zero word. A
// positive length counts compressed bytes; a negative one counts raw bytes.
void TBackupFile::WriteSegment(TFileStream& source, int64_t& remaining) {
    try {
        WriteArchive(SegmentSignature, 4);
        const int level = ZlibLevel(m_compressionLevel);
        // The loop stops when the source is used up, when the run is cancelled, or when a size
        // limit is set and the volume has come within VolumeReserve of it. A limit of 0 means no
        // limit.
        while (remaining > 0 && m_continue && (m_maxSize == 0 || m_position < int64_t{m_maxSize} - VolumeReserve)) {
            const int64_t wanted = std::min<int64_t>(remaining, BlockSize);
            const int64_t count = source.Read(m_inBuffer.data(), wanted);
            if (count <= 0) {
                // The file shrank since its size was taken: what could be read is stored.
                remaining = 0;
                break;
            }
            remaining -= count;
            // m_done counts source bytes, the same unit as m_total.
            m_done += count;
            // The length word and the block go out in one write.
            unsigned char* block = m_outBuffer.data();
            // Compress writes four bytes in, which leaves room for the length word in front.
            const int packed = m_zlib->Compress(level, m_inBuffer.data(), static_cast<int>(count), block + 4);
            if (packed < 0) {
                SetError(beCompression);
                m_continue = false;
                break;
            }
            if (packed > 0) {
                PutInt32(block, packed);
                WriteArchive(block, static_cast<size_t>(packed) + 4);
            } else {
                // Raw storage. Example: 4096 incompressible bytes become the word -4096 followed
                // by the 4096 bytes.
                PutInt32(block, static_cast<int32_t>(-count));
                std::memcpy(block + 4, m_inBuffer.data(), static_cast<size_t>(count));
                WriteArchive(block, static_cast<size_t>(count) + 4);
            }
            Idle();
            Progress(m_currentFile);
        }
        // The zero word ends the segment even when the volume limit cut it short.
        WriteArchiveInt32(0);
        // The rest of the file goes into a new segment on the next volume. The caller's do-while
        // writes it.
        if (remaining > 0 && m_continue) SwitchVolume();
    } catch (...) {
        // CreateVolume failures from SwitchVolume also land here.
        SetError(beCannotWriteArchive, WriteFailure());
        m_continue = false;
    }
}

void TBackupFile::SwitchVolume() {
    if (m_volume >= MaxVolume) {
        // A thousandth volume would take the name of an earlier one.
        SetError(beCannotWriteArchive);
        m_continue = false;
        return;
    }
    ++m_volume;
    const std::string digits = VolumeDigits(m_volume);
    // Example: volume 2 writes the entry "NEXT:DISK002", 12 bytes after its length word.
    const std::string name = std::string(VolumeSwitchName) + digits;
    WriteArchiveInt32(static_cast<int32_t>(name.size()));
    WriteArchive(name.data(), name.size());
    // The current volume is closed before the user is asked for the next one.
    CloseArchive();
    if (m_archiveName == StreamArchiveName) {
        // A host stream has no next volume: as if the user had refused it.
        m_continue = false;
        return;
    }
    m_continue = AskForDisk(m_volume);
    if (!m_continue) return;
    // Example: "backup.arc" becomes "backup.002" for volume 2, and "backup.003" comes from
    // "backup.002" in turn.
    m_archiveName = ChangeFileExt(m_archiveName, "." + digits);
    CreateVolume(m_archiveName);
    // The size limit is measured per volume.
    m_position = 0;
}

namespace {

// The new files of a volume [name] are "." + its file name + ".new-" + six characters, beside it.
std::string NewVolumePrefix(const std::string& name) {
    const size_t slash = name.rfind('/');
    // Example: "/b/set.arc" gives ".set.arc.new-".
    return "." + name.substr(slash == std::string::npos ? 0 : slash + 1) + ".new-";
}

// Removes the new files of the volume [name] that a backup killed before its end left behind.
void RemoveLeftVolumes(const std::string& name) {
    const size_t slash = name.rfind('/');
    // A name without a slash is cleaned in ".", and one directly under the root in "/".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    winlib::RemoveUnheldTemporaries(folder, {NewVolumePrefix(name)});
}

} // namespace

void TBackupFile::CreateVolume(const std::string& name) {
    RemoveLeftVolumes(name);
    const size_t slash = name.rfind('/');
    std::string temporary =
        name.substr(0, slash == std::string::npos ? 0 : slash + 1) + NewVolumePrefix(name) + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        m_writeError = errno;
        throw winlib::EFCreateError::FromErrno(name, errno);
    }
    // The lock tells a later backup that this file is still being written; a second descriptor
    // keeps it (and serves the flush) after the volume is closed, until the file takes its name.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // If the duplicate fails, Lock is -1, and PlaceVolumes later refuses that volume.
    m_newVolumes.push_back({temporary, name, ::fcntl(fd, F_DUPFD_CLOEXEC, 0)});
    // A new archive gets the bits any new file gets (mkostemp makes it private).
    ::fchmod(fd, detail::ExecutableMode() & 0666);
    // The stream takes over fd.
    m_ownedArchive = TFileStream::FromHandle(name, fd);
    m_archive = m_ownedArchive.get();
}

bool TBackupFile::PlaceVolumes() {
    for (const TNewVolume& volume : m_newVolumes) {
        // The data is flushed through the kept descriptor before the rename gives the file its
        // final name.
        if (volume.Lock < 0 || ::fsync(volume.Lock) != 0 ||
            ::rename(volume.Temporary.c_str(), volume.Name.c_str()) != 0) {
            // The error names the volume that failed, together with errno's text.
            SetError(beCannotWriteArchive, volume.Name + ": " + std::generic_category().message(errno));
            DiscardVolumes();
            return false;
        }
    }
    // Closing the kept descriptors releases their locks.
    for (const TNewVolume& volume : m_newVolumes) ::close(volume.Lock);
    m_newVolumes.clear();
    return true;
}

void TBackupFile::DiscardVolumes() {
    for (const TNewVolume& volume : m_newVolumes) {
        ::unlink(volume.Temporary.c_str());
        if (volume.Lock >= 0) ::close(volume.Lock);
    }
    m_newVolumes.clear();
}

bool TBackupFile::Backup(const winlib::TStrings& files, const std::string& archiveName) {
    std::string tempName;
    // The running flag, the archive and the file-ID list are let go on every way out.
    struct TEndGuard {
        TBackupFile& self;
        // BackupFiles fills this in by reference, so the guard can remove the file-ID list even
        // when an exception escapes.
        std::string& tempName;
        ~TEndGuard() {
            self.CloseArchive();
            self.DiscardVolumes();
            if (!tempName.empty()) ::unlink(tempName.c_str());
            self.m_running = false;
        }
    } guard{*this, tempName};
    try {
        return BackupFiles(files, archiveName, tempName);
    } catch (...) {
        // A handler's exception or no memory: the backup failed, and says so once.
        if (m_error == beNone) m_error = beCannotWriteArchive;
        if (!m_reporting) ReportError(m_error);
        return false;
    }
}

bool TBackupFile::BackupFiles(const winlib::TStrings& files, const std::string& archiveName, std::string& tempName) {
    // Every counter and error from an earlier run is reset. Left-over new volumes are discarded.
    m_error = beNone;
    m_errorDetail.clear();
    m_writeError = 0;
    DiscardVolumes();
    m_running = true;
    m_reporting = false;
    m_count = 0;
    m_total = 0;
    m_done = 0;
    m_archiveName = archiveName;
    bool wroteEnd = false;

    TCollection collection;
    try {
        // A failure while collecting is recorded, but the files found so far are still backed up.
        Collect(files, archiveName, collection);
    } catch (...) {
        SetError(beCannotReadFile);
    }
    m_continue = true;
    ProgressAt({}, 0);

    // Refused before anything is written: a volume that cannot take one block after its first
    // bytes would make the backup switch volumes for ever.
    bool refused = false;
    if (m_maxSize != 0 && m_maxSize < MinVolumeSize) {
        SetError(beCannotWriteArchive);
        refused = true;
    }

    std::vector<TListedFile> list;
    std::string fileIds;
    int32_t headerCount = 0;
    if (!refused) {
        for (const std::string& path : collection.Files) {
            // The header count includes files that have since vanished, and drops only those that
            // cannot be opened.
            ++headerCount;
            if (!FileExists(path)) {
                // Gone already: still counted, skipped when storing.
                list.push_back({path, -1, false});
                continue;
            }
            try {
                TFileStream source(path, winlib::fmOpenRead | winlib::fmShareDenyWrite);
                const int64_t size = source.GetSize();
                list.push_back({path, size, false});
                m_total += size;
                if (m_saveFileId)
                    fileIds += path + "\t" + std::to_string(FileAge(path)) + "=" + std::to_string(size) + "\n";
            } catch (...) {
                // Unreadable (permissions, most often): left out, reported, the others go on.
                --headerCount;
                SetError(beCannotReadFile);
            }
        }
    }

    if (!refused && m_saveFileId) {
        std::string pattern = JoinPath(TempFolder(), "FIDXXXXXX");
        // mkstemp creates the file privately in the temporary folder. A failing close also counts
        // as a failed write.
        const int fd = ::mkstemp(pattern.data());
        bool written = false;
        if (fd >= 0) {
            tempName = pattern;
            written = ::write(fd, fileIds.data(), fileIds.size()) == static_cast<ssize_t>(fileIds.size());
            written = ::close(fd) == 0 && written;
        }
        if (written) {
            // The list goes first, so a restore meets it before any file. Its size joins the
            // total.
            list.insert(list.begin(), {tempName, static_cast<int64_t>(fileIds.size()), true});
            m_total += static_cast<int64_t>(fileIds.size());
        } else {
            SetError(beTempFile);
            // The header is still written, but the file loop never runs and no end word follows,
            // so the volumes are discarded.
            m_continue = false;
        }
    }

    if (!refused && m_total > MaxTotal) {
        // The header holds the total in 32 bits.
        SetError(beCannotWriteArchive);
        refused = true;
    }

    if (!refused) {
        m_done = 0;
        m_volume = 1;
        m_position = 0;
        try {
            if (archiveName == StreamArchiveName) {
                // The exception is caught just below and recorded as a write failure.
                if (!m_hostStream) throw winlib::Exception("no stream");
                m_archive = m_hostStream;
            } else {
                CreateVolume(archiveName);
            }
            // The archive header is the title length, the title, the total and the header count.
            // It is followed by entries of name length, name, age and segments, and a zero name
            // length ends the archive.
            WriteArchiveInt32(static_cast<int32_t>(m_backupTitle.size()));
            WriteArchive(m_backupTitle.data(), m_backupTitle.size());
            WriteArchiveInt32(static_cast<int32_t>(m_total));
            WriteArchiveInt32(headerCount);
        } catch (...) {
            SetError(beCannotWriteArchive, WriteFailure());
            m_continue = false;
        }

        for (const TListedFile& file : list) {
            if (!m_continue) break;
            // Files that vanished before or since the sizes were taken are skipped.
            if (file.Size < 0 || !FileExists(file.Path)) continue;
            try {
                TFileStream source(file.Path, winlib::fmOpenRead | winlib::fmShareDenyWrite);
                // The list is stored under FILE:LIST, not under its temporary path.
                const std::string name = file.IsFileList ? std::string(FileListName) : file.Path;
                WriteArchiveInt32(static_cast<int32_t>(name.size()));
                WriteArchive(name.data(), name.size());
                WriteArchiveInt32(FileAge(file.Path));
                m_currentFile = file.Path;
                int64_t remaining = file.Size;
                // One segment is written per volume the file spans.
                do {
                    WriteSegment(source, remaining);
                } while (remaining > 0 && m_continue);
                // m_count counts only real files, never the list.
                if (!file.IsFileList) ++m_count;
            } catch (...) {
                SetError(beCannotReadFile);
                m_continue = false;
            }
        }

        if (m_continue) {
            try {
                // A zero name length marks a complete archive.
                WriteArchiveInt32(0);
                wroteEnd = true;
            } catch (...) {
                SetError(beCannotWriteArchive, WriteFailure());
            }
        }
        CloseArchive();
        // A complete archive takes its name; a broken one never replaces the one there.
        if (!wroteEnd)
            DiscardVolumes();
        else if (!PlaceVolumes())
            wroteEnd = false;
    }

    if (!tempName.empty()) ::unlink(tempName.c_str());
    tempName.clear();
    m_currentFile.clear();
    ProgressAt({}, 100);
    m_running = false;
    if (m_error != beNone) ReportError(m_error);
    // Success needs a placed archive and no error at all. An unreadable file that was skipped
    // therefore still makes the result false.
    return wroteEnd && m_error == beNone;
}

// ==== Restore =====================================================================================

bool TBackupFile::ReadArchive(void* data, int64_t count) { return m_archive && m_archive->Read(data, count) == count; }

// A short read throws, so a truncated header or entry ends the restore.
int32_t TBackupFile::ReadEntryInt32() {
    unsigned char bytes[4];
    if (!ReadArchive(bytes, 4)) throw EBackupError(BackupErrorText(beCannotReadArchive));
    return GetInt32(bytes);
}

bool TBackupFile::ReadSegment(TTarget* target) {
    // Without a target the segment is skipped, and what is wrong with it ends the restore; inside
    // a restored file it is that file's error.
    const auto fail = [&](int32_t code, const std::string& cause) {
        // Without a target, a short read becomes beCannotReadArchive and any other fault
        // beInvalidArchive, and both throw.
        if (!target)
            throw EBackupError(BackupErrorText(code == beCannotReadFile ? beCannotReadArchive : beInvalidArchive));
        SetError(code, cause.empty() ? std::string() : target->FileName + ": " + cause);
        m_continue = false;
        return false;
    };
    const auto failStructure = [&](const std::string& cause) {
        if (!target) throw EBackupError(BackupErrorText(beInvalidArchive));
        SetError(beCannotReadFile, target->FileName + ": " + cause);
        m_continue = false;
        return false;
    };
    const std::string cut = "the archive ends inside it";
    unsigned char signature[4];
    if (!ReadArchive(signature, 4)) return fail(beCannotReadFile, cut);
    if (std::memcmp(signature, SegmentSignature, 4) != 0)
        return failStructure("its data in the archive is damaged (no segment signature)");
    while (m_continue) {
        unsigned char word[4];
        if (!ReadArchive(word, 4)) return fail(beCannotReadFile, cut);
        const int32_t length = GetInt32(word);
        // A zero word ends the segment.
        if (length == 0) break;
        // The bound keeps one read inside a single block, whatever a damaged word says.
        if (length < -BlockSize || length > BlockSize)
            return failStructure("its data in the archive is damaged (block length " + std::to_string(length) +
                                 " is out of range)");
        const int count = length < 0 ? -length : length;
        if (!ReadArchive(m_inBuffer.data(), count)) return fail(beCannotReadFile, cut);
        if (target) {
            const unsigned char* data = m_inBuffer.data();
            int size = count;
            // Positive lengths are inflated; negative ones are copied as they are.
            if (length > 0) {
                size = m_zlib->Inflate(m_inBuffer.data(), count, m_outBuffer.data());
                if (size < 0) return fail(beCompression, {});
                data = m_outBuffer.data();
            }
            errno = 0;
            // The write's own errno becomes the detail, or EIO when none was set.
            if (target->Stream->Write(data, size) != size)
                return fail(beCannotReadFile, std::generic_category().message(errno ? errno : EIO));
            target->NoteWritten(data, static_cast<size_t>(size));
            Idle();
            m_done += size;
            Progress(target->FileName);
        } else {
            Idle();
        }
    }
    // The result is also true when cancelled mid-segment. Only errors return false.
    return true;
}

void TBackupFile::FinishTarget(TTarget& target) {
    if (!target.Stream) return;
    // The handler may swap the stream it is given. The file's permissions are still set on the
    // stream this restore opened.
    TFileStream* const own = target.Stream.get();
    TFileStream* stream = own;
    try {
        OnFileRestored(this, target.FileName, stream);
    } catch (...) {
        SetError(beCannotReadFile);
        m_continue = false;
    }
    // The archive keeps no permissions: a program is recognised by its first bytes.
    if (target.IsProgram()) ::fchmod(own->GetHandle(), detail::ExecutableMode());
    // The date goes to the handler's stream, or to the original one when the handler cleared it.
    FileSetDate((stream ? stream : own)->GetHandle(), target.Date);
    target.Stream.reset();
}

void TBackupFile::DiscardTarget(TTarget& target) {
    if (!target.Stream) return;
    // Only the file this restore wrote goes, should another have taken its name meanwhile.
    struct stat written {};
    struct stat named {};
    const bool same = ::fstat(target.Stream->GetHandle(), &written) == 0 &&
                      ::lstat(target.FileName.c_str(), &named) == 0 && written.st_dev == named.st_dev &&
                      written.st_ino == named.st_ino;
    target.Stream.reset();
    if (same) ::unlink(target.FileName.c_str());
}

namespace {

// What keeps the file [fileName] below [destDir] (components [components]) from being opened,
// by the errno [error] of the attempt.
std::string OpenFailureCause(const std::string& destDir, const std::vector<std::string>& components,
                             const std::string& fileName, int error) {
    struct stat info {};
    // The causes are checked in order: a path part over 255 bytes, a destination that is a file,
    // then another kind of entry in the way. Anything else gets errno's own text.
    if (error == ENAMETOOLONG &&
        std::any_of(components.begin(), components.end(), [](const std::string& c) { return c.size() > 255; }))
        return "its name is longer than 255 bytes";
    std::string folder = destDir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (error == ENOTDIR && ::stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return "the destination " + folder + " is a file, not a folder";
    // Regular files and links fall through to errno's text.
    if (::lstat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        return std::string(kelvory::NonFileKind(info)) + " of that name is in the way";
    return std::generic_category().message(error);
}

} // namespace

// Opens [target] for writing: truncated, or at its end to continue it after a volume switch.
// False with the error set when it cannot be opened.
bool TBackupFile::OpenTarget(TTarget& target, bool create) {
    if (target.Confined) {
        int handle = -1;
        int error = 0;
        switch (detail::OpenBelow(target.DestDir, target.Components, create, handle, error)) {
        case detail::TOpenResult::Opened: target.Stream = TFileStream::FromHandle(target.FileName, handle); return true;
        // An unsafe name records the error but leaves m_continue set. The caller then skips the
        // segment and goes on.
        case detail::TOpenResult::Unsafe: SetError(beUnsafeName); return false;
        case detail::TOpenResult::Failed:
            SetError(beCannotReadFile, target.FileName + ": " +
                                           OpenFailureCause(target.DestDir, target.Components, target.FileName, error));
            m_continue = false;
            return false;
        }
    } else {
        // A target the host chose in OnRestoreFile is the host's: it is not confined.
        try {
            const size_t slash = target.FileName.rfind('/');
            // Missing folders are created first.
            if (slash != std::string::npos && slash > 0) detail::ForceDirectories(target.FileName.substr(0, slash));
            target.Stream =
                std::make_unique<TFileStream>(target.FileName, create ? winlib::fmCreate : winlib::fmOpenWrite);
            // A continuation is appended at the end of what the earlier volume wrote.
            if (!create) target.Stream->Seek(0, winlib::soFromEnd);
            return true;
        } catch (...) {}
    }
    SetError(beCannotReadFile);
    m_continue = false;
    return false;
}

void TBackupFile::RestoreFileEntry(const std::string& name, const std::string& destDir) {
    unsigned char word[4];
    // This is the entry's date word, after its name.
    if (!ReadArchive(word, 4)) throw EBackupError(BackupErrorText(beCannotReadArchive));
    const int32_t date = GetInt32(word);
    // A new entry ends any chance to continue the previous file after a volume switch.
    m_pending.reset();
    if (name == FileListName) {
        // The file-ID list is read past, never restored.
        ReadSegment(nullptr);
        return;
    }
    // With no destination folder every name counts as unsafe.
    const auto components = destDir.empty() ? std::nullopt : detail::RestoreComponents(name, m_restoreFullPath);
    if (!components) {
        // It would land outside the destination (or, without one, at the building machine's path).
        SetError(beUnsafeName);
        ReadSegment(nullptr);
        return;
    }
    auto target = std::make_unique<TTarget>();
    target->DestDir = destDir;
    target->Components = *components;
    target->Date = date;
    target->FileName = destDir;
    // Example: destination "/out/" and parts {"a", "b.txt"} give "/out/a/b.txt".
    for (size_t i = 0; i < components->size(); ++i) target->FileName += (i ? "/" : "") + (*components)[i];

    const int32_t age = FileAge(target->FileName);
    // FileExists covers a file whose age reads as -1.
    const bool exists = age != -1 || FileExists(target->FileName);
    bool doRestore = false;
    // NOTE: ages compare as signed numbers, as archives made elsewhere expect: from 2044 on the top
    // bit is set, and such a date counts as older than any before it.
    switch (m_restoreMode) {
    // Example for rmNewer: a file of age 100 against an archive date of 200 is restored, while one
    // of age 300 is kept.
    case TRestoreMode::rmAll: doRestore = true; break;
    case TRestoreMode::rmNoOverwrite: doRestore = !exists; break;
    case TRestoreMode::rmNewer: doRestore = !exists || age < date; break;
    case TRestoreMode::rmExisting: doRestore = exists; break;
    case TRestoreMode::rmExistingNewer: doRestore = exists && age < date; break;
    }
    const std::string computed = target->FileName;
    try {
        // The handler may veto, force, or redirect the file by changing FileName.
        OnRestoreFile(this, target->FileName, date, doRestore);
    } catch (...) {
        SetError(beCannotReadFile);
        m_continue = false;
        return;
    }
    if (!doRestore) {
        ReadSegment(nullptr);
        return;
    }
    // Only an unchanged name is opened confined below the destination.
    target->Confined = target->FileName == computed;
    if (!OpenTarget(*target, true)) {
        // The segment is skipped only after an unsafe name. A failed open has already stopped the
        // restore.
        if (m_continue) ReadSegment(nullptr);
        return;
    }
    // The count is taken before reading and undone if the file fails.
    ++m_count;
    if (!ReadSegment(target.get())) {
        // Half a file is worse than none: it would pass for the whole one.
        DiscardTarget(*target);
        --m_count;
        return;
    }
    FinishTarget(*target);
    // The finished file stays pending, so a volume switch right after it can reopen it and append.
    m_pending = std::move(target);
}

void TBackupFile::OpenArchiveVolume(const std::string& name) {
    bool missing = false;
    std::string cause;
    const int fd = detail::OpenRegularFile(name, missing, cause);
    // The error names the volume and OpenRegularFile's cause.
    if (fd < 0) throw EBackupError(BackupErrorText(beCannotReadArchive) + " " + name + ": " + cause);
    m_ownedArchive = TFileStream::FromHandle(name, fd);
    m_archive = m_ownedArchive.get();
}

void TBackupFile::ContinueAfterVolumeSwitch(const std::string& digits) {
    CloseArchive();
    if (m_archiveName == StreamArchiveName) {
        m_continue = false;
        return;
    }
    // The digits are validated by Restore before this call.
    const int volume = std::stoi(digits);
    std::string next;
    // The user is asked again until the file exists or the prompt is refused. Example:
    // "backup.arc" with "002" waits for "backup.002".
    do {
        m_continue = AskForDisk(volume);
        next = ChangeFileExt(m_archiveName, "." + digits);
    } while (m_continue && !FileExists(next));
    if (!m_continue) return;
    OpenArchiveVolume(next);
    m_archiveName = next;
    // With no pending file, the continuation segment is read past.
    if (!m_pending) {
        ReadSegment(nullptr);
        return;
    }
    // create = false opens the pending file for appending.
    if (!OpenTarget(*m_pending, false)) {
        m_pending.reset();
        if (m_continue) ReadSegment(nullptr);
        return;
    }
    if (!ReadSegment(m_pending.get())) {
        // Any failure removes the whole file, including the part from earlier volumes.
        DiscardTarget(*m_pending);
        m_pending.reset();
        --m_count;
        return;
    }
    // OnFileRestored runs again for the continuation. The file stays pending for a further switch.
    FinishTarget(*m_pending);
}

bool TBackupFile::Restore(const std::string& archiveName, const std::string& destDir) {
    std::string dest = destDir;
    // The trailing slash lets file names be joined by simple appending.
    if (!dest.empty() && dest.back() != '/') dest += '/';
    m_error = beNone;
    m_errorDetail.clear();
    m_count = 0;
    m_continue = true;
    m_pending.reset();
    m_archiveName = archiveName;
    if (archiveName == StreamArchiveName) {
        if (!m_hostStream) return false;
    } else {
        struct stat info {};
        // A missing archive returns false with nothing reported. Other stat errors go on to
        // OpenArchiveVolume, which throws.
        if (::stat(archiveName.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return false;
    }
    m_running = true;
    // The running flag and the archive are let go on every way out, the exceptions included.
    struct TEndGuard {
        TBackupFile& self;
        ~TEndGuard() {
            self.CloseArchive();
            self.m_pending.reset();
            self.m_running = false;
        }
    } guard{*this};

    if (archiveName == StreamArchiveName)
        m_archive = m_hostStream;
    else
        OpenArchiveVolume(archiveName);
    // The header: the title is skipped, the count is not needed.
    uint32_t titleLength = static_cast<uint32_t>(ReadEntryInt32());
    // The title is read in block-sized pieces through m_inBuffer and dropped.
    while (titleLength > 0) {
        const uint32_t part = std::min<uint32_t>(titleLength, BlockSize);
        if (!ReadArchive(m_inBuffer.data(), part)) throw EBackupError(BackupErrorText(beCannotReadArchive));
        titleLength -= part;
    }
    m_total = ReadEntryInt32();
    m_headerCount = ReadEntryInt32();
    m_done = 0;

    try {
        while (m_continue) {
            const int32_t nameLength = ReadEntryInt32();
            if (nameLength == 0) break;
            // A negative length is passed over, and the next word is read as a name length.
            if (nameLength < 0) continue;
            // Overlong lengths are refused before any memory is allocated for the name.
            if (nameLength > MaxNameLength) throw EBackupError(BackupErrorText(beInvalidArchive));
            std::string name(static_cast<size_t>(nameLength), '\0');
            if (!ReadArchive(name.data(), nameLength)) throw EBackupError(BackupErrorText(beCannotReadArchive));
            if (name.starts_with(VolumeSwitchName)) {
                const std::string digits = name.substr(VolumeSwitchName.size());
                // The switch entry must end in exactly three digits, as VolumeDigits writes them.
                if (digits.size() != 3 ||
                    !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    throw EBackupError(BackupErrorText(beInvalidArchive));
                ContinueAfterVolumeSwitch(digits);
                continue;
            }
            RestoreFileEntry(name, dest);
        }
    } catch (const EBackupError&) {
        // Archive errors reach the caller without a report. The guard still closes the archive.
        throw;
    } catch (...) {
        // Out of memory and the like: the file being restored failed.
        SetError(beCannotReadFile);
        m_continue = false;
    }
    CloseArchive();
    // Cancelling through a progress handler also makes the result false.
    const bool result = m_error == beNone && m_continue;
    ProgressAt({}, 100);
    m_running = false;
    if (m_error != beNone) ReportError(m_error);
    return result;
}

} // namespace kelvory::distribution
