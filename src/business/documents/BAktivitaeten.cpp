// Activities (`TAktivitaet`): dated notes of contacts and tasks on a project,
// a phase, an address and other entries, with a responsible employee, a due
// date and a document file; their types, the activity containers (all, open,
// open and not new, by date) and the calendar container.
//
// An activity is pending while someone is responsible for it and it is not
// done. Its document path is kept relative to its document folder (the
// folder of its phase, else project, else address, else first entry) unless
// the setting "DocStoreAbsolutePath" asks for absolute paths; a path outside
// the folder stays absolute. The recorder and the responsible employee may
// change an activity, and so may whoever leads its project.
//
// The activity containers list by SQL condition: open activities are those
// with someone responsible that are not done, due up to `bisTermin` (or
// without due date); new ones are those created in the last 30 minutes. The
// calendar container loads the weeks of this and next month and lists the
// activities that have a calendar start.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/BUserEintrag.h"
#include "business/documents/BDokumente.h"
#include "business/links/BLinks.h"
#include "business/projects/BProjekte.h"
#include "business/common/DocStore.h"
#include "business/common/IconModule.h"
#include "business/common/ObjectValues.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

// Half an hour ago: what is newer counts as new.
TDateTime NewSince() { return Now() - 1.0 / 48; }

// "(a) and (b)", or the one that is not empty.
std::string Joined(const std::string& a, const std::string& b, const char* op = "and") {
    // An empty part is dropped, so no empty brackets reach the SQL. Two parts each get brackets,
    // which keeps an "or" inside one part from reaching into the other. Joined("1=1", "typ=7")
    // gives "(1=1) and (typ=7)".
    if (a.empty()) return b;
    if (b.empty()) return a;
    return Format("(%s) %s (%s)", {a, op, b});
}

}  // namespace

// -------------------------------------------------------------- TAktivitaet

int32_t TAktivitaet::GetClassIconIndex() { return 57; }

void TAktivitaet::InitializeNew() {
    TUserEintrag::InitializeNew();
    KalenderVonMember()->SetToNull();
    KalenderDauerMember()->SetToNull();
    TerminMember()->SetToNull();
    ErledigtDatumMember()->SetToNull();
    KontaktArtMember()->SetToNull();
    TextMember()->SetToNull();
    DatumMember()->SetAsDateTime(Today());
    PrioritaetMember()->SetAsInteger(1);
    SeterfasserObject(CurrentLogin());
}

bool TAktivitaet::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return true; }

// Keeps dependent members in step after a change. The phase and project branches assign only when
// the two links disagree, so they cannot keep triggering each other.
void TAktivitaet::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    if (Sender == ErledigtMember()) {
        ErledigtDatumMember()->SetAsDateTime(Today());
    } else if (Sender == phaseMember()) {
        // The project follows the phase: choosing a phase of project B while project A is set
        // moves the activity to B. Clearing the phase leaves the project as it is.
        if (TProjektPhase* phase = phaseObject())
            if (TProjekt* projekt = phase->GetProjekt(); projekt && projekt != projektObject()) SetprojektObject(projekt);
    } else if (Sender == projektMember()) {
        TProjekt* projekt = projektObject();
        TProjektPhase* phase = phaseObject();
        // The reverse direction: a phase that is not among the new project's phases is dropped, as
        // the two links would contradict each other. If the project is cleared, the phase stays.
        if (projekt && phase && !projekt->AllePhasenMember()->Includes(phase)) SetphaseObject(nullptr);
    } else if (Sender == KalenderDauerMember()) {
        // The calendar container lists only activities with a start, so a duration without one
        // gets 8:00 on the activity's date, after the time part of Datum is cut off. A start
        // already set is kept.
        if (!KalenderDauerMember()->IsNull() && KalenderVonMember()->IsNull())
            KalenderVonMember()->SetAsDateTime(DateOf(DatumMember()->GetAsDateTime()) + EncodeTime(8, 0, 0, 0));
    }
}

// Recomputes the member and, when subscribe is true, registers with the members it reads so that a
// later change asks for a new evaluation. When subscribe is false the subscriber is null. The
// other Derive methods build on the same pattern.
void TAktivitaet::Derivependent(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? pendentSubscriber_.get() : nullptr;
    Subscribe(zustaendigMember(), s, RequestReevaluate);
    Subscribe(ErledigtMember(), s, RequestReevaluate);
    pendentMember()->SetAsBoolean(zustaendigObject() && !IsTrue(ErledigtMember()));
}

