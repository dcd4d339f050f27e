// pack_pictures.cpp — a build step: reads PNG files and writes a C++ source that holds their
// pixels as runs, for the environment to unpack at start without a PNG decoder (which costs more
// than drawing the picture).
//   pack_pictures OUT.cpp NAME=FILE.png ...
// For each NAME, in kelvory::ide::stored: `NAMEWidth`, `NAMEHeight`, and `NAME[]` / `NAMESize`, the
// pixels (0xffRRGGBB) row after row as words: a word n < 0x80000000 followed by one pixel repeated
// n times, or a word 0x80000000 + n followed by n pixels as they are.
#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Literal = 0x80000000u;

std::vector<uint32_t> Pack(const QImage& image) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        pixels.insert(pixels.end(), line, line + image.width());
    }
    std::vector<uint32_t> words;
    size_t literalAt = 0; // index of the open literal's count word, 0 when none is open
    bool literalOpen = false;
    for (size_t i = 0; i < pixels.size();) {
        size_t run = 1;
        while (i + run < pixels.size() && pixels[i + run] == pixels[i]) ++run;
        if (run >= 3) {
            words.push_back(static_cast<uint32_t>(run));
            words.push_back(pixels[i]);
            literalOpen = false;
        } else {
            if (!literalOpen) {
                literalAt = words.size();
                words.push_back(Literal);
                literalOpen = true;
            }
            for (size_t k = 0; k < run; ++k) words.push_back(pixels[i + k]);
            words[literalAt] += static_cast<uint32_t>(run);
        }
        i += run;
    }
    return words;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pack_pictures OUT.cpp NAME=FILE.png ...\n");
        return 2;
    }
    std::ostringstream out;
    out << "// Made by pack_pictures from the PNG files of ide/pictures; do not edit.\n"
           "#include <cstddef>\n#include <cstdint>\n\nnamespace kelvory::ide::stored {\n";
    for (int a = 2; a < argc; ++a) {
        const std::string pair = argv[a];
        const size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "pack_pictures: %s is not NAME=FILE\n", pair.c_str());
            return 2;
        }
        const std::string name = pair.substr(0, equals), file = pair.substr(equals + 1);
        QImage image;
        if (!image.load(QString::fromStdString(file), "PNG")) {
            std::fprintf(stderr, "pack_pictures: cannot read %s\n", file.c_str());
            return 1;
        }
        image = image.convertToFormat(QImage::Format_RGB32);
        const std::vector<uint32_t> words = Pack(image);
        out << "extern const int " << name << "Width = " << image.width() << ";\n";
        out << "extern const int " << name << "Height = " << image.height() << ";\n";
        out << "extern const size_t " << name << "Size = " << words.size() << ";\n";
        out << "extern const uint32_t " << name << "[] = {";
        for (size_t i = 0; i < words.size(); ++i) {
            out << (i % 8 == 0 ? "\n    " : " ");
            char word[16];
            std::snprintf(word, sizeof word, "0x%08x,", words[i]);
            out << word;
        }
        out << "\n};\n";
    }
    out << "} // namespace kelvory::ide::stored\n";
    // Written only when it changed, so the library is not built again for nothing.
    const std::string text = out.str();
    std::ifstream existing(argv[1], std::ios::binary);
    std::ostringstream old;
    old << existing.rdbuf();
    if (existing && old.str() == text) return 0;
    std::ofstream(argv[1], std::ios::binary) << text;
    return 0;
}
