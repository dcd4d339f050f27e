// UnitTable.cpp — feeds a unit's declaration rows to the compile-time importer.
#include "hostlib/UnitTable.h"

#include "compiler/Compiler.h"

namespace kelvory::hostlib {

using compiler::TQuorCompileTimeClass;
using TKind = TUnitDeclaration::TKind;

// current carries the last class across rows, so Method, Property and Buffer rows attach to it.
// Before the first class row it is null, and such rows are skipped.
TQuorCompileTimeClass* DeclareUnit(compiler::TQuorCompileTimeClassesImporter& importer,
                                   std::span<const TUnitDeclaration> rows) {
    compiler::TQuorPascalCompiler& compiler = importer.Compiler();
    TQuorCompileTimeClass* current = nullptr;
    for (const TUnitDeclaration& row : rows) {
        switch (row.kind) {
        case TKind::Constant:
            // When AddConstantN gives null, the row is passed over and no value is set.
            if (compiler::TQuorConstant* constant = compiler.AddConstantN(row.name, row.text))
                constant->value.SetInt(row.value);
            break;
        case TKind::Type: compiler.AddTypeS(row.name, row.text); break;
        case TKind::Class:
        case TKind::ForwardClass: {
            if (row.kind == TKind::ForwardClass) {
                // A ForwardClass the importer already knows becomes current as it is, and its
                // parent text is ignored. Otherwise it is added like a Class row.
                if ((current = importer.FindClass(row.name))) break;
            }
            // An empty parent text gives a class without a parent. A named parent must have been
            // declared earlier for FindClass to see it.
            TQuorCompileTimeClass* parent = row.text.empty() ? nullptr : importer.FindClass(row.text);
            current = importer.Add2(parent, row.name);
            break;
        }
        case TKind::Method:
            if (current) current->RegisterMethod(row.text);
            break;
        case TKind::Property:
            if (current) current->RegisterProperty(row.name, row.text, row.access);
            break;
        case TKind::Buffer:
            if (current) current->MarkBufferParameter(row.name);
            break;
        }
    }
    // Returning the last class lets a caller add further members to it.
    return current;
}

} // namespace kelvory::hostlib
