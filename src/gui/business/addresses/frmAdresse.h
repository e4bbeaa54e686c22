#pragma once
// TfrmAdresse: the detail form every address entry (TAdresseintrag and its
// subclasses) is shown in, on the entry form base
// (gui/business/core/frmUserEintrag.h). The forms of the single address
// classes descend from it and add their name fields and duplicate search.
// - "Standard": one tab per address layout of the entry (the default first,
//   marked with a bullet; gui/business/addresses/AdressLayoutRules.h) with
//   the formatted address or its template ("&Ansicht" / "&Layout"; ">>"
//   applies an address template), the street lines, postcode and place
//   (looked up in the postcode directory, PlzLookup.h; a double click lists
//   the directory), country and canton; "Zusatz", "Aktiv"; the remark, the
//   salutations (their expansion shown, a plain template green and
//   editable, the ellipsis opens the salutation editor), greeting, title,
//   language, the person in charge and the gender; below, the grid of the
//   communication means (a new row needs the write right on "kommMittel";
//   "Default?" through KommMittelRules.h; its menu deletes, mails, opens the
//   homepage, dials and normalises).
// - The tabs' menu: a new address, its label, deleting (or removing a
//   foreign one, whose address stays with its owner) and the default.
// - "Weitere Info": alias, VAT number, bank, birth date, position, our
//   customer and supplier numbers.
// - "Vorgaben": payment type, debtor account and terms, creditor code,
//   whether outlays are passed on, creditor terms.
// - The duplicate check: with the setting "DublettenCheck", after a change
//   of a member a descendant subscribes (never on the first run after the
//   form opens), the dialog of the entries FindDoublets finds.
// Mail and web addresses open through the GUI helper (mailto:, http(s)
// only). Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernCtrl.h"
#include "gui/business/addresses/KommMittelRules.h"
#include "gui/business/addresses/PlzLookup.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"
#include "kern/KernComparer.h"
#include "kern/xonSortComparer.h"

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QRadioButton;
class QTabBar;
class QTimer;
class QToolButton;

namespace kalmor {

class TAdresse;
class TAdresseintrag;
class TAdressLayout;
class TAdressmuster;
class TKernCheckBox;
class TKernCombo;
class TKernEdit;
class TKernGridCellEditing;
class TKernLabel;
class TKernLinkEdit;
class TKernMemo;
class TKernObjectList;
class TKommMittel;
class TKernSystem;
class TPlzEintrag;

class TfrmAdresse : public TfrmUserEintrag {
    KERN_CLASS(TfrmAdresse, TProvidedForm)
public:
    TfrmAdresse();
    ~TfrmAdresse() override;

    // The windows the handlers open (a test may answer them).
    struct TDialogs {
        TPlzLookupDialogs Plz;  // empty members: the program's
        // The postcode window over every directory entry; the chosen one.
        std::function<TPlzEintrag*(TKernSystem* system)> ChoosePlz;
        std::function<std::string(QWidget* owner, const std::string& caption, TKernObject* preview,
                                  const std::string& text)>
            EditSalutation;
        std::function<TAdressmuster*(QWidget* owner, TAdressLayout* layout)> ChooseTemplate;
        // Caption, prompt, text in and out; false: cancelled.
        std::function<bool(QWidget* owner, const std::string& caption, const std::string& prompt, std::string& text)>
            Prompt;
        std::function<TKernObject*(const std::string& listExpression, bool sorted)> SelectFromList;
        std::function<void(QWidget* owner, TKernObjectList& doublets)> ShowDoublets;
        std::function<void(QWidget* owner)> Normalize;
        // The address search of one class ("Firma", "person"); the chosen
        // entry or none.
        std::function<TKernObject*(QWidget* owner, const std::string& caption, const std::string& className)>
            SearchAddress;
        // A postal address among those of the list expression on the entry.
        std::function<TAdresse*(QWidget* owner, TKernObject* entry, const std::string& listExpression)> ChooseAdresse;
    };
    static TDialogs& Dialogs();

    // ---- "Standard"
    QWidget* pnlStandard;
    // The name fields of a descendant, above the addresses; empty and
    // hidden here.
    QWidget* pnlNamen;
    QWidget* pnlLeft;
    QTabBar* tabAdressen;
    QToolButton* btnAnsicht;
    QToolButton* btnLayout;
    TKernMemo* memAdresse;
    QPushButton* btnEditLayout;
    TKernMemo* edtAdresse;
    TKernEdit* edtPLZ;
    TKernEdit* edtOrt;
    TKernEdit* edtLand;
    TKernEdit* edtKanton;
    TKernMemo* edtZusatz;
    TKernCheckBox* chkAktiv;
    QMenu* mnuAdressTab;
    QAction* itmNeueAdresse;
    QAction* itmBezeichnung;
    QAction* itmAdresseLoeschen;
    QAction* sepStandard;
    QAction* itmAlsStandard;
    TKernMemo* memBemerkung;
    TKernEdit* edtAnrede;
    TKernEdit* edtBriefanrede;
    TKernEdit* edtGrussformel;
    TKernEdit* edtTitel;
    TKernCombo* cbxSprache;
    TKernLinkEdit* edtBetreuer;
    QLabel* lblGeschlecht;
    QRadioButton* rbWeiblich;
    QRadioButton* rbMaennlich;
    QWidget* pnlKomm;
    TKernObjectGrid* xonKernGrid1;
    TKernGridCellEditing* xonKernGrid1Editing;
    TKernCombo* cmbKommMittelTyp;
    QMenu* mnuKomm;
    QAction* itmKommLoeschen;
    QAction* itmEMail;
    QAction* itmHomepage;
    QAction* itmAnrufen;
    QAction* itmNormalisieren;
    QAction* itmNormalisiert;
    // ---- "Weitere Info"
    QWidget* pnlCustom1;
    QWidget* pnlCustom2;
    QLabel* lblGeburtsdatum;
    QLabel* lblLieferantenNr;
    TKernEdit* edtLieferantenNr;
    // ---- "Vorgaben"
    QWidget* tabVorgaben;
    TKernLinkEdit* edtZahlungstyp;
    TKernEdit* edtPersonenkonto;
    TKernLinkEdit* edtDebiKondition;
    TKernEdit* edtKrediCode;
    TKernLabel* lblWeiterleiten;
    TKernCheckBox* chkWeiterleiten;
    TKernLinkEdit* edtKrediKondition;

