// DsnClipboard.cpp — cut, copy and paste of designed controls.
#include "designer/DsnRegister.h"

namespace designer {

void TDsnRegister::Cut() {}
void TDsnRegister::Copy() {}
void TDsnRegister::Paste() {}

} // namespace designer
