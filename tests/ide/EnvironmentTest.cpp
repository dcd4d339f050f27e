// EnvironmentTest.cpp — the environment in-process: start-up, the palette's content, the extras,
// the design form's drops, the object inspector, the project commands, executable creation, the
// about box and the easter egg. Dialogs are answered by the scripted service, and the
// environment's folder F is a temporary folder holding stand-in runtime builds and newform.bin.
#include "EnvironmentFixture.h"
#include "HeadlessProgram.h"
#include "WidgetTestSupport.h"

#include "ide/AboutBox.h"
#include "ide/DesignForm.h"
#include "ide/EasterEgg.h"
#include "ide/Environment.h"
#include "ide/ExeBuilder.h"
#include "ide/Inspector.h"
#include "ide/MainWindow.h"

#include "designer/DsnPanel.h"
#include "designer/DsnRegister.h"
#include "ide/ScriptWindow.h"
#include "ide/Splash.h"
#include "ide/Startup.h"

#include "winlib/ClassRegistry.h"
#include "winlib/ComCtrls.h"
#include "winlib/CommonDialogs.h"
#include "winlib/Dialogs.h"
#include "winlib/ExtCtrls.h"
#include "winlib/FileSave.h"
#include "winlib/Looks.h"
#include "winlib/Menus.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"
#include "winlib/Writer.h"
#include "winlib/palette/HLEditor.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kelvory::ide {
namespace {

using namespace winlib;
namespace fs = std::filesystem;

using test::EnvironmentFixture;
using test::ReadFile;
using test::WriteFile;

// The runtime build [name] ("classic", "modern" or "legacy") of this build tree.
std::string PlayerBuild(const std::string& name) {
    if (name == "classic") return KELVORY_CLASSIC;
    if (name == "modern") return KELVORY_MODERN;
    return KELVORY_LEGACY;
}

// ==== Start-up ====================================================================================

TEST_F(EnvironmentFixture, TenWindowsInOrderUnderTheTitleAndTheMainWindowsBar) {
    EXPECT_EQ(Application().GetTitle(), "Visual Kelvory 4.0");
    EXPECT_EQ(Application().GetMainForm(), w.Main);
    const std::vector<std::string> expected = {"Form1", "Form2", "AboutBox", "Form4",        "Form5",
                                               "Form6", "Form7", "Form8",    "frmInspector", "Form9"};
    std::vector<std::string> names;
    for (int i = 0; i < Application().GetComponentCount(); ++i)
        if (auto* form = Application().GetComponent(i)->As<TCustomForm>()) names.push_back(form->GetName());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(w.Main->GetCaption(), "Visual Kelvory 4.0 Professional");
    EXPECT_EQ(w.Main->GetLeft(), 229);
    EXPECT_EQ(w.Main->GetHeight(), 156);
    EXPECT_EQ(w.Main->GetWidth(), 660);
    w.Main->SetHeight(300); // the bar's height is fixed
    EXPECT_EQ(w.Main->GetHeight(), 156);
    EXPECT_EQ(w.Inspector->GetCaption(), "Object Inspector");
    EXPECT_EQ(w.EmptyInspector->GetCaption(), "Object Inspector");
    EXPECT_FALSE(w.EmptyInspector->GetVisible());
    // The main window was made in the themed look; the script window cleared the new-style flag.
    EXPECT_TRUE(ThemedControls());
    EXPECT_FALSE(NewStyleControls());
    ASSERT_EQ(w.Inspector->JvInspector1->Root().Children.size(), 1u);
    EXPECT_EQ(w.Inspector->JvInspector1->Root().Children[0]->Caption, "Design Form");
}

// The prototypes' windows are made only when something needs them: a prototype must stream (and
// so clone) the same bytes before its window exists as after, or a drop would depend on whether
// the prototype had been looked at before.
TEST_F(EnvironmentFixture, PrototypesStreamTheSameBeforeAndAfterTheirWindowsAreMade) {
    int deferred = 0;
    for (TControl* proto : w.Main->Prototypes) {
        ASSERT_NE(proto, nullptr);
        SCOPED_TRACE(proto->GetName());
        const auto stream = [&] {
            std::string bytes;
            TWriter writer(bytes, w.Main);
            writer.WriteComponents({proto});
            return bytes;
        };
        auto* windowed = proto->As<TWinControl>();
        if (!windowed || windowed->WidgetIfAllocated()) continue;
        ++deferred;
        const std::string before = stream();
        QWidget* widget = windowed->Widget();
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), w.Main->DsnDpstPanel->Widget());
        EXPECT_EQ(stream(), before);
    }
    EXPECT_GT(deferred, 20);
    // The other windows' controls have theirs as before.
    EXPECT_NE(w.Main->DsnButtons[0]->GetParent()->WidgetIfAllocated(), nullptr);
    EXPECT_NE(w.Script->Memo1->WidgetIfAllocated(), nullptr);
}

TEST_F(EnvironmentFixture, TheSplashStepsToOneHundredAndClosesThenNewShowsTheDesign) {
    ASSERT_TRUE(w.Splash->Timer1->GetEnabled());
    EXPECT_EQ(w.Splash->Timer1->GetInterval(), 40u);
    EXPECT_EQ(w.Splash->GetClientWidth(), 482);
    EXPECT_EQ(w.Splash->GetClientHeight(), 292);
    // The splash's modal loop runs until its own timer closes it.
    dialogs->Answer("run");
    int ticks = 0;
    w.Splash->Timer1->OnTimer = [&](TObject* s) {
        ++ticks;
        w.Splash->Timer1Timer(s);
    };
    w.Splash->Timer1->SetInterval(1);
    w.Main->Show(); // the splash, modal, and then New
    EXPECT_EQ(ticks, 100);
    EXPECT_EQ(w.Splash->ProgressBar1->GetPosition(), 100);
    EXPECT_FALSE(w.Splash->Timer1->GetEnabled());
    EXPECT_FALSE(w.Splash->GetVisible());
    EXPECT_TRUE(w.Design->GetVisible());
    EXPECT_EQ(w.Design->GetCaption(), "Form1");
    EXPECT_TRUE(w.Script->GetVisible());
    EXPECT_TRUE(w.Main->Designing());
    EXPECT_TRUE(w.Main->DsnButtons[0]->GetEnabled());
    w.Main->formCaptionEdit->SetText("My Program");
    EXPECT_EQ(w.Design->GetCaption(), "My Program");
}

// ==== Palette ====================================================================================

