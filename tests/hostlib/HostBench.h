// HostBench.h — the script bench with the console's host units and the test classes declared and registered,
// host objects bound to class variables, and the classes of our own that stand in where the Std
// unit has no member of a kind (virtual methods, events of every signature).
#pragma once

#include "ScriptHost.h"

#include "compiler/ClassImporter.h"
#include "vm/ClassRuntime.h"
#include "winlib/Component.h"
#include "winlib/Controls.h"
#include "winlib/Forms.h"
#include "winlib/Rect.h"
#include "winlib/StdCtrls.h"

#include <QEvent>

#include <memory>
#include <string>
#include <vector>

namespace kelvory::hostlib::test {

// A component with one published event of each signature scripts meet, fired from C++ or from a
// script through FIRE... methods.
class TEventSource : public winlib::TComponent {
    WINLIB_OBJECT
public:
    using THelpEvent = winlib::TEvent<bool(uint16_t, int32_t, bool&)>;
    explicit TEventSource(winlib::TComponent* owner) : TComponent(owner) {}

    winlib::TNotifyEvent OnNotify;
    winlib::TMouseEvent OnMouse;
    winlib::TKeyEvent OnKey;
    winlib::TKeyPressEvent OnKeyPress;
    winlib::TCloseEvent OnClose;
    winlib::TIdleEvent OnIdle;
    winlib::TExceptionEvent OnException;
    winlib::TDrawItemEvent OnDrawItem;
    winlib::TMeasureItemEvent OnMeasure;
    THelpEvent OnHelp;

    void FireNotify() { OnNotify(this); }
};

// A base class whose virtual member is registered once, on the base; the override runs for a
// descendant's object.
class TShapeBase : public winlib::TComponent {
    WINLIB_OBJECT
public:
    explicit TShapeBase(winlib::TComponent* owner) : TComponent(owner) {}
    virtual std::string Describe() const { return "base"; }
    // Fills a text buffer: upper-cases its letters in place.
    void Shout(std::string& text) const {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
};
class TShapeDerived : public TShapeBase {
    WINLIB_OBJECT
public:
    explicit TShapeDerived(winlib::TComponent* owner) : TShapeBase(owner) {}
    std::string Describe() const override { return "derived"; }
};
// Not a component: TCOMPONENT's members refuse it at run time.
class TPlain : public winlib::TPersistent {
    WINLIB_OBJECT
public:
    TPlain() = default;
};

// Abstract: its constructor refuses.
class TAbstractThing : public winlib::TComponent {
    WINLIB_OBJECT
public:
    explicit TAbstractThing(winlib::TComponent* owner) : TComponent(owner) {}
    virtual void Draw() = 0;
};

// A host object bound to a script variable before the run.
struct TBoundObject {
    std::string name; // the variable's name
    std::string className; // its declared class
    winlib::TObject* object;
};

class THostBench {
public:
    THostBench();
    ~THostBench();
    THostBench(const THostBench&) = delete;
    THostBench& operator=(const THostBench&) = delete;

    // Binds [object] to a variable [name] of class [className] (the object is protected while bound).
    void Bind(std::string name, std::string className, winlib::TObject* object);
    // Runs [text] with Std and the test classes; with [keep] the executor stays after the run.
    // [later] receives what the kept executor prints after the run.
    std::vector<std::string> Run(std::string_view text, std::unique_ptr<vm::TQuorExec>* keep = nullptr,
                                 std::vector<std::string>* later = nullptr);

    vm::TQuorRuntimeClassImporter& Runtime() { return m_runtime; }

private:
    vm::TQuorRuntimeClassImporter m_runtime;
    std::vector<TBoundObject> m_bound;
};

// Sends a mouse event to [form]'s window at the form's client point [x], [y]: graphic controls
// take their mouse input through their parent's window.
void SendMouseOnForm(winlib::TForm& form, QEvent::Type type, int32_t x, int32_t y,
                     Qt::MouseButton pressed = Qt::LeftButton);

// The number of the script procedure named [name] (upper case) in [exec]'s loaded program; 0
// when there is none.
uint32_t ProcNumber(const vm::TQuorExec& exec, const std::string& name);

// The test classes' two halves (after the host units').
void DeclareTestClasses(compiler::TQuorCompileTimeClassesImporter& importer);
void RegisterTestClasses(vm::TQuorRuntimeClassImporter& importer);

} // namespace kelvory::hostlib::test
