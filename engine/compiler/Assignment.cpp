// Assignment.cpp — the store of a value node into a destination, the assignment compatibility of
// types, and NIL stores into class variables.
#include "compiler/Emitter_p.h"

#include "common/EngineText.h"

namespace kelvory::compiler::detail {

namespace {

constexpr uint8_t PrefixBits = modNot | modMinus;

bool IsStringLike(TBaseType t) { return t == TBaseType::String || t == TBaseType::PChar; }

} // namespace

// ---- destinations ----

bool TCodeEmitter::ReleasePointer(TValueNode& destination) {
    TSelector& pointer = destination.selectors.back();
    if (--pointer.useCount > 0) return true;
    TNode temporary = std::move(pointer.node);
    destination.selectors.pop_back();
    return DisposeStackReg(std::move(temporary));
}

TNode TCodeEmitter::CloneVariable(const TValueNode& node) {
    if (!node.IsVariableKind() && node.kind != NodeKind::Constant) return nullptr;
    auto copy = std::make_unique<TValueNode>(node.kind);
    copy->modifiers = node.modifiers;
    copy->position = node.position;
    copy->variable = node.variable;
    if (node.constant) copy->constant = std::make_unique<TQuorValue>(*node.constant);
    for (const TSelector& selector : node.selectors) {
        if (selector.kind == SelectorKind::Pointer) return nullptr;
        TSelector& s = copy->selectors.emplace_back();
        s.kind = selector.kind;
        s.type = selector.type;
        s.index = selector.index;
        if (selector.node) {
            s.node = CloneVariable(*selector.node);
            if (!s.node) return nullptr;
        }
    }
    return copy;
}

bool TCodeEmitter::ApplyModifiersTo(TValueNode& destination, uint8_t modifiers) {
    modifiers &= PrefixBits;
    if (modifiers != modNot && modifiers != modMinus) return true;
    if (!PrepareDestination(destination)) return false;
    if (modifiers == modNot)
        WriteCommand(GetTypeNo(destination) == BooleanType() ? TOpcode::OpBooleanNot : TOpcode::OpIntegerNot);
    else
        WriteCommand(TOpcode::OpMinus);
    if (!WriteOutRec(destination, false)) return m_session.Fail(TQuorErrorCode::InternalError, "00013");
    return ReleaseDestination(destination);
}

// ---- compatibility ----

namespace {

// The cell types of a record in storage order, nested records expanded.
bool FlattenRecord(CompileSession& session, const TQuorRecordType& record, std::vector<uint32_t>& cells, int depth) {
    if (depth > MaxNestingDepth) return false;
    for (const TQuorRecordFieldTypeDef& field : record.fields) {
        if (const auto* nested = TypeAs<TQuorRecordType>(session.UsedTypeAt(int32_t(field.type)))) {
            if (!FlattenRecord(session, *nested, cells, depth + 1)) return false;
        } else {
            cells.push_back(field.type);
        }
    }
    return true;
}

} // namespace

bool TCodeEmitter::checkCompatType2(int32_t destinationType, int32_t sourceType) {
    TQuorType* d = UsedType(destinationType);
    TQuorType* s = UsedType(sourceType);
    if (!d || !s) return false;
    if (d == s) return true;
    const TBaseType db = d->GetBaseType();
    const TBaseType sb = s->GetBaseType();
    using B = TBaseType;
    if (db == B::ProcPtr) return false; // only the very same procedural type
    if (db == B::Variant || sb == B::Variant) return true;
    if (IsIntType(db) && IsIntType(sb)) return true;
    if (IsRealType(db) && IsIntRealType(sb)) return true;
    if (IsStringLike(db) && (IsStringLike(sb) || sb == B::Char)) return true;
    if (db == B::Array && sb == B::Array) {
        // A dynamic array is copied with its source's element types: they must be the same.
        const auto* da = TypeAs<TQuorArrayType>(d);
        const auto* sa = TypeAs<TQuorArrayType>(s);
        return da && sa && da->elementType == sa->elementType;
    }
    if (db == B::Char && sb == B::Char) return true;
    if (db == B::WideChar && (sb == B::Char || sb == B::WideChar)) return true;
    if (db == B::WideString && (sb == B::Char || sb == B::WideChar || IsStringLike(sb) || sb == B::WideString))
        return true;
    if (IsStringLike(db) && (sb == B::WideString || sb == B::WideChar)) return true;
    if (db == B::Record && sb == B::Record) {
        // Records of different types fit only when their cells line up one for one.
        const auto* dr = TypeAs<TQuorRecordType>(d);
        const auto* sr = TypeAs<TQuorRecordType>(s);
        if (!dr || !sr) return false;
        std::vector<uint32_t> dc, sc;
        return FlattenRecord(m_session, *dr, dc, 0) && FlattenRecord(m_session, *sr, sc, 0) && dc == sc;
    }
    if (db == B::Enumeration && sb == B::Enumeration) return true;
    if (db == B::Class && sb == B::Class) {
        auto* dc = TypeAs<TQuorClassType>(d);
        auto* sc = TypeAs<TQuorClassType>(s);
        return dc && sc && dc->classInterface && dc->classInterface->IsCompatibleWith(sc->classInterface.get());
    }
    return false;
}

bool TCodeEmitter::CheckOutreg(const TValueNode& expression, const TValueNode& destination) const {
    if (!destination.IsVariableKind()) return false;
    // Any read of the destination's variable counts, whatever its kind or selectors: a[j] may be
    // a[i], and s[1] reads s through a reference. So does a read of another variable that may be
    // the same cell: a VAR parameter passed the global it is compared with, or RESULT pointing
    // at the global the function reads.
    return ReadsVariable(&expression, destination.variable, StorageOf(destination.variable));
}

bool TCodeEmitter::ReadsVariable(const TValueNode* node, uint32_t variable, TStorage storage) const {
    // The first operand of an expression is followed by this loop, as long operator chains nest
    // through their first operands; everything else nests only as deep as brackets, indexes and
    // calls, which the nesting limit bounds, and is visited by recursion.
    auto reads = [&](const TValueNode& n) {
        return n.IsVariableKind() && (n.variable == variable || MayAliasOther(storage, n.variable));
    };
    // A plain operand, most of what an expression holds, is looked at here without a call.
    auto readsBelow = [&](const TValueNode* n) {
        if (n->selectors.empty() && n->arguments.empty() && n->items.empty() && !n->inner) return reads(*n);
        return ReadsVariable(n, variable, storage);
    };
    while (node) {
        if (reads(*node)) return true;
        for (const TSelector& selector : node->selectors)
            if (selector.node && readsBelow(selector.node.get())) return true;
        for (const TArgument& argument : node->arguments)
            if (argument.value && readsBelow(argument.value.get())) return true;
        if (node->inner && readsBelow(node->inner.get())) return true;
        if (node->items.empty()) return false;
        for (size_t i = 1; i < node->items.size(); ++i)
            if (node->items[i].operand && readsBelow(node->items[i].operand.get())) return true;
        node = node->items[0].operand.get();
    }
    return false;
}

// ---- stores ----

// The rarer sources of WriteCalculation, kept out of it so that its common paths stay small.
bool TCodeEmitter::StoreCast(TValueNode& destination, TNode& source, int32_t destinationType) {
    const int32_t target = source->targetType;
    const uint8_t modifiers = source->modifiers & PrefixBits;
    if (!source->inner) return m_session.Fail(TQuorErrorCode::InternalError, "0002B");
    // An operator expression is computed in its own type and only its value converted: computed
    // in the cast's type, CHR(i MOD 26) would take the remainder of a character, which the
    // machine refuses, where the same value taken from a variable converts.
    TNode computed;
    if (source->inner->kind == NodeKind::Expression && GetTypeNo(*source->inner) != target) {
        computed = AllocStackReg(GetTypeNo(*source->inner));
        if (!WriteCalculation(*computed, source->inner)) return false;
    }
    TNode& value = computed ? computed : source->inner;
    if (!StoreConverted(destination, value, target, modifiers, source->position, destinationType)) return false;
    return !computed || DisposeStackReg(std::move(computed));
}

bool TCodeEmitter::StoreConverted(TValueNode& destination, TNode& value, int32_t target, uint8_t modifiers,
                                  uint32_t position, int32_t destinationType) {
    if (destinationType == target) {
        const uint8_t had = destination.modifiers & modIgnoreTypes;
        destination.modifiers |= modIgnoreTypes;
        const bool stored = WriteCalculation(destination, value);
        destination.modifiers = uint8_t((destination.modifiers & ~modIgnoreTypes) | had);
        return stored && ApplyModifiersTo(destination, modifiers);
    }
    TNode temporary = AllocStackReg(target);
    temporary->position = position;
    temporary->modifiers |= modIgnoreTypes;
    if (!WriteCalculation(*temporary, value)) return false;
    temporary->modifiers &= uint8_t(~modIgnoreTypes);
    if (!ApplyModifiersTo(*temporary, modifiers)) return false;
    if (!WriteCalculation(destination, temporary)) return false;
    return DisposeStackReg(std::move(temporary));
}

bool TCodeEmitter::StoreProcAddress(TValueNode& destination, const TValueNode& source, int32_t destinationType) {
    if (!m_session.CheckCompatProc(destinationType, source.procedure))
        return m_session.FailAt(source.position, TQuorErrorCode::TypeMismatch);
    if (!PrepareDestination(destination)) return false;
    WriteCommand(TOpcode::OpAssign);
    if (!WriteOutRec(destination, false)) return m_session.Fail(TQuorErrorCode::InternalError, "00013");
    TQuorValue address(uint32_t(destinationType), TBaseType::ProcPtr);
    address.SetInt(source.procedure);
    WriteByte(uint8_t(TOperandKind::Const));
    WriteVariant(address);
    return ReleaseDestination(destination);
}

bool TCodeEmitter::WriteCalculation(TValueNode& destination, TNode& source) {
    if (!source) return m_session.Fail(TQuorErrorCode::InternalError, "0002A");
    if (!EnterNesting(source->position)) return false;
    struct TLeave {
        TCodeEmitter& e;
        ~TLeave() { e.LeaveNesting(); }
    } leave{*this};
    const int32_t destinationType = GetTypeNo(destination);
    switch (source->kind) {
    case NodeKind::Cast: return StoreCast(destination, source, destinationType);
    case NodeKind::ProcAddress: return StoreProcAddress(destination, *source, destinationType);
    case NodeKind::Call:
    case NodeKind::VarCall: {
        if (!CheckCompatType(destination, *source))
            return m_session.FailAt(source->position, TQuorErrorCode::TypeMismatch);
        const bool called = source->kind == NodeKind::Call
                                ? ProcessFunction(source->modifiers, source->procedure, source->arguments, &destination)
                                : ProcessVarFunction(source->modifiers, source->inner, source->arguments, &destination);
        return called && ApplyModifiersTo(destination, source->modifiers);
    }
    case NodeKind::Expression: return StoreExpression(destination, source);
    case NodeKind::Constant:
        if (!RefoldInType(*source, destinationType)) return false;
        break;
    default: break;
    }
    if (SameReg(destination, *source)) {
        // x := x with a prefix works on x in place.
        const uint8_t modifiers = source->modifiers & PrefixBits;
        source->modifiers &= uint8_t(~PrefixBits);
        return ApplyModifiersTo(destination, modifiers);
    }
    if (source->kind == NodeKind::ArrayConstructor) {
        if (!TypeAs<TQuorArrayType>(UsedType(destinationType)))
            return m_session.FailAt(source->position, TQuorErrorCode::TypeMismatch);
    } else if (source->kind != NodeKind::Nil && !CheckCompatType(destination, *source)) {
        return m_session.FailAt(source->position, TQuorErrorCode::TypeMismatch);
    }
    if (!PreWriteOutRec(source, destinationType)) return false;
    if (!PrepareDestination(destination)) return false;
    WriteCommand(TOpcode::OpAssign);
    if (!WriteOutRec(destination, false)) return m_session.Fail(TQuorErrorCode::InternalError, "00013");
    if (!WriteOutRec(*source, true)) return m_session.Fail(TQuorErrorCode::InternalError, "00014");
    if (!ReleaseDestination(destination)) return false;
    return AfterWriteOutRec(source);
}

bool TCodeEmitter::StoreExpression(TValueNode& destination, TNode& source) {
    if (source->items.size() < 3 || source->items.size() % 2 == 0)
        return m_session.Fail(TQuorErrorCode::InternalError, "0002C");
    // The newest temporary was made after the expression was read: the expression cannot read it.
    const bool freshTemporary = destination.kind == NodeKind::Temporary && destination.selectors.empty() &&
                                destination.variable == FrameBaseVar + uint32_t(m_procedure.locals.size());
    if (!freshTemporary && CheckOutreg(*source, destination)) {
        // The expression reads the destination: it is computed aside first.
        TNode temporary = AllocStackReg(GetTypeNo(destination));
        if (!StoreExpression(*temporary, source)) return false;
        if (!WriteCalculation(destination, temporary)) return false;
        return DisposeStackReg(std::move(temporary));
    }
    const uint8_t modifiers = source->modifiers & PrefixBits;
    if (!PrepareDestination(destination)) return false;
    // a + b + c + ... is ((a + b) + c) + ...: its first operands nest as deep as the chain is
    // long. Arithmetic steps without prefixes are taken in a loop from the innermost one, so a
    // long chain needs no deep recursion. So are the steps of a Boolean chain (b1 = b2 = b3, or
    // comparisons joined by AND and OR) stored into a Boolean: each step's left side is the
    // Boolean the destination holds, as it would be in a temporary of its own.
    // The chain lives on the emitter's list from [base] up, so that no statement allocates one.
    const size_t base = m_lists.chains.size();
    struct TDropChain {
        std::vector<TValueNode*>& chains;
        size_t base;
        ~TDropChain() { chains.resize(base); }
    } dropChain{m_lists.chains, base};
    m_lists.chains.push_back(source.get());
    const int32_t boolean = BooleanType();
    const bool intoBoolean = GetTypeNo(destination) == boolean;
    for (;;) {
        TValueNode& outer = *m_lists.chains.back();
        const TValueNode& first = *outer.items[0].operand;
        if (first.kind != NodeKind::Expression || (first.modifiers & PrefixBits) != 0 || first.items.size() < 3) break;
        const bool booleanStep = intoBoolean && first.resultType == boolean;
        if ((outer.items[1].op >= 10 || first.items[1].op >= 10) && !booleanStep) break;
        m_lists.chains.push_back(outer.items[0].operand.get());
    }
    TItemList& innermost = m_lists.chains.back()->items;
    TNode* pendingLeft = nullptr;
    if (innermost[1].op >= 10)
        pendingLeft = &innermost[0].operand;
    else if (!WriteCalculation(destination, innermost[0].operand))
        return false;
    // From the innermost out; the nested calls below leave the list as they found it.
    for (size_t k = m_lists.chains.size(); k-- > base;) {
        TItemList& items = m_lists.chains[k]->items;
        for (size_t i = 1; i + 1 < items.size(); i += 2) {
            const uint8_t op = items[i].op;
            TNode& right = items[i + 1].operand;
            if (op >= 10) {
                if (!StoreCompare(destination, pendingLeft ? *pendingLeft : right, pendingLeft != nullptr, op, right))
                    return false;
                pendingLeft = nullptr;
            } else if (!StoreArithmetic(destination, op, right)) {
                return false;
            }
        }
    }
    if (!ApplyModifiersTo(destination, modifiers)) return false;
    return ReleaseDestination(destination);
}

bool TCodeEmitter::StoreCompare(TValueNode& destination, TNode& left, bool leftPending, uint8_t op, TNode& right) {
    const uint8_t compare = uint8_t(op - 10);
    const int32_t destinationType = GetTypeNo(destination);
    const bool viaBoolean = destinationType != BooleanType();
    if (viaBoolean) {
        // Only an integer local can take the comparison: its slot is retyped to hold it.
        const bool isLocal = (destination.kind == NodeKind::Variable || destination.kind == NodeKind::Temporary) &&
                             destination.selectors.empty() && destination.variable >= FirstLocalVar &&
                             destination.variable - FirstLocalVar < m_procedure.locals.size();
        if (!isLocal || !IsIntType(BaseOf(destinationType)))
            return m_session.FailAt(destination.position, TQuorErrorCode::TypeMismatch);
    }
    const char* const* codes;
    static const char* const expressionCodes[] = {"00007", "00008", "00009", "0000A"};
    static const char* const callCodes[] = {"0000B", "0000C", "0000D", "0000E"};
    static const char* const otherCodes[] = {"0000F", "00010", "00011", "00012"};
    TNode boolean;
    if (viaBoolean) boolean = AllocStackReg(BooleanType());
    TNode temporary;
    if (right->kind == NodeKind::Expression) {
        codes = expressionCodes;
        temporary = AllocStackReg(right->resultType);
        if (!WriteCalculation(*temporary, right)) return false;
    } else if (right->kind == NodeKind::Call) {
        codes = callCodes;
        temporary = AllocStackReg(GetTypeNo(*right));
        if (!ProcessFunction(right->modifiers, right->procedure, right->arguments, temporary.get())) return false;
        if (!ApplyModifiersTo(*temporary, right->modifiers)) return false;
    } else {
        codes = otherCodes;
    }
    if (!PrepareDestination(destination)) return false;
    if (!temporary && !PreWriteOutRec(right, destinationType)) return false;
    if (leftPending && !PreWriteOutRec(left, -1)) return false;
    const TValueNode& result = viaBoolean ? *boolean : destination;
    WriteCommand(TOpcode::OpCompare);
    WriteByte(compare);
    if (!WriteOutRec(result, false)) return m_session.Fail(TQuorErrorCode::InternalError, codes[0]);
    if (!WriteOutRec(leftPending ? *left : destination, true))
        return m_session.Fail(TQuorErrorCode::InternalError, codes[1]);
    if (!WriteOutRec(temporary ? *temporary : *right, true))
        return m_session.Fail(TQuorErrorCode::InternalError, codes[2]);
    if (leftPending && !AfterWriteOutRec(left)) return false;
    if (!temporary && !AfterWriteOutRec(right)) return false;
    if (!ReleaseDestination(destination)) return false;
    if (temporary && !DisposeStackReg(std::move(temporary))) return false;
    if (!viaBoolean) return true;
    const int32_t s32 = m_session.GetType(TBaseType::S32);
    m_procedure.locals[destination.variable - FirstLocalVar].type = uint32_t(s32);
    WriteCommand(TOpcode::OpSetStackType);
    WriteLong(uint32_t(s32));
    WriteLong(destination.variable - FrameBaseVar);
    WriteCommand(TOpcode::OpAssign);
    if (!WriteOutRec(destination, false) || !WriteOutRec(*boolean, true))
        return m_session.Fail(TQuorErrorCode::InternalError, codes[3]);
    return DisposeStackReg(std::move(boolean));
}

bool TCodeEmitter::StoreArithmetic(TValueNode& destination, uint8_t op, TNode& right) {
    const int32_t destinationType = GetTypeNo(destination);
    auto writeCalc = [&](const TValueNode& operand, const char* destinationCode, const char* rightCode) {
        WriteCommand(TOpcode::OpCalc);
        WriteByte(op);
        if (!WriteOutRec(destination, false)) return m_session.Fail(TQuorErrorCode::InternalError, destinationCode);
        if (!WriteOutRec(operand, true)) return m_session.Fail(TQuorErrorCode::InternalError, rightCode);
        return true;
    };
    if (right->kind == NodeKind::Expression) {
        if (!PrepareDestination(destination)) return false;
        TNode temporary = AllocStackReg(destinationType);
        if (!WriteCalculation(*temporary, right)) return false;
        if (!writeCalc(*temporary, "00001", "00002")) return false;
        if (!DisposeStackReg(std::move(temporary))) return false;
        return ReleaseDestination(destination);
    }
    if (right->kind == NodeKind::Call || right->kind == NodeKind::VarCall || right->kind == NodeKind::Cast) {
        TNode temporary = AllocStackReg(destinationType);
        if (!WriteCalculation(*temporary, right)) return false;
        if (!PrepareDestination(destination)) return false;
        if (!writeCalc(*temporary, "00005", "00006")) return false;
        if (!ReleaseDestination(destination)) return false;
        return DisposeStackReg(std::move(temporary));
    }
    if (!PrepareDestination(destination)) return false;
    if (!PreWriteOutRec(right, destinationType)) return false;
    if (!writeCalc(*right, "00005", "00006")) return false;
    if (!AfterWriteOutRec(right)) return false;
    return ReleaseDestination(destination);
}

bool TCodeEmitter::MakeNil(TValueNode& destination, uint32_t position) {
    const int32_t typeNo = GetTypeNo(destination);
    const auto* classType = TypeAs<TQuorClassType>(UsedType(typeNo));
    int32_t procedure = -1;
    if (!classType || !classType->classInterface || !classType->classInterface->SetNil(typeNo, procedure) ||
        !DeclarationOf(procedure) ||
        (destination.kind != NodeKind::Variable && destination.kind != NodeKind::Temporary))
        return m_session.FailAt(position, TQuorErrorCode::TypeMismatch);
    TNode reference = CloneVariable(destination);
    if (!reference) return m_session.FailAt(position, TQuorErrorCode::TypeMismatch);
    reference->kind = NodeKind::VariableRef;
    reference->modifiers = 0;
    TArgumentList arguments;
    arguments.push_back({std::move(reference), nullptr, typeNo, position});
    return ProcessFunction(0, procedure, arguments, nullptr);
}

} // namespace kelvory::compiler::detail
