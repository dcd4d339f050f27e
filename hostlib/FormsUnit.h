// FormsUnit.h — the Forms import unit (scroll bars, scrolling controls, the scroll box, the form
// and the application) and the ExtCtrls import unit (shapes, paint boxes, images, bevels, timers,
// panels, notebooks, headers and radio groups). Both halves of each unit must agree name for name.
// Forms expects Std, Classes, Graphics and Controls declared before it on the same importer;
// ExtCtrls also StdCtrls. The runtime console declares ExtCtrls before Forms and registers it
// after Forms; other hosts use no ExtCtrls.
#pragma once

#include "compiler/ClassImporter.h"
#include "hostlib/UnitTable.h"
#include "vm/ClassRuntime.h"

#include <span>
#include <string_view>

namespace kelvory::hostlib {

// The rows of class [className] of a unit's [rows], from its Class row up to the next one; an
// empty name gives the types and constants before the first class.
std::span<const TUnitDeclaration> UnitClassRows(std::span<const TUnitDeclaration> rows, std::string_view className);

// ---- Forms -------------------------------------------------------------------------------------
void SIRegister_Forms_TypesAndConsts(compiler::TQuorCompileTimeClassesImporter& importer);
void SIRegisterTCONTROLSCROLLBAR(compiler::TQuorCompileTimeClassesImporter& importer);
void SIRegisterTSCROLLINGWINCONTROL(compiler::TQuorCompileTimeClassesImporter& importer);
void SIRegisterTSCROLLBOX(compiler::TQuorCompileTimeClassesImporter& importer);
void SIRegisterTFORM(compiler::TQuorCompileTimeClassesImporter& importer);
void SIRegisterTAPPLICATION(compiler::TQuorCompileTimeClassesImporter& importer);
void SIRegister_Forms(compiler::TQuorCompileTimeClassesImporter& importer);
// The unit's declaration rows in order (types and constants, then the five classes).
std::span<const TUnitDeclaration> FormsDeclarations();

void RIRegisterTCONTROLSCROLLBAR(vm::TQuorRuntimeClassImporter& importer);
void RIRegisterTSCROLLBOX(vm::TQuorRuntimeClassImporter& importer);
void RIRegisterTSCROLLINGWINCONTROL(vm::TQuorRuntimeClassImporter& importer);
void RIRegisterTFORM(vm::TQuorRuntimeClassImporter& importer);
void RIRegisterTAPPLICATION(vm::TQuorRuntimeClassImporter& importer);
void RIRegister_Forms(vm::TQuorRuntimeClassImporter& importer);

// ---- ExtCtrls ----------------------------------------------------------------------------------
void SIRegister_ExtCtrls(compiler::TQuorCompileTimeClassesImporter& importer);
std::span<const TUnitDeclaration> ExtCtrlsDeclarations();
void RIRegister_ExtCtrls(vm::TQuorRuntimeClassImporter& importer);

} // namespace kelvory::hostlib
