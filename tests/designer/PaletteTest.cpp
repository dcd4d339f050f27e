// PaletteTest.cpp — the palette, its buttons, the design switch, and drops with the real palette.
#include "DesignerTestSupport.h"

#include "designer/DsnPanel.h"
#include "designer/DsnSwitch.h"

#include "winlib/ClassRegistry.h"
#include "winlib/Dialogs.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"
#include "winlib/controls/Lists.h"

namespace kelvory::designer::test {
namespace {

// The scripted dialogs, with a look at the designer when a message shows.
class TWatchedDialogs final : public TDialogService {
public:
    int MessageBox(std::string_view text, std::string_view caption, uint32_t flags) override {
        return m_inner.MessageBox(text, caption, flags);
    }
    int MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons) override {
        return m_inner.MessageDlg(text, type, buttons);
    }
    void ShowMessage(std::string_view text, std::string_view caption) override {
        // The hook runs before the inner service records and answers the message, so a test can
        // look at the designer's state at the moment the message is shown.
        if (OnShowMessage) OnShowMessage();
        m_inner.ShowMessage(text, caption);
    }
    std::optional<std::string> InputQuery(std::string_view caption, std::string_view prompt,
                                          std::string_view value) override {
        return m_inner.InputQuery(caption, prompt, value);
    }
    std::optional<std::string> OpenFile(const TFileDialogOptions& options) override {
        return m_inner.OpenFile(options);
    }
    std::optional<std::string> SaveFile(const TFileDialogOptions& options) override {
        return m_inner.SaveFile(options);
    }
    std::optional<std::string> SelectDirectory(std::string_view caption, std::string_view start) override {
        return m_inner.SelectDirectory(caption, start);
    }
    int ShowModal(std::string_view caption, const std::function<int()>& runLoop) override {
        return m_inner.ShowModal(caption, runLoop);
    }
    const std::vector<TDialogRecord>& Transcript() const { return m_inner.Transcript(); }

    std::function<void()> OnShowMessage;

private:
    // Every override forwards to this scripted service, which also keeps the transcript the tests
    // read.
    TScriptedDialogService m_inner;
};

// A main window as the environment builds it in code: the palette with its pointer button and
// three palette buttons (one naming nothing), the hidden prototypes, and the switch.
class Palette : public TDesignFixture<> {
protected:
    void SetUp() override {
        TDesignFixture::SetUp();
        // The designer classes and the three prototype classes are registered, so that reading
        // from files and cloning can find them by name.
        RegisterDesignerClasses();
        for (const TClass* cls : {&TButton::StaticClass(), &TSpeedButton::StaticClass(), &TListBox::StaticClass()})
            RegisterClass(*cls);
        main = new TForm(nullptr);
        main->SetBounds(620, 100, 300, 200);
        palette = new TDsnPanel(main);
        palette->SetName("DsnPanel1");
        palette->SetParent(main);
        palette->SetBounds(0, 0, 300, 60);
        arrow = new TArrowButton(main);
        arrow->SetName("ArrowButton1");
        arrow->SetParent(palette);
        arrow->SetBounds(8, 8, 33, 33);
        // The lefts follow the arrow at 8 with a width of 33 (8 + 33 = 41, 74, 107, 140), so all
        // five buttons sit side by side on the palette.
        buttonButton = PaletteButton("DsnButton1", "Dpst_TButton", 41);
        speedButton = PaletteButton("DsnButton2", "Dpst_TSpeedButton", 74);
        listButton = PaletteButton("DsnButton3", "Dpst_TListBox", 107);
        // No prototype named Dpst_Nothing exists, so this button resolves to a null prototype.
        nothingButton = PaletteButton("DsnButton4", "Dpst_Nothing", 140);
        prototypes = new TPanel(main);
        prototypes->SetName("DsnDpstPanel");
        prototypes->SetParent(main);
        // The prototypes sit off-screen, each 20 by 20 at (-50, -50) inside a panel that is itself
        // placed at (-100, -100).
        prototypes->SetBounds(-100, -100, 50, 50);
        protoButton = Prototype<TButton>("Dpst_TButton");
        Prototype<TSpeedButton>("Dpst_TSpeedButton");
        Prototype<TListBox>("Dpst_TListBox");
        dsnSwitch = new TDsnSwitch(main);
        dsnSwitch->SetName("DsnSwitch1");
        dsnSwitch->SetParent(main);
        dsnSwitch->SetBounds(200, 100, 33, 33);
        // The switch turns design mode on and off through this controller.
        dsnSwitch->SetDsnRegister(controller);
        // Built in code: the after-loading behaviour of the buttons and the switch.
        for (TComponent* c : {static_cast<TComponent*>(arrow), static_cast<TComponent*>(dsnSwitch)}) c->Loaded();
        for (TDsnButton* b : {buttonButton, speedButton, listButton, nothingButton}) b->Loaded();
        // The palette and the pointer button are wired to the controller after Loaded, and before
        // the forms are shown.
        controller->SetDsnPanel(palette);
        controller->SetArrowButton(arrow);
        dialogs = new TWatchedDialogs();
        // The unique_ptr takes ownership of the watched dialogs, and the raw pointer is kept for
        // test access. The previous service is kept so that TearDown can restore it.
        oldDialogs = SetDialogService(std::unique_ptr<TDialogService>(dialogs));
        main->Show();
        ShowForm();
    }
    void TearDown() override {
        // The old dialog service is restored first. Main was created without an owner, so the
        // fixture frees it before the base fixture tears down.
        SetDialogService(std::move(oldDialogs));
        delete main;
        TDesignFixture::TearDown();
    }
    TDsnButton* PaletteButton(const std::string& name, const std::string& geneName, int left) {
        auto* b = new TDsnButton(main);
        b->SetName(name);
        b->SetParent(palette);
        b->SetBounds(left, 8, 33, 33);
        b->SetGeneName(geneName);
        return b;
    }
    template<class T>
    T* Prototype(const std::string& name) {
        auto* c = new T(main);
        c->SetName(name);
        c->SetParent(prototypes);
        c->SetBounds(-50, -50, 20, 20);
        return c;
    }
    // A click on a palette button through Qt, at its place on the palette's widget.
    void ClickPalette(TControl& button) { ClickAt(*palette, QPoint(button.GetLeft() + 5, button.GetTop() + 5)); }
    std::vector<TSpeedButton*> AllPaletteButtons() const {
        return {arrow, buttonButton, speedButton, listButton, nothingButton};
    }

