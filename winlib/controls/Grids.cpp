// Grids.cpp — grid controls over a QTableView whose model reads the control's cells.
#include "winlib/controls/Grids.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/QtText.h"
#include "winlib/Reader.h"
#include "winlib/StdPublish_p.h"
#include "winlib/Writer.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace kelvory::winlib {

using namespace detail;

const TTypeInfo& GridOptionsType() {
    // Built once on first call: a set over TGridOption stored in 16 bits.
    static const TTypeInfo t = TTypeInfo::Set("TGridOptions", TypeInfoOf<TGridOption>(), TOrdType::U16);
    return t;
}

namespace {

void CheckCount(const char* property, int32_t value) {
    // For example, -1 for ColCount throws "Grid ColCount -1 is outside 0..", followed by
    // MaxGridCount.
    if (value < 0 || value > MaxGridCount)
        throw EInvalidOperation(std::string("Grid ") + property + " " + std::to_string(value) + " is outside 0.." +
                                std::to_string(MaxGridCount));
}

// Reads a list of integers into [sizes]; entries past its end are read and dropped.
void ReadSizes(TReader& reader, std::vector<int32_t>& sizes) {
    // Reads into a copy, so a failure partway through leaves sizes as they were. A shorter list
    // keeps the remaining old entries, and each value is narrowed to int32_t.
    std::vector<int32_t> read = sizes;
    reader.ReadListBegin();
    size_t i = 0;
    while (!reader.EndOfList()) {
        const int64_t value = reader.ReadInteger();
        if (i < read.size()) read[i] = static_cast<int32_t>(value);
        ++i;
    }
    reader.ReadListEnd();
    sizes = std::move(read);
}

void WriteSizes(TWriter& writer, const std::vector<int32_t>& sizes) {
    writer.WriteListBegin();
    for (int32_t size : sizes) writer.WriteInteger(size);
    writer.WriteListEnd();
}

// Used as the stored flag: the list is written only when some entry differs from the default.
bool AnyDiffers(const std::vector<int32_t>& sizes, int32_t value) {
    return std::any_of(sizes.begin(), sizes.end(), [value](int32_t s) { return s != value; });
}

} // namespace

// The view's model: every question goes to the control, so the counts and cells are the
// control's own and the view never holds a copy. The view is freed later than the control (its
// deletion is deferred), and its timers may still ask: once the control is gone the model is empty.
class TCustomGrid::TModel final : public QAbstractTableModel {
public:
    TModel(TCustomGrid& grid, QObject* parent) : QAbstractTableModel(parent), m_grid(&grid) {}
    // Wrapped in a reset so the view drops its cached row and column counts and asks again, now
    // getting zero.
    void Detach() {
        beginResetModel();
        m_grid = nullptr;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || !m_grid ? 0 : m_grid->GetRowCount();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() || !m_grid ? 0 : m_grid->GetColCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || !m_grid) return {};
        // A cell is fixed if it lies in a fixed column or a fixed row.
        const bool fixed = index.column() < m_grid->GetFixedCols() || index.row() < m_grid->GetFixedRows();
        switch (role) {
        case Qt::DisplayRole:
        // Display and edit both show CellText, so an editor opens on the current text.
        case Qt::EditRole: return ToQString(m_grid->CellText(index.column(), index.row()));
        case Qt::BackgroundRole: return QColor(ColorToQRgb(fixed ? m_grid->GetFixedColor() : m_grid->GetColor()));
        default: return {};
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole || !m_grid) return false;
        bool done = false;
        // done is set only after SetCellText returns, so if that call throws, the view is told the
        // edit failed.
        CallSafely([&] {
            m_grid->SetCellText(index.column(), index.row(), FromQString(value.toString()));
            done = true;
        });
        return done;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (!m_grid) return f;
        const bool fixed = index.column() < m_grid->GetFixedCols() || index.row() < m_grid->GetFixedRows();
        // Options is a bit set keyed by enumerator ordinal. Cells become editable only with
        // goEditing set, and fixed cells never do.
        if ((m_grid->GetOptions() & (1u << goEditing)) && !fixed) f |= Qt::ItemIsEditable;
        return f;
    }
    // An empty reset makes the view ask for counts and data again. It is used after any change to
    // counts, cells or colours.
    void Reset() {
        beginResetModel();
        endResetModel();
    }

