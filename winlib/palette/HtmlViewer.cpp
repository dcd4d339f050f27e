// HtmlViewer.cpp — the local HTML viewer.
#include "winlib/palette/HtmlViewer.h"

#include "winlib/ClassDefinition.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextBrowser>
#include <QTextDocument>

#include <algorithm>

namespace kelvory::winlib {

using namespace detail;

namespace {

// Files larger than this are not shown or used as images: a viewer is no way to exhaust memory.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

// Checks the path before opening it. Only a regular file of at most MaxFileSize bytes is read, so
// a directory, a missing path or an oversized file gives false. [bytes] is assigned only on
// success.
bool ReadLocalFile(const QString& path, QByteArray& bytes) {
    QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxFileSize) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    bytes = file.readAll();
    return true;
}

// The browser asks its owner for every resource; the owner resolves local files only.
class THtmlBrowser : public QTextBrowser {
public:
    explicit THtmlBrowser(QWidget* parent) : QTextBrowser(parent) {}
    ThtmlLite* Viewer = nullptr;

    // Each resource the document asks for passes through the viewer's ResolveLocal. A URL with
    // another scheme or a remote host resolves to an empty path, and the browser then gets an
    // empty QVariant and loads nothing. Images are decoded with QImage::fromData. Style sheets and
    // HTML are decoded as text. Any other resource type gets nothing.
    QVariant loadResource(int type, const QUrl& name) override {
        // The viewer's destructor clears Viewer, so a browser that outlives its ThtmlLite answers
        // every request with nothing instead of calling into a destroyed object.
        if (!Viewer) return {};
        const std::string path = Viewer->ResolveLocal(name);
        QByteArray bytes;
        if (path.empty() || !ReadLocalFile(ToQString(path), bytes)) return {};
        if (type == QTextDocument::ImageResource) return QImage::fromData(bytes);
        if (type == QTextDocument::StyleSheetResource || type == QTextDocument::HtmlResource)
            return ToQString(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        return {};
    }
};

// The dynamic_cast returns null both for a null widget and for a widget that is not a
// THtmlBrowser, so callers need only one test.
THtmlBrowser* BrowserOf(QWidget* widget) { return dynamic_cast<THtmlBrowser*>(widget); }

} // namespace

// The set type is built once, on the first call, as a function-local static, and that call then
// returns it.
const TTypeInfo& HtmlOptionsType() {
    static const TTypeInfo t = TTypeInfo::Set("THtmlOptions", TypeInfoOf<THtmlOption>());
    return t;
}

WINLIB_DEFINE_CLASS(ThtmlLite, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    // The registered defaults equal the member initialisers in the header: 0 is htFocused (the
    // first name), 12 is the font size, and 0 is an empty option set.
    m.Add(Prop("BorderStyle", &ThtmlLite::GetBorderStyle, &ThtmlLite::SetBorderStyle).Default(0));
    m.Add(Prop("CharSet", &ThtmlLite::GetCharSet, &ThtmlLite::SetCharSet, CharsetType()).Default(DEFAULT_CHARSET));
    m.Add(Prop("DefBackground", &ThtmlLite::GetDefBackground, &ThtmlLite::SetDefBackground, ColorPropertyType())
              .Default(clWindow));
    m.Add(Prop("DefFontColor", &ThtmlLite::GetDefFontColor, &ThtmlLite::SetDefFontColor, ColorPropertyType())
              .Default(clWindowText));
    m.Add(Prop("DefFontName", &ThtmlLite::GetDefFontName, &ThtmlLite::SetDefFontName));
    m.Add(Prop("DefFontSize", &ThtmlLite::GetDefFontSize, &ThtmlLite::SetDefFontSize).Default(12));
    m.Add(Prop("DefPreFontName", &ThtmlLite::GetDefPreFontName, &ThtmlLite::SetDefPreFontName));
    m.Add(Prop("HistoryMaxCount", &ThtmlLite::GetHistoryMaxCount, &ThtmlLite::SetHistoryMaxCount).Default(0));
    m.Add(Prop("htOptions", &ThtmlLite::GetHtmlOptions, &ThtmlLite::SetHtmlOptions, HtmlOptionsType()).Default(0));
    m.Add(Prop("NoSelect", &ThtmlLite::GetNoSelect, &ThtmlLite::SetNoSelect).Default(0));
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, true);
    PublishVisible(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
})

ThtmlLite::ThtmlLite(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 150, 150);
    SetTabStop(true);
}

