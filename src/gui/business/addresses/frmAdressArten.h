#pragma once
// The detail forms of three address kinds on the address form
// (frmAdresse.h), each with its name fields above the addresses and its own
// duplicate search (AddressDoublets.h):
// - TfrmFirma (TFirma): "Name:", "Mutterfirma:" (the address search of the
//   companies); no gender; "Gründungsdatum:" for the birth date.
// - TfrmPerson (TPerson): "Name:", "Vorname:"; "AHV-Nummer:" in place of
//   the supplier number on "Weitere Info".
// - TfrmEinfacheAdresse (TEinfacheAdresse): "Name:", "zu Handen:",
//   "Vorname:"; the folder list's first column is "Hierarchie".
// The kind of a communication means shows translated. Main thread only.
#include "gui/business/addresses/frmAdresse.h"

namespace kalmor {

class TFirma;
class TKernEdit;
class TKernLinkEdit;

class TfrmFirma : public TfrmAdresse {
    KERN_CLASS(TfrmFirma, TfrmAdresse)
public:
    TfrmFirma();
    TKernEdit* edtName;
    TKernLinkEdit* edtMutterfirma;
    // The address search of the companies; a chosen one becomes the parent.
    void edtMutterfirmaSelect(TKernObject*& object);

protected:
    void FormCreate() override;
    void SubscribeDoubletMembers(TKernSubscriber* subscriber) override;
    void FindDoublets(TKernObjectList& list) override;
};

class TfrmPerson : public TfrmAdresse {
    KERN_CLASS(TfrmPerson, TfrmAdresse)
public:
    TfrmPerson();
    TKernEdit* edtName;
    TKernEdit* edtVorname;
    TKernEdit* edtAHVNr;

protected:
    void SubscribeDoubletMembers(TKernSubscriber* subscriber) override;
    void FindDoublets(TKernObjectList& list) override;
};

class TfrmEinfacheAdresse : public TfrmAdresse {
    KERN_CLASS(TfrmEinfacheAdresse, TfrmAdresse)
public:
    TfrmEinfacheAdresse();
    TKernEdit* edtName;
    TKernEdit* edtZuHanden;
    TKernEdit* edtVorname;

protected:
    void SubscribeDoubletMembers(TKernSubscriber* subscriber) override;
    void FindDoublets(TKernObjectList& list) override;
};

// The kind column of the communication means through the translating
// renderer.
void TranslateKommMittelKinds(TKernObjectGrid* grid);

TFormClass FirmaFormClass();
TFormClass PersonFormClass();
TFormClass EinfacheAdresseFormClass();

}  // namespace kalmor