void TAktivitaet::DeriveEffPfad(TKernElement*, bool subscribe) {
    // EffectivePath places the subscriptions itself, on Pfad and, for a relative path, on the
    // document folder. No path at all is stored as null, not as an empty text.
    const std::string path = dokumente::EffectivePath(this, PfadMember(), subscribe ? EffPfadSubscriber_.get() : nullptr);
    if (path.empty()) EffPfadMember()->SetToNull();
    else EffPfadMember()->SetAsString(path);
}

void TAktivitaet::DeriveDokGeaendert(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? DokGeaendertSubscriber_.get() : nullptr;
    // UsesFileDates also subscribes to the path, except on a server or with a document store. If
    // it says no, the record's own change time stands in, and only then is that member watched.
    if (dokumente::UsesFileDates(EffPfadMember(), s)) {
        DokGeaendertMember()->SetAsDateTime(FileModifiedTime(EffPfadMember()->GetAsString()));
    } else {
        Subscribe(ModifiedDateTimeMember(), s, RequestReevaluate);
        DokGeaendertMember()->Assign(ModifiedDateTimeMember());
    }
}

void TAktivitaet::DeriveDokErstellt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? DokErstelltSubscriber_.get() : nullptr;
    // The same choice as in DeriveDokGeaendert, with creation times. Both have to agree on the
    // source, or one document would mix a file date with a record date.
    if (dokumente::UsesFileDates(EffPfadMember(), s)) {
        DokErstelltMember()->SetAsDateTime(FileCreatedTime(EffPfadMember()->GetAsString()));
    } else {
        Subscribe(CreationDateTimeMember(), s, RequestReevaluate);
        DokErstelltMember()->Assign(CreationDateTimeMember());
    }
}

void TAktivitaet::DerivePhasenlookup(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? PhasenlookupSubscriber_.get() : nullptr;
    TKernObjectList* list = PhasenlookupMember();
    // Emptied first, so that without a project the list ends up empty instead of keeping the
    // phases of the previous one.
    list->Clear();
    Subscribe(projektMember(), s, RequestResubscribe);
    if (TProjekt* projekt = projektObject()) projekt->GetPhasenLookup(nullptr, nullptr, list, s, true);
}

// Finds the folder that relative paths start from. The links are tried in the order phase,
// project, address, and the first that holds an entry decides, even if that entry's folder text is
// empty. Links tried before it are subscribed too, since filling one would change the winner;
// later ones cannot matter. With a project but no phase, the phase and project links are watched
// and the address link is not.
std::string TAktivitaet::GetDokPfadRoot(TKernSubscriber* subscriber, int32_t requestedEvent) {
    for (TKernSingleLink* link : {phaseMember(), projektMember(), adresseintragMember()}) {
        Subscribe(link, subscriber, RequestResubscribe);
        if (auto* holder = dynamic_cast<TUserEintrag*>(link->GetKernObject())) {
            Subscribe(holder->DokPfadMember(), subscriber, requestedEvent);
            return holder->DokPfadMember()->GetAsString();
        }
    }
    TKernMultiLink* eintraege = eintraegeMember();
    Subscribe(eintraege, subscriber, RequestResubscribe);
    if (eintraege->Count() > 0)
        if (auto* first = dynamic_cast<TUserEintrag*>(eintraege->GetKernObject(0))) {
            Subscribe(first->DokPfadMember(), subscriber, requestedEvent);
            return first->DokPfadMember()->GetAsString();
        }
    return TUserEintrag::GetDokPfadRoot(subscriber, requestedEvent);
}

