// GapsTest.cpp — what the first sixteen palette classes gained: scroll-bar page size, glyph
// transparency and stock glyphs, label accelerators, edit auto-height, the owner-drawn combo
// face and the metafile placeholder.
#include "PaletteSupport.h"

#include "winlib/Picture.h"
#include "winlib/controls/Glyphs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace palette_test {
namespace {

// Each test gets a fresh 300 by 200 form; controls from Make are owned by the form, so resetting
// the form frees them, and none is deleted by hand.
class Gaps : public testing::Test {
protected:
    // The application object must exist before any form or widget is made.
    void SetUp() override {
        test::EnsureApplication();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 300, 200);
    }
    // Owner and parent are both the form: the owner frees the control, and the parent places it so
    // that Show gives it a widget.
    template<class T>
    T* Make() {
        auto* c = new T(form.get());
        c->SetParent(form.get());
        return c;
    }

    std::unique_ptr<TForm> form;
};

// A 4 x 4 glyph: red background (its bottom-left pixel), a blue column and one red pixel inside.
std::unique_ptr<TBitmap> TestGlyph() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    // Only column x = 1 turns blue, so the bottom-left pixel (0, 3) stays red, and red is the
    // colour taken as transparent.
    for (int y = 0; y < 4; ++y) image.setPixel(1, y, qRgb(0, 0, 255));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image);
    return bitmap;
}

// The Qt page step takes LargeChange while PageSize is 0, takes PageSize when it is above 0, and
// falls back to LargeChange again when PageSize is cleared.
TEST_F(Gaps, ScrollBarPageSizeIsQtsPageStep) {
    auto* bar = Make<TScrollBar>();
    bar->SetLargeChange(7);
    form->Show();
    // The scroll bar has a Qt widget only once the form is shown, so the cast comes after Show.
    auto* qt = qobject_cast<QScrollBar*>(bar->Widget());
    EXPECT_EQ(qt->pageStep(), 7); // PageSize 0 leaves LargeChange in charge
    bar->SetPageSize(25);
    EXPECT_EQ(qt->pageStep(), 25);
    // A negative page size is read back as 0, which hands the page step back to LargeChange.
    bar->SetPageSize(-3);
    EXPECT_EQ(bar->GetPageSize(), 0);
    EXPECT_EQ(qt->pageStep(), 7);
}

TEST_F(Gaps, GlyphsTakeTheirBottomLeftColourAsTransparent) {
    // Every pixel matching the bottom-left colour loses its alpha: (0, 3) and (3, 0) are red and
    // go clear, while (1, 2) in the blue column stays opaque.
    const QImage glyph = TransparentGlyph(TestGlyph()->ToImage());
    EXPECT_EQ(qAlpha(glyph.pixel(0, 3)), 0);
    EXPECT_EQ(qAlpha(glyph.pixel(3, 0)), 0);
    EXPECT_EQ(glyph.pixel(1, 2), qRgba(0, 0, 255, 255));

    // A speed button draws its glyph over its face: the face shows through the red pixels.
    auto* speed = Make<TSpeedButton>();
    speed->SetBounds(0, 0, 24, 24);
    speed->GetGlyph()->Assign(TestGlyph().get());
    QImage face(24, 24, QImage::Format_RGB32);
    face.fill(Qt::black);
    {
        QPainter painter(&face);
        speed->PaintControl(painter);
    }
    // Pixels read from an RGB32 image carry a full alpha byte, so the expected face colour is
    // given one too.
    const QRgb buttonFace = ColorToQRgb(clBtnFace) | 0xFF000000u;
    // A 4 by 4 glyph centred on a 24 by 24 button starts at 10, 10: (10, 13) is its bottom-left,
    // (13, 10) its top-right, and (11, 12) lies in its blue column.
    EXPECT_EQ(face.pixel(10, 13), buttonFace); // the glyph's bottom-left corner, centred at 10,10
    EXPECT_EQ(face.pixel(13, 10), buttonFace);
    EXPECT_EQ(face.pixel(11, 12), qRgb(0, 0, 255));
    // The glyph drawn on in place (no new picture assigned) is painted as it now is.
    speed->GetGlyph()->GetCanvas()->SetPixel(3, 1, clLime);
    {
        QPainter painter(&face);
        speed->PaintControl(painter);
    }
    // Glyph pixel (3, 1) lands at 13, 11 on the button, so the lime painted onto the canvas shows
    // at the next paint.
    EXPECT_EQ(face.pixel(13, 11), qRgb(0, 255, 0));
    EXPECT_EQ(face.pixel(13, 10), buttonFace);

    // A bit button's icon is the transparent glyph.
    auto* bit = Make<TBitBtn>();
    bit->GetGlyph()->Assign(TestGlyph().get());
    form->Show();
    // The icon is read back at the glyph's own 4 by 4 size, so each pixel maps to one glyph pixel.
    const QImage icon = qobject_cast<QPushButton*>(bit->Widget())->icon().pixmap(4, 4).toImage();
    EXPECT_EQ(qAlpha(icon.pixel(0, 3)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(1, 3)), 255);
}

