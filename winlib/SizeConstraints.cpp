// SizeConstraints.cpp — the size limits of a form.
#include "winlib/SizeConstraints.h"

#include "winlib/ClassDefinition.h"

#include <algorithm>

namespace kelvory::winlib {

// Registers four size limits, each published with default 0, and keeps them as plain fields.
// Assign copies all four at once from another TSizeConstraints, Set stores one limit no lower than
// 0, and both call OnChange when it is set. Limit clamps a size to a min and max pair, where 0
// means no limit.
WINLIB_DEFINE_CLASS(TSizeConstraints, TPersistent, [](TClassMembers& m) {
    m.Add(Prop("MaxHeight", &TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight).Default(0));
    m.Add(Prop("MaxWidth", &TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth).Default(0));
    m.Add(Prop("MinHeight", &TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight).Default(0));
    m.Add(Prop("MinWidth", &TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth).Default(0));
})

void TSizeConstraints::Assign(const TPersistent* source) {
    // Only a TSizeConstraints source is copied here; a null source or one of another class goes to
    // TPersistent::Assign.
    if (const auto* other = source ? source->As<TSizeConstraints>() : nullptr) {
        m_minWidth = other->m_minWidth;
        m_minHeight = other->m_minHeight;
        m_maxWidth = other->m_maxWidth;
        m_maxHeight = other->m_maxHeight;
        // OnChange fires once after all four fields are copied, even when none of them changed.
        if (OnChange) OnChange();
        return;
    }
    TPersistent::Assign(source);
}

void TSizeConstraints::Set(int32_t& field, int32_t value) {
    // A negative limit is stored as 0 (no limit), and storing the same value again fires no
    // OnChange.
    value = std::max(value, 0);
    if (field == value) return;
    field = value;
    if (OnChange) OnChange();
}

int32_t TSizeConstraints::Limit(int32_t value, int32_t min, int32_t max) {
    // The max is applied before the min, so the min wins when they clash: Limit(120, 100, 80)
    // gives 80, then 100.
    if (max > 0) value = std::min(value, max);
    if (min > 0) value = std::max(value, min);
    return value;
}

} // namespace kelvory::winlib
