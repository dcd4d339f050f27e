// StdUnit.h — the Std import unit: TObject, TPersistent, TComponent, the component-state masks
// and TRect. Both halves must agree name for name; hosts call them at their place in the order of
// the units (Std first).
#pragma once

#include "compiler/ClassImporter.h"
#include "hostlib/UnitTable.h"
#include "vm/ClassRuntime.h"

#include <span>

namespace kelvory::hostlib {

// ---- compile-time half ------------------------------------------------------------------------
void SIRegister_Std_TypesAndConsts(compiler::TQuorCompileTimeClassesImporter& importer);
void SIRegisterTObject(compiler::TQuorCompileTimeClassesImporter& importer);
void SIRegisterTPersistent(compiler::TQuorCompileTimeClassesImporter& importer);
void SIRegisterTComponent(compiler::TQuorCompileTimeClassesImporter& importer);
void SIRegister_Std(compiler::TQuorCompileTimeClassesImporter& importer);

// The unit's declaration rows in order (types and constants, then the three classes).
std::span<const TUnitDeclaration> StdDeclarations();

// ---- run-time half ----------------------------------------------------------------------------
void RIRegisterTObject(vm::TQuorRuntimeClassImporter& importer);
void RIRegisterTPersistent(vm::TQuorRuntimeClassImporter& importer);
void RIRegisterTComponent(vm::TQuorRuntimeClassImporter& importer);
void RIRegister_Std(vm::TQuorRuntimeClassImporter& importer);

} // namespace kelvory::hostlib
