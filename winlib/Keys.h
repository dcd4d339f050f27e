// Keys.h — virtual-key numbers, the translation of Qt's keys and modifiers into them, and shortcuts.
// A key event reaches script handlers as a virtual-key number (VK_DELETE = 46, 'A' = 65, VK_F9 =
// 120) and a shift-state byte; menus keep their shortcuts as one 16-bit value: the virtual key in
// the low byte plus scShift, scCtrl and scAlt.
#pragma once

#include "winlib/Messages.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvory::winlib {

inline constexpr uint16_t VK_BACK = 0x08;
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_CLEAR = 0x0C;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_SHIFT = 0x10;
inline constexpr uint16_t VK_CONTROL = 0x11;
inline constexpr uint16_t VK_MENU = 0x12;
inline constexpr uint16_t VK_PAUSE = 0x13;
inline constexpr uint16_t VK_CAPITAL = 0x14;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_PRIOR = 0x21;
inline constexpr uint16_t VK_NEXT = 0x22;
inline constexpr uint16_t VK_END = 0x23;
inline constexpr uint16_t VK_HOME = 0x24;
inline constexpr uint16_t VK_LEFT = 0x25;
inline constexpr uint16_t VK_UP = 0x26;
inline constexpr uint16_t VK_RIGHT = 0x27;
inline constexpr uint16_t VK_DOWN = 0x28;
inline constexpr uint16_t VK_SNAPSHOT = 0x2C;
inline constexpr uint16_t VK_INSERT = 0x2D;
inline constexpr uint16_t VK_DELETE = 0x2E;
inline constexpr uint16_t VK_HELP = 0x2F;
inline constexpr uint16_t VK_LWIN = 0x5B;
inline constexpr uint16_t VK_APPS = 0x5D;
inline constexpr uint16_t VK_NUMPAD0 = 0x60;
inline constexpr uint16_t VK_MULTIPLY = 0x6A;
inline constexpr uint16_t VK_ADD = 0x6B;
inline constexpr uint16_t VK_SUBTRACT = 0x6D;
inline constexpr uint16_t VK_DECIMAL = 0x6E;
inline constexpr uint16_t VK_DIVIDE = 0x6F;
inline constexpr uint16_t VK_F1 = 0x70;
inline constexpr uint16_t VK_F2 = 0x71;
inline constexpr uint16_t VK_F9 = 0x78;
inline constexpr uint16_t VK_F10 = 0x79;
inline constexpr uint16_t VK_F12 = 0x7B;
inline constexpr uint16_t VK_F24 = 0x87;
inline constexpr uint16_t VK_NUMLOCK = 0x90;
inline constexpr uint16_t VK_SCROLL = 0x91;

// The virtual key of a Qt key code (Qt::Key), 0 when it has none. [keypad] says the key came from
// the numeric keypad (digits and operators there have keys of their own).
uint16_t QtKeyToVirtualKey(int qtKey, bool keypad = false);

// The shift state of Qt keyboard modifiers and mouse buttons (Qt::KeyboardModifiers and
// Qt::MouseButtons as plain integers, so this header needs no Qt include).
TShiftState QtStateToShiftState(unsigned modifiers, unsigned buttons);

// Shortcuts: virtual key | scShift | scCtrl | scAlt.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(uint16_t key, TShiftState shift);
// "Ctrl+F2", "F9", "Shift+Ctrl+A"; the empty text for 0.
std::string ShortCutToText(TShortCut shortCut);
// The reverse of ShortCutToText; 0 for a text it does not know (modifier names ASCII case-blind).
TShortCut TextToShortCut(std::string_view text);

} // namespace kelvory::winlib
