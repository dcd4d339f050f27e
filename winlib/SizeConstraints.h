// SizeConstraints.h — the size limits of a form (its published Constraints). A limit of 0 means
// none, so forms and form files without limits behave as before.
#pragma once

#include "winlib/Persistent.h"

#include <cstdint>
#include <functional>

namespace kelvory::winlib {

class TSizeConstraints : public TPersistent {
    WINLIB_OBJECT
public:
    TSizeConstraints() = default;
    void Assign(const TPersistent* source) override;

    int32_t GetMinWidth() const { return m_minWidth; }
    void SetMinWidth(int32_t value) { Set(m_minWidth, value); }
    int32_t GetMinHeight() const { return m_minHeight; }
    void SetMinHeight(int32_t value) { Set(m_minHeight, value); }
    int32_t GetMaxWidth() const { return m_maxWidth; }
    void SetMaxWidth(int32_t value) { Set(m_maxWidth, value); }
    int32_t GetMaxHeight() const { return m_maxHeight; }
    void SetMaxHeight(int32_t value) { Set(m_maxHeight, value); }

    // [width] within the limits; a maximum below the minimum gives way to the minimum.
    int32_t LimitWidth(int32_t width) const { return Limit(width, m_minWidth, m_maxWidth); }
    int32_t LimitHeight(int32_t height) const { return Limit(height, m_minHeight, m_maxHeight); }

    // Called after any limit changed.
    std::function<void()> OnChange;

private:
    void Set(int32_t& field, int32_t value);
    static int32_t Limit(int32_t value, int32_t min, int32_t max);

    int32_t m_minWidth = 0;
    int32_t m_minHeight = 0;
    int32_t m_maxWidth = 0;
    int32_t m_maxHeight = 0;
};

} // namespace kelvory::winlib
