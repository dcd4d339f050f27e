// Headers.cpp — THeader.
#include "winlib/controls/Headers.h"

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

// ==== THeader ====================================================================================

WINLIB_DEFINE_CLASS(THeader, TCustomControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("AllowResize", &THeader::GetAllowResize, &THeader::SetAllowResize).Default(1));
    m.Add(Prop("BorderStyle", &THeader::GetBorderStyle, &THeader::SetBorderStyle).Default(1));
    PublishEnabled(m);
    PublishFont(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    m.Add(Prop("Sections", &THeader::GetSections, &THeader::SetSections));
    PublishShowHint(m);
    PublishVisible(m);
    m.Add(Prop("OnSized", &THeader::OnSized));
    m.Add(Prop("OnSizing", &THeader::OnSizing));
})

THeader::THeader(TComponent* owner) : TCustomControl(owner), m_sections(std::make_unique<TStringList>()) {
    SetBounds(0, 0, 250, 25);
    // Every change to the section lines resizes the width list to match.
    m_sections->OnChange = TNotifyEvent([this](TObject*) { SectionsChanged(); });
}

THeader::~THeader() = default;

TStrings* THeader::GetSections() const { return m_sections.get(); }

void THeader::SetSections(TStrings* value) {
    // Copies the lines into the header's own list; a null source or the header's own list is
    // ignored.
    if (value && value != m_sections.get()) m_sections->Assign(value);
}

void THeader::SectionsChanged() {
    // Widths follow positions, not text: existing entries keep their place, new sections start at
    // 50, and removed sections drop widths from the end.
    m_widths.resize(static_cast<size_t>(m_sections->GetCount()), 50);
    Invalidate();
}

int32_t THeader::GetSectionWidth(int32_t index) const {
    // SectionsChanged keeps m_widths as long as the section list, so this check also bounds the
    // vector index.
    if (index < 0 || index >= m_sections->GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_widths[static_cast<size_t>(index)];
}

void THeader::SetSectionWidth(int32_t index, int32_t width) {
    if (index < 0 || index >= m_sections->GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    // A negative width is stored as 0.
    m_widths[static_cast<size_t>(index)] = std::max(width, 0);
    Invalidate();
}

void THeader::SetBorderStyle(TBorderStyle value) {
    m_borderStyle = value;
    Invalidate();
}

void THeader::PaintControl(QPainter& painter) {
    painter.setFont(GetFont()->ToQFont());
    // Section widths are any a script sets: the edges add up in 64 bits and drawing stops
    // past the control's right side.
    int64_t x = 0;
    for (int32_t i = 0; i < m_sections->GetCount() && x < GetWidth(); ++i) {
        const int w = m_widths[static_cast<size_t>(i)];
        // The last visible section is cut at the right edge: in a header 250 wide with three
        // sections of 100, the third is drawn 50 wide.
        QRect r(static_cast<int>(x), 0, static_cast<int>(std::min<int64_t>(w, GetWidth() - x)), GetHeight());
        DrawLookHeaderSection(painter, r, Look());
        painter.setPen(Qc(GetFont()->GetColor()));
        // The text is inset 2 pixels from the section's left edge.
        painter.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ToQString(m_sections->GetString(i)));
        x += w;
    }
}

void THeader::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (!m_allowResize || button != TMouseButton::mbLeft) return;
    int64_t edge = 0;
    for (int32_t i = 0; i < m_sections->GetCount(); ++i) {
        edge += m_widths[static_cast<size_t>(i)];
        // A press within 2 pixels of a section's right edge starts sizing that section; when edges
        // coincide, as with zero widths, the earliest section wins.
        if (std::abs(x - edge) <= 2) {
            m_sizing = i;
            // The start x and the starting width are kept so each move sets the width from the
            // total drag distance.
            m_sizingStart = x;
            m_sizingWidth = m_widths[static_cast<size_t>(i)];
            return;
        }
    }
}

void THeader::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseMove(shift, x, y);
    // The second test covers sections removed during a drag; -1 means no drag.
    if (m_sizing < 0 || m_sizing >= m_sections->GetCount()) return;
    const auto width = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{m_sizingWidth} + x - m_sizingStart, 0, std::numeric_limits<int32_t>::max()));
    SetSectionWidth(m_sizing, width);
    OnSizing(this, m_sizing, width);
}

void THeader::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (m_sizing < 0) return;
    const int32_t section = m_sizing;
    // The drag ends before OnSized runs, so a handler sees no resize in progress.
    m_sizing = -1;
    // If the section was removed during the drag, no OnSized is raised.
    if (section < m_sections->GetCount()) OnSized(this, section, m_widths[static_cast<size_t>(section)]);
}

} // namespace kelvory::winlib