ThtmlLite::~ThtmlLite() {
    // Clears the browser's back-pointer, so that loadResource stops calling ResolveLocal on this
    // object once it is gone.
    if (THtmlBrowser* browser = BrowserOf(WidgetIfAllocated())) browser->Viewer = nullptr;
}

QWidget* ThtmlLite::CreateWidget(QWidget* parent) {
    auto* browser = new TWinWidget<THtmlBrowser>(this, parent);
    browser->Viewer = this;
    // With both switched off, QTextBrowser neither navigates by itself nor hands links to the
    // desktop; it only emits anchorClicked, and FollowLink decides what a click does.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    // The browser is the connection's context object, so the connection ends when the browser is
    // deleted.
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser,
                     [this](const QUrl& link) { CallSafely([this, link] { FollowLink(link); }); });
    return browser;
}

void ThtmlLite::InitializeWidget(QWidget& widget) {
    TWinControl::InitializeWidget(widget);
    // The look is applied after the base initialisation, so a newly made browser at once gets the
    // fonts, palette, style sheet and current HTML.
    ApplyLook();
}

// Returns early while no browser exists. Otherwise it rebuilds every look setting and then sets
// the HTML again, which parses the document anew and requests its resources again. Every property
// setter calls it.
void ThtmlLite::ApplyLook() {
    THtmlBrowser* browser = BrowserOf(WidgetIfAllocated());
    if (!browser) return;
    // Both htFocused and htSingle get a styled panel; only htNone removes the frame.
    browser->setFrameShape(m_borderStyle == THtmlBorderStyle::htNone ? QFrame::NoFrame : QFrame::StyledPanel);
    // With NoSelect, links stay usable by mouse and keyboard, but text can no longer be selected.
    browser->setTextInteractionFlags(m_noSelect ? Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard
                                                : Qt::TextBrowserInteraction);
    // The default fonts go through the font substitution table like every other font.
    TFont proportional;
    proportional.SetName(m_defFontName);
    QFont font = proportional.ToQFont();
    // Keeps the point size positive and bounded: a streamed 0 or a negative size becomes 1, and
    // 500 becomes 200.
    font.setPointSize(std::clamp(m_defFontSize, 1, 200));
    TFont preformatted;
    preformatted.SetName(m_defPreFontName);
    // Only the family of the preformatted font is used; its size follows the default font.
    const QString preFamily = preformatted.ToQFont().family();
    QTextDocument* document = browser->document();
    document->setDefaultFont(font);
    QString css = QStringLiteral("pre, code, tt, kbd, samp { font-family: '%1'; }").arg(preFamily);
    // htNoLinkUnderline is the first THtmlOption, so its bit is 1u << 0.
    if (m_options & (1u << static_cast<unsigned>(THtmlOption::htNoLinkUnderline)))
        css += QStringLiteral(" a { text-decoration: none; }");
    document->setDefaultStyleSheet(css);
    QPalette palette = browser->palette();
    palette.setColor(QPalette::Base, QtColor(m_defBackground));
    palette.setColor(QPalette::Text, QtColor(m_defFontColor));
    browser->setPalette(palette);
    // setHtml comes last because Qt applies the default style sheet only to HTML set afterwards.
    // Setting the HTML before the style sheet would show the previous style.
    browser->setHtml(m_html);
}

void ThtmlLite::Show(const QString& html, const std::string& file) {
    m_html = html;
    m_currentFile = file;
    // Widget() is called first, because ApplyLook looks up the browser with WidgetIfAllocated and
    // does nothing when none exists.
    Widget();
    ApplyLook();
}

// On a read failure, the shown document, folder and current file stay as they were. m_folder is
// set before Show, because the resources requested while the HTML parses resolve against it. The
// current file is stored as an absolute path, so FollowLink can compare it with ResolveLocal's
// result.
bool ThtmlLite::LoadFromFile(const std::string& fileName) {
    QByteArray bytes;
    const QString path = ToQString(fileName);
    if (!ReadLocalFile(path, bytes)) return false;
    m_folder = FromQString(QFileInfo(path).absolutePath());
    Show(ToQString(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))),
         FromQString(QFileInfo(path).absoluteFilePath()));
    return true;
}

// The current file becomes empty, so FollowLink never treats a resolved link as the shown document
// and never puts a string document on the history. With an empty folder, no relative link
// resolves.
void ThtmlLite::LoadFromString(const std::string& html, const std::string& folder) {
    m_folder = folder;
    Show(ToQString(html), {});
}

