// Event.cpp — method values.
#include "winlib/Event.h"

#include "winlib/LiveObjects.h"
#include "winlib/Object.h"

namespace kelvory::winlib {

// The receiver's instance id is stored with its address, so LiveReceiver can ask TLiveObjects
// about both before the receiver is used.
TMethod TMethod::Published(const TPublishedMethod& method, TObject& receiver) {
    TMethod m;
    m.m_kind = TKind::Published;
    m.m_published = &method;
    m.m_receiver = &receiver;
    m.m_receiverId = receiver.InstanceId();
    return m;
}

TMethod TMethod::Script(std::shared_ptr<TScriptMethod> method) {
    TMethod m;
    // A null procedure gives an unassigned method.
    if (!method) return m;
    m.m_kind = TKind::Script;
    m.m_script = std::move(method);
    return m;
}

const void* TMethod::Code() const {
    switch (m_kind) {
    case TKind::None: return nullptr;
    case TKind::Published: return m_published;
    case TKind::Script: return m_script.get();
    case TKind::Native: return m_native.get();
    }
    return nullptr;
}

// Only a published method has data, so two native or two script methods compare equal exactly when
// they share the same routine object.
const void* TMethod::Data() const { return m_kind == TKind::Published ? m_receiver : nullptr; }

const std::type_info* TMethod::Signature() const {
    switch (m_kind) {
    case TKind::Published: return m_published->Signature;
    case TKind::Native: return m_nativeSignature;
    case TKind::None:
    case TKind::Script: break;
    }
    return nullptr;
}

bool TMethod::Accepts(const std::type_info& signature) const {
    // Unassigned and script methods accept every signature; only published and native methods are
    // checked against the exact R(Args...) type.
    if (m_kind == TKind::None || m_kind == TKind::Script) return true;
    const std::type_info* own = Signature();
    return own && *own == signature;
}

// Gives null for any method that has no receiver, as well as for a freed one.
TObject* TMethod::LiveReceiver() const {
    return TLiveObjects::IsAlive(m_receiver, m_receiverId) ? m_receiver : nullptr;
}

} // namespace kelvory::winlib
