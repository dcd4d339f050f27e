// Graphics.cpp — fonts, pens and brushes, their published properties and the font handles.
#include "winlib/Graphics.h"

#include "winlib/ClassDefinition.h"
#include "winlib/QtText.h"

#include <cmath>
#include <unordered_map>

namespace kelvory::winlib {

// ===== types =====

const TTypeInfo& FontStylesType() {
    // Built once on first call as a function-local static, so every caller gets the same set type
    // over TFontStyle.
    static const TTypeInfo type = TTypeInfo::Set("TFontStyles", TypeInfoOf<TFontStyle>());
    return type;
}

// Rounds by adding half the divisor to the absolute product before dividing, then restores the
// sign. Example: MulDiv(-11, 72, 96) gives product -792, then (792 + 48) / 96 = 8, and signs
// differ, so -8.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t absProduct = product < 0 ? -product : product;
    const int64_t absC = c < 0 ? -static_cast<int64_t>(c) : c;
    int64_t quotient = (absProduct + absC / 2) / absC;
    if ((product < 0) != (c < 0)) quotient = -quotient;
    // The 64-bit product cannot overflow; only the final quotient can exceed 32 bits, and then -1
    // is returned.
    if (quotient > INT32_MAX || quotient < INT32_MIN) return -1;
    return static_cast<int32_t>(quotient);
}

// ===== TGraphicsObject =====

// OnChange is public, not published: scripts reach it through their own event helpers, and the
// form file and the object inspector never show it.
WINLIB_DEFINE_ABSTRACT_CLASS(TGraphicsObject, TPersistent, nullptr)

// ===== TFont =====

WINLIB_DEFINE_CLASS(TFont, TGraphicsObject, [](TClassMembers& m) {
    m.Add(Prop("Charset", &TFont::GetCharset, &TFont::SetCharset, CharsetType()));
    m.Add(Prop("Color", &TFont::GetColor, &TFont::SetColor, ColorType()));
    m.Add(Prop("Height", &TFont::GetHeight, &TFont::SetHeight));
    m.Add(Prop("Name", &TFont::GetName, &TFont::SetName));
    m.Add(Prop("Pitch", &TFont::GetPitch, &TFont::SetPitch).Default(fpDefault));
    // Size is derived from Height and PixelsPerInch, so Height alone carries the value into the
    // form file.
    m.Add(Prop("Size", &TFont::GetSize, &TFont::SetSize).Stored(false));
    m.Add(Prop("Style", &TFont::GetStyle, &TFont::SetStyle, FontStylesType()));
})

namespace {

// Living fonts by handle. Handles start high so that small numbers a script invents never hit.
struct FontHandles {
    std::unordered_map<int32_t, TFont*> byHandle;
    int32_t next = 0x00F00001;
};

// The registry is a function-local static, created on first use and shared by all fonts.
FontHandles& Handles() {
    static FontHandles handles;
    return handles;
}

} // namespace

TFont::TFont() = default;

// Unregistering here keeps SetHandle from copying from a destroyed font.
TFont::~TFont() {
    if (m_handle != 0) Handles().byHandle.erase(m_handle);
}

// The handle is assigned on first request, not at construction: the next free number is taken and
// the font is registered under it. m_handle is mutable and the pointer is cast from const so that
// this const getter can do the registering. The counter only grows, so a handle is not handed out
// twice while the counter stays below its limit.
int32_t TFont::GetHandle() const {
    if (m_handle == 0) {
        FontHandles& handles = Handles();
        m_handle = handles.next++;
        handles.byHandle[m_handle] = const_cast<TFont*>(this);
    }
    return m_handle;
}

// Zero, this font's own handle and unknown numbers are ignored. A found font is copied through
// Assign, which leaves m_handle alone, so this font keeps its own id.
void TFont::SetHandle(int32_t handle) {
    if (handle == 0 || handle == m_handle) return;
    const auto& byHandle = Handles().byHandle;
    const auto it = byHandle.find(handle);
    if (it != byHandle.end()) Assign(it->second);
}

