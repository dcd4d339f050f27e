// Forward.h — forward declarations of the virtual machine's types, for headers that only name them.
#pragma once

#include "vm/CellList.h"

namespace kelvory::vm {

struct TQoVariant;
struct TQoTypeRec;
struct TQoProcRec;
struct TQoElementList;
struct TRegisteredFunction;
struct TSpecialProc;
struct TExceptionFrame;
struct TRunError;
class TQoVariantMemoryManager;
class TQuorExec;
class TQuorCustomDebugExec;
class TQuorDebugExec;

} // namespace kelvory::vm
