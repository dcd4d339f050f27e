// compile_fuzzer.cpp — feeds arbitrary bytes to the script compiler.
// The first byte selects the compiler options (bit 0 AllowNoBegin, bit 1 AllowNoEnd, bit 2
// AllowUnit) and, with bit 3, takes the first line of the rest as a native function header
// that the host declares (RegisterNatikFunctionC2, and ParseMethod as a constructor of TObj); the
// rest is the script text. A host declares a few functions, types, variables and native functions
// in its uses handler, the console's host units (so the class importer answers the code
// generator) with two class variables, and turns EXTERNAL declarations into library imports
// (DllExternalProc; nothing is loaded), so those paths are reached too.
// Beyond crashes and sanitizer reports, the fuzzer checks that a compile reports success exactly
// when it produced an image and added no error message, and that no compiled procedure breaks
// the stack discipline (the compiler's own code check).
#include "compiler/ClassImporter.h"
#include "compiler/Compiler.h"
#include "compiler/NativeDecl.h"
#include "compiler/ParseMethod.h"
#include "hostlib/FormsUnit.h"
#include "hostlib/HostUnits.h"
#include "hostlib/StdUnit.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace kelvory::compiler;

namespace {

std::string g_header; // this input's native function header, or empty

bool DeclareHost(TQuorPascalCompiler& compiler, const std::string& unit) {
    if (unit != "SYSTEM") return unit == "EXTRA";
    compiler.AddType("TObj", kelvory::TBaseType::ResourcePointer);
    RegisterNatikFunctionC(compiler,
                           "function ImportTest(S1: string; s2: Longint; s3: Byte; s4: word; var s5: string): string;");
    RegisterNatikFunctionC(compiler,
                           "procedure Sum(const A: array of Extended; var B: array of Word; C: array of const);");
    RegisterNatikFunctionC(compiler, "function MakeObj(N: Longint): TObj;");
    if (!g_header.empty()) {
        RegisterNatikFunctionC2(compiler, g_header);
        std::string name, declaration;
        bool isConstructor = false;
        ParseMethod(compiler, "TObj", g_header, name, declaration, isConstructor);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TQuorPascalCompiler compiler;
    compiler.AllowNoBegin = (data[0] & 1) != 0;
    compiler.AllowNoEnd = (data[0] & 2) != 0;
    compiler.AllowUnit = (data[0] & 4) != 0;
    compiler.OnUses = DeclareHost;
    compiler.OnExternalProc = DllExternalProc;
    compiler.VerifyCode = true; // a broken stack discipline is an internal error, and a finding
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    g_header.clear();
    if ((data[0] & 8) != 0) {
        const size_t lineEnd = text.find('\n');
        g_header = std::string(text.substr(0, lineEnd));
        text = lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1);
    }
    const bool ok = compiler.Compile(text);
    std::string image;
    if (ok != compiler.GetOutput(image)) __builtin_trap();
    if (ok && compiler.HasErrors()) __builtin_trap();
    // The stack check reports through an internal error "0002F": any such message is a bug.
    for (uint32_t i = 0; i < compiler.GetMsgCount(); ++i)
        if (compiler.GetMsg(i)->parameter.rfind("0002F", 0) == 0) __builtin_trap();
    if (ok && (image.size() < 28 || image.compare(0, 4, "Quor") != 0)) __builtin_trap();
    std::string debug;
    if (!ok && compiler.GetDebugOutput(debug)) __builtin_trap();
    if (compiler.IsCompiling()) __builtin_trap();
    return 0;
}
