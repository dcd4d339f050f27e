// Compiler.h — TQuorPascalCompiler, the Kelvory script compiler and its host interface.
// A host creates a compiler, installs its callbacks, calls Compile with the script text, reads
// the messages and takes the compiled program image and the debug stream. Everything a host
// declares to scripts (types, constants, functions, variables) is declared only while a compile
// runs, in practice inside OnUses, and belongs to that compile: every pointer the declaration
// operations return (TQuorType*, TQuorConstant*, TQuorVar*, TQuorRegProc*, procedures) is valid
// only until Compile returns. Outside a compile the declaration operations refuse (nullptr, -1).
//
// Failures never leave the compiler as exceptions: they are messages and a false result. Every
// host callback is guarded; an exception it throws becomes CustomError carrying its text.
#pragma once

#include "common/BaseType.h"
#include "compiler/Messages.h"
#include "compiler/Procedures.h"
#include "compiler/Tokenizer.h"
#include "compiler/Types.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::compiler {

namespace detail {
class CompileSession;
}

// Limit of nested readers and code generation (types, constant expressions, expressions,
// statements): deeper nesting is the error "Nested too deeply" at the construct that exceeds it,
// so no text can exhaust the native stack. Long chains of operators are no nesting: they are
// read, folded, checked and emitted in loops, whatever their length.
constexpr int MaxNestingDepth = 256;

// What OnUseVariable is told about.
enum class TVarUseKind : uint8_t { Global = 0, Parameter = 1, Local = 2 };

class TQuorPascalCompiler {
public:
    using TUsesEvent = std::function<bool(TQuorPascalCompiler& sender, const std::string& unitName)>;
    using TExportCheckEvent = std::function<bool(TQuorPascalCompiler& sender, TQuorInternalProcedure& procedure,
                                                 const std::string& readableDeclaration)>;
    // Returns the registered procedure an EXTERNAL declaration binds to, or nullptr to refuse.
    using TExternalProcEvent =
        std::function<std::unique_ptr<TQuorRegProc>(TQuorPascalCompiler& sender, const std::string& name,
                                                    const std::string& declaration, const std::string& externalText)>;
    using TUseVariableEvent = std::function<void(TQuorPascalCompiler& sender, TVarUseKind kind, uint32_t index,
                                                 const std::string& name, uint32_t position, int32_t procedureNumber)>;
    using TWriteLineEvent = std::function<bool(TQuorPascalCompiler& sender, uint32_t position)>;

    TQuorPascalCompiler();
    ~TQuorPascalCompiler();
    TQuorPascalCompiler(const TQuorPascalCompiler&) = delete;
    TQuorPascalCompiler& operator=(const TQuorPascalCompiler&) = delete;

    // ---- life cycle ----
    // Compiles [text]; true when an image was produced. Any error message means false.
    bool Compile(std::string_view text);
    // Empties output, debug output and messages, and frees the free list (last object first).
    void Clear();
    bool GetOutput(std::string& image) const;
    bool GetDebugOutput(std::string& data) const;
    const std::string& Output() const { return m_output; }
    const std::string& DebugOutput() const { return m_debugOutput; }

    uint32_t GetMsgCount() const { return uint32_t(m_messages.size()); }
    // nullptr when [index] is out of range.
    const TQuorPascalCompilerMessage* GetMsg(uint32_t index) const;
    bool HasErrors() const { return m_errorCount > 0; }

    // New messages positioned at the current token; the caller may move them.
    TQuorPascalCompilerMessage* MakeError(std::string_view module, TQuorErrorCode code,
                                          std::string_view parameter = {});
    TQuorPascalCompilerMessage* MakeWarning(std::string_view module, TQuorWarningCode code,
                                            std::string_view parameter = {});
    TQuorPascalCompilerMessage* MakeHint(std::string_view module, TQuorHintCode code, std::string_view parameter = {});

    // The compiler frees [object] at its next Clear (the start of the next compile) or when it is
    // destroyed, in reverse order of addition.
    template<typename T>
    void AddToFreeList(std::unique_ptr<T> object) {
        m_freeList.push_back(std::make_unique<FreeListHolder<T>>(std::move(object)));
    }

    bool IsCompiling() const { return m_session != nullptr; }
    // The running compile's state, for the compiler's own readers and its tests; null when idle.
    detail::CompileSession* GetSession() const { return m_session.get(); }
    bool IsUnit() const { return m_isUnit; }
    const std::string& GetModuleName() const { return m_moduleName; }
    uint32_t GetBooleanType() const { return m_booleanType; }

    // ---- declarations (only while a compile runs) ----
    TQuorType* AddType(std::string_view name, TBaseType baseType);
    TQuorType* AddTypeS(std::string_view name, std::string_view declaration);
    TQuorType* AddTypeCopy(std::string_view name, int32_t typeNo);
    TQuorType* AddTypeCopyN(std::string_view name, std::string_view typeName);
    int32_t FindType(std::string_view name) const;
    TQuorType* GetAvailableType(int32_t typeNo) const;
    TQuorConstant* AddConstant(std::string_view name, int32_t typeNo);
    TQuorConstant* AddConstantN(std::string_view name, std::string_view typeName);
    TQuorVar* AddVariable(std::string_view name, int32_t typeNo);
    TQuorVar* AddVariableN(std::string_view name, std::string_view typeName);
    TQuorVar* AddUsedVariableN(std::string_view name, std::string_view typeName);
    void SetVarExportName(TQuorVar* variable, std::string_view name);
    TQuorRegProc* AddFunction(std::string_view header);
    // Appends an empty external procedure; its number, or -1 outside a compile.
    int32_t AddUsedFunction2(TQuorExternalProcedure*& procedure);
    void WriteDebugData(std::string_view bytes);

    // ---- host settings ----
    void* UserData = nullptr;
    TUsesEvent OnUses;
    TExportCheckEvent OnExportCheck;
    TExternalProcEvent OnExternalProc;
    TUseVariableEvent OnUseVariable;
    TWriteLineEvent OnWriteLine;
    bool AllowNoBegin = false; // STOP "." is accepted without a START block
    bool AllowNoEnd = false; // the end of the text is accepted without a main block
    bool AllowUnit = false; // a UNIT header is accepted
    // Checks the stack discipline of every compiled procedure (an internal error when broken):
    // on in debug builds and in tests.
#ifdef NDEBUG
    bool VerifyCode = false;
#else
    bool VerifyCode = true;
#endif

private:
    friend class detail::CompileSession;

    struct FreeListEntry {
        virtual ~FreeListEntry() = default;
    };
    template<typename T>
    struct FreeListHolder final : FreeListEntry {
        explicit FreeListHolder(std::unique_ptr<T> o) : object(std::move(o)) {}
        std::unique_ptr<T> object;
    };

    TQuorPascalCompilerMessage* AddMessage(TQuorMessageKind kind, uint8_t code, std::string_view module,
                                           std::string_view parameter);
    void ParserError(LexError kind, uint32_t position);

    std::string m_moduleName;
    uint32_t m_booleanType = 0;
    std::string m_output;
    std::string m_debugOutput;
    TQoPascalParser m_parser;
    std::deque<TQuorPascalCompilerMessage> m_messages; // deque: message pointers stay valid
    uint32_t m_errorCount = 0;
    bool m_isUnit = false;
    std::vector<std::unique_ptr<FreeListEntry>> m_freeList;
    std::unique_ptr<detail::CompileSession> m_session; // non-null exactly while compiling
};

} // namespace kelvory::compiler
