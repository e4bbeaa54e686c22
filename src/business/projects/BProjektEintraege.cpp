// Project entries: what services, expenses and outlays share. The accounting
// values an entry inherits from its employee, type, phase and project; its
// currency and value in the lead currency; the entry rights with the lock
// period and the final refusals of billed entries; the link rules; the
// default phase; and the passage between the open and the billed class.
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/SystemContext.h"
#include "business/projects/BProjekte.h"
#include "business/projects/BProjektEintraege.h"
#include "business/common/ObjectValues.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/users/BUsers.h"
#include "business/users/NewlyCreatedObjects.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernMLString.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

using projekte::IsTrue;

namespace projekte {

// The test goes by inheritance, so a class derived from one of the three gets the same kind. Null
// and other classes give -1, for which KindWord returns an empty word and InLockedPeriod reports
// no lock.
int EntryKind(const TKernObject* entry) {
    if (!entry) return -1;
    if (entry->InheritsFrom(TLeistung::StaticClass())) return kEntryKindServices;
    if (entry->InheritsFrom(TSpesen::StaticClass())) return kEntryKindExpenses;
    if (entry->InheritsFrom(TAuslage::StaticClass())) return kEntryKindOutlays;
    return -1;
}

// Writes the computed value to WertExt and keeps sqlWertExt equal to it. The second member is
// written only when it is null or differs, so a recomputation with the same result does not touch
// it. A new entry starts there with zero (InitializeNew), and a first value of 0 therefore causes
// no write.
void SetDerivedWertExt(TProjektEintrag* entry, Currency value) {
    entry->WertExtMember()->SetAsCurrency(value);
    TxonCurrency* copy = entry->sqlWertExtMember();
    if (copy->IsNull() || copy->GetAsCurrency() != value) copy->SetAsCurrency(value);
}

}  // namespace projekte

namespace {

// The word that names an entry kind in the members of phases.
const char* KindWord(int kind) {
    // AccountText appends the word to a member name: "Ertragskonto" and services give
    // "ErtragskontoLeistungen". The spelling must match the phase's members, because the lookup
    // goes by text.
    return kind == kEntryKindServices   ? "Leistungen"
           : kind == kEntryKindExpenses ? "Spesen"
           : kind == kEntryKindOutlays  ? "Auslagen"
                                        : "";
}

// The single link of an entry by member name, nullptr when the class has
// none of that name.
TKernObjectReference* LinkOf(const TKernObject* entry, const char* name) {
    // The cast also gives nullptr when the member exists but is not a single reference; callers
    // treat both cases as having no link.
    return dynamic_cast<TKernObjectReference*>(entry->FindMemberByName(name));
}

// Follows a link by name and gives nullptr in three cases: the class has no such link, the link is
// empty, or its target is not a T. In the last two cases the link is still subscribed, so a later
// change of the target is noticed.
template <class T>
T* LinkedOf(const TKernObject* entry, const char* name, TKernSubscriber* subscriber, int32_t requestedEvent) {
    TKernObjectReference* link = LinkOf(entry, name);
    if (!link) return nullptr;
    Subscribe(link, subscriber, requestedEvent);
    return dynamic_cast<T*>(link->GetKernObject());
}

// The derivations of account, cost centre, VAT rate and VAT code ask this first: a billed entry
// reads its own verr values, an open one the current sources.
bool Billed(TProjektEintrag* entry, TKernSubscriber* s) {
    Subscribe(entry->VerrechnetMember(), s, RequestReevaluate);
    return IsTrue(entry->VerrechnetMember());
}

// A text that decides whether the next source is read: its change renews
// the subscriptions.
std::string Text(TKernMember* member, TKernSubscriber* s) {
    // A null member, as FindMemberByName gives for an unknown name, or one that is not an
    // attribute counts as an empty text, so the caller goes on to its next source.
    auto* attribute = dynamic_cast<TKernAttribute*>(member);
    if (!attribute) return std::string();
    Subscribe(attribute, s, RequestResubscribe);
    return attribute->GetStringRepresentation(1);
}

// The first non-empty text of an account or cost centre of an open entry:
// its override, the employee's (when `employeeToo`), the type's, the
// phase's for the kind, the project's.
std::string AccountText(TProjektEintrag* e, TxonString* own, const char* member, bool employeeToo, TKernSubscriber* s) {
    // One walk serves both accounts and cost centres. Employee and project have a separate pair of
    // methods for each, which this flag selects; type and phase are read by member name.
    const bool account = std::string(member) == "Ertragskonto";
    std::string value;
    bool ownValue = false;
    // The callback only records that the entry's own value counts. That value is then returned as
    // it is, without the test for emptiness that the employee, type and phase must pass.
    projekte::OwnOrInherited(own, s, [&] { ownValue = true; }, [] {});
    if (ownValue) return own->GetAsString();
    if (employeeToo)
        if (TProjektbearbeiter* employee = e->GetBearbeiter(s, RequestResubscribe)) {
            // Subscribing and computing are two separate calls, so the SubscribeTo method has to
            // match the For method used below it; otherwise changes of the inherited value would
            // go unnoticed.
            if (account) employee->SubscribeToErtragskontoFor(e, s, false);
            else employee->SubscribeToKostenstelleFor(e, s, false);
            value = account ? employee->ErtragskontoFor(e) : employee->KostenstelleFor(e);
            if (!value.empty()) return value;
        }
    // Each source is subscribed only when all before it gave nothing. The links use
    // RequestResubscribe because another target, or a text that becomes empty, changes which
    // objects have to be watched.
    if (TProjektEintragsTyp* type = e->GetTyp(s, RequestResubscribe)) {
        value = Text(type->FindMemberByName(member), s);
        if (!value.empty()) return value;
    }
    if (TProjektPhase* phase = e->GetPhase(s, RequestResubscribe)) {
        // The phase has one member per entry kind, so the name is put together: "Kostenstelle" for
        // an expense becomes "KostenstelleSpesen".
        value = Text(phase->FindMemberByName(std::string(member) + KindWord(projekte::EntryKind(e))), s);
        if (!value.empty()) return value;
    }
    if (TProjekt* projekt = e->GetProjekt(s, RequestResubscribe)) {
        // The project is the last source, so its answer is returned even when it is empty.
        if (account) projekt->SubscribeToErtragskontoFor(e, s, false);
        else projekt->SubscribeToKostenstelleFor(e, s, false);
        return account ? projekt->ErtragskontoFor(e) : projekt->KostenstelleFor(e);
    }
    return std::string();
}

// Reads the derived VAT type, so rate and code follow the choice made in DeriveMWSTTyp. The link
// asks for RequestResubscribe because another VAT type brings other rate and code members to
// watch.
TMWSTTyp* VatTypeOf(TProjektEintrag* e, TKernSubscriber* s) {
    Subscribe(e->MWSTTypMember(), s, RequestResubscribe);
    return dynamic_cast<TMWSTTyp*>(e->MWSTTypMember()->GetKernObject());
}

// Reads the derived currency set by DeriveWaehrung. Null is a normal result: DeriveKurs then uses
// the rate 1 and DeriveWertExtLW takes the value over unchanged.
TWaehrung* CurrencyOf(TProjektEintrag* e, TKernSubscriber* s) {
    Subscribe(e->WaehrungMember(), s, RequestResubscribe);
    return dynamic_cast<TWaehrung*>(e->WaehrungMember()->GetKernObject());
}

}  // namespace

