// ClassesUnit_R.cpp — the run-time half of the Classes unit. Classes are registered in the unit's
// run-time order (the memory stream before the custom memory stream); each class's entries in the
// order of its member table. Stream positions, sizes and parser integers reach the script as
// their low 32 bits; a position written is widened with its sign.
#include "hostlib/HostUnits.h"
#include "hostlib/UnitThunks.h"

#include "winlib/Bits.h"
#include "winlib/Collection.h"
#include "winlib/Parser.h"
#include "winlib/Streams.h"
#include "winlib/Strings.h"

namespace kelvory::hostlib {

using namespace winlib;

namespace {

// A constructor the declarations drop (its parameter types are declared by no unit): registered,
// never reached by a compiled script; it would make the named class's default object.
bool CreateDefault(vm::TQuorCallFrame& frame) {
    // Without a named class there is nothing to construct, so the call is refused by returning
    // false. Otherwise the result is the default object of the class named in the call.
    if (!frame.named) return false;
    return thunk::Store(frame.result, WinClassOf(*frame.named).Create());
}
// Refuses every read. ITEMCLASS is registered with it because its type, TCOLLECTIONITEMCLASS, is
// declared by no unit.
bool NeverRead(vm::TQuorCallFrame&) { return false; }

// READ, WRITE and SEEK are registered as abstract virtual methods, each given the TMemoryStream
// class as its sample. Counts and offsets come from the script as int32, and results go back cut
// to int32.
void RIRegisterTSTREAM(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TStream::StaticClass()));
    const void* sample = &TMemoryStream::StaticClass();
    cls.RegisterVirtualAbstractMethod(sample, Call([](TStream& self, std::string& buffer, int32_t count) {
                                          // ReadInto fills the script's own string argument, which
                                          // is taken by reference, and the byte count it returns
                                          // is narrowed to int32.
                                          return int32_t(self.ReadInto(buffer, count));
                                      }),
                                      "READ");
    cls.RegisterVirtualAbstractMethod(sample, Call([](TStream& self, const std::string& buffer, int32_t count) {
                                          return int32_t(self.WriteFrom(buffer, count));
                                      }),
                                      "WRITE");
    // The int32 offset is widened with its sign before Seek. The uint16 origin carries
    // soFromBeginning, soFromCurrent or soFromEnd (0, 1, 2). A result of 4294967301 reaches the
    // script as 5.
    cls.RegisterVirtualAbstractMethod(
        sample, Call([](TStream& self, int32_t offset, uint16_t origin) { return int32_t(self.Seek(offset, origin)); }),
        "SEEK");
    cls.RegisterMethod(
        Call([](TStream& self, std::string& buffer, int32_t count) { self.ReadBufferInto(buffer, count); }),
        "READBUFFER");
    cls.RegisterMethod(
        Call([](TStream& self, const std::string& buffer, int32_t count) { self.WriteBufferFrom(buffer, count); }),
        "WRITEBUFFER");
    // The count is an int32, and the number of bytes copied comes back cut to int32.
    cls.RegisterMethod(Call([](TStream& self, TStream* source, int32_t count) {
                           return int32_t(self.CopyFrom(NotNil(source), count));
                       }),
                       "COPYFROM");
    // A read keeps the low 32 bits: position 3000000000 reads as -1294967296. A write takes an
    // int32 and widens it with its sign, so -1 reaches SetPosition as -1.
    cls.RegisterPropertyHelper(Call([](TStream& self) { return int32_t(self.GetPosition()); }),
                               CallWriter([](TStream& self, int32_t value) { self.SetPosition(value); }), "POSITION");
    // The nullptr writer makes SIZE read-only, matching the ReadOnly row on the declaration side.
    // The read is cut to int32, like POSITION.
    cls.RegisterPropertyHelper(Call([](TStream& self) { return int32_t(self.GetSize()); }), nullptr, "SIZE");
}

