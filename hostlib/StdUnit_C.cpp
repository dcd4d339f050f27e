// StdUnit_C.cpp — the compile-time half of the Std unit: its declarations as rows.
#include "hostlib/StdUnit.h"

namespace kelvory::hostlib {

namespace {

using TKind = TUnitDeclaration::TKind;
// The constant rows pass ReadWrite only to fill the access field so that their value lands in the
// fifth field; DeclareUnit reads no access for a Constant row.
constexpr auto ReadOnly = compiler::TQuorPropertyAccess::ReadOnly;
constexpr auto ReadWrite = compiler::TQuorPropertyAccess::ReadWrite;

// Types and constants, then TOBJECT, TPERSISTENT and TCOMPONENT; the split points below name
// where each class's rows begin.
constexpr TUnitDeclaration Rows[] = {
    // The masks of the first eight component states, for testing COMPONENTSTATE.
    {TKind::Constant, "csLoading", "Byte", ReadWrite, 1},
    {TKind::Constant, "csReading", "Byte", ReadWrite, 2},
    {TKind::Constant, "csWriting", "Byte", ReadWrite, 4},
    {TKind::Constant, "csDestroying", "Byte", ReadWrite, 8},
    {TKind::Constant, "csDesigning", "Byte", ReadWrite, 16},
    {TKind::Constant, "csAncestor", "Byte", ReadWrite, 32},
    {TKind::Constant, "csUpdating", "Byte", ReadWrite, 64},
    {TKind::Constant, "csFixups", "Byte", ReadWrite, 128},
    {TKind::Type, "TRect", "record Left, Top, Right, Bottom: Integer; stop"},

    {TKind::Class, "TOBJECT", ""},
    {TKind::Method, "", "constructor Create"},
    {TKind::Method, "", "procedure Free"},

    {TKind::Class, "TPERSISTENT", "TObject"},
    {TKind::Method, "", "procedure Assign(Source: TPersistent)"},

    {TKind::Class, "TCOMPONENT", "TPersistent"},
    {TKind::Method, "", "function FindComponent(AName: string): TComponent;"},
    {TKind::Method, "", "constructor Create(AOwner: TComponent); virtual;"},
    {TKind::Property, "OWNER", "TComponent", ReadOnly},
    {TKind::Method, "", "procedure DESTROYCOMPONENTS"},
    {TKind::Method, "", "procedure DESTROYING"},
    {TKind::Method, "", "procedure FREENOTIFICATION(ACOMPONENT:TCOMPONENT)"},
    {TKind::Method, "", "procedure INSERTCOMPONENT(ACOMPONENT:TCOMPONENT)"},
    {TKind::Method, "", "procedure REMOVECOMPONENT(ACOMPONENT:TCOMPONENT)"},
    {TKind::Property, "COMPONENTS", "TCOMPONENT INTEGER", ReadOnly},
    {TKind::Property, "COMPONENTCOUNT", "INTEGER", ReadOnly},
    {TKind::Property, "COMPONENTINDEX", "INTEGER", ReadWrite},
    {TKind::Property, "COMPONENTSTATE", "Byte", ReadOnly},
    {TKind::Property, "DESIGNINFO", "LONGINT", ReadWrite},
    {TKind::Property, "NAME", "STRING", ReadWrite},
    {TKind::Property, "TAG", "LONGINT", ReadWrite},
};

// These are the split points into Rows. Rows 0 to 8 are the eight masks and TRect, TOBJECT and its
// two methods fill 9 to 11, TPERSISTENT and Assign fill 12 to 13, and TCOMPONENT runs from 14 to
// the end. Adding or removing a row above a split point means moving these indexes.
constexpr size_t TObjectRow = 9;
constexpr size_t TPersistentRow = 12;
constexpr size_t TComponentRow = 14;
constexpr std::span<const TUnitDeclaration> AllRows(Rows);

} // namespace

// Returns the whole table, in the same order that SIRegister_Std declares it slice by slice.
std::span<const TUnitDeclaration> StdDeclarations() { return AllRows; }

void SIRegister_Std_TypesAndConsts(compiler::TQuorCompileTimeClassesImporter& importer) {
    // Rows 0 to 8 are declared before any class, so later rows may name these constants and TRect.
    DeclareUnit(importer, AllRows.subspan(0, TObjectRow));
}
void SIRegisterTObject(compiler::TQuorCompileTimeClassesImporter& importer) {
    // The count is the distance to the next split point: 12 - 9 = 3 rows, which are the TOBJECT
    // class row and its two methods.
    DeclareUnit(importer, AllRows.subspan(TObjectRow, TPersistentRow - TObjectRow));
}
void SIRegisterTPersistent(compiler::TQuorCompileTimeClassesImporter& importer) {
    // 14 - 12 = 2 rows. TPERSISTENT finds its parent TObject by name, so TObject's slice must
    // already have been declared.
    DeclareUnit(importer, AllRows.subspan(TPersistentRow, TComponentRow - TPersistentRow));
}
void SIRegisterTComponent(compiler::TQuorCompileTimeClassesImporter& importer) {
    // No count is given, so every row from 14 to the end belongs to TCOMPONENT.
    DeclareUnit(importer, AllRows.subspan(TComponentRow));
}

// Order matters. Each class row looks up its parent by name, and each DeclareUnit call starts with
// no current class, so a member row must travel in the same slice as its class row.
void SIRegister_Std(compiler::TQuorCompileTimeClassesImporter& importer) {
    SIRegister_Std_TypesAndConsts(importer);
    SIRegisterTObject(importer);
    SIRegisterTPersistent(importer);
    SIRegisterTComponent(importer);
}

// Guards the split points at compile time: if a row is inserted above a class without moving its
// index, the build stops here.
static_assert(Rows[TObjectRow].kind == TUnitDeclaration::TKind::Class && Rows[TObjectRow].name == "TOBJECT");
static_assert(Rows[TPersistentRow].name == "TPERSISTENT" && Rows[TComponentRow].name == "TCOMPONENT");

} // namespace kelvory::hostlib
