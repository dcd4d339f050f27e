// Groups.h — group boxes and radio groups.
#pragma once

#include "winlib/Strings.h"
#include "winlib/controls/Buttons.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvory::winlib {

class TCustomGroupBox : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TCustomGroupBox(TComponent* owner);
    bool AcceptsControls() const override { return true; }
    // Children are placed from the box's top as in the plain look; a look whose frame and
    // caption take more room moves them down by the difference, so they start inside the frame.
    QPoint ClientOrigin() const override;

protected:
    // The top of the space inside the frame in this control's look.
    int ContentsTop() const;
    QWidget* CreateWidget(QWidget* parent) override;
    void TextChanged() override;
    void FontChanged() override;

private:
    void ClientOriginChanged();
};

class TGroupBox : public TCustomGroupBox {
    WINLIB_OBJECT
public:
    explicit TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}
};

// A group box of radio buttons, one per line of Items; the buttons belong to the group box alone
// (they are not controls of the form).
class TCustomRadioGroup : public TCustomGroupBox {
    WINLIB_OBJECT
public:
    explicit TCustomRadioGroup(TComponent* owner);
    ~TCustomRadioGroup() override;

    TStrings* GetItems() const;
    void SetItems(TStrings* value);
    // -1 for none; an index outside the items selects none.
    int32_t GetItemIndex() const { return m_itemIndex; }
    // An index outside the items means none (-1). While loading the index is kept until Loaded,
    // since the form file may give it before the items.
    void SetItemIndex(int32_t value);
    void Loaded() override;
    int32_t GetColumns() const { return m_columns; }
    void SetColumns(int32_t value);
    bool AcceptsControls() const override { return false; }
    // The arrow keys move to the previous or next button and select it.
    bool KeyDown(uint16_t& key, TShiftState shift) override;

protected:
    void InitializeWidget(QWidget& widget) override;
    void BoundsChanged() override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    void RebuildButtons();
    void ArrangeButtons();
    // The group is one tab stop: the selected button, or the first when none is.
    void UpdateTabStop();

    std::unique_ptr<TStringList> m_items;
    std::vector<QPointer<QWidget>> m_buttons; // owned by the group box's widget (Qt children)
    std::optional<int32_t> m_readItemIndex; // read from a form file, applied by Loaded
    int32_t m_itemIndex = -1;
    int32_t m_columns = 1;
    bool m_syncing = false;
};

class TRadioGroup : public TCustomRadioGroup {
    WINLIB_OBJECT
public:
    explicit TRadioGroup(TComponent* owner) : TCustomRadioGroup(owner) {}
};

} // namespace kelvory::winlib
