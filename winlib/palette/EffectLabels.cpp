// EffectLabels.cpp — the graphic label with its bevel, and the second effect label.
#include "winlib/palette/EffectLabels.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ExtCtrls.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"

#include <QPainter>

#include <algorithm>

namespace kelvory::winlib {

using namespace detail;

// Draws the offset copies first and the text in the font colour last, so the main text lies on
// top. With teRaised and depth 2, the light copy goes 2 pixels up and left and the shadow 2 pixels
// down and right. teRecessed swaps those two colours, teShadow draws only the shadow copy, and
// teNone draws only the text.
void DrawEffectText(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text,
                    const TFont& font, TTextEffect effect, TColor light, TColor shadow, int32_t depth) {
    painter.setFont(font.ToQFont());
    // TextShowMnemonic makes '&' underline the following character instead of being drawn itself.
    const int flags = static_cast<int>(alignment) | Qt::TextShowMnemonic;
    auto copy = [&](TColor color, int dx, int dy) {
        painter.setPen(QtColor(color));
        painter.drawText(rect.translated(dx, dy), flags, text);
    };
    switch (effect) {
    case TTextEffect::teNone: break;
    case TTextEffect::teRaised:
        copy(light, -depth, -depth);
        copy(shadow, depth, depth);
        break;
    case TTextEffect::teRecessed:
        copy(shadow, -depth, -depth);
        copy(light, depth, depth);
        break;
    case TTextEffect::teShadow: copy(shadow, depth, depth); break;
    }
    copy(font.GetColor(), 0, 0);
}

// ==== TEffectLabel ================================================================================

WINLIB_DEFINE_ABSTRACT_CLASS(TEffectLabel, TGraphicControl, nullptr)

TEffectLabel::TEffectLabel(TComponent* owner, TTextEffect effect, int32_t depth)
    : TGraphicControl(owner), m_effect(effect), m_depth(depth) {
    // A new label takes its parent's colour until a colour is set.
    SetParentColor(true);
}

void TEffectLabel::SetAlignment(TAlignment value) {
    // The value is checked against the number of enum names before it is stored.
    CheckEnumValue("Alignment", static_cast<size_t>(value), TEnumNames<TAlignment>::Names.size());
    m_alignment = value;
    Invalidate();
}
void TEffectLabel::SetTransparent(bool value) {
    m_transparent = value;
    Invalidate();
}
void TEffectLabel::SetEffect(TTextEffect value) {
    CheckEnumValue("Effect", static_cast<size_t>(value), TEnumNames<TTextEffect>::Names.size());
    m_effect = value;
    Invalidate();
}
void TEffectLabel::SetLightColor(TColor value) {
    m_lightColor = value;
    Invalidate();
}
void TEffectLabel::SetShadowColor(TColor value) {
    m_shadowColor = value;
    Invalidate();
}
void TEffectLabel::SetDepth(int32_t value) {
    // Out-of-range depths are clamped: -3 becomes 0, and anything above MaxDepth becomes MaxDepth.
    m_depth = std::clamp(value, 0, MaxDepth);
    Invalidate();
}

void TEffectLabel::PaintCaption(QPainter& painter, const QRect& rect) {
    // A transparent label paints only its text over whatever lies beneath.
    if (!m_transparent) painter.fillRect(rect, QtColor(GetColor()));
    // Indexed by the TAlignment value, so the entries follow the enum's order; SetAlignment's
    // check keeps the index in range.
    static constexpr Qt::Alignment Aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    DrawEffectText(painter, rect, Aligns[static_cast<size_t>(m_alignment)] | Qt::AlignVCenter, ToQString(GetText()),
                   *GetFont(), m_effect, m_lightColor, m_shadowColor, m_depth);
}

namespace {
// The rows both effect labels publish, in table order, around what only one of them has.
void PublishEffectLabel(TClassMembers& m, int64_t effect, int64_t depth, void (*own)(TClassMembers&)) {
    PublishAlign(m);
    m.Add(Prop("Alignment", &TEffectLabel::GetAlignment, &TEffectLabel::SetAlignment).Default(0));
    // Rows only one label has go between Alignment and Caption, which keeps the table
    // alphabetical, as "Bevel" does for TLMDGraphicLabel.
    if (own) own(m);
    PublishCaption(m);
    PublishColor(m);
    // The Depth and Effect defaults come from the caller, so each label's table can match what its
    // own constructor sets.
    m.Add(Prop("Depth", &TEffectLabel::GetDepth, &TEffectLabel::SetDepth).Default(depth));
    m.Add(Prop("Effect", &TEffectLabel::GetEffect, &TEffectLabel::SetEffect).Default(effect));
    PublishFont(m);
    m.Add(Prop("LightColor", &TEffectLabel::GetLightColor, &TEffectLabel::SetLightColor, ColorPropertyType())
              .Default(clBtnHighlight));
    PublishParentColor(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    m.Add(Prop("ShadowColor", &TEffectLabel::GetShadowColor, &TEffectLabel::SetShadowColor, ColorPropertyType())
              .Default(clBtnShadow));
    PublishShowHint(m);
    m.Add(Prop("Transparent", &TEffectLabel::GetTransparent, &TEffectLabel::SetTransparent).Default(1));
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishMouse(m);
}
} // namespace

// ==== TLabelBevel =================================================================================

WINLIB_DEFINE_CLASS(TLabelBevel, TPersistent, [](TClassMembers& m) {
    m.Add(Prop("Mode", &TLabelBevel::GetMode, &TLabelBevel::SetMode).Default(0));
    m.Add(Prop("StandardStyle", &TLabelBevel::GetStandardStyle, &TLabelBevel::SetStandardStyle).Default(0));
    m.Add(Prop("StyleInner", &TLabelBevel::GetStyleInner, &TLabelBevel::SetStyleInner).Default(0));
    m.Add(Prop("StyleOuter", &TLabelBevel::GetStyleOuter, &TLabelBevel::SetStyleOuter).Default(2));
    m.Add(Prop("WidthInner", &TLabelBevel::GetWidthInner, &TLabelBevel::SetWidthInner).Default(1));
    m.Add(Prop("WidthOuter", &TLabelBevel::GetWidthOuter, &TLabelBevel::SetWidthOuter).Default(1));
})

void TLabelBevel::Assign(const TPersistent* source) {
    // Only another TLabelBevel is copied; any other source, null included, goes to the base
    // Assign.
    const auto* bevel = source ? source->As<TLabelBevel>() : nullptr;
    if (!bevel) {
        TPersistent::Assign(source);
        return;
    }
    m_mode = bevel->m_mode;
    m_standardStyle = bevel->m_standardStyle;
    m_styleOuter = bevel->m_styleOuter;
    m_styleInner = bevel->m_styleInner;
    m_widthOuter = bevel->m_widthOuter;
    m_widthInner = bevel->m_widthInner;
    // Changed runs once, after all six fields are copied.
    Changed();
}

void TLabelBevel::SetMode(TLabelBevelMode value) {
    CheckEnumValue("Mode", static_cast<size_t>(value), TEnumNames<TLabelBevelMode>::Names.size());
    m_mode = value;
    Changed();
}
void TLabelBevel::SetStandardStyle(TLabelBevelStyle value) {
    CheckEnumValue("StandardStyle", static_cast<size_t>(value), TEnumNames<TLabelBevelStyle>::Names.size());
    m_standardStyle = value;
    Changed();
}
void TLabelBevel::SetStyleOuter(TLabelBevelEdge value) {
    CheckEnumValue("StyleOuter", static_cast<size_t>(value), TEnumNames<TLabelBevelEdge>::Names.size());
    m_styleOuter = value;
    Changed();
}
void TLabelBevel::SetStyleInner(TLabelBevelEdge value) {
    CheckEnumValue("StyleInner", static_cast<size_t>(value), TEnumNames<TLabelBevelEdge>::Names.size());
    m_styleInner = value;
    Changed();
}
void TLabelBevel::SetWidthOuter(int32_t value) {
    // Widths are clamped to 0 through MaxWidth, for example -1 becomes 0.
    m_widthOuter = std::clamp(value, 0, MaxWidth);
    Changed();
}
void TLabelBevel::SetWidthInner(int32_t value) {
    m_widthInner = std::clamp(value, 0, MaxWidth);
    Changed();
}

// Both edges are drawn through the same rect reference, outer first, so any change Frame3D makes
// to it carries into the inner edge and back to the caller.
void TLabelBevel::Draw(QPainter& painter, QRect& rect) const {
    auto edge = [&](TLabelBevelEdge e, int width) {
        // bvNone draws nothing, so a custom bevel with one edge set to none has a single edge.
        if (e == TLabelBevelEdge::bvNone) return;
        const bool raised = e == TLabelBevelEdge::bvRaised;
        // Raised passes the highlight colour first and the shadow second; lowered swaps them.
        Frame3D(painter, rect, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, width);
    };
    // Custom mode ignores the standard style, and the standard styles ignore the custom edge
    // settings, using 1-pixel edges.
    if (m_mode == TLabelBevelMode::bmCustom) {
        edge(m_styleOuter, m_widthOuter);
        edge(m_styleInner, m_widthInner);
        return;
    }
    switch (m_standardStyle) {
    case TLabelBevelStyle::lsNone: break;
    case TLabelBevelStyle::lsLowered: edge(TLabelBevelEdge::bvLowered, 1); break;
    case TLabelBevelStyle::lsRaised: edge(TLabelBevelEdge::bvRaised, 1); break;
    // The frame styles draw two 1-pixel edges: lowered then raised here, and the reverse for
    // lsFrameRaised.
    case TLabelBevelStyle::lsFrameLowered:
        edge(TLabelBevelEdge::bvLowered, 1);
        edge(TLabelBevelEdge::bvRaised, 1);
        break;
    case TLabelBevelStyle::lsFrameRaised:
        edge(TLabelBevelEdge::bvRaised, 1);
        edge(TLabelBevelEdge::bvLowered, 1);
        break;
    }
}

// ==== TLMDGraphicLabel ============================================================================

WINLIB_DEFINE_CLASS(TLMDGraphicLabel, TEffectLabel, [](TClassMembers& m) {
    // The teShadow and depth 2 defaults are the same values the constructor passes to
    // TEffectLabel.
    PublishEffectLabel(m, static_cast<int64_t>(TTextEffect::teShadow), 2, [](TClassMembers& own) {
        own.Add(Prop("Bevel", &TLMDGraphicLabel::GetBevel, &TLMDGraphicLabel::SetBevel));
    });
})

TLMDGraphicLabel::TLMDGraphicLabel(TComponent* owner)
    : TEffectLabel(owner, TTextEffect::teShadow, 2), m_bevel(std::make_unique<TLabelBevel>()) {
    SetBounds(0, 0, 120, 30);
    // Any change to the bevel repaints the label.
    m_bevel->OnChange = TNotifyEvent([this](TObject*) { Invalidate(); });
}

TLMDGraphicLabel::~TLMDGraphicLabel() = default;

void TLMDGraphicLabel::SetBevel(TLabelBevel* value) {
    // The values are copied into the owned bevel; a null value is ignored.
    if (value) m_bevel->Assign(value);
}

void TLMDGraphicLabel::PaintControl(QPainter& painter) {
    QRect r(0, 0, GetWidth(), GetHeight());
    if (!GetTransparent()) painter.fillRect(r, QtColor(GetColor()));
    // The caption is drawn into r as the bevel leaves it.
    m_bevel->Draw(painter, r);
    PaintCaption(painter, r);
}

// ==== TEsLabel ====================================================================================

WINLIB_DEFINE_CLASS(TEsLabel, TEffectLabel, [](TClassMembers& m) {
    // TEsLabel publishes no rows of its own, so nothing is inserted before Caption.
    PublishEffectLabel(m, static_cast<int64_t>(TTextEffect::teRaised), 1, nullptr);
})

TEsLabel::TEsLabel(TComponent* owner) : TEffectLabel(owner, TTextEffect::teRaised, 1) { SetBounds(0, 0, 100, 25); }

// There is no bevel; PaintCaption also fills the background unless the label is transparent.
void TEsLabel::PaintControl(QPainter& painter) { PaintCaption(painter, QRect(0, 0, GetWidth(), GetHeight())); }

} // namespace kelvory::winlib
