/*
 * Implements the invoice commands and the work behind their three dialogs: phase selection,
 * manipulation and export to an order document. Each dialog follows the same path: a
 * reference-counted data object is created, held by the caller, shown through ShowDialogData and
 * read back only when the answer is OK. The phase selection collects all link changes before it
 * makes them, and manipulations run inside Undoable, which restores the old values on failure. The
 * export writes its positions first and marks the invoice as exported last.
 */
#include "app/qorRechnungCommands.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "app/Debitoren.h"
#include "app/ExtensionManager.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/CmdFactory.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/SettingsByName.h"
#include "business/common/WaitCursor.h"
#include "foundation/AbstractGui.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonUtils.h"
#include "kern/KernMultiLink.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

const char* const kNotParsable =
    "Die von Ihnen eingegebenen Zahlen können nicht verarbeitet werden. Überprüfen Sie Ihre Eingaben.";

// A null amount counts as zero and a null flag, below, as false, so the calculations need no null
// checks of their own. Where null and zero differ, as in TargetFee, the member is asked directly.
Currency Amount(TxonCurrency* member) { return member->IsNull() ? Currency{} : member->GetAsCurrency(); }
bool Flag(TBABoolean* member) { return !member->IsNull() && member->GetAsBoolean(); }

// A null pointer or an element of another class gives an empty text, so callers may pass an object
// that is not set.
std::string TextOf(TKernElement* element) {
    auto* direct = dynamic_cast<TKernDirectElement*>(element);
    return direct ? direct->GetStringRepresentation(1) : std::string();
}

TKernObjectReference* InvoiceLink(TProjektEintrag* entry) {
    auto* link = dynamic_cast<TKernObjectReference*>(entry->FindMemberByName("Rechnung"));
    if (!link) throw ExonCmdError("the entry has no invoice link");
    return link;
}

// Copies the pointers out of the list and drops objects that are not entries. Callers loop over
// the copy, so relinking entries later cannot disturb the loop.
std::vector<TProjektEintrag*> Entries(TKernObjectList* list) {
    std::vector<TProjektEintrag*> entries;
    for (int i = 0; i < list->Count(); ++i)
        if (auto* entry = dynamic_cast<TProjektEintrag*>(list->GetKernObject(i))) entries.push_back(entry);
    return entries;
}

// One flat part is enough to make the phase flat. Apply still looks at each part's own flag,
// because a phase with flat services can have expenses that are billed entry by entry.
bool IsFlat(TProjektPhase* phase) {
    return Flag(phase->PauschalMember()) || Flag(phase->PauschalSpesenMember()) ||
           Flag(phase->PauschalAuslagenMember());
}

void ShowMessage(const std::string& text) { GetGuiHelper()->MsgBox(Translate(text), "", {TMsgButtons::Ok, TMsgIcon::Warning}); }

[[noreturn]] void RefuseFlat(TRechnung* invoice, const char* text) {
    throw ExonBusinessRuleError(invoice, "Manipulationen", nullptr, Translate(text));
}

// --- the commands ------------------------------------------------------------

#define KALMOR_INVOICE_COMMAND(Name, Body)                  \
    class Name : public TCmdOnElement<TRechnung> {                 \
        KERN_COMMAND(Name, TQorCommand)                     \
        void Run(TRechnung* invoice) override { Body; }     \
    };

