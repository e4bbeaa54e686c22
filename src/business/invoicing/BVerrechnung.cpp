// An invoice's states: billing freezes its values and moves its entries to
// their billed classes, posting hands it to the debtor accounting, reversing
// undoes the posting, reopening undoes the billing, and its payments are
// imported. Every step that changes money or the state that records it
// saves at once. Billing and reopening check first, then work in memory up
// to their one save: when a move, the posting or the save fails, the step is
// undone (a posting made is reversed, the entries moved so far are moved
// back, the values written are put back), so no entry is left half moved
// and an open invoice keeps no frozen value; nothing of the step is saved,
// not even by the reads of the amounts and the voucher on the way.
// A posting or reversal whose save fails is undone through the extension,
// and the error reaches the caller.
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/accounting/Debitoren.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/Sync.h"
#include "business/projects/BProjekte.h"
#include "business/common/WaitCursor.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernDefaultMapper.h"

namespace kalmor {

using projekte::IsTrue;

namespace {

constexpr const char* kLogCategory = "BProjekte";
constexpr const char* kDirektBuchen = "RechnungBelegDirektBuchen";

struct TWaitCursorScope {
    TWaitCursorScope() { BeginWaitCursor(); }
    ~TWaitCursorScope() { EndWaitCursor(); }
    TWaitCursorScope(const TWaitCursorScope&) = delete;
    TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;
};

void Save() { GetSyncManager().UpdateDatabase(); }

bool IsStored(TKernObject* object) { return !KernIsNewState(object->GetPersistenceState()); }

// The next read of Verrechnet fetches what is stored (another user may have
// billed or reopened the invoice meanwhile).
void RefreshBilled(TRechnung* invoice) {
    if (IsStored(invoice)) invoice->VerrechnetMember()->SetDbFetchState(KernFetchInvalidated);
}

void RequireWriteRight(TRechnung* invoice) {
    if (!invoice->CheckMemberRight(glbProjekt::Session(), kRightWrite, invoice->VerrechnetMember()))
        throw Exception(Translate("keine Berechtigung"));
}

bool MayBook(TRechnung* invoice) { return invoice->CheckRight(glbProjekt::Session(), kRightBook, ""); }

int32_t IdOrNone(TKernObject* object) {
    if (!object || !object->GetId()) return -1;
    const int32_t id = KernDbValueOf(object->GetId());
    return id < 0 ? -1 : id;
}

// The entries of the entry kind of the invoice's flat-rate phases.
std::vector<TProjektEintrag*> FlatRateEntries(TRechnung* invoice, int kind) {
    TKernObjectList list(invoice->GetKernSystem());
    if (kind == kEntryKindServices) invoice->GetPauschalLeistungen(&list, nullptr);
    else if (kind == kEntryKindExpenses) invoice->GetPauschalSpesen(&list, nullptr);
    else invoice->GetPauschalAuslagen(&list, nullptr);
    std::vector<TProjektEintrag*> entries;
    for (int i = 0; i < list.Count(); ++i)
        if (auto* e = dynamic_cast<TProjektEintrag*>(list.GetKernObject(i))) entries.push_back(e);
    return entries;
}

TKernMultiLink* InvoiceEntries(TRechnung* invoice, int kind) {
    return OfEntryKind(kind, invoice->LeistungenMember(), invoice->SpesenMember(), invoice->AuslagenMember());
}

// The invoice's entries of the kind followed by its flat-rate phases' ones.
std::vector<TProjektEintrag*> EntriesOf(TRechnung* invoice, int kind) {
    std::vector<TProjektEintrag*> entries;
    TKernMultiLink* own = InvoiceEntries(invoice, kind);
    for (int i = 0; i < own->Count(); ++i)
        if (auto* e = dynamic_cast<TProjektEintrag*>(own->GetKernObject(i))) entries.push_back(e);
    for (TProjektEintrag* e : FlatRateEntries(invoice, kind)) entries.push_back(e);
    return entries;
}

void CheckValid(TRechnung* invoice, bool valid, const char* text) {
    if (!valid) throw ExonBusinessRuleError(invoice, "MakeVerrechnet", invoice, text);
}

bool IsValid(TKernObject* object) {
    auto* entry = dynamic_cast<TUserEintrag*>(object);
    return !entry || IsTrue(entry->IsValidMember());
}

// What a posting records, to be put back when it does not hold.
struct TPostingFields {
    explicit TPostingFields(TRechnung* r)
        : invoice(r),
          members{r->bhEKontoLeistungenMember(), r->bhEKontoSpesenMember(), r->bhEKontoAuslagenMember(),
                  r->bhPersonenkontoMember(),    r->bhBeschriebMember(),    r->bhVorschussKontoMember(),
                  r->bhDebiKontoMember(),        r->bhRabattKontoMember(),  r->BelegnrMember()} {
        for (TxonString* m : members) values.push_back(m->GetAsString());
        gebucht = IsTrue(r->GebuchtMember());
    }
    void Restore() const {
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i]->GetAsString() != values[i]) members[i]->SetAsString(values[i]);
        invoice->GebuchtMember()->SetAsBoolean(gebucht);
    }
    TRechnung* invoice;
    std::vector<TxonString*> members;
    std::vector<std::string> values;
    bool gebucht = false;
};

