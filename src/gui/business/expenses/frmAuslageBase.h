#pragma once
// The detail forms of expenses (TfrmSpesen, TSpesen) and outlays
// (TfrmAuslage, TAuslage) over their base TfrmAuslageBase (not
// registered). "Standard": project (offered from the projects the entry's
// employee, else the logged-in user, may record on), description, subject,
// language, phase, employee, type with its text, date, text, quantity
// ("Betrag:" in margin mode), "Brutto", purchase VAT type, input currency,
// price or margin mode with the purchase price or margin and the selling
// price, "Freigabe", and the group "Beträge" of internal, external and
// cost values. "Weitere Info" gains who released it, when, and the
// reference; the page "Belegbild" holds the receipt image. An outlay's page
// "Adressen" holds its supplier, its billing and its delivery address, each
// with the address text in effect.
//
// The queues: queBrutto (with "Brutto" the external gross amount is the
// edit, written into xWertExt through rndBrutto, else the net amount),
// queMarge (the margin mode's captions, bindings and hidden controls),
// quePriceMarginEnable (the radios need the write rights on "margin",
// "wertproeinheitext" and "wertproeinheitint"), queExtZeroReason (the
// external amounts' hint is the entry's WertExtReason) and queImgAccess
// (the receipt buttons by picture and rights).
//
// A receipt file is refused before anything is loaded when it is larger
// than kMaxReceiptBytes or holds no picture (ReceiptRefusal).
#include <cstdint>

#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/expenses/MoneyFormControls.h"

class QGroupBox;
class QLabel;
class QRadioButton;

namespace kalmor {

class TAuslageBase;
class TKernCheckBox;
class TKernCombo;
class TKernEdit;
class TKernImage;
class TKernLabel;
class TKernLinkEdit;
class TKernMemo;

inline constexpr int64_t kMaxReceiptBytes = 10 * 1024 * 1024;
// Why the file cannot be a receipt image (translated), or empty.
std::string ReceiptRefusal(const std::string& file);

class TfrmAuslageBase : public TfrmUserEintrag {
    KERN_CLASS(TfrmAuslageBase, TProvidedForm)
public:
    TfrmAuslageBase();
    ~TfrmAuslageBase() override;

    // The object list pop-up of the VAT type (a test may answer).
    using TSelectVat = std::function<TKernObject*()>;
    static TSelectVat& SelectVat();

    QLabel* lblProjekt;
    TKernCombo* cbxProjekt;
    TKernCombo* cbxProjektBeschrieb;
    QLabel* lblBetreffendCaption;
    TKernLabel* lblBetreffend;
    TKernLabel* lblSprache;
    QLabel* lblPhase;
    TKernCombo* cbxPhase;
    TKernCombo* cbxBearbeiter;
    QLabel* lblTyp;
    TKernCombo* cbxTyp;
    TKernLabel* lblTypText;
    TKernEdit* edtDatum;
    TKernMemo* memText;
    QLabel* lblAnzahl;
    TKernEdit* edtAnzahl;
    TKernCheckBox* chkBrutto;
    TKernLinkEdit* edtMWST;
    TKernCombo* cbxWaehrung;
    QRadioButton* rdoPreis;
    QRadioButton* rdoMarge;
    TKernEdit* edtPreisMarge;
    QLabel* lblVerkauf;
    TKernEdit* edtVerkauf;
    TKernLabel* lblWertExtEingabe;
    TKernLabel* lblWertExtEingabeWaehrung;
    TKernCheckBox* chkFreigabe;
    QGroupBox* grpBetraege;
    QLabel* lblRowIntern;
    QLabel* lblRowExtern;
    TKernLabel* lblAnsatzInt;
    TKernEdit* edtWertIntFW;
    TKernLabel* lblMWSTEKFW;
    TKernEdit* edtWertIntFWBrutto;
    TKernLabel* lblWaehrungIntern;
    TKernLabel* lblAnsatzExt;
    TKernEdit* edtWertExt;
    TKernLabel* lblWertExt;
    TKernLabel* lblMWSTBetrag;
    TKernLabel* lblBruttoExt;
    TKernEdit* edtBruttoExt;
    TKernLabel* lblWaehrungExtern;
    TKernLabel* lblAnsatzKosten;
    TKernEdit* edtWertKosten;
    TKernLabel* lblFreigeber;
    TKernLabel* lblFreigabeDateTime;
    TKernEdit* edtReferenz;
    QWidget* tabBelegbild;
    TKernImage* imgBeleg;
    QPushButton* btnLoadFile;
    QPushButton* btnSaveToFile;
    QPushButton* btnClearImage;