// The body is a macro argument, so a comma outside parentheses would split it, even within braces.
// Posting an invoice that is already posted does nothing, while posting one that is not billed
// raises an error; cancelling one that is not posted is passed over silently.
KALMOR_INVOICE_COMMAND(TCmdRechVerrechnen, invoice->MakeVerrechnet())
KALMOR_INVOICE_COMMAND(TCmdRechVerrechnenRueck, invoice->MakeOffen())
KALMOR_INVOICE_COMMAND(TCmdRechPhasenAuswaehlen, SelectPhasen(invoice))
KALMOR_INVOICE_COMMAND(TCmdRechManipulieren, ShowManipulationen(invoice))
KALMOR_INVOICE_COMMAND(TCmdRechOriginalzustand, invoice->ManipulateToOriginalState())
KALMOR_INVOICE_COMMAND(TCmdRechBuchen, {
    if (Flag(invoice->IsGebuchtMember())) return;
    if (!Flag(invoice->VerrechnetMember()))
        throw EGuiError(Translate("Die Rechnung kann nicht gebucht werden, da sie noch nicht verrechnet ist."));
    invoice->Buchen(true);
})
KALMOR_INVOICE_COMMAND(TCmdRechStornieren, {
    if (Flag(invoice->IsGebuchtMember())) invoice->Stornieren(true);
})
KALMOR_INVOICE_COMMAND(TCmdRechExportieren, ExportInvoiceToOrder(invoice))
KALMOR_INVOICE_COMMAND(TCmdRechZahlungsabgleich, app::Debitoren::SynchronizePayments(invoice))

#undef KALMOR_INVOICE_COMMAND

}  // namespace

void RegisterRechnungCommands() {
    // The first id stands for the whole set: once it is registered, a further call does nothing.
    // All ids must therefore be registered together here.
    if (TCmdFactory::FindCommandClass("CMDRECHVERRECHNEN") == TCmdRechVerrechnen::StaticClass()) return;
    TCmdFactory::Register<TCmdRechVerrechnen>("CMDRECHVERRECHNEN", "Rechnung &verrechnen", false);
    TCmdFactory::Register<TCmdRechVerrechnenRueck>("CMDRECHVERRECHNENRUECK", "Rechnung verrechnen &rückgängig", false);
    TCmdFactory::Register<TCmdRechPhasenAuswaehlen>("CMDRECHPHASENAUSWAEHLEN", "&Phasen auswählen", false);
    TCmdFactory::Register<TCmdRechManipulieren>("CMDRECHMANIPULIEREN", "&Manipulationen", false);
    TCmdFactory::Register<TCmdRechOriginalzustand>("CMDRECHORIGINALZUSTAND",
                                                   "&Originalzustand (Manipulationen) herstellen", false);
    TCmdFactory::Register<TCmdRechBuchen>("CMDRECHBUCHEN", "&Buchen", false);
    TCmdFactory::Register<TCmdRechStornieren>("CMDRECHSTORNIEREN", "&Stornieren", false);
    TCmdFactory::Register<TCmdRechExportieren>("CMDRECHEXPORTIEREN", "in Auftrag &Exportieren", false);
    TCmdFactory::Register<TCmdRechZahlungsabgleich>("CMDRECHZAHLUNGSIMPORT", "Zahlungsabgleich", true);
    TCmdFactory::Register<TCmdRechExportieren>("CMDRECHEXPORT", "in Auftrag &Exportieren", false);
}

int ShowDialogData(const std::string& dialogName, TKernInterfacedObject* data) {
    // This reference lasts for the call only. A caller that reads the data afterwards needs its
    // own reference, taken before the call.
    InterfacePtr<IInterface> held(static_cast<IInterface*>(data));
    const Variant answer = GetGuiHelper()->ShowRegisteredDialog(dialogName, {Variant(held)});
    // No answer at all counts as a cancel, so nothing is applied without an explicit OK.
    return answer.IsEmpty() || answer.IsNull() ? kModalCancel : static_cast<int>(answer.AsInteger());
}

// --- phase selection -----------------------------------------------------------