// The streams flag gates the same four members that carry Streams in the declarations:
// LOADFROMFILE, SAVETOFILE, LOADFROMSTREAM and SAVETOSTREAM. CLEAR, DELETE and INSERT are
// abstract, each given the TStringList class as its sample.
void RIRegisterTStrings(vm::TQuorRuntimeClassImporter& importer, bool streams) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TStrings::StaticClass()));
    const void* sample = &TStringList::StaticClass();
    cls.RegisterVirtualMethod(Method<&TStrings::Add>(), "ADD");
    cls.RegisterMethod(Method<&TStrings::Append>(), "APPEND");
    cls.RegisterVirtualMethod(Call([](TStrings& self, TStrings* other) { self.AddStrings(NotNil(other)); }),
                              "ADDSTRINGS");
    cls.RegisterVirtualAbstractMethod(sample, Method<&TStrings::Clear>(), "CLEAR");
    cls.RegisterVirtualAbstractMethod(sample, Method<&TStrings::Delete>(), "DELETE");
    cls.RegisterVirtualMethod(Method<&TStrings::IndexOf>(), "INDEXOF");
    cls.RegisterVirtualAbstractMethod(sample, Method<&TStrings::Insert>(), "INSERT");
    cls.RegisterPropertyHelper(Reader<&TStrings::GetCount>(), nullptr, "COUNT");
    cls.RegisterPropertyHelper(Reader<&TStrings::GetTextStr>(), Writer<&TStrings::SetTextStr>(), "TEXT");
    cls.RegisterPropertyHelper(Reader<&TStrings::GetCommaText>(), Writer<&TStrings::SetCommaText>(), "COMMATEXT");
    // Registered only with streams, matching the flagged declaration rows.
    if (streams) {
        cls.RegisterVirtualMethod(Method<&TStrings::LoadFromFile>(), "LOADFROMFILE");
        cls.RegisterVirtualMethod(Method<&TStrings::SaveToFile>(), "SAVETOFILE");
    }
    // A read copies the line once, into the result's text, where the list keeps its lines as text.
    cls.RegisterPropertyHelper(
        [](vm::TQuorCallFrame& frame) {
            // The getter takes exactly one argument, an int32 index; any other argument count, or
            // an argument that cannot be read as int32, refuses the call.
            int32_t index = 0;
            if (frame.args.size() != 1 || !thunk::Read(frame.args[0], index)) return false;
            // The scratch string outlives the view: ViewString may point the view into scratch,
            // and Store runs before scratch goes out of scope.
            std::string scratch;
            const std::string_view text = thunk::Self<TStrings>(frame).ViewString(index, scratch);
            // With no result slot, the read succeeds and the line is discarded.
            return !frame.result || thunk::Store(frame.result, text);
        },
        Writer<&TStrings::SetString>(), "STRINGS");
    cls.RegisterPropertyHelper(Reader<&TStrings::GetObjectAt>(), Writer<&TStrings::SetObjectAt>(), "OBJECTS");
    cls.RegisterMethod(Method<&TStrings::BeginUpdate>(), "BEGINUPDATE");
    cls.RegisterMethod(Method<&TStrings::EndUpdate>(), "ENDUPDATE");
    cls.RegisterMethod(Call([](TStrings& self, TStrings* other) { return self.Equals(NotNil(other)); }), "EQUALS");
    cls.RegisterVirtualMethod(Method<&TStrings::Exchange>(), "EXCHANGE");
    cls.RegisterMethod(Method<&TStrings::IndexOfName>(), "INDEXOFNAME");
    if (streams)
        cls.RegisterVirtualMethod(Call([](TStrings& self, TStream* stream) { self.LoadFromStream(NotNil(stream)); }),
                                  "LOADFROMSTREAM");
    cls.RegisterVirtualMethod(Method<&TStrings::Move>(), "MOVE");
    if (streams)
        cls.RegisterVirtualMethod(Call([](TStrings& self, TStream* stream) { self.SaveToStream(NotNil(stream)); }),
                                  "SAVETOSTREAM");
    // SetText receives the script string's c_str pointer. The pointer is valid for the whole call
    // because text outlives it.
    cls.RegisterVirtualMethod(Call([](TStrings& self, const std::string& text) { self.SetText(text.c_str()); }),
                              "SETTEXT");
    // NAMES gets no writer, matching its ReadOnly row.
    cls.RegisterPropertyHelper(Reader<&TStrings::GetName>(), nullptr, "NAMES");
    cls.RegisterPropertyHelper(Reader<&TStrings::GetValue>(), Writer<&TStrings::SetValue>(), "VALUES");
    cls.RegisterVirtualMethod(Method<&TStrings::AddObject>(), "ADDOBJECT");
    cls.RegisterVirtualMethod(Method<&TStrings::GetText>(), "GETTEXT");
    // The object is passed as given, without NotNil, so nil is accepted as a value to look for.
    cls.RegisterMethod(Call([](TStrings& self, TObject* object) { return self.IndexOfObject(object); }),
                       "INDEXOFOBJECT");
    cls.RegisterMethod(Method<&TStrings::InsertObject>(), "INSERTOBJECT");
}

