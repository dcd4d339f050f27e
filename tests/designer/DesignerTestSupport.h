// DesignerTestSupport.h — a designed form for the designer's tests: a panel standing in for the
// design surface, a controller of the system's variant with grid 8, a palette that hands out one
// prototype, and mouse input sent through Qt to the controls' widgets.
#pragma once

#include "../winlib/WidgetTestSupport.h"

#include "designer/DsnRegister.h"
#include "designer/DsnStage.h"

#include "winlib/Forms.h"
#include "winlib/controls/Buttons.h"
#include "winlib/controls/Panels.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvory::designer::test {

using namespace winlib;

// The design surface, recording what the controller tells it and the controls it reports.
class TTestStage final : public TDsnStage {
public:
    explicit TTestStage(TComponent* owner) : TDsnStage(owner) {
        OnControlCreate = [this](TObject*, TComponent* component) { Created.push_back(component->As<TControl>()); };
    }
    void SetDesignig(bool designing) override { Designing = designing; }
    // The link the stage holds (the controller sets it).
    TDsnController* Controller() const { return GetController(); }

    bool Designing = false;
    std::vector<TControl*> Created;
};

// A palette whose template is whatever the test picks.
class TTestPalette final : public TCustomCmpPlt {
public:
    using TCustomCmpPlt::TCustomCmpPlt;
    void SetDesigning(bool on) override { m_designing = on; }
    TComponent* GetTemplate() override { return Template; }
    void SetTemplate(TComponent* component) override { Template = component; }
    void SetArrowButton(TArrowButton* button) override { Arrow = button; }
    void EndCreating() override { ++EndCreatingCalls; }

    TComponent* Template = nullptr;
    TArrowButton* Arrow = nullptr;
    int EndCreatingCalls = 0;
};

inline void Press(TWinControl& control, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton) {
    winlib::test::SendMouse(*control.Widget(), QEvent::MouseButtonPress, point, button, modifiers);
}
inline void Move(TWinControl& control, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    winlib::test::SendMouse(*control.Widget(), QEvent::MouseMove, point, Qt::LeftButton, modifiers);
}
inline void Release(TWinControl& control, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    Qt::MouseButton button = Qt::LeftButton) {
    winlib::test::SendMouse(*control.Widget(), QEvent::MouseButtonRelease, point, button, modifiers);
}
inline void ClickAt(TWinControl& control, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    Qt::MouseButton button = Qt::LeftButton) {
    Press(control, point, modifiers, button);
    Release(control, point, modifiers, button);
}
inline void Drag(TWinControl& control, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Press(control, from, modifiers);
    Move(control, (from + to) / 2, modifiers);
    Move(control, to, modifiers);
    Release(control, to, modifiers);
}

// A shown form with the stand-in surface at (0, 0, 400, 300) and a controller of [Controller].
template<class Controller = TDsnDpRegister>
class TDesignFixture : public testing::Test {
protected:
    void SetUp() override {
        winlib::test::EnsureApplication();
        form = new TForm(nullptr);
        form->SetBounds(100, 100, 500, 400);
        stage = new TTestStage(form);
        stage->SetName("DsnStage1");
        stage->SetParent(form);
        stage->SetBounds(0, 0, 400, 300);
        controller = new Controller(form);
        controller->SetDsnStage(stage);
    }
    void TearDown() override {
        delete form;
        DispatchPostedMessages();
        ClipCursor(nullptr);
    }
    void ShowForm() {
        form->Show();
        ASSERT_TRUE(winlib::test::ProcessUntil([&] { return form->GetActive(); }));
    }
    template<class T>
    T* Make(const std::string& name, TWinControl* parent, QRect bounds) {
        auto* control = new T(form);
        control->SetName(name);
        control->SetParent(parent);
        control->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
        return control;
    }
    std::vector<TComponent*> Selection() const {
        return controller->Targets() ? controller->Targets()->Items() : std::vector<TComponent*>{};
    }
    // The handle windows on [parent].
    static std::vector<TSmallRect*> HandlesOn(TWinControl& parent) {
        std::vector<TSmallRect*> handles;
        for (TWinControl* child : parent.WinControls())
            if (auto* handle = dynamic_cast<TSmallRect*>(child)) handles.push_back(handle);
        return handles;
    }

    TForm* form = nullptr;
    TTestStage* stage = nullptr;
    Controller* controller = nullptr;
};

} // namespace kelvory::designer::test
