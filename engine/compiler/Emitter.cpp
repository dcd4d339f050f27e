// Emitter.cpp — instruction bytes, stack temporaries and operand preparation.
#include "compiler/Emitter_p.h"

#include "compiler/ByteWriter_p.h"

#include "common/EngineText.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace kelvory::compiler::detail {

// ==== node storage ==============================================================================

namespace {

// Empties this thread's lists at its end; made by the first block kept in them.
struct TFreedBlocksOwner {
    // Creating the owner switches the thread's lists to accepting blocks.
    TFreedBlocksOwner() { freedBlocks.accepting = true; }
    // At thread end the lists stop accepting and are marked gone, so blocks released later go
    // straight to operator delete. Every block still listed is freed by following the link kept in
    // its first pointer-sized bytes.
    ~TFreedBlocksOwner() {
        TFreedBlocks& lists = freedBlocks;
        lists.accepting = false;
        lists.gone = true;
        for (size_t c = 0; c < SizeClasses; ++c) {
            while (void* block = lists.heads[c]) {
                lists.heads[c] = *static_cast<void**>(block);
                ::operator delete(block);
            }
            lists.counts[c] = 0;
        }
    }
};

} // namespace

// Sizes with no class (SizeClassOf returns SizeClasses), or all sizes when freed blocks are not
// kept, are allocated at their exact size. A block of class c is allocated with (c + 1) *
// BlockGrain bytes.
void* AllocateNewBlock(size_t bytes) {
    const size_t sizeClass = SizeClassOf(bytes);
    if (!KeepFreedBlocks || sizeClass == SizeClasses) return ::operator new(bytes);
    // Every block of a class has the class's full size, also one made after this thread's lists
    // are gone: it may be freed into another thread's list and handed out for any size of it.
    return ::operator new((sizeClass + 1) * BlockGrain);
}

// A null block is ignored. Blocks too large for a class, or blocks the lists do not take, go back
// to operator delete.
void ReleaseBlock(void* block, size_t bytes) noexcept {
    if (!block) return;
    const size_t sizeClass = SizeClassOf(bytes);
    TFreedBlocks& lists = freedBlocks;
    if (KeepFreedBlocks && sizeClass < SizeClasses && !lists.accepting && !lists.gone) {
        // The thread's first kept block: the owner that empties the lists at its end comes first.
        static thread_local TFreedBlocksOwner owner;
        (void)owner;
        // A class's list is capped at MaxFreedBlocks. The block is pushed onto the front of its
        // list, linked through its own first bytes.
        if (lists.accepting && lists.counts[sizeClass] < MaxFreedBlocks) {
            *static_cast<void**>(block) = lists.heads[sizeClass];
            lists.heads[sizeClass] = block;
            ++lists.counts[sizeClass];
            return;
        }
    }
    ::operator delete(block);
}

// Raw bytes are appended to the current procedure's code.
void TCodeEmitter::WriteData(const void* bytes, size_t count) {
    m_procedure.code.append(static_cast<const char*>(bytes), count);
}

