// ControlsTest.cpp — grids, ranged controls, up-down, colour grid, calendar, page control and
// list views at work.
#include "PaletteSupport.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDate>
#include <QPointer>
#include <QProgressBar>
#include <QSlider>
#include <QTabBar>
#include <QTableView>
#include <QTreeWidget>

namespace palette_test {
namespace {

// Fixture that gives each test a fresh 400×300 form. The form owns every control made through
// Make, so those controls go with it when the test ends.
class Controls : public testing::Test {
protected:
    // The application must exist before any form or widget is created, so it is ensured first in
    // each test's set-up.
    void SetUp() override {
        test::EnsureApplication();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
    }
    // Creates a control owned by the form and parents it there, so it gets a widget inside the
    // form. Tests never delete these controls, except where one frees a control on purpose.
    template<class T>
    T* Make() {
        auto* c = new T(form.get());
        c->SetParent(form.get());
        return c;
    }

    // Owner and parent of the test's controls. It is rebuilt for every test, and destroying it
    // frees them all.
    std::unique_ptr<TForm> form;
};

// ---- Grids -------------------------------------------------------------------------------------------

TEST_F(Controls, GridCellsSurviveSmallerAndLargerCounts) {
    auto* grid = Make<TStringGrid>();
    grid->SetCells(1, 1, "kept");
    grid->SetCells(4, 2, "cut by columns");
    grid->SetCells(2, 4, "cut by rows");
    // Shrinking to three columns (indices 0..2) drops column 4, so "cut by columns" goes.
    // Shrinking to four rows (0..3) drops row 4, so "cut by rows" goes.
    grid->SetColCount(3);
    grid->SetRowCount(4);
    // Growing back to 6×6 brings back empty cells, not the dropped text.
    grid->SetColCount(6);
    grid->SetRowCount(6);
    EXPECT_EQ(grid->GetCells(1, 1), "kept");
    EXPECT_EQ(grid->GetCells(4, 2), "");
    EXPECT_EQ(grid->GetCells(2, 4), "");
    // Only (1,1) is still stored. Dropped cells are erased from storage, not just hidden.
    EXPECT_EQ(grid->StoredCellCount(), 1u);
    // Cells outside the grid are neither stored nor read.
    grid->SetCells(6, 0, "outside");
    // Column 6 is one past the last index of a six-column grid, and -1 is below zero. Both writes
    // are ignored.
    grid->SetCells(-1, 0, "outside");
    EXPECT_EQ(grid->StoredCellCount(), 1u);
    EXPECT_EQ(grid->GetCells(-1, 0), "");
    // The view shows the control's cells.
    form->Show();
    // The view is read after the form is shown. The model's index takes (row, column), here both
    // 1.
    QTableView* view = grid->View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->columnCount(), 6);
    EXPECT_EQ(view->model()->data(view->model()->index(1, 1)).toString(), QStringLiteral("kept"));
}

// Deleting a control defers the deletion of its widget. Meanwhile the view's model must answer as
// if empty rather than reach the freed grid.
TEST_F(Controls, AGridsViewOutlivingTheGridAsksItNothing) {
    // A freed control's widget is deleted later, and its view's timers may still ask the model.
    auto* grid = Make<TStringGrid>();
    grid->SetCells(1, 1, "gone");
    form->Show();
    // A QPointer turns null when its QTableView is destroyed. After the delete it is still not
    // null, which shows the view outlives the grid.
    QPointer<QTableView> view = grid->View();
    ASSERT_FALSE(view.isNull());
    delete grid;
    ASSERT_FALSE(view.isNull());
    // The model now reports no columns, no rows and an invalid value for a cell that held text.
    EXPECT_EQ(view->model()->columnCount(), 0);
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_FALSE(view->model()->data(view->model()->index(1, 1)).isValid());
}

// Only filled cells are stored, so a MaxGridCount by MaxGridCount grid with one corner cell holds
// a single entry.
TEST_F(Controls, LargestGridsStoreOnlyTheirFilledCells) {
    auto* grid = Make<TStringGrid>();
    grid->SetColCount(MaxGridCount);
    grid->SetRowCount(MaxGridCount);
    grid->SetCells(MaxGridCount - 1, MaxGridCount - 1, "corner");
    EXPECT_EQ(grid->GetCells(MaxGridCount - 1, MaxGridCount - 1), "corner");
    EXPECT_EQ(grid->StoredCellCount(), 1u);
    // A count one above MaxGridCount, or a negative count, throws EInvalidOperation. The column
    // count is left at MaxGridCount.
    EXPECT_THROW(grid->SetColCount(MaxGridCount + 1), EInvalidOperation);
    EXPECT_THROW(grid->SetRowCount(-1), EInvalidOperation);
    EXPECT_EQ(grid->GetColCount(), MaxGridCount);
}

TEST_F(Controls, ValueListRowsAreKeyValueLinesUnderATitleRow) {
    auto* list = Make<TValueListEditor>();
    list->GetStrings()->Add("Name=Kelvory");
    list->GetStrings()->Add("Empty=");
    list->GetStrings()->Add("NoSign");
    list->GetStrings()->Add("Formula=a=b");
    // Four lines give five rows: a title row at 0, then one row per line. There are two columns,
    // key and value.
    EXPECT_EQ(list->GetRowCount(), 5);
    EXPECT_EQ(list->GetColCount(), 2);
    struct TCase {
        int32_t col, row;
        const char* text;
    };
    // Each line splits at its first "=". A line with no "=" is all key with an empty value, and
    // "Formula=a=b" keeps "a=b" as its value.
    const TCase cells[] = {
        {0, 0, "Key"}, {1, 0, "Value"},  {0, 1, "Name"}, {1, 1, "Kelvory"}, {0, 2, "Empty"},
        {1, 2, ""},    {0, 3, "NoSign"}, {1, 3, ""},     {0, 4, "Formula"}, {1, 4, "a=b"}, // the first "=" splits
    };
    for (const TCase& c : cells) EXPECT_EQ(list->CellText(c.col, c.row), c.text) << c.col << "," << c.row;
    // Row r edits string r-1. Row 2, column 1 fills the value of "Empty=", and row 1, column 0
    // renames the key "Name".
    list->SetCellText(1, 2, "now set");
    list->SetCellText(0, 1, "Title");
    EXPECT_EQ(list->GetStrings()->Get(1), "Empty=now set");
    EXPECT_EQ(list->GetStrings()->Get(0), "Title=Kelvory");
    // "title" finds the line "Title=…" and rewrites the whole line, so the key takes the given
    // case. "New" matches no key and is appended.
    list->SetValue("title", "Changed"); // keys compare without regard to case
    list->SetValue("New", "1");
    EXPECT_EQ(list->GetStrings()->GetTextStr(), "title=Changed\nEmpty=now set\nNoSign\nFormula=a=b\nNew=1\n");
    // Row 0's key heading follows SetKeyTitle.
    list->SetKeyTitle("Setting");
    EXPECT_EQ(list->CellText(0, 0), "Setting");
}

// ---- Ranged controls ----------------------------------------------------------------------------------

TEST_F(Controls, PositionStaysInsideMinMax) {
    // One step: the property to set and the value it gets.
    struct TStep {
        const char* what;
        int32_t value;
    };
    // A label, the steps, and the min, max and position expected after all of them.
    struct TCase {
        const char* steps;
        std::vector<TStep> sequence;
        int32_t min, max, position;
    };
    // Each row runs its steps on a fresh control (defaults 0..100, or 0..10 for the track bar).
    const TCase cases[] = {
        {"position above max", {{"Position", 500}}, 0, 100, 100},
        {"position below min", {{"Position", -5}}, 0, 100, 0},
        {"min raised past position", {{"Position", 10}, {"Min", 40}}, 40, 100, 40},
        {"max lowered past position", {{"Position", 90}, {"Max", 30}}, 0, 30, 30},
        {"max below min moves min", {{"Min", 50}, {"Max", 20}}, 20, 20, 20},
        {"min above max moves max", {{"Min", 150}}, 150, 150, 150},
    };
    // Each case makes three new controls owned by the form. Earlier cases' controls stay until the
    // form goes.
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.steps);
        auto* bar = Make<TProgressBar>();
        auto* track = Make<TTrackBar>();
        // Raises the track bar's max from its 0..10 default to 100, so all three controls start
        // from the range the cases assume.
        track->SetMax(100);
        auto* updown = Make<TUpDown>();
        for (const TStep& step : row.sequence) {
            const std::string what = step.what;
            if (what == "Position") {
                bar->SetPosition(step.value);
                track->SetPosition(step.value);
                // The up-down takes int16_t; every value in the cases fits.
                updown->SetPosition(static_cast<int16_t>(step.value));
            }
            if (what == "Min") {
                bar->SetMin(step.value);
                track->SetMin(step.value);
                updown->SetMin(static_cast<int16_t>(step.value));
            }
            if (what == "Max") {
                bar->SetMax(step.value);
                track->SetMax(step.value);
                updown->SetMax(static_cast<int16_t>(step.value));
            }
        }
        // For "max below min moves min": Min 50 then Max 20 pulls min down to 20, and position 0
        // rises to 20. The up-down is checked for position and max, the track bar for position and
        // min.
        EXPECT_EQ(bar->GetMin(), row.min);
        EXPECT_EQ(bar->GetMax(), row.max);
        EXPECT_EQ(bar->GetPosition(), row.position);
        EXPECT_EQ(track->GetPosition(), row.position);
        EXPECT_EQ(track->GetMin(), row.min);
        EXPECT_EQ(updown->GetPosition(), row.position);
        EXPECT_EQ(updown->GetMax(), row.max);
    }
}

