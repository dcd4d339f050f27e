// CompileFuzzHost.h — the host of the compile fuzzer: what its uses handler declares, and how
// an input's first byte sets the compiler's options. compile_fuzzer and bench/compile_compare
// (which compiles the fuzzer's seeds and their variants) share it, so both see the same host.
#pragma once

#include "compiler/ClassImporter.h"
#include "compiler/Compiler.h"
#include "compiler/NativeDecl.h"
#include "compiler/ParseMethod.h"
#include "hostlib/FormsUnit.h"
#include "hostlib/HostUnits.h"
#include "hostlib/StdUnit.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvory::compiler::fuzzhost {

// This input's native function header, or empty.
inline std::string& CurrentHeader() {
    static std::string header;
    return header;
}

inline bool DeclareHost(TQuorPascalCompiler& compiler, const std::string& unit) {
    if (unit != "SYSTEM") return unit == "EXTRA";
    compiler.AddType("TObj", kelvory::TBaseType::ResourcePointer);
    RegisterNatikFunctionC(compiler,
                           "function ImportTest(S1: string; s2: Longint; s3: Byte; s4: word; var s5: string): string;");
    RegisterNatikFunctionC(compiler,
                           "procedure Sum(const A: array of Extended; var B: array of Word; C: array of const);");
    RegisterNatikFunctionC(compiler, "function MakeObj(N: Longint): TObj;");
    if (!CurrentHeader().empty()) {
        RegisterNatikFunctionC2(compiler, CurrentHeader());
        std::string name, declaration;
        bool isConstructor = false;
        ParseMethod(compiler, "TObj", CurrentHeader(), name, declaration, isConstructor);
    }
    compiler.AddFunction("procedure Print(const S: String);");
    compiler.AddFunction("function Twice(N: Integer): Integer;");
    compiler.AddFunction("function IntToStr(I: Longint): String;");
    compiler.AddFunction("procedure Inc(var N: Integer);");
    compiler.AddFunction("Function StrGet(var S : String; I : Integer) : Char;");
    compiler.AddFunction("procedure StrSet(c : Char; I : Integer; var s : String);");
    if (TQuorRegProc* setLength = compiler.AddFunction("procedure SetArrayLength;"))
        setLength->declaration += " !V -1 @LENGTH " + std::to_string(compiler.FindType("INTEGER"));
    compiler.AddTypeS("TColor", "(clRed, clGreen, clBlue)");
    compiler.AddTypeS("TPoint", "record X, Y: Integer; stop");
    compiler.AddTypeS("TNotify", "procedure(var Sender: Integer)");
    compiler.AddVariableN("Counter", "Integer");
    compiler.AddUsedVariableN("Self", "Integer");
    if (TQuorConstant* constant = compiler.AddConstantN("MaxCount", "Integer")) constant->value.SetInt(100);
    auto* classes = TQuorCompileTimeClassesImporter::Create(compiler, TQuorCompileTimeClassesImporter::TAutoFree::Yes);
    // The console's full set of host units, in its order.
    kelvory::hostlib::SIRegister_Std(*classes);
    kelvory::hostlib::SIRegister_Classes(*classes, true);
    kelvory::hostlib::SIRegister_Graphics(*classes);
    kelvory::hostlib::SIRegister_Controls(*classes);
    kelvory::hostlib::SIRegister_StdCtrls(*classes);
    kelvory::hostlib::SIRegister_ExtCtrls(*classes);
    kelvory::hostlib::SIRegister_Forms(*classes);
    AddImportedClassVariable(compiler, "Host", "TComponent");
    AddImportedClassVariable(compiler, "Application", "TApplication");
    return true;
}

// Sets [compiler] up as the fuzzer does for an input whose first byte is [options] (bit 0
// AllowNoBegin, bit 1 AllowNoEnd, bit 2 AllowUnit, bit 3 a native header line) and returns the
// script text of [rest].
inline std::string_view PrepareCompile(TQuorPascalCompiler& compiler, uint8_t options, std::string_view rest) {
    compiler.AllowNoBegin = (options & 1) != 0;
    compiler.AllowNoEnd = (options & 2) != 0;
    compiler.AllowUnit = (options & 4) != 0;
    compiler.OnUses = DeclareHost;
    compiler.OnExternalProc = DllExternalProc;
    compiler.VerifyCode = true; // a broken stack discipline is an internal error, and a finding
    CurrentHeader().clear();
    if ((options & 8) != 0) {
        const size_t lineEnd = rest.find('\n');
        CurrentHeader() = std::string(rest.substr(0, lineEnd));
        rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
    }
    return rest;
}

} // namespace kelvory::compiler::fuzzhost
