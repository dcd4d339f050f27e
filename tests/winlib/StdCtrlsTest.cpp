// StdCtrlsTest.cpp — the standard and extended controls: their widgets, events and published rows.
#include "WidgetTestSupport.h"

#include "winlib/Dialogs.h"
#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/Keys.h"
#include "winlib/Menus.h"
#include "winlib/Property.h"
#include "winlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTextBlock>
#include <QTimer>

#include <limits>
#include <span>
#include <variant>

namespace kelvory::winlib {
namespace {

// Each test gets a fresh 408 by 332 form from SetUp, and TearDown deletes it. Controls built
// through Make have the form as both owner and parent, so a test keeps only raw pointers to them.
class StdCtrlsFixture : public testing::Test {
protected:
    // The application object is ensured before the form is built, because Qt allows no widget to
    // exist without one.
    void SetUp() override {
        test::EnsureApplication();
        // The form has no owner, so TearDown's delete is what ends it.
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 408, 332);
    }
    void TearDown() override { delete form; }

    // Owner and parent are set separately here: the constructor takes the form as owner, and
    // SetParent places the control on it. Only left and top are set, so width and height stay at
    // whatever the control starts with.
    template<class T>
    T* Make(int left, int top) {
        auto* c = new T(form);
        c->SetParent(form);
        c->SetLeft(left);
        c->SetTop(top);
        return c;
    }

