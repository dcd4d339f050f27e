// PaletteTestSupport.h — what the palette tests share: the application, form-file bytes of a
// component, and reading them back.
#pragma once

#include "../winlib/StreamBytes.h"
#include "../winlib/WidgetTestSupport.h"

#include "winlib/Component.h"
#include "winlib/Controls.h"
#include "winlib/Reader.h"
#include "winlib/Streams.h"
#include "winlib/Writer.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace palette_test {

using namespace winlib;
using stream_bytes::Le32;
using stream_bytes::Str;

// The form-file bytes of [component] written relative to [root].
inline std::string WriteBytes(TComponent* root, TComponent* component) {
    TMemoryStream stream;
    WriteComponentsTo(stream, root, {component});
    return std::string(stream.GetBytes());
}

// Reads the one component of [bytes] into [root] (the global registry resolves class names).
inline TComponent* ReadBack(const std::string& bytes, TComponent* root) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    TReaderOptions options;
    options.Root = root;
    const std::vector<TComponent*> read = ReadComponentsFrom(stream, options);
    return read.size() == 1 ? read[0] : nullptr;
}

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

}  // namespace palette_test