// Copies every value field, PixelsPerInch included, but not the handle or OnChange. Changed fires
// once for the whole copy. Self-assignment returns without firing. Sources that are not fonts go
// to the base class.
void TFont::Assign(const TPersistent* source) {
    if (const TFont* font = source ? source->As<TFont>() : nullptr) {
        if (font == this) return;
        m_color = font->m_color;
        m_height = font->m_height;
        m_name = font->m_name;
        m_pitch = font->m_pitch;
        m_style = font->m_style;
        m_charset = font->m_charset;
        m_pixelsPerInch = font->m_pixelsPerInch;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TFont::SetColor(TColor color) {
    if (color == m_color) return;
    m_color = color;
    Changed();
}

void TFont::SetHeight(int32_t height) {
    if (height == m_height) return;
    m_height = height;
    Changed();
}

// An empty name is ignored, so the font always keeps a non-empty family name.
void TFont::SetName(const std::string& name) {
    if (name.empty() || name == m_name) return;
    m_name = name;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
    if (pitch == m_pitch) return;
    m_pitch = pitch;
    Changed();
}

namespace {

// The sign change of 32-bit arithmetic: -2^31 stays -2^31 instead of overflowing.
int32_t Negated(int32_t value) { return static_cast<int32_t>(0u - static_cast<uint32_t>(value)); }

} // namespace

// Example: Height -11 at 96 pixels per inch gives MulDiv = -8, so Size = 8.
int32_t TFont::GetSize() const { return Negated(MulDiv(m_height, 72, m_pixelsPerInch)); }

// Example: Size 8 at 96 pixels per inch gives (768 + 36) / 72 = 11, so Height = -11. This matches
// the default and round-trips with GetSize.
void TFont::SetSize(int32_t size) { SetHeight(Negated(MulDiv(size, m_pixelsPerInch, 72))); }

void TFont::SetStyle(TFontStyles style) {
    if (style == m_style) return;
    m_style = style;
    Changed();
}

void TFont::SetCharset(TFontCharset charset) {
    if (charset == m_charset) return;
    m_charset = charset;
    Changed();
}

QFont TFont::ToQFont() const {
    // The classic system fonts map onto the generic families fontconfig resolves everywhere.
    static const struct {
        std::string_view name;
        const char* family;
        QFont::StyleHint hint;
    } substitutes[] = {
        {"MS Sans Serif", "Sans Serif", QFont::SansSerif},
        {"Microsoft Sans Serif", "Sans Serif", QFont::SansSerif},
        {"Tahoma", "Sans Serif", QFont::SansSerif},
        {"Small Fonts", "Sans Serif", QFont::SansSerif},
        {"Wingdings", "Sans Serif", QFont::SansSerif},
        {"Arial", "Sans Serif", QFont::SansSerif},
        {"MS Serif", "Serif", QFont::Serif},
        {"Times New Roman", "Serif", QFont::Serif},
        {"Courier New", "Monospace", QFont::TypeWriter},
        {"Courier", "Monospace", QFont::TypeWriter},
        {"Terminal", "Monospace", QFont::TypeWriter},
        {"Fixedsys", "Monospace", QFont::TypeWriter},
    };
    QFont font;
    font.setFamily(ToQString(m_name));
    // The first substitute whose name matches replaces the family and sets a style hint. Names
    // with no match keep their own family.
    for (const auto& s : substitutes) {
        if (SameText(s.name, m_name)) {
            font.setFamily(QString::fromLatin1(s.family));
            font.setStyleHint(s.hint);
            break;
        }
    }
    // Cell heights (positive) are taken as character heights; the difference is the leading.
    int32_t pixels = m_height < 0 ? (m_height == INT32_MIN ? INT32_MAX : -m_height) : m_height;
    // A zero height falls back to 11 pixels, the size of the default -11.
    if (pixels == 0) pixels = 11;
    font.setPixelSize(std::min(pixels, 4096));
    font.setBold((m_style & FontStyleBit(fsBold)) != 0);
    font.setItalic((m_style & FontStyleBit(fsItalic)) != 0);
    font.setUnderline((m_style & FontStyleBit(fsUnderline)) != 0);
    font.setStrikeOut((m_style & FontStyleBit(fsStrikeOut)) != 0);
    // A fixed pitch overrides any hint chosen by the substitution above with the typewriter hint.
    if (m_pitch == fpFixed) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    // Exact colours on the canvas: text pixels are either the font colour or untouched.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QString TFont::ToQText(std::string_view text) const {
    QString result = ToQString(text);
    // Only a font named Wingdings has its characters remapped; text in any other font is returned
    // as decoded.
    if (SameText(m_name, "Wingdings")) {
        // A lone byte 230 or 236 decodes as the character of that code.
        result.replace(QChar(0x00E6), QChar(0x25BC));
        result.replace(QChar(0x00EC), QChar(0x25B2));
    }
    return result;
}

// ===== TPen =====

WINLIB_DEFINE_CLASS(TPen, TGraphicsObject, [](TClassMembers& m) {
    // These defaults equal the member initializers in the header, so a pen left unchanged matches
    // each default.
    m.Add(Prop("Color", &TPen::GetColor, &TPen::SetColor, ColorType()).Default(clBlack));
    m.Add(Prop("Mode", &TPen::GetMode, &TPen::SetMode).Default(pmCopy));
    m.Add(Prop("Style", &TPen::GetStyle, &TPen::SetStyle).Default(psSolid));
    m.Add(Prop("Width", &TPen::GetWidth, &TPen::SetWidth).Default(1));
})

void TPen::Assign(const TPersistent* source) {
    // Copies all four pen values and fires Changed once. Self-assignment does nothing, and other
    // sources go to the base class.
    if (const TPen* pen = source ? source->As<TPen>() : nullptr) {
        if (pen == this) return;
        m_color = pen->m_color;
        m_mode = pen->m_mode;
        m_style = pen->m_style;
        m_width = pen->m_width;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TPen::SetColor(TColor color) {
    if (color == m_color) return;
    m_color = color;
    Changed();
}

void TPen::SetMode(TPenMode mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    Changed();
}

void TPen::SetStyle(TPenStyle style) {
    if (style == m_style) return;
    m_style = style;
    Changed();
}

void TPen::SetWidth(int32_t width) {
    if (width == m_width) return;
    m_width = width;
    Changed();
}

// ===== TBrush =====

WINLIB_DEFINE_CLASS(TBrush, TGraphicsObject, [](TClassMembers& m) {
    m.Add(Prop("Color", &TBrush::GetColor, &TBrush::SetColor, ColorType()).Default(clWhite));
    m.Add(Prop("Style", &TBrush::GetStyle, &TBrush::SetStyle).Default(bsSolid));
})

void TBrush::Assign(const TPersistent* source) {
    // Copies colour and style together and fires Changed once. Self-assignment returns without
    // firing.
    if (const TBrush* brush = source ? source->As<TBrush>() : nullptr) {
        if (brush == this) return;
        m_color = brush->m_color;
        m_style = brush->m_style;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

void TBrush::SetColor(TColor color) {
    // Setting the same colour on a clear brush still goes through. Example: a bsClear brush with
    // clWhite given clWhite becomes bsSolid and fires Changed.
    if (color == m_color && m_style != bsClear) return;
    m_color = color;
    if (m_style == bsClear) m_style = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
    // Switching to bsClear keeps m_color, so a later SetColor restores a solid brush.
    if (style == m_style) return;
    m_style = style;
    Changed();
}

} // namespace kelvory::winlib