    // Holds the form built by SetUp; it stays null until SetUp runs.
    TForm* form = nullptr;
};

// Program edits and user typing should both reach OnChange. Setting the same text again should
// not.
TEST_F(StdCtrlsFixture, EditTextIsTheWidgetsAndChangesFireOnChange) {
    auto* edit = Make<TEdit>(0, 0);
    int changes = 0;
    edit->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
    edit->SetText("abc");
    EXPECT_EQ(static_cast<QLineEdit*>(edit->Widget())->text(), "abc");
    EXPECT_EQ(changes, 1);
    // The count staying at 1 shows the text is compared before the event fires.
    edit->SetText("abc"); // no change, no event
    EXPECT_EQ(changes, 1);
    // The key goes to the Qt line edit, not through SetText, so the second change proves that
    // typing is forwarded as well.
    test::SendKey(*edit->Widget(), Qt::Key_D, Qt::NoModifier, "d");
    EXPECT_EQ(edit->GetText(), "abcd");
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(edit->GetModified());
    // Switching CharCase converts the text already there, so "abcd" turns into "ABCD" at once.
    edit->SetCharCase(TEditCharCase::ecUpperCase);
    EXPECT_EQ(edit->GetText(), "ABCD");
    // Start 1 with length 2 over "ABCD" covers the second and third characters.
    edit->SetSelStart(1);
    edit->SetSelLength(2);
    EXPECT_EQ(edit->GetSelText(), "BC");
    // The two selected characters are replaced by one, so the four-character text becomes three.
    edit->SetSelText("x");
    EXPECT_EQ(edit->GetText(), "AXD"); // upper-cased as it came in
}

// Selection positions are counted in UTF-8 bytes, not in characters.
TEST_F(StdCtrlsFixture, EditSelectionCountsBytesOfUtf8) {
    auto* edit = Make<TEdit>(0, 0);
    edit->SetText("\xC3\xA9t\xC3\xA9"); // "été": 5 bytes, 3 characters
    // Start 2 skips exactly the first two-byte character. Length 3 then covers the one-byte "t"
    // plus the next two-byte character.
    edit->SetSelStart(2);
    edit->SetSelLength(3);
    EXPECT_EQ(edit->GetSelStart(), 2);
    EXPECT_EQ(edit->GetSelText(), "t\xC3\xA9");
}

// A script may give a selection any length: past the end it stops at the end of the text, and a
// negative one selects nothing.
template<class C>
void ExpectSelectionsStayInTheText(C& control) {
    // This helper works for any control with SetText, SetSelStart, SetSelLength, GetSelText and
    // GetSelLength. The three callers pass an edit, a memo and a combo box.
    control.SetText("abc");
    control.SetSelStart(1);
    // From position 1 in "abc" only two bytes remain, so the largest int32 length must come back
    // as 2.
    control.SetSelLength(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(control.GetSelText(), "bc");
    EXPECT_EQ(control.GetSelLength(), 2);
    // The start is set again so that the negative length is tried from the same position as the
    // huge one.
    control.SetSelStart(1);
    // The most negative value a signed 32-bit argument can carry is used, so the whole range of
    // int32 lengths is covered.
    control.SetSelLength(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(control.GetSelLength(), 0);
}

// The same bounds check runs on three kinds of control. SCOPED_TRACE adds the kind to any failure
// message so it shows which one broke.
TEST_F(StdCtrlsFixture, SelectionLengthsBeyondTheTextStopAtItsEnd) {
    {
        SCOPED_TRACE("edit");
        ExpectSelectionsStayInTheText(*Make<TEdit>(0, 0));
    }
    {
        SCOPED_TRACE("memo");
        ExpectSelectionsStayInTheText(*Make<TMemo>(0, 30));
    }
    {
        SCOPED_TRACE("combo box");
        ExpectSelectionsStayInTheText(*Make<TComboBox>(0, 120));
    }
}

// The memo's Lines list should read and write the Qt document directly, with no separate copy
// kept.
TEST_F(StdCtrlsFixture, MemoLinesAreTheDocument) {
    auto* memo = Make<TMemo>(0, 30);
    TStrings* lines = memo->GetLines();
    EXPECT_EQ(lines->GetCount(), 0);
    lines->Add("first");
    lines->Add("second");
    EXPECT_EQ(lines->GetCount(), 2);
    EXPECT_EQ(lines->GetString(1), "second");
    // Each line ends with its own newline, so two lines give "first\nsecond\n" with a trailing
    // break.
    EXPECT_EQ(static_cast<QPlainTextEdit*>(memo->Widget())->toPlainText(), "first\nsecond\n");
    // After Insert(0) the list reads zero, first, second. Delete(1) then removes "first", which
    // leaves the two lines checked next.
    lines->Insert(0, "zero");
    lines->Delete(1);
    EXPECT_EQ(lines->GetString(0), "zero");
    EXPECT_EQ(lines->GetString(1), "second");
    // Put replaces a line in place, so the count stays at 2.
    lines->Put(1, "2nd");
    EXPECT_EQ(lines->GetCount(), 2);
    EXPECT_EQ(lines->GetString(1), "2nd");
    // With only two lines, index 5 for Delete and -1 for Insert are both out of range, and each
    // must throw instead of being clamped.
    EXPECT_THROW(lines->Delete(5), std::exception);
    EXPECT_THROW(lines->Insert(-1, "x"), std::exception);
    // Setting the memo's whole text splits "a\nb" into two lines, seen through the same Lines
    // object.
    memo->SetText("a\nb");
    EXPECT_EQ(lines->GetCount(), 2);
    // Clearing the lines leaves the memo's text empty.
    lines->Clear();
    EXPECT_EQ(memo->GetText(), "");
}

// Lines given as one text to a memo whose widget is held back (on a store of controls) make the
// same document as on a memo with its widget, and read back the same once its widget is made.
TEST_F(StdCtrlsFixture, MemoLinesGivenWhileTheWidgetIsHeldBackMakeTheSameDocument) {
    // A panel with on-demand child widgets holds back its children's widgets until something asks
    // for one.
    auto* store = Make<TPanel>(0, 0);
    store->SetChildWidgetsOnDemand(true);
    // Each case pairs an input text with the document the memo must hold and the lines it must
    // read back.
    const struct {
        const char* text;
        const char* document;
        std::vector<std::string> lines;
    } cases[] = {
        {"", "", {}},
        {"one", "one\n", {"one"}},
        {"Dpst_TM\nemo", "Dpst_TM\nemo\n", {"Dpst_TM", "emo"}},
        {"a\r\n\r\nb\r", "a\n\nb\n", {"a", "", "b"}},
        {"x\n", "x\n", {"x"}},
    };
    // Each case makes a new pair of memos, so no case sees text left by an earlier one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto* shown = Make<TMemo>(0, 0);
        auto* held = new TMemo(form);
        held->SetParent(store);
        // Worked case: "a\r\n\r\nb\r" treats CR LF and a lone CR as line breaks, giving the lines
        // a, empty and b, and the document "a\n\nb\n". "x\n" gives one line and no empty extra
        // line, and "" gives no lines.
        shown->GetLines()->SetTextStr(c.text);
        held->GetLines()->SetTextStr(c.text);
        EXPECT_EQ(held->WidgetIfAllocated(), nullptr);
        EXPECT_EQ(shown->GetText(), c.document);
        EXPECT_EQ(held->GetText(), c.document);
        // HandleNeeded forces the held-back widget to be made. It must show the document that was
        // stored while no widget existed.
        held->HandleNeeded();
        // fromLatin1 is enough here because every case text is plain ASCII.
        EXPECT_EQ(static_cast<QPlainTextEdit*>(held->Widget())->toPlainText(), QString::fromLatin1(c.document));
        std::vector<std::string> lines;
        // The lines are read back one by one after the widget exists, so both the document and the
        // list view of it are compared.
        for (int32_t i = 0; i < held->GetLines()->GetCount(); ++i) lines.push_back(held->GetLines()->GetString(i));
        EXPECT_EQ(lines, c.lines);
    }
}

// A memo used as an output log: every added or inserted line leaves the caret behind it and is
// scrolled into view, the last line of a long log included.
TEST_F(StdCtrlsFixture, MemoLinesPutInThroughTheListAreScrolledIntoView) {
    // A height of 60 is far too short for 50 lines, so the memo must scroll.
    auto* memo = Make<TMemo>(0, 0);
    memo->SetHeight(60);
    // The form is shown so the viewport has real geometry for the visibility checks.
    form->Show();
    auto* edit = static_cast<QPlainTextEdit*>(memo->Widget());
    TStrings* lines = memo->GetLines();
    for (int i = 0; i < 50; ++i) lines->Add("line " + std::to_string(i));
    const QRect view = edit->viewport()->rect();
    // Returns the on-screen rectangle of the start of a given block, where block n is line n of
    // the document.
    auto lineRect = [&](int block) {
        return edit->cursorRect(QTextCursor(edit->document()->findBlockByNumber(block)));
    };
    // If nothing could scroll, the visibility checks below would pass without proving anything, so
    // the test stops here.
    ASSERT_GT(edit->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(edit->textCursor().blockNumber(), 50); // the empty block after "line 49"
    EXPECT_TRUE(view.contains(lineRect(49)));
    EXPECT_FALSE(view.intersects(lineRect(0)));
    lines->Insert(0, "top");
    EXPECT_EQ(edit->textCursor().blockNumber(), 1);
    EXPECT_TRUE(view.contains(edit->cursorRect()));
    EXPECT_FALSE(view.intersects(lineRect(50)));
}

// A click should first set the form's modal result and then call OnClick, both from a single
// press.
TEST_F(StdCtrlsFixture, ButtonClickSetsTheModalResultThenFiresOnClick) {
    auto* button = Make<TButton>(0, 0);
    button->SetCaption("&OK");
    // Once ModalResult is set, a click copies mrOk into the form's modal result.
    button->SetModalResult(mrOk);
    int clicks = 0;
    button->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    test::Click(*button->Widget(), QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form->GetModalResult(), mrOk);
    // The caption is passed to Qt unchanged, and Qt reads the & as a mnemonic marker.
    EXPECT_EQ(static_cast<QPushButton*>(button->Widget())->text(), "&OK");
}

// Return goes to the default button and Escape to the cancel button, unless the focused widget
// keeps the key or the button is disabled.
TEST_F(StdCtrlsFixture, EnterAndEscapeClickTheDefaultAndCancelButtons) {
    auto* edit = Make<TEdit>(0, 0);
    auto* memo = Make<TMemo>(0, 30);
    auto* ok = Make<TButton>(200, 0);
    // Only this button is marked Default. The cancel button below is marked Cancel.
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = Make<TButton>(200, 30);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    int oks = 0, cancels = 0;
    ok->OnClick = TNotifyEvent([&](TObject*) { ++oks; });
    cancel->OnClick = TNotifyEvent([&](TObject*) { ++cancels; });
    // The edit does not use Return, so the key reaches the default button, which both clicks and
    // sets mrOk.
    test::SendKey(*edit->Widget(), Qt::Key_Return);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(form->GetModalResult(), mrOk);
    test::SendKey(*edit->Widget(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    test::SendKey(*memo->Widget(), Qt::Key_Return); // the memo wants its returns
    EXPECT_EQ(oks, 1);
    test::SendKey(*cancel->Widget(), Qt::Key_Return); // a focused button is the one pressed
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(oks, 1);
    // A disabled default button is skipped, so Return from the edit no longer counts as an OK.
    ok->SetEnabled(false);
    test::SendKey(*edit->Widget(), Qt::Key_Return);
    EXPECT_EQ(oks, 1);
}

// OnClick fires for each real state change, whether the program or the user caused it.
TEST_F(StdCtrlsFixture, CheckBoxClicksOnEveryStateChange) {
    auto* box = Make<TCheckBox>(0, 0);
    int clicks = 0;
    box->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(static_cast<QCheckBox*>(box->Widget())->isChecked());
    box->SetChecked(true); // no change
    EXPECT_EQ(clicks, 1);
    static_cast<QCheckBox*>(box->Widget())->click(); // the user unchecks it
    EXPECT_FALSE(box->GetChecked());
    EXPECT_EQ(clicks, 2);
    // The grayed state maps onto Qt's partial check state.
    box->SetState(TCheckBoxState::cbGrayed);
    EXPECT_EQ(static_cast<QCheckBox*>(box->Widget())->checkState(), Qt::PartiallyChecked);
    // A check box keeps centre alignment only as right-justify, and the test pins that mapping.
    box->SetAlignment(TAlignment::taCenter);
    EXPECT_EQ(box->GetAlignment(), TAlignment::taRightJustify);
}

// Radio buttons form one exclusive group per parent, so the form and the group box hold separate
// groups.
TEST_F(StdCtrlsFixture, RadioButtonsAreGroupedPerParent) {
    auto* a = Make<TRadioButton>(0, 0);
    auto* b = Make<TRadioButton>(0, 20);
    auto* group = Make<TGroupBox>(150, 0);
    // c is owned by the form but parented to the group box, which puts it in the box's group.
    auto* c = new TRadioButton(form);
    c->SetParent(group);
    int aClicks = 0, bClicks = 0;
    a->OnClick = TNotifyEvent([&](TObject*) { ++aClicks; });
    b->OnClick = TNotifyEvent([&](TObject*) { ++bClicks; });
    a->SetChecked(true);
    c->SetChecked(true);
    EXPECT_TRUE(a->GetChecked()); // another parent: another group
    // The user's click on b must clear a both in the control's state and in a's Qt widget.
    static_cast<QRadioButton*>(b->Widget())->click();
    EXPECT_TRUE(b->GetChecked());
    EXPECT_FALSE(a->GetChecked());
    EXPECT_FALSE(static_cast<QRadioButton*>(a->Widget())->isChecked());
    EXPECT_TRUE(c->GetChecked());
    EXPECT_EQ(aClicks, 1); // only on becoming checked
    EXPECT_EQ(bClicks, 1);
    // Clicking b a second time while it is checked gives no second OnClick.
    static_cast<QRadioButton*>(b->Widget())->click(); // clicking a checked one keeps it
    EXPECT_TRUE(b->GetChecked());
    EXPECT_EQ(bClicks, 1);
}

// The list box's Items show up in the QListWidget. ItemIndex uses -1 for no selection.
TEST_F(StdCtrlsFixture, ListBoxItemsAndSelection) {
    auto* list = Make<TListBox>(0, 0);
    TStrings* items = list->GetItems();
    items->Add("one");
    items->Add("two");
    items->Add("three");
    EXPECT_EQ(static_cast<QListWidget*>(list->Widget())->count(), 3);
    EXPECT_EQ(list->GetItemIndex(), -1);
    int clicks = 0;
    list->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    list->SetItemIndex(1);
    EXPECT_EQ(list->GetItemIndex(), 1);
    EXPECT_EQ(clicks, 0); // a program's selection is no click
    // Index 7 is past the three items, so it clears the selection to -1 instead of throwing.
    list->SetItemIndex(7);
    EXPECT_EQ(list->GetItemIndex(), -1);
    // Multi-select lets several rows be selected at once, and SelCount counts all of them.
    list->SetMultiSelect(true);
    list->SetSelected(2, true);
    list->SetSelected(0, true);
    EXPECT_TRUE(list->GetSelected(2));
    EXPECT_EQ(list->GetSelCount(), 2);
    // The multi-select getters and setters throw for out-of-range indexes, here 3 and -1 for a
    // three-item list.
    EXPECT_THROW(list->GetSelected(3), std::exception);
    EXPECT_THROW(list->SetSelected(-1, true), std::exception);
    // Turning on sorting reorders the existing items: one, three, two.
    list->SetSorted(true);
    EXPECT_EQ(items->GetString(0), "one");
    EXPECT_EQ(items->GetString(1), "three");
    list->Clear();
    EXPECT_EQ(items->GetCount(), 0);
}

// An owner-draw list box takes its row heights from OnMeasureItem and its painting from
// OnDrawItem.
TEST_F(StdCtrlsFixture, OwnerDrawListBoxDrawsThroughItsHandler) {
    auto* list = Make<TListBox>(0, 0);
    list->SetBounds(0, 0, 120, 80);
    list->GetItems()->Add("one");
    list->GetItems()->Add("two");
    // The variable style asks OnMeasureItem for each row. This overrides the ItemHeight of 20 set
    // next, giving row 0 a height of 30 and row 1 a height of 16.
    list->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
    list->SetItemHeight(20);
    std::vector<int32_t> drawn;
    list->OnMeasureItem =
        TMeasureItemEvent([](TWinControl*, int32_t index, int32_t& height) { height = index == 0 ? 30 : 16; });
    // The handler paints through the list's own canvas: red for row 0 and blue for row 1.
    list->OnDrawItem = TDrawItemEvent([&](TWinControl* control, int32_t index, TRect rect, uint8_t) {
        drawn.push_back(index);
        TCanvas* canvas = static_cast<TListBox*>(control)->GetCanvas();
        canvas->GetBrush()->SetColor(index == 0 ? clRed : clBlue);
        canvas->FillRect(rect);
    });
    form->Show();
    // The grab renders the widget, which runs the draw handler for each visible row.
    const QImage shot = list->Widget()->grab().toImage();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 0), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 1), drawn.end());
    const QRect first = list->ListWidget()->visualItemRect(list->ListWidget()->item(0));
    // The height of 30 proves the measured height won over ItemHeight.
    EXPECT_EQ(first.height(), 30);
    // Item rectangles are in viewport coordinates, but the grab is in widget coordinates, so the
    // centre point is mapped across.
    const QPoint inFirst = list->ListWidget()->viewport()->mapTo(list->Widget(), first.center());
    EXPECT_EQ(QColor(shot.pixel(inFirst)), QColor(Qt::red));
}

// The combo box's popup rows are painted by OnDrawItem only in the owner-draw styles. The item
// delegate is called directly, so no popup has to open.
TEST_F(StdCtrlsFixture, OwnerDrawComboBoxDrawsItsListThroughItsHandler) {
    auto* combo = Make<TComboBox>(0, 0);
    combo->GetItems()->Add("one");
    combo->GetItems()->Add("two");
    std::vector<std::pair<int32_t, TRect>> drawn;
    // Item 1 measures as 20 + 1 = 21.
    combo->OnMeasureItem = TMeasureItemEvent([](TWinControl*, int32_t index, int32_t& height) { height = 20 + index; });
    combo->OnDrawItem = TDrawItemEvent([&](TWinControl* control, int32_t index, TRect rect, uint8_t) {
        drawn.emplace_back(index, rect);
        TCanvas* canvas = static_cast<TComboBox*>(control)->GetCanvas();
        canvas->GetBrush()->SetColor(clRed);
        canvas->FillRect(rect);
    });
    QAbstractItemView* view = combo->ComboBox()->view();
    const QModelIndex second = view->model()->index(1, 0);
    QStyleOptionViewItem option;
    // The option describes a 100 by 16 cell at the origin, which is the rectangle the handler
    // should receive.
    option.rect = QRect(0, 0, 100, 16);
    option.state = QStyle::State_Enabled;
    // The image starts white, so a red pixel can only come from the handler.
    QImage image(100, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto paintSecond = [&] {
        QPainter painter(&image);
        view->itemDelegate()->paint(&painter, option, second);
    };
    // A standard combo box leaves its items to Qt.
    paintSecond();
    EXPECT_TRUE(drawn.empty());
    // From here on, painting goes through OnDrawItem.
    combo->SetStyle(TComboBoxStyle::csOwnerDrawVariable);
    paintSecond();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, 1);
    // Right and Bottom are 100 and 16, the far edges of the 100 by 16 cell. QRect::right() would
    // report 99.
    EXPECT_EQ(drawn[0].second.Right, 100);
    EXPECT_EQ(drawn[0].second.Bottom, 16);
    // (50, 8) is the centre of the 100 by 16 cell.
    EXPECT_EQ(QColor(image.pixel(50, 8)), QColor(Qt::red));
    EXPECT_EQ(view->itemDelegate()->sizeHint(option, second).height(), 21); // OnMeasureItem's
    // The fixed style ignores OnMeasureItem and uses ItemHeight for every row.
    combo->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    combo->SetItemHeight(18);
    EXPECT_EQ(view->itemDelegate()->sizeHint(option, second).height(), 18); // ItemHeight
}

// The combo box's text, item list and ItemIndex have to stay consistent, including when the style
// changes.
TEST_F(StdCtrlsFixture, ComboBoxItemsIndexAndText) {
    auto* combo = Make<TComboBox>(0, 0);
    combo->SetText("typed");
    combo->GetItems()->Add("red");
    combo->GetItems()->Add("green");
    EXPECT_EQ(combo->GetText(), "typed"); // adding items keeps what the edit shows
    EXPECT_EQ(combo->GetItemIndex(), -1);
    // Choosing an index copies that item's string into the edit text.
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->GetText(), "green");
    // A drop-down list has no free-typed text, so its Qt combo box is not editable.
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    EXPECT_FALSE(static_cast<QComboBox*>(combo->Widget())->isEditable());
    // In that style, setting the text to an item's string selects the item, so "red" gives index
    // 0.
    combo->SetText("red");
    EXPECT_EQ(combo->GetItemIndex(), 0);
    // With two items, index 2 is out of range and must throw.
    EXPECT_THROW(combo->GetItems()->Delete(2), std::exception);
}

// Add returns the index where the item actually went: its sorted position in sorted lists, or the
// end in plain ones.
TEST_F(StdCtrlsFixture, AddGivesTheIndexWhereTheItemWent) {
    auto* combo = Make<TComboBox>(0, 0);
    combo->SetSorted(true);
    auto* sortedList = Make<TListBox>(0, 30);
    sortedList->SetSorted(true);
    auto* list = Make<TListBox>(150, 30);
    struct Row {
        const char* item;
        int32_t sortedIndex; // in order: after the last item not greater than it
        int32_t plainIndex; // unsorted: at the end
    };
    // Sorted trace: b→0; d→1 (b d); a→0 (a b d); c→2 (a b c d); bb→2 (a b bb c d). The plain list
    // just counts 0 to 4.
    const Row rows[] = {{"b", 0, 0}, {"d", 1, 1}, {"a", 0, 2}, {"c", 2, 3}, {"bb", 2, 4}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        EXPECT_EQ(combo->GetItems()->Add(r.item), r.sortedIndex);
        EXPECT_EQ(sortedList->GetItems()->Add(r.item), r.sortedIndex);
        EXPECT_EQ(list->GetItems()->Add(r.item), r.plainIndex);
    }
    // GetText ends every item with a newline, including the last one.
    EXPECT_EQ(combo->GetItems()->GetText(), "a\nb\nbb\nc\nd\n");
    EXPECT_EQ(list->GetItems()->GetText(), "b\nd\na\nc\nbb\n");
}

// A press on the editable combo box's inner line edit must still pass through the window hooks of
// the combo control.
TEST_F(StdCtrlsFixture, ComboBoxEditPartClicksReachTheControl) {
    auto* combo = Make<TComboBox>(0, 0);
    int downs = 0;
    // A hook sees every message first, and returning without calling next keeps the message from
    // the control.
    TFunctionHook hook([&](TControl&, TMessage& m, const TWindowHook::TNext& next) {
        if (m.Msg == WM_LBUTTONDOWN) {
            ++downs;
            return; // kept from the control, as a designer does
        }
        next(m);
    });
    combo->AddWindowHook(&hook);
    // The combo box starts out editable, so it has a line edit to press on.
    QLineEdit* edit = static_cast<QComboBox*>(combo->Widget())->lineEdit();
    ASSERT_NE(edit, nullptr);
    test::SendMouse(*edit, QEvent::MouseButtonPress, QPoint(3, 3));
    EXPECT_EQ(downs, 1);
    // The hook is removed while it is still alive, because it lives on this test's stack.
    combo->RemoveWindowHook(&hook);
}

// When a hook swallows the press and release, the Qt button must not look pressed and OnClick must
// not fire.
TEST_F(StdCtrlsFixture, HookThatKeepsTheMouseKeepsAButtonUp) {
    // A designer-style hook: every left-button message goes to the hook, none to the button.
    auto* button = Make<TButton>(0, 0);
    int clicks = 0, presses = 0;
    bool sawDown = false;
    button->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    TFunctionHook hook([&](TControl&, TMessage& m, const TWindowHook::TNext& next) {
        // The press, release, move and context-menu messages are all swallowed, and only presses
        // are counted.
        if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONUP || m.Msg == WM_MOUSEMOVE || m.Msg == WM_CONTEXTMENU) {
            if (m.Msg == WM_LBUTTONDOWN) ++presses;
            return;
        }
        next(m);
    });
    button->AddWindowHook(&hook);
    auto* qt = static_cast<QPushButton*>(button->Widget());
    test::SendMouse(*qt, QEvent::MouseButtonPress, QPoint(5, 5));
    // The down state is read between press and release. If the press had reached QPushButton,
    // isDown would be true here.
    sawDown = qt->isDown();
    test::SendMouse(*qt, QEvent::MouseButtonRelease, QPoint(5, 5));
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(sawDown);
    EXPECT_EQ(clicks, 0);
    // Once the hook is removed, an ordinary click works again and fires exactly once.
    button->RemoveWindowHook(&hook);
    test::Click(*qt, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

// The position is clamped into the range, and SetParams rejects a minimum above the maximum.
TEST_F(StdCtrlsFixture, ScrollBarKeepsThePositionInRange) {
    auto* bar = Make<TScrollBar>(0, 0);
    int changes = 0;
    bar->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
    // 150 is above the range's top, so it is clamped to 100. Because the clamped value differs
    // from the old one, OnChange fires once.
    bar->SetPosition(150);
    EXPECT_EQ(bar->GetPosition(), 100);
    EXPECT_EQ(changes, 1);
    // The arguments are position, minimum and maximum. A minimum of 10 with a maximum of 0 throws,
    // while (5, 0, 10) places the bar at 5.
    EXPECT_THROW(bar->SetParams(5, 10, 0), std::exception);
    bar->SetParams(5, 0, 10);
    EXPECT_EQ(bar->GetPosition(), 5);
    EXPECT_EQ(static_cast<QScrollBar*>(bar->Widget())->value(), 5);
    // Kind 1 turns the bar upright, which gives it a width of 17.
    bar->SetKind(1);
    EXPECT_EQ(bar->GetWidth(), 17); // turned upright
}

// The keys of a scroll bar reach OnScroll with the scroll code of what they do, in both kinds:
// towards Max by a line for Right and Down, by a page for PageDown, to the ends for Home and End.
TEST_F(StdCtrlsFixture, ScrollBarKeysReachOnScrollWithTheirCodes) {
    // One row per kind and key, with the scroll code and position the key should produce.
    struct TKeyCase {
        uint8_t kind; // sbHorizontal, sbVertical
        int key;
        TScrollCode code;
        int32_t position; // after the key, from 50 with SmallChange 1 and LargeChange 10
    };
    // From 50, with a small change of 1 and a large change of 10: Right or Down gives 51, PageDown
    // gives 60, PageUp gives 40, Home gives 0 and End gives 100. Horizontal bars treat Down and Up
    // like Right and Left. Vertical bars list no Left or Right rows.
    const TKeyCase cases[] = {
        {0, Qt::Key_Right, TScrollCode::scLineDown, 51},    {0, Qt::Key_Left, TScrollCode::scLineUp, 49},
        {0, Qt::Key_Down, TScrollCode::scLineDown, 51},     {0, Qt::Key_Up, TScrollCode::scLineUp, 49},
        {0, Qt::Key_PageDown, TScrollCode::scPageDown, 60}, {0, Qt::Key_PageUp, TScrollCode::scPageUp, 40},
        {0, Qt::Key_Home, TScrollCode::scTop, 0},           {0, Qt::Key_End, TScrollCode::scBottom, 100},
        {1, Qt::Key_Down, TScrollCode::scLineDown, 51},     {1, Qt::Key_Up, TScrollCode::scLineUp, 49},
        {1, Qt::Key_PageDown, TScrollCode::scPageDown, 60}, {1, Qt::Key_PageUp, TScrollCode::scPageUp, 40},
        {1, Qt::Key_Home, TScrollCode::scTop, 0},           {1, Qt::Key_End, TScrollCode::scBottom, 100},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " key " << std::hex << c.key);
        // A fresh bar for each row, deleted at the end of the row, so no row inherits another's
        // position or handlers.
        auto* bar = Make<TScrollBar>(0, 0);
        bar->SetKind(c.kind);
        bar->SetLargeChange(10);
        bar->SetPosition(50);
        std::vector<int> codes;
        int changes = 0;
        // The handler only records the code and leaves the position as proposed, so the key's own
        // movement is what gets checked.
        bar->OnScroll = [&](TObject*, uint8_t code, int32_t&) { codes.push_back(code); };
        bar->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
        test::SendKey(*bar->Widget(), c.key);
        EXPECT_EQ(codes, std::vector<int>{static_cast<int>(c.code)});
        EXPECT_EQ(bar->GetPosition(), c.position);
        EXPECT_EQ(static_cast<QScrollBar*>(bar->Widget())->value(), c.position);
        // Each key press produces exactly one OnChange.
        EXPECT_EQ(changes, 1);
        delete bar;
    }
}

// A key that OnKeyDown takes (Key := 0) does not move the bar; what OnScroll writes back is
// where it goes.
TEST_F(StdCtrlsFixture, ScrollBarKeysGoThroughOnKeyDownAndOnScroll) {
    // Keys are offered to OnKeyDown first. A key it zeroes never moves the bar, and OnScroll can
    // overwrite the proposed position.
    auto* bar = Make<TScrollBar>(0, 0);
    bar->SetPosition(50);
    // Left is zeroed here, so the bar must stay at 50.
    bar->OnKeyDown = [](TObject*, uint16_t& key, uint8_t) {
        if (key == VK_LEFT) key = 0;
    };
    // For scBottom the handler writes back 70. End would otherwise go to the maximum of 100.
    bar->OnScroll = [](TObject*, uint8_t code, int32_t& position) {
        if (code == static_cast<uint8_t>(TScrollCode::scBottom)) position = 70;
    };
    test::SendKey(*bar->Widget(), Qt::Key_Left);
    EXPECT_EQ(bar->GetPosition(), 50);
    test::SendKey(*bar->Widget(), Qt::Key_End);
    EXPECT_EQ(bar->GetPosition(), 70);
}

// With AutoSize on, the label fits its caption: a shorter caption makes it narrower.
TEST_F(StdCtrlsFixture, LabelSizesItselfToItsCaption) {
    auto* label = Make<TLabel>(0, 0);
    label->SetCaption("A somewhat longer caption");
    const int wide = label->GetWidth();
    label->SetCaption("A");
    EXPECT_LT(label->GetWidth(), wide);
    EXPECT_GT(label->GetHeight(), 0);
    // With AutoSize off, the width set by hand, 200, survives later caption changes.
    label->SetAutoSize(false);
    label->SetWidth(200);
    label->SetCaption("B");
    EXPECT_EQ(label->GetWidth(), 200);
}

// A timer ticks only while it is enabled and its interval is above zero.
TEST_F(StdCtrlsFixture, TimerTicksWhileEnabled) {
    auto* timer = new TTimer(form);
    int ticks = 0;
    timer->OnTimer = TNotifyEvent([&](TObject*) { ++ticks; });
    timer->SetInterval(5);
    // Events are pumped until at least two 5 ms ticks have arrived.
    EXPECT_TRUE(test::ProcessUntil([&] { return ticks >= 2; }));
    EXPECT_TRUE(timer->IsTicking());
    timer->SetEnabled(false);
    EXPECT_FALSE(timer->IsTicking());
    timer->SetEnabled(true);
    timer->SetInterval(0); // no interval: no ticks
    EXPECT_FALSE(timer->IsTicking());
}

// Dragging a splitter resizes the control aligned beside it and never makes it smaller than
// MinSize. If that control is freed mid-drag, the drag still ends cleanly.
TEST_F(StdCtrlsFixture, SplitterDragResizesItsNeighbourDownToMinSize) {
    form->SetClientWidth(300);
    auto* side = Make<TPanel>(0, 0);
    side->SetWidth(100);
    // The panel docks to the left at a width of 100, and the splitter is aligned left after it.
    side->SetAlign(TAlign::alLeft);
    auto* splitter = Make<TSplitter>(100, 0); // dropped right of the panel, aligned left as it is
    ASSERT_EQ(side->GetLeft(), 0);
    ASSERT_EQ(splitter->GetLeft(), 100);
    int moved = 0;
    splitter->OnMoved = TNotifyEvent([&](TObject*) { ++moved; });
    QWidget& surface = *form->Widget();
    // The press at x=101 lands on the splitter at 100. Moving to 141 is 40 pixels right, so the
    // panel becomes 100 + 40 = 140.
    test::SendMouse(surface, QEvent::MouseButtonPress, QPoint(101, 50));
    test::SendMouse(surface, QEvent::MouseMove, QPoint(141, 60));
    EXPECT_EQ(side->GetWidth(), 140);
    EXPECT_EQ(splitter->GetLeft(), 140); // the splitter follows its neighbour's edge
    // Moving to -50 is 151 pixels left of the press, which would make the width negative, so it is
    // held at 30.
    test::SendMouse(surface, QEvent::MouseMove, QPoint(-50, 60));
    EXPECT_EQ(side->GetWidth(), 30); // never below MinSize
    test::SendMouse(surface, QEvent::MouseButtonRelease, QPoint(-50, 60));
    // OnMoved fires once, on release, not on each move.
    EXPECT_EQ(moved, 1);

    // The neighbour freed in the middle of a drag: the splitter lets it go.
    test::SendMouse(surface, QEvent::MouseButtonPress, QPoint(31, 50));
    // The panel is freed while the splitter, now at 30 and pressed at 31, is mid-drag. The move
    // and release that follow must not use it.
    delete side;
    test::SendMouse(surface, QEvent::MouseMove, QPoint(80, 50));
    test::SendMouse(surface, QEvent::MouseButtonRelease, QPoint(80, 50));
    EXPECT_EQ(moved, 2);
}

TEST_F(StdCtrlsFixture, SplitterCursorPointsTheWayItMoves) {
    auto* splitter = Make<TSplitter>(0, 0);
    // A new splitter uses the horizontal split cursor.
    EXPECT_EQ(splitter->GetCursor(), crHSplit);
    struct Row {
        TAlign align;
        TCursor cursor;
    };
    // Top and bottom alignments drag up and down, so they use the vertical cursor. Left and right
    // alignments use the horizontal one.
    const Row rows[] = {{TAlign::alTop, crVSplit},
                        {TAlign::alRight, crHSplit},
                        {TAlign::alBottom, crVSplit},
                        {TAlign::alLeft, crHSplit}};
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.align));
        splitter->SetAlign(r.align);
        EXPECT_EQ(splitter->GetCursor(), r.cursor);
    }
    splitter->SetCursor(crCross); // a cursor of its own stays
    splitter->SetAlign(TAlign::alTop);
    EXPECT_EQ(splitter->GetCursor(), crCross);
}