private:
    TCustomGrid* m_grid; // null once the control is gone
};

// ==== TCustomGrid ================================================================================

WINLIB_DEFINE_CLASS(TCustomGrid, TWinControl, nullptr)

TCustomGrid::TCustomGrid(TComponent* owner) : TWinControl(owner), m_colWidths(5, 64), m_rowHeights(5, 24) {
    // The width and height vectors start at 5 entries of 64 and 24, matching the published
    // defaults.
    SetBounds(0, 0, 320, 120);
    SetTabStop(true);
    SetColor(clWindow);
}

TCustomGrid::~TCustomGrid() {
    // m_model is null when the view, and the model parented to it, are already freed; otherwise
    // detaching empties the model for the view's remaining life.
    if (TModel* model = m_model.data()) model->Detach();
}

// Null until the widget is created, so each setter stores its value and ApplySizes or the model
// applies it later.
QTableView* TCustomGrid::View() const { return qobject_cast<QTableView*>(WidgetIfAllocated()); }

QWidget* TCustomGrid::CreateWidget(QWidget* parent) {
    auto* view = new TWinWidget<QTableView>(this, parent);
    // The model is parented to the view and freed with it, not with the control.
    m_model = new TModel(*this, view);
    view->setModel(m_model);
    return view;
}

void TCustomGrid::InitializeWidget(QWidget& widget) {
    auto& view = static_cast<QTableView&>(widget);
    view.horizontalHeader()->hide();
    view.verticalHeader()->hide();
    view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
    // Selection changes, by user or by SetCol and SetRow through setCurrentIndex, update m_col and
    // m_row first, then fire OnSelectCell. An invalid current index is ignored.
    QObject::connect(view.selectionModel(), &QItemSelectionModel::currentChanged, &view,
                     [this](const QModelIndex& current) {
                         CallSafely([this, current] {
                             if (!current.isValid()) return;
                             m_col = current.column();
                             m_row = current.row();
                             OnSelectCell(this);
                         });
                     });
    ApplySizes();
    TWinControl::InitializeWidget(widget);
}

