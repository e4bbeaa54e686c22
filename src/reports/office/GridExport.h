#pragma once
// The grid export: any object grid (or any grid with a cell-value
// callback) written as a workbook (.xlsx, through libxlsxwriter) or as
// tab-separated text. The export dialog is a widget of src/gui
// (gui/dialogs/GridToExcelDialog.h); what it writes is here.
//
// A grid becomes a table first (TableOfGrid): the title, the heads, the
// column widths in characters, and one typed cell per exported column and
// row. An object grid's indicator column (column 0 with fixed columns) is
// not exported, its other fixed columns are written bold; a row without an
// element of the grid's list is left out.
//
// Cell types (the value of the column's expression on the row's element,
// evaluated with the read check; an unreadable value stays empty):
// currency: two decimals ("0.00"), in hours (amount / 60) under a minutes
// renderer; floating numbers: two decimals; whole numbers: "0", in hours
// with two decimals under a minutes renderer, as a fraction of a day with
// "hh:mm" under the time renderer; dates: the date part with the locale's
// short date; anything else: the renderer's display text without carriage
// returns, as text (in the workbook with Excel's quote prefix, the
// apostrophe that keeps a text a text). Minutes renderers, by name (any
// prefix before a "." ignored, case ignored): MinuteRenderer,
// DezimalRenderer, MinutenExtRenderer, CascMinuteRenderer, rndPlanMinuten,
// rdrKTInfo, rndTabMinuten, rndMinuten; the time renderer: TimeRenderer.
//
// Workbook layout: with a title, A1 holds it (bold, size 16), the heads
// (bold) are row 3 and the data start at row 4; without one the heads are
// row 1 and the data start at row 2. Every data cell is aligned to the top.
//
// Text: fields separated by a tab, lines ended by CR LF, UTF-8. Heads and
// texts in double quotes (inner quotes doubled); currency as "0.00" with
// the locale's decimal separator, whole numbers as their display text,
// dates in the short date format, all three without quotes; an empty value
// leaves the field empty.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "platform/DateTime.h"

namespace kalmor {

class TKernElement;
class TKernRenderer;
class TQorStringRenderer;
class TxonKernCustomGrid;

enum class TExportKind { Empty, Text, Amount, Float, Integer, Date };
enum class TExportUnit { Plain, Minutes, Time };

struct TExportCell {
    TExportKind Kind = TExportKind::Empty;
    TExportUnit Unit = TExportUnit::Plain;
    std::string Text;  // the display text (texts, whole numbers)
    Currency Amount;
    double Float = 0;
    int64_t Integer = 0;
    TDateTime Date = 0;
    bool Bold = false;
    // A value from a cell-value callback (quoted in the text export).
    bool FromCallback = false;
};

struct TExportTable {
    std::string Title;
    std::vector<std::string> Heads;
    std::vector<int> Widths;  // characters
    std::vector<std::vector<TExportCell>> Rows;
};

// What a cell-value callback answers for a cell: the element whose value
// it shows (a member of a business object, taken only under the reader's
// read check of the report labels, ReaderValues.h: one he may not read
// leaves the cell empty), or a text of the grid's own (a head, a caption).
class TGridCell {
public:
    void Show(TKernElement* element, int32_t representation = 1);
    void Text(const std::string& text);
    const Variant& Value() const { return value_; }
    const std::string& Shown() const { return shown_; }

private:
    Variant value_;
    std::string shown_;
};

// The cell-value callback: grid column, grid row (0: the head), the cell.
using TGridCellValue = std::function<void(int column, int row, TGridCell& cell)>;

// The renderer kind of a renderer name.
TExportUnit UnitOfRenderer(const std::string& rendererName);
// The cell of a value (an expression's result) under a renderer kind.
TExportCell CellOfValue(const Variant& value, const std::string& displayText, TExportUnit unit);

// The main data module's renderer behind a column's renderer (a form may
// wrap the shared renderers); nullptr for one of its own.
using TSharedRendererOf = std::function<TQorStringRenderer*(TKernRenderer* renderer)>;

// The table of the grid; charWidth is the pixel width of "0" in the grid's
// font. Without sharedRenderer a column's renderer counts when it is a
// shared renderer itself.
TExportTable TableOfGrid(TxonKernCustomGrid& grid, const std::string& title, const TGridCellValue& callback,
                         int charWidth, const TSharedRendererOf& sharedRenderer = nullptr);

// The proposed file name: the title up to its first ":", else empty.
std::string ProposedExportName(const std::string& title);

// Writes the workbook (whole or not at all); raises with a clear message.
void WriteWorkbook(const TExportTable& table, const std::string& path);
// The text export of the table, and the file written with it.
std::string TextExport(const TExportTable& table);
void WriteTextExport(const TExportTable& table, const std::string& path);

}  // namespace kalmor
