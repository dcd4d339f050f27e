// PictureTest.cpp — BMP, ICO and JPEG decoding from fixtures built in the test, hostile files,
// and the picture data form of the form file.
#include "winlib/Picture.h"
#include "winlib/Canvas.h"
#include "winlib/Streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <jpeglib.h>

namespace kelvory::winlib {
namespace {

// Builds BMP, icon and JPEG files byte by byte in memory, decodes them with DecodeBmp, DecodeIco
// and the graphic classes, and checks the pixels, the refusals and the round trips. U16 and U32
// append integers lowest byte first, the order used by all three file headers here. Bmp and Icon
// assemble whole files from them, and EncodeJpeg and WithFrameSize make real and tampered JPEGs
// with libjpeg. The later tests pass the same fixtures through TPicture's data form, loading by
// file content, and the form file writer and reader. They compare the written bytes against
// strings built here with the same helpers. ExpectCorners is the shared check: a 2x2 fixture must
// decode to red, green, blue, white in reading order.
void U16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
// Emits the four bytes lowest first, so U32(s, 54) appends 36 00 00 00.
void U32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A BMP file: file header, a 40-byte info header with [width], [height], [bits], [compression],
// then [extra] (masks or palette) and the pixel bytes.
std::string Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const std::string& extra,
                const std::string& pixels, uint32_t colorsUsed = 0) {
    std::string s = "BM";
    // File header: the total size, a reserved zero and the pixel offset. The offset is 54 (14 +
    // 40) plus the palette or mask bytes, so the pixels start right after [extra].
    U32(s, static_cast<uint32_t>(54 + extra.size() + pixels.size()));
    U32(s, 0);
    U32(s, static_cast<uint32_t>(54 + extra.size()));
    // Info header: its own size 40, then width and height as raw 32-bit patterns, so negative
    // values pass through unchanged for the top-down and hostile cases.
    U32(s, 40);
    U32(s, static_cast<uint32_t>(width));
    U32(s, static_cast<uint32_t>(height));
    // One plane, the depth, the compression code, the pixel byte count, two resolution fields left
    // at zero, the colour count the palette fixtures set to their entry count, and a last zero
    // field.
    U16(s, 1);
    U16(s, bits);
    U32(s, compression);
    U32(s, static_cast<uint32_t>(pixels.size()));
    U32(s, 0);
    U32(s, 0);
    U32(s, colorsUsed);
    U32(s, 0);
    return s + extra + pixels;
}

// 2x2, 24 bits: red, green on the top row; blue, white below. Rows are stored bottom-up, each
// padded to 8 bytes; pixels are blue, green, red.
std::string Bmp24() {
    // Each row is 2 pixels x 3 bytes = 6, padded to 8 with two zero bytes. The explicit length 8
    // keeps the embedded zeros that a plain C string would cut off.
    const std::string bottom("\xFF\x00\x00"
                             "\xFF\xFF\xFF"
                             "\x00\x00",
                             8);
    const std::string top("\x00\x00\xFF"
                          "\x00\xFF\x00"
                          "\x00\x00",
                          8);
    // The height of 2 is positive, so the first stored row is the image's bottom row.
    return Bmp(2, 2, 24, 0, "", bottom + top);
}

void ExpectCorners(const QImage& image) {
    // ASSERT leaves the helper on a wrong size before pixel() could read outside the image.
    ASSERT_EQ(image.width(), 2);
    ASSERT_EQ(image.height(), 2);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
}

TEST(Bmp, DecodesEveryDepth) {
    // Palette: 0 red, 1 green, 2 blue, 3 white (blue, green, red, 0).
    const std::string palette("\x00\x00\xFF\x00"
                              "\x00\xFF\x00\x00"
                              "\xFF\x00\x00\x00"
                              "\xFF\xFF\xFF\x00",
                              16);
    // The red, green and blue masks for 5-6-5, each stored lowest byte first: 0xF800, 0x07E0,
    // 0x001F.
    const std::string masks565("\x00\xF8\x00\x00"
                               "\xE0\x07\x00\x00"
                               "\x1F\x00\x00\x00",
                               12);
    // Each case describes the same 2x2 image at another depth or layout, so the one ExpectCorners
    // call covers all of them.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"24-bit", Bmp24()},
        {"top-down 24-bit",
         Bmp(2, -2, 24, 0, "",
             std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8) + std::string("\xFF\x00\x00\xFF\xFF\xFF\x00\x00", 8))},
        // 8 bits: indexes 2,3 (bottom) and 0,1 (top), rows padded to 4 bytes.
        {"8-bit", Bmp(2, 2, 8, 0, palette, std::string("\x02\x03\x00\x00\x00\x01\x00\x00", 8), 4)},
        // 4 bits: two indexes per byte, high nibble first.
        {"4-bit", Bmp(2, 2, 4, 0, palette, std::string("\x23\x00\x00\x00\x01\x00\x00\x00", 8), 4)},
        // 16 bits, 5-5-5: white 0x7FFF, blue 0x001F, red 0x7C00, green 0x03E0 (little-endian).
        {"16-bit 555", Bmp(2, 2, 16, 0, "", std::string("\x1F\x00\xFF\x7F\x00\x7C\xE0\x03", 8))},
        // 16 bits with 5-6-5 bit fields: white 0xFFFF, blue 0x001F, red 0xF800, green 0x07E0.
        {"16-bit fields", Bmp(2, 2, 16, 3, masks565, std::string("\x1F\x00\xFF\xFF\x00\xF8\xE0\x07", 8))},
        // 32 bits: blue, green, red, unused.
        {"32-bit", Bmp(2, 2, 32, 0, "",
                       std::string("\xFF\x00\x00\x00\xFF\xFF\xFF\x00"
                                   "\x00\x00\xFF\x00\x00\xFF\x00\x00",
                                   16))},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the case name to any failure that ExpectCorners reports.
        SCOPED_TRACE(c.name);
        ExpectCorners(DecodeBmp(c.file));
    }
    // One bit per pixel with a two-colour palette: black, white; rows padded to 4 bytes.
    const std::string mono =
        Bmp(3, 1, 1, 0, std::string("\x00\x00\x00\x00\xFF\xFF\xFF\x00", 8), std::string("\xA0\x00\x00\x00", 4), 2);
    // 0xA0 holds the bits 1 0 1 and then padding, read high bit first, so the three pixels use
    // palette entries 1, 0, 1: white, black, white.
    const QImage image = DecodeBmp(mono);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(255, 255, 255));
}

