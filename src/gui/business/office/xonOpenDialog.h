#pragma once
// The program's own file-open dialog: a thin wrapper on QFileDialog whose
// run takes the window that owns it, so that a dialog opened from a window
// that belongs to another program's window stays in front of it.
//
// Filter: alternating descriptions and patterns separated by "|" ("*.*"
// stands for every file); FilterIndex: 1-based, the live index while open;
// InitialDir: its setter drops a trailing delimiter unless the path is a
// root ("/", or a drive root such as "C:\"); Files: every chosen file with
// its full path, FileName the first. The options that this system's dialog
// knows act (multiple selection, file must exist); the others are kept for
// the caller and have no effect here.
#include <functional>
#include <set>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace kalmor {

enum class TOpenOption {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
    ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
    ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
    ofEnableIncludeNotify, ofEnableSizing
};
using TOpenOptions = std::set<TOpenOption>;

class TXonOpenDialog {
public:
    std::string Title;
    std::string Filter;
    std::string DefaultExt;
    TOpenOptions Options{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
    std::vector<std::string> Files;

    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& dir);
    // The chosen file; while the dialog is open the one it shows.
    std::string FileName() const;
    void SetFileName(const std::string& name) { fileName_ = name; }
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index) { filterIndex_ = index; }
    // The name filters of the dialog, one per pair of the filter text.
    std::vector<std::string> NameFilters() const;

    // Runs the dialog over the owner; true when the user chose a file.
    bool Execute(QWidget* owner);

    // When the dialog has appeared (tests answer here), and when it closes.
    std::function<void(QFileDialog& dialog)> OnShow;
    std::function<void()> OnClose;
    // Whether the dialog may close with the chosen files (default: yes).
    std::function<bool()> OnCanClose;
    std::function<void()> OnSelectionChange;
    std::function<void()> OnFolderChange;
    std::function<void()> OnTypeChange;

private:
    std::string initialDir_;
    std::string fileName_;
    int filterIndex_ = 1;
    QFileDialog* open_ = nullptr;
};

}  // namespace kalmor
