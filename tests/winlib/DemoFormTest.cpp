// DemoFormTest.cpp — a realistic form, as a new user builds one, written as one form record and
// read back into a new instance of its form class: every component comes back with every
// published property, it draws the same, and further save and load cycles change nothing.
#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/Colors.h"
#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/Keys.h"
#include "winlib/Looks.h"
#include "winlib/Menus.h"
#include "winlib/Reader.h"
#include "winlib/StdCtrls.h"
#include "winlib/Streams.h"
#include "winlib/Writer.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvory::winlib {
namespace {

// The form class: its published methods are the handlers the form file names.
class TDemoForm : public TForm {
    WINLIB_OBJECT
public:
    explicit TDemoForm(TComponent* owner) : TForm(owner) {}
    void OkClick(TObject*) { ++okClicks; }
    void TimerTick(TObject*) {}
    int okClicks = 0;
};

WINLIB_DEFINE_CLASS(TDemoForm, TForm, [](TClassMembers& m) {
    m.AddMethod(PublishMethod("OkClick", &TDemoForm::OkClick));
    m.AddMethod(PublishMethod("TimerTick", &TDemoForm::TimerTick));
})

TNotifyEvent Handler(TDemoForm& form, const char* name) {
    return TNotifyEvent(TMethod::Published(*TDemoForm::StaticClass().FindMethod(name), form));
}

template<class T>
T* Add(TDemoForm& form, TWinControl& parent, const char* name, int left, int top, int width, int height) {
    auto* c = new T(&form);
    c->SetName(name);
    c->SetParent(&parent);
    c->SetBounds(left, top, width, height);
    return c;
}

void BuildDemo(TDemoForm& form) {
    form.SetName("DemoForm");
    form.SetCaption("Demo");
    form.SetClientWidth(480);
    form.SetClientHeight(360);

    auto* menu = new TMainMenu(&form);
    menu->SetName("MainMenu1");
    auto* file = new TMenuItem(&form);
    file->SetName("FileMenu");
    file->SetCaption("&File");
    menu->GetItems()->Add(file);
    auto* open = new TMenuItem(&form);
    open->SetName("OpenItem");
    open->SetCaption("&Open...");
    open->SetShortCut(ShortCut('O', ssCtrl));
    file->Add(open);
    auto* exitItem = new TMenuItem(&form);
    exitItem->SetName("ExitItem");
    exitItem->SetCaption("E&xit");
    file->Add(exitItem);
    form.SetMenu(menu);

    auto* popup = new TPopupMenu(&form);
    popup->SetName("MemoPopup");
    auto* copy = new TMenuItem(&form);
    copy->SetName("CopyItem");
    copy->SetCaption("&Copy");
    copy->SetShortCut(ShortCut('C', ssCtrl));
    popup->GetItems()->Add(copy);

    auto* toolBar = Add<TPanel>(form, form, "ToolBar", 0, 0, 480, 28);
    toolBar->SetAlign(TAlign::alTop);
    toolBar->SetCaption("");
    Add<TSpeedButton>(form, *toolBar, "OpenButton", 2, 2, 24, 24)->SetGroupIndex(1);
    Add<TSpeedButton>(form, *toolBar, "SaveButton", 28, 2, 24, 24)->SetGroupIndex(1);

    Add<TLabel>(form, form, "NameLabel", 8, 36, 40, 16)->SetCaption("&Name:");
    Add<TEdit>(form, form, "NameEdit", 56, 34, 150, 21)->SetText("Kelvory");
    auto* memo = Add<TMemo>(form, form, "Notes", 8, 60, 198, 60);
    memo->GetLines()->Add("first line");
    memo->GetLines()->Add("second line");
    memo->SetPopupMenu(popup);
    auto* combo = Add<TComboBox>(form, form, "Kinds", 216, 34, 120, 21);
    combo->GetItems()->Add("small");
    combo->GetItems()->Add("large");
    combo->SetText("large");
    auto* list = Add<TListBox>(form, form, "Items", 216, 60, 120, 60);
    list->GetItems()->Add("one");
    list->GetItems()->Add("two");
    list->GetItems()->Add("three");
    Add<TCheckBox>(form, form, "Verbose", 344, 34, 120, 17)->SetChecked(true);
    Add<TCheckBox>(form, form, "Quiet", 344, 54, 120, 17)->SetCaption("Quiet");

    auto* group = Add<TGroupBox>(form, form, "Speed", 8, 126, 140, 70);
    group->SetCaption("Speed");
    Add<TRadioButton>(form, *group, "Slow", 8, 18, 100, 17)->SetCaption("Slow");
    Add<TRadioButton>(form, *group, "Fast", 8, 40, 100, 17)->SetChecked(true);
    auto* colours = Add<TRadioGroup>(form, form, "Colours", 156, 126, 140, 70);
    colours->SetCaption("Colour");
    colours->GetItems()->Add("Red");
    colours->GetItems()->Add("Green");
    colours->SetItemIndex(1);

    auto* notebook = Add<TNotebook>(form, form, "Pages", 304, 126, 168, 100);
    notebook->GetPages()->Clear();
    notebook->GetPages()->Add("General");
    notebook->GetPages()->Add("Advanced");
    Add<TEdit>(form, *notebook->GetPage(0), "GeneralEdit", 4, 4, 100, 21)->SetText("on page one");
    Add<TCheckBox>(form, *notebook->GetPage(1), "AdvancedCheck", 4, 4, 100, 17)->SetChecked(true);
    notebook->SetPageIndex(1);

    auto* image = Add<TImage>(form, form, "Picture", 8, 204, 64, 64);
    image->GetCanvas()->GetBrush()->SetColor(clRed);
    image->GetCanvas()->FillRect(Rect(0, 0, 32, 32));
    Add<TShape>(form, form, "Dot", 80, 204, 32, 32)->SetShape(TShapeType::stCircle);
    Add<TBevel>(form, form, "Line", 120, 204, 170, 4)->SetShape(TBevelShape::bsTopLine);
    auto* splitter = Add<TSplitter>(form, form, "Splitter1", 0, 0, 3, 100);
    splitter->SetAlign(TAlign::alLeft);

    auto* ok = Add<TBitBtn>(form, form, "OkButton", 232, 320, 75, 25);
    ok->SetKind(TBitBtnKind::bkOK);
    ok->OnClick = Handler(form, "OkClick");
    Add<TBitBtn>(form, form, "CancelButton", 314, 320, 75, 25)->SetKind(TBitBtnKind::bkCancel);
    Add<TBitBtn>(form, form, "HelpButton", 396, 320, 75, 25)->SetKind(TBitBtnKind::bkHelp);

    auto* timer = new TTimer(&form);
    timer->SetName("Timer1");
    timer->SetInterval(250);
    timer->SetEnabled(false);
    timer->OnTimer = Handler(form, "TimerTick");
}

std::string FormBytes(TDemoForm& form) {
    TMemoryStream stream;
    WriteComponentsTo(stream, &form, {&form});
    return std::string(stream.GetBytes());
}

// The classes the demo form's file names.
const TClassRegistry& DemoClasses() {
    static const TClassRegistry registry = [] {
        TClassRegistry r;
        for (const TClass* cls :
             {&TMainMenu::StaticClass(),    &TMenuItem::StaticClass(),    &TPopupMenu::StaticClass(),
              &TPanel::StaticClass(),       &TSpeedButton::StaticClass(), &TLabel::StaticClass(),
              &TEdit::StaticClass(),        &TMemo::StaticClass(),        &TComboBox::StaticClass(),
              &TListBox::StaticClass(),     &TCheckBox::StaticClass(),    &TGroupBox::StaticClass(),
              &TRadioButton::StaticClass(), &TRadioGroup::StaticClass(),  &TNotebook::StaticClass(),
              &TPage::StaticClass(),        &TImage::StaticClass(),       &TShape::StaticClass(),
              &TBevel::StaticClass(),       &TSplitter::StaticClass(),    &TBitBtn::StaticClass(),
              &TTimer::StaticClass()})
            r.Register(*cls);
        return r;
    }();
    return registry;
}

std::unique_ptr<TDemoForm> ReadDemo(const std::string& bytes) {
    auto form = std::make_unique<TDemoForm>(nullptr);
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    TReaderOptions options;
    options.Root = form.get();
    options.Registry = &DemoClasses();
    ReadRootComponentFrom(stream, options);
    return form;
}

// Every component under [component] (owned, and the pages a notebook owns), by name path.
void Collect(TComponent& component, const std::string& path, std::map<std::string, TComponent*>& out) {
    for (int i = 0; i < component.GetComponentCount(); ++i) {
        TComponent* c = component.GetComponent(i);
        const std::string name =
            path + "/" + (c->GetName().empty() ? c->ClassName() + std::to_string(i) : c->GetName());
        out[name] = c;
        Collect(*c, name, out);
    }
}

// The value of every readable published property that is a number, a string, an ordinal, a
// reference or a handler, as text.
std::map<std::string, std::string> PublishedValues(TComponent& root) {
    std::map<std::string, TComponent*> components{{"", &root}};
    Collect(root, "", components);
    std::map<std::string, std::string> values;
    for (const auto& [path, component] : components) {
        for (const TPropInfo* prop : component->ClassType().Properties()) {
            if (!prop->IsReadable()) continue;
            const TPropValue value = prop->GetValue(*component);
            std::string text;
            if (const auto* i = std::get_if<int64_t>(&value))
                text = std::to_string(*i);
            else if (const auto* f = std::get_if<long double>(&value))
                text = std::to_string(static_cast<double>(*f));
            else if (const auto* s = std::get_if<std::string>(&value))
                text = *s;
            else if (const auto* o = std::get_if<TObject*>(&value)) {
                const auto* referenced = *o ? (*o)->As<TComponent>() : nullptr;
                if (!referenced) continue; // owned objects (fonts, lists) are compared through the bytes
                text = referenced->GetName();
            } else if (const auto* m = std::get_if<TMethod>(&value)) {
                text = m->IsAssigned() ? "assigned" : "unassigned";
            }
            values[path + "." + prop->Name] = text;
        }
    }
    return values;
}

// The component [name] of [root] as a T; a missing one ends the test with an exception.
template<class T>
T& Named(TComponent& root, const char* name) {
    TComponent* found = root.FindComponent(name);
    T* typed = found ? found->As<T>() : nullptr;
    if (!typed) throw std::runtime_error(std::string("no ") + name);
    return *typed;
}

QImage Render(TDemoForm& form) {
    form.Show();
    return form.Widget()->grab().toImage();
}

TEST(DemoForm, ComesBackWholeIntoANewInstanceOfItsClass) {
    test::EnsureApplication();
    TDemoForm original(nullptr);
    BuildDemo(original);
    const std::string bytes = FormBytes(original);

    std::unique_ptr<TDemoForm> copy = ReadDemo(bytes);
    EXPECT_EQ(PublishedValues(*copy), PublishedValues(original));
    EXPECT_EQ(copy->GetComponentCount(), original.GetComponentCount());

    // What the first user lost, checked by name.
    auto* menu = &Named<TMainMenu>(*copy, "MainMenu1");
    EXPECT_EQ(copy->GetMenu(), menu);
    ASSERT_EQ(menu->GetItems()->GetCount(), 1);
    EXPECT_EQ(menu->GetItems()->GetItem(0)->GetCount(), 2);
    EXPECT_EQ(Named<TMenuItem>(*copy, "OpenItem").GetShortCut(), ShortCut('O', ssCtrl));
    EXPECT_EQ(Named<TMemo>(*copy, "Notes").GetPopupMenu(), copy->FindComponent("MemoPopup"));
    EXPECT_EQ(Named<TTimer>(*copy, "Timer1").GetInterval(), 250);
    EXPECT_EQ(Named<TRadioGroup>(*copy, "Colours").GetItemIndex(), 1);
    auto* notebook = &Named<TNotebook>(*copy, "Pages");
    ASSERT_EQ(notebook->GetPageCount(), 2);
    EXPECT_EQ(notebook->GetPageIndex(), 1);
    EXPECT_EQ(Named<TControl>(*copy, "GeneralEdit").GetParent(), notebook->GetPage(0));
    EXPECT_EQ(Named<TControl>(*copy, "AdvancedCheck").GetParent(), notebook->GetPage(1));
    // The menu bar arrived after the client size was set, so the client area gave way to it.
    EXPECT_EQ(original.GetClientHeight(), 360 - MenuBarHeight);
    EXPECT_EQ(copy->GetClientHeight(), original.GetClientHeight());
    EXPECT_EQ(copy->GetClientWidth(), 480);

    // The handler names bound to the new instance's methods.
    Named<TBitBtn>(*copy, "OkButton").Click();
    EXPECT_EQ(copy->okClicks, 1);
    EXPECT_EQ(original.okClicks, 0);

    EXPECT_EQ(Render(*copy), Render(original));
}

TEST(DemoForm, SaveAndLoadCyclesChangeNothing) {
    test::EnsureApplication();
    TDemoForm original(nullptr);
    BuildDemo(original);
    const std::string first = FormBytes(original);
    std::string bytes = first;
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        std::unique_ptr<TDemoForm> form = ReadDemo(bytes);
        EXPECT_EQ(form->GetClientHeight(), original.GetClientHeight());
        bytes = FormBytes(*form);
        EXPECT_EQ(bytes, first);
    }
}