// ------------------------------------------------------------ accessors

TProjekt* TProjektEintrag::GetProjekt(TKernSubscriber* subscriber, int32_t requestedEvent) {
    // The link is found by its name on the actual class of the entry. A class without it yields
    // null, which the callers in this unit check for.
    return LinkedOf<TProjekt>(this, "Projekt", subscriber, requestedEvent);
}

TProjektbearbeiter* TProjektEintrag::GetBearbeiter(TKernSubscriber* subscriber, int32_t requestedEvent) {
    return LinkedOf<TProjektbearbeiter>(this, "Bearbeiter", subscriber, requestedEvent);
}

TProjektPhase* TProjektEintrag::GetPhase(TKernSubscriber* subscriber, int32_t requestedEvent) {
    return LinkedOf<TProjektPhase>(this, "phase", subscriber, requestedEvent);
}

// Casts to TKernSingleLink, while LinkedOf insists on a TKernObjectReference. Replacing this body
// by LinkedOf would lose a type link that is a single link of another class.
TProjektEintragsTyp* TProjektEintrag::GetTyp(TKernSubscriber* subscriber, int32_t requestedEvent) {
    auto* link = dynamic_cast<TKernSingleLink*>(FindMemberByName("typ"));
    if (!link) return nullptr;
    Subscribe(link, subscriber, requestedEvent);
    return dynamic_cast<TProjektEintragsTyp*>(link->GetKernObject());
}

// The entry kind is passed on because a phase can be flat-rate for one kind and not for another;
// see PauschalFlag in DeriveWertExtReason.
TProjektPhase* TProjektEintrag::GetPauschalPhase(TKernSubscriber* subscriber, int32_t requestedEvent) {
    return projekte::FlatRatePhaseOf(GetPhase(subscriber, requestedEvent), projekte::EntryKind(this), subscriber,
                                     requestedEvent);
}

// Finds the invoice in two ways. An entry that is not marked nacherfasst and has a flat-rate phase
// takes the invoice of that phase, even when this is none; its own invoice link is then not
// consulted. All other entries use their own link. Callers that go on to read members of the
// invoice pass resubscribe as true, since another invoice means other members to watch.
TRechnung* TProjektEintrag::GetRechnung(TKernSubscriber* subscriber, bool resubscribe, int32_t requestedEvent) {
    const int32_t linkEvent = resubscribe ? RequestResubscribe : requestedEvent;
    Subscribe(nacherfasstMember(), subscriber, linkEvent);
    if (!IsTrue(nacherfasstMember()))
        if (TProjektPhase* flat = GetPauschalPhase(subscriber, linkEvent)) {
            Subscribe(flat->RechnungMember(), subscriber, linkEvent);
            return flat->RechnungObject();
        }
    return LinkedOf<TRechnung>(this, "Rechnung", subscriber, linkEvent);
}

// Does nothing when the class of the entry has no project link; the caller gets no sign of it.
void TProjektEintrag::SetProjekt(TProjekt* NewProjekt) {
    if (TKernObjectReference* link = LinkOf(this, "Projekt")) link->SetKernObject(NewProjekt);
}

void TProjektEintrag::SetBearbeiter(TProjektbearbeiter* NewBearbeiter) {
    if (TKernObjectReference* link = LinkOf(this, "Bearbeiter")) link->SetKernObject(NewBearbeiter);
}

// Finds a phase that fits the entry's project, employee and type: it keeps the present one if
// possible, else takes the one of the same text, else a default, else none. Without a project or a
// phase link nothing changes.
void TProjektEintrag::UpdatePhase() {
    TProjekt* projekt = GetProjekt();
    TKernObjectReference* link = LinkOf(this, "phase");
    if (!projekt || !link) return;
    TProjektbearbeiter* employee = GetBearbeiter();
    TProjektEintragsTyp* type = GetTyp();
    TKernObjectList candidates(GetKernSystem());
    // The lookup made with false as its last argument judges a phase the entry already has; the
    // one made with true, further down, supplies the default.
    projekt->GetPhasenLookup(employee, type, &candidates, nullptr, false);
    auto* phase = dynamic_cast<TProjektPhase*>(link->GetKernObject());
    // A phase of another project cannot stay. It is matched by its text without regard to case, so
    // "Planung" finds "PLANUNG" on the new project; the first match counts.
    if (phase && phase->GetProjekt() != projekt) {
        // The phase of the same text on the new project, if any.
        const std::string text = text::UpperCase(phase->GetStringRepresentation(1));
        TProjektPhase* same = nullptr;
        for (int i = 0; i < candidates.Count() && !same; ++i) {
            auto* p = dynamic_cast<TProjektPhase*>(candidates.GetKernObject(i));
            if (p && text::UpperCase(p->GetStringRepresentation(1)) == text) same = p;
        }
        phase = same;
    }
    // Also catches a phase of the right project that does not suit the employee or the type. A
    // phase found by text passes, as it came from the same list.
    if (phase && !candidates.Includes(phase)) phase = nullptr;
    if (!phase) {
        TKernObjectList active(GetKernSystem());
        projekt->GetPhasenLookup(employee, type, &active, nullptr, true);
        // The first phase of the list becomes the default when StandardPhase is on or there is no
        // choice. With three phases and the setting off, the phase stays empty for the user to
        // pick.
        if (active.Count() > 0 && (GetBoolProperty("StandardPhase") || active.Count() == 1))
            phase = dynamic_cast<TProjektPhase*>(active.GetKernObject(0));
    }
    // Writes only on a real change, so calling this again without a change does not set the link
    // anew. The phase may be null here, which empties the link.
    if (link->GetKernObject() != phase) link->SetKernObject(phase);
}

