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
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace winlib {

using namespace detail;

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

// ==== TCustomPanel ===============================================================================

WINLIB_DEFINE_CLASS(TCustomPanel, TCustomControl, nullptr)
WINLIB_DEFINE_CLASS(TPanel, TCustomPanel, [](TClassMembers& m) {
    PublishAlign(m);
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

void TCustomPanel::PaintControl(QPainter& painter) {
    QRect r(0, 0, GetClientWidth(), GetClientHeight());
    if (m_borderStyle == TBorderStyle::bsSingle) Frame3D(painter, r, clWindowFrame, clWindowFrame, 1);
    auto bevel = [&](TPanelBevel b) {
        if (b == TPanelBevel::bvNone) return;
        const bool raised = b == TPanelBevel::bvRaised;
        Frame3D(painter, r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, m_bevelWidth);
    };
    bevel(m_bevelOuter);
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    bevel(m_bevelInner);
    painter.setFont(GetFont()->ToQFont());
    painter.setPen(Qc(GetFont()->GetColor()));
    static constexpr Qt::Alignment Aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    painter.drawText(
        r, static_cast<int>(Aligns[static_cast<size_t>(m_alignment)] | Qt::AlignVCenter) | Qt::TextShowMnemonic,
        GetFont()->ToQText(GetText()));
}

} // namespace winlib