    TForm* main = nullptr;
    TDsnPanel* palette = nullptr;
    TArrowButton* arrow = nullptr;
    TDsnButton *buttonButton = nullptr, *speedButton = nullptr, *listButton = nullptr, *nothingButton = nullptr;
    TPanel* prototypes = nullptr;
    TButton* protoButton = nullptr;
    TDsnSwitch* dsnSwitch = nullptr;
    TWatchedDialogs* dialogs = nullptr;
    std::unique_ptr<TDialogService> oldDialogs;
};

TEST_F(Palette, ButtonsAreUsableOnlyInDesignModeAndArmTheirPrototypes) {
    // Outside design mode every palette button, including the pointer, is disabled.
    for (TSpeedButton* b : AllPaletteButtons()) EXPECT_FALSE(b->GetEnabled()) << b->GetName();
    dsnSwitch->DesignOn();
    EXPECT_TRUE(controller->GetDesigning());
    for (TSpeedButton* b : AllPaletteButtons()) EXPECT_TRUE(b->GetEnabled()) << b->GetName();
    EXPECT_TRUE(arrow->GetDown());
    EXPECT_EQ(palette->GetTemplate(), nullptr);
    // DesignOn resolves each button's gene name to the prototype of that name under the prototype
    // panel.
    EXPECT_EQ(buttonButton->GetPrototype(), protoButton);
    EXPECT_EQ(nothingButton->GetPrototype(), nullptr);

    // Clicking a palette button pushes it down, raises the pointer and arms its prototype as the
    // palette template.
    ClickPalette(*buttonButton);
    EXPECT_TRUE(buttonButton->GetDown());
    EXPECT_FALSE(arrow->GetDown());
    EXPECT_EQ(palette->GetTemplate(), protoButton);

    // A button naming nothing puts the pointer down and leaves the armed template.
    ClickPalette(*nothingButton);
    EXPECT_TRUE(arrow->GetDown());
    EXPECT_FALSE(nothingButton->GetDown());
    EXPECT_EQ(palette->GetTemplate(), protoButton);

    // Clicking the pointer disarms the palette.
    ClickPalette(*arrow);
    EXPECT_EQ(palette->GetTemplate(), nullptr);

    // DesignOff disables every palette button again.
    dsnSwitch->DesignOff();
    EXPECT_FALSE(controller->GetDesigning());
    for (TSpeedButton* b : AllPaletteButtons()) EXPECT_FALSE(b->GetEnabled()) << b->GetName();
}

TEST_F(Palette, ADropNamesSelectsAndReportsTheCloneAndGoesBackToThePointer) {
    struct Case {
        TDsnButton* button;
        const char* name;
        const char* text; // the clone's caption or text
    };
    const Case cases[] = {
        {buttonButton, "Button1", "Button1"},
        {speedButton, "SpeedButton1", ""},
        {listButton, "ListBox1", ""},
    };
    dsnSwitch->DesignOn();
    // Each round arms one palette button and drags the same rectangle on the stage. The palette
    // returns to the pointer after the drop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage->Created.clear();
        ClickPalette(*c.button);
        ASSERT_NE(palette->GetTemplate(), nullptr);
        // The press (21, 13) snaps to (16, 8) and the release (107, 50) to (104, 48), giving a
        // clone of 88 by 40 at (16, 8).
        Drag(*stage, QPoint(21, 13), QPoint(107, 50));
        ASSERT_EQ(stage->Created.size(), 1u);
        TControl* created = stage->Created.front();
        EXPECT_EQ(created->GetName(), c.name);
        // Only the TButton clone takes its new name as its text. The speed button and the list box
        // come out with empty text.
        EXPECT_EQ(created->GetText(), c.text);
        // The clone belongs to the designed form, not to the main window that owns the prototypes.
        EXPECT_EQ(created->GetOwner(), form);
        EXPECT_EQ(created->GetParent(), stage);
        EXPECT_EQ(created->BoundsRect(), QRect(16, 8, 88, 40));
        EXPECT_EQ(Selection(), std::vector<TComponent*>{created});
        EXPECT_TRUE(arrow->GetDown());
        EXPECT_EQ(palette->GetTemplate(), nullptr);
    }
    // The prototypes kept their names and captions.
    EXPECT_EQ(protoButton->GetName(), "Dpst_TButton");
    EXPECT_EQ(protoButton->GetText(), "Dpst_TButton");
}