TEST(DemoForm, ARecordOfAnotherClassIsRefused) {
    test::EnsureApplication();
    TForm other(nullptr);
    other.SetName("Other");
    TMemoryStream stream;
    WriteComponentsTo(stream, &other, {&other});
    stream.SetPosition(0);
    TDemoForm target(nullptr);
    TReaderOptions options;
    options.Root = &target;
    try {
        ReadRootComponentFrom(stream, options);
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Cannot read a TForm into a TDemoForm");
    }
    EXPECT_EQ(target.GetComponentCount(), 0);
}

} // namespace
} // namespace kelvory::winlib

namespace kelvory::winlib {
namespace {

// Taking the main menu away, by Menu := nil or by freeing it, gives its strip back.
TEST(FormMenuStrip, GoesWithTheMenu) {
    test::EnsureApplication();
    for (const bool freeIt : {false, true}) {
        SCOPED_TRACE(freeIt ? "freed" : "Menu := nil");
        TForm form(nullptr);
        form.SetClientHeight(200);
        auto* menu = new TMainMenu(&form);
        auto* item = new TMenuItem(&form);
        item->SetCaption("&File");
        menu->GetItems()->Add(item);
        form.SetMenu(menu);
        auto* child = new TPanel(&form);
        child->SetParent(&form);
        child->SetBounds(0, 0, 50, 20);
        EXPECT_EQ(form.MenuHeight(), MenuBarHeight);
        EXPECT_EQ(form.GetClientHeight(), 200 - MenuBarHeight);
        if (freeIt)
            menu->Free();
        else
            form.SetMenu(nullptr);
        EXPECT_EQ(form.MenuHeight(), 0);
        EXPECT_EQ(form.GetClientHeight(), 200);
        EXPECT_EQ(child->Widget()->geometry().topLeft(), QPoint(0, 0));
    }
}

} // namespace
} // namespace kelvory::winlib

