// Emitter_p.h — code emission for the script procedure being compiled.
// A TCodeEmitter appends instructions to one procedure's code and keeps that procedure's locals
// list equal, entry for entry, to the cells the running procedure has pushed: every temporary is
// allocated with AllocStackReg (one OpPushType) and disposed with DisposeStackReg (one OpPop), in
// strict last-in-first-out order. Every operand goes through PreWriteOutRec (which may emit code
// and replace the node by a temporary), WriteOutRec, and AfterWriteOutRec in reverse order.
#pragma once

#include "compiler/ByteWriter_p.h"
#include "compiler/CompileSession_p.h"
#include "compiler/ValueNode_p.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvory::compiler::detail {

class TCodeEmitter {
public:
    TCodeEmitter(CompileSession& session, TQuorInternalProcedure& procedure, int32_t procedureNumber)
        : m_lists(std::move(session.spareEmitterLists)),
          m_session(session),
          m_procedure(procedure),
          m_procedureNumber(procedureNumber) {
        m_lists.Clear();
    }
    ~TCodeEmitter() {
        m_lists.Clear();
        m_session.spareEmitterLists = std::move(m_lists);
    }
    TCodeEmitter(const TCodeEmitter&) = delete;
    TCodeEmitter& operator=(const TCodeEmitter&) = delete;

    CompileSession& Session() const { return m_session; }
    TQuorInternalProcedure& Procedure() const { return m_procedure; }
    int32_t ProcedureNumber() const { return m_procedureNumber; }
    uint32_t Here() const { return uint32_t(m_procedure.code.size()); }

    // ---- bytes ----
    void WriteCommand(TOpcode opcode) { WriteByte(uint8_t(opcode)); }
    void WriteByte(uint8_t value) { m_procedure.code.push_back(char(value)); }
    void WriteData(const void* bytes, size_t count);
    void WriteLong(uint32_t value) { PutU32(m_procedure.code, value); }
    // The u32 type number of a constant, then its value bytes by base type.
    void WriteVariant(const TQuorValue& value);
    // Writes a jump offset placeholder and returns its position, for PatchJump.
    uint32_t WriteJumpPlaceholder();
    // Makes the jump whose offset field is at [offsetPosition] (and whose instruction ends
    // [trailing] bytes after that field) land on [target].
    void PatchJump(uint32_t offsetPosition, uint32_t target, uint32_t trailing = 0);

    // ---- temporaries ----
    TNode AllocStackReg(int32_t typeNo);
    TNode AllocStackReg2(int32_t typeNo);
    // False after reporting InternalError when [node] is not the most recent temporary.
    bool DisposeStackReg(TNode node);

    // ---- types of nodes ----
    // The used type number of what [node] gives; -1 when it has none. Locals and temporaries,
    // by far the most asked for, answer here; the rest below.
    int32_t GetTypeNo(const TValueNode& node) const {
        if (node.modifiers & modOverrideType) return node.overrideType;
        switch (node.kind) {
        case NodeKind::Variable:
            if (!node.selectors.empty()) return GetRecordTypeNo(node);
            [[fallthrough]];
        case NodeKind::VariableRef:
        case NodeKind::Temporary:
        case NodeKind::OwnedTemp: {
            const uint32_t number = node.variable;
            if (number <= FrameBaseVar) return GetVariableTypeNo(number);
            const uint32_t local = number - (FrameBaseVar + 1);
            return local < m_procedure.locals.size() ? int32_t(m_procedure.locals[local].type) : -1;
        }
        case NodeKind::Constant: return node.constant ? int32_t(node.constant->typeNo) : -1;
        case NodeKind::Expression: return node.resultType;
        case NodeKind::Cast: return node.targetType;
        default: return GetCallTypeNo(node);
        }
    }
    // A global's or a parameter's type (-1 for the frame base itself).
    int32_t GetVariableTypeNo(uint32_t number) const;
    int32_t GetCallTypeNo(const TValueNode& node) const;
    int32_t GetRecordTypeNo(const TValueNode& node) const;
    int32_t GetParamType(int64_t k) const;

