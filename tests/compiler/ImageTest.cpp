// ImageTest.cpp — byte-exact compiled program images and debug streams of small scripts.
#include "CompileFixture.h"

#include <gtest/gtest.h>

using namespace kelvory::compiler;
using namespace kelvory::compiler::testing;

namespace {

std::string Header(uint32_t types, uint32_t procedures, uint32_t globals, uint32_t main) {
    return "Quor" + U32(19) + U32(types) + U32(procedures) + U32(globals) + U32(main) + U32(0);
}

// The 15 standard types that every program uses, in used type order (BOOLEAN is written as U8).
const std::string StandardTypes = B({9, 8, 7, 17, 10, 5, 6, 4, 3, 2, 19, 20, 18, 1, 1});

} // namespace

TEST(Image, EmptyProgram) {
    const CompileRun run = RunCompile("START STOP.");
    ASSERT_TRUE(run.ok);
    // header 28 + types 15 + one procedure entry 9: the code starts at 52.
    const std::string expected = Header(15, 1, 0, 0) + StandardTypes + B({0}) + U32(52) + U32(1) + B({9});
    EXPECT_EQ(run.image, expected);
    // One position record at STOP (offset 6), then the procedure names (the empty name of the
    // main procedure) and the empty global list.
    const std::string debug = B({4}) + U32(0) + U32(0) + U32(6) + B({0, 1, 0}) + B({1, 0});
    EXPECT_EQ(run.debug, debug);
}

TEST(Image, EmptyMainProcedureGetsAReturn) {
    const CompileRun run = RunCompile("STOP.", {true, false, false});
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.image, Header(15, 1, 0, 0) + StandardTypes + B({0}) + U32(52) + U32(1) + B({9}));
    EXPECT_EQ(run.debug, B({0, 1, 0, 1, 0}));
}

TEST(Image, PositionRecordsCanBeDeclined) {
    std::vector<uint32_t> asked;
    const CompileRun run = RunCompile("START STOP.", {}, [&](TQuorPascalCompiler& c) {
        c.OnWriteLine = [&](TQuorPascalCompiler&, uint32_t position) {
            asked.push_back(position);
            return false;
        };
    });
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(asked, std::vector<uint32_t>{6});
    EXPECT_EQ(run.debug, B({0, 1, 0, 1, 0}));
}
