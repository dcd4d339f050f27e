// archive_bench.cpp — the setup archive against raw zlib doing the same work.
// A generated folder of 55 MB of mixed files (text, machine-code-like binaries, noise that stands
// for already-compressed data) is backed up and restored at the builder's level (clMax), and raw
// zlib does the same files in 16 KiB blocks at level 9: read, deflate each block, write; read,
// inflate each block, write. The per-block pair compares a fresh deflate stream per block with
// one stream reset between blocks, which is what the component does.
#include "distribution/BackupFile.h"
#include "winlib/Strings.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The block size of the raw archive and of the single-block pair alike; every generated file is a
// whole number of blocks.
constexpr size_t Block = 16384;

// A mt19937 with a fixed seed yields the same text on every run. About one word in nine is
// followed by a newline, and the final resize cuts the last word so that the size is exact.
std::string Text(size_t size, uint32_t seed) {
    static const char* words[] = {"procedure", "begin",  "end",    "var",     "Integer", "string",
                                  "Caption",   "Form1",  "Button", "OnClick", "if",      "then",
                                  "else",      "Result", ":=",     ";",       "while",   "do"};
    std::mt19937 random(seed);
    std::string text;
    text.reserve(size);
    while (text.size() < size) {
        text += words[random() % std::size(words)];
        text += random() % 9 == 0 ? "\n" : " ";
    }
    text.resize(size);
    return text;
}

// Bytes with the statistics of a program image: short repeated opcode patterns and addresses.
std::string Binary(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes;
    bytes.reserve(size);
    const char patterns[][4] = {{'\x55', '\x48', '\x89', '\xE5'},
                                {'\x48', '\x83', '\xEC', '\x10'},
                                {'\xE8', 0, 0, 0},
                                {'\xC3', '\x90', '\x90', '\x90'}};
    while (bytes.size() < size) {
        // About one piece in three is four random bytes; the rest are one of the four fixed
        // patterns, so the data repeats often but not completely.
        if (random() % 3 == 0) {
            for (int i = 0; i < 4; ++i) bytes += static_cast<char>(random() & 0xFF);
        } else {
            bytes.append(patterns[random() % 4], 4);
        }
    }
    bytes.resize(size);
    return bytes;
}

