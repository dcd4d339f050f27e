// EnumerationsTest.cpp — every published enumeration has exactly one name per value, in order.
#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/Graphics.h"
#include "winlib/Property.h"
#include "winlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvory::winlib;

namespace {

// The declaration macro refuses what would give a value no name or two.
static_assert(detail::ArePlainEnumerators(detail::SplitEnumNames<3>("a, b,\n c")));
// An explicit value breaks the rule that the position in the list is the value, so the check
// refuses it.
static_assert(!detail::ArePlainEnumerators(detail::SplitEnumNames<2>("a = 1, b")));
// A repeated name would stand for two values, values 0 and 2 here, so the check refuses it.
static_assert(!detail::ArePlainEnumerators(detail::SplitEnumNames<3>("a, b, a")));
// The trailing comma leaves an empty third piece, which would be a value with no name.
static_assert(!detail::ArePlainEnumerators(detail::SplitEnumNames<3>("a, b, ")));

// One enumeration to check: the name its type info must report, the type info itself, and the
// names a reader expects in value order.
struct EnumerationCase {
    const char* typeName;
    // Held by reference, so the object TypeInfoOf or BooleanType returns must live at least as
    // long as Cases.
    const TTypeInfo& type;
    std::vector<std::string> names; // by value, as form files and scripts write them
};

// Names repeat across types, as with bsNone and bsSingle in TBorderStyle and TFormBorderStyle. The
// per-name lookup therefore only has to be unique within one type's table.
const EnumerationCase Cases[] = {
    {"TAlign", TypeInfoOf<TAlign>(), {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}},
    {"TDragMode", TypeInfoOf<TDragMode>(), {"dmManual", "dmAutomatic"}},
    {"TAlignment", TypeInfoOf<TAlignment>(), {"taLeftJustify", "taRightJustify", "taCenter"}},
    {"TEditCharCase", TypeInfoOf<TEditCharCase>(), {"ecNormal", "ecUpperCase", "ecLowerCase"}},
    {"TScrollStyle", TypeInfoOf<TScrollStyle>(), {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}},
    {"TComboBoxStyle",
     TypeInfoOf<TComboBoxStyle>(),
     {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}},
    {"TCheckBoxState", TypeInfoOf<TCheckBoxState>(), {"cbUnchecked", "cbChecked", "cbGrayed"}},
    {"TListBoxStyle", TypeInfoOf<TListBoxStyle>(), {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"}},
    {"TBorderStyle", TypeInfoOf<TBorderStyle>(), {"bsNone", "bsSingle"}},
    {"TFormBorderStyle",
     TypeInfoOf<TFormBorderStyle>(),
     {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}},
    {"TWindowState", TypeInfoOf<TWindowState>(), {"wsNormal", "wsMinimized", "wsMaximized"}},
    {"TFormStyle", TypeInfoOf<TFormStyle>(), {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}},
    {"TPosition",
     TypeInfoOf<TPosition>(),
     {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter"}},
    {"TPrintScale", TypeInfoOf<TPrintScale>(), {"poNone", "poProportional", "poPrintToFit"}},
    {"TScrollBarKind", TypeInfoOf<TScrollBarKind>(), {"sbHorizontal", "sbVertical"}},
    {"TPanelBevel", TypeInfoOf<TPanelBevel>(), {"bvNone", "bvLowered", "bvRaised"}},
    {"TBevelStyle", TypeInfoOf<TBevelStyle>(), {"bsLowered", "bsRaised"}},
    {"TBevelShape",
     TypeInfoOf<TBevelShape>(),
     {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine"}},
    {"TShapeType",
     TypeInfoOf<TShapeType>(),
     {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"}},
    {"TBitBtnKind",
     TypeInfoOf<TBitBtnKind>(),
     {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose", "bkAbort", "bkRetry", "bkIgnore", "bkAll"}},
    {"TFontPitch", TypeInfoOf<TFontPitch>(), {"fpDefault", "fpVariable", "fpFixed"}},
    {"TFontStyle", TypeInfoOf<TFontStyle>(), {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}},
    {"TPenStyle",
     TypeInfoOf<TPenStyle>(),
     {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}},
    {"TPenMode",
     TypeInfoOf<TPenMode>(),
     {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen",
      "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"}},
    {"TBrushStyle",
     TypeInfoOf<TBrushStyle>(),
     {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}},
    {"Boolean", BooleanType(), {"False", "True"}},
};

// Checks each table's name, kind, the full list of names, the value range, and the lookup from
// each name back to its value.
TEST(Enumerations, EveryValueHasExactlyOneNameInOrder) {
    for (const EnumerationCase& c : Cases) {
        SCOPED_TRACE(c.typeName);
        EXPECT_EQ(c.type.Name(), c.typeName);
        EXPECT_EQ(c.type.Kind(), TTypeKind::Enumeration);
        // Comparing whole vectors checks the count and the order at once.
        EXPECT_EQ(c.type.EnumNames(), c.names);
        EXPECT_EQ(c.type.MinValue(), 0);
        // The cast makes the subtraction signed. TAlign's six names give MaxValue 5.
        EXPECT_EQ(c.type.MaxValue(), static_cast<int64_t>(c.names.size()) - 1);
        // Looks every name up again, so "alClient" must come back as 5. A name given twice in one
        // table could answer only one of its positions.
        for (size_t value = 0; value < c.names.size(); ++value)
            EXPECT_EQ(c.type.EnumValue(c.names[value]), static_cast<int64_t>(value)) << c.names[value];
    }
}

// The property rows find their enumeration's names from the getter's type.
TEST(Enumerations, PropertiesTakeTheTableOfTheirType) {
    // One published property: the class that declares it, its name, and the table its getter's
    // type should carry.
    struct Row {
        const TClass& cls;
        const char* property;
        const TTypeInfo& type;
    };
    // BorderStyle appears twice with different tables. TPanel's must be TBorderStyle and TForm's
    // TFormBorderStyle, so a lookup by property name alone would fail one of them.
    const Row rows[] = {
        {TPanel::StaticClass(), "Align", TypeInfoOf<TAlign>()},
        {TPanel::StaticClass(), "BevelOuter", TypeInfoOf<TPanelBevel>()},
        {TPanel::StaticClass(), "BorderStyle", TypeInfoOf<TBorderStyle>()},
        {TForm::StaticClass(), "BorderStyle", TypeInfoOf<TFormBorderStyle>()},
        {TComboBox::StaticClass(), "Style", TypeInfoOf<TComboBoxStyle>()},
        {TListBox::StaticClass(), "Style", TypeInfoOf<TListBoxStyle>()},
        {TBevel::StaticClass(), "Style", TypeInfoOf<TBevelStyle>()},
        {TPen::StaticClass(), "Mode", TypeInfoOf<TPenMode>()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cls.ClassName() + "." + row.property);
        const TPropInfo* property = row.cls.FindProperty(row.property);
        ASSERT_NE(property, nullptr);
        // Compares addresses, so the property must point at the very object TypeInfoOf returns.
        EXPECT_EQ(property->Type, &row.type);
    }
}

} // namespace
