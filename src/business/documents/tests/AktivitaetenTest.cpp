// Activities and their containers, pending tasks and their containers, and
// skill entries, on an embedded database with the clock pinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/projects/tests/ProjectsFixture.h"
#include "business/common/DocStore.h"
#include "business/common/glbProjekt.h"
#include "business/users/RightKinds.h"
#include "foundation/xonErrors.h"
#include "foundation/xonUtils.h"
#include "kern/KernMultiLink.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Wednesday, 4 March 2026.
TDateTime Wednesday() { return EncodeDate(2026, 3, 4); }

// Copies the pointers in list order, so comparing two vectors checks the identity of the objects
// and their sequence together, and a failure prints both sides.
std::vector<TKernObject*> Objects(TKernObjectList* list) {
    std::vector<TKernObject*> found;
    for (int i = 0; i < list->Count(); ++i) found.push_back(list->GetKernObject(i));
    return found;
}

// Shared ground of the tests: a pinned clock, fixed formats and one project. The project tests'
// fixture supplies the object space, the user and the helpers for projects, phases and rights.
class Aktivitaeten : public ProjectsFixture {
protected:
    Aktivitaeten() {
        // Pinned before the project is made, so that it too is created at the fixed time. The time
        // of day, 10:00, matters where a container hides new entries.
        PinClock(Wednesday() + EncodeTime(10, 0, 0, 0));
        // Expected texts such as "04.03.2026" depend on these settings and not on those of the
        // machine.
        SetFormatSettings(SwissGermanFormatSettings());
        projekt = NewProjekt("P");
    }
    // Discarding the transient containers marks their stored link types as
    // changed; a second discard drops those changes too.
    void TearDown() override { space.System()->Discard(); }
    // A wrapper link type that lists the activities of the member of the
    // parent class in containers of the container class.
    TWrapperLinkRolle* Role(const std::string& parentClass, const std::string& list, const std::string& back,
                            const std::string& containerClass) {
        // The type brings both of its roles along. Role A stands for the listed activities and
        // carries the expression and the container class; role B stands for the parent and names
        // the member that leads back to it.
        auto* typ = space.New<TWrapperLinkTyp>("WrapperLinkTyp");
        auto* a = static_cast<TWrapperLinkRolle*>(typ->RolleAObject());
        auto* b = static_cast<TWrapperLinkRolle*>(typ->RolleBObject());
        a->TargetClassNameMember()->SetAsString("Aktivitaet");
        b->TargetClassNameMember()->SetAsString(parentClass);
        a->EintraegeExpMember()->SetAsString(list);
        b->EintraegeExpMember()->SetAsString(back);
        a->ContainerClassNameMember()->SetAsString(containerClass);
        // Containers made through the role start filtered, so that their conditions take effect.
        a->DefaultFilteredMember()->SetAsBoolean(true);
        a->CanCreateTargetMember()->SetAsBoolean(true);
        // Saved here, so the link type is already stored when the containers made from it are
        // used.
        space.Save();
        return a;
    }
    // Builds a container by hand where a test wants a certain class, without asking the parent for
    // it. Role and parent are both needed, since the list is derived from the role's expression on
    // the parent.
    template <class T>
    T* Container(const char* cls, TLinkRolle* role, TUserEintrag* parent) {
        auto* c = space.New<T>(cls);
        c->SetRolleObject(role);
        c->ParentEintragMember()->SetKernObject(parent);
        c->FilteredMember()->SetAsBoolean(true);
        return c;
    }
    TAktivitaet* NewActivity(const std::string& titel) {
        auto* a = space.New<TAktivitaet>("Aktivitaet");
        a->TitelMember()->SetAsString(titel);
        return a;
    }

    TProjekt* projekt = nullptr;
};

