// Looks.cpp — the style objects of the three looks: the plain look, and the flat old look over it.
#include "winlib/Looks.h"

#include "winlib/Colors.h"
#include "winlib/WidgetMarks_p.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <memory>

namespace kelvory::winlib {

namespace {

TLook s_look = TLook::Plain;
bool s_themed = false;

constexpr const char* LookProperty = "winlibLook";

// The plain look: the "Windows" style, with the default button marked by its dark frame. The
// style draws that frame only for buttons of dialogs (auto-default buttons); a form's default
// button is marked the same way.
class TPlainLookStyle : public QProxyStyle {
public:
    TPlainLookStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_PushButtonBevel) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
                button && (button->features & QStyleOptionButton::DefaultButton) &&
                !(button->features & QStyleOptionButton::AutoDefaultButton)) {
                QStyleOptionButton marked = *button;
                marked.features |= QStyleOptionButton::AutoDefaultButton;
                QProxyStyle::drawControl(element, &marked, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// The old look: flat frames and buttons over the plain look. Every sunken or raised bevel
// becomes one dark pixel line, check boxes, radio buttons, combo boxes and scroll bars included,
// and panels keep their plain fill. The default button has a second line inside the first.
class TOldLookStyle final : public TPlainLookStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        switch (element) {
        case PE_Frame:
        case PE_FrameLineEdit:
        case PE_FrameGroupBox:
        case PE_FrameButtonBevel:
        case PE_FrameButtonTool:
        case PE_FrameDefaultButton: DrawFlatFrame(option->rect, option, painter); return;
        case PE_PanelButtonCommand:
        case PE_PanelButtonBevel:
        case PE_PanelButtonTool: {
            const bool down = option->state & (State_Sunken | State_On);
            painter->fillRect(option->rect, option->palette.button().color().darker(down ? 115 : 100));
            DrawFlatFrame(option->rect, option, painter);
            return;
        }
        case PE_IndicatorCheckBox: DrawFlatCheckBox(option, painter); return;
        case PE_IndicatorRadioButton: DrawFlatRadioButton(option, painter); return;
        default: TPlainLookStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        switch (element) {
        case CE_ShapedFrame:
            if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
                if (frame->frameShape != QFrame::NoFrame) DrawFlatFrame(option->rect, option, painter);
                return;
            }
            break;
        case CE_ScrollBarAddLine:
        case CE_ScrollBarSubLine: DrawFlatScrollButton(element, option, painter, widget); return;
        case CE_ScrollBarSlider:
            painter->fillRect(option->rect, option->palette.button());
            DrawFlatFrame(option->rect, option, painter);
            return;
        default: break;
        }
        TPlainLookStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control == CC_ComboBox) {
            if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
                DrawFlatComboBox(*combo, painter, widget);
                return;
            }
        }
        TPlainLookStyle::drawComplexControl(control, option, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_DefaultFrameWidth:
        case PM_ButtonDefaultIndicator: return 1;
        case PM_ButtonShiftHorizontal:
        case PM_ButtonShiftVertical: return 0;
        default: return TPlainLookStyle::pixelMetric(metric, option, widget);
        }
    }

