// PaletteTable.h — the content of the environment's palette: the 49 buttons, where they sit and
// what they say, and the prototype each one clones, with the preset properties every new control
// of that kind copies.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvory::winlib {
class TComponent;
class TControl;
} // namespace kelvory::winlib

namespace kelvory::ide {

struct TPaletteEntry {
    int32_t Left, Top;
    int32_t ButtonWidth; // 33, one button 32
    std::string_view Hint;
    std::string_view ClassName;
    int32_t ProtoLeft, ProtoTop, ProtoWidth, ProtoHeight;
    // Published property paths ("Font.Name") and their values as the inspector would take them;
    // "Lines" and "Items" take their lines separated by "\n", sets read "[a,b]".
    std::vector<std::pair<std::string_view, std::string_view>> Presets;
    // The presets that are no published property's text (column widths, stored bytes, pictures).
    void (*OtherPresets)(winlib::TControl& prototype) = nullptr;
};

inline constexpr int PaletteCount = 49;
// The button of the 3-D world view, hidden until the New Control extra.
inline constexpr int HiddenButton = 40;

// Entry [n - 1] is button n.
const std::array<TPaletteEntry, PaletteCount>& PaletteTable();

// Gives [prototype] the presets of [entry].
void ApplyPresets(winlib::TControl& prototype, const TPaletteEntry& entry);

// The 3-D view prototype's stored data: its length, as the view kept it.
inline constexpr size_t ThreeDStoredBytes = 96;

// Sets the published property at [path] of [object] from [value]; raises when the path or the
// value is not one of the object's.
void SetPropertyText(winlib::TComponent& object, std::string_view path, std::string_view value);

} // namespace kelvory::ide
