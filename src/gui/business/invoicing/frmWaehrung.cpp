/*
 * Builds the detail form of a currency with the grid of its rates, and handles adding and deleting
 * rates and the change of the lead currency. hdlKurse evaluates "kurse" on the form's root,
 * cmpKurs orders the result by start date, and grdKurse displays and edits it. The grid's
 * end-of-list hook creates a rate, the context menu deletes the current one after a question, and
 * the button asks for a date and leaves the change to the currency object. Question, message and
 * date prompt are replaceable functions shared by all instances. The destructor takes the grid,
 * renderer and comparer apart before the members go.
 */
#include "gui/business/invoicing/frmWaehrung.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/platform/QtText.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

using namespace moneyforms;

namespace {

// Tolerates a null element and gives nullptr for a value that is not an object, so the casts built
// on it need no check of their own.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

}  // namespace

// Orders rates by start date, those without a date first and equal among themselves. An undated
// rate against a dated one gives -1, the reverse 1. Two dated rates give their difference as a
// rounded whole number: 45010 against 45000 gives 10.
int CompareKurse(TKurs* a, TKurs* b) {
    // No date: none set, or the zero date.
    const auto none = [](TKurs* rate) {
        // A null pointer counts as undated too; the date renderer below relies on that when it
        // compares with nullptr.
        return !rate || rate->DatumVonMember()->IsNull() || rate->DatumVonMember()->GetAsDateTime() == 0;
    };
    const bool aNone = none(a);
    const bool bNone = none(b);
    if (aNone || bNone) return aNone == bNone ? 0 : (aNone ? -1 : 1);
    return static_cast<int>(std::lround(a->DatumVonMember()->GetAsDateTime() - b->DatumVonMember()->GetAsDateTime()));
}

// Only Yes counts as consent; any other answer of the message box gives false. The returned
// reference allows the question to be replaced, but not by an empty function, since callers invoke
// it unchecked.
TfrmWaehrung::TAsk& TfrmWaehrung::Ask() {
    static TAsk ask = [](QWidget* owner, const std::string& question) {
        return ShowMessageBox(owner, question, Translate("Warnung"),
                              {TMsgButtons::YesNo, TMsgIcon::Warning, 0}) == TMsgAnswer::Yes;
    };
    return ask;
}

TfrmWaehrung::TInform& TfrmWaehrung::Inform() {
    static TInform inform = [](QWidget* owner, const std::string& text) {
        ShowMessageBox(owner, text, Translate("Information"), {TMsgButtons::Ok, TMsgIcon::Information, 0});
    };
    return inform;
}

// The text goes in as the proposal and comes back as typed. False means cancelled, and the caller
// then stops without a message.
TfrmWaehrung::TPromptDate& TfrmWaehrung::PromptDate() {
    static TPromptDate prompt = [](QWidget* owner, std::string& text) {
        return PromptForString(owner, Translate("Datum neue Leitwährung"), Translate("Neue Leitwährung gültig ab:"),
                               text);
    };
    return prompt;
}