namespace kelvory::winlib {
namespace {

TEST(FormFocus, ActiveControlSetBeforeShowingGetsTheFocus) {
    test::EnsureApplication();
    TForm form(nullptr);
    auto* first = new TEdit(&form);
    first->SetParent(&form);
    auto* second = new TEdit(&form);
    second->SetParent(&form);
    second->SetTop(30);
    form.SetActiveControl(second);
    form.Show();
    EXPECT_TRUE(test::ProcessUntil([&] { return second->Widget()->hasFocus(); }));
    EXPECT_FALSE(first->Widget()->hasFocus());
}

} // namespace
} // namespace kelvory::winlib

namespace kelvory::winlib {
namespace {

// The demo form drawn in each look. With WINLIB_SHOTS set to a folder, the three images are
// saved there as "demo-<look>.png" for a person to look at.
struct TLookCase {
    TLook look;
    const char* name;
};
constexpr TLookCase LookCases[] = {{TLook::Plain, "plain"}, {TLook::Themed, "themed"}, {TLook::Old, "old"}};

class TLookScope {
public:
    explicit TLookScope(TLook look) : m_saved(CurrentLook()) { SetLook(look); }
    ~TLookScope() { SetLook(m_saved); }
    TLookScope(const TLookScope&) = delete;
    TLookScope& operator=(const TLookScope&) = delete;

private:
    TLook m_saved;
};

QImage RenderInLook(TDemoForm& form, const TLookCase& c) {
    QImage image = Render(form);
    if (const char* folder = std::getenv("WINLIB_SHOTS")) {
        image.save(QString::fromUtf8(folder) + "/demo-" + c.name + ".png");
        // Twice the size, for the details of frames and buttons.
        image.scaled(image.size() * 2).save(QString::fromUtf8(folder) + "/demo-" + c.name + "-2x.png");
    }
    return image;
}

int CountColor(const QImage& image, TColor color) {
    const QRgb wanted = ColorToQRgb(color);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF)) ++count;
    return count;
}

