// CompileSession_p.h — the state of one running compile and the readers that work on it.
// A CompileSession exists exactly while TQuorPascalCompiler::Compile runs; destroying it frees
// every type, constant, variable, registered procedure and procedure of that compile, whatever
// path the compile took. The readers stop at the first error: each reports it with Fail (or
// through the compiler's MakeError) and returns false, -1 or nullptr up the chain.
#pragma once

#include "compiler/Compiler.h"

#include "common/ImageFormat.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvory::compiler::detail {

// Hashes engine names with MakeHash, so a lookup compares the hash first and the name second.
struct TNameHasher {
    size_t operator()(const std::string& name) const;
};

// Name -> positions in one of the session's lists, in ascending order; the first or the last
// entry answers a lookup, depending on the list's rule.
class TNameIndex {
public:
    using TCounts = std::unordered_map<std::string, uint32_t, TNameHasher>;
    // [allNames], when given, counts every name of every index that shares it.
    explicit TNameIndex(TCounts* allNames = nullptr) : m_allNames(allNames) {}
    void Add(const std::string& upperName, uint32_t index);
    // Removes [index] from the entries of [upperName] (used when a failed reader rolls back).
    void Remove(const std::string& upperName, uint32_t index);
    int32_t First(const std::string& upperName) const;
    int32_t Last(const std::string& upperName) const;

private:
    std::unordered_map<std::string, std::vector<uint32_t>, TNameHasher> m_map;
    TCounts* m_allNames;
};

// Whether a reader reports its errors as messages (the script's own parser) or fails silently
// (the separate parser of a host declaration text).
enum class Report : uint8_t { No, Yes };

// The kinds of statement block the statement reader compiles; BlockEnds says which tokens end each.
enum class TBlock : uint8_t {
    Main, // the program's START ... STOP.
    Procedure, // a procedure's START ... STOP;
    Compound, // START ... STOP inside a statement
    Statement, // one statement (a loop's body, an ELSE part)
    StatementBeforeElse, // one statement that ELSE may follow (IF's THEN part, a CASE branch)
    RepeatBody, // REPEAT ... UNTIL
    TryBody, // TRY ... EXCEPT or FINALLY
    TryHandler, // EXCEPT or FINALLY ... STOP, or the other handler
};

// The word of [rest] before its first blank, which [rest] then drops with the blank; all of
// [rest] when it has no blank. Declaration strings are such words.
inline std::string_view TakeWord(std::string_view& rest) {
    const size_t blank = rest.find(' ');
    const std::string_view word = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return word;
}

// The first word of a declaration string (its result type), as a view.
inline std::string_view FirstWord(std::string_view declaration) { return declaration.substr(0, declaration.find(' ')); }

// Whether two names are the same, for names whose hashes already matched. Names are short: a
// loop is cheaper than a call to compare them.
inline bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

struct TValueNode;

// The working lists of a procedure's code emitter. They are empty between procedures but keep
// their storage, so a compile allocates them once rather than once per procedure.
struct TEmitterLists {
    std::vector<std::pair<uint32_t, uint32_t>> ranges; // [start, end) of loops, CASE and TRY
    std::vector<size_t> tryLocals; // locals list length at each open TRY, innermost last
    std::vector<TValueNode*> chains; // a store's chains of nested first operands
    std::vector<const TValueNode*> folds; // a constant's chain of folded first operands
    std::vector<uint32_t> pendingJumps; // jump fields waiting for the end of an IF chain or CASE
    void Clear() {
        ranges.clear();
        tryLocals.clear();
        chains.clear();
        folds.clear();
        pendingJumps.clear();
    }
};

class CompileSession {
public:
    CompileSession(TQuorPascalCompiler& compiler, TQoPascalParser& parser);
    ~CompileSession();
    CompileSession(const CompileSession&) = delete;
    CompileSession& operator=(const CompileSession&) = delete;

    // Steps 3 to 7 of a compile: standard types, SYSTEM, the top level and the end checks.
    bool Run();

    // ---- messages ----
    // Reports error [code] at the current token; always false, so readers can `return Fail(...)`.
    bool Fail(TQuorErrorCode code, std::string_view parameter = {});
    bool FailAt(uint32_t position, TQuorErrorCode code, std::string_view parameter = {});
    // The error of a construct at [position] nested beyond MaxNestingDepth.
    bool FailTooDeep(uint32_t position) { return FailAt(position, TQuorErrorCode::CustomError, "Nested too deeply"); }
    // Runs a host callback; an exception it throws becomes CustomError with its text (false).
    template<typename F>
    bool Guard(F&& callback);

