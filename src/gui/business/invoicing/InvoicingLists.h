#pragma once
// The list forms of invoicing: invoices, the services of one invoice,
// advances, expenses, outlays, outlay positions, expense and outlay types
// (one list for both), creditor invoices, payments and payment types. Each
// is the generic list form (gui/forms/QorKernGridList.h) with its designed
// columns (InvoicingListColumns); amounts stand right-aligned, summed
// columns in the summary row. Lists without a new row answer no new-entry
// command. The lists of expenses, outlays and the services of an invoice
// stand on the project entry list base
// (gui/business/services/frmProjektEintragList.h) with its date filter
// panel.
//
// Lists of project entries, advances and payments edit their links in
// combos: projects among those the user may record on (the lists of
// project entries: the base's combos for the employee whose entries they
// show), phases and types
// among the row's lookups, employees among those the user records for,
// the payment type among the active ones by code (the object space's
// lookups run on the container shown); the input currency and
// the outlay status have hidden combos for column definitions that name
// them.
//
// The services of an invoice (TfrmLeistungInRechnungList) add
// "&Manipulationen", "&Originalzustand herstellen" and "&Projektphasen
// auswählen..." for the invoice that owns the link container shown
// (InvoiceServiceButtons decides their enabling); the outlay positions
// (TfrmAuslagePositionList) show their container's positions by "orderidx"
// and move the current one a place up or down (renumbering them 0, 1, 2,
// ...; beyond either end nothing moves), then clear the column sort orders.
// Main thread only.
#include <QPushButton>
#include <QToolButton>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "binding/KernListHandles.h"
#include "gui/business/services/frmProjektEintragList.h"
#include "gui/controls/KernCombo.h"
#include "gui/forms/frmQorKernSingle.h"

namespace kalmor {

class TAuslagePosition;
class TKernObjectList;
class TQorSession;
class TRechnung;

// A designed column as the tables of the lists give it: the renderer by the
// name a grid definition uses ("dbmQOR.TwoDigitCurrencyRenderer"), or
// "translate" for the translation renderer, "lang:DE" for the text in that
// language, "minutes:<name>" for a minute display whose sums show as
// minutes.
struct TInvoicingColumn {
    const char* Caption;
    const char* Expression;
    int Width;
    bool Amount = false;  // right-aligned
    bool Summed = false;
    bool ReadOnly = false;
    TxonSortOrder Order = coNone;
    const char* Renderer = "";
    // The combo that edits the cells (one of the list's combos); empty:
    // the text.
    const char* Control = "";
};

// Where an in-place combo of a list looks its choices up.
enum class TLookupOn {
    CurrentUser,            // the logged-in user
    BearbeiterCurrentUser,  // the list of those the user records for
    Row,                    // the grid's current entry
    Space,                  // the object space
    ValueSet,               // the values of the value set named by Lookup, sorted
};

// An in-place combo of a list: its object name, where and what it looks
// up, the drop-down columns and what it shows of the linked object. A
// combo no designed column names waits for a stored column definition
// that names it.
struct TInvoicingCombo {
    const char* Name;
    TLookupOn On;
    const char* Lookup;
    std::vector<TComboColumn> Columns;
    const char* Shown = "";
};

struct TInvoicingList {
    const char* FormName;
    std::vector<TInvoicingColumn> Columns;
    // Whether the grid has a permanent new row.
    bool AddsRows;
    std::vector<TInvoicingCombo> Combos = {};
};

// The ten lists by form class name ("TfrmRechnungList", ...), in the order
// of their registration rows; nullptr for another name.
const TInvoicingList* InvoicingListColumns(const std::string& formName);
const std::vector<TInvoicingList>& InvoicingLists();

// The enabling of the three buttons of an invoice's service list: a billed
// invoice none, an open one the first two and the phase button when its
// project has a phase; none without the write right on "rabattbetrag".
struct TInvoiceServiceButtons {
    bool Manipulationen = false;
    bool Originalzustand = false;
    bool PhasenAuswaehlen = false;
    bool operator==(const TInvoiceServiceButtons&) const = default;
};
TInvoiceServiceButtons InvoiceServiceButtons(TRechnung* invoice, TQorSession* session,
                                             TKernSubscriber* subscriber = nullptr);

// What every list of the ten has: the designed columns of its table and
// the in-place combos it names, made on the form's grid (row lookups on the
// given handle, the grid's current entry). The combos let go of their
// handles when the parts go.
class TInvoicingListParts {
public:
    TInvoicingListParts(TfrmQorKernGridList& form, const char* formName, TKernElementHandle* row);
    ~TInvoicingListParts();
    TInvoicingListParts(const TInvoicingListParts&) = delete;
    TInvoicingListParts& operator=(const TInvoicingListParts&) = delete;