TEST_F(EnvironmentFixture, PaletteButtonsAndPrototypesFollowTheTable) {
    struct Row {
        int number, left, top, width;
        const char* hint;
        const char* kind;
    };
    // A sample of the table, by hand: the first and last of each column, the narrow one, the
    // hidden one.
    const Row rows[] = {
        {1, 40, 0, 33, "Button - Used to push for an action", "TButton"},
        {10, 337, 0, 33, "Scroll Bar - Used when space is tight and to navigate", "TScrollBar"},
        {11, 40, 33, 33, "Bit Button - Used for a button but with an image", "TBitBtn"},
        {28, 272, 66, 32, "Color Grid - Used for displaying multi-colors in a grid-like style", "TColorGrid"},
        {35, 403, 33, 33, "HTML Viewer - Used for browsing Webpages", "ThtmlLite"},
        {40, 574, 0, 33, "NEW CONTROL - MORFIT 3D WORLD", "Tmorfit3dWorld"},
        {44, 502, 0, 33, "Appearing Label - Used for presentations (Almost like the MS-Powerpoint Textbox)",
         "TJvAppearingLabel"},
        {49, 535, 66, 33, "Dice - Used for games, multimedia, etc.", "TJvDice"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.number);
        designer::TDsnButton* button = w.Main->DsnButtons[static_cast<size_t>(r.number - 1)];
        EXPECT_EQ(button->GetGeneName(), std::string("Dpst_") + r.kind);
        EXPECT_EQ(button->GetName(), "DsnButton" + std::to_string(r.number));
        EXPECT_EQ(button->GetLeft(), r.left);
        EXPECT_EQ(button->GetTop(), r.top);
        EXPECT_EQ(button->GetWidth(), r.width);
        EXPECT_EQ(button->GetHeight(), 33);
        EXPECT_EQ(button->GetHint(), r.hint);
        EXPECT_FALSE(button->GetEnabled());
        EXPECT_EQ(button->GetVisible(), r.number != 40);
        EXPECT_EQ(button->GetShowHint(), r.number != 40);
        TControl* proto = w.Main->Prototypes[static_cast<size_t>(r.number - 1)];
        ASSERT_NE(proto, nullptr);
        EXPECT_EQ(proto->ClassType().ClassName(), r.kind);
        EXPECT_EQ(proto->GetName(), std::string("Dpst_") + r.kind);
        EXPECT_EQ(proto->GetParent(), w.Main->DsnDpstPanel);
    }
    // Every prototype exists, with its own name, and the captions and texts spell that name.
    for (TControl* proto : w.Main->Prototypes) ASSERT_NE(proto, nullptr);
    EXPECT_EQ(w.Main->Prototypes[0]->GetText(), "Dpst_TButton");
    EXPECT_EQ(static_cast<TMemo*>(w.Main->Prototypes[4])->GetLines()->GetText(), "Dpst_TM\nemo\n");
    EXPECT_EQ(w.Main->DsnDpstPanel->GetLeft(), -100);
    EXPECT_EQ(w.Main->DsnDpstPanel->GetTop(), -100);
    EXPECT_EQ(w.Main->pointerButton->GetHint(), "Cursor - Just a temporary spot");
    EXPECT_FALSE(w.Main->pointerButton->GetEnabled());
}

TEST_F(EnvironmentFixture, DroppingFromThePaletteCreatesANamedControlAndFillsTheInspector) {
    StartNew();
    designer::TDsnButton* button = w.Main->DsnButtons[0];
    ASSERT_TRUE(button->GetEnabled());
    EXPECT_EQ(button->GetGeneName(), "Dpst_TButton");
    button->Click();
    EXPECT_EQ(w.Main->palettePanel->GetTemplate(), w.Main->Prototypes[0]);
    QWidget& stage = *w.Design->DsnStage1->Widget();
    winlib::test::SendMouse(stage, QEvent::MouseButtonPress, QPoint(20, 20));
    winlib::test::SendMouse(stage, QEvent::MouseMove, QPoint(100, 60));
    winlib::test::SendMouse(stage, QEvent::MouseButtonRelease, QPoint(100, 60));
    auto* dropped = dynamic_cast<TButton*>(w.Design->FindComponent("Button1"));
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->GetParent(), w.Design->DsnStage1);
    EXPECT_NE(w.Inspector->JvInspector1->Find("Button1: TButton"), nullptr);
    EXPECT_EQ(w.Main->palettePanel->GetTemplate(), nullptr); // the pointer is back
    EXPECT_TRUE(w.Main->pointerButton->GetDown());
    // Run switches design off: the palette goes dark.
    w.Main->Run1Click(nullptr);
    EXPECT_FALSE(w.Main->Designing());
    EXPECT_FALSE(button->GetEnabled());
    EXPECT_FALSE(w.Design->DsnDpRegister1->GetDesigning());
}

// ==== Extras =====================================================================================

TEST_F(EnvironmentFixture, ClickButtonExtraShowsTheButtonAndItsDialog) {
    StartNew();
    ASSERT_FALSE(w.Main->clickMeButton->GetVisible());
    EXPECT_TRUE(w.Main->IsShortCut(VK_F10, ssShift));
    EXPECT_TRUE(w.Main->clickMeButton->GetVisible());
    EXPECT_EQ(w.Main->clickMeButton->GetCaption(), "Click Me!");
    // The design form's own Shift+F10 takes the key there and does nothing.
    w.Main->clickMeButton->SetVisible(false);
    EXPECT_TRUE(w.Design->IsShortCut(VK_F10, ssShift));
    EXPECT_FALSE(w.Main->clickMeButton->GetVisible());
    w.Main->clickMeButton->SetVisible(true);
    // The dialog: "Yes" answers, closing hides the button again.
    w.EasterEgg->Button1Click(nullptr);
    EXPECT_EQ(Texts("MessageBox"), std::vector<std::string>{"I sure think so!!!"});
    EXPECT_EQ(w.EasterEgg->GetCaption(), "Easter Egg");
    w.EasterEgg->Show();
    w.EasterEgg->Close();
    EXPECT_FALSE(w.Main->clickMeButton->GetVisible());
}

TEST_F(EnvironmentFixture, NewControlExtraWidensTheBarAndShowsButtonForty) {
    EXPECT_TRUE(w.Main->IsShortCut(VK_F10, ssShift | ssAlt));
    EXPECT_EQ(w.Main->GetWidth(), 695);
    EXPECT_EQ(w.Main->paletteScrollBox->GetWidth(), 604);
    EXPECT_EQ(w.Main->palettePanel->GetWidth(), 604);
    EXPECT_TRUE(w.Main->DsnButtons[39]->GetVisible());
    EXPECT_FALSE(w.Main->clickMeButton->GetVisible());
    // The 3-D prototype's handler is a published method of the main window, and does nothing.
    EXPECT_NE(w.Main->ClassType().FindMethod("Dpst_Tmorfit3dWorldAfterInitialize"), nullptr);
}