TEST_F(Gaps, BitButtonKindsHaveStockGlyphsThatAUserGlyphReplaces) {
    auto* button = Make<TBitBtn>();
    form->Show();
    auto* qt = qobject_cast<QPushButton*>(button->Widget());
    EXPECT_TRUE(qt->icon().isNull()); // bkCustom has none
    // The sheet has eleven glyph slots in a row; each kind draws at kind times the glyph size, and
    // slot 0 (bkCustom) stays white.
    QImage sheet(StockGlyphSize * 11, StockGlyphSize, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int kind = 1; kind <= static_cast<int>(TBitBtnKind::bkAll); ++kind) {
        SCOPED_TRACE(kind);
        const QImage glyph = StockGlyph(static_cast<TBitBtnKind>(kind));
        ASSERT_EQ(glyph.size(), QSize(StockGlyphSize, StockGlyphSize));
        // Counting pixels with any alpha checks that each stock glyph draws a real picture, not
        // just a few stray dots.
        int drawn = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x) drawn += qAlpha(glyph.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 10);
        EXPECT_EQ(qAlpha(glyph.pixel(0, StockGlyphSize - 1)), 0); // the corner stays clear
        painter.drawImage(kind * StockGlyphSize, 0, glyph);
        button->SetKind(static_cast<TBitBtnKind>(kind));
        EXPECT_FALSE(qt->icon().isNull());
    }
    painter.end();
    // The sheet is saved to the working folder, and the test fails if it cannot be written.
    EXPECT_TRUE(sheet.save(QDir::currentPath() + QStringLiteral("/stock_glyphs.png")));
    button->SetKind(TBitBtnKind::bkOK);
    // A user glyph replaces the stock OK glyph, and the icon size follows the user glyph, 4 by 4.
    button->GetGlyph()->Assign(TestGlyph().get());
    EXPECT_EQ(qt->icon().pixmap(4, 4).toImage().pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_EQ(qt->iconSize(), QSize(4, 4));
}

TEST_F(Gaps, LabelAcceleratorsFocusTheirControl) {
    struct TCase {
        const char* caption;
        char accelerator;
    };
    // A single "&" marks the next character, given upper-cased; "&&" is a literal ampersand; a
    // trailing "&" marks nothing.
    const TCase cases[] = {
        {"&Name", 'N'}, {"na&me", 'M'}, {"Save && &quit", 'Q'}, {"&&Only", 0}, {"End&", 0}, {"none", 0}, {"&1st", '1'},
    };
    for (const TCase& row : cases) EXPECT_EQ(AccelCharOf(row.caption), row.accelerator) << row.caption;

    auto* first = Make<TEdit>();
    auto* panel = Make<TPanel>();
    panel->SetBounds(0, 40, 200, 100);
    // The second edit and its label sit inside a panel, so the accelerator search has to reach
    // controls below the form's top level.
    auto* second = new TEdit(form.get());
    second->SetParent(panel);
    auto* label = new TLabel(form.get());
    label->SetParent(panel); // labels inside panels count too
    label->SetCaption("Save && &quit");
    label->SetFocusControl(second);
    form->Show();
    first->SetFocus();
    ASSERT_TRUE(test::ProcessUntil([&] { return first->Focused(); }));
    // Alt+Q goes to the focused first edit, and the label's accelerator moves the focus to its
    // FocusControl.
    test::SendKey(*first->Widget(), Qt::Key_Q, Qt::AltModifier);
    EXPECT_TRUE(test::ProcessUntil([&] { return second->Focused(); }));
    // Without ShowAccelChar, the "&" is a plain character and Alt+Q does nothing.
    first->SetFocus();
    ASSERT_TRUE(test::ProcessUntil([&] { return first->Focused(); }));
    label->SetShowAccelChar(false);
    test::SendKey(*first->Widget(), Qt::Key_Q, Qt::AltModifier);
    EXPECT_TRUE(first->Focused());
}