    bool AddsRows() const { return list_ && list_->AddsRows; }
    std::vector<TDesignColumn> DesignColumns();

private:
    TfrmQorKernGridList& form_;
    const TInvoicingList* list_;
    std::vector<TKernCombo*> combos_;
    std::vector<std::unique_ptr<TKernValueSetHandle>> valueSets_;
    TKernAsStringRenderer languages_[4];
    TKernAsStringRenderer minutes_[2];
};

// A list of the table on the form class Base: the generic list form, or
// the project entry list base for the lists of expenses, outlays and the
// services of an invoice (their date filter panel above the grid, the
// base's project and phase combos in their columns).
template <class Base>
class TInvoicingListOf : public TProvidedFrm<Base> {
public:
    explicit TInvoicingListOf(const char* formName) : parts_(*this, formName, RowHandle()) {
        this->setObjectName(QString(formName).mid(1));
    }
    std::string GetNewEntryClassName() override { return parts_.AddsRows() ? Base::GetNewEntryClassName() : std::string(); }

protected:
    std::vector<TDesignColumn> DesignColumns() override { return parts_.DesignColumns(); }

private:
    TKernElementHandle* RowHandle() {
        if constexpr (std::is_base_of_v<TfrmProjektEintragList, Base>) return &this->hdlCurrentEintrag;
        else return nullptr;
    }
    TInvoicingListParts parts_;
};

class TfrmInvoicingList : public TInvoicingListOf<TfrmQorKernGridList> {
    KERN_CLASS(TfrmInvoicingList, TProvidedForm)
public:
    using TInvoicingListOf::TInvoicingListOf;
};

class TfrmInvoicingEntryList : public TInvoicingListOf<TfrmProjektEintragList> {
    KERN_CLASS(TfrmInvoicingEntryList, TProvidedForm)
public:
    using TInvoicingListOf::TInvoicingListOf;
};

// The list's in-place combo of that object name (its own or its base's);
// nullptr for none.
TKernCombo* InvoicingListCombo(const TfrmQorKernGridList& form, const std::string& name);

#define KALMOR_INVOICING_LIST(Name, Common)                                               \
    class Name : public Common {                                                          \
        KERN_CLASS(Name, Common)                                                          \
    public:                                                                               \
        Name() : Common(#Name) {}                                                         \
    };
KALMOR_INVOICING_LIST(TfrmRechnungList, TfrmInvoicingList)
KALMOR_INVOICING_LIST(TfrmVorschussList, TfrmInvoicingList)
KALMOR_INVOICING_LIST(TfrmSpesenList, TfrmInvoicingEntryList)
KALMOR_INVOICING_LIST(TfrmAuslageList, TfrmInvoicingEntryList)
KALMOR_INVOICING_LIST(TfrmSpesenTypList, TfrmInvoicingList)
KALMOR_INVOICING_LIST(TfrmKreditorList, TfrmInvoicingList)
KALMOR_INVOICING_LIST(TfrmZahlungList, TfrmInvoicingList)
KALMOR_INVOICING_LIST(TfrmZahlungstypList, TfrmInvoicingList)
#undef KALMOR_INVOICING_LIST

class TfrmLeistungInRechnungList : public TfrmInvoicingEntryList {
    KERN_CLASS(TfrmLeistungInRechnungList, TfrmInvoicingEntryList)
public:
    TfrmLeistungInRechnungList();

    QPushButton* btnManipulationen;
    QPushButton* btnOriginalzustand;
    QPushButton* btnPhaseAuswaehlen;
    TxonKernPlaceableQueue queVerrechnet;

    // The invoice that owns the link container shown; nullptr for another
    // root.
    TRechnung* GetRechnung();
    void btnManipulationenClick();
    void btnOriginalzustandClick();
    void btnPhaseAuswaehlenClick();

private:
    void queVerrechnetMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
};

class TfrmAuslagePositionList : public TfrmInvoicingList {
    KERN_CLASS(TfrmAuslagePositionList, TfrmInvoicingList)
public:
    TfrmAuslagePositionList();
    std::string GetNewEntryClassName() override;

    QToolButton* btnOrderUp;
    QToolButton* btnOrderDown;
    void btnOrderUpClick();
    void btnOrderDownClick();

private:
    void Move(int step);
};

TFormClass RechnungListFormClass();
TFormClass LeistungInRechnungListFormClass();
TFormClass VorschussListFormClass();
TFormClass SpesenListFormClass();
TFormClass AuslageListFormClass();
TFormClass AuslagePositionListFormClass();
TFormClass SpesenTypListFormClass();
TFormClass KreditorListFormClass();
TFormClass ZahlungListFormClass();
TFormClass ZahlungstypListFormClass();

}  // namespace kalmor
