// Invoices: creation with their number and defaults, the project they are
// created for, the reactions to their members (defaults from the project,
// filling with the project's open entries, the period, the flat rates and the
// discount), the entries they accept, their link rules, rights and validity,
// and the commands they offer.
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/invoicing/BRechnung.h"
#include "business/projects/BProjekte.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/ExtensionKinds.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/BUsers.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernDerivedElementQueue.h"
#include "kern/KernMultiLink.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"

namespace kalmor {

using rechnung::IsTrue;

// ------------------------------------------------------------ shared helpers

namespace rechnung {

// Asks for a resubscription, not just a reevaluation, because callers go on to listen to different
// members depending on the answer.
bool IsBilled(TRechnung* invoice, TKernSubscriber* s) {
    Subscribe(invoice->VerrechnetMember(), s, RequestResubscribe);
    return IsTrue(invoice->VerrechnetMember());
}

// The subscriber is handed on to RoundToCurrency as well, so the result can depend on the currency
// link and on the currency behind it.
Currency Rounded(TRechnung* invoice, Currency amount, TKernSubscriber* s) {
    Subscribe(invoice->WaehrungMember(), s, RequestResubscribe);
    return RoundToCurrency(invoice->WaehrungObject(), s, amount);
}

// May return null; callers have to handle an invoice whose project is not set yet. The
// subscription is made in that case too.
TProjekt* ProjektOf(TRechnung* invoice, TKernSubscriber* s) {
    Subscribe(invoice->ProjektMember(), s, RequestResubscribe);
    return invoice->ProjektObject();
}

// Dependencies are subscribed only when a subscriber is passed; with null the sum is just
// calculated.
Currency SumOf(TKernElement* list, const char* memberName, TKernSubscriber* s, bool viaLinkObjects) {
    Currency sum{};
    SumCurrencyList(list, memberName, sum, viaLinkObjects, s != nullptr, s);
    return sum;
}

// Writes only on a difference, which spares needless member changes. Null differs from zero: a
// null member given 0.00 is written.
void SetAmount(TBACurrency* member, Currency value) {
    if (member->IsNull() || member->GetAsCurrency() != value) member->SetAsCurrency(value);
}

}  // namespace rechnung

namespace {

bool CommandCategory(int32_t category) { return category == 0 || category == 2; }

// A null flag is written even when the value is false, so afterwards the member is definitely set.
void SetBool(TBABoolean* m, bool value) {
    if (m->IsNull() || m->GetAsBoolean() != value) m->SetAsBoolean(value);
}

// Leaves a null member alone. The reactions below clear one member from within the change of
// another, and this keeps them from writing what is already empty.
void SetNull(TKernAttribute* m) {
    if (!m->IsNull()) m->SetToNull();
}

// Copies a nullable amount of the project onto the invoice when it is set.
void CopyIfSet(TBACurrency* from, TBACurrency* to) {
    if (!from->IsNull()) rechnung::SetAmount(to, from->GetAsCurrency());
}

// Null when the object has no such member or it is no link. The code that links and unlinks
// entries uses the result for "Rechnung" directly, so every entry class passed there must have
// that link.
TKernObjectReference* Link(TKernObject* object, const char* name) {
    return dynamic_cast<TKernObjectReference*>(object->FindMemberByName(name));
}

// Cuts off the time of day, so period limits work on whole days: an entry at 17:30 on the last day
// of the period still belongs to it.
int64_t DayOf(TDateTime date) { return static_cast<int64_t>(DateOf(date)); }

// The entry's date as a day number.
int64_t EntryDay(TProjektEintrag* entry) { return DayOf(entry->DatumMember()->GetAsDateTime()); }

// The phases of the project that bill anything as a flat amount, are closed
// and are on no invoice yet.
bool FlatRatePhaseToBill(TProjektPhase* phase) {
    return (IsTrue(phase->PauschalMember()) || IsTrue(phase->PauschalSpesenMember()) ||
            IsTrue(phase->PauschalAuslagenMember())) &&
           IsTrue(phase->AbgeschlossenMember()) && !phase->RechnungObject();
}

}  // namespace

// ------------------------------------------------------------------ creation

void TRechnung::InitializeNew() {
    TUserEintrag::InitializeNew();
    sqlRabattBetragMember()->SetAsCurrency(Currency{});
    {
        // Holds back the reactions to member changes until the block ends. Without it, these
        // defaults would run through QorMemberChanged one by one, and each flag or amount would
        // start adjusting the others.
        TMemberChangedSuppression quiet;
        DatumMember()->SetAsDate(DateOf(CreationDateTimeMember()->GetAsDateTime()));
        for (TKernAttribute* m : std::initializer_list<TKernAttribute*>{
                 PauschalBetragMember(), PauschalSpesenBetragMember(), PauschalSpesenProzentMember(), RabattBetragMember(),
                 RabattProzentMember(), VonMember(), BisMember(), xValutaDatumMember(), StornodatumMember()})
            m->SetToNull();
        for (TBABoolean* m : {PauschalMember(), PauschalSpesenMember(), RabattMember(), BezahltMember(), ExportiertMember()})
            m->SetAsBoolean(false);
        // Only a starting value: TakeBillingDefaults overwrites it with the project's setting once
        // a project is assigned.
        UseSpesenMember()->SetAsBoolean(true);
    }
    try {
        // An id that already has its database value is kept. A failure here must not stop the
        // creation, so it is only logged.
        if (auto* id = dynamic_cast<TKernPersistentObjectId*>(GetId()); id && !id->HasDbValue()) id->ReserveId();
    } catch (const std::exception& e) {  // the id then comes with the first save
        LogError("BProjekte", std::string("No id reserved for a new invoice; it comes with the first save: ") + e.what());
    }
    // The suppression above ended with its block, so this sees only one set by the caller. In that
    // case no number is drawn from the generator.
    if (GetMemberChangedSuppressed()) return;
    try {
        NummerMember()->SetAsString(TNumberGenerator::GetInstance()->GetNumber());
    } catch (const std::exception&) {
        LogException("BProjekte", "Error on generating invoice number.");
        // The invoice is created all the same, with an empty number.
        NummerMember()->SetAsString("");
    }
}

// The first object that leads to a project decides, be it the project itself or another invoice
// whose project is taken over; later objects are not looked at.
void TRechnung::InitFromContext(TQorSession* session, TKernObjectList* context) {
    TUserEintrag::InitFromContext(session, context);
    if (!context) return;
    for (int i = 0; i < context->Count(); ++i) {
        TKernObject* object = context->GetKernObject(i);
        auto* projekt = dynamic_cast<TProjekt*>(object);
        if (auto* other = dynamic_cast<TRechnung*>(object); !projekt && other) projekt = other->ProjektObject();
        if (!projekt) continue;
        // Checked before the link is set, because setting it starts filling the invoice with the
        // project's entries.
        if (!projekt->HasProjektleiterRight(session, nullptr))
            throw ExonMemberRightError(this, "InitFromContext", this, "PROJEKT");
        // A project already assigned stays, in line with CheckLinkMember, which refuses to change
        // it.
        if (!ProjektObject()) SetProjektObject(projekt);
        return;
    }
}

// ----------------------------------------------------------------- reactions

namespace {

// Puts every acceptable open entry of the project on the invoice: services,
// expenses, outlays, in that order. Each passes the entry's own link check.
void FillWithOpenEntries(TRechnung* invoice, TProjekt* projekt) {
    for (int kind = 0; kind < 3; ++kind) {
        TKernMultiLink* open = projekte::OpenEntries(projekt, kind);
        // Entries are collected first and linked afterwards: linking gives an entry an invoice and
        // can thereby change the list of open entries while it is being walked.
        std::vector<TProjektEintrag*> accepted;
        for (int i = 0; i < open->Count(); ++i)
            if (auto* entry = dynamic_cast<TProjektEintrag*>(open->GetKernObject(i)); invoice->IsEintragAcceptable(entry))
                accepted.push_back(entry);
        for (TProjektEintrag* entry : accepted) {
            // Called with raiseException set, so that a refused entry is reported and not silently
            // left out.
            entry->CheckLinkMember("Rechnung", invoice, 0, true);
            Link(entry, "Rechnung")->SetKernObject(invoice);
        }
    }
}

// start and end are day numbers, both inclusive, and count only when inPeriod is true; the other
// caller passes 0 for both.
void AddFlatRatePhases(TRechnung* invoice, TProjekt* projekt, bool inPeriod, int64_t start, int64_t end) {
    auto* phases = static_cast<TKernObjectList*>(projekt->AllePhasenMember());
    std::vector<TProjektPhase*> billed;
    for (int i = 0; i < phases->Count(); ++i) {
        auto* phase = dynamic_cast<TProjektPhase*>(phases->GetKernObject(i));
        if (!phase || !FlatRatePhaseToBill(phase)) continue;
        if (inPeriod) {
            // Without a closing date a phase cannot be placed in a period and is left out; without
            // a period it is taken.
            if (phase->AbschlussDatumMember()->IsNull()) continue;
            const int64_t closed = DayOf(phase->AbschlussDatumMember()->GetAsDateTime());
            if (closed < start || closed > end) continue;
        }
        billed.push_back(phase);
    }
    // Linked only after the walk, so that setting the invoice cannot disturb the loop over the
    // project's phases.
    for (TProjektPhase* phase : billed) phase->SetRechnungObject(invoice);
}

// The advances of the project the new invoice invoices, and those it deducts.
void TakeAdvances(TRechnung* invoice, TProjekt* projekt) {
    TKernMultiLink* advances = projekt->VorschuesseMember();
    // A copy of the list, because the loop below attaches advances to the invoice and so changes
    // their links.
    std::vector<TVorschuss*> list;
    for (int i = 0; i < advances->Count(); ++i)
        if (auto* advance = dynamic_cast<TVorschuss*>(advances->GetKernObject(i))) list.push_back(advance);
    const Currency threshold = Currency::FromScaled(10000);  // 1.00
    for (TVorschuss* advance : list) {
        const bool automatic = IsTrue(advance->AutoAufRechnungMember());
        // Both facts are read before anything is added. An advance that this call puts on the
        // invoice to be charged is therefore not deducted from the same invoice a few lines
        // further down.
        TRechnung* invoicedOn = advance->vorschussRechnungObject();
        const bool deducted = advance->RechnungenMember()->Count() > 0;
        if (!invoicedOn && !deducted && automatic) invoice->vorschuesseAufRechnungMember()->AddKernObject(advance);
        const bool invoicedOnBilled = invoicedOn && invoicedOn != invoice && IsTrue(invoicedOn->VerrechnetMember());
        // Deducted here are automatic advances already charged on another, billed invoice or
        // already deducted somewhere, as long as more than 1.00 is open. One with 200.00 open is
        // taken; one with exactly 1.00 is not, since the comparison is strict.
        if ((invoicedOnBilled || deducted) && automatic &&
            rechnung::AmountOf(advance->InternBetragOffenMember()) > threshold &&
            !invoice->VorschuesseMember()->Includes(advance))
            invoice->VorschuesseMember()->AddKernObject(advance);
    }
}

// The project's billing defaults.
void TakeBillingDefaults(TRechnung* invoice, TProjekt* p) {
    // In each group the flag is set first and the amount after it. A project with the flag but no
    // amount thus still passes on the flag, and no null is written that would make the reaction to
    // the amount switch the flag off again.
    if (IsTrue(p->RechPauschalMember())) {
        SetBool(invoice->PauschalMember(), true);
        CopyIfSet(p->RechPauschalBetragMember(), invoice->PauschalBetragMember());
    }
    if (IsTrue(p->RechPauschalSpesenMember())) {
        SetBool(invoice->PauschalSpesenMember(), true);
        CopyIfSet(p->RechPauschalSpesenBetragMember(), invoice->PauschalSpesenBetragMember());
        // The percentage comes last on purpose or not, but the order counts: its reaction clears
        // the amount, so when the project has both, the percentage remains. The discount below
        // behaves the same way.
        CopyIfSet(p->RechPauschalSpesenProzentMember(), invoice->PauschalSpesenProzentMember());
    }
    // Unlike the flat rates and the discount, this setting and the proforma flag are taken over
    // when they are false as well.
    SetBool(invoice->UseSpesenMember(), IsTrue(p->RechUseSpesenMember()));
    if (IsTrue(p->RechRabattMember())) {
        SetBool(invoice->RabattMember(), true);
        CopyIfSet(p->RechRabattBetragMember(), invoice->RabattBetragMember());
        CopyIfSet(p->RechRabattProzentMember(), invoice->RabattProzentMember());
    }
    SetBool(invoice->proformaMember(), IsTrue(p->RechProformaMember()));
}

}  // namespace

// One branch per member, after the base class has reacted. The branches set other members and so
// lead back into this method: setting the period fills the invoice, and setting an amount clears
// its counterpart.
void TRechnung::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    if (!Sender) return;
    if (Sender == ProjektMember()) {
        TProjekt* projekt = ProjektObject();
        if (!projekt) return;
        SetWaehrungObject(projekt->WaehrungObject());
        RechnungsIntervallMember()->Assign(projekt->RechnungsIntervallMember());
        // A missing interval counts as 0 and so as no period.
        const int32_t interval = RechnungsIntervallMember()->IsNull() ? 0 : RechnungsIntervallMember()->GetAsInteger();
        TDateTime from = 0, to = 0;
        if (interval >= 1 && interval <= 4 && GetPreviousPeriod(interval, from, to, Now())) {
            // Pulls the start back so that older entries not yet invoiced are not left behind: for
            // a period of 1 to 31 March and an earliest entry on 20 February, the invoice begins
            // on 20 February.
            const TDateTime earliest = projekt->GetEarliestRechnungsEintrag(to, this);
            VonMember()->SetAsDate(DayOf(earliest) < DayOf(from) ? DateOf(earliest) : DateOf(from));
            // The entries are not fetched here: both dates lead into the branch for the period
            // below. It runs first with the start alone, where later entries are still accepted,
            // and then with the end, which takes those off again.
            BisMember()->SetAsDate(DateOf(to));
        } else if (GetBoolProperty("RechnungAutoFill")) {
            // Without a period there are no date limits, so every open entry and every closed flat
            // rate phase comes along.
            FillWithOpenEntries(this, projekt);
            AddFlatRatePhases(this, projekt, false, 0, 0);
        }
        TakeAdvances(this, projekt);
        TakeBillingDefaults(this, projekt);
        // Comes last because the value of the hidden services can only be spread once the services
        // are on the invoice.
        ManipulateToOriginalState();
    } else if (Sender == VonMember() || Sender == BisMember()) {
        // A billed invoice keeps its entries, whatever happens to the dates.
        if (IsTrue(VerrechnetMember())) return;
        // Day numbers again. A missing start leaves the beginning open; a missing end is taken as
        // 365 days from today, so entries dated further ahead are removed.
        const int64_t start = VonMember()->IsNull() ? INT64_MIN : DayOf(VonMember()->GetAsDateTime());
        const int64_t end = BisMember()->IsNull() ? DayOf(Now()) + 365 : DayOf(BisMember()->GetAsDateTime());
        for (TKernMultiLink* entries : {LeistungenMember(), SpesenMember(), AuslagenMember()}) {
            // Collected first, because unlinking an entry shrinks the very list being counted
            // through.
            std::vector<TProjektEintrag*> outside;
            for (int i = 0; i < entries->Count(); ++i)
                if (auto* entry = dynamic_cast<TProjektEintrag*>(entries->GetKernObject(i)))
                    if (EntryDay(entry) < start || EntryDay(entry) > end) outside.push_back(entry);
            for (TProjektEintrag* entry : outside) Link(entry, "Rechnung")->SetKernObject(nullptr);
        }
        TKernMultiLink* phases = PauschalphasenMember();
        // All flat rate phases are released, not just those outside the period, and backwards
        // since the list shrinks. AddFlatRatePhases then takes back the ones closed within the
        // period; it only accepts phases that have no invoice.
        for (int i = phases->Count() - 1; i >= 0; --i)
            if (auto* phase = dynamic_cast<TProjektPhase*>(phases->GetKernObject(i))) phase->SetRechnungObject(nullptr);
        if (TProjekt* projekt = ProjektObject()) {
            // Entries still on the invoice are not added twice, because IsEintragAcceptable turns
            // down any that already have one.
            FillWithOpenEntries(this, projekt);
            AddFlatRatePhases(this, projekt, true, start, end);
        }
        ManipulateToOriginalState();
    } else if (Sender == PauschalBetragMember()) {
        // The flag follows whether an amount is given, not how large it is: 0.00 switches the flat
        // rate on, null switches it off.
        SetBool(PauschalMember(), !PauschalBetragMember()->IsNull());
    } else if (Sender == PauschalSpesenBetragMember() || Sender == PauschalSpesenProzentMember()) {
        // Amount and percentage exclude each other, and the one set last wins. Clearing the other
        // brings its own reaction, but with a null sender neither condition holds, so the two do
        // not clear each other in turn.
        if (Sender == PauschalSpesenBetragMember() && !PauschalSpesenBetragMember()->IsNull())
            SetNull(PauschalSpesenProzentMember());
        if (Sender == PauschalSpesenProzentMember() && !PauschalSpesenProzentMember()->IsNull())
            SetNull(PauschalSpesenBetragMember());
        // Evaluated after the clearing, so replacing an amount by a percentage leaves the flag on.
        SetBool(PauschalSpesenMember(), !PauschalSpesenBetragMember()->IsNull() || !PauschalSpesenProzentMember()->IsNull());
    } else if (Sender == RabattBetragMember() || Sender == RabattProzentMember()) {
        if (Sender == RabattBetragMember() && !RabattBetragMember()->IsNull()) SetNull(RabattProzentMember());
        if (Sender == RabattProzentMember() && !RabattProzentMember()->IsNull()) SetNull(RabattBetragMember());
        SetBool(RabattMember(), !RabattBetragMember()->IsNull() || !RabattProzentMember()->IsNull());
    } else if (Sender == RabattMember()) {
        // Switching the discount off drops its figures; switching it on changes nothing here,
        // which allows a flag that has no figure yet.
        if (!IsTrue(RabattMember())) {
            SetNull(RabattBetragMember());
            SetNull(RabattProzentMember());
        }
    } else if (Sender == PauschalSpesenMember()) {
        if (!IsTrue(PauschalSpesenMember())) {
            SetNull(PauschalSpesenBetragMember());
            SetNull(PauschalSpesenProzentMember());
        }
    }
}