// Every byte is random, so deflate cannot shrink these blocks, and the raw archive stores them as
// they are.
std::string Noise(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The test folder: 20 text files of 1 MiB, 10 binaries of 2 MiB and 5 noise files of 3 MiB, which
// makes 55 MiB, each file with its own seed. It is made under a fresh mkdtemp folder and removed
// with everything in it on destruction, where the error_code keeps remove_all from throwing.
struct TFolder {
    fs::path root;
    std::vector<fs::path> files;
    TFolder() {
        std::string pattern = (fs::temp_directory_path() / "kelvory-archive-bench-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place; without the folder no benchmark can run, so the
        // program aborts.
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        fs::create_directories(root / "src");
        const auto add = [&](const std::string& name, const std::string& bytes) {
            const fs::path path = root / "src" / name;
            std::ofstream(path, std::ios::binary) << bytes;
            files.push_back(path);
        };
        for (uint32_t i = 0; i < 20; ++i) add("text" + std::to_string(i) + ".pas", Text(1 << 20, i));
        for (uint32_t i = 0; i < 10; ++i) add("program" + std::to_string(i), Binary(2 << 20, 100 + i));
        for (uint32_t i = 0; i < 5; ++i) add("packed" + std::to_string(i) + ".jpg", Noise(3 << 20, 200 + i));
    }
    ~TFolder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// A function-local static, built once on first use, before any timed loop, then shared by every
// benchmark and removed at program exit.
TFolder& Folder() {
    static TFolder folder;
    return folder;
}

void ArchiveBackup(benchmark::State& state) {
    TFolder& f = Folder();
    for (auto _ : state) {
        // A new component on each pass, writing over the same SETUP.Z, so each pass does the whole
        // backup.
        kelvory::distribution::TBackupFile backup(nullptr);
        backup.SetCompressionLevel(kelvory::distribution::TCompressionLevel::clMax);
        kelvory::winlib::TStringList list;
        list.Add((f.root / "src" / "*").string());
        if (!backup.Backup(list, (f.root / "SETUP.Z").string())) state.SkipWithError("backup failed");
    }
}

// The archive is built once before the timed loop, and only the restores are timed; dest is
// removed afterwards so later runs start empty.
void ArchiveRestore(benchmark::State& state) {
    TFolder& f = Folder();
    {
        kelvory::distribution::TBackupFile backup(nullptr);
        backup.SetCompressionLevel(kelvory::distribution::TCompressionLevel::clMax);
        kelvory::winlib::TStringList list;
        list.Add((f.root / "src" / "*").string());
        backup.Backup(list, (f.root / "SETUP.Z").string());
    }
    for (auto _ : state) {
        kelvory::distribution::TBackupFile restore(nullptr);
        if (!restore.Restore((f.root / "SETUP.Z").string(), (f.root / "dest").string()))
            state.SkipWithError("restore failed");
    }
    fs::remove_all(f.root / "dest");
}

// Raw zlib: each file's 16 KiB blocks deflated at level 9 into one output file, a length before
// each block; a block that does not shrink is written as it is. Gives each file's blocks, true
// where deflated, so a reader knows where files end.
std::vector<std::vector<bool>> WriteRawArchive(const TFolder& f, z_stream& z) {
    // Each record is a 4-byte length in host byte order, then that many bytes; out has Block + 4
    // bytes for the header and one full block. With avail_out = Block, a block whose deflated form
    // does not fit cannot reach Z_STREAM_END and is written raw with length n. A noise block thus
    // has length 16384 and false. The flags are returned because the length alone cannot tell a
    // stored block from a deflated one.
    std::vector<std::vector<bool>> files;
    std::vector<unsigned char> in(Block), out(Block + 4);
    FILE* archive = std::fopen((f.root / "RAW.Z").c_str(), "wb");
    for (const fs::path& path : f.files) {
        FILE* source = std::fopen(path.c_str(), "rb");
        std::vector<bool> packedBlocks;
        size_t n;
        while ((n = std::fread(in.data(), 1, Block, source)) > 0) {
            // A reset before every block makes each block a complete stream of its own, which
            // RawZlibRestore inflates separately.
            deflateReset(&z);
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(n);
            z.next_out = out.data() + 4;
            z.avail_out = Block;
            const bool packed = deflate(&z, Z_FINISH) == Z_STREAM_END;
            const uint32_t length = packed ? static_cast<uint32_t>(Block - z.avail_out) : static_cast<uint32_t>(n);
            if (!packed) std::memcpy(out.data() + 4, in.data(), n);
            std::memcpy(out.data(), &length, 4);
            std::fwrite(out.data(), 1, length + 4, archive);
            packedBlocks.push_back(packed);
        }
        files.push_back(std::move(packedBlocks));
        std::fclose(source);
    }
    std::fclose(archive);
    return files;
}

// The timed work includes reading the sources and writing RAW.Z, as the component's backup does;
// DoNotOptimize keeps the returned flags from being discarded.
void RawZlibBackup(benchmark::State& state) {
    TFolder& f = Folder();
    for (auto _ : state) {
        z_stream z{};
        deflateInit(&z, 9);
        benchmark::DoNotOptimize(WriteRawArchive(f, z));
        deflateEnd(&z);
    }
}

// RAW.Z and its block flags are made once with a separate deflater before timing; each pass then
// inflates every block with one reset stream into files of the same names.
void RawZlibRestore(benchmark::State& state) {
    TFolder& f = Folder();
    z_stream deflater{};
    deflateInit(&deflater, 9);
    const std::vector<std::vector<bool>> blocks = WriteRawArchive(f, deflater);
    deflateEnd(&deflater);
    fs::create_directories(f.root / "rawdest");
    std::vector<unsigned char> in(Block), out(Block);
    for (auto _ : state) {
        z_stream z{};
        inflateInit(&z);
        FILE* archive = std::fopen((f.root / "RAW.Z").c_str(), "rb");
        for (size_t file = 0; file < f.files.size(); ++file) {
            FILE* target = std::fopen((f.root / "rawdest" / f.files[file].filename()).c_str(), "wb");
            for (const bool packed : blocks[file]) {
                uint32_t length = 0;
                // The length comes first, then its payload; a short read ends that file's blocks
                // early.
                if (std::fread(&length, 1, 4, archive) != 4 || std::fread(in.data(), 1, length, archive) != length)
                    break;
                if (packed) {
                    inflateReset(&z);
                    z.next_in = in.data();
                    z.avail_in = length;
                    z.next_out = out.data();
                    z.avail_out = Block;
                    inflate(&z, Z_FINISH);
                    std::fwrite(out.data(), 1, Block - z.avail_out, target);
                } else {
                    std::fwrite(in.data(), 1, length, target);
                }
            }
            std::fclose(target);
        }
        std::fclose(archive);
        inflateEnd(&z);
    }
    fs::remove_all(f.root / "rawdest");
}

// One 16 KiB text block at level 9 through [z].
void DeflateBlock(z_stream& z, const std::string& text, std::vector<unsigned char>& out) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = Block;
    z.next_out = out.data();
    z.avail_out = Block;
    benchmark::DoNotOptimize(deflate(&z, Z_FINISH));
}

// A fresh stream per block, or one stream reset per block.
void BlockFreshStream(benchmark::State& state) {
    // Both block benchmarks deflate the same seed-1 text. Here deflateInit and deflateEnd, with
    // their allocations, fall inside the timed loop, while BlockResetStream makes its stream once
    // outside it.
    const std::string text = Text(Block, 1);
    std::vector<unsigned char> out(Block);
    for (auto _ : state) {
        z_stream z{};
        deflateInit(&z, 9);
        DeflateBlock(z, text, out);
        deflateEnd(&z);
    }
}

void BlockResetStream(benchmark::State& state) {
    const std::string text = Text(Block, 1);
    std::vector<unsigned char> out(Block);
    z_stream z{};
    deflateInit(&z, 9);
    for (auto _ : state) {
        deflateReset(&z);
        DeflateBlock(z, text, out);
    }
    deflateEnd(&z);
}

} // namespace

// The archive benchmarks run one iteration per repetition, five times, in real time because file
// I/O dominates; the block pair lets the library choose its iteration counts.
BENCHMARK(ArchiveBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(RawZlibBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(ArchiveRestore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(RawZlibRestore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BlockFreshStream)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BlockResetStream)->Unit(benchmark::kMicrosecond)->Repetitions(5);

BENCHMARK_MAIN();