    TKernListHandle hdlLayout;
    TKernExpressionHandle hdlAdresse;
    TKernListHandle hdlKomm;
    TKernValueSetHandle hdlSprache;
    TKernComparer compAdresse;
    TxonSortComparer KommMittelComparer;
    TKernAsStringRenderer PlzRenderer;
    TKernAsStringRenderer OrtRenderer;
    TKernAsStringRenderer rndBriefanrede;
    TKernAsStringRenderer DefaultKommMittelRenderer;
    TKernAsStringRenderer rndWeiterleiten;
    TxonKernPlaceableQueue queLayoutTabs;
    TxonKernPlaceableQueue queGeschlecht;
    TxonKernPlaceableQueue queDoublets;
    QTimer* tmrDoubletsDlg;

    // The form's address entry; nullptr when the root is none.
    TAdresseintrag* GetAdresseintrag();
    TAdressLayout* CurrentLayout();
    TAdresse* CurrentAddress();
    // The possible duplicates of the last check.
    TKernObjectList* Doublets() const { return doublets_.get(); }

    // ---- handlers
    void btnAnsichtClick();
    void btnLayoutClick();
    void btnEditLayoutClick();
    void tabAdressenChange(int index);
    void mnuAdressTabPopup(int tabIndex);
    virtual void itmNeueAdresseClick();
    void itmBezeichnungClick();
    void itmAdresseLoeschenClick();
    void itmAlsStandardClick();
    void PlzListDblClick(QWidget* control);
    void btnAnredeClick(bool briefanrede);
    void rbGeschlechtClick();
    void mnuKommPopup(TKommMittel* means);
    void itmKommLoeschenClick();
    void itmEMailClick();
    void itmHomepageClick();
    void itmAnrufenClick();
    void itmNormalisierenClick();
    void edtPersonenkontoButtonClick();
    void edtKrediCodeButtonClick();
    // The means of the grid's row; nullptr for none.
    TKommMittel* KommMittelAt(int row);
    // Whether the means belongs to the entry itself.
    bool OwnMeans(TKernElement* element);
    void SelectLayout(TAdressLayout* layout);
    TKernAsStringRenderer FontcolorRenderer;
    TKernAsStringRenderer rndOwnAdresse;
    QWidget* pnlLegende = nullptr;

protected:
    void FormCreate() override;
    TSharedControlRenderers& SharedRenderers() { return shared_; }
    // Whether the login may write the member of the entry.
    bool MayWrite(const std::string& member);
    // Puts a caption and a control of another layout into the grid of a
    // panel built here (e.g. pnlCustom2) at a row.
    static void PlaceInGrid(QWidget* panel, QWidget* caption, QWidget* control, int row);
    // The means grid over expression, a union of the entry's means and
    // others': the entry's own green and editable as the shared rule allows,
    // the others in the default colour and read-only; below the grid the
    // legend "Eigene" and foreignCaption.
    void ShowForeignKommMittel(const std::string& expression, const char* foreignCaption);
    // The fields of the postal address editable only when the current
    // layout shows an address the entry owns.
    void EditOwnAddressesOnly();

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Subscribes the duplicate check to the members whose change runs it
    // again; nothing here.
    virtual void SubscribeDoubletMembers(TKernSubscriber* subscriber);
    // Fills the list (empty when called) with the possible duplicates of
    // the entry; nothing here.
    virtual void FindDoublets(TKernObjectList& list);

private:
    void BuildStandard();
    void BuildWeitereInfo();
    void BuildVorgaben();
    void BuildRenderers();
    void queLayoutTabsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queGeschlechtMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queDoubletsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void tmrDoubletsDlgTimer();
    TKernElement* xonKernGrid1NewAtEnd();
    TAdressLayout* LayoutOfTab(int index);
    TPlzLookupDialogs LookupDialogs();

    TSharedControlRenderers shared_;
    std::unique_ptr<TKernObjectList> doublets_;
    TDoubletCheck doubletCheck_;
    // The entry the duplicate check last ran for.
    TAdresseintrag* checkedEntry_ = nullptr;
    bool doubletsPending_ = false;
    int tabUnderMouse_ = -1;
    TKommMittel* kommUnderMouse_ = nullptr;
    bool fillingTabs_ = false;
    bool ownAddressesOnly_ = false;
};

TFormClass AdresseFormClass();

}  // namespace kalmor