// Both limits are inclusive, and a missing one is open. An entry that already has an invoice is
// refused, even if it is this one.
bool TRechnung::IsEintragAcceptable(TProjektEintrag* entry) {
    if (!entry || !entry->IsVerrechenbar() || entry->GetRechnung()) return false;
    const int64_t day = EntryDay(entry);
    if (!VonMember()->IsNull() && day < DayOf(VonMember()->GetAsDateTime())) return false;
    if (!BisMember()->IsNull() && day > DayOf(BisMember()->GetAsDateTime())) return false;
    return true;
}

// ------------------------------------------------------------------- links

bool TRechnung::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType, bool raiseException) {
    if (!TUserEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    const std::string name = text::UpperCase(membName);
    auto refuse = [&](const char* text) { return projekte::Refuse(this, "CheckLinkMember", raiseException, Translate(text)); };
    const bool billed = IsTrue(VerrechnetMember());
    // Compares the objects themselves. An entry without a "Projekt" link passes, but one whose
    // link is empty counts as foreign as soon as the invoice has a project.
    auto ofOtherProject = [&](TKernObject* entry) {
        TKernObjectReference* link = entry ? Link(entry, "Projekt") : nullptr;
        return link && link->GetKernObject() != ProjektObject();
    };
    // The messages for one list of the invoice, as source texts that refuse puts through
    // Translate. The member name is in capitals because it is compared with the upper-cased name.
    struct EntryRule {
        const char* member;
        const char* addBilled;
        const char* addOther;
        const char* removeBilled;
    };
    static const EntryRule kRules[] = {
        {"LEISTUNGEN", "Leistung kann der Rechnung nicht angefügt werden, da diese bereits verrechnet ist.",
         "Leistung kann der Rechnung nicht angefügt werden, da sie zu einem anderen Projekt gehört.",
         "Leistung kann nicht aus der Rechnung entfernt werden, da diese bereits verrechnet ist."},
        {"SPESEN", "Speseneintrag kann der Rechnung nicht angefügt werden, da diese bereits verrechnet ist.",
         "Speseneintrag kann der Rechnung nicht angefügt werden, da er zu einem anderen Projekt gehört.",
         "Speseneintrag kann nicht aus der Rechnung entfernt werden, da diese bereits verrechnet ist."},
        {"AUSLAGEN", "Auslage kann der Rechnung nicht angefügt werden, da diese bereits verrechnet ist.",
         "Auslage kann der Rechnung nicht angefügt werden, da sie zu einem anderen Projekt gehört.",
         "Auslage kann nicht aus der Rechnung entfernt werden, da diese bereits verrechnet ist."},
        {"VORSCHUESSE", "Vorschuss kann der Rechnung nicht angefügt werden, da diese bereits verrechnet ist.",
         "Vorschuss kann der Rechnung nicht angefügt werden, da der Vorschuss einem anderen Projekt zugeordnet ist.",
         "Vorschuss kann nicht aus der Rechnung entfernt werden, da diese bereits verrechnet ist."},
    };
    bool result = true;
    if (name == "PROJEKT") {
        if (!newValue) return refuse("Eine Rechnung kann nicht von einem Projekt entfernt werden.");
        // The project can be set once. The new value is not compared, so setting the same project
        // again is refused too.
        if (ProjektObject()) return refuse("Das Projekt einer Rechnung kann nicht gewechselt werden.");
    }
    for (const EntryRule& rule : kRules) {
        if (name != rule.member) continue;
        // As the messages show, 1 stands for adding and 2 for removing. Whether the invoice is
        // billed is tested first, so that message wins over the one about a foreign project.
        if (opType == 1) {
            if (billed) return refuse(rule.addBilled);
            if (ofOtherProject(newValue)) return refuse(rule.addOther);
            if (auto* advance = dynamic_cast<TVorschuss*>(newValue);
                advance && rechnung::AmountOf(advance->InternBetragOffenMember()).Scaled == 0) {
                if (raiseException)
                    refuse("Vorschuss kann der Rechnung nicht angefügt werden, da der Vorschuss schon in anderen "
                           "Rechnungen vollständig verrechnet ist.");
                // Needed when no exception is wanted: the caller then learns only from the result
                // that a fully used advance is refused.
                result = false;
            }
        } else if (opType == 2 && billed) {
            return refuse(rule.removeBilled);
        }
    }
    // Only removal is barred; another rate can take the place of the present one.
    if (name == "KURS" && !newValue) return refuse("Kurs kann nicht von Rechnung getrennt werden.");
    return result;
}

// ------------------------------------------------------------------ rights

void TRechnung::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName, TKernSubscriber* subscriber,
                             bool& isFinal, bool& result) {
    // Starts from the right of the project's leader, or true without a project. The rules after it
    // only take rights away.
    TProjekt* projekt = rechnung::ProjektOf(this, subscriber);
    result = projekt ? projekt->HasProjektleiterRight(session, subscriber) : true;
    const std::string name = text::UpperCase(memberName);
    // Marks the refusal as final, so that it is not overruled by a later decision.
    auto refuse = [&] {
        result = false;
        isFinal = true;
    };
    Subscribe(GebuchtMember(), subscriber, RequestReevaluate);
    const bool posted = IsTrue(GebuchtMember());
    // IsBilled stands last in the condition, so a question about reading does not subscribe to the
    // billed flag.
    if ((right == kRightWrite || right == kRightDelete) && rechnung::IsBilled(this, subscriber)) {
        // Names must be entered in capitals, since they are looked up with the upper-cased member
        // name. A member missing here stays writable on a billed invoice for whoever has the
        // project's right. VERRECHNET is absent because it has its own rule below.
        static const std::set<std::string> kFrozen = {
            "VERRLEISTMWSTSATZ", "PAUSCHAL",       "RECHNUNGSINTERVALL",    "LEISTRABATTPROZENT",   "PAUSCHALBETRAG",
            "USESPESEN",         "VON",            "BIS",                   "RABATTPROZENT",        "PAUSCHALSPESENBETRAG",
            "RABATTBETRAG",      "LEISTRABATTBETRAG", "NUMMER",             "PAUSCHALSPESEN",       "RABATT",
            "DATUM",             "PAUSCHALSPESENPROZENT", "VERRVORSCHUSSEFFEKTIV", "VERRSPESENMWSTSATZ", "PROJEKT",
            "LEISTUNGEN",        "SPESEN",         "AUSLAGEN",              "PAUSCHALPHASEN",       "XTOTALELEISTUNGEN",
            "XTOTALESPESEN",     "XTOTALEAUSLAGEN", "WAEHRUNG",             "VORSCHUESSE",          "VORSCHUESSEAUFRECHNUNG",
            "PHASENTOTALE",      "XRECHNUNGSADRESSE", "XMWSTTYP"};
        if (right == kRightDelete) return refuse();
        if (name == "VERRECHNET") {
            Subscribe(ValutaDatumMember(), subscriber, RequestReevaluate);
            // Billing can be undone only while the invoice is not posted and its value date lies
            // after the lock date. With a lock date of 31 March, a value date of 31 March is
            // refused and one of 1 April passes.
            const TDateTime lock = GetDateTimeProperty("SperrdatumVerrechnen", subscriber);
            if (posted || DayOf(ValutaDatumMember()->GetAsDateTime()) <= DayOf(lock)) return refuse();
        } else if (kFrozen.count(name)) {
            return refuse();
        }
    }
    // Stands outside the block for billed invoices, so posting alone is enough to fix these two
    // members.
    if (right == kRightWrite && posted && (name == "BELEGNR" || name == "XVALUTADATUM")) refuse();
}

