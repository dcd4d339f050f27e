// Event.h — method values and typed events.
// An event property holds a method value (TMethod): a routine and the object it runs for, like
// the class library's (code, data) pair. Three kinds of routine can stand there:
//   - a published method of an object (the form file binds handlers by name to the root's
//     published methods, and writes them back by name);
//   - a script procedure (TScriptMethod), made by the engine's bridge. It holds its executor only
//     weakly: once the executor is gone the handler does nothing, so a handler left on a control
//     after a run can never call into freed memory;
//   - a native C++ closure.
// TEvent<R(Args...)> is the typed front that controls declare and fire; it converts to and from
// TMethod, so property tables, the form file and the scripts handle every event the same way.
#pragma once

#include "winlib/Forward.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace kelvory::winlib {

// One argument (or the result) of an event call as a script handler sees it: the C++ type and
// the address of the value. For a var parameter the address is the caller's variable, so a
// handler that writes through it changes the caller's value.
struct TEventArg {
    const std::type_info* Type = nullptr; // null for "no result"
    void* Address = nullptr;
    bool IsVar = false;
};

// A script procedure bound to events. The engine's bridge derives from it and converts the
// arguments to script values in Invoke.
class TScriptMethod {
public:
    // [executor] is any weak reference whose expiry means the executor is gone (for example a
    // token the executor owns). [procNo] is the script procedure's number.
    TScriptMethod(std::weak_ptr<void> executor, uint32_t procNo) : m_executor(std::move(executor)), m_procNo(procNo) {}
    TScriptMethod(const TScriptMethod&) = delete;
    TScriptMethod& operator=(const TScriptMethod&) = delete;
    virtual ~TScriptMethod() = default;

    uint32_t ProcNo() const { return m_procNo; }
    bool IsExecutorAlive() const { return !m_executor.expired(); }
    std::shared_ptr<void> LockExecutor() const { return m_executor.lock(); }

    // Runs the procedure. Called only while the executor lives. [result].Type is null for a
    // procedure-typed event. May throw (a script error inside the handler); the code that fired
    // the event catches it at its Qt boundary.
    virtual void Invoke(std::span<const TEventArg> args, const TEventArg& result) = 0;

private:
    std::weak_ptr<void> m_executor;
    uint32_t m_procNo;
};

// A method a class publishes for event binding by name. [Thunk] holds a
// std::function<R(TObject&, Args...)> for the event signature R(Args...).
struct TPublishedMethod {
    std::string Name;
    const std::type_info* Signature = nullptr;
    std::any Thunk;
};

// Makes the published-method entry of a member function; [Signature] is the event's R(Args...).
template<class C, class R, class... A>
TPublishedMethod PublishMethod(std::string name, R (C::*method)(A...)) {
    std::function<R(TObject&, A...)> thunk = [method](TObject& self, A... args) -> R {
        return (static_cast<C&>(self).*method)(std::forward<A>(args)...);
    };
    return TPublishedMethod{std::move(name), &typeid(R(A...)), std::any(std::move(thunk))};
}

class TMethod {
public:
    enum class TKind : uint8_t { None, Published, Script, Native };

    TMethod() = default;
    static TMethod Published(const TPublishedMethod& method, TObject& receiver);
    static TMethod Script(std::shared_ptr<TScriptMethod> method);
    template<class R, class... A>
    static TMethod Native(std::function<R(A...)> closure);

    TKind Kind() const { return m_kind; }
    bool IsAssigned() const { return m_kind != TKind::None; }
    // The identity pair: the routine and the data it runs with.
    const void* Code() const;
    const void* Data() const;
    bool operator==(const TMethod& other) const { return Code() == other.Code() && Data() == other.Data(); }

    // The signature R(Args...) the routine accepts; null for a script procedure, which takes any
    // event's arguments and checks them itself.
    const std::type_info* Signature() const;
    bool Accepts(const std::type_info& signature) const;

