#pragma once
// The grid export's dialog "Liste exportieren" (TfrmGridToExcel) and its
// flow (ExportGridToExcel): the user chooses where the grid goes, the
// export itself is reports/office/GridExport.h.
// - "Daten in aktuelle Excel Tabelle einfügen" and "Neue Tabelle in Excel
//   schreiben" (checked at start): a workbook in a temporary file, opened
//   with the desktop's opener (no spreadsheet program is driven here);
// - "Text-Datei schreiben (durch Tab getrennt)": a save dialog ("Text
//   Exportfile speichern", "Textdateien (*.txt)"), then the text export;
// - "Excel-Datei schreiben": a save dialog ("Excel Exportfile speichern",
//   "Excel Dateien (*.xlsx)"), the workbook, then the file opened.
// The save dialogs propose the title up to its ":" and ask before they
// overwrite. Errors reach the caller.
#include <QDialog>

#include <functional>
#include <string>

#include "reports/office/GridExport.h"

class QPushButton;
class QRadioButton;

namespace kalmor {

class TxonKernCustomGrid;

class TfrmGridToExcel : public QDialog {
public:
    explicit TfrmGridToExcel(QWidget* owner = nullptr);

    QRadioButton* btnActiveCell;
    QRadioButton* btnNewSheet;
    QRadioButton* btnFileExport;
    QRadioButton* btnExcelFile;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// What the flow asks of the desktop (tests put their own in).
struct TGridExportHooks {
    // Runs the dialog modally: true on OK.
    std::function<bool(TfrmGridToExcel& dialog)> ShowDialog;
    // The file to write, empty when cancelled: caption, filter, default
    // suffix, proposed name.
    std::function<std::string(const std::string& caption, const std::string& filter, const std::string& suffix,
                              const std::string& proposed)>
        AskFile;
    // Opens a written file.
    std::function<void(const std::string& path)> Open;
};
void SetGridExportHooks(TGridExportHooks hooks);

// The whole export of the grid; charWidth is the width of "0" in the
// grid's font (pixels).
void ExportGridToExcel(TxonKernCustomGrid& grid, const std::string& title, const TGridCellValue& callback,
                       QWidget* owner, int charWidth, const TSharedRendererOf& sharedRenderer = nullptr);

}  // namespace kalmor