TfrmWaehrung::TfrmWaehrung() {
    setObjectName("frmWaehrung");
    setWindowTitle(Tr("Währung"));
    TitleByCaption(*this);
    resize(560, 480);
    TKernElementHandle* root = &KernExpressionHandle;
    QWidget* tab = tabStandard;
    edtBezeichnung = Edit(tab, "edtBezeichnung", "bezeichnung", root);
    edtZeichen = Edit(tab, "edtZeichen", "zeichen", root);
    // No renderer of the form is involved here, so the destructor has nothing to undo for this
    // edit.
    edtRoundStep = AmountEdit(tab, "edtRoundStep", "roundstep", root, nullptr);
    lblLeitwaehrung = Label(tab, "lblLeitwaehrung", "leitwaehrung.bezeichnung", root);
    chkAktiv = CheckBox(tab, "chkAktiv", "Aktiv", "aktiv", root);
    // Kept untranslated, because SetRootObject translates it again and appends the lead currency.
    // Until a root is set, the label shows the bare text.
    kurstext_ = "Kurse zur Leitwährung: Preis für 1";
    lblKurstext = new QLabel(Tr(kurstext_.c_str()), tab);
    lblKurstext->setObjectName("lblKurstext");

    hdlKurse.SetName("hdlKurse");
    hdlKurse.SetExpression("kurse");
    hdlKurse.SetKernHandle(root);
    // An element that is not a rate becomes nullptr and is sorted with the undated ones.
    cmpKurs.OnCompare = [](TKernDirectElement* a, TKernDirectElement* b) {
        return CompareKurse(dynamic_cast<TKurs*>(ObjectOf(a)), dynamic_cast<TKurs*>(ObjectOf(b)));
    };
    // The order depends on the date, so the comparer must subscribe to it; otherwise a changed
    // date would not cause the list to be sorted again.
    cmpKurs.OnSubscribe = [](TKernElement* element, TKernSubscriber* subscriber) {
        if (auto* rate = dynamic_cast<TKurs*>(ObjectOf(element)); rate && subscriber)
            rate->SubscribeToExpression("datumvon", subscriber, false);
    };
    hdlKurse.SetKernComparer(&cmpKurs);

    grdKurse = new TKernObjectGrid(tab, "grdKurse");
    grdKurse->setObjectName("grdKurse");
    grdKurseEditing = new TKernGridCellEditing(grdKurse->View());
    grdKurseEditing->setObjectName("grdKurseEditing");
    {
        TxonKernGrid& grid = grdKurse->Grid();
        grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing |
                        goTabs | goAlwaysShowEditor);
        grid.DefaultRowHeight = 17;
        grid.SetShowSummary(false);
        // This narrow first column has no expression. It moves the data columns up by one, so
        // "Gültig von" has index 1, which the renderer assignment below and the destructor both
        // use.
        grid.AddColumn()->SetWidth(11);
        struct Column {
            const char* title;
            const char* expression;
            int width;
            bool readOnly;
            TKernAlignment alignment;
        };
        // The lead currency of a rate is shown for information and cannot be typed here; date and
        // rate can.
        for (const Column& c : {Column{"Gültig von", "datumvon", 110, false, TKernAlignment::Left},
                                Column{"Leitwährung", "leitwaehrung", 120, true, TKernAlignment::Left},
                                Column{"Kurs", "kurs", 110, false, TKernAlignment::Right}}) {
            xongrid::TKernGridColumn* column = grid.AddColumn();
            column->Title().SetCaption(Translate(c.title));
            column->KernProperties().SetExpression(c.expression);
            column->SetWidth(c.width);
            column->SetAlignment(c.alignment);
            column->ColReadOnly = c.readOnly;
        }
        // An undated rate shows an empty cell instead of the text of a zero date. Comparing with
        // nullptr gives 0 exactly when the rate has no date, and 1 when it has one.
        rndDatumVon.OnGetAsString = [](TKernDirectElement* element, int32_t representation,
                                       const std::string& expression) {
            auto* rate = dynamic_cast<TKurs*>(ObjectOf(element));
            if (rate && CompareKurse(rate, nullptr) == 0) return std::string();
            return xonRendererGetAsString(element, representation, expression, nullptr);
        };
        rndDatumVon.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                                     TKernSubscriber* subscriber) {
            xonRendererSubscribe(element, representation, expression, subscriber);
        };
        rndDatumVon.OnMayModify = [](TKernElement* element, int32_t representation, const std::string& expression,
                                     TKernSubscriber* subscriber) {
            return xonRendererMayModify(element, representation, expression, subscriber);
        };
        // Custom handling is needed for display only; writing, like subscribing and the write
        // check, is handed to the shared functions with the column's own expression.
        rndDatumVon.OnSetAsString = [](TKernDirectElement* element, const std::string& text, int32_t representation,
                                       const std::string& expression) {
            xonStringRendererSetAsString(element, text, representation, expression);
        };
        grid.Columns().GetItem(1)->KernProperties().SetRenderer(&rndDatumVon);
        grid.SetKernHandle(&hdlKurse);
        grid.SetAddMode(TxonAddMode::amPermanent);
        // Called when the grid needs a row after the last one. The rate returned becomes that
        // row's element; nullptr means there is no currency to add to.
        grdKurseEditing->Editor().OnNewAtEnd = [this](TxonKernCustomGrid*) { return xonKernGrid1NewAtEnd(); };
    }
    popupKurse = new QMenu(this);
    popupKurse->setObjectName("popupKurse");
    itmDeleteKurs = popupKurse->addAction(Tr("Kurs löschen"));
    itmDeleteKurs->setObjectName("itmDeleteKurs");
    connect(itmDeleteKurs, &QAction::triggered, this, [this] { RunReported([this] { itmDeleteKursClick(); }); });
    // Qt emits customContextMenuRequested only under this policy. The position arrives in the
    // view's coordinates and must be mapped to the screen for the pop-up.
    grdKurse->View().setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&grdKurse->View(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupKurse->popup(grdKurse->View().mapToGlobal(at)); });
    btnLeitwaehrung = new QPushButton(Tr("Diese Währung zur &Leitwährung machen"), tab);
    btnLeitwaehrung->setObjectName("btnLeitwaehrung");
    // Button1Click throws on an invalid date, and an exception must not travel through Qt's event
    // dispatch, so the handler runs inside RunReported.
    connect(btnLeitwaehrung, &QPushButton::clicked, this, [this] { RunReported([this] { Button1Click(); }); });

    auto* page = new QVBoxLayout(tab);
    auto* fields = new QFormLayout;
    page->addLayout(fields);
    edtZeichen->setFixedWidth(80);
    edtRoundStep->setFixedWidth(80);
    fields->addRow(Tr("Bezeichnung:"), edtBezeichnung);
    fields->addRow(Tr("Zeichen:"), edtZeichen);
    fields->addRow(Tr("Runden auf:"), edtRoundStep);
    fields->addRow(Tr("Leitwährung:"), lblLeitwaehrung);
    fields->addRow(QString(), chkAktiv);
    page->addWidget(lblKurstext);
    grdKurse->setMinimumHeight(160);
    page->addWidget(grdKurse, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnLeitwaehrung);
    buttons->addStretch(1);
    page->addLayout(buttons);
}