TPhasenAuswahl::TPhasenAuswahl(TRechnung* invoice) : invoice_(invoice) {
    TProjekt* projekt = invoice->ProjektObject();
    // Without a project the selection stays empty.
    if (!projekt) return;
    for (TKernObject* object : [&] {
             std::vector<TKernObject*> phases;
             auto* list = static_cast<TKernObjectList*>(projekt->AllePhasenMember());
             for (int i = 0; i < list->Count(); ++i) phases.push_back(list->GetKernObject(i));
             return phases;
         }()) {
        auto* phase = dynamic_cast<TProjektPhase*>(object);
        if (!phase) continue;
        // The two flags are collected apart, since a phase can have entries on this invoice and
        // entries that are not; only both together make it grayed.
        bool offered = false, onThis = false, notOnThis = false;
        const bool flat = IsFlat(phase);
        if (flat) {
            TRechnung* billedOn = phase->RechnungObject();
            // A flat phase is billed as a whole, so it must be completed, not yet billed and not
            // linked to another invoice. Its notOnThis flag stays false, so it starts as checked
            // or unchecked, never grayed.
            offered = Flag(phase->AbgeschlossenMember()) && !Flag(phase->verrechnetMember()) &&
                      (!billedOn || billedOn == invoice);
            onThis = billedOn == invoice;
        } else {
            for (TKernMultiLink* list :
                 {phase->offeneLeistungenMember(), phase->offeneSpesenMember(), phase->offeneAuslagenMember()})
                for (TProjektEintrag* entry : Entries(list)) {
                    TRechnung* on = entry->GetRechnung();
                    // One entry that is free or already on this invoice is enough to offer the
                    // phase. Entries on other invoices do not count for that, but they still set
                    // notOnThis below.
                    if (!on || on == invoice) offered = true;
                    (on == invoice ? onThis : notOnThis) = true;
                }
        }
        // Drops phases with nothing to bill here, such as one without open entries or with all of
        // them on other invoices.
        if (!offered) continue;
        // Two entries on this invoice give Checked, one here and one free or on another invoice
        // give Grayed, and two free ones give Unchecked.
        const TCheckState state = onThis && notOnThis ? TCheckState::Grayed
                                  : onThis            ? TCheckState::Checked
                                                      : TCheckState::Unchecked;
        items_.push_back({phase, TextOf(phase), flat, state});
    }
}

TCheckState TPhasenAuswahl::AllState() const {
    bool checked = false, unchecked = false;
    for (const TItem& item : items_) {
        // A single grayed phase decides the result, whatever the others are.
        if (item.State == TCheckState::Grayed) return TCheckState::Grayed;
        (item.State == TCheckState::Checked ? checked : unchecked) = true;
    }
    if (checked && unchecked) return TCheckState::Grayed;
    // An empty selection ends here with both flags false and counts as unchecked.
    return checked ? TCheckState::Checked : TCheckState::Unchecked;
}

void TPhasenAuswahl::SetAll(bool checked) {
    // Grayed phases are overwritten too, so their mixed state is lost and Apply will treat them as
    // fully chosen or fully released.
    for (TItem& item : items_) item.State = checked ? TCheckState::Checked : TCheckState::Unchecked;
}

// An index out of range throws std::out_of_range; a negative one becomes a huge size_t and is
// caught the same way.
void TPhasenAuswahl::SetState(int index, TCheckState state) { items_.at(static_cast<size_t>(index)).State = state; }

