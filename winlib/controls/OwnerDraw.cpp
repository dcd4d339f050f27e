// OwnerDraw.cpp — drawing and measuring the items of owner-draw list boxes and combo boxes.
#include "winlib/controls/OwnerDraw_p.h"

#include "winlib/QtText.h"

#include <QPainter>

#include <algorithm>

namespace kelvory::winlib::detail {

void TOwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A detached delegate or a standard style leaves the drawing to Qt. Qt's selected, disabled
    // and focus flags become the od bits; odChecked is never set here.
    if (!m_list || !m_list->OwnerDraws()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    uint8_t state = 0;
    if (option.state & QStyle::State_Selected) state |= odSelected;
    if (!(option.state & QStyle::State_Enabled)) state |= odGrayed;
    if (option.state & QStyle::State_HasFocus) state |= odFocused;
    CallSafely([&] { m_list->DrawItem(*painter, option.rect, index.row(), state); });
}

QSize TOwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!m_list || !m_list->OwnerDraws()) return QStyledItemDelegate::sizeHint(option, index);
    // Height starts at 1 so a measurement that does not finish still yields a row of at least one
    // pixel.
    int32_t height = 1;
    CallSafely([&] { height = m_list->MeasureItem(index.row()); });
    return QSize(option.rect.width(), std::max(height, 1));
}

TOwnerDrawItems::~TOwnerDrawItems() {
    // The delegate is detached only if the view still holds it, so a widget that outlives the
    // control falls back to Qt's drawing.
    if (TOwnerDrawDelegate* delegate = m_delegate.data()) delegate->Detach();
}

TCanvas* TOwnerDrawItems::Canvas(QSize initialSize) {
    if (!m_canvas) {
        m_canvas = std::make_unique<TCanvas>();
        // The size is kept between 1x1 and 8192x8192: 0x0 gives 1x1, and 10000x300 gives 8192x300.
        m_image = std::make_shared<QImage>(initialSize.expandedTo(QSize(1, 1)).boundedTo(QSize(8192, 8192)),
                                           QImage::Format_RGB32);
        m_image->fill(QColor(ColorToQRgb(m_control.GetColor())));
        m_canvas->SetTarget(m_image);
    }
    return m_canvas.get();
}

void TOwnerDrawItems::Draw(QPainter& painter, QSize area, const QRect& rect, int32_t index, uint8_t state,
                           const TDrawItemEvent& onDrawItem, const QString& text) {
    TCanvas& canvas = *Canvas(QSize(1, 1));
    // The image grows to hold both the view's area and the item: area 100x50 with a rect whose
    // bottom-right is (119,15) gives 120x50.
    area = area.expandedTo(QSize(rect.right() + 1, rect.bottom() + 1)).boundedTo(QSize(8192, 8192));
    if (m_image->size() != area) {
        m_image = std::make_shared<QImage>(area, QImage::Format_RGB32);
        canvas.SetTarget(m_image);
    }
    // The handler may free the control and with it this state: keep the image and the control's
    // life token on the stack.
    const std::shared_ptr<QImage> image = m_image;
    TWinControl& control = m_control;
    canvas.GetFont()->Assign(control.GetFont());
    const bool selected = state & odSelected;
    canvas.GetBrush()->SetColor(selected ? clHighlight : control.GetColor());
    canvas.GetFont()->SetColor(selected ? clHighlightText : control.GetFont()->GetColor());
    // TRect's right and bottom lie one past QRect's inclusive edges: a 100-pixel-wide rect at x 0
    // has right() 99 and Right 100.
    const TRect r{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    canvas.FillRect(r);
    const auto alive = control.LifeToken();
    if (onDrawItem.IsAssigned())
        onDrawItem(&control, index, r, state);
    else
        canvas.TextOut(r.Left + 2, r.Top, FromQString(text));
    if (alive.expired()) return; // the handler freed the control
    // Only the item's rectangle is copied from the canvas image to the view.
    painter.drawImage(rect, *image, rect);
}

int32_t TOwnerDrawItems::Measure(int32_t itemHeight, bool variable, int32_t index,
                                 const TMeasureItemEvent& onMeasureItem) {
    // Without a variable style the handler is not asked. The answer is clamped to 1..1000.
    int32_t height = itemHeight;
    if (variable) onMeasureItem(&m_control, index, height);
    return std::clamp(height, 1, 1000);
}

} // namespace kelvory::winlib::detail
