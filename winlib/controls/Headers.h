// Headers.h — the header control: a row of sections whose widths the user drags.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Strings.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace kelvory::winlib {

using TSectionEvent = TEvent<void(TObject* sender, int32_t section, int32_t width)>;

// A row of sections with widths, resizable by dragging their right edges.
class THeader : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit THeader(TComponent* owner);
    ~THeader() override;

    TStrings* GetSections() const;
    void SetSections(TStrings* value);
    // The width of section [index]; an index outside the sections raises EListError.
    int32_t GetSectionWidth(int32_t index) const;
    void SetSectionWidth(int32_t index, int32_t width);
    bool GetAllowResize() const { return m_allowResize; }
    void SetAllowResize(bool value) { m_allowResize = value; }
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);

    TSectionEvent OnSizing;
    TSectionEvent OnSized;

    void PaintControl(QPainter& painter) override;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
    void SectionsChanged();

    std::unique_ptr<TStringList> m_sections;
    std::vector<int32_t> m_widths;
    bool m_allowResize = true;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
    int32_t m_sizing = -1; // section being resized
    int32_t m_sizingStart = 0; // the mouse x where it began
    int32_t m_sizingWidth = 0;
};

} // namespace kelvory::winlib
