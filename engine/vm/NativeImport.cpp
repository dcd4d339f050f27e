// NativeImport.cpp — native functions by name and library functions through dlopen.
#include "vm/NativeImport.h"

#include "common/EngineText.h"
#include "vm/NativeCall.h"
#include "vm/ResourcePtrFuncs.h"

#include <dlfcn.h>

#include <limits>
#include <memory>
#include <vector>

namespace kelvory::vm {

namespace {

// Call flags of VAR parameters declared ARRAY OF type and ARRAY OF CONST (other VAR flags are 1).
constexpr uint8_t VarOpenArrayFlag = 2;
constexpr uint8_t VarArrayOfConstFlag = 3;

// The cells of one call, found on the stack by the call flags: the parameters in declaration
// order, VAR ones carrying the var mark, and the result cell. The marks go with the object.
class TCallCells {
public:
    TCallCells() = default;
    TCallCells(const TCallCells&) = delete;
    TCallCells& operator=(const TCallCells&) = delete;
    ~TCallCells() {
        for (PQoVariant cell : params)
            if (cell) cell->ClearVarMark();
    }

    // The result cell is the topmost, the first parameter below it, the last parameter lowest.
    // False when the flags are empty or the stack holds fewer cells than they describe.
    bool Build(TCellList& stack, std::string_view flags) {
        if (flags.empty()) return false;
        const bool hasResult = flags[0] != 0;
        const size_t count = flags.size() - 1;
        const size_t needed = count + (hasResult ? 1 : 0);
        if (stack.size() < needed) return false;
        const size_t first = stack.size() - needed;
        params.assign(count, nullptr);
        for (size_t k = 0; k < count; ++k) {
            const size_t parameter = count - 1 - k;
            PQoVariant cell = DerefCell(stack[first + k]);
            if (!cell) return false;
            const uint8_t flag = static_cast<uint8_t>(flags[1 + parameter]);
            if (flag != 0) cell->SetVarMark();
            if (flag == VarOpenArrayFlag || flag == VarArrayOfConstFlag) {
                openArrays.resize(count, TOpenArrayForm::None);
                openArrays[parameter] = flag == VarOpenArrayFlag ? TOpenArrayForm::Elements : TOpenArrayForm::Const;
            }
            params[parameter] = cell;
        }
        if (hasResult) {
            result = DerefCell(stack.back());
            if (!result) return false;
        }
        return true;
    }

    TCellList params;
    PQoVariant result = nullptr;
    std::vector<TOpenArrayForm> openArrays;
};

// The parts of a "dll:" import string: "dll:" library #0 function #0 convention call-flags.
struct TDllImport {
    std::string_view library;
    std::string_view function;
    uint8_t convention = 0;
    std::string_view flags;
};

bool ParseDllImport(std::string_view text, TDllImport& out) {
    constexpr std::string_view Prefix = "dll:";
    if (!text.starts_with(Prefix)) return false;
    text.remove_prefix(Prefix.size());
    const size_t libraryEnd = text.find('\0');
    if (libraryEnd == std::string_view::npos) return false;
    out.library = text.substr(0, libraryEnd);
    text.remove_prefix(libraryEnd + 1);
    const size_t functionEnd = text.find('\0');
    if (functionEnd == std::string_view::npos) return false;
    out.function = text.substr(0, functionEnd);
    text.remove_prefix(functionEnd + 1);
    // The convention byte, then at least the result flag.
    if (text.size() < 2) return false;
    out.convention = static_cast<uint8_t>(text[0]);
    out.flags = text.substr(1);
    return true;
}

void* OpenLibrary(const std::string& name) {
    std::vector<std::string> forms{name, name + ".so"};
    if (name.find('/') == std::string::npos) forms.push_back("lib" + name + ".so");
    for (const std::string& form : forms)
        if (void* handle = dlopen(form.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    return nullptr;
}

// The library's handle for this executor: the one loaded before, else a newly loaded one.
void* LibraryHandle(TQuorExec& exec, std::string_view library) {
    const uint32_t hash = MakeHash(library);
    int64_t cursor = std::numeric_limits<int64_t>::max();
    while (void* data = exec.FindProcResource2(DllFree, cursor)) {
        const auto* loaded = static_cast<const TLoadedDll*>(data);
        if (loaded->nameHash == hash && loaded->name == library) return loaded->handle;
    }
    auto loaded = std::make_unique<TLoadedDll>();
    loaded->name = std::string(library);
    loaded->nameHash = hash;
    loaded->handle = OpenLibrary(loaded->name);
    if (!loaded->handle) return nullptr;
    void* handle = loaded->handle;
    exec.AddResource(DllFree, loaded.release());
    return handle;
}

uint8_t Convention(uintptr_t code) { return code > MaxCallingConvention ? 0xFF : static_cast<uint8_t>(code); }

} // namespace

void RegisterNatikFunctionR(TQuorExec& exec, void* address, std::string_view name, uint8_t convention) {
    exec.RegisterFunctionName(name, NativeProc, reinterpret_cast<uintptr_t>(address), convention);
}

void RegisterDLLRuntime(TQuorExec& exec) { exec.AddSpecialProcImport("dll", ProcessDllImport, nullptr); }

bool NativeProc(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    TCallCells cells;
    if (!cells.Build(stack, proc.importString)) return false;
    TNativeCallOptions options;
    options.prepared = detail::PreparedCall(proc);
    options.openArrays = std::move(cells.openArrays);
    return QuorvelCall(exec, nullptr, reinterpret_cast<void*>(proc.extra1), Convention(proc.extra2), cells.params,
                       cells.result, InstalledResourcePtrFuncs(), options);
}

bool DllProc(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    TDllImport import;
    if (!ParseDllImport(proc.importString, import)) return false;
    TCallCells cells;
    if (!cells.Build(stack, import.flags)) return false;
    TNativeCallOptions options;
    options.target = TNativeTarget::Library;
    options.prepared = detail::PreparedCall(proc);
    return QuorvelCall(exec, nullptr, reinterpret_cast<void*>(proc.extra1), import.convention, cells.params,
                       cells.result, nullptr, options);
}

bool ProcessDllImport(TQuorExec& exec, TQoProcRec& proc, void*) {
    TDllImport import;
    if (!ParseDllImport(proc.importString, import) || import.library.empty()) return false;
    void* handle = LibraryHandle(exec, import.library);
    if (!handle) return false;
    const std::string function(import.function);
    dlerror();
    void* address = dlsym(handle, function.c_str());
    if (dlerror() != nullptr) return false;
    proc.extra1 = reinterpret_cast<uintptr_t>(address);
    proc.handler = DllProc;
    return true;
}

void DllFree(TQuorExec&, void* data) {
    auto* loaded = static_cast<TLoadedDll*>(data);
    if (loaded->handle) dlclose(loaded->handle);
    delete loaded;
}

} // namespace kelvory::vm
