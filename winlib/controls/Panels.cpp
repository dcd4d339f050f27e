// Panels.cpp — TCustomPanel and the 3-D frame drawing.
#include "winlib/controls/Panels.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"
#include "winlib/controls/ControlPaint_p.h"
#include "winlib/controls/ControlText_p.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace kelvory::winlib {

using namespace detail;

// Each pass draws the left and top edges in [topLeft] and the right and bottom edges in
// [bottomRight], then shrinks [rect] by one pixel on every side. Passes stop early once the rect
// is one pixel or less across. For example, a 3x3 rect with width 5 gets one ring and is left 1x1,
// so the caller's rect shrinks only by the rings actually drawn.
void Frame3D(QPainter& painter, QRect& rect, TColor topLeft, TColor bottomRight, int width) {
    for (int i = 0; i < width && rect.width() > 1 && rect.height() > 1; ++i) {
        painter.setPen(Qc(topLeft));
        painter.drawLine(rect.left(), rect.bottom(), rect.left(), rect.top());
        painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
        painter.setPen(Qc(bottomRight));
        painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
        painter.drawLine(rect.right(), rect.bottom(), rect.left(), rect.bottom());
        rect.adjust(1, 1, -1, -1);
    }
}

// A windowed control answers with its own Look. Any other control borrows its parent's, and one
// with no parent falls back to CurrentLook().
TLook LookOfControl(const TControl& control) {
    if (const auto* window = control.As<TWinControl>()) return window->Look();
    return control.GetParent() ? control.GetParent()->Look() : CurrentLook();
}

namespace {

// The themed look's line colour, as its style draws frames.
QColor ThemedOutline() { return SystemPalette().window().color().darker(140); }

// Builds a style option over [rect] with the system palette. State_Enabled is always added, so the
// style draws its enabled form whatever the control's state.
template<class Option>
Option LookOption(const QRect& rect, QStyle::State state) {
    Option option;
    option.rect = rect;
    option.palette = SystemPalette();
    option.state = state | QStyle::State_Enabled;
    return option;
}

// A one-pixel outline in clWindowText. The rect is cut by one pixel at the right and bottom
// because a one-pixel QPainter outline of a QRect reaches one pixel past its width and height.
void DrawFlatLine(QPainter& painter, const QRect& rect) {
    painter.setPen(Qc(clWindowText));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

} // namespace

// The plain look shrinks [rect] inside Frame3D and returns, skipping the shared adjust at the end.
// The themed and old looks draw one frame whatever [width] is, then shrink by [width]; a themed
// bevel of width 3 on 100x40 leaves 94x34. A rect under 2 pixels across returns with nothing drawn
// and no shrinking.
void DrawLookBevel(QPainter& painter, QRect& rect, TLook look, bool raised, int width) {
    switch (look) {
    case TLook::Plain:
        Frame3D(painter, rect, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, width);
        return;
    case TLook::Themed: {
        if (rect.width() < 2 || rect.height() < 2) return;
        const auto option = LookOption<QStyleOptionFrame>(rect, raised ? QStyle::State_Raised : QStyle::State_Sunken);
        painter.save();
        // Raised uses the style's plain frame and sunken its line-edit frame. save/restore keeps
        // the pen and brush the style sets from reaching the caller's later drawing.
        StyleForLook(look)->drawPrimitive(raised ? QStyle::PE_Frame : QStyle::PE_FrameLineEdit, &option, &painter);
        painter.restore();
        break;
    }
    case TLook::Old:
        if (rect.width() < 2 || rect.height() < 2) return;
        DrawFlatLine(painter, rect);
        break;
    }
    rect.adjust(width, width, -width, -width);
}

// In the plain look the second line sits one pixel beside the first: below it when from and to
// share a y, to the right otherwise. A lowered line from (0,10) to (50,10) draws shadow at y 10
// and highlight at y 11. The themed and old looks draw one line in their colour.
void DrawLookLine(QPainter& painter, QPoint from, QPoint to, TLook look, bool lowered) {
    switch (look) {
    case TLook::Plain: {
        const QPoint step = from.y() == to.y() ? QPoint(0, 1) : QPoint(1, 0);
        painter.setPen(Qc(lowered ? clBtnShadow : clBtnHighlight));
        painter.drawLine(from, to);
        painter.setPen(Qc(lowered ? clBtnHighlight : clBtnShadow));
        painter.drawLine(from + step, to + step);
        return;
    }
    case TLook::Themed: painter.setPen(ThemedOutline()); break;
    case TLook::Old: painter.setPen(Qc(clWindowText)); break;
    }
    painter.drawLine(from, to);
}

// The button counts as sunken when it is pressed or latched. A plain latched button that is not
// pressed gets a highlight face, and a sunken one gets shadow on all four sides. A flat button
// loses its frame only while up. In the themed look, down wins over latched when choosing Sunken
// or On. The old look darkens a sunken face by 115; darker(100) leaves an up face unchanged.
void DrawLookButton(QPainter& painter, const QRect& rect, TLook look, bool down, bool latched, bool flat) {
    const bool sunken = down || latched;
    switch (look) {
    case TLook::Plain: {
        painter.fillRect(rect, Qc(latched && !down ? clBtnHighlight : clBtnFace));
        QRect r = rect;
        if (!flat || sunken)
            Frame3D(painter, r, sunken ? clBtnShadow : clBtnHighlight, sunken ? clBtnShadow : cl3DDkShadow, 1);
        return;
    }
    case TLook::Themed: {
        painter.fillRect(rect, Qc(clBtnFace));
        if (flat && !sunken) return;
        QStyle::State state = down ? QStyle::State_Sunken : latched ? QStyle::State_On : QStyle::State_Raised;
        const auto option = LookOption<QStyleOptionButton>(rect, state);
        painter.save();
        StyleForLook(look)->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter);
        painter.restore();
        return;
    }
    case TLook::Old:
        painter.fillRect(rect, Qc(clBtnFace).darker(sunken ? 115 : 100));
        if (!flat || sunken) DrawFlatLine(painter, rect);
        return;
    }
}

