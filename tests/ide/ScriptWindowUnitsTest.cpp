// ScriptWindowUnitsTest.cpp — the host library's units in the script window: the cases that the
// runtime console runs give the same lines here, and the two hosts differ where they should
// (no extended controls here; Self and Application are nil during a run).
#include "HandlerErrorScripts.h"
#include "ScriptHost.h"
#include "ScriptWindowFixture.h"

#include "vm/DebugExec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvory::ide {
namespace {

using test::Lines;
using test::Stars;
using test::Succeeded;
using ScriptWindowUnits = test::ScriptWindowFixture;

// Cases of the four units that the script bench runs with the console's units: the script window
// prints the same lines between its own.
TEST_F(ScriptWindowUnits, UnitCasesPrintWhatTheyPrintInTheConsole) {
    const char* cases[] = {
        "hostlib/units_constants_and_types.kvl",       "hostlib/classes_string_list.kvl",
        "hostlib/classes_string_list_events.kvl",      "hostlib/classes_memory_stream_and_buffers.kvl",
        "hostlib/classes_bits_parser_collections.kvl", "hostlib/graphics_fonts_pens_brushes.kvl",
        "hostlib/graphics_label_canvas.kvl",           "hostlib/controls_members.kvl",
        "hostlib/controls_parent_and_children.kvl",    "hostlib/stdctrls_controls.kvl",
    };
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        const std::string text = scripts::ReadScriptCase(KELVORY_SCRIPT_DIR, name);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(Run(text), Succeeded(scripts::ExpectedLines(text)));
    }
}

TEST_F(ScriptWindowUnits, TheHostsDiffer) {
    // The extended controls are the console's only.
    for (const char* type : {"TTimer", "TPanel"}) {
        SCOPED_TRACE(type);
        const Lines out = Run(std::string("application P;\nvar x: ") + type + ";\nstart\nstop.");
        ASSERT_GE(out.size(), 4u);
        EXPECT_EQ(out[2].rfind("Compiler: [Error]", 0), 0u) << out[2];
        EXPECT_EQ(out.back(), "Compiling failed");
    }
    // Forms and StdCtrls members compile here as in the console.
    EXPECT_EQ(Run("application P;\nvar f: TForm; b: TButton;\nstart\n  f := TForm.CreateNew(nil, 0);\n"
                  "  b := TButton.Create(f);\n  b.Parent := f;\n  b.Caption := 'Go';\n  print(b.Caption);\n"
                  "  f.Free;\nstop."),
              Succeeded({"Go"}));
    // Self and Application are declared but nil: using them is a run-time error, never a crash.
    for (const char* variable : {"Self", "Application"}) {
        SCOPED_TRACE(variable);
        const Lines out =
            Run(std::string("application P;\nstart\n  if ") + variable + " = nil then print('nil');\n  print(" +
                variable + ".Name);\n  print('not here');\nstop.");
        ASSERT_EQ(out.size(), 6u);
        EXPECT_EQ(Lines(out.begin(), out.begin() + 5),
                  (Lines{"Compiling", Stars, "Compiled succesfully", Stars, "nil"}));
        EXPECT_NE(out[5], "not here");
        EXPECT_NE(out[5], "Succesfully executed");
    }
}

// A handler that fails inside a statement of the run: caught by a try block with its text, else
// it stops the run at that statement, as in the console; the caret goes to the statement.
TEST_F(ScriptWindowUnits, AHandlersErrorInAStatementIsThatStatementsError) {
    const std::string script = player::test::HandlerFailsInAStatementScript;
    const Lines out = Run(script);
    const std::string message = player::test::DivideByZeroIn(window->Quor3CompExec1->Executor(), "BAD");
    ASSERT_EQ(out.size(), 6u) << testing::PrintToString(out);
    EXPECT_EQ(Lines(out.begin(), out.begin() + 5), (Lines{"Compiling", Stars, "Compiled succesfully", Stars, message}));
    EXPECT_EQ(out[5].rfind(message + " at 0.", 0), 0u) << out[5];
    EXPECT_EQ(window->Memo1->GetSelStart(), int32_t(script.find("c.Checked := false")));
    EXPECT_TRUE(dialogs->Transcript().empty());
}

} // namespace
} // namespace kelvory::ide