// Follows one activity from its creation in a project's container through the containers of the
// user, then changes responsible person, deadline, done flag and type one at a time to see which
// lists it enters or leaves.
TEST_F(Aktivitaeten, AnActivityMadeInAProjectsContainerHangsOnItAndListsInTheOwnAndPendingContainers) {
    // Set before any container exists, because the look-ahead date is filled in when a container
    // is created.
    space.Setting<TIntegerProperty>("PendenzenVorschauTage")->PropertyValueMember()->SetAsInteger(7);
    TWrapperLinkRolle* ofProject = Role("Projekt", "projektAktivitaeten", "projekt", "AktivitaetenContainer");
    TLinkContainer* container = projekt->GetLinkContainer(ofProject);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->ClassType(), TAktivitaetenContainer::StaticClass());
    // Created through the container and not through the space, so that the link back to the
    // project is part of what is tested.
    auto* made = dynamic_cast<TAktivitaet*>(container->CreateEntry("Aktivitaet"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->projektObject(), projekt);
    EXPECT_EQ(made->erfasserObject(), user);
    EXPECT_EQ(made->DatumMember()->GetAsDateTime(), Wednesday());
    EXPECT_EQ(made->PrioritaetMember()->GetAsInteger(), 1);
    EXPECT_TRUE(made->TerminMember()->IsNull());
    EXPECT_EQ(Objects(container->EintraegeMember()), std::vector<TKernObject*>{made});

    // The same user gets two containers over different lists: one by recorder, one by responsible
    // person. The new activity has a recorder only, which is why it appears in the first and not
    // in the second.
    auto* own = Container<TAktivitaetenContainer>(
        "AktivitaetenContainer", Role("Projektbearbeiter", "eigeneAktivitaeten", "erfasser", "AktivitaetenContainer"), user);
    auto* pending = Container<TAktivitaetenContainerOffen>(
        "AktivitaetenContainerOffen", Role("Projektbearbeiter", "pendAktivitaeten", "zustaendig", "AktivitaetenContainerOffen"),
        user);
    EXPECT_TRUE(own->showAllMember()->GetAsBoolean());
    EXPECT_FALSE(pending->showAllMember()->GetAsBoolean());
    // Seven days from Wednesday, 4 March, is 11 March.
    EXPECT_EQ(pending->bisTerminMember()->GetAsDateTime(), Wednesday() + 7);
    EXPECT_EQ(pending->WhereClauseMember()->GetAsString(),
              "((zustaendig <> -1) and (erledigt = 0)) AND (termin <= " + SqlHelper().QuotedDate(Wednesday() + 7) +
                  " or termin is null)");
    EXPECT_EQ(pending->OrderClauseMember()->GetAsString(), "termin");
    EXPECT_EQ(Objects(own->EintraegeMember()), std::vector<TKernObject*>{made});
    EXPECT_TRUE(Objects(pending->EintraegeMember()).empty());

    // Responsible and due within the look-ahead or without due date it is
    // pending; due later or done it is not.
    made->SetzustaendigObject(user);
    EXPECT_TRUE(made->pendentMember()->GetAsBoolean());
    EXPECT_EQ(made->CalcIconIndex(nullptr, 8), 89);
    TAktivitaet* later = NewActivity("spaeter");
    later->SetzustaendigObject(user);
    // One day past the limit of 11 March, so this one must stay out.
    later->TerminMember()->SetAsDateTime(Wednesday() + 8);
    TAktivitaet* soon = NewActivity("bald");
    soon->SetzustaendigObject(user);
    // Exactly on the limit, which still counts as within it.
    soon->TerminMember()->SetAsDateTime(Wednesday() + 7);
    EXPECT_EQ(Objects(pending->EintraegeMember()), (std::vector<TKernObject*>{made, soon}));  // no due date first
    // Marking it done must turn the pending flag and the icon as well as take it off the list.
    made->ErledigtMember()->SetAsBoolean(true);
    EXPECT_FALSE(made->pendentMember()->GetAsBoolean());
    EXPECT_EQ(made->CalcIconIndex(nullptr, 8), 90);
    pending->RefreshEintraege();
    EXPECT_EQ(Objects(pending->EintraegeMember()), std::vector<TKernObject*>{soon});
    // The filter in memory has to reach the same verdict as the SQL condition: done and due later
    // are refused, the one due on the limit passes.
    for (TAktivitaet* a : {made, later, soon}) EXPECT_EQ(pending->InMemoryFilter(a, nullptr, 8), a == soon);

    // New ones are left out where the container hides them, and a type
    // filter narrows the list.
    auto* notNew = Container<TAktivitaetenContainerOffenNichtNeu>(
        "AktivitaetenContainerOffenNichtNeu",
        Role("Projektbearbeiter", "pendAktivitaeten", "zustaendig", "AktivitaetenContainerOffenNichtNeu"), user);
    // The clock still stands where it stood when the activity was made, so "bald" counts as new
    // and is hidden in the list and in the memory filter.
    EXPECT_TRUE(Objects(notNew->EintraegeMember()).empty());
    EXPECT_FALSE(notNew->InMemoryFilter(soon, nullptr, 8));
    // One twenty-fourth of a day is an hour, so it is now 11:00 and the activity is no longer new.
    PinClock(Now() + 1.0 / 24);
    notNew->RefreshEintraege();
    EXPECT_EQ(Objects(notNew->EintraegeMember()), std::vector<TKernObject*>{soon});
    auto* call = space.New<TAktivitaetsTyp>("AktivitaetsTyp");
    call->BezeichnungMember()->SetAsString("Anruf");
    // No activity has a type yet, so filtering by one empties the list until "bald" is given that
    // type.
    pending->typFilterMember()->SetKernObject(call);
    EXPECT_TRUE(Objects(pending->EintraegeMember()).empty());
    soon->SettypObject(call);
    pending->RefreshEintraege();
    EXPECT_EQ(Objects(pending->EintraegeMember()), std::vector<TKernObject*>{soon});
    // The text is made of type, date and title, in this order.
    EXPECT_EQ(soon->GetStringRepresentation(1), "Anruf, 04.03.2026, bald");
}

