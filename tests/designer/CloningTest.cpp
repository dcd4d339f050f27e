// CloningTest.cpp — creating controls by cloning prototypes: every designable class, the 3D
// placeholder's stored bytes, and a prototype whose handler the design form does not publish.
#include "DesignerTestSupport.h"

#include "designer/DsnProp.h"

#include "winlib/ClassDefinition.h"
#include "winlib/palette/DesignableControls.h"
#include "winlib/palette/Placeholders.h"

#include <set>

namespace kelvory::designer::test {
namespace {

// The main window's part: it publishes a handler the design form does not.
class TMainWindow : public TForm {
    // Tests creating controls by cloning palette prototypes. The Cloning fixture registers the
    // designable classes and makes each prototype under a separate main window, parked off-screen
    // in a panel and named "Dpst_" plus its class name. Drop installs the prototype as the palette
    // template and clicks the stage, returning the control the stage last recorded as created. The
    // checks cover every registered designable class and its property values, the stored bytes of
    // the 3D placeholder, and a prototype whose OnClick is bound to a method that only TMainWindow
    // publishes, which must stop the clone.
    WINLIB_OBJECT
public:
    using TForm::TForm;
    void PrototypeClick(TObject*) {}
};

} // namespace
WINLIB_DEFINE_CLASS(TMainWindow, TForm, [](TClassMembers& m) {
    // Only TMainWindow publishes PrototypeClick; the design form's class does not.
    m.AddMethod(PublishMethod("PrototypeClick", &TMainWindow::PrototypeClick));
})
namespace {

class Cloning : public TDesignFixture<> {
protected:
    void SetUp() override {
        TDesignFixture::SetUp();
        // The returned list is kept so that the test can visit every class and check how many
        // there are.
        classes = RegisterDesignableControls(TControlOrder::Environment);
        main = std::make_unique<TMainWindow>(nullptr);
        prototypes = new TPanel(main.get());
        prototypes->SetName("DsnDpstPanel");
        prototypes->SetParent(main.get());
        // Negative coordinates keep the prototype panel out of view on the main window.
        prototypes->SetBounds(-100, -100, 50, 50);
        palette = new TTestPalette(form);
        controller->SetDsnPanel(palette);
        ShowForm();
        controller->SetDesigning(true);
    }
    TControl* Prototype(const TClass& cls) {
        // The main window, not the design form, owns the prototypes, so their names never clash
        // with the designed controls.
        TComponent* component = cls.CreateComponent(main.get());
        auto* control = component->As<TControl>();
        control->SetName("Dpst_" + cls.ClassName());
        control->SetParent(prototypes);
        control->SetBounds(-50, -50, 20, 20);
        return control;
    }
    // Drops [prototype] with a click at (100, 200); the control made, or null.
    TControl* Drop(TControl* prototype) {
        // Clearing first makes a drop that creates nothing return null instead of an earlier
        // control.
        stage->Created.clear();
        palette->Template = prototype;
        ClickAt(*stage, QPoint(100, 200));
        return stage->Created.empty() ? nullptr : stage->Created.back();
    }

    std::vector<const TClass*> classes;
    std::unique_ptr<TMainWindow> main;
    TPanel* prototypes = nullptr;
    TTestPalette* palette = nullptr;
};

TEST_F(Cloning, EveryDesignableClassClonesWithThePrototypesProperties) {
    ASSERT_EQ(classes.size(), 49u);
    // Set by the drop, the name rule, the hook and the place among siblings: not the prototype's.
    const std::set<std::string> own = {"Name", "Left", "Top", "Width", "Height", "Cursor", "TabOrder"};
    for (const TClass* cls : classes) {
        SCOPED_TRACE(cls->ClassName());
        TControl* prototype = Prototype(*cls);
        TControl* clone = Drop(prototype);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->ClassName(), cls->ClassName());
        EXPECT_EQ(prototype->GetName(), "Dpst_" + cls->ClassName());
        // The clone's base name is the class name without its first letter: TButton gives Button1.
        const std::string base = cls->ClassName().substr(1);
        EXPECT_EQ(clone->GetName(), base + "1");
        // A control showing its name shows the clone's own; the others keep what they had.
        if (prototype->GetText() == prototype->GetName()) {
            EXPECT_EQ(clone->GetText(), clone->GetName());
        }
        // Both property lists come from the same class, so items are compared pairwise by index.
        const TObjInfo before(prototype), after(clone);
        ASSERT_EQ(before.Count(), after.Count());
        for (int32_t i = 0; i < before.Count(); ++i) {
            TMyPropInfo p, c;
            before.GetItems(i, p);
            after.GetItems(i, c);
            // This skips the properties in own, and a Caption or Text that followed the
            // prototype's name.
            if (own.count(p.Name) || ((p.Name == "Caption" || p.Name == "Text") && p.Value == prototype->GetName()))
                continue;
            EXPECT_EQ(c.Value, p.Value) << p.Name;
        }
        delete clone;
    }
}

TEST_F(Cloning, TheThreeDPlaceholderKeepsItsStoredBytes) {
    auto* prototype = Prototype(Tmorfit3dWorld::StaticClass())->As<Tmorfit3dWorld>();
    ASSERT_NE(prototype, nullptr);
    std::string bytes(96, '\0');
    // Fills the buffer with a varied pattern: byte 0 is 1, byte 1 is 8, and byte 36 is 253, after
    // which the value wraps in char.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    prototype->SetControlData(bytes);
    auto* clone = dynamic_cast<Tmorfit3dWorld*>(Drop(prototype));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetControlData(), bytes);
    EXPECT_EQ(clone->GetName(), "morfit3dWorld1");
}

TEST_F(Cloning, AHandlerTheDesignFormDoesNotPublishEndsTheClone) {
    TControl* prototype = Prototype(TButton::StaticClass());
    auto* button = prototype->As<TButton>();
    // Binds the button's OnClick to the main window's published method, which the design form
    // cannot resolve.
    button->OnClick = TNotifyEvent(TMethod::Published(*main->ClassType().FindMethod("PrototypeClick"), *main));
    const size_t before = form->Components().size();
    EXPECT_EQ(Drop(prototype), nullptr);
    // The failed clone adds no component to the form.
    EXPECT_EQ(form->Components().size(), before);
    EXPECT_EQ(prototype->GetName(), "Dpst_TButton");
    // The prototype keeps its name and text, so an aborted clone leaves it untouched.
    EXPECT_EQ(prototype->GetText(), "Dpst_TButton");
    EXPECT_EQ(palette->Template, nullptr);
    // The palette template is cleared, and creation is ended exactly once, even on failure.
    EXPECT_EQ(palette->EndCreatingCalls, 1);
}

} // namespace
} // namespace kelvory::designer::test