// Posts through the debtor extension and records it; on a failure the
// recorded fields keep their values.
void Post(TRechnung* invoice) {
    const TReadsWithoutSave noSave;  // the voucher reads the invoice's amounts
    const TPostingFields before(invoice);
    try {
        auto* beleg = dynamic_cast<TBeleg*>(invoice->buchungsbelegMember()->GetKernObject());
        std::string belegNr;
        DebitorenBuchen(invoice, belegNr);
        invoice->bhEKontoLeistungenMember()->SetAsString(invoice->ErtragskontoLeistungenMember()->GetAsString());
        invoice->bhEKontoSpesenMember()->SetAsString(invoice->ErtragskontoSpesenMember()->GetAsString());
        invoice->bhEKontoAuslagenMember()->SetAsString(invoice->ErtragsKontoAuslagenMember()->GetAsString());
        invoice->bhPersonenkontoMember()->SetAsString(invoice->PersonenkontoMember()->GetAsString());
        invoice->bhBeschriebMember()->SetAsString(beleg ? beleg->BuchungstextMember()->GetAsString() : std::string());
        TProjekt* projekt = invoice->ProjektObject();
        invoice->bhVorschussKontoMember()->SetAsString(projekt ? projekt->VorschussKontoMember()->GetAsString() : "");
        invoice->bhDebiKontoMember()->SetAsString(beleg ? beleg->SammelKontoMember()->GetAsString() : std::string());
        invoice->bhRabattKontoMember()->SetAsString(GetPropertyAsString("RabattKonto"));
        invoice->BelegnrMember()->SetAsString(belegNr);
        invoice->GebuchtMember()->SetAsBoolean(true);
    } catch (...) {
        before.Restore();
        throw;
    }
}

std::string PostingError(const std::exception& e) {
    return Translate("Die Rechnung konnte in der Buchhaltung nicht gebucht werden.") + "\r" +
           Format(Translate("Der Fehler der Debi-Schnittstelle lautet: %s"), {std::string(e.what())});
}

// A posting recorded but not saved: reversed through the extension (a
// failure of that is logged: the save's error is the one that counts).
void ReversePosting(TRechnung* invoice) {
    try {
        DebitorenStornieren(invoice);
    } catch (const std::exception& e) {
        LogError(kLogCategory, "Rechnung " + invoice->NummerMember()->GetAsString() +
                                   " Buchung nicht rückgängig gemacht: " + e.what());
    }
}

// What a step of billing or reopening changes, put back when the step
// fails: the stored values of the invoice, its advances and their links, and
// the entries moved so far, moved back. Nothing of the step is saved then.
class TStepUndo {
public:
    explicit TStepUndo(TRechnung* invoice) {
        Keep(invoice);
        for (TKernMultiLink* list : {invoice->VorschuesseMember(), invoice->vorschuesseAufRechnungMember()})
            for (int i = 0; i < list->Count(); ++i) Keep(list->GetKernObject(i));
        TKernMultiLink* links = invoice->VorschuesseMember();
        for (int i = 0; i < links->Count(); ++i) Keep(links->GetLinkObject(i));
    }
    void Moved(TProjektEintrag* replacement) {
        if (replacement) moved_.push_back(replacement);
    }
    // billing: the step billed, so the moved entries are reopened.
    void Undo(bool billing) {
        for (size_t i = moved_.size(); i-- > 0;) {
            try {
                if (billing) moved_[i]->MakeOffen();
                else moved_[i]->MakeVerrechnet();
            } catch (const std::exception& e) {
                LogError(kLogCategory, std::string("Eintrag nicht zurückverschoben: ") + e.what());
            }
        }
        TMemberChangedSuppression quiet;
        for (const TKept& k : kept_) {
            if (k.IsNull) {
                if (!k.Attribute->IsNull()) k.Attribute->SetToNull();
            } else if (k.Attribute->IsNull() || !(k.Attribute->GetAsVariant() == k.Value)) {
                k.Attribute->SetAsVariant(k.Value);
            }
        }
    }

private:
    struct TKept {
        TKernAttribute* Attribute;
        bool IsNull;
        Variant Value;
    };
    void Keep(TKernObject* object) {
        if (!object) return;
        for (int m = 0; m < object->GetKernMemberCount(); ++m) {
            auto* a = dynamic_cast<TKernAttribute*>(object->InternalMember(m));
            if (!a || !a->GetPersistent() || a->GetIsDerived()) continue;
            const bool isNull = a->IsNull();
            kept_.push_back({a, isNull, isNull ? Variant() : a->GetAsVariant()});
        }
    }
    std::vector<TKept> kept_;
    std::vector<TProjektEintrag*> moved_;
};

}  // namespace

