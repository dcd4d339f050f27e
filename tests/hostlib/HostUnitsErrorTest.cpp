// HostUnitsErrorTest.cpp — one-statement scripts against the four host units: what the compiler
// refuses (read-only members, dropped members), and the library's errors, which reach the script
// as its run-time error with the library's text and stop the run without a crash.
#include "HostBench.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvory::hostlib::test {
namespace {

// The variables every row may use.
constexpr const char* Prelude = R"(application T;
var
  sl: TStringList; st: TStrings; ms: TMemoryStream; bits: TBits; cv: TCanvas; fnt: TFont;
  box, box2: TGroupBox; ed: TEdit; memo: TMemo; lb: TListBox; cb: TComboBox; lbl: TLabel;
  sb: TScrollBar; col: TCollection; p: TParser; wc: TWinControl; s: string; n: Integer; b: Boolean; r: TRect;
start
)";

// The output without the hints on the prelude's unused variables.
std::vector<std::string> RunStatement(const std::string& statement) {
    // The application object has to exist before the host component and any control a script
    // creates.
    winlib::test::EnsureApplication();
    // An unowned component bound as Host. It is declared before the bench, so it is destroyed
    // after the bench.
    winlib::TComponent host(nullptr);
    THostBench bench;
    bench.Bind("Host", "TComponent", &host);
    // The statement goes between the prelude's start and a closing stop, indented two spaces. For
    // example, "sl.Count := 1;" becomes "...start\n  sl.Count := 1;\nstop.\n".
    std::vector<std::string> out = bench.Run(std::string(Prelude) + "  " + statement + "\nstop.\n");
    // rfind at position 0 matches only a prefix, so this drops every hint line. The prelude
    // declares far more variables than any one statement uses, so without this each row would
    // carry its own set of unused-variable hints.
    std::erase_if(out, [](const std::string& line) { return line.rfind("[Hint] : ", 0) == 0; });
    return out;
}

// Each row assigns to a member that can only be read. The compile must fail with exactly these two
// lines, and nothing may run.
TEST(HostUnitsCompile, ReadOnlyMembersRefuseAnAssignment) {
    for (const char* statement : {
             "sl.Count := 1;",
             "sl.Names[0] := 'a';",
             "ms.Size := 1;",
             "col.Count := 1;",
             "cv.Font := fnt;",
             "cv.Brush := nil;",
             "cv.Pen := nil;",
             "wc.Handle := 1;",
             "wc.Showing := true;",
             "wc.ControlCount := 1;",
             "wc.Controls[0] := nil;",
             "lb.SelCount := 1;",
             "lbl.Canvas := cv;",
             "lb.Canvas := cv;",
             "cb.Canvas := cv;",
             "box.HasParent := true;",
         }) {
        // Streaming the statement names the row that failed.
        EXPECT_EQ(RunStatement(statement),
                  (std::vector<std::string>{"Failed when compiling", "[Error] : Read-only property"}))
            << statement;
    }
}

