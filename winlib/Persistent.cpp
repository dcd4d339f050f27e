// Persistent.cpp — TPersistent.
#include "winlib/Persistent.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"

namespace kelvory::winlib {

WINLIB_DEFINE_CLASS(TPersistent, TObject, nullptr)

void TPersistent::Assign(const TPersistent* source) {
    if (source) {
        // The source decides how it is copied, so a class can fill destinations that know nothing
        // of it.
        source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

// Raised from the destination, so the message reads "Cannot assign a <this class> to a <dest
// class>".
void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
    const std::string sourceName = source ? source->ClassName() : std::string("nil");
    throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler&) {}

std::string TPersistent::GetNamePath() const { return ClassName(); }

} // namespace kelvory::winlib
