// ExtCtrls.cpp — panels, bevels, shapes, paint boxes, images, timers, splitters, picture buttons.
#include "winlib/ExtCtrls.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/Glyphs.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace winlib {

using namespace detail;

namespace {

// A name's position is its stored value, so the Default(0) and Default(2) given to BevelInner and
// BevelOuter below mean bvNone and bvRaised.
const TTypeInfo& PanelBevelType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TPanelBevel", {"bvNone", "bvLowered", "bvRaised"});
    return t;
}
const TTypeInfo& BevelStyleType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TBevelStyle", {"bsLowered", "bsRaised"});
    return t;
}
const TTypeInfo& BevelShapeType() {
    static const TTypeInfo t = TTypeInfo::Enumeration(
        "TBevelShape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine"});
    return t;
}
const TTypeInfo& ShapeTypeType() {
    static const TTypeInfo t = TTypeInfo::Enumeration(
        "TShapeType", {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"});
    return t;
}
// Kept in the same order as the BitBtnKinds table, which SetKind indexes by the enum value.
const TTypeInfo& BitBtnKindType() {
    static const TTypeInfo t = TTypeInfo::Enumeration(
        "TBitBtnKind", {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose", "bkAbort", "bkRetry", "bkIgnore", "bkAll"});
    return t;
}

// Converts a library colour through ColorToQRgb; every painter colour in this file is made this
// way.
QColor Qc(TColor color) { return QColor(ColorToQRgb(color)); }

}  // namespace

// Draws [width] nested one-pixel rings, the top-left colour on the left and top edges and the
// bottom-right colour on the right and bottom, and shrinks [rect] by one pixel per side after each
// ring so the caller can go on inside it. A 10x10 rect with width 2 ends as 6x6 at (2,2). Rings
// stop early once the rect is one pixel wide or high.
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
    // Default 2 picks the third entry of the Aligns table in PaintControl, so a panel's caption is
    // centred unless set otherwise.
    m.Add(Prop("Alignment", &TCustomPanel::GetAlignment, &TCustomPanel::SetAlignment, AlignmentType()).Default(2));
    m.Add(Prop("BevelInner", &TCustomPanel::GetBevelInner, &TCustomPanel::SetBevelInner, PanelBevelType()).Default(0));
    m.Add(Prop("BevelOuter", &TCustomPanel::GetBevelOuter, &TCustomPanel::SetBevelOuter, PanelBevelType()).Default(2));
    m.Add(Prop("BevelWidth", &TCustomPanel::GetBevelWidth, &TCustomPanel::SetBevelWidth).Default(1));
    m.Add(Prop("BorderWidth", &TCustomPanel::GetBorderWidth, &TCustomPanel::SetBorderWidth).Default(0));
    m.Add(Prop("BorderStyle", &TCustomPanel::GetBorderStyle, &TCustomPanel::SetBorderStyle, BorderStyleType()).Default(0));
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

// The limit of 3 matches the three entries of Aligns, which PaintControl indexes with this value.
void TCustomPanel::SetAlignment(TAlignment value) {
    CheckEnumValue("Alignment", static_cast<size_t>(value), 3);
    m_alignment = value;
    Invalidate();
}
void TCustomPanel::SetBevelInner(TPanelBevel value) { m_bevelInner = value; Invalidate(); }
void TCustomPanel::SetBevelOuter(TPanelBevel value) { m_bevelOuter = value; Invalidate(); }
// A bevel is at least one pixel wide; bevel and border widths both stop at 1000.
void TCustomPanel::SetBevelWidth(int32_t value) { m_bevelWidth = std::clamp(value, 1, 1000); Invalidate(); }
void TCustomPanel::SetBorderWidth(int32_t value) { m_borderWidth = std::clamp(value, 0, 1000); Invalidate(); }
void TCustomPanel::SetBorderStyle(TBorderStyle value) { m_borderStyle = value; Invalidate(); }

// Draws from the outside in: a one-pixel frame for bsSingle, the outer bevel, a gap of
// BorderWidth, the inner bevel, then the caption, centred vertically in what is left. For the
// default 185x41 panel with a raised outer bevel of width 1 and no border, the caption rectangle
// is 183x39 at (1,1).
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
    // TextShowMnemonic underlines the letter after an ampersand instead of drawing the ampersand.
    painter.drawText(r, static_cast<int>(Aligns[static_cast<size_t>(m_alignment)] | Qt::AlignVCenter) | Qt::TextShowMnemonic,
                     ToQString(GetText()));
}

// ==== TBevel =====================================================================================

WINLIB_DEFINE_CLASS(TBevel, TGraphicControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishParentShowHint(m);
    m.Add(Prop("Shape", &TBevel::GetShape, &TBevel::SetShape, BevelShapeType()).Default(0));
    PublishShowHint(m);
    m.Add(Prop("Style", &TBevel::GetStyle, &TBevel::SetStyle, BevelStyleType()).Default(0));
    PublishVisible(m);
})

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape value) { m_shape = value; Invalidate(); }
void TBevel::SetStyle(TBevelStyle value) { m_style = value; Invalidate(); }