// CheckLinkMember asks this before it lets an entry onto an invoice. Here only the billed state
// speaks against it.
bool TProjektEintrag::IsVerrechenbar() { return !IsTrue(VerrechnetMember()); }

// Tells why the external value is zero, as a code that DeriveWertExtReason turns into text: 0 no
// reason, 1 the type is not billable, 2 the phase is not billable, 3 recorded as nacherfasst on a
// flat-rate phase. The first match wins, so a type that is not billable gives 1 whatever the phase
// says.
int32_t TProjektEintrag::GetWertExtZero(TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (TProjektEintragsTyp* type = GetTyp(subscriber, RequestResubscribe)) {
        Subscribe(type->VerrechenbarMember(), subscriber, requestedEvent);
        if (!IsTrue(type->VerrechenbarMember())) return 1;
    }
    // A flat-rate phase decides alone: its verrechenbar flag is not read. An entry on a flat-rate
    // phase that is not billable therefore gives 0 or 3, not 2.
    if (GetPauschalPhase(subscriber, RequestResubscribe)) {
        Subscribe(nacherfasstMember(), subscriber, requestedEvent);
        return IsTrue(nacherfasstMember()) ? 3 : 0;
    }
    if (TProjektPhase* phase = GetPhase(subscriber, RequestResubscribe)) {
        Subscribe(phase->verrechenbarMember(), subscriber, requestedEvent);
        if (!IsTrue(phase->verrechenbarMember())) return 2;
    }
    return 0;
}

// On success this object has been deleted and the returned one takes its place, so callers must
// drop every pointer to the old entry. Null means the entry was not of an open class, and nothing
// was changed.
TProjektEintrag* TProjektEintrag::MakeVerrechnet() { return projekte::ReplaceEntry(this, true); }

// The reverse of MakeVerrechnet under the same rules: null for an entry that is not of a billed
// class, otherwise a new object in place of this one.
TProjektEintrag* TProjektEintrag::MakeOffen() { return projekte::ReplaceEntry(this, false); }

// ------------------------------------------------------------ derivations

void TProjektEintrag::DeriveVerrechnet(TKernElement*, bool) {
    // Billed is a matter of class, not of a stored flag. An object cannot change its class, so no
    // subscription is needed; billing replaces the object instead (ReplaceEntry).
    const bool billed = InheritsFrom(TVerrechneteLeistung::StaticClass()) ||
                        InheritsFrom(TVerrechneteSpesen::StaticClass()) || InheritsFrom(TVerrechneteAuslage::StaticClass());
    VerrechnetMember()->SetAsBoolean(billed);
}

void TProjektEintrag::DeriveErtragskonto(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? ErtragskontoSubscriber_.get() : nullptr;
    // A billed entry shows the account that ReplaceEntry stored at billing, so later changes to
    // employee, type, phase or project do not reach it. An open entry searches its sources, the
    // employee's included without a setting.
    ErtragskontoMember()->SetAsString(Billed(this, s) ? Text(verrErtragskontoMember(), s)
                                                      : AccountText(this, xErtragskontoMember(), "Ertragskonto", true, s));
}

void TProjektEintrag::DeriveKostenstelle(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KostenstelleSubscriber_.get() : nullptr;
    if (Billed(this, s)) {
        KostenstelleMember()->SetAsString(Text(verrKostenstelleMember(), s));
        return;
    }
    // Unlike for the account, the employee's cost centre takes part only with this setting. The
    // setting decides which objects are read, so its change renews the subscriptions.
    const bool employee = GetBoolProperty("UseDebiMitarbeiterKST", s, RequestResubscribe);
    KostenstelleMember()->SetAsString(AccountText(this, xKostenstelleMember(), "Kostenstelle", employee, s));
}

// Takes the first VAT type found: the entry's own, that of its type, of its invoice, of its
// project. If the type has none but the invoice has one, the invoice wins over the project. Only
// the sources up to the hit are subscribed, which is why every subscription here asks for
// RequestResubscribe: when the hit is emptied, the next source must be watched too.
void TProjektEintrag::DeriveMWSTTyp(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTTypSubscriber_.get() : nullptr;
    TKernObject* vat = nullptr;
    projekte::OwnOrInherited(xMWSTTypMember(), s, [&] { vat = xMWSTTypObject(); }, [] {});
    if (!vat)
        if (TProjektEintragsTyp* type = GetTyp(s, RequestResubscribe)) {
            Subscribe(type->MWSTTypMember(), s, RequestResubscribe);
            vat = type->MWSTTypMember()->GetKernObject();
        }
    if (!vat)
        if (TRechnung* invoice = GetRechnung(s, true)) {
            auto* m = dynamic_cast<TKernObjectReference*>(invoice->FindMemberByName("MWSTTyp"));
            Subscribe(m, s, RequestResubscribe);
            vat = m ? m->GetKernObject() : nullptr;
        }
    if (!vat)
        if (TProjekt* projekt = GetProjekt(s, RequestResubscribe)) {
            Subscribe(projekt->MWSTTypMember(), s, RequestResubscribe);
            vat = projekt->MWSTTypMember()->GetKernObject();
        }
    static_cast<TKernObjectReference*>(member)->SetKernObject(vat);
}

void TProjektEintrag::DeriveMWSTSatz(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTSatzSubscriber_.get() : nullptr;
    // The rate stored at billing counts, not that of the VAT type. If a VAT type goes from 19 to
    // 20, entries billed at 19 keep 19 while open ones move to 20.
    if (Billed(this, s)) {
        Subscribe(verrMWSTSatzMember(), s, RequestReevaluate);
        MWSTSatzMember()->Assign(verrMWSTSatzMember());
    } else if (TMWSTTyp* vat = VatTypeOf(this, s)) {
        Subscribe(vat->SatzMember(), s, RequestReevaluate);
        MWSTSatzMember()->Assign(vat->SatzMember());
    }
}

