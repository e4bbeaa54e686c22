#pragma once
// TfrmRechnung: the detail form of an invoice. Pages "Standard" (the
// header, flat rates, discount, the effort and rate summary with the
// norm-cost comparison, the invoice amounts, and the buttons of the
// manipulations and of billing), the base's "Weitere Info" (with the
// outstanding amount, the dunning level, the paid flag, "Bezahlen...", the
// export controls shown only with an order extension, the voucher number,
// the pro-forma flag and the VAT type) and "Stichworte", then "Adresse"
// (the invoice's own billing address and the effective address texts) and
// "Buchhaltung" (voucher number, value date, the cancellation panel shown
// only with a debtor extension, the payment condition, the post button and
// the voucher's bookings), then the link-container pages. The title shows
// the invoice's currency at its right.
//
// queVerrechnet sets the editing state once per display cycle by the
// invoice's state and the user's rights (RechnungRules.h); the command
// proxies of cmdRechnung are enabled by the commands the invoice offers.
// Main thread only.
#include <QCheckBox>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

#include "app/xonCommands.h"
#include "gui/business/core/frmUserEintrag.h"

namespace kalmor {

class TKernCheckBox;
class TKernEdit;
class TKernLabel;
class TKernLinkEdit;
class TKernMemo;
class TKernObjectGrid;
class TRechnung;

class TfrmRechnung : public TfrmUserEintrag {
    KERN_CLASS(TfrmRechnung, TfrmUserEintrag)
public:
    TfrmRechnung();
    ~TfrmRechnung() override;

    // ---- components
    TKernExpressionHandle hdlRechnungsadresse;
    TKernExpressionHandle hdlBeleg;
    TKernListHandle hdlBuchungen;
    TKernExpressionHandle hdlMWST;
    TKernExpressionHandle hdlDebiKond;
    TKernAsStringRenderer TextNormKostenRenderer;
    TKernAsStringRenderer rndValutadatum;
    TxonKernPlaceableQueue queVerrechnet;
    TCmdProxyList cmdRechnung;
    TCmdProxy* prxManipulationen;
    TCmdProxy* prxOriginalzustand;
    TCmdProxy* prxVerrechnen;
    TCmdProxy* prxVerrechnenRueck;

    // The invoice's currency at the right of the title.
    TKernLabel* lblWaehrung;
    QWidget* tabAdresse;
    QWidget* tabBuchhaltung;
    TKernLabel* lblKunde;
    TKernEdit* edtDatum;
    TKernEdit* edtNummer;
    TKernEdit* edtVon;
    TKernEdit* edtBis;
    TKernCheckBox* chkPauschal;
    TKernEdit* edtPauschalbetrag;
    TKernCheckBox* chkSpesenpauschale;
    TKernEdit* edtSpesenProzent;
    TKernEdit* edtSpesenBetrag;
    TKernCheckBox* chkUseSpesen;
    TKernCheckBox* chkRabatt;
    TKernEdit* edtRabattProzent;
    TKernEdit* edtRabattBetrag;
    TKernLabel* lblNormKostenText;
    QPushButton* btnManipulationen;
    QPushButton* btnOrginalzustand;
    QPushButton* btnVerrechnen;
    TKernLabel* lblBetragOffen;
    TKernEdit* edtMahnstufe;
    TKernCheckBox* chkBezahlt;
    QPushButton* btnBezahlen;
    QWidget* pnlExport;
    TKernCheckBox* chkExportiert;
    QPushButton* btnExportieren;
    TKernEdit* edtBelegnummer;
    TKernCheckBox* chkProforma;
    TKernLinkEdit* edtMWST;
    TKernLinkEdit* edtRechnungsadresse;
    TKernEdit* edtBriefanrede;
    TKernMemo* memAdresse;
    TKernEdit* edtGrussformel;
    TKernEdit* edtBelegNr;
    TKernEdit* edtValutadatum;
    QWidget* pnlStorno;
    QWidget* lblStorno;
    TKernLinkEdit* edtDebiKond;
    QPushButton* btnBuchen;
    TKernObjectGrid* grdBuchungen;

    // The invoice shown: the root when it is an invoice that is new or
    // stored (not being created, deleted or invalid); nullptr otherwise.
    TRechnung* GetRechnung();

    // The prompt of "Bezahlen..." (caption, prompt, text in and out; false:
    // cancelled) and the message of an invalid amount; a test may answer.
    using TPromptAmount = std::function<bool(QWidget* owner, const std::string& caption, const std::string& prompt,
                                             std::string& text)>;
    using TShowMessage = std::function<void(QWidget* owner, const std::string& message)>;
    static TPromptAmount& PromptAmount();
    // The pickers of the three ellipsis buttons ("MWST", "DebiKond",
    // "Rechnungsadresse"): the object chosen, nullptr on cancel; a test may
    // answer. Empty: the object list pop-up and the address search.
    using TPickObject = std::function<TKernObject*(QWidget* owner, const std::string& which)>;
    static TPickObject& PickObject();
    static TShowMessage& ShowInvalidAmount();
    // The export of "Exportieren" to the order interface; a test may stand
    // in for the interface. Empty: the order extension's export.
    using TExportInvoice = std::function<void(TRechnung* invoice)>;
    static TExportInvoice& ExportInvoice();

    // ---- handlers
    void btnVerrechnenClick();
    void btnBuchenClick();
    void btnBezahlenClick();
    void btnExportierenClick();
    // The ellipsis buttons: the picked object only when it is of the
    // member's class; otherwise the value stays.
    void edtMWSTSelectObject(TKernObject*& object);
    void edtDebiKondSelectObject(TKernObject*& object);
    void edtRechnungsadresseSelectObject(TKernObject*& object);

protected:
    void FormCreate() override;

private:
    void queVerrechnetMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void BuildStandard();
    void BuildWeitereInfo();
    void BuildAdresse();
    void BuildBuchhaltung();
    TKernObject* Pick(const std::string& which);
    TKernEdit* Edit(QWidget* parent, const char* name, const char* expression, const char* renderer = "");
    TKernLabel* Value(QWidget* parent, const char* expression, const char* renderer);
    TKernCheckBox* Check(QWidget* parent, const char* name, const char* caption, const char* expression);
    // The header, flat-rate and discount edits a billed invoice freezes.
    std::vector<TKernEdit*> frozenByBilling_;
    std::vector<QWidget*> disabledByBilling_;
    std::vector<TKernLabel*> rendered_;
    std::vector<TKernEdit*> renderedEdits_;
    TSharedColumnRenderers shared_;
    TKernAsStringRenderer rndAmount_;
    TKernAsStringRenderer rndMinutes_;
    bool hasAuftrag_ = false;
};

TFormClass RechnungFormClass();

}  // namespace kalmor