// Speed buttons that share a group index act as one group: pressing one releases the others.
TEST_F(StdCtrlsFixture, SpeedButtonGroupsKeepOneDown) {
    auto* a = Make<TSpeedButton>(0, 0);
    auto* b = Make<TSpeedButton>(30, 0);
    // The same nonzero index puts both buttons in one group.
    a->SetGroupIndex(2301);
    b->SetGroupIndex(2301);
    a->Click();
    EXPECT_TRUE(a->GetDown());
    b->Click();
    EXPECT_TRUE(b->GetDown());
    EXPECT_FALSE(a->GetDown());
    b->Click(); // the last one down stays down without AllowAllUp
    EXPECT_TRUE(b->GetDown());
    // AllowAllUp set on a also reads true on b, so the flag is shared by the group.
    a->SetAllowAllUp(true);
    EXPECT_TRUE(b->GetAllowAllUp());
    // With AllowAllUp on, clicking the down button releases it.
    b->Click();
    EXPECT_FALSE(b->GetDown());
    auto* plain = Make<TSpeedButton>(60, 0);
    plain->SetDown(true); // no group: never down
    EXPECT_FALSE(plain->GetDown());
}

// Drawing made on a paint box's canvas outside OnPaint must survive a repaint of the form.
TEST_F(StdCtrlsFixture, CanvasDrawingPersistsUntilTheFaceIsRedrawn) {
    auto* box = Make<TPaintBox>(10, 10);
    box->SetBounds(10, 10, 40, 40);
    int paints = 0;
    box->OnPaint = TNotifyEvent([&](TObject*) { ++paints; });
    form->Show();
    // The fill is made on the canvas directly, after the form is shown and outside OnPaint.
    box->GetCanvas()->GetBrush()->SetColor(clRed);
    box->GetCanvas()->FillRect(Rect(0, 0, 40, 40));
    QImage shot = form->Widget()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(20, 20)), QColor(Qt::red));
    // Exactly one OnPaint call has happened by the time of the grab.
    EXPECT_EQ(paints, 1);
    form->Widget()->repaint(); // an expose does not wipe it
    shot = form->Widget()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(20, 20)), QColor(Qt::red));
}

