#pragma once
// The desktop's pickers of the value selection (app/ValueSelection.h): the
// object pop-up, the container chooser, a file-open dialog and the directory
// chooser ("Ordner auswählen"), each owned by the active window. The address
// search is the address picker (gui/dialogs/SqlOrdnerDlg.h) captioned "In
// Adressen suchen" over "adresseintrag", with "alle anzeigen" and without the
// box of inactive ones.
#include "app/ValueSelection.h"

namespace kalmor {

class TDesktopValueSelectors : public IValueSelectors {
public:
    bool SelectObject(TKernObjectList& list, TKernObject*& object) override;
    TKernObject* SelectAddress() override;
    TKernObject* SelectContainer(TProjektbearbeiter* user, TClass entryClass) override;
    bool SelectFile(const std::string& folder, std::string& fileName) override;
    std::string SelectDirectory(const std::string& preset) override;
};

// The selectors of the desktop, installed with SetValueSelectors once.
TDesktopValueSelectors& InstallDesktopValueSelectors();

}  // namespace kalmor