    const TPublishedMethod* PublishedMethod() const { return m_published; }
    // The receiver of a published method while it lives; null once it is freed.
    TObject* LiveReceiver() const;
    TObject* Receiver() const { return m_receiver; }
    TScriptMethod* ScriptMethod() const { return m_script.get(); }
    // The script procedure's number, 0 for any other routine (the bridge's getMethodNo).
    uint32_t ScriptProcNo() const { return m_script ? m_script->ProcNo() : 0; }
    const void* NativeClosure() const { return m_native.get(); }

private:
    TKind m_kind = TKind::None;
    const TPublishedMethod* m_published = nullptr;
    TObject* m_receiver = nullptr;
    uint64_t m_receiverId = 0;
    std::shared_ptr<TScriptMethod> m_script;
    std::shared_ptr<const void> m_native;
    const std::type_info* m_nativeSignature = nullptr;
};

template<class R, class... A>
TMethod TMethod::Native(std::function<R(A...)> closure) {
    TMethod m;
    if (!closure) return m;
    m.m_kind = TKind::Native;
    m.m_native = std::make_shared<const std::function<R(A...)>>(std::move(closure));
    m.m_nativeSignature = &typeid(R(A...));
    return m;
}

template<class Signature>
class TEvent;

// A typed event: TEvent<void(TObject* sender)>, TEvent<void(TObject*, uint16_t& key, uint8_t shift)>.
// Firing an unassigned event does nothing and gives R{}.
template<class R, class... A>
class TEvent<R(A...)> {
public:
    using Signature = R(A...);

    TEvent() = default;
    TEvent(std::function<R(A...)> closure) : m_method(TMethod::Native(std::move(closure))) {}
    // Any callable of the event's signature: onClick = [this](TObject* sender) { ... };
    template<class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TEvent> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::function<R(A...)>> &&
             !std::is_same_v<std::remove_cvref_t<F>, TMethod> && std::is_invocable_r_v<R, F&, A...>)
        TEvent(F&& callable)
        : m_method(TMethod::Native(std::function<R(A...)>(std::forward<F>(callable)))) {}
    // Takes [method] when it accepts this event's signature; otherwise the event stays empty.
    explicit TEvent(const TMethod& method) {
        if (method.Accepts(typeid(Signature))) m_method = method;
    }

    const TMethod& Method() const { return m_method; }
    bool IsAssigned() const { return m_method.IsAssigned(); }
    explicit operator bool() const { return IsAssigned(); }
    void Clear() { m_method = TMethod(); }

    R operator()(A... args) const {
        if (!m_method.IsAssigned()) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        // A handler may replace this event or free the object that holds it: the call goes
        // through a copy of the method, which keeps its routine alive until the call returns.
        const TMethod method = m_method;
        switch (method.Kind()) {
        case TMethod::TKind::None: break;
        case TMethod::TKind::Native:
            return (*static_cast<const std::function<R(A...)>*>(method.NativeClosure()))(std::forward<A>(args)...);
        case TMethod::TKind::Published: {
            TObject* receiver = method.LiveReceiver();
            const auto* thunk = std::any_cast<std::function<R(TObject&, A...)>>(&method.PublishedMethod()->Thunk);
            if (receiver && thunk) return (*thunk)(*receiver, std::forward<A>(args)...);
            break;
        }
        case TMethod::TKind::Script: {
            TScriptMethod* script = method.ScriptMethod();
            if (!script->IsExecutorAlive()) break;
            const auto keepAlive = script->LockExecutor();
            TEventArg list[sizeof...(A) + 1] = {ArgOf<A>(args)..., TEventArg{}};
            const std::span<const TEventArg> argSpan(list, sizeof...(A));
            if constexpr (std::is_void_v<R>) {
                script->Invoke(argSpan, TEventArg{});
                return;
            } else {
                R result{};
                script->Invoke(argSpan, TEventArg{&typeid(R), &result, true});
                return result;
            }
        }
        }
        if constexpr (!std::is_void_v<R>) return R{};
    }

private:
    template<class T>
    static TEventArg ArgOf(T& value) {
        using Plain = std::remove_cvref_t<T>;
        constexpr bool isVar = std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;
        return TEventArg{&typeid(Plain), const_cast<Plain*>(&value), isVar};
    }

    TMethod m_method;
};

using TNotifyEvent = TEvent<void(TObject* sender)>;

template<class T>
struct IsEvent : std::false_type {};
template<class S>
struct IsEvent<TEvent<S>> : std::true_type {};

} // namespace kelvory::winlib
