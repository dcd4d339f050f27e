// Bmp.cpp — BMP and ICO decoding and BMP encoding, with every size checked against the data.
#include "winlib/Picture.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>
#include <vector>

namespace kelvory::winlib {

void CheckGraphicSize(int64_t width, int64_t height) {
    if (width < 0 || height < 0 || width > MaxGraphicDimension || height > MaxGraphicDimension ||
        width * height > MaxGraphicPixels) {
        throw EInvalidGraphic("Image is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")");
    }
}

namespace {

// Reads a little-endian 16-bit value from bytes [at] and [at+1], for example 0x34 then 0x12 giving
// 0x1234. There is no bounds check, so callers must first confirm that both bytes exist. Each char
// is cast through uint8_t so that bytes of 0x80 and above are not sign-extended.
uint16_t U16(std::string_view d, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8));
}

// Reads a little-endian 32-bit value from four bytes starting at [at], with no bounds check. Each
// byte is widened to uint32_t before it is shifted, so shifting the top byte by 24 stays in
// unsigned arithmetic.
uint32_t U32(std::string_view d, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3])) << 24);
}

// BadBitmap and BadIcon are the fail callbacks handed to ReadDibHeader and DecodeDibPixels, so one
// header parser reports errors with the message for the right file type.
[[noreturn]] void BadBitmap() { throw EInvalidGraphic("Bitmap image is not valid"); }
[[noreturn]] void BadIcon() { throw EInvalidGraphic("Icon image is not valid"); }

// Extracts the bits of [mask] from [value] scaled to 0..255.
uint8_t MaskedChannel(uint32_t value, uint32_t mask) {
    // A zero mask makes the channel read as 0. It also keeps __builtin_ctz, which is undefined for
    // 0, and the division by max below away from a zero mask.
    if (mask == 0) return 0;
    // The shift moves the mask's lowest set bit down to bit 0. For the 5-bit green mask 0x03E0,
    // shift is 5 and max is 31, so v = 16 gives (16*255 + 15) / 31 = 132, which is rounded to the
    // nearest value on 0..255.
    const int shift = __builtin_ctz(mask);
    const uint32_t max = mask >> shift;
    const uint32_t v = (value & mask) >> shift;
    // The product is formed in 64 bits because v can be as large as 2^32-1 when the mask is full,
    // and v*255 would overflow 32 bits.
    return static_cast<uint8_t>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
}

struct DibInfo {
    int64_t width = 0;
    // After parsing, this always holds the magnitude of the stored height. The sign is kept in
    // topDown, so callers never see a negative height.
    int64_t height = 0; // positive: rows stored bottom-up
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    std::vector<QRgb> palette;
    size_t headerEnd = 0; // offset just after header, masks and palette
};

