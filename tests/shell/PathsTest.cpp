// PathsTest.cpp — the file-name helpers and the case-blind lookup of a file in a folder.
#include "TempFolder.h"

#include "shell/Paths.h"

#include <gtest/gtest.h>

namespace kelvory::shell {
namespace {

// One input name and the three parts the helpers should give for it: the folder part keeps its
// trailing delimiter, the extension keeps its dot, and an empty string means the part is absent.
struct TNameCase {
    const char* name;
    const char* fileName;
    const char* filePath;
    const char* fileExt;
};

// "x.tar.gz" yields only the last extension, ".gz"; "dir/" has no file part at all; "/" and "\"
// both end the folder part, even when mixed in one name.
const TNameCase NameCases[] = {
    {"/a/b.kvl", "b.kvl", "/a/", ".kvl"},       {"plain", "plain", "", ""},         {"dir/", "", "dir/", ""},
    {"a\\b.txt", "b.txt", "a\\", ".txt"}, // names from other systems split on "\" too
    {"C:\\x\\y/z.z", "z.z", "C:\\x\\y/", ".z"}, {"/a.b/c", "c", "/a.b/", ""}, // a dot in the folder is no extension
    {"x.tar.gz", "x.tar.gz", "", ".gz"},        {"a\\b.c\\d", "d", "a\\b.c\\", ""},
};

TEST(Paths, NamesSplitIntoFolderFileAndExtension) {
    for (const TNameCase& c : NameCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFileName(c.name), c.fileName);
        EXPECT_EQ(ExtractFilePath(c.name), c.filePath);
        EXPECT_EQ(ExtractFileExt(c.name), c.fileExt);
    }
}

// An empty extension strips the last one ("x.tar.gz" becomes "x.tar"), a name without one has it
// appended, and a dot inside a folder name is never taken as the extension.
TEST(Paths, ChangeFileExtReplacesOnlyTheFilePartsExtension) {
    const struct {
        const char* name;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"/a/b.kvl", ".bin", "/a/b.bin"}, {"/a.b/c", ".bin", "/a.b/c.bin"},   {"x.tar.gz", "", "x.tar"},
        {"noext", ".kvl", "noext.kvl"},   {"a\\b.c\\d", ".e", "a\\b.c\\d.e"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChangeFileExt(c.name, c.extension), c.expected) << c.name;
}

TEST(Paths, IncludeTrailingPathDelimiterAddsOneSlash) {
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    // An empty folder becomes the root "/" rather than staying empty.
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
}

// "B.txt" beats "b.TXT" because 'B' (0x42) sorts before 'b' (0x62) in byte order. An exact
// spelling is preferred even when another spelling also matches.
TEST(Paths, FindFileInFolderTriesTheExactNameThenACaseBlindMatch) {
    player::test::TTempFolder folder;
    for (const char* name : {"Setup.INS", "license.txt", "LICENSE.TXT", "b.TXT", "B.txt"})
        player::test::WriteFile(folder / name, name);
    const struct {
        const char* sought;
        std::optional<std::string> found;
    } cases[] = {
        {"SETUP.INS", folder / "Setup.INS"},
        {"setup.ins", folder / "Setup.INS"},
        {"LICENSE.TXT", folder / "LICENSE.TXT"}, // exact wins over the other spelling
        {"license.txt", folder / "license.txt"},
        {"b.txt", folder / "B.txt"}, // several matches: the first in byte order
        {"setup.z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindFileInFolder(folder.Path(), c.sought), c.found) << c.sought;
        // The same lookups with a trailing "/" on the folder must return the very same path, with
        // no doubled delimiter.
        EXPECT_EQ(FindFileInFolder(folder.Path() + "/", c.sought), c.found) << c.sought << " (folder with /)";
    }
    // A folder that does not exist gives no match instead of raising.
    EXPECT_EQ(FindFileInFolder(folder / "missing", "Setup.INS"), std::nullopt);
}

} // namespace
} // namespace kelvory::shell