// The two event properties go through the event helpers, with reader and writer built from the
// same member.
void RIRegisterTStringList(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TStringList::StaticClass()));
    cls.RegisterVirtualMethod(Method<&TStringList::Find>(), "FIND");
    cls.RegisterVirtualMethod(Method<&TStringList::Sort>(), "SORT");
    cls.RegisterPropertyHelper(Reader<&TStringList::GetDuplicates>(), Writer<&TStringList::SetDuplicates>(),
                               "DUPLICATES");
    cls.RegisterPropertyHelper(Reader<&TStringList::GetSorted>(), Writer<&TStringList::SetSorted>(), "SORTED");
    cls.RegisterEventPropertyHelper(EventReader<&TStringList::OnChange>(), EventWriter<&TStringList::OnChange>(),
                                    "ONCHANGE");
    cls.RegisterEventPropertyHelper(EventReader<&TStringList::OnChanging>(), EventWriter<&TStringList::OnChanging>(),
                                    "ONCHANGING");
}

void RIRegisterTBITS(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TBits::StaticClass()));
    cls.RegisterMethod(Method<&TBits::OpenBit>(), "OPENBIT");
    // BITS is the indexed property: its reader and writer take the bit index.
    cls.RegisterPropertyHelper(Reader<&TBits::GetBit>(), Writer<&TBits::SetBit>(), "BITS");
    cls.RegisterPropertyHelper(Reader<&TBits::GetSize>(), Writer<&TBits::SetSize>(), "SIZE");
}

// CREATE takes the handle as an int32. HANDLE is cut to int32 on the way back.
void RIRegisterTHANDLESTREAM(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(THandleStream::StaticClass()));
    cls.RegisterConstructor(ConstructWith<int32_t>(), "CREATE");
    cls.RegisterPropertyHelper(Call([](THandleStream& self) { return int32_t(self.GetHandle()); }), nullptr, "HANDLE");
}

void RIRegisterTMEMORYSTREAM(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TMemoryStream::StaticClass()));
    cls.RegisterMethod(Method<&TMemoryStream::Clear>(), "CLEAR");
    cls.RegisterMethod(Call([](TMemoryStream& self, TStream* stream) { self.LoadFromStream(NotNil(stream)); }),
                       "LOADFROMSTREAM");
    cls.RegisterMethod(Method<&TMemoryStream::LoadFromFile>(), "LOADFROMFILE");
    // The size is an int32 widened with its sign before SetSize.
    cls.RegisterMethod(Call([](TMemoryStream& self, int32_t size) { self.SetSize(size); }), "SETSIZE");
}

void RIRegisterTFILESTREAM(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TFileStream::StaticClass()));
    // The uint16 mode matches the WORD parameter of the declared CREATE.
    cls.RegisterConstructor(ConstructWith<std::string, uint16_t>(), "CREATE");
}

void RIRegisterTCUSTOMMEMORYSTREAM(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TCustomMemoryStream::StaticClass()));
    cls.RegisterMethod(Call([](TCustomMemoryStream& self, TStream* stream) { self.SaveToStream(NotNil(stream)); }),
                       "SAVETOSTREAM");
    cls.RegisterMethod(Method<&TCustomMemoryStream::SaveToFile>(), "SAVETOFILE");
}

void RIRegisterTRESOURCESTREAM(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TResourceStream::StaticClass()));
    // Both constructors are registered with CreateDefault, so a call makes a default
    // TResourceStream and ignores the arguments.
    cls.RegisterConstructor(CreateDefault, "CREATE");
    cls.RegisterConstructor(CreateDefault, "CREATEFROMID");
}

void RIRegisterTPARSER(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TParser::StaticClass()));
    cls.RegisterConstructor(ConstructWith<TStream*>(), "CREATE");
    cls.RegisterMethod(Method<&TParser::CheckToken>(), "CHECKTOKEN");
    cls.RegisterMethod(Method<&TParser::CheckTokenSymbol>(), "CHECKTOKENSYMBOL");
    cls.RegisterMethod(Method<&TParser::Error>(), "ERROR");
    cls.RegisterMethod(Method<&TParser::ErrorStr>(), "ERRORSTR");
    cls.RegisterMethod(Call([](TParser& self, TStream* stream) { self.HexToBinary(NotNil(stream)); }), "HEXTOBINARY");
    cls.RegisterMethod(Method<&TParser::NextToken>(), "NEXTTOKEN");
    // The source position is cut to its low 32 bits, as stream positions are.
    cls.RegisterMethod(Call([](TParser& self) { return int32_t(self.SourcePos()); }), "SOURCEPOS");
    cls.RegisterMethod(Method<&TParser::TokenComponentIdent>(), "TOKENCOMPONENTIDENT");
    cls.RegisterMethod(Method<&TParser::TokenFloat>(), "TOKENFLOAT");
    // The parsed integer is cut to int32: a token of 4294967297 reaches the script as 1.
    cls.RegisterMethod(Call([](TParser& self) { return int32_t(self.TokenInt()); }), "TOKENINT");
    cls.RegisterMethod(Method<&TParser::TokenString>(), "TOKENSTRING");
    cls.RegisterMethod(Method<&TParser::TokenSymbolIs>(), "TOKENSYMBOLIS");
    cls.RegisterPropertyHelper(Reader<&TParser::GetSourceLine>(), nullptr, "SOURCELINE");
    cls.RegisterPropertyHelper(Reader<&TParser::GetToken>(), nullptr, "TOKEN");
}