// Reads a device-independent bitmap header at [at]; [fail] reports a bad file.
DibInfo ReadDibHeader(std::string_view d, size_t at, void (*fail)()) {
    DibInfo info;
    // At least the 4-byte header size field must be present before anything else is read.
    if (at + 4 > d.size()) fail();
    const uint32_t headerSize = U32(d, at);
    // The header must fit in the remaining data. Comparing against d.size() - at cannot underflow,
    // because the check above ensures at + 4 <= d.size().
    if (headerSize < 12 || headerSize > d.size() - at) fail();
    size_t paletteEntry = 4;
    uint32_t colorsUsed = 0;
    // A 12-byte core header has 16-bit width and height, no compression field and 3-byte palette
    // entries. The fields at offsets 4, 6 and 10 all lie inside the 12 bytes confirmed above.
    if (headerSize == 12) {
        info.width = U16(d, at + 4);
        info.height = U16(d, at + 6);
        info.bitCount = U16(d, at + 10);
        paletteEntry = 3;
    } else {
        // Longer headers are read up to offset 36 (colorsUsed at 32), so anything shorter than 40
        // bytes is refused.
        if (headerSize < 40) fail();
        info.width = static_cast<int32_t>(U32(d, at + 4));
        const auto height = static_cast<int32_t>(U32(d, at + 8));
        info.topDown = height < 0;
        // A negative height marks rows stored top-down. Negating in int64_t keeps INT32_MIN from
        // overflowing.
        info.height = height < 0 ? -static_cast<int64_t>(height) : height;
        info.bitCount = U16(d, at + 14);
        info.compression = U32(d, at + 16);
        colorsUsed = U32(d, at + 32);
    }
    size_t pos = at + headerSize;
    if (info.compression == 3 || info.compression == 6) { // bit fields
        // A header of 52 bytes or more carries the red, green and blue masks at offset 40, and one
        // of 56 or more also carries alpha. These reads stay inside the header, whose size was
        // checked against the data.
        if (headerSize >= 52) {
            for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i)
                info.masks[i] = U32(d, at + 40 + 4 * static_cast<size_t>(i));
        } else {
            // With a plain 40-byte header, the three masks follow the header, and pos moves past
            // them so the palette and pixel search start after them.
            if (pos + 12 > d.size()) fail();
            for (int i = 0; i < 3; ++i) info.masks[i] = U32(d, pos + 4 * static_cast<size_t>(i));
            pos += 12;
        }
    } else if (info.compression == 1 || info.compression == 2) {
        // Run-length encoding: 8 bits per pixel (1) or 4 (2), rows stored bottom-up only.
        if (info.bitCount != (info.compression == 1 ? 8 : 4) || info.topDown) fail();
    } else if (info.compression != 0) {
        fail(); // embedded and other formats are not supported
    }
    // Uncompressed 16-bit pixels use the fixed 5-5-5 layout. Uncompressed 32-bit pixels use 8-8-8
    // below, with the alpha mask left 0.
    if (info.bitCount == 16 && info.compression == 0) {
        info.masks[0] = 0x7C00;
        info.masks[1] = 0x03E0;
        info.masks[2] = 0x001F;
    }
    if (info.bitCount == 32 && info.compression == 0) {
        info.masks[0] = 0x00FF0000;
        info.masks[1] = 0x0000FF00;
        info.masks[2] = 0x000000FF;
    }
    // Zero or negative sizes are rejected before CheckGraphicSize. This also keeps the later
    // size_t casts of width and height meaningful.
    if (info.width <= 0 || info.height <= 0) fail();
    CheckGraphicSize(info.width, info.height);
    switch (info.bitCount) {
    case 1:
    case 4:
    case 8: {
        const uint32_t maxColors = 1u << info.bitCount;
        // A colorsUsed of 0, or one larger than the depth allows, means a full palette. For
        // example, an 8-bit image claiming 300 colours reads 256 entries.
        const uint32_t count = colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed;
        // count is at most 256 and an entry is at most 4 bytes, so this product cannot overflow
        // before the bounds check.
        if (pos + static_cast<size_t>(count) * paletteEntry > d.size()) fail();
        for (uint32_t i = 0; i < count; ++i) {
            const size_t e = pos + i * paletteEntry;
            // Palette entries are stored blue, green, red, with a fourth unused byte in 4-byte
            // entries.
            info.palette.push_back(
                qRgb(static_cast<uint8_t>(d[e + 2]), static_cast<uint8_t>(d[e + 1]), static_cast<uint8_t>(d[e])));
        }
        pos += static_cast<size_t>(count) * paletteEntry;
        break;
    }
    case 16:
    case 24:
    case 32: break;
    // Depths other than 1, 4, 8, 16, 24 and 32 are rejected, so the decoders never meet another
    // bitCount.
    default: fail();
    }
    // Bit-field images whose colour masks are all zero would decode every pixel as black, so they
    // are refused. Uncompressed images never reach this branch because they received default masks
    // above.
    if ((info.bitCount == 16 || info.bitCount == 32) && info.compression != 0 &&
        (info.masks[0] | info.masks[1] | info.masks[2]) == 0) {
        fail();
    }
    info.headerEnd = pos;
    return info;
}

// Each stored row is padded to a multiple of 4 bytes. For example, 3 pixels at 24 bits give (72 +
// 31) / 32 * 4 = 12 bytes.
int64_t RowStride(const DibInfo& info) { return ((info.width * info.bitCount + 31) / 32) * 4; }

