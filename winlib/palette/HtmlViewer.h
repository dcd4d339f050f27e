// HtmlViewer.h — a viewer of local HTML files on Qt's rich-text browser.
// It shows what Qt's rich text understands of HTML (a subset: no scripts, no forms, simple CSS).
// It fetches nothing from the network and opens nothing outside itself: images, style sheets
// and links resolve to local files relative to the shown file's folder, and a link with any
// other scheme does nothing.
#pragma once

#include "winlib/palette/Animation.h"

#include "winlib/Graphics.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvory::winlib {

WINLIB_ENUM_CLASS(THtmlBorderStyle, htFocused, htNone, htSingle)
WINLIB_ENUM_CLASS(THtmlOption, htNoLinkUnderline)
using THtmlOptions = uint8_t;
const TTypeInfo& HtmlOptionsType();

class ThtmlLite : public TWinControl {
    WINLIB_OBJECT
public:
    // A form file can ask for any history size; the viewer keeps at most this many.
    static constexpr int32_t MaxHistory = 1000;

    explicit ThtmlLite(TComponent* owner);
    ~ThtmlLite() override;

    // Shows the local file [fileName]. Its bytes are decoded as UTF-8 (a stray byte as the
    // character of its code) whatever charset it declares. False when it cannot be read.
    bool LoadFromFile(const std::string& fileName);
    // Shows [html] as if it were a file in [folder] (for its relative links and images).
    void LoadFromString(const std::string& html, const std::string& folder = {});
    // Follows a link of the shown document: a local file is shown (the one shown now goes on
    // the back history); an anchor in the same file scrolls to it; anything else is ignored.
    // True when the link was followed.
    bool FollowLink(const QUrl& link);
    // Shows the file before the current one; false when the history is empty.
    bool GoBack();
    int32_t HistoryCount() const { return static_cast<int32_t>(m_history.size()); }
    const std::string& CurrentFile() const { return m_currentFile; }
    // The shown document as plain text.
    std::string DocumentText() const;
    // Where [link] leads as a local path relative to the shown file; empty when not local.
    std::string ResolveLocal(const QUrl& link) const;

    THtmlBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(THtmlBorderStyle value);
    int32_t GetHistoryMaxCount() const { return m_historyMaxCount; }
    void SetHistoryMaxCount(int32_t value);
    const std::string& GetDefFontName() const { return m_defFontName; }
    void SetDefFontName(const std::string& value);
    const std::string& GetDefPreFontName() const { return m_defPreFontName; }
    void SetDefPreFontName(const std::string& value);
    int32_t GetDefFontSize() const { return m_defFontSize; }
    void SetDefFontSize(int32_t value);
    TColor GetDefFontColor() const { return m_defFontColor; }
    void SetDefFontColor(TColor value);
    TColor GetDefBackground() const { return m_defBackground; }
    void SetDefBackground(TColor value);
    bool GetNoSelect() const { return m_noSelect; }
    void SetNoSelect(bool value);
    // Kept and streamed; the text is decoded as UTF-8 whatever it says.
    TFontCharset GetCharSet() const { return m_charSet; }
    void SetCharSet(TFontCharset value) { m_charSet = value; }
    THtmlOptions GetHtmlOptions() const { return m_options; }
    void SetHtmlOptions(THtmlOptions value);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;

private:
    void Show(const QString& html, const std::string& file);
    void ApplyLook();
    void TrimHistory();

    THtmlBorderStyle m_borderStyle = THtmlBorderStyle::htFocused;
    int32_t m_historyMaxCount = 0;
    std::string m_defFontName = "Times New Roman";
    std::string m_defPreFontName = "Courier New";
    int32_t m_defFontSize = 12;
    TColor m_defFontColor = clWindowText;
    TColor m_defBackground = clWindow;
    bool m_noSelect = false;
    TFontCharset m_charSet = DEFAULT_CHARSET;
    THtmlOptions m_options = 0;

    QString m_html; // the shown document's text
    std::string m_currentFile; // empty for a document given as a string
    std::string m_folder; // where relative links and images are looked up
    std::vector<std::string> m_history; // files shown before, oldest first
};

} // namespace kelvory::winlib