TEST(Bmp, DecodesRunLengthEncoding) {
    const std::string palette("\x00\x00\xFF\x00"
                              "\x00\xFF\x00\x00"
                              "\xFF\x00\x00\x00"
                              "\xFF\xFF\xFF\x00",
                              16);
    // Runs of one pixel each, bottom row first; 0 0 ends a line, 0 1 the bitmap.
    const std::string rle8("\x01\x02\x01\x03\x00\x00"
                           "\x01\x00\x01\x01\x00\x00"
                           "\x00\x01",
                           14);
    // Compression 1 is 8-bit run-length. Each pair is a count and an index, so 01 02 and 01 03
    // draw blue and then white on the bottom row.
    ExpectCorners(DecodeBmp(Bmp(2, 2, 8, 1, palette, rle8, 4)));
    // Four bits: a run of two pixels alternates the value's two nibbles.
    const std::string rle4("\x02\x23\x00\x00"
                           "\x02\x01\x00\x00"
                           "\x00\x01",
                           10);
    // Compression 2 is the 4-bit form. Here 02 23 gives two pixels, index 2 and then index 3,
    // matching the bottom row of the 8-bit stream.
    ExpectCorners(DecodeBmp(Bmp(2, 2, 4, 2, palette, rle4, 4)));
    // Absolute mode: three literal pixels padded to an even byte count.
    const QImage literal = DecodeBmp(Bmp(3, 1, 8, 1, palette,
                                         std::string("\x00\x03\x00\x01\x02\x00"
                                                     "\x00\x01",
                                                     8),
                                         4));
    // 00 03 opens an absolute run of the three indexes 00 01 02. The next 00 pads the run to an
    // even length, and 00 01 ends the bitmap.
    EXPECT_EQ(literal.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(literal.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(literal.pixel(2, 0), qRgb(0, 0, 255));
    // A delta moves right 1 and up 1; skipped pixels take palette entry 0.
    const QImage delta = DecodeBmp(Bmp(3, 2, 8, 1, palette,
                                       std::string("\x00\x02\x01\x01"
                                                   "\x01\x01"
                                                   "\x00\x01",
                                                   8),
                                       4));
    // Drawing starts at the bottom-left pixel. The delta 00 02 01 01 moves to x 1 of the row
    // above, which is image row 0, so the run 01 01 paints green at (1,0). The skipped pixels
    // (0,0) and (2,1) come out red, palette entry 0.
    EXPECT_EQ(delta.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(delta.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(delta.pixel(2, 1), qRgb(255, 0, 0));
    // The refused streams: one with no 00 01 end code, an absolute run of 9 with one byte left, a
    // negative height, and an 8-bit stream declared as 4 bits.
    const struct {
        const char* name;
        std::string file;
    } bad[] = {
        {"no end of bitmap", Bmp(2, 2, 8, 1, palette, std::string("\x01\x02", 2), 4)},
        {"literal past the end", Bmp(2, 2, 8, 1, palette, std::string("\x00\x09\x01", 3), 4)},
        {"top-down", Bmp(2, -2, 8, 1, palette, rle8, 4)},
        {"depth does not match", Bmp(2, 2, 4, 1, palette, rle8, 4)},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW((void)DecodeBmp(c.file), EInvalidGraphic);
    }
}

TEST(Bmp, HostileFilesAreRefused) {
    std::string truncated = Bmp24();
    truncated.resize(truncated.size() - 1);
    std::string badOffset = Bmp24();
    // Byte 10 is the low byte of the pixel offset. 0x7F = 127 points past the end of the 70-byte
    // file.
    badOffset[10] = '\x7F';
    std::string badHeader = Bmp24();
    // Bytes 14 and 15 hold the low half of the info header's size. 0x7F7F claims a header far
    // longer than the file.
    badHeader[14] = '\x7F';
    badHeader[15] = '\x7F';
    // Size refusals name the dimensions. The INT32_MIN height shows as 2147483648, a magnitude
    // that no 32-bit signed value holds. A 5000 x 5000 claim backed by only 16 pixel bytes is
    // reported as invalid rather than too large.
    const struct {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"empty", "", "Bitmap image is not valid"},
        {"not BM", "XX" + Bmp24().substr(2), "Bitmap image is not valid"},
        {"truncated pixels", truncated, "Bitmap image is not valid"},
        {"pixel offset beyond the file", badOffset, "Bitmap image is not valid"},
        {"header larger than the file", badHeader, "Bitmap image is not valid"},
        {"zero height", Bmp(2, 0, 24, 0, "", ""), "Bitmap image is not valid"},
        {"negative width", Bmp(-2, 2, 24, 0, "", std::string(16, '\0')), "Bitmap image is not valid"},
        {"lowest height", Bmp(2, INT32_MIN, 24, 0, "", std::string(16, '\0')), "Image is too large (2 x 2147483648)"},
        {"too wide", Bmp(100000, 1, 24, 0, "", std::string(16, '\0')), "Image is too large (100000 x 1)"},
        {"too many pixels", Bmp(30000, 30000, 1, 0, "", ""), "Image is too large (30000 x 30000)"},
        {"huge claim, few bytes", Bmp(5000, 5000, 32, 0, "", std::string(16, '\0')), "Bitmap image is not valid"},
        {"odd depth", Bmp(2, 2, 7, 0, "", std::string(16, '\0')), "Bitmap image is not valid"},
        {"unknown compression", Bmp(2, 2, 8, 4, std::string(1024, '\0'), std::string(16, '\0')),
         "Bitmap image is not valid"},
        {"missing palette", Bmp(2, 2, 8, 0, "", ""), "Bitmap image is not valid"},
        {"fields without masks", Bmp(2, 2, 32, 3, std::string(12, '\0'), std::string(16, '\0')),
         "Bitmap image is not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only EInvalidGraphic is caught, so any other exception fails the test. ADD_FAILURE marks
        // a file that decoded without error.
        try {
            (void)DecodeBmp(c.file);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Bmp, EncodesA24BitFile) {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0x11, 0x22, 0x33));
    const std::string file = EncodeBmp(image);
    std::string expected = "BM";
    U32(expected, 58); // 14 + 40 + one row of 4 bytes
    U32(expected, 0);
    U32(expected, 54);
    U32(expected, 40);
    U32(expected, 1);
    U32(expected, 1);
    U16(expected, 1);
    U16(expected, 24);
    U32(expected, 0);
    // The pixel byte count is 4: one 3-byte pixel padded to 4. It is followed by 2835 pixels per
    // metre in both directions and two zero colour counts.
    U32(expected, 4);
    U32(expected, 2835);
    U32(expected, 2835);
    U32(expected, 0);
    U32(expected, 0);
    // The single pixel is stored blue, green, red, then one pad byte.
    expected += std::string("\x33\x22\x11\x00", 4);
    EXPECT_EQ(file, expected);
    // Decoding, encoding and decoding again must keep all four corners.
    ExpectCorners(DecodeBmp(EncodeBmp(DecodeBmp(Bmp24()))));
}

// An icon file holding one 2x2 32-bit image whose alpha makes the top-right pixel transparent.
std::string Icon(uint32_t headerHeight = 4, uint32_t offset = 22) {
    // The image header's height of 4 is the ICO format's doubled height, counting the 2 colour
    // rows plus the 2 mask rows. Icon(3) gives a height that cannot be split that way.
    std::string dib;
    U32(dib, 40);
    U32(dib, 2);
    U32(dib, headerHeight);
    U16(dib, 1);
    U16(dib, 32);
    U32(dib, 0);
    U32(dib, 0);
    U32(dib, 0);
    U32(dib, 0);
    U32(dib, 0);
    U32(dib, 0);
    dib += std::string("\xFF\x00\x00\xFF"
                       "\xFF\xFF\xFF\xFF",
                       8); // bottom: blue, white
    dib += std::string("\x00\x00\xFF\xFF"
                       "\x00\xFF\x00\x00",
                       8); // top: red, transparent green
    // Each mask row is 2 bits padded to 4 bytes. With the mask all zero, the transparent pixel
    // depends on its alpha alone.
    dib += std::string(8, '\0'); // AND mask, two rows
    std::string s;
    // Directory: reserved 0, type 1 and one entry. Then the entry: width 2, height 2, no palette,
    // a reserved zero, one plane, 32 bits, the image's byte count and its offset. The default
    // offset is 22 = 6 directory bytes + 16 entry bytes.
    U16(s, 0);
    U16(s, 1);
    U16(s, 1);
    s += '\x02';
    s += '\x02';
    s += '\0';
    s += '\0';
    U16(s, 1);
    U16(s, 32);
    U32(s, static_cast<uint32_t>(dib.size()));
    U32(s, offset);
    return s + dib;
}

TEST(Ico, DecodesAndKeepsAlpha) {
    const QImage image = DecodeIco(Icon());
    ASSERT_EQ(image.width(), 2);
    ASSERT_EQ(image.height(), 2);
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0);
    EXPECT_EQ(image.pixel(0, 1), qRgba(0, 0, 255, 255));
    TIcon icon;
    icon.LoadFromBytes(Icon());
    EXPECT_EQ(icon.GetWidth(), 2);
    TMemoryStream out;
    // Saving a loaded icon writes back exactly the bytes it was loaded from.
    icon.SaveToStream(out);
    EXPECT_EQ(out.GetBytes(), Icon());
    // The data form is read with or without a byte count in front.
    TMemoryStream counted;
    std::string prefixed;
    U32(prefixed, static_cast<uint32_t>(Icon().size()));
    prefixed += Icon();
    counted.WriteBuffer(prefixed.data(), static_cast<int64_t>(prefixed.size()));
    counted.SetPosition(0);
    TIcon fromData;
    fromData.ReadData(counted);
    EXPECT_EQ(fromData.GetHeight(), 2);
}

TEST(Ico, HostileFilesAreRefused) {
    std::string noImages = Icon();
    // Byte 4 is the low byte of the image count, so the directory now lists no images.
    noImages[4] = 0;
    // Icon(4, 5000) points the entry past the file, and the first 40 bytes end inside the image
    // header.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"no images", noImages},
        {"entry beyond the file", Icon(4, 5000)},
        {"odd height", Icon(3)},
        {"truncated", Icon().substr(0, 40)},
        {"cursor type 3", "\0\0\3\0\1\0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW((void)DecodeIco(c.file), EInvalidGraphic);
    }
}

// Encodes a [width] x [height] image of one colour with libjpeg.
std::string EncodeJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard libjpeg error manager is used. jpeg_mem_dest allocates the output buffer and
    // sets buffer and size when compression finishes, and it is released with free after copying.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality 100 keeps the decoded colours close to the input, which the tolerance checks on
    // decoded pixels rely on.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::string row;
    // The image is one colour, so a single row of RGB triples is written for every scanline.
    for (int x = 0; x < width; ++x) row += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    while (info.next_scanline < info.image_height) {
        auto* line = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

// Patches the frame header of [file] to claim [width] x [height].
std::string WithFrameSize(std::string file, uint16_t width, uint16_t height) {
    // After the FF C0 marker come a two-byte length and a one-byte precision. So the height sits
    // at +5..+6 and the width at +7..+8, both high byte first.
    const size_t sof = file.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    file[sof + 5] = static_cast<char>(height >> 8);
    file[sof + 6] = static_cast<char>(height & 0xFF);
    file[sof + 7] = static_cast<char>(width >> 8);
    file[sof + 8] = static_cast<char>(width & 0xFF);
    return file;
}

TEST(Jpeg, DecodesAndKeepsTheBytesAsLoaded) {
    const std::string file = EncodeJpeg(16, 8, 250, 10, 10);
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(file);
    EXPECT_EQ(jpeg.GetWidth(), 16);
    EXPECT_EQ(jpeg.GetHeight(), 8);
    const QImage image = jpeg.ToImage();
    ASSERT_EQ(image.width(), 16);
    // Lossy coding can shift a channel slightly, hence the tolerance of 4.
    EXPECT_NEAR(qRed(image.pixel(3, 3)), 250, 4);
    EXPECT_NEAR(qGreen(image.pixel(3, 3)), 10, 4);
    // The data form: a 32-bit count and the bytes exactly as loaded.
    TMemoryStream data;
    jpeg.WriteData(data);
    std::string expected;
    U32(expected, static_cast<uint32_t>(file.size()));
    expected += file;
    EXPECT_EQ(data.GetBytes(), expected);
    data.SetPosition(0);
    TJPEGImage back;
    back.ReadData(data);
    // Reading the data form back yields the original bytes, not a re-encoding.
    EXPECT_EQ(back.Bytes(), file);
}

TEST(Jpeg, HostileFilesAreRefused) {
    const std::string file = EncodeJpeg(8, 8, 0, 0, 0);
    const struct {
        const char* name;
        std::string bytes;
        const char* prefix;
    } cases[] = {
        {"not a JPEG", "hello world", "JPEG image is not valid"},
        {"start marker only", std::string("\xFF\xD8\xFF", 3), "JPEG image is not valid"},
        {"header cut short", file.substr(0, 30), "JPEG image is not valid"},
        {"huge frame", WithFrameSize(file, 60000, 60000), "Image is too large (60000 x 60000)"},
        {"too many pixels", WithFrameSize(file, 30000, 30000), "Image is too large (30000 x 30000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJPEGImage jpeg;
        try {
            jpeg.LoadFromBytes(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            // The message is checked by prefix (rfind at position 0), so text after the prefix may
            // vary.
            EXPECT_EQ(std::string(e.what()).rfind(c.prefix, 0), 0u) << e.what();
        }
        // A refused load must leave the image empty.
        EXPECT_TRUE(jpeg.Empty());
    }
    // Pixel data cut short still decodes (the missing part is grey); it never reads past the end.
    const std::string big = EncodeJpeg(64, 64, 200, 100, 50);
    const size_t scan = big.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    TJPEGImage cut;
    // Keeping 20 bytes after the start-of-scan marker leaves the headers whole but drops almost
    // all of the coded pixel data.
    cut.LoadFromBytes(big.substr(0, scan + 20));
    EXPECT_EQ(cut.ToImage().width(), 64);
}

// Writes one length byte and then the characters. The char cast limits the length to 255, which no
// name here reaches.
std::string ShortString(const std::string& s) { return static_cast<char>(s.size()) + s; }

TEST(Picture, DataFormNamesTheGraphicClass) {
    TPicture picture;
    TBitmap bitmap;
    bitmap.SetImage(DecodeBmp(Bmp24()));
    picture.SetGraphic(&bitmap);
    TMemoryStream data;
    // The picture's data form is the graphic's class name as a short string, then a 32-bit count
    // and the graphic's own file. Here that file is the BMP made by EncodeBmp.
    picture.WriteData(data);
    const std::string encoded = EncodeBmp(DecodeBmp(Bmp24()));
    std::string expected = ShortString("TBitmap");
    U32(expected, static_cast<uint32_t>(encoded.size()));
    expected += encoded;
    EXPECT_EQ(data.GetBytes(), expected);
    data.SetPosition(0);
    TPicture back;
    // Reading back creates a graphic of the class named in the data and decodes its bytes into it.
    back.ReadData(data);
    ASSERT_NE(back.GetGraphic(), nullptr);
    EXPECT_EQ(back.GetGraphic()->ClassName(), "TBitmap");
    ExpectCorners(back.GetGraphic()->ToImage());
}

TEST(Picture, JpegAndMetafileDataComeBackByteForByte) {
    const std::string jpeg = EncodeJpeg(4, 4, 1, 2, 3);
    std::string jpegData = ShortString("TJPEGImage");
    U32(jpegData, static_cast<uint32_t>(jpeg.size()));
    jpegData += jpeg;
    // The metafile payload has no count in front. Whatever follows the name must still come back
    // unchanged.
    const std::string metaData = ShortString("TMetafile") + std::string("\xD7\xCD\xC6\x9A opaque", 11);
    for (const std::string& bytes : {jpegData, metaData}) {
        TMemoryStream in;
        in.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        in.SetPosition(0);
        TPicture picture;
        picture.ReadData(in);
        TMemoryStream out;
        picture.WriteData(out);
        EXPECT_EQ(out.GetBytes(), bytes);
    }
}

TEST(Picture, BadDataIsRefused) {
    // The bad cases: an unknown class name, a count of 255 with two bytes behind it, a count with
    // its top bit set, and a length byte of 7 followed by only 4 characters. Each must throw and
    // leave no graphic.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"unknown class", ShortString("TPng") + "xxxx"},
        {"count beyond data", ShortString("TBitmap") + std::string("\xFF\x00\x00\x00", 4) + "BM"},
        {"negative count", ShortString("TJPEGImage") + std::string("\xFF\xFF\xFF\xFF", 4)},
        {"name cut short", std::string("\x07TBit", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream in;
        in.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        in.SetPosition(0);
        TPicture picture;
        EXPECT_THROW(picture.ReadData(in), Exception);
        EXPECT_EQ(picture.GetGraphic(), nullptr);
    }
    // A lone zero byte is an empty class name. It is read without error and leaves the picture
    // with no data.
    TMemoryStream empty;
    empty.WriteBuffer("\0", 1);
    empty.SetPosition(0);
    TPicture picture;
    picture.ReadData(empty);
    EXPECT_FALSE(picture.HasData());
}

TEST(Picture, FilesAreRecognisedByTheirFirstBytes) {
    char pattern[] = "/tmp/kelvory-picture-XXXXXX";
    // mkdtemp replaces the X's in place and creates the directory, so each run gets a folder of
    // its own.
    const std::string dir = mkdtemp(pattern);
    const struct {
        const char* name;
        std::string bytes;
        const char* cls;
    } cases[] = {
        {"image.bmp", Bmp24(), "TBitmap"},
        {"photo", EncodeJpeg(3, 2, 9, 9, 9), "TJPEGImage"},
        {"icon.ico", Icon(), "TIcon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        {
            TFileStream file(path, fmCreate);
            file.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        }
        TPicture picture;
        picture.LoadFromFile(path);
        ASSERT_NE(picture.GetGraphic(), nullptr);
        EXPECT_EQ(picture.GetGraphic()->ClassName(), c.cls);
    }
    {
        TFileStream file(dir + "/text", fmCreate);
        file.WriteBuffer("hello", 5);
    }
    TPicture picture;
    // Bytes that match no known format are refused. Saving a picture that has no graphic throws
    // the same exception class.
    EXPECT_THROW(picture.LoadFromFile(dir + "/text"), EInvalidGraphic);
    EXPECT_THROW(picture.SaveToFile(dir + "/none"), EInvalidGraphic);
    std::filesystem::remove_all(dir);
}

TEST(Bitmap, ResizingKeepsPixelsAndChecksSizes) {
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetSize(3, 2);
    // A newly sized bitmap starts out white.
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(2, 1), clWhite);
    bitmap.GetCanvas()->SetPixel(1, 1, clRed);
    bitmap.SetWidth(5);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(1, 1), clRed);
    EXPECT_EQ(bitmap.GetCanvas()->GetPixel(4, 1), clWhite);
    // These refusals cover a negative width, one past the largest dimension, and a pixel count too
    // large. After all three the width is still 5.
    EXPECT_THROW(bitmap.SetSize(-1, 5), EInvalidGraphic);
    EXPECT_THROW(bitmap.SetSize(MaxGraphicDimension + 1, 1), EInvalidGraphic);
    EXPECT_THROW(bitmap.SetSize(20000, 20000), EInvalidGraphic);
    EXPECT_EQ(bitmap.GetWidth(), 5);
    TPicture picture;
    picture.GetBitmap()->SetSize(2, 2);
    EXPECT_EQ(picture.GetWidth(), 2);
    int changes = 0;
    // OnChange fires once for each change made through the picture's bitmap, including a single
    // canvas pixel.
    picture.OnChange = TNotifyEvent([&](TObject*) { ++changes; });
    picture.GetBitmap()->SetHeight(4);
    EXPECT_EQ(changes, 1);
    picture.GetBitmap()->GetCanvas()->SetPixel(0, 0, clRed);
    EXPECT_EQ(changes, 2);
}

// A picture given on demand has its size at once and is drawn once, when its pixels are first
// needed; drawing on its canvas, saving it and resizing it all start from the drawn pixels.
TEST(Bitmap, PictureGivenOnDemandIsDrawnWhenFirstNeeded) {
    int draws = 0;
    // draw(size, colour) returns a callback that adds one to draws on each call and returns an
    // image filled with colour. The size may differ from the size announced, as the small case
    // below uses.
    const auto draw = [&draws](QSize size, QRgb colour) {
        return [&draws, size, colour] {
            ++draws;
            QImage image(size, QImage::Format_RGB32);
            image.fill(colour);
            return image;
        };
    };
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);

    TPicture picture;
    TBitmap* bitmap = picture.GetBitmap();
    int changes = 0;
    picture.OnChange = TNotifyEvent([&](TObject*) { ++changes; });
    // The size is known and OnChange fires at once, yet nothing is drawn until ToImage needs the
    // pixels. Two ToImage calls draw only once.
    bitmap->SetImageOnDemand(3, 2, draw({3, 2}, red));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(bitmap->Empty());
    EXPECT_EQ(picture.GetWidth(), 3);
    EXPECT_EQ(picture.GetHeight(), 2);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(bitmap->ToImage().pixel(2, 1), red);
    EXPECT_EQ(bitmap->ToImage().pixel(0, 0), red);
    EXPECT_EQ(draws, 1);

    // The canvas draws over the picture, not under it.
    TBitmap canvasFirst;
    canvasFirst.SetImageOnDemand(2, 2, draw({2, 2}, blue));
    // Setting a pixel draws the picture first, so the red pixel lands on top of the blue image.
    canvasFirst.GetCanvas()->SetPixel(1, 1, clRed);
    EXPECT_EQ(canvasFirst.ToImage().pixel(0, 0), blue);
    EXPECT_EQ(canvasFirst.ToImage().pixel(1, 1), red);
    // Given when a canvas is there, the picture is drawn at once and the canvas shows it.
    canvasFirst.SetImageOnDemand(2, 2, draw({2, 2}, red));
    EXPECT_EQ(canvasFirst.GetCanvas()->GetPixel(0, 0), clRed);

    // Saved, it is the same file as the drawn picture given at once.
    TBitmap onDemand, atOnce;
    onDemand.SetImageOnDemand(2, 3, draw({2, 3}, blue));
    atOnce.SetImage(draw({2, 3}, blue)());
    TMemoryStream a, b;
    // Saving an on-demand bitmap draws it and must write the same bytes as the image given
    // directly.
    onDemand.SaveToStream(a);
    atOnce.SaveToStream(b);
    ASSERT_GT(a.GetSize(), 0);
    EXPECT_EQ(std::string(a.GetMemory(), a.GetMemory() + a.GetSize()),
              std::string(b.GetMemory(), b.GetMemory() + b.GetSize()));

    // Resizing keeps the drawn pixels; a picture drawn smaller than said is filled out with white.
    TBitmap grown;
    grown.SetImageOnDemand(2, 2, draw({2, 2}, red));
    grown.SetWidth(3);
    EXPECT_EQ(grown.ToImage().pixel(1, 1), red);
    EXPECT_EQ(grown.ToImage().pixel(2, 1), qRgb(255, 255, 255));
    TBitmap small;
    // Drawn at 1x1 for a 2x2 bitmap, the image keeps its top-left pixel red and the rest stays
    // white.
    small.SetImageOnDemand(2, 2, draw({1, 1}, red));
    EXPECT_EQ(small.ToImage().size(), QSize(2, 2));
    EXPECT_EQ(small.ToImage().pixel(0, 0), red);
    EXPECT_EQ(small.ToImage().pixel(1, 1), qRgb(255, 255, 255));

    // A picture set before it was needed replaces it: it is never drawn.
    const int before = draws;
    TBitmap replaced;
    replaced.SetImageOnDemand(2, 2, draw({2, 2}, red));
    // SetImage with an empty image discards the pending callback, so draws is unchanged and the
    // bitmap is empty.
    replaced.SetImage(QImage());
    EXPECT_TRUE(replaced.Empty());
    EXPECT_EQ(replaced.GetWidth(), 0);
    EXPECT_EQ(draws, before);
}

} // namespace
} // namespace kelvory::winlib

// ----- form file streaming of pictures -----

#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/Component.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"

#include "HolderComponent.h"
#include "StreamBytes.h"

namespace picture_test {
namespace {

using namespace kelvory::winlib;

// A component with a published picture, as an image control has.
using TPictureHolder = kelvory::winlib::test::THolderComponent<TPicture, "TPictureHolder", "Picture">;

using stream_bytes::Str;

using stream_bytes::Le32;

TEST(PictureStreaming, JpegDataIsWrittenAsLoaded) {
    const std::string jpeg = EncodeJpeg(5, 3, 40, 80, 120);
    TComponent root(nullptr);
    auto* holder = new TPictureHolder(&root);
    holder->SetName("Image1");
    TJPEGImage image;
    image.LoadFromBytes(jpeg);
    holder->Get()->SetGraphic(&image);
    TMemoryStream stream;
    WriteComponentsTo(stream, &root, {holder});
    // Picture.Data: code 10, the block's length, then "TJPEGImage", the JPEG's length and bytes.
    const std::string block = Str("TJPEGImage") + Le32(static_cast<uint32_t>(jpeg.size())) + jpeg;
    // The expected form file is the TPF0 signature, the class and component names, the
    // Picture.Data property, and three zero bytes. The empty-picture test below ends with the same
    // three zero bytes.
    const std::string expected = std::string("TPF0") + Str("TPictureHolder") + Str("Image1") + Str("Picture.Data") +
                                 "\x0A" + Le32(static_cast<uint32_t>(block.size())) + block + std::string(3, '\0');
    EXPECT_EQ(stream.GetBytes(), expected);

    TClassRegistry registry;
    // The holder class is registered so that the class name stored in the stream can be turned
    // into a component when reading.
    registry.Register(TPictureHolder::StaticClass());
    TComponent target(nullptr);
    stream.SetPosition(0);
    TReaderOptions options;
    options.Root = &target;
    options.Registry = &registry;
    const std::vector<TComponent*> read = ReadComponentsFrom(stream, options);
    ASSERT_EQ(read.size(), 1u);
    auto* back = read[0]->As<TPictureHolder>();
    ASSERT_NE(back, nullptr);
    const TGraphic* graphic = back->Get()->GetGraphic();
    ASSERT_NE(graphic, nullptr);
    // The graphic comes back as a TJPEGImage holding exactly the bytes written, and its width is
    // taken from them.
    const auto* backJpeg = graphic->As<TJPEGImage>();
    ASSERT_NE(backJpeg, nullptr);
    EXPECT_EQ(backJpeg->Bytes(), jpeg);
    EXPECT_EQ(graphic->GetWidth(), 5);
}

TEST(PictureStreaming, AnEmptyPictureWritesNothing) {
    TComponent root(nullptr);
    auto* holder = new TPictureHolder(&root);
    holder->SetName("Image2");
    TMemoryStream stream;
    WriteComponentsTo(stream, &root, {holder});
    // With no graphic, no Picture.Data property is written at all, only the names and the closing
    // zero bytes.
    EXPECT_EQ(stream.GetBytes(), std::string("TPF0") + Str("TPictureHolder") + Str("Image2") + std::string(3, '\0'));
}

} // namespace
} // namespace picture_test