TEST_F(Palette, TheSwitchShowsItsMessageBeforeHookingAndComparesWithTheController) {
    dsnSwitch->SetDsnMessageFlg(true);
    int hooksWhenShown = -1;
    // The hook count is sampled while the message is up. It is zero at that moment, which shows
    // the message comes before any hooking.
    dialogs->OnShowMessage = [&] { hooksWhenShown = controller->HookCount(); };
    dsnSwitch->DesignOn();
    ASSERT_EQ(dialogs->Transcript().size(), 1u);
    EXPECT_EQ(dialogs->Transcript()[0].Kind, "ShowMessage");
    EXPECT_EQ(dialogs->Transcript()[0].Text, "Now, Starting Design");
    EXPECT_EQ(hooksWhenShown, 0);
    EXPECT_EQ(controller->HookCount(), 1);

    // In the state they would set, both do nothing.
    dsnSwitch->DesignOn();
    EXPECT_EQ(dialogs->Transcript().size(), 1u);
    dsnSwitch->DesignOff();
    EXPECT_FALSE(controller->GetDesigning());
    EXPECT_FALSE(dsnSwitch->GetDown());
    dsnSwitch->DesignOff();
    EXPECT_FALSE(controller->GetDesigning());

    // A failed load leaves design mode off with the switch down: DesignOn still switches on.
    dsnSwitch->SetDsnMessageFlg(false);
    dsnSwitch->DesignOn();
    ASSERT_TRUE(controller->GetDesigning());
    // A load that fails throws and turns design mode off, but the switch stays down.
    EXPECT_THROW(stage->LoadFromFile("/nonexistent/kelvory-missing.bin"), std::exception);
    EXPECT_FALSE(controller->GetDesigning());
    EXPECT_TRUE(dsnSwitch->GetDown());
    // DesignOn compares with the controller's state rather than with the switch's own down state,
    // so it switches on again. The hook count stays at one.
    dsnSwitch->DesignOn();
    EXPECT_TRUE(controller->GetDesigning());
    EXPECT_EQ(controller->HookCount(), 1);

    // A click toggles it like any switch.
    ClickAt(*main, QPoint(205, 105));
    EXPECT_FALSE(controller->GetDesigning());
    ClickAt(*main, QPoint(205, 105));
    EXPECT_TRUE(controller->GetDesigning());
}

TEST_F(Palette, APaletteButtonStillArmsAfterARightClickOnADesignedControl) {
    auto* button = Make<TButton>("Button1", stage, QRect(16, 16, 80, 24));
    dsnSwitch->DesignOn();
    // The right click selects the button and must release the capture, or the palette click below
    // would not reach the palette.
    ClickAt(*button, QPoint(5, 5), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Selection(), std::vector<TComponent*>{button});
    EXPECT_EQ(GetCapture(), 0u);
    ClickPalette(*buttonButton);
    EXPECT_EQ(palette->GetTemplate(), protoButton);
}

TEST_F(Palette, ScreenshotOfThePaletteWithThePointerDown) {
    for (TDsnButton* b : {buttonButton, speedButton, listButton, nothingButton})
        b->SetCaption(b->GetGeneName().substr(6, 3));
    dsnSwitch->DesignOn();
    // Pending events are processed so the palette is painted before the grab.
    QCoreApplication::processEvents();
    const QImage image = main->Widget()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // Kept beside the test program as an artefact of the run.
    image.save(QCoreApplication::applicationDirPath() + "/designer-palette.png");
}