TEST_F(EnvironmentFixture, EasterEggNoJumpsAwayAndItsClickBeepsAndEnds) {
    w.EasterEgg->SpeedButton1MouseDown(nullptr, 0, 0, 10, 20);
    EXPECT_EQ(w.EasterEgg->SpeedButton1->GetLeft(), 19);
    EXPECT_EQ(w.EasterEgg->SpeedButton1->GetTop(), 29);
    w.EasterEgg->Random().seed(1);
    const auto first = static_cast<int32_t>(std::mt19937(1)());
    w.EasterEgg->SpeedButton1MouseMove(nullptr, 0, 50, 60);
    if (first > 2) {
        EXPECT_EQ(w.EasterEgg->SpeedButton1->GetLeft(), 46);
        EXPECT_EQ(w.EasterEgg->SpeedButton1->GetTop(), 53);
    } else if (first < 2) {
        EXPECT_EQ(w.EasterEgg->SpeedButton1->GetLeft(), 56);
        EXPECT_EQ(w.EasterEgg->SpeedButton1->GetTop(), 68);
    }
    int beeps = 0;
    SetBeepHook([&] { ++beeps; });
    w.EasterEgg->SpeedButton1Click(nullptr);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Texts("MessageBox"), (std::vector<std::string>{"Runtime Error: 315.FQ-QAA92-FF0.F3-XJ5L.6.6",
                                                             "Program will now Terminate...", "Goodbye!"}));
    EXPECT_TRUE(Application().GetTerminated());
}

// ==== About box ==================================================================================

TEST_F(EnvironmentFixture, AboutBoxFoldsOutAndBackInOneTickEach) {
    TAboutBox& about = *w.About;
    EXPECT_EQ(about.GetClientHeight(), 341);
    EXPECT_EQ(about.GetHeight(), 373);
    EXPECT_EQ(about.Panel2->GetCaption(), "\xE6");
    about.Panel2Click(nullptr);
    EXPECT_TRUE(about.Timer1->GetEnabled());
    about.Timer1Timer(nullptr);
    EXPECT_EQ(about.GetHeight(), 485);
    EXPECT_EQ(about.Panel2->GetCaption(), "\xEC");
    EXPECT_FALSE(about.Timer1->GetEnabled());
    about.Panel2Click(nullptr);
    about.Timer1Timer(nullptr);
    EXPECT_EQ(about.GetHeight(), 373);
    EXPECT_EQ(about.Panel2->GetCaption(), "\xE6");
    // At any other height nothing folds, and the timer does not stay on.
    about.SetHeight(400);
    about.Panel2Click(nullptr);
    about.Timer1Timer(nullptr);
    EXPECT_EQ(about.GetHeight(), 400);
    EXPECT_FALSE(about.Timer1->GetEnabled());
}

// ==== Inspector ==================================================================================

TEST_F(EnvironmentFixture, InspectorRowsFollowThePublishedTableWithoutEvents) {
    auto* button = new TButton(w.Design);
    button->SetName("Button1");
    button->SetParent(w.Design->DsnStage1);
    w.Inspector->GetPropInfo(*button);
    TInspectorGrid& grid = *w.Inspector->JvInspector1;
    TInspectorRow* row = grid.Find("Button1: TButton");
    ASSERT_NE(row, nullptr);
    std::vector<std::string> expected;
    for (const TPropInfo* prop : button->ClassType().Properties())
        if (prop->Kind() != TTypeKind::Method) expected.push_back(prop->Name);
    std::vector<std::string> shown;
    for (const auto& child : row->Children) shown.push_back(child->Caption);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(grid.ValueText(*grid.Find("Caption", row)), "Button1");
    EXPECT_EQ(grid.ValueText(*grid.Find("Font", row)), "(TFont)");
    EXPECT_NE(grid.Find("Name", grid.Find("Font", row)), nullptr); // the font's own rows
}

TEST_F(EnvironmentFixture, InspectorEditsWriteAtOnceAndBadTextKeepsTheValue) {
    auto* label = new TLabel(w.Design);
    label->SetName("Label2");
    label->SetParent(w.Design->DsnStage1);
    w.Inspector->GetPropInfo(*label);
    TInspectorGrid& grid = *w.Inspector->JvInspector1;
    TInspectorRow* row = grid.Find("Label2: TLabel");
    ASSERT_NE(row, nullptr);
    const auto edit = [&](const char* caption, const char* text) {
        TInspectorRow* r = grid.Find(caption, row);
        EXPECT_NE(r, nullptr) << caption;
        return r && grid.Edit(*r, text);
    };
    EXPECT_TRUE(edit("Caption", "Hello"));
    EXPECT_EQ(label->GetCaption(), "Hello");
    EXPECT_TRUE(edit("Left", "42"));
    EXPECT_EQ(label->GetLeft(), 42);
    EXPECT_TRUE(edit("Color", "clRed"));
    EXPECT_EQ(label->GetColor(), clRed);
    EXPECT_EQ(grid.ValueText(*grid.Find("Color", row)), "clRed");
    EXPECT_TRUE(edit("Color", "255")); // free decimal entry; shown by its name again
    EXPECT_EQ(grid.ValueText(*grid.Find("Color", row)), "clRed");
    EXPECT_TRUE(edit("Alignment", "taCenter"));
    EXPECT_EQ(grid.ValueText(*grid.Find("Alignment", row)), "taCenter");
    EXPECT_TRUE(edit("Visible", "False"));
    EXPECT_FALSE(label->GetVisible());
    TInspectorRow* font = grid.Find("Font", row);
    ASSERT_NE(font, nullptr);
    TInspectorRow* bold = grid.Find("fsBold", font);
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(grid.Edit(*bold, "True"));
    EXPECT_EQ(grid.ValueText(*grid.Find("Style", font)), "[fsBold]");
    EXPECT_TRUE(grid.Edit(*grid.Find("Name", font), "Courier New"));
    EXPECT_EQ(label->GetFont()->GetName(), "Courier New");
    // Bad text: the error box, and the property keeps its value.
    EXPECT_FALSE(edit("Left", "forty"));
    EXPECT_EQ(label->GetLeft(), 42);
    EXPECT_FALSE(edit("Alignment", "taNowhere"));
    EXPECT_EQ(Texts("MessageBox").size(), 2u);
    // A freed control's rows go with it: its category rows and every property row.
    delete label;
    EXPECT_EQ(grid.Find("Label2"), nullptr);
    EXPECT_EQ(grid.Find("Label2: TLabel"), nullptr);
    EXPECT_EQ(grid.Find("Caption"), nullptr);
}

