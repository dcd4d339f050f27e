// Jpeg.cpp — JPEG decoding through libjpeg, with its fatal errors turned into EInvalidGraphic.
// libjpeg reports fatal errors through a callback that must not return; we leave with longjmp to
// a frame that holds only plain data, and raise the C++ exception after the library is released.
#include "winlib/Picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace kelvory::winlib {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnFatalError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->base.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr) {} // warnings (damaged but readable data) are not printed

// Plain results of one decode, filled inside the setjmp frame.
struct DecodeResult {
    int width = 0;
    int height = 0;
    unsigned char* pixels = nullptr; // RGB rows, malloc'ed
    bool tooLarge = false;
    char message[JMSG_LENGTH_MAX] = {};
};

// Decodes [size] bytes at [data]; reads only the header when [headerOnly]. Returns false on a
// fatal error (the text in [result].message). Nothing in this frame has a destructor.
bool DecodeInto(const unsigned char* data, unsigned long size, bool headerOnly, DecodeResult& result) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnFatalError;
    errors.base.output_message = OnMessage;
    errors.message[0] = 0;
    if (setjmp(errors.jump)) {
        std::memcpy(result.message, errors.message, sizeof result.message);
        jpeg_destroy_decompress(&info);
        std::free(result.pixels);
        result.pixels = nullptr;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    result.width = static_cast<int>(info.image_width);
    result.height = static_cast<int>(info.image_height);
    if (info.image_width > static_cast<unsigned>(MaxGraphicDimension) ||
        info.image_height > static_cast<unsigned>(MaxGraphicDimension) ||
        static_cast<int64_t>(info.image_width) * info.image_height > MaxGraphicPixels) {
        result.tooLarge = true;
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (headerOnly) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    info.out_color_space = JCS_RGB;
    info.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_start_decompress(&info);
    const size_t stride = static_cast<size_t>(info.output_width) * 3;
    result.pixels = static_cast<unsigned char*>(std::malloc(stride * info.output_height));
    if (!result.pixels) {
        std::snprintf(result.message, sizeof result.message, "Out of memory for image");
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        unsigned char* row = result.pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    result.width = static_cast<int>(info.output_width);
    result.height = static_cast<int>(info.output_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

void Decode(std::string_view file, bool headerOnly, DecodeResult& result) {
    if (file.size() < 4) throw EInvalidGraphic("JPEG image is not valid");
    if (!DecodeInto(reinterpret_cast<const unsigned char*>(file.data()), static_cast<unsigned long>(file.size()),
                    headerOnly, result)) {
        if (result.tooLarge) CheckGraphicSize(result.width, result.height);
        throw EInvalidGraphic(std::string("JPEG image is not valid: ") + result.message);
    }
}

} // namespace

void ReadJpegSize(std::string_view file, int32_t& width, int32_t& height) {
    DecodeResult result;
    Decode(file, true, result);
    width = result.width;
    height = result.height;
}

QImage DecodeJpeg(std::string_view file) {
    DecodeResult result;
    Decode(file, false, result);
    QImage image(result.width, result.height, QImage::Format_RGB32);
    if (image.isNull()) {
        std::free(result.pixels);
        throw EInvalidGraphic("Out of memory for image");
    }
    const size_t stride = static_cast<size_t>(result.width) * 3;
    for (int y = 0; y < result.height; ++y) {
        const unsigned char* src = result.pixels + stride * static_cast<size_t>(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < result.width; ++x) out[x] = qRgb(src[x * 3], src[x * 3 + 1], src[x * 3 + 2]);
    }
    std::free(result.pixels);
    return image;
}

} // namespace kelvory::winlib
