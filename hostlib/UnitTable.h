// UnitTable.h — the compile-time half of an import unit as a table of declarations.
// A unit's declarations are rows fed to the compile-time importer in order: each type, constant,
// class and member is declared at once, so a later row may name it. A member row that names a
// type not declared at that moment is dropped silently (the skip rule), and the next row follows.
#pragma once

#include "compiler/ClassImporter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvory::hostlib {

struct TUnitDeclaration {
    enum class TKind : uint8_t {
        Constant, // [name] of type [text], value [value]
        Type, // [name] declared by the type text [text]
        Class, // class [name], parent found by the name [text] (empty: none)
        ForwardClass, // class [name] unless the importer has it already (parent as for Class)
        Method, // header text [text] of the last class
        Property, // [name] of the last class, type string [text], [access]
        Buffer, // the String parameter [name] of the last method is a text buffer
    };
    TKind kind;
    std::string_view name;
    std::string_view text;
    compiler::TQuorPropertyAccess access = compiler::TQuorPropertyAccess::ReadWrite;
    int64_t value = 0;
};

// The rows of [groups] one after another, as one table made at compile time: a unit's rows can
// then name groups that several classes share (ControlRows_p.h).
template<size_t... Count>
constexpr auto JoinRows(const TUnitDeclaration (&... groups)[Count]) {
    std::array<TUnitDeclaration, (Count + ...)> rows{};
    auto at = rows.begin();
    ((at = std::copy(std::begin(groups), std::end(groups), at)), ...);
    return rows;
}

// Declares [rows] in order; returns the last class the rows declared or found (null for none).
compiler::TQuorCompileTimeClass* DeclareUnit(compiler::TQuorCompileTimeClassesImporter& importer,
                                             std::span<const TUnitDeclaration> rows);

} // namespace kelvory::hostlib