// Writes a constant as its type number (U32) followed by a payload whose width depends on the base
// type. Integers are truncated to that width from intValue; Single and Double are written as their
// bit patterns. Strings are written by PutLongString, and a wide string as a U32 count followed by
// one U16 per unit. Base types not listed write only the type number.
void TCodeEmitter::WriteVariant(const TQuorValue& value) {
    std::string& out = m_procedure.code;
    PutU32(out, value.typeNo);
    const auto bits = uint64_t(value.intValue);
    switch (value.baseType) {
    case TBaseType::U8:
    case TBaseType::S8:
    case TBaseType::Char: PutU8(out, uint8_t(bits)); break;
    case TBaseType::U16:
    case TBaseType::S16:
    case TBaseType::WideChar: PutU16(out, uint16_t(bits)); break;
    case TBaseType::U32:
    case TBaseType::S32:
    case TBaseType::ProcPtr: PutU32(out, uint32_t(bits)); break;
    case TBaseType::S64: PutU64(out, bits); break;
    case TBaseType::Single: {
        const float f = static_cast<float>(value.realValue);
        uint32_t raw;
        std::memcpy(&raw, &f, sizeof raw);
        PutU32(out, raw);
        break;
    }
    case TBaseType::Double: {
        const double d = static_cast<double>(value.realValue);
        uint64_t raw;
        std::memcpy(&raw, &d, sizeof raw);
        PutU64(out, raw);
        break;
    }
    case TBaseType::Extended: {
        // The x87 format: 8 bytes of mantissa, then 2 bytes of sign and exponent.
        unsigned char raw[sizeof(long double)] = {};
        const long double e = value.realValue;
        std::memcpy(raw, &e, sizeof e);
        out.append(reinterpret_cast<const char*>(raw), ExtendedImageSize);
        break;
    }
    case TBaseType::String:
    case TBaseType::PChar: PutLongString(out, value.text); break;
    case TBaseType::WideString:
        PutU32(out, uint32_t(value.wideText.size()));
        for (const char16_t c : value.wideText) PutU16(out, uint16_t(c));
        break;
    case TBaseType::Enumeration: {
        const auto* enumeration = TypeAs<TQuorEnumType>(m_session.UsedTypeAt(int32_t(value.typeNo)));
        // An enumeration's width follows from its highest value; without a known enumeration type,
        // a highest value of 0 is used.
        switch (EnumStorageType(enumeration ? enumeration->highestValue : 0)) {
        case TBaseType::U8: PutU8(out, uint8_t(bits)); break;
        case TBaseType::U16: PutU16(out, uint16_t(bits)); break;
        default: PutU32(out, uint32_t(bits)); break;
        }
        break;
    }
    default: break;
    }
}

// Returns the code offset of the 4-byte placeholder, for PatchJump to fill in later.
uint32_t TCodeEmitter::WriteJumpPlaceholder() {
    const uint32_t position = Here();
    WriteLong(JumpPlaceholder);
    return position;
}

// The stored offset is relative to the end of the 4-byte field plus any trailing bytes after it.
// Example: field at 100, trailing 0, target 150 gives 46. A backward target wraps modulo 2^32,
// giving a negative offset in two's complement.
void TCodeEmitter::PatchJump(uint32_t offsetPosition, uint32_t target, uint32_t trailing) {
    const uint32_t after = offsetPosition + 4 + trailing;
    PatchU32(m_procedure.code, offsetPosition, target - after);
}

// ---- temporaries ----

TNode TCodeEmitter::AllocStackReg2(int32_t typeNo) {
    // A temporary is a new locals entry, numbered from the new count, so the newest temporary is
    // always FrameBaseVar + locals.size(). DisposeStackReg relies on this. This variant emits no
    // code.
    TQuorProcVar& entry = m_procedure.locals.emplace_back();
    entry.type = uint32_t(typeNo);
    entry.declarationPosition = m_session.parser.GetTokenPos();
    auto node = std::make_unique<TValueNode>(NodeKind::Temporary);
    node->variable = FrameBaseVar + uint32_t(m_procedure.locals.size());
    node->position = entry.declarationPosition;
    return node;
}

TNode TCodeEmitter::AllocStackReg(int32_t typeNo) {
    TNode node = AllocStackReg2(typeNo);
    // Also emits the push that reserves the temporary's stack cell at run time.
    PutU8U32s(m_procedure.code, uint8_t(TOpcode::OpPushType), uint32_t(typeNo), 0, 0, 1);
    return node;
}

bool TCodeEmitter::DisposeStackReg(TNode node) {
    // The locals list mirrors the run-time stack: only the most recent temporary can go.
    const bool isLast =
        node && !m_procedure.locals.empty() && node->variable == FrameBaseVar + uint32_t(m_procedure.locals.size());
    // After an error the compile is lost anyway; its clean-up may leave temporaries behind.
    if (!isLast && m_session.compiler.HasErrors()) return false;
    assert(isLast && "temporaries are disposed in reverse order of allocation");
    if (!isLast) return m_session.Fail(TQuorErrorCode::InternalError, "0001E");
    // Releasing a temporary drops its locals entry and emits the matching pop.
    m_procedure.locals.pop_back();
    WriteCommand(TOpcode::OpPop);
    return true;
}

// ---- types of nodes ----