void TProjektEintrag::DeriveMWSTCode(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTCodeSubscriber_.get() : nullptr;
    // Follows the same split as the rate, so that code and rate of an entry come from the same
    // source.
    if (Billed(this, s)) MWSTCodeMember()->SetAsString(Text(verrMWSTCodeMember(), s));
    else if (TMWSTTyp* vat = VatTypeOf(this, s)) MWSTCodeMember()->SetAsString(Text(vat->CodeMember(), s));
}

void TProjektEintrag::DeriveMWSTBetrag(TKernElement*, bool) {
    // Each kind computes its VAT amount; the base assigns nothing.
}

// The lead currency stands in only when there is no project. A project without a currency leaves
// the entry without one, and its value then counts as being in the lead currency
// (DeriveWertExtLW).
void TProjektEintrag::DeriveWaehrung(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? WaehrungSubscriber_.get() : nullptr;
    TKernObject* currency = nullptr;
    if (TProjekt* projekt = GetProjekt(s, RequestResubscribe)) {
        Subscribe(projekt->WaehrungMember(), s, RequestResubscribe);
        currency = projekt->WaehrungObject();
    } else {
        currency = TWaehrung::GetLeitwaehrung();
    }
    static_cast<TKernObjectReference*>(member)->SetKernObject(currency);
}

// Cuts the time of day off, so that all entries of one day are converted by the same date. An
// entry without a date has no conversion date either.
void TProjektEintrag::DeriveUmrechnungsDatum(TKernElement*, bool subscribe) {
    Subscribe(DatumMember(), subscribe ? UmrechnungsDatumSubscriber_.get() : nullptr, RequestReevaluate);
    if (DatumMember()->IsNull()) UmrechnungsDatumMember()->SetToNull();
    else UmrechnungsDatumMember()->SetAsDate(DateOf(DatumMember()->GetAsDateTime()));
}

void TProjektEintrag::DeriveKurs(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KursSubscriber_.get() : nullptr;
    // The rate stays 1 when the entry has no currency or the currency has no rate for the date.
    // The date asks for RequestResubscribe because another day can lead to another TKurs object,
    // whose own rate member must then be watched.
    double rate = 1.0;
    if (TWaehrung* currency = CurrencyOf(this, s)) {
        Subscribe(UmrechnungsDatumMember(), s, RequestResubscribe);
        TKurs* kurs = currency->GetKurs(UmrechnungsDatumMember()->GetAsDateTime(), s);
        if (kurs) {
            Subscribe(kurs->KursMember(), s, RequestReevaluate);
            rate = kurs->KursMember()->GetAsFloat();
        }
    }
    KursMember()->SetAsFloat(rate);
}

// Converts through the currency and the conversion date and does not use the Kurs member, so a
// change to DeriveKurs does not alter this value.
void TProjektEintrag::DeriveWertExtLW(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertExtLWSubscriber_.get() : nullptr;
    // A changed amount only needs a new calculation. Currency and date below can lead to other
    // objects and therefore renew the subscriptions.
    Subscribe(WertExtMember(), s, RequestReevaluate);
    const Currency value = WertExtMember()->GetAsCurrency();
    TWaehrung* currency = CurrencyOf(this, s);
    if (!currency) {
        WertExtLWMember()->SetAsCurrency(value);
        return;
    }
    Subscribe(UmrechnungsDatumMember(), s, RequestResubscribe);
    WertExtLWMember()->SetAsCurrency(
        currency->ConvertTo(TWaehrung::GetLeitwaehrung(), UmrechnungsDatumMember()->GetAsDateTime(), value, s));
}

// Gives the type's text in the language of the project. Without a project or without a type the
// text is empty.
void TProjektEintrag::DeriveTypText(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? TypTextSubscriber_.get() : nullptr;
    std::string value;
    TProjekt* projekt = GetProjekt(s, RequestResubscribe);
    TProjektEintragsTyp* type = GetTyp(s, RequestResubscribe);
    if (projekt && type) {
        Subscribe(projekt->SpracheMember(), s, RequestReevaluate);
        auto* ml = dynamic_cast<TBAMLString*>(type->TextMember());
        const std::string language = projekt->SpracheMember()->IsNull() ? std::string()
                                                                         : projekt->SpracheMember()->GetStringRepresentation(1);
        // When the text is not multilingual or the project has no language, the type's text is
        // taken in its plain representation.
        if (ml && !language.empty()) {
            ml->SubscribeToLanguage(language, s, RequestReevaluate);
            value = ml->GetStringByLanguage(language)->GetAsString();
        } else {
            value = Text(type->TextMember(), s);
        }
    }
    TypTextMember()->SetAsString(value);
}

void TProjektEintrag::DeriveLohnArt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? LohnArtSubscriber_.get() : nullptr;
    TProjektEintragsTyp* type = GetTyp(s, RequestResubscribe);
    LohnArtMember()->SetAsString(type ? Text(type->LohnArtMember(), s) : std::string());
}

// Explains an external value that is zero or covered by a flat rate. Code 0 from GetWertExtZero
// does not end the search: the entry may still be covered by a flat-rate invoice or phase.
void TProjektEintrag::DeriveWertExtReason(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WertExtReasonSubscriber_.get() : nullptr;
    std::string reason;
    switch (GetWertExtZero(s, RequestResubscribe)) {
    case 1:
        reason = projekte::EntryKind(this) == kEntryKindServices ? "nicht verrechenbare Tätigkeit" : "nicht verrechenbarer Typ";
        break;
    case 2: reason = "nicht verrechenbare Phase"; break;
    case 3: reason = "nacherfasst"; break;
    case 4: reason = "weiterleiten"; break;
    case 0: {
        // The invoice is asked before the phase. Its flag decides whether the phase is read at
        // all, hence RequestResubscribe on it.
        TRechnung* invoice = GetRechnung(s, true);
        if (invoice) Subscribe(invoice->PauschalMember(), s, RequestResubscribe);
        if (invoice && IsTrue(invoice->PauschalMember())) {
            reason = "pauschale Rechnung";
        } else if (TProjektPhase* phase = GetPhase(s, RequestResubscribe)) {
            // The phase carries one flag per entry kind, and there may be none for this kind; the
            // null test below covers that.
            TBABoolean* flag = projekte::PauschalFlag(phase, projekte::EntryKind(this));
            Subscribe(flag, s, RequestReevaluate);
            if (flag && IsTrue(flag)) reason = "pauschale Phase";
        }
        break;
    }
    default: break;
    }
    WertExtReasonMember()->SetAsString(reason.empty() ? reason : Translate(reason));
}