void TPhasenAuswahl::Apply() {
    auto stateOf = [&](TProjektPhase* phase) -> const TItem* {
        for (const TItem& item : items_)
            if (item.Phase == phase) return &item;
        // Null means that the phase was not offered in the dialog.
        return nullptr;
    };
    // Every change is decided and checked before the first is made, so that
    // a refused link leaves the invoice as it was.
    std::vector<std::pair<TProjektEintrag*, TRechnung*>> entries;
    // In both lists a null target means that the link to the invoice is removed.
    std::vector<std::pair<TProjektPhase*, TRechnung*>> phases;
    for (TKernMultiLink* list : {invoice_->LeistungenMember(), invoice_->SpesenMember(), invoice_->AuslagenMember()}) {
        std::vector<TProjektEintrag*> onInvoice = Entries(list);
        for (auto it = onInvoice.rbegin(); it != onInvoice.rend(); ++it) {
            const TItem* item = (*it)->GetPhase() ? stateOf((*it)->GetPhase()) : nullptr;
            // Entries without a phase, or of a phase that was not offered, are released like those
            // of an unchecked one. Entries of a grayed phase match neither test and keep their
            // link.
            if (!item || item->State == TCheckState::Unchecked) entries.emplace_back(*it, nullptr);
        }
    }
    // A flat phase has no mixed state to preserve, so anything but Checked releases it. The
    // constructor offered only flat phases that were free or on this invoice, so this does not
    // take one away from another invoice.
    for (const TItem& item : items_)
        if (item.State != TCheckState::Checked && item.Flat) phases.emplace_back(item.Phase, nullptr);
    for (const TItem& item : items_) {
        if (item.State != TCheckState::Checked) continue;
        TProjektPhase* phase = item.Phase;
        if (item.Flat) phases.emplace_back(phase, invoice_);
        // Pairs each list with the flag of its own part. With flat services and expenses by entry,
        // the phase link covers the services, and the expenses are still added one by one.
        const std::pair<TKernMultiLink*, bool> parts[] = {
            {phase->offeneLeistungenMember(), Flag(phase->PauschalMember())},
            {phase->offeneSpesenMember(), Flag(phase->PauschalSpesenMember())},
            {phase->offeneAuslagenMember(), Flag(phase->PauschalAuslagenMember())}};
        for (const auto& [list, flat] : parts) {
            if (flat) continue;
            for (TProjektEintrag* entry : Entries(list))
                if (invoice_->IsEintragAcceptable(entry)) entries.emplace_back(entry, invoice_);
        }
    }
    // Only new links are checked; removals have no target to check against.
    for (const auto& [entry, target] : entries)
        if (target) entry->CheckLinkMember("Rechnung", target, 0, true);
    // Releases were collected before additions and are therefore carried out first.
    for (const auto& [entry, target] : entries) InvoiceLink(entry)->SetKernObject(target);
    for (const auto& [phase, target] : phases) phase->SetRechnungObject(target);
}

int SelectPhasen(TRechnung* invoice) {
    // The 0 differs from both modal results, so a caller can tell that no dialog was shown.
    if (!invoice->ProjektObject()) return 0;
    auto* dialog = new TPhasenAuswahl(invoice);
    InterfacePtr<IInterface> held(static_cast<IInterface*>(dialog));
    const int result = ShowDialogData("frmPopupSelectPhasen", dialog);
    // Apply works on the states the dialog left in the object, which is why the reference above
    // must outlive the call.
    if (result == kModalOk) dialog->Apply();
    return result;
}

// --- manipulations ---------------------------------------------------------------

TManipulationen::TManipulationen() {
    // Without the setting, Kind keeps the default of its declaration, OffenRabatt.
    if (TProperty::PropertyByName("RechDefaultManipulationenVerdeckt"))
        Kind = GetBoolProperty("RechDefaultManipulationenVerdeckt") ? TKind::Verdeckt : TKind::OffenRabatt;
}

bool ShowManipulationen(TRechnung* invoice) {
    auto* dialog = new TManipulationen;
    InterfacePtr<IInterface> held(static_cast<IInterface*>(dialog));
    if (ShowDialogData("frmManipulationenRechnung", dialog) != kModalOk) return false;
    DoManipulationen(invoice, *dialog);
    return true;
}

