// Make_p.h — building the environment's windows in code: controls placed with PlaceControl, images
// and fonts.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Graphics.h"
#include "winlib/Picture.h"
#include "winlib/controls/GraphicControls.h"

#include <QImage>

#include <functional>
#include <string>
#include <utility>

namespace kelvory::ide {

using winlib::PlaceControl;

// An image control showing [picture].
inline winlib::TImage* MakeImage(winlib::TComponent* owner, winlib::TWinControl* parent, const char* name, int32_t left,
                                 int32_t top, const QImage& picture) {
    auto* image = PlaceControl<winlib::TImage>(owner, parent, name, left, top, picture.width(), picture.height());
    image->GetPicture()->GetBitmap()->SetImage(picture);
    return image;
}

// An image control showing the picture of [size] that [draw] makes when the picture is first
// shown or read: for the pictures of windows that may never show.
inline winlib::TImage* MakeImage(winlib::TComponent* owner, winlib::TWinControl* parent, const char* name, int32_t left,
                                 int32_t top, QSize size, std::function<QImage()> draw) {
    auto* image = PlaceControl<winlib::TImage>(owner, parent, name, left, top, size.width(), size.height());
    image->GetPicture()->GetBitmap()->SetImageOnDemand(size.width(), size.height(), std::move(draw));
    return image;
}

// A font of [name] at [height] (negative: pixels of the characters).
inline void UseFont(winlib::TControl& control, const char* name, int32_t height) {
    control.GetFont()->SetName(name);
    control.GetFont()->SetHeight(height);
}

} // namespace kelvory::ide
