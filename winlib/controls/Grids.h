// Grids.h — the string grid and the value-list editor over one grid control.
// A grid shows ColCount x RowCount cells through a QTableView whose model asks the control for
// each cell's text, so nothing is stored per cell that the control does not hold itself. String
// grid cells are run-time data, held sparsely (only cells with text take memory) and never
// streamed. Column widths and row heights stream as the defined properties "ColWidths" and
// "RowHeights" (lists of integers), written only when some entry differs from the default.
//
// Bounds: ColCount and RowCount above MaxGridCount are refused (EInvalidOperation), so a form
// file cannot make a grid that exhausts memory; list entries past the column or row count are
// read and ignored. A negative width read from a file is kept for the round trip and drawn as 0.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Strings.h"
#include "winlib/controls/Edits.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QTableView;

namespace kelvory::winlib {

inline constexpr int32_t MaxGridCount = 100000;

// TGridOptions bits.
WINLIB_ENUM(TGridOption, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
            goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor,
            goThumbTracking)
using TGridOptions = uint16_t;
inline constexpr TGridOptions DefaultGridOptions =
    (1u << goFixedVertLine) | (1u << goFixedHorzLine) | (1u << goVertLine) | (1u << goHorzLine) | (1u << goRangeSelect);
const TTypeInfo& GridOptionsType();

class TCustomGrid : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TCustomGrid(TComponent* owner);
    ~TCustomGrid() override;
    bool HasSetCaptionStyle() const override { return false; }

    int32_t GetColCount() const { return m_colCount; }
    void SetColCount(int32_t value);
    int32_t GetRowCount() const { return m_rowCount; }
    void SetRowCount(int32_t value);
    int32_t GetFixedCols() const { return m_fixedCols; }
    void SetFixedCols(int32_t value);
    int32_t GetFixedRows() const { return m_fixedRows; }
    void SetFixedRows(int32_t value);
    // Setting a default width or height resets every column's width or row's height to it.
    int32_t GetDefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int32_t value);
    int32_t GetDefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int32_t value);
    int32_t GetColWidth(int32_t col) const;
    void SetColWidth(int32_t col, int32_t value);
    int32_t GetRowHeight(int32_t row) const;
    void SetRowHeight(int32_t row, int32_t value);
    TColor GetFixedColor() const { return m_fixedColor; }
    void SetFixedColor(TColor value);
    int32_t GetGridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int32_t value);
    TGridOptions GetOptions() const { return m_options; }
    void SetOptions(TGridOptions value);
    TScrollStyle GetScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle value);
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int32_t GetCol() const { return m_col; }
    void SetCol(int32_t value);
    int32_t GetRow() const { return m_row; }
    void SetRow(int32_t value);

    // The text of cell ([col], [row]); empty outside the grid.
    virtual std::string CellText(int32_t col, int32_t row) const = 0;
    // Sets that text; cells outside the grid are ignored.
    virtual void SetCellText(int32_t col, int32_t row, const std::string& value) = 0;
    QTableView* View() const;
    // Tells the view that cells, counts or sizes changed.
    void GridChanged();

    TNotifyEvent OnSelectCell;

    void DefineProperties(TFiler& filer) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void ColorChanged() override;
    bool ClicksOnMouseUp() const override { return false; }
    // The counts changed: string grids drop the cells that fell outside.
    virtual void SizeChanged(int32_t oldColCount, int32_t oldRowCount) {
        (void)oldColCount;
        (void)oldRowCount;
    }
    void ApplySizes();

private:
    class TModel;
    QPointer<TModel> m_model; // owned by the view (Qt child), which may outlast the grid
    int32_t m_colCount = 5;
    int32_t m_rowCount = 5;
    int32_t m_fixedCols = 1;
    int32_t m_fixedRows = 1;
    int32_t m_defaultColWidth = 64;
    int32_t m_defaultRowHeight = 24;
    std::vector<int32_t> m_colWidths;
    std::vector<int32_t> m_rowHeights;
    TColor m_fixedColor = clBtnFace;
    int32_t m_gridLineWidth = 1;
    TGridOptions m_options = DefaultGridOptions;
    TScrollStyle m_scrollBars = TScrollStyle::ssBoth;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
    int32_t m_col = 1;
    int32_t m_row = 1;
};

class TStringGrid : public TCustomGrid {
    WINLIB_OBJECT
public:
    explicit TStringGrid(TComponent* owner);

    std::string CellText(int32_t col, int32_t row) const override;
    void SetCellText(int32_t col, int32_t row, const std::string& value) override;
    std::string GetCells(int32_t col, int32_t row) const { return CellText(col, row); }
    void SetCells(int32_t col, int32_t row, const std::string& value) { SetCellText(col, row, value); }
    // Cells holding text (for tests of the sparse store).
    size_t StoredCellCount() const { return m_cells.size(); }

protected:
    void SizeChanged(int32_t oldColCount, int32_t oldRowCount) override;

private:
    static uint64_t Key(int32_t col, int32_t row) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
    }
    std::unordered_map<uint64_t, std::string> m_cells;
};

// Two columns, key and value, under a title row. Strings holds the rows as "key=value" lines.
class TValueListEditor : public TCustomGrid {
    WINLIB_OBJECT
public:
    explicit TValueListEditor(TComponent* owner);
    ~TValueListEditor() override;

    TStrings* GetStrings() const;
    void SetStrings(TStrings* value);
    const std::string& GetKeyTitle() const { return m_keyTitle; }
    void SetKeyTitle(const std::string& value);
    const std::string& GetValueTitle() const { return m_valueTitle; }
    void SetValueTitle(const std::string& value);
    bool IsKeyTitleStored() const { return m_keyTitle != "Key"; }
    bool IsValueTitleStored() const { return m_valueTitle != "Value"; }
    // The value of the first row whose key is [key] (ASCII case-blind); empty when none.
    std::string GetValue(const std::string& key) const;
    void SetValue(const std::string& key, const std::string& value);

    std::string CellText(int32_t col, int32_t row) const override;
    void SetCellText(int32_t col, int32_t row, const std::string& value) override;

    TNotifyEvent OnStringsChange;

private:
    void StringsChanged();
    std::unique_ptr<TStringList> m_strings;
    std::string m_keyTitle = "Key";
    std::string m_valueTitle = "Value";
};

} // namespace kelvory::winlib
