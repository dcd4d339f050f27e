// NativeDecl.cpp — native function declarations and the "dll:" imports of external procedures.
#include "compiler/NativeDecl.h"

#include "common/EngineText.h"
#include "compiler/CompileSession_p.h"
#include "compiler/Compiler.h"
#include "compiler/ParseMethod.h"
#include "compiler/Procedures.h"

namespace kelvory::compiler {

namespace {

// Used for a library procedure that names no convention. Nothing changes it.
constexpr TCallingConvention DefaultConvention = TCallingConvention::Register;

// Whether a parameter of [declaration] is procedural: the native call bridge cannot hand a script
// procedure to native code. [typeOf] gives the type of a number of the declaration.
template<typename TypeOf>
bool HasProceduralParameter(const std::string& declaration, TypeOf typeOf) {
    // Scans the name/type word pairs after the result word and stops at the first parameter whose
    // type resolves to a ProcPtr; a type word that is not a number is passed over.
    std::string rest = declaration;
    GRFW(rest);
    while (!rest.empty()) {
        GRFW(rest);
        int32_t typeNo = -1;
        if (!TryStrToInt(GRFW(rest), typeNo)) continue;
        const TQuorType* type = typeOf(typeNo);
        if (type && type->GetBaseType() == TBaseType::ProcPtr) return true;
    }
    return false;
}

// CallFlags with the flags of VAR open arrays, whose types ParseMethod made (type numbers).
std::string HostCallFlags(const TQuorPascalCompiler& compiler, const std::string& declaration) {
    // flags[i] is parameter i's flag, flags[0] being the result, so i starts at 1 and rises once
    // per name/type pair.
    std::string flags = CallFlags(declaration);
    std::string rest = declaration;
    GRFW(rest);
    for (size_t i = 1; !rest.empty(); ++i) {
        GRFW(rest);
        int32_t typeNo = -1;
        if (!TryStrToInt(GRFW(rest), typeNo) || flags[i] != '\1') continue;
        const TQuorType* type = compiler.GetAvailableType(typeNo);
        // Only a VAR parameter (flag 1) whose type name starts with OpenArrayPrefix changes: for
        // "-1 !A 12" with type 12 named "!OPENARRAYOFCONST", "\0\1" becomes "\0\3".
        if (!type || !std::string_view(type->GetName()).starts_with(OpenArrayPrefix)) continue;
        flags[i] = type->GetName() == "!OPENARRAYOFCONST" ? VarArrayOfConstFlag : VarOpenArrayFlag;
    }
    return flags;
}

} // namespace

// For "-1 !X 3" the result is "\0\1"; a parameter word without a leading '!' gives 0.
std::string CallFlags(const std::string& declaration) {
    std::string rest = declaration;
    std::string flags(1, GRFW(rest) == "-1" ? '\0' : '\1');
    while (!rest.empty()) {
        const std::string parameter = GRFW(rest);
        GRFW(rest);
        flags += (!parameter.empty() && parameter[0] == '!') ? '\1' : '\0';
    }
    return flags;
}

// GetSession is dereferenced, so a compile must be running. The session takes ownership of the
// record and the returned pointer is the session's; writeName makes the image carry the name, and
// the import string is the host call flags alone, with no "dll:" part.
TQuorRegProc* RegisterNatikFunctionC2(TQuorPascalCompiler& compiler, std::string_view header) {
    std::string name, declaration;
    bool isConstructor = false;
    if (!ParseMethod(compiler, {}, header, name, declaration, isConstructor)) return nullptr;
    // The image stores the name with a one-byte length: a longer one could never bind.
    if (name.size() > 255) return nullptr;
    const detail::CompileSession& session = *compiler.GetSession();
    auto typeOf = [&](int32_t typeNo) { return session.GetTypeCopyLink(session.TypeAt(typeNo)); };
    if (HasProceduralParameter(declaration, typeOf)) return nullptr;
    auto regProc = std::make_unique<TQuorRegProc>();
    regProc->SetName(name);
    regProc->writeName = true;
    regProc->importString = HostCallFlags(compiler, declaration);
    regProc->declaration = std::move(declaration);
    return compiler.GetSession()->AddRegProc(std::move(regProc));
}

bool RegisterNatikFunctionC(TQuorPascalCompiler& compiler, std::string_view header) {
    return RegisterNatikFunctionC2(compiler, header) != nullptr;
}

std::unique_ptr<TQuorRegProc> DllExternalProc(TQuorPascalCompiler& compiler, const std::string& name,
                                              const std::string& declaration, const std::string& externalText) {
    // Everything before the first '@' is the function name; everything after it is the library and
    // optional convention.
    const size_t at = externalText.find('@');
    if (at == std::string::npos) {
        compiler.MakeError("", TQuorErrorCode::CustomError, "Invalid External");
        return nullptr;
    }
    const std::string function = externalText.substr(0, at);
    std::string library = externalText.substr(at + 1);
    TCallingConvention convention = DefaultConvention;
    if (const size_t blank = library.find(' '); blank != std::string::npos) {
        const std::string word = FastUpperCase(std::string_view(library).substr(blank + 1));
        if (word == "STDCALL")
            convention = TCallingConvention::StdCall;
        else if (word == "CDECL")
            convention = TCallingConvention::CDecl;
        else if (word == "REGISTER")
            convention = TCallingConvention::Register;
        else if (word == "PASCAL")
            convention = TCallingConvention::Pascal;
        else {
            compiler.MakeError("", TQuorErrorCode::CustomError, "Invalid Calling Convention");
            return nullptr;
        }
        library.resize(blank);
    }
    const detail::CompileSession* session = compiler.GetSession();
    auto usedTypeOf = [&](int32_t usedTypeNo) { return session->GetTypeCopyLink(session->UsedTypeAt(usedTypeNo)); };
    // Without a session the procedural-parameter check is skipped; type numbers here are read
    // through UsedTypeAt, not TypeAt.
    if (session && HasProceduralParameter(declaration, usedTypeOf)) {
        compiler.MakeError("", TQuorErrorCode::CustomError,
                           "Procedural parameters are not supported in external declarations");
        return nullptr;
    }
    auto regProc = std::make_unique<TQuorRegProc>();
    // Layout: "dll:", library, a zero byte, function, a zero byte, the convention code, then
    // CallFlags, which unlike HostCallFlags never gives the open-array codes; writeName false
    // makes WriteProcs write a zero name length.
    regProc->importString = "dll:" + library + '\0' + function + '\0' + char(convention) + CallFlags(declaration);
    regProc->declaration = declaration;
    regProc->SetName(name);
    regProc->writeName = false;
    return regProc;
}

} // namespace kelvory::compiler