TEST_F(EnvironmentFixture, SelectionAndDeleteFollowTheRefreshRules) {
    TInspectorGrid& grid = *w.Inspector->JvInspector1;
    auto* button = new TButton(w.Design);
    button->SetName("Button1");
    designer::TSelectAccept accept = designer::saCreate | designer::saMove;
    // The surface itself and a control named Label1 never change the grid.
    w.Design->DsnStage1SelectQuery(nullptr, w.Design->DsnStage1, accept);
    auto* label1 = new TLabel(w.Design);
    label1->SetName("Label1");
    w.Design->DsnStage1SelectQuery(nullptr, label1, accept);
    EXPECT_EQ(grid.Root().Children.size(), 1u);
    // The start-up row alone: the selection's row is added ("(no selection)" without a controller).
    w.Design->DsnStage1SelectQuery(nullptr, button, accept);
    EXPECT_EQ(grid.Root().Children.size(), 2u);
    EXPECT_EQ(grid.Root().Children[1]->Caption, "(no selection)");
    // Two rows or more: selections change nothing.
    w.Design->DsnStage1SelectQuery(nullptr, button, accept);
    EXPECT_EQ(grid.Root().Children.size(), 2u);
    // A delete empties the grid; the next selection adds the component's rows and the selection's.
    bool canDelete = true;
    w.Design->DsnStage1DeleteQuery(nullptr, button, canDelete);
    EXPECT_TRUE(grid.Root().Children.empty());
    w.Design->DsnStage1SelectQuery(nullptr, button, accept);
    ASSERT_EQ(grid.Root().Children.size(), 2u);
    EXPECT_EQ(grid.Root().Children[0]->Caption, "Button1");
    EXPECT_NE(grid.Find("Button1: TButton"), nullptr);
}

// ==== Drops by class =============================================================================

// Each new memo or list opens the string editor empty, whatever the control brought from its
// prototype and whatever the previous control received; the text goes into the control however
// the editor is closed. The editor's loop runs: the user's typing and closing come from a timer.
TEST_F(EnvironmentFixture, StringEditorOpensEmptyForEachNewControlAndFillsIt) {
    std::vector<std::string> shown; // what the editor held when it opened, per use
    const auto user = [&](const char* typed, bool ok) {
        QTimer::singleShot(0, [this, &shown, typed, ok] {
            shown.push_back(w.StringEditor->Memo1->GetLines()->GetText());
            w.StringEditor->Memo1->GetLines()->SetTextStr(typed);
            if (ok) {
                w.StringEditor->Button1->Click();
            } else {
                w.StringEditor->Close(); // the window's close button
            }
        });
    };
    struct Case {
        const char* kind;
        const char* name;
        const char* property; // the string list the editor fills
        const char* typed;
        bool ok;
        const char* caption; // of the editor while it is open
        const char* expected;
    };
    const Case cases[] = {
        {"TMemo", "Memo1", "Lines", "one\ntwo", true, "String Editor", "one\ntwo\n"},
        {"TListBox", "ListBox1", "Items", "", true, "Items Editor", ""}, // after a memo: empty
        {"TRichEdit", "RichEdit1", "Lines", "rich", false, "String Editor", "rich\n"},
        {"TComboBox", "ComboBox1", "Items", "a\nb", false, "Items Editor", "a\nb\n"},
        {"TMemo", "Memo2", "Lines", "", true, "String Editor", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* control = static_cast<TControl*>(FindClass(c.kind)->CreateComponent(w.Design));
        control->SetName(c.name);
        // What a clone of the prototype brings with it.
        auto* lines = static_cast<TStrings*>(control->ClassType().FindProperty(c.property)->GetObject(*control));
        lines->SetTextStr("Dpst_TM\nemo");
        user(c.typed, c.ok);
        w.Design->DsnStage1ControlCreate(nullptr, control);
        EXPECT_EQ(lines->GetText(), c.expected);
        ASSERT_FALSE(dialogs->Transcript().empty());
        EXPECT_EQ(dialogs->Transcript().back().Caption, c.caption);
        EXPECT_EQ(w.StringEditor->GetCaption(), "String Editor");
    }
    EXPECT_EQ(shown, std::vector<std::string>(std::size(cases), ""));
}

TEST_F(EnvironmentFixture, PictureHtmlAndOleDropsAndTheirCancelledDialogs) {
    auto* image = new TImage(w.Design);
    image->SetName("Image1");
    dialogs->Answer("<Cancel>");
    w.Design->DsnStage1ControlCreate(nullptr, image);
    EXPECT_TRUE(image->GetPicture()->GetGraphic() == nullptr || image->GetPicture()->GetWidth() == 0);
    // A file that is no picture: the picture error box, and the control stays.
    WriteFile(folder / "notes.txt", "no picture here");
    dialogs->Answer((folder / "notes.txt").string());
    w.Design->DsnStage1ControlCreate(nullptr, image);
    auto boxes = Texts("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Unknown picture file format", 0), 0u) << boxes[0];
    EXPECT_EQ(w.Design->FindComponent("Image1"), image);
    EXPECT_EQ(dialogs->Transcript()[0].Caption, "Please select an Image");
    // An HTML file through the open dialog.
    auto* html = static_cast<TControl*>(FindClass("ThtmlLite")->CreateComponent(w.Design));
    html->SetName("htmlLite1");
    WriteFile(folder / "page.html", "<p>Hello</p>");
    dialogs->Answer((folder / "page.html").string());
    w.Design->DsnStage1ControlCreate(nullptr, html);
    EXPECT_EQ(Texts("Open").back(), "");
    // The object container says what this platform lacks.
    auto* ole = static_cast<TControl*>(FindClass("TOleContainer")->CreateComponent(w.Design));
    ole->SetName("OleContainer1");
    w.Design->DsnStage1ControlCreate(nullptr, ole);
    boxes = Texts("MessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "Inserting objects is not available on this platform.");
}

// ==== Project commands ===========================================================================

TEST_F(EnvironmentFixture, SaveAsNewAndOpenKeepTheDesignAndTheScript) {
    StartNew();
    w.Script->Memo1->GetLines()->SetTextStr("application\nstart\nstop.");
    const std::string project = (folder / "Demo.kv3").string();
    dialogs->Answer(project);
    w.Main->SaveAs1Click(nullptr);
    EXPECT_EQ(ReadFile(project), std::string(1, '\0')); // an empty design
    EXPECT_EQ(ReadFile(folder / "Demo.KVL"), "application\nstart\nstop.\n");
    EXPECT_EQ(w.Main->OpenDialog1->GetFileName(), project);
    w.Main->New1Click(nullptr);
    EXPECT_EQ(w.Script->Memo1->GetLines()->GetCount(), 0);
    // New leaves the project without a name: the next save or build asks for one.
    EXPECT_EQ(w.Main->SaveDialog1->GetFileName(), "");
    EXPECT_EQ(w.Main->OpenDialog1->GetFileName(), "");
    w.Inspector->GetPropInfo(*w.Main->Prototypes[0]);
    dialogs->Answer(project);
    w.Main->Open1Click(nullptr);
    EXPECT_EQ(w.Script->Memo1->GetLines()->GetText(), "application\nstart\nstop.\n");
    EXPECT_TRUE(w.Inspector->JvInspector1->Root().Children.empty());
    EXPECT_TRUE(w.Main->Designing());
}

TEST_F(EnvironmentFixture, OpenFindsTheScriptInAnotherCaseAndMissingFilesGiveTheErrorBox) {
    WriteFile(folder / "P.kv3", std::string(1, '\0'));
    WriteFile(folder / "P.kvl", "print('x');\r\n");
    dialogs->Answer((folder / "P.kv3").string());
    w.Main->Open1Click(nullptr);
    EXPECT_EQ(w.Script->Memo1->GetLines()->GetText(), "print('x');\n");
    // Neither script name: the file error, after the form was loaded.
    WriteFile(folder / "Q.kv3", std::string(1, '\0'));
    dialogs->Answer((folder / "Q.kv3").string());
    EXPECT_ANY_THROW(w.Main->Open1Click(nullptr));
    EXPECT_EQ(w.Main->SaveDialog1->GetFileName(), (folder / "Q.kv3").string());
    // A missing newform.bin or a broken project: "<file> can not be read".
    fs::remove(folder / "newform.bin");
    try {
        w.Main->New1Click(nullptr);
        ADD_FAILURE() << "New without newform.bin";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), (folder / "newform.bin").string() + " can not be read");
    }
    WriteFile(folder / "Broken.kv3", "TPF0 nonsense");
    dialogs->Answer((folder / "Broken.kv3").string());
    try {
        w.Main->Open1Click(nullptr);
        ADD_FAILURE() << "Open of a broken project";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), (folder / "Broken.kv3").string() + " can not be read");
    }
}