TEST_F(StdCtrlsFixture, HugeSizesStayWithinWhatCanBeDrawn) {
    // A script may set any size; the process must not try to back it with pixels.
    auto* box = Make<TPaintBox>(0, 0);
    // Two billion for width and height, which is far beyond any drawable surface.
    box->SetBounds(0, 0, 2000000000, 2000000000);
    TCanvas* canvas = box->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    // The canvas's backing image is capped at 8192 pixels wide.
    EXPECT_LE(canvas->GetTarget()->width(), 8192);
    form->SetBounds(0, 0, 1000000, 1000000);
    form->Show();
    // The form's widget is capped at 8192 as well, and the repaint below must still run.
    EXPECT_LE(form->Widget()->width(), 8192);
    form->Widget()->repaint();
}

// Each item of a radio group becomes a QRadioButton child of the group's widget, and ItemIndex
// follows whichever is checked.
TEST_F(StdCtrlsFixture, RadioGroupItemsAreItsButtons) {
    auto* group = Make<TRadioGroup>(0, 0);
    group->SetBounds(0, 0, 150, 100);
    group->GetItems()->Add("red");
    group->GetItems()->Add("green");
    EXPECT_EQ(group->GetItemIndex(), -1);
    int clicks = 0;
    group->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    group->SetItemIndex(1);
    EXPECT_EQ(clicks, 0); // a program's choice is no click
    // The buttons are found as Qt children of the group widget, one per item.
    QList<QRadioButton*> buttons = group->Widget()->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons[1]->isChecked());
    // A user click moves ItemIndex to 0, unchecks the other button and fires OnClick once.
    buttons[0]->click();
    EXPECT_EQ(group->GetItemIndex(), 0);
    EXPECT_FALSE(buttons[1]->isChecked());
    EXPECT_EQ(clicks, 1);
    // Index 5 is out of range for two items, so it clears the choice to -1.
    group->SetItemIndex(5);
    EXPECT_EQ(group->GetItemIndex(), -1);
    // Deleting an item removes its button as well.
    group->GetItems()->Delete(1);
    EXPECT_EQ(group->Widget()->findChildren<QRadioButton*>().size(), 1);
}