// Gives the folder of the document, not the file. In "docs/plan.pdf" the last separator is at
// index 4, so the first 5 characters, "docs/", are returned. Both kinds of slash count. A path
// without a separator gives an empty text, and without any path the document folder itself is the
// answer.
std::string TAktivitaet::GetEffDokPfad(TKernSubscriber* subscriber) {
    Subscribe(EffPfadMember(), subscriber, RequestReevaluate);
    const std::string path = EffPfadMember()->GetAsString();
    if (path.empty()) {
        Subscribe(DokPfadMember(), subscriber, RequestReevaluate);
        return DokPfadMember()->GetAsString();
    }
    const size_t last = path.find_last_of("\\/");
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

void TAktivitaet::SetPfad(const std::string& pfad) {
    const std::string base = IncludeTrailingBackslashText(DokPfadMember()->GetAsString());
    const bool absolute = GetBoolProperty("DocStoreAbsolutePath");
    if (dokpfad::IsAbsolute(pfad)) {
        // Inside the document folder relative (or joined again to the folder
        // when paths are absolute); outside it as given.
        const std::string relative = dokumente::RelativeToFolder(pfad, base);
        PfadMember()->SetAsString(relative.empty() ? pfad : absolute ? base + relative : relative);
        return;
    }
    // A relative input counts as relative to the document folder. Its leading backslashes are
    // stripped only when it is joined to the folder text, which already ends in one.
    PfadMember()->SetAsString(absolute ? base + StripLeadingBackslashes(pfad) : pfad);
}

void TAktivitaet::Execute() { dokumente::OpenDocument(this, EffPfadMember()->GetAsString()); }

// Fills the link meant for the entry's class if that is still free, and otherwise adds the entry
// to the general list. A second project therefore lands in eintraege and does not replace the
// first. Null and an entry already in the list are ignored.
void TAktivitaet::AddEintrag(TUserEintrag* entry) {
    if (!entry) return;
    if (auto* projekt = dynamic_cast<TProjekt*>(entry); projekt && !projektObject()) SetprojektObject(projekt);
    else if (auto* phase = dynamic_cast<TProjektPhase*>(entry); phase && !phaseObject()) SetphaseObject(phase);
    else if (auto* adresse = dynamic_cast<TAdresseintrag*>(entry); adresse && !adresseintragObject()) SetadresseintragObject(adresse);
    else if (!eintraegeMember()->Includes(entry)) eintraegeMember()->AddKernObject(entry);
}

void TAktivitaet::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                               TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    // The base class answers first; what follows can turn the result to true but not to false.
    TUserEintrag::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    // Reading and writing the responsible person is allowed to everyone. The return comes before
    // the subscriptions because this answer depends on none of those links.
    if ((right == kRightRead || right == kRightWrite) && text::UpperCase(memberName) == "ZUSTAENDIG") {
        result = true;
        return;
    }
    TProjektbearbeiter* login = session ? session->LoginObject() : CurrentLogin();
    Subscribe(erfasserMember(), subscriber, RequestResubscribe);
    Subscribe(zustaendigMember(), subscriber, RequestResubscribe);
    Subscribe(projektMember(), subscriber, RequestResubscribe);
    // The test for a login matters: without it, a missing login would equal an empty link, both
    // being null, and would be granted the right.
    if (login && (login == erfasserObject() || login == zustaendigObject())) {
        result = true;
    } else if (TProjekt* projekt = projektObject(); projekt && projekt->HasProjektleiterRight(session, subscriber)) {
        result = true;
    }
}

bool TAktivitaet::CheckMemberVisible(const std::string&) { return true; }

bool TAktivitaet::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    if (!TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe)) return false;
    // The file is looked for only by a program that is not a server and has no document store, and
    // only if the setting asks for it. An activity without a path stays valid.
    if (glbProjekt::IsServerMode() || DocStore::IsActive()) return true;
    if (!GetBoolProperty("DoCheckFileDokExists", Subscriber)) return true;
    Subscribe(EffPfadMember(), Subscriber, RequestReevaluate);
    const std::string path = EffPfadMember()->GetAsString();
    if (path.empty() || DocStore::CheckFileExists(path)) return true;
    Messages.push_back(Translate("Dokument nicht vorhanden."));
    return false;
}

void TAktivitaet::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                                  int32_t reqEvent) {
    TUserEintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (category != 0 && category != 2) return;
    Subscribe(PfadMember(), subscriber, reqEvent);
    if (!PfadMember()->GetAsString().empty()) {
        cmdList.push_back("CMDOPENFILEDOK");
        if (DocStore::IsActive() && glbProjekt::IsNonClassicClient() && !glbProjekt::IsServerMode())
            cmdList.push_back("CMDEDITFILEDOK");
    }
    cmdList.push_back("CMDOPENDOKPFAD");
}

std::string TAktivitaet::GetStringRepresentation(int32_t representation) {
    std::string text;
    // xonGetStringRep comes first and may supply the whole text. Otherwise type Anruf and title
    // Angebot give "Anruf, ", the date and ", Angebot"; without a type the first part is left out
    // together with its comma.
    if (xonGetStringRep(representation, text)) return text;
    if (TAktivitaetsTyp* typ = typObject()) text = typ->BezeichnungMember()->GetAsString() + ", ";
    return text + DatumMember()->GetStringRepresentation(1) + ", " + TitelMember()->GetAsString();
}

