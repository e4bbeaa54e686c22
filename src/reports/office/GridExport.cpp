/*
 * Turns the contents of a grid into a table of typed cells and writes that table as an Excel
 * workbook or as tab-separated text. TableOfGrid is the one step that touches the grid: it takes
 * each cell from a callback or evaluates the column's expression on the row's element, and
 * CellOfValue sorts the result into a kind and a unit. The two writers see only the finished
 * table, so they can differ in presentation without reading the grid again. The workbook is built
 * beside its target, reworked after closing and only then renamed into place.
 */
#include "reports/office/GridExport.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "app/dbmQorU.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "binding/KernFollowerController.h"
#include "binding/xonKernGrid.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/TranslationManager.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "platform/NumberFormat.h"
#include "reports/engine/BandEngine.h"
#include "reports/office/OfficeTemplate.h"
#include "reports/service/ReaderValues.h"

namespace kalmor {
namespace {

constexpr size_t kMaxCellText = 32767;  // what a workbook cell holds

// Leaves "\n" as the sole line break: "a\r\nb" becomes "a\nb". WriteWorkbook counts these to set
// the row height and to switch on wrapping.
std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Doubles inner quotes, so 5" pipe becomes "5"" pipe". Tabs and line breaks inside the quotes stay
// as they are and do not end the field.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// A renderer that throws costs only its own text: the cell falls back to the plain text of the
// value and the export goes on. The same fallback serves columns without such a renderer.
std::string DisplayTextOf(TQorStringRenderer* named, TKernElement* element, int32_t representation,
                          const std::string& expression, const std::string& fallback) {
    if (named) {
        try {
            return named->GetAsString(element, representation, expression);
        } catch (const std::exception&) {
        }
    }
    return fallback;
}

// Formats of the workbook, made once per kind.
class Formats {
public:
    explicit Formats(lxw_workbook* workbook) : workbook_(workbook) {}
    // Every argument that changes the format must be part of the key, else two different formats
    // would share one entry. The title's bold at size 16 gives the key "100016.000000|". The
    // formats belong to the workbook and are freed when it is closed, so no pointer from here may
    // be used after that.
    lxw_format* Get(bool bold, bool top, const std::string& numberFormat, bool quote, double size = 0,
                    bool wrap = false) {
        const std::string key = std::to_string(bold) + std::to_string(top) + std::to_string(quote) +
                                std::to_string(wrap) + std::to_string(size) + "|" + numberFormat;
        auto found = formats_.find(key);
        if (found != formats_.end()) return found->second;
        lxw_format* format = workbook_add_format(workbook_);
        if (bold) format_set_bold(format);
        if (top) format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
        if (!numberFormat.empty()) format_set_num_format(format, numberFormat.c_str());
        // Set after the number format, so "@" wins if both are given. MarkQuotePrefixes later
        // finds the text cells by this very code.
        if (quote) format_set_num_format(format, "@");  // made a quote prefix when the workbook is closed
        if (size > 0) format_set_font_size(format, size);
        if (wrap) format_set_text_wrap(format);  // the row grows with the lines
        formats_.emplace(key, format);
        return format;
    }

private:
    lxw_workbook* workbook_;
    std::map<std::string, lxw_format*> formats_;
};

// Turns the writer's return codes into exceptions, so that a failing cell ends up in the one
// clean-up path of WriteWorkbook.
void Check(lxw_error error) {
    if (error != LXW_NO_ERROR)
        throw Exception(Format(Translate("Die Excel-Datei kann nicht geschrieben werden: %s"), {lxw_strerror(error)}));
}

// The length is counted in UTF-8 bytes, which are never fewer than the characters Excel counts, so
// a text that passes here also fits the cell.
std::string CellText(const std::string& text) {
    if (text.size() <= kMaxCellText) return text;
    // text[cut] is the first byte to be dropped. If a two-byte "ä" occupies bytes 32766 and 32767,
    // text[32767] is a continuation byte, cut steps back to 32766 and the whole letter goes.
    size_t cut = kMaxCellText;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // a whole character
    return text.substr(0, cut);
}

// The text cells' format ("@", id 49) also gets Excel's quote prefix (the
// apostrophe that keeps a text a text), which the writer does not know.
void MarkQuotePrefixes(const std::string& path) {
    // Works on the finished file, so the workbook must be closed before this call.
    office::TPackage package = office::ReadPackageFile(path);
    auto styles = package.Parts.find("xl/styles.xml");
    if (styles == package.Parts.end()) return;
    pugi::xml_document doc;
    if (!doc.load_buffer(styles->second.data(), styles->second.size()))
        throw Exception(Translate("Die Excel-Datei kann nicht geschrieben werden."));
    // 49 is Excel's built-in number for "@"; the loop adds the numbers of custom formats with the
    // same code.
    std::set<std::string> textFormats{"49"};
    for (pugi::xml_node format : doc.document_element().child("numFmts").children("numFmt"))
        if (std::string(format.attribute("formatCode").value()) == "@") textFormats.insert(format.attribute("numFmtId").value());
    // The cellXfs entries are what cells refer to by index, so marking an entry reaches every cell
    // that uses it.
    for (pugi::xml_node xf = doc.document_element().child("cellXfs").child("xf"); xf; xf = xf.next_sibling("xf"))
        if (textFormats.count(xf.attribute("numFmtId").value())) xf.append_attribute("quotePrefix") = "1";
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    styles->second = out.str();
    office::WriteFileAtomically(path, office::WritePackage(package));
}

}  // namespace

// The name may carry an owner in front: for "module.rndMinuten" only the part after the last dot
// is compared. An empty or unlisted name gives Plain, which leaves the number unscaled.
TExportUnit UnitOfRenderer(const std::string& rendererName) {
    std::string name = rendererName;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
    for (const char* minutes : {"MinuteRenderer", "DezimalRenderer", "MinutenExtRenderer", "CascMinuteRenderer",
                                "rndPlanMinuten", "rdrKTInfo", "rndTabMinuten", "rndMinuten"})
        if (text::SameText(name, minutes)) return TExportUnit::Minutes;
    if (text::SameText(name, "TimeRenderer")) return TExportUnit::Time;
    return TExportUnit::Plain;
}

// The unit survives only where WriteWorkbook scales by it: minutes for amounts, minutes and time
// for integers. Other filled kinds are reset to Plain.
TExportCell CellOfValue(const Variant& value, const std::string& displayText, TExportUnit unit) {
    TExportCell cell;
    cell.Unit = unit;
    // The display text decides too: where a renderer shows nothing for a value, the exported cell
    // stays empty even though a value exists.
    if (value.IsEmptyOrNull() || displayText.empty()) return cell;
    switch (value.Kind()) {
        case VarKind::Currency:
            cell.Kind = TExportKind::Amount;
            cell.Amount = value.AsCurrency();
            if (unit == TExportUnit::Time) cell.Unit = TExportUnit::Plain;
            break;
        case VarKind::Double:
            cell.Kind = TExportKind::Float;
            cell.Float = value.AsDouble();
            cell.Unit = TExportUnit::Plain;
            break;
        case VarKind::Int32:
        case VarKind::Int64:
        case VarKind::UInt32:
            cell.Kind = TExportKind::Integer;
            cell.Integer = value.AsInt64();
            // The shown text is kept beside the number because TextExport prints the text, while
            // the workbook gets the number.
            cell.Text = displayText;
            break;
        case VarKind::DateTime:
            cell.Kind = TExportKind::Date;
            cell.Date = DateOf(value.AsDateTime());
            cell.Unit = TExportUnit::Plain;
            break;
        default:
            cell.Kind = TExportKind::Text;
            cell.Text = WithoutCarriageReturns(displayText);
            cell.Unit = TExportUnit::Plain;
            break;
    }
    return cell;
}

// Cuts at the first colon: "Leistungen: Mai: A" gives "Leistungen". Without a colon, or with one
// in front, the result is empty.
std::string ProposedExportName(const std::string& title) {
    const size_t colon = title.find(':');
    return colon == std::string::npos ? std::string() : title.substr(0, colon);
}

// Clears the old contents first, so a null element or one the reader may not read leaves an empty
// cell, not the previous value.
void TGridCell::Show(TKernElement* element, int32_t representation) {
    value_ = Variant();
    shown_.clear();
    if (element && ReaderMayRead(element)) ValueOfElement(element, representation, value_, shown_);
}

void TGridCell::Text(const std::string& text) {
    value_ = Variant(text);
    shown_ = text;
}

TExportTable TableOfGrid(TxonKernCustomGrid& grid, const std::string& title, const TGridCellValue& callback,
                         int charWidth, const TSharedRendererOf& sharedRenderer) {
    TExportTable table;
    table.Title = title;
    // At most one fixed column is left out. With two fixed columns the export starts at column 1,
    // and that one is written bold further down.
    const int first = grid.GetFixedCols() >= 1 ? 1 : 0;
    const int columns = grid.Columns().Count();
    // Guards the division below against a width of zero.
    charWidth = std::max(1, charWidth);
    for (int c = first; c < columns; ++c) {
        xongrid::TKernGridColumn* column = grid.Columns().GetItem(c);
        // Pixels become characters, rounded down plus one: 100 pixels at 7 per character give 100
        // / 7 + 1 = 15.
        table.Widths.push_back(column->GetWidth() / charWidth + 1);
        if (callback) {
            // The callback is asked in grid coordinates: c counts from the grid's column 0 even if
            // that column is skipped, and row 0 stands for the heading.
            TGridCell head;
            callback(c, 0, head);
            table.Heads.push_back(head.Shown());
        } else {
            table.Heads.push_back(column->Title().GetCaption());
        }
    }
    TKernList* list = grid.GetKernList();
    const int fixedRows = grid.GetFixedRows();
    // With a list its elements are the rows (what the rows show once they
    // are up to date), else the grid's rows.
    const int dataRows = list ? list->Count() : grid.RowCount() - fixedRows;
    for (int i = 0; i < dataRows; ++i) {
        TKernElement* element = list ? list->GetElement(i) : nullptr;
        std::vector<TExportCell> row;
        for (int c = first; c < columns; ++c) {
            xongrid::TKernGridColumn* column = grid.Columns().GetItem(c);
            TExportCell cell;
            if (callback) {
                TGridCell answered;
                callback(c, fixedRows + i, answered);
                // Callback numbers always count as Plain, so minutes are not turned into hours for
                // them. The FromCallback mark makes the workbook leave numbers without a fixed
                // format and the text export put them in quotes.
                cell = CellOfValue(answered.Value(), answered.Shown(), TExportUnit::Plain);
                cell.FromCallback = true;
            } else if (element) {
                const TKernColumnFollowerController& controller = column->KernProperties();
                TKernRenderer* renderer = const_cast<TKernColumnFollowerController&>(controller).GetEffectiveRenderer();
                // Null if the column's renderer is of another kind. The display then falls back to
                // the plain text and the unit to Plain.
                TQorStringRenderer* shared =
                    sharedRenderer ? sharedRenderer(renderer) : dynamic_cast<TQorStringRenderer*>(renderer);
                TKernIndirectElement result;
                // If the expression cannot be evaluated the cell stays empty, but it is still
                // added to the row, so the later cells keep their columns.
                if (TryEvaluateOcl(element, controller.GetExpression(), &result)) {
                    Variant value;
                    std::string shown;
                    ValueOfElement(result.GetHeldValue(), controller.GetRepresentation(), value, shown);
                    const std::string display = DisplayTextOf(shared, element, controller.GetRepresentation(),
                                                              controller.GetExpression(), shown);
                    cell = CellOfValue(value, display, UnitOfRenderer(shared ? shared->Name() : std::string()));
                    // An object carries no value of its own, so CellOfValue has just returned an
                    // empty cell although there is text to show. Attributes are excluded: a null
                    // attribute must stay empty whatever its renderer displays.
                    if (cell.Kind == TExportKind::Empty && value.IsEmptyOrNull() && !display.empty() &&
                        result.GetHeldValue() && !dynamic_cast<TKernAttribute*>(result.GetHeldValue())) {
                        cell.Kind = TExportKind::Text;  // an object: its text
                        cell.Text = WithoutCarriageReturns(display);
                    }
                }
            }
            cell.Bold = c < grid.GetFixedCols();
            row.push_back(std::move(cell));
        }
        table.Rows.push_back(std::move(row));
    }
    return table;
}

// All work happens on path + ".part", so a failure before the rename leaves an existing file at
// path as it was.
void WriteWorkbook(const TExportTable& table, const std::string& path) {
    const std::string temporary = path + ".part";
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(temporary.c_str(), &options);
    if (!workbook) throw Exception(Format(Translate("Die Excel-Datei %s kann nicht geschrieben werden."), {path}));
    // Closing comes first because it frees the workbook and may itself write the temporary file;
    // removing the file earlier could leave one behind.
    const auto fail = [&](const std::exception& e) {
        workbook_close(workbook);
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw Exception(e.what());
    };
    try {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Tabelle1");
        Formats formats(workbook);
        const bool titled = !table.Title.empty();
        if (titled) Check(worksheet_write_string(sheet, 0, 0, CellText(table.Title).c_str(), formats.Get(true, false, "", false, 16)));
        // With a title in row 0, row 1 stays blank, the heads stand in row 2 and the data starts
        // in row 3; without one the heads are in row 0.
        const lxw_row_t headRow = titled ? 2 : 0;
        for (size_t c = 0; c < table.Heads.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            Check(worksheet_set_column(sheet, col, col, c < table.Widths.size() ? table.Widths[c] : 10, nullptr));
            Check(worksheet_write_string(sheet, headRow, col, CellText(table.Heads[c]).c_str(), formats.Get(true, false, "", false)));
        }
        const std::string dateFormat = FormatSettings().ShortDateFormat;
        for (size_t r = 0; r < table.Rows.size(); ++r) {
            const auto row = static_cast<lxw_row_t>(headRow + 1 + r);
            size_t lines = 1;
            for (const TExportCell& cell : table.Rows[r])
                if (cell.Kind == TExportKind::Text)
                    lines = std::max<size_t>(lines, 1 + std::count(cell.Text.begin(), cell.Text.end(), '\n'));
            // Three lines give 45 points. The cap of 27 lines gives 405, just below the 409 points
            // Excel allows for a row; a greater height would be refused.
            if (lines > 1) Check(worksheet_set_row(sheet, row, 15.0 * static_cast<double>(std::min<size_t>(lines, 27)), nullptr));
            for (size_t c = 0; c < table.Rows[r].size(); ++c) {
                const TExportCell& cell = table.Rows[r][c];
                const auto col = static_cast<lxw_col_t>(c);
                switch (cell.Kind) {
                    case TExportKind::Empty:
                        // Blank cells are written too, so that they carry their format.
                        Check(worksheet_write_blank(sheet, row, col, formats.Get(cell.Bold, true, "", false)));
                        break;
                    case TExportKind::Amount: {
                        const double amount = cell.Amount.ToDouble();
                        Check(worksheet_write_number(sheet, row, col, cell.Unit == TExportUnit::Minutes ? amount / 60 : amount,
                                                     formats.Get(cell.Bold, true, cell.FromCallback ? "" : "0.00", false)));
                        break;
                    }
                    case TExportKind::Float:
                        Check(worksheet_write_number(sheet, row, col, cell.Float,
                                                     formats.Get(cell.Bold, true, cell.FromCallback ? "" : "0.00", false)));
                        break;
                    case TExportKind::Integer: {
                        const auto value = static_cast<double>(cell.Integer);
                        // An integer of 90 minutes becomes 90 / 60 = 1.50 hours. With the time
                        // unit it becomes 90 / 1440 = 0.0625 of a day, which "hh:mm" shows as
                        // 01:30.
                        if (cell.Unit == TExportUnit::Minutes)
                            Check(worksheet_write_number(sheet, row, col, value / 60, formats.Get(cell.Bold, true, "0.00", false)));
                        else if (cell.Unit == TExportUnit::Time)
                            Check(worksheet_write_number(sheet, row, col, value / 1440, formats.Get(cell.Bold, true, "hh:mm", false)));
                        else
                            Check(worksheet_write_number(sheet, row, col, value,
                                                         formats.Get(cell.Bold, true, cell.FromCallback ? "" : "0", false)));
                        break;
                    }
                    case TExportKind::Date:
                        // The date goes in as its bare day number; only the number format makes
                        // Excel show it as a date.
                        Check(worksheet_write_number(sheet, row, col, cell.Date, formats.Get(cell.Bold, true, dateFormat, false)));
                        break;
                    case TExportKind::Text:
                        Check(worksheet_write_string(
                            sheet, row, col, CellText(cell.Text).c_str(),
                            formats.Get(cell.Bold, true, "", !cell.FromCallback, 0,
                                        cell.Text.find('\n') != std::string::npos)));
                        break;
                }
            }
        }
    } catch (const std::exception& e) {
        // fail always throws. If it returned, the close below would act on a workbook already
        // freed.
        fail(e);
    }
    // Closing writes the file and frees the workbook even on an error, so from here on only the
    // temporary file needs removing.
    const lxw_error closed = workbook_close(workbook);
    std::error_code error;
    if (closed != LXW_NO_ERROR) {
        std::filesystem::remove(temporary, error);
        throw Exception(Format(Translate("Die Excel-Datei kann nicht geschrieben werden: %s"), {lxw_strerror(closed)}));
    }
    try {
        MarkQuotePrefixes(temporary);
    } catch (const std::exception&) {
        std::filesystem::remove(temporary, error);
        throw;
    }
    // Source and target share a directory, and an existing file at path is replaced.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw Exception(Format(Translate("Die Excel-Datei %s kann nicht geschrieben werden."), {path}));
    }
}

