// Lists.h — list boxes and combo boxes over QListWidget and QComboBox, with owner-drawn items.
// Items live in the Qt widget once it exists; an owner-draw style hands the drawing and measuring
// of each item to the OnDrawItem and OnMeasureItem handlers.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Strings.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QListWidget;
class QComboBox;

namespace kelvory::winlib {

namespace detail {
class TOwnerDrawItems;
}

WINLIB_ENUM_CLASS(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)

WINLIB_ENUM_CLASS(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable)

// Owner-draw state bits.
inline constexpr uint8_t odSelected = 1;
inline constexpr uint8_t odGrayed = 2;
inline constexpr uint8_t odChecked = 4;
inline constexpr uint8_t odFocused = 8;

using TDrawItemEvent = TEvent<void(TWinControl* control, int32_t index, TRect rect, uint8_t state)>;

using TMeasureItemEvent = TEvent<void(TWinControl* control, int32_t index, int32_t& height)>;

// A control whose list items its handlers may draw (owner-draw list boxes and combo boxes).
class TOwnerDrawList {
public:
    // Whether the control's style has its items drawn by the control rather than by Qt.
    virtual bool OwnerDraws() const = 0;
    // Draws item [index] into [rect] of the item view's viewport: OnDrawItem, or the item's text.
    virtual void DrawItem(QPainter& painter, const QRect& rect, int32_t index, uint8_t state) = 0;
    // The height of item [index]: ItemHeight, or what OnMeasureItem says for a variable style.
    virtual int32_t MeasureItem(int32_t index) = 0;

protected:
    ~TOwnerDrawList() = default;
};

class TCustomListBox : public TWinControl, public TOwnerDrawList {
    WINLIB_OBJECT
public:
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;
    bool HasSetCaptionStyle() const override { return false; }

    TStrings* GetItems() const;
    void SetItems(TStrings* value);
    int32_t GetItemIndex() const;
    void SetItemIndex(int32_t value);
    bool GetMultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool value);
    bool GetExtendedSelect() const { return m_extendedSelect; }
    void SetExtendedSelect(bool value);
    bool GetSorted() const { return m_sorted; }
    void SetSorted(bool value);
    TListBoxStyle GetStyle() const { return m_style; }
    void SetStyle(TListBoxStyle value);
    int32_t GetColumns() const { return m_columns; }
    void SetColumns(int32_t value) { m_columns = value; }
    bool GetIntegralHeight() const { return m_integralHeight; }
    void SetIntegralHeight(bool value) { m_integralHeight = value; }
    int32_t GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int32_t value);
    int32_t GetTabWidth() const { return m_tabWidth; }
    void SetTabWidth(int32_t value) { m_tabWidth = value; }
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int32_t GetSelCount() const;
    // An index outside the items raises EListError.
    bool GetSelected(int32_t index) const;
    void SetSelected(int32_t index, bool value);
    int32_t GetTopIndex() const;
    void SetTopIndex(int32_t value);
    void Clear();
    TRect ItemRect(int32_t index) const;
    int32_t ItemAtPos(QPoint point, bool existing) const;
    QListWidget* ListWidget() const;
    // The canvas that owner-draw handlers draw items on (rectangles in the list's area).
    TCanvas* GetCanvas();
    bool OwnerDraws() const override { return m_style != TListBoxStyle::lbStandard; }
    void DrawItem(QPainter& painter, const QRect& rect, int32_t index, uint8_t state) override;
    int32_t MeasureItem(int32_t index) override;

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void ColorChanged() override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    class TListBoxStrings;
    std::unique_ptr<TListBoxStrings> m_items;
    std::unique_ptr<detail::TOwnerDrawItems> m_ownerDraw;
    bool m_multiSelect = false;
    bool m_extendedSelect = true;
    bool m_sorted = false;
    TListBoxStyle m_style = TListBoxStyle::lbStandard;
    int32_t m_columns = 0;
    bool m_integralHeight = false;
    int32_t m_itemHeight = 13;
    int32_t m_tabWidth = 0;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
    bool m_selecting = false;
};

class TListBox : public TCustomListBox {
    WINLIB_OBJECT
public:
    explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
};

class TCustomComboBox : public TWinControl, public TOwnerDrawList {
    WINLIB_OBJECT
public:
    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;

    std::string GetText() const override;
    void SetText(const std::string& value) override;
    TStrings* GetItems() const;
    void SetItems(TStrings* value);
    int32_t GetItemIndex() const;
    void SetItemIndex(int32_t value);
    TComboBoxStyle GetStyle() const { return m_style; }
    void SetStyle(TComboBoxStyle value);
    int32_t GetDropDownCount() const { return m_dropDownCount; }
    void SetDropDownCount(int32_t value);
    int32_t GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int32_t value);
    bool GetSorted() const { return m_sorted; }
    void SetSorted(bool value);
    int32_t GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int32_t value) { m_itemHeight = value; }
    bool GetDroppedDown() const;
    void SetDroppedDown(bool value);
    int32_t GetSelStart() const;
    void SetSelStart(int32_t value);
    int32_t GetSelLength() const;
    void SetSelLength(int32_t value);
    std::string GetSelText() const;
    void SetSelText(const std::string& value);
    void Clear();
    void SelectAll();
    QComboBox* ComboBox() const;
    // csDropDown and csSimple have an edit; the other styles only pick from the list.
    bool IsEditableStyle() const {
        return m_style == TComboBoxStyle::csDropDown || m_style == TComboBoxStyle::csSimple;
    }
    // The canvas owner-draw handlers draw on (rectangles in the drop-down list's area).
    TCanvas* GetCanvas();
    bool OwnerDraws() const override {
        return m_style == TComboBoxStyle::csOwnerDrawFixed || m_style == TComboBoxStyle::csOwnerDrawVariable;
    }
    void DrawItem(QPainter& painter, const QRect& rect, int32_t index, uint8_t state) override;
    int32_t MeasureItem(int32_t index) override;

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void ColorChanged() override;
    bool ClicksOnMouseUp() const override { return false; }
    // An owner-draw combo box draws its closed face (the chosen item) through DrawItem too.
    void PaintWindow(QPainter& painter) override;

private:
    class TComboStrings;
    std::unique_ptr<TComboStrings> m_items;
    std::unique_ptr<detail::TOwnerDrawItems> m_ownerDraw;
    TComboBoxStyle m_style = TComboBoxStyle::csDropDown;
    int32_t m_dropDownCount = 8;
    int32_t m_maxLength = 0;
    bool m_sorted = false;
    int32_t m_itemHeight = 13;
    bool m_settingText = false;
    void UseOwnerDrawDelegate();
};

class TComboBox : public TCustomComboBox {
    WINLIB_OBJECT
public:
    explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
};

} // namespace kelvory::winlib