    // ---- operands ----
    bool PreWriteOutRec(TNode& node, int32_t wantedType) {
        // A constant and a plain variable without prefixes need nothing before they are written.
        const TValueNode& operand = *node;
        if (operand.kind == NodeKind::Constant || (operand.kind == NodeKind::Variable && operand.selectors.empty() &&
                                                   (operand.modifiers & (modNot | modMinus)) == 0))
            return true;
        return PrepareOtherOutRec(node, wantedType);
    }
    bool WriteOutRec(const TValueNode& node, bool allowConstant) {
        // A plain variable, the most common operand by far, is written here; the rest below.
        if (node.IsVariableKind() && node.selectors.empty()) {
            PutU8U32s(m_procedure.code, uint8_t(TOperandKind::Var), node.variable, 0, 0, 1);
            return true;
        }
        return WriteOtherOutRec(node, allowConstant);
    }
    bool AfterWriteOutRec(TNode& node) {
        // Only temporaries and pointer selectors are released after an operand.
        if (node->kind != NodeKind::OwnedTemp && node->kind != NodeKind::PreparedTemp && node->selectors.empty())
            return true;
        return ReleaseOtherOutRec(node);
    }

    // ---- position records ----
    bool Debug_WriteLineEx(uint32_t position) {
        return m_session.Debug_WriteLineEx(m_procedureNumber, m_procedure, position);
    }
    bool Debug_WriteLine() { return Debug_WriteLineEx(m_session.parser.GetTokenPos()); }

    // ---- assignment (Assignment.cpp) ----
    // Compiles the store of [source] (applying its own NOT and minus) into [destination].
    bool WriteCalculation(TValueNode& destination, TNode& source);
    // Stores NIL into [destination] (a class variable) through its class interface.
    bool MakeNil(TValueNode& destination, uint32_t position);
    bool MakeNil(TValueNode& destination) { return MakeNil(destination, destination.position); }
    bool CheckCompatType(const TValueNode& destination, const TValueNode& source) {
        if (destination.modifiers & modIgnoreTypes) return true;
        const int32_t destinationType = GetTypeNo(destination), sourceType = GetTypeNo(source);
        // The same type fits itself; checkCompatType2 decides the rest.
        if (destinationType == sourceType && UsedType(destinationType)) return true;
        return checkCompatType2(destinationType, sourceType);
    }
    bool checkCompatType2(int32_t destinationType, int32_t sourceType);
    // True when [expression] reads the variable that [destination] names (in any way), or a
    // variable that may be the same storage under another name (see MayAlias).
    bool CheckOutreg(const TValueNode& expression, const TValueNode& destination) const;
    // True when variables [a] and [b] (variable numbers) may name the same cell: the same
    // number, or a VAR parameter or RESULT (which reach the caller's cells) and a global or
    // another such parameter.
    bool MayAlias(uint32_t a, uint32_t b) const;
    // Where a variable's cell lives: this frame's own slots (locals, temporaries, parameters
    // passed by value), the globals, or the caller's cells reached through a VAR parameter or
    // through RESULT, which points at the caller's destination.
    enum class TStorage : uint8_t { Own, Global, Reference };
    TStorage StorageOf(uint32_t variable) const;
    // True when [node] or anything below it reads [variable] (kept in [storage]) or a variable
    // that may be the same cell.
    bool ReadsVariable(const TValueNode* node, uint32_t variable, TStorage storage) const;
    // MayAlias of a variable kept in [storage] and another variable [b] of a different number:
    // a variable of this frame's own cells is never another one.
    bool MayAliasOther(TStorage storage, uint32_t b) const {
        if (storage == TStorage::Own) return false;
        const TStorage other = StorageOf(b);
        return (storage == TStorage::Reference && other != TStorage::Own) ||
               (other == TStorage::Reference && storage == TStorage::Global);
    }

    static bool SameReg(const TValueNode& a, const TValueNode& b);
    static bool DiffRec(const TSelector& a, const TSelector& b);

    // ---- expressions (Expressions.cpp) ----
    // Reads an expression up to [endToken] (or a general terminator); nullptr after an error.
    TNode calc(TokenId endToken);
    bool SortItems(TItemList& items);
    // Joins [left] [op] [right] into [combined]: a folded constant, a class comparison call or an
    // expression node; false after an error.
    bool Combine(TNode& left, uint8_t op, TNode& right, TNode& combined);
    bool ApplyModifiers(TValueNode& node);
    int32_t GetResultType(const TValueNode& left, const TValueNode& right, uint8_t op);