namespace {

// Only the first character of the sign counts, and anything but a plus becomes a minus: "+" with "
// 50 " gives "+50", an empty sign with "50" gives "-50".
std::string Signed(const std::string& sign, const std::string& value) {
    const char first = sign.empty() ? '-' : sign[0];
    return std::string(1, first == '+' || first == '-' ? first : '-') + text::Trim(value);
}

Currency One() { return curr::FromInt(1); }
// Turns a rate in percent into a factor: 8.1 becomes 0.081, and with One added 1.081.
Currency Percent100(Currency value) { return curr::DivInt(value, 100); }

// The fee that makes the open manipulation reach the total.
Currency TargetFee(TRechnung* r, const TManipulationen& in, Currency total) {
    using curr::Add;
    using curr::Div;
    using curr::Mul;
    using curr::Sub;
    // When only the fee counts, the VAT is taken out of the total: 1080 at 8 percent gives 1080 /
    // 1.08 = 1000.
    if (!in.Alle) return in.MitMWST ? Div(total, Add(One(), Percent100(Amount(r->LeistMWSTSatzMember())))) : total;
    // Here the flat expenses are a percentage of the fee and move with it, so they cannot simply
    // be subtracted. A fixed flat amount takes precedence over the percentage, and a discount does
    // not use this path.
    const bool byPercent = Flag(r->PauschalSpesenMember()) && r->PauschalSpesenBetragMember()->IsNull() &&
                           !r->PauschalSpesenProzentMember()->IsNull() &&
                           in.Kind == TManipulationen::TKind::OffenPauschal;
    const Currency spesenVat = Add(One(), Percent100(Amount(r->SpesenMWSTSatzMember())));
    if (byPercent) {
        const Currency percent = Percent100(Amount(r->PauschalSpesenProzentMember()));
        // The part of the expenses that does not depend on the fee.
        const Currency rest = Sub(Amount(r->SpesenExtMember()), Amount(r->PauschalSpesenBetragEffMember()));
        if (in.MitMWST) {
            const Currency e = Mul(rest, spesenVat);
            // Solves total = fee * (1 + VAT) + fee * percent * (1 + expenses VAT) + fixed parts
            // for the fee. With 8 percent VAT on both, 10 percent expenses and no fixed parts, a
            // total of 1188 gives 1188 / 1.188 = 1000.
            return Div(Sub(Sub(total, Amount(r->AuslagenExtMitMWSTMember())), e),
                       Add(Add(One(), Percent100(Amount(r->LeistMWSTSatzMember()))), Mul(percent, spesenVat)));
        }
        // The same without VAT: a total of 1130 with outlays of 20 and a rest of 10 leaves 1100,
        // and 1100 / 1.1 = 1000.
        return Div(Sub(Sub(total, Amount(r->AuslagenExtMember())), rest), Add(One(), percent));
    }
    if (in.MitMWST)
        return Div(Sub(Sub(total, Amount(r->AuslagenExtMitMWSTMember())), Amount(r->SpesenExtMitMWSTMember())),
                   Add(One(), Percent100(Amount(r->LeistMWSTSatzMember()))));
    return Sub(Sub(total, Amount(r->AuslagenExtMember())), Amount(r->SpesenExtMember()));
}

Currency ResultingAmount(TRechnung* r, const TManipulationen& in) {
    // Read after the member has been set, to be compared with the wanted total. The choice must
    // follow the same two inputs as TargetFee, or the correction step would compare different
    // figures.
    if (in.Alle) return Amount(in.MitMWST ? r->LeistSpesenExtMitMWSTMember() : r->UmsatzMember());
    return Amount(in.MitMWST ? r->LeistWertExtMitMWSTMember() : r->LeistWertExtNachRabattMember());
}

// Runs the manipulation; when it fails on the way, the manual overrides of
// the invoice's services and its discount and flat amount are put back as
// they were before the error passes on.
void Undoable(TRechnung* invoice, const std::function<void()>& manipulate) {
    // The order matters: the invoice's discount and flat amount are saved first and, as the
    // restore runs backwards, written back last, after the overrides of the services.
    std::vector<std::pair<TKernAttribute*, Variant>> saved;
    auto keep = [&saved](TKernAttribute* member) { saved.emplace_back(member, member->GetAsVariant()); };
    keep(invoice->RabattBetragMember());
    keep(invoice->PauschalBetragMember());
    for (TProjektEintrag* entry : Entries(invoice->LeistungenMember()))
        if (auto* service = dynamic_cast<TLeistung*>(entry)) {
            keep(service->xMinutenExtMember());
            keep(service->xWertExtMember());
            keep(service->ExtFixiertMember());
        }
    try {
        manipulate();
    } catch (...) {
        // Only what changed is written back: a member that refused the
        // change keeps its value and is not touched again.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            if (!(it->first->GetAsVariant() == it->second)) it->first->SetAsVariant(it->second);
        // Rethrows the original error, so the caller sees why the manipulation failed.
        throw;
    }
}

}  // namespace