// Checks members that change as a consequence of others: done date, project and phase, calendar
// start, and the places an added entry is put in.
TEST_F(Aktivitaeten, DoneDatesPhasesProjectsAndTheCalendarStartFollowTheirMembers) {
    TAktivitaet* a = NewActivity("Besprechung");
    // The clock moves on to Friday, 6 March, so that the done date can be told apart from the
    // activity's own date. The expected value is the bare day, without the 9:00.
    PinClock(Wednesday() + 2 + EncodeTime(9, 0, 0, 0));
    a->ErledigtMember()->SetAsBoolean(true);
    EXPECT_EQ(a->ErledigtDatumMember()->GetAsDateTime(), Wednesday() + 2);
    PinClock(Wednesday() + 3 + EncodeTime(9, 0, 0, 0));
    // Taking the flag back records the day of that change, 7 March, whereas a TPendenz empties its
    // date.
    a->ErledigtMember()->SetAsBoolean(false);
    EXPECT_EQ(a->ErledigtDatumMember()->GetAsDateTime(), Wednesday() + 3);

    TProjekt* other = NewProjekt("Q");
    TProjektPhase* phaseOfOther = NewPhase(other, NewPhase(other));
    a->SetprojektObject(projekt);
    // The phase belongs to the other project, and the activity follows its phase: the project just
    // set gives way.
    a->SetphaseObject(phaseOfOther);
    EXPECT_EQ(a->projektObject(), other);
    // The other way round, choosing a project the phase does not belong to drops the phase.
    a->SetprojektObject(projekt);
    EXPECT_EQ(a->phaseObject(), nullptr);

    // Giving only a duration produces a start: 8:00 on the activity's own date, 4 March, although
    // the clock already stands at 7 March.
    a->KalenderDauerMember()->SetAsInteger(60);
    EXPECT_EQ(a->KalenderVonMember()->GetAsDateTime(), Wednesday() + EncodeTime(8, 0, 0, 0));

    // Entries take the free places first, then go to the other entries.
    TAktivitaet* b = NewActivity("Brief");
    auto* firma = space.New<TFirma>("Firma");
    TProjektPhase* phase = NewPhase(projekt);
    // The order matters: the first project takes the project place, so the second finds it
    // occupied and ends up in the general list, while phase and company each find their place
    // free.
    for (TUserEintrag* e : std::vector<TUserEintrag*>{projekt, other, phase, firma}) b->AddEintrag(e);
    EXPECT_EQ(b->projektObject(), projekt);
    EXPECT_EQ(b->phaseObject(), phase);
    EXPECT_EQ(b->adresseintragObject(), firma);
    EXPECT_EQ(Objects(b->eintraegeMember()), std::vector<TKernObject*>{other});
}