// bsLowered puts the shadow colour first, on the top or left, and the highlight second; bsRaised
// swaps them.
void TBevel::PaintControl(QPainter& painter) {
    const TColor c1 = m_style == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor c2 = m_style == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
    const int w = GetWidth(), h = GetHeight();
    QRect r(0, 0, w, h);
    switch (m_shape) {
    case TBevelShape::bsBox:
        Frame3D(painter, r, c1, c2, 1);
        break;
    // Two rectangles of w-1 by h-1, one pixel apart, give an etched frame: the c1 ring from the
    // top-left corner and the c2 ring drawn over it one pixel right and down.
    case TBevelShape::bsFrame: {
        QRect outer(0, 0, w - 1, h - 1);
        Frame3D(painter, outer, c1, c1, 1);
        QRect inner(1, 1, w - 1, h - 1);
        Frame3D(painter, inner, c2, c2, 1);
        break;
    }
    // Each line shape draws a two-pixel line along its edge, with c1 above or left of c2.
    case TBevelShape::bsTopLine:
        painter.setPen(Qc(c1)); painter.drawLine(0, 0, w - 1, 0);
        painter.setPen(Qc(c2)); painter.drawLine(0, 1, w - 1, 1);
        break;
    case TBevelShape::bsBottomLine:
        painter.setPen(Qc(c1)); painter.drawLine(0, h - 2, w - 1, h - 2);
        painter.setPen(Qc(c2)); painter.drawLine(0, h - 1, w - 1, h - 1);
        break;
    case TBevelShape::bsLeftLine:
        painter.setPen(Qc(c1)); painter.drawLine(0, 0, 0, h - 1);
        painter.setPen(Qc(c2)); painter.drawLine(1, 0, 1, h - 1);
        break;
    case TBevelShape::bsRightLine:
        painter.setPen(Qc(c1)); painter.drawLine(w - 2, 0, w - 2, h - 1);
        painter.setPen(Qc(c2)); painter.drawLine(w - 1, 0, w - 1, h - 1);
        break;
    }
}

// ==== TShape =====================================================================================

WINLIB_DEFINE_CLASS(TShape, TGraphicControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("Brush", &TShape::GetBrush, &TShape::SetBrush));
    PublishDrag(m);
    PublishEnabled(m);
    PublishParentShowHint(m);
    m.Add(Prop("Pen", &TShape::GetPen, &TShape::SetPen));
    m.Add(Prop("Shape", &TShape::GetShape, &TShape::SetShape, ShapeTypeType()).Default(0));
    PublishShowHint(m);
    PublishVisible(m);
    PublishDragEvents(m);
    PublishMouse(m);
})

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), m_brush(std::make_unique<TBrush>()), m_pen(std::make_unique<TPen>()) {
    SetBounds(0, 0, 65, 65);
    // Changes to the owned brush or pen repaint the shape.
    m_brush->OnChange = TNotifyEvent([this](TObject* s) { StyleChanged(s); });
    m_pen->OnChange = TNotifyEvent([this](TObject* s) { StyleChanged(s); });
}

// The shape keeps its own brush and pen: a new value is copied in by Assign, and null is ignored.
void TShape::SetBrush(TBrush* value) { if (value) m_brush->Assign(value); }
void TShape::SetPen(TPen* value) { if (value) m_pen->Assign(value); }
void TShape::SetShape(TShapeType value) { m_shape = value; Invalidate(); }
void TShape::StyleChanged(TObject*) { Invalidate(); }

void TShape::PaintControl(QPainter& painter) {
    // psClear gives no stroke width at all; any other style strokes at least one pixel, even for a
    // pen width of 0 or less.
    const int penWidth = m_pen->GetStyle() == psClear ? 0 : std::max(m_pen->GetWidth(), 1);
    QPen pen(Qc(m_pen->GetColor()));
    pen.setWidth(penWidth);
    // Indexed by the pen's style value; the min sends any larger value to the last entry, a solid
    // line.
    static constexpr Qt::PenStyle Styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
    pen.setStyle(Styles[std::min<size_t>(m_pen->GetStyle(), std::size(Styles) - 1)]);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(m_brush->GetStyle() == bsClear ? QBrush(Qt::NoBrush) : QBrush(Qc(m_brush->GetColor())));
    // The figure is inset by half the pen width: a 65x65 shape with a 3-pixel pen gets x = y = 1
    // and w = h = 62. With no stroke the size drops one more pixel, to 64x64 for the same control.
    int x = penWidth / 2, y = penWidth / 2;
    int w = GetWidth() - penWidth, h = GetHeight() - penWidth;
    if (penWidth == 0) { w -= 1; h -= 1; }
    // The square and circle kinds use the shorter side and centre it: for 100x60 with a 1-pixel
    // pen, w = 99 and h = 59, so side is 59 and x moves right by 20.
    if (m_shape == TShapeType::stSquare || m_shape == TShapeType::stRoundSquare || m_shape == TShapeType::stCircle) {
        const int side = std::min(w, h);
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    // A control smaller than the pen gives negative sizes, which become an empty rectangle here.
    const QRect r(x, y, std::max(w, 0), std::max(h, 0));
    switch (m_shape) {
    case TShapeType::stRectangle:
    case TShapeType::stSquare:
        painter.drawRect(r);
        break;
    case TShapeType::stRoundRect:
    case TShapeType::stRoundSquare: {
        // Corners are rounded with a quarter of the shorter side, 15 for a 62x62 figure.
        const int radius = std::min(w, h) / 4;
        painter.drawRoundedRect(r, radius, radius);
        break;
    }
    case TShapeType::stEllipse:
    case TShapeType::stCircle:
        painter.drawEllipse(r);
        break;
    }
}

// ==== TPaintBox ==================================================================================

WINLIB_DEFINE_CLASS(TPaintBox, TGraphicControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishColor(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    PublishParentColor(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    PublishMouse(m);
    m.Add(Prop("OnPaint", &TPaintBox::OnPaint));
})

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 105, 105);
    // A new paint box takes its parent's colour.
    SetParentColor(true);
}