void DoManipulationen(TRechnung* invoice, const TManipulationen& input) {
    using Mode = TManipulationen::TMode;
    using Kind = TManipulationen::TKind;
    const char* const flatText = "Diese Rechnung ist pauschal und kann nicht manipuliert werden.";
    switch (input.Mode) {
    case Mode::Honorar: {
        // Tested before the input is read, so a flat invoice is refused even when the number is
        // not readable.
        if (Flag(invoice->PauschalMember())) RefuseFlat(invoice, flatText);
        Currency value;
        if (!TryStrToCurrNoThousands(Signed(input.HonorarSign, input.HonorarBetrag), value)) return ShowMessage(kNotParsable);
        Undoable(invoice, [&] { invoice->ManipulateWert(value); });
        return;
    }
    case Mode::Aufwand: {
        if (Flag(invoice->PauschalMember())) RefuseFlat(invoice, flatText);
        try {
            // Reading the text stands inside the try block as well, so an unreadable effort and a
            // failed manipulation end in the same message. In the second case Undoable has already
            // put the values back.
            const int32_t minutes = StrToMinutes(Signed(input.AufwandSign, input.Aufwand), 1);
            Undoable(invoice, [&] { invoice->ManipulateMinuten(minutes); });
        } catch (const std::exception&) {
            ShowMessage(kNotParsable);
        }
        return;
    }
    // Total is the one mode that goes on below the switch; the other two return.
    case Mode::Total: break;
    }
    Currency total;
    if (!TryStrToCurrNoThousands(text::Trim(input.TotalBetrag), total)) return ShowMessage(kNotParsable);
    if (input.Kind == Kind::Verdeckt) {
        if (Flag(invoice->PauschalMember()))
            RefuseFlat(invoice, "Diese Rechnung ist pauschal und kann nicht manipuliert werden");
        Undoable(invoice, [&] { invoice->ManipulateToTotalBetrag(total, input.Alle, input.MitMWST); });
        return;
    }
    Undoable(invoice, [&] {
        // Has to be worked out before the member is set, because it reads the invoice's present
        // amounts.
        const Currency fee = TargetFee(invoice, input, total);
        const bool discount = input.Kind == Kind::OffenRabatt;
        TxonCurrency* member = discount ? invoice->RabattBetragMember() : invoice->PauschalBetragMember();
        // A discount is what separates the services' value from the wanted fee: 1200 less a fee of
        // 1000 gives 200. A flat amount is the fee itself.
        const Currency rounded = RoundToCurrency(
            invoice->WaehrungObject(), nullptr, discount ? curr::Sub(Amount(invoice->LeistWertExtMember()), fee) : fee);
        member->SetAsCurrency(rounded);
        const Currency result = ResultingAmount(invoice, input);
        const Currency step = Currency::FromScaled(500);
        // Leaves the lambda only; rounding did not move the total, so no correction is needed.
        if (total == result) return;
        // A discount lowers the result, a flat amount raises it.
        const bool raise = total > result;
        // Moves the amount by one step of 0.05 in the direction that closes the gap. For a wanted
        // total of 100.00 and a result of 99.95, a discount of 10.00 becomes 9.95, while a flat
        // amount of 90.00 becomes 90.05.
        member->SetAsCurrency(raise == discount ? curr::Sub(rounded, step) : curr::Add(rounded, step));
    });
}

