// ComCtrls.h — the common controls: page control and its tab sheets, rich edit (plain text),
// track bar, progress bar, up-down buttons, month calendar, list view and tree view.
// Position-like values (track bar, progress bar, up-down) always stay inside Min..Max, whatever
// order a form file or a script sets the three in. Items of list and tree views are run-time
// data: they are never streamed.
#pragma once

#include "winlib/Collection.h"
#include "winlib/Controls.h"
#include "winlib/StdCtrls.h"

#include <memory>
#include <string>
#include <vector>

class QTabBar;
class QSlider;
class QProgressBar;
class QCalendarWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace winlib {

enum class TTabPosition : uint8_t { tpTop, tpBottom };
enum class TTrackBarOrientation : uint8_t { trHorizontal, trVertical };
enum class TTickMark : uint8_t { tmBottomRight, tmTopLeft, tmBoth };
enum class TTickStyle : uint8_t { tsNone, tsAuto, tsManual };
enum class TProgressBarOrientation : uint8_t { pbHorizontal, pbVertical };
enum class TUDOrientation : uint8_t { udHorizontal, udVertical };
enum class TUDAlignButton : uint8_t { udLeft, udRight };
enum class TUDBtnType : uint8_t { btNext, btPrev };
enum class TViewStyle : uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };

const TTypeInfo& TabPositionType();
const TTypeInfo& TrackBarOrientationType();
const TTypeInfo& TickMarkType();
const TTypeInfo& TickStyleType();
const TTypeInfo& ProgressBarOrientationType();
const TTypeInfo& UDOrientationType();
const TTypeInfo& UDAlignButtonType();
const TTypeInfo& ViewStyleType();

// ---- Page control -------------------------------------------------------------------------------

class TPageControl;

// One page of a page control. Its parent is the page control; the page control places it under
// the tabs and shows only the active page.
class TTabSheet : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;

    TPageControl* GetPageControl() const { return m_pageControl; }
    void SetPageControl(TPageControl* value);
    int32_t GetPageIndex() const;
    bool GetTabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool value);
    void SetParent(TWinControl* parent) override;
    bool AcceptsControls() const override { return true; }

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void TextChanged() override;

private:
    friend class TPageControl;
    TPageControl* m_pageControl = nullptr;   // observes: the parent
    bool m_tabVisible = true;
};

class TPageControl : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;

    int32_t GetPageCount() const { return static_cast<int32_t>(m_pages.size()); }
    TTabSheet* GetPage(int32_t index) const;
    TTabSheet* GetActivePage() const { return m_activePage; }
    // Shows [page]; a page of another control is refused with EInvalidOperation.
    void SetActivePage(TTabSheet* page);
    int32_t GetActivePageIndex() const;
    void SetActivePageIndex(int32_t index);
    bool GetMultiLine() const { return m_multiLine; }
    void SetMultiLine(bool value) { m_multiLine = value; }
    bool GetHotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool value) { m_hotTrack = value; }
    int16_t GetTabHeight() const { return m_tabHeight; }
    void SetTabHeight(int16_t value);
    int16_t GetTabWidth() const { return m_tabWidth; }
    void SetTabWidth(int16_t value) { m_tabWidth = std::max<int16_t>(value, 0); }
    TTabPosition GetTabPosition() const { return m_tabPosition; }
    void SetTabPosition(TTabPosition value);
    // The area under the tabs where pages sit, in client coordinates.
    QRect DisplayRect() const;
    // Pages are children whatever their owner, so a file holds every page.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    void SetChildOrder(TComponent* child, int order) override;
    QTabBar* TabBar() const;

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void BoundsChanged() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void UpdateTabs();
    void PlacePages();
    int32_t TabAreaHeight() const;

    std::vector<TTabSheet*> m_pages;       // observes: children, freed with the control
    TTabSheet* m_activePage = nullptr;     // observes
    bool m_multiLine = false;
    bool m_hotTrack = false;
    int16_t m_tabHeight = 0;
    int16_t m_tabWidth = 0;
    TTabPosition m_tabPosition = TTabPosition::tpTop;
    bool m_updatingTabs = false;
};

// ---- Rich edit -------------------------------------------------------------------------------------

// A memo under the rich edit's name: it holds plain text only, and its Lines stream as a string
// list. There is no rich-text reader or writer.
class TRichEdit : public TCustomMemo {
    WINLIB_OBJECT
public:
    explicit TRichEdit(TComponent* owner);

    bool GetPlainText() const { return m_plainText; }
    void SetPlainText(bool value) { m_plainText = value; }
    bool GetHideScrollBars() const { return m_hideScrollBars; }
    void SetHideScrollBars(bool value) { m_hideScrollBars = value; }

private:
    bool m_plainText = false;
    bool m_hideScrollBars = true;
};

// ---- Ranged controls ---------------------------------------------------------------------------------