// The row of the first pixel from the top of [rect] in column [x] that differs from the one above
// the rect: where a frame line crosses the column.
int FirstLineBelow(const QImage& image, int x, const QRect& rect) {
    const QRgb background = image.pixel(x, rect.top());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        if (image.pixel(x, y) != background) return y;
    return -1;
}

TEST(DemoFormLooks, OneColourSchemePerLook) {
    test::EnsureApplication();
    const QColor face(ColorToQRgb(clBtnFace));
    for (const TLookCase& c : LookCases) {
        SCOPED_TRACE(c.name);
        TLookScope scope(c.look);
        TDemoForm form(nullptr);
        BuildDemo(form);
        const QImage image = RenderInLook(form, c);
        // The form, its panels, buttons, combo boxes, lists and menus take one button face.
        // (Edits, lists and combo boxes are filled with their own Color, clWindow.)
        std::vector<QWidget*> widgets{form.Widget()};
        for (const char* name : {"ToolBar", "OkButton", "Verbose", "Speed", "Colours"})
            widgets.push_back(Named<TWinControl>(form, name).Widget());
        for (QWidget* menu : form.Widget()->findChildren<QWidget*>())
            if (menu->inherits("QMenuBar") || menu->inherits("QMenu")) widgets.push_back(menu);
        for (QWidget* w : widgets) {
            SCOPED_TRACE(w->metaObject()->className());
            EXPECT_EQ(w->palette().color(QPalette::Button), face);
            EXPECT_EQ(w->palette().color(QPalette::Window), face);
        }
        for (const char* name : {"Kinds", "Items"})
            EXPECT_EQ(Named<TWinControl>(form, name).Widget()->palette().color(QPalette::Button), face) << name;
        // The combo box's parts (its edit, its list) take the combo box's look.
        for (QWidget* part : Named<TWinControl>(form, "Kinds").Widget()->findChildren<QWidget*>())
            EXPECT_EQ(part->style(), StyleForLook(c.look)) << part->metaObject()->className();
        // The form shows through around the buttons in the same colour as the panel.
        EXPECT_EQ(QColor(image.pixel(460, 250)), face);
        if (c.look != TLook::Themed) { // the themed look shades its buttons
            // The buttons reach below the client area (the menu bar took its strip), so the form
            // shows scroll bars: scrolled to the end, the Cancel button shows above the bar.
            form.GetVertScrollBar()->SetPosition(std::numeric_limits<int32_t>::max());
            const int32_t shift = form.GetVertScrollBar()->GetPosition();
            EXPECT_GT(shift, 0);
            EXPECT_EQ(QColor(Render(form).pixel(385, 350 - shift)), face) << "the Cancel button's face";
        }
    }
}

