/*
 * Runs a modal file dialog and carries its result back into the object that started it. Execute
 * turns the stored filter, directory, name and options into settings of a dialog on its stack,
 * then blocks in exec. Accepting fills Files through a reference. Execute replaces fileName_ only
 * after a successful run, whereas filterIndex_ also follows the filter while the dialog is open.
 */
#include "gui/business/office/xonOpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include "gui/platform/QtText.h"

namespace kalmor {
namespace {

bool IsDelimiter(char c) { return c == '/' || c == '\\'; }

// The file dialog that asks before it closes with the chosen files.
class TXonFileDialog : public QFileDialog {
public:
    TXonFileDialog(QWidget* owner, std::function<bool()> canClose, std::vector<std::string>& files)
        : QFileDialog(owner), canClose_(std::move(canClose)), files_(files) {}

    // The files go into the referenced vector before the question, so canClose_ can already look
    // at them. A refusal empties it again and skips the base call, which keeps the dialog open.
    void accept() override {
        files_.clear();
        for (const QString& file : selectedFiles()) files_.push_back(FromQString(QFileInfo(file).absoluteFilePath()));
        if (canClose_ && !canClose_()) {
            files_.clear();
            return;
        }
        QFileDialog::accept();
    }

private:
    std::function<bool()> canClose_;
    std::vector<std::string>& files_;
};

}  // namespace

void TXonOpenDialog::SetInitialDir(const std::string& dir) {
    std::string d = dir;
    // Drops one delimiter at most: "/data/" becomes "/data", while the size test spares "/" and
    // the colon test "C:\".
    if (d.size() > 1 && IsDelimiter(d.back()) && d[d.size() - 2] != ':') d.pop_back();
    initialDir_ = d;
}

std::string TXonOpenDialog::FileName() const {
    if (open_) {
        const QStringList chosen = open_->selectedFiles();
        return chosen.isEmpty() ? std::string() : FromQString(chosen.front());
    }
    return fileName_;
}

std::vector<std::string> TXonOpenDialog::NameFilters() const {
    std::vector<std::string> parts;
    size_t start = 0;
    while (!Filter.empty()) {
        const size_t end = Filter.find('|', start);
        parts.push_back(Filter.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::vector<std::string> filters;
    for (size_t i = 0; i < parts.size(); i += 2) {
        const std::string& description = parts[i];
        // A last description without a pattern is passed on as it stands.
        if (i + 1 >= parts.size()) {
            filters.push_back(description);
            continue;
        }
        // "*.*" is every file here, also one without a dot.
        std::string patterns;
        size_t from = 0;
        const std::string& list = parts[i + 1];
        while (true) {
            const size_t end = list.find(';', from);
            std::string pattern = list.substr(from, end == std::string::npos ? std::string::npos : end - from);
            if (pattern == "*.*") pattern = "*";
            if (!pattern.empty()) patterns += (patterns.empty() ? "" : " ") + pattern;
            if (end == std::string::npos) break;
            from = end + 1;
        }
        filters.push_back(description + " (" + patterns + ")");
    }
    return filters;
}

bool TXonOpenDialog::Execute(QWidget* owner) {
    Files.clear();
    TXonFileDialog dialog(owner, OnCanClose, Files);
    // Qt wants this option set before the other properties of the dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(ToQString(Title));
    const bool mustExist = Options.count(TOpenOption::ofFileMustExist) > 0;
    if (Options.count(TOpenOption::ofAllowMultiSelect))
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QStringList filters;
    for (const std::string& f : NameFilters()) filters << ToQString(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The index counts from 1, the list from 0; an index outside the list selects nothing
        // here.
        if (filterIndex_ >= 1 && filterIndex_ <= filters.size()) dialog.selectNameFilter(filters[filterIndex_ - 1]);
    }
    dialog.setDirectory(ToQString(initialDir_.empty() ? QDir::currentPath().toStdString() : initialDir_));
    if (!fileName_.empty()) dialog.selectFile(ToQString(fileName_));
    std::string ext = DefaultExt;
    // Without DefaultExt the suffix comes from the preset name: "plan.txt" gives "txt". In
    // "v1.2/plan" a delimiter follows the dot, so it belongs to a folder and gives none.
    if (ext.empty() && !Options.count(TOpenOption::ofExtensionDifferent)) {
        const size_t dot = fileName_.rfind('.');
        if (dot != std::string::npos && fileName_.find_first_of("/\\", dot) == std::string::npos)
            ext = fileName_.substr(dot + 1);
    }
    if (!ext.empty()) dialog.setDefaultSuffix(ToQString(ext));
    QObject::connect(&dialog, &QFileDialog::currentChanged, [this] {
        if (OnSelectionChange) OnSelectionChange();
    });
    QObject::connect(&dialog, &QFileDialog::directoryEntered, [this] {
        if (OnFolderChange) OnFolderChange();
    });
    QObject::connect(&dialog, &QFileDialog::filterSelected, [this, filters](const QString& filter) {
        // A filter not in the list gives -1 + 1 = 0. The index is stored before OnTypeChange runs,
        // so the handler reads the new one.
        const int index = static_cast<int>(filters.indexOf(filter)) + 1;
        if (index == filterIndex_) return;
        filterIndex_ = index;
        if (OnTypeChange) OnTypeChange();
    });
    // The zero timer fires once exec runs the event loop, so OnShow can work on the running
    // dialog.
    if (OnShow) QTimer::singleShot(0, &dialog, [this, &dialog] { OnShow(dialog); });
    open_ = &dialog;
    const bool chosen = dialog.exec() == QDialog::Accepted && !Files.empty();
    // The dialog dies with this function, so the pointer must not outlive it. OnClose runs after
    // this and before fileName_ is replaced, so FileName still gives the earlier name there.
    open_ = nullptr;
    if (OnClose) OnClose();
    if (!chosen) return false;
    fileName_ = Files.front();
    if (!filters.isEmpty()) filterIndex_ = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

}  // namespace kalmor