// Title and widths are left out, and units are not applied: an amount in minutes is written as it
// stands, whereas the workbook divides it by 60.
std::string TextExport(const TExportTable& table) {
    std::string out;
    for (size_t c = 0; c < table.Heads.size(); ++c) out += (c ? "\t" : "") + Quoted(table.Heads[c]);
    out += "\r\n";
    const std::string dateFormat = FormatSettings().ShortDateFormat;
    for (const auto& row : table.Rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            // The tab precedes each cell but the first, so an empty cell still holds its place: an
            // empty cell followed by 5 gives a tab and then 5.
            if (c) out += '\t';
            const TExportCell& cell = row[c];
            switch (cell.Kind) {
                case TExportKind::Empty:
                    break;
                case TExportKind::Amount:
                    out += cell.FromCallback ? Quoted(FormatFloat("0.00", cell.Amount)) : FormatFloat("0.00", cell.Amount);
                    break;
                case TExportKind::Float:
                    out += cell.FromCallback ? Quoted(FormatFloat("0.00", cell.Float)) : FormatFloat("0.00", cell.Float);
                    break;
                case TExportKind::Integer:
                    out += cell.FromCallback ? Quoted(cell.Text) : cell.Text;
                    break;
                case TExportKind::Date:
                    out += cell.FromCallback ? Quoted(FormatDateTime(dateFormat, cell.Date))
                                             : FormatDateTime(dateFormat, cell.Date);
                    break;
                case TExportKind::Text:
                    out += Quoted(cell.Text);
                    break;
            }
        }
        out += "\r\n";
    }
    return out;
}

void WriteTextExport(const TExportTable& table, const std::string& path) {
    office::WriteFileAtomically(path, TextExport(table));
}

}  // namespace kalmor
