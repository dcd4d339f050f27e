// Picture.cpp — graphic classes, their file and data forms, and TPicture.
#include "winlib/Picture.h"

#include "winlib/Canvas.h"
#include "winlib/ClassDefinition.h"
#include "winlib/ClassesErrors.h"
#include "winlib/FileSave.h"
#include "winlib/Filer.h"
#include "winlib/Streams.h"

#include <QPainter>

#include <utility>

namespace kelvory::winlib {

WINLIB_DEFINE_CLASS(TGraphic, TPersistent, nullptr)
WINLIB_DEFINE_CLASS(TBitmap, TGraphic, nullptr)
WINLIB_DEFINE_CLASS(TIcon, TGraphic, nullptr)
WINLIB_DEFINE_CLASS(TJPEGImage, TGraphic, nullptr)
WINLIB_DEFINE_CLASS(TMetafile, TGraphic, nullptr)
WINLIB_DEFINE_CLASS(TPicture, TPersistent, nullptr)

namespace {

// The rest of [stream], refused beyond what any image we accept can need.
std::string ReadAllBytes(TStream& stream) {
    // Counts only the bytes after the current position; more than 1 GiB (1 << 30) is refused
    // before ReadRest allocates.
    const int64_t left = stream.GetSize() - stream.GetPosition();
    if (left > int64_t{1} << 30) throw EInvalidGraphic("Image data is too large");
    return stream.ReadRest();
}

// A 32-bit byte count, then that many bytes.
std::string ReadCountedBytes(TStream& stream) {
    int32_t size = 0;
    stream.ReadBuffer(&size, 4);
    // The count is checked against the bytes really left before the string is allocated, so a
    // negative or damaged count raises instead of allocating.
    const int64_t left = stream.GetSize() - stream.GetPosition();
    if (size < 0 || size > left) throw StreamReadError();
    std::string bytes(static_cast<size_t>(size), '\0');
    stream.ReadBuffer(bytes.data(), size);
    return bytes;
}

void WriteCountedBytes(TStream& stream, std::string_view bytes) {
    const auto size = static_cast<int32_t>(bytes.size());
    stream.WriteBuffer(&size, 4);
    stream.WriteBuffer(bytes.data(), size);
}

void WriteBytes(TStream& stream, std::string_view bytes) {
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

} // namespace

// ===== TGraphic =====

void TGraphic::SetWidth(int32_t) {}
void TGraphic::SetHeight(int32_t) {}

void TGraphic::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

void TGraphic::SaveToFile(const std::string& fileName) const {
    // Made whole in memory first: a graphic that cannot be written never touches the file.
    TMemoryStream bytes;
    SaveToStream(bytes);
    SaveFileBytes(fileName, bytes.GetBytes());
}

void TGraphic::ReadData(TStream& stream) { LoadFromStream(stream); }
void TGraphic::WriteData(TStream& stream) const { SaveToStream(stream); }

namespace {

// Runs [read] over a binary value's bytes as a stream.
template<class Read>
void ReadBinary(std::string_view data, Read read) {
    // The bytes are copied into a fresh memory stream and rewound, so [read] sees them from the
    // start.
    TMemoryStream stream;
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    stream.SetPosition(0);
    read(stream);
}

template<class Write>
void WriteBinary(std::string& data, Write write) {
    TMemoryStream stream;
    write(stream);
    data.append(stream.GetBytes());
}

} // namespace

void TGraphic::DefineProperties(TFiler& filer) {
    filer.DefineBinaryProperty(
        "Data", [this](std::string_view data) { ReadBinary(data, [this](TStream& s) { ReadData(s); }); },
        [this](std::string& data) { WriteBinary(data, [this](TStream& s) { WriteData(s); }); }, !Empty());
}

void TGraphic::Draw(TCanvas& canvas, const TRect& rect) const {
    const QImage image = ToImage();
    if (!image.isNull()) canvas.DrawImage(rect, image);
}

// ===== TBitmap =====

TBitmap::TBitmap() : m_image(std::make_shared<QImage>()) {}

TBitmap::~TBitmap() = default;

void TBitmap::Assign(const TPersistent* source) {
    if (const auto* graphic = source ? source->As<TGraphic>() : nullptr) {
        if (graphic == this) return;
        SetImage(graphic->ToImage());
        return;
    }
    TGraphic::Assign(source);
}

void TBitmap::SetImage(const QImage& image) {
    if (!image.isNull()) CheckGraphicSize(image.width(), image.height());
    // Dropping a pending drawer makes these pixels win over an on-demand picture set earlier.
    m_make = nullptr;
    // Assign in place: the canvas holds this very image object.
    *m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    Changed();
}

void TBitmap::SetImageOnDemand(int32_t width, int32_t height, std::function<QImage()> make) {
    CheckGraphicSize(width, height);
    // Drawing on the canvas goes to the pixels there are: they are drawn at once.
    if (m_canvas || width == 0 || height == 0 || !make) {
        SetImage(make ? make() : QImage());
        return;
    }
    // From here GetWidth and GetHeight answer from m_madeSize; m_image keeps its old pixels until
    // MakePixels runs.
    m_make = std::move(make);
    m_madeSize = QSize(width, height);
    Changed();
}

void TBitmap::MakePixels() const {
    if (!m_make) return;
    // std::exchange clears m_make before the drawer runs, so it runs at most once even if it
    // throws, and a nested MakePixels returns at once.
    const QImage drawn = std::exchange(m_make, nullptr)();
    QImage pixels = drawn.convertToFormat(QImage::Format_RGB32);
    // For a made size of 100 x 50 and a drawing of 120 x 40, the left 100 columns of the 40 rows
    // are kept and the bottom 10 rows are white.
    if (pixels.size() != m_madeSize) {
        QImage fitted(m_madeSize, QImage::Format_RGB32);
        fitted.fill(Qt::white);
        QPainter painter(&fitted);
        painter.drawImage(0, 0, pixels);
        painter.end();
        pixels = fitted;
    }
    // In place: the canvas, once made, holds this very image object.
    *m_image = pixels;
}

void TBitmap::SetWidth(int32_t width) { SetSize(width, GetHeight()); }
void TBitmap::SetHeight(int32_t height) { SetSize(GetWidth(), height); }

void TBitmap::SetSize(int32_t width, int32_t height) {
    // An unchanged size does nothing, not even Changed; otherwise a pending picture is drawn first
    // so its pixels are what is kept.
    if (width == GetWidth() && height == GetHeight()) return;
    MakePixels();
    CheckGraphicSize(width, height);
    if (width == 0 || height == 0) {
        *m_image = QImage();
        Changed();
        return;
    }
    // Resizing 200 x 100 to 150 x 120 keeps the top-left 150 x 100 of the old pixels and fills the
    // 20 new rows white.
    QImage resized(width, height, QImage::Format_RGB32);
    // QImage gives a null image when it cannot allocate; that is reported instead of drawn into.
    if (resized.isNull()) throw EInvalidGraphic("Out of memory for image");
    resized.fill(Qt::white);
    if (!m_image->isNull()) {
        QPainter painter(&resized);
        painter.drawImage(0, 0, *m_image);
    }
    *m_image = resized;
    Changed();
}

// DecodeBmp runs before SetImage, so a damaged file raises and the bitmap keeps its old pixels.
void TBitmap::LoadFromStream(TStream& stream) { SetImage(DecodeBmp(ReadAllBytes(stream))); }

void TBitmap::SaveToStream(TStream& stream) const {
    // Pending pixels are drawn first; an empty bitmap writes no bytes at all.
    MakePixels();
    if (m_image->isNull()) return;
    WriteBytes(stream, EncodeBmp(*m_image));
}

void TBitmap::ReadData(TStream& stream) {
    const std::string bytes = ReadCountedBytes(stream);
    SetImage(bytes.empty() ? QImage() : DecodeBmp(bytes));
}

void TBitmap::WriteData(TStream& stream) const {
    MakePixels();
    // An empty bitmap writes a count of 0, which ReadData turns back into an empty bitmap.
    WriteCountedBytes(stream, m_image->isNull() ? std::string() : EncodeBmp(*m_image));
}

TCanvas* TBitmap::GetCanvas() {
    // Made once; pending pixels are drawn first because the canvas targets m_image itself, and
    // from then on SetImageOnDemand draws at once.
    if (!m_canvas) {
        MakePixels();
        m_canvas = std::make_unique<TCanvas>();
        m_canvas->SetTarget(m_image);
        // Drawing on the bitmap is a change of the bitmap (and of a picture holding it).
        m_canvas->OnChange = TNotifyEvent([this](TObject*) { Changed(); });
    }
    return m_canvas.get();
}

// ===== TIcon =====

void TIcon::Assign(const TPersistent* source) {
    if (const auto* icon = source ? source->As<TIcon>() : nullptr) {
        // Self-assignment does nothing; the file bytes are copied with the image, so SaveToStream
        // writes the same file back.
        if (icon == this) return;
        m_data = icon->m_data;
        m_image = icon->m_image;
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TIcon::LoadFromBytes(std::string bytes) {
    // Decoding comes before any member changes, so a damaged file leaves the icon as it was.
    QImage image = DecodeIco(bytes);
    m_data = std::move(bytes);
    m_image = std::move(image);
    Changed();
}

void TIcon::LoadFromStream(TStream& stream) { LoadFromBytes(ReadAllBytes(stream)); }

void TIcon::SaveToStream(TStream& stream) const { WriteBytes(stream, m_data); }

void TIcon::ReadData(TStream& stream) {
    std::string bytes = ReadAllBytes(stream);
    // Some writers put the byte count in front of the icon file.
    if (bytes.size() >= 4) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data(), 4);
        if (size == bytes.size() - 4) bytes.erase(0, 4);
    }
    LoadFromBytes(std::move(bytes));
}

// ===== TJPEGImage =====

void TJPEGImage::Assign(const TPersistent* source) {
    if (const auto* jpeg = source ? source->As<TJPEGImage>() : nullptr) {
        if (jpeg == this) return;
        m_data = jpeg->m_data;
        m_width = jpeg->m_width;
        m_height = jpeg->m_height;
        m_decoded = jpeg->m_decoded;
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TJPEGImage::LoadFromBytes(std::string bytes) {
    int32_t width = 0;
    int32_t height = 0;
    // Only the header is read for the size, before any member changes, so a bad header leaves the
    // image as it was; empty bytes give 0 x 0.
    if (!bytes.empty()) ReadJpegSize(bytes, width, height);
    m_data = std::move(bytes);
    m_width = width;
    m_height = height;
    // The old pixels belong to the old bytes; ToImage decodes the new ones.
    m_decoded = QImage();
    Changed();
}

void TJPEGImage::LoadFromStream(TStream& stream) { LoadFromBytes(ReadAllBytes(stream)); }

void TJPEGImage::SaveToStream(TStream& stream) const { WriteBytes(stream, m_data); }

void TJPEGImage::ReadData(TStream& stream) { LoadFromBytes(ReadCountedBytes(stream)); }

void TJPEGImage::WriteData(TStream& stream) const { WriteCountedBytes(stream, m_data); }

QImage TJPEGImage::ToImage() const {
    // Decoded once and cached in the mutable m_decoded; empty bytes give a null image.
    if (m_decoded.isNull() && !m_data.empty()) m_decoded = DecodeJpeg(m_data);
    return m_decoded;
}

// ===== TMetafile =====

void TMetafile::Assign(const TPersistent* source) {
    if (const auto* metafile = source ? source->As<TMetafile>() : nullptr) {
        if (metafile == this) return;
        m_data = metafile->m_data;
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TMetafile::LoadFromStream(TStream& stream) {
    m_data = ReadAllBytes(stream);
    Changed();
}

void TMetafile::SaveToStream(TStream& stream) const { WriteBytes(stream, m_data); }

// ===== TPicture =====

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Adopt(std::unique_ptr<TGraphic> graphic) {
    // The previous graphic is destroyed here; the new one's OnChange points at this picture, so
    // drawing on a held bitmap fires the picture's OnChange.
    m_graphic = std::move(graphic);
    if (m_graphic) m_graphic->OnChange = TNotifyEvent([this](TObject*) { Changed(); });
    Changed();
}

void TPicture::Assign(const TPersistent* source) {
    // A null source empties the picture instead of raising as TPersistent::Assign does.
    if (!source) {
        SetGraphic(nullptr);
        return;
    }
    if (const auto* picture = source->As<TPicture>()) {
        // Self-assignment is skipped; an empty source picture empties this one through
        // SetGraphic(nullptr).
        if (picture != this) SetGraphic(picture->GetGraphic());
        return;
    }
    if (const auto* graphic = source->As<TGraphic>()) {
        SetGraphic(graphic);
        return;
    }
    TPersistent::Assign(source);
}

void TPicture::SetGraphic(const TGraphic* graphic) {
    if (graphic == m_graphic.get() && graphic) return;
    if (!graphic) {
        Adopt(nullptr);
        return;
    }
    // The copy is created from the source's own class and filled by that class's Assign, so a JPEG
    // stays a JPEG with its bytes.
    std::unique_ptr<TGraphic> copy(static_cast<TGraphic*>(graphic->ClassType().Create()));
    copy->Assign(graphic);
    Adopt(std::move(copy));
}

TBitmap* TPicture::GetBitmap() {
    // A held bitmap is returned; anything else, an empty picture included, is replaced by a new
    // empty bitmap and OnChange fires.
    if (auto* bitmap = m_graphic ? m_graphic->As<TBitmap>() : nullptr) return bitmap;
    Adopt(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(m_graphic.get());
}

namespace {

std::unique_ptr<TGraphic> GraphicForBytes(std::string_view bytes) {
    // Only BMP, JPEG and ICO signatures are recognised; anything else raises, so this route never
    // makes a TMetafile.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return std::make_unique<TBitmap>();
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return std::make_unique<TJPEGImage>();
    if (bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("\0\0\1\0", 4)) return std::make_unique<TIcon>();
    throw EInvalidGraphic("Unknown picture file format");
}

// The graphic classes a picture's data may name.
std::unique_ptr<TGraphic> GraphicForClassName(std::string_view name) {
    // Only these four classes can be created from a stored name; any other name raises.
    for (const TClass* cls :
         {&TBitmap::StaticClass(), &TIcon::StaticClass(), &TJPEGImage::StaticClass(), &TMetafile::StaticClass()}) {
        if (SameText(cls->ClassName(), name)) return std::unique_ptr<TGraphic>(static_cast<TGraphic*>(cls->Create()));
    }
    throw EInvalidGraphic("Unsupported graphic class " + std::string(name));
}

} // namespace

void TPicture::LoadFromStream(TStream& stream) {
    // The whole stream is read once to choose the class, then replayed to that graphic from a
    // memory stream.
    const std::string bytes = ReadAllBytes(stream);
    std::unique_ptr<TGraphic> graphic = GraphicForBytes(bytes);
    TMemoryStream memory;
    WriteBytes(memory, bytes);
    memory.SetPosition(0);
    graphic->LoadFromStream(memory);
    // Adopted only after loading succeeds, so a failure leaves the picture unchanged.
    Adopt(std::move(graphic));
}

void TPicture::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

void TPicture::SaveToFile(const std::string& fileName) const {
    if (!m_graphic) throw EInvalidGraphic("Picture is empty");
    m_graphic->SaveToFile(fileName);
}

void TPicture::DefineProperties(TFiler& filer) {
    filer.DefineBinaryProperty(
        "Data", [this](std::string_view data) { ReadBinary(data, [this](TStream& s) { ReadData(s); }); },
        [this](std::string& data) { WriteBinary(data, [this](TStream& s) { WriteData(s); }); }, HasData());
}

void TPicture::ReadData(TStream& stream) {
    // The class name is a one-byte length and that many characters; length 0 empties the picture
    // and reads nothing more.
    uint8_t length = 0;
    stream.ReadBuffer(&length, 1);
    std::string name(length, '\0');
    stream.ReadBuffer(name.data(), length);
    if (name.empty()) {
        Adopt(nullptr);
        return;
    }
    std::unique_ptr<TGraphic> graphic = GraphicForClassName(name);
    // The graphic reads its own data form: a bitmap or JPEG a counted block, an icon or metafile
    // the rest of the stream.
    graphic->ReadData(stream);
    Adopt(std::move(graphic));
}

void TPicture::WriteData(TStream& stream) const {
    // Cut to 63 characters so the length fits its single byte; an empty picture writes just one
    // zero byte.
    const std::string name = m_graphic ? m_graphic->ClassName().substr(0, 63) : std::string();
    const auto length = static_cast<uint8_t>(name.size());
    stream.WriteBuffer(&length, 1);
    stream.WriteBuffer(name.data(), length);
    if (m_graphic) m_graphic->WriteData(stream);
}

} // namespace kelvory::winlib
