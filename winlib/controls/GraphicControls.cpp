// GraphicControls.cpp — TBevel, TShape, TPaintBox and TImage.
#include "winlib/controls/GraphicControls.h"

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

// ==== TBevel =====================================================================================

WINLIB_DEFINE_CLASS(TBevel, TGraphicControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishParentShowHint(m);
    // Default(0) names the first enumerator, bsBox here and bsLowered for Style, which matches the
    // field initializers, so a new bevel writes neither.
    m.Add(Prop("Shape", &TBevel::GetShape, &TBevel::SetShape).Default(0));
    PublishShowHint(m);
    m.Add(Prop("Style", &TBevel::GetStyle, &TBevel::SetStyle).Default(0));
    PublishVisible(m);
})

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

// Neither setter compares with the old value; each store repaints.
void TBevel::SetShape(TBevelShape value) {
    m_shape = value;
    Invalidate();
}
void TBevel::SetStyle(TBevelStyle value) {
    m_style = value;
    Invalidate();
}

void TBevel::PaintControl(QPainter& painter) {
    // Lowered uses shadow then highlight, raised swaps them. The order in which Frame3D and the
    // line cases apply c1 and c2 gives the sunk or raised look.
    const TColor c1 = m_style == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor c2 = m_style == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
    const int w = GetWidth(), h = GetHeight();
    QRect r(0, 0, w, h);
    // Every non-Plain look hands the drawing to DrawLookBevel or DrawLookLine. bsBox and bsFrame
    // come out the same there, and the raised flag passed is the opposite of lowered.
    if (const TLook look = LookOfControl(*this); look != TLook::Plain) {
        // The other looks draw boxes in their own frame and lines one pixel wide.
        const bool lowered = m_style == TBevelStyle::bsLowered;
        switch (m_shape) {
        case TBevelShape::bsBox:
        case TBevelShape::bsFrame: DrawLookBevel(painter, r, look, !lowered, 1); break;
        case TBevelShape::bsTopLine: DrawLookLine(painter, QPoint(0, 0), QPoint(w - 1, 0), look, lowered); break;
        case TBevelShape::bsBottomLine:
            DrawLookLine(painter, QPoint(0, h - 1), QPoint(w - 1, h - 1), look, lowered);
            break;
        case TBevelShape::bsLeftLine: DrawLookLine(painter, QPoint(0, 0), QPoint(0, h - 1), look, lowered); break;
        case TBevelShape::bsRightLine:
            DrawLookLine(painter, QPoint(w - 1, 0), QPoint(w - 1, h - 1), look, lowered);
            break;
        }
        return;
    }
    switch (m_shape) {
    case TBevelShape::bsBox: Frame3D(painter, r, c1, c2, 1); break;
    case TBevelShape::bsFrame: {
        // bsFrame is two one-colour outlines of equal size, the second shifted one pixel right and
        // down. For w = 50, the first rect covers 0..48 and the second 1..49, giving a double line
        // in c1 then c2.
        QRect outer(0, 0, w - 1, h - 1);
        Frame3D(painter, outer, c1, c1, 1);
        QRect inner(1, 1, w - 1, h - 1);
        Frame3D(painter, inner, c2, c2, 1);
        break;
    }
    // Each line shape is two adjacent one-pixel lines, c1 first. Bottom and right lines sit at h -
    // 2 / w - 2 and h - 1 / w - 1, so c1 stays on the inner side there too.
    case TBevelShape::bsTopLine:
        painter.setPen(Qc(c1));
        painter.drawLine(0, 0, w - 1, 0);
        painter.setPen(Qc(c2));
        painter.drawLine(0, 1, w - 1, 1);
        break;
    case TBevelShape::bsBottomLine:
        painter.setPen(Qc(c1));
        painter.drawLine(0, h - 2, w - 1, h - 2);
        painter.setPen(Qc(c2));
        painter.drawLine(0, h - 1, w - 1, h - 1);
        break;
    case TBevelShape::bsLeftLine:
        painter.setPen(Qc(c1));
        painter.drawLine(0, 0, 0, h - 1);
        painter.setPen(Qc(c2));
        painter.drawLine(1, 0, 1, h - 1);
        break;
    case TBevelShape::bsRightLine:
        painter.setPen(Qc(c1));
        painter.drawLine(w - 2, 0, w - 2, h - 1);
        painter.setPen(Qc(c2));
        painter.drawLine(w - 1, 0, w - 1, h - 1);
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
    m.Add(Prop("Shape", &TShape::GetShape, &TShape::SetShape).Default(0));
    PublishShowHint(m);
    PublishVisible(m);
    PublishDragEvents(m);
    PublishMouse(m);
})

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), m_brush(std::make_unique<TBrush>()), m_pen(std::make_unique<TPen>()) {
    SetBounds(0, 0, 65, 65);
    // Both handlers capture this; the brush and pen are owned by the control, so they cannot fire
    // after it is gone.
    m_brush->OnChange = TNotifyEvent([this](TObject* s) { StyleChanged(s); });
    m_pen->OnChange = TNotifyEvent([this](TObject* s) { StyleChanged(s); });
}

// The control keeps its own brush and copies the given one in through Assign. Null is ignored, so
// GetBrush never returns a pointer to the caller's object.
void TShape::SetBrush(TBrush* value) {
    if (value) m_brush->Assign(value);
}
void TShape::SetPen(TPen* value) {
    if (value) m_pen->Assign(value);
}
void TShape::SetShape(TShapeType value) {
    m_shape = value;
    Invalidate();
}
void TShape::StyleChanged(TObject*) { Invalidate(); }

