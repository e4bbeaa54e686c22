/*
 * Lets the user pick a folder, or also a file if the options allow it, in Qt's own file dialog.
 * The root and the start folder are each either a named place, which SpecialFolderPath translates,
 * or a custom path. Execute runs the steps in order: MakeDialog builds the dialog or throws, and
 * TakeAnswer stores the choice. A cancelled or refused choice leaves the stored selection as
 * MakeDialog left it.
 */
#include "gui/dialogs/FolderExplorer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

#include "base/Exception.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

constexpr int kMaxPath = 260;

std::string Location(QStandardPaths::StandardLocation location) {
    return FromQString(QStandardPaths::writableLocation(location));
}

}  // namespace

// Several folders share one Qt location, and values not listed fall back to the home folder. A
// custom path yields an empty text, because its path is held by the explorer itself.
std::string SpecialFolderPath(TbfSpecialFolder folder) {
    using F = TbfSpecialFolder;
    switch (folder) {
    case F::bfDesktop:
    case F::bfDesktopDirectory:
    case F::bfCommonDesktopDirectory: return Location(QStandardPaths::DesktopLocation);
    case F::bfPersonal: return Location(QStandardPaths::DocumentsLocation);
    case F::bfPrograms:
    case F::bfStartMenu:
    case F::bfCommonStartmenu:
    case F::bfCommonPrograms: return Location(QStandardPaths::ApplicationsLocation);
    case F::bfFonts: return Location(QStandardPaths::FontsLocation);
    case F::bfAppData: return Location(QStandardPaths::GenericDataLocation);
    case F::bfShellNew: return Location(QStandardPaths::GenericConfigLocation);
    case F::bfCustomPath: return std::string();
    default: break;
    }
    return Location(QStandardPaths::HomeLocation);
}

void TxonFolderExplorer::SetRootFolder(TbfSpecialFolder folder) {
    rootFolder_ = folder;
    // A named folder replaces a custom path, so the old path is forgotten.
    if (folder != TbfSpecialFolder::bfCustomPath) rootDir_.clear();
}

void TxonFolderExplorer::SetSelectedFolder(TbfSpecialFolder folder) {
    selectedFolder_ = folder;
    if (folder != TbfSpecialFolder::bfCustomPath) selectedDir_.clear();
}

// The caller owns the dialog returned.
QFileDialog* TxonFolderExplorer::MakeDialog() {
    const std::string root =
        rootFolder_ == TbfSpecialFolder::bfCustomPath ? rootDir_ : SpecialFolderPath(rootFolder_);
    // A remembered folder may have been deleted since, so it is dropped before it can serve as the
    // start.
    if (!selectedDir_.empty() && !QFileInfo(ToQString(selectedDir_)).isDir()) selectedDir_.clear();
    const std::string selected =
        selectedFolder_ == TbfSpecialFolder::bfCustomPath ? selectedDir_ : SpecialFolderPath(selectedFolder_);
    if (selected.empty() || !QFileInfo(ToQString(selected)).isDir())
        throw Exception(Format("Directory %s not found", {selectedDir_}));

    // Held by a unique_ptr until the end, so an exception on the way frees it.
    auto dialog = std::make_unique<QFileDialog>(owner_, ToQString(Title), ToQString(selected));
    dialog->setObjectName("FolderExplorer");
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    const bool withFiles = Options.count(TbfOption::bfoBrowseIncludeFiles) > 0;
    dialog->setFileMode(withFiles ? QFileDialog::AnyFile : QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, !withFiles);
    // The root becomes the sole sidebar entry; it does not stop the user from going elsewhere.
    if (!root.empty()) dialog->setSidebarUrls({QUrl::fromLocalFile(ToQString(root))});
    return dialog.release();
}

bool TxonFolderExplorer::TakeAnswer(QFileDialog& dialog, bool accepted) {
    if (!accepted || dialog.selectedFiles().isEmpty()) return false;
    // Cleaning removes a slash at the end: "/a/b/" becomes "/a/b", so fileName() gives "b" and not
    // an empty name.
    const QString chosen = QDir::cleanPath(dialog.selectedFiles().front());
    const std::string path = FromQString(chosen);
    // Tested before anything is stored: a length of 260 passes, 261 is answered like a cancel.
    if (path.size() > static_cast<size_t>(kMaxPath)) return false;
    selectedDir_ = path;
    DisplayName = FromQString(QFileInfo(chosen).fileName());
    return true;
}

bool TxonFolderExplorer::Execute() {
    std::unique_ptr<QFileDialog> dialog(MakeDialog());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    return TakeAnswer(*dialog, accepted);
}

}  // namespace kalmor