// ==== The user's work ============================================================================

// New, Open and Exit with a changed design or script ask "Save changes to <name>?". Yes saves and
// goes on, No goes on without saving, Cancel keeps everything as it was: the design, the script,
// the project's name and the files on disk.
TEST_F(EnvironmentFixture, NewOpenAndExitAskBeforeChangesAreLost) {
    StartNew();
    const std::string project = (folder / "Demo.kv3").string();
    dialogs->Answer(project);
    w.Main->SaveAs1Click(nullptr);
    const std::string savedForm = ReadFile(project);
    WriteFile(folder / "Other.kv3", std::string(1, '\0'));
    WriteFile(folder / "Other.KVL", "other\n");
    enum class Action { New, Open, Exit, CloseButton };
    struct Case {
        const char* name;
        Action action;
        bool dropButton; // the design changed, else the script
        const char* answer;
        bool saved; // Demo.kv3 and Demo.KVL hold the change afterwards
        bool wentOn; // the command did what it does
    };
    const Case cases[] = {
        {"New, design changed, Cancel", Action::New, true, "Cancel", false, false},
        {"New, script changed, No", Action::New, false, "No", false, true},
        {"Open, design changed, Yes", Action::Open, true, "Yes", true, true},
        {"Open, script changed, Cancel", Action::Open, false, "Cancel", false, false},
        {"Exit, design changed, Cancel", Action::Exit, true, "Cancel", false, false},
        {"close button, script changed, Cancel", Action::CloseButton, false, "Cancel", false, false},
        {"Exit, script changed, Yes", Action::Exit, false, "Yes", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Demo as saved, then one change.
        if (w.Main->Modified()) dialogs->Answer("No");
        dialogs->Answer(project);
        w.Main->Open1Click(nullptr);
        ASSERT_EQ(w.Main->ProjectFileName(), project);
        ASSERT_FALSE(w.Main->Modified());
        w.Main->Show();
        if (c.dropButton) {
            ASSERT_NE(DropButton(QPoint(20, 20), QPoint(100, 60), "Button1"), nullptr);
        } else {
            w.Script->Memo1->GetLines()->Add("changed");
        }
        ASSERT_TRUE(w.Main->Modified());
        const size_t before = dialogs->Transcript().size();
        dialogs->Answer(c.answer);
        if (c.action == Action::Open && c.wentOn) dialogs->Answer((folder / "Other.kv3").string());
        switch (c.action) {
        case Action::New: w.Main->New1Click(nullptr); break;
        case Action::Open: w.Main->Open1Click(nullptr); break;
        case Action::Exit: w.Main->Exit1Click(nullptr); break;
        case Action::CloseButton: {
            QCloseEvent close;
            QCoreApplication::sendEvent(w.Main->Widget(), &close);
            break;
        }
        }
        ASSERT_GT(dialogs->Transcript().size(), before);
        const TDialogRecord& asked = dialogs->Transcript()[before];
        EXPECT_EQ(asked.Kind, "MessageBox");
        EXPECT_EQ(asked.Text, "Save changes to Demo.kv3?");
        EXPECT_EQ(dialogs->PendingAnswers(), 0u);
        // What is on disk.
        const std::string form = ReadFile(project);
        const std::string script = ReadFile(folder / "Demo.KVL");
        if (c.saved) {
            EXPECT_EQ(form.find("Button1") != std::string::npos, c.dropButton);
            EXPECT_EQ(script == "changed\n", !c.dropButton);
        } else {
            EXPECT_EQ(form, savedForm);
            EXPECT_EQ(script, "");
        }
        // What the windows hold.
        const bool buttonThere = w.Design->FindComponent("Button1") != nullptr;
        const bool scriptThere = w.Script->Memo1->GetLines()->GetText() == "changed\n";
        if (!c.wentOn) {
            EXPECT_EQ(buttonThere, c.dropButton);
            EXPECT_EQ(scriptThere, !c.dropButton);
            EXPECT_EQ(w.Main->ProjectFileName(), project);
            EXPECT_TRUE(w.Main->GetVisible());
        } else if (c.action == Action::New) {
            EXPECT_FALSE(buttonThere);
            EXPECT_EQ(w.Script->Memo1->GetLines()->GetCount(), 0);
            EXPECT_EQ(w.Main->ProjectFileName(), "");
        } else if (c.action == Action::Open) {
            EXPECT_FALSE(buttonThere);
            EXPECT_EQ(w.Script->Memo1->GetLines()->GetText(), "other\n");
            EXPECT_EQ(w.Main->ProjectFileName(), (folder / "Other.kv3").string());
        } else {
            EXPECT_FALSE(w.Main->GetVisible()); // the main window closed: the program ends
        }
        // Back to Demo as it was saved first.
        WriteFile(project, savedForm);
        WriteFile(folder / "Demo.KVL", "");
    }
}

// Unchanged work is not asked about: after New, Open and Save As, and after a change was undone.
TEST_F(EnvironmentFixture, UnchangedWorkIsNotAskedAbout) {
    StartNew();
    EXPECT_FALSE(w.Main->Modified());
    w.Script->Memo1->GetLines()->SetTextStr("application A;\nstart\nstop.");
    EXPECT_TRUE(w.Main->Modified());
    w.Script->Memo1->GetLines()->Clear();
    EXPECT_FALSE(w.Main->Modified());
    TButton* button = DropButton(QPoint(20, 20), QPoint(100, 60), "Button1");
    ASSERT_NE(button, nullptr);
    const std::string project = (folder / "A.kv3").string();
    dialogs->Answer(project);
    w.Main->SaveAs1Click(nullptr);
    EXPECT_FALSE(w.Main->Modified());
    // A caption edited and edited back.
    button->SetCaption("Other");
    EXPECT_TRUE(w.Main->Modified());
    button->SetCaption("Button1");
    EXPECT_FALSE(w.Main->Modified());
    // Trying the form and coming back to design changes nothing that is saved.
    w.Main->Run1Click(nullptr);
    w.Main->DesignOn();
    EXPECT_FALSE(w.Main->Modified());
    const size_t before = dialogs->Transcript().size();
    dialogs->Answer(project);
    w.Main->Open1Click(nullptr);
    w.Main->New1Click(nullptr);
    w.Main->Exit1Click(nullptr);
    ASSERT_EQ(dialogs->Transcript().size(), before + 1); // the open dialog only
    EXPECT_EQ(dialogs->Transcript()[before].Kind, "Open");
}

// A save that is asked for and then cancelled, or that fails, keeps the work and the program.
TEST_F(EnvironmentFixture, ASaveThatDoesNotHappenKeepsTheWork) {
    StartNew();
    w.Main->Show();
    w.Script->Memo1->GetLines()->SetTextStr("keep me");
    // Yes, but the save dialog of the unnamed project is cancelled: New does not happen.
    dialogs->Answer("Yes");
    dialogs->Answer("<Cancel>");
    w.Main->New1Click(nullptr);
    EXPECT_EQ(Texts("MessageBox"), std::vector<std::string>{"Save changes to Untitled?"});
    EXPECT_EQ(Texts("Save").size(), 1u); // the save dialog of the unnamed project
    EXPECT_EQ(w.Script->Memo1->GetLines()->GetText(), "keep me\n");
    // Yes, and the save fails (the folder does not exist): the error box, and the window stays.
    const std::string nowhere = (folder / "missing" / "P.kv3").string();
    dialogs->Answer("Yes");
    dialogs->Answer(nowhere);
    w.Main->Exit1Click(nullptr);
    EXPECT_TRUE(w.Main->GetVisible());
    const auto boxes = Texts("MessageBox");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].rfind("Cannot create file", 0), 0u) << boxes[2];
    EXPECT_EQ(w.Script->Memo1->GetLines()->GetText(), "keep me\n");
    EXPECT_EQ(w.Main->ProjectFileName(), ""); // not the name that could not be written
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// Every way a control goes takes its rows out of the inspector: no row names it or shows one of
// its properties, and reading every remaining row touches no freed memory (the sanitizer build
// runs this too).
TEST_F(EnvironmentFixture, NoInspectorRowOutlivesItsControl) {
    StartNew();
    WriteFile(folder / "Empty.kv3", std::string(1, '\0')); // no script beside it
    enum class Way { New, Open, Delete, Cut, DeleteParent };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {
        {"New", Way::New}, {"Open whose script is missing", Way::Open},           {"Delete", Way::Delete},
        {"Cut", Way::Cut}, {"Delete of the panel it sits on", Way::DeleteParent},
    };
    TInspectorGrid& grid = *w.Inspector->JvInspector1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TButton* button = DropButton(QPoint(20, 20), QPoint(100, 60), "Button1");
        ASSERT_NE(button, nullptr);
        TControl* gone = button;
        if (c.way == Way::DeleteParent) {
            // A panel with the button inside it; the panel is selected and deleted.
            w.Main->DsnButtons[3]->Click();
            QWidget& stage = *w.Design->DsnStage1->Widget();
            winlib::test::SendMouse(stage, QEvent::MouseButtonPress, QPoint(200, 20));
            winlib::test::SendMouse(stage, QEvent::MouseMove, QPoint(300, 120));
            winlib::test::SendMouse(stage, QEvent::MouseButtonRelease, QPoint(300, 120));
            auto* panel = dynamic_cast<TPanel*>(w.Design->FindComponent("Panel1"));
            ASSERT_NE(panel, nullptr);
            button->SetParent(panel);
            w.Inspector->GetPropInfo(*button);
            w.Inspector->GetPropInfo(*panel);
            ASSERT_EQ(w.Design->DsnStage1->TargetsCount(), 1); // the panel, selected by its drop
        } else {
            w.Inspector->GetPropInfo(*button);
        }
        ASSERT_NE(grid.Find("Button1: TButton"), nullptr);
        switch (c.way) {
        case Way::New:
            dialogs->Answer("No");
            w.Main->New1Click(nullptr);
            break;
        case Way::Open:
            dialogs->Answer("No");
            dialogs->Answer((folder / "Empty.kv3").string());
            EXPECT_ANY_THROW(w.Main->Open1Click(nullptr)); // the script's file error, after the form
            break;
        case Way::Delete:
        case Way::DeleteParent: w.Design->DsnStage1->Delete(); break;
        case Way::Cut: w.Design->DsnStage1->Cut(); break;
        }
        ASSERT_EQ(w.Design->FindComponent("Button1"), nullptr);
        // No row names the button or shows it.
        std::vector<const TInspectorRow*> rows;
        const std::function<void(const TInspectorRow&)> walk = [&](const TInspectorRow& row) {
            for (const auto& child : row.Children) {
                rows.push_back(child.get());
                walk(*child);
            }
        };
        walk(grid.Root());
        for (const TInspectorRow* row : rows) {
            EXPECT_EQ(row->Caption.find("Button1"), std::string::npos) << row->Caption;
            EXPECT_NE(row->Object, static_cast<const TObject*>(gone)) << row->Caption;
            (void)grid.ValueText(*row);
        }
        grid.RefreshValues();
        // The grid still works: the start-up row stays unless a delete emptied the grid.
        EXPECT_EQ(grid.Find("Design Form") != nullptr, c.way == Way::New || c.way == Way::Open);
        if (c.way == Way::Open) {
            if (w.Main->Modified()) dialogs->Answer("No");
            w.Main->New1Click(nullptr);
        }
    }
    EXPECT_EQ(dialogs->PendingAnswers(), 0u);
}