// The paint box itself is the sender; with no OnPaint assigned the call does nothing.
void TPaintBox::DoPaint() { OnPaint(this); }

// ==== TImage =====================================================================================

WINLIB_DEFINE_CLASS(TImage, TGraphicControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("AutoSize", &TImage::GetAutoSize, &TImage::SetAutoSize).Default(0));
    m.Add(Prop("Center", &TImage::GetCenter, &TImage::SetCenter).Default(0));
    PublishDrag(m);
    PublishEnabled(m);
    PublishParentShowHint(m);
    m.Add(Prop("Picture", &TImage::GetPicture, &TImage::SetPicture));
    PublishPopupMenu(m);
    PublishShowHint(m);
    m.Add(Prop("Stretch", &TImage::GetStretch, &TImage::SetStretch).Default(0));
    m.Add(Prop("Transparent", &TImage::GetTransparent, &TImage::SetTransparent).Default(0));
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    PublishMouse(m);
})

TImage::TImage(TComponent* owner) : TGraphicControl(owner), m_picture(std::make_unique<TPicture>()) {
    SetBounds(0, 0, 105, 105);
    // Any change of the picture reapplies AutoSize and repaints.
    m_picture->OnChange = TNotifyEvent([this](TObject*) { PictureChanged(); });
}

TImage::~TImage() = default;

// Assigning the image's own picture is skipped and null is ignored; otherwise the contents are
// copied in by Assign.
void TImage::SetPicture(TPicture* value) { if (value && value != m_picture.get()) m_picture->Assign(value); }
// Turning AutoSize on resizes the control to the picture at once.
void TImage::SetAutoSize(bool value) { m_autoSize = value; PictureChanged(); }
void TImage::SetCenter(bool value) { m_center = value; Invalidate(); }
void TImage::SetStretch(bool value) { m_stretch = value; Invalidate(); }
void TImage::SetTransparent(bool value) { m_transparent = value; Invalidate(); }

// A picture with no width or no height leaves the bounds as they are, even with AutoSize on.
void TImage::PictureChanged() {
    if (m_autoSize && m_picture->GetWidth() > 0 && m_picture->GetHeight() > 0)
        SetBounds(GetLeft(), GetTop(), m_picture->GetWidth(), m_picture->GetHeight());
    Invalidate();
}

// An empty bitmap is first given the control's size, at least 1x1, so the returned canvas has a
// surface to draw on.
TCanvas* TImage::GetCanvas() {
    TBitmap* bitmap = m_picture->GetBitmap();
    if (bitmap->Empty()) {
        bitmap->SetWidth(std::max(GetWidth(), 1));
        bitmap->SetHeight(std::max(GetHeight(), 1));
    }
    return bitmap->GetCanvas();
}

void TImage::PaintControl(QPainter& painter) {
    const TGraphic* graphic = m_picture->GetGraphic();
    // A metafile is shown as a white box with a grey border and a centred notice in place of its
    // picture.
    if (graphic && graphic->InheritsFrom(TMetafile::StaticClass())) {
        // Metafile bytes are kept for the file's sake, but nothing here can draw them.
        const QRect r(0, 0, GetWidth(), GetHeight());
        painter.fillRect(r, QColor(Qt::white));
        painter.setPen(QColor(Qt::gray));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(QColor(Qt::black));
        painter.setFont(GetFont()->ToQFont());
        painter.drawText(r.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("not available on this platform"));
        return;
    }
    // An absent or empty graphic, or one that gives a null image, leaves the control undrawn.
    if (!graphic || graphic->Empty()) return;
    const QImage image = graphic->ToImage();
    if (image.isNull()) return;
    // Stretch wins over Center; with neither, the image sits at its natural size in the top-left
    // corner. Centring a 45-pixel-wide image in a 105-wide control puts it at x = 30; an image
    // wider than the control gets a negative offset and shows its middle.
    QRect target(0, 0, image.width(), image.height());
    if (m_stretch) target = QRect(0, 0, GetWidth(), GetHeight());
    else if (m_center) target.moveTopLeft(QPoint((GetWidth() - image.width()) / 2, (GetHeight() - image.height()) / 2));
    painter.drawImage(target, image);
}

// ==== TTimer =====================================================================================