// Decodes the pixel rows stored at [bits] (of [rows] rows) into an image.
QImage DecodeDibPixels(std::string_view d, size_t bits, const DibInfo& info, int64_t rows, void (*fail)()) {
    const int64_t stride = RowStride(info);
    // Checking bits against the size first makes d.size() - bits safe. The second test ensures
    // that every one of [rows] padded rows lies inside the data, so the row loop below reads
    // without further checks.
    if (bits > d.size() || stride * rows > static_cast<int64_t>(d.size() - bits)) fail();
    QImage image(static_cast<int>(info.width), static_cast<int>(rows), QImage::Format_RGB32);
    // QImage yields a null image when its allocation fails. That case is reported as a graphic
    // error rather than being written through.
    if (image.isNull()) throw EInvalidGraphic("Out of memory for image");
    for (int64_t row = 0; row < rows; ++row) {
        const int64_t y = info.topDown ? row : rows - 1 - row;
        const auto* src = reinterpret_cast<const uint8_t*>(d.data() + bits + static_cast<size_t>(row * stride));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (int64_t x = 0; x < info.width; ++x) {
            QRgb pixel = qRgb(0, 0, 0);
            switch (info.bitCount) {
            case 1:
            case 4:
            case 8: {
                // Palette indexes are packed most significant bits first. For 4-bit x = 3, bit =
                // 12, so the code reads src[1] shifted right by 8 - 4 - 4 = 0 and takes the low
                // nibble.
                const int64_t bit = x * info.bitCount;
                const uint8_t byte = src[bit / 8];
                const unsigned index = (byte >> (8 - info.bitCount - bit % 8)) & ((1u << info.bitCount) - 1);
                // An index beyond the palette leaves the pixel black instead of reading past the
                // vector.
                if (index < info.palette.size()) pixel = info.palette[index];
                break;
            }
            case 16: {
                const uint32_t v = src[x * 2] | (src[x * 2 + 1] << 8);
                pixel = qRgb(MaskedChannel(v, info.masks[0]), MaskedChannel(v, info.masks[1]),
                             MaskedChannel(v, info.masks[2]));
                break;
            }
            // 24-bit pixels are stored blue, green, red.
            case 24: pixel = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]); break;
            case 32: {
                const uint32_t v = static_cast<uint32_t>(src[x * 4]) | (static_cast<uint32_t>(src[x * 4 + 1]) << 8) |
                                   (static_cast<uint32_t>(src[x * 4 + 2]) << 16) |
                                   (static_cast<uint32_t>(src[x * 4 + 3]) << 24);
                pixel = qRgb(MaskedChannel(v, info.masks[0]), MaskedChannel(v, info.masks[1]),
                             MaskedChannel(v, info.masks[2]));
                break;
            }
            // This case cannot be reached through ReadDibHeader, which rejects other depths. The
            // pixel simply stays black.
            default: break;
            }
            out[x] = pixel;
        }
    }
    return image;
}