// Has to watch what GetStringRepresentation reads, or displayed texts go stale. The type link asks
// for a resubscribe because another type brings another Bezeichnung member to watch.
void TAktivitaet::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    Subscribe(typMember(), subscriber, RequestResubscribe);
    if (TAktivitaetsTyp* typ = typObject()) Subscribe(typ->BezeichnungMember(), subscriber, requestedEvent);
    Subscribe(DatumMember(), subscriber, requestedEvent);
    Subscribe(TitelMember(), subscriber, requestedEvent);
}

// An icon from the class settings wins over the state icons. Without one, done (90) goes before
// pending (89), and in any other state the class icon stays.
int32_t TAktivitaet::CalcIconIndex(TKernSubscriber* subscriber, int32_t requestedEvent) {
    int32_t icon = GetClassIconIndex();
    bool own = false;
    if (TClassSettings* settings = TClassSettings::FindSettings(ClassType(), subscriber, requestedEvent)) {
        Subscribe(settings->ClassIconIndexMember(), subscriber, requestedEvent);
        if (!settings->ClassIconIndexMember()->IsNull()) {
            icon = settings->ClassIconIndexMember()->GetAsInteger();
            own = true;
        }
    }
    if (!own) {
        Subscribe(ErledigtMember(), subscriber, requestedEvent);
        Subscribe(pendentMember(), subscriber, requestedEvent);
        if (IsTrue(ErledigtMember())) icon = 90;
        else if (IsTrue(pendentMember())) icon = 89;
    }
    // Invalid objects use a second block of icons, n places further on. With n = 100 a done
    // activity has icon 90, or 190 when invalid. An index outside the first block falls back to 0,
    // so adding n cannot run past the second block. With n = 0 the icon stays unchanged.
    const int32_t n = IconBlockSize();
    if (n > 0 && icon >= n) icon = 0;
    Subscribe(IsValidMember(), subscriber, requestedEvent);
    return IsTrue(IsValidMember()) ? icon : icon + n;
}

// ---------------------------------------------------------- TAktivitaetsTyp

int32_t TAktivitaetsTyp::GetClassIconIndex() { return 58; }

std::string TAktivitaetsTyp::GetStringRepresentation(int32_t representation) {
    const std::string text = BezeichnungMember()->GetAsString();
    return text.empty() ? TUserEintrag::GetStringRepresentation(representation) : text;
}

void TAktivitaetsTyp::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                      int32_t requestedEvent) {
    Subscribe(BezeichnungMember(), subscriber, requestedEvent);
    TUserEintrag::SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
}

// --------------------------------------------------- activity containers

void TAktivitaetenContainer::InitializeNew() {
    TSqlLinkContainer::InitializeNew();
    showAllMember()->SetAsBoolean(true);
    hideNewMember()->SetAsBoolean(false);
    // The limit starts as today plus the preview days from the settings; 7 days put it one week
    // ahead. It restricts the list only while showAll is off, but DeriveOrderClause sorts by due
    // date whenever a limit is set.
    bisTerminMember()->SetAsDateTime(Today() + GetIntegerProperty("PendenzenVorschauTage"));
}

void TAktivitaetenContainerOffen::InitializeNew() {
    TAktivitaetenContainer::InitializeNew();
    showAllMember()->SetAsBoolean(false);
}

void TAktivitaetenContainerOffenNichtNeu::InitializeNew() {
    TAktivitaetenContainer::InitializeNew();
    // Both flags reverse what the base class has just set, so its call has to come first.
    showAllMember()->SetAsBoolean(false);
    hideNewMember()->SetAsBoolean(true);
}

void TAktivitaetenContainer::DoCheckRight(TQorSession*, int32_t, const std::string&, TKernSubscriber*, bool&,
                                          bool& result) {
    result = true;
}