std::string ThtmlLite::ResolveLocal(const QUrl& link) const {
    if (!link.scheme().isEmpty() && link.scheme() != QLatin1String("file")) return {};
    if (link.scheme() == QLatin1String("file") && !link.host().isEmpty()) return {}; // another machine's file
    const QString path = link.path();
    if (path.isEmpty()) return {};
    if (QDir::isAbsolutePath(path)) return FromQString(QDir::cleanPath(path));
    if (m_folder.empty()) return {};
    return FromQString(QDir::cleanPath(QDir(ToQString(m_folder)).filePath(path)));
}

bool ThtmlLite::FollowLink(const QUrl& link) {
    const std::string target = ResolveLocal(link);
    if (target.empty() || target == m_currentFile) {
        // A link within the shown document: only its anchor matters.
        const bool sameDocument = link.scheme().isEmpty() && link.path().isEmpty() && link.hasFragment();
        if ((sameDocument || (!target.empty() && link.hasFragment())) && BrowserOf(WidgetIfAllocated())) {
            BrowserOf(WidgetIfAllocated())->scrollToAnchor(link.fragment());
            return true;
        }
        return false;
    }
    // The current file is copied first, because LoadFromFile overwrites m_currentFile.
    const std::string previous = m_currentFile;
    if (!LoadFromFile(target)) return false;
    // The history grows only after a successful load, and only when the previous document was a
    // file and the history is enabled. With HistoryMaxCount 0, nothing is kept.
    if (!previous.empty() && m_historyMaxCount > 0) {
        m_history.push_back(previous);
        TrimHistory();
    }
    // The scroll comes after the load, because setHtml has just laid the new document out.
    if (link.hasFragment())
        if (auto* browser = BrowserOf(WidgetIfAllocated())) browser->scrollToAnchor(link.fragment());
    return true;
}

// The entry is popped before loading, so if the file can no longer be read, it is gone from the
// history and false is returned. The current file is not pushed anywhere, so there is no forward
// list.
bool ThtmlLite::GoBack() {
    if (m_history.empty()) return false;
    const std::string previous = m_history.back();
    m_history.pop_back();
    return LoadFromFile(previous);
}

// Drops the oldest entries and keeps the newest [limit]. For example, five entries with a limit of
// 3 lose the first two, and a limit of 0 empties the list. This relies on the setter's clamp
// keeping the count non-negative.
void ThtmlLite::TrimHistory() {
    const size_t limit = static_cast<size_t>(m_historyMaxCount);
    if (m_history.size() > limit) m_history.erase(m_history.begin(), m_history.end() - static_cast<ptrdiff_t>(limit));
}

// Parses m_html into a separate QTextDocument, so it works before the browser exists and leaves
// the shown document untouched.
std::string ThtmlLite::DocumentText() const {
    QTextDocument document;
    document.setHtml(m_html);
    return FromQString(document.toPlainText());
}

void ThtmlLite::SetBorderStyle(THtmlBorderStyle value) {
    // The value is checked against the number of enum names before anything is stored or redrawn.
    CheckEnumValue("BorderStyle", static_cast<size_t>(value), TEnumNames<THtmlBorderStyle>::Names.size());
    m_borderStyle = value;
    ApplyLook();
}

void ThtmlLite::SetHistoryMaxCount(int32_t value) {
    // A streamed -5 becomes 0 and 5000 becomes MaxHistory. A lowered limit trims the existing
    // history at once.
    m_historyMaxCount = std::clamp(value, 0, MaxHistory);
    TrimHistory();
}

void ThtmlLite::SetDefFontName(const std::string& value) {
    m_defFontName = value;
    ApplyLook();
}
void ThtmlLite::SetDefPreFontName(const std::string& value) {
    m_defPreFontName = value;
    ApplyLook();
}
void ThtmlLite::SetDefFontSize(int32_t value) {
    m_defFontSize = value;
    ApplyLook();
}
void ThtmlLite::SetDefFontColor(TColor value) {
    m_defFontColor = value;
    ApplyLook();
}
void ThtmlLite::SetDefBackground(TColor value) {
    m_defBackground = value;
    ApplyLook();
}
void ThtmlLite::SetNoSelect(bool value) {
    m_noSelect = value;
    ApplyLook();
}
void ThtmlLite::SetHtmlOptions(THtmlOptions value) {
    // Only bit 0, the one defined option, is kept; for example 0xFF is stored as 1.
    m_options = value & 1u;
    ApplyLook();
}

} // namespace kelvory::winlib