// --- export to the order system --------------------------------------------------

namespace {

// Gives an empty pointer when the object is null, does not know the interface or is not of class
// T, so one test by the caller covers all three cases.
template <class T>
InterfacePtr<T> As(IInterface* object, const InterfaceId& iid) {
    IInterface* found = object ? object->QueryInterface(iid) : nullptr;
    return InterfacePtr<T>(found ? dynamic_cast<T*>(found) : nullptr);
}

// Ends the wait cursor on every way out of the scope, early returns and exceptions included.
// Copying is forbidden because each copy would end it once more.
struct TWaitCursorScope {
    TWaitCursorScope() { BeginWaitCursor(); }
    ~TWaitCursorScope() { EndWaitCursor(); }
    TWaitCursorScope(const TWaitCursorScope&) = delete;
    TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;
};

// Entries without a type share the empty text, so they end up in one position.
std::string TypeText(TProjektEintrag* entry) {
    TProjektEintragsTyp* type = entry->GetTyp();
    return type ? type->TextMember()->GetAsString() : std::string();
}

// One position per run of entries of equal type text; the first position
// that exceeds the discount carries it.
void ExportEntries(IAuftragBeleg& beleg, TKernObjectList* list, bool services, Currency discount) {
    std::vector<TProjektEintrag*> entries = Entries(list);
    // Brings equal texts next to each other, which the grouping below relies on: B, A, B becomes
    // A, B, B and gives two positions. Being stable, it keeps the list order within a group, and
    // so decides which entry is its first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](TProjektEintrag* a, TProjektEintrag* b) { return TypeText(a) < TypeText(b); });
    size_t i = 0;
    while (i < entries.size()) {
        const std::string text = TypeText(entries[i]);
        TProjektEintrag* first = entries[i];
        Currency sum;
        // The first entry of a run matches its own text, so the index moves on at least once and
        // the outer loop ends.
        for (; i < entries.size() && TypeText(entries[i]) == text; ++i)
            sum = curr::Add(sum, Amount(entries[i]->WertExtMember()));
        InterfacePtr<IAuftragPosition> position = beleg.NewPosition();
        TProjektEintragsTyp* type = first->GetTyp();
        // Article number, VAT code and rate come from the first entry and stand for the whole
        // group. The default article number is used only when that entry has no type.
        position->SetArtikelNr(type ? type->ArtikelNrMember()->GetAsString()
                                    : GetPropertyAsString(services ? "DefaultArtikelNrLeistung" : "DefaultArtikelNrSpesen"));
        position->SetMWSTCode(first->MWSTCodeMember()->GetAsString());
        position->SetMWSTSatz(Amount(first->MWSTSatzMember()));
        position->SetText(text);
        position->SetBetrag(sum);
        // The sum must be strictly greater: with a discount of 50 and sums of 40, 50 and 80, the
        // third position carries it. Setting it to zero afterwards keeps it from being given
        // twice.
        if (discount > Currency{} && sum > discount) {
            position->SetRabatt(discount);
            discount = Currency{};
        }
        position->Store();
    }
}

}  // namespace

InterfacePtr<IAuftragBeleg> ExportInvoiceToOrder(TRechnung* invoice) {
    // Comes before the search for the extension, so an exported invoice gets this message even
    // when no extension is installed. The other overload repeats the test because it can be called
    // directly.
    if (Flag(invoice->ExportiertMember()))
        throw ExonBusinessRuleError(invoice, "Export", nullptr,
                                    Translate("Rechnung kann nicht exportiert werden, da sie bereits exportiert wurde."));
    if (!ExtensionManager::HasAuftragExtension())
        throw ExonBusinessRuleError(invoice, "Export", nullptr, Translate("Keine Auftrag Extension installiert."));
    return ExportInvoiceToOrder(invoice, ExtensionManager::GetAuftrag());
}

