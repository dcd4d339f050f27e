// HtmlViewerTest.cpp — the HTML viewer on local files: images, links, history, what it refuses.
#include "PaletteTestSupport.h"

#include "winlib/QtText.h"
#include "winlib/palette/HtmlViewer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>

namespace palette_test {
namespace {

// Each test gets a fresh parent control, a temporary folder of three linked pages plus a picture,
// and a viewer sized 300 by 200 inside the parent.
class HtmlViewerFixture : public testing::Test {
protected:
    void SetUp() override {
        parent = MakeParent(300, 200);
        // Every file below is written into this folder, so the test stops here if it could not be
        // created.
        ASSERT_TRUE(folder.isValid());
        // A red picture beside the first page, and pages linking onwards.
        QImage red(24, 24, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(folder.filePath("pic.png")));
        // The second page lives in a subfolder so that its "../page3.html" link checks that links
        // resolve against the folder of the page that holds them, not the first page's folder.
        QDir(folder.path()).mkdir("sub");
        Write("page1.html",
              "<html><body><p>First</p><img src=\"pic.png\"><a href=\"sub/page2.html\">next</a></body></html>");
        Write("sub/page2.html", "<p>Second</p><a href=\"../page3.html\">on</a>");
        Write("page3.html", "<p>Third</p>");
        // The viewer is built with the parent and also attached to it, then given the parent's
        // full 300 by 200 area so that rendering covers the 24 by 24 picture.
        viewer = new ThtmlLite(parent.get());
        viewer->SetParent(parent.get());
        viewer->SetBounds(0, 0, 300, 200);
    }
    // ASSERT_TRUE inside this void helper ends only the helper; the calling test carries on even
    // if the file could not be opened.
    void Write(const char* name, const std::string& bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // Cleaning the path lets an expected name such as "sub/page2.html" compare equal to whatever
    // CurrentFile reports, with no "." or ".." parts or doubled separators.
    std::string Path(const char* name) const {
        return FromQString(QDir::cleanPath(folder.filePath(QString::fromLatin1(name))));
    }
    // The cast relies on the viewer's widget being a QTextBrowser; the tests reach through it for
    // signals, the document and interaction flags.
    QTextBrowser& Browser() { return *static_cast<QTextBrowser*>(viewer->Widget()); }
    // Follows [link] the way a click on it does: through the browser's signal.
    void Click(const char* link) { emit Browser().anchorClicked(QUrl(QString::fromLatin1(link))); }

    std::unique_ptr<TCustomControl> parent;
    QTemporaryDir folder;
    ThtmlLite* viewer = nullptr;
};

// A page must load under its own path, show its text, and draw its image from a src given relative
// to the page.
TEST_F(HtmlViewerFixture, ShowsALocalFileWithItsRelativeImage) {
    ASSERT_TRUE(viewer->LoadFromFile(Path("page1.html")));
    EXPECT_EQ(viewer->CurrentFile(), Path("page1.html"));
    EXPECT_NE(viewer->DocumentText().find("First"), std::string::npos);
    const QImage shown = Render(*viewer);
    int redPixels = 0;
    // The alpha byte is masked off, so a pixel counts only when its colour is pure red, whatever
    // its alpha.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) redPixels += (shown.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
    // 24 * 24 = 576 red pixels means the whole picture was drawn, not just part of it.
    EXPECT_GE(redPixels, 24 * 24);
    // A load that fails leaves the viewer on the page it already showed.
    EXPECT_FALSE(viewer->LoadFromFile(Path("missing.html")));
    EXPECT_EQ(viewer->CurrentFile(), Path("page1.html"));
}

// History keeps at most maxCount earlier pages. After page1, page2, page3 there are two earlier
// pages, so a limit of 1 keeps only page2, and a limit of 50 still holds just two.
TEST_F(HtmlViewerFixture, LinksLoadTheirFilesAndBackGoesAsFarAsTheHistoryKeeps) {
    struct Case {
        int32_t maxCount;
        std::vector<std::string> backTo;
    };
    const Case cases[] = {
        {0, {}}, // no history at all
        {1, {"sub/page2.html"}},
        {2, {"sub/page2.html", "page1.html"}},
        {50, {"sub/page2.html", "page1.html"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxCount);
        viewer->SetHistoryMaxCount(c.maxCount);
        // Going back until GoBack fails empties the history the previous case left, then page1 is
        // loaded again as the starting point.
        ASSERT_TRUE(viewer->LoadFromFile(Path("page1.html")));
        while (viewer->GoBack()) {}
        ASSERT_TRUE(viewer->LoadFromFile(Path("page1.html")));
        Click("sub/page2.html");
        EXPECT_EQ(viewer->CurrentFile(), Path("sub/page2.html"));
        Click("../page3.html"); // relative to the second page's own folder
        EXPECT_EQ(viewer->CurrentFile(), Path("page3.html"));
        EXPECT_NE(viewer->DocumentText().find("Third"), std::string::npos);
        // With maxCount 2 the trace is: loading page1 gives 0 entries, the click to page2 gives 1,
        // the click to page3 gives 2, and the two entries come back newest first.
        EXPECT_EQ(viewer->HistoryCount(), static_cast<int32_t>(c.backTo.size()));
        for (const std::string& back : c.backTo) {
            ASSERT_TRUE(viewer->GoBack());
            EXPECT_EQ(viewer->CurrentFile(), Path(back.c_str()));
        }
        EXPECT_FALSE(viewer->GoBack());
    }
    // A form file's history size is bounded.
    viewer->SetHistoryMaxCount(INT32_MAX);
    EXPECT_EQ(viewer->GetHistoryMaxCount(), ThtmlLite::MaxHistory);
}

// Only links to local files are followed; every other link leaves the page and the empty history
// untouched, even though up to 5 entries are allowed.
TEST_F(HtmlViewerFixture, LinksOutsideLocalFilesDoNothing) {
    ASSERT_TRUE(viewer->LoadFromFile(Path("page1.html")));
    viewer->SetHistoryMaxCount(5);
    for (const char* link :
         {"http://example.com/page.html", "https://example.com/", "ftp://example.com/x", "mailto:someone@example.com",
          "javascript:alert(1)", "file://otherhost/page3.html", "nothere.html"}) {
        SCOPED_TRACE(link);
        Click(link);
        EXPECT_EQ(viewer->CurrentFile(), Path("page1.html"));
        EXPECT_EQ(viewer->HistoryCount(), 0);
        // Every scheme and remote-host link resolves to nothing. "nothere.html" is a local link
        // that does resolve, and the click does nothing only because the file does not exist.
        EXPECT_TRUE(viewer->ResolveLocal(QUrl(QString::fromLatin1(link))).empty() ||
                    std::string(link) == "nothere.html");
    }
    // Images from elsewhere are never fetched.
    viewer->LoadFromString("<img src=\"http://example.com/pic.png\">", FromQString(folder.path()));
    EXPECT_TRUE(
        Browser().document()->resource(QTextDocument::ImageResource, QUrl("http://example.com/pic.png")).isNull());
}

// The lone byte ends up as the same character as the proper two-byte sequence, so both halves of
// the expected text read as "é" in UTF-8.
TEST_F(HtmlViewerFixture, StrayBytesShowAsTheCharactersOfTheirCodesWhateverTheCharsetSays) {
    // "caf" then a lone 0xE9, then a proper UTF-8 "é" (C3 A9), under a declaration of another code.
    Write("latin.html", "<html><head><meta charset=\"windows-1251\"></head><body>caf\xE9 \xC3\xA9</body></html>");
    viewer->SetCharSet(204); // kept, not used for decoding
    ASSERT_TRUE(viewer->LoadFromFile(Path("latin.html")));
    EXPECT_EQ(viewer->DocumentText(), "caf\xC3\xA9 \xC3\xA9");
    EXPECT_EQ(viewer->GetCharSet(), 204);
}

// The font names the caller sets are mapped before they reach the document: the default font's
// family becomes "Serif", and the preformatted font shows up as 'Monospace' in the default style
// sheet.
TEST_F(HtmlViewerFixture, DefaultFontsGoThroughTheSubstitutionTableAndNoSelectStopsSelection) {
    viewer->SetDefFontName("Times New Roman");
    viewer->SetDefPreFontName("Courier New");
    viewer->LoadFromString("<p>text</p><pre>code</pre>");
    EXPECT_EQ(Browser().document()->defaultFont().family(), QStringLiteral("Serif"));
    EXPECT_TRUE(Browser().document()->defaultStyleSheet().contains(QStringLiteral("'Monospace'")));
    // Text can be selected with the mouse by default.
    EXPECT_TRUE(Browser().textInteractionFlags() & Qt::TextSelectableByMouse);
    viewer->SetNoSelect(true);
    EXPECT_FALSE(Browser().textInteractionFlags() & Qt::TextSelectableByMouse);
    // Turning selection off still leaves links clickable with the mouse.
    EXPECT_TRUE(Browser().textInteractionFlags() & Qt::LinksAccessibleByMouse);
}

} // namespace
} // namespace palette_test
