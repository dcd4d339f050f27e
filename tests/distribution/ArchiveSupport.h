// ArchiveSupport.h — scratch folders, file helpers, archive byte builders and a scripted dialog
// service for the setup library's tests.
#pragma once

#include "distribution/FileDate.h"
#include "winlib/Dialogs.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace archive_test {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end of the test.
class TScratch {
public:
    TScratch() {
        std::string pattern = (fs::temp_directory_path() / "kelvory-archive-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        m_path = pattern;
    }
    ~TScratch() {
        std::error_code ec;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_path, ec);
    }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Text that compresses well: numbered lines.
inline std::string TextBytes(size_t count) {
    std::string text;
    for (int line = 0; text.size() < count; ++line) text += "line " + std::to_string(line) + " of the sample text\n";
    text.resize(count);
    return text;
}

// A DOS date-time from its fields (second even).
constexpr uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
    return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
           (static_cast<uint32_t>(day) << 16) | (static_cast<uint32_t>(hour) << 11) |
           (static_cast<uint32_t>(minute) << 5) | static_cast<uint32_t>(second / 2);
}

// Every path below [root] (relative), folders marked with a trailing "/", links with " -> target",
// files with their bytes: a before/after picture of a folder tree.
inline std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string relative = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            tree[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            tree[relative + "/"] = "";
        else
            tree[relative] = ReadFile(it->path().string());
    }
    return tree;
}

inline bool IsExecutable(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
}

// Archive bytes written out by hand.
class TBytes {
public:
    TBytes& I32(int64_t value) {
        const auto bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i) m_data += static_cast<char>((bits >> (8 * i)) & 0xFF);
        return *this;
    }
    TBytes& Raw(std::string_view bytes) {
        m_data += bytes;
        return *this;
    }
    TBytes& Hex(std::initializer_list<int> bytes) {
        for (int b : bytes) m_data += static_cast<char>(b);
        return *this;
    }
    // A name entry: its length and bytes.
    TBytes& Name(std::string_view name) { return I32(static_cast<int64_t>(name.size())).Raw(name); }
    TBytes& Header(std::string_view title, int32_t total, uint32_t count) {
        return I32(static_cast<int64_t>(title.size())).Raw(title).I32(total).I32(count);
    }
    TBytes& Signature() { return Raw(std::string_view("EC2\0", 4)); }
    TBytes& Stored(std::string_view bytes) { return I32(-static_cast<int64_t>(bytes.size())).Raw(bytes); }
    const std::string& Data() const { return m_data; }

private:
    std::string m_data;
};

// Installs a scripted dialog service for one test and puts the previous one back afterwards.
class ScriptedDialogs : public testing::Test {
protected:
    void SetUp() override {
        auto service = std::make_unique<kelvory::winlib::TScriptedDialogService>();
        m_service = service.get();
        m_previous = kelvory::winlib::SetDialogService(std::move(service));
    }
    void TearDown() override { kelvory::winlib::SetDialogService(std::move(m_previous)); }

    kelvory::winlib::TScriptedDialogService& Dialogs() { return *m_service; }

private:
    kelvory::winlib::TScriptedDialogService* m_service = nullptr;
    std::unique_ptr<kelvory::winlib::TDialogService> m_previous;
};

// Whether [program] is found on the search path.
inline bool OnPath(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The command that runs [scratch]'s user.sh as a user would, on an X server of its own, for at
// most [seconds], its output into user.out; S names the scratch folder. xvfb-run -a looks for a free
// server number from the one given, and two searches begun at once from the same number can both
// take it (the second server then fails to start): each test process begins at a number of its own.
inline std::string UserScriptCommand(const TScratch& scratch, int seconds) {
    return "S='" + scratch.Path() + "' timeout " + std::to_string(seconds) + " xvfb-run -a -n " +
           std::to_string(100 + ::getpid() % 800) + " bash '" + scratch / "user.sh" + "' >'" + scratch / "user.out" +
           "' 2>&1";
}

// The whole zlib stream [packed] inflated (at most 1 MiB); "<damaged>" when it is not one.
inline std::string Inflated(std::string_view packed) {
    std::string out(1 << 20, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK)
        return "<damaged>";
    out.resize(size);
    return out;
}

} // namespace archive_test
