#pragma once
// TfrmBearbeiter ("Bearbeiter"): the detail form of an employee
// (TProjektbearbeiter), who is at the same time a user of the system.
// Pages: "Standard" (login, level, name, short name, entry and exit, the
// password button, the rates, the letter details, team leader, currency,
// deputy, "Aktiv?", address), "Weitere Info" and "Stichworte" of the
// base, "Bearbeitergruppen" (the groups the employee may join and those he
// is a member of, ">>" and "<<" or a double click moving one across),
// "Berechtigungen" (pnlBerechtigungen: the rights editor of the employee,
// frmBerechtigungenBenutzer), "Buchhaltung" (accounts and cost centres with the accounting
// extension's choosers, the payroll number), then the link-container pages.
// The pages "Berechtigungen", "Buchhaltung" and "Bearbeitergruppen" follow
// the logged-in user's rights (gui/business/users/UserFormRules.h); every
// edit asks the rights check of its member first.
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "binding/KernListHandles.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"

class QLabel;
class QPushButton;

namespace kalmor {

class TdlgPassword;
class TKernCheckBox;
class TKernEdit;
class TfrmBerechtigungen;
class TKernLinkEdit;
class TKernListBox;
class TProjektbearbeiter;

class TfrmBearbeiter : public TfrmUserEintrag {
    KERN_CLASS(TfrmBearbeiter, TProvidedForm)
public:
    TfrmBearbeiter();
    ~TfrmBearbeiter() override;

    // The choosers the handlers open (a test may answer): which is
    // "Teamleiter", "Stellvertreter", "Waehrung" or "Adresse"; nullptr when
    // nothing was chosen. The password dialog runs modal.
    using TPick = std::function<TKernObject*(QWidget* owner, const std::string& which)>;
    using TRunPasswordDialog = std::function<void(TdlgPassword& dialog)>;
    static TPick& PickObject();
    static TRunPasswordDialog& RunPasswordDialog();

    QWidget* pnlStandard;
    QWidget* tabGruppen;
    QWidget* tabBerechtigungen;
    QWidget* pnlBerechtigungen;
    // The rights editor of the shown employee on the page "Berechtigungen".
    TfrmBerechtigungen* frmBerechtigungenBenutzer;
    QWidget* tabBuchhaltung;
    QPushButton* btnSetPassword;
    TKernLinkEdit* edtTeamleiter;
    TKernLinkEdit* edtWaehrung;
    TKernLinkEdit* edtStellvertreter;
    TKernLinkEdit* edtAdresse;
    TKernCheckBox* chkAktiv;
    TKernListBox* lstAvailGruppen;
    TKernListBox* lstMitgliedGruppen;
    QPushButton* btnGruppeAdd;
    QPushButton* btnGruppeRemove;
    std::vector<TKernEdit*> accountEdits;
    TKernListHandle hdlAvailGruppen;
    TKernListHandle hdlMitgliedGruppen;
    TKernFilter fltVisibleGruppen;
    TxonKernPlaceableQueue queSpecialTabs;

    TProjektbearbeiter* Bearbeiter();

    void SetRootObject(TKernObject* object) override;
    void btnSetPasswordClick();
    void btnGruppeAddClick();
    void btnGruppeRemoveClick();
    void edtTeamleiterSelectObject(TKernObject*& object, const std::string& which);
    void edtWaehrungButtonClick();
    void edtWaehrungRemoveButtonClick();
    void edtAdresseSelectObject(TKernObject*& object);
    // The account (costCentre false) or cost-centre chooser of the edit.
    void KontoButtonClick(TKernEdit* edit, bool costCentre);

protected:
    void FormCreate() override;

private:
    void BuildStandard();
    void BuildGruppen();
    void BuildBuchhaltung();
    void queSpecialTabsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    TKernObject* Pick(const std::string& which);

    TSharedControlRenderers renderers_;
    std::vector<QWidget*> ownWidgets_;
};

// The rows of an employee's hourly rates (also of his rates on a project):
// "Ansatz Extern:", "Ansatz Kosten:", "Ansatz Bearbeiter:" and
// "Tagespauschale:", each through the shared rate renderer.
void AddRateRows(TFormRows& rates);

TFormClass BearbeiterFormClass();

}  // namespace kalmor