const TCodeEmitter::TParameters& TCodeEmitter::ReadParameterList() const {
    // "result mode+name type mode+name type ...", words split by single blanks.
    std::string_view rest = m_procedure.declaration;
    auto nextWord = [&rest] { return TakeWord(rest); };
    const std::string_view result = nextWord();
    // A first word of "-1" means a procedure; any other first word is a function's result type.
    m_parameters.hasResult = result != "-1";
    m_parameters.resultType = StrToIntDef(result, -1);
    // Roughly one parameter per two blanks, so the list is reserved only once.
    m_parameters.list.reserve(size_t(std::count(rest.begin(), rest.end(), ' ') / 2 + 1));
    while (!rest.empty()) {
        const std::string_view word = nextWord();
        TParameter& parameter = m_parameters.list.emplace_back();
        // The first character is the mode and the rest is the name; a one-character word gives an
        // empty name, which GetIdentifier never matches.
        if (word.size() > 1) parameter.name.assign(word.substr(1));
        parameter.nameHash = MakeHash(parameter.name);
        // A leading '!' marks a by-reference parameter. Example: "-1 !COUNT 7" gives a procedure
        // with one by-reference parameter COUNT of type 7.
        parameter.byReference = !word.empty() && word[0] == '!';
        parameter.type = StrToIntDef(nextWord(), -1);
    }
    // The parsed list is cached in m_parameters and marked as read.
    m_parameters.read = true;
    return m_parameters;
}

// Globals lie below FirstStackVar, while locals and temporaries lie at or above the frame base.
// Slots below the frame base use the layout GetIdentifier assigns. In a function, slot -1 is the
// result, which is held by reference. Example: in a function, FrameBaseVar - 3 gives k = -3 and j
// = 1, the second parameter. A j outside the list counts as Own.
TCodeEmitter::TStorage TCodeEmitter::StorageOf(uint32_t variable) const {
    if (variable < FirstStackVar) return TStorage::Global;
    if (variable >= FrameBaseVar) return TStorage::Own;
    const TParameters& parameters = Parameters();
    const int64_t r = parameters.hasResult ? 1 : 0;
    const int64_t k = int64_t(variable) - int64_t(FrameBaseVar); // -1, -2, ...
    if (r == 1 && k == -1) return TStorage::Reference;
    const int64_t j = -k - 1 - r;
    const bool byReference = j >= 0 && j < int64_t(parameters.list.size()) && parameters.list[size_t(j)].byReference;
    return byReference ? TStorage::Reference : TStorage::Own;
}

bool TCodeEmitter::MayAlias(uint32_t a, uint32_t b) const {
    if (a == b) return true;
    // Equal variable numbers always alias; otherwise the answer depends on a's storage kind.
    return MayAliasOther(StorageOf(a), b);
}

int32_t TCodeEmitter::GetParamType(int64_t k) const {
    const TParameters& parameters = Parameters();
    const int64_t r = parameters.hasResult ? 1 : 0;
    // The slot-to-parameter mapping is the same as in StorageOf; a slot outside the list gives -1.
    if (r == 1 && k == -1) return parameters.resultType;
    const int64_t j = -k - 1 - r;
    return j >= 0 && j < int64_t(parameters.list.size()) ? parameters.list[size_t(j)].type : -1;
}

// Returns the type of the last real selector, skipping a Pointer selector that
// PrepareSelectorChain appended. A node with no selectors, or with only a Pointer selector, gives
// -1.
int32_t TCodeEmitter::GetRecordTypeNo(const TValueNode& node) const {
    if (node.selectors.empty()) return -1;
    size_t last = node.selectors.size() - 1;
    if (node.selectors[last].kind == SelectorKind::Pointer) {
        if (last == 0) return -1;
        --last;
    }
    return int32_t(node.selectors[last].type);
}

int32_t TCodeEmitter::GetVariableTypeNo(uint32_t number) const {
    if (number < FirstStackVar)
        return number < m_session.globals.size() ? int32_t(m_session.globals[number]->type) : -1;
    if (number < FrameBaseVar) return GetParamType(int64_t(number) - int64_t(FrameBaseVar));
    return -1; // the frame base
}

