// StageControllerTest.cpp — the controller driving the real design surface: loading and saving
// form files in design mode, and the Delete key held down.
#include "DesignerTestSupport.h"

#include "winlib/ClassRegistry.h"
#include "winlib/controls/Panels.h"

#include <QKeyEvent>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kelvory::designer::test {
namespace {

class StageWithController : public TDesignFixture<> {
protected:
    void SetUp() override {
        TDesignFixture::SetUp();
        // TButton and TPanel are registered here, which is what lets the file loaded below contain
        // them.
        RegisterClass(TButton::StaticClass());
        RegisterClass(TPanel::StaticClass());
        // The directory name includes the process id and the test name, so runs and tests never
        // share files.
        dir = std::filesystem::temp_directory_path() / ("kelvory-stagectl-" + std::to_string(::getpid()) + "-" +
                                                        testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        TDesignFixture::TearDown();
        std::error_code ec;
        // The error_code overload keeps cleanup from throwing if removal fails.
        std::filesystem::remove_all(dir, ec);
    }
    std::string File(const std::string& name) const { return (dir / name).string(); }
    static std::string ReadAll(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Key(QEvent::Type type, bool autoRepeat) {
        // A synthetic Delete key whose autoRepeat flag the caller chooses, sent straight to the
        // stage widget.
        QKeyEvent event(type, Qt::Key_Delete, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(stage->Widget(), &event);
    }
    TButton* Named(const std::string& name) const {
        auto* component = form->FindComponent(name);
        // Gives nullptr when no component has that name.
        return component ? component->As<TButton>() : nullptr;
    }

    std::filesystem::path dir;
};

TEST_F(StageWithController, LoadingInDesignModeSwitchesOffAndOnAndHooksTheLoadedControls) {
    Make<TButton>("Button1", stage, QRect(16, 16, 80, 24));
    Make<TPanel>("Panel1", stage, QRect(200, 100, 150, 150));
    stage->SaveToFile(File("two.bin"));
    delete form->FindComponent("Button1");
    delete form->FindComponent("Panel1");
    ShowForm();

    controller->SetDesigning(true);
    // Before loading, only the stage is hooked; loading hooks each loaded control, giving 3.
    EXPECT_EQ(controller->HookCount(), 1); // the stage alone
    stage->LoadFromFile(File("two.bin"));
    EXPECT_TRUE(controller->GetDesigning());
    EXPECT_TRUE(stage->Designing);
    EXPECT_EQ(controller->HookCount(), 3); // stage, button, panel
    EXPECT_EQ(stage->TargetsCount(), -1); // design mode began anew: no selection step yet

    TButton* loaded = Named("Button1");
    ASSERT_NE(loaded, nullptr);
    int clicks = 0;
    loaded->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    ClickAt(*loaded, QPoint(5, 5));
    QCoreApplication::processEvents();
    // In design mode a click selects the control without firing its OnClick.
    EXPECT_EQ(clicks, 0);
    ASSERT_EQ(stage->TargetsCount(), 1);
    EXPECT_EQ(stage->GetControls(0), loaded);
    EXPECT_EQ(stage->GetControls(1), nullptr);
}

TEST_F(StageWithController, AFailedLoadLeavesDesignModeOff) {
    Make<TButton>("Button1", stage, QRect(16, 16, 80, 24));
    ShowForm();
    controller->SetDesigning(true);
    ClickAt(*Named("Button1"), QPoint(5, 5));
    ASSERT_EQ(stage->TargetsCount(), 1);

    // An empty file, a bare header and a wrong header all make the load throw; design mode is
    // entered again each time because the previous failure turned it off.
    for (const char* bytes : {"", "TPF0", "NOPE"}) {
        SCOPED_TRACE(bytes);
        std::ofstream(File("bad.bin"), std::ios::binary) << bytes;
        controller->SetDesigning(true);
        EXPECT_THROW(stage->LoadFromFile(File("bad.bin")), std::exception);
        EXPECT_FALSE(controller->GetDesigning());
        EXPECT_FALSE(stage->Designing);
        EXPECT_EQ(controller->HookCount(), 0);
        EXPECT_EQ(stage->TargetsCount(), -1);
    }
    controller->SetDesigning(true);
    EXPECT_THROW(stage->LoadFromFile(File("missing.bin")), std::exception);
    EXPECT_FALSE(controller->GetDesigning());
    EXPECT_EQ(stage->TargetsCount(), -1);
    EXPECT_NE(Named("Button1"), nullptr); // a bad file costs nothing on the stage
}

// Saving in design mode empties the selection and writes the arrow cursor of hooked controls;
// design mode itself goes on.
TEST_F(StageWithController, SavingInDesignModeStoresTheArrowCursorAndKeepsDesigning) {
    auto* button = Make<TButton>("Button1", stage, QRect(16, 16, 80, 24));
    ShowForm();
    controller->SetDesigning(true);
    ClickAt(*button, QPoint(5, 5));
    ASSERT_EQ(stage->TargetsCount(), 1);
    stage->SaveToFile(File("design.bin"));
    EXPECT_EQ(stage->TargetsCount(), 0);
    EXPECT_TRUE(controller->GetDesigning());
    EXPECT_EQ(controller->HookCount(), 2);

    const std::string bytes = ReadAll(File("design.bin"));
    // "Cursor", then code 7 (identifier) with "crArrow".
    const std::string cursor = std::string("\x06"
                                           "Cursor"
                                           "\x07\x07"
                                           "crArrow",
                                           16);
    EXPECT_NE(bytes.find(cursor), std::string::npos);

    controller->SetDesigning(false);
    stage->SaveToFile(File("live.bin"));
    // Outside design mode the Cursor property is not written at all.
    EXPECT_EQ(ReadAll(File("live.bin")).find("Cursor"), std::string::npos);
}

TEST_F(StageWithController, HoldingDeleteDeletesOnceWhenTheKeyComesUp) {
    Make<TButton>("Button1", stage, QRect(16, 16, 80, 24));
    Make<TButton>("Button2", stage, QRect(16, 56, 80, 24));
    ShowForm();
    controller->SetDesigning(true);
    int queries = 0;
    stage->OnDeleteQuery = [&](TObject*, TComponent*, bool&) { ++queries; };
    ClickAt(*Named("Button1"), QPoint(5, 5));
    ClickAt(*Named("Button2"), QPoint(5, 5), Qt::ShiftModifier);
    ASSERT_EQ(stage->TargetsCount(), 2);
    ASSERT_TRUE(stage->Focused());

    Key(QEvent::KeyPress, false);
    // Auto-repeated release/press pairs are ignored while the key is held.
    for (int i = 0; i < 5; ++i) {
        Key(QEvent::KeyRelease, true);
        Key(QEvent::KeyPress, true);
    }
    EXPECT_NE(Named("Button1"), nullptr); // nothing goes while the key is down
    EXPECT_EQ(queries, 0);
    // Only the final non-repeated release deletes, asking OnDeleteQuery once per selected control
    // (2 in all) and leaving only the stage hooked.
    Key(QEvent::KeyRelease, false);
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(Named("Button1"), nullptr);
    EXPECT_EQ(Named("Button2"), nullptr);
    EXPECT_EQ(stage->TargetsCount(), 0);
    EXPECT_EQ(controller->HookCount(), 1);
}

TEST_F(StageWithController, TheLinkEndsFromEitherSide) {
    EXPECT_EQ(stage->Controller(), controller);
    // Unlinking from the controller side clears the stage's pointer and its selection state as
    // well.
    controller->SetDsnStage(nullptr);
    EXPECT_EQ(stage->Controller(), nullptr);
    EXPECT_EQ(stage->TargetsCount(), -1);
    controller->SetDsnStage(stage);
    EXPECT_EQ(stage->Controller(), controller);

    // A second controller takes the stage over; the first one's going leaves the link alone.
    auto* second = new TDsnDpRegister(form);
    second->SetDsnStage(stage);
    EXPECT_EQ(stage->Controller(), second);
    delete controller;
    controller = nullptr;
    EXPECT_EQ(stage->Controller(), second);

    // Deleting the stage clears the remaining controller's link, and switching design mode on with
    // no stage does not throw.
    delete stage;
    stage = nullptr;
    EXPECT_EQ(second->GetDsnStage(), nullptr);
    EXPECT_NO_THROW(second->SetDesigning(true));
}

} // namespace
} // namespace kelvory::designer::test