// Offers phases for the project and employee only: null as the type means that the type does not
// narrow the list. DerivePhasenLookupRestricted differs just in passing the type. The list is
// cleared first, so an entry without a project offers nothing.
void TProjektEintrag::DerivePhasenLookup(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? PhasenLookupSubscriber_.get() : nullptr;
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    if (TProjekt* projekt = GetProjekt(s, RequestResubscribe))
        projekt->GetPhasenLookup(GetBearbeiter(s, RequestResubscribe), nullptr, list, s, true);
}

void TProjektEintrag::DerivePhasenLookupRestricted(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? PhasenLookupRestrictedSubscriber_.get() : nullptr;
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    if (TProjekt* projekt = GetProjekt(s, RequestResubscribe))
        projekt->GetPhasenLookup(GetBearbeiter(s, RequestResubscribe), GetTyp(s, RequestResubscribe), list, s, true);
}

// ------------------------------------------------------------ life cycle

void TProjektEintrag::InitializeNew() {
    TUserEintrag::InitializeNew();
    sqlWertExtMember()->SetAsCurrency(Currency{});
}

// Redating an open entry puts it among the login's newly created objects, if the setting asks for
// that. CheckIsValid applies the lock period only to entries that have a newlyCreatedBy object, so
// without this step an old entry could be moved into a locked period unnoticed by that check.
void TProjektEintrag::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    if (Sender != DatumMember() || IsTrue(VerrechnetMember())) return;
    TProjektbearbeiter* login = SessionLogin(Session);
    // An entry that is already in the list is not added twice.
    if (!login || InNewlyCreatedObjects(login, this)) return;
    // A changed date is checked against the lock period like a new entry.
    if (GetBoolProperty("CheckSperreAfterDatumChanged")) login->newlyCreatedObjectsMember()->AddKernObject(this);
}

namespace {

// The entry's lock period applies to its kind and its employee reports the
// day of its date locked.
bool InLockedPeriod(TProjektEintrag* e, TProjektbearbeiter* employee, TKernSubscriber* s) {
    // Services are subject to the lock period without a setting; expenses and outlays only when
    // SperreSpesen or SperreAuslagen is on. An entry without an employee is not locked, as the
    // employee answers for the day.
    const int kind = projekte::EntryKind(e);
    const bool applies = kind == kEntryKindServices ||
                         (kind == kEntryKindExpenses && GetBoolProperty("SperreSpesen", s)) ||
                         (kind == kEntryKindOutlays && GetBoolProperty("SperreAuslagen", s));
    if (!applies || !employee) return false;
    Subscribe(e->DatumMember(), s, RequestReevaluate);
    return employee->CheckSperrperiode(DateOf(e->DatumMember()->GetAsDateTime()), s);
}

// Without an employee or a login nobody is team leader, so callers need not test for null
// themselves.
bool TeamLeaderOver(TProjektbearbeiter* employee, TProjektbearbeiter* login, TKernSubscriber* s) {
    return employee && login && employee->HasTeamleiterRight(login, s, RequestReevaluate, nullptr);
}

}  // namespace

