/*
 * Exports a grid as tab-separated text or as a workbook, after a dialog has asked for the target.
 * The grid is read once into a neutral table, from which either writer works. The target dialog,
 * the file question and the opening of the result each go through a process-wide hook when one is
 * set and through the real thing otherwise. Cancelling the dialog or the file question ends the
 * export with nothing written.
 */
#include "gui/dialogs/GridToExcelDialog.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/ProcessValue.h"
#include "business/common/DocStore.h"
#include "foundation/TranslationManager.h"
#include "gui/platform/QtText.h"
#include "platform/SystemInfo.h"

namespace kalmor {
namespace {

constinit ProcessValue<TGridExportHooks> exportHooks{"gui.GridExportHooks"};

QString Tr(const char* text) { return ToQString(Translate(text)); }

// An empty result means cancelled, and callers stop on it. The suffix completes a name typed
// without one: "liste" with "txt" becomes "liste.txt".
std::string AskWithDialog(QWidget* owner, const std::string& caption, const std::string& filter,
                          const std::string& suffix, const std::string& proposed) {
    QFileDialog dialog(owner, ToQString(caption), QString(), ToQString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(ToQString(suffix));
    if (!proposed.empty()) dialog.selectFile(ToQString(proposed));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace

TfrmGridToExcel::TfrmGridToExcel(QWidget* owner) : QDialog(owner) {
    setObjectName("frmGridToExcel");
    setWindowTitle(Tr("Liste exportieren"));
    // With the customize hint Qt shows just the title parts named here, so the window has no close
    // button; Escape still rejects it.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* choices = new QVBoxLayout(group);
    const auto choice = [&](const char* name, const char* caption) {
        auto* button = new QRadioButton(Tr(caption), group);
        button->setObjectName(name);
        choices->addWidget(button);
        return button;
    };
    btnActiveCell = choice("btnActiveCell", "Daten in aktuelle Excel Tabelle einfügen");
    btnNewSheet = choice("btnNewSheet", "Neue Tabelle in Excel schreiben");
    btnFileExport = choice("btnFileExport", "Text-Datei schreiben (durch Tab getrennt)");
    btnExcelFile = choice("btnExcelFile", "Excel-Datei schreiben");
    btnNewSheet->setChecked(true);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(Tr("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Tr("Abbrechen"), this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last, since the size hint covers only what the layout already holds.
    setFixedSize(sizeHint());
}

// Replaces the whole set: a hook left empty in the new one falls back to the real dialog or
// program.
void SetGridExportHooks(TGridExportHooks hooks) { *exportHooks = std::move(hooks); }

// The text file is only written, whereas a workbook is also opened afterwards.
void ExportGridToExcel(TxonKernCustomGrid& grid, const std::string& title, const TGridCellValue& callback,
                       QWidget* owner, int charWidth, const TSharedRendererOf& sharedRenderer) {
    TfrmGridToExcel dialog(owner);
    const TGridExportHooks& hooks = *exportHooks;
    const bool ok = hooks.ShowDialog ? hooks.ShowDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok) return;
    const auto ask = [&](const char* caption, const char* filter, const char* suffix) {
        const std::string proposed = ProposedExportName(title);
        return hooks.AskFile ? hooks.AskFile(Translate(caption), Translate(filter), suffix, proposed)
                             : AskWithDialog(owner, Translate(caption), Translate(filter), suffix, proposed);
    };
    const auto open = [&](const std::string& path) {
        if (hooks.Open) hooks.Open(path);
        else DocStore::OpenFile(path, true);
    };
    // Read after the target is confirmed, so a cancelled dialog costs no pass over the grid.
    const TExportTable table = TableOfGrid(grid, title, callback, charWidth, sharedRenderer);
    if (dialog.btnFileExport->isChecked()) {
        const std::string path = ask("Text Exportfile speichern", "Textdateien (*.txt)", "txt");
        if (!path.empty()) WriteTextExport(table, path);
        return;
    }
    if (dialog.btnExcelFile->isChecked()) {
        const std::string path = ask("Excel Exportfile speichern", "Excel Dateien (*.xlsx)", "xlsx");
        if (path.empty()) return;
        WriteWorkbook(table, path);
        open(path);
        return;
    }
    // Into a spreadsheet program: a new workbook, shown.
    const std::string reserved = os::CreateTempFile("KalmorExport");
    // The temporary file reserves a unique name but lacks the extension by which the system finds
    // the program. A reserved name ending in "Export1" gives a workbook ending in "Export1.xlsx".
    const std::string path = reserved + ".xlsx";
    WriteWorkbook(table, path);
    // Only the placeholder is removed, and only once the workbook is written; the workbook itself
    // stays, because the program opened next reads it.
    std::remove(reserved.c_str());
    open(path);
}

}  // namespace kalmor