InterfacePtr<IAuftragBeleg> ExportInvoiceToOrder(TRechnung* invoice, const Variant& extension) {
    if (Flag(invoice->ExportiertMember()))
        throw ExonBusinessRuleError(invoice, "Export", nullptr,
                                    Translate("Rechnung kann nicht exportiert werden, da sie bereits exportiert wurde."));
    TWaitCursorScope wait;
    // An empty or null variant becomes a null object and ends in the exception below.
    InterfacePtr<IAuftrag> auftrag =
        As<IAuftrag>(extension.IsEmpty() || extension.IsNull() ? nullptr : extension.AsInterface().get(), IID_IAuftrag);
    if (!auftrag) throw Exception("Die Auftrag Extension bietet die Schnittstelle IAuftrag nicht an.");
    auto* choice = new TExportRechnungWahl;
    InterfacePtr<IInterface> held(static_cast<IInterface*>(choice));
    // Cancelling leaves the invoice unmarked, so it can still be exported later.
    if (ShowDialogData("frmExportRechnung", choice) != kModalOk) return nullptr;

    TProjekt* projekt = invoice->ProjektObject();
    const std::string referenz = projekt ? projekt->ExtAdressReferenzMember()->GetAsString() : std::string();
    InterfacePtr<IAuftragBeleg> beleg;
    if (choice->Bestehend) {
        beleg = auftrag->BelegOfAdresse(referenz);
        // Without a document for the address nothing has been written and the invoice stays
        // unmarked.
        if (!beleg) return nullptr;
    } else {
        // Date, address and currency are set on a new document only; an existing one keeps its
        // own.
        beleg = auftrag->NewBeleg();
        beleg->SetDatum(invoice->DatumMember()->IsNull() ? std::string() : DateToStr(invoice->DatumMember()->GetAsDateTime()));
        beleg->SetAdressReferenz(referenz);
        beleg->SetWaehrung(TextOf(invoice->WaehrungObject()));
    }
    // The discount goes with the services alone; the expenses below are exported with none.
    ExportEntries(*beleg, invoice->LeistungenMember(), true, Amount(invoice->TotalRabattBetragMember()));
    if (Flag(invoice->PauschalSpesenMember())) {
        Currency services;
        for (TProjektEintrag* entry : Entries(invoice->LeistungenMember()))
            services = curr::Add(services, Amount(entry->WertExtMember()));
        const Currency percent = Amount(invoice->PauschalSpesenProzentMember());
        const Currency fixed = Amount(invoice->PauschalSpesenBetragMember());
        // A percentage other than zero wins over the fixed amount: 5 percent of services worth
        // 1234 gives 61.70. A null percentage reads as zero and leads to the fixed amount.
        const Currency flat = percent != Currency{} ? RoundCurrency05(curr::Percent(services, percent)) : fixed;
        if (!TProperty::PropertyByName("DefaultArtikelNrSpesen"))
            throw Exception(Translate("Extension Property DefaultArtikelNrSpesen nicht gefunden."));
        InterfacePtr<IAuftragPosition> position = beleg->NewPosition();
        position->SetArtikelNr(GetPropertyAsString("DefaultArtikelNrSpesen"));
        position->SetBetrag(flat);
        position->SetMWSTCode(invoice->SpesenMWSTCodeMember()->GetAsString());
        position->SetMWSTSatz(Amount(invoice->SpesenMWSTSatzMember()));
        position->SetText("Spesenpauschale");
        position->Store();
    }
    if (Flag(invoice->UseSpesenMember())) ExportEntries(*beleg, invoice->SpesenMember(), false, Currency{});
    invoice->BelegnrMember()->SetAsString(beleg->BelegNr());
    // Set last, so an error while the positions are written does not leave the invoice marked as
    // exported.
    invoice->ExportiertMember()->SetAsBoolean(true);
    return beleg;
}

}  // namespace kalmor