// Runs paths inside and outside the document folder through SetPfad, then opens documents through
// a store replaced by lambdas, so no real file is touched.
TEST_F(Aktivitaeten, TheDocumentIsKeptInItsFolderAndOpensThroughTheDocumentStore) {
    projekt->xDokPfadMember()->SetAsString("c:\\akten\\P");
    TAktivitaet* a = NewActivity("Offerte");
    a->SetprojektObject(projekt);
    // The activity has no folder of its own here; it gets one once it belongs to a project with a
    // document path.
    const std::string folder = a->DokPfadMember()->GetAsString();
    ASSERT_FALSE(folder.empty());
    // A path inside the folder is stored without it, and the effective path puts the folder back
    // in front.
    a->SetPfad(folder + "\\offerte.doc");
    EXPECT_EQ(a->PfadMember()->GetAsString(), "offerte.doc");
    const std::string inFolder = IncludeTrailingBackslashText(folder);
    EXPECT_EQ(a->EffPfadMember()->GetAsString(), inFolder + "offerte.doc");
    // On another drive nothing can be shortened, so stored and effective path are the same, and
    // the effective folder is that of the file.
    a->SetPfad("d:\\anderswo\\brief.doc");
    EXPECT_EQ(a->PfadMember()->GetAsString(), "d:\\anderswo\\brief.doc");
    EXPECT_EQ(a->EffPfadMember()->GetAsString(), "d:\\anderswo\\brief.doc");
    EXPECT_EQ(a->GetEffDokPfad(nullptr), "d:\\anderswo\\");
    // With this setting the storage turns round: a bare file name is completed with the folder and
    // stored absolute.
    space.Setting<TBooleanProperty>("DocStoreAbsolutePath")->PropertyValueMember()->SetAsBoolean(true);
    a->SetPfad("offerte.doc");
    EXPECT_EQ(a->PfadMember()->GetAsString(), inFolder + "offerte.doc");

    std::vector<std::string> opened;
    DocStore::SetExtension({[](const std::string& path) { return path.find("offerte") != std::string::npos; },
                            [&](const std::string& path, bool) { opened.push_back(path); }, nullptr});
    a->Execute();
    EXPECT_EQ(opened, std::vector<std::string>{inFolder + "offerte.doc"});
    // Written to the member directly, past SetPfad. The message still names the full path, since
    // the effective path supplies the folder.
    a->PfadMember()->SetAsString("fehlt.doc");
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { a->Execute(); })),
              "Datei " + inFolder + "fehlt.doc nicht gefunden.");

    std::vector<std::string> commands;
    glbProjekt::ClientKind() = 3;
    a->GetCommandNames(commands, 0, nullptr, 8);
    // An assertion and not an expectation, because taking end() - 3 of a shorter vector would be
    // undefined.
    ASSERT_GE(commands.size(), 3u);
    // Only the last three are compared, so commands contributed ahead of them do not matter.
    EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
              (std::vector<std::string>{"CMDOPENFILEDOK", "CMDEDITFILEDOK", "CMDOPENDOKPFAD"}));
    // The client kind is global and would otherwise carry over into later tests.
    glbProjekt::ClientKind() = 0;
}

