// Overlay.cpp — the overlay widget of a top-level window.
#include "winlib/Overlay.h"

#include "winlib/Controls.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <map>

namespace kelvory::winlib {

namespace {

constexpr const char* OverlayName = "winlibOverlay";

class TOverlayWidget final : public QWidget, public TWindowOverlay {
public:
    // As a child of the top-level window it is deleted with the window. The attributes let mouse
    // input reach the controls beneath it and leave every unpainted pixel see-through, while the
    // filter on the window keeps the overlay's size and stacking in step with it.
    explicit TOverlayWidget(QWidget* window) : QWidget(window) {
        setObjectName(QLatin1String(OverlayName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        window->installEventFilter(this);
        setGeometry(window->rect());
        show();
        raise();
    }

    int32_t AddOutline(const TOverlayOutline& outline) override {
        // Ids count up per overlay and are not reused after RemoveOutline.
        const int32_t id = ++m_nextId;
        m_outlines.emplace(id, outline);
        Changed();
        return id;
    }
    void UpdateOutline(int32_t id, const QRect& screenRect) override {
        auto it = m_outlines.find(id);
        // An unknown or already removed id is ignored and triggers no repaint.
        if (it == m_outlines.end()) return;
        it->second.ScreenRect = screenRect;
        Changed();
    }
    void RemoveOutline(int32_t id) override {
        if (m_outlines.erase(id)) Changed();
    }
    std::vector<TOverlayOutline> Outlines() const override {
        std::vector<TOverlayOutline> list;
        // The copies come back in id order, which is the order the outlines were added.
        for (const auto& [id, outline] : m_outlines) list.push_back(outline);
        return list;
    }
    void SetMarks(const std::vector<QRect>& screenRects, TColor color) override {
        m_marks = screenRects;
        m_markColor = color;
        Changed();
    }
    std::vector<QRect> Marks() const override { return m_marks; }
    void Raise() override { raise(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Follows the window's resizes and raises itself again whenever a child is added, so new
        // controls cannot cover it; returning false lets the window handle every event as usual.
        if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        if (watched == parent() && event->type() == QEvent::ChildAdded) raise();
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        // Marks are painted first, so outlines lie on top of them; screen positions are mapped to
        // overlay coordinates at paint time.
        for (const QRect& mark : m_marks)
            p.fillRect(QRect(mapFromGlobal(mark.topLeft()), mark.size()), QColor(ColorToQRgb(m_markColor)));
        for (const auto& [id, outline] : m_outlines) {
            QPen pen(QColor(ColorToQRgb(outline.Color)));
            pen.setWidth(std::max(outline.PenWidth, 1));
            pen.setStyle(outline.Dotted ? Qt::DotLine : Qt::SolidLine);
            p.setPen(pen);
            const QPoint tl = mapFromGlobal(outline.ScreenRect.topLeft());
            const int l = tl.x(), t = tl.y();
            // Example: a rect at screen (100,100) sized 50×20, with the overlay's origin at screen
            // (80,60), gives l=20, t=40, r=70, b=60; r and b lie one pixel past QRect's right()
            // and bottom().
            const int r = l + outline.ScreenRect.width(), b = t + outline.ScreenRect.height();
            // Four separate lines: top, right, bottom, left.
            p.drawLine(l, t, r, t);
            p.drawLine(r, t, r, b);
            p.drawLine(r, b, l, b);
            p.drawLine(l, b, l, t);
        }
    }

private:
    void Changed() {
        // Every change re-raises the overlay and schedules one repaint.
        raise();
        update();
    }

    std::map<int32_t, TOverlayOutline> m_outlines;
    std::vector<QRect> m_marks;
    TColor m_markColor = 0x808080;
    int32_t m_nextId = 0;
};

} // namespace

TWindowOverlay& TWindowOverlay::Of(TWinControl& control) {
    QWidget* window = control.Widget()->window();
    // Only the window's direct children are searched, and a match needs both the object name and
    // the type; otherwise a new overlay is created.
    for (QObject* child : window->children()) {
        if (child->objectName() == QLatin1String(OverlayName))
            if (auto* overlay = dynamic_cast<TOverlayWidget*>(child)) return *overlay;
    }
    return *new TOverlayWidget(window); // owned by the window (Qt child)
}

bool TWindowOverlay::IsOverlay(const QWidget* widget) {
    // The type check keeps an ordinary widget that merely carries the same object name from being
    // taken for an overlay.
    return widget && widget->objectName() == QLatin1String(OverlayName) && dynamic_cast<const TOverlayWidget*>(widget);
}

} // namespace kelvory::winlib