TRechnung* TRechnung::MakeVerrechnet() {
    RequireWriteRight(this);
    TotaleLeistungenMember()->Count();
    TotaleSpesenMember()->Count();
    TotaleAuslagenMember()->Count();
    const bool direkt = GetBoolProperty(kDirektBuchen);
    if (direkt && !MayBook(this))
        throw ExonBusinessRuleError(this, "MakeVerrechnet", nullptr,
                                    "Die Rechnung kann nicht verrechnet werden, da die Einstellung zum automatisch buchen "
                                    "gewählt ist und Sie nicht über die Berechtigung zum Buchen verfügen.");
    static const char* const kInvalid[] = {"Rechnung kann nicht verrechnet werden, da sie ungültige Leistungen enthält.",
                                           "Rechnung kann nicht verrechnet werden, da sie ungültige Spesen enthält.",
                                           "Rechnung kann nicht verrechnet werden, da sie ungültige Auslagen enthält."};
    for (int kind = 0; kind < kEntryKindCount; ++kind)
        for (TProjektEintrag* e : EntriesOf(this, kind)) CheckValid(this, IsValid(e), kInvalid[kind]);
    TKernMultiLink* advances = VorschuesseMember();
    for (int i = 0; i < advances->Count(); ++i)
        CheckValid(this, IsValid(advances->GetKernObject(i)),
                   "Rechnung kann nicht verrechnet werden, da sie ungültige Vorschüsse enthält.");
    CheckValid(this, IsTrue(IsValidMember()), "Rechnung kann nicht verrechnet werden, da sie ungültig ist.");
    RefreshBilled(this);
    if (IsTrue(VerrechnetMember())) return nullptr;

    TStepUndo undo(this);
    bool posted = false;
    try {
        // Nothing of the step is saved before its own save.
        const TReadsWithoutSave noSave;
        // The accounts of the advances deducted and of those invoiced.
        for (TKernMultiLink* list : {VorschuesseMember(), vorschuesseAufRechnungMember()})
            for (int i = 0; i < list->Count(); ++i)
                if (auto* v = dynamic_cast<TVorschuss*>(list->GetKernObject(i)); v && !IsTrue(v->VerrechnetMember()))
                    v->verrVorschusskontoMember()->SetAsString(v->VorschusskontoMember()->GetAsString());
        verrLeistMWSTSatzMember()->Assign(LeistMWSTSatzMember());
        verrLeistMWSTCodeMember()->SetAsString(LeistMWSTCodeMember()->GetAsString());
        verrSpesenMWSTSatzMember()->Assign(SpesenMWSTSatzMember());
        verrSpesenMWSTCodeMember()->SetAsString(SpesenMWSTCodeMember()->GetAsString());
        verrVorschussEffektivMember()->SetAsCurrency(VorschussEffektivMember()->GetAsCurrency());
        verrVorschussEffektivMitMWSTMember()->SetAsCurrency(VorschussEffektivMitMWSTMember()->GetAsCurrency());
        verrTotalMember()->SetAsCurrency(TotalMember()->GetAsCurrency());
        verrRechnungsAdressTextMember()->SetAsString(RechnungsAdressTextMember()->GetAsString());
        verrRechnungsBriefanredeMember()->SetAsString(RechnungsBriefanredeMember()->GetAsString());
        verrRechnungsGrussformelMember()->SetAsString(RechnungsGrussformelMember()->GetAsString());
        // The payment slip's parameters as they are now: a billed invoice
        // prints its slip from these.
        std::string esrTeilnehmer, besrBank, besrKunde;
        bool esrReferenz27 = false, esrPlus = false, besr = false;
        int32_t esrPKStellen = 0;
        GetESRParams(esrTeilnehmer, esrReferenz27, esrPKStellen, esrPlus, besr, besrBank, besrKunde);
        verrESRTeilnehmerMember()->SetAsString(esrTeilnehmer);
        verrESRReferenz27Member()->SetAsBoolean(esrReferenz27);
        verrESRPKStellenMember()->SetAsInteger(esrPKStellen);
        verrESRPlusMember()->SetAsBoolean(esrPlus);
        verrBESRMember()->SetAsBoolean(besr);
        verrBESRBankMember()->SetAsString(besrBank);
        verrBESRKundeMember()->SetAsString(besrKunde);
        TProjekt* projekt = ProjektObject();
        verrProjektleiterMember()->SetAsInteger(IdOrNone(projekt ? projekt->projektleiterObject() : nullptr));
        verrHBMember()->SetAsInteger(IdOrNone(projekt ? projekt->HBMember()->GetKernObject() : nullptr));
        // The shares of the advances, frozen in their own basis.
        if (advances->Count() > 0) advances->EnsureRange(0, advances->Count() - 1);
        std::vector<std::pair<TRechnungVorschussLink*, Currency>> shares;
        for (int i = 0; i < advances->Count(); ++i) {
            auto* link = dynamic_cast<TRechnungVorschussLink*>(advances->GetLinkObject(i));
            auto* v = dynamic_cast<TVorschuss*>(advances->GetKernObject(i));
            if (!link || !v) continue;
            shares.emplace_back(link, IsTrue(v->IsNettoMember()) ? link->BetragNettoMember()->GetAsCurrency()
                                                                 : link->BetragBruttoMember()->GetAsCurrency());
        }
        for (auto& [link, share] : shares) {
            link->BetragMember()->SetAsCurrency(share);
            link->xBetragNettoMember()->SetToNull();
        }
        // The entries, their current values derived, then moved.
        std::vector<TProjektEintrag*> entries;
        for (int kind = 0; kind < kEntryKindCount; ++kind)
            for (TProjektEintrag* e : EntriesOf(this, kind)) entries.push_back(e);
        for (TProjektEintrag* e : entries) {
            e->WertExtMember()->GetAsCurrency();
            if (auto* service = dynamic_cast<TLeistung*>(e)) service->MinutenExtMember()->IsNull();
        }
        for (TProjektEintrag* e : entries) undo.Moved(e->MakeVerrechnet());
        VerrechnetMember()->SetAsBoolean(true);
        if (direkt && !IsTrue(proformaMember())) {
            try {
                const TWaitCursorScope wait;
                Post(this);
            } catch (const std::exception& e) {
                throw ExonBusinessRuleError(this, "Buchen", nullptr, PostingError(e));
            }
            posted = true;
        }
        Save();
    } catch (...) {
        if (posted) ReversePosting(this);
        undo.Undo(true);
        throw;
    }
    return nullptr;
}