TEST_F(Controls, ProgressStepsStopAtMaxAndTrackBarFollowsItsSlider) {
    auto* bar = Make<TProgressBar>();
    bar->SetPosition(85);
    // From 85 one StepIt gives 95, so the step is 10. The next step would reach 105 and stops at
    // max 100. StepBy(-1000) stops at min 0.
    bar->StepIt();
    EXPECT_EQ(bar->GetPosition(), 95);
    bar->StepIt();
    EXPECT_EQ(bar->GetPosition(), 100);
    bar->StepBy(-1000);
    EXPECT_EQ(bar->GetPosition(), 0);

    auto* track = Make<TTrackBar>();
    int changes = 0;
    track->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
    form->Show();
    // The slider's change updates the position and fires OnChange once. Setting the same position
    // 7 again fires nothing, so the count stays 1.
    track->Slider()->setValue(7); // as the user drags
    EXPECT_EQ(track->GetPosition(), 7);
    track->SetPosition(7);
    EXPECT_EQ(changes, 1);
    track->SetFrequency(5);
    EXPECT_EQ(track->Slider()->tickInterval(), 5);
}

TEST_F(Controls, UpDownStepsWrapsAndShowsItsPositionInTheAssociate) {
    auto* edit = Make<TEdit>();
    auto* updown = Make<TUpDown>();
    updown->SetBounds(200, 0, 16, 24);
    // Range 0..3. The associate shows the position as soon as it is attached.
    updown->SetMax(3);
    updown->SetAssociate(edit);
    EXPECT_EQ(edit->GetText(), "0");
    struct TCase {
        bool wrap;
        TUDBtnType button;
        int16_t from;
        int16_t to;
    };
    // Without wrap, Next at 3 and Prev at 0 stay put. With wrap, Next from 3 gives 0 and Prev from
    // 0 gives 3. Away from the ends, a wrapped step moves by one.
    const TCase cases[] = {
        {false, TUDBtnType::btNext, 2, 3}, {false, TUDBtnType::btNext, 3, 3}, {true, TUDBtnType::btNext, 3, 0},
        {false, TUDBtnType::btPrev, 0, 0}, {true, TUDBtnType::btPrev, 0, 3},  {true, TUDBtnType::btPrev, 2, 1},
    };
    for (const TCase& row : cases) {
        updown->SetWrap(row.wrap);
        // Each case sets its start, so no case depends on where the last one ended.
        updown->SetPosition(row.from);
        updown->Step(row.button);
        EXPECT_EQ(updown->GetPosition(), row.to) << row.wrap << " " << row.from;
        EXPECT_EQ(edit->GetText(), std::to_string(row.to));
    }
    // Clicks on the upper and lower halves.
    form->Show();
    updown->SetWrap(false);
    updown->SetPosition(1);
    // The button is 16×24. y=3 is in the upper half and steps up, 1→2. y=21 is in the lower half,
    // and two clicks step down 2→1→0.
    test::Click(*updown->Widget(), QPoint(8, 3));
    EXPECT_EQ(updown->GetPosition(), 2);
    test::Click(*updown->Widget(), QPoint(8, 21));
    test::Click(*updown->Widget(), QPoint(8, 21));
    EXPECT_EQ(updown->GetPosition(), 0);
    // Thousands separators in the associate's text.
    updown->SetMax(30000);
    updown->SetPosition(12345);
    EXPECT_EQ(edit->GetText(), "12,345");
    updown->SetThousands(false);
    EXPECT_EQ(edit->GetText(), "12345");
    // A freed associate is let go.
    delete edit;
    EXPECT_EQ(updown->GetAssociate(), nullptr);
    updown->Step(TUDBtnType::btNext);
}