// Decides in four stages whose order matters: the recorder's own rights, then the wider rights of
// project and team leaders, which can turn a refusal into a grant, and last the lock period and
// the billed state. These two overrule every grant before them and set isFinal, so they must stay
// at the end.
void TProjektEintrag::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                   TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    const std::string name = text::UpperCase(memberName);
    TProjektbearbeiter* login = SessionLogin(session);
    result = false;
    Subscribe(VerrechnetMember(), subscriber, RequestReevaluate);
    Subscribe(DatumMember(), subscriber, RequestReevaluate);
    TProjekt* projekt = GetProjekt(subscriber, RequestResubscribe);
    TProjektbearbeiter* employee = GetBearbeiter(subscriber, RequestResubscribe);
    const bool writeOrDelete = right == kRightWrite || right == kRightDelete;
    // Without a project there is nobody to ask for rights, so everything is granted at first. The
    // lock period and the billed state below still apply.
    if (!projekt) {
        result = true;
    } else {
        const bool controller = UserHolds(login, kRightTrackingController, subscriber, RequestResubscribe);
        const bool recorder = projekt->HasZeiterfasserRight(session, subscriber);
        // Lets through entries without an employee, the login's own entries, and those of others
        // only for a login that is both tracking controller and recorder on the project. A
        // controller without the recorder right does not get in here.
        if (!(employee && employee != login && (!controller || !recorder))) {
            static const std::set<std::string> kValues = {"WERTINT",    "ANSATZINT",    "WERTEXT",  "ANSATZEXT",
                                                          "WERTKOSTEN", "ANSATZKOSTEN", "WERTINTFW", "XWERTEXT"};
            result = true;
            // Exceptions to the grant: value members need the setting even for reading, a new
            // employee needs the controller right, project and phase need the recorder or
            // controller right, and payout and cost rate cannot be written at this stage.
            if (kValues.count(name) && !GetBoolProperty("UsersCanViewLeistWert", subscriber)) result = false;
            else if (right == kRightWrite && name == "BEARBEITER" && !controller) result = false;
            else if (right == kRightWrite && (name == "PROJEKT" || name == "PHASE") && !recorder && !controller)
                result = false;
            else if (right == kRightWrite && (name == "AUSBEZAHLT" || name == "ANSATZKOSTEN")) result = false;
        }
        // Runs for everything refused so far, so a project leader can regain on an own entry what
        // the exceptions above took away.
        if (!result && (projekt->HasProjektleiterRight(session, subscriber) || TeamLeaderOver(employee, login, subscriber))) {
            static const std::set<std::string> kRecorded = {"MINUTENINT", "MINUTENINTVON", "MINUTENINTBIS", "MINUTENPAUSE",
                                                            "ANSATZINT",  "WERTINT",       "WERTINTFW",     "WAEHRUNG",
                                                            "DATUM",      "BEARBEITER",    "ANZAHL"};
            // Leaders may read everything. With ProjektleiterMayModify they may write and delete
            // too; without it they may write only members outside kRecorded, so "TEXT" is open and
            // "DATUM" is not, and deleting stays refused.
            if (right == kRightRead) result = true;
            else if (writeOrDelete && GetBoolProperty("ProjektleiterMayModify", subscriber)) result = true;
            else if (right == kRightWrite) result = !kRecorded.count(name);
            if (right == kRightWrite && name == "RECHNUNG") result = true;
        }
    }
    // The lock period, which only administrators (and, with the setting,
    // supervisors and team leaders) break.
    static const std::set<std::string> kOpenInLock = {"RECHNUNG", "TYP",     "XMINUTENEXT", "STUECKZAHL", "XWERTEXT",
                                                      "ANSATZEXT", "VERDECKT", "EXTFIXIERT", "TEXT",       "FREIGABE"};
    // All conditions must hold for the lock to bite. Members in kOpenInLock stay writable, and
    // project and phase are locked only with SperrePhaseProjekt. An administrator passes in any
    // case; a supervisor or team leader passes only with SupervisorBrichtSperren. The question to
    // the employee comes last, after the tests of name and rights.
    if (writeOrDelete && !kOpenInLock.count(name) && !UserHolds(login, kRightAdmin, subscriber, RequestResubscribe) &&
        ((name != "PROJEKT" && name != "PHASE") || GetBoolProperty("SperrePhaseProjekt", subscriber)) &&
        (!GetBoolProperty("SupervisorBrichtSperren", subscriber) ||
         (!UserHolds(login, kRightSupervisor, subscriber, RequestResubscribe) && !TeamLeaderOver(employee, login, subscriber))) &&
        InLockedPeriod(this, employee, subscriber)) {
        result = false;
        isFinal = true;
    }
    // A billed entry is never deleted, and what it billed stays.
    if (writeOrDelete && IsTrue(VerrechnetMember())) {
        static const std::set<std::string> kFrozen = {
            "VERRMWSTSATZ", "VERRMWSTCODE", "DATUM",         "XERTRAGSKONTO", "VERRERTRAGSKONTO", "TEXT",
            "XWERTEXT",     "XKOSTENSTELLE", "VERRKOSTENSTELLE", "XMWSTTYP",  "MINUTENINTVON",    "MINUTENINTBIS",
            "MINUTENPAUSE", "WERTINT",      "ANSATZINT",     "PAUSCHAL",      "VERDECKT",         "MINUTENINT",
            "STUECKZAHL",   "ISSTUECKLEISTUNG", "PRINTLEISTUNGALWAYS", "XMINUTENEXT", "EXTFIXIERT", "ANSATZEXT",
            "SPESEN",       "TYP",          "RECHNUNG",      "VERRMINUTENEXT", "VERRWERTEXT",    "BEARBEITER",
            "PROJEKT",      "PHASE"};
        // Deleting is refused whatever member is named. Writing is refused only for the members
        // listed, so "AUSBEZAHLT", which is not among them, keeps the answer of the earlier
        // stages. Names are compared in upper case, and a new entry in the list must be written
        // so.
        if (right == kRightDelete || kFrozen.count(name)) {
            result = false;
            isFinal = true;
        }
    }
}

bool TProjektEintrag::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                                      bool raiseException) {
    if (!TUserEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    const std::string name = text::UpperCase(membName);
    // All refusals below go through this one place, so that the translation and the handling of
    // raiseException stay the same.
    auto refuse = [&](const char* message) {
        return projekte::Refuse(this, "CheckLinkMember", raiseException, Translate(message));
    };
    if (name == "BEARBEITER") {
        auto* employee = dynamic_cast<TProjektbearbeiter*>(newValue);
        // Setting the same employee again passes untested. An entry of somebody who has become
        // inactive since can thus be written again without a refusal.
        if (employee == GetBearbeiter()) return true;
        if (!employee) return refuse("Kein Bearbeiter nicht zulässig.");
        // Only open entries need an active employee. A billed entry, such as the replacement made
        // by ReplaceEntry, can still receive one who has left.
        if (!IsTrue(VerrechnetMember()) && !IsTrue(employee->AktivMember())) return refuse("Bearbeiter ist nicht aktiv.");
        if (TProjekt* projekt = GetProjekt(); projekt && !projekt->ProjektbearbeiterIsAssigned(employee))
            return refuse("Bearbeiter darf nicht für dieses Projekt erfassen.");
    } else if (name == "PHASE") {
        auto* phase = dynamic_cast<TProjektPhase*>(newValue);
        // An empty phase is allowed; UpdatePhase leaves the entry in that state when nothing fits.
        if (phase && !IsTrue(phase->AktivMember())) return refuse("Es können keine Einträge auf inaktiven Phasen erfasst werden.");
    } else if (name == "RECHNUNG") {
        // Reads the entry's own link, not GetRechnung, which could give the invoice of a flat-rate
        // phase. Both ends of a move count: an entry can neither leave a billed invoice nor join
        // one.
        TRechnung* current = LinkedOf<TRechnung>(this, "Rechnung", nullptr, RequestReevaluate);
        auto* invoice = dynamic_cast<TRechnung*>(newValue);
        if ((current && IsTrue(current->VerrechnetMember())) || (invoice && IsTrue(invoice->VerrechnetMember())))
            return refuse("Einer verrechneten Rechnung können keine Einträge zugeordnet werden.");
        // Applies only to a move from one invoice to another; a first assignment or a removal has
        // no pair to compare.
        if (current && invoice && current->ProjektObject() != invoice->ProjektObject())
            return refuse("Ein Eintrag darf nur zwischen Rechnungen desselben Projekts verschoben werden.");
        if (invoice && !IsVerrechenbar())
            return refuse("Nicht freigegebene Spesen oder Auslagen können keiner Rechnung zugeordnet werden.");
    }
    return true;
}

// Adds the lock period to the inherited check. The messages of the inherited check are kept, and
// its result is returned when the lock does not apply.
bool TProjektEintrag::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    TKernSubscriber* s = Resubscribe ? Subscriber : nullptr;
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = SessionLogin(session);
    TProjektbearbeiter* employee = GetBearbeiter(s, RequestResubscribe);
    // With the setting on, supervisors, administrators and team leaders of the employee are exempt
    // from the lock check. With it off nobody is exempt here, administrators included.
    if (GetBoolProperty("SupervisorBrichtSperren", s) &&
        (UserHolds(login, kRightSupervisor, s, RequestResubscribe) || UserHolds(login, kRightAdmin, s, RequestResubscribe) ||
         TeamLeaderOver(employee, login, s)))
        return valid;
    Subscribe(newlyCreatedByMember(), s, RequestResubscribe);
    // Only entries marked as newly created are tested, so existing ones stay valid when their
    // period is locked afterwards. QorMemberChanged can bring a redated entry under this test.
    if (newlyCreatedByObject() && InLockedPeriod(this, employee, s)) {
        Messages.push_back(Translate("Datum liegt in gesperrtem Bereich"));
        valid = false;
    }
    return valid;
}