// The rarer kinds, kept out of GetTypeNo: their declarations are read from text.
int32_t TCodeEmitter::GetCallTypeNo(const TValueNode& node) const {
    // For Call, the result type is the first word of the procedure's declaration. For VarCall, it
    // is the first word of the procedural type's declaration. An array constructor has the type
    // named TVARIANTARRAY.
    auto resultOf = [](std::string_view declaration) { return StrToIntDef(FirstWord(declaration), -1); };
    switch (node.kind) {
    case NodeKind::Call: {
        if (node.procedure < 0 || size_t(node.procedure) >= m_session.procedures.size()) return -1;
        const TQuorProcedure& procedure = *m_session.procedures[size_t(node.procedure)];
        if (procedure.GetKind() == ProcedureKind::Internal)
            return resultOf(static_cast<const TQuorInternalProcedure&>(procedure).declaration);
        const TQuorRegProc* regProc = static_cast<const TQuorExternalProcedure&>(procedure).regProc;
        return regProc ? resultOf(regProc->declaration) : -1;
    }
    case NodeKind::VarCall: {
        if (!node.inner) return -1;
        const auto* procedural = TypeAs<TQuorProceduralType>(m_session.UsedTypeAt(GetTypeNo(*node.inner)));
        return procedural ? resultOf(procedural->declaration) : -1;
    }
    case NodeKind::ArrayConstructor: return m_session.AT2UT(m_session.FindType("TVARIANTARRAY"));
    default: return -1;
    }
}

// ---- operands ----

bool TCodeEmitter::WriteOtherOutRec(const TValueNode& node, bool allowConstant) {
    // Writes one operand from the last selector alone, so a longer chain must first be reduced by
    // PrepareSelectorChain. Field and Element write the variable and a fixed index; ElementExpr
    // writes the variable and the index variable; Pointer writes the pointer temporary. A constant
    // is written only when allowConstant is set; anything else fails.
    if (node.IsVariableKind()) {
        const TSelector& last = node.selectors.back();
        switch (last.kind) {
        case SelectorKind::Field:
        case SelectorKind::Element:
            PutU8U32s(m_procedure.code, uint8_t(TOperandKind::Indexed), node.variable, last.index, 0, 2);
            return true;
        case SelectorKind::ElementExpr:
            if (!last.node) return false;
            WriteByte(uint8_t(TOperandKind::IndexedVar));
            WriteLong(node.variable);
            WriteLong(last.node->variable);
            return true;
        case SelectorKind::Pointer:
            if (!last.node) return false;
            WriteByte(uint8_t(TOperandKind::Var));
            WriteLong(last.node->variable);
            return true;
        }
        return false;
    }
    if (node.kind == NodeKind::Constant && allowConstant && node.constant) {
        WriteByte(uint8_t(TOperandKind::Const));
        WriteVariant(*node.constant);
        return true;
    }
    return false;
}

bool TCodeEmitter::PrepareSelectorChain(TValueNode& node) {
    const TSelector& last = node.selectors.back();
    if (node.selectors.size() == 1) {
        // One field or element, or an element indexed by a plain variable, is written directly;
        // an index carrying NOT or minus must be computed first (a[-i] is not a[i]), and so must a
        // VAR parameter or a result: the index variable of an element is read as it is, and theirs
        // hold a reference to the caller's variable.
        const TSelector& only = node.selectors[0];
        if (only.kind == SelectorKind::Field || only.kind == SelectorKind::Element) return true;
        if (only.kind == SelectorKind::ElementExpr && only.node && only.node->kind == NodeKind::Variable &&
            only.node->selectors.empty() && only.node->modifiers == 0 &&
            StorageOf(only.node->variable) != TStorage::Reference)
            return true;
    }
    // An already prepared chain is shared: each further preparation adds one use, and each
    // ReleaseOtherOutRec removes one.
    if (last.kind == SelectorKind::Pointer) {
        node.selectors.back().useCount++;
        return true;
    }
    // A chain is reduced to one pointer temporary. The pointer is first set to the variable, and
    // each selector then steps it by a fixed index or a computed one.
    TNode pointer = AllocStackReg(m_session.GetType(TBaseType::Pointer));
    auto setPointer = [&](TOperandKind kind, uint32_t first, uint32_t second, bool hasSecond) {
        WriteCommand(TOpcode::OpSetPointer);
        WriteByte(uint8_t(TOperandKind::Var));
        WriteLong(pointer->variable);
        WriteByte(uint8_t(kind));
        WriteLong(first);
        if (hasSecond) WriteLong(second);
    };
    setPointer(TOperandKind::Var, node.variable, 0, false);
    for (TSelector& selector : node.selectors) {
        if (selector.kind == SelectorKind::Field || selector.kind == SelectorKind::Element) {
            setPointer(TOperandKind::Indexed, pointer->variable, selector.index, true);
            continue;
        }
        // A Pointer selector in the middle of a chain, or an ElementExpr without a node, cannot be
        // walked.
        if (selector.kind != SelectorKind::ElementExpr || !selector.node) {
            DisposeStackReg(std::move(pointer));
            return m_session.Fail(TQuorErrorCode::InternalError, "0001F");
        }
        // The index temporary is allocated after the pointer and released before the next step,
        // which keeps the reverse-order rule of DisposeStackReg.
        TNode index = AllocStackReg(m_session.GetType(TBaseType::U32));
        if (!WriteCalculation(*index, selector.node)) {
            DisposeStackReg(std::move(index));
            DisposeStackReg(std::move(pointer));
            return false;
        }
        setPointer(TOperandKind::IndexedVar, pointer->variable, index->variable, true);
        if (!DisposeStackReg(std::move(index))) return false;
    }
    // The appended Pointer selector owns the pointer temporary until its use count drops to zero.
    TSelector& appended = node.selectors.emplace_back();
    appended.kind = SelectorKind::Pointer;
    appended.useCount = 1;
    appended.node = std::move(pointer);
    return true;
}