// Rows with a name must fail with that name quoted as the script spelt it, in capitals, so the
// message echoes the source text. Rows without a name are neighbouring members that must still
// compile.
TEST(HostUnitsCompile, DroppedMembersAreUnknownAndTheirNeighboursCompile) {
    const struct {
        const char* statement;
        const char* name; // the unknown identifier as written, or empty when the statement compiles
    } rows[] = {
        {"cv.DRAW(0, 0, nil);", "DRAW"},
        {"ed.CURSOR := 0;", "CURSOR"},
        {"n := lb.ITEMATPOS(0, true);", "ITEMATPOS"},
        {"sb.KIND := 0;", "KIND"},
        {"sb.LARGECHANGE := 1;", "LARGECHANGE"},
        {"ed.BORDERSTYLE := 0;", "BORDERSTYLE"},
        {"memo.BORDERSTYLE := 0;", "BORDERSTYLE"},
        {"lb.BORDERSTYLE := 0;", "BORDERSTYLE"},
        {"lb.POPUPMENU := nil;", "POPUPMENU"},
        {"lbl.PARENT := box;", "PARENT"},
        {"col := TCollection.Create; col.Free;", ""}, // TOBJECT's parameterless constructor
        {"s := memo.Text;", ""},
        {"r := lb.ItemRect(0);", ""},
    };
    for (const auto& row : rows) {
        const std::vector<std::string> out = RunStatement(row.statement);
        // A non-empty name means the statement is expected not to compile.
        if (*row.name) {
            EXPECT_EQ(out, (std::vector<std::string>{"Failed when compiling",
                                                     "[Error] : Unknown identifier '" + std::string(row.name) + "'"}))
                << row.statement;
        } else {
            // A row that compiles may print anything or nothing, as long as it is not the compile
            // failure. The streamed message is built only when the check fails, and then out has a
            // first line.
            EXPECT_TRUE(out.empty() || out[0] != "Failed when compiling") << row.statement << ": " << out[0];
        }
    }
}