void TCustomGrid::ApplySizes() {
    QTableView* view = View();
    if (!view) return;
    // A minimum of 0 lets a width of 0 hide a section; negative sizes are clamped to 0 below.
    view->horizontalHeader()->setMinimumSectionSize(0);
    view->verticalHeader()->setMinimumSectionSize(0);
    view->horizontalHeader()->setDefaultSectionSize(std::max(m_defaultColWidth, 0));
    view->verticalHeader()->setDefaultSectionSize(std::max(m_defaultRowHeight, 0));
    // Only entries that differ from the default are set per section; the rest use the default
    // section size. With default 64 and widths {64, 100, 64}, only column 1 is set.
    for (size_t i = 0; i < m_colWidths.size(); ++i)
        if (m_colWidths[i] != m_defaultColWidth) view->setColumnWidth(static_cast<int>(i), std::max(m_colWidths[i], 0));
    for (size_t i = 0; i < m_rowHeights.size(); ++i)
        if (m_rowHeights[i] != m_defaultRowHeight)
            view->setRowHeight(static_cast<int>(i), std::max(m_rowHeights[i], 0));
    // QTableView draws lines in both directions or none, so either goVertLine or goHorzLine turns
    // on both, provided the line width is above 0.
    view->setShowGrid((m_options & ((1u << goVertLine) | (1u << goHorzLine))) != 0 && m_gridLineWidth > 0);
    view->setSelectionBehavior((m_options & (1u << goRowSelect)) ? QAbstractItemView::SelectRows
                                                                 : QAbstractItemView::SelectItems);
    const bool h = m_scrollBars == TScrollStyle::ssHorizontal || m_scrollBars == TScrollStyle::ssBoth;
    const bool v = m_scrollBars == TScrollStyle::ssVertical || m_scrollBars == TScrollStyle::ssBoth;
    view->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // bsSingle gets a styled panel frame; any other value gets none.
    view->setFrameShape(m_borderStyle == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TCustomGrid::GridChanged() {
    // The sizes are applied after the reset so they land on the header sections the reset rebuilt.
    if (m_model) m_model->Reset();
    ApplySizes();
}

void TCustomGrid::SetColCount(int32_t value) {
    // Validates, skips unchanged counts, then resizes the widths. New columns get the default
    // width and removed ones are dropped. FixedCols is cut back before the subclass prunes cells
    // and the view refreshes: going from 5 to 3 columns with 4 fixed leaves 3 fixed.
    CheckCount("ColCount", value);
    if (value == m_colCount) return;
    const int32_t old = m_colCount;
    m_colCount = value;
    m_colWidths.resize(static_cast<size_t>(value), m_defaultColWidth);
    m_fixedCols = std::min(m_fixedCols, value);
    SizeChanged(old, m_rowCount);
    GridChanged();
}

void TCustomGrid::SetRowCount(int32_t value) {
    CheckCount("RowCount", value);
    if (value == m_rowCount) return;
    const int32_t old = m_rowCount;
    m_rowCount = value;
    m_rowHeights.resize(static_cast<size_t>(value), m_defaultRowHeight);
    m_fixedRows = std::min(m_fixedRows, value);
    SizeChanged(m_colCount, old);
    GridChanged();
}

void TCustomGrid::SetFixedCols(int32_t value) {
    // Clamped to the current count: SetFixedCols(7) on 5 columns gives 5, and -1 gives 0.
    m_fixedCols = std::clamp(value, 0, m_colCount);
    GridChanged();
}
void TCustomGrid::SetFixedRows(int32_t value) {
    m_fixedRows = std::clamp(value, 0, m_rowCount);
    GridChanged();
}

void TCustomGrid::SetDefaultColWidth(int32_t value) {
    m_defaultColWidth = value;
    // A new default overwrites every column's own width, not just the ones still at the old
    // default.
    std::fill(m_colWidths.begin(), m_colWidths.end(), value);
    GridChanged();
}
void TCustomGrid::SetDefaultRowHeight(int32_t value) {
    m_defaultRowHeight = value;
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), value);
    GridChanged();
}

int32_t TCustomGrid::GetColWidth(int32_t col) const {
    // Out of range, the default width is returned rather than failing.
    return col >= 0 && col < m_colCount ? m_colWidths[static_cast<size_t>(col)] : m_defaultColWidth;
}
void TCustomGrid::SetColWidth(int32_t col, int32_t value) {
    // Out-of-range columns are ignored. A valid one is pushed straight to the view without
    // resetting the model.
    if (col < 0 || col >= m_colCount) return;
    m_colWidths[static_cast<size_t>(col)] = value;
    if (QTableView* view = View()) view->setColumnWidth(col, std::max(value, 0));
}
int32_t TCustomGrid::GetRowHeight(int32_t row) const {
    return row >= 0 && row < m_rowCount ? m_rowHeights[static_cast<size_t>(row)] : m_defaultRowHeight;
}
void TCustomGrid::SetRowHeight(int32_t row, int32_t value) {
    if (row < 0 || row >= m_rowCount) return;
    m_rowHeights[static_cast<size_t>(row)] = value;
    if (QTableView* view = View()) view->setRowHeight(row, std::max(value, 0));
}

