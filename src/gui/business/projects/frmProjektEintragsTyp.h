#pragma once
// The detail forms of the entry types (activities, expense and outlay
// types), on the entry form base (gui/business/core/frmUserEintrag.h).
// TfrmProjektEintragsTyp, the shared base, registers nothing:
// - "Standard": "Code:", one text row per language (the language objects
//   by idx whose name the language list knows, captioned with their
//   designation and ":", each edit writing the text in that language; the
//   rows follow the languages while the form is open), "Verrechenbar",
//   "Aktiv", the project types the type is linked to ("Hinzufügen..."
//   picks an active project type and makes the link object of the type's
//   class, "Entfernen" deletes the current link; both only with the write
//   right on "projekttyplinks") and "Bemerkung:".
// - "Buchhaltung": the revenue account (ellipsis: the accounting
//   extension's account choice), the VAT type (ellipsis: the active VAT
//   types) and the cost centre (ellipsis: the debtor extension's choice);
//   a chosen account or cost centre is written into its member, only with
//   the write right on it.
// The article number row a descendant adds on "Buchhaltung" (the type's
// own number) shows only with an order extension, looked at again each
// time the form is shown; its ellipsis asks the extension with the type's
// effective number, and a non-empty choice becomes the type's own.
// TfrmTaetigkeit adds the unit value, the current-language text, "Tages-
// pauschale?", "Leistungen verdecken?", the wage type and the article
// number.
// MakeLanguageRenderer: the renderer that shows and writes a
// multi-language text in one language.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernStringPack.h"
#include "binding/xonKernCtrl.h"
#include "gui/business/core/frmUserEintrag.h"
#include "gui/business/projects/FormRows.h"

class QGridLayout;
class QLabel;
class QListWidget;
class QPushButton;

namespace kalmor {

class TKernCheckBox;
class TKernEdit;
class TKernLinkEdit;
class TProjektEintragsTyp;

void MakeLanguageRenderer(TKernAsStringRenderer& renderer, const std::string& language, bool writable);

class TfrmProjektEintragsTyp : public TfrmUserEintrag {
    KERN_CLASS(TfrmProjektEintragsTyp, TfrmUserEintrag)
public:
    TfrmProjektEintragsTyp();
    ~TfrmProjektEintragsTyp() override;

    // What the handlers ask outside (a test may answer): an object from
    // the list pop-up over an expression (sorted), the account, the cost
    // centre and the article number choices (current text in, the chosen
    // text out).
    struct TPickers {
        std::function<TKernObject*(const std::string& expression)> Object;
        std::function<std::string(const std::string&)> Konto;
        std::function<std::string(const std::string&)> Kostenstelle;
        std::function<std::string(const std::string&)> ArtikelNr;
        std::function<bool()> HasAuftrag;
    };
    static TPickers& Pickers();

    QWidget* pnlStandard;
    QWidget* pnlSprachen;
    TKernCheckBox* chkVerrechenbar;
    QListWidget* lbxProjekttypen;
    QPushButton* btnProjekttypHinzufuegen;
    QPushButton* btnProjekttypEntfernen;
    QWidget* tabBuchhaltung;
    QWidget* pnlBuchhaltung;
    TKernEdit* edtErtragskonto;
    TKernLinkEdit* edtMWSTTyp;
    TKernEdit* edtKostenstelle;
    // The article number row; none until a descendant adds it.
    QLabel* lblArtikelNr = nullptr;
    TKernEdit* edtArtikelNr = nullptr;
    TxonKernPlaceableQueue queSprachen;
    TxonKernPlaceableQueue queProjekttypen;

    TProjektEintragsTyp* GetTyp();
    // The language rows: the language names and their edits, in order.
    const std::vector<std::string>& LanguageNames() const { return languages_; }
    const std::vector<TKernEdit*>& LanguageEdits() const { return languageEdits_; }

    void btnProjekttypHinzufuegenClick();
    void btnProjekttypEntfernenClick();
    void edtErtragskontoButtonClick();
    void edtKostenstelleButtonClick();
    virtual void edtArtikelNrButtonClick();

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* event) override;
    // A row on "Buchhaltung": the article number edit with its ellipsis.
    void AddArtikelNrRow();
    // An object edit of a VAT type on "Buchhaltung" (translated, ellipsis:
    // the active VAT types, remove button).
    TKernLinkEdit* AddVatRow(const char* caption, const char* name, const std::string& expression);
    // The chooser's answer for the type's text member, from its current
    // text; nothing without the write right on the member.
    void ChooseInto(const char* member, const std::function<std::string(const std::string&)>& choose);
    TFormRows& StandardRows() { return *standardRows_; }
    TFormRows& BuchhaltungRows() { return *accountRows_; }
    int standardRow_ = 0;
    int accountRow_ = 0;
    TSharedControlRenderers renderers_;

private:
    void queSprachenMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void queProjekttypenMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void ClearLanguageRows();
    void ShowArtikelNr();

    std::unique_ptr<TFormRows> standardRows_;
    std::unique_ptr<TFormRows> accountRows_;
    QGridLayout* languageGrid_ = nullptr;
    std::vector<std::string> languages_;
    std::vector<TKernEdit*> languageEdits_;
    std::vector<std::unique_ptr<TKernAsStringRenderer>> languageRenderers_;
    std::vector<TKernObject*> links_;
};

class TfrmTaetigkeit : public TfrmProjektEintragsTyp {
    KERN_CLASS(TfrmTaetigkeit, TfrmProjektEintragsTyp)
public:
    TfrmTaetigkeit();
};

TFormClass TaetigkeitFormClass();

}  // namespace kalmor
