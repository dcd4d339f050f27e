// ClassesUnit_C.cpp — the compile-time half of the Classes unit: its declarations as rows.
// The stream classes and the four file and stream members of TSTRINGS are declared only with
// Streams; without them the parser's members that name TSTREAM fall to the skip rule.
#include "hostlib/HostUnits.h"

#include <span>

namespace kelvory::hostlib {

namespace {

using TKind = TUnitDeclaration::TKind;
// Short names for a row's access field. Every constant row carries ReadWrite there too, so a
// constant's value is always the fifth field.
constexpr auto ReadOnly = compiler::TQuorPropertyAccess::ReadOnly;
constexpr auto ReadWrite = compiler::TQuorPropertyAccess::ReadWrite;

// A row, and whether it belongs to the stream part of the unit.
struct TRow {
    // Copied unchanged into the output vector by AppendRows when the row is kept.
    TUnitDeclaration declaration;
    // True only for the members that need the stream classes. Such a row is dropped unless
    // ClassesDeclarations is called with streams set; every other row leaves it false.
    bool streamsOnly = false;
};
// Names the true in a row's second field, so a flagged row reads as belonging to the stream part.
constexpr bool Streams = true;

// Constant rows give kind, name, type, access and value; type rows give the declaration text in
// the third field, either an enumeration in parentheses or a procedure or function type. Values
// combine as flags, e.g. fmOpenWrite or fmShareDenyWrite is 1 + 32 = 33, and ssShift with ssCtrl
// is 1 + 4 = 5.
constexpr TRow TypesAndConstsRows[] = {
    {{TKind::Constant, "soFromBeginning", "Longint", ReadWrite, 0}},
    {{TKind::Constant, "soFromCurrent", "Longint", ReadWrite, 1}},
    {{TKind::Constant, "soFromEnd", "Longint", ReadWrite, 2}},
    {{TKind::Constant, "fmCreate", "Longint", ReadWrite, 0xFFFF}},
    {{TKind::Constant, "toEOF", "Char", ReadWrite, 0}},
    {{TKind::Constant, "toSymbol", "Char", ReadWrite, 1}},
    {{TKind::Constant, "toString", "Char", ReadWrite, 2}},
    {{TKind::Constant, "toInteger", "Char", ReadWrite, 3}},
    {{TKind::Constant, "toFloat", "Char", ReadWrite, 4}},
    {{TKind::Constant, "ssShift", "Byte", ReadWrite, 1}},
    {{TKind::Constant, "ssAlt", "Byte", ReadWrite, 2}},
    {{TKind::Constant, "ssCtrl", "Byte", ReadWrite, 4}},
    {{TKind::Constant, "ssLeft", "Byte", ReadWrite, 8}},
    {{TKind::Constant, "ssRight", "Byte", ReadWrite, 16}},
    {{TKind::Constant, "ssMiddle", "Byte", ReadWrite, 32}},
    {{TKind::Constant, "ssDouble", "Byte", ReadWrite, 64}},
    {{TKind::Constant, "fmOpenRead", "Longint", ReadWrite, 0}},
    {{TKind::Constant, "fmOpenWrite", "Longint", ReadWrite, 1}},
    {{TKind::Constant, "fmOpenReadWrite", "Longint", ReadWrite, 2}},
    {{TKind::Constant, "fmShareCompat", "Longint", ReadWrite, 0}},
    {{TKind::Constant, "fmShareExclusive", "Longint", ReadWrite, 16}},
    {{TKind::Constant, "fmShareDenyWrite", "Longint", ReadWrite, 32}},
    {{TKind::Constant, "SecsPerDay", "Longint", ReadWrite, 86400}},
    {{TKind::Constant, "MSecPerDay", "Longint", ReadWrite, 86400000}},
    {{TKind::Constant, "DateDelta", "Longint", ReadWrite, 693594}},
    {{TKind::Type, "TAlignment", "(taLeftJustify, taRightJustify, taCenter)"}},
    {{TKind::Type, "THelpEvent", "function (Command: Word; Data: Longint; var CallHelp: Boolean): Boolean"}},
    {{TKind::Type, "TGetStrProc", "procedure(const S: string)"}},
    {{TKind::Type, "TDuplicates", "(dupIgnore, dupAccept, dupError)"}},
    {{TKind::Type, "TOperation", "(opInsert, opRemove)"}},
    {{TKind::Type, "TNotifyEvent", "procedure (Sender: TObject)"}},
};

// Class rows name the parent in the third field. Method rows leave the name empty and carry the
// whole signature as text. A Buffer row follows READ and READBUFFER, naming their BUFFER
// parameter; WRITE and WRITEBUFFER have none. The whole section is marked stream-only in Sections,
// so no row here needs its own flag.
constexpr TRow TStreamRows[] = {
    {{TKind::Class, "TSTREAM", "TOBJECT"}},
    {{TKind::Method, "", "function READ(BUFFER:STRING;COUNT:LONGINT):LONGINT"}},
    {{TKind::Buffer, "BUFFER", ""}},
    {{TKind::Method, "", "function WRITE(BUFFER:STRING;COUNT:LONGINT):LONGINT"}},
    {{TKind::Method, "", "function SEEK(OFFSET:LONGINT;ORIGIN:WORD):LONGINT"}},
    {{TKind::Method, "", "procedure READBUFFER(BUFFER:STRING;COUNT:LONGINT)"}},
    {{TKind::Buffer, "BUFFER", ""}},
    {{TKind::Method, "", "procedure WRITEBUFFER(BUFFER:STRING;COUNT:LONGINT)"}},
    {{TKind::Method, "", "function COPYFROM(SOURCE:TSTREAM;COUNT:LONGINT):LONGINT"}},
    {{TKind::Property, "POSITION", "LONGINT", ReadWrite}},
    {{TKind::Property, "SIZE", "LONGINT", ReadOnly}},
};

// The only section that mixes kept and flagged rows: LoadFromFile, SaveToFile, LoadFromStream and
// SaveToStream carry Streams, and the rest stay without it. An indexed property gives its value
// type, then its index type after a space, e.g. "String Integer" for STRINGS and "String String"
// for VALUES.
constexpr TRow TStringsRows[] = {
    {{TKind::Class, "TSTRINGS", "TPersistent"}},
    {{TKind::Method, "", "function Add(S: string): Integer;"}},
    {{TKind::Method, "", "procedure Append(S: string);"}},
    {{TKind::Method, "", "procedure AddStrings(Strings: TStrings);"}},
    {{TKind::Method, "", "procedure Clear;"}},
    {{TKind::Method, "", "procedure Delete(Index: Integer);"}},
    {{TKind::Method, "", "function IndexOf(const S: string): Integer; "}},
    {{TKind::Method, "", "procedure Insert(Index: Integer; S: string); "}},
    {{TKind::Property, "COUNT", "Integer", ReadOnly}},
    {{TKind::Property, "TEXT", "String", ReadWrite}},
    {{TKind::Property, "COMMATEXT", "String", ReadWrite}},
    {{TKind::Method, "", "procedure LoadFromFile(FileName: string); "}, Streams},
    {{TKind::Method, "", "procedure SaveToFile(FileName: string); "}, Streams},
    {{TKind::Property, "STRINGS", "String Integer", ReadWrite}},
    {{TKind::Property, "OBJECTS", "TObject Integer", ReadWrite}},
    {{TKind::Method, "", "procedure BeginUpdate;"}},
    {{TKind::Method, "", "procedure EndUpdate;"}},
    {{TKind::Method, "", "function Equals(Strings: TStrings): Boolean;"}},
    {{TKind::Method, "", "procedure Exchange(Index1, Index2: Integer);"}},
    {{TKind::Method, "", "function IndexOfName(Name: string): Integer;"}},
    {{TKind::Method, "", "procedure LoadFromStream(Stream: TStream); "}, Streams},
    {{TKind::Method, "", "procedure Move(CurIndex, NewIndex: Integer); "}},
    {{TKind::Method, "", "procedure SaveToStream(Stream: TStream); "}, Streams},
    {{TKind::Method, "", "procedure SetText(Text: PChar); "}},
    {{TKind::Property, "NAMES", "String Integer", ReadOnly}},
    {{TKind::Property, "VALUES", "String String", ReadWrite}},
    {{TKind::Method, "", "function ADDOBJECT(S:STRING;AOBJECT:TOBJECT):INTEGER"}},
    {{TKind::Method, "", "procedure APPEND(S:STRING)"}},
    {{TKind::Method, "", "function GETTEXT:PCHAR"}},
    {{TKind::Method, "", "function INDEXOFOBJECT(AOBJECT:TOBJECT):INTEGER"}},
    {{TKind::Method, "", "procedure INSERTOBJECT(INDEX:INTEGER;S:STRING;AOBJECT:TOBJECT)"}},
};

// Its parent TSTRINGS is declared by the section just before it in Sections.
constexpr TRow TStringListRows[] = {
    {{TKind::Class, "TSTRINGLIST", "TSTRINGS"}},
    {{TKind::Method, "", "function FIND(S:STRING;var INDEX:INTEGER):BOOLEAN"}},
    {{TKind::Method, "", "procedure SORT"}},
    {{TKind::Property, "DUPLICATES", "TDUPLICATES", ReadWrite}},
    {{TKind::Property, "SORTED", "BOOLEAN", ReadWrite}},
    {{TKind::Property, "ONCHANGE", "TNOTIFYEVENT", ReadWrite}},
    {{TKind::Property, "ONCHANGING", "TNOTIFYEVENT", ReadWrite}},
};

// BITS is indexed like STRINGS: BOOLEAN values by an INTEGER index.
constexpr TRow TBitsRows[] = {
    {{TKind::Class, "TBITS", "TObject"}},
    {{TKind::Method, "", "function OPENBIT:INTEGER"}},
    {{TKind::Property, "BITS", "BOOLEAN INTEGER", ReadWrite}},
    {{TKind::Property, "SIZE", "INTEGER", ReadWrite}},
};

// Derives from TSTREAM, so its section is stream-only and is dropped together with TSTREAM.
constexpr TRow THandleStreamRows[] = {
    {{TKind::Class, "THANDLESTREAM", "TSTREAM"}},
    {{TKind::Method, "", "constructor CREATE(AHANDLE:INTEGER)"}},
    {{TKind::Property, "HANDLE", "INTEGER", ReadOnly}},
};

// Listed ahead of TMEMORYSTREAM, which names it as parent, so in the declarations the parent comes
// first.
constexpr TRow TCustomMemoryStreamRows[] = {
    {{TKind::Class, "TCUSTOMMEMORYSTREAM", "TSTREAM"}},
    {{TKind::Method, "", "procedure SAVETOSTREAM(STREAM:TSTREAM)"}},
    {{TKind::Method, "", "procedure SAVETOFILE(FILENAME:STRING)"}},
};

constexpr TRow TMemoryStreamRows[] = {
    {{TKind::Class, "TMEMORYSTREAM", "TCUSTOMMEMORYSTREAM"}},
    {{TKind::Method, "", "procedure CLEAR"}},
    {{TKind::Method, "", "procedure LOADFROMSTREAM(STREAM:TSTREAM)"}},
    {{TKind::Method, "", "procedure LOADFROMFILE(FILENAME:STRING)"}},
    {{TKind::Method, "", "procedure SETSIZE(NEWSIZE:LONGINT)"}},
};

// MODE is a WORD, while the fmOpen and fmShare constants it takes are declared Longint.
constexpr TRow TFileStreamRows[] = {
    {{TKind::Class, "TFILESTREAM", "THANDLESTREAM"}},
    {{TKind::Method, "", "constructor CREATE(FILENAME:STRING;MODE:WORD)"}},
};

// Both constructors name THANDLE, which no unit declares: the skip rule drops them.
constexpr TRow TResourceStreamRows[] = {
    {{TKind::Class, "TRESOURCESTREAM", "TCUSTOMMEMORYSTREAM"}},
    {{TKind::Method, "", "constructor CREATE(INSTANCE:THANDLE;RESNAME:STRING;RESTYPE:PCHAR)"}},
    {{TKind::Method, "", "constructor CREATEFROMID(INSTANCE:THANDLE;RESID:INTEGER;RESTYPE:PCHAR)"}},
};

// Not a stream section, so it is kept without streams. CREATE and HEXTOBINARY are its members that
// name TSTREAM. The token constants toEOF to toFloat are Char values 0 to 4, matching the Char
// type of TOKEN, NEXTTOKEN and CHECKTOKEN.
constexpr TRow TParserRows[] = {
    {{TKind::Class, "TPARSER", "TOBJECT"}},
    {{TKind::Method, "", "constructor CREATE(STREAM:TSTREAM)"}},
    {{TKind::Method, "", "procedure CHECKTOKEN(T:CHAR)"}},
    {{TKind::Method, "", "procedure CHECKTOKENSYMBOL(S:STRING)"}},
    {{TKind::Method, "", "procedure ERROR(IDENT:INTEGER)"}},
    {{TKind::Method, "", "procedure ERRORSTR(MESSAGE:STRING)"}},
    {{TKind::Method, "", "procedure HEXTOBINARY(STREAM:TSTREAM)"}},
    {{TKind::Method, "", "function NEXTTOKEN:CHAR"}},
    {{TKind::Method, "", "function SOURCEPOS:LONGINT"}},
    {{TKind::Method, "", "function TOKENCOMPONENTIDENT:STRING"}},
    {{TKind::Method, "", "function TOKENFLOAT:EXTENDED"}},
    {{TKind::Method, "", "function TOKENINT:LONGINT"}},
    {{TKind::Method, "", "function TOKENSTRING:STRING"}},
    {{TKind::Method, "", "function TOKENSYMBOLIS(S:STRING):BOOLEAN"}},
    {{TKind::Property, "SOURCELINE", "INTEGER", ReadOnly}},
    {{TKind::Property, "TOKEN", "CHAR", ReadOnly}},
};

// TCOLLECTION is needed as a type before its own rows: added ahead, members later.
constexpr TRow TCollectionItemRows[] = {
    {{TKind::ForwardClass, "TCOLLECTION", "TPERSISTENT"}},
    {{TKind::Class, "TCOLLECTIONITEM", "TPERSISTENT"}},
    {{TKind::Method, "", "Constructor CREATE( COLLECTION : TCOLLECTION)"}},
    {{TKind::Property, "COLLECTION", "TCOLLECTION", ReadWrite}},
    {{TKind::Property, "ID", "INTEGER", ReadOnly}},
    {{TKind::Property, "INDEX", "INTEGER", ReadWrite}},
    {{TKind::Property, "DISPLAYNAME", "STRING", ReadWrite}},
};

// CREATE and ITEMCLASS name TCOLLECTIONITEMCLASS, which no unit declares.
constexpr TRow TCollectionRows[] = {
    {{TKind::ForwardClass, "TCOLLECTION", "TPERSISTENT"}},
    {{TKind::Method, "", "Constructor CREATE( ITEMCLASS : TCOLLECTIONITEMCLASS)"}},
    {{TKind::Method, "", "Function OWNER : TPERSISTENT"}},
    {{TKind::Method, "", "Function ADD : TCOLLECTIONITEM"}},
    {{TKind::Method, "", "Procedure BEGINUPDATE"}},
    {{TKind::Method, "", "Procedure CLEAR"}},
    {{TKind::Method, "", "Procedure DELETE( INDEX : INTEGER)"}},
    {{TKind::Method, "", "Procedure ENDUPDATE"}},
    {{TKind::Method, "", "Function FINDITEMID( ID : INTEGER) : TCOLLECTIONITEM"}},
    {{TKind::Method, "", "Function INSERT( INDEX : INTEGER) : TCOLLECTIONITEM"}},
    {{TKind::Property, "COUNT", "INTEGER", ReadOnly}},
    {{TKind::Property, "ITEMCLASS", "TCOLLECTIONITEMCLASS", ReadOnly}},
    {{TKind::Property, "ITEMS", "TCOLLECTIONITEM INTEGER", ReadWrite}},
};

// Its CREATE names TCOLLECTIONITEMCLASS as well, like TCOLLECTION's CREATE.
constexpr TRow TOwnedCollectionRows[] = {
    {{TKind::Class, "TOWNEDCOLLECTION", "TCOLLECTION"}},
    {{TKind::Method, "", "Constructor CREATE( AOWNER : TPERSISTENT; ITEMCLASS : TCOLLECTIONITEMCLASS)"}},
};

// The class functions in the unit's order; a stream class's function runs only with Streams.
struct TSection {
    // The rows of one class, or of the types and constants, in declaration order.
    std::span<const TRow> rows;
    // When true, the whole span is skipped without streams, whatever its rows' own flags say.
    bool streamsOnly;
};
// Three sections to a row, as they are listed in the unit.
// clang-format off
constexpr TSection Sections[] = {
    {TypesAndConstsRows, false},  {TStreamRows, true},           {TStringsRows, false},
    {TStringListRows, false},     {TBitsRows, false},            {THandleStreamRows, true},
    {TCustomMemoryStreamRows, true}, {TMemoryStreamRows, true},  {TFileStreamRows, true},
    {TResourceStreamRows, true},  {TParserRows, false},          {TCollectionItemRows, false},
    {TCollectionRows, false},     {TOwnedCollectionRows, false},
};
// clang-format on

void AppendRows(std::vector<TUnitDeclaration>& out, std::span<const TRow> rows, bool streams) {
    // A row is kept when streams is set or the row is not flagged. For example, with streams
    // false, TSTRINGS keeps Add but loses LoadFromFile; with streams true it keeps both.
    for (const TRow& row : rows)
        if (streams || !row.streamsOnly) out.push_back(row.declaration);
}

} // namespace

// Filters at two levels, first the section and then the row. With streams false, the six stream
// sections are skipped whole, and inside the kept sections the four flagged TSTRINGS rows are
// dropped. With streams true, every row of every section is returned. The output keeps Sections
// order, so the TCOLLECTION forward row still precedes the TCOLLECTIONITEM rows that name it.
std::vector<TUnitDeclaration> ClassesDeclarations(bool streams) {
    std::vector<TUnitDeclaration> rows;
    // Skipping a stream-only section here spares AppendRows a loop whose rows would all be dropped
    // anyway.
    for (const TSection& section : Sections)
        if (streams || !section.streamsOnly) AppendRows(rows, section.rows, streams);
    // Returned by value. Each call builds a fresh vector from the constexpr tables, which are
    // never changed.
    return rows;
}

// Builds the rows for the given streams flag and hands them, in order, to DeclareUnit. The
// run-time half takes the same flag in RIRegister_Classes.
void SIRegister_Classes(compiler::TQuorCompileTimeClassesImporter& importer, bool streams) {
    DeclareUnit(importer, ClassesDeclarations(streams));
}

} // namespace kelvory::hostlib
