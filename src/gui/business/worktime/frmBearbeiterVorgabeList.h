#pragma once
// TfrmBearbeiterVorgabeList: the list form of staff targets (TBearbeiter-
// Vorgabe) of an employee or a group, on the link-container page of its
// owner. Every column shows and writes through the main data module's
// renderers; a row of another user (a target of one of the employee's
// groups) is read-only and painted in the button-face colour. For an
// employee the panel below shows the balance flags, the current values of
// today (gui/business/worktime/VorgabeRules.h) and the button that computes
// the values of a period.
// Main thread only.
#include <QLabel>

#include <array>
#include <memory>

#include "app/GridDefColumns.h"
#include "binding/xonKernCtrl.h"
#include "binding/xonKernHandles.h"
#include "gui/forms/frmQorKernSingle.h"

class QGroupBox;
class QPushButton;

namespace kalmor {

class TAbstractUser;
class TBearbeiterVorgabe;
class TKernCheckBox;
class TKernLinkEdit;

class TfrmBearbeiterVorgabeList : public TProvidedFrm<TfrmQorKernGridList> {
    KERN_CLASS(TfrmBearbeiterVorgabeList, TProvidedForm)
public:
    TfrmBearbeiterVorgabeList();
    ~TfrmBearbeiterVorgabeList() override;

    QWidget* pnlValues;
    QWidget* pnlSaldoFlags;
    QWidget* pnlVorgabenAktuell;
    QWidget* pnlBearbeitervorgabenBottom;
    QGroupBox* grpVorgabenAktuell;
    TKernCheckBox* chkUeberzeitsaldo;
    TKernCheckBox* chkFeriensaldo;
    QPushButton* btnCalcPeriode;
    std::array<QLabel*, 7> lblTage{};  // lblMO ... lblSO
    QLabel* lblSollLabel;
    QLabel* lblSoll;
    QLabel* lblBeschaeftigungsgrad;
    QLabel* lblUeberzeitvortrag;
    QLabel* lblUeberzeitvortragDatum;
    QLabel* lblUeberzeitsaldo;
    QLabel* lblUeberzeitsaldoDatum;
    QLabel* lblFeriensaldo;
    QLabel* lblFeriensaldoDatum;
    QLabel* lblFerien;
    QLabel* lblFerienIntervall;
    QLabel* lblFerienvortrag;
    QLabel* lblFerienvortragDatum;
    QLabel* lblFerienbezug;
    QLabel* lblFerienbezugIntervall;
    QWidget* pnlManUeberzeitVortrag;
    QLabel* lblManUeberzeitVortrag;
    QLabel* lblManUeberzeitvortragDatum;
    QWidget* pnlManFerienVortrag;
    QLabel* lblManFerienVortrag;
    QLabel* lblManFerienvortragDatum;
    TxonExpressionHandle hdlBearbeiter;
    TxonKernPlaceableQueue queVorgabenAktuell;
    TKernAsStringRenderer rndVorgabeMinuten;
    TKernAsStringRenderer rndVorgabeCurrency;
    TKernAsStringRenderer rndVorgabeDatum;
    // The weekly target's editor in place: its ellipsis opens the weekday
    // dialog of the row.
    TKernLinkEdit* edtWTage;

    // The employee or group whose targets are listed.
    TAbstractUser* Owner();
    // Whether the row is one of the owner's own targets.
    bool IsOwnRow(TBearbeiterVorgabe* target);

    void SetRootObject(TKernObject* container) override;
    // The weekday dialog for the current row, when it is the owner's.
    void edtWTageButtonClick();
    void btnCalcPeriodeClick();

protected:
    std::vector<TDesignColumn> DesignColumns() override;
    void ColumnsShown() override;
    void FormCreate() override;

private:
    void BuildValues();
    void queVorgabenAktuellMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void Bridge(TKernAsStringRenderer& renderer, TKernAsStringRenderer* shared);

    TSharedColumnRenderers renderers_;
    TAbstractUser* owner_ = nullptr;
    int wtageColumn_ = -1;
    TKernAsStringRenderer rndWTage_;
};

TFormClass BearbeiterVorgabeListFormClass();

}  // namespace kalmor
