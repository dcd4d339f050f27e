// HostUnits.h — the Classes, Graphics, Controls and StdCtrls import units. Each unit has a
// compile-time half (its declarations as rows, fed to the compile-time importer in order) and a
// run-time half (typed thunks on the run-time importer). Hosts call them after the Std unit, in
// the order Classes, Graphics, Controls, StdCtrls, with the same Streams flag on both halves.
#pragma once

#include "compiler/ClassImporter.h"
#include "hostlib/UnitTable.h"
#include "vm/ClassRuntime.h"

#include <vector>

namespace kelvory::hostlib {

// ---- Classes: string lists, bit sets, streams (with [streams]), the parser, collections ------
void SIRegister_Classes(compiler::TQuorCompileTimeClassesImporter& importer, bool streams);
void RIRegister_Classes(vm::TQuorRuntimeClassImporter& importer, bool streams);
// Every row SIRegister_Classes declares, in order.
std::vector<TUnitDeclaration> ClassesDeclarations(bool streams);

// ---- Graphics: fonts, pens, brushes and the canvas, colours and styles -----------------------
void SIRegister_Graphics(compiler::TQuorCompileTimeClassesImporter& importer);
void RIRegister_Graphics(vm::TQuorRuntimeClassImporter& importer);
std::vector<TUnitDeclaration> GraphicsDeclarations();

// ---- Controls: TControl, TWinControl, the two abstract bases, event types, cursors -----------
void SIRegister_Controls(compiler::TQuorCompileTimeClassesImporter& importer);
void RIRegister_Controls(vm::TQuorRuntimeClassImporter& importer);
std::vector<TUnitDeclaration> ControlsDeclarations();

// ---- StdCtrls: the standard controls ----------------------------------------------------------
void SIRegister_StdCtrls(compiler::TQuorCompileTimeClassesImporter& importer);
void RIRegister_stdctrls(vm::TQuorRuntimeClassImporter& importer);
std::vector<TUnitDeclaration> StdCtrlsDeclarations();

// ---- The runtime console's units: Std to Forms and ExtCtrls, in the console's order -----------
void SIRegister_ConsoleUnits(compiler::TQuorCompileTimeClassesImporter& importer);
void RIRegister_ConsoleUnits(vm::TQuorRuntimeClassImporter& importer);

} // namespace kelvory::hostlib
