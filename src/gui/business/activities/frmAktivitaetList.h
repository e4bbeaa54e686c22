#pragma once
// The lists of activities and of activity types.
// - TfrmAktivitaetList: the activities of any list (permanent add row) with
//   the columns type, contact kind, date, recorded by, due date,
//   responsible, project, phase, contact and title; the cells of the links
//   edit in combos (the type among the activity types, the contact kind
//   among its values by text, the employees among the active ones, the
//   project among the active projects, the phase among the active phases
//   of the row's project) and the contact in an edit whose ellipsis opens
//   the address search ("Adresse wählen"). Rooted at an
//   activities container (TAktivitaetenContainer or a subclass) the top
//   panel shows "Alle anzeigen (sonst nur unerledigte)" and "bis Termin"
//   bound to the container (the picker starts at today plus the setting
//   "PendenzenVorschauTage") and the type filter "Aktivitätstyp": the empty
//   first item clears the container's type filter, another item sets it to
//   that type (types by their name) and switches the filter on. The tool
//   button "Dateiablage öffnen" shows only for exactly a
//   TAktivitaetenContainer and opens its parent entry's document folder.
//   On the project entry list base: rooted at a wrapper link container
//   whose role gives "DefaultFiltered" the date filter panel shows (with a
//   second type filter "Aktivitätstyp"), the filter starts as the role says
//   and a date filter container's dateFilter follows the ticked date box;
//   any other root hides the date filter panel and shows every row.
// - TfrmAktivitaetListOffen: the same for the open activities, without an
//   add row; its project is chosen among the projects the employee of the
//   list (or the user) may record on.
// - TfrmAktivitaetstypList: the activity types by name, with an add row.
// Main thread only.
#include "binding/KernListHandles.h"
#include "gui/business/services/frmProjektEintragList.h"
#include "gui/forms/frmQorKernSingle.h"

class QCheckBox;
class QComboBox;

namespace kalmor {

class TAktivitaetsTyp;
class TKernCheckBox;
class TKernObjectReference;
class TXonKernDatePickerEdit;

class TfrmAktivitaetList : public TProvidedFrm<TfrmProjektEintragList> {
    KERN_CLASS(TfrmAktivitaetList, TProvidedForm)
public:
    TfrmAktivitaetList();
    ~TfrmAktivitaetList() override;

    QWidget* pnlTop;
    TKernCheckBox* chkShowAll;
    TXonKernDatePickerEdit* edtTermin;
    QComboBox* cmbAktivitaetPend;
    // The type filter of the date filter panel.
    QComboBox* cmbAktivitaet;
    // The cell editors of the link columns (the phase's is the base's).
    TKernCombo* cmbTyp;
    TKernCombo* cmbKontaktart;
    TKernCombo* cmbBearbeiterAktiv;
    TKernCombo* cmbProjektAll;
    TKernLinkEdit* edtKontakt;
    TKernValueSetHandle hdlValueSetKontaktart;
    // The object space of the list's container, where the type and project
    // lookups run.
    TxonExpressionHandle hdlSystem;

    void SetRootObject(TKernObject* root) override;
    // The types the filter offers, by their name.
    std::vector<TAktivitaetsTyp*> Typen();
    void cmbAktivitaetPendChange(int index);
    void cmbAktivitaetChange(int index);
    void btnOpenDokpfadClick();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
    void FormCreate() override;
    void DateBoxChanged() override;
    void FillTypen(QComboBox* combo);
    void TypChosen(int index);
    // The type filter of the root (an activities or a date filter
    // container); nullptr for another root.
    TKernObjectReference* TypFilter();
    void UpdateDateFilter();
    bool fillingTypen_ = false;
    bool permanentAddRow_ = true;
};

class TfrmAktivitaetListOffen : public TfrmAktivitaetList {
    KERN_CLASS(TfrmAktivitaetListOffen, TfrmAktivitaetList)
public:
    TfrmAktivitaetListOffen();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

class TfrmAktivitaetstypList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmAktivitaetstypList, TProvidedForm)
public:
    TfrmAktivitaetstypList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

// Runs CMDOPENDOKPFAD on the parent entry of a link container (the entry
// whose document folder opens); nothing for another root.
void OpenParentDokPfad(TKernObject* root);

TFormClass AktivitaetListFormClass();
TFormClass AktivitaetListOffenFormClass();
TFormClass AktivitaetstypListFormClass();

}  // namespace kalmor