    TxonExpressionHandle hdlLookupBearbeiter;
    TxonKernPlaceableQueue queBrutto;
    TxonKernPlaceableQueue queMarge;
    TxonKernPlaceableQueue quePriceMarginEnable;
    TxonKernPlaceableQueue queExtZeroReason;
    TxonKernPlaceableQueue queImgAccess;
    moneyforms::TSharedControlRenderer rndBrutto{"CascCurrencyRenderer", "wertExt + mWSTBetrag"};
    moneyforms::TSharedControlRenderer rndCascCurrency{"CascCurrencyRenderer"};
    moneyforms::TSharedControlRenderer rndTwoDigits{"TwoDigitCurrencyRenderer"};
    moneyforms::TSharedControlRenderer rndCascTranslate{"CascStringRendererTranslate"};
    TKernAsStringRenderer rndWaehrungIntern;

    void SetRootObject(TKernObject* object) override;
    void rdoPreisClick();
    void edtMWSTSelectObject(TKernObject*& object);
    void btnLoadFileClick();
    void btnSaveToFileClick();
    void btnClearImageClick();

protected:
    TAuslageBase* Entry();
    QFormLayout* upper_;

private:
    // The subscriber when it resubscribes, watching the root; else nullptr.
    TKernSubscriber* WatchRoot(TKernSubscriber* subscriber, bool resubscribe);
    void queBruttoMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queMargeMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void quePriceMarginEnableMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queExtZeroReasonMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queImgAccessMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void hdlLookupBearbeiterMakeKernCurrent(TKernIndirectElement* result, bool resubscribe,
                                            TKernSubscriber* subscriber);
};

class TfrmSpesen : public TfrmAuslageBase {
    KERN_CLASS(TfrmSpesen, TProvidedForm)
public:
    TfrmSpesen();
    TKernCheckBox* chkRueckerstatten;
    TKernCheckBox* chkAusbezahlt;
};

class TfrmAuslage : public TfrmAuslageBase {
    KERN_CLASS(TfrmAuslage, TProvidedForm)
public:
    TfrmAuslage();
    TKernCombo* cbxStatus;
    TKernLabel* lblWeiterleiten;
    TKernCheckBox* chkWeiterleiten;
    TKernEdit* edtIdCode;
    TKernEdit* edtRabattProzent;
    TKernEdit* edtRabattBetrag;
    TKernLabel* lblBesteller;
    QWidget* tabAdressen;
    TKernLinkEdit* edtLieferant;
    TKernMemo* memLieferant;
    TKernLinkEdit* edtRechnungsadresse;
    TKernMemo* memRechnungsadresse;
    TKernLinkEdit* edtLieferadresse;
    TKernMemo* memLieferadresse;
    TKernAsStringRenderer rndWeiterleiten;
    // The address text of the address entry the expression reaches, else
    // empty.
    TKernAsStringRenderer rndAdresstext;
    ~TfrmAuslage() override;

    void edtLieferantSelectObject(TKernObject*& object);
    void edtLieferadresseSelectObject(TKernObject*& object);
    void edtRechnungsadresseSelectObject(TKernObject*& object);
};

TFormClass SpesenFormClass();
TFormClass AuslageFormClass();

}  // namespace kalmor