TEST_F(Aktivitaeten, TheRecorderAndTheResponsibleMayWriteAndOthersByProjectLeadership) {
    auto* recorder = space.New<TProjektbearbeiter>("Projektbearbeiter");
    auto* responsible = space.New<TProjektbearbeiter>("Projektbearbeiter");
    TAktivitaet* a = NewActivity("Termin");
    a->SeterfasserObject(recorder);
    a->SetzustaendigObject(responsible);
    a->SetprojektObject(projekt);
    // Asks as another login by switching it on the session, and puts the user back before
    // returning so that the next steps run as usual. The member name narrows the question to a
    // single member.
    auto mayWrite = [&](TProjektbearbeiter* login, const std::string& member = "") {
        space.Session()->SetLoginObject(login);
        bool isFinal = false, result = false;
        a->DoCheckRight(space.Session(), kRightWrite, member, nullptr, isFinal, result);
        space.Session()->SetLoginObject(user);
        return result;
    };
    // Withdraws all rights from the user, so that only the part played in the activity can decide.
    Grant({});
    EXPECT_TRUE(mayWrite(recorder));
    EXPECT_TRUE(mayWrite(responsible));
    EXPECT_FALSE(mayWrite(user));
    // The same login that may not write the activity as a whole may still change who is
    // responsible for it.
    EXPECT_TRUE(mayWrite(user, "zustaendig"));
    Grant({kRightSupervisor});
    EXPECT_TRUE(mayWrite(user));
}

// Checks the dates a calendar starts with, the names it gives its selection, and which activities
// of the project it lists.
TEST_F(Aktivitaeten, ACalendarContainerShowsTheWeeksAroundItsMonthAndActivitiesWithACalendarStart) {
    auto* calendar = space.New<TCalendarContainer>("CalendarContainer");
    // The selection starts as the week of the pinned Wednesday, Monday, 2 March, to Sunday, 8
    // March.
    EXPECT_EQ(calendar->KalenderSelVonMember()->GetAsDateTime(), EncodeDate(2026, 3, 2));
    EXPECT_EQ(calendar->KalenderSelBisMember()->GetAsDateTime(), EncodeDate(2026, 3, 8));
    // The visible range covers whole weeks: 1 March is a Sunday, so its week starts on 23
    // February, and the range ends on Sunday, 3 May, ten weeks in all.
    EXPECT_EQ(calendar->KalenderFirstDateMember()->GetAsDateTime(), EncodeDate(2026, 2, 23));
    EXPECT_EQ(calendar->KalenderLastDateMember()->GetAsDateTime(), EncodeDate(2026, 4, 27) + 6);
    TWrapperLinkRolle* role = Role("Projekt", "projektAktivitaeten", "projekt", "CalendarContainer");
    calendar->SetRolleObject(role);
    calendar->ParentEintragMember()->SetKernObject(projekt);
    calendar->FilteredMember()->SetAsBoolean(true);
    role->BezeichnungMember()->SetAsString("Kalender");
    EXPECT_EQ(calendar->GetStringRepresentation(1), "Kalender diese Woche");
    // Both ends on the pinned day turn "diese Woche" into "heute".
    calendar->KalenderSelBisMember()->SetAsDateTime(Wednesday());
    calendar->KalenderSelVonMember()->SetAsDateTime(Wednesday());
    EXPECT_EQ(calendar->GetStringRepresentation(1), "Kalender heute");
    // 3 to 4 March is neither the week nor the day, so the name falls back to the two dates.
    calendar->KalenderSelVonMember()->SetAsDateTime(Wednesday() - 1);
    EXPECT_EQ(calendar->GetStringRepresentation(1), "Kalender 03.03.2026-04.03.2026");

    TAktivitaet* planned = NewActivity("geplant");
    planned->SetprojektObject(projekt);
    planned->KalenderVonMember()->SetAsDateTime(Wednesday() + EncodeTime(14, 0, 0, 0));
    // Belongs to the project and is dated within the visible weeks, but has no calendar start,
    // which alone keeps it out.
    TAktivitaet* unplanned = NewActivity("ohne Termin");
    unplanned->SetprojektObject(projekt);
    TAktivitaet* far = NewActivity("weit");
    far->SetprojektObject(projekt);
    // The third one has a calendar start, but on 1 June, after the visible range ends on 3 May.
    far->DatumMember()->SetAsDateTime(EncodeDate(2026, 6, 1));
    far->KalenderVonMember()->SetAsDateTime(EncodeDate(2026, 6, 1));
    EXPECT_EQ(Objects(calendar->EintraegeMember()), std::vector<TKernObject*>{planned});
    glbProjekt::ClientKind() = 1;
    EXPECT_FALSE(TCalendarContainer::MayCreateContainer(projekt, nullptr, 8));
    glbProjekt::ClientKind() = 0;
    EXPECT_TRUE(TCalendarContainer::MayCreateContainer(projekt, nullptr, 8));
}