void TCustomGrid::SetFixedColor(TColor value) {
    m_fixedColor = value;
    GridChanged();
}
void TCustomGrid::SetGridLineWidth(int32_t value) {
    // Only whether the width is above 0 matters; ApplySizes uses it to show or hide the grid
    // lines.
    m_gridLineWidth = value;
    ApplySizes();
}
void TCustomGrid::SetOptions(TGridOptions value) {
    m_options = value;
    GridChanged();
}
void TCustomGrid::SetScrollBars(TScrollStyle value) {
    CheckEnumValue("ScrollBars", static_cast<size_t>(value), 4);
    m_scrollBars = value;
    ApplySizes();
}
void TCustomGrid::SetBorderStyle(TBorderStyle value) {
    CheckEnumValue("BorderStyle", static_cast<size_t>(value), 2);
    m_borderStyle = value;
    ApplySizes();
}
void TCustomGrid::SetCol(int32_t value) {
    // Out-of-range values are ignored. The view's current index moves to (m_row, m_col), which
    // runs the currentChanged handler and fires OnSelectCell.
    if (value < 0 || value >= m_colCount) return;
    m_col = value;
    if (QTableView* view = View()) view->setCurrentIndex(view->model()->index(m_row, m_col));
}
void TCustomGrid::SetRow(int32_t value) {
    if (value < 0 || value >= m_rowCount) return;
    m_row = value;
    if (QTableView* view = View()) view->setCurrentIndex(view->model()->index(m_row, m_col));
}

void TCustomGrid::ColorChanged() {
    TWinControl::ColorChanged();
    // BackgroundRole reads GetColor for non-fixed cells, so the model is reset to repaint them.
    if (m_model) m_model->Reset();
}

void TCustomGrid::DefineProperties(TFiler& filer) {
    TWinControl::DefineProperties(filer);
    filer.DefineProperty(
        "ColWidths",
        [this](TReader& reader) {
            // ReadSizes keeps the vector's current length, so entries beyond ColCount are dropped;
            // GridChanged then pushes the read sizes to the view.
            ReadSizes(reader, m_colWidths);
            GridChanged();
        },
        [this](TWriter& writer) { WriteSizes(writer, m_colWidths); }, AnyDiffers(m_colWidths, m_defaultColWidth));
    filer.DefineProperty(
        "RowHeights",
        [this](TReader& reader) {
            ReadSizes(reader, m_rowHeights);
            GridChanged();
        },
        [this](TWriter& writer) { WriteSizes(writer, m_rowHeights); }, AnyDiffers(m_rowHeights, m_defaultRowHeight));
}

// ==== TStringGrid ================================================================================

namespace {

void PublishGridHead(TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("BorderStyle", &TCustomGrid::GetBorderStyle, &TCustomGrid::SetBorderStyle).Default(1));
    PublishColor(m);
}

void PublishGridTail(TClassMembers& m) {
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
}

void PublishGridEvents(TClassMembers& m) {
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
    m.Add(Prop("OnSelectCell", &TCustomGrid::OnSelectCell));
}

} // namespace

WINLIB_DEFINE_CLASS(TStringGrid, TCustomGrid, [](TClassMembers& m) {
    PublishGridHead(m);
    // Default 5 for ColCount and RowCount, and 64 and 24 for the sizes, match the vectors built in
    // the TCustomGrid constructor.
    m.Add(Prop("ColCount", &TCustomGrid::GetColCount, &TCustomGrid::SetColCount).Default(5));
    PublishCtl3D(m);
    m.Add(Prop("DefaultColWidth", &TCustomGrid::GetDefaultColWidth, &TCustomGrid::SetDefaultColWidth).Default(64));
    m.Add(Prop("DefaultRowHeight", &TCustomGrid::GetDefaultRowHeight, &TCustomGrid::SetDefaultRowHeight).Default(24));
    PublishDrag(m);
    PublishEnabled(m);
    m.Add(Prop("FixedColor", &TCustomGrid::GetFixedColor, &TCustomGrid::SetFixedColor, ColorPropertyType())
              .Default(clBtnFace));
    m.Add(Prop("FixedCols", &TCustomGrid::GetFixedCols, &TCustomGrid::SetFixedCols).Default(1));
    m.Add(Prop("FixedRows", &TCustomGrid::GetFixedRows, &TCustomGrid::SetFixedRows).Default(1));
    PublishFont(m);
    m.Add(Prop("GridLineWidth", &TCustomGrid::GetGridLineWidth, &TCustomGrid::SetGridLineWidth).Default(1));
    m.Add(Prop("Options", &TCustomGrid::GetOptions, &TCustomGrid::SetOptions, GridOptionsType())
              .Default(DefaultGridOptions));
    PublishGridTail(m);
    m.Add(Prop("RowCount", &TCustomGrid::GetRowCount, &TCustomGrid::SetRowCount).Default(5));
    m.Add(Prop("ScrollBars", &TCustomGrid::GetScrollBars, &TCustomGrid::SetScrollBars).Default(3));
    PublishShowHint(m);
    PublishTabs(m, true);
    PublishVisible(m);
    PublishGridEvents(m);
})