// ---- Colour grid -------------------------------------------------------------------------------------

TEST_F(Controls, ColorGridClicksChooseForegroundAndBackground) {
    auto* grid = Make<TColorGrid>();
    grid->SetBounds(0, 0, 48, 48);
    int changes = 0;
    grid->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
    form->Show();
    struct TCase {
        QPoint at;
        Qt::MouseButton button;
        int32_t foreground, background;
        int changes;
    };
    // A left click sets the foreground and a right click the background. The first row shows the
    // background starts at 15. The expected indices fit four 12-pixel cells per row, numbered row
    // by row: (13,1) is column 1 of row 0, so index 1, and (1,25) is column 0 of row 2, so index
    // 8. Clicking the chosen cell again does not fire OnChange.
    const TCase cases[] = {
        {{13, 1}, Qt::LeftButton, 1, 15, 1}, // second cell of the first row
        {{13, 1}, Qt::LeftButton, 1, 15, 1}, // the same cell again: no change
        {{1, 25}, Qt::RightButton, 1, 8, 2}, // first cell of the third row
        {{47, 47}, Qt::LeftButton, 15, 8, 3}, // the last cell
    };
    for (const TCase& row : cases) {
        test::Click(*grid->Widget(), row.at, row.button);
        EXPECT_EQ(grid->GetForegroundIndex(), row.foreground);
        EXPECT_EQ(grid->GetBackgroundIndex(), row.background);
        EXPECT_EQ(changes, row.changes);
    }
    // Index 15 reads as clWhite and index 8 as clSilver.
    EXPECT_EQ(grid->GetForegroundColor(), clWhite);
    EXPECT_EQ(grid->GetBackgroundColor(), clSilver);
    // With the background disabled, a right click leaves the background at 8.
    grid->SetBackgroundEnabled(false);
    test::Click(*grid->Widget(), QPoint(1, 1), Qt::RightButton);
    EXPECT_EQ(grid->GetBackgroundIndex(), 8);
}