// ---------------------------------------------------------- pending tasks

class Pendenzen : public Aktivitaeten {
protected:
    // Makes a task of the fixture's project. A termin of 0 stands for no deadline, and setting the
    // done flag fills in the done date as well, through QorMemberChanged.
    TPendenz* NewTask(const std::string& titel, TDateTime termin, bool done = false) {
        auto* t = space.New<TPendenz>("Pendenz");
        t->TitelMember()->SetAsString(titel);
        t->SetProjektObject(projekt);
        if (termin != 0) t->TerminMember()->SetAsDateTime(termin);
        if (done) t->erledigtMember()->SetAsBoolean(true);
        return t;
    }
    // The cast is unchecked, so this may be used only on lists that hold nothing but tasks.
    static std::vector<std::string> Titles(TKernObjectList* list) {
        std::vector<std::string> titles;
        for (TKernObject* o : Objects(list)) titles.push_back(static_cast<TPendenz*>(o)->TitelMember()->GetAsString());
        return titles;
    }
};

// Walks one task through every change between flag and date, then strips it of user and project to
// reach the invalid state.
TEST_F(Pendenzen, TheDoneFlagAndItsDateFollowEachOtherAndATaskNeedsAUserOrAProject) {
    TPendenz* t = NewTask("Rapport", 0);
    EXPECT_EQ(t->BenutzerObject(), user);
    EXPECT_EQ(t->DatumMember()->GetAsDateTime(), Wednesday());
    t->erledigtMember()->SetAsBoolean(true);
    EXPECT_EQ(t->ErledigtDatumMember()->GetAsDateTime(), Wednesday());
    t->erledigtMember()->SetAsBoolean(false);
    EXPECT_TRUE(t->ErledigtDatumMember()->IsNull());
    // From the side of the date: entering one marks the task as done.
    t->ErledigtDatumMember()->SetAsDateTime(Wednesday() - 2);
    EXPECT_TRUE(t->erledigtMember()->GetAsBoolean());
    // Setting a flag that is already true must not replace the date of two days ago by today's.
    t->erledigtMember()->SetAsBoolean(true);
    EXPECT_EQ(t->ErledigtDatumMember()->GetAsDateTime(), Wednesday() - 2);
    EXPECT_EQ(t->GetStringRepresentation(1), "Rapport");

    std::vector<std::string> m;
    EXPECT_TRUE(t->CheckIsValid(m, nullptr, false));
    // The project alone still makes the task valid; it takes the loss of both links to fail.
    t->SetBenutzerObject(nullptr);
    EXPECT_TRUE(t->CheckIsValid(m, nullptr, false));
    t->SetProjektObject(nullptr);
    EXPECT_FALSE(t->CheckIsValid(m, nullptr, false));
    // All three checks share this vector, so the single message also shows that the two valid ones
    // added none.
    EXPECT_EQ(m, std::vector<std::string>{"Es muss ein Bearbeiter oder ein Projekt angegeben sein"});

    // Only its user and the leaders of its project may change it.
    auto* other = space.New<TProjektbearbeiter>("Projektbearbeiter");
    // Owned by someone else, the task leaves the login only the way through the project, which the
    // rights granted below open or close.
    t->SetBenutzerObject(other);
    t->SetProjektObject(projekt);
    auto mayWrite = [&] {
        bool isFinal = false, result = false;
        t->DoCheckRight(space.Session(), kRightWrite, "", nullptr, isFinal, result);
        return result;
    };
    Grant({});
    EXPECT_FALSE(mayWrite());
    Grant({kRightSupervisor});
    EXPECT_TRUE(mayWrite());
}