// TCollectionItem.Create(Collection): the class named in the call makes the item.
bool CreateCollectionItem(vm::TQuorCallFrame& frame) {
    // The call is refused without a named class or when there is not exactly one argument. The
    // collection argument must read as a TCollection pointer, or the call is refused as well.
    if (!frame.named || frame.args.size() != 1) return false;
    TCollection* collection = nullptr;
    if (!thunk::Read(frame.args[0], collection)) return false;
    // The class named in the call, not TCollectionItem itself, makes the item. A derived item
    // class created through this constructor therefore gets its own type, built for the given
    // collection.
    return thunk::Store(frame.result, WinClassOf(*frame.named).CreateCollectionItem(collection));
}

void RIRegisterTCOLLECTIONITEM(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TCollectionItem::StaticClass()));
    // Registered as virtual, so the class named at the call site picks the item type that
    // CreateCollectionItem makes.
    cls.RegisterVirtualConstructor(CreateCollectionItem, "CREATE");
    cls.RegisterPropertyHelper(Reader<&TCollectionItem::GetCollection>(), Writer<&TCollectionItem::SetCollection>(),
                               "COLLECTION");
    cls.RegisterPropertyHelper(Reader<&TCollectionItem::GetID>(), nullptr, "ID");
    cls.RegisterPropertyHelper(Reader<&TCollectionItem::GetIndex>(), Writer<&TCollectionItem::SetIndex>(), "INDEX");
    cls.RegisterPropertyHelper(Reader<&TCollectionItem::GetDisplayName>(), Writer<&TCollectionItem::SetDisplayName>(),
                               "DISPLAYNAME");
}

void RIRegisterTCOLLECTION(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TCollection::StaticClass()));
    cls.RegisterConstructor(CreateDefault, "CREATE");
    cls.RegisterMethod(Call([](TCollection& self) { return self.GetOwner(); }), "OWNER");
    cls.RegisterMethod(Method<&TCollection::Add>(), "ADD");
    cls.RegisterVirtualMethod(Method<&TCollection::BeginUpdate>(), "BEGINUPDATE");
    cls.RegisterMethod(Method<&TCollection::Clear>(), "CLEAR");
    cls.RegisterMethod(Method<&TCollection::Delete>(), "DELETE");
    cls.RegisterVirtualMethod(Method<&TCollection::EndUpdate>(), "ENDUPDATE");
    cls.RegisterMethod(Method<&TCollection::FindItemID>(), "FINDITEMID");
    cls.RegisterMethod(Method<&TCollection::Insert>(), "INSERT");
    cls.RegisterPropertyHelper(Reader<&TCollection::GetCount>(), nullptr, "COUNT");
    // Reads of ITEMCLASS are always refused by NeverRead, and there is no writer.
    cls.RegisterPropertyHelper(NeverRead, nullptr, "ITEMCLASS");
    // The writer takes the int32 index followed by the item, in that order.
    cls.RegisterPropertyHelper(
        Reader<&TCollection::GetItem>(),
        CallWriter([](TCollection& self, int32_t index, TCollectionItem* value) { self.SetItem(index, value); }),
        "ITEMS");
}

void RIRegisterTOWNEDCOLLECTION(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TOwnedCollection::StaticClass()));
    cls.RegisterConstructor(CreateDefault, "CREATE");
}

} // namespace

// Pass the same streams flag as to SIRegister_Classes. Without streams, the five stream classes
// are left out entirely, and TStrings drops its four stream members itself. The remaining classes
// register in the fixed order shown here.
void RIRegister_Classes(vm::TQuorRuntimeClassImporter& importer, bool streams) {
    if (streams) RIRegisterTSTREAM(importer);
    RIRegisterTStrings(importer, streams);
    RIRegisterTStringList(importer);
    RIRegisterTBITS(importer);
    if (streams) {
        RIRegisterTHANDLESTREAM(importer);
        RIRegisterTMEMORYSTREAM(importer);
        RIRegisterTFILESTREAM(importer);
        RIRegisterTCUSTOMMEMORYSTREAM(importer);
        RIRegisterTRESOURCESTREAM(importer);
    }
    RIRegisterTPARSER(importer);
    RIRegisterTCOLLECTIONITEM(importer);
    RIRegisterTCOLLECTION(importer);
    RIRegisterTOWNEDCOLLECTION(importer);
}

} // namespace kelvory::hostlib