WINLIB_DEFINE_CLASS(TTimer, TComponent, [](TClassMembers& m) {
    m.Add(Prop("Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled).Default(1));
    m.Add(Prop("Interval", &TTimer::GetInterval, &TTimer::SetInterval).Default(1000));
    m.Add(Prop("OnTimer", &TTimer::OnTimer));
})

TTimer::TTimer(TComponent* owner) : TComponent(owner), m_timer(new QTimer) {
    // The QTimer is the connection's context object, so the connection goes when the QTimer is
    // destroyed; each tick runs OnTimer through CallSafely with this timer as sender.
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { CallSafely([this] { OnTimer(this); }); });
    Update();
}

TTimer::~TTimer() {
    // OnTimer may free the timer while Qt is still inside the QTimer's signal.
    QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
    m_timer->stop();
    // deleteLater frees the QTimer only after control has returned to the event loop, so a timeout
    // signal still in progress is not cut off.
    m_timer->deleteLater();
}

// Every setter calls Update, which stops and restarts the timer, so setting Interval also restarts
// the count from zero.
void TTimer::SetEnabled(bool value) {
    m_enabled = value;
    Update();
}

void TTimer::SetInterval(uint32_t value) {
    m_interval = value;
    Update();
}

bool TTimer::IsTicking() const { return m_timer->isActive(); }

// Setters called while csLoading holds leave the timer stopped; Update is repeated after the base
// Loaded so the Enabled and Interval that were read take effect.
void TTimer::Loaded() {
    TComponent::Loaded();
    Update();
}

void TTimer::Update() {
    // A timer ticks only while it is enabled, has an interval and is not still being read.
    m_timer->stop();
    if (!m_enabled || m_interval == 0 || HasState(csLoading) || HasState(csDesigning)) return;
    // QTimer::start takes an int, so intervals above INT32_MAX milliseconds are cut to INT32_MAX.
    m_timer->start(static_cast<int>(std::min<uint32_t>(m_interval, INT32_MAX)));
}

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
    // A new splitter is 3x100, aligned left, with the horizontal split cursor.
    SetBounds(0, 0, 3, 100);
    SetAlign(TAlign::alLeft);
    SetCursor(crHSplit);
}

// A cursor other than the two split cursors was chosen by the user and is kept; otherwise top and
// bottom alignment get the vertical split cursor and every other alignment the horizontal one.
void TSplitter::AlignChanged() {
    if (GetCursor() != crHSplit && GetCursor() != crVSplit) return;
    const bool upDown = GetAlign() == TAlign::alTop || GetAlign() == TAlign::alBottom;
    SetCursor(upDown ? crVSplit : crHSplit);
}

void TSplitter::PaintControl(QPainter& painter) { painter.fillRect(0, 0, GetWidth(), GetHeight(), Qc(GetColor())); }

// Returns the first visible sibling with the same alignment whose edge meets the splitter's
// exactly: for an alLeft splitter at Left 120, a control with Left + Width == 120. Any alignment
// other than the four sides finds nothing.
TControl* TSplitter::FindControl() const {
    if (!GetParent()) return nullptr;
    // The neighbour that touches the splitter on the side it is aligned to.
    for (TControl* c : GetParent()->Controls()) {
        if (c == this || !c->GetVisible() || c->GetAlign() != GetAlign()) continue;
        switch (GetAlign()) {
        case TAlign::alLeft: if (c->GetLeft() + c->GetWidth() == GetLeft()) return c; break;
        case TAlign::alRight: if (c->GetLeft() == GetLeft() + GetWidth()) return c; break;
        case TAlign::alTop: if (c->GetTop() + c->GetHeight() == GetTop()) return c; break;
        case TAlign::alBottom: if (c->GetTop() == GetTop() + GetHeight()) return c; break;
        default: break;
        }
    }
    return nullptr;
}

// A left press records the neighbour, its life token, the press point in screen coordinates and
// the neighbour's size across the split. Screen coordinates stay fixed while the splitter itself
// moves with the resized neighbour, so the delta in MouseMove stays right.
void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft) return;
    m_target = FindControl();
    if (!m_target) return;
    m_targetAlive = m_target->LifeToken();
    m_dragging = true;
    m_downPoint = ClientToScreen(QPoint(x, y));
    const bool horizontal = GetAlign() == TAlign::alLeft || GetAlign() == TAlign::alRight;
    m_startSize = horizontal ? m_target->GetWidth() : m_target->GetHeight();
}

void TSplitter::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseMove(shift, x, y);
    // Stops following once the neighbour has been freed during the drag.
    if (!m_dragging || !m_target || m_targetAlive.expired()) return;
    const QPoint delta = ClientToScreen(QPoint(x, y)) - m_downPoint;
    // A right or bottom splitter shrinks its neighbour as the mouse moves right or down. For
    // alLeft with a start width of 100, moving 25 pixels right gives 125; the sum is taken in 64
    // bits and kept between MinSize (30 by default) and the int32_t maximum.
    int64_t size = m_startSize;
    switch (GetAlign()) {
    case TAlign::alLeft: size += delta.x(); break;
    case TAlign::alRight: size -= delta.x(); break;
    case TAlign::alTop: size += delta.y(); break;
    case TAlign::alBottom: size -= delta.y(); break;
    default: return;
    }
    size = std::clamp<int64_t>(size, m_minSize, std::numeric_limits<int32_t>::max());
    if (GetAlign() == TAlign::alLeft || GetAlign() == TAlign::alRight) m_target->SetWidth(static_cast<int32_t>(size));
    else m_target->SetHeight(static_cast<int32_t>(size));
}

// OnMoved fires on the release of every drag that found a neighbour, even if the mouse never
// moved; a press that found no neighbour fires nothing.
void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (m_dragging) {
        m_dragging = false;
        m_target = nullptr;
        OnMoved(this);
    }
}

// ==== TSpeedButton ===============================================================================