private:
    static void DrawFlatFrame(const QRect& rect, const QStyleOption* option, QPainter* painter) {
        painter->save();
        painter->setPen(option->palette.windowText().color());
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    // The box's fill: the window colour, button face when it cannot be changed.
    static QColor IndicatorFill(const QStyleOption* option) {
        return (option->state & State_Enabled) && !(option->state & State_NoChange) ? option->palette.base().color()
                                                                                    : option->palette.button().color();
    }

    static void DrawFlatCheckBox(const QStyleOption* option, QPainter* painter) {
        const QRect r = option->rect;
        painter->fillRect(r, IndicatorFill(option));
        DrawFlatFrame(r, option, painter);
        if (!(option->state & (State_On | State_NoChange))) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(option->palette.windowText().color(), 2));
        const QRectF box = QRectF(r).adjusted(3, 3, -3, -3);
        const QPointF mark[] = {
            {box.left(), box.center().y()}, {box.left() + box.width() / 3, box.bottom() - 1}, {box.right(), box.top()}};
        painter->drawPolyline(mark, 3);
        painter->restore();
    }

    static void DrawFlatRadioButton(const QStyleOption* option, QPainter* painter) {
        const QRect r = option->rect.adjusted(0, 0, -1, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(option->palette.windowText().color());
        painter->setBrush(IndicatorFill(option));
        painter->drawEllipse(r);
        if (option->state & State_On) {
            painter->setBrush(option->palette.windowText().color());
            painter->drawEllipse(
                QRectF(r).adjusted(r.width() / 3.0, r.height() / 3.0, -r.width() / 3.0, -r.height() / 3.0));
        }
        painter->restore();
    }

    // The face of a flat button with an arrow pointing [arrow].
    void DrawFlatArrowButton(const QRect& rect, PrimitiveElement arrow, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
        const bool down = option->state & State_Sunken;
        painter->fillRect(rect, option->palette.button().color().darker(down ? 115 : 100));
        DrawFlatFrame(rect, option, painter);
        QStyleOption arrowOption = *option;
        arrowOption.rect = rect.adjusted(2, 2, -2, -2);
        arrowOption.state &= ~State_Sunken;
        TPlainLookStyle::drawPrimitive(arrow, &arrowOption, painter, widget);
    }

    void DrawFlatScrollButton(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
        const bool horizontal = option->state & State_Horizontal;
        const bool add = element == CE_ScrollBarAddLine;
        const PrimitiveElement arrow = horizontal ? (add ? PE_IndicatorArrowRight : PE_IndicatorArrowLeft)
                                                  : (add ? PE_IndicatorArrowDown : PE_IndicatorArrowUp);
        DrawFlatArrowButton(option->rect, arrow, option, painter, widget);
    }

    void DrawFlatComboBox(const QStyleOptionComboBox& combo, QPainter* painter, const QWidget* widget) const {
        painter->fillRect(combo.rect, (combo.state & State_Enabled) ? combo.palette.base().color()
                                                                    : combo.palette.button().color());
        DrawFlatFrame(combo.rect, &combo, painter);
        if (combo.subControls & SC_ComboBoxArrow) {
            QStyleOptionComboBox button = combo;
            button.state = (combo.activeSubControls == SC_ComboBoxArrow) ? combo.state : combo.state & ~State_Sunken;
            const QRect arrow = subControlRect(CC_ComboBox, &combo, SC_ComboBoxArrow, widget);
            DrawFlatArrowButton(arrow, PE_IndicatorArrowDown, &button, painter, widget);
        }
        if ((combo.state & State_HasFocus) && !combo.editable) {
            QRect text = subControlRect(CC_ComboBox, &combo, SC_ComboBoxEditField, widget);
            painter->fillRect(text, combo.palette.highlight());
        }
    }
};
// A standard icon of [style] made when first asked for. Every menu bar makes the icon of its
// overflow button when it is built; reading its pictures loads every picture format there is,
// and the button shows only when the bar is too narrow for its entries.
class TLaterIconEngine final : public QIconEngine {
public:
    TLaterIconEngine(QStyle* style, QStyle::StandardPixmap which) : m_style(style), m_which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    // Asked when a button lays itself out: the style's own icons are never null, so the
    // pictures are not read for that.
    bool isNull() override { return m_made && m_icon.isNull(); }
    QIconEngine* clone() const override { return new TLaterIconEngine(m_style, m_which); }

private:
    const QIcon& Icon() {
        if (!m_made) {
            m_made = true;
            if (QStyle* style = m_style.data()) m_icon = style->standardIcon(m_which);
        }
        return m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QIcon m_icon;
    bool m_made = false;
};

// The platform's style with the overflow icons made later; everything else is the platform's.
class TApplicationStyle final : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
        if (!option && (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton))
            return QIcon(new TLaterIconEngine(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

void UseApplicationStyle() {
    if (!qApp || dynamic_cast<TApplicationStyle*>(QApplication::style())) return;
    QApplication::setStyle(new TApplicationStyle);
}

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
    static QStyle* const plain = new TPlainLookStyle;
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
    QStyle* style = StyleForLook(look);
    widget.setStyle(style);
    widget.setProperty(LookProperty, static_cast<int>(look));
    // One colour scheme for every look: the system colours that forms, panels and canvases are
    // painted with are those of the buttons, combo boxes and menus too.
    widget.setPalette(SystemPalette());
    ApplyLookToParts(widget, style);
}

void ApplyLookToPart(QWidget& part, QStyle* style) {
    if (detail::HasMark(part, "winlibHandle") || part.style() == style) return;
    part.setStyle(style);
    if (part.isWindow()) part.setPalette(SystemPalette());
}

void ApplyLookToParts(QWidget& widget, QStyle* style) {
    // A style is not passed on to child widgets: a widget's own parts (a combo box's edit, a
    // list's scroll bars) take it here, those made later when they are first polished. Widgets of
    // child controls keep the look they were made with, and so do their parts.
    for (QObject* child : widget.children()) {
        auto* part = qobject_cast<QWidget*>(child);
        if (!part || detail::HasMark(*part, "winlibHandle")) continue;
        ApplyLookToPart(*part, style);
        ApplyLookToParts(*part, style);
    }
}

TLook LookOf(const QWidget& widget) {
    const QVariant v = detail::Mark(widget, LookProperty);
    return v.isValid() ? static_cast<TLook>(v.toInt()) : TLook::Plain;
}

} // namespace kelvory::winlib