// Min, Max and Position kept so that Min <= Position <= Max: a Min above Max moves Max up, a
// Max below Min moves Min down, and Position is clamped into the range.
struct TRange {
    int32_t Min = 0;
    int32_t Max = 100;
    int32_t Position = 0;
    void SetMin(int32_t value);
    void SetMax(int32_t value);
    void SetPosition(int32_t value);
};

class TTrackBar : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TTrackBar(TComponent* owner);

    int32_t GetMin() const { return m_range.Min; }
    void SetMin(int32_t value);
    int32_t GetMax() const { return m_range.Max; }
    void SetMax(int32_t value);
    int32_t GetPosition() const { return m_range.Position; }
    void SetPosition(int32_t value);
    int32_t GetFrequency() const { return m_frequency; }
    void SetFrequency(int32_t value);
    int32_t GetLineSize() const { return m_lineSize; }
    void SetLineSize(int32_t value);
    int32_t GetPageSize() const { return m_pageSize; }
    void SetPageSize(int32_t value);
    int32_t GetSelStart() const { return m_selStart; }
    void SetSelStart(int32_t value) { m_selStart = value; }
    int32_t GetSelEnd() const { return m_selEnd; }
    void SetSelEnd(int32_t value) { m_selEnd = value; }
    TTrackBarOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TTrackBarOrientation value);
    TTickMark GetTickMarks() const { return m_tickMarks; }
    void SetTickMarks(TTickMark value);
    TTickStyle GetTickStyle() const { return m_tickStyle; }
    void SetTickStyle(TTickStyle value);
    QSlider* Slider() const;

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    void SyncSlider();
    void PositionChanged(int32_t old);

    TRange m_range{0, 10, 0};
    int32_t m_frequency = 1;
    int32_t m_lineSize = 1;
    int32_t m_pageSize = 2;
    int32_t m_selStart = 0;
    int32_t m_selEnd = 0;
    TTrackBarOrientation m_orientation = TTrackBarOrientation::trHorizontal;
    TTickMark m_tickMarks = TTickMark::tmBottomRight;
    TTickStyle m_tickStyle = TTickStyle::tsAuto;
    bool m_syncing = false;
};

class TProgressBar : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TProgressBar(TComponent* owner);

    int32_t GetMin() const { return m_range.Min; }
    void SetMin(int32_t value);
    int32_t GetMax() const { return m_range.Max; }
    void SetMax(int32_t value);
    int32_t GetPosition() const { return m_range.Position; }
    void SetPosition(int32_t value);
    int32_t GetStep() const { return m_step; }
    void SetStep(int32_t value) { m_step = value; }
    bool GetSmooth() const { return m_smooth; }
    void SetSmooth(bool value) { m_smooth = value; }
    TProgressBarOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TProgressBarOrientation value);
    // Advances Position by Step (or [delta]), staying inside the range.
    void StepIt() { StepBy(m_step); }
    void StepBy(int32_t delta);
    QProgressBar* Bar() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;

private:
    void SyncBar();

    TRange m_range{0, 100, 0};
    int32_t m_step = 10;
    bool m_smooth = false;
    TProgressBarOrientation m_orientation = TProgressBarOrientation::pbHorizontal;
};

// A pair of arrow buttons that step Position by Increment; with Wrap a step past one end goes
// to the other. The Associate control's text shows the position.
class TUpDown : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit TUpDown(TComponent* owner);

    int16_t GetMin() const { return static_cast<int16_t>(m_range.Min); }
    void SetMin(int16_t value);
    int16_t GetMax() const { return static_cast<int16_t>(m_range.Max); }
    void SetMax(int16_t value);
    int16_t GetPosition() const { return static_cast<int16_t>(m_range.Position); }
    void SetPosition(int16_t value);
    int32_t GetIncrement() const { return m_increment; }
    void SetIncrement(int32_t value) { m_increment = value; }
    bool GetWrap() const { return m_wrap; }
    void SetWrap(bool value) { m_wrap = value; }
    bool GetArrowKeys() const { return m_arrowKeys; }
    void SetArrowKeys(bool value) { m_arrowKeys = value; }
    bool GetThousands() const { return m_thousands; }
    void SetThousands(bool value);
    TUDOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TUDOrientation value);
    TUDAlignButton GetAlignButton() const { return m_alignButton; }
    void SetAlignButton(TUDAlignButton value);
    TWinControl* GetAssociate() const { return m_associate; }
    void SetAssociate(TWinControl* value);
    // One step as a click on the button [button] does; OnClick follows.
    void Step(TUDBtnType button);
    // The text the associate shows for the position.
    std::string PositionText() const;
    void PaintControl(QPainter& painter) override;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool KeyDown(uint16_t& key, TShiftState shift) override;
    bool ClicksOnMouseUp() const override { return false; }
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ShowInAssociate();

    TRange m_range{0, 100, 0};
    int32_t m_increment = 1;
    bool m_wrap = false;
    bool m_arrowKeys = true;
    bool m_thousands = true;
    TUDOrientation m_orientation = TUDOrientation::udVertical;
    TUDAlignButton m_alignButton = TUDAlignButton::udRight;
    TWinControl* m_associate = nullptr;   // observes; cleared by Notification
};