WINLIB_DEFINE_CLASS(TSpeedButton, TGraphicControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("AllowAllUp", &TSpeedButton::GetAllowAllUp, &TSpeedButton::SetAllowAllUp).Default(0));
    m.Add(Prop("GroupIndex", &TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex).Default(0));
    m.Add(Prop("Down", &TSpeedButton::GetDown, &TSpeedButton::SetDown).Default(0));
    PublishCaption(m);
    PublishEnabled(m);
    m.Add(Prop("Flat", &TSpeedButton::GetFlat, &TSpeedButton::SetFlat).Default(0));
    PublishFont(m);
    m.Add(Prop("Glyph", &TSpeedButton::GetGlyph, &TSpeedButton::SetGlyph));
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishShowHint(m);
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishMouse(m);
})

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), m_glyph(std::make_unique<TBitmap>()) {
    SetBounds(0, 0, 23, 22);
    // Any glyph change repaints the button.
    m_glyph->OnChange = TNotifyEvent([this](TObject*) { Invalidate(); });
}

void TSpeedButton::SetGlyph(TBitmap* value) { if (value) m_glyph->Assign(value); }
void TSpeedButton::SetFlat(bool value) { m_flat = value; Invalidate(); }

// Grouped buttons share the setting: it is copied to every speed button with the same group index
// among the parent's graphic controls, while group 0 keeps it per button.
void TSpeedButton::SetAllowAllUp(bool value) {
    m_allowAllUp = value;
    // The setting is shared by the whole group.
    if (m_groupIndex == 0 || !GetParent()) return;
    for (TControl* c : GetParent()->GraphicControls())
        if (auto* b = c->As<TSpeedButton>(); b && b != this && b->m_groupIndex == m_groupIndex) b->m_allowAllUp = value;
}

// Buttons of group 0 can never be down. A group button cannot be released while it is the only one
// down unless AllowAllUp is set, and pressing one releases every other down button of its group.
void TSpeedButton::SetDown(bool value) {
    if (m_groupIndex == 0) value = false;
    if (value == m_down) return;
    if (!value && !m_allowAllUp) {
        // The last pressed button of a group stays down unless the group allows all up.
        bool otherDown = false;
        if (GetParent())
            for (TControl* c : GetParent()->GraphicControls())
                if (auto* b = c->As<TSpeedButton>(); b && b != this && b->m_groupIndex == m_groupIndex && b->m_down) otherDown = true;
        if (!otherDown) return;
    }
    m_down = value;
    if (value && GetParent()) {
        for (TControl* c : GetParent()->GraphicControls())
            if (auto* b = c->As<TSpeedButton>(); b && b != this && b->m_groupIndex == m_groupIndex && b->m_down) {
                b->m_down = false;
                b->Invalidate();
            }
    }
    Invalidate();
}

// Only an enabled left press sinks the button; it stays drawn sunken until the next MouseUp.
void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (button == TMouseButton::mbLeft && GetEnabled()) {
        m_pressed = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (m_pressed) {
        m_pressed = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::Click() {
    // In a group a click toggles the button when AllowAllUp is set and otherwise presses it down;
    // SetDown runs before the base Click, so the click handler sees the new state.
    if (m_groupIndex != 0) SetDown(m_allowAllUp ? !m_down : true);
    TGraphicControl::Click();
}

// A down button that is not being pressed gets the highlight colour as its face; a flat button has
// a frame only while sunken, and a sunken button's glyph and caption move one pixel right and
// down.
void TSpeedButton::PaintControl(QPainter& painter) {
    QRect r(0, 0, GetWidth(), GetHeight());
    const bool sunken = m_down || m_pressed;
    painter.fillRect(r, Qc(m_down && !m_pressed ? clBtnHighlight : clBtnFace));
    if (!m_flat || sunken) Frame3D(painter, r, sunken ? clBtnShadow : clBtnHighlight, sunken ? clBtnShadow : cl3DDkShadow, 1);
    const QImage glyph = m_glyph->Empty() ? QImage() : TransparentGlyph(m_glyph->ToImage());
    const int shift = sunken ? 1 : 0;
    QRect textRect = r.translated(shift, shift);
    if (!glyph.isNull()) {
        // The glyph is centred when there is no caption and sits 4 pixels from the left otherwise,
        // with the caption starting 4 pixels after it; a 16-pixel glyph starts the text at x = 24.
        const int gx = GetText().empty() ? (GetWidth() - glyph.width()) / 2 : 4;
        painter.drawImage(QPoint(gx + shift, (GetHeight() - glyph.height()) / 2 + shift), glyph);
        textRect.setLeft(gx + glyph.width() + 4 + shift);
    }
    painter.setFont(GetFont()->ToQFont());
    // A disabled button draws its caption in clGrayText.
    painter.setPen(Qc(GetEnabled() ? GetFont()->GetColor() : clGrayText));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, ToQString(GetText()));
}

// ==== TCustomRadioGroup ==========================================================================

WINLIB_DEFINE_CLASS(TCustomRadioGroup, TCustomGroupBox, nullptr)
WINLIB_DEFINE_CLASS(TRadioGroup, TCustomRadioGroup, [](TClassMembers& m) {
    PublishAlign(m);
    PublishCaption(m);
    PublishColor(m);
    m.Add(Prop("Columns", &TCustomRadioGroup::GetColumns, &TCustomRadioGroup::SetColumns).Default(1));
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("ItemIndex", &TCustomRadioGroup::GetItemIndex, &TCustomRadioGroup::SetItemIndex).Default(-1));
    m.Add(Prop("Items", &TCustomRadioGroup::GetItems, &TCustomRadioGroup::SetItems));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, true);
    PublishVisible(m);
    PublishClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
})

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner)
    : TCustomGroupBox(owner), m_items(std::make_unique<TStringList>()) {
    // An item change that leaves ItemIndex past the end resets it to -1 before the buttons are
    // rebuilt.
    m_items->OnChange = TNotifyEvent([this](TObject*) {
        if (m_itemIndex >= m_items->GetCount()) m_itemIndex = -1;
        RebuildButtons();
    });
}

