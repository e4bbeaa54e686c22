#pragma once
// TfrmBenutzerGruppe: the detail form of a user group (TBenutzerGruppe).
// Page "Standard": the designation, the group's holiday start (radio
// buttons "Standard (1.1. des Jahres)", "Eintrittsdatum" and "Datum
// (Tag.Monat.)" with the day and month in edtStichtag, bound and shown only
// for a date; a day and month that is no day of a leap year is refused)
// and the remark; "Weitere Info", "Stichworte" of the base; "Berechtigungen"
// (pnlBerechtigungen: the rights editor of the group,
// frmBerechtigungenBenutzerGruppe) only for an administrator; then the link-container
// pages. The radio buttons follow FerienMode and write it under the rights
// check of its member.
// Main thread only.
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"

class QRadioButton;

namespace kalmor {

class TBenutzerGruppe;
class TKernEdit;
class TfrmBerechtigungen;

class TfrmBenutzerGruppe : public TfrmUserEintrag {
    KERN_CLASS(TfrmBenutzerGruppe, TProvidedForm)
public:
    TfrmBenutzerGruppe();
    ~TfrmBenutzerGruppe() override;

    QWidget* pnlStandard;
    QWidget* tabBerechtigungen;
    QWidget* pnlBerechtigungen;
    // The rights editor of the shown group on the page "Berechtigungen".
    TfrmBerechtigungen* frmBerechtigungenBenutzerGruppe;
    QRadioButton* rdoEmpty;
    QRadioButton* rdoFerienEintritt;
    QRadioButton* rdoStichtag;
    TKernEdit* edtStichtag;
    TKernAsStringRenderer StichtagRenderer;
    TxonKernPlaceableQueue queFerienberechnung;

    TBenutzerGruppe* Gruppe();

    void SetRootObject(TKernObject* object) override;
    void rdoEmptyClick();
    void rdoFerienEintrittClick();
    void rdoStichtagClick();

protected:
    void FormCreate() override;

private:
    void queFerienberechnungMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);

    TSharedControlRenderers renderers_;
    std::vector<QWidget*> ownWidgets_;
};

TFormClass BenutzerGruppeFormClass();

}  // namespace kalmor
