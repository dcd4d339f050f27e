// DesignerTestSupport.h — a designed form for the designer's tests: a panel standing in for the
// design surface, a controller of the system's variant with grid 8, a palette that hands out one
// prototype, and mouse input sent through Qt to the controls' widgets.
#pragma once

#include "../winlib/WidgetTestSupport.h"

#include "designer/DsnRegister.h"

#include "winlib/Forms.h"
#include "winlib/controls/Buttons.h"
#include "winlib/controls/Panels.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace designer::test {

using namespace winlib;

// The surface's part as the controller sees it, over a plain panel.
class TTestStage final : public TPanel, public TDsnStageLink {
public:
    explicit TTestStage(TComponent* owner) : TPanel(owner) { SetTabStop(true); }
    TWinControl& StageControl() override { return *this; }
    TRubberbandValues Rubberband() const override { return Band; }
    void SetController(TDsnRegister* controller) override { Controller = controller; }
    void SetDesignig(bool designing) override { Designing = designing; }
    void SelectQuery(TComponent* component, TSelectActions& canSelect) override {
        if (OnSelectQuery) OnSelectQuery(component, canSelect);
    }
    void DeleteQuery(TComponent* component, bool& canDelete) override {
        if (OnDeleteQuery) OnDeleteQuery(component, canDelete);
    }
    void CoverQuery(TControl* control, TCoverAccept& canCover) override {
        if (OnCoverQuery) OnCoverQuery(control, canCover);
    }
    void ControlCreate(TControl* control) override { Created.push_back(control); }
    void WndProc(TMessage& message) override {
        if (message.Msg == DSN_CLIENTDEATH) {
            if (Controller) Controller->ClientDeath(static_cast<uint64_t>(message.WParam));
            return;
        }
        TPanel::WndProc(message);
    }

    TRubberbandValues Band;
    TDsnRegister* Controller = nullptr;
    bool Designing = false;
    std::function<void(TComponent*, TSelectActions&)> OnSelectQuery;
    std::function<void(TComponent*, bool&)> OnDeleteQuery;
    std::function<void(TControl*, TCoverAccept&)> OnCoverQuery;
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

} // namespace designer::test