    // ---- types (Types.cpp) ----
    int32_t AddTypeObject(std::unique_ptr<TQuorType> type, std::string_view upperName);
    TQuorType* TypeAt(int32_t typeNo) const;
    TQuorType* UsedTypeAt(int32_t usedTypeNo) const {
        return usedTypeNo >= 0 && size_t(usedTypeNo) < usedTypes.size() ? usedTypes[size_t(usedTypeNo)] : nullptr;
    }
    int32_t FindType(const std::string& upperName) const;
    int32_t AT2UT(int32_t typeNo) {
        // A type already used that is no link answers at once; the rest is MakeUsed's.
        if (typeNo >= 0 && size_t(typeNo) < types.size()) {
            const TQuorType* type = types[size_t(typeNo)].get();
            if (type && type->usedIndex >= 0 && type->GetTypeClass() != TypeClass::Link) return type->usedIndex;
        }
        return MakeUsed(typeNo, 0);
    }
    bool ReplaceTypes(std::string& declaration);
    int32_t GetType(TBaseType baseType);
    int32_t GetTypeCopyLinkInt(int32_t typeNo) const;
    // The link's target for a type link, else [type] itself.
    TQuorType* GetTypeCopyLink(TQuorType* type) const;
    // True for the Boolean type and every integer type (by used type number).
    bool IsIntBoolType(int32_t usedTypeNo) const;
    int32_t ReadType(const std::string& upperName, TQoPascalParser& parser, Report report, int depth = 0);
    void DefineStandardTypes();
    TQuorType* AddTypeS(std::string_view name, std::string_view declaration);
    TQuorRegProc* AddFunction(std::string_view header);
    std::string MakeDecl(const std::string& declaration) const;
    static std::string MakeExportDecl(const std::string& declaration);
    bool CheckCompatProc(int32_t usedTypeNo, int32_t procedureNumber) const;
    uint32_t CellCount(int32_t typeNo) const;

    // ---- names ----
    TQuorConstant* AddConstant(const std::string& upperName, int32_t typeNo);
    int32_t FindConstant(const std::string& upperName) const;
    TQuorVar* AddGlobal(const std::string& upperName, uint32_t usedTypeNo, uint32_t position);
    int32_t FindGlobal(const std::string& upperName) const;
    // A script procedure by its name, an external procedure by its registered procedure's name.
    int32_t FindProcedure(const std::string& upperName) const;
    bool IsDuplicate(const std::string& upperName) const;
    TQuorRegProc* AddRegProc(std::unique_ptr<TQuorRegProc> regProc);
    int32_t AddProcedure(std::unique_ptr<TQuorProcedure> procedure);
    TQuorInternalProcedure* NewProc(const std::string& upperName);
    // The number of the procedure a call by [upperName] reaches: a script procedure, or a
    // registered procedure (the last registered of that name), which enters the procedure list
    // with its declaration in used type numbers the first time. -1 when there is none.
    int32_t LookupProcedure(const std::string& upperName);
    TQuorInternalProcedure* InternalProcAt(int32_t procedureNumber) const;

    // ---- top level (Compiler.cpp) ----
    bool ReadUses();
    bool EndChecks();

    // ---- declarations (Declarations.cpp) ----
    bool ProcessFunction(bool interfaceHeader);
    bool DoVarBlock(TQuorInternalProcedure* procedure, int32_t procedureNumber);
    bool ProcessLabel(TQuorInternalProcedure* procedure);
    bool DoTypeBlock();
    bool DoConstBlock();

    // ---- constants (ConstExpr.cpp) ----
    // Reads a constant expression up to [stopToken] (or ";", ",", ")", "]", ELSE, STOP, TO).
    std::unique_ptr<TQuorValue> ReadConstant(TokenId stopToken, int depth = 0);
    // Folds [left] := [left] op [right] (operator codes 0..15, as in constant expressions).
    bool PreCalc(TQuorValue& left, uint8_t opCode, const TQuorValue& right, uint32_t rightPosition);
    // A run of string and character literals from the current token.
    bool ReadTextRun(TQuorValue& value);
    // Decimal digits, or "$" and hexadecimal digits, within 0 .. 2^63-1.
    static bool ParseIntegerLiteral(std::string_view text, int64_t& value);
    static bool ParseRealLiteral(std::string_view text, long double& value);
    void SetBoolean(bool flag, TQuorValue& value) const;
    void SetString(std::string text, TQuorValue& value) const;
    void SetWideString(std::u16string text, TQuorValue& value) const;

    // ---- statements (Statements.cpp) ----
    // Compiles [procedure]'s body, a block of kind Main or Procedure (see TBlock).
    bool ProcessSub(TBlock block, int32_t procedureNumber, TQuorInternalProcedure& procedure);

    // The base type by which each used type's constants are written (enumerations by their width).
    std::vector<TBaseType> ConstantLayout() const;