TEST(DemoFormLooks, TheDefaultButtonIsMarked) {
    test::EnsureApplication();
    for (const TLookCase& c : LookCases) {
        SCOPED_TRACE(c.name);
        TLookScope scope(c.look);
        TForm form(nullptr);
        form.SetBounds(0, 0, 200, 60);
        auto* button = new TButton(&form);
        button->SetParent(&form);
        button->SetBounds(8, 8, 75, 25);
        form.Show();
        const QImage plain = button->Widget()->grab().toImage();
        button->SetDefault(true);
        EXPECT_NE(button->Widget()->grab().toImage(), plain);
    }
}

// The darkest grey (0 black .. 255 white) of [rect] in [image].
int DarkestGray(const QImage& image, const QRect& rect) {
    int darkest = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// A disabled control must not look like an enabled one: its caption (in the font's black) and a
// speed button's glyph (black here) are drawn in grey in every look. The rectangles lie inside
// the caption or glyph, away from frames.
TEST(DemoFormLooks, DisabledControlsWriteAndDrawInGrey) {
    test::EnsureApplication();
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(Qt::white); // the bottom-left pixel: the glyph's transparent colour
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x) glyph.setPixel(x, y, qRgb(0, 0, 0));
    struct TCase {
        const char* what;
        TControl* (*make)(TForm& form, const QImage& glyph);
        QRect ink; // in the form's client area
    };
    const TCase cases[] = {
        {"button caption",
         [](TForm& form, const QImage&) -> TControl* {
             auto* c = new TButton(&form);
             c->SetCaption("MMMM");
             return c;
         },
         QRect(20, 14, 50, 12)},
        {"check box caption",
         [](TForm& form, const QImage&) -> TControl* {
             auto* c = new TCheckBox(&form);
             c->SetCaption("MMMM");
             return c;
         },
         QRect(30, 12, 40, 14)},
        {"edit text",
         [](TForm& form, const QImage&) -> TControl* {
             auto* c = new TEdit(&form);
             c->SetText("MMMM");
             return c;
         },
         QRect(12, 12, 40, 14)},
        {"speed button glyph",
         [](TForm& form, const QImage& picture) -> TControl* {
             auto* c = new TSpeedButton(&form);
             c->GetGlyph()->SetImage(picture);
             return c;
         },
         // The 16 x 16 glyph is centred on the 75 x 25 button: its black square at 39..48, 14..23.
         QRect(41, 16, 6, 6)},
    };
    for (const TLookCase& look : LookCases) {
        TLookScope scope(look.look);
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << look.name << ": " << c.what);
            TForm form(nullptr);
            form.SetBounds(0, 0, 200, 60);
            TControl* control = c.make(form, glyph);
            control->SetParent(&form);
            control->SetBounds(8, 8, 75, 25);
            form.Show();
            EXPECT_LT(DarkestGray(form.Widget()->grab().toImage(), c.ink), 60) << "enabled";
            control->SetEnabled(false);
            const int disabled = DarkestGray(form.Widget()->grab().toImage(), c.ink);
            EXPECT_GE(disabled, 100) << "disabled";
            EXPECT_LE(disabled, 160) << "disabled, yet drawn";
        }
    }
}