void TRechnung::Buchen(bool raiseExceptions) {
    auto refuse = [&](const char* text) {
        if (raiseExceptions) throw ExonBusinessRuleError(this, "Buchen", nullptr, text);
    };
    if (!IsTrue(VerrechnetMember())) return refuse("Die Rechnung ist nicht verrechnet und kann daher nicht verbucht werden.");
    if (IsTrue(proformaMember())) return refuse("Eine Proforma Rechnung kann nicht gebucht werden.");
    if (IsTrue(StorniertMember())) return refuse("Eine stornierte Rechnung kann nicht nochmals gebucht werden.");
    if (IsTrue(GebuchtMember())) return;
    const TWaitCursorScope wait;
    const TPostingFields before(this);
    try {
        Post(this);
    } catch (const std::exception& e) {
        if (raiseExceptions) throw ExonBusinessRuleError(this, "Buchen", nullptr, PostingError(e));
        LogError(kLogCategory, "Rechnung " + NummerMember()->GetAsString() + " buchen: " + e.what());
        return;
    }
    try {
        Save();
    } catch (const std::exception& e) {
        ReversePosting(this);
        before.Restore();
        if (raiseExceptions) throw;
        LogError(kLogCategory, "Rechnung " + NummerMember()->GetAsString() + " buchen: " + e.what());
    }
}

