// PaletteLooksTest.cpp — the palette as a user sees it in each of the three looks: a picture of
// its own on every button, greyed while the buttons are disabled (before design mode) and in
// colour once they are enabled. With KELVORY_SHOTS set to a folder, the palette of each look is
// saved there as "palette-<look>-disabled.png" and "palette-<look>-enabled.png" for a person to
// look at.
#include "EnvironmentFixture.h"

#include "ide/PaletteTable.h"

#include "winlib/Looks.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace kelvory::ide::test {
namespace {

using namespace winlib;

// Pixels of [rect] whose channels differ by more than 40: colour, not a shade of grey.
int ColouredPixels(const QImage& image, const QRect& rect) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
            count += high - low > 40 ? 1 : 0;
        }
    return count;
}

void SaveShot(const QImage& image, const char* look, const char* state) {
    if (const char* folder = std::getenv("KELVORY_SHOTS"))
        image.scaled(image.size() * 2).save(QString::fromUtf8(folder) + "/palette-" + look + "-" + state + ".png");
}

TEST_F(EnvironmentFixture, PaletteGlyphsAreGreyedUntilTheButtonsAreEnabledInEveryLook) {
    const TLook saved = CurrentLook();
    const struct {
        TLook look;
        const char* name;
    } looks[] = {{TLook::Plain, "plain"}, {TLook::Themed, "themed"}, {TLook::Old, "old"}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        SetLook(look.look);
        // A bar of its own, made in this look; it is never shown, so it runs no new project.
        TForm1 bar(nullptr);
        QWidget& panel = *bar.palettePanel->Widget();
        panel.resize(bar.palettePanel->GetWidth(), bar.palettePanel->GetHeight());
        const QImage disabled = panel.grab().toImage();
        for (designer::TDsnButton* button : bar.DsnButtons) button->SetEnabled(true);
        const QImage enabled = panel.grab().toImage();
        SaveShot(disabled, look.name, "disabled");
        SaveShot(enabled, look.name, "enabled");
        for (size_t i = 0; i < bar.DsnButtons.size(); ++i) {
            if (i + 1 == HiddenButton) continue;
            const designer::TDsnButton& button = *bar.DsnButtons[i];
            SCOPED_TRACE(PaletteTable()[i].ClassName);
            const QRect face(button.GetLeft() + 2, button.GetTop() + 2, button.GetWidth() - 4, button.GetHeight() - 4);
            EXPECT_EQ(ColouredPixels(disabled, face), 0);
            EXPECT_NE(disabled.copy(face), enabled.copy(face));
        }
    }
    SetLook(saved);
}

} // namespace
} // namespace kelvory::ide::test