// Decodes run-length encoded pixels (8 or 4 bits per pixel) at [bits]. Pixels the data skips
// take palette index 0; every run is clipped to the image and every read checked.
QImage DecodeRle(std::string_view d, size_t bits, const DibInfo& info) {
    // width * height cannot grow unbounded here, because ReadDibHeader has already passed both
    // through CheckGraphicSize.
    const auto width = static_cast<size_t>(info.width);
    const auto height = static_cast<size_t>(info.height);
    std::vector<uint8_t> indexes(width * height, 0);
    const bool four = info.bitCount == 4;
    size_t x = 0;
    size_t row = 0; // counted from the bottom
    size_t p = bits;
    // put writes only inside the image but always advances x. Runs and deltas that go past the
    // edge are therefore dropped pixel by pixel, not written out of bounds.
    const auto put = [&](uint8_t index) {
        // row counts up from the bottom, so it is flipped to the top-down order of indexes.
        if (x < width && row < height) indexes[(height - 1 - row) * width + x] = index;
        ++x;
    };
    for (;;) {
        // Every record starts with a 2-byte pair, which is checked before it is read.
        if (p + 2 > d.size()) BadBitmap();
        const auto count = static_cast<uint8_t>(d[p]);
        const auto value = static_cast<uint8_t>(d[p + 1]);
        p += 2;
        // A nonzero count repeats [value] that many times. In 4-bit mode the high and low nibbles
        // alternate, so count 5 with value 0x12 gives 1,2,1,2,1. The run stops at the row's right
        // edge.
        if (count > 0) {
            for (unsigned i = 0; i < count && x < width; ++i) {
                put(four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            }
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // move right and up
            if (p + 2 > d.size()) BadBitmap();
            // A delta moves by unsigned byte amounts. It may leave the image, and put then ignores
            // any later pixels there.
            x += static_cast<uint8_t>(d[p]);
            row += static_cast<uint8_t>(d[p + 1]);
            p += 2;
        } else { // [value] literal pixels, padded to an even byte count
            const size_t bytes = four ? (value + 1u) / 2 : value;
            if (p + bytes > d.size()) BadBitmap();
            for (unsigned i = 0; i < value; ++i) {
                const auto byte = static_cast<uint8_t>(d[p + (four ? i / 2 : i)]);
                put(four ? ((i % 2 == 0) ? byte >> 4 : byte & 0x0F) : byte);
            }
            p += bytes + (bytes % 2);
        }
        // Decoding also ends once the top row is passed, so data without an end-of-bitmap record
        // still terminates.
        if (row >= height) break;
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()) throw EInvalidGraphic("Out of memory for image");
    for (size_t y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (size_t i = 0; i < width; ++i) {
            const uint8_t index = indexes[y * width + i];
            // Indexes outside the palette, including the default index 0 when the palette is
            // empty, become black.
            out[i] = index < info.palette.size() ? info.palette[index] : qRgb(0, 0, 0);
        }
    }
    return image;
}

// PutU16 and PutU32 append values little-endian, matching U16 and U32.
void PutU16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

QImage DecodeBmp(std::string_view d) {
    // The data must hold the 14-byte file header plus at least a 12-byte info header, and must
    // begin with "BM".
    if (d.size() < 14 + 12 || d[0] != 'B' || d[1] != 'M') BadBitmap();
    // The info header starts right after the 14-byte file header, and the pixel offset sits at
    // byte 10 of that file header.
    const DibInfo info = ReadDibHeader(d, 14, [] { BadBitmap(); });
    const uint32_t offBits = U32(d, 10);
    // Some writers leave the pixel offset 0; the pixels then follow the palette.
    const size_t bits = offBits == 0 ? info.headerEnd : offBits;
    if (info.compression == 1 || info.compression == 2) {
        // Only the start offset is checked here. DecodeRle checks each of its own reads.
        if (bits > d.size()) BadBitmap();
        return DecodeRle(d, bits, info);
    }
    return DecodeDibPixels(d, bits, info, info.height, [] { BadBitmap(); });
}

std::string EncodeBmp(const QImage& source) {
    // Converting to RGB32 makes every scanline an array of QRgb. The encoder writes 24-bit pixels,
    // so any alpha is dropped.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<uint32_t>(image.width());
    const auto height = static_cast<uint32_t>(image.height());
    const uint32_t stride = ((width * 24 + 31) / 32) * 4;
    const uint32_t pixelBytes = stride * height;
    std::string out;
    out.reserve(54 + pixelBytes);
    out += "BM";
    // The file size is the 54 header bytes (14 file plus 40 info) followed by the pixel rows. The
    // two reserved 16-bit fields are written together as one zero 32-bit value.
    PutU32(out, 54 + pixelBytes);
    PutU32(out, 0);
    PutU32(out, 54);
    // This writes a 40-byte info header with a positive height (rows bottom-up), 1 plane, 24 bits,
    // no compression, and the pixel byte count.
    PutU32(out, 40);
    PutU32(out, width);
    PutU32(out, height);
    PutU16(out, 1);
    PutU16(out, 24);
    PutU32(out, 0);
    PutU32(out, pixelBytes);
    PutU32(out, 2835); // 72 dpi
    PutU32(out, 2835);
    // A colours-used count and an important-colours count of 0, since a 24-bit image has no
    // palette.
    PutU32(out, 0);
    PutU32(out, 0);
    // Rows are written bottom-up to match the positive height, and each row is padded with zeros
    // to the 4-byte stride.
    for (uint32_t row = 0; row < height; ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(height - 1 - row)));
        for (uint32_t x = 0; x < width; ++x) {
            out += static_cast<char>(qBlue(line[x]));
            out += static_cast<char>(qGreen(line[x]));
            out += static_cast<char>(qRed(line[x]));
        }
        out.append(stride - width * 3, '\0');
    }
    return out;
}