// Prefers an object from the context over the inherited default. The inherited value remains when
// there is no context, the member is another one, or nothing suitable is found.
Variant TProjektEintrag::GetMemberDefaultFromContext(TQorSession* session, TKernObjectList* context,
                                                    const std::string& membername, TKernObject* instance) {
    Variant value = TUserEintrag::GetMemberDefaultFromContext(session, context, membername, instance);
    if (!context) return value;
    const std::string name = text::UpperCase(membername);
    // Gives the first object of the class in the order of the context, leaving out the instance
    // itself. An object of the class stopAt met earlier ends the search without a result.
    auto first = [&](TClass cls, TClass stopAt) -> TKernObject* {
        for (int i = 0; i < context->Count(); ++i) {
            TKernObject* o = context->GetKernObject(i);
            if (!o || o == instance) continue;
            if (stopAt && o->InheritsFrom(stopAt)) return nullptr;
            if (o->InheritsFrom(cls)) return o;
        }
        return nullptr;
    };
    TProjektbearbeiter* login = SessionLogin(session);
    if (name == "PROJEKT") {
        if (TKernObject* projekt = first(TProjekt::StaticClass(), nullptr)) return ObjectToVariant(projekt);
    } else if (name == "BEARBEITER") {
        auto* entry = dynamic_cast<TProjektEintrag*>(instance);
        // An entry that already has an employee keeps the inherited default, so the login does not
        // displace the one chosen.
        if (!entry || !entry->GetBearbeiter()) {
            TKernObject* employee = nullptr;
            // Only tracking controllers get the employee from the context. Everybody else records
            // for themselves, even when the context names another employee.
            if (UserHasRight(login, kRightTrackingController)) employee = first(TProjektbearbeiter::StaticClass(), nullptr);
            if (!employee) employee = login;
            if (employee) return ObjectToVariant(employee);
        }
    } else if (name == "PHASE") {
        // A project ahead of the phase ends the search: the context project, phase gives no
        // default phase, while phase, project does. The phase must also let the login write to its
        // list of open services, otherwise the inherited default stays.
        auto* phase = static_cast<TProjektPhase*>(first(TProjektPhase::StaticClass(), TProjekt::StaticClass()));
        if (phase && phase->CheckMemberRight(session, kRightWrite, phase->offeneLeistungenMember(), nullptr))
            return ObjectToVariant(phase);
    }
    return value;
}

// The project's path counts even when it is empty; the inherited root is used only without a
// project.
std::string TProjektEintrag::GetDokPfadRoot(TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (TProjekt* projekt = GetProjekt(subscriber, RequestResubscribe)) {
        Subscribe(projekt->DokPfadMember(), subscriber, requestedEvent);
        return projekt->DokPfadMember()->GetAsString();
    }
    return TUserEintrag::GetDokPfadRoot(subscriber, requestedEvent);
}

std::string TProjektEintrag::GetStringRepresentation(int32_t representation) {
    std::string own;
    // When xonGetStringRep supplies a text, it replaces the whole representation built below.
    if (xonGetStringRep(representation, own)) return own;
    std::string text = TextMember()->GetAsString();
    // Keeps the first line only, so that the result fits in one row: a text with "Entwurf", a line
    // break and "Details" gives "Entwurf". Without a line break the search finds no position and
    // substr keeps the whole text.
    text = text.substr(0, text.find_first_of("\r\n"));
    if (TProjektEintragsTyp* type = GetTyp()) text = type->CodeMember()->GetAsString() + " " + text;
    const std::string date = DatumMember()->IsNull() ? std::string() : DateToStr(DatumMember()->GetAsDateTime());
    // An entry without a date leaves its place empty, so two commas with only a blank between them
    // are normal.
    if (TProjekt* projekt = GetProjekt())
        return Format("%s, %s, %s", {projekt->GetStringRepresentation(representation), date, text});
    return Format("%s, %s", {date, text});
}

// Must watch everything that GetStringRepresentation reads; a member added there has to be added
// here, or displays go stale. Project and type are followed through their links, whose change
// renews the subscriptions.
void TProjektEintrag::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                      int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    Subscribe(TextMember(), subscriber, requestedEvent);
    Subscribe(DatumMember(), subscriber, requestedEvent);
    if (TProjekt* projekt = GetProjekt(subscriber, RequestResubscribe))
        projekt->SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
    if (TProjektEintragsTyp* type = GetTyp(subscriber, RequestResubscribe))
        Subscribe(type->CodeMember(), subscriber, requestedEvent);
}

// ------------------------------------------------------------ open and billed