// ==== Executable creation ========================================================================

TEST_F(EnvironmentFixture, WriteExeWithoutAProjectOnlySaysSo) {
    w.ExeBuilder->Button1Click(nullptr);
    EXPECT_EQ(Texts("MessageBox"), std::vector<std::string>{"You must open or save a file!"});
    EXPECT_FALSE(fs::exists(folder / "OUTPUT"));
}

TEST_F(EnvironmentFixture, WriteExeFillsTheOutputFolderForEachBuild) {
    StartNew();
    w.Script->Memo1->GetLines()->SetTextStr("application Demo;\nstart\n  print('hi');\nstop.");
    const fs::path projectFolder = folder / "work";
    fs::create_directories(projectFolder);
    const std::string project = (projectFolder / "Demo.kv3").string();
    dialogs->Answer(project);
    w.Main->SaveAs1Click(nullptr);
    struct Case {
        TRadioButton* choice;
        const char* build;
    };
    for (const Case& c : {Case{w.ExeBuilder->RadioButton1, "classic"}, Case{w.ExeBuilder->RadioButton2, "modern"},
                          Case{w.ExeBuilder->RadioButton3, "legacy"}, Case{w.ExeBuilder->RadioButton3, "legacy"}}) {
        SCOPED_TRACE(c.build);
        c.choice->SetChecked(true);
        w.ExeBuilder->Button1Click(nullptr);
        const fs::path out = folder / "OUTPUT";
        EXPECT_EQ(ReadFile(out / "Demo"), ReadFile(folder / c.build));
        EXPECT_TRUE((fs::status(out / "Demo").permissions() & fs::perms::owner_exec) != fs::perms::none);
        EXPECT_EQ(ReadFile(out / "Demo.bin"), ReadFile(project));
        EXPECT_EQ(ReadFile(out / "Demo.kvl"), "application Demo;\nstart\n  print('hi');\nstop.\n");
        EXPECT_EQ(Texts("MessageBox").back(), "Successfully Compiled in: " + out.string() + "/");
    }
    // The script ran once per build, in the script window.
    const std::string output = w.Script->Memo2->GetLines()->GetText();
    EXPECT_NE(output.find("\nhi\n"), std::string::npos) << output;
}

