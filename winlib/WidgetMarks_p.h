// WidgetMarks_p.h — the window library's marks on Qt widgets ("winlibHandle", "winlibLook", ...),
// read without a search of the widget's declared properties.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QVariant>

namespace kelvory::winlib::detail {

// Whether [object] carries the mark [name]. QObject::property() first searches every property
// the object's classes declare, name by name; the marks are dynamic properties, and most widgets
// asked (a control's inner parts, on every event) carry none, so only the short list of dynamic
// names is searched.
inline bool HasMark(const QObject& object, const char* name) {
    const QList<QByteArray> names = object.dynamicPropertyNames();
    for (const QByteArray& each : names)
        if (each == name) return true;
    return false;
}

// The value of the mark [name], invalid when [object] carries none.
inline QVariant Mark(const QObject& object, const char* name) {
    return HasMark(object, name) ? object.property(name) : QVariant();
}

} // namespace kelvory::winlib::detail
