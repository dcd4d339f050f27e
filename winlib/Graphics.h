// Graphics.h — the drawing objects: TGraphicsObject, TFont, TPen, TBrush.
// They hold values only; a canvas reads them each time it draws. Every change fires OnChange,
// which a canvas or control uses to repaint. Colours stay TColor values (system colours
// included) and are resolved only when drawn.
#pragma once

#include "winlib/Colors.h"
#include "winlib/Event.h"
#include "winlib/Persistent.h"

#include <QFont>

#include <cstdint>
#include <string>

namespace kelvory::winlib {

WINLIB_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
// Font style bits (a set over fsBold .. fsStrikeOut).
WINLIB_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = uint8_t;
inline constexpr TFontStyles FontStyleBit(TFontStyle style) { return static_cast<TFontStyles>(1u << style); }
using TFontCharset = uint8_t;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;

WINLIB_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
WINLIB_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
            pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)
WINLIB_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross)

inline const TTypeInfo& FontPitchType() { return TypeInfoOf<TFontPitch>(); }
const TTypeInfo& FontStylesType();
inline const TTypeInfo& PenStyleType() { return TypeInfoOf<TPenStyle>(); }
inline const TTypeInfo& PenModeType() { return TypeInfoOf<TPenMode>(); }
inline const TTypeInfo& BrushStyleType() { return TypeInfoOf<TBrushStyle>(); }

// a * b / c rounded half away from zero; -1 when c is 0 or the result leaves 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

class TGraphicsObject : public TPersistent {
    WINLIB_OBJECT
public:
    TNotifyEvent OnChange;

protected:
    TGraphicsObject() = default;
    void Changed() { OnChange(this); }
};

class TFont : public TGraphicsObject {
    WINLIB_OBJECT
public:
    TFont();
    ~TFont() override;

    void Assign(const TPersistent* source) override;

    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    // Negative: character height in pixels; positive: cell height.
    int32_t GetHeight() const { return m_height; }
    void SetHeight(int32_t height);
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name);
    TFontPitch GetPitch() const { return m_pitch; }
    void SetPitch(TFontPitch pitch);
    // Points, derived from Height and PixelsPerInch both ways.
    int32_t GetSize() const;
    void SetSize(int32_t size);
    TFontStyles GetStyle() const { return m_style; }
    void SetStyle(TFontStyles style);
    TFontCharset GetCharset() const { return m_charset; }
    void SetCharset(TFontCharset charset);
    // Stored as given (0 included); conversions that divide by it are guarded.
    int32_t GetPixelsPerInch() const { return m_pixelsPerInch; }
    void SetPixelsPerInch(int32_t pixelsPerInch) { m_pixelsPerInch = pixelsPerInch; }

    // An opaque id of this font; writing the id of another living font copies that font,
    // any other value is ignored.
    int32_t GetHandle() const;
    void SetHandle(int32_t handle);

    // The Qt font this one draws with (family names of the classic system fonts substituted).
    QFont ToQFont() const;
    // [text] as drawn in this font: a symbol font's characters become the Unicode symbols they
    // stand for ("Wingdings" 230 and 236 are the down and up arrows), other text is decoded as is.
    QString ToQText(std::string_view text) const;

private:
    TColor m_color = clWindowText;
    int32_t m_height = -11;
    std::string m_name = "MS Sans Serif";
    TFontPitch m_pitch = fpDefault;
    TFontStyles m_style = 0;
    TFontCharset m_charset = DEFAULT_CHARSET;
    int32_t m_pixelsPerInch = 96;
    mutable int32_t m_handle = 0;
};

class TPen : public TGraphicsObject {
    WINLIB_OBJECT
public:
    TPen() = default;

    void Assign(const TPersistent* source) override;

    TColor GetColor() const { return m_color; }
    void SetColor(TColor color);
    TPenMode GetMode() const { return m_mode; }
    void SetMode(TPenMode mode);
    TPenStyle GetStyle() const { return m_style; }
    void SetStyle(TPenStyle style);
    int32_t GetWidth() const { return m_width; }
    void SetWidth(int32_t width);

private:
    TColor m_color = clBlack;
    TPenMode m_mode = pmCopy;
    TPenStyle m_style = psSolid;
    int32_t m_width = 1;
};

class TBrush : public TGraphicsObject {
    WINLIB_OBJECT
public:
    TBrush() = default;

    void Assign(const TPersistent* source) override;

    TColor GetColor() const { return m_color; }
    // Setting a colour makes a clear brush solid again.
    void SetColor(TColor color);
    TBrushStyle GetStyle() const { return m_style; }
    void SetStyle(TBrushStyle style);

private:
    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
};

} // namespace kelvory::winlib