// ---- Calendar, pages, views ------------------------------------------------------------------------------

TEST_F(Controls, CalendarShowsTheDatePartAndKeepsTheTime) {
    auto* calendar = Make<TMonthCalendar>();
    // The whole part counts days and the fraction is the time of day.
    calendar->SetDate(37973.9480806829); // 18 December 2003, 22:45
    form->Show();
    EXPECT_EQ(calendar->Calendar()->selectedDate(), QDate(2003, 12, 18));
    calendar->Calendar()->setSelectedDate(QDate(2003, 12, 20));
    // Picking 20 December adds 2 to the whole part and keeps the fraction .9480806829.
    EXPECT_DOUBLE_EQ(calendar->GetDate(), 37975.9480806829);
    // Too large for any QDate. GetDate still returns exactly the value given.
    calendar->SetDate(1e300); // out of any calendar: shown as day 0, kept as given
    EXPECT_EQ(calendar->GetDate(), 1e300);
}

TEST_F(Controls, PageControlShowsOnePageUnderItsTabs) {
    auto* pages = Make<TPageControl>();
    pages->SetBounds(0, 0, 300, 200);
    // The sheets are owned by the form but join the page control through SetPageControl. The first
    // one joined is the active page once shown.
    auto* one = new TTabSheet(form.get());
    one->SetPageControl(pages);
    one->SetCaption("One");
    auto* two = new TTabSheet(form.get());
    two->SetPageControl(pages);
    two->SetCaption("Two");
    auto* button = new TButton(form.get());
    button->SetParent(two); // a control dropped on a page has the page as parent
    form->Show();
    EXPECT_EQ(pages->GetActivePage(), one);
    ASSERT_EQ(pages->TabBar()->count(), 2);
    EXPECT_EQ(pages->TabBar()->tabText(1), QStringLiteral("Two"));
    int changes = 0;
    pages->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
    // Only the active sheet is visible, and it fills the control's display rect.
    pages->TabBar()->setCurrentIndex(1); // as a click on the tab does
    EXPECT_EQ(pages->GetActivePage(), two);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(two->GetVisible());
    EXPECT_FALSE(one->GetVisible());
    EXPECT_EQ(button->Widget()->parentWidget(), two->ClientWidget());
    EXPECT_EQ(two->BoundsRect(), pages->DisplayRect());
    // Deleting the active sheet leaves one page, one tab, and the remaining sheet active.
    delete two; // the next page takes over
    EXPECT_EQ(pages->GetActivePage(), one);
    EXPECT_EQ(pages->GetPageCount(), 1);
    EXPECT_EQ(pages->TabBar()->count(), 1);
    // A sheet that is not one of this control's pages cannot be made active.
    TTabSheet stranger(nullptr);
    EXPECT_THROW(pages->SetActivePage(&stranger), EInvalidOperation);
}

