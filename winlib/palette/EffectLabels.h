// EffectLabels.h — labels with 3-D text: the graphic label (with a bevel) and the second label.
#pragma once

#include "winlib/palette/Animation.h"

#include "winlib/Persistent.h"

#include <cstdint>
#include <memory>

namespace kelvory::winlib {

// How a caption stands out: not at all, raised (light above-left), recessed (light below-right)
// or with a shadow below-right.
WINLIB_ENUM_CLASS(TTextEffect, teNone, teRaised, teRecessed, teShadow)

// Draws [text] in [rect] with [font] and its colour, the effect's light and shadow copies
// [depth] pixels away.
void DrawEffectText(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text,
                    const TFont& font, TTextEffect effect, TColor light, TColor shadow, int32_t depth);

// What the two effect labels share: alignment, transparency, the effect and its colours.
class TEffectLabel : public TGraphicControl {
    WINLIB_OBJECT
public:
    static constexpr int32_t MaxDepth = 16;

    TEffectLabel(TComponent* owner, TTextEffect effect, int32_t depth);

    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    bool GetTransparent() const { return m_transparent; }
    void SetTransparent(bool value);
    TTextEffect GetEffect() const { return m_effect; }
    void SetEffect(TTextEffect value);
    TColor GetLightColor() const { return m_lightColor; }
    void SetLightColor(TColor value);
    TColor GetShadowColor() const { return m_shadowColor; }
    void SetShadowColor(TColor value);
    // Pixels between the caption and its light or shadow copy, 0 .. MaxDepth.
    int32_t GetDepth() const { return m_depth; }
    void SetDepth(int32_t value);

protected:
    // Draws the background (unless transparent) and the caption in [rect].
    void PaintCaption(QPainter& painter, const QRect& rect);

private:
    TAlignment m_alignment = TAlignment::taLeftJustify;
    bool m_transparent = true;
    TTextEffect m_effect;
    TColor m_lightColor = clBtnHighlight;
    TColor m_shadowColor = clBtnShadow;
    int32_t m_depth;
};

WINLIB_ENUM_CLASS(TLabelBevelMode, bmStandard, bmCustom)
WINLIB_ENUM_CLASS(TLabelBevelStyle, lsNone, lsLowered, lsRaised, lsFrameLowered, lsFrameRaised)
WINLIB_ENUM_CLASS(TLabelBevelEdge, bvNone, bvLowered, bvRaised)

// The frame of a graphic label: one of the standard styles, or (Mode bmCustom) an outer and an
// inner edge of their own widths.
class TLabelBevel : public TPersistent {
    WINLIB_OBJECT
public:
    static constexpr int32_t MaxWidth = 16;

    TLabelBevel() = default;
    void Assign(const TPersistent* source) override;

    TLabelBevelMode GetMode() const { return m_mode; }
    void SetMode(TLabelBevelMode value);
    TLabelBevelStyle GetStandardStyle() const { return m_standardStyle; }
    void SetStandardStyle(TLabelBevelStyle value);
    TLabelBevelEdge GetStyleOuter() const { return m_styleOuter; }
    void SetStyleOuter(TLabelBevelEdge value);
    TLabelBevelEdge GetStyleInner() const { return m_styleInner; }
    void SetStyleInner(TLabelBevelEdge value);
    int32_t GetWidthOuter() const { return m_widthOuter; }
    void SetWidthOuter(int32_t value);
    int32_t GetWidthInner() const { return m_widthInner; }
    void SetWidthInner(int32_t value);

    // Draws the frame inside [rect] and shrinks [rect] by it.
    void Draw(QPainter& painter, QRect& rect) const;

    TNotifyEvent OnChange;

private:
    void Changed() { OnChange(this); }

    TLabelBevelMode m_mode = TLabelBevelMode::bmStandard;
    TLabelBevelStyle m_standardStyle = TLabelBevelStyle::lsNone;
    TLabelBevelEdge m_styleOuter = TLabelBevelEdge::bvRaised;
    TLabelBevelEdge m_styleInner = TLabelBevelEdge::bvNone;
    int32_t m_widthOuter = 1;
    int32_t m_widthInner = 1;
};

class TLMDGraphicLabel : public TEffectLabel {
    WINLIB_OBJECT
public:
    explicit TLMDGraphicLabel(TComponent* owner);
    ~TLMDGraphicLabel() override;

    TLabelBevel* GetBevel() const { return m_bevel.get(); }
    void SetBevel(TLabelBevel* value);
    void PaintControl(QPainter& painter) override;

private:
    std::unique_ptr<TLabelBevel> m_bevel;
};

class TEsLabel : public TEffectLabel {
    WINLIB_OBJECT
public:
    explicit TEsLabel(TComponent* owner);
    void PaintControl(QPainter& painter) override;
};

} // namespace kelvory::winlib
