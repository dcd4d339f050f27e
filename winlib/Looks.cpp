// Looks.cpp — the style objects of the three looks, and the flat proxy style of the old look.
#include "winlib/Looks.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <memory>

namespace winlib {

namespace {

TLook s_look = TLook::Plain;
bool s_themed = false;

constexpr const char* LookProperty = "winlibLook";

// Flat frames and buttons over the "Windows" style: every sunken or raised bevel becomes one dark
// pixel line, and panels keep their plain fill.
class TOldLookStyle final : public QProxyStyle {
public:
    TOldLookStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        switch (element) {
        case PE_Frame:
        case PE_FrameLineEdit:
        case PE_FrameGroupBox:
        case PE_FrameButtonBevel:
        case PE_FrameButtonTool:
        case PE_FrameDefaultButton: DrawFlatFrame(option, painter); return;
        case PE_PanelButtonCommand:
        case PE_PanelButtonBevel:
        case PE_PanelButtonTool: {
            const bool down = option->state & (State_Sunken | State_On);
            painter->fillRect(option->rect, option->palette.button().color().darker(down ? 115 : 100));
            DrawFlatFrame(option, painter);
            return;
        }
        default: QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ShapedFrame) {
            if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
                if (frame->frameShape != QFrame::NoFrame) DrawFlatFrame(option, painter);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_DefaultFrameWidth: return 1;
        case PM_ButtonDefaultIndicator:
        case PM_ButtonShiftHorizontal:
        case PM_ButtonShiftVertical: return 0;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

private:
    static void DrawFlatFrame(const QStyleOption* option, QPainter* painter) {
        painter->save();
        painter->setPen(option->palette.windowText().color());
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

} // namespace

TLook CurrentLook() { return s_look; }
void SetLook(TLook look) { s_look = look; }

bool NewStyleControls() { return s_look != TLook::Old; }
void SetNewStyleControls(bool value) { s_look = value ? (s_themed ? TLook::Themed : TLook::Plain) : TLook::Old; }
bool ThemedControls() { return s_themed; }
void SetThemedControls(bool value) {
    s_themed = value;
    if (s_look != TLook::Old) s_look = value ? TLook::Themed : TLook::Plain;
}

QStyle* StyleForLook(TLook look) {
    // Styles outlive every widget, so they are made once and never freed.
    static QStyle* const plain = QStyleFactory::create(QStringLiteral("Windows"));
    static QStyle* const themed = QStyleFactory::create(QStringLiteral("Fusion"));
    static QStyle* const old = new TOldLookStyle;
    switch (look) {
    case TLook::Themed: return themed;
    case TLook::Old: return old;
    case TLook::Plain: break;
    }
    return plain;
}

void ApplyLook(QWidget& widget, TLook look) {
    widget.setStyle(StyleForLook(look));
    widget.setProperty(LookProperty, static_cast<int>(look));
}

TLook LookOf(const QWidget& widget) {
    const QVariant v = widget.property(LookProperty);
    return v.isValid() ? static_cast<TLook>(v.toInt()) : TLook::Plain;
}

} // namespace winlib
