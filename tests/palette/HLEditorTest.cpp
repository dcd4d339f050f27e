// HLEditorTest.cpp — the syntax editor: byte positions, lines, highlighting, tab stops,
// backspace and completion.
#include "PaletteSupport.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

namespace palette_test {
namespace {

// Each test gets a new form and one editor filling most of it.
class HLEditor : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
        // The form owns the editor and frees it; the raw pointer is never deleted by the test.
        editor = new TJvHLEditor(form.get());
        editor->SetParent(form.get());
        editor->SetBounds(0, 0, 380, 280);
    }

    // Puts the caret at the end of the text.
    void CaretToEnd() { editor->SetSelStart(static_cast<int32_t>(editor->GetText().size())); }

    std::unique_ptr<TForm> form;
    TJvHLEditor* editor = nullptr;
};

TEST_F(HLEditor, PositionsAreByteOffsetsIntoTheUtf8Text) {
    editor->SetText("a\xC3\xA9z\xE2\x82\xAC!"); // a, é (2 bytes), z, € (3 bytes), !
    struct TCase {
        int32_t start, length;
        int32_t gotStart;
        std::string selected;
    };
    // Byte offsets in the text are a = 0, é = 1 to 2, z = 3, € = 4 to 6 and ! = 7, for 8 bytes in
    // all. So start 2 falls inside é and moves back to 1, and start 100 is clamped to 8.
    const TCase cases[] = {
        {3, 1, 3, "z"}, // after a multi-byte character
        {4, 3, 4, "\xE2\x82\xAC"}, // the three bytes of one character
        {2, 1, 1, "\xC3\xA9"}, // inside é: the caret goes to its start, the length to a whole character
        {0, 100, 0, "a\xC3\xA9z\xE2\x82\xAC!"}, // a length past the end stops there
        {100, 0, 8, ""},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(std::to_string(row.start) + "+" + std::to_string(row.length));
        // The start is set before the length, because the length counts from the current start.
        editor->SetSelStart(row.start);
        editor->SetSelLength(row.length);
        EXPECT_EQ(editor->GetSelStart(), row.gotStart);
        EXPECT_EQ(editor->GetSelText(), row.selected);
    }
}

TEST_F(HLEditor, TextTakesAnyLineBreakAndGivesLf) {
    struct TCase {
        const char* what;
        std::string in;
        std::string text;
        std::vector<std::string> lines;
    };
    // CR LF and a lone CR both become LF. A trailing break adds no empty last line. A byte that is
    // not valid UTF-8 is kept as its Latin-1 character and re-encoded as two bytes. Empty text has
    // no lines.
    const TCase cases[] = {
        {"LF", "application T;\nstart\nstop.", "application T;\nstart\nstop.", {"application T;", "start", "stop."}},
        {"CR LF", "start\r\n  x;\r\nstop.\r\n", "start\n  x;\nstop.\n", {"start", "  x;", "stop."}},
        {"CR alone", "a\rb", "a\nb", {"a", "b"}},
        {"empty lines kept", "a\n\nb", "a\n\nb", {"a", "", "b"}},
        {"stray byte held as its character", "x\xE9", "x\xC3\xA9", {"x\xC3\xA9"}},
        {"nothing", "", "", {}},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.what);
        editor->SetText(row.in);
        EXPECT_EQ(editor->GetText(), row.text);
        TStrings* lines = editor->GetLines();
        // The count is asserted first, so the loop never reads past the lines that exist.
        ASSERT_EQ(lines->GetCount(), static_cast<int32_t>(row.lines.size()));
        for (size_t i = 0; i < row.lines.size(); ++i) EXPECT_EQ(lines->Get(static_cast<int32_t>(i)), row.lines[i]);
    }
}

TEST_F(HLEditor, LinesEditTheDocument) {
    TStrings* lines = editor->GetLines();
    lines->Add("start");
    lines->Add("stop.");
    // Lines are joined with LF and no break after the last one.
    EXPECT_EQ(editor->GetText(), "start\nstop.");
    lines->Insert(0, "application T;");
    lines->Insert(2, "  print('\xC3\xA9');");
    EXPECT_EQ(editor->GetText(), "application T;\nstart\n  print('\xC3\xA9');\nstop.");
    lines->Put(1, "start // go");
    // After the two inserts, index 3 is "stop.", so the text ends with the print line.
    lines->Delete(3);
    EXPECT_EQ(editor->GetText(), "application T;\nstart // go\n  print('\xC3\xA9');");
    lines->Delete(0);
    EXPECT_EQ(lines->GetCount(), 2);
    EXPECT_EQ(lines->Get(0), "start // go");
    // Reading past the last line throws EListError rather than giving an empty string.
    EXPECT_THROW(lines->Get(2), EListError);
    lines->Clear();
    EXPECT_EQ(editor->GetText(), "");
    EXPECT_EQ(lines->GetCount(), 0);
}

