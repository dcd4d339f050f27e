// Picture.h — graphics that hold images: TGraphic, TBitmap, TIcon, TJPEGImage, TMetafile, and
// TPicture, the holder of one graphic of any of these classes.
// Images are decoded by our own BMP and ICO readers and by libjpeg; every size in a file is checked
// and dimensions are capped, so a hostile file raises EInvalidGraphic instead of crashing or
// exhausting memory. A JPEG keeps its compressed bytes exactly as loaded, and a metafile (which
// this platform cannot draw) keeps its bytes too, so a form file writes them back unchanged.
#pragma once

#include "winlib/Event.h"
#include "winlib/Exception.h"
#include "winlib/Persistent.h"
#include "winlib/Rect.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kelvory::winlib {

class TCanvas;
class TStream;

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// The largest images the library accepts: each side and the pixel count.
inline constexpr int32_t MaxGraphicDimension = 32768;
inline constexpr int64_t MaxGraphicPixels = int64_t{1} << 25;

// Raises EInvalidGraphic "Image is too large (W x H)" unless 0 <= [width], [height] and the
// image fits the caps.
void CheckGraphicSize(int64_t width, int64_t height);

class TGraphic : public TPersistent {
    WINLIB_OBJECT
public:
    virtual bool Empty() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetWidth(int32_t width);
    virtual void SetHeight(int32_t height);

    // The graphic's file form: reads the rest of [stream] / writes the whole file.
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) const = 0;
    void LoadFromFile(const std::string& fileName);
    // The whole file form is made in memory, then saved through SaveFileBytes.
    void SaveToFile(const std::string& fileName) const;

    // The form the graphic takes inside a form file's picture data. By default the file form;
    // bitmaps and JPEG images put a 32-bit byte count in front of it.
    virtual void ReadData(TStream& stream);
    virtual void WriteData(TStream& stream) const;

    // Streams the data form as the binary value "Data" (a glyph's "Glyph.Data").
    void DefineProperties(TFiler& filer) override;

    // The picture as pixels (empty for a graphic that cannot be drawn here).
    virtual QImage ToImage() const = 0;
    // Paints the graphic stretched into [rect].
    virtual void Draw(TCanvas& canvas, const TRect& rect) const;

    TNotifyEvent OnChange;

protected:
    TGraphic() = default;
    void Changed() { OnChange(this); }
};

class TBitmap : public TGraphic {
    WINLIB_OBJECT
public:
    TBitmap();
    ~TBitmap() override;

    void Assign(const TPersistent* source) override;

    bool Empty() const override { return !m_make && m_image->isNull(); }
    int32_t GetWidth() const override { return m_make ? m_madeSize.width() : m_image->width(); }
    int32_t GetHeight() const override { return m_make ? m_madeSize.height() : m_image->height(); }
    // Resizing keeps the pixels that still fit; new pixels are white. Sizes are checked.
    void SetWidth(int32_t width) override;
    void SetHeight(int32_t height) override;
    void SetSize(int32_t width, int32_t height);

    // BMP files: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit fields.
    void LoadFromStream(TStream& stream) override;
    // Writes a 24-bit BMP file.
    void SaveToStream(TStream& stream) const override;
    void ReadData(TStream& stream) override;
    void WriteData(TStream& stream) const override;

    QImage ToImage() const override {
        MakePixels();
        return *m_image;
    }
    void SetImage(const QImage& image);
    // Gives the bitmap a picture of [width] x [height] whose pixels [make] draws when they are
    // first needed (painted, read, drawn on, saved): for a picture that takes long to draw and may
    // never be shown. Until then the bitmap has that size. A picture [make] draws in another size
    // is cut or filled out with white.
    void SetImageOnDemand(int32_t width, int32_t height, std::function<QImage()> make);
    // The canvas that draws on the bitmap's pixels.
    TCanvas* GetCanvas();

private:
    // Draws the pixels of a picture given on demand, once.
    void MakePixels() const;

    std::shared_ptr<QImage> m_image;
    std::unique_ptr<TCanvas> m_canvas;
    mutable std::function<QImage()> m_make; // set while the pixels are still to be drawn
    QSize m_madeSize;
};