TEST(DemoFormLooks, GroupBoxChildrenStartInsideTheFrame) {
    test::EnsureApplication();
    for (const TLookCase& c : LookCases) {
        SCOPED_TRACE(c.name);
        TLookScope scope(c.look);
        TDemoForm form(nullptr);
        BuildDemo(form);
        form.Show();
        for (const char* name : {"Speed", "Colours"}) {
            SCOPED_TRACE(name);
            QWidget* box = Named<TWinControl>(form, name).Widget();
            const QImage image = box->grab().toImage();
            // Right of the caption the first line from the top is the frame's top line.
            const int frameTop = FirstLineBelow(image, box->width() - 20, QRect(0, 0, box->width(), 40));
            ASSERT_GT(frameTop, 0);
            int firstChild = box->height();
            for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisible()) firstChild = std::min(firstChild, child->geometry().top());
            EXPECT_GT(firstChild, frameTop);
        }
    }
}

// The old look draws no 3-D bevel anywhere: no line in the shadow or light colours of a bevel.
// The plain look, drawn with bevels, has them.
TEST(DemoFormLooks, TheOldLookIsFlatThroughout) {
    test::EnsureApplication();
    for (const TLookCase& c : {LookCases[0], LookCases[2]}) {
        SCOPED_TRACE(c.name);
        TLookScope scope(c.look);
        TDemoForm form(nullptr);
        BuildDemo(form);
        auto* header = new THeader(&form);
        header->SetParent(&form);
        header->SetBounds(8, 280, 200, 20);
        header->GetSections()->Add("Header");
        auto* scrollBar = new TScrollBar(&form);
        scrollBar->SetParent(&form);
        scrollBar->SetBounds(220, 280, 100, 17);
        const QImage image = RenderInLook(form, c);
        const int bevels = CountColor(image, clBtnShadow) + CountColor(image, cl3DLight);
        if (c.look == TLook::Old)
            EXPECT_EQ(bevels, 0);
        else
            EXPECT_GT(bevels, 100);
    }
}

