#pragma once
// TfrmKreditor: the detail form of a creditor invoice (TKreditor). Page
// "Standard": supplier, date, external and internal number, voucher number,
// text, currency, person account, payment-slip reference and account, due
// date, payment condition, how it is charged ("Verrechnungsart:", the
// three-state "weiterleiten?", "Weitergeleitet"), the invoice amount beside
// the sums of its outlays and expenses, the business model's report on
// whether they add up, "Auslagen zuordnen..." (the unassigned outlays of an
// order code) and "Betrag auf Auslage" (the amount onto its only outlay).
// Page "Buchhaltung": voucher number and date, the post or cancel button
// and the voucher's bookings. Then the base's "Weitere Info" and
// "Stichworte".
//
// queBetragButton enables "Betrag auf Auslage" while exactly one outlay is
// assigned; queGebucht names and enables the post button (consistent, not
// forwarded, and the right to post creditor invoices; KreditorRules.h).
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "app/GridDefColumns.h"
#include "binding/KernListHandles.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/expenses/MoneyFormControls.h"

class QPushButton;

namespace kalmor {

class TAuslage;
class TKernCheckBox;
class TKernCombo;
class TKernEdit;
class TKernLabel;
class TKernLinkEdit;
class TKernMemo;
class TKernObjectGrid;
class TKernSystem;
class TKreditor;

class TfrmKreditor : public TfrmUserEintrag {
    KERN_CLASS(TfrmKreditor, TProvidedForm)
public:
    TfrmKreditor();
    ~TfrmKreditor() override;

    // The prompt for the order code (caption, prompt, text in and out;
    // false: cancelled), the information shown, the search of unassigned
    // outlays and the object list pop-up of the payment condition; a test
    // may answer.
    using TPromptCode = std::function<bool(QWidget* owner, const std::string& caption, const std::string& prompt,
                                           std::string& text)>;
    using TInform = std::function<void(QWidget* owner, const std::string& text)>;
    using TFindOutlays = std::function<std::vector<TAuslage*>(TKernSystem* system, const std::string& code)>;
    using TSelectKondition = std::function<TKernObject*()>;
    static TPromptCode& PromptCode();
    static TInform& Inform();
    static TFindOutlays& FindOutlays();
    static TSelectKondition& SelectKondition();

    TKernLinkEdit* edtLieferant;
    TKernEdit* edtDatum;
    TKernEdit* edtNummer;
    TKernEdit* edtNummerIntern;
    TKernEdit* edtBelegnummer;
    TKernEdit* edtText;
    TKernCombo* cbxWaehrung;
    TKernEdit* edtKrediCode;
    TKernEdit* edtESRCode;
    TKernEdit* edtESRTeilnehmer;
    TKernEdit* edtFaelligDatum;
    TKernLinkEdit* edtKrediKond;
    TKernLabel* lblWeiterleiten;
    TKernCheckBox* chkWeiterleiten;
    TKernCheckBox* chkWeitergeleitet;
    TKernEdit* edtBetragBrutto;
    TKernLabel* lblSumNetto;
    TKernLabel* lblSumMWST;
    TKernLabel* lblSumBrutto;
    TKernMemo* memKonsistenz;
    QPushButton* btnAddAuslagen;
    QPushButton* btnBetragAuslage;
    QWidget* tabBuchhaltung;
    TKernEdit* edtBelegNr;
    TKernEdit* edtBuchDatum;
    QPushButton* btnBuchen;
    TKernObjectGrid* grdBuchungen;

    TKernExpressionHandle hdlBeleg;
    TKernListHandle hdlBuchungen;
    TxonKernPlaceableQueue queBetragButton;
    TxonKernPlaceableQueue queGebucht;
    TKernAsStringRenderer rndWeiterleiten;
    moneyforms::TSharedControlRenderer rndTwoDigits{"TwoDigitCurrencyRenderer"};
    moneyforms::TSharedControlRenderer rndCascString{"CascStringRenderer"};
    moneyforms::TSharedControlRenderer rndCascDate{"CascDateTimeRenderer"};

    // The creditor invoice shown, or none.
    TKreditor* Kreditor();
    void SetRootObject(TKernObject* object) override;

    void btnAddAuslagenClick();
    void btnBetragAuslageClick();
    void btnBuchenClick();
    void edtLieferantSelectObject(TKernObject*& object);
    void edtKrediKondSelectObject(TKernObject*& object);

private:
    TKernSubscriber* WatchRoot(TKernSubscriber* subscriber, bool resubscribe);
    void queBetragButtonMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queGebuchtMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    TSharedColumnRenderers shared_;
};

TFormClass KreditorFormClass();

}  // namespace kalmor