// Write EXE saves the project: the script edited after Save As is in the project's P.KVL as well
// as in OUTPUT. After New the project has no name: the build asks for one and leaves the project
// that was open before byte for byte as it was. OUTPUT holds the three files and nothing else.
TEST_F(EnvironmentFixture, WriteExeSavesTheProjectAndANewProjectAsksForAName) {
    StartNew();
    fs::create_directories(folder / "work");
    ASSERT_NE(DropButton(QPoint(20, 20), QPoint(100, 60), "Button1"), nullptr);
    w.Script->Memo1->GetLines()->SetTextStr("application Demo;\nstart\nstop.");
    const fs::path demo = folder / "work" / "Demo.kv3";
    dialogs->Answer(demo.string());
    w.Main->SaveAs1Click(nullptr);
    w.Script->Memo1->GetLines()->SetTextStr("application Demo;\nstart\n  print('edited');\nstop.");
    w.ExeBuilder->Button1Click(nullptr);
    const std::string edited = "application Demo;\nstart\n  print('edited');\nstop.\n";
    EXPECT_EQ(ReadFile(folder / "work" / "Demo.KVL"), edited);
    EXPECT_EQ(ReadFile(folder / "OUTPUT" / "Demo.kvl"), edited);
    EXPECT_EQ(ReadFile(folder / "OUTPUT" / "Demo.bin"), ReadFile(demo));
    EXPECT_NE(ReadFile(demo).find("Button1"), std::string::npos);
    EXPECT_FALSE(w.Main->Modified());
    const std::string demoForm = ReadFile(demo);
    const std::string demoBuilt = ReadFile(folder / "OUTPUT" / "Demo.bin");

    // New, a script, and a build: the save dialog asks for a name; cancelled, nothing is written.
    w.Main->New1Click(nullptr);
    w.Script->Memo1->GetLines()->SetTextStr("application Fresh;\nstart\nstop.");
    const size_t saveDialogs = Texts("Save").size();
    dialogs->Answer("<Cancel>");
    w.ExeBuilder->Button1Click(nullptr);
    EXPECT_EQ(Texts("Save").size(), saveDialogs + 1);
    EXPECT_EQ(Texts("MessageBox").back(), "You must open or save a file!");
    // Named, the build saves the new project there and builds it.
    const fs::path fresh = folder / "work" / "Fresh.kv3";
    dialogs->Answer(fresh.string());
    w.ExeBuilder->Button1Click(nullptr);
    EXPECT_EQ(Texts("Save").size(), saveDialogs + 2);
    EXPECT_EQ(Texts("MessageBox").back(), "Successfully Compiled in: " + (folder / "OUTPUT").string() + "/");
    EXPECT_EQ(ReadFile(fresh), std::string(1, '\0')); // the empty design of New
    EXPECT_EQ(ReadFile(folder / "work" / "Fresh.KVL"), "application Fresh;\nstart\nstop.\n");
    EXPECT_EQ(ReadFile(folder / "OUTPUT" / "Fresh.kvl"), "application Fresh;\nstart\nstop.\n");
    EXPECT_EQ(w.Main->ProjectFileName(), fresh.string());
    // The project before New, and its build, are as they were.
    EXPECT_EQ(ReadFile(demo), demoForm);
    EXPECT_EQ(ReadFile(folder / "work" / "Demo.KVL"), edited);
    EXPECT_EQ(ReadFile(folder / "OUTPUT" / "Demo.bin"), demoBuilt);
    // No temporary file is left in OUTPUT or beside the projects.
    const auto names = [](const fs::path& dir) {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) found.insert(entry.path().filename().string());
        return found;
    };
    EXPECT_EQ(names(folder / "OUTPUT"),
              (std::set<std::string>{"Demo", "Demo.bin", "Demo.kvl", "Fresh", "Fresh.bin", "Fresh.kvl"}));
    EXPECT_EQ(names(folder / "work"), (std::set<std::string>{"Demo.kv3", "Demo.KVL", "Fresh.kv3", "Fresh.KVL"}));
}