TEST_F(HLEditor, KelvoryTokensGetTheirKinds) {
    const std::string sample = "application T;\n"
                               "{ a\n  note }\n"
                               "var s: string;\n"
                               "start\n"
                               "  s := 'caf\xC3\xA9'#13;\n"
                               "  print(12 + $1F); // done\n"
                               "  (* two\n  lines *) x := 1.5e3;\n"
                               "stop.\n";
    editor->SetText(sample);
    // "at" gives the byte offset of the first match plus skip; a missing piece fails the test,
    // naming that piece. So each text must first appear where it is meant, for example "T;" in the
    // first line.
    auto at = [&](const std::string& text, size_t skip = 0) {
        const size_t pos = sample.find(text);
        EXPECT_NE(pos, std::string::npos) << text;
        return static_cast<int32_t>(pos + skip);
    };
    struct TCase {
        const char* what;
        int32_t position;
        TTokenKind kind;
    };
    const TCase cases[] = {
        {"keyword application", at("application"), TTokenKind::Reserved},
        {"identifier T", at("T;"), TTokenKind::PlainText},
        {"semicolon", at("T;", 1), TTokenKind::Symbol},
        {"brace comment, second line", at("note"), TTokenKind::Comment},
        {"brace comment's close", at("note }", 5), TTokenKind::Comment},
        {"keyword var", at("var"), TTokenKind::Reserved},
        {"type name string is an identifier", at("string;"), TTokenKind::PlainText},
        {"keyword start", at("start"), TTokenKind::Reserved},
        {"assignment", at(":="), TTokenKind::Symbol},
        {"string's accented letter", at("\xC3\xA9"), TTokenKind::Strings},
        {"character code after a string", at("#13"), TTokenKind::Strings},
        {"decimal number", at("12"), TTokenKind::Number},
        {"hexadecimal number", at("$1F", 1), TTokenKind::Number},
        {"line comment", at("done"), TTokenKind::Comment},
        {"paren-star comment on its second line", at("lines"), TTokenKind::Comment},
        {"code after the comment closes", at("x := 1.5"), TTokenKind::PlainText},
        {"real", at("1.5e3", 2), TTokenKind::Number},
        {"no exponent form: e3 after a real is a name", at("1.5e3", 4), TTokenKind::PlainText},
        {"keyword stop", at("stop."), TTokenKind::Reserved},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(editor->TokenKindAt(row.position), row.kind);
    }
    // Closing the first comment earlier restyles what follows it.
    editor->SetText("{ open\nstart");
    EXPECT_EQ(editor->TokenKindAt(8), TTokenKind::Comment);
    editor->SetSelStart(6);
    editor->SetSelText("}");
    EXPECT_EQ(editor->TokenKindAt(9), TTokenKind::Reserved);
}

// The colours follow the compiler's reading of the text, also where it reports a lexical error:
// what follows the error is coloured on.
TEST_F(HLEditor, TokensAreReadAsTheCompilerReadsThem) {
    struct TCase {
        const char* text;
        int32_t position;
        TTokenKind kind;
    };
    const TCase cases[] = {
        {"a[1..5]", 2, TTokenKind::Number}, // "1..5": the integer 1, not a real "1."
        {"a[1..5]", 3, TTokenKind::Symbol}, // the first "."
        {"x := 2.;", 6, TTokenKind::Number}, // "2." is a real
        {"x := $;", 5, TTokenKind::Number}, // "$" alone is a hexadecimal token
        {"x & y", 2, TTokenKind::PlainText}, // "&" begins no token
        {"x := 'ab\nstart", 7, TTokenKind::Strings}, // an open string runs to its line's end
        {"x := 'ab\nstart", 9, TTokenKind::Reserved}, // and the next line is code
        {"c := #12a; stop", 7, TTokenKind::Strings}, // a bad character code keeps its digits
        {"c := #12a; stop", 8, TTokenKind::PlainText}, // the letter after it is a name
        {"c := #12a; stop", 11, TTokenKind::Reserved},
        {"x := 1; // end", 11, TTokenKind::Comment}, // a line comment at the end of the text
        {"{ a\nb", 4, TTokenKind::Comment}, // an open comment runs to the end
        {"(*)stop", 3, TTokenKind::Reserved}, // "(*)" is a whole comment
        {"\xC3\xA9start", 2, TTokenKind::Reserved}, // bytes above 127 begin no token
    };
    // Each row sets the whole text again, so no styling carries over from the row before.
    for (const TCase& row : cases) {
        SCOPED_TRACE(std::string(row.text) + " @" + std::to_string(row.position));
        editor->SetText(row.text);
        EXPECT_EQ(editor->TokenKindAt(row.position), row.kind);
    }
}