TCustomRadioGroup::~TCustomRadioGroup() = default;

TStrings* TCustomRadioGroup::GetItems() const { return m_items.get(); }

void TCustomRadioGroup::SetItems(TStrings* value) {
    if (value && value != m_items.get()) m_items->Assign(value);
}

void TCustomRadioGroup::SetColumns(int32_t value) {
    // Columns stay between 1 and 16, which also keeps the divisions in ArrangeButtons away from
    // zero.
    m_columns = std::clamp(value, 1, 16);
    ArrangeButtons();
}

// Any index outside the items becomes -1, meaning no selection. m_syncing marks the programmatic
// check changes, so the buttons' toggled handlers do not call SetItemIndex or Click again.
void TCustomRadioGroup::SetItemIndex(int32_t value) {
    if (value < -1 || value >= m_items->GetCount()) value = -1;
    if (value == m_itemIndex) return;
    m_itemIndex = value;
    m_syncing = true;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (auto* b = qobject_cast<QRadioButton*>(m_buttons[i].data())) b->setChecked(static_cast<int32_t>(i) == value);
    m_syncing = false;
}

void TCustomRadioGroup::InitializeWidget(QWidget& widget) {
    TCustomGroupBox::InitializeWidget(widget);
    // Buttons need the group box's widget, so they are built once it exists; before that
    // RebuildButtons returns at once.
    RebuildButtons();
}

void TCustomRadioGroup::BoundsChanged() {
    TCustomGroupBox::BoundsChanged();
    ArrangeButtons();
}

void TCustomRadioGroup::RebuildButtons() {
    QWidget* box = WidgetIfAllocated();
    if (!box) return;
    // Every button is deleted and made again from the items, with its checked state taken from
    // m_itemIndex.
    for (auto& b : m_buttons) delete b.data();
    m_buttons.clear();
    for (int32_t i = 0; i < m_items->GetCount(); ++i) {
        auto* button = new QRadioButton(ToQString(m_items->GetString(i)), box);
        // Qt's own exclusivity is off; SetItemIndex checks the one selected button and unchecks
        // the rest.
        button->setAutoExclusive(false);
        button->setChecked(i == m_itemIndex);
        // Only a button turning on reacts: it selects its own item, captured by index, and fires
        // Click through CallSafely.
        QObject::connect(button, &QRadioButton::toggled, button, [this, i](bool on) {
            if (m_syncing || !on) return;
            CallSafely([this, i] {
                SetItemIndex(i);
                Click();
            });
        });
        button->show();
        m_buttons.emplace_back(button);
    }
    ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
    if (m_buttons.empty()) return;
    // Columns fill top to bottom; the rows share the space below the caption.
    const int top = 16;
    // For 5 items in 2 columns on a 185x105 box: rows = 3, columnWidth = 84 and rowHeight = 28, so
    // item 3 lands in column 1, row 0, at (92,16) with size 84x20.
    const int rows = (static_cast<int>(m_buttons.size()) + m_columns - 1) / m_columns;
    const int columnWidth = std::max((GetWidth() - 16) / m_columns, 1);
    const int rowHeight = std::max((GetHeight() - top - 4) / std::max(rows, 1), 1);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        QWidget* b = m_buttons[i].data();
        if (!b) continue;
        const int column = static_cast<int>(i) / rows;
        const int row = static_cast<int>(i) % rows;
        // Button height is capped at 20 even when the rows have more room.
        b->setGeometry(8 + column * columnWidth, top + row * rowHeight, columnWidth, std::min(rowHeight, 20));
    }
}

// ==== TPage, TNotebook ===========================================================================

WINLIB_DEFINE_CLASS(TPage, TCustomControl, [](TClassMembers& m) { PublishCaption(m); })

TPage::TPage(TComponent* owner) : TCustomControl(owner) { SetVisible(false); }

// The notebook's page names are its pages' captions.
class TNotebook::TPageNames final : public TStrings {
public:
    // A TStrings view over the notebook's pages with no storage of its own: each string is a
    // page's caption, inserting makes a page and deleting frees one.
    explicit TPageNames(TNotebook& notebook) : m_notebook(notebook) {}