// The library's error inside the try block comes out as the exception's text, the objects are
// freed after it, and the script goes on.
TEST(HostUnitsErrors, LibraryErrorsReachTheScriptWithTheirText) {
    // The setup runs before the try block and the cleanup after it. So the objects are created
    // even when the statement under test fails, and freed afterwards.
    const struct {
        const char* name;
        const char* setup;
        const char* statement;
        const char* cleanup;
        // The exact text the handler must print as ExceptionParam.
        std::string message;
    } rows[] = {
        {"index", "sl := TStringList.Create;", "s := sl.Strings[3];", "sl.Free;", "List index out of bounds (3)"},
        {"duplicate", "sl := TStringList.Create; sl.Sorted := true; sl.Duplicates := dupError; sl.Add('a');",
         "sl.Add('A');", "sl.Free;", "String list does not allow duplicates"},
        {"file", "sl := TStringList.Create;", "sl.LoadFromFile('/nonexistent/x.txt');", "sl.Free;",
         "Cannot open file \"/nonexistent/x.txt\". No such file or directory"},
        {"read", "ms := TMemoryStream.Create; s := 'abc';", "n := ms.Read(s, 4);", "ms.Free;", "Buffer too small"},
        {"read buffer", "ms := TMemoryStream.Create; s := '';", "ms.ReadBuffer(s, 1);", "ms.Free;", "Buffer too small"},
        {"write", "ms := TMemoryStream.Create;", "n := ms.Write('ab', 3);", "ms.Free;", "Buffer too small"},
        {"write buffer", "ms := TMemoryStream.Create;", "ms.WriteBuffer('ab', 3);", "ms.Free;", "Buffer too small"},
        {"text buffer", "ed := TEdit.Create(nil); ed.Text := 'hello'; s := 'abc';", "n := ed.GetTextBuf(s, 4);",
         "ed.Free;", "Buffer too small"},
        {"selected text buffer", "ed := TEdit.Create(nil); ed.Text := 'hello'; ed.SelectAll; s := '';",
         "n := ed.GetSelTextBuf(s, 2);", "ed.Free;", "Buffer too small"},
        {"negative bit-set size", "bits := TBits.Create;", "bits.Size := -1;", "bits.Free;", "Bits index out of range"},
        {"huge bit-set size", "bits := TBits.Create;", "bits.Size := 300000000;", "bits.Free;",
         "Bits index out of range"},
        {"bit outside", "bits := TBits.Create; bits.Size := 2;", "b := bits.Bits[5];", "bits.Free;",
         "Bits index out of range"},
        {"negative stream size", "ms := TMemoryStream.Create;", "ms.SetSize(-1);", "ms.Free;",
         "Out of memory while expanding memory stream"},
        {"huge stream size", "ms := TMemoryStream.Create;", "ms.SetSize(2000000000);", "ms.Free;",
         "Out of memory while expanding memory stream"},
        {"abstract class", "", "st := TStrings.Create;", "", "Cannot create an instance of abstract class TStrings"},
        {"canvas without a target", "cv := TCanvas.Create;", "cv.LineTo(3, 3);", "cv.Free;",
         "Canvas does not allow drawing"},
        {"focus on a hidden control", "ed := TEdit.Create(nil); ed.Visible := false;", "ed.SetFocus;", "ed.Free;",
         "Cannot focus a disabled or invisible window"},
        {"scroll bar range", "sb := TScrollBar.Create(nil);", "sb.SetParams(5, 10, 0);", "sb.Free;",
         "Scroll bar property out of range"},
        {"insert into itself", "box := TGroupBox.Create(nil); box.Name := 'Outer';", "box.InsertControl(box);",
         "box.Free;", "Control 'Outer' cannot be its own parent"},
        {"insert a parent",
         "box := TGroupBox.Create(nil); box.Name := 'Outer'; box2 := TGroupBox.Create(nil); "
         "box2.Parent := box;",
         "box2.InsertControl(box);", "box.Free;", "Control 'Outer' cannot be its own parent"},
        {"free a memo's lines", "memo := TMemo.Create(nil);", "memo.Lines.Free;", "memo.Free;",
         "Cannot free a host object"},
        {"free a canvas's font", "cv := TCanvas.Create;", "cv.Font.Free;", "cv.Free;", "Cannot free a host object"},
        {"free a control's font", "ed := TEdit.Create(nil);", "ed.Font.Free;", "ed.Free;", "Cannot free a host object"},
        {"free a list box's items", "lb := TListBox.Create(nil);", "lb.Items.Free;", "lb.Free;",
         "Cannot free a host object"},
        {"free a label's canvas", "lbl := TLabel.Create(nil);", "lbl.Canvas.Free;", "lbl.Free;",
         "Cannot free a host object"},
        {"free a control's brush", "ed := TEdit.Create(nil);", "ed.Brush.Free;", "ed.Free;",
         "Cannot free a host object"},
        {"parser error", "ms := TMemoryStream.Create; ms.Write('a b', 3); ms.Position := 0; p := TParser.Create(ms);",
         "p.Error(7);", "p.Free; ms.Free;", "Parser error 7 on line 1"},
    };
    for (const auto& row : rows) {
        // The statement is wrapped in a try block. 'not here' prints only if the library raised
        // nothing, the except part prints the exception's text, stop closes the try, and 'after'
        // proves the script went on past the cleanup.
        const std::string statement = std::string(row.setup) + "\n  try\n    " + row.statement +
                                      "\n    print('not here');\n  except\n    print(ExceptionParam);\n  stop;\n  " +
                                      row.cleanup + "\n  print('after');";
        // Exactly two lines: the library's message and then 'after'. Any extra line, such as 'not
        // here' or a second error, fails the row.
        EXPECT_EQ(RunStatement(statement), (std::vector<std::string>{row.message, "after"})) << row.name;
    }
}

// Without a handler the error is the host's run-time error line, and the run stops there.
TEST(HostUnitsErrors, AnUnhandledLibraryErrorStopsTheRun) {
    // The edit gets Host as its owner. No statement after SetFocus runs, so the script never frees
    // the edit itself.
    const std::vector<std::string> out =
        RunStatement("ed := TEdit.Create(Host);\n  ed.Visible := false;\n  ed.SetFocus;\n  print('not here');");
    // One line only: 'not here' must not print, and hints were already filtered out.
    ASSERT_EQ(out.size(), 1u);
    // Only the prefix up to "at " is checked; the position text after it is left free.
    EXPECT_EQ(out[0].rfind("[Runtime Error] : Cannot focus a disabled or invisible window in 0 at ", 0), 0u) << out[0];
}

} // namespace
} // namespace kelvory::hostlib::test