QImage DecodeIco(std::string_view d) {
    // The icon header has a reserved zero word, then a type of 1 or 2, then the image count.
    if (d.size() < 6 || U16(d, 0) != 0 || (U16(d, 2) != 1 && U16(d, 2) != 2)) BadIcon();
    const uint16_t count = U16(d, 4);
    // Every 16-byte directory entry must be present before the loop reads one.
    if (count == 0 || 6 + static_cast<size_t>(count) * 16 > d.size()) BadIcon();
    // The largest image, and of equal sizes the deepest.
    size_t best = 0;
    int64_t bestScore = -1;
    for (size_t i = 0; i < count; ++i) {
        const size_t e = 6 + i * 16;
        // A stored width or height of 0 means 256.
        const int64_t w = static_cast<uint8_t>(d[e]) == 0 ? 256 : static_cast<uint8_t>(d[e]);
        const int64_t h = static_cast<uint8_t>(d[e + 1]) == 0 ? 256 : static_cast<uint8_t>(d[e + 1]);
        // The area is weighted by 64 and the bit count at offset 6 is added. For example, 32x32 at
        // 32 bits scores 65568, while 48x48 at 8 bits scores 147464 and wins. With the strict
        // comparison, the first of equal scores is kept.
        const int64_t score = (w * h) * 64 + U16(d, e + 6);
        if (score > bestScore) {
            bestScore = score;
            best = e;
        }
    }
    const uint32_t size = U32(d, best + 8);
    const uint32_t offset = U32(d, best + 12);
    // The bounds test avoids offset + size overflow. At least 8 bytes are needed for the signature
    // test below.
    if (offset > d.size() || size > d.size() - offset || size < 8) BadIcon();
    const std::string_view entry = d.substr(offset, size);
    // Entries that start with the PNG signature are decoded by Qt's PNG reader instead of as DIBs.
    if (entry.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
        QByteArray bytes(entry.data(), static_cast<qsizetype>(entry.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        // The size comes from the PNG header before any decoding, so oversized images are refused
        // before pixel memory is allocated.
        const QSize s = reader.size();
        if (!s.isValid()) BadIcon();
        CheckGraphicSize(s.width(), s.height());
        QImage image = reader.read();
        if (image.isNull()) BadIcon();
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    // Otherwise the entry is a DIB header with no file header, starting at offset 0.
    DibInfo info = ReadDibHeader(entry, 0, [] { BadIcon(); });
    // The header's height counts the colour rows and the transparency mask rows.
    if (info.topDown || info.height % 2 != 0 || info.compression == 1 || info.compression == 2) BadIcon();
    const int64_t rows = info.height / 2;
    if (rows == 0) BadIcon();
    // DecodeDibPixels checks that the colour rows fit in the entry. This lets the 32-bit alpha
    // pass below read the same rows without rechecking.
    QImage image =
        DecodeDibPixels(entry, info.headerEnd, info, rows, [] { BadIcon(); }).convertToFormat(QImage::Format_ARGB32);
    // The mask is 1 bit per pixel, padded to 4 bytes per row. For example, width 20 gives 4 bytes.
    // It follows directly after the colour rows.
    const int64_t maskStride = ((info.width + 31) / 32) * 4;
    const size_t maskAt = info.headerEnd + static_cast<size_t>(RowStride(info) * rows);
    // A missing or truncated mask is tolerated: the image is then left as decoded.
    const bool hasMask = maskAt <= entry.size() && maskStride * rows <= static_cast<int64_t>(entry.size() - maskAt);
    bool anyAlpha = false;
    if (info.bitCount == 32) {
        // 32-bit icons carry their own alpha in the fourth byte.
        for (int64_t row = 0; row < rows; ++row) {
            const auto* src = reinterpret_cast<const uint8_t*>(entry.data() + info.headerEnd +
                                                               static_cast<size_t>(row * RowStride(info)));
            // Colour rows are stored bottom-up, so stored row 0 maps to the last image line, as in
            // DecodeDibPixels.
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(rows - 1 - row)));
            for (int64_t x = 0; x < info.width; ++x) {
                const uint8_t alpha = src[x * 4 + 3];
                anyAlpha = anyAlpha || alpha != 0;
                out[x] = qRgba(qRed(out[x]), qGreen(out[x]), qBlue(out[x]), alpha);
            }
        }
        // If every alpha byte is zero, the fourth byte is treated as unused. The image is made
        // opaque, and the mask then decides transparency.
        if (!anyAlpha) {
            for (int y = 0; y < image.height(); ++y) {
                auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) out[x] |= 0xFF000000u;
            }
        }
    }
    // The mask is applied only when the pixel data carried no alpha of its own.
    if (hasMask && !anyAlpha) {
        for (int64_t row = 0; row < rows; ++row) {
            const auto* mask =
                reinterpret_cast<const uint8_t*>(entry.data() + maskAt + static_cast<size_t>(row * maskStride));
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(rows - 1 - row)));
            for (int64_t x = 0; x < info.width; ++x) {
                // Mask bits are read most significant bit first. A set bit makes the pixel fully
                // transparent.
                if ((mask[x / 8] >> (7 - x % 8)) & 1) out[x] = 0;
            }
        }
    }
    return image;
}

} // namespace kelvory::winlib