    // ---- designators (Designators.cpp) ----
    enum class IdentMode : uint8_t { Any = 0, Variable = 1, Statement = 2 };
    TNode GetIdentifier(IdentMode mode);
    bool CheckFurther(TNode& node);
    bool CheckClass(TNode& node, int useKind, int64_t useIndex, std::string& usePath);
    TNode CheckClassType(int32_t typeNo);
    bool CheckProcCall(TNode& node);
    bool ReadPropertyParameters(TArgumentList& arguments, const std::string& header);

    // ---- calls (Calls.cpp) ----
    TNode ReadParameters(int32_t procedureNumber, TNode self);
    TNode ReadVarParameters(TNode variable);
    bool IsVarInCompatible(int32_t declaredType, int32_t actualType);
    // A call's result that went into a temporary of its own type ([converted], when set) is
    // stored into [destination] (when there is one) and the temporary dropped.
    bool StoreConvertedResult(TNode& converted, TValueNode* destination);
    bool ProcessFunction(uint8_t modifiers, int32_t procedureNumber, TArgumentList& arguments, TValueNode* destination);
    bool ProcessVarFunction(uint8_t modifiers, TNode& variable, TArgumentList& arguments, TValueNode* destination);

    // ---- statements (Statements.cpp) ----
    // Compiles a block of kind [block] from its first token (START for Main, Procedure and
    // Compound) to the token that ends it.
    bool ProcessSub(TBlock block);
    // Checks every goto against every recorded range and patches them; false after an error.
    bool ProcessLabelForwards();

    // ---- small helpers ----
    TQuorType* UsedType(int32_t usedTypeNo) const { return m_session.UsedTypeAt(usedTypeNo); }
    TBaseType BaseOf(int32_t usedTypeNo) const {
        const TQuorType* type = UsedType(usedTypeNo);
        return type ? type->GetBaseType() : TBaseType::ReturnAddress;
    }
    int32_t BooleanType() const { return m_session.AT2UT(int32_t(m_session.compiler.GetBooleanType())); }
    // The result type of a procedure's declaration; -1 for none or an unknown procedure.
    int32_t ResultTypeOf(int32_t procedureNumber) const;
    // The declaration string of a procedure (its registered procedure's for an external one).
    const std::string* DeclarationOf(int32_t procedureNumber) const;
    // The number of cells the procedure's body pushed for its declared locals.
    void SetDeclaredLocals(size_t count) { m_declaredLocals = count; }

private:
    bool PrepareSelectorChain(TValueNode& node);
    // WriteOutRec of a variable with selectors or of a constant.
    bool WriteOtherOutRec(const TValueNode& node, bool allowConstant);
    // PreWriteOutRec and AfterWriteOutRec of the operands that need work.
    bool PrepareOtherOutRec(TNode& node, int32_t wantedType);
    bool ReleaseOtherOutRec(TNode& node);