class TIcon : public TGraphic {
    WINLIB_OBJECT
public:
    TIcon() = default;

    void Assign(const TPersistent* source) override;

    bool Empty() const override { return m_data.empty(); }
    int32_t GetWidth() const override { return m_image.width(); }
    int32_t GetHeight() const override { return m_image.height(); }

    // ICO files: the largest image of the directory is shown (DIB or PNG entries).
    void LoadFromStream(TStream& stream) override;
    // The ICO file as loaded.
    void SaveToStream(TStream& stream) const override;
    // Accepts the ICO file with or without a 32-bit byte count in front.
    void ReadData(TStream& stream) override;

    QImage ToImage() const override { return m_image; }
    void LoadFromBytes(std::string bytes);

private:
    std::string m_data;
    QImage m_image;
};

class TJPEGImage : public TGraphic {
    WINLIB_OBJECT
public:
    TJPEGImage() = default;

    void Assign(const TPersistent* source) override;

    bool Empty() const override { return m_data.empty(); }
    int32_t GetWidth() const override { return m_width; }
    int32_t GetHeight() const override { return m_height; }

    // Checks the header and keeps the bytes; pixels are decoded when first needed.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    void ReadData(TStream& stream) override;
    void WriteData(TStream& stream) const override;

    // Decodes the image; a damaged file raises EInvalidGraphic.
    QImage ToImage() const override;
    void LoadFromBytes(std::string bytes);
    const std::string& Bytes() const { return m_data; }

private:
    std::string m_data;
    int32_t m_width = 0;
    int32_t m_height = 0;
    mutable QImage m_decoded;
};

// A vector picture of another platform: its bytes are kept and written back, never drawn.
class TMetafile : public TGraphic {
    WINLIB_OBJECT
public:
    TMetafile() = default;

    void Assign(const TPersistent* source) override;

    bool Empty() const override { return m_data.empty(); }
    int32_t GetWidth() const override { return 0; }
    int32_t GetHeight() const override { return 0; }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    QImage ToImage() const override { return {}; }

private:
    std::string m_data;
};

class TPicture : public TPersistent {
    WINLIB_OBJECT
public:
    TPicture();
    ~TPicture() override;

    // Copies another picture's graphic, or takes a copy of a graphic.
    void Assign(const TPersistent* source) override;

    // Null when the picture is empty.
    TGraphic* GetGraphic() const { return m_graphic.get(); }
    // Holds a copy of [graphic] (null empties the picture).
    void SetGraphic(const TGraphic* graphic);
    // The graphic as a bitmap; a picture holding anything else is replaced by an empty bitmap.
    TBitmap* GetBitmap();
    int32_t GetWidth() const { return m_graphic ? m_graphic->GetWidth() : 0; }
    int32_t GetHeight() const { return m_graphic ? m_graphic->GetHeight() : 0; }

    // Picks the graphic class from the file's first bytes (BMP, JPEG, ICO).
    void LoadFromFile(const std::string& fileName);
    void LoadFromStream(TStream& stream);
    // Raises EInvalidGraphic for an empty picture.
    void SaveToFile(const std::string& fileName) const;

    // The picture data of a form file: the graphic's class name as a short string (empty for
    // no graphic), then the graphic's data form.
    void ReadData(TStream& stream);
    void WriteData(TStream& stream) const;
    bool HasData() const { return m_graphic != nullptr; }
    // Streams the picture data as the binary value "Data" ("Picture.Data").
    void DefineProperties(TFiler& filer) override;

    TNotifyEvent OnChange;

private:
    void Adopt(std::unique_ptr<TGraphic> graphic);
    void Changed() { OnChange(this); }

    std::unique_ptr<TGraphic> m_graphic;
};

// Image decoders shared by the graphic classes and the tests; each raises EInvalidGraphic.
QImage DecodeBmp(std::string_view file);
std::string EncodeBmp(const QImage& image);
QImage DecodeIco(std::string_view file);
// Reads a JPEG's dimensions without decoding its pixels.
void ReadJpegSize(std::string_view file, int32_t& width, int32_t& height);
QImage DecodeJpeg(std::string_view file);

} // namespace kelvory::winlib
