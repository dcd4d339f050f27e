// RadioGroupKeysTest.cpp — a radio group is one tab stop, and the arrow keys move between its
// buttons, selecting the one they reach.
#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QRadioButton>

namespace winlib {
namespace {

TEST(RadioGroupKeys, OneTabStopAndArrowsMoveTheSelection) {
    test::EnsureApplication();
    TForm form(nullptr);
    auto* group = new TRadioGroup(&form);
    group->SetParent(&form);
    group->SetBounds(8, 8, 140, 90);
    for (const char* item : {"Red", "Green", "Blue"}) group->GetItems()->Add(item);
    group->SetItemIndex(1);
    int clicks = 0;
    group->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    form.Show();

    const QList<QRadioButton*> buttons = group->Widget()->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 3);
    // Only the selected button is reached with Tab.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bool(buttons[i]->focusPolicy() & Qt::TabFocus), i == 1) << i;

    struct Step {
        int key;
        int32_t index;
    };
    // Down and right go on, up and left go back, round the ends.
    const Step steps[] = {{Qt::Key_Down, 2}, {Qt::Key_Right, 0}, {Qt::Key_Up, 2}, {Qt::Key_Left, 1}};
    int expectedClicks = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        QRadioButton* focused = buttons[group->GetItemIndex()];
        focused->setFocus();
        test::SendKey(*focused, step.key);
        EXPECT_EQ(group->GetItemIndex(), step.index);
        EXPECT_TRUE(buttons[step.index]->hasFocus() || !QApplication::focusWidget());
        EXPECT_EQ(clicks, ++expectedClicks);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(bool(buttons[i]->focusPolicy() & Qt::TabFocus), i == step.index) << i;
    }
}

} // namespace
} // namespace winlib