// Runs one set of tasks through the combinations of state and deadline, by SQL and by OCL, and
// expects the same titles wherever both are run.
TEST_F(Pendenzen, AContainerShowsTheOpenTasksDueWithinItsLookAheadBySqlAndByExpression) {
    space.Setting<TIntegerProperty>("PendenzenVorschauTage")->PropertyValueMember()->SetAsInteger(7);
    // Each task stands for one edge: on the limit, a day past it, without deadline, done, and,
    // further down, due but in another project.
    NewTask("bald", Wednesday() + 7);
    NewTask("spaeter", Wednesday() + 8);
    NewTask("offen", 0);
    NewTask("erledigt", Wednesday(), true);
    // The helper puts the task into the fixture's project first; moving it to "Q" makes it the one
    // that must never show up.
    NewTask("anderes Projekt", Wednesday())->SetProjektObject(NewProjekt("Q"));
    auto* typ = space.New<TWrapperLinkTyp>("WrapperLinkTyp");
    auto* role = static_cast<TWrapperLinkRolle*>(typ->RolleAObject());
    role->TargetClassNameMember()->SetAsString("Pendenz");
    typ->RolleBObject()->TargetClassNameMember()->SetAsString("Projekt");
    static_cast<TWrapperLinkRolle*>(typ->RolleBObject())->EintraegeExpMember()->SetAsString("Projekt");
    space.Save();
    auto* container = Container<TPendenzenContainer>("PendenzenContainer", role, projekt);
    EXPECT_TRUE(container->offenMember()->GetAsBoolean());
    EXPECT_FALSE(container->erledigtMember()->GetAsBoolean());
    EXPECT_EQ(container->bisTerminMember()->GetAsDateTime(), Wednesday() + 7);
    EXPECT_EQ(container->CalcIconIndex(nullptr, 8), 21);
    // One setting of the container with the titles it must then list.
    struct Case {
        bool offen, erledigt, deadline;
        std::vector<std::string> titles;  // sorted
    };
    // With neither state wanted the list stays empty with and without a deadline, which covers the
    // condition that never holds. Without a deadline "spaeter" joins the open ones.
    const std::vector<Case> cases = {
        {true, false, true, {"bald", "offen"}},
        {false, true, true, {"erledigt"}},
        {false, false, true, {}},
        {true, true, false, {"bald", "erledigt", "offen", "spaeter"}},
        {true, false, false, {"bald", "offen", "spaeter"}},
        {false, false, false, {}},
    };
    // The parent's multi link is read by SQL, an expression by OCL (whose
    // deadline needs the date operation of the expression language).
    for (const char* list : {"Pendenzen", "self.Pendenzen"}) {
        // Changing the expression on the role is enough to send the same container the other way.
        role->EintraegeExpMember()->SetAsString(list);
        for (const Case& c : cases) {
            // So the multi link runs all six cases and the expression the three without a
            // deadline.
            if (c.deadline && std::string(list) != "Pendenzen") continue;
            container->offenMember()->SetAsBoolean(c.offen);
            container->erledigtMember()->SetAsBoolean(c.erledigt);
            if (c.deadline) container->bisTerminMember()->SetAsDateTime(Wednesday() + 7);
            else container->bisTerminMember()->SetToNull();
            // Asks for the list anew, so that each case is read under its own settings and not
            // from the case before.
            container->RefreshEintraege();
            std::vector<std::string> titles = Titles(container->EintraegeMember());
            // Two tasks may share a place in the order, and the OCL way does not use the order
            // clause, so only membership is compared.
            std::sort(titles.begin(), titles.end());
            EXPECT_EQ(titles, c.titles) << list << " " << c.offen << c.erledigt << c.deadline;
        }
    }
    // The last case left both flags false and no deadline; the state a new container has is set
    // again before its clauses are compared.
    container->offenMember()->SetAsBoolean(true);
    container->erledigtMember()->SetAsBoolean(false);
    container->bisTerminMember()->SetAsDateTime(Wednesday() + 7);
    EXPECT_EQ(container->WhereClauseMember()->GetAsString(),
              "(erledigt=0) AND ((termin <= " + SqlHelper().QuotedDate(Wednesday() + 7) + ") OR (termin is null))");
    EXPECT_EQ(container->OrderClauseMember()->GetAsString(), "termin");
}