    int32_t GetCount() const override { return m_notebook.GetPageCount(); }
    std::string Get(int32_t index) const override { return Page(index)->GetCaption(); }
    void Put(int32_t index, const std::string& s) override { Page(index)->SetCaption(s); }
    // The index may equal the count, which appends. The new page is owned by and parented to the
    // notebook and fills its client area; ShowActive then hides it unless it stands at the page
    // index.
    void Insert(int32_t index, const std::string& s) override {
        if (index < 0 || index > GetCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
        auto* page = new TPage(&m_notebook);
        page->SetCaption(s);
        page->SetParent(&m_notebook);
        page->SetAlign(TAlign::alClient);
        m_notebook.m_pages.insert(m_notebook.m_pages.begin() + index, page);
        m_notebook.ShowActive();
    }
    // The page leaves the list before it is freed; the page index then moves to the last page if
    // it is past the end, or to 0 when none are left. Deleting page 2 of 3 while it is active
    // makes page 1 active.
    void Delete(int32_t index) override {
        TPage* page = Page(index);
        m_notebook.m_pages.erase(m_notebook.m_pages.begin() + index);
        delete page;
        if (m_notebook.m_pageIndex >= GetCount()) m_notebook.m_pageIndex = std::max(GetCount() - 1, 0);
        m_notebook.ShowActive();
    }
    // Deletes from the end, so the remaining indices stay valid throughout.
    void Clear() override {
        while (GetCount() > 0) Delete(GetCount() - 1);
    }

private:
    TPage* Page(int32_t index) const {
        if (index < 0 || index >= GetCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
        return m_notebook.m_pages[static_cast<size_t>(index)];
    }
    TNotebook& m_notebook;
};

WINLIB_DEFINE_CLASS(TNotebook, TCustomControl, [](TClassMembers& m) {
    PublishAlign(m);
    // ActivePage and Pages are marked not stored: both only read and write the page captions and
    // the page index.
    m.Add(Prop("ActivePage", &TNotebook::GetActivePage, &TNotebook::SetActivePage).Stored(false));
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishFont(m);
    PublishEnabled(m);
    m.Add(Prop("PageIndex", &TNotebook::GetPageIndex, &TNotebook::SetPageIndex).Default(0));
    m.Add(Prop("Pages", &TNotebook::GetPages, &TNotebook::SetPages).Stored(false));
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
    m.Add(Prop("OnPageChanged", &TNotebook::OnPageChanged));
})

TNotebook::TNotebook(TComponent* owner) : TCustomControl(owner), m_names(std::make_unique<TPageNames>(*this)) {
    SetBounds(0, 0, 150, 150);
    // A new notebook starts with one page named "Default".
    m_names->Add("Default");
}

TNotebook::~TNotebook() {
    // The pages go with the control (as children); the list only forgets them.
    m_pages.clear();
}

TStrings* TNotebook::GetPages() const { return m_names.get(); }

void TNotebook::SetPages(TStrings* value) {
    if (value && value != m_names.get()) m_names->Assign(value);
}

TPage* TNotebook::GetPage(int32_t index) const {
    if (index < 0 || index >= GetPageCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_pages[static_cast<size_t>(index)];
}

// Out-of-range values and the current index are ignored, so OnPageChanged fires only on a real
// change.
void TNotebook::SetPageIndex(int32_t value) {
    if (value < 0 || value >= GetPageCount() || value == m_pageIndex) return;
    m_pageIndex = value;
    ShowActive();
    OnPageChanged(this);
}

// With no pages the active page name is empty.
std::string TNotebook::GetActivePage() const {
    return m_pageIndex < GetPageCount() ? m_pages[static_cast<size_t>(m_pageIndex)]->GetCaption() : std::string();
}

// Names are compared with SameText and the first match wins; an unknown name changes nothing.
void TNotebook::SetActivePage(const std::string& value) {
    for (int32_t i = 0; i < GetPageCount(); ++i)
        if (SameText(m_pages[static_cast<size_t>(i)]->GetCaption(), value)) {
            SetPageIndex(i);
            return;
        }
}

// Only the page at the page index is visible; with no pages nothing is shown.
void TNotebook::ShowActive() {
    for (int32_t i = 0; i < GetPageCount(); ++i) m_pages[static_cast<size_t>(i)]->SetVisible(i == m_pageIndex);
}

// ==== THeader ====================================================================================

WINLIB_DEFINE_CLASS(THeader, TCustomControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("AllowResize", &THeader::GetAllowResize, &THeader::SetAllowResize).Default(1));
    m.Add(Prop("BorderStyle", &THeader::GetBorderStyle, &THeader::SetBorderStyle, BorderStyleType()).Default(1));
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
    m_sections->OnChange = TNotifyEvent([this](TObject*) { SectionsChanged(); });
}

THeader::~THeader() = default;

TStrings* THeader::GetSections() const { return m_sections.get(); }

void THeader::SetSections(TStrings* value) {
    if (value && value != m_sections.get()) m_sections->Assign(value);
}

void THeader::SectionsChanged() {
    // Widths follow sections by position: new sections get 50 pixels and widths past the new count
    // are dropped from the end.
    m_widths.resize(static_cast<size_t>(m_sections->GetCount()), 50);
    Invalidate();
}

// Both width accessors throw EListError for an index outside the sections.
int32_t THeader::GetSectionWidth(int32_t index) const {
    if (index < 0 || index >= m_sections->GetCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_widths[static_cast<size_t>(index)];
}

void THeader::SetSectionWidth(int32_t index, int32_t width) {
    if (index < 0 || index >= m_sections->GetCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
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
        // The last drawn section is clipped to the control: at width 250 with three 100-pixel
        // sections, the third is drawn 50 pixels wide at x = 200.
        QRect r(static_cast<int>(x), 0, static_cast<int>(std::min<int64_t>(w, GetWidth() - x)), GetHeight());
        Frame3D(painter, r, clBtnHighlight, clBtnShadow, 1);
        painter.setPen(Qc(GetFont()->GetColor()));
        painter.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ToQString(m_sections->GetString(i)));
        x += w;
    }
}

// A left press within 2 pixels of a section's right edge starts sizing that section, the first
// matching edge from the left winning. For widths 50 and 80, presses at x 48 to 52 grab section 0
// and at 128 to 132 section 1.
void THeader::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (!m_allowResize || button != TMouseButton::mbLeft) return;
    int64_t edge = 0;
    for (int32_t i = 0; i < m_sections->GetCount(); ++i) {
        edge += m_widths[static_cast<size_t>(i)];
        if (std::abs(x - edge) <= 2) {
            m_sizing = i;
            m_sizingStart = x;
            m_sizingWidth = m_widths[static_cast<size_t>(i)];
            return;
        }
    }
}

// The new width is the start width plus the horizontal travel, kept between 0 and INT32_MAX:
// grabbing a 50-pixel section at x = 50 and moving to 80 gives 80. OnSizing fires on every move.
void THeader::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseMove(shift, x, y);
    // The bound check also stops sizing a section that was removed while the mouse was down.
    if (m_sizing < 0 || m_sizing >= m_sections->GetCount()) return;
    const auto width = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{m_sizingWidth} + x - m_sizingStart, 0, std::numeric_limits<int32_t>::max()));
    SetSectionWidth(m_sizing, width);
    OnSizing(this, m_sizing, width);
}

