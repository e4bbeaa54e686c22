#pragma once
// TfrmPaar: the detail form of a couple (TPaar) on the address form
// (frmAdresse.h). Each side is either a linked person ("Person A:") or a
// name and first name ("Person A, Name:", "Vorname:"; its ellipsis links a
// person found by the address search), the row switching with the link and
// keeping the focus. "Adresse anlegen..." shows while the couple has no
// address; the tabs' menu assigns a partner's address ("neue Adresse
// zuordnen..."), which becomes the default. The means grid lists the
// partners' means too (theirs read-only), the address fields of a
// partner's address are read-only. Duplicates: FindPaarDoublets. Main
// thread only.
#include "gui/business/addresses/frmAdresse.h"

namespace kalmor {

class TPaar;

class TfrmPaar : public TfrmAdresse {
    KERN_CLASS(TfrmPaar, TfrmAdresse)
public:
    TfrmPaar();
    ~TfrmPaar() override;

    QWidget* pnlPersonen;
    QWidget* pnlPersonA;
    QWidget* pnlNameVornameA;
    QWidget* pnlPersonB;
    QWidget* pnlNameVornameB;
    TKernLinkEdit* edtPersonA;
    TKernLinkEdit* edtPersonB;
    TKernEdit* edtNameA;
    TKernEdit* edtVornameA;
    TKernEdit* edtNameB;
    TKernEdit* edtVornameB;
    QWidget* pnlNoAddress;
    QPushButton* btnAdresseAnlegen;
    QAction* itmAdresseZuordnen;
    TxonKernPlaceableQueue queNamePersonPanels;

    TPaar* GetPaar();
    // The ellipsis of a side's name: links the person chosen.
    void edtNameButtonClick(bool sideB);
    void itmAdresseZuordnenClick();

protected:
    void FormCreate() override;
    void SubscribeDoubletMembers(TKernSubscriber* subscriber) override;
    void FindDoublets(TKernObjectList& list) override;

private:
    void queNamePersonPanelsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    TPerson* SearchPerson();
};

TFormClass PaarFormClass();

}  // namespace kalmor