// Both language highlighters colour the same tokens; only hlNone leaves everything plain. Offset
// 11 of the sample is the "1".
TEST_F(HLEditor, EveryHighlighterButNoneColoursTheLanguage) {
    const THighlighter values[] = {THighlighter::hlNone, THighlighter::hlPascal, THighlighter::hlCBuilder};
    for (THighlighter value : values) {
        SCOPED_TRACE(static_cast<int>(value));
        editor->SetHighlighter(value);
        editor->SetText("start x := 1; stop.");
        const TTokenKind expected = value == THighlighter::hlNone ? TTokenKind::PlainText : TTokenKind::Reserved;
        EXPECT_EQ(editor->TokenKindAt(0), expected);
        EXPECT_EQ(editor->TokenKindAt(11), value == THighlighter::hlNone ? TTokenKind::PlainText : TTokenKind::Number);
    }
}

TEST_F(HLEditor, TabStopsRepeatAtTheLastInterval) {
    struct TCase {
        const char* stops;
        int32_t column;
        int32_t next;
    };
    // Columns count from 1. Past the last stop, stops repeat at the last interval: "3 5" gives 7,
    // 9, 11, and so on. A single "4" repeats every 3, since the first interval is measured from
    // column 1. Empty stops give every 8 columns.
    const TCase cases[] =
        {
            {"3 5", 1, 3}, {"3 5", 2, 3},   {"3 5", 3, 5},     {"3 5", 4, 5}, {"3 5", 5, 7},
            {"3 5", 6, 7}, {"3 5", 10, 11}, {"4", 1, 4},       {"4", 4, 7},   {"4", 8, 10},
            {"", 1, 9},    {"", 9, 17},     {"5 3 x 8", 5, 8}, // entries that do not increase or are no numbers are left out
        };
    for (const TCase& row : cases) {
        SCOPED_TRACE(std::string("\"") + row.stops + "\" from " + std::to_string(row.column));
        editor->SetTabStops(row.stops);
        EXPECT_EQ(editor->NextTabStop(row.column), row.next);
    }
}

TEST_F(HLEditor, TabKeyInsertsBlanksToTheNextStop) {
    // A second control that Tab would move the focus to, were the editor not to keep Tab.
    auto* next = new TEdit(form.get());
    next->SetParent(form.get());
    next->SetTop(285);
    form->Show();
    editor->SetTabStops("3 5");
    editor->SetFocus();
    // The focus changes through the event loop, so the test waits for it before sending keys.
    ASSERT_TRUE(test::ProcessUntil([&] { return editor->Focused(); }));
    QWidget* widget = editor->Editor();
    struct TCase {
        const char* before;
        std::string after;
    };
    const TCase cases[] = {
        {"", "  "}, // column 1 to 3
        {"  ", "    "}, // 3 to 5
        {"abc", "abc "}, // 4 to 5
        {"abcde", "abcde "}, // 6 to 7
        {"abcdef", "abcdef  "}, // 7 to 9
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9 "}, // three characters, five bytes: 4 to 5
    };
    // Columns count characters, not bytes: "été" is three characters, so the caret is at column 4,
    // yet the caret afterwards sits at the text's byte length.
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.before);
        editor->SetText(row.before);
        CaretToEnd();
        test::SendKey(*widget, Qt::Key_Tab);
        EXPECT_EQ(editor->GetText(), row.after);
        EXPECT_EQ(editor->GetSelStart(), static_cast<int32_t>(row.after.size()));
        EXPECT_TRUE(editor->Focused());
    }
}

