// ExtCtrls.h — panels, bevels, shapes, paint boxes, images, timers, splitters and the two
// picture buttons (TSpeedButton, TBitBtn).
// The graphic controls draw their faces with Qt in PaintControl; paint boxes and images also have
// a canvas whose drawing stays until the control repaints.
#pragma once

#include "winlib/Picture.h"
#include "winlib/StdCtrls.h"

#include <QPointer>

class QTimer;

namespace winlib {

WINLIB_ENUM_CLASS(TPanelBevel, bvNone, bvLowered, bvRaised)
WINLIB_ENUM_CLASS(TBevelStyle, bsLowered, bsRaised)
WINLIB_ENUM_CLASS(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine)
WINLIB_ENUM_CLASS(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)
WINLIB_ENUM_CLASS(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry,
    bkIgnore, bkAll)

// Draws a 3-D frame of [width] pixels inside [rect] and shrinks [rect] by it.
void Frame3D(QPainter& painter, QRect& rect, TColor topLeft, TColor bottomRight, int width);

class TCustomPanel : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit TCustomPanel(TComponent* owner);

    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    TPanelBevel GetBevelInner() const { return m_bevelInner; }
    void SetBevelInner(TPanelBevel value);
    TPanelBevel GetBevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TPanelBevel value);
    int32_t GetBevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int32_t value);
    int32_t GetBorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int32_t value);
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool GetLocked() const { return m_locked; }
    void SetLocked(bool value) { m_locked = value; }
    bool AcceptsControls() const override { return true; }

    void PaintControl(QPainter& painter) override;

private:
    TAlignment m_alignment = TAlignment::taCenter;
    TPanelBevel m_bevelInner = TPanelBevel::bvNone;
    TPanelBevel m_bevelOuter = TPanelBevel::bvRaised;
    int32_t m_bevelWidth = 1;
    int32_t m_borderWidth = 0;
    TBorderStyle m_borderStyle = TBorderStyle::bsNone;
    bool m_locked = false;
};

class TPanel : public TCustomPanel {
    WINLIB_OBJECT
public:
    explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
};

class TBevel : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TBevel(TComponent* owner);
    TBevelShape GetShape() const { return m_shape; }
    void SetShape(TBevelShape value);
    TBevelStyle GetStyle() const { return m_style; }
    void SetStyle(TBevelStyle value);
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
    void StyleChanged(TObject* sender);
    void PaintControl(QPainter& painter) override;

private:
    std::unique_ptr<TBrush> m_brush;
    std::unique_ptr<TPen> m_pen;
    TShapeType m_shape = TShapeType::stRectangle;
};

class TPaintBox : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TPaintBox(TComponent* owner);
    TNotifyEvent OnPaint;

protected:
    void DoPaint() override;
};

class TImage : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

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
    void PictureChanged();

    std::unique_ptr<TPicture> m_picture;
    bool m_autoSize = false;
    bool m_center = false;
    bool m_stretch = false;
    bool m_transparent = false;
};

class TTimer : public TComponent {
    WINLIB_OBJECT
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool value);
    uint32_t GetInterval() const { return m_interval; }
    void SetInterval(uint32_t value);
    // Whether the timer is ticking now (enabled, with an interval, not being read or designed).
    bool IsTicking() const;

    TNotifyEvent OnTimer;

    void Loaded() override;

private:
    void Update();

    QTimer* m_timer;   // owned: deleted (later) in ~TTimer
    bool m_enabled = true;
    uint32_t m_interval = 1000;
};

class TSplitter : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TSplitter(TComponent* owner);
    int32_t GetMinSize() const { return m_minSize; }
    void SetMinSize(int32_t value) { m_minSize = std::max(value, 1); }
    TNotifyEvent OnMoved;
    void PaintControl(QPainter& painter) override;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool ClicksOnMouseUp() const override { return false; }
    // A splitter's split cursor points the way it moves: across for left and right, up and down
    // for top and bottom. Any other cursor it was given stays.
    void AlignChanged() override;

private:
    // The control the splitter resizes: the aligned neighbour on its aligned side.
    TControl* FindControl() const;

    int32_t m_minSize = 30;
    bool m_dragging = false;
    QPoint m_downPoint;
    TControl* m_target = nullptr;
    std::weak_ptr<const char> m_targetAlive;   // a handler may free the target during the drag
    int32_t m_startSize = 0;
};

