// loader_fuzzer.cpp — feeds arbitrary bytes to the program loader and runs what loads.
// Inputs whose first byte is odd are taken as code instead: the rest becomes the code of two
// script procedures inside a fixed, valid image with one type and one global of every kind and
// a few standard functions, so the interpreter itself is explored rather than the loader's
// refusals. Even inputs are whole images; an image may be followed by its debug stream after the
// mark "\xFF\xFEDBG", and without one the image's own bytes go through the debug stream reader.
// Every input runs twice: on the plain executor, where nothing asks for line events and the loop
// takes its quickest paths, and on the debugging executor, which follows statement starts. A run
// gets a budget of taken jumps and calls, so every run ends.
#include "common/BaseType.h"
#include "common/ImageFormat.h"
#include "vm/DebugExec.h"
#include "vm/StdLib.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace {
using namespace kelvory;
using namespace kelvory::vm;

constexpr uint64_t JumpBudget = 20000;

void Put(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

constexpr const char* Natives[] = {"INTTOSTR", "COPY",       "SETARRAYLENGTH", "RAISEEXCEPTION", "STRSET",
                                   "INSERT",   "FLOATTOSTR", "VARGETTYPE",     "EXCEPTIONTYPE",  "ROUND"};

// A valid image around two code blocks: every base type (numbers 0..20 are base codes 1..21,
// 21 a record of S32 and String, 22 an array of S32, 23 an array of Variant), one global per type.
std::string ImageAround(std::string_view main, std::string_view second) {
    std::string types;
    uint32_t typeCount = 0;
    for (uint8_t b = 1; b <= 21; ++b) {
        if (b == ToCode(TBaseType::Record)) {
            types.push_back(static_cast<char>(b));
            Put(types, 2);
            Put(types, 5); // S32 (type 5)
            Put(types, 9); // String (type 9)
        } else if (b == ToCode(TBaseType::Array)) {
            types.push_back(static_cast<char>(b));
            Put(types, 5);
        } else {
            types.push_back(static_cast<char>(b));
        }
        ++typeCount;
    }
    types.push_back(static_cast<char>(ToCode(TBaseType::Array)));
    Put(types, 15); // Variant (type 15)
    ++typeCount;
    const uint32_t natives = sizeof(Natives) / sizeof(Natives[0]);
    std::string procs, vars;
    std::string blocks[2] = {std::string(main), std::string(second)};
    for (std::string& b : blocks)
        if (b.empty()) b.push_back(static_cast<char>(TOpcode::OpRet));
    const size_t procSection = 2 * 9;
    std::string externals;
    for (const char* n : Natives) {
        externals.push_back(static_cast<char>(ProcExternal));
        externals.push_back(static_cast<char>(std::string_view(n).size()));
        externals += n;
    }
    for (uint32_t t = 0; t < typeCount; ++t) {
        Put(vars, t);
        vars.push_back(0);
    }
    const size_t codeStart = ImageHeaderSize + types.size() + procSection + externals.size() + vars.size();
    size_t offset = codeStart;
    for (const std::string& b : blocks) {
        procs.push_back(0);
        Put(procs, static_cast<uint32_t>(offset));
        Put(procs, static_cast<uint32_t>(b.size()));
        offset += b.size();
    }
    std::string image;
    Put(image, ImageMagic);
    Put(image, ImageBuild);
    Put(image, typeCount);
    Put(image, 2 + natives);
    Put(image, typeCount);
    Put(image, 0);
    Put(image, 0);
    return image + types + procs + externals + vars + blocks[0] + blocks[1];
}
// Loads [image] into [exec] and runs the main procedure, then procedure 1 on its own; false when
// the image does not load. The debugging executor also reads [stream] as the image's debug stream
// (none when empty) and works out the source position of an error and of where the run ended.
template<class TExec>
bool LoadAndRun(TExec& exec, std::string_view image, std::string_view stream) {
    RegisterStandardLibrary_R(exec);
    exec.SetStackLimit(1 << 16);
    exec.Pool().SetCellLimit(1 << 20); // runs that build huge values end with erOutOfMemory
    exec.SetJumpBudget(JumpBudget);
    if (!exec.LoadData(image)) return false;
    constexpr bool debugging = std::is_same_v<TExec, TQuorDebugExec>;
    if constexpr (debugging)
        if (!stream.empty()) exec.LoadDebugData(stream);
    exec.RunScript();
    if (exec.Status() == TExecStatus::Paused) exec.Stop();
    if constexpr (debugging) {
        (void)exec.TranslatePosition(exec.ExceptionProcNo(), exec.ExceptionPos());
        (void)exec.CurrentSourcePos();
    }
    if (exec.ProcCount() > 1) {
        exec.SetJumpBudget(JumpBudget);
        exec.RunProc({}, 1);
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool codeMode = (data[0] & 1) != 0;
    std::string built;
    std::string_view image = input;
    if (codeMode) {
        const size_t split = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % input.size();
        const std::string_view code = input.substr(input.empty() ? 0 : 1);
        built = ImageAround(code.substr(0, split), code.substr(std::min(split, code.size())));
        image = built;
    }
    std::string_view stream = codeMode ? std::string_view() : image;
    constexpr std::string_view DebugMark = "\xFF\xFE"
                                           "DBG";
    if (const size_t mark = image.find(DebugMark); !codeMode && mark != std::string_view::npos) {
        stream = image.substr(mark + DebugMark.size());
        image = image.substr(0, mark);
    }
    TQuorExec plain;
    if (!LoadAndRun(plain, image, {})) return 0;
    TQuorDebugExec debug;
    LoadAndRun(debug, image, stream);
    return 0;
}
