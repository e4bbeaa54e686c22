#pragma once
// TfrmProjekttyp: the detail form of a project type, on the entry form
// base (gui/business/core/frmUserEintrag.h).
// - "Standard": designation, "Produktiv", the employee assignment rule,
//   "Aktiv", the language (a combo over the languages; its clear button
//   empties it with the write right on "sprache", so that the projects fall
//   back to the next default), the currency, the VAT type (the effective
//   one, green when set on the type), the rates of "Leistungsvorgaben" and
//   "Bemerkung:".
// - "Buchhaltung": the accounting database, login and password (shown as
//   "*"), the revenue, debtor and advance accounts (the effective value,
//   green when the type's own is set; the ellipsis writes the accounting
//   extension's choice into the type's own "x" member), the three cost
//   centres (no override: the choice goes into the member itself), the
//   payment terms and the payment type.
// TfrmProjekttypList: the list of the project types ("Bezeichnung",
// "Sprache", "Währung", "Produktiv", "Aktiv") with the order panel: up
// and down move the current type by one place by "idx" (the first type
// is the standard one) and clear the column sort orders.
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"
#include "gui/forms/frmQorKernSingle.h"

class QPushButton;
class QToolButton;

namespace kalmor {

class TKernEdit;
class TKernLinkEdit;
class TProjektTyp;

class TfrmProjekttyp : public TfrmUserEintrag {
    KERN_CLASS(TfrmProjekttyp, TfrmUserEintrag)
public:
    TfrmProjekttyp();
    ~TfrmProjekttyp() override;

    // The outside choices (a test may answer): an object from the list
    // pop-up (expression, sorted), the account, cost centre and accounting
    // database choices (current text and the type in, the text out).
    struct TPickers {
        std::function<TKernObject*(const std::string& expression, bool sorted)> Object;
        std::function<std::string(const std::string&, TKernObject*)> Konto;
        std::function<std::string(const std::string&, TKernObject*)> Kostenstelle;
        std::function<std::string(const std::string&)> Mandant;
    };
    static TPickers& Pickers();

    QWidget* pnlStandard;
    QWidget* tabBuchhaltung;
    QWidget* pnlBuchhaltung;
    QToolButton* btnClearSprache;
    TKernEdit* edtDatenbankFibu;
    std::vector<TKernEdit*> AccountEdits;     // the five accounts
    std::vector<TKernEdit*> CostCentreEdits;  // the three cost centres

    TProjektTyp* GetProjektTyp();
    void btnClearSpracheClick();
    void AccountButtonClick(TKernEdit* sender);
    void CostCentreButtonClick(TKernEdit* sender);
    void edtDatenbankFibuButtonClick();

protected:
    void FormCreate() override;

private:
    TSharedControlRenderers renderers_;
};

class TfrmProjekttypList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmProjekttypList, TProvidedForm)
public:
    TfrmProjekttypList();

    QWidget* pnlOrder;
    QPushButton* btnUp;
    QPushButton* btnDown;

    void MoveTyp(TKernObject* type, int delta);
    void btnUpClick();
    void btnDownClick();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
};

TFormClass ProjekttypFormClass();
TFormClass ProjekttypListFormClass();

}  // namespace kalmor
