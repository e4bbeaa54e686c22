#pragma once
// The postcode window ("Postleitzahlen"): an editable grid (no new row) of
// directory entries with the columns "PLZ", "Ort", "Kanton/State" and
// "Land" (a click on a title sorts), "&Neuer Eintrag", "&Eintrag löschen"
// (after a question) and "&OK"; its menu creates and deletes without
// asking. It lists either every directory entry or the matches of a lookup
// handed in. One window serves the program (PostcodeWindow). Main thread
// only.
#include <functional>

#include "binding/KernListHandles.h"
#include "gui/forms/BaseForms.h"
#include "kern/xonSortComparer.h"

class QMenu;
class QPushButton;

namespace kalmor {

class TKernObjectGrid;
class TKernObjectList;
class TKernSystem;
class TPlzEintrag;

class TfrmPlz : public TfrmBase {
public:
    explicit TfrmPlz(QWidget* owner = nullptr);
    ~TfrmPlz() override;

    TKernObjectGrid* grdPlz;
    QPushButton* btnNew;
    QPushButton* btnDelete;
    QPushButton* btnOK;
    QMenu* mnuPlz;
    TKernListHandle hdlPlzEintrag;
    TxonSortComparer cmpSortPlz;

    // Every entry of the directory, or only the matches.
    void ShowAll(TKernSystem* system);
    void ShowMatches(TKernObjectList* matches);
    TPlzEintrag* Current();

    void btnNewClick();
    // With the question; the menu's item without.
    void btnDeleteClick(bool ask);
};

// The program's postcode window, made on first use.
TfrmPlz& PostcodeWindow();
// Shows the window modally over the matches (nullptr: every entry of the
// system); the current entry when closed with OK, else nullptr.
TPlzEintrag* ChoosePlzEintrag(TKernSystem* system, TKernObjectList* matches);

}  // namespace kalmor