bool TRechnung::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    // The base class can grant the creation but not prevent it: when it says no, the supervisor or
    // manager right is still enough. Without a login the answer is no.
    if (TUserEintrag::DoCheckCreate(session, subscriber, IsFinal)) return true;
    TProjektbearbeiter* login = SessionLogin(session);
    return login && (login->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber) ||
                     login->HasClassRight(kRightManager, nullptr, "", false, subscriber));
}

bool TRechnung::ownsOtherEnd(TKernMember* linkMemb) {
    // Totals and payments belong to the invoice at any time. Entries, advances and flat rate
    // phases do so only once it is billed; until then the base class decides about them.
    if (linkMemb == xTotaleLeistungenMember() || linkMemb == xTotaleSpesenMember() ||
        linkMemb == xTotaleAuslagenMember() || linkMemb == zahlungenMember())
        return true;
    if ((linkMemb == LeistungenMember() || linkMemb == SpesenMember() || linkMemb == AuslagenMember() ||
         linkMemb == VorschuesseMember() || linkMemb == PauschalphasenMember()) &&
        IsTrue(VerrechnetMember()))
        return true;
    return TUserEintrag::ownsOtherEnd(linkMemb);
}

// ------------------------------------------------------- validity and display

bool TRechnung::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    // The result of the base class is kept and its messages are added to, so a missing project
    // shows up next to other problems instead of hiding them.
    bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    if (Resubscribe) Subscribe(ProjektMember(), Subscriber, RequestResubscribe);
    if (!ProjektObject()) {
        Messages.push_back(Translate("Projekt nicht zugeordnet"));
        valid = false;
    }
    return valid;
}