void TAktivitaetenContainer::DeriveWhereClause(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WhereClauseSubscriber_.get() : nullptr;
    for (TKernDirectElement* m : std::initializer_list<TKernDirectElement*>{showAllMember(), bisTerminMember(),
                                                                          hideNewMember(), typFilterMember()})
        Subscribe(m, s, RequestReevaluate);
    // A condition that holds for every row, so the clause is valid SQL even when no filter
    // applies.
    std::string where = "1=1";
    if (!IsTrue(showAllMember())) {
        where = "(zustaendig <> -1) and (erledigt = 0)";
        // The null test keeps activities without a due date, because in SQL a comparison with null
        // is not true. Joined gives the "or" its own brackets, so it cannot undo the conditions
        // before it.
        if (!bisTerminMember()->IsNull())
            where = Joined(where, Format("termin <= %s or termin is null", {SqlHelper().QuotedDate(bisTerminMember()->GetAsDateTime())}), "AND");
    }
    // The cutoff is written into the text as a fixed time, so the clause ages. GetEintraege marks
    // it out of date before loading for this reason.
    if (IsTrue(hideNewMember())) where = Joined(where, SqlHelper().BeforeDateTime("creationdatetime", NewSince()));
    if (TKernObject* typ = typFilterMember()->GetKernObject())
        where = Joined(where, Format("typ=%d", {typ->GetId()->AsInteger()}));
    WhereClauseMember()->SetAsString(where);
}

void TAktivitaetenContainer::DeriveOrderClause(TKernElement*, bool subscribe) {
    Subscribe(bisTerminMember(), subscribe ? OrderClauseSubscriber_.get() : nullptr, RequestReevaluate);
    OrderClauseMember()->SetAsString(bisTerminMember()->IsNull() ? "kern_id" : "termin");
}

// Applies the conditions of DeriveWhereClause to objects in memory, whose values may not be saved
// yet. The two have to be changed together, or an activity would pass one filter and fail the
// other. Entries of other classes pass.
bool TAktivitaetenContainer::InMemoryFilter(TUserEintrag* entry, TKernSubscriber* subscriber, int32_t requestedEvent) {
    auto* a = dynamic_cast<TAktivitaet*>(entry);
    if (!a) return true;
    if (!IsTrue(showAllMember())) {
        Subscribe(a->zustaendigMember(), subscriber, requestedEvent);
        Subscribe(a->ErledigtMember(), subscriber, requestedEvent);
        Subscribe(a->TerminMember(), subscriber, requestedEvent);
        if (!a->zustaendigObject() || IsTrue(a->ErledigtMember())) return false;
        // As in the SQL, a missing limit or a missing due date lets the activity pass, and so does
        // a due date exactly at the limit.
        if (!bisTerminMember()->IsNull() && !a->TerminMember()->IsNull() &&
            a->TerminMember()->GetAsDateTime() > bisTerminMember()->GetAsDateTime())
            return false;
    }
    if (IsTrue(hideNewMember()) && !(a->CreationDateTimeMember()->GetAsDateTime() < NewSince())) return false;
    if (TKernObject* typ = typFilterMember()->GetKernObject()) {
        Subscribe(a->typMember(), subscriber, requestedEvent);
        if (a->typObject() != typ) return false;
    }
    return true;
}

void TAktivitaetenContainer::GetEintraege(TKernObjectList* resultlist, TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(showAllMember(), subscriber, RequestReevaluate);
    Subscribe(bisTerminMember(), subscriber, RequestReevaluate);
    Subscribe(typFilterMember(), subscriber, RequestReevaluate);
    // What counts as new moves with the clock.
    if (IsTrue(hideNewMember())) WhereClauseMember()->SetDeriverState(KernDeriverValueOutOfDate);
    TSqlLinkContainer::GetEintraege(resultlist, subscriber, requestedEvent);
    if (!subscriber) return;
    // Each listed activity is watched, because ticking it off or moving its due date can take it
    // out of the list without any change to the container.
    for (int i = 0; i < resultlist->Count(); ++i)
        if (auto* a = dynamic_cast<TAktivitaet*>(resultlist->GetKernObject(i))) {
            Subscribe(a->ErledigtMember(), subscriber, RequestReevaluate);
            Subscribe(a->TerminMember(), subscriber, RequestReevaluate);
            Subscribe(a->typMember(), subscriber, RequestReevaluate);
        }
}

// -------------------------------------------------------- TCalendarContainer

namespace {

// The Monday of the week of the last day of the month of the date.
TDateTime MondayOfLastWeek(TDateTime date) { return FirstDayOfWeek(LastDayOfMonth(date)); }

}  // namespace

