#pragma once
// TfrmKontakt: the detail form of a contact (TKontakt), a person at a
// company, on the address form (frmAdresse.h). "Firma:" and "Person:" are
// chosen through the address search; while no person is linked the
// contact's own "Name:" and "Vorname:" show instead (the name's ellipsis
// links a person). A contact shows addresses of its company or person:
// "Adresse auswählen..." (while it has none) and "neue Adresse zuordnen..."
// assign one as the default. The means grid lists the company's and the
// person's means too (theirs read-only); the address fields of a foreign
// address are read-only. "Weitere Info" adds "Abteilung:" and
// "Arbeitsplatz:". Duplicates: FindKontaktDoublets. Main thread only.
#include "gui/business/addresses/frmAdresse.h"

namespace kalmor {

class TKontakt;

class TfrmKontakt : public TfrmAdresse {
    KERN_CLASS(TfrmKontakt, TfrmAdresse)
public:
    TfrmKontakt();
    ~TfrmKontakt() override;

    TKernLinkEdit* edtFirma;
    QWidget* pnlPerson;
    TKernLinkEdit* edtPerson;
    QWidget* pnlNameVorname;
    TKernEdit* edtName;
    TKernEdit* edtVorname;
    QWidget* pnlNoAdresse;
    QPushButton* btnAdresseAuswaehlen;
    TKernEdit* edtAbteilung;
    TKernEdit* edtArbeitsplatz;
    TxonKernPlaceableQueue queNamePerson;

    TKontakt* GetKontakt();
    void SetRootObject(TKernObject* object) override;
    // The address search for the class "firma" or "person", with the write
    // right on the member the choice is for; a company or person chosen.
    TKernObject* ChooseAddress(const std::string& className);
    // The name's ellipsis: links the person chosen.
    void edtNameButtonClick();
    // Assigns an address of the company or the person.
    void itmNeueAdresseClick() override;

protected:
    void SubscribeDoubletMembers(TKernSubscriber* subscriber) override;
    void FindDoublets(TKernObjectList& list) override;

private:
    void queNamePersonMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
};

TFormClass KontaktFormClass();

}  // namespace kalmor