// Turns a node into one that WriteOtherOutRec can write, allocating temporaries as needed. Nil and
// array constructors become OwnedTemp nodes. Computed values and negated variables become
// PreparedTemp nodes that keep the original node. Every preparation must be undone by
// ReleaseOtherOutRec, in reverse order, because temporaries are released last-in, first-out.
bool TCodeEmitter::PrepareOtherOutRec(TNode& node, int32_t wantedType) {
    switch (node->kind) {
    case NodeKind::Nil: {
        // Nil and an array constructor need a known target type to build their temporary.
        if (wantedType == -1) return m_session.Fail(TQuorErrorCode::TypeMismatch);
        TNode temporary = AllocStackReg(wantedType);
        if (!MakeNil(*temporary, node->position)) {
            DisposeStackReg(std::move(temporary));
            return false;
        }
        temporary->kind = NodeKind::OwnedTemp;
        node = std::move(temporary);
        return true;
    }
    case NodeKind::ArrayConstructor: {
        if (wantedType == -1) return m_session.Fail(TQuorErrorCode::TypeMismatch);
        // A call that could never bind would fail only when the program runs: refuse it now.
        const int32_t setLength = m_session.LookupProcedure("SETARRAYLENGTH");
        if (setLength < 0) return m_session.Fail(TQuorErrorCode::UnknownIdentifier, "SETARRAYLENGTH");
        TNode array = AllocStackReg(wantedType);
        array->kind = NodeKind::OwnedTemp;
        // The count temporary is allocated after the array and released before the elements are
        // filled, so only the array temporary remains.
        TNode count = AllocStackReg(m_session.GetType(TBaseType::S32));
        WriteCommand(TOpcode::OpAssign);
        WriteOutRec(*count, false);
        TQuorValue length(uint32_t(m_session.GetType(TBaseType::S32)), TBaseType::S32);
        length.SetInt(int64_t(node->arguments.size()));
        WriteByte(uint8_t(TOperandKind::Const));
        WriteVariant(length);
        WriteCommand(TOpcode::OpPushVar);
        WriteOutRec(*array, false);
        WriteCommand(TOpcode::OpCall);
        WriteLong(uint32_t(setLength));
        WriteCommand(TOpcode::OpPop);
        if (!DisposeStackReg(std::move(count))) return false;
        const auto* arrayType = TypeAs<TQuorArrayType>(m_session.UsedTypeAt(wantedType));
        const uint32_t elementType = arrayType ? uint32_t(arrayType->elementType) : 0xFFFFFFFF;
        // Each element i is computed directly into array slot i through a fixed Element selector.
        for (size_t i = 0; i < node->arguments.size(); ++i) {
            TValueNode element(NodeKind::Variable);
            element.variable = array->variable;
            TSelector& selector = element.selectors.emplace_back();
            selector.kind = SelectorKind::Element;
            selector.type = elementType;
            selector.index = uint32_t(i);
            if (!WriteCalculation(element, node->arguments[i].value)) {
                DisposeStackReg(std::move(array));
                return false;
            }
        }
        node = std::move(array);
        return true;
    }
    case NodeKind::Expression:
    case NodeKind::Call:
    case NodeKind::VarCall:
    case NodeKind::Cast: {
        const int32_t resultType = GetTypeNo(*node);
        if (resultType < 0) return m_session.FailAt(node->position, TQuorErrorCode::TypeMismatch);
        TNode temporary = AllocStackReg(resultType);
        if (!WriteCalculation(*temporary, node)) {
            DisposeStackReg(std::move(temporary));
            return false;
        }
        temporary->kind = NodeKind::PreparedTemp;
        // The original node is kept so that ReleaseOtherOutRec can restore it once the temporary
        // is gone.
        temporary->replaced = std::move(node);
        node = std::move(temporary);
        return true;
    }
    case NodeKind::Variable:
    case NodeKind::VariableRef: {
        if (!node->selectors.empty() && !PrepareSelectorChain(*node)) return false;
        // Only a plain Variable with NOT or minus needs a copy; a VariableRef or an unmodified
        // variable is used as it is.
        if (node->kind != NodeKind::Variable || (node->modifiers & (modNot | modMinus)) == 0) return true;
        // NOT and minus work on a copy: the variable itself never changes.
        const int32_t typeNo = GetTypeNo(*node);
        TNode temporary = AllocStackReg(typeNo);
        WriteCommand(TOpcode::OpAssign);
        WriteOutRec(*temporary, false);
        WriteOutRec(*node, false);
        const uint8_t modifiers = node->modifiers & (modNot | modMinus);
        if (modifiers == modNot) {
            // NOT on the Boolean type is logical; on any other type it is bitwise.
            const bool isBoolean = typeNo == m_session.AT2UT(int32_t(m_session.compiler.GetBooleanType()));
            WriteCommand(isBoolean ? TOpcode::OpBooleanNot : TOpcode::OpIntegerNot);
            WriteOutRec(*temporary, false);
        } else if (modifiers == modMinus) {
            WriteCommand(TOpcode::OpMinus);
            WriteOutRec(*temporary, false);
        }
        temporary->kind = NodeKind::PreparedTemp;
        temporary->replaced = std::move(node);
        node = std::move(temporary);
        return true;
    }
    default: return true;
    }
}

