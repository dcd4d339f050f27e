// Splitters.cpp — TSplitter.
#include "winlib/controls/Splitters.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"
#include "winlib/controls/ControlPaint_p.h"
#include "winlib/controls/ControlText_p.h"
#include "winlib/controls/Panels.h"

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

namespace kelvory::winlib {

using namespace detail;

// ==== TSplitter ==================================================================================

WINLIB_DEFINE_CLASS(TSplitter, TGraphicControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishColor(m);
    m.Add(Prop("MinSize", &TSplitter::GetMinSize, &TSplitter::SetMinSize).Default(30));
    PublishParentColor(m);
    PublishVisible(m);
    m.Add(Prop("OnMoved", &TSplitter::OnMoved));
})

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
    // Starts as a 3-pixel-wide strip aligned left, with the cursor for moving across.
    SetBounds(0, 0, 3, 100);
    SetAlign(TAlign::alLeft);
    SetCursor(crHSplit);
}

void TSplitter::AlignChanged() {
    if (GetCursor() != crHSplit && GetCursor() != crVSplit) return;
    // Top and bottom alignments take the up-down cursor; every other alignment, including none or
    // client, takes the across one.
    const bool upDown = GetAlign() == TAlign::alTop || GetAlign() == TAlign::alBottom;
    SetCursor(upDown ? crVSplit : crHSplit);
}

// The whole client area is filled with Color; nothing else is drawn.
void TSplitter::PaintControl(QPainter& painter) { painter.fillRect(0, 0, GetWidth(), GetHeight(), Qc(GetColor())); }

TControl* TSplitter::FindControl() const {
    if (!GetParent()) return nullptr;
    // The neighbour that touches the splitter on the side it is aligned to.
    for (TControl* c : GetParent()->Controls()) {
        // Only a visible sibling with the splitter's own alignment can be the target; the first
        // match in Controls order wins.
        if (c == this || !c->GetVisible() || c->GetAlign() != GetAlign()) continue;
        switch (GetAlign()) {
        case TAlign::alLeft:
            // For example a left-aligned panel at Left 0 with Width 100 touches a splitter at Left
            // 100.
            if (c->GetLeft() + c->GetWidth() == GetLeft()) return c;
            break;
        case TAlign::alRight:
            if (c->GetLeft() == GetLeft() + GetWidth()) return c;
            break;
        case TAlign::alTop:
            if (c->GetTop() + c->GetHeight() == GetTop()) return c;
            break;
        case TAlign::alBottom:
            if (c->GetTop() == GetTop() + GetHeight()) return c;
            break;
        // Other alignments have no target, so a drag does nothing.
        default: break;
        }
    }
    return nullptr;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    // The base handler runs for every button; only the left one starts a drag.
    if (button != TMouseButton::mbLeft) return;
    m_target = FindControl();
    if (!m_target) return;
    // Kept so MouseMove can notice the target being freed while the mouse is held.
    m_targetAlive = m_target->LifeToken();
    m_dragging = true;
    // Screen coordinates keep the delta right while the splitter itself moves with the resized
    // neighbour.
    m_downPoint = ClientToScreen(QPoint(x, y));
    const bool horizontal = GetAlign() == TAlign::alLeft || GetAlign() == TAlign::alRight;
    // Each move sets the size from this start value plus the total delta, so successive moves do
    // not pile up.
    m_startSize = horizontal ? m_target->GetWidth() : m_target->GetHeight();
}

void TSplitter::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!m_dragging || !m_target || m_targetAlive.expired()) return;
    const QPoint delta = ClientToScreen(QPoint(x, y)) - m_downPoint;
    // Widened so that adding the delta cannot overflow before the clamp.
    int64_t size = m_startSize;
    switch (GetAlign()) {
    case TAlign::alLeft: size += delta.x(); break;
    // A right or bottom neighbour grows as the mouse moves away from it: start width 200, mouse 30
    // pixels left, width 230.
    case TAlign::alRight: size -= delta.x(); break;
    case TAlign::alTop: size += delta.y(); break;
    case TAlign::alBottom: size -= delta.y(); break;
    default: return;
    }
    // Never below MinSize: dragging a 100-wide target 500 pixels the shrinking way gives 30 with
    // the default.
    size = std::clamp<int64_t>(size, m_minSize, std::numeric_limits<int32_t>::max());
    if (GetAlign() == TAlign::alLeft || GetAlign() == TAlign::alRight)
        m_target->SetWidth(static_cast<int32_t>(size));
    else
        m_target->SetHeight(static_cast<int32_t>(size));
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    // OnMoved only follows a drag that found a target on the left-button press; the target is
    // dropped so later moves do nothing.
    if (m_dragging) {
        m_dragging = false;
        m_target = nullptr;
        OnMoved(this);
    }
}

} // namespace kelvory::winlib
