// SetupInfoTest.cpp — the INI text of the setup information file and its packed form.
#include "ArchiveSupport.h"

#include "distribution/IniText.h"
#include "distribution/SetupInfo.h"
#include "winlib/Exception.h"
#include "winlib/Streams.h"

#include <zlib.h>

namespace archive_test {
namespace {

using kelvory::distribution::TIniText;

// Each row starts a TIniText from its before text, applies its writes in order and compares
// GetText with after. In the second row App101=Old becomes App101=New on the same line, while the
// comment line, [Other], Stale and [Tail] stay exactly where they were.
TEST(IniText, WritesReplaceInPlaceAppendInOrderAndKeepTheRest) {
    struct Write {
        const char* section;
        const char* key;
        const char* value;
    };
    struct Row {
        const char* what;
        std::string before;
        std::vector<Write> writes;
        std::string after;
    };
    // In the third row, new keys land after the section's last key and before the blank line
    // ending it, so License and then DestDir102 come before "\n\n[Tail]". In the line-end row a
    // lone CR ends "App101=A", and the last line "x=1", which has no line end, gets an LF on
    // output.
    const Row rows[] = {
        {"a fresh file",
         "",
         {{"Setup", "App101", "Demo"}, {"Setup", "DestDir102", "/opt/demo"}, {"Setup", "License", "No"}},
         "[Setup]\nApp101=Demo\nDestDir102=/opt/demo\nLicense=No\n"},
        {"a key replaced in place, the other lines and sections kept",
         "; made by hand\n[Other]\nx=1\n[Setup]\nApp101=Old\nStale=still here\nLicense=Yes\n[Tail]\ny=2\n",
         {{"Setup", "App101", "New"}, {"Setup", "License", "No"}},
         "; made by hand\n[Other]\nx=1\n[Setup]\nApp101=New\nStale=still here\nLicense=No\n[Tail]\ny=2\n"},
        {"new keys appended to their section in call order",
         "[Setup]\nApp101=A\n\n[Tail]\ny=2\n",
         {{"Setup", "License", "Yes"}, {"Setup", "DestDir102", "/d"}},
         "[Setup]\nApp101=A\nLicense=Yes\nDestDir102=/d\n\n[Tail]\ny=2\n"},
        {"a new section at the end", "[Other]\nx=1\n", {{"Setup", "App101", "A"}}, "[Other]\nx=1\n[Setup]\nApp101=A\n"},
        {"section and key names ignore case", "[SETUP]\napp101=A\n", {{"setup", "APP101", "B"}}, "[SETUP]\nAPP101=B\n"},
        {"CR, LF and CR LF line ends read, LF written",
         "[Setup]\r\nApp101=A\rLicense=No\r\n\nx=1",
         {{"Setup", "App101", "B"}},
         "[Setup]\nApp101=B\nLicense=No\n\nx=1\n"},
        {"UTF-8 values kept byte for byte", "", {{"Setup", "App101", "Caf\xC3\xA9"}}, "[Setup]\nApp101=Caf\xC3\xA9\n"},
    };
    for (const Row& row : rows) {
        TIniText ini(row.before);
        for (const Write& w : row.writes) ini.WriteString(w.section, w.key, w.value);
        EXPECT_EQ(ini.GetText(), row.after) << row.what;
    }
}

// The lookups must pass over the App101 in [Other], which comes first. The header " [ Setup ] "
// still matches "Setup" despite its spaces, and "  App101 =  Demo App \t" yields "Demo App", with
// spaces and the tab trimmed from both key and value.
TEST(IniText, ReadsTrimmedValuesAndDefaults) {
    const TIniText ini("[Other]\r\nApp101=wrong\r\n [ Setup ] \r\n  App101 =  Demo App \t\r\nLicense=Yes\nEmpty=\n");
    struct Row {
        const char* section;
        const char* key;
        const char* expected;
    };
    // "Empty=" gives "", not the default: a key that is present with no value counts as found.
    // Only a missing key or a missing section returns the third argument.
    const Row rows[] = {
        {"Setup", "App101", "Demo App"},   {"setup", "LICENSE", "Yes"},        {"Setup", "Empty", ""},
        {"Setup", "Missing", "<default>"}, {"Nowhere", "App101", "<default>"}, {"Other", "App101", "wrong"},
    };
    for (const Row& row : rows) EXPECT_EQ(ini.ReadString(row.section, row.key, "<default>"), row.expected) << row.key;
}

// LoadFromFile on a file that does not exist gives empty text instead of throwing. SaveToFile into
// a folder that does not exist throws a winlib Exception.
TEST(IniText, FilesRoundTripAndAMissingFileIsEmpty) {
    TScratch scratch;
    TIniText ini = TIniText::LoadFromFile(scratch / "setup1.tmp");
    EXPECT_EQ(ini.GetText(), "");
    ini.WriteString("Setup", "App101", "A");
    ini.SaveToFile(scratch / "setup1.tmp");
    EXPECT_EQ(ReadFile(scratch / "setup1.tmp"), "[Setup]\nApp101=A\n");
    EXPECT_EQ(TIniText::LoadFromFile(scratch / "setup1.tmp").ReadString("Setup", "App101"), "A");
    EXPECT_THROW(ini.SaveToFile(scratch / "no/such/folder/setup1.tmp"), kelvory::winlib::Exception);
}

// Returns whatever UnpackSetupInfo wrote to target, even when it reports failure through ok. The
// oversized row relies on this to measure how much was written before the stop.
std::string Unpacked(const std::string& packed, bool& ok) {
    kelvory::winlib::TMemoryStream source, target;
    source.Write(packed.data(), static_cast<int64_t>(packed.size()));
    // Rewound so that UnpackSetupInfo reads the bytes just written from their start.
    source.SetPosition(0);
    ok = kelvory::distribution::UnpackSetupInfo(source, target);
    return std::string(target.GetBytes());
}

TEST(SetupInfo, PackedAtLevelOneAndUnpackedExactly) {
    const std::string text = "[Setup]\nApp101=Demo\nDestDir102=/opt/demo\nLicense=No\n";
    kelvory::winlib::TMemoryStream source, target;
    source.Write(text.data(), static_cast<int64_t>(text.size()));
    source.SetPosition(0);
    kelvory::distribution::PackSetupInfo(source, target);
    const std::string packed(target.GetBytes());
    // CMF 0x78 (deflate, 32 KiB window), FLG 0x01: level bits 00 (fastest), check bits making
    // 0x7801 a multiple of 31.
    ASSERT_GE(packed.size(), 6u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x01);
    // Seed 1 is zlib's starting Adler-32 value. The trailer stores the checksum most significant
    // byte first, so the four bytes are built in that order.
    const uint32_t adler = adler32(1, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    EXPECT_EQ(packed.substr(packed.size() - 4),
              TBytes()
                  .Hex({static_cast<int>(adler >> 24), static_cast<int>((adler >> 16) & 0xFF),
                        static_cast<int>((adler >> 8) & 0xFF), static_cast<int>(adler & 0xFF)})
                  .Data());
    bool ok = false;
    EXPECT_EQ(Unpacked(packed, ok), text);
    EXPECT_TRUE(ok);
}

// These streams are made by zlib's compress2 at level 9, not by PackSetupInfo, so the unpacker is
// tested on input it did not write.
TEST(SetupInfo, DamagedShortAndOversizedStreamsFail) {
    const auto pack = [](const std::string& text) {
        uLongf size = compressBound(static_cast<uLong>(text.size()));
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), 9);
        out.resize(size);
        return out;
    };
    // 1 MiB of 'a' unpacks in full, while one byte more fails. The failing row still expects 1 MiB
    // in target, so output stops at the cap rather than being discarded.
    const std::string exact = pack(std::string(1 << 20, 'a'));
    const std::string bomb = pack(std::string((1 << 20) + 1, 'a'));
    std::string badChecksum = pack("[Setup]\nApp101=A\n");
    // Flipping bits in the last byte damages only the Adler-32 trailer. The deflate data still
    // decodes, and 8 + 9 = 17 bytes come out even though ok is false.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 0x55);
    struct Row {
        const char* what;
        std::string packed;
        bool ok;
        size_t size;
    };
    const Row rows[] = {
        {"exactly 1 MiB", exact, true, 1u << 20},   {"one byte beyond 1 MiB", bomb, false, 1u << 20},
        {"bad checksum", badChecksum, false, 17},   {"cut short", pack("[Setup]\nApp101=A\n").substr(0, 8), false, 0},
        {"not zlib at all", "[Setup]\n", false, 0}, {"empty", "", false, 0},
    };
    for (const Row& row : rows) {
        // ok starts true, so each failing row proves the call set it to false. Rows with size 0
        // skip the length check because what a failed unpack leaves in target is not pinned down.
        bool ok = true;
        const std::string text = Unpacked(row.packed, ok);
        EXPECT_EQ(ok, row.ok) << row.what;
        if (row.size) {
            EXPECT_EQ(text.size(), row.size) << row.what;
        }
    }
}

// Before the second deploy a Note key and a [Mine] section are appended to the first deploy's
// setup1.tmp. WriteSetupKeys replaces the three keys in place and keeps those lines, and
// PackSetupFile packs the whole file, added lines included.
TEST(SetupInfo, TheBuilderWritesTheKeysAndPacksTheWholeFile) {
    TScratch scratch;
    const std::string ini = scratch / "setup1.tmp", packed = scratch / "SETUP.INS";
    struct Row {
        const char* app;
        const char* dest;
        bool license;
        std::string text;
    };
    const Row rows[] = {
        {"Demo", "/opt/demo", false, "[Setup]\nApp101=Demo\nDestDir102=/opt/demo\nLicense=No\n"},
        // A second deploy replaces the keys; what someone added by hand stays.
        {"Demo 2", "~/demo", true, "[Setup]\nApp101=Demo 2\nDestDir102=~/demo\nLicense=Yes\nNote=kept\n[Mine]\nx=1\n"},
    };
    for (const Row& row : rows) {
        if (row.license) WriteFile(ini, ReadFile(ini) + "Note=kept\n[Mine]\nx=1\n");
        kelvory::distribution::WriteSetupKeys(ini, row.app, row.dest, row.license);
        kelvory::distribution::PackSetupFile(ini, packed);
        EXPECT_EQ(ReadFile(ini), row.text);
        bool ok = false;
        EXPECT_EQ(Unpacked(ReadFile(packed), ok), row.text);
        EXPECT_TRUE(ok);
    }
    // Both builder steps throw a winlib Exception when the folder of the path they write does not
    // exist: once for the packed file and once for the INI file.
    EXPECT_THROW(kelvory::distribution::PackSetupFile(ini, scratch / "no/such/SETUP.INS"), kelvory::winlib::Exception);
    EXPECT_THROW(kelvory::distribution::WriteSetupKeys(scratch / "no/such/setup1.tmp", "a", "b", false),
                 kelvory::winlib::Exception);
}

} // namespace
} // namespace archive_test