TEST_F(HLEditor, BackspaceInLeadingBlanksUnindentsWhenAsked) {
    form->Show();
    editor->SetTabStops("3 5");
    editor->SetFocus();
    QWidget* widget = editor->Editor();
    struct TCase {
        bool unindents;
        const char* before;
        int32_t caret;
        std::string after;
    };
    // Caret offsets are bytes, one less than the column: caret 4 in "    x" is column 5, which
    // goes back to the stop at 3 and drops two blanks. "   x" at column 4 drops one. In "  ab" the
    // caret follows "b", outside the leading blanks, so only "b" goes.
    const TCase cases[] = {
        {true, "    x", 4, "  x"}, // column 5 back to the stop at 3
        {true, "      x", 6, "    x"}, // column 7 back to 5
        {true, "   x", 3, "  x"}, // column 4 back to 3
        {true, "  ab", 4, "  a"}, // not in leading blanks: one character
        {false, "    x", 4, "   x"},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.before);
        editor->SetBackspaceUnindents(row.unindents);
        editor->SetText(row.before);
        editor->SetSelStart(row.caret);
        test::SendKey(*widget, Qt::Key_Backspace);
        EXPECT_EQ(editor->GetText(), row.after);
    }
}

TEST_F(HLEditor, ChosenCompletionInsertsItsTextWithCaretAndLineBreaks) {
    TCompletionSettings& completion = *editor->GetCompletion();
    // An entry's text ends at the first "="; "|" marks where the caret goes and is removed, and
    // "/n" becomes a line break.
    completion.SetSeparator("=");
    completion.SetCaretChar('|');
    completion.SetLineBreak("/n");
    completion.GetTemplates()->Add("begin/n  |/nend=Block=with a second separator");
    completion.GetIdentifiers()->Add("print('|');=Print text on the screen");
    completion.GetIdentifiers()->Add("x/y=a line break inside and no caret mark");
    struct TCase {
        const char* what;
        TCompletionList list;
        int32_t index;
        const char* before;
        std::string after;
        int32_t caret;
    };
    // The template goes in after 8 bytes, and "begin\n  " adds 8 more, so the caret ends at 16.
    // "pri" before the caret is replaced, putting the caret at 2 + 7 = 9. After "go " no word is
    // typed, so nothing is replaced and the caret is at 10. In "x/y" the separator "/n" never
    // occurs, so the text stays as it is.
    const TCase cases[] = {
        {"template", TCompletionList::Templates, 0, "x := 1; ", "x := 1; begin\n  \nend", 16},
        {"typed word replaced", TCompletionList::Identifiers, 0, "  pri", "  print('');", 9},
        {"other word kept", TCompletionList::Identifiers, 0, "go ", "go print('');", 10},
        {"no caret mark: caret at the end", TCompletionList::Identifiers, 1, "", "x/y", 3},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.what);
        editor->SetText(row.before);
        CaretToEnd();
        editor->ChooseCompletion(row.list, row.index);
        EXPECT_EQ(editor->GetText(), row.after);
        EXPECT_EQ(editor->GetSelStart(), row.caret);
    }
    // The description is everything after the first separator, so a second "=" stays inside it.
    EXPECT_EQ(completion.Description("begin/n  |/nend=Block=with a second separator"), "Block=with a second separator");
}

TEST_F(HLEditor, CtrlSpaceAndCtrlJOpenTheirLists) {
    form->Show();
    editor->SetFocus();
    // With "." as the separator, the template's inserted text is "stop; ", blank included.
    editor->GetCompletion()->SetSeparator(".");
    editor->GetCompletion()->GetIdentifiers()->Add("start .Place a Start block");
    editor->GetCompletion()->GetTemplates()->Add("stop; .End a Start block to here");
    QWidget* widget = editor->Editor();
    EXPECT_FALSE(editor->IsCompletionShown());
    // Ctrl+Space opens the identifier list and Ctrl+J the template list; neither key types into
    // the text.
    test::SendKey(*widget, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(editor->IsCompletionShown());
    EXPECT_EQ(editor->GetText(), ""); // the key typed nothing
    // The first list is closed so that the second key is seen opening its own.
    editor->Editor()->cancelList();
    test::SendKey(*widget, Qt::Key_J, Qt::ControlModifier);
    EXPECT_TRUE(editor->IsCompletionShown());
    // Enter takes the entry the list shows first.
    test::SendKey(*widget, Qt::Key_Return);
    EXPECT_EQ(editor->GetText(), "stop; ");
}

} // namespace
} // namespace palette_test
