// OwnerDraw_p.h — what list boxes and combo boxes share to have their items drawn by handlers:
// the item delegate, the item canvas and its image, and the drawing and measuring of one item.
#pragma once

#include "winlib/Canvas.h"
#include "winlib/controls/Lists.h"

#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>

namespace kelvory::winlib::detail {

// Draws the items of an owner-draw list or combo box through the control; a standard one Qt draws.
class TOwnerDrawDelegate final : public QStyledItemDelegate {
public:
    TOwnerDrawDelegate(TOwnerDrawList& list, QObject* parent) : QStyledItemDelegate(parent), m_list(&list) {}
    void Detach() { m_list = nullptr; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TOwnerDrawList* m_list;
};

// The owner-draw state of one list or combo box control.
class TOwnerDrawItems {
public:
    explicit TOwnerDrawItems(TWinControl& control) : m_control(control) {}
    // The delegate lives with the widget, which may outlast the control: it is told the control is gone.
    ~TOwnerDrawItems();
    TOwnerDrawItems(const TOwnerDrawItems&) = delete;
    TOwnerDrawItems& operator=(const TOwnerDrawItems&) = delete;

    // Puts a delegate of [list] on [view] (a QListWidget or a QComboBox), once.
    template<class View>
    void InstallDelegate(TOwnerDrawList& list, View& view) {
        if (m_delegate) return;
        auto* delegate = new TOwnerDrawDelegate(list, &view); // owned by the view (Qt child)
        view.setItemDelegate(delegate);
        m_delegate = delegate;
    }
    bool HasDelegate() const { return !m_delegate.isNull(); }

    // The canvas owner-draw handlers draw on; made on first use over an image of [initialSize]
    // filled with the control's colour.
    TCanvas* Canvas(QSize initialSize);
    // Draws item [index] at [rect] of its view: the item canvas covers the view's [area], so
    // handlers draw at the rectangle they are given; without an OnDrawItem handler the item's
    // [text] is written.
    void Draw(QPainter& painter, QSize area, const QRect& rect, int32_t index, uint8_t state,
              const TDrawItemEvent& onDrawItem, const QString& text);
    // The height of an item: [itemHeight], or OnMeasureItem's answer for a variable style.
    int32_t Measure(int32_t itemHeight, bool variable, int32_t index, const TMeasureItemEvent& onMeasureItem);

private:
    TWinControl& m_control;
    std::unique_ptr<TCanvas> m_canvas;
    std::shared_ptr<QImage> m_image; // the canvas's target while items are drawn
    QPointer<TOwnerDrawDelegate> m_delegate;
};

} // namespace kelvory::winlib::detail