// A notebook starts with one page named "Default" and shows only its active page.
TEST_F(StdCtrlsFixture, NotebookShowsOnePageAtATime) {
    auto* book = Make<TNotebook>(0, 0);
    EXPECT_EQ(book->GetPages()->GetCount(), 1);
    EXPECT_EQ(book->GetActivePage(), "Default");
    book->GetPages()->Add("Second");
    int changes = 0;
    book->OnPageChanged = TNotifyEvent([&](TObject*) { ++changes; });
    // "second" matches the page named "Second", so page names are compared without regard to case.
    book->SetActivePage("second");
    EXPECT_EQ(book->GetPageIndex(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(book->GetPage(0)->GetVisible());
    EXPECT_TRUE(book->GetPage(1)->GetVisible());
    // The active page fills the notebook's client area.
    EXPECT_EQ(book->GetPage(1)->BoundsRect(), book->ClientRect());
    book->SetPageIndex(9); // ignored
    // An unknown page name is ignored, just like the out-of-range index before it.
    book->SetActivePage("none");
    EXPECT_EQ(book->GetPageIndex(), 1);
    // Deleting the active page 1 falls back to page 0 and makes it visible.
    book->GetPages()->Delete(1);
    EXPECT_EQ(book->GetPageIndex(), 0);
    EXPECT_TRUE(book->GetPage(0)->GetVisible());
}

// Header sections start 50 wide, can be resized by dragging their right edge, and reject
// out-of-range indexes.
TEST_F(StdCtrlsFixture, HeaderSectionWidths) {
    auto* header = Make<THeader>(0, 0);
    header->GetSections()->Add("Name");
    header->GetSections()->Add("Size");
    EXPECT_EQ(header->GetSectionWidth(0), 50);
    header->SetSectionWidth(0, 120);
    EXPECT_EQ(header->GetSectionWidth(0), 120);
    EXPECT_THROW(header->GetSectionWidth(2), std::exception);
    EXPECT_THROW(header->SetSectionWidth(-1, 5), std::exception);
    int sized = -1;
    header->OnSized = TSectionEvent([&](TObject*, int32_t section, int32_t) { sized = section; });
    // Section 0 is now 120 wide, so x=120 is its right edge. Dragging to 140 widens it to 140 and
    // reports section 0 to OnSized.
    test::SendMouse(*header->Widget(), QEvent::MouseButtonPress, QPoint(120, 5));
    test::SendMouse(*header->Widget(), QEvent::MouseMove, QPoint(140, 5));
    test::SendMouse(*header->Widget(), QEvent::MouseButtonRelease, QPoint(140, 5));
    EXPECT_EQ(header->GetSectionWidth(0), 140);
    EXPECT_EQ(sized, 0);
    // Widths as large as a script may set: the edges add up without wrapping around.
    header->SetSectionWidth(0, std::numeric_limits<int32_t>::max());
    header->SetSectionWidth(1, std::numeric_limits<int32_t>::max());
    form->Show();
    header->Widget()->repaint();
    // The click while both widths are huge must neither crash nor change the widths.
    test::SendMouse(*header->Widget(), QEvent::MouseButtonPress, QPoint(5, 5));
    test::SendMouse(*header->Widget(), QEvent::MouseButtonRelease, QPoint(5, 5));
    EXPECT_EQ(header->GetSectionWidth(1), std::numeric_limits<int32_t>::max());
}

// A handler may free the control (or form) that fired it, as a script may; the library must not
// touch it afterwards. The sanitizer build checks these.
TEST_F(StdCtrlsFixture, HandlersMayFreeTheirOwnControl) {
    // Each handler frees its sender in the middle of the event that called it. The form's control
    // count drops back to 0 after each one.
    auto* button = Make<TButton>(0, 0);
    button->OnClick = TNotifyEvent([](TObject* sender) { static_cast<TButton*>(sender)->Free(); });
    // The widget is fetched before the click, because the button is freed during the click.
    QWidget* buttonWidget = button->Widget();
    test::Click(*buttonWidget, QPoint(5, 5));
    EXPECT_EQ(form->GetControlCount(), 0);

    auto* panel = Make<TPanel>(0, 0);
    panel->OnMouseDown =
        TMouseEvent([](TObject* sender, uint8_t, uint8_t, int32_t, int32_t) { static_cast<TPanel*>(sender)->Free(); });
    test::Click(*panel->Widget(), QPoint(5, 5));
    EXPECT_EQ(form->GetControlCount(), 0);

    auto* edit = Make<TEdit>(0, 0);
    edit->OnKeyPress = TKeyPressEvent([](TObject* sender, char&) { static_cast<TEdit*>(sender)->Free(); });
    test::SendKey(*edit->Widget(), Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(form->GetControlCount(), 0);

    auto* label = Make<TLabel>(0, 0);
    label->SetCaption("Free me");
    label->OnClick = TNotifyEvent([](TObject* sender) { static_cast<TLabel*>(sender)->Free(); });
    // The label has no widget of its own, so the click goes to the form's widget at a point inside
    // the label.
    test::Click(*form->Widget(), QPoint(2, 2));
    EXPECT_EQ(form->GetControlCount(), 0);

    // The timer frees itself from its own tick. The flag is set before Free, so ProcessUntil can
    // see the tick happened.
    auto* timer = new TTimer(form);
    timer->SetInterval(1);
    bool fired = false;
    timer->OnTimer = TNotifyEvent([&](TObject* sender) {
        fired = true;
        static_cast<TTimer*>(sender)->Free();
    });
    EXPECT_TRUE(test::ProcessUntil([&] { return fired; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the Qt objects left behind go
}

// If a modal form is freed by its own handler, ShowModal must still return, and it returns
// mrCancel.
TEST_F(StdCtrlsFixture, ModalFormFreedByItsOwnHandlerEndsTheLoop) {
    auto* dialog = new TForm(nullptr);
    auto* button = new TButton(dialog);
    button->SetParent(dialog);
    button->OnClick = TNotifyEvent([dialog](TObject*) { dialog->Free(); });
    // The zero-delay timer queues the click, so it runs inside ShowModal's event loop rather than
    // before it.
    dialog->OnShow = TNotifyEvent([button](TObject*) {
        QTimer::singleShot(0, [button] { static_cast<QPushButton*>(button->Widget())->click(); });
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

// A menu item's OnClick may free the popup menu that holds it.
TEST_F(StdCtrlsFixture, MenuItemMayFreeItsPopupMenu) {
    auto* popup = new TPopupMenu(form);
    auto* item = new TMenuItem(form);
    item->SetCaption("Free");
    popup->GetItems()->Add(item);
    item->OnClick = TNotifyEvent([popup](TObject*) { popup->Free(); });
    // Popup builds the QMenu, which is read next so its first action can be triggered.
    popup->Popup(0, 0);
    QMenu* menu = popup->QtMenu();
    ASSERT_NE(menu, nullptr);
    menu->actions().at(0)->trigger();
    // Deferred deletes are flushed so the popup's Qt objects are really gone before the owner's
    // components are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (TComponent* c : form->Components()) EXPECT_FALSE(c->Is<TPopupMenu>()); // freed by its own item
}

// PaintTo draws a control onto whatever canvas matches the handle it is given.
TEST_F(StdCtrlsFixture, PaintToDrawsOnACanvasByItsHandle) {
    auto* panel = Make<TPanel>(0, 0);
    panel->SetColor(clRed);
    // With no outer bevel, the whole 20 by 20 panel is painted red.
    panel->SetBevelOuter(TPanelBevel::bvNone);
    panel->SetBounds(0, 0, 20, 20);
    auto* box = Make<TPaintBox>(100, 100);
    box->SetBounds(100, 100, 40, 40);
    TCanvas* canvas = box->GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 40, 40));
    // Painting at (5, 5) covers (5, 5) to (24, 24) on the box's canvas, so (10, 10) is red and (2,
    // 2) stays white.
    panel->PaintTo(canvas->GetHandle(), 5, 5);
    EXPECT_EQ(QColor(canvas->GetTarget()->pixel(10, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(canvas->GetTarget()->pixel(2, 2)), QColor(Qt::white));
    panel->PaintTo(0x7FFF0000, 0, 0); // no such canvas: nothing happens
}

// Every listed class must publish the listed property, whether declared on the class itself or
// taken from an ancestor, such as Left on TLabel.
TEST(StdCtrlsTables, PublishedRowsExist) {
    struct Row {
        const TClass* cls;
        const char* property;
    };
    const Row rows[] = {
        {&TButton::StaticClass(), "Caption"},
        {&TButton::StaticClass(), "ModalResult"},
        {&TButton::StaticClass(), "OnClick"},
        {&TEdit::StaticClass(), "Text"},
        {&TEdit::StaticClass(), "PasswordChar"},
        {&TEdit::StaticClass(), "OnKeyPress"},
        {&TMemo::StaticClass(), "Lines"},
        {&TMemo::StaticClass(), "ScrollBars"},
        {&TLabel::StaticClass(), "FocusControl"},
        {&TListBox::StaticClass(), "Items"},
        {&TComboBox::StaticClass(), "Style"},
        {&TCheckBox::StaticClass(), "State"},
        {&TScrollBar::StaticClass(), "OnScroll"},
        {&TPanel::StaticClass(), "BevelOuter"},
        {&TTimer::StaticClass(), "Interval"},
        {&TShape::StaticClass(), "Brush"},
        {&TImage::StaticClass(), "Picture"},
        {&TPaintBox::StaticClass(), "OnPaint"},
        {&TForm::StaticClass(), "KeyPreview"},
        {&TForm::StaticClass(), "ClientHeight"},
        {&TSpeedButton::StaticClass(), "GroupIndex"},
        {&TBitBtn::StaticClass(), "Kind"},
        {&TBitBtn::StaticClass(), "Caption"},
        {&TMenuItem::StaticClass(), "ShortCut"},
        {&TLabel::StaticClass(), "Left"},
        {&TPanel::StaticClass(), "Name"},
        {&TForm::StaticClass(), "WindowState"},
        {&TForm::StaticClass(), "FormStyle"},
        {&TForm::StaticClass(), "Font"},
        {&TForm::StaticClass(), "HorzScrollBar"},
        {&TScrollBox::StaticClass(), "Font"},
        {&TRadioGroup::StaticClass(), "Items"},
        {&TNotebook::StaticClass(), "PageIndex"},
        {&THeader::StaticClass(), "Sections"},
        {&TComboBox::StaticClass(), "OnDrawItem"},
    };
    for (const Row& r : rows) {
        // The trace joins the class and property names, so a failure shows which row is missing.
        SCOPED_TRACE(r.cls->ClassName() + "." + r.property);
        EXPECT_NE(r.cls->FindProperty(r.property), nullptr);
    }
    EXPECT_EQ(TLabel::StaticClass().FindProperty("TabOrder"), nullptr); // graphic controls take no focus
}

// Components can be built from a class reference: once with explicit constructor arguments, and
// once through CreateComponent, which sets the owner.
TEST(StdCtrlsTables, FormsAndControlsAreMadeByClassReference) {
    test::EnsureApplication();
    // Made with a null owner and 0, so the test deletes it by hand.
    TObject* made = TForm::StaticClass().CreateWith<TComponent*, int32_t>(nullptr, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Is<TForm>());
    delete made;
    TForm owner(nullptr);
    // The owner lives on the stack and is passed in; GetOwner must return exactly it.
    TComponent* button = TButton::StaticClass().CreateComponent(&owner);
    EXPECT_EQ(button->GetOwner(), &owner);
    EXPECT_TRUE(button->Is<TButtonControl>());
}

// A control's text follows its name as long as the two are equal. A user edit or the loading state
// stops that.
TEST_F(StdCtrlsFixture, CaptionFollowsTheNameWhileTheyAreEqual) {
    auto* edit = Make<TEdit>(0, 0);
    edit->SetName("Edit1");
    EXPECT_EQ(edit->GetText(), "Edit1"); // the empty text was the empty old name
    edit->SetName("NameEdit");
    EXPECT_EQ(edit->GetText(), "NameEdit");
    // After typed text differs from the name, renaming leaves the text alone.
    edit->SetText("typed");
    edit->SetName("Other");
    EXPECT_EQ(edit->GetText(), "typed");
    auto* button = Make<TButton>(0, 30);
    // With csLoading set, renaming does not touch the caption.
    button->SetState(csLoading);
    button->SetName("Button1"); // a form being read keeps its stored captions
    EXPECT_EQ(button->GetCaption(), "");
    // The loading flag is cleared again once the check is done.
    button->ClearState(csLoading);
}

// A control named before it is placed takes the name as its text without a window of its own;
// the widget it gets on its form shows that text, and the change was told once.
TEST_F(StdCtrlsFixture, TextSetBeforeTheWidgetIsMadeReachesIt) {
    // A generic lambda with explicit template parameters. It takes the control type, the Qt widget
    // type and a member pointer that reads the widget's shown text.
    const auto check = [this]<class T, class TQtEdit>(const char* name, QString (TQtEdit::*shown)() const) {
        SCOPED_TRACE(name);
        auto* control = new T(form);
        int changes = 0;
        control->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
        // The name is given before the control has a parent, so the text is stored with no widget
        // behind it.
        control->SetName(name);
        EXPECT_EQ(control->GetText(), name);
        EXPECT_EQ(control->WidgetIfAllocated(), nullptr);
        // Parenting to the form creates the widget, which must show the stored text.
        control->SetParent(form);
        EXPECT_EQ((static_cast<TQtEdit*>(control->Widget())->*shown)(), QString::fromLatin1(name));
        EXPECT_EQ(control->GetText(), name);
        // Exactly one change: the one from naming. Creating the widget adds none.
        EXPECT_EQ(changes, 1);
    };
    // The explicit operator() call is how a lambda's template arguments are given.
    check.operator()<TEdit, QLineEdit>("Edit1", &QLineEdit::text);
    check.operator()<TMemo, QPlainTextEdit>("Memo1", &QPlainTextEdit::toPlainText);
}

// A panel's Color and its Brush colour are one value. The form's MDI child queries on a form with
// no MDI children are covered here too.
TEST_F(StdCtrlsFixture, BrushAndColorAreOneValue) {
    auto* panel = Make<TPanel>(0, 0);
    panel->SetColor(clYellow);
    EXPECT_EQ(panel->GetBrush()->GetColor(), clYellow);
    panel->GetBrush()->SetColor(clNavy);
    EXPECT_EQ(panel->GetColor(), clNavy);
    // A form with no MDI children reports a count of 0 and no active child, and index 0 throws.
    EXPECT_EQ(form->GetMDIChildCount(), 0);
    EXPECT_EQ(form->GetActiveMDIChild(), nullptr);
    EXPECT_THROW(form->GetMDIChild(0), std::exception);
    auto* combo = Make<TComboBox>(0, 40);
    ASSERT_NE(combo->GetCanvas(), nullptr);
    combo->GetCanvas()->TextOut(0, 0, "x"); // drawable, even though Qt shows the combo box
}

// Setting published properties through their property info changes the control as its own setters
// do.
TEST_F(StdCtrlsFixture, PublishedValuesGoThroughTheControls) {
    auto* button = Make<TButton>(0, 0);
    const TPropInfo* caption = TButton::StaticClass().FindProperty("Caption");
    caption->SetValue(*button, std::string("Go"));
    EXPECT_EQ(button->GetCaption(), "Go");
    const TPropInfo* align = TButton::StaticClass().FindProperty("Align");
    // Ordinal 5 reads back as alClient, and the button then fills the form's client area.
    align->SetValue(*button, int64_t{5});
    EXPECT_EQ(button->GetAlign(), TAlign::alClient);
    EXPECT_EQ(button->BoundsRect(), form->ClientRect());
}

// Each row gives a property, an ordinal its type does not name, and the value that must remain
// afterwards.
TEST_F(StdCtrlsFixture, EnumerationValuesOutsideTheTypeAreRefused) {
    // A script can hand a property any ordinal; a value its type does not name is refused and the
    // control keeps the one it had.
    auto* label = Make<TLabel>(0, 0);
    auto* panel = Make<TPanel>(0, 30);
    auto* bitBtn = Make<TBitBtn>(0, 80);
    struct Row {
        TObject* object;
        const char* property;
        int64_t bad;
        int64_t kept;
    };
    const Row rows[] = {
        {form, "WindowState", 3, 0}, // wsNormal
        {label, "Alignment", 3, 0}, // taLeftJustify
        {panel, "Alignment", 255, 2}, // taCenter
        {bitBtn, "Kind", 11, 0}, // bkCustom
    };
    for (const Row& r : rows) {
        // The trace names the class and property, so a failing row shows which enumeration let the
        // bad value through.
        SCOPED_TRACE(r.object->ClassType().ClassName() + "." + r.property);
        const TPropInfo* prop = r.object->ClassType().FindProperty(r.property);
        ASSERT_NE(prop, nullptr);
        // The bad ordinal must throw EConvertError specifically, not just any exception.
        EXPECT_THROW(prop->SetValue(*r.object, r.bad), EConvertError);
        // GetValue returns a variant, and for these enumerations it holds int64_t.
        EXPECT_EQ(std::get<int64_t>(prop->GetValue(*r.object)), r.kept);
    }
    form->Show();
    form->Widget()->repaint(); // the faces still draw with the values they kept
}

// Renders one demo form in each look into the build folder, for a person to look at.
TEST(DemoForm, RendersInEveryLook) {
    // Each look is set globally, a demo form is built and shown in it, and the grab is saved as a
    // PNG in the current folder.
    test::EnsureApplication();
    // looks and names match index by index, and names supplies both the trace and the file name.
    const TLook looks[] = {TLook::Plain, TLook::Themed, TLook::Old};
    const char* names[] = {"plain", "themed", "old"};
    for (size_t i = 0; i < std::size(looks); ++i) {
        SCOPED_TRACE(names[i]);
        SetLook(looks[i]);
        TForm form(nullptr);
        form.SetCaption("Demo");
        auto* menu = new TMainMenu(&form);
        for (const char* caption : {"&File", "&Project", "Help"}) {
            auto* item = new TMenuItem(&form);
            item->SetCaption(caption);
            menu->GetItems()->Add(item);
        }
        // The menu is attached before the client size is set, so the form's full height also takes
        // in the menu bar.
        form.SetMenu(menu);
        form.SetClientWidth(320);
        form.SetClientHeight(200);
        // Parents a control to the demo form and gives it its full bounds in one step.
        auto add = [&](TControl* c, int l, int t, int w, int h) {
            c->SetParent(&form);
            c->SetBounds(l, t, w, h);
        };
        auto* label = new TLabel(&form);
        add(label, 8, 8, 60, 16);
        label->SetCaption("&Name:");
        auto* edit = new TEdit(&form);
        add(edit, 70, 6, 150, 21);
        edit->SetText("Kelvory");
        auto* memo = new TMemo(&form);
        add(memo, 8, 34, 150, 70);
        memo->GetLines()->Add("print('hello');");
        auto* button = new TButton(&form);
        add(button, 236, 6, 75, 25);
        button->SetCaption("OK");
        auto* check = new TCheckBox(&form);
        add(check, 170, 40, 140, 17);
        check->SetCaption("Checked");
        check->SetChecked(true);
        auto* radio = new TRadioButton(&form);
        add(radio, 170, 60, 140, 17);
        radio->SetCaption("Radio");
        radio->SetChecked(true);
        auto* panel = new TPanel(&form);
        add(panel, 8, 112, 150, 40);
        panel->SetCaption("Panel");
        auto* list = new TListBox(&form);
        add(list, 170, 82, 140, 50);
        list->GetItems()->Add("one");
        list->GetItems()->Add("two");
        auto* combo = new TComboBox(&form);
        add(combo, 170, 140, 140, 21);
        combo->SetText("combo");
        auto* shape = new TShape(&form);
        add(shape, 8, 160, 30, 30);
        shape->SetShape(TShapeType::stCircle);
        shape->GetBrush()->SetColor(clYellow);
        auto* bevel = new TBevel(&form);
        add(bevel, 50, 160, 100, 30);
        auto* bar = new TScrollBar(&form);
        add(bar, 170, 170, 140, 17);
        form.Show();
        const QImage image = form.Widget()->grab().toImage();
        // The grab must be exactly the client area plus the menu bar: 320 wide and 200 +
        // MenuHeight() tall.
        ASSERT_EQ(image.size(), QSize(320, 200 + form.MenuHeight()));
        // The file name is the look's name inside "demo_form_%1.png", so each look writes its own
        // file.
        const QString path = QDir::currentPath() + QStringLiteral("/demo_form_%1.png").arg(QLatin1String(names[i]));
        EXPECT_TRUE(image.save(path));
        // The button must report the look that is set for this pass.
        EXPECT_EQ(button->Look(), looks[i]);
    }
    // The plain look is set again so tests run later in the same process do not inherit the last
    // demo look.
    SetLook(TLook::Plain);
}

} // namespace
} // namespace kelvory::winlib