bool TRechnung::CheckMemberVisible(const std::string& memberName) {
    const std::string name = text::UpperCase(memberName);
    // A search within the name, so that members such as XTOTALEAUSLAGEN are covered as well; the
    // base class is not asked about them.
    if (name.find("AUSLAGEN") != std::string::npos || name == "ZAHLUNGEN") return true;
    return TUserEintrag::CheckMemberVisible(memberName);
}

std::string TRechnung::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    text = NummerMember()->GetAsString();
    // Invoice 2041 of a project with the code ABC reads "2041, ABC"; without a project the number
    // stands alone, with no comma.
    if (TProjekt* projekt = ProjektObject()) text += ", " + projekt->CodeMember()->GetAsString();
    return text;
}

// Listens to just what GetStringRepresentation reads: the number, the link and the project's code.
// A change to the text there needs its counterpart here.
void TRechnung::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    Subscribe(NummerMember(), subscriber, requestedEvent);
    Subscribe(ProjektMember(), subscriber, RequestResubscribe);
    if (TProjekt* projekt = ProjektObject()) Subscribe(projekt->CodeMember(), subscriber, requestedEvent);
}

std::string TRechnung::GetDokPfadRoot(TKernSubscriber* subscriber, int32_t requestedEvent) {
    // ProjektOf subscribes to the link even when it is empty, so assigning a project later leads
    // to its folder.
    if (TProjekt* projekt = rechnung::ProjektOf(this, subscriber)) {
        Subscribe(projekt->DokPfadMember(), subscriber, requestedEvent);
        return projekt->DokPfadMember()->GetAsString();
    }
    return TUserEintrag::GetDokPfadRoot(subscriber, requestedEvent);
}

