#pragma once
// Absences and their types.
// - TfrmAbwesenheit: the absence of an employee or a group (bold), its
//   dates, the type chosen from the active types with the kind it gives
//   (bold), the description, the hours absent, "Aktiv" and the remarks.
// - TfrmAbwesenheitsTyp: a type of absence; "Bezeichnung:" shows and edits
//   the text of the language chosen in cmbSprache (the current language at
//   start), "Art:" one of the kinds of the value set in code order.
// - TfrmAbwesenheitsTypList: the types as rows.
// Main thread only.
#include <vector>

#include "binding/KernListHandles.h"
#include "binding/KernMLRenderers.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"
#include "gui/forms/frmQorKernSingle.h"

class QComboBox;

namespace kalmor {

class TKernCombo;
class TKernEdit;
class TKernLabel;

class TfrmAbwesenheit : public TfrmUserEintrag {
    KERN_CLASS(TfrmAbwesenheit, TProvidedForm)
public:
    TfrmAbwesenheit();
    ~TfrmAbwesenheit() override;

    QWidget* pnlStandard;
    TKernLabel* lblBearbeiter;
    TKernCombo* cmbTyp;
    TKernLabel* lblTyp;
    TKernEdit* edtMinutenAbwesend;

private:
    TSharedControlRenderers renderers_;
    std::vector<QWidget*> ownWidgets_;
};

class TfrmAbwesenheitsTyp : public TfrmUserEintrag {
    KERN_CLASS(TfrmAbwesenheitsTyp, TProvidedForm)
public:
    TfrmAbwesenheitsTyp();
    ~TfrmAbwesenheitsTyp() override;

    QWidget* pnlStandard;
    QComboBox* cmbSprache;
    TKernEdit* edtBezeichnung;
    TKernCombo* cmbArt;
    TKernAsMLStringRenderer rndBezeichnung;
    TKernValueSetHandle hdlArten;

    void cmbSpracheChange();

protected:
    void FormCreate() override;

private:
    TSharedControlRenderers renderers_;
    std::vector<QWidget*> ownWidgets_;
};

class TfrmAbwesenheitsTypList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmAbwesenheitsTypList, TProvidedForm)
public:
    TfrmAbwesenheitsTypList();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass AbwesenheitFormClass();
TFormClass AbwesenheitsTypFormClass();
TFormClass AbwesenheitsTypListFormClass();

}  // namespace kalmor