TStringGrid::TStringGrid(TComponent* owner) : TCustomGrid(owner) {}

std::string TStringGrid::CellText(int32_t col, int32_t row) const {
    // Cells never set, or set to empty, have no entry and read as an empty string.
    const auto it = m_cells.find(Key(col, row));
    return it == m_cells.end() ? std::string() : it->second;
}

void TStringGrid::SetCellText(int32_t col, int32_t row, const std::string& value) {
    // Out-of-range cells are ignored. An empty value removes the entry, so the map holds only
    // non-empty cells.
    if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount()) return;
    if (value.empty())
        m_cells.erase(Key(col, row));
    else
        m_cells[Key(col, row)] = value;
    // Each cell change resets the whole model.
    GridChanged();
}

void TStringGrid::SizeChanged(int32_t oldColCount, int32_t oldRowCount) {
    // Only a shrink can leave cells outside the grid. The key keeps the column in the low 32 bits
    // and the row in the high 32: column 2, row 3 is (3 << 32) | 2.
    if (GetColCount() >= oldColCount && GetRowCount() >= oldRowCount) return;
    std::erase_if(m_cells, [this](const auto& cell) {
        const auto col = static_cast<int32_t>(cell.first & 0xFFFFFFFFu);
        const auto row = static_cast<int32_t>(cell.first >> 32);
        return col >= GetColCount() || row >= GetRowCount();
    });
}

// ==== TValueListEditor ===========================================================================

WINLIB_DEFINE_CLASS(TValueListEditor, TCustomGrid, [](TClassMembers& m) {
    PublishGridHead(m);
    PublishCtl3D(m);
    m.Add(Prop("DefaultColWidth", &TCustomGrid::GetDefaultColWidth, &TCustomGrid::SetDefaultColWidth).Default(150));
    m.Add(Prop("DefaultRowHeight", &TCustomGrid::GetDefaultRowHeight, &TCustomGrid::SetDefaultRowHeight).Default(18));
    PublishDrag(m);
    PublishEnabled(m);
    m.Add(Prop("FixedColor", &TCustomGrid::GetFixedColor, &TCustomGrid::SetFixedColor, ColorPropertyType())
              .Default(clBtnFace));
    PublishFont(m);
    m.Add(Prop("KeyTitle", &TValueListEditor::GetKeyTitle, &TValueListEditor::SetKeyTitle)
              .Stored(&TValueListEditor::IsKeyTitleStored));
    PublishGridTail(m);
    m.Add(Prop("ScrollBars", &TCustomGrid::GetScrollBars, &TCustomGrid::SetScrollBars).Default(3));
    PublishShowHint(m);
    m.Add(Prop("Strings", &TValueListEditor::GetStrings, &TValueListEditor::SetStrings));
    PublishTabs(m, true);
    m.Add(Prop("ValueTitle", &TValueListEditor::GetValueTitle, &TValueListEditor::SetValueTitle)
              .Stored(&TValueListEditor::IsValueTitleStored));
    PublishVisible(m);
    PublishGridEvents(m);
    m.Add(Prop("OnStringsChange", &TValueListEditor::OnStringsChange));
})

