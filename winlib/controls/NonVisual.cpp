// NonVisual.cpp — TTimer over QTimer, and the TXPManifest marker.
#include "winlib/controls/NonVisual.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"
#include "winlib/controls/ControlPaint_p.h"
#include "winlib/controls/ControlText_p.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace kelvory::winlib {

using namespace detail;

// ==== TTimer =====================================================================================

WINLIB_DEFINE_CLASS(TTimer, TComponent, [](TClassMembers& m) {
    m.Add(Prop("Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled).Default(1));
    m.Add(Prop("Interval", &TTimer::GetInterval, &TTimer::SetInterval).Default(1000));
    m.Add(Prop("OnTimer", &TTimer::OnTimer));
})

TTimer::TTimer(TComponent* owner) : TComponent(owner), m_timer(new QTimer) {
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { CallSafely([this] { OnTimer(this); }); });
    Update();
}

TTimer::~TTimer() {
    // OnTimer may free the timer while Qt is still inside the QTimer's signal.
    QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
    m_timer->stop();
    m_timer->deleteLater();
}

void TTimer::SetEnabled(bool value) {
    m_enabled = value;
    Update();
}

void TTimer::SetInterval(uint32_t value) {
    m_interval = value;
    Update();
}

bool TTimer::IsTicking() const { return m_timer->isActive(); }

void TTimer::Loaded() {
    TComponent::Loaded();
    Update();
}

void TTimer::Update() {
    // A timer ticks only while it is enabled, has an interval and is not still being read.
    m_timer->stop();
    if (!m_enabled || m_interval == 0 || HasState(csLoading) || HasState(csDesigning)) return;
    m_timer->start(static_cast<int>(std::min<uint32_t>(m_interval, INT32_MAX)));
}

WINLIB_DEFINE_CLASS(TXPManifest, TComponent, nullptr)

} // namespace kelvory::winlib
