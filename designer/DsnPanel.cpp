// DsnPanel.cpp — the palette, its buttons and the pointer button.
#include "designer/DsnPanel.h"

#include "winlib/ClassDefinition.h"

namespace designer {

using namespace winlib;

WINLIB_DEFINE_CLASS(TCustomCmpPlt, TPanel, nullptr)
WINLIB_DEFINE_CLASS(TArrowButton, TSpeedButton, nullptr)

} // namespace designer
