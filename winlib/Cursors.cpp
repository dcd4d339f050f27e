// Cursors.cpp — the cursor table.
#include "winlib/Cursors.h"

#include <QWidget>

namespace kelvory::winlib {

// Every lookup below scans all 22 entries. Two numbers can share one Qt shape: crDrag and
// crMultiDrag both give DragCopyCursor. So a shape does not map back to one number.
const TCursorEntry CursorTable[22] = {
    {crDefault, "crDefault", -1},
    {crNone, "crNone", Qt::BlankCursor},
    {crArrow, "crArrow", Qt::ArrowCursor},
    {crCross, "crCross", Qt::CrossCursor},
    {crIBeam, "crIBeam", Qt::IBeamCursor},
    {crSizeNESW, "crSizeNESW", Qt::SizeBDiagCursor},
    {crSizeNS, "crSizeNS", Qt::SizeVerCursor},
    {crSizeNWSE, "crSizeNWSE", Qt::SizeFDiagCursor},
    {crSizeWE, "crSizeWE", Qt::SizeHorCursor},
    {crUpArrow, "crUpArrow", Qt::UpArrowCursor},
    {crHourGlass, "crHourGlass", Qt::WaitCursor},
    {crDrag, "crDrag", Qt::DragCopyCursor},
    {crNoDrop, "crNoDrop", Qt::ForbiddenCursor},
    {crHSplit, "crHSplit", Qt::SplitHCursor},
    {crVSplit, "crVSplit", Qt::SplitVCursor},
    {crMultiDrag, "crMultiDrag", Qt::DragCopyCursor},
    {crSQLWait, "crSQLWait", Qt::WaitCursor},
    {crNo, "crNo", Qt::ForbiddenCursor},
    {crAppStart, "crAppStart", Qt::BusyCursor},
    {crHelp, "crHelp", Qt::WhatsThisCursor},
    {crHandPoint, "crHandPoint", Qt::PointingHandCursor},
    {crSize, "crSize", Qt::SizeAllCursor},
};

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Upper-cases only ASCII a-z by subtracting 32 ('a' 97 becomes 'A' 65); every other byte
        // must match exactly.
        auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

} // namespace

std::optional<TCursor> CursorFromName(std::string_view name) {
    // The first entry whose name matches wins, so "CRHOURGLASS" gives crHourGlass (-11); no match
    // gives nullopt.
    for (const TCursorEntry& e : CursorTable)
        if (EqualsNoCase(e.name, name)) return e.value;
    return std::nullopt;
}

std::string_view CursorName(TCursor cursor) {
    for (const TCursorEntry& e : CursorTable)
        if (e.value == cursor) return e.name;
    return {};
}

void ApplyCursor(QWidget& widget, TCursor cursor) {
    for (const TCursorEntry& e : CursorTable) {
        if (e.value != cursor) continue;
        // The -1 shape of crDefault leaves the loop, so the code below can unset the cursor.
        if (e.shape < 0) break;
        widget.setCursor(QCursor(static_cast<Qt::CursorShape>(e.shape)));
        return;
    }
    // Reached both for crDefault and for a number not in the table, such as -5, so both clear any
    // cursor set earlier.
    widget.unsetCursor();
}

} // namespace kelvory::winlib