// ---- Palette buttons read from form files --------------------------------------------------------

std::string Bytes(std::string_view text) { return std::string(text); }

TEST(PaletteFile, GeneNameIsWrittenAsAnEightBitStringAndReadBack) {
    winlib::test::EnsureApplication();
    RegisterDesignerClasses();
    struct Case {
        std::string geneName;
        std::string value; // the defined property's value bytes
    };
    const Case cases[] = {
        {"Dpst_TButton", Bytes("\x06\x0c"
                               "Dpst_TButton")},
        {"", Bytes(std::string_view("\x06\x00", 2))},
        {"Dpst_\xc3\xa9", Bytes(std::string_view("\x14\x07\x00\x00\x00"
                                                 "Dpst_\xc3\xa9",
                                                 12))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geneName);
        TForm form(nullptr);
        auto* palette = new TDsnPanel(&form);
        palette->SetName("DsnPanel1");
        palette->SetParent(&form);
        auto* button = new TDsnButton(&form);
        button->SetName("DsnButton1");
        button->SetParent(palette);
        button->SetGeneName(c.geneName);
        std::string bytes;
        // Only the button is written, so the bytes hold its properties, including the defined
        // GeneName property.
        TWriter(bytes, &form).WriteComponents({button});
        const std::string property = Bytes("\x08"
                                           "GeneName") +
                                     c.value;
        EXPECT_NE(bytes.find(property), std::string::npos);
        // Defined properties come last, right before the end of the property list.
        EXPECT_EQ(bytes.find(property + std::string(1, '\0')), bytes.find(property));

        TForm other(nullptr);
        auto* otherPalette = new TDsnPanel(&other);
        otherPalette->SetParent(&other);
        TReaderOptions options;
        options.Root = &other;
        options.Owner = &other;
        // The palette is given as the parent for the reader, so the read button attaches itself to
        // that palette.
        options.Parent = otherPalette;
        TReader(bytes, options).ReadComponents();
        auto* read = other.FindComponent("DsnButton1");
        ASSERT_NE(read, nullptr);
        auto* readButton = read->As<TDsnButton>();
        ASSERT_NE(readButton, nullptr);
        EXPECT_EQ(readButton->GetGeneName(), c.geneName);
        EXPECT_EQ(readButton->GetPalette(), otherPalette);
        EXPECT_EQ(otherPalette->Buttons(), std::vector<TDsnButton*>{readButton});
        // A button read into a palette starts disabled and in the palette group, just like one
        // made in code before design mode is on.
        EXPECT_FALSE(readButton->GetEnabled());
        EXPECT_EQ(readButton->GetGroupIndex(), PaletteGroup);
    }
}

// Palette buttons on a plain form (a user's form file, or the runtime player) have no palette:
// their clicks do the speed-button work and nothing else.
TEST(PaletteFile, ButtonsOutsideAPaletteClickHarmlessly) {
    winlib::test::EnsureApplication();
    RegisterDesignerClasses();
    TForm source(nullptr);
    auto* button = new TDsnButton(&source);
    button->SetName("DsnButton1");
    button->SetParent(&source);
    button->SetGeneName("Dpst_TButton");
    auto* arrowButton = new TArrowButton(&source);
    arrowButton->SetName("ArrowButton1");
    arrowButton->SetParent(&source);
    std::string bytes;
    // Both buttons are written from a source form that has no palette.
    TWriter(bytes, &source).WriteComponents({button, arrowButton});

    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    TReaderOptions options;
    options.Root = &form;
    options.Owner = &form;
    options.Parent = &form;
    // Read onto a plain form, the button finds no palette and the arrow finds no design panel.
    TReader(bytes, options).ReadComponents();
    auto* readButton = form.FindComponent("DsnButton1")->As<TDsnButton>();
    auto* readArrow = form.FindComponent("ArrowButton1")->As<TArrowButton>();
    ASSERT_NE(readButton, nullptr);
    ASSERT_NE(readArrow, nullptr);
    EXPECT_EQ(readButton->GetPalette(), nullptr);
    EXPECT_EQ(readArrow->GetDsnPanel(), nullptr);
    for (TSpeedButton* b : {static_cast<TSpeedButton*>(readButton), static_cast<TSpeedButton*>(readArrow)}) {
        // They are enabled by hand before clicking. Each click must not throw and leaves the
        // button down, as a plain speed button would be.
        b->SetEnabled(true);
        EXPECT_NO_THROW(b->Click());
        EXPECT_TRUE(b->GetDown());
    }
}

} // namespace
} // namespace kelvory::designer::test
