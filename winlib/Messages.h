// Messages.h — the window message record, the message numbers and the packing of their parameters.
// Every input event of a control's widget is turned into one of these records and runs through the
// control's window-procedure chain (see WinWidget.h and Controls.h), so code that hooks a window
// (the form designer) sees the same messages whatever Qt widget sits underneath. The numbers are
// the classic platform values, because scripts pass them to Perform and the designer's own private
// messages (0x063A-0x0642) live beside them.
#pragma once

#include <cstdint>

class QEvent;

namespace kelvory::winlib {

// One window message. WParam and LParam are 64-bit so that an id or a pointer fits; Native is the
// Qt event the message was translated from, or null for a sent or posted message.
struct TMessage {
    uint32_t Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
    QEvent* Native = nullptr;
    // Set by the library: where the message came from (0 sent or posted, 1 the control's own
    // widget, 2 an inner widget of it) and whether it reached the control's default handling.
    uint8_t Source = 0;
    bool Defaulted = false;
};

// Message numbers.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_ENABLE = 0x000A;
inline constexpr uint32_t WM_SETTEXT = 0x000C;
inline constexpr uint32_t WM_GETTEXT = 0x000D;
inline constexpr uint32_t WM_GETTEXTLENGTH = 0x000E;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr uint32_t WM_NCHITTEST = 0x0084;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
inline constexpr uint32_t WM_USER = 0x0400;

// The form designer's private messages.
inline constexpr uint32_t DSN_PALETTENOTICE = 0x063A; // posted to the palette; never acted on
inline constexpr uint32_t DSN_PRERESIZE = 0x063D; // sent by a selection handle: WParam = control
inline constexpr uint32_t DSN_RESIZE = 0x063E; // sent: WParam = left|top<<16, LParam = width|height<<16
inline constexpr uint32_t DSN_SELECT = 0x063F; // sent by the handle set after an add
inline constexpr uint32_t DSN_CLIENTDEATH = 0x0640; // posted to the stage: WParam = hook id
inline constexpr uint32_t DSN_SELECTBYINSPECT = 0x0641; // sent: WParam = component
inline constexpr uint32_t DSN_PROPERTYCHANGED = 0x0642; // posted to the stage

// WM_NCHITTEST answers.
inline constexpr intptr_t HTTRANSPARENT = -1;
inline constexpr intptr_t HTNOWHERE = 0;
inline constexpr intptr_t HTCLIENT = 1;

// Key messages carry the virtual key in WParam (the character in WM_CHAR) and, in LParam, the
// repeat count in bits 0-15 and the shift state byte in bits 16-23.
constexpr intptr_t MakeKeyLParam(uint8_t shift) { return 1 | (static_cast<intptr_t>(shift) << 16); }
constexpr uint8_t KeyLParamShift(intptr_t lParam) {
    return static_cast<uint8_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFu);
}

// Key flags in the WParam of a mouse message.
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;

// WM_SIZE kinds.
inline constexpr uint32_t SIZE_RESTORED = 0;
inline constexpr uint32_t SIZE_MINIMIZED = 1;
inline constexpr uint32_t SIZE_MAXIMIZED = 2;

// Shift state, as the byte of masks that scripts see (ssShift = 1 .. ssDouble = 64).
using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;
inline constexpr TShiftState ssDouble = 64;

// Mouse buttons in script order.
enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Packing of two 16-bit words into a parameter:
//
//   bits 31..16  high word (Y, top, height)
//   bits 15..0   low word  (X, left, width)
//
// The words are taken modulo 2^16 when packed and read back as signed 16-bit values, the way a
// mouse message's coordinates are (a point left of or above the window is negative).
constexpr intptr_t MakeLParam(int low, int high) {
    return static_cast<intptr_t>((static_cast<uint32_t>(low) & 0xFFFFu) |
                                 ((static_cast<uint32_t>(high) & 0xFFFFu) << 16));
}
constexpr int16_t LoWordSigned(intptr_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}
constexpr int16_t HiWordSigned(intptr_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFFu));
}

// The shift state that a mouse message's key flags stand for (Alt is not among the flags).
constexpr TShiftState KeysToShiftState(intptr_t keys) {
    TShiftState s = 0;
    if (keys & MK_SHIFT) s |= ssShift;
    if (keys & MK_CONTROL) s |= ssCtrl;
    if (keys & MK_LBUTTON) s |= ssLeft;
    if (keys & MK_RBUTTON) s |= ssRight;
    if (keys & MK_MBUTTON) s |= ssMiddle;
    return s;
}
constexpr intptr_t ShiftStateToKeys(TShiftState s) {
    intptr_t keys = 0;
    if (s & ssShift) keys |= MK_SHIFT;
    if (s & ssCtrl) keys |= MK_CONTROL;
    if (s & ssLeft) keys |= MK_LBUTTON;
    if (s & ssRight) keys |= MK_RBUTTON;
    if (s & ssMiddle) keys |= MK_MBUTTON;
    return keys;
}

constexpr bool IsMouseMessage(uint32_t msg) { return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK; }
constexpr bool IsKeyMessage(uint32_t msg) { return msg >= WM_KEYDOWN && msg <= WM_SYSKEYUP; }

} // namespace kelvory::winlib