// Only the themed look has a header section of its own. The others draw a raised one-pixel bevel
// on a local copy, so this function never shrinks the caller's rect.
void DrawLookHeaderSection(QPainter& painter, const QRect& rect, TLook look) {
    if (look == TLook::Themed) {
        auto option = LookOption<QStyleOptionHeader>(rect, QStyle::State_Raised | QStyle::State_Horizontal);
        option.orientation = Qt::Horizontal;
        painter.save();
        StyleForLook(look)->drawControl(QStyle::CE_HeaderSection, &option, &painter);
        painter.restore();
        return;
    }
    QRect r = rect;
    DrawLookBevel(painter, r, look, true, 1);
}

// ==== TCustomPanel ===============================================================================

WINLIB_DEFINE_CLASS(TCustomPanel, TCustomControl, nullptr)
WINLIB_DEFINE_CLASS(TPanel, TCustomPanel, [](TClassMembers& m) {
    PublishAlign(m);
    // Defaults are enum ordinals. Alignment 2 is the ordinal PaintControl's Aligns table centres,
    // matching taCenter. BevelOuter 2 is bvRaised and BevelInner 0 is bvNone, as the members
    // start.
    m.Add(Prop("Alignment", &TCustomPanel::GetAlignment, &TCustomPanel::SetAlignment).Default(2));
    m.Add(Prop("BevelInner", &TCustomPanel::GetBevelInner, &TCustomPanel::SetBevelInner).Default(0));
    m.Add(Prop("BevelOuter", &TCustomPanel::GetBevelOuter, &TCustomPanel::SetBevelOuter).Default(2));
    m.Add(Prop("BevelWidth", &TCustomPanel::GetBevelWidth, &TCustomPanel::SetBevelWidth).Default(1));
    m.Add(Prop("BorderWidth", &TCustomPanel::GetBorderWidth, &TCustomPanel::SetBorderWidth).Default(0));
    m.Add(Prop("BorderStyle", &TCustomPanel::GetBorderStyle, &TCustomPanel::SetBorderStyle).Default(0));
    PublishCaption(m);
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("Locked", &TCustomPanel::GetLocked, &TCustomPanel::SetLocked).Default(0));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, false);
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishMouse(m);
    PublishResize(m);
})

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 185, 41); }

// Ordinals outside 0..2 are refused before they are stored, which keeps the Aligns index in
// PaintControl in range.
void TCustomPanel::SetAlignment(TAlignment value) {
    CheckEnumValue("Alignment", static_cast<size_t>(value), 3);
    m_alignment = value;
    Invalidate();
}
void TCustomPanel::SetBevelInner(TPanelBevel value) {
    m_bevelInner = value;
    Invalidate();
}
void TCustomPanel::SetBevelOuter(TPanelBevel value) {
    m_bevelOuter = value;
    Invalidate();
}
// The bevel width is at least 1, so 0 becomes 1. The border width below can be 0. Both stop at
// 1000.
void TCustomPanel::SetBevelWidth(int32_t value) {
    m_bevelWidth = std::clamp(value, 1, 1000);
    Invalidate();
}
void TCustomPanel::SetBorderWidth(int32_t value) {
    m_borderWidth = std::clamp(value, 0, 1000);
    Invalidate();
}
void TCustomPanel::SetBorderStyle(TBorderStyle value) {
    m_borderStyle = value;
    Invalidate();
}

// Layers go outside in, each shrinking r: a single clWindowFrame line, the outer bevel, a gap of
// BorderWidth, then the inner bevel. The caption is centred vertically in what is left. A default
// 185x41 panel with a raised width-1 outer bevel draws its text in the 183x39 rect at (1,1).
void TCustomPanel::PaintControl(QPainter& painter) {
    QRect r(0, 0, GetClientWidth(), GetClientHeight());
    if (m_borderStyle == TBorderStyle::bsSingle) Frame3D(painter, r, clWindowFrame, clWindowFrame, 1);
    auto bevel = [&](TPanelBevel b) {
        if (b != TPanelBevel::bvNone) DrawLookBevel(painter, r, Look(), b == TPanelBevel::bvRaised, m_bevelWidth);
    };
    bevel(m_bevelOuter);
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    bevel(m_bevelInner);
    painter.setFont(GetFont()->ToQFont());
    painter.setPen(Qc(GetFont()->GetColor()));
    // Indexed by the alignment ordinal. TextShowMnemonic draws an ampersand-marked character
    // underlined instead of showing the ampersand.
    static constexpr Qt::Alignment Aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    painter.drawText(
        r, static_cast<int>(Aligns[static_cast<size_t>(m_alignment)] | Qt::AlignVCenter) | Qt::TextShowMnemonic,
        GetFont()->ToQText(GetText()));
}

} // namespace kelvory::winlib