// Undoes PrepareOtherOutRec. An OwnedTemp is released and the node is left empty. A PreparedTemp
// is released, the original node is restored, and AfterWriteOutRec runs on it. A shared pointer
// chain loses one use and frees its temporary at zero.
bool TCodeEmitter::ReleaseOtherOutRec(TNode& node) {
    if (node->kind == NodeKind::OwnedTemp) return DisposeStackReg(std::move(node));
    if (node->kind == NodeKind::PreparedTemp) {
        TNode replaced = std::move(node->replaced);
        if (!DisposeStackReg(std::move(node))) return false;
        node = std::move(replaced);
        return node ? AfterWriteOutRec(node) : true;
    }
    if (node->IsVariableKind() && !node->selectors.empty() && node->selectors.back().kind == SelectorKind::Pointer) {
        TSelector& pointer = node->selectors.back();
        if (--pointer.useCount == 0) {
            TNode temporary = std::move(pointer.node);
            node->selectors.pop_back();
            return DisposeStackReg(std::move(temporary));
        }
    }
    return true;
}

// Selectors of different kinds always differ. ElementExpr and Pointer selectors compare the
// variable numbers of their nodes, where two missing nodes count as equal. The other kinds compare
// their fixed index.
bool TCodeEmitter::DiffRec(const TSelector& a, const TSelector& b) {
    if (a.kind != b.kind) return true;
    if (a.kind == SelectorKind::ElementExpr || a.kind == SelectorKind::Pointer) {
        if (!a.node || !b.node) return a.node != b.node;
        return a.node->variable != b.node->variable;
    }
    return a.index != b.index;
}

// Two nodes name the same register only when they are of the same register kind, have the same
// variable number, and have selector lists that match element for element.
bool TCodeEmitter::SameReg(const TValueNode& a, const TValueNode& b) {
    auto registerKind = [](NodeKind k) {
        return k == NodeKind::Variable || k == NodeKind::VariableRef || k == NodeKind::Temporary ||
               k == NodeKind::PreparedTemp;
    };
    if (a.kind != b.kind || !registerKind(a.kind) || a.variable != b.variable) return false;
    if (a.selectors.size() != b.selectors.size()) return false;
    for (size_t i = 0; i < a.selectors.size(); ++i)
        if (DiffRec(a.selectors[i], b.selectors[i])) return false;
    return true;
}

} // namespace kelvory::compiler::detail
