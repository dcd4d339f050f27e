// ConsoleUnits.cpp — the units the runtime console imports, in its order: the extended controls
// are declared before Forms and registered after it, and only the console has them.
#include "hostlib/FormsUnit.h"
#include "hostlib/HostUnits.h"
#include "hostlib/StdUnit.h"

namespace kelvory::hostlib {

void SIRegister_ConsoleUnits(compiler::TQuorCompileTimeClassesImporter& importer) {
    SIRegister_Std(importer);
    SIRegister_Classes(importer, true);
    SIRegister_Graphics(importer);
    SIRegister_Controls(importer);
    SIRegister_StdCtrls(importer);
    SIRegister_ExtCtrls(importer);
    SIRegister_Forms(importer);
}

void RIRegister_ConsoleUnits(vm::TQuorRuntimeClassImporter& importer) {
    RIRegister_Std(importer);
    RIRegister_Classes(importer, true);
    RIRegister_Graphics(importer);
    RIRegister_Controls(importer);
    RIRegister_stdctrls(importer);
    RIRegister_Forms(importer);
    RIRegister_ExtCtrls(importer);
}

} // namespace kelvory::hostlib