TEST_F(Gaps, DoubledAmpersandShowsOneAmpersand) {
    // "A&&B" shown with accelerators draws what "A&B" draws without them.
    auto render = [&](const char* caption, bool accelerators) {
        TLabel label(nullptr);
        label.SetShowAccelChar(accelerators);
        label.SetAutoSize(false);
        label.SetBounds(0, 0, 60, 20);
        label.SetCaption(caption);
        QImage image(60, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        label.PaintControl(painter);
        return image;
    };
    EXPECT_EQ(render("A&&B", true), render("A&B", false));
    // Without accelerators both ampersands are drawn, so the image differs from the accelerator
    // rendering.
    EXPECT_NE(render("A&&B", true), render("A&&B", false));
}

TEST_F(Gaps, EditHeightFollowsItsFont) {
    auto* edit = Make<TEdit>();
    // The edit's height follows the font as long as AutoSize is on.
    edit->GetFont()->SetHeight(-11);
    const int32_t small = edit->GetHeight();
    edit->GetFont()->SetHeight(-24);
    const int32_t large = edit->GetHeight();
    EXPECT_GT(large, small);
    EXPECT_GE(large, 24 + 4); // the text and a frame around it
    // With AutoSize off, a set height of 50 survives a font change; turning AutoSize back on
    // recomputes the height from the current font.
    edit->SetAutoSize(false);
    edit->SetHeight(50);
    edit->GetFont()->SetHeight(-11);
    EXPECT_EQ(edit->GetHeight(), 50);
    edit->SetAutoSize(true);
    EXPECT_EQ(edit->GetHeight(), small);
    // A memo keeps its height.
    auto* memo = Make<TMemo>();
    memo->SetHeight(90);
    memo->GetFont()->SetHeight(-30);
    EXPECT_EQ(memo->GetHeight(), 90);
}

TEST_F(Gaps, OwnerDrawComboDrawsItsClosedFaceThroughOnDrawItem) {
    auto* combo = Make<TComboBox>();
    combo->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
    combo->GetItems()->Add("zero");
    combo->GetItems()->Add("one");
    combo->SetItemIndex(1);
    std::vector<int32_t> drawn;
    // The handler paints with the combo's own canvas; rect is the area of the item being drawn.
    combo->OnDrawItem = TDrawItemEvent([&](TWinControl*, int32_t index, TRect rect, uint8_t) {
        drawn.push_back(index);
        combo->GetCanvas()->GetBrush()->SetColor(clLime);
        combo->GetCanvas()->FillRect(rect);
    });
    form->Show();
    // Grabbing the widget paints it, which is what calls OnDrawItem.
    const QImage image = combo->Widget()->grab().toImage();
    EXPECT_FALSE(combo->GetDroppedDown());
    ASSERT_FALSE(drawn.empty());
    // The closed face draws the picked item, index 1, first.
    EXPECT_EQ(drawn.front(), 1);
    // The handler's fill shows on the closed face.
    EXPECT_EQ(image.pixel(6, combo->GetHeight() / 2), qRgb(0, 255, 0));
}

TEST_F(Gaps, MetafilePicturesShowAPlaceholder) {
    auto* image = Make<TImage>();
    image->SetBounds(10, 10, 200, 60);
    TMetafile metafile;
    image->GetPicture()->SetGraphic(&metafile);
    // A blue form makes the white placeholder box tell apart from the form behind it.
    form->SetColor(clBlue);
    form->Show();
    const QImage shot = form->Widget()->grab().toImage();
    // The grab includes the form's frame, so image points are offset by the client origin.
    const QPoint origin = form->ClientOrigin();
    EXPECT_EQ(shot.pixel(origin.x() + 12, origin.y() + 12), qRgb(255, 255, 255)); // the box, not the form
    int dark = 0;
    // The loop counts dark pixels over the image's 200 by 60 area; more than 20 are taken as the
    // placeholder's text.
    for (int y = 10; y < 70; ++y)
        for (int x = 10; x < 210; ++x) dark += qGray(shot.pixel(origin.x() + x, origin.y() + y)) < 100;
    EXPECT_GT(dark, 20); // its words
    EXPECT_TRUE(image->GetPicture()->GetGraphic()->InheritsFrom(TMetafile::StaticClass()));
}

} // namespace
} // namespace palette_test
