// Persistent.h — TPersistent, the base of objects that can be assigned and streamed.
#pragma once

#include "winlib/Object.h"

#include <string>

namespace kelvory::winlib {

class TPersistent : public TObject {
    WINLIB_OBJECT
public:
    TPersistent() = default;

    // Copies [source] into this object. The default asks [source] to assign itself to this
    // (AssignTo); when neither side knows the other it raises EConvertError
    // "Cannot assign a <source class> to a <this class>" ("nil" for a null source).
    virtual void Assign(const TPersistent* source);

    // Declares the values a class streams beyond its published properties (string lists' lines,
    // a picture's data). See Filer.h.
    virtual void DefineProperties(TFiler& filer);

    // The object that holds this one (a collection's owner, an item's collection); null when none.
    virtual TPersistent* GetOwner() const { return nullptr; }
    // Dotted path for messages and the designer ("Form1.Button1", "Panel1.Font").
    virtual std::string GetNamePath() const;

protected:
    // Copies this object into [dest]; the default raises the "Cannot assign" error.
    virtual void AssignTo(TPersistent* dest) const;
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

} // namespace kelvory::winlib
