#pragma once
// TfrmProjekt: the detail form of a project, on the entry form base
// (gui/business/core/frmUserEintrag.h). Pages after the base's: "Budget",
// "Adressen", "Vorgaben", "Buchhaltung".
// - "Standard": code, customer (the address search), texts, invoicing
//   interval, project type, rate level, currency, language, VAT type (own
//   type through the list pop-up under the write right on "xmwsttyp"),
//   the active flag and the four people; "Hauptbearbeiter:", "Hauptbearb.
//   Stv." and "Sekretariat:" hide with their members. With the setting
//   "UseExtAdressen" the customer row shows "Adresse:" with the external
//   address, and "Adressen" and "Personenkonto:" hide.
// - "Weitere Info" gains the project number, "Aktiviert durch:" and, with
//   "ShowVerflechtungen" and the member visible, the interlacing memos.
// - "Budget": planned, effective and difference per row
//   (ProjektFormRules.h); the plan edits bind when the page is first shown,
//   the sums while "Werte anzeigen ?" is ticked (ticked on showing the page
//   with "DispPhasenSummen"); a new project clears it.
// - "Vorgaben": rates, invoicing defaults, the outlay and planning levels
//   (three-state overrides), the debtor payment condition.
// - "Buchhaltung": the accounts and cost centres of the accounting
//   interface, cascading (black: default, green: the project's own); each
//   ellipsis hands the own value to the accounting extension and writes its
//   answer into the override. The page shows only while the user may write
//   "XPERSONENKONTO" of the project, re-checked once per display cycle.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "app/GridDefColumns.h"
#include "gui/business/projects/FormRows.h"
#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernCtrl.h"
#include "gui/business/core/frmUserEintrag.h"

class QCheckBox;
class QLabel;
class QWidget;

namespace kalmor {

class TKernEdit;
class TKernLabel;
class TKernLinkEdit;
class TProjekt;

class TfrmProjekt : public TfrmUserEintrag {
    KERN_CLASS(TfrmProjekt, TfrmUserEintrag)
public:
    TfrmProjekt();
    ~TfrmProjekt() override;

    // The choosers the handlers ask (a test may answer): the accounting
    // extension's account, cost-centre, debtor-account and client pickers
    // (current value and object in, the chosen text out), the external
    // address (reference in and out) and the address search (its title in,
    // the chosen object or none out).
    struct TPickers {
        std::function<std::string(const std::string&, TKernObject*)> Konto;
        std::function<std::string(const std::string&, TKernObject*)> Kostenstelle;
        std::function<std::string(const std::string&, TKernObject*)> Debitor;
        std::function<std::string(const std::string&)> Mandant;
        std::function<std::string(const std::string&)> ExtAdresse;
        std::function<bool()> HasAdressLink;
        std::function<TKernObject*(QWidget* owner, const std::string& title)> Adresse;
        std::function<TKernObject*(const std::string& expression, bool sorted)> FromList;
    };
    static TPickers& Pickers();

    // ---- components
    QWidget* pnlStandard;
    QLabel* lblKunde;
    TKernLinkEdit* edtKunde;
    TKernEdit* edtExtAdresseStandard;
    QLabel* lblHB;
    QLabel* lblHBStv;
    QLabel* lblSekr;
    QWidget* cbxHB;
    QWidget* cbxHBStv;
    QWidget* cbxSekr;
    TKernLinkEdit* edtMWST;
    QWidget* pnlProjektnummer;
    QWidget* pnlVerflechtungen;
    TKernLabel* lblAktivierer;
    QWidget* tabBudget;
    QCheckBox* chkWerteAnzeigen;
    QWidget* tabAdressen;
    QWidget* pnlExtAdresse;
    QLabel* lblExtAdresse;
    TKernEdit* edtExtAdresse;
    QWidget* tabVorgaben;
    TKernLinkEdit* edtDebiKondition;
    QWidget* tabBuchhaltung;
    QLabel* lblPersonenkonto;
    TKernEdit* edtPersonenkonto;
    TKernEdit* edtDatenbankFibu;
    TKernLinkEdit* edtZahlungstyp;
    TKernAsStringRenderer rndWeiterleiten;
    TKernAsStringRenderer rndResourcePlanPhases;
    TxonKernPlaceableQueue queBuchhaltung;

    TProjekt* GetProjekt();
    // The plan edits and the effective and difference labels of "Budget",
    // by row (ProjektBudgetRows).
    const std::vector<TKernEdit*>& PlanEdits() const { return planEdits_; }
    const std::vector<TKernLabel*>& SumLabels() const { return sumLabels_; }
    // The account edits of "Buchhaltung" whose ellipsis asks Konto or
    // Kostenstelle, in the order of the page.
    const std::vector<TKernEdit*>& AccountEdits() const { return accountEdits_; }

    void SetRootObject(TKernObject* object) override;

    // ---- handlers
    void chkWerteAnzeigenClick();
    void AccountButtonClick(TKernEdit* sender, bool costCentre);
    void edtPersonenkontoButtonClick();
    void edtDatenbankFibuButtonClick();
    void edtExtAdresseButtonClick();
    void edtExtAdresseRemoveClick();
    void SelectAdresse(const char* member, const char* title);
    void edtMWSTButtonClick();
    void edtMWSTRemoveClick();
    void edtDebiKonditionButtonClick();
    void edtZahlungstypButtonClick();

protected:
    void FormCreate() override;
    void PageControlChange(int index) override;

private:
    void BuildStandard();
    void BuildWeitereInfo();
    void BuildBudget();
    void BuildAdressen();
    void BuildVorgaben();
    void BuildBuchhaltung();
    TKernEdit* ExtAdresseEdit(QWidget* parent, const char* name);
    void queBuchhaltungMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void BindBudgetLabels(bool bind);

    TSharedControlRenderers renderers_;
    std::vector<TKernEdit*> planEdits_;
    std::vector<TKernLabel*> sumLabels_;
    std::vector<TKernEdit*> accountEdits_;
    std::vector<QWidget*> ownWidgets_;
    TKernValueSetHandle hdlValueSetRechnungsIntervall;
    bool planBound_ = false;
};

TFormClass ProjektFormClass();

}  // namespace kalmor