// Covers name, place in the folders and rights of a skill entry, each first without and then with
// the link that matters.
TEST_F(Pendenzen, ASkillEntryIsNamedByItsEmployeeAndFolderAndFoundThroughTheFolder) {
    auto* employee = space.New<TProjektbearbeiter>("Projektbearbeiter");
    employee->NameMember()->SetAsString("Muster");
    auto* skill = space.New<TSkillEintrag>("SkillEintrag");
    EXPECT_EQ(skill->jahrMember()->GetAsInteger(), 2026);
    skill->SetbearbeiterObject(employee);
    const std::string name = employee->GetStringRepresentation(1);
    // Still without a folder, so the name is that of the employee alone, with no comma.
    EXPECT_EQ(skill->GetStringRepresentation(1), name);
    auto* top = space.New<TOrdner>("Ordner");
    top->BezeichnungMember()->SetAsString("Sprachen");
    auto* folder = space.New<TOrdner>("Ordner");
    folder->BezeichnungMember()->SetAsString("Englisch");
    folder->SetParentordnerObject(top);
    // Filed in the lower folder only. The name shows that folder and not the one above it, while
    // the search from the top has to descend to find the entry.
    folder->Add(skill);
    EXPECT_EQ(skill->GetStringRepresentation(1), name + ", Englisch");
    // The typed list belongs to the caller, hence the unique_ptr.
    std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(space.System(), TUserEintrag::StaticClass()));
    top->GetEintraegeRekursiv(TSkillEintrag::StaticClass(), found.get());
    EXPECT_EQ(Objects(found.get()), std::vector<TKernObject*>{skill});

    auto answer = [&](int right) {
        bool isFinal = false, result = false;
        skill->DoCheckRight(space.Session(), right, "", nullptr, isFinal, result);
        return result;
    };
    // With no rights left, another employee's entry is closed to the login; it opens once the
    // login is the employee, or holds the supervisor right.
    Grant({});
    EXPECT_FALSE(answer(kRightWrite));
    skill->SetbearbeiterObject(user);
    EXPECT_TRUE(answer(kRightWrite));
    skill->SetbearbeiterObject(employee);
    Grant({kRightSupervisor});
    EXPECT_TRUE(answer(kRightWrite));
}

}  // namespace
}  // namespace kalmor::test