namespace {

// The other class of an entry: the billed class of an open one (billing) or
// the open class of a billed one; empty when the entry is not of the
// starting class.
std::string OtherClassOf(TProjektEintrag* entry, bool billing) {
    // Pairs the open and the billed class of each entry kind. The names are needed beside the
    // classes because ReplaceEntry creates the new object by its expression name.
    struct TPair {
        TClass Open;
        TClass Billed;
        const char* OpenName;
        const char* BilledName;
    };
    const TPair pairs[] = {
        {TOffeneLeistung::StaticClass(), TVerrechneteLeistung::StaticClass(), "OffeneLeistung", "VerrechneteLeistung"},
        {TOffeneSpesen::StaticClass(), TVerrechneteSpesen::StaticClass(), "OffeneSpesen", "VerrechneteSpesen"},
        {TOffeneAuslage::StaticClass(), TVerrechneteAuslage::StaticClass(), "OffeneAuslage", "VerrechneteAuslage"}};
    // An entry that is already in the wanted state matches no row: billing a billed service gives
    // an empty name, and ReplaceEntry then does nothing.
    for (const TPair& p : pairs)
        if (entry->InheritsFrom(billing ? p.Open : p.Billed)) return billing ? p.BilledName : p.OpenName;
    return std::string();
}

// Every link of an object emptied: its single links set to none, its lists
// cleared.
void EmptyLinks(TKernObject* object) {
    for (int m = 0; m < object->GetKernMemberCount(); ++m) {
        auto* link = dynamic_cast<TKernLink*>(object->InternalMember(m));
        // Only stored links are emptied. Derived ones are computed from other members and must not
        // be set from here.
        if (!link || link->GetIsDerived() || !link->GetPersistent()) continue;
        if (auto* single = dynamic_cast<TKernObjectReference*>(link)) {
            if (single->GetKernObject()) single->SetKernObject(nullptr);
        } else if (link->GetCount() > 0) {
            link->Clear();
        }
    }
}

// The elements of every stored list of `from` (custom fields and custom
// links included) moved to the list of the same name of `to`.
void MoveListsBack(TProjektEintrag* from, TProjektEintrag* to) {
    // CopyToWithExceptions takes the members to leave out, so the names of all members that are
    // not lists are gathered first. Values and single links of the receiving object therefore stay
    // as they are, and a new list member is included without a change here.
    std::vector<std::string> others;
    for (int m = 0; m < from->GetKernMemberCount(); ++m) {
        TKernMember* member = from->InternalMember(m);
        TKernMemberRTInfo* info = member ? member->GetKernMemberRTInfo() : nullptr;
        if (info && !dynamic_cast<TKernObjectList*>(member)) others.push_back(info->GetExpressionName());
    }
    from->CopyToWithExceptions(to, others);
}

}  // namespace

namespace projekte {

// Replaces an entry by a new object of the other class, as an object cannot change its class. It
// creates and fills the new object, then empties and deletes the old one. If any step throws, it
// undoes the work and passes the exception on. On success the caller must use only the returned
// object.
TProjektEintrag* ReplaceEntry(TProjektEintrag* entry, bool billing, const TEntryKindStep& kindStep) {
    const std::string target = OtherClassOf(entry, billing);
    if (target.empty()) return nullptr;
    // Both objects live until the function returns, so they also cover the restoring in the catch
    // blocks. They must be created before the first write to the replacement.
    TSystemContext context;
    TMemberChangedSuppression suppression;
    auto* replacement = static_cast<TProjektEintrag*>(entry->GetKernSystem()->CreateNewObjectByExpressionName(target));
    try {
        // The new object's own Zusatzfelder have to go before the copy brings in those of the
        // entry, or both sets would stand side by side.
        replacement->RemoveZusatzfelder();
        entry->CopyToWithCustomLinks(replacement);
        if (billing) {
            // The values are read from the old entry, where they are still derived from the
            // current sources. The replacement is already of the billed class and derives them
            // from these verr members, so reading them there would give back what is about to be
            // set.
            replacement->verrErtragskontoMember()->SetAsString(entry->ErtragskontoMember()->GetAsString());
            replacement->verrKostenstelleMember()->SetAsString(entry->KostenstelleMember()->GetAsString());
            replacement->verrMWSTSatzMember()->Assign(entry->MWSTSatzMember());
            replacement->verrMWSTCodeMember()->SetAsString(entry->MWSTCodeMember()->GetAsString());
        } else {
            // Empties what billing stored. The open entry derives account, cost centre, VAT rate
            // and code anew, so they can differ from those of the billed one if the sources have
            // changed since.
            replacement->verrErtragskontoMember()->SetAsString(std::string());
            replacement->verrKostenstelleMember()->SetAsString(std::string());
            replacement->verrMWSTCodeMember()->SetAsString(std::string());
            replacement->verrMWSTSatzMember()->SetToNull();
        }
        // The step of the particular kind sees a replacement whose common members are complete. It
        // runs inside the try, so an exception from it undoes the replacement.
        if (kindStep) kindStep(entry, replacement);
    } catch (...) {
        // The lists moved back to the old object, whose own values were
        // only read; the new object goes.
        MoveListsBack(replacement, entry);
        // Must follow the return of the lists: emptied earlier, the replacement would have nothing
        // left to give back.
        EmptyLinks(replacement);
        replacement->DoDelete();
        throw;
    }
    // The old object goes. When that fails on the way (a link that cannot be
    // loaded, a refusal), it gets its single links and lists back and the
    // new object goes, so that the entry stays once, in its old class.
    std::vector<std::pair<TKernObjectReference*, TKernObject*>> singles;
    for (int m = 0; m < entry->GetKernMemberCount(); ++m) {
        auto* single = dynamic_cast<TKernObjectReference*>(entry->InternalMember(m));
        // The same conditions as in EmptyLinks, so that exactly the single links emptied there can
        // be restored.
        if (single && !single->GetIsDerived() && single->GetPersistent()) singles.emplace_back(single, nullptr);
    }
    try {
        // The targets are noted before EmptyLinks removes them. Reading can load an object and
        // fail, so it belongs inside the try.
        for (auto& [single, object] : singles) object = single->GetKernObject();
        EmptyLinks(entry);
        entry->DoDelete();
    } catch (...) {
        // A failure while restoring is caught and logged here, so that the replacement is still
        // removed and the throw at the end passes on the first exception, not this later one.
        try {
            for (const auto& [single, object] : singles)
                if (single->GetKernObject() != object) single->SetKernObject(object);
            MoveListsBack(replacement, entry);
        } catch (const std::exception& e) {
            LogError("BProjekte", std::string("Eintrag nicht wiederhergestellt: ") + e.what());
        }
        EmptyLinks(replacement);
        replacement->DoDelete();
        throw;
    }
    return replacement;
}

}  // namespace projekte

}  // namespace kalmor
