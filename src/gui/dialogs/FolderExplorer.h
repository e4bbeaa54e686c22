#pragma once
// The folder chooser of the entry forms and the settings (document paths):
// TxonFolderExplorer on QFileDialog, directories only.
// - RootFolder / RootDir: where the dialog starts looking (a special folder,
//   or bfCustomPath with RootDir); writing another RootFolder than
//   bfCustomPath clears RootDir.
// - SelectedFolder / SelectedDir: the folder selected when it opens and,
//   after OK, the one chosen; writing another SelectedFolder than
//   bfCustomPath clears SelectedDir.
// Execute clears a SelectedDir that is no existing directory first; when
// nothing can be selected then, it raises "Directory %s not found". Cancel
// answers false; OK sets SelectedDir to the chosen path (at most 260
// characters are taken: a longer one is refused as cancelled) and answers
// true. The special folders stand for the user's folders of this system
// (QStandardPaths); those without a counterpart here stand for the home
// folder.
#include <set>
#include <string>

class QFileDialog;
class QWidget;

namespace kalmor {

enum class TbfSpecialFolder {
    bfDesktop, bfPrograms, bfControls, bfPrinters, bfPersonal, bfFavorites, bfStartUp, bfRecentFiles, bfSendTo,
    bfRecycleBin, bfStartMenu, bfDesktopDirectory, bfMyComputer, bfNetwork, bfNethoodDirectory, bfFonts,
    bfShellNew, bfCommonStartmenu, bfCommonPrograms, bfCommonStartup, bfCommonDesktopDirectory, bfAppData,
    bfPrintHood, bfCustomPath
};

enum class TbfOption {
    bfoBrowseForComputer, bfoBrowseForPrinter, bfoDontGoBelowDomain, bfoReturnFSAncestors, bfoReturnOnlyFSDirs,
    bfoStatusText, bfoBrowseIncludeFiles, bfoEditDefault, bfoStatusTextOwnerDraw
};
using TbfOptions = std::set<TbfOption>;

// The path a special folder stands for on this system.
std::string SpecialFolderPath(TbfSpecialFolder folder);

class TxonFolderExplorer {
public:
    explicit TxonFolderExplorer(QWidget* owner = nullptr) : owner_(owner) {}

    TbfSpecialFolder RootFolder() const { return rootFolder_; }
    void SetRootFolder(TbfSpecialFolder folder);
    const std::string& RootDir() const { return rootDir_; }
    void SetRootDir(const std::string& dir) { rootDir_ = dir; }
    TbfSpecialFolder SelectedFolder() const { return selectedFolder_; }
    void SetSelectedFolder(TbfSpecialFolder folder);
    const std::string& SelectedDir() const { return selectedDir_; }
    void SetSelectedDir(const std::string& dir) { selectedDir_ = dir; }
    std::string DisplayName;
    std::string Title;
    TbfOptions Options{TbfOption::bfoReturnOnlyFSDirs, TbfOption::bfoStatusText};

    bool Execute();
    // The dialog Execute runs, prepared (the steps before it is shown);
    // raises as Execute does.
    QFileDialog* MakeDialog();
    // Takes the dialog's answer as Execute does.
    bool TakeAnswer(QFileDialog& dialog, bool accepted);

private:
    QWidget* owner_;
    TbfSpecialFolder rootFolder_ = TbfSpecialFolder::bfDesktop;
    std::string rootDir_;
    TbfSpecialFolder selectedFolder_ = TbfSpecialFolder::bfCustomPath;
    std::string selectedDir_;
};

}  // namespace kalmor