TValueListEditor::TValueListEditor(TComponent* owner) : TCustomGrid(owner), m_strings(std::make_unique<TStringList>()) {
    SetBounds(0, 0, 306, 300);
    // SetDefaultColWidth runs after SetColCount, so both columns end up 150 wide and both rows 18
    // high.
    SetColCount(2);
    SetFixedCols(0);
    SetRowCount(2);
    SetDefaultColWidth(150);
    SetDefaultRowHeight(18);
    // Hooked after the setup calls, so building the grid fires no OnStringsChange.
    m_strings->OnChange = TNotifyEvent([this](TObject*) { StringsChanged(); });
}

// Clearing the handler means any OnChange raised while m_strings is torn down after this body
// finds nothing to call.
TValueListEditor::~TValueListEditor() { m_strings->OnChange = TNotifyEvent(); }

TStrings* TValueListEditor::GetStrings() const { return m_strings.get(); }

void TValueListEditor::SetStrings(TStrings* value) {
    if (value && value != m_strings.get()) m_strings->Assign(value);
}

void TValueListEditor::SetKeyTitle(const std::string& value) {
    m_keyTitle = value;
    GridChanged();
}
void TValueListEditor::SetValueTitle(const std::string& value) {
    m_valueTitle = value;
    GridChanged();
}

void TValueListEditor::StringsChanged() {
    // One title row, then one row per line; an empty list still shows one empty row.
    const int32_t lines = m_strings->GetCount();
    // Zero lines give 2 rows, and three lines give 4, capped at MaxGridCount.
    SetRowCount(std::min(std::max(lines, 1) + 1, MaxGridCount));
    // Needed even though SetRowCount may refresh already: an edit that keeps the line count makes
    // SetRowCount return early.
    GridChanged();
    OnStringsChange(this);
}

std::string TValueListEditor::CellText(int32_t col, int32_t row) const {
    // Row 0 shows the two titles; any third column is blank.
    if (row == 0) return col == 0 ? m_keyTitle : col == 1 ? m_valueTitle : std::string();
    if (row < 1 || row > m_strings->GetCount() || col < 0 || col > 1) return {};
    const std::string line = m_strings->Get(row - 1);
    // Splits at the first '=': "a=b=c" gives key "a" and value "b=c". A line with no '=' is all
    // key with an empty value, since substr up to npos takes the whole line.
    const size_t eq = line.find('=');
    if (col == 0) return line.substr(0, eq);
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

void TValueListEditor::SetCellText(int32_t col, int32_t row, const std::string& value) {
    // Editing the row just after the last line appends a new line with the other half empty. With
    // 3 lines, row 4 gets "k=" or "=v"; rows further out are ignored.
    if (col < 0 || col > 1 || row < 1) return;
    if (row > m_strings->GetCount()) {
        if (row != m_strings->GetCount() + 1) return;
        m_strings->Add(col == 0 ? value + "=" : "=" + value);
        return;
    }
    const std::string key = CellText(0, row);
    const std::string val = CellText(1, row);
    // The line is rebuilt from the new text and the other cell's current text.
    m_strings->Put(row - 1, col == 0 ? value + "=" + val : key + "=" + value);
}

namespace {
bool SameAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Only ASCII A to Z are folded, by adding 32; every other byte must match exactly.
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}
} // namespace

std::string TValueListEditor::GetValue(const std::string& key) const {
    // Returns the first line whose key matches ignoring ASCII case. A missing key and an empty
    // value both give an empty string.
    for (int32_t i = 0; i < m_strings->GetCount(); ++i)
        if (SameAscii(CellText(0, i + 1), key)) return CellText(1, i + 1);
    return {};
}

void TValueListEditor::SetValue(const std::string& key, const std::string& value) {
    for (int32_t i = 0; i < m_strings->GetCount(); ++i)
        if (SameAscii(CellText(0, i + 1), key)) {
            // The first matching line is rewritten with the key as the caller spelled it:
            // SetValue("NAME", "y") over "Name=x" gives "NAME=y". With no match, a line is
            // appended.
            m_strings->Put(i, key + "=" + value);
            return;
        }
    m_strings->Add(key + "=" + value);
}

} // namespace kelvory::winlib