class TSpeedButton : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TSpeedButton(TComponent* owner);

    bool GetDown() const { return m_down; }
    // Pressing a button of a group releases the others of the group on the same parent.
    void SetDown(bool value);
    int32_t GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int32_t value) { m_groupIndex = value; }
    bool GetAllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool value);
    bool GetFlat() const { return m_flat; }
    void SetFlat(bool value);
    TBitmap* GetGlyph() const { return m_glyph.get(); }
    void SetGlyph(TBitmap* value);
    void Click() override;
    void PaintControl(QPainter& painter) override;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
    std::unique_ptr<TBitmap> m_glyph;
    bool m_down = false;
    bool m_pressed = false;
    int32_t m_groupIndex = 0;
    bool m_allowAllUp = false;
    bool m_flat = false;
};

// A group box of radio buttons, one per line of Items; the buttons belong to the group box alone
// (they are not controls of the form).
class TCustomRadioGroup : public TCustomGroupBox {
    WINLIB_OBJECT
public:
    explicit TCustomRadioGroup(TComponent* owner);
    ~TCustomRadioGroup() override;

    TStrings* GetItems() const;
    void SetItems(TStrings* value);
    // -1 for none; an index outside the items selects none.
    int32_t GetItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int32_t value);
    int32_t GetColumns() const { return m_columns; }
    void SetColumns(int32_t value);
    bool AcceptsControls() const override { return false; }

protected:
    void InitializeWidget(QWidget& widget) override;
    void BoundsChanged() override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    void RebuildButtons();
    void ArrangeButtons();

    std::unique_ptr<TStringList> m_items;
    std::vector<QPointer<QWidget>> m_buttons;   // owned by the group box's widget (Qt children)
    int32_t m_itemIndex = -1;
    int32_t m_columns = 1;
    bool m_syncing = false;
};

class TRadioGroup : public TCustomRadioGroup {
    WINLIB_OBJECT
public:
    explicit TRadioGroup(TComponent* owner) : TCustomRadioGroup(owner) {}
};

// One page of a notebook.
class TPage : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit TPage(TComponent* owner);
    bool AcceptsControls() const override { return true; }
};

// A stack of pages of which one shows; Pages names them (adding a name adds a page).
class TNotebook : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit TNotebook(TComponent* owner);
    ~TNotebook() override;

    TStrings* GetPages() const;
    void SetPages(TStrings* value);
    int32_t GetPageIndex() const { return m_pageIndex; }
    // An index outside the pages is ignored.
    void SetPageIndex(int32_t value);
    std::string GetActivePage() const;
    // Shows the page of that name (ASCII case-blind); an unknown name is ignored.
    void SetActivePage(const std::string& value);
    TPage* GetPage(int32_t index) const;
    int32_t GetPageCount() const { return static_cast<int32_t>(m_pages.size()); }

    TNotifyEvent OnPageChanged;

private:
    class TPageNames;
    void ShowActive();

    std::unique_ptr<TPageNames> m_names;
    std::vector<TPage*> m_pages;   // owned: freed as children of the notebook
    int32_t m_pageIndex = 0;
};

using TSectionEvent = TEvent<void(TObject* sender, int32_t section, int32_t width)>;

// A row of sections with widths, resizable by dragging their right edges.
class THeader : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit THeader(TComponent* owner);
    ~THeader() override;

    TStrings* GetSections() const;
    void SetSections(TStrings* value);
    // The width of section [index]; an index outside the sections raises EListError.
    int32_t GetSectionWidth(int32_t index) const;
    void SetSectionWidth(int32_t index, int32_t width);
    bool GetAllowResize() const { return m_allowResize; }
    void SetAllowResize(bool value) { m_allowResize = value; }
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);

    TSectionEvent OnSizing;
    TSectionEvent OnSized;

    void PaintControl(QPainter& painter) override;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
    void SectionsChanged();

    std::unique_ptr<TStringList> m_sections;
    std::vector<int32_t> m_widths;
    bool m_allowResize = true;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
    int32_t m_sizing = -1;       // section being resized
    int32_t m_sizingStart = 0;   // the mouse x where it began
    int32_t m_sizingWidth = 0;
};

// Stands in form files for the component that asked for themed controls. It does nothing here:
// a program's look is chosen once for the whole process (see Looks.h).
class TXPManifest : public TComponent {
    WINLIB_OBJECT
public:
    explicit TXPManifest(TComponent* owner) : TComponent(owner) {}
};

class TBitBtn : public TButton {
    WINLIB_OBJECT
public:
    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;

    TBitBtnKind GetKind() const { return m_kind; }
    // A kind other than bkCustom gives the button its caption and modal result.
    void SetKind(TBitBtnKind value);
    TBitmap* GetGlyph() const { return m_glyph.get(); }
    void SetGlyph(TBitmap* value);
    void Click() override;

protected:
    void InitializeWidget(QWidget& widget) override;

private:
    void GlyphChanged();

    std::unique_ptr<TBitmap> m_glyph;
    TBitBtnKind m_kind = TBitBtnKind::bkCustom;
};

}  // namespace winlib