    // ---- code emission ----
    static void WriteCommand(TQuorInternalProcedure& procedure, TOpcode opcode) {
        procedure.code.push_back(char(opcode));
    }
    static void WriteLong(TQuorInternalProcedure& procedure, uint32_t value);
    // A position record for [position] at the current end of [procedure]'s code, unless
    // OnWriteLine declines it; false when the callback threw (the error is reported).
    bool Debug_WriteLineEx(int32_t procedureNumber, const TQuorInternalProcedure& procedure, uint32_t position) {
        if (!compiler.OnWriteLine) {
            Debug_SavePosition(procedureNumber, procedure, position);
            return true;
        }
        return AskWriteLine(procedureNumber, procedure, position);
    }
    // Tells OnUseVariable of a declaration; false when the callback threw (the error is reported).
    // [name] is the dotted property path of a designator, empty for the variable itself.
    bool UseVariable(TVarUseKind kind, uint32_t index, uint32_t position, int32_t procedureNumber,
                     std::string_view name = {}) {
        return !compiler.OnUseVariable || TellUseVariable(kind, index, position, procedureNumber, name);
    }
    // Debug_WriteLineEx and UseVariable when there is a callback to ask or tell.
    bool AskWriteLine(int32_t procedureNumber, const TQuorInternalProcedure& procedure, uint32_t position);
    bool TellUseVariable(TVarUseKind kind, uint32_t index, uint32_t position, int32_t procedureNumber,
                         std::string_view name);

    // ---- image and debug stream (Image.cpp) ----
    void Debug_SavePosition(int32_t procedureNumber, const TQuorInternalProcedure& procedure, uint32_t position);
    void Debug_WriteParams(int32_t procedureNumber, const TQuorInternalProcedure& procedure);
    void CreateDebugData();
    int32_t FindMainProc() const;
    void MakeOutput();

    TQuorPascalCompiler& compiler;
    TQoPascalParser& parser;

    std::vector<std::unique_ptr<TQuorRegProc>> regProcs;
    std::vector<std::unique_ptr<TQuorConstant>> constants;
    std::vector<std::unique_ptr<TQuorProcedure>> procedures;
    std::vector<std::unique_ptr<TQuorType>> types;
    std::vector<TQuorType*> usedTypes;
    std::vector<std::unique_ptr<TQuorVar>> globals;
    // Array types that an anonymous «array of T» may reuse, by T's type number, in type order;
    // host-made arrays (whose element the host sets later) are kept apart and checked as they are.
    std::unordered_map<int32_t, std::vector<int32_t>> arrayTypesByElement;
    std::vector<int32_t> hostArrayTypes;
    // The lists the next procedure's emitter starts with (see TEmitterLists).
    TEmitterLists spareEmitterLists;

private:
    int32_t MakeUsed(int32_t typeNo, int depth);
    bool ReadEnumeration(int32_t typeNo, TQoPascalParser& parser, Report report);
    int32_t ReadProceduralType(const std::string& upperName, bool isFunction, TQoPascalParser& parser, Report report);
    int32_t ReadRecordType(const std::string& upperName, TQoPascalParser& parser, Report report, int depth);
    void RollBack(size_t typeCount, size_t constantCount);

    // The size of the last procedure's code and the room its locals list took, for the next
    // procedure (see ProcessFunction), and the most either is given in advance.
    size_t m_lastCodeSize = 0;
    size_t m_lastLocalsCapacity = 0;
    static constexpr size_t MaxReservedCode = 4096;
    static constexpr size_t MaxReservedLocals = 64;
    // DoVarBlock's names of one declaration group, kept for the next group.
    std::vector<std::string> m_varNames;
    std::vector<std::string> m_parameterNames; // ProcessFunction's
    std::string m_parameterText; // ProcessFunction's

    // GetType's answer per base code: once a plain type of a base is used, it stays the first.
    std::array<int32_t, 256> m_typeOfBase = MakeTypeOfBase();
    static std::array<int32_t, 256> MakeTypeOfBase() {
        std::array<int32_t, 256> table;
        table.fill(-1);
        return table;
    }

    // Every name of the four indexes below, so a duplicate test is one lookup.
    TNameIndex::TCounts m_declaredNames;
    TNameIndex m_typeIndex{&m_declaredNames}; // first of a name wins
    TNameIndex m_constantIndex{&m_declaredNames}; // last of a name wins
    TNameIndex m_globalIndex{&m_declaredNames};
    TNameIndex m_procedureIndex{&m_declaredNames};
};

template<typename F>
bool CompileSession::Guard(F&& callback) {
    try {
        callback();
        return true;
    } catch (const std::exception& e) {
        Fail(TQuorErrorCode::CustomError, e.what());
    } catch (...) {
        Fail(TQuorErrorCode::CustomError, "Unknown exception");
    }
    return false;
}

} // namespace kelvory::compiler::detail
