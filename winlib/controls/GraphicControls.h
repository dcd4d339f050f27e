// GraphicControls.h — bevels, shapes, paint boxes and images: graphic controls that draw on their
// parent. Paint boxes and images have a canvas whose drawing stays until the control repaints.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Picture.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace kelvory::winlib {

// Default(0) in the class registrations names the first enumerator of each enum, so the order here
// decides which value is not written.
WINLIB_ENUM_CLASS(TBevelStyle, bsLowered, bsRaised)

WINLIB_ENUM_CLASS(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine)

WINLIB_ENUM_CLASS(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)

class TBevel : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TBevel(TComponent* owner);
    TBevelShape GetShape() const { return m_shape; }
    void SetShape(TBevelShape value);
    TBevelStyle GetStyle() const { return m_style; }
    void SetStyle(TBevelStyle value);
    // Draws with the look's own bevel routines unless the look is Plain.
    void PaintControl(QPainter& painter) override;

private:
    TBevelShape m_shape = TBevelShape::bsBox;
    TBevelStyle m_style = TBevelStyle::bsLowered;
};

class TShape : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TShape(TComponent* owner);
    TBrush* GetBrush() const { return m_brush.get(); }
    void SetBrush(TBrush* value);
    TPen* GetPen() const { return m_pen.get(); }
    void SetPen(TPen* value);
    TShapeType GetShape() const { return m_shape; }
    void SetShape(TShapeType value);
    // Installed as OnChange of both the brush and the pen; it ignores the sender and repaints.
    void StyleChanged(TObject* sender);
    void PaintControl(QPainter& painter) override;

private:
    // Owned for the control's lifetime; SetBrush and SetPen copy into these objects, so pointers
    // from the getters stay valid.
    std::unique_ptr<TBrush> m_brush;
    std::unique_ptr<TPen> m_pen;
    TShapeType m_shape = TShapeType::stRectangle;
};

class TPaintBox : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TPaintBox(TComponent* owner);
    // Called by DoPaint with the box as sender; the drawing happens only in this handler.
    TNotifyEvent OnPaint;

protected:
    void DoPaint() override;
};

class TImage : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    // Returns the owned picture; SetPicture copies into it rather than taking the argument.
    TPicture* GetPicture() const { return m_picture.get(); }
    void SetPicture(TPicture* value);
    // The canvas of the picture's bitmap (an empty picture gets a bitmap of the control's size).
    TCanvas* GetCanvas();
    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    bool GetCenter() const { return m_center; }
    void SetCenter(bool value);
    bool GetStretch() const { return m_stretch; }
    void SetStretch(bool value);
    bool GetTransparent() const { return m_transparent; }
    void SetTransparent(bool value);
    void PaintControl(QPainter& painter) override;

private:
    // Resizes to the picture when AutoSize is on and the picture has both sides above zero, then
    // repaints.
    void PictureChanged();

    // Its OnChange is wired to PictureChanged in the constructor.
    std::unique_ptr<TPicture> m_picture;
    bool m_autoSize = false;
    bool m_center = false;
    bool m_stretch = false;
    bool m_transparent = false;
};

} // namespace kelvory::winlib