// ---- Month calendar ------------------------------------------------------------------------------

class TMonthCalendar : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TMonthCalendar(TComponent* owner);

    // Days since 30 December 1899; the fraction is the time of day, kept but not shown.
    double GetDate() const { return m_date; }
    void SetDate(double value);
    bool GetShowToday() const { return m_showToday; }
    void SetShowToday(bool value) { m_showToday = value; }
    bool GetWeekNumbers() const { return m_weekNumbers; }
    void SetWeekNumbers(bool value);
    QCalendarWidget* Calendar() const;

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    double m_date = 0;
    bool m_showToday = true;
    bool m_weekNumbers = false;
    bool m_syncing = false;
};

// ---- List view and tree view --------------------------------------------------------------------

class TListColumn : public TCollectionItem {
    WINLIB_OBJECT
public:
    TListColumn() = default;
    explicit TListColumn(TCollection* collection) : TCollectionItem(collection) {}

    const std::string& GetCaption() const { return m_caption; }
    void SetCaption(const std::string& value);
    int32_t GetWidth() const { return m_width; }
    void SetWidth(int32_t value);
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value) { m_autoSize = value; }
    std::string GetDisplayName() const override;
    void Assign(const TPersistent* source) override;

private:
    std::string m_caption;
    int32_t m_width = 50;
    TAlignment m_alignment = TAlignment::taLeftJustify;
    bool m_autoSize = false;
};

class TListView;

class TListColumns : public TOwnedCollection {
    WINLIB_OBJECT
public:
    TListColumns() = default;
    explicit TListColumns(TListView* owner);
    TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
    TListColumn* GetItem(int index) const { return static_cast<TListColumn*>(TCollection::GetItem(index)); }

protected:
    void Update(TCollectionItem* item) override;

private:
    TListView* m_view = nullptr;   // observes: the owner
};

// Items are rows of texts: the caption, then the sub-items shown in the report's columns.
class TListView : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TListView(TComponent* owner);
    ~TListView() override;

    TListColumns* GetColumns() const { return m_columns.get(); }
    void SetColumns(TListColumns* value) { m_columns->Assign(value); }
    TViewStyle GetViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TViewStyle value);
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool value) { m_hideSelection = value; }
    bool GetMultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool value);
    bool GetRowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool value) { m_rowSelect = value; }
    bool GetGridLines() const { return m_gridLines; }
    void SetGridLines(bool value) { m_gridLines = value; }
    bool GetShowColumnHeaders() const { return m_showColumnHeaders; }
    void SetShowColumnHeaders(bool value);

    // ---- Items (run-time data).
    int32_t AddItem(const std::string& caption, const std::vector<std::string>& subItems = {});
    int32_t GetItemCount() const;
    // The caption (column 0) or sub-item text of row [index]; empty outside the items.
    std::string GetItemText(int32_t index, int32_t column = 0) const;
    void ClearItems();
    QTreeWidget* View() const;
    // Column headers follow the Columns collection.
    void ColumnsChanged();

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    void ApplyStyle();

    std::unique_ptr<TListColumns> m_columns;
    TViewStyle m_viewStyle = TViewStyle::vsIcon;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
    bool m_readOnly = false;
    bool m_hideSelection = true;
    bool m_multiSelect = false;
    bool m_rowSelect = false;
    bool m_gridLines = false;
    bool m_showColumnHeaders = true;
};

class TTreeView : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TTreeView(TComponent* owner);

    int32_t GetIndent() const { return m_indent; }
    void SetIndent(int32_t value);
    bool GetShowButtons() const { return m_showButtons; }
    void SetShowButtons(bool value);
    bool GetShowLines() const { return m_showLines; }
    void SetShowLines(bool value) { m_showLines = value; }
    bool GetShowRoot() const { return m_showRoot; }
    void SetShowRoot(bool value);
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool value) { m_hideSelection = value; }
    bool GetAutoExpand() const { return m_autoExpand; }
    void SetAutoExpand(bool value);
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);

    // ---- Nodes (run-time data), named by their path of indexes from the top.
    // Adds a node under [parent] (null: at the top) and gives it.
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const std::string& text);
    int32_t GetNodeCount() const;   // every node, at any depth
    void ClearNodes();
    QTreeWidget* View() const;

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    int32_t m_indent = 19;
    bool m_showButtons = true;
    bool m_showLines = true;
    bool m_showRoot = true;
    bool m_readOnly = false;
    bool m_hideSelection = true;
    bool m_autoExpand = false;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
};

}  // namespace winlib
