// HandlerErrorScripts.h — scripts whose control handler fails, run in both hosts (the runtime
// console and the script window) by their tests.
#pragma once

#include "vm/Exec.h"

#include <cstdint>
#include <string>

namespace kelvory::player::test {

// A check box's OnClick handler fails ("a := a div 0", whose division ends at 32). A change of
// Checked fires it inside the main block: in a try block the handler's error is caught with its
// text, outside one it stops the run at that statement (the finally block frees the box).
inline constexpr const char* HandlerFailsInAStatementScript = R"(application P;
var
  a: Integer;
  c: TCheckBox;

procedure Bad(Sender: TObject);
start
  a := a div 0;
stop;

start
  c := TCheckBox.Create(nil);
  c.OnClick := @Bad;
  try
    c.Checked := true;
    print('not here');
  except
    print(ExceptionParam);
  stop;
  try
    c.Checked := false;
    print('not here');
  finally
    c.Free;
  stop;
stop.)";

// "[<number of the script procedure [name] in [exec]>:32] divide by Zero": the text of a handler
// error from a procedure that begins with "a := a div 0".
inline std::string DivideByZeroIn(const vm::TQuorExec& exec, const std::string& name) {
    uint32_t number = 0;
    for (uint32_t i = 0; i < exec.ProcCount(); ++i)
        if (const vm::TQoProcRec* proc = exec.GetProcNo(i); proc && proc->exportName == name) number = i;
    return "[" + std::to_string(number) + ":32] divide by Zero";
}

} // namespace kelvory::player::test
