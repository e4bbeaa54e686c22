#include "dbsetup/DbUpgradeSteps54.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/SystemDatabase.h"
#include "business/core/UpdateDbTracker.h"
#include "dbsetup/DbUpgradeHandler.h"
#include "dbsetup/DefaultDataSupport.h"
#include "dbsetup/ObjectProcessor.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernAttributes.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/xonAttributes.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/sql/SqlUtils.h"
#include "persistence/sysdb/qorSystemDb.h"
#include "platform/DateTime.h"

namespace kalmor {

using namespace upgrade;

namespace {

// The log category of these steps' progress lines.
constexpr const char* kInitLog = "initdata";

void Save() { GetUpdateDbTracker().UpdateDatabase(); }

// A table of the object space's database, opened by name and given back.
class SystemTable {
public:
    // C++ runs no destructor for an object whose constructor threw, so a failed open has to give
    // the table back here before the exception goes on.
    explicit SystemTable(const std::string& name) : table_(GetSystemTable()) {
        try {
            table_->SetTableName(name);
            table_->Open();
        } catch (...) {
            ReleaseSystemTable(table_);
            throw;
        }
    }
    // An exception leaving a destructor would end the program, so a std::exception from Close is
    // swallowed and the table is still given back afterwards.
    ~SystemTable() {
        try {
            table_->Close();
        } catch (const std::exception&) {
            // the rows were posted or refused already
        }
        ReleaseSystemTable(table_);
    }
    // A copy would hand the same table back twice, so copying is ruled out.
    SystemTable(const SystemTable&) = delete;
    SystemTable& operator=(const SystemTable&) = delete;
    IKernTable* operator->() const { return table_; }

private:
    IKernTable* table_;
};

}  // namespace

// --- 5.3.2.0 -----------------------------------------------------------------

void TDBConv530200::ConvertLate(int64_t) {
    LogDebug(kLog, "Conv530200 started");
    for (const char* name : {"WochenSollZeit", "FerienProJahr", "FerienberechnungSollzeit"}) DeleteSetting(name);
    // The value is read by name, so this must happen before Delete removes the setting. A database
    // without the setting keeps its currencies as they are. With the setting on, each currency
    // other than CHF gets the new rounding step; with it off, only the setting goes.
    if (TProperty* setting = Setting("DontRoundForeignCurr")) {
        if (GetBoolProperty("DontRoundForeignCurr"))
            for (TKernObject* currency : AllOf<TWaehrung>())
                if (currency->GetStringRepresentation(1) != "CHF")
                    static_cast<TWaehrung*>(currency)->RoundStepMember()->SetAsCurrency(Currency::FromScaled(100));
        setting->Delete();
    }
}

// --- 5.4.0.17 ----------------------------------------------------------------

void TConv540117::ConvertLate(int64_t) {
    LogInfo(kInitLog, "Aktualisiere Phasen xAktiv");
    // Three things must hold together: the phase is active, it is closed, and at least one of its
    // three flat-rate flags is set. A closed phase without a flat rate keeps its active flag.
    for (TKernObject* phase :
         Fetch(TProjektPhase::StaticClass(),
               "(xaktiv<>0) and (abgeschlossen<>0) and ((pauschal<>0) or (pauschalspesen<>0) or (pauschalauslagen<>0))"))
        static_cast<TProjektPhase*>(phase)->xAktivMember()->SetAsBoolean(false);

    LogInfo(kInitLog, "Aktualisiere Leistungen Shadow Attribute");
    // Charged services already store their final amounts, so a plain copy does for all rows. Open
    // services need the three cases below.
    ExecuteSql("update VerrechneteLeistung set sqlWertExt=verrWertext, sqlMinutenExt=verrMinutenExt");
    // Services that are not charged, and services whose value is fixed (flat
    // rate, per piece), each by the same conditions as their shadow values.
    const std::string notCharged =
        "exists(select 1 from  projekteintragstyp t where (t.kern_id=offeneleistung.typ) and (t.verrechenbar=0)) or "
        "exists(select 1 from projektphase p where (p.kern_id=offeneleistung.phase) and (p.verrechenbar=0))";
    // A service can meet this condition and notCharged at once, for example a per-piece service
    // whose entry type is not chargeable. The order of the next three statements settles such
    // overlaps.
    const std::string fixed =
        "exists(select 1 from projektphase p where (p.kern_id=offeneleistung.phase) and (p.pauschal<>0) and "
        "(p.abgeschlossen<>0)) or exists(select 1 from rechnung r where (r.kern_id=offeneleistung.rechnung) and "
        "(r.pauschal<>0)) or (isstueckleistung<>0) or (pauschal<>0)";
    // The processor has to run before the zeroing statement. A per-piece service of a
    // non-chargeable type is handled here first and then set to 0 by the next line; in the
    // opposite order the processor would have the last word on it.
    TObjectProcessor::Run<TOffeneLeistungenProcessor>(fixed);
    ExecuteSql("update offeneleistung set sqlWertext=0, sqlMinutenext=0 where " + notCharged);
    // The rest, neither uncharged nor fixed, takes over its own stored values. Both conditions are
    // chains of "or", so the outer brackets are needed to make "not" apply to the whole.
    ExecuteSql("update offeneleistung set sqlWertext=xwertext, sqlMinutenext=xMinutenExt where not ((" + notCharged +
               ") or (" + fixed + "))");
}

// --- 5.4.2.0 -----------------------------------------------------------------

void TConv540200::ConvertEarly(int64_t) {
    LogInfo(kInitLog, "Aktualisiere Konditionen");
    // The column now holds a language code, the separator, the text and a closing separator. With
    // the language DE, "30 Tage" becomes "DE", 0xFF, "30 Tage", 0xFF.
    const char separator = static_cast<char>(0xFF);
    // Just the first two characters of the language code go into the text. DE stands in when there
    // is no translation manager.
    const std::string language =
        HasTranslationMgr() ? GetTranslationMgr().GetLanguageCode().substr(0, 2) : std::string("DE");
    SystemTable table("KONDITION");
    for (table->First(); !table->Eof(); table->Next()) {
        TKernField* field = table->FindField("BEZEICHNUNG");
        if (!field || field->IsNull()) continue;
        const std::string text = field->GetValue().AsString();
        // A separator in the text means the row is in the new form already. Skipping it keeps a
        // second run from wrapping the text twice.
        if (text.find(separator) != std::string::npos) continue;
        table->Edit();
        table->SetFieldValue("BEZEICHNUNG", Variant(language + separator + text + separator));
        table->Post();
    }
}

void TConv540200::ConvertLate(int64_t) {
    LogInfo(kInitLog, "Aktualisiere Rechnungen");
    // Three updates in rising priority, each overwriting the one before: the invoice date, then
    // the end of the period if the setting asks for it, then an explicitly entered value date. An
    // invoice dated 1 March with a period to 31 March ends up with 31 March when the setting is on
    // and no date was entered.
    ExecuteSql("update rechnung set sqlValutaDatum=datum");
    if (GetBoolProperty("RechValutaDatumBis")) ExecuteSql("update rechnung set sqlValutaDatum=bis where not (bis is null)");
    ExecuteSql("update rechnung set sqlValutaDatum=xValutaDatum where not (xValutaDatum is null)");
    // Only charged invoices without flat rate and discount, whose total rows all have a VAT
    // amount, can be summed in SQL. A total row may hang on the invoice through any of three
    // links, so each is tested. One null VAT amount excludes the whole invoice, because sum would
    // silently pass over that row.
    ExecuteSql("update rechnung set verrTotal=(select sum(wertext + xmwstbetrag) from rechnungstotal t where "
               "t.rechnungLeistungen=rechnung.kern_id or t.rechnungSpesen=rechnung.kern_id or "
               "t.rechnungAuslagen=rechnung.kern_id) where not exists (select 1 from rechnungstotal t where "
               "(t.rechnungLeistungen=rechnung.kern_id or t.rechnungspesen=rechnung.kern_id or "
               "t.rechnungauslagen=rechnung.kern_id) and t.xmwstbetrag is null) and verrechnet<>0 and pauschal=0 and "
               "rabatt=0");
    // This builds on the totals just written and must follow them. A sum of 1080 with an effective
    // advance payment of 200 leaves 880. Invoices whose advance amount is null are left out, since
    // subtracting null would wipe the total.
    ExecuteSql("update rechnung set verrTotal=verrTotal - verrVorschussEffektivMitMWST where not "
               "verrVorschussEffektivMitMWST is null");
    LogInfo(kInitLog, "Aktualisiere Rechnungsobjekte");
    // Takes the charged invoices that the SQL above can't settle: those with a discount or flat
    // rate, those that are themselves the invoice of an advance payment, those with linked
    // advances but no stored effective amount, and those with a null VAT amount. Keep this filter
    // in step with the two updates before it.
    TObjectProcessor::Run<TRechnungenProcessor>(
        "verrechnet <> 0 and (rabatt<>0 or pauschal<>0 or exists(select 1 from vorschuss v where "
        "v.vorschussrechnung=rechnung.kern_id) or (exists(select 1 from rechnungvorschusslink vl where "
        "vl.rechnungen=rechnung.kern_id) and verrVorschussEffektivMitMWST is null) or exists(select 1 from "
        "rechnungstotal t where (t.rechnungLeistungen=rechnung.kern_id or t.rechnungspesen=rechnung.kern_id or "
        "t.rechnungauslagen=rechnung.kern_id) and t.xmwstbetrag is null))");
}

// --- 5.4.2.6 -----------------------------------------------------------------

void TConv540206::ConvertLate(int64_t) {
    for (TKernObject* settings : AllOf<TClassSettings>())
        static_cast<TClassSettings*>(settings)->ClassIconIndexMember()->SetToNull();
    DeleteSetting("UseKontaktPerson");
    // The names are compared exactly, including case, with the internal name and not with the
    // visible report name.
    static const char* const dropped[] = {"repBearbUeberstunden", "repVorschuesseList", "repKreuztabelle",
                                          "repProjRekapBuchung"};
    for (TKernObject* report : AllOf<TBerichtIntern>()) {
        const std::string name = Text(report, "InternalName");
        if (std::any_of(std::begin(dropped), std::end(dropped), [&](const char* d) { return name == d; }))
            report->Delete();
    }
}

// --- 5.5.0.33 ----------------------------------------------------------------

namespace {

// The charged entries of one kind summed per flat-rate phase, on invoices
// changed after the release that stored them wrongly.
struct ChargedSums {
    // The fields are fragments of one statement. FlatRatePhasesOff puts the invoice join between
    // From and Where and the date condition behind Where, which is why Where has to end in "and".
    const char* Select;
    const char* From;
    const char* Where;
    // Having drops phases whose charged sum is zero, and Differs then extends the same clause, so
    // it has to start with "and".
    const char* Having;
    const char* Differs;
};

// Each select must return the phase id, the charged sum and the flat amount in this order, because
// the rows are read by position. The flat amount is the same in all rows of a group; min only
// makes it valid beside "group by".
const ChargedSums kChargedSums[] = {
    {"select ph.kern_id as PhaseId, sum(l.verrWertExt) as SumWert, min(ph.xplanwertext) as PhaseWert",
     "from VerrechneteLeistung l join Projektphase ph on l.phase=ph.kern_id", "where ph.pauschal <> 0 and",
     "having (sum(l.verrWertext) <> 0)", "and (sum(l.verrWertExt) <> min(ph.xplanwertext))"},
    {"select ph.kern_id as PhaseId, sum(s.verrWertExt) as SumWert, min(ph.xplanspesenwert) as PhaseWert",
     "from VerrechneteSpesen s join Projektphase ph on s.phase=ph.kern_id", "where ph.pauschalspesen <> 0 and",
     "having (sum(s.verrWertext) <> 0)", "and (sum(s.verrWertExt) <> min(ph.xplanspesenwert))"},
    {"select ph.kern_id as PhaseId, sum(a.verrWertExt) as SumWert, min(ph.xplanauslagenwert) as PhaseWert",
     "from VerrechneteAuslage a join Projektphase ph on a.phase=ph.kern_id", "where ph.pauschalauslagen <> 0 and",
     "having (sum(a.verrWertExt) <> 0)", "and (sum(a.verrWertExt) <> min(ph.xplanauslagenwert))"},
};

// The flat-rate phases whose charged sum of some kind is more than 1 away
// from the flat amount of that kind, each once.
std::vector<TProjektPhase*> FlatRatePhasesOff() {
    const std::string changedSince = SqlHelper().AfterDateTime("r.modifieddatetime", EncodeDate(2009, 4, 16));
    std::vector<int64_t> ids;
    for (const ChargedSums& sums : kChargedSums) {
        TSystemQuery query;
        query->GetSQL() = {sums.Select,     sums.From,   "join Rechnung r on ph.rechnung=r.kern_id",
                           sums.Where,      changedSince, "group by ph.kern_id",
                           sums.Having,     sums.Differs};
        query->Open();
        for (; !query->Eof(); query->Next()) {
            TKernFields& row = query->GetFields();
            // Without a sum or a flat amount there is nothing to compare, so the phase is passed
            // over.
            if (row.Fields(0).IsNull() || row.Fields(1).IsNull() || row.Fields(2).IsNull()) continue;
            // The SQL lets through any difference, and the tolerance is applied here. A sum of
            // 1000.50 against a flat amount of 1000 is dropped, 1002 against 1000 is kept.
            if (!dbconv::NeedsFlatRateRecalculation(row.Fields(1).GetValue().AsCurrency(),
                                                    row.Fields(2).GetValue().AsCurrency()))
                continue;
            const int64_t id = row.Fields(0).GetValue().AsInt64();
            // A phase can be off in services and in expenses at once. The check keeps it single,
            // and the ids stay in the order found.
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
        query->Close();
    }
    // Ids that no longer lead to a phase object are dropped by the cast, so the result holds no
    // null pointers.
    std::vector<TProjektPhase*> phases;
    for (int64_t id : ids)
        if (auto* phase = dynamic_cast<TProjektPhase*>(FindObjectByKernId(std::to_string(id)))) phases.push_back(phase);
    return phases;
}

// Copies the link's entries into a vector, leaving out null entries and those of another class, so
// callers can use each pointer unchecked.
template <class Entry>
std::vector<Entry*> EntriesOf(TKernMultiLink* link) {
    std::vector<Entry*> entries;
    for (int i = 0; i < link->Count(); ++i)
        if (auto* entry = dynamic_cast<Entry*>(link->GetKernObject(i))) entries.push_back(entry);
    return entries;
}

void RecalculateExpenses(TKernMultiLink* charged) {
    for (TAuslageBase* entry : EntriesOf<TAuslageBase>(charged)) {
        entry->verrWertExtMember()->SetAsCurrency(entry->CalcWertExtUnrounded(nullptr));
        // The shadow value is read from WertExt after verrWertExt has been set, and so need not
        // equal the unrounded amount stored in the line above.
        entry->sqlWertExtMember()->SetAsCurrency(entry->WertExtMember()->GetAsCurrency());
    }
}

}  // namespace

void TConv550033::ConvertLate(int64_t) {
    const std::vector<TProjektPhase*> phases = FlatRatePhasesOff();
    // The guard lives to the end of the function and so also spans Save. Ending it earlier would
    // let the closing write happen without it.
    TStampsSuspended suspended;
    for (TProjektPhase* phase : phases) {
        LogInfo(kInitLog, "recalculating Pauschalphase " + phase->GetStringRepresentation(1));
        // Each kind flagged as flat rate is recalculated, even if only one of them brought the
        // phase into the list.
        if (Bool(phase, "Pauschal"))
            for (TVerrechneteLeistung* service : EntriesOf<TVerrechneteLeistung>(phase->verrechneteLeistungenMember())) {
                const Currency value = service->CalcWertExt(nullptr);
                service->verrWertExtMember()->SetAsCurrency(value);
                service->sqlWertExtMember()->SetAsCurrency(value);
                const int32_t minutes = service->CalcMinutenExt(nullptr);
                service->verrMinutenExtMember()->SetAsInteger(minutes);
                service->sqlMinutenExtMember()->SetAsInteger(minutes);
            }
        if (Bool(phase, "PauschalSpesen")) RecalculateExpenses(phase->verrechneteSpesenMember());
        if (Bool(phase, "PauschalAuslagen")) RecalculateExpenses(phase->verrechneteAuslagenMember());
    }
    Save();
}

// --- 5.5.0.39 ----------------------------------------------------------------

void TConv550039::ConvertLate(int64_t) {
    TKernObject* group = TBusinessClassesRoot::GetFirst(TNormalGruppe::StaticClass());
    if (!group) return;
    const std::vector<TKernObject*> types = AllOf<TRechtTyp>();
    // The types are found by the text of their Idx. One that the database lacks is skipped, and
    // the others still get their right.
    for (int32_t idx : {2, 3, 4}) {
        const auto type = std::find_if(types.begin(), types.end(),
                                       [&](TKernObject* t) { return Text(t, "Idx") == std::to_string(idx); });
        if (type == types.end()) continue;
        auto* right = CreateDefault<TClassRecht>();
        SetLink(right, "Benutzer", group);
        auto* classes = dynamic_cast<TBATypeList*>(right->MemberByName("Klassen"));
        // The new object may come with default classes, so the list is emptied first; the right
        // then covers absences and nothing else.
        classes->Clear();
        classes->Add(ClassInfo(TAbwesenheit::StaticClass()));
        SetBool(right, "GrantDeny", false);
        SetLink(right, "RechtTyp", *type);
    }
}

// --- 5.5.0.40 ----------------------------------------------------------------

void TConv550040::ConvertLate(int64_t) {
    for (TKernObject* period : AllOf<TAuswertPeriode>()) {
        // A period that has a currency keeps both links. Otherwise the display currency is
        // overwritten too, even if it was set.
        if (Link(period, "waehrung")) continue;
        TWaehrung* lead = TWaehrung::GetLeitwaehrung();
        SetLink(period, "waehrung", lead);
        SetLink(period, "displayWaehrung", lead);
    }
}

}  // namespace kalmor