void TCalendarContainer::InitializeNew() {
    TSqlLinkContainer::InitializeNew();
    const TDateTime today = Today();
    const int32_t view = GetIntegerProperty("Kalenderansicht");
    KalenderAnsichtMember()->SetAsInteger(view);
    const TDateTime firstWeek = FirstDayOfWeek(FirstDayOfMonth(today));
    // View 1 selects the full weeks that cover the month, any other value the current week. In a
    // 31-day month that begins on a Wednesday, the month view runs from the Monday two days before
    // the 1st to the Sunday after Monday the 27th, which is the 2nd of the next month.
    if (view == 1) {
        KalenderSelVonMember()->SetAsDateTime(firstWeek);
        KalenderSelBisMember()->SetAsDateTime(MondayOfLastWeek(today) + 6);
    } else {
        KalenderSelVonMember()->SetAsDateTime(FirstDayOfWeek(today));
        KalenderSelBisMember()->SetAsDateTime(FirstDayOfWeek(today) + 6);
    }
    KalenderFirstDateMember()->SetAsDateTime(firstWeek);
    // The last day of this month plus 1 is the 1st of the next, so the loaded range ends with the
    // Sunday of next month's last week. Either selection made above lies inside it.
    KalenderLastDateMember()->SetAsDateTime(MondayOfLastWeek(LastDayOfMonth(today) + 1) + 6);
}

void TCalendarContainer::DeriveWhereClause(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? WhereClauseSubscriber_.get() : nullptr;
    Subscribe(KalenderFirstDateMember(), s, RequestReevaluate);
    Subscribe(KalenderLastDateMember(), s, RequestReevaluate);
    WhereClauseMember()->SetAsString(SqlHelper().BetweenDates("datum", KalenderFirstDateMember()->GetAsDateTime(),
                                                              KalenderLastDateMember()->GetAsDateTime()));
}

void TCalendarContainer::DeriveOrderClause(TKernElement*, bool) { OrderClauseMember()->SetAsString("creationdatetime"); }

// The base class fills the list; this step takes out activities without a calendar start, which
// the SQL clause does not test, and those whose date in memory has left the range. Both members
// are subscribed before the test, so that an activity removed now can return after a change.
void TCalendarContainer::DeriveEintraege(TKernElement* member, bool subscribe) {
    TSqlLinkContainer::DeriveEintraege(member, subscribe);
    TKernSubscriber* s = subscribe ? EintraegeSubscriber_.get() : nullptr;
    Subscribe(KalenderFirstDateMember(), s, RequestReevaluate);
    Subscribe(KalenderLastDateMember(), s, RequestReevaluate);
    const TDateTime first = KalenderFirstDateMember()->GetAsDateTime();
    const TDateTime last = KalenderLastDateMember()->GetAsDateTime();
    TKernObjectList* list = EintraegeMember();
    // Runs backwards because removing an item shifts the ones behind it.
    for (int i = list->Count() - 1; i >= 0; --i) {
        auto* a = dynamic_cast<TAktivitaet*>(list->GetKernObject(i));
        if (!a) continue;
        Subscribe(a->KalenderVonMember(), s, RequestReevaluate);
        Subscribe(a->DatumMember(), s, RequestReevaluate);
        const TDateTime datum = a->DatumMember()->GetAsDateTime();
        if (a->KalenderVonMember()->IsNull() || datum < first || datum > last) list->RemoveByIndex(i);
    }
}

bool TCalendarContainer::MayCreateContainer(TUserEintrag*, TKernSubscriber*, int32_t) { return glbProjekt::IsClassicClient(); }

std::string TCalendarContainer::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    text = TSqlLinkContainer::GetStringRepresentation(representation);
    const TDateTime von = DateOf(KalenderSelVonMember()->GetAsDateTime());
    const TDateTime bis = DateOf(KalenderSelBisMember()->GetAsDateTime());
    const TDateTime today = Today();
    // A range is named by comparing it with the two selections InitializeNew can make, first this
    // week and then the weeks of this month. Any other range shows both ends.
    if (von != bis) {
        if (von == FirstDayOfWeek(today) && bis == von + 6) return Format("%s diese Woche", {text});
        if (von == FirstDayOfWeek(FirstDayOfMonth(today)) && bis == MondayOfLastWeek(today) + 6)
            return Format("%s diesen Monat", {text});
        return Format("%s %s-%s", {text, KalenderSelVonMember()->GetStringRepresentation(1),
                                   KalenderSelBisMember()->GetStringRepresentation(1)});
    }
    if (von == today) return Format("%s heute", {text});
    if (von == today - 1) return Format("%s gestern", {text});
    return Format("%s %s", {text, KalenderSelVonMember()->GetStringRepresentation(1)});
}

void TCalendarContainer::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                         int32_t requestedEvent) {
    TSqlLinkContainer::SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
    Subscribe(KalenderSelVonMember(), subscriber, requestedEvent);
    Subscribe(KalenderSelBisMember(), subscriber, requestedEvent);
}

}  // namespace kalmor
