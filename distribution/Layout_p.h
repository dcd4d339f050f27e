// Layout_p.h — placing controls on the setup programs' windows, and the pictures they show (our
// own drawings, made of shapes).
#pragma once

#include "winlib/Controls.h"
#include "winlib/ExtCtrls.h"
#include "winlib/Graphics.h"
#include "winlib/StdCtrls.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace kelvory::distribution::layout {

using winlib::PlaceControl;

// A word-wrapped, transparent label of fixed size.
inline winlib::TLabel* Text(winlib::TComponent* owner, winlib::TWinControl* parent, const char* name, int32_t left,
                            int32_t top, int32_t width, int32_t height, const std::string& caption, bool bold = false) {
    auto* label = PlaceControl<winlib::TLabel>(owner, parent, name, left, top, width, height);
    label->SetAutoSize(false);
    label->SetWordWrap(true);
    label->SetTransparent(true);
    label->SetCaption(caption);
    if (bold) label->GetFont()->SetStyle(winlib::FontStyleBit(winlib::fsBold));
    return label;
}

// The setup programs' picture: a navy band with a light disc and a smaller white one.
inline void Picture(winlib::TComponent* owner, winlib::TWinControl* parent, int32_t left, int32_t top, int32_t width,
                    int32_t height) {
    using winlib::TShape;
    auto* band = PlaceControl<TShape>(owner, parent, nullptr, left, top, width, height);
    band->GetBrush()->SetColor(winlib::clNavy);
    band->GetPen()->SetColor(winlib::clNavy);
    const int32_t size = std::min(width, height) * 2 / 3;
    auto* disc = PlaceControl<TShape>(owner, parent, nullptr, left + (width - size) / 2, top + height / 3 - size / 2,
                                      size, size);
    disc->SetShape(winlib::TShapeType::stCircle);
    disc->GetBrush()->SetColor(0xC08040);
    disc->GetPen()->SetColor(winlib::clWhite);
    auto* dot = PlaceControl<TShape>(owner, parent, nullptr, left + width / 2, top + height / 3, size / 3, size / 3);
    dot->SetShape(winlib::TShapeType::stCircle);
    dot->GetBrush()->SetColor(winlib::clWhite);
}

} // namespace kelvory::distribution::layout