TAdresseintrag* TRechnung::GetDefaultAdresse() {
    // Null when no invoice address is set or the linked object is no address entry.
    return dynamic_cast<TAdresseintrag*>(RechnungsadresseMember()->GetKernObject());
}

int32_t TRechnung::GetClassIconIndex() { return 9; }

TKernDerivedElementSubscriber* TRechnung::CreateDerivedElementSubscriber(TKernMember* member) {
    if (member == TotalRabattBetragMember() || member == ValutaDatumMember()) return new TKernDerivedElementQueue(member);
    return TUserEintrag::CreateDerivedElementSubscriber(member);
}

// ---------------------------------------------------------------- commands

void TRechnung::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                                int32_t reqEvent) {
    TUserEintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (!CommandCategory(category)) return;
    TQorSession* session = glbProjekt::Session();
    // All four flags are subscribed up front, before any early return below, so that the list of
    // commands is built anew when one of them changes.
    for (TBABoolean* m : {VerrechnetMember(), GebuchtMember(), ExportiertMember(), proformaMember()})
        Subscribe(m, subscriber, RequestReevaluate);
    const bool billed = IsTrue(VerrechnetMember());
    const bool posted = IsTrue(GebuchtMember());
    const bool exported = IsTrue(ExportiertMember());
    const bool proforma = IsTrue(proformaMember());
    // Asks for the write right on VERRECHNET, so the rules of DoCheckRight on posting and the lock
    // date also decide whether undoing is offered. The export is tested only here.
    if (CheckMemberRight(session, kRightWrite, VerrechnetMember(), subscriber)) {
        if (!billed)
            cmdList.push_back("CMDRECHVERRECHNEN");
        else if (!posted && !exported)
            cmdList.push_back("CMDRECHVERRECHNENRUECK");
    }
    TProjekt* projekt = rechnung::ProjektOf(this, subscriber);
    // On a billed invoice the adjusting methods return without doing anything, so their commands
    // are not offered there. An invoice without a project gets none of the three either.
    if (projekt && !billed && projekt->HasProjektleiterRight(session, subscriber)) {
        cmdList.push_back("CMDRECHMANIPULIEREN");
        cmdList.push_back("CMDRECHORIGINALZUSTAND");
        cmdList.push_back("CMDRECHPHASENAUSWAEHLEN");
    }
    TProjektbearbeiter* login = SessionLogin(session);
    // Everything after this needs the booking right; new commands that do not must be added above.
    if (!login || !login->HasClassRight(kRightBook, nullptr, "", false, subscriber, reqEvent)) return;
    // A proforma invoice is neither posted nor exported. The payment import additionally needs its
    // own extension, on top of the one for debtors.
    if (billed && !proforma && TExtensionKinds::HasDebiExtension()) {
        cmdList.push_back("CMDRECHBUCHEN");
        cmdList.push_back("CMDRECHSTORNIEREN");
        if (TExtensionKinds::HasPaymentImportExtension()) cmdList.push_back("CMDRECHZAHLUNGSIMPORT");
    }
    // An invoice already exported is not offered for export again, and one not yet billed is not
    // offered at all.
    if (!exported && TExtensionKinds::HasAuftragExtension() && billed && !proforma) cmdList.push_back("CMDRECHEXPORT");
}

}  // namespace kalmor
