// HostUnitsFileTest.cpp — files from scripts, in a fresh temporary folder: a string list saved and
// loaded (lines joined with LF, CR and CR LF read as line ends), and the bytes carried through
// memory streams and file streams.
#include "HostBench.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelvory::hostlib::test {
namespace {

namespace fs = std::filesystem;

// Creates a unique folder under the system temporary path and removes it, with everything in it,
// on destruction. Path is empty when the folder could not be made. Copying is deleted, so one
// folder is removed by exactly one owner.
class TTempDir {
public:
    TTempDir() {
        std::string pattern = (fs::temp_directory_path() / "hostunitsXXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer in place, so the string holds the new folder's
        // name.
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TTempDir() {
        std::error_code ignored;
        // Errors are ignored, so a destructor never throws.
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string ReadFile(const fs::path& path) {
    // Read in binary so line ends come back exactly as written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HostUnitsFiles, RoundTripsThroughListsAndStreams) {
    TTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    // One CR LF, one lone CR, one lone LF and a last line with no end, which must load as the four
    // lines p, q, r, s.
    std::ofstream(fs::path(dir.Path()) / "mixed.txt", std::ios::binary) << "p\r\nq\rr\ns";
    // The folder's path is spliced into a quoted script string; every file the script uses lives
    // under it.
    const std::string script = "application Files;\nvar\n  sl, back: TStringList;\n  ms: TMemoryStream;\n"
                               "  fs: TFileStream;\n  s: string;\n  dir: string;\nstart\n  dir := '" +
                               dir.Path() + R"(';
  sl := TStringList.Create;
  sl.Add('one');
  sl.Add('two');
  sl.SaveToFile(dir + '/list.txt');
  back := TStringList.Create;
  back.LoadFromFile(dir + '/list.txt');
  print(back.CommaText);
  back.LoadFromFile(dir + '/mixed.txt');
  print(back.CommaText);
  ms := TMemoryStream.Create;
  sl.SaveToStream(ms);
  print(inttostr(ms.Size));
  ms.SaveToFile(dir + '/stream.bin');
  fs := TFileStream.Create(dir + '/stream.bin', fmOpenRead);
  s := '........';
  print(inttostr(fs.Size) + ' ' + inttostr(fs.Read(s, 8)) + ' ' + inttostr(fs.Position));
  fs.Position := 4;
  back.LoadFromStream(fs);
  print(back.CommaText);
  fs.Free;
  fs := TFileStream.Create(dir + '/made.bin', fmCreate);
  fs.Write('xyz', 3);
  fs.Free;
  ms.LoadFromFile(dir + '/made.bin');
  print(inttostr(ms.Size));
  try
    fs := TFileStream.Create(dir + '/none/x.bin', fmOpenRead);
  except
    print('no file');
  stop;
  ms.Free;
  back.Free;
  sl.Free;
stop.
)";
    THostBench bench;
    // The list saves as "one\ntwo\n", 8 bytes. Reading 8 bytes leaves the position at 8. Loading
    // from position 4 yields the single line "two". made.bin holds the 3 bytes of 'xyz'. Opening a
    // file in a folder that does not exist raises, and the script catches it.
    EXPECT_EQ(bench.Run(script), (std::vector<std::string>{"one,two", "p,q,r,s", "8", "8 8 8", "two", "3", "no file"}));
    // Each line, the last included, ends with one LF.
    EXPECT_EQ(ReadFile(fs::path(dir.Path()) / "list.txt"), "one\ntwo\n");
    EXPECT_EQ(ReadFile(fs::path(dir.Path()) / "stream.bin"), "one\ntwo\n");
    EXPECT_EQ(ReadFile(fs::path(dir.Path()) / "made.bin"), "xyz");
}

} // namespace
} // namespace kelvory::hostlib::test
