/*
 * Answers the value selection's questions by running a dialog for each and turning its outcome
 * into the return value. SelectObject and SelectFile write the caller's variable only on
 * acceptance and answer false otherwise; the other pickers pass on what their dialog returns.
 */
#include "gui/dialogs/ValueSelectors.h"

#include <QApplication>
#include <QFileDialog>

#include "foundation/TranslationManager.h"
#include "gui/dialogs/FolderExplorer.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/dialogs/SelectOrdner.h"
#include "gui/dialogs/SqlOrdnerDlg.h"
#include "gui/platform/QtText.h"

namespace kalmor {

bool TDesktopValueSelectors::SelectObject(TKernObjectList& list, TKernObject*& object) {
    TfrmPopUpObjectList popup(QApplication::activeWindow());
    popup.SetList(&list);
    popup.SetCurrentObject(object);
    if (popup.exec() != QDialog::Accepted) return false;
    object = popup.CurrentObject();
    return true;
}

TKernObject* TDesktopValueSelectors::SelectAddress() {
    return ShowSqlSearchDialog(TSqlSearchDialogKind::Adressen, "In Adressen suchen", "adresseintrag", "", "", "",
                               nullptr, true, false);
}

TKernObject* TDesktopValueSelectors::SelectContainer(TProjektbearbeiter* user, TClass entryClass) {
    return SelectContainerDialog(user, entryClass, QApplication::activeWindow());
}

bool TDesktopValueSelectors::SelectFile(const std::string& folder, std::string& fileName) {
    QFileDialog dialog(QApplication::activeWindow(), QString(), ToQString(folder));
    dialog.setObjectName("dlgAuswahlFile");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // An absolute name also moves the dialog to that file's own folder, so it takes precedence
    // over the folder given above.
    if (!fileName.empty()) dialog.selectFile(ToQString(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = FromQString(dialog.selectedFiles().front());
    return true;
}

std::string TDesktopValueSelectors::SelectDirectory(const std::string& preset) {
    TxonFolderExplorer explorer(QApplication::activeWindow());
    explorer.Title = Translate("Ordner auswählen");
    explorer.SetSelectedDir(preset);
    explorer.Execute();
    // Read however Execute ended; the string is the only answer the caller gets.
    return explorer.SelectedDir();
}

TDesktopValueSelectors& InstallDesktopValueSelectors() {
    // Built on the first call and kept until the program exits, so the pointer given to
    // SetValueSelectors stays valid. A repeated call registers the same object again.
    static TDesktopValueSelectors selectors;
    SetValueSelectors(&selectors);
    return selectors;
}

}  // namespace kalmor