void TRechnung::Stornieren(bool raiseExceptions) {
    if (!IsTrue(GebuchtMember())) return;
    const TWaitCursorScope wait;
    const TPostingFields before(this);
    auto fail = [&](const std::exception& e) {
        if (raiseExceptions)
            throw ExonBusinessRuleError(
                this, "Stornieren", nullptr,
                Translate("Die Rechnung konnte in der Buchhaltung nicht storniert werden.") + "\r" +
                    Format(Translate("Der Fehler der Fibu-Schnittstelle lautet: %s"), {std::string(e.what())}));
        LogError(kLogCategory, "Rechnung " + NummerMember()->GetAsString() + " stornieren: " + e.what());
    };
    try {
        DebitorenStornieren(this);
    } catch (const std::exception& e) {
        return fail(e);
    }
    GebuchtMember()->SetAsBoolean(false);
    for (TxonString* m : {bhEKontoLeistungenMember(), bhEKontoSpesenMember(), bhEKontoAuslagenMember(),
                          bhPersonenkontoMember(), bhBeschriebMember(), bhVorschussKontoMember()})
        m->SetAsString(std::string());
    try {
        Save();
    } catch (const std::exception& e) {
        // The reversal is undone: posted again, under the number it gets.
        before.Restore();
        try {
            GebuchtMember()->SetAsBoolean(false);
            std::string belegNr;
            DebitorenBuchen(this, belegNr);
            BelegnrMember()->SetAsString(belegNr);
        } catch (const std::exception& again) {
            LogError(kLogCategory, "Rechnung " + NummerMember()->GetAsString() + " nicht wieder gebucht: " + again.what());
        }
        GebuchtMember()->SetAsBoolean(true);
        if (raiseExceptions) throw;
        LogError(kLogCategory, "Rechnung " + NummerMember()->GetAsString() + " stornieren: " + e.what());
    }
}

// A posted invoice is reopened with direct posting by holders of the
// posting right, which stands in for the write right on Verrechnet (refused
// finally while the invoice is posted).
TRechnung* TRechnung::MakeOffen() {
    const bool posted = IsTrue(IsGebuchtMember());
    if (!posted) RequireWriteRight(this);
    RefreshBilled(this);
    if (!IsTrue(VerrechnetMember())) return nullptr;
    if (posted) {
        if (!GetBoolProperty(kDirektBuchen))
            throw ExonBusinessRuleError(this, "MakeOffen", nullptr,
                                        "Die Rechnung kann nicht direkt auf offen geschaltet werden.\rBitte stornieren "
                                        "Sie zuerst die Buchungen über die Buchhaltungsschnittstelle.");
        if (!MayBook(this))
            throw ExonBusinessRuleError(this, "MakeOffen", nullptr,
                                        "Die Rechnung kann nicht offen geschaltet werden, da sie verbucht ist und Sie "
                                        "nicht über die Berechtigung zum Stornieren verfügen.");
    }
    Save();
    ReloadFromDB();
    if (IsTrue(IsGebuchtMember())) Stornieren(true);
    TStepUndo undo(this);
    try {
        const TReadsWithoutSave noSave;  // nothing of the step is saved before its own save
        verrLeistMWSTSatzMember()->SetToNull();
        verrSpesenMWSTSatzMember()->SetToNull();
        for (TxonString* m : {verrLeistMWSTCodeMember(), verrSpesenMWSTCodeMember(), verrRechnungsAdressTextMember(),
                              verrRechnungsBriefanredeMember(), verrRechnungsGrussformelMember()})
            m->SetAsString(std::string());
        verrVorschussEffektivMember()->SetAsCurrency(Currency{});
        verrVorschussEffektivMitMWSTMember()->SetAsCurrency(Currency{});
        verrProjektleiterMember()->SetAsInteger(-1);
        verrHBMember()->SetAsInteger(-1);
        TKernMultiLink* advances = VorschuesseMember();
        for (int i = 0; i < advances->Count(); ++i)
            if (auto* link = dynamic_cast<TRechnungVorschussLink*>(advances->GetLinkObject(i))) {
                link->BetragMember()->SetAsCurrency(Currency{});
                link->xBetragNettoMember()->SetToNull();
            }
        std::vector<TProjektEintrag*> entries;
        for (int kind = 0; kind < kEntryKindCount; ++kind)
            for (TProjektEintrag* e : EntriesOf(this, kind)) entries.push_back(e);
        for (TProjektEintrag* e : entries) undo.Moved(e->MakeOffen());
        VerrechnetMember()->SetAsBoolean(false);
        Save();
    } catch (...) {
        undo.Undo(false);
        throw;
    }
    return nullptr;
}

// The payments accounting reports, saved at once.
void TRechnung::ImportZahlungen() {
    DebitorenImportZahlungen(this);
    Save();
}

}  // namespace kalmor