// The grid is a child widget and is deleted by the base class after the form's members are gone,
// so it must first let go of the handle and the date renderer. The handle then drops its comparer
// and its link to the root. The column index has to match the one used in the constructor.
TfrmWaehrung::~TfrmWaehrung() {
    grdKurseEditing->Editor().OnNewAtEnd = nullptr;
    grdKurse->Grid().SetKernHandle(nullptr);
    grdKurse->Grid().Columns().GetItem(1)->KernProperties().SetRenderer(nullptr);
    hdlKurse.SetKernComparer(nullptr);
    hdlKurse.SetKernHandle(nullptr);
}

TWaehrung* TfrmWaehrung::Waehrung() { return dynamic_cast<TWaehrung*>(ObjectOf(KernExpressionHandle.GetValue())); }

// The base call has to come first, because Waehrung() reads the root handle and would otherwise
// still deliver the previous object. If the lead currency's representation is "CHF", the label
// ends in "Preis für 1 CHF"; without a currency or lead currency nothing follows the text.
void TfrmWaehrung::SetRootObject(TKernObject* object) {
    TfrmUserEintrag::SetRootObject(object);
    TWaehrung* currency = Waehrung();
    TWaehrung* lead = currency ? currency->LeitwaehrungObject() : nullptr;
    lblKurstext->setText(ToQString(Translate(kurstext_) + " " + (lead ? lead->GetStringRepresentation(1) : "")));
}

// The rate is created in the currency's own system and linked to it at once, which makes it part
// of the "kurse" that the grid lists. The static_cast holds as long as the expression name "Kurs"
// stands for TKurs.
TKernElement* TfrmWaehrung::xonKernGrid1NewAtEnd() {
    TWaehrung* currency = Waehrung();
    if (!currency) return nullptr;
    auto* rate = static_cast<TKurs*>(currency->GetKernSystem()->CreateNewObjectByExpressionName("Kurs"));
    currency->KurseMember()->AddKernObject(rate);
    return rate;
}

// Deletes the rate at the cursor of hdlKurse, not the one under the mouse pointer. Without a
// cursor, a rate or a currency it returns before asking anything.
void TfrmWaehrung::itmDeleteKursClick() {
    auto* rate = dynamic_cast<TKurs*>(ObjectOf(hdlKurse.GetCursor() ? hdlKurse.GetCursor()->GetCurrentElement() : nullptr));
    TWaehrung* currency = Waehrung();
    if (!rate || !currency) return;
    if (!Ask()(this, Translate("Achtung: Wenn Sie diesen Kurs löschen, gehen möglicherweise Informationen über "
                               "vergangene Berechnungsvorgänge verloren. Wollen Sie den Kurs trotzdem löschen?")))
        return;
    // The link to the currency is removed first, then the rate itself is deleted.
    currency->KurseMember()->Remove(rate);
    rate->Delete();
}

// Nothing is changed until the last line: an existing lead currency, a cancelled prompt and an
// unreadable date each end the method earlier.
void TfrmWaehrung::Button1Click() {
    TWaehrung* currency = Waehrung();
    if (!currency) return;
    // A lead currency is recognised by referring to itself as its lead currency.
    if (currency->LeitwaehrungObject() == currency) {
        Inform()(this, Translate("Die aktuelle Währung ist bereits Leitwährung."));
        return;
    }
    // Today is the proposal, so confirming the prompt unchanged makes the switch valid from today.
    std::string text = DateToStr(Today());
    if (!PromptDate()(this, text)) return;
    TDateTime date = 0;
    // Empty or unreadable text raises a business rule error tied to this currency, so the change
    // below runs only with a parsed date.
    if (!TryStrToDateTime(text, date))
        throw ExonBusinessRuleError(currency, "Leitwaehrung", nullptr,
                                    Translate("Sie haben ein ungültiges Datum eingegeben."));
    currency->ChangeToLeitwaehrung(date);
}

TFormClass WaehrungFormClass() { return ProvidedFormClass<TfrmWaehrung>(); }

}  // namespace kalmor