// A user who still runs the program built last time builds it again: the new program takes the
// place of the running one's file, which the running program keeps.
TEST_F(EnvironmentFixture, WriteExeOverAProgramStillRunning) {
    StartNew();
    dialogs->Answer((folder / "Demo.kv3").string());
    w.Main->SaveAs1Click(nullptr);
    fs::create_directories(folder / "OUTPUT");
    const player::test::TRunningProgram running((folder / "OUTPUT" / "Demo").string());
    const std::string runningBytes = ReadFile(folder / "OUTPUT" / "Demo");
    w.ExeBuilder->Button1Click(nullptr);
    EXPECT_EQ(Texts("MessageBox").back(), "Successfully Compiled in: " + (folder / "OUTPUT").string() + "/");
    EXPECT_EQ(ReadFile(folder / "OUTPUT" / "Demo"), ReadFile(folder / "modern"));
    EXPECT_TRUE((fs::status(folder / "OUTPUT" / "Demo").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_TRUE(running.RunningBytes() == runningBytes) << "the running program's file was written over";
    EXPECT_TRUE(running.Answers());
}

TEST_F(EnvironmentFixture, WriteExeWithTheBuildMissingNamesItAfterWritingTheScript) {
    StartNew();
    const std::string project = (folder / "Demo.kv3").string();
    dialogs->Answer(project);
    w.Main->SaveAs1Click(nullptr);
    fs::remove(folder / "modern");
    EXPECT_TRUE(w.ExeBuilder->RadioButton2->GetChecked()); // the first choice
    try {
        w.ExeBuilder->Button1Click(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + (folder / "modern").string());
    }
    EXPECT_TRUE(fs::exists(folder / "OUTPUT" / "Demo.kvl"));
    EXPECT_FALSE(fs::exists(folder / "OUTPUT" / "Demo"));
}

// The environment's saves with a write that fails midway (a full disk): Save As (the form, then the
// script beside it), the script window's Save As and the copy of the runtime build in Write EXE.
// Each failure is raised with the file's name; the old files are whole and no temporary file is
// left beside them.
TEST_F(EnvironmentFixture, SavesAndBuildsFailingMidwayKeepTheOldFiles) {
    const auto names = [](const fs::path& dir) {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) found.insert(entry.path().filename().string());
        return found;
    };
    const auto expectError = [](const std::function<void()>& action, const std::string& message) {
        try {
            action();
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    StartNew();
    fs::create_directories(folder / "work");
    const fs::path demo = folder / "work" / "Demo.kv3";
    const fs::path demoScript = folder / "work" / "Demo.KVL";
    const fs::path out = folder / "OUTPUT";
    w.Script->Memo1->GetLines()->SetTextStr("application Demo;\nstart\nstop.");
    dialogs->Answer(demo.string());
    w.Main->SaveAs1Click(nullptr);
    w.ExeBuilder->Button1Click(nullptr);
    const std::string form = ReadFile(demo); // the empty design: 1 byte
    const std::string script = "application Demo;\nstart\nstop.\n";
    ASSERT_EQ(ReadFile(demoScript), script);
    const std::string built = ReadFile(out / "Demo");

    // Only the first 8 bytes of each file reach the disk: the 1-byte form is saved, its script not.
    w.Script->Memo1->GetLines()->SetTextStr("application Demo;\nstart\n  print('longer');\nstop.");
    winlib::InjectSaveWriteError(8, ENOSPC);
    dialogs->Answer(demo.string());
    expectError([&] { w.Main->SaveAs1Click(nullptr); },
                "Cannot create file \"" + demoScript.string() + "\". No space left on device");
    EXPECT_EQ(ReadFile(demoScript), script);
    // A design of more than 8 bytes: the form fails first.
    ASSERT_NE(DropButton(QPoint(20, 20), QPoint(100, 60), "Button1"), nullptr);
    dialogs->Answer(demo.string());
    expectError([&] { w.Main->SaveAs1Click(nullptr); },
                "Cannot create file \"" + demo.string() + "\". No space left on device");
    EXPECT_EQ(ReadFile(demo), form);
    EXPECT_EQ(ReadFile(demoScript), script);
    // The script window's own Save As.
    dialogs->Answer(demoScript.string());
    expectError([&] { w.Script->SaveAs1Click(nullptr); },
                "Cannot create file \"" + demoScript.string() + "\". No space left on device");
    EXPECT_EQ(ReadFile(demoScript), script);
    EXPECT_EQ(names(folder / "work"), (std::set<std::string>{"Demo.kv3", "Demo.KVL"}));

    // Write EXE: the project and the scripts are saved, the copy of a 4,096-byte build fails.
    WriteFile(folder / "modern", "#!runtime modern\n" + std::string(4096 - 17, 'm'), fs::perms::owner_all);
    winlib::InjectSaveWriteError(2048, ENOSPC);
    expectError([&] { w.ExeBuilder->Button1Click(nullptr); }, "Cannot write file " + (out / "Demo").string());
    winlib::InjectSaveWriteError(0, 0);
    EXPECT_NE(ReadFile(demo).find("Button1"), std::string::npos);
    EXPECT_EQ(ReadFile(out / "Demo.kvl"), "application Demo;\nstart\n  print('longer');\nstop.\n");
    EXPECT_EQ(ReadFile(out / "Demo"), built);
    EXPECT_TRUE((fs::status(out / "Demo").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_EQ(names(out), (std::set<std::string>{"Demo", "Demo.bin", "Demo.kvl"}));
    EXPECT_EQ(names(folder / "work"), (std::set<std::string>{"Demo.kv3", "Demo.KVL"}));

    // Without the fault the build goes through.
    w.ExeBuilder->Button1Click(nullptr);
    EXPECT_EQ(ReadFile(out / "Demo"), ReadFile(folder / "modern"));
    EXPECT_EQ(ReadFile(out / "Demo.bin"), ReadFile(demo));
    EXPECT_EQ(names(out), (std::set<std::string>{"Demo", "Demo.bin", "Demo.kvl"}));
}

// The program Write EXE builds, for each look: started as a process from another folder, it loads
// the design with the dropped button and runs the script, whose PRINT reaches the console's
// output pane. The script writes what it found into a file and ends the program.
TEST_F(EnvironmentFixture, TheBuiltProgramRunsFromAnotherFolderInEachLook) {
    // The real builds in F (linked: Write EXE copies what the link points at).
    for (const char* build : {"classic", "modern", "legacy"}) {
        fs::remove(folder / build);
        fs::create_symlink(PlayerBuild(build), folder / build);
    }
    StartNew();
    TButton* dropped = DropButton(QPoint(20, 20), QPoint(100, 60), "Button1");
    ASSERT_NE(dropped, nullptr);
    dropped->SetCaption("Press me");
    const fs::path evidence = folder / "evidence.txt";
    w.Script->Memo1->GetLines()->SetTextStr("application Demo;\n"
                                            "var l: TStringList;\n"
                                            "start\n"
                                            "  print('Hello from Demo');\n"
                                            "  l := TStringList.Create;\n"
                                            "  l.Add(TButton(Application.MainForm.FindComponent('Button1')).Caption);\n"
                                            "  l.Add(Memo2.Lines.Text);\n"
                                            "  l.SaveToFile('" +
                                            evidence.string() +
                                            "');\n"
                                            "  l.Free;\n"
                                            "  Application.Terminate;\n"
                                            "stop.");
    fs::create_directories(folder / "work");
    fs::create_directories(folder / "elsewhere");
    // One project for every look: each build writes over the program that has just ended.
    dialogs->Answer((folder / "work" / "Demo.kv3").string());
    w.Main->SaveAs1Click(nullptr);
    struct Look {
        TRadioButton* choice;
        const char* build;
    };
    for (const Look& look : {Look{w.ExeBuilder->RadioButton1, "classic"}, Look{w.ExeBuilder->RadioButton2, "modern"},
                             Look{w.ExeBuilder->RadioButton3, "legacy"}}) {
        SCOPED_TRACE(look.build);
        look.choice->SetChecked(true);
        w.ExeBuilder->Button1Click(nullptr);
        const fs::path program = folder / "OUTPUT" / "Demo";
        ASSERT_EQ(fs::file_size(program), fs::file_size(PlayerBuild(look.build)));
        fs::remove(evidence);
        EXPECT_EQ(player::test::RunHeadless(program.string(), (folder / "elsewhere").string()), 0);
        // The caption from the form file; the output pane's one line, and the list's line break.
        EXPECT_EQ(ReadFile(evidence), "Press me\nHello from Demo\n\n");
    }
}

TEST_F(EnvironmentFixture, CreateDistributionSetupWithoutTheBuilderShowsNothing) {
    w.Main->CreateDistributionSetup1Click(nullptr);
    EXPECT_TRUE(dialogs->Transcript().empty());
}

} // namespace
} // namespace kelvory::ide
