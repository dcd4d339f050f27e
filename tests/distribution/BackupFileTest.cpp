// BackupFileTest.cpp — the setup archive: its bytes, round trips, volumes, restore modes, errors
// and archives made to escape the destination.
#include "ArchiveSupport.h"

#include "distribution/BackupFile.h"
#include "winlib/ClassRegistry.h"
#include "winlib/Property.h"
#include "winlib/Strings.h"

#include <zlib.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archive_test {
namespace {

using kelvory::distribution::TBackupFile;
using kelvory::distribution::TCompressionLevel;
using kelvory::distribution::TRestoreMode;

// The DOS stamp given to most source files. Every entry stores it as the four bytes after its
// name, so the expected byte strings below embed it. It packs as Dos shows: year 2020 - 1980 = 40
// in the top bits, and second 30 is kept as 15.
constexpr uint32_t SampleDate = Dos(2020, 5, 17, 10, 20, 30);

// Packs [data] into one whole zlib stream at [level]. The buffer starts at compressBound, so the
// output fits; compress2 then sets size to the real length and resize trims the rest. The errors
// cases use it to build block bodies by hand.
std::string Zlib(const std::string& data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), level);
    out.resize(size);
    return out;
}

// Reads the little-endian signed 32-bit value at [at]. The loop starts at byte 3 so that the
// highest byte is shifted furthest. For example, 01 00 00 00 gives 1 and FF FF FF FF gives -1. The
// caller keeps at + 4 within bytes.
int32_t Int32At(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

// A component with its errors and disk prompts recorded, that never shows a box unless asked.
struct TRecorder {
    TBackupFile archive{nullptr};
    // One (code, text) pair per OnError call. The error tests compare it with exactly one pair,
    // which shows each failure is reported once.
    std::vector<std::pair<int32_t, std::string>> errors;
    // The volume numbers OnNeedDisk was asked for, in order, e.g. {2, 3} for a three-volume
    // archive.
    std::vector<int> disks;
    // One (name, percent) pair per OnProgress call. The steps with an empty name are the start and
    // end marks, ("", 0) and ("", 100).
    std::vector<std::pair<std::string, int>> progress;
    // The memory stream that ":STREAM" backups write into and RestoreBytes restores from.
    kelvory::winlib::TMemoryStream stream;

    // With [recordErrors] false, OnError stays unset. Errors then reach the dialog service as a
    // message box, which the Errors and Volumes fixtures read from the transcript.
    explicit TRecorder(bool recordErrors = true) {
        if (recordErrors)
            archive.OnError = [this](kelvory::winlib::TObject*, int32_t code, const std::string& text) {
                errors.emplace_back(code, text);
            };
        // The handler never touches the continue flag, so recording progress never stops an
        // operation.
        archive.OnProgress = [this](kelvory::winlib::TObject*, const std::string& name, uint8_t percent, bool&) {
            progress.emplace_back(name, percent);
        };
        // Without this stream, a backup to ":STREAM" or a restore from StreamArchiveName would
        // have nothing to write into or read from.
        archive.SetStream(&stream);
    }
    // Answers volume prompts: go on while the next volume is wanted and [answers] says so.
    void AnswerDisks(std::vector<bool> answers) {
        // [answers] is captured by value, so the vector may go out of scope. Prompt n gets
        // answers[n - 1], and any prompt beyond the list gets false. For example, {true, true}
        // with three prompts records {2, 3, 4} and refuses the fourth volume.
        archive.OnNeedDisk = [this, answers](kelvory::winlib::TObject*, uint16_t disk, bool& goOn) {
            disks.push_back(disk);
            // The size test comes first, so the index is read only while it is in range.
            goOn = disks.size() <= answers.size() && answers[disks.size() - 1];
        };
    }
    // The masks go into the list in order. [archiveName] is either a path or ":STREAM".
    bool BackupFiles(const std::vector<std::string>& masks, const std::string& archiveName) {
        kelvory::winlib::TStringList list;
        for (const std::string& mask : masks) list.Add(mask);
        return archive.Backup(list, archiveName);
    }
    // Clear drops any bytes an earlier backup left in the stream. SetPosition(0) rewinds after
    // Write, so Restore reads from the header and not from the end.
    bool RestoreBytes(const std::string& bytes, const std::string& dest) {
        stream.Clear();
        stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        return archive.Restore(kelvory::distribution::StreamArchiveName, dest);
    }
    std::string Bytes() const { return std::string(stream.GetBytes()); }
};

// Writes the file and stamps it with [date], the stamp the backup stores. Restored files are later
// compared against that stamp through FileAge.
void MakeFile(const std::string& path, const std::string& bytes, uint32_t date = SampleDate) {
    WriteFile(path, bytes);
    ASSERT_TRUE(kelvory::distribution::FileSetDate(path, static_cast<int32_t>(date)));
}

// ==== The component as the class library sees it ================================================

TEST(BackupFileClass, PublishesItsPropertiesInOrderAndRegisters) {
    // Collects every published property in order, the inherited ones included.
    std::vector<std::string> names;
    for (const kelvory::winlib::TPropInfo* p : TBackupFile::StaticClass().Properties()) names.push_back(p->Name);
    // TBackupFile's own fourteen properties are taken as the last fourteen names, after those it
    // inherits.
    const std::vector<std::string> own(names.end() - 14, names.end());
    EXPECT_EQ(own, (std::vector<std::string>{"Version", "BackupTitle", "BackupMode", "CompressionLevel", "RestoreMode",
                                             "MaxSize", "SetArchiveFlag", "OnProgress", "OnNeedDisk", "OnRestoreFile",
                                             "OnFileRestored", "OnError", "RestoreFullPath", "SaveFileID"}));
    // Only the properties TBackupFile declares itself are checked: none of them has a default
    // value.
    for (const kelvory::winlib::TPropInfo* p : TBackupFile::StaticClass().Properties())
        if (p->Declaring == &TBackupFile::StaticClass()) {
            EXPECT_FALSE(p->DefaultValue) << p->Name;
        }

    TBackupFile archive(nullptr);
    // The version reads back as "5.00" whatever is set.
    archive.SetVersion("9.99");
    EXPECT_EQ(archive.GetVersion(), "5.00");
    // Choosing incremental mode turns the archive flag on as well.
    archive.SetBackupMode(kelvory::distribution::TBackupMode::bmIncremental);
    EXPECT_TRUE(archive.GetSetArchiveFlag());

    // Registration is what makes the class findable by name in the global registry.
    kelvory::distribution::RegisterDistributionClasses();
    EXPECT_EQ(kelvory::winlib::TClassRegistry::Global().Find("TBackupFile"), &TBackupFile::StaticClass());
}

// ==== Archive bytes ==============================================================================

TEST(ArchiveBytes, OneFileWithOneDeflatedBlock) {
    TScratch scratch;
    const std::string path = scratch / "a.txt";
    MakeFile(path, "a");
    TRecorder r;
    // Title "T" shows up as a one-byte title in the header. clMax is the level the hand-made zlib
    // bytes below assume.
    r.archive.SetBackupTitle("T");
    r.archive.SetCompressionLevel(TCompressionLevel::clMax);
    ASSERT_TRUE(r.BackupFiles({path}, ":STREAM"));
    // "a" at level 9: zlib header 78 DA; one final fixed-Huffman block: literal 0x61 (code
    // 10010001), end of block (0000000) -> 4B 04 00; Adler-32 of "a" = 0x00620062.
    const std::string expected = TBytes()
                                     .Header("T", 1, 1)
                                     .Name(path)
                                     .I32(SampleDate)
                                     .Signature()
                                     .I32(9)
                                     .Hex({0x78, 0xDA, 0x4B, 0x04, 0x00, 0x00, 0x62, 0x00, 0x62})
                                     .I32(0)
                                     .I32(0)
                                     .Data();
    // Layout: title length and title, total bytes (1), file count (1); then for each entry a name
    // length and name, the date, the signature, and blocks with signed lengths (9 here, positive
    // for a zlib stream). A 0 ends the segment, and a final 0 name length ends the archive.
    EXPECT_EQ(r.Bytes(), expected);
    EXPECT_TRUE(r.errors.empty());
}

TEST(ArchiveBytes, EmptyFileIsASignatureAndAnEndOfSegment) {
    TScratch scratch;
    const std::string path = scratch / "empty";
    MakeFile(path, "");
    TRecorder r;
    ASSERT_TRUE(r.BackupFiles({path}, ":STREAM"));
    // No blocks at all: the signature is followed straight by the segment's 0, and the header
    // total is 0.
    EXPECT_EQ(r.Bytes(), TBytes().Header("", 0, 1).Name(path).I32(SampleDate).Signature().I32(0).I32(0).Data());
}

TEST(ArchiveBytes, IncompressibleBlocksAreStoredAndTheLastByteIsABlockOfItsOwn) {
    TScratch scratch;
    const std::string path = scratch / "random.bin";
    // 16385 bytes of noise: one full 16384-byte block plus a single byte left over.
    const std::string data = RandomBytes(16385, 7);
    MakeFile(path, data);
    // Every level, clNone included, must store the full noise block the same way.
    for (TCompressionLevel level : {TCompressionLevel::clFastest, TCompressionLevel::clNone,
                                    TCompressionLevel::clDefault, TCompressionLevel::clMax}) {
        TRecorder r;
        r.archive.SetCompressionLevel(level);
        ASSERT_TRUE(r.BackupFiles({path}, ":STREAM"));
        const std::string bytes = r.Bytes();
        // Stored writes a negative length, here -16384, followed by the raw bytes. So the first
        // block is kept as it was read.
        const std::string start =
            TBytes().Header("", 16385, 1).Name(path).I32(SampleDate).Signature().Stored(data.substr(0, 16384)).Data();
        ASSERT_EQ(bytes.substr(0, start.size()), start);
        // The 16385th byte alone: a zlib stream (it shrinks below 16384) except at level 0, whose
        // stored stream of one byte still fits: either way a positive length.
        const int32_t length = Int32At(bytes, start.size());
        ASSERT_GT(length, 0);
        EXPECT_EQ(Inflated(bytes.substr(start.size() + 4, static_cast<size_t>(length))), data.substr(16384));
        // After the last block come the segment end and the archive's closing zero name length.
        EXPECT_EQ(bytes.substr(start.size() + 4 + static_cast<size_t>(length)), TBytes().I32(0).I32(0).Data());
    }
}

TEST(ArchiveBytes, FileIdListComesFirstAndItsTemporaryFileGoes) {
    TScratch scratch;
    const std::string temp = scratch / "tmp";
    fs::create_directories(temp);
    const std::string path = scratch / "b";
    MakeFile(path, "xyz");
    // The file-ID list goes to a temporary file under TMPDIR. The old value is saved so it can be
    // put back.
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string saved = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    TRecorder r;
    r.archive.SetSaveFileID(true);
    const bool ok = r.BackupFiles({path}, ":STREAM");
    // TMPDIR is put back before any assertion, so a failure cannot leave it pointing into the
    // scratch folder, which is removed.
    if (oldTmp)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ASSERT_TRUE(ok);
    // The temporary list file is deleted once the backup is done.
    EXPECT_TRUE(fs::is_empty(temp));

    // One list line per file: path, tab, the date as a decimal number, '=', the size (3 for
    // "xyz"), newline.
    const std::string list = path + "\t" + std::to_string(SampleDate) + "=3\n";
    const std::string bytes = r.Bytes();
    // The total counts the list's bytes plus the 3 of "xyz", but the file count stays 1. The
    // FILE:LIST entry counts toward bytes, not files.
    const std::string head = TBytes().Header("", static_cast<int32_t>(3 + list.size()), 1).Name("FILE:LIST").Data();
    ASSERT_EQ(bytes.substr(0, head.size()), head);
    size_t at = head.size() + 4; // the temporary file's date
    ASSERT_EQ(bytes.substr(at, 4), std::string("EC2\0", 4));
    // The list is stored as one zlib block with a positive length.
    const int32_t length = Int32At(bytes, at + 4);
    ASSERT_GT(length, 0);
    EXPECT_EQ(Inflated(bytes.substr(at + 8, static_cast<size_t>(length))), list);
    at += 8 + static_cast<size_t>(length);
    // The end of the list's segment, then the file itself.
    const std::string next = TBytes().I32(0).Name(path).I32(SampleDate).Signature().Data();
    EXPECT_EQ(bytes.substr(at, next.size()), next);
    // The archive closes with the file's segment end and a zero name length.
    EXPECT_TRUE(bytes.ends_with(TBytes().I32(0).I32(0).Data()));
}

TEST(ArchiveBytes, MasksFolderPatternsAndSubfolders) {
    TScratch scratch;
    const std::string root = scratch / "src";
    for (const char* name : {"A.TXT", "b.txt", "c.bin", ".hidden.txt", "sub/d.Txt", "sub/deeper/e.txt", "other/f.txt"})
        MakeFile(root + "/" + name, name);
    fs::create_symlink(root + "/sub", root + "/link-to-sub"); // not descended
    fs::create_symlink(root + "/c.bin", root + "/link.txt"); // stored as the file it names
    struct Row {
        std::vector<std::string> masks;
        std::vector<std::string> stored;
    };
    // Rows: *.txt matches regardless of case and includes dot files. The " /s" suffix descends
    // into subfolders, whose files come before the folder's own. Masks that name the same file
    // store it once. ? matches one character. A mask that matches nothing still gives a
    // successful, empty archive.
    const Row rows[] = {
        {{root + "/*.txt"}, {".hidden.txt", "A.TXT", "b.txt", "link.txt"}},
        {{root + "/*.TXT /s"},
         {"other/f.txt", "sub/deeper/e.txt", "sub/d.Txt", ".hidden.txt", "A.TXT", "b.txt", "link.txt"}},
        {{root + "/b.txt", root + "/B.TXT", root + "/?.txt"}, {"b.txt", "A.TXT"}},
        {{root + "/*.*"}, {".hidden.txt", "A.TXT", "b.txt", "c.bin", "link.txt"}},
        {{root + "/nothing*"}, {}},
    };
    for (const Row& row : rows) {
        TRecorder r;
        r.archive.SetCompressionLevel(TCompressionLevel::clNone);
        ASSERT_TRUE(r.BackupFiles(row.masks, ":STREAM"));
        // Walk the entries for their names.
        const std::string bytes = r.Bytes();
        std::vector<std::string> stored;
        // With an empty title, the header is three 32-bit fields (title length 0, total, count),
        // so the first entry starts at byte 12.
        size_t at = 12;
        // A zero name length marks the end of the archive.
        for (int32_t length; (length = Int32At(bytes, at)) != 0;) {
            // Drops the root and its slash, leaving names relative to src for comparison.
            stored.push_back(bytes.substr(at + 4, static_cast<size_t>(length)).substr(root.size() + 1));
            // Skips the name length, the name, the date and the signature.
            at += 4 + static_cast<size_t>(length) + 4 + 4;
            // The sign of a block length only tells stored from zlib. Its absolute value is the
            // number of bytes to skip, until the segment's 0.
            for (int32_t block; (block = Int32At(bytes, at)) != 0;)
                at += 4 + static_cast<size_t>(block < 0 ? -block : block);
            at += 4;
        }
        EXPECT_EQ(stored, row.stored) << row.masks[0];
        // The header's count field, at byte 8, must match the number of entries walked.
        EXPECT_EQ(Int32At(bytes, 8), static_cast<int32_t>(row.stored.size()));
    }
}

TEST(ArchiveBytes, TheArchiveItselfIsNeverCollectedAndTotalsBeyond32BitsAreRefused) {
    TScratch scratch;
    MakeFile(scratch / "src/a", "a");
    TRecorder r;
    for (const char* name : {"src/SETUP.Z", "src/../src/SETUP.Z"}) {
        // The second time round an earlier archive lies in the folder too.
        ASSERT_TRUE(r.BackupFiles({scratch / "src/*"}, scratch / name));
        // dest is cleared each round, so Tree shows only what that restore wrote.
        fs::remove_all(scratch / "dest");
        ASSERT_TRUE(r.archive.Restore(scratch / name, scratch / "dest"));
        EXPECT_EQ(Tree(scratch / "dest"), (std::map<std::string, std::string>{{"a", "a"}})) << name;
    }

    // 2 GiB of holes: the header's 32-bit total cannot hold it, and nothing is written or read.
    TScratch big;
    std::ofstream(big / "huge").close();
    // A sparse file of 2^31 bytes, one more than the largest signed 32-bit value 2147483647, so it
    // cannot fit the header's total.
    fs::resize_file(big / "huge", uint64_t{1} << 31);
    TRecorder refused;
    EXPECT_FALSE(refused.BackupFiles({big / "huge"}, big / "SETUP.Z"));
    // Refused with code 4 before anything is written, which is why no archive file exists
    // afterwards.
    EXPECT_EQ(refused.errors, (std::vector<std::pair<int32_t, std::string>>{{4, "Cannot write to archive"}}));
    EXPECT_FALSE(fs::exists(big / "SETUP.Z"));
}

// ==== Round trips ================================================================================

TEST(RoundTrip, SizesLevelsAndPaths) {
    // Sizes around the 16384-byte block: empty, one byte, one below, exact, one above, and 3 MiB
    // spanning many blocks.
    const size_t sizes[] = {0, 1, 16383, 16384, 16385, 3u << 20};
    struct Level {
        TCompressionLevel level;
        bool fullPath;
    };
    const Level levels[] = {{TCompressionLevel::clFastest, false},
                            {TCompressionLevel::clNone, false},
                            {TCompressionLevel::clDefault, true},
                            {TCompressionLevel::clMax, false},
                            {TCompressionLevel::clMax, true}};
    for (const Level& level : levels) {
        TScratch scratch;
        std::vector<std::pair<std::string, std::string>> files;
        for (size_t size : sizes) {
            // Half text, half noise: both block kinds.
            std::string data = TextBytes(size / 2) + RandomBytes(size - size / 2, static_cast<uint32_t>(size));
            const std::string path = scratch / ("src/f" + std::to_string(size));
            MakeFile(path, data, Dos(2001, 2, 3, 4, 5, 6));
            files.emplace_back(path, std::move(data));
        }
        TRecorder r;
        r.archive.SetCompressionLevel(level.level);
        ASSERT_TRUE(r.BackupFiles({scratch / "src/*"}, scratch / "SETUP.Z"));
        // RestoreFullPath is set after the backup and affects only the restore.
        r.archive.SetRestoreFullPath(level.fullPath);
        ASSERT_TRUE(r.archive.Restore(scratch / "SETUP.Z", scratch / "dest"));
        // GetFileCount after the restore equals the six entries read.
        EXPECT_EQ(r.archive.GetFileCount(), static_cast<int32_t>(std::size(sizes)));
        for (const auto& [path, data] : files) {
            // With a full path the absolute source path, which starts with '/', is appended to
            // "dest"; otherwise only the file name lands in dest.
            const std::string target =
                level.fullPath ? scratch / ("dest" + path) : scratch / ("dest/" + fs::path(path).filename().string());
            EXPECT_EQ(ReadFile(target), data) << target;
            // The restored file gets the archived DOS stamp, not the time it was written.
            EXPECT_EQ(kelvory::distribution::FileAge(target), static_cast<int32_t>(Dos(2001, 2, 3, 4, 5, 6))) << target;
        }
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST(Progress, StartsAtZeroEndsAtHundredAndStaysInRange) {
    TScratch scratch;
    MakeFile(scratch / "src/a", TextBytes(50000));
    MakeFile(scratch / "src/b", "");
    TRecorder r;
    ASSERT_TRUE(r.BackupFiles({scratch / "src/*"}, scratch / "SETUP.Z"));
    // At least the start mark, one step naming a, and the end mark.
    ASSERT_GE(r.progress.size(), 3u);
    EXPECT_EQ(r.progress.front(), std::make_pair(std::string(), 0));
    EXPECT_EQ(r.progress.back(), std::make_pair(std::string(), 100));
    // During a backup the named steps carry the source path; during a restore they carry the
    // target path under dest.
    EXPECT_EQ(r.progress[1].first, scratch / "src/a");
    r.progress.clear();
    ASSERT_TRUE(r.archive.Restore(scratch / "SETUP.Z", scratch / "dest"));
    EXPECT_EQ(r.progress.back(), std::make_pair(std::string(), 100));
    EXPECT_EQ(r.progress.front().first, scratch / "dest/a");
    // The percentages never fall. The last pair, which ends in the ("", 100) mark, is left out of
    // the comparison.
    for (size_t i = 1; i + 1 < r.progress.size(); ++i) EXPECT_LE(r.progress[i - 1].second, r.progress[i].second);

    // Only empty files: a total of 0 reads as done.
    TRecorder empty;
    ASSERT_TRUE(empty.BackupFiles({scratch / "src/b"}, ":STREAM"));
    for (const auto& step : empty.progress) EXPECT_TRUE(step.second == 0 || step.second == 100);
}

TEST(Progress, CancelFromTheHandlerStopsTheBackup) {
    TScratch scratch;
    MakeFile(scratch / "src/a", RandomBytes(100000, 3));
    TBackupFile archive(nullptr);
    int calls = 0;
    // Only named steps are counted, so the ("", 0) start mark does not count. The second named
    // step clears the flag.
    archive.OnProgress = [&](kelvory::winlib::TObject*, const std::string& name, uint8_t, bool& goOn) {
        if (!name.empty() && ++calls == 2) goOn = false;
    };
    kelvory::winlib::TStringList list;
    list.Add(scratch / "src/a");
    EXPECT_FALSE(archive.Backup(list, scratch / "SETUP.Z"));
    // Exactly two named steps: none follows the cancel.
    EXPECT_EQ(calls, 2);
    // The running state is reset even when the handler cancels.
    EXPECT_FALSE(archive.IsRunning());
}

TEST(Progress, FilesThatShrinkOrGrowAfterSizingAreStoredAsFarAsSized) {
    TScratch scratch;
    // a is 40000 bytes of text, b 20000 of noise, c 5000 of text.
    const std::string a = TextBytes(40000), b = RandomBytes(20000, 21), c = TextBytes(5000);
    MakeFile(scratch / "src/a", a);
    MakeFile(scratch / "src/b", b);
    MakeFile(scratch / "src/c", c);
    TRecorder r;
    bool changed = false;
    r.archive.OnProgress = [&](kelvory::winlib::TObject*, const std::string& name, uint8_t percent, bool&) {
        r.progress.emplace_back(name, percent);
        // The flag makes the files change once, on a's first step, after every size has been
        // taken.
        if (name == scratch / "src/a" && !changed) {
            // b shrinks and c grows while a is being stored: their sizes were taken already.
            changed = true;
            fs::resize_file(scratch / "src/b", 10);
            std::ofstream(scratch / "src/c", std::ios::app) << std::string(1000, 'x');
        }
    };
    ASSERT_TRUE(r.BackupFiles({scratch / "src/*"}, scratch / "SETUP.Z"));
    for (const auto& step : r.progress) EXPECT_LE(step.second, 100);
    ASSERT_TRUE(r.archive.Restore(scratch / "SETUP.Z", scratch / "dest"));
    EXPECT_EQ(ReadFile(scratch / "dest/a"), a);
    // b shrank to 10 bytes and only those 10 bytes are restored. c grew by 1000 bytes, but only
    // its 5000 sized bytes are kept.
    EXPECT_EQ(ReadFile(scratch / "dest/b"), b.substr(0, 10));
    EXPECT_EQ(ReadFile(scratch / "dest/c"), c);
}

TEST(Progress, AHandlerThatThrowsFailsTheBackupOnce) {
    TScratch scratch;
    MakeFile(scratch / "src/a", "a");
    TRecorder r;
    // The exception does not leave Backup: it returns false with one error recorded and the
    // running state reset.
    r.archive.OnProgress = [](kelvory::winlib::TObject*, const std::string&, uint8_t, bool&) {
        throw std::runtime_error("handler");
    };
    EXPECT_FALSE(r.BackupFiles({scratch / "src/a"}, scratch / "SETUP.Z"));
    EXPECT_FALSE(r.archive.IsRunning());
    EXPECT_EQ(r.errors.size(), 1u);
}

// ==== Volumes ====================================================================================

class Volumes : public ScriptedDialogs {};

TEST_F(Volumes, ThreeVolumesWithoutHeadersRestoreBack) {
    TScratch scratch;
    const std::string path = scratch / "src/big";
    const std::string data = RandomBytes(40000, 11); // three stored blocks: 16384, 16384, 7232
    MakeFile(path, data);
    TRecorder r;
    // Yes to disks 2 and 3. The OnNeedDisk handler also keeps the built-in prompt box from
    // appearing.
    r.AnswerDisks({true, true});
    // One block per volume: a volume stops taking blocks once it holds MaxSize - 16484 bytes.
    const int32_t maxSize = 16484 + 1000 + static_cast<int32_t>(path.size());
    r.archive.SetMaxSize(maxSize);
    ASSERT_TRUE(r.BackupFiles({path}, scratch / "SETUP.Z"));
    EXPECT_EQ(r.disks, (std::vector<int>{2, 3}));
    // Volumes after the first are named SETUP.002 and SETUP.003, next to SETUP.Z.
    const std::string v1 = ReadFile(scratch / "SETUP.Z"), v2 = ReadFile(scratch / "SETUP.002"),
                      v3 = ReadFile(scratch / "SETUP.003");
    // Full blocks of noise do not shrink below 16384 bytes and are stored; the last 7232 bytes fit
    // in a zlib stream of stored deflate blocks.
    EXPECT_TRUE(v1 == TBytes()
                          .Header("", 40000, 1)
                          .Name(path)
                          .I32(SampleDate)
                          .Signature()
                          .Stored(data.substr(0, 16384))
                          .I32(0)
                          .Name("NEXT:DISK002")
                          .Data());
    // A following volume has no header or name. It goes straight on with the signature and a
    // block, then ends with a segment 0 and the switch entry to the next volume.
    EXPECT_TRUE(v2 == TBytes().Signature().Stored(data.substr(16384, 16384)).I32(0).Name("NEXT:DISK003").Data());
    ASSERT_GT(v3.size(), 16u);
    EXPECT_EQ(v3.substr(0, 4), std::string("EC2\0", 4));
    const int32_t last = Int32At(v3, 4);
    // The third volume's overhead is 16 bytes: signature, block length, segment end and archive
    // end.
    ASSERT_EQ(static_cast<size_t>(last), v3.size() - 16);
    EXPECT_TRUE(Inflated(v3.substr(8, static_cast<size_t>(last))) == data.substr(32768));
    EXPECT_EQ(v3.substr(8 + static_cast<size_t>(last)), TBytes().I32(0).I32(0).Data());
    // No volume is larger than MaxSize.
    for (const std::string* v : {&v1, &v2, &v3}) EXPECT_LE(v->size(), static_cast<size_t>(maxSize));

    r.disks.clear();
    ASSERT_TRUE(r.archive.Restore(scratch / "SETUP.Z", scratch / "dest"));
    // The restore asks for the same disks in the same order.
    EXPECT_EQ(r.disks, (std::vector<int>{2, 3}));
    EXPECT_EQ(ReadFile(scratch / "dest/big"), data);
    EXPECT_EQ(kelvory::distribution::FileAge(scratch / "dest/big"), static_cast<int32_t>(SampleDate));
    EXPECT_TRUE(Dialogs().Transcript().empty());
}

TEST_F(Volumes, TheBoxAsksForEachDiskAndCancelEndsTheOperation) {
    TScratch scratch;
    const std::string path = scratch / "src/big";
    MakeFile(path, RandomBytes(40000, 12));
    const std::string prompt2 = "Please insert disk 2 and click OK to continue.";
    const std::string prompt3 = "Please insert disk 3 and click OK to continue.";
    struct Row {
        std::vector<std::string> answers;
        bool result;
        std::vector<std::string> prompts;
        bool thirdVolume;
    };
    const Row rows[] = {
        {{"OK", "OK"}, true, {prompt2, prompt3}, true},
        {{"Cancel"}, false, {prompt2}, false},
        {{"OK", "Cancel"}, false, {prompt2, prompt3}, false},
    };
    for (const Row& row : rows) {
        fs::remove_all(scratch / "out");
        fs::create_directories(scratch / "out");
        // Queued answers are used in order, one per prompt box, since no OnNeedDisk handler is
        // set.
        for (const std::string& answer : row.answers) Dialogs().Answer(answer);
        // The transcript grows across rows, so only entries added during this row are read.
        const size_t before = Dialogs().Transcript().size();
        TRecorder r(false);
        r.archive.SetMaxSize(16484 + 1000 + static_cast<int32_t>(path.size()));
        EXPECT_EQ(r.BackupFiles({path}, scratch / "out/SETUP.Z"), row.result);
        std::vector<std::string> prompts;
        for (size_t i = before; i < Dialogs().Transcript().size(); ++i)
            prompts.push_back(Dialogs().Transcript()[i].Text);
        EXPECT_EQ(prompts, row.prompts); // a refused volume is no error: no error box follows
        // A third volume file exists only when the whole backup succeeded. A cancelled backup
        // leaves none behind.
        EXPECT_EQ(fs::exists(scratch / "out/SETUP.003"), row.thirdVolume);
    }
}

TEST_F(Volumes, TooSmallAVolumeAndTooManyVolumesAreRefused) {
    TScratch scratch;
    const std::string path = scratch / "src/f";
    MakeFile(path, RandomBytes(40000, 13));
    // Each of these sizes is refused before anything is written: code 4, no file and no prompt.
    for (int32_t maxSize : {1, 100, 16488, -1}) {
        TRecorder r;
        r.archive.SetMaxSize(maxSize);
        EXPECT_FALSE(r.BackupFiles({path}, scratch / "SETUP.Z")) << maxSize;
        EXPECT_EQ(r.errors, (std::vector<std::pair<int32_t, std::string>>{{4, "Cannot write to archive"}}));
        EXPECT_FALSE(fs::exists(scratch / "SETUP.Z")) << "nothing is written";
        EXPECT_TRUE(r.disks.empty());
    }
    // The smallest size that works takes one block per volume.
    TRecorder smallest;
    smallest.AnswerDisks({true, true, true});
    smallest.archive.SetMaxSize(16489);
    EXPECT_TRUE(smallest.BackupFiles({path}, scratch / "SETUP.Z"));
    EXPECT_EQ(smallest.disks, (std::vector<int>{2, 3, 4}));

    // A thousandth volume would be named SETUP.000: the backup stops at 999 instead.
    MakeFile(path, RandomBytes(1000 * 16384, 14));
    TRecorder many;
    // There are more yes answers than volumes, so only the name limit ends the backup.
    many.AnswerDisks(std::vector<bool>(2000, true));
    many.archive.SetMaxSize(16489);
    many.archive.SetCompressionLevel(TCompressionLevel::clNone);
    fs::create_directories(scratch / "many");
    EXPECT_FALSE(many.BackupFiles({path}, scratch / "many/SETUP.Z"));
    EXPECT_EQ(many.errors, (std::vector<std::pair<int32_t, std::string>>{{4, "Cannot write to archive"}}));
    // 998 prompts: disks 2 through 999.
    EXPECT_EQ(many.disks.size(), 998u);
    // The volumes of a failed backup never take their names: nothing of it stays.
    EXPECT_TRUE(fs::is_empty(scratch / "many"));
}

// ==== Restore modes and events ===================================================================

TEST(RestoreModes, EachModeAgainstEachTargetState) {
    constexpr uint32_t archived = Dos(2020, 1, 1, 12, 0, 0);
    enum State { Missing, Older, Same, Newer };
    // Indexed by State. Missing's 0 is never used, since no target file is made in that state.
    const uint32_t stateDates[] = {0, Dos(2018, 1, 1, 12, 0, 0), archived, Dos(2022, 1, 1, 12, 0, 0)};
    struct Row {
        TRestoreMode mode;
        bool written[4];
    };
    // rmNoOverwrite writes only missing targets. rmNewer writes when the target is missing or
    // older. rmExisting writes only over an existing target. rmExistingNewer writes only over an
    // older one. An equal date counts as not older.
    const Row rows[] = {
        {TRestoreMode::rmAll, {true, true, true, true}},
        {TRestoreMode::rmNoOverwrite, {true, false, false, false}},
        {TRestoreMode::rmNewer, {true, true, false, false}},
        {TRestoreMode::rmExisting, {false, true, true, true}},
        {TRestoreMode::rmExistingNewer, {false, true, false, false}},
    };
    TScratch scratch;
    const std::string data = TextBytes(40000); // three blocks, so a skip must walk them
    MakeFile(scratch / "src/x", data, archived);
    // y comes after x in the archive, so reaching y shows a skipped x's blocks were walked past.
    MakeFile(scratch / "src/y", "after", archived);
    TRecorder r;
    // One archive serves every mode and state.
    ASSERT_TRUE(r.BackupFiles({scratch / "src/x", scratch / "src/y"}, scratch / "SETUP.Z"));
    for (const Row& row : rows) {
        for (int state = Missing; state <= Newer; ++state) {
            fs::remove_all(scratch / "dest");
            fs::create_directories(scratch / "dest");
            // The target holds "old" with that state's date, so any overwrite is visible in its
            // content.
            if (state != Missing) MakeFile(scratch / "dest/x", "old", stateDates[state]);
            std::vector<std::string> offered;
            // Every entry, including a skipped one, is offered with its archived date.
            r.archive.OnRestoreFile = [&](kelvory::winlib::TObject*, std::string& name, int32_t age, bool&) {
                offered.push_back(fs::path(name).filename().string());
                EXPECT_EQ(age, static_cast<int32_t>(archived));
            };
            r.archive.SetRestoreMode(row.mode);
            ASSERT_TRUE(r.archive.Restore(scratch / "SETUP.Z", scratch / "dest"));
            // The target was written only if it now holds the archived data instead of "old".
            const bool written = ReadFile(scratch / "dest/x") == data;
            EXPECT_EQ(written, row.written[state]) << static_cast<int>(row.mode) << " state " << state;
            EXPECT_EQ(offered, (std::vector<std::string>{"x", "y"})) << "the entry after a skipped one is read";
        }
    }
}

TEST(RestoreEvents, FileListIsNeverRestoredAndHandlersSteerTheRest) {
    TScratch scratch;
    MakeFile(scratch / "src/a", "alpha");
    MakeFile(scratch / "src/b", "beta");
    TRecorder r;
    // SaveFileID adds a FILE:LIST entry, which is never offered to OnRestoreFile.
    r.archive.SetSaveFileID(true);
    ASSERT_TRUE(r.BackupFiles({scratch / "src/*"}, scratch / "SETUP.Z"));

    std::vector<std::string> offered;
    r.archive.OnRestoreFile = [&](kelvory::winlib::TObject*, std::string& name, int32_t, bool& doRestore) {
        offered.push_back(name);
        if (name.ends_with("/a")) name = scratch / "dest/renamed/a2"; // the host's choice of target
        if (name.ends_with("/b")) doRestore = true; // over rmNoOverwrite
    };
    std::vector<std::string> restored;
    // The handler gets the name after any renaming, and a stream still open at the end of the
    // data. A write there is appended to the file.
    r.archive.OnFileRestored = [&](kelvory::winlib::TObject*, std::string& name,
                                   kelvory::winlib::TFileStream*& stream) {
        restored.push_back(name);
        stream->Write("!", 1); // the stream is still open
    };
    // dest/b exists and is newer, so rmNoOverwrite alone would skip it.
    MakeFile(scratch / "dest/b", "existing", Dos(2030, 1, 1, 0, 0, 0));
    r.archive.SetRestoreMode(TRestoreMode::rmNoOverwrite);
    ASSERT_TRUE(r.archive.Restore(scratch / "SETUP.Z", scratch / "dest"));
    // Offered names are dest plus the file name, since RestoreFullPath is off.
    EXPECT_EQ(offered, (std::vector<std::string>{scratch / "dest/a", scratch / "dest/b"}));
    EXPECT_EQ(restored, (std::vector<std::string>{scratch / "dest/renamed/a2", scratch / "dest/b"}));
    // The folder of the renamed target is created as needed.
    EXPECT_EQ(ReadFile(scratch / "dest/renamed/a2"), "alpha!");
    EXPECT_EQ(ReadFile(scratch / "dest/b"), "beta!");
    // The date is set after the handler wrote.
    EXPECT_EQ(kelvory::distribution::FileAge(scratch / "dest/b"), static_cast<int32_t>(SampleDate));
    // The list entry never becomes a file in dest.
    EXPECT_EQ(Tree(scratch / "dest").count("FILE:LIST"), 0u);
    EXPECT_EQ(Tree(scratch / "dest").size(), 3u); // renamed/, renamed/a2, b
}

TEST(RestoreEvents, ProgramsBecomeExecutableOtherFilesDoNot) {
    TScratch scratch;
    struct Row {
        const char* name;
        std::string bytes;
        bool executable;
    };
    // Only content that starts with the ELF header prefix or with "#!" makes a file executable. A
    // lone "#" and an empty file do not.
    const Row rows[] = {
        {"program",
         std::string("\x7F"
                     "ELF\x02\x01\x01",
                     7) +
             RandomBytes(20000, 5),
         true},
        {"script", "#!/bin/sh\necho hi\n", true},
        {"text", "plain text\n", false},
        {"short", "#", false},
        {"empty", "", false},
    };
    for (const Row& row : rows) MakeFile(scratch / (std::string("src/") + row.name), row.bytes);
    TRecorder r;
    ASSERT_TRUE(r.BackupFiles({scratch / "src/*"}, scratch / "SETUP.Z"));
    ASSERT_TRUE(r.archive.Restore(scratch / "SETUP.Z", scratch / "dest"));
    for (const Row& row : rows) {
        EXPECT_EQ(IsExecutable(scratch / (std::string("dest/") + row.name)), row.executable) << row.name;
        // Setting the mode leaves the restored bytes as they were.
        EXPECT_EQ(ReadFile(scratch / (std::string("dest/") + row.name)), row.bytes) << row.name;
    }
}

// ==== Errors =====================================================================================

class Errors : public ScriptedDialogs {};

// A one-file archive by hand around [segment] (the file "f", restored to dest/f).
std::string OneFile(const std::string& segment, const std::string& name = "f") {
    // A header with total 3 and count 1, then one entry. [segment] must carry its own closing 0;
    // the final 0 name length ends the archive.
    return TBytes().Header("", 3, 1).Name(name).I32(SampleDate).Raw(segment).I32(0).Data();
}
// The signature, a stored block of length -3 holding "abc", and the segment's 0.
std::string GoodSegment() { return TBytes().Signature().Stored("abc").I32(0).Data(); }

// Each row runs twice. With OnError set, exactly one call arrives and no box appears. Without it,
// exactly one message box with the same text appears. The code is kept in GetErrorCode either way.
TEST_F(Errors, EachCodeWithItsTextOnceThroughOnErrorOrAsABox) {
    struct Row {
        const char* what;
        std::function<bool(TRecorder&, const TScratch&)> run;
        int32_t code;
        const char* text;
    };
    const std::string badAdler = [] {
        std::string z = Zlib("abc", 9);
        // Flips the lowest bit of the last byte, which lies in the stream's trailing Adler-32
        // checksum, so inflation ends in a checksum error.
        z.back() = static_cast<char>(z.back() ^ 1);
        return z;
    }();
    // 16385 zero bytes pack far below the limit, so the block's length is accepted and only its
    // inflated size is too large.
    const std::string tooLong = Zlib(std::string(16385, '\0'), 9);
    const Row rows[] = {
        {"target is a folder",
         [](TRecorder& r, const TScratch& s) {
             // A folder stands where the file f would be restored.
             fs::create_directories(s / "dest/f");
             return r.RestoreBytes(OneFile(GoodSegment()), s / "dest");
         },
         1, "Cannot read file <s>/dest/f: a folder of that name is in the way"},
        {"bad signature inside a restored file",
         [](TRecorder& r, const TScratch& s) { return r.RestoreBytes(OneFile("EC3\0"), s / "dest"); }, 1,
         "Cannot read file <s>/dest/f: its data in the archive is damaged (no segment signature)"},
        {"archive in a missing folder",
         [](TRecorder& r, const TScratch& s) {
             MakeFile(s / "src/a", "a");
             // The archive's parent folder does not exist, so the system's message follows the
             // path in the text.
             return r.BackupFiles({s / "src/a"}, s / "no/such/SETUP.Z");
         },
         4, "Cannot write to archive <s>/no/such/SETUP.Z: No such file or directory"},
        {"bad Adler-32",
         [&](TRecorder& r, const TScratch& s) {
             // Name writes a length followed by the bytes, which is exactly the shape of a zlib
             // block with a positive length.
             return r.RestoreBytes(OneFile(TBytes().Signature().Name(badAdler).I32(0).Data()), s / "dest");
         },
         6, "Compression error"},
        {"block inflating past 16384",
         [&](TRecorder& r, const TScratch& s) {
             return r.RestoreBytes(OneFile(TBytes().Signature().Name(tooLong).I32(0).Data()), s / "dest");
         },
         6, "Compression error"},
        {"no temporary folder",
         [](TRecorder& r, const TScratch& s) {
             MakeFile(s / "src/a", "a");
             const char* old = std::getenv("TMPDIR");
             const std::string saved = old ? old : "";
             ::setenv("TMPDIR", (s / "missing").c_str(), 1);
             r.archive.SetSaveFileID(true);
             const bool ok = r.BackupFiles({s / "src/a"}, ":STREAM");
             if (old)
                 ::setenv("TMPDIR", saved.c_str(), 1);
             else
                 ::unsetenv("TMPDIR");
             return ok;
         },
         7, "Cannot create temporary file to save the file IDs"},
        {"two unsafe names",
         [](TRecorder& r, const TScratch& s) {
             // Two entries with unsafe names, ".." and "/", give one report (code 8), not one per
             // entry.
             const std::string bytes = TBytes()
                                           .Header("", 0, 2)
                                           .Name("..")
                                           .I32(SampleDate)
                                           .Signature()
                                           .I32(0)
                                           .Name("/")
                                           .I32(SampleDate)
                                           .Signature()
                                           .I32(0)
                                           .I32(0)
                                           .Data();
             return r.RestoreBytes(bytes, s / "dest");
         },
         8, "Unsafe file name in archive"},
    };
    for (const Row& row : rows) {
        for (bool handler : {true, false}) {
            TScratch scratch;
            // "<s>" in a text stands for the scratch folder.
            std::string text = row.text;
            // Only the first "<s>" is replaced, and each text holds at most one.
            if (const size_t at = text.find("<s>"); at != std::string::npos) text.replace(at, 3, scratch.Path());
            TRecorder r(handler);
            const size_t before = Dialogs().Transcript().size();
            EXPECT_FALSE(row.run(r, scratch)) << row.what;
            EXPECT_FALSE(r.archive.IsRunning());
            if (handler) {
                EXPECT_EQ(r.errors, (std::vector<std::pair<int32_t, std::string>>{{row.code, text}})) << row.what;
                EXPECT_EQ(Dialogs().Transcript().size(), before) << row.what;
            } else {
                ASSERT_EQ(Dialogs().Transcript().size(), before + 1) << row.what;
                EXPECT_EQ(Dialogs().Transcript().back().Kind, "MessageBox");
                EXPECT_EQ(Dialogs().Transcript().back().Text, text);
            }
            EXPECT_EQ(r.archive.GetErrorCode(), row.code);
            // When progress was reported at all, a failed operation still ends with the ("", 100)
            // mark.
            if (!r.progress.empty()) {
                EXPECT_EQ(r.progress.back(), std::make_pair(std::string(), 100)) << row.what;
            }
        }
    }
}

TEST(MissingArchive, IsFalseWithNothingReported) {
    TScratch scratch;
    TRecorder r;
    // A missing archive gives false with no error call, no progress, and no dest folder created.
    EXPECT_FALSE(r.archive.Restore(scratch / "SETUP.Z", scratch / "dest"));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.progress.empty());
    EXPECT_FALSE(fs::exists(scratch / "dest"));
}

// What stands where an archive or a restored file should be and is no file is named, and never
// waited on: a named pipe would hold the restore until someone opens its other end.
TEST(NoFileInThePlace, ArchivesAndTargetsThatAreFoldersOrPipes) {
    TScratch scratch;
    fs::create_directories(scratch / "folder.z");
    ASSERT_EQ(::mkfifo((scratch / "pipe.z").c_str(), 0600), 0);
    for (const auto& [name, kind] : {std::pair{"folder.z", "a folder"}, std::pair{"pipe.z", "a named pipe"}}) {
        TRecorder r;
        std::string outcome;
        try {
            // The return value is not used: a folder or pipe in place of the archive ends in an
            // EBackupError, and only its text is compared.
            r.archive.Restore(scratch / name, scratch / "dest");
        } catch (const kelvory::distribution::EBackupError& e) {
            outcome = e.what();
        }
        EXPECT_EQ(outcome, "Cannot read archive " + scratch / name + ": it is " + kind + ", not a file");
        EXPECT_FALSE(r.archive.IsRunning());
    }
    fs::create_directories(scratch / "dest");
    ASSERT_EQ(::mkfifo((scratch / "dest/f").c_str(), 0600), 0);
    TRecorder r;
    // A pipe in place of a restored file is reported through OnError (code 1), not thrown, and it
    // is never opened for writing.
    EXPECT_FALSE(r.RestoreBytes(OneFile(GoodSegment()), scratch / "dest"));
    EXPECT_EQ(r.errors, (std::vector<std::pair<int32_t, std::string>>{
                            {1, "Cannot read file " + scratch / "dest/f: a named pipe of that name is in the way"}}));
}

// An archive takes its name only when it is complete: a backup that fails leaves the earlier
// archive as it was, and the new file it wrote goes. One a killed backup left behind goes with the
// next backup into that folder, unless a backup still writes it (it holds a lock on it).
TEST(ArchiveReplacement, AFailedBackupKeepsTheOldArchiveAndLeavesNoNewFile) {
    TScratch scratch;
    MakeFile(scratch / "src/a", "first");
    fs::create_directories(scratch / "out");
    TRecorder r;
    ASSERT_TRUE(r.BackupFiles({scratch / "src/a"}, scratch / "out/SETUP.Z"));
    const std::string first = ReadFile(scratch / "out/SETUP.Z");

    // The leftover of a killed backup, named after the pattern that new archives are written
    // under.
    MakeFile(scratch / "out/.SETUP.Z.new-AbC123", "left by a killed backup");
    MakeFile(scratch / "out/.SETUP.Z.new-InUse1", "still being written");
    // A leftover still held with an exclusive flock stands for a backup that is still writing.
    // O_CLOEXEC keeps the descriptor out of any child process.
    const int inUse = ::open((scratch / "out/.SETUP.Z.new-InUse1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inUse, 0);
    ASSERT_EQ(::flock(inUse, LOCK_EX), 0);
    // The handler cancels at the first block: no end entry is written.
    MakeFile(scratch / "src/a", "second");
    // Cancels at the first named step, so the new file never gets its end entry.
    r.archive.OnProgress = [](kelvory::winlib::TObject*, const std::string& name, uint8_t, bool& goOn) {
        if (!name.empty()) goOn = false;
    };
    EXPECT_FALSE(r.BackupFiles({scratch / "src/a"}, scratch / "out/SETUP.Z"));
    ::close(inUse);
    EXPECT_EQ(ReadFile(scratch / "out/SETUP.Z"), first);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch / "out")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // The unlocked leftover is gone; the locked one and the untouched old archive stay.
    EXPECT_EQ(names, (std::vector<std::string>{".SETUP.Z.new-InUse1", "SETUP.Z"}));
}

// ==== Hostile archives ===========================================================================

// Restores [bytes] into scratch/dest, beside a folder "outside" with a file in it, and checks
// that nothing changed outside dest. Returns "ok", "false <code>" or the exception's text.
struct THostile {
    TScratch scratch;
    std::string Restore(const std::string& bytes, bool fullPath, const std::string& dest = "dest",
                        const std::function<void(const TScratch&)>& plant = {}) {
        MakeFile(scratch / "outside/victim", "keep me");
        fs::create_directories(scratch / "dest");
        if (plant) plant(scratch);
        auto before = Tree(scratch.Path());
        TRecorder r;
        r.archive.SetRestoreFullPath(fullPath);
        std::string outcome;
        try {
            // An empty [dest] hands the restore an empty destination instead of a scratch path.
            outcome = r.RestoreBytes(bytes, dest.empty() ? "" : scratch / dest)
                          ? "ok"
                          : "false " + std::to_string(r.archive.GetErrorCode());
        } catch (const kelvory::distribution::EBackupError& e) {
            outcome = e.what();
        }
        EXPECT_FALSE(r.archive.IsRunning());
        auto after = Tree(scratch.Path());
        // Everything under dest, including dest's own "dest/" folder entry, is left out of both
        // pictures, so only changes elsewhere are compared.
        std::erase_if(before, [](const auto& e) { return e.first.starts_with("dest/"); });
        std::erase_if(after, [](const auto& e) { return e.first.starts_with("dest/"); });
        EXPECT_EQ(before, after) << "changed outside the destination";
        // [written] keeps dest's picture before dest is removed. With an empty [dest] it keeps
        // whatever an earlier call left.
        if (!dest.empty()) written = Tree(scratch / "dest");
        // dest is removed so that a second Restore on the same object starts fresh.
        fs::remove_all(scratch / "dest");
        return outcome;
    }
    std::map<std::string, std::string> written;
};

TEST(HostileArchives, TruncatedAtEveryByte) {
    const std::string whole = OneFile(GoodSegment());
    // header 0-11, NL 12-15, name 16, date 17-20, segment 21-35 (signature, L, "abc", 0), end 36-39
    for (size_t length = 0; length < whole.size(); ++length) {
        THostile h;
        const std::string outcome = h.Restore(whole.substr(0, length), false);
        // From byte 21 (the segment's signature) up to byte 35 the cut falls inside the file's
        // data, which is a file error. Any other cut fails the archive as a whole.
        const bool insideTheFile = length >= 21 && length < 36;
        EXPECT_EQ(outcome, insideTheFile ? "false 1" : "Cannot read archive") << length;
        // What was written of the file before the archive ended goes with it.
        if (insideTheFile) {
            EXPECT_TRUE(h.written.empty()) << length;
        }
    }
    THostile h;
    EXPECT_EQ(h.Restore(whole, false), "ok");
    EXPECT_EQ(h.written, (std::map<std::string, std::string>{{"f", "abc"}}));
}

TEST(HostileArchives, LengthsAndSignatures) {
    const std::string tooLong = Zlib(std::string(16385, 'z'), 9);
    struct Row {
        const char* what;
        std::string bytes;
        const char* outcome;
    };
    const Row rows[] = {
        {"negative name length is skipped",
         TBytes().Header("", 3, 1).I32(-5).Raw(OneFile(GoodSegment()).substr(12)).Data(), "ok"},
        {"name length 4097", TBytes().Header("", 3, 1).I32(4097).Raw(std::string(4097, 'a')).Data(),
         "Invalid archive type"},
        {"name length 2^31-1", TBytes().Header("", 3, 1).I32(0x7FFFFFFF).Data(), "Invalid archive type"},
        {"title longer than the archive", TBytes().I32(0xFFFFFFFF).Data(), "Cannot read archive"},
        {"bad signature in a restored file", OneFile("EC2x"), "false 1"},
        {"bad signature in a skipped entry",
         TBytes().Header("", 0, 0).Name("FILE:LIST").I32(0).Raw("XC2").I32(0).Data(), "Invalid archive type"},
        {"block length INT32_MIN", OneFile(TBytes().Signature().I32(INT32_MIN).Data()), "false 1"},
        {"block length 16385", OneFile(TBytes().Signature().I32(16385).Raw(std::string(16385, 'a')).I32(0).Data()),
         "false 1"},
        {"block length -16385", OneFile(TBytes().Signature().I32(-16385).Raw(std::string(16385, 'a')).I32(0).Data()),
         "false 1"},
        {"skipped block length INT32_MIN",
         TBytes().Header("", 0, 0).Name("FILE:LIST").I32(0).Signature().I32(INT32_MIN).Data(), "Invalid archive type"},
        {"block inflating past 16384", OneFile(TBytes().Signature().Name(tooLong).I32(0).Data()), "false 6"},
        {"volume switch 0/1", TBytes().Header("", 0, 0).Name("NEXT:DISK0/1").Data(), "Invalid archive type"},
        {"volume switch ab1", TBytes().Header("", 0, 0).Name("NEXT:DISKab1").Data(), "Invalid archive type"},
        {"volume switch of 11 bytes", TBytes().Header("", 0, 0).Name("NEXT:DISK12").Data(), "Invalid archive type"},
        {"volume switch of 13 bytes", TBytes().Header("", 0, 0).Name("NEXT:DISK1234").Data(), "Invalid archive type"},
        {"volume switch in a stream", TBytes().Header("", 0, 0).Name("NEXT:DISK002").Data(), "false 0"},
    };
    for (const Row& row : rows) {
        THostile h;
        EXPECT_EQ(h.Restore(row.bytes, false), row.outcome) << row.what;
    }
}

TEST(HostileArchives, NamesStayInsideTheDestination) {
    struct Row {
        const char* name;
        const char* plain;
        const char* fullPath;
    }; // where it lands, or "" refused
    // Backslashes count as separators. Plain mode keeps the last part. Full-path mode drops a
    // leading drive or slash and removes "." parts, but any ".." or a "//" start is refused. A
    // name with nothing left is refused in both modes.
    const Row rows[] = {
        {"/", "", ""},      {".", "", ""},          {"..", "", ""},
        {"../x", "x", ""},  {"a/../../x", "x", ""}, {"/etc/x", "x", "etc/x"},
        {"..\\x", "x", ""}, {"c:\\x", "x", "x"},    {"c:\\src\\a\\b.txt", "b.txt", "src/a/b.txt"},
        {"c:\\", "", ""},   {"//x", "x", ""},       {"a/./b", "b", "a/b"},
        {"a\\..", "", ""},
    };
    for (const Row& row : rows) {
        for (bool fullPath : {false, true}) {
            THostile h;
            const std::string expected = fullPath ? row.fullPath : row.plain;
            // A refused name fails with code 8 and writes nothing.
            EXPECT_EQ(h.Restore(OneFile(GoodSegment(), row.name), fullPath), expected.empty() ? "false 8" : "ok")
                << row.name << " full path " << fullPath;
            if (expected.empty()) {
                EXPECT_TRUE(h.written.empty()) << row.name;
            } else {
                EXPECT_EQ(h.written.count(expected), 1u) << row.name << " full path " << fullPath;
                EXPECT_EQ(h.written[expected], "abc");
            }
        }
    }
}

TEST(HostileArchives, NamesWithAZeroByteAreRefused) {
    // Explicit lengths keep the zero bytes inside the strings, which would otherwise stop at the
    // first one.
    const std::string rows[] = {std::string("/..\0x/evil", 11), std::string("..\0", 3), std::string("x\0y", 3)};
    for (const std::string& name : rows) {
        for (bool fullPath : {false, true}) {
            THostile h;
            EXPECT_EQ(h.Restore(OneFile(GoodSegment(), name), fullPath), "false 8") << fullPath;
            EXPECT_TRUE(h.written.empty());
        }
    }
}

TEST(HostileArchives, LinksPlantedInTheDestinationAreNotFollowed) {
    {
        THostile h;
        // dest/f is a link to a file outside. The restore refuses it (code 8), and THostile checks
        // that the victim is unchanged.
        const auto plant = [](const TScratch& s) { fs::create_symlink(s / "outside/victim", s / "dest/f"); };
        EXPECT_EQ(h.Restore(OneFile(GoodSegment()), false, "dest", plant), "false 8");
    }
    {
        THostile h;
        // A linked folder inside dest is refused both for an existing file and for a new path
        // below it.
        const auto plant = [](const TScratch& s) { fs::create_symlink(s / "outside", s / "dest/sub"); };
        EXPECT_EQ(h.Restore(OneFile(GoodSegment(), "/sub/victim"), true, "dest", plant), "false 8");
        // The second call plants the link again, because the first call removed dest.
        EXPECT_EQ(h.Restore(OneFile(GoodSegment(), "/sub/new/x"), true, "dest", plant), "false 8");
    }
    {
        // The destination itself may be a link: the user chose it.
        THostile h;
        fs::create_directories(h.scratch / "real");
        // The destination is a link to a folder, and the file lands in the real folder behind it.
        fs::create_symlink(h.scratch / "real", h.scratch / "chosen");
        TRecorder r;
        EXPECT_TRUE(r.RestoreBytes(OneFile(GoodSegment()), h.scratch / "chosen"));
        EXPECT_EQ(ReadFile(h.scratch / "real/f"), "abc");
    }
}

TEST(HostileArchives, AnEmptyDestinationRefusesEveryEntry) {
    THostile h;
    const std::string cwd = fs::current_path().string();
    // The working folder becomes the scratch folder, so a relative write would land next to
    // THostile's folders.
    fs::current_path(h.scratch.Path());
    EXPECT_EQ(h.Restore(OneFile(GoodSegment(), "f"), false, ""), "false 8");
    EXPECT_EQ(h.Restore(OneFile(GoodSegment(), "/tmp/f"), true, ""), "false 8");
    // EXPECT is used above, not ASSERT, so the working folder is always put back before the final
    // check.
    fs::current_path(cwd);
    EXPECT_FALSE(fs::exists(h.scratch / "f"));
}

// ==== DOS dates ==================================================================================

TEST(FileDates, PackClampAndRoundTrip) {
    // Builds a local time, as file dates are. With tm_isdst -1, mktime decides whether daylight
    // time applies.
    const auto local = [](int year, int month, int day, int hour, int minute, int second) {
        struct tm t {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        t.tm_isdst = -1;
        return mktime(&t);
    };
    struct Row {
        time_t time;
        uint32_t packed;
    };
    // 1980-01-01 packs to month 1 at bit 21 and day 1 at bit 16, 0x00210000. Earlier times clamp
    // to it. 2107-12-31 23:59:58 is the largest (year field 127, second field 29), and later times
    // clamp to it.
    const Row rows[] = {
        {local(1980, 1, 1, 0, 0, 0), 0x00210000u},
        {local(2021, 7, 4, 13, 45, 31), Dos(2021, 7, 4, 13, 45, 30)}, // odd second rounds down
        {local(2107, 12, 31, 23, 59, 58), (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u},
        {local(1979, 12, 31, 23, 59, 59), 0x00210000u},
        {local(1970, 1, 1, 0, 0, 0), 0x00210000u},
        {local(2108, 1, 1, 0, 0, 0), (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u},
    };
    for (const Row& row : rows) EXPECT_EQ(kelvory::distribution::DateTimeToFileDate(row.time), row.packed) << row.time;
    // Unpacking a stamp gives back the same local time.
    EXPECT_EQ(kelvory::distribution::FileDateToDateTime(Dos(2021, 7, 4, 13, 45, 30)), local(2021, 7, 4, 13, 45, 30));

    TScratch scratch;
    // FileAge gives -1 for a file that does not exist.
    EXPECT_EQ(kelvory::distribution::FileAge(scratch / "missing"), -1);
    MakeFile(scratch / "f", "x", Dos(1999, 12, 31, 23, 59, 58));
    EXPECT_EQ(kelvory::distribution::FileAge(scratch / "f"), static_cast<int32_t>(Dos(1999, 12, 31, 23, 59, 58)));
    // Years from 2044 on set the top bit: the date is negative as a signed number.
    MakeFile(scratch / "g", "x", Dos(2050, 1, 1, 0, 0, 0));
    // 2050 - 1980 = 70 in the year field; from 64 (year 2044) upward, 64 << 25 = 2^31 sets the
    // sign bit.
    EXPECT_LT(kelvory::distribution::FileAge(scratch / "g"), 0);
}

} // namespace
} // namespace archive_test