// A combo box's drop-down list opens in a window of its own: it shows in the combo box's look and
// colours (its Color, its font colour, the system highlight), whichever way the list opens and
// whatever the application's own style is.
TEST(DemoFormLooks, AComboBoxListTakesTheComboBoxsLookAndColours) {
    test::EnsureApplication();
    for (const TLookCase& c : LookCases) {
        for (const TComboBoxStyle style : {TComboBoxStyle::csDropDown, TComboBoxStyle::csDropDownList}) {
            SCOPED_TRACE(testing::Message() << c.name << " style " << int(style));
            TLookScope scope(c.look);
            TForm form(nullptr);
            form.SetBounds(0, 0, 200, 200);
            auto* combo = new TComboBox(&form);
            combo->SetStyle(style);
            combo->SetColor(clYellow);
            combo->GetFont()->SetColor(clMaroon);
            combo->SetParent(&form);
            for (const char* item : {"one", "two", "three"}) combo->GetItems()->Add(item);
            combo->SetItemIndex(1);
            form.Show();
            combo->SetDroppedDown(true);
            ASSERT_TRUE(combo->GetDroppedDown());
            QComboBox* box = combo->ComboBox();
            QAbstractItemView* list = box->view();
            QWidget* popup = list->window();
            ASSERT_NE(popup, box->window());
            EXPECT_EQ(popup->style(), box->style());
            EXPECT_EQ(list->style(), box->style());
            for (QWidget* part : popup->findChildren<QWidget*>())
                EXPECT_EQ(part->style(), box->style()) << part->metaObject()->className();
            for (const QPalette::ColorRole role :
                 {QPalette::Base, QPalette::Window, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText}) {
                EXPECT_EQ(list->palette().color(QPalette::Active, role), box->palette().color(QPalette::Active, role))
                    << role;
            }
            // What the list shows: the chosen item on the highlight, the others on the Color (the
            // themed look shades its highlight a little).
            const QImage image = popup->grab().toImage();
            if (const char* folder = std::getenv("WINLIB_SHOTS"))
                image.save(QString::fromUtf8(folder) + "/combo-list-" + c.name + "-" + QString::number(int(style)) +
                           ".png");
            const auto near = [&](int row, TColor color) {
                const QRect r = list->visualRect(list->model()->index(row, 0));
                const int x = std::min(r.right(), list->viewport()->width() - 1) - 2;
                const QColor seen(image.pixel(list->viewport()->mapTo(popup, QPoint(x, r.center().y()))));
                const QColor wanted(ColorToQRgb(color));
                return std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green()) +
                                   std::abs(seen.blue() - wanted.blue()) <=
                               8
                           ? testing::AssertionSuccess()
                           : testing::AssertionFailure() << "row " << row << " shows " << seen.name().toStdString();
            };
            EXPECT_TRUE(near(1, clHighlight));
            EXPECT_TRUE(near(2, clYellow));
            combo->SetDroppedDown(false);
        }
    }
}

} // namespace
} // namespace kelvory::winlib