// OnSized fires once per sizing, with the final width, after m_sizing is cleared; it is skipped
// when the section no longer exists.
void THeader::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (m_sizing < 0) return;
    const int32_t section = m_sizing;
    m_sizing = -1;
    if (section < m_sections->GetCount()) OnSized(this, section, m_widths[static_cast<size_t>(section)]);
}

// Registered as a component class with no published properties.
WINLIB_DEFINE_CLASS(TXPManifest, TComponent, nullptr)

// ==== TBitBtn ====================================================================================

namespace {

// One row of BitBtnKinds: the caption SetKind gives the button and its modal result, 0 for kinds
// without one.
struct TBitBtnKindRow {
    const char* caption;
    int32_t modalResult;
};
// Caption and modal result of each kind, in TBitBtnKind order.
constexpr TBitBtnKindRow BitBtnKinds[] = {
    {"", 0}, {"OK", 1}, {"Cancel", 2}, {"&Help", 0}, {"&Yes", 6}, {"&No", 7},
    {"&Close", 0}, {"Abort", 3}, {"&Retry", 4}, {"&Ignore", 5}, {"&All", 8},
};

}  // namespace

WINLIB_DEFINE_CLASS(TBitBtn, TButton, [](TClassMembers& m) {
    m.Add(Prop("Glyph", &TBitBtn::GetGlyph, &TBitBtn::SetGlyph));
    m.Add(Prop("Kind", &TBitBtn::GetKind, &TBitBtn::SetKind, BitBtnKindType()).Default(0));
})

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), m_glyph(std::make_unique<TBitmap>()) {
    m_glyph->OnChange = TNotifyEvent([this](TObject*) { GlyphChanged(); });
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetGlyph(TBitmap* value) { if (value) m_glyph->Assign(value); }

// CheckEnumValue keeps the value inside the table. bkCustom keeps the caption and modal result;
// any other kind overwrites both from its row. OK and Yes also make the button the default and
// Cancel and No the cancel button; choosing another kind later does not undo these.
void TBitBtn::SetKind(TBitBtnKind value) {
    CheckEnumValue("Kind", static_cast<size_t>(value), std::size(BitBtnKinds));
    m_kind = value;
    GlyphChanged();
    if (value == TBitBtnKind::bkCustom) return;
    const TBitBtnKindRow& row = BitBtnKinds[static_cast<size_t>(value)];
    SetCaption(row.caption);
    SetModalResult(row.modalResult);
    if (value == TBitBtnKind::bkOK || value == TBitBtnKind::bkYes) SetDefault(true);
    if (value == TBitBtnKind::bkCancel || value == TBitBtnKind::bkNo) SetCancel(true);
}

// A Close button inside a form closes the form and calls TButtonControl::Click, passing over
// TButton::Click; without a parent form it clicks like any TButton.
void TBitBtn::Click() {
    if (m_kind == TBitBtnKind::bkClose) {
        if (TCustomForm* form = GetParentForm(this)) {
            form->Close();
            TButtonControl::Click();
            return;
        }
    }
    TButton::Click();
}

void TBitBtn::InitializeWidget(QWidget& widget) {
    TButton::InitializeWidget(widget);
    // GlyphChanged does nothing without a widget, so it is repeated once the widget is made.
    GlyphChanged();
}

void TBitBtn::GlyphChanged() {
    auto* b = qobject_cast<QPushButton*>(WidgetIfAllocated());
    if (!b) return;
    // A glyph of the user's wins over the kind's stock glyph.
    const QImage image = m_glyph->Empty() ? StockGlyph(m_kind) : TransparentGlyph(m_glyph->ToImage());
    // A null image removes the icon; otherwise the icon is shown at the image's own size.
    if (image.isNull()) b->setIcon(QIcon());
    else {
        b->setIcon(QIcon(QPixmap::fromImage(image)));
        b->setIconSize(image.size());
    }
}

}  // namespace winlib
