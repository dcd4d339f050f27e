// StackCheck_p.h — a check of the stack discipline of one procedure's compiled code.
// The code is walked over all paths from its start: every instruction that pushes or pops a cell
// moves the depth, every jump target must be reached with one depth, the parts of a TRY start at
// the depth of their OpTry, and every return leaves exactly the procedure's declared locals (or,
// inside a TRY, the cells that were there when the TRY began). No jump may still hold the
// placeholder offset, and no path may run past the end of the code.
#pragma once

#include "common/BaseType.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvory::compiler::detail {

// [constantBases]: by used type number, the base type whose value bytes a constant carries.
// Empty when the code is sound, else what is wrong and where.
std::string VerifyStackDepth(std::string_view code, uint32_t declaredLocals, std::span<const TBaseType> constantBases);

} // namespace kelvory::compiler::detail
