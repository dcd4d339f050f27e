// PaletteTestSupport.h — what the tests of the custom-drawn, viewer and placeholder controls add
// to PaletteSupport.h: font rows, a windowed parent, and offscreen rendering.
#pragma once

#include "PaletteSupport.h"

#include "winlib/Controls.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace palette_test {

using namespace kelvory::winlib;
using stream_bytes::Le32;

// The five stored rows of a font under [path] ("Font."): charset and colour by identifier,
// the height as written by the integer rule, the name and the style set.
inline std::string FontRows(const std::string& path, const std::string& colorIdent, const std::string& height,
                            const std::string& name, const std::string& styles = std::string(1, '\0')) {
    return Str(path + "Charset") + "\x07" + Str("DEFAULT_CHARSET") + Str(path + "Color") + "\x07" + Str(colorIdent) +
           Str(path + "Height") + height + Str(path + "Name") + "\x06" + Str(name) + Str(path + "Style") + "\x0B" +
           styles;
}

// What [control] shows, rendered offscreen.
inline QImage Render(TWinControl& control) {
    QImage image(control.GetWidth(), control.GetHeight(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    control.PaintTo(image, 0, 0);
    return image;
}

// A windowed parent for graphic controls, [width] x [height], with its widget made.
inline std::unique_ptr<TCustomControl> MakeParent(int width, int height) {
    test::EnsureApplication();
    auto parent = std::make_unique<TCustomControl>(nullptr);
    parent->AcceptsControls(true);
    parent->SetBounds(0, 0, width, height);
    parent->HandleNeeded();
    return parent;
}

} // namespace palette_test