TEST_F(Controls, ListViewReportShowsColumnsAndItems) {
    auto* view = Make<TListView>();
    view->GetColumns()->Add()->SetCaption("Name");
    view->GetColumns()->Add()->SetCaption("Size");
    form->Show();
    // The caption fills column 0 and each extra text a later column, so "12" is item 0, column 1.
    view->AddItem("a.kvl", {"12"});
    EXPECT_TRUE(view->View()->isHeaderHidden()); // icon style: no headers
    view->SetViewStyle(TViewStyle::vsReport);
    EXPECT_FALSE(view->View()->isHeaderHidden());
    EXPECT_EQ(view->View()->headerItem()->text(1), QStringLiteral("Size"));
    EXPECT_EQ(view->GetItemText(0, 1), "12");
    // An item index past the last item reads as an empty string.
    EXPECT_EQ(view->GetItemText(5, 0), "");

    // A null parent adds a top-level node. GetNodeCount counts nested nodes too, so the count is
    // 3.
    auto* tree = Make<TTreeView>();
    QTreeWidgetItem* top = tree->AddNode(nullptr, "top");
    tree->AddNode(top, "child");
    tree->AddNode(nullptr, "other");
    EXPECT_EQ(tree->GetNodeCount(), 3);
    tree->SetIndent(30);
    EXPECT_EQ(tree->View()->indentation(), 30);
}

} // namespace
} // namespace palette_test