void TShape::PaintControl(QPainter& painter) {
    // psClear gives width 0. Any other style draws at least one pixel wide, even when the pen's
    // width is 0 or negative.
    const int penWidth = m_pen->GetStyle() == psClear ? 0 : std::max(m_pen->GetWidth(), 1);
    QPen pen(Qc(m_pen->GetColor()));
    pen.setWidth(penWidth);
    static constexpr Qt::PenStyle Styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,  Qt::DashDotLine,
                                              Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    // Indexed by the pen style's ordinal. Any ordinal past the table's end is clamped to the last
    // entry, SolidLine.
    pen.setStyle(Styles[std::min<size_t>(m_pen->GetStyle(), std::size(Styles) - 1)]);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(m_brush->GetStyle() == bsClear ? QBrush(Qt::NoBrush) : QBrush(Qc(m_brush->GetColor())));
    // The rect is inset by half the pen so the stroke stays inside the control. For 65 x 65 with
    // width 3: x = y = 1 and w = h = 62.
    int x = penWidth / 2, y = penWidth / 2;
    int w = GetWidth() - penWidth, h = GetHeight() - penWidth;
    // With no pen, the fill is kept one pixel short on the right and bottom as well. A 65-wide
    // control then gets w = 64, the same as with a width-1 pen.
    if (penWidth == 0) {
        w -= 1;
        h -= 1;
    }
    // Square shapes take the shorter side and are centred on the longer one. For w = 100 and h =
    // 40: side 40, and x moves right by 30.
    if (m_shape == TShapeType::stSquare || m_shape == TShapeType::stRoundSquare || m_shape == TShapeType::stCircle) {
        const int side = std::min(w, h);
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    // Clamped so a control smaller than its pen gives an empty rect rather than a negative size.
    const QRect r(x, y, std::max(w, 0), std::max(h, 0));
    switch (m_shape) {
    case TShapeType::stRectangle:
    case TShapeType::stSquare: painter.drawRect(r); break;
    case TShapeType::stRoundRect:
    case TShapeType::stRoundSquare: {
        // The corner radius is a quarter of the shorter side: for 64 x 40, it is 10.
        const int radius = std::min(w, h) / 4;
        painter.drawRoundedRect(r, radius, radius);
        break;
    }
    case TShapeType::stEllipse:
    case TShapeType::stCircle: painter.drawEllipse(r); break;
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
    UseSurface(); // OnPaint runs at the first paint, canvas asked for or not
    SetBounds(0, 0, 105, 105);
    // With ParentColor set, a new paint box takes its parent's colour.
    SetParentColor(true);
}

// Only fires OnPaint with the box as sender; everything shown comes from the handler.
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
    // Any change to the picture, from SetPicture or from editing it directly, goes through
    // PictureChanged for auto-size and repaint.
    m_picture->OnChange = TNotifyEvent([this](TObject*) { PictureChanged(); });
}

TImage::~TImage() = default;

void TImage::SetPicture(TPicture* value) {
    // Assigning the control's own picture to itself is skipped. Other pictures are copied in; null
    // is ignored.
    if (value && value != m_picture.get()) m_picture->Assign(value);
}
void TImage::SetAutoSize(bool value) {
    m_autoSize = value;
    // Goes through PictureChanged so that turning AutoSize on resizes the control at once.
    PictureChanged();
}
void TImage::SetCenter(bool value) {
    m_center = value;
    Invalidate();
}
void TImage::SetStretch(bool value) {
    m_stretch = value;
    Invalidate();
}
void TImage::SetTransparent(bool value) {
    m_transparent = value;
    Invalidate();
}

void TImage::PictureChanged() {
    // Only width and height change; left and top stay. A picture with a zero side leaves the
    // bounds as they are.
    if (m_autoSize && m_picture->GetWidth() > 0 && m_picture->GetHeight() > 0)
        SetBounds(GetLeft(), GetTop(), m_picture->GetWidth(), m_picture->GetHeight());
    Invalidate();
}

TCanvas* TImage::GetCanvas() {
    TBitmap* bitmap = m_picture->GetBitmap();
    // Both sides at once: a bitmap with one side 0 stays empty, so one side at a time never grows.
    if (bitmap->Empty()) bitmap->SetSize(std::max(GetWidth(), 1), std::max(GetHeight(), 1));
    return bitmap->GetCanvas();
}

void TImage::PaintControl(QPainter& painter) {
    const TGraphic* graphic = m_picture->GetGraphic();
    if (graphic && graphic->InheritsFrom(TMetafile::StaticClass())) {
        // Metafile bytes are kept for the file's sake, but nothing here can draw them.
        const QRect r(0, 0, GetWidth(), GetHeight());
        painter.fillRect(r, QColor(Qt::white));
        painter.setPen(QColor(Qt::gray));
        // The rect is shrunk by one on the right and bottom so the outline's last row and column
        // fall inside the control.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(QColor(Qt::black));
        painter.setFont(GetFont()->ToQFont());
        painter.drawText(r.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("not available on this platform"));
        return;
    }
    // With no graphic or an empty one, nothing is painted, so whatever is behind the control
    // shows.
    if (!graphic || graphic->Empty()) return;
    const QImage image = graphic->ToImage();
    if (image.isNull()) return;
    QRect target(0, 0, image.width(), image.height());
    // Stretch wins over Center. With neither, the image is drawn at its own size at the top-left
    // and clipped. Centring an image larger than the control gives a negative offset: a 205-wide
    // image in a 105-wide control starts at x = -50, cropped evenly on both sides.
    if (m_stretch)
        target = QRect(0, 0, GetWidth(), GetHeight());
    else if (m_center)
        target.moveTopLeft(QPoint((GetWidth() - image.width()) / 2, (GetHeight() - image.height()) / 2));
    painter.drawImage(target, image);
}

} // namespace kelvory::winlib
