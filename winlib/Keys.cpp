// Keys.cpp — Qt key codes to virtual-key numbers, and the shortcut texts of menus.
#include "winlib/Keys.h"

#include <Qt>

namespace kelvory::winlib {

namespace {

// One mapping from a Qt key code to a virtual key; lookups take the first row that matches.
struct KeyRow {
    int qt;
    uint16_t vk;
};

// Keys whose virtual key is not simply their Qt code. Shifted punctuation of a US keyboard maps to
// the key that carries it, so Shift+1 reports '1' with ssShift as the platform does.
constexpr KeyRow KeyTable[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},     {Qt::Key_Pause, VK_PAUSE},     {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},  {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},  {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},      {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},      {Qt::Key_Print, VK_SNAPSHOT},  {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},  {Qt::Key_Help, VK_HELP},       {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Menu, VK_APPS},      {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Colon, 0xBA},         {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},         {Qt::Key_Comma, 0xBC},         {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},        {Qt::Key_Underscore, 0xBD},    {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},      {Qt::Key_Slash, 0xBF},         {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_AsciiTilde, 0xC0},    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},    {Qt::Key_Backslash, 0xDC},     {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD},    {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},     {Qt::Key_Exclam, '1'},         {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},    {Qt::Key_Dollar, '4'},         {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},   {Qt::Key_Ampersand, '7'},      {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},     {Qt::Key_ParenRight, '0'},
};

// Keys of the numeric keypad that have their own virtual keys.
constexpr KeyRow KeypadTable[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},      {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE},
};

// Names of keys in shortcut texts; the F keys and letters and digits are built, not listed.
struct KeyName {
    uint16_t vk;
    const char* name;
};
// Read in both directions: ShortCutToText names keys with it, and TextToShortCut finds keys by
// regenerating these names.
constexpr KeyName KeyNames[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},   {VK_END, "End"},      {VK_HOME, "Home"},  {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},    {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};

struct ModifierName {
    TShortCut bit;
    std::string_view name;
};
// The array order is the order modifiers appear in a shortcut text, so Shift and Ctrl always give
// "Shift+Ctrl+".
constexpr ModifierName ModifierNames[] = {{scShift, "Shift+"}, {scCtrl, "Ctrl+"}, {scAlt, "Alt+"}};

// Only ASCII letters change, so the comparison does not depend on the locale.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (AsciiUpper(text[i]) != AsciiUpper(prefix[i])) return false;
    return true;
}

// Equal sizes turn the prefix test into a whole-string comparison.
bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

} // namespace

// Keypad keys are tried first, so keypad 7 gives VK_NUMPAD0 + 7 = 0x67 instead of '7'; keypad keys
// absent from both keypad cases (such as Enter) fall through to the ordinary mapping.
uint16_t QtKeyToVirtualKey(int qtKey, bool keypad) {
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<uint16_t>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
        for (const KeyRow& row : KeypadTable)
            if (row.qt == qtKey) return row.vk;
    }
    // Qt's codes for A..Z, 0..9 and F1..F24 are each contiguous, so an offset suffices: Key_C
    // gives 'C' (67), Key_F9 gives VK_F1 + 8 = 0x78, which is VK_F9.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<uint16_t>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<uint16_t>('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
    // Key_Asterisk and others sit in both tables; only the keypad check above sends them to the
    // keypad keys.
    for (const KeyRow& row : KeyTable)
        if (row.qt == qtKey) return row.vk;
    // 0 means no virtual key, and callers get it for any Qt key not listed.
    return 0;
}

// Only Shift, Alt and Ctrl and the three mouse buttons are mapped; other modifiers and buttons add
// nothing.
TShiftState QtStateToShiftState(unsigned modifiers, unsigned buttons) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

TShortCut ShortCut(uint16_t key, TShiftState shift) {
    // The key must fit the low byte, because the high bits carry the modifier flags. Example:
    // ShortCut(VK_F2, ssCtrl) gives 0x71 | 0x4000 = 0x4071.
    if (key > 0xFF) return 0;
    TShortCut result = key;
    if (shift & ssShift) result |= scShift;
    if (shift & ssCtrl) result |= scCtrl;
    if (shift & ssAlt) result |= scAlt;
    return result;
}

namespace {

// An empty result means the key has no name, and both callers treat it as unknown.
std::string KeyText(uint16_t vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
    // Example: VK_F9 = 0x78 gives 0x78 - 0x70 + 1 = 9, so "F9".
    if (vk >= VK_F1 && vk <= VK_F24) return "F" + std::to_string(vk - VK_F1 + 1);
    for (const KeyName& k : KeyNames)
        if (k.vk == vk) return k.name;
    return {};
}

} // namespace

std::string ShortCutToText(TShortCut shortCut) {
    // Only the low byte names the key: 0x4071 gives "F2" and then "Ctrl+F2". A key without a name
    // empties the whole text, modifiers included, and so does 0.
    const std::string key = KeyText(shortCut & 0xFF);
    if (key.empty()) return {};
    std::string text;
    for (const ModifierName& m : ModifierNames)
        if (shortCut & m.bit) text += m.name;
    return text + key;
}

TShortCut TextToShortCut(std::string_view text) {
    TShortCut modifiers = 0;
    // Passes repeat until one finds no modifier prefix, so any order works. "ctrl+shift+a": the
    // first pass strips "ctrl+", the second "shift+", the third finds none and leaves "a".
    for (bool found = true; found;) {
        found = false;
        for (const ModifierName& m : ModifierNames) {
            if (StartsWithNoCase(text, m.name)) {
                modifiers |= m.bit;
                text.remove_prefix(m.name.size());
                found = true;
            }
        }
    }
    // Modifiers with no key, such as "Ctrl+", give 0.
    if (text.empty()) return 0;
    // Every key number is named through KeyText and compared case-blind, so each text
    // ShortCutToText makes is read back: "a" matches 'A' and gives 0x41 | modifiers. vk is 16-bit,
    // so the loop ends after 0xFF.
    for (uint16_t vk = 1; vk <= 0xFF; ++vk) {
        const std::string name = KeyText(vk);
        if (!name.empty() && EqualsNoCase(name, text)) return static_cast<TShortCut>(vk | modifiers);
    }
    return 0;
}

} // namespace kelvory::winlib