    // Expressions
    // Reads one operand with its prefix into [operand]; false after an error.
    bool ReadOperand(TNode& operand);
    // Where an operand began: its NOT or minus prefix and the position after it.
    struct TOperandStart {
        uint8_t prefix = 0;
        uint32_t position = 0;
    };
    // Reads a built-in operand from its name on; leaves the token after it current.
    using TBuiltInReader = bool (TCodeEmitter::*)(const TOperandStart& start, TNode& node);
    static TBuiltInReader FindBuiltInOperand(std::string_view name);
    bool ReadLow(const TOperandStart& start, TNode& node);
    bool ReadHigh(const TOperandStart& start, TNode& node);
    bool ReadLowHigh(const TOperandStart& start, TNode& node, bool high);
    bool ReadAssigned(const TOperandStart& start, TNode& node);
    bool ReadNil(const TOperandStart& start, TNode& node);
    bool ReadChr(const TOperandStart& start, TNode& node);
    bool ReadOrd(const TOperandStart& start, TNode& node);
    bool PrefixFits(const TOperandStart& start, int32_t typeNo);
    // Steps over the current token and "("; false after OpenRoundExpected.
    bool ExpectOpenRound();
    // Reads "argument )" and leaves ")" current.
    TNode ReadRoundArgument();
    TNode ReadIntegerLiteral();
    TNode MakeConstantNode(std::unique_ptr<TQuorValue> value, uint32_t position);
    TNode MakeConstantNode(TQuorValue&& value, uint32_t position);
    bool FoldConstants(TValueNode& left, uint8_t op, const TValueNode& right);
    // A folded arithmetic constant stored into a cell of [typeNo] gets the value the run-time
    // operation in that type gives (1 / 3 into a Double is 0.333..., not 0).
    bool RefoldInType(TValueNode& node, int32_t typeNo);
    std::unique_ptr<TQuorValue> FoldInType(const TValueNode& node, int32_t typeNo, bool& failed);
    int32_t TypeNumberOf(int32_t usedTypeNo);
    bool CombineClasses(TNode& left, TNode& right, uint8_t op, TNode& result);
    void WarnBooleanConstants(const TValueNode& left, const TValueNode& right, uint8_t op);
    // Designators
    bool ReadStringCharacter(TNode& node);
    // Assignment
    // A destination is prepared in place: only its selector chain needs a pointer; it is never
    // replaced by a copy.
    bool PrepareDestination(TValueNode& destination) {
        return !destination.IsVariableKind() || destination.selectors.empty() || PrepareSelectorChain(destination);
    }
    bool ReleaseDestination(TValueNode& destination) {
        return !destination.IsVariableKind() || destination.selectors.empty() ||
               destination.selectors.back().kind != SelectorKind::Pointer || ReleasePointer(destination);
    }
    // ReleaseDestination of a destination reached through a pointer temporary.
    bool ReleasePointer(TValueNode& destination);
    bool StoreCast(TValueNode& destination, TNode& source, int32_t destinationType);
    // StoreCast's store of [value] as a value of the cast's [target] type into [destination].
    bool StoreConverted(TValueNode& destination, TNode& value, int32_t target, uint8_t modifiers, uint32_t position,
                        int32_t destinationType);
    bool StoreProcAddress(TValueNode& destination, const TValueNode& source, int32_t destinationType);
    TNode CloneVariable(const TValueNode& node);
    bool StoreExpression(TValueNode& destination, TNode& source);
    bool StoreCompare(TValueNode& destination, TNode& left, bool leftPending, uint8_t op, TNode& right);
    bool StoreArithmetic(TValueNode& destination, uint8_t op, TNode& right);
    bool ApplyModifiersTo(TValueNode& destination, uint8_t modifiers);
    // Calls
    bool ReadArgument(TArgumentList& arguments, std::string_view parameterWord, int32_t declaredType,
                      bool isProcedural);
    // Statements
    struct TLoop {
        std::vector<uint32_t> exits; // offset fields of BREAK jumps
        std::vector<uint32_t> continues; // offset fields of CONTINUE jumps
        size_t locals = 0; // locals list length inside the loop
        int tryDepth = 0; // TRY statements open around the loop
    };
    bool ProcessIdentifier();
    bool ProcessIf();
    bool ProcessWhile();
    bool ProcessRepeat();
    bool ProcessFor();
    bool ProcessCase();
    bool ProcessTry();
    bool ProcessGoto();
    enum class TLabelResult : uint8_t { Failed, Placed, NotALabel };
    // Places the label the current identifier names, with its ":"; NotALabel for any other name.
    TLabelResult ProcessLabel();
    bool ProcessLoopJump(bool isBreak);
    bool HasInvalidJumps(uint32_t start, uint32_t end);
    bool JumpCrosses(uint32_t start, uint32_t end) const;
    void PopTemporariesAbove(size_t locals);
    // One level deeper for the construct at [position]; false after reporting it too deep.
    bool EnterNesting(uint32_t position);
    void LeaveNesting() { --m_nesting; }

    // The procedure's declaration, read once: its result type and its parameters in order.
    struct TParameter {
        std::string name; // without the mode character
        uint32_t nameHash = 0; // MakeHash of the name
        int32_t type = -1;
        bool byReference = false; // a VAR parameter
    };
    struct TParameters {
        bool read = false;
        bool hasResult = false;
        int32_t resultType = -1;
        std::vector<TParameter> list;
    };
    const TParameters& Parameters() const { return m_parameters.read ? m_parameters : ReadParameterList(); }
    const TParameters& ReadParameterList() const;
    mutable TParameters m_parameters;

    TLoop* m_loop = nullptr;
    int m_nesting = 0;
    size_t m_declaredLocals = 0;
    std::unordered_map<const TQuorType*, int32_t> m_typeNumbers;
    // The working lists, taken from the session and given back to it for the next procedure.
    // StoreExpression's chains: a nested call adds its chain on top.
    mutable TEmitterLists m_lists;

    CompileSession& m_session;
    TQuorInternalProcedure& m_procedure;
    int32_t m_procedureNumber;
};

} // namespace kelvory::compiler::detail
