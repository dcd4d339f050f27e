// Placeholders.h — controls whose platform service does not exist here: the 3-D world view, the
// embedded-object container and the media player. Each keeps and streams its properties, so form
// files that hold them load and save unchanged, and shows that it is not available.
#pragma once

#include "winlib/palette/Animation.h"

#include "winlib/StdCtrls.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QToolButton;

namespace kelvory::winlib {

// The note every placeholder shows.
inline constexpr std::string_view NotAvailableNote = "not available on this platform";

// A grey box in place of the 3-D world view. The view's own stored data is kept as it was read
// (the binary value "ControlData") and written back byte for byte; OnAfterInitialize is kept
// and never fires, as no view is ever initialised.
class Tmorfit3dWorld : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit Tmorfit3dWorld(TComponent* owner);

    const std::string& GetControlData() const { return m_controlData; }
    void SetControlData(std::string data) { m_controlData = std::move(data); }
    // The text the box shows.
    static std::string Note();

    TNotifyEvent OnAfterInitialize;

    void DefineProperties(TFiler& filer) override;
    void PaintControl(QPainter& painter) override;

private:
    std::string m_controlData;
};

WINLIB_ENUM_CLASS(TAutoActivate, aaManual, aaGetFocus, aaDoubleClick)

// A box with its caption and the note in place of an embedded-object container; no object can
// be inserted.
class TOleContainer : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit TOleContainer(TComponent* owner);

    bool GetAllowInPlace() const { return m_allowInPlace; }
    void SetAllowInPlace(bool value) { m_allowInPlace = value; }
    TAutoActivate GetAutoActivate() const { return m_autoActivate; }
    void SetAutoActivate(TAutoActivate value);
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    void PaintControl(QPainter& painter) override;

private:
    bool m_allowInPlace = true;
    TAutoActivate m_autoActivate = TAutoActivate::aaDoubleClick;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
};

WINLIB_ENUM_CLASS(TMPBtnType, btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject)
using TButtonSet = uint16_t;
WINLIB_ENUM_CLASS(TMPDeviceType, dtAutoSelect, dtAVIVideo, dtCDAudio, dtDAT, dtDigitalVideo, dtMMMovie, dtOther,
                  dtOverlay, dtScanner, dtSequencer, dtVCR, dtVideodisc, dtWaveAudio)
const TTypeInfo& ButtonSetType();
inline constexpr TButtonSet AllMediaButtons = 0x1FF;

// The media player's bar of nine buttons, all disabled, their tooltip "Media player: " and the note. It opens no
// device; its properties are kept and streamed.
class TMediaPlayer : public TWinControl {
    WINLIB_OBJECT
public:
    static constexpr int ButtonCount = 9;

    explicit TMediaPlayer(TComponent* owner);

    bool GetAutoOpen() const { return m_autoOpen; }
    void SetAutoOpen(bool value) { m_autoOpen = value; }
    TMPDeviceType GetDeviceType() const { return m_deviceType; }
    void SetDeviceType(TMPDeviceType value);
    const std::string& GetFileName() const { return m_fileName; }
    void SetFileName(const std::string& value) { m_fileName = value; }
    TButtonSet GetVisibleButtons() const { return m_visibleButtons; }
    void SetVisibleButtons(TButtonSet value);
    // The button of [type] once the widget exists; null before.
    QToolButton* Button(TMPBtnType type) const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void BoundsChanged() override;

private:
    void ArrangeButtons();

    bool m_autoOpen = false;
    TMPDeviceType m_deviceType = TMPDeviceType::dtAutoSelect;
    std::string m_fileName;
    TButtonSet m_visibleButtons = AllMediaButtons;
    std::array<QPointer<QToolButton>, ButtonCount> m_buttons; // owned by the widget (Qt children)
};

} // namespace kelvory::winlib
