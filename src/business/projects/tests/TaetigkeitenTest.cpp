// Entry types and activities on an embedded database: creation, codes,
// validity, the rights defaults, the article number, the kinds of project
// types an activity is allowed on; activities on phases and their link type.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/tests/HeldRightsSpace.h"
#include "kern/KernSystem.h"

namespace kalmor::test {
namespace {

// The helpers create their objects in the fixture's space and hand back plain pointers; the tests
// use these without deleting them. Whatever a test expects of codes, project types or rights
// depends on the links, settings and held kinds it has set up by then.
class Taetigkeiten : public HeldRightsSpace {
protected:
    // The code goes through the member's setter, so the CodeUpperCase setting in force at this
    // moment decides whether "ber" stays as it is.
    TTaetigkeit* NewTaetigkeit(const std::string& code) {
        auto* activity = space->New<TTaetigkeit>("Taetigkeit");
        activity->CodeMember()->SetAsString(code);
        return activity;
    }
    // With a null type the link has its activity but no project type; such a link leaves the
    // activity as unrestricted as one without links.
    TProjekttypTaetigkeitLink* Allow(TTaetigkeit* activity, TProjektTyp* type) {
        auto* link = space->New<TProjekttypTaetigkeitLink>("ProjekttypTaetigkeitLink");
        link->SettaetigkeitObject(activity);
        if (type) link->SetprojekttypObject(type);
        return link;
    }
};

TEST_F(Taetigkeiten, ANewActivityIsActiveAndBillableWithoutPieceValue) {
    auto* activity = NewTaetigkeit("BER");
    EXPECT_TRUE(activity->aktivMember()->GetAsBoolean());
    EXPECT_TRUE(activity->VerrechenbarMember()->GetAsBoolean());
    EXPECT_TRUE(activity->StueckwertMember()->IsNull());
    EXPECT_EQ(activity->GetStringRepresentation(1), "BER");
    EXPECT_EQ(TTaetigkeit::GetClassIconIndex(), 12);
    std::vector<std::string> messages;
    EXPECT_TRUE(activity->CheckIsValid(messages, nullptr, false));
    // A code of two blanks must fail like a missing one. The message vector is the one from the
    // passing check, so the exact comparison below also shows that no message is left in it from
    // there.
    activity->CodeMember()->SetAsString("  ");
    EXPECT_FALSE(activity->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, std::vector<std::string>{"Code ist leer"});
}

TEST_F(Taetigkeiten, CodesAreUpperCasedOnlyWhenTheSettingSaysSo) {
    auto* activity = NewTaetigkeit("ber");
    EXPECT_EQ(activity->CodeMember()->GetAsString(), "ber");  // no setting
    auto* setting = space->Setting<TBooleanProperty>("CodeUpperCase");
    setting->PropertyValueMember()->SetAsBoolean(true);
    // The conversion happens when the code is written, under the setting of that moment. The
    // umlauts show that it reaches beyond the ASCII letters.
    activity->CodeMember()->SetAsString("bürö");
    EXPECT_EQ(activity->CodeMember()->GetAsString(), "BÜRÖ");
    setting->PropertyValueMember()->SetAsBoolean(false);
    activity->CodeMember()->SetAsString("reise");
    EXPECT_EQ(activity->CodeMember()->GetAsString(), "reise");
}

// The member answers with a comma-separated list of kinds, ascending and without duplicates,
// worked out from the links as they stand when it is read. Without a link that names a type, all
// three kinds are listed. A type made with false counts as 1, one made with true as 0, and one
// whose EintragID is ProjekttypProdukt as 2.
TEST_F(Taetigkeiten, ProjekttypenNamesTheKindsOfTheLinkedTypes) {
    auto* activity = NewTaetigkeit("BER");
    EXPECT_EQ(activity->ProjekttypenMember()->GetAsString(), "0,1,2");
    Allow(activity, nullptr);  // a link without a type counts for nothing
    EXPECT_EQ(activity->ProjekttypenMember()->GetAsString(), "0,1,2");
    TProjektTyp* intern = NewProjektTyp(false);
    Allow(activity, intern);
    EXPECT_EQ(activity->ProjekttypenMember()->GetAsString(), "1");
    // Two types of the same kind add a single 0, so the list grows from "1" to "0,1" and not to
    // "0,0,1".
    Allow(activity, NewProjektTyp(true));
    Allow(activity, NewProjektTyp(true));
    EXPECT_EQ(activity->ProjekttypenMember()->GetAsString(), "0,1");
    // The EintragID outranks the flag the type was made with: the same linked type moves from kind
    // 1 to kind 2, and "0,1" becomes "0,2" without any change to the links.
    intern->EintragIDMember()->SetAsString("ProjekttypProdukt");
    EXPECT_EQ(activity->ProjekttypenMember()->GetAsString(), "0,2");
    // A second activity sees only its own link; the kinds gathered for the first one do not show
    // up here.
    auto* other = NewTaetigkeit("REI");
    Allow(other, NewProjektTyp(false, "ProjekttypProdukt"));
    EXPECT_EQ(other->ProjekttypenMember()->GetAsString(), "2");
}

TEST_F(Taetigkeiten, TheArticleNumberIsTheActivitysOwnElseTheSetting) {
    auto* activity = NewTaetigkeit("BER");
    EXPECT_EQ(activity->ArtikelNrMember()->GetAsString(), "");
    // The activity existed before this setting was filled, yet it answers with "A-100": the
    // fallback is looked up on reading and not copied at creation. A number in xArtikelNr then
    // takes precedence over it.
    space->Setting<TStringProperty>("DefaultArtikelNrLeistung")->PropertyValueMember()->SetAsString("A-100");
    EXPECT_EQ(activity->ArtikelNrMember()->GetAsString(), "A-100");
    activity->xArtikelNrMember()->SetAsString("A-7");
    EXPECT_EQ(activity->ArtikelNrMember()->GetAsString(), "A-7");
}

TEST_F(Taetigkeiten, TheRightsDefaultsOpenThePhaseLinksAndFollowTheNamedRights) {
    // One row of the table: the kinds held, the right and member asked for, and the expected
    // answer. PHASENLINKS is granted for rights 2 and 4 with nothing held; kind 7 grants 2 and 4;
    // kinds 8 and 9 grant 1 but not 2 or 4; and with nothing held, right 1 on CODE is refused.
    struct Case {
        std::set<int> kinds;
        int right;
        const char* member;
        bool granted;
    };
    const Case cases[] = {
        {{}, 2, "PHASENLINKS", true},  {{}, 4, "PHASENLINKS", true}, {{7}, 2, "CODE", true}, {{7}, 4, "", true},
        {{8}, 1, "CODE", true},        {{9}, 1, "", true},           {{8}, 2, "CODE", false}, {{9}, 4, "", false},
        {{}, 1, "CODE", false},
    };
    auto* activity = NewTaetigkeit("BER");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " right " + std::to_string(c.right));
        // Each call must replace the kinds held before. If they added up, the 7 from the earlier
        // rows would grant right 2 on CODE in the row that holds only 8 and expects a refusal.
        Hold(c.kinds);
        bool isFinal = false;
        // The result starts as the opposite of the expected answer, so a check that leaves it
        // untouched fails in every row, for grants and refusals alike.
        bool result = !c.granted;
        activity->DoCheckRight(space->Session(), c.right, c.member, nullptr, isFinal, result);
        EXPECT_EQ(result, c.granted);
        EXPECT_FALSE(isFinal);
    }
    bool isFinal = false;
    // Creation is asked of the class, as there is no object yet to ask. Kind 7 may create; kind 8,
    // which was enough for right 1, may not. Both calls share the flag, so the one check at the
    // end covers them both.
    Hold({7});
    EXPECT_TRUE(TTaetigkeit::DoCheckCreateOf(TTaetigkeit::StaticClass(), space->Session(), nullptr, isFinal));
    Hold({8});
    EXPECT_FALSE(TTaetigkeit::DoCheckCreateOf(TTaetigkeit::StaticClass(), space->Session(), nullptr, isFinal));
    EXPECT_FALSE(isFinal);
}

TEST_F(Taetigkeiten, AnActivityOnAPhaseStartsActiveWithoutRatesAndIsNamedAfterTheActivity) {
    auto* link = space->New<TTaetigkeitPhaseLink>("TaetigkeitPhaseLink");
    EXPECT_TRUE(link->AktivMember()->GetAsBoolean());
    // A range-for over a braced list needs a single element type, hence the cast of each member to
    // the common base. The expression name printed on failure tells which member was not null.
    for (TKernAttribute* m : {static_cast<TKernAttribute*>(link->StueckwertMember()),
                              static_cast<TKernAttribute*>(link->AnsatzExtMember()),
                              static_cast<TKernAttribute*>(link->TagesPauschaleExtMember()),
                              static_cast<TKernAttribute*>(link->AnsatzBearbeiterMember()),
                              static_cast<TKernAttribute*>(link->AnsatzKostenMember()),
                              static_cast<TKernAttribute*>(link->minPlanWertLeistMember()),
                              static_cast<TKernAttribute*>(link->maxPlanWertLeistMember()),
                              static_cast<TKernAttribute*>(link->StartDatumMember()),
                              static_cast<TKernAttribute*>(link->EndDatumMember())})
        EXPECT_TRUE(m->IsNull()) << m->GetKernMemberRTInfo()->GetExpressionName();
    EXPECT_EQ(link->NameMember()->GetAsString(), "");
    std::vector<std::string> messages;
    EXPECT_FALSE(link->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, std::vector<std::string>{"Tätigkeitszuordnung ohne Tätigkeit"});

    auto* activity = NewTaetigkeit("BER");
    link->SetTaetigkeitenObject(activity);
    EXPECT_EQ(link->NameMember()->GetAsString(), "BER");
    // The link's name follows a later change of the activity's code without being linked again, so
    // it is derived and not a copy taken when the activity was set.
    activity->CodeMember()->SetAsString("KON");
    EXPECT_EQ(link->NameMember()->GetAsString(), "KON");
    EXPECT_EQ(link->LinkEnd(), link->TaetigkeitenMember());
    auto* phase = space->New<TProjektPhase>("ProjektPhase");
    link->SetPhasenObject(phase);
    EXPECT_EQ(link->ModifOwner(), phase);
    // No services on the phase yet; the internal value is never computed.
    EXPECT_EQ(link->SumMinutenIntMember()->GetAsInteger(), 0);
    EXPECT_EQ(link->SumWertExtMember()->GetAsCurrency(), Currency());
    EXPECT_EQ(link->SumKostenMember()->GetAsCurrency(), Currency());
    EXPECT_TRUE(link->SumWertIntMember()->IsNull());
    EXPECT_EQ(TTaetigkeitPhaseLink::GetClassIconIndex(), 12);
}

TEST_F(Taetigkeiten, OnATopLevelPhaseTheProjectLeaderWritesTheLinkAndOnABilledOneNobodyDeletesIt) {
    auto* projekt = space->New<TProjekt>("Projekt");
    auto* phase = space->New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(projekt);
    auto* link = space->New<TTaetigkeitPhaseLink>("TaetigkeitPhaseLink");
    link->SetTaetigkeitenObject(NewTaetigkeit("BER"));
    link->SetPhasenObject(phase);
    // Pairs the answer with its final flag, so that one comparison checks both; a refusal that is
    // final differs from one that is not.
    struct Answer {
        bool result;
        bool isFinal;
        bool operator==(const Answer&) const = default;
    };
    // Both fields start as false, so a true in either of them can only come from DoCheckRight.
    auto check = [&](int right, const char* member) {
        Answer a{false, false};
        link->DoCheckRight(space->Session(), right, member, nullptr, a.isFinal, a.result);
        return a;
    };
    // The parentheses around Answer are needed: the preprocessor would otherwise take the comma
    // inside the braces as a separator of macro arguments.
    EXPECT_EQ(check(1, "BEZEICHNUNG"), (Answer{true, false}));
    EXPECT_EQ(check(2, "BEZEICHNUNG"), (Answer{false, false}));  // not the project leader
    EXPECT_EQ(check(4, ""), (Answer{false, false}));
    Hold({7});  // supervisors hold the project leader's right
    EXPECT_EQ(check(2, "BEZEICHNUNG"), (Answer{true, false}));
    EXPECT_EQ(check(4, ""), (Answer{true, false}));

    phase->PauschalMember()->SetAsBoolean(true);
    auto* rechnung = space->New<TRechnung>("Rechnung");
    rechnung->VerrechnetMember()->SetAsBoolean(true);
    phase->SetRechnungObject(rechnung);
    // The expectations below rest on the phase counting as billed, which the lump-sum flag
    // together with the billed invoice brings about. ASSERT ends the test here if that fails, so
    // they don't report misleading failures.
    ASSERT_TRUE(phase->verrechnetMember()->GetAsBoolean());
    // Kind 7 is still held, and the same question was granted before the invoice. Billing turns it
    // into a final refusal, also for writing PLANWERTLEIST, while BEZEICHNUNG stays writable.
    EXPECT_EQ(check(4, ""), (Answer{false, true}));
    EXPECT_EQ(check(2, "PLANWERTLEIST"), (Answer{false, true}));
    EXPECT_EQ(check(2, "BEZEICHNUNG"), (Answer{true, false}));
}

TEST_F(Taetigkeiten, TheActivityPhaseLinkTypeShowsTheActivitiesOfAPhase) {
    auto* linkTyp = space->New<TTaetigkeitPhaseLinkTyp>("TaetigkeitPhaseLinkTyp");
    // Both roles must really be TWrapperLinkRolle objects, because static_cast does not check it.
    auto* a = static_cast<TWrapperLinkRolle*>(linkTyp->RolleAObject());
    auto* b = static_cast<TWrapperLinkRolle*>(linkTyp->RolleBObject());
    EXPECT_EQ(a->BezeichnungMember()->GetAsString(), "Tätigkeiten");
    EXPECT_EQ(a->EintraegeExpMember()->GetAsString(), "taetigkeitphaselink");
    EXPECT_EQ(a->TargetClassNameMember()->GetAsString(), "TaetigkeitPhaseLink");
    EXPECT_TRUE(a->CanCreateTargetMember()->GetAsBoolean());
    EXPECT_TRUE(a->showContainerMember()->GetAsBoolean());
    EXPECT_TRUE(a->AlwaysCreateContainerMember()->GetAsBoolean());
    // The same index that GetClassIconIndex returns for the activity and for its phase link in the
    // tests above.
    EXPECT_EQ(a->PersistentIconMember()->GetAsInteger(), 12);
    EXPECT_EQ(a->orderIdxMember()->GetAsInteger(), 100);
    EXPECT_EQ(b->BezeichnungMember()->GetAsString(), "Phase");
    EXPECT_EQ(b->EintraegeExpMember()->GetAsString(), "phasen");
    EXPECT_TRUE(text::SameText(b->TargetClassNameMember()->GetAsString(), "Projektphase"));
    EXPECT_EQ(b->LinkPartnerExpMember()->GetAsString(), "");
    EXPECT_FALSE(b->showContainerMember()->GetAsBoolean());
}

// The activities offered on a project, saved first: the types that no
// project type links are read from the database.
class EntryTypeLookup : public Taetigkeiten {
protected:
    // The four activities cover the cases of the lookup: unlinked, linked to either type, and
    // unlinked but inactive. The project starts with the internal type, so offen and verwaltung
    // are the ones offered at first. Nothing is saved here; Offered does that.
    EntryTypeLookup() {
        produktiv = NewProjektTyp(true);
        intern = NewProjektTyp(false);
        offen = NewTaetigkeit("OFFEN");            // no project type links it
        beratung = NewTaetigkeit("BERATUNG");      // productive types only
        inaktiv = NewTaetigkeit("INAKTIV");        // no links, but inactive
        verwaltung = NewTaetigkeit("VERWALTUNG");  // internal types only
        inaktiv->aktivMember()->SetAsBoolean(false);
        Allow(beratung, produktiv);
        Allow(verwaltung, intern);
        projekt = space->New<TProjekt>("Projekt");
        projekt->SettypObject(intern);
    }
    // Saves first, so the lookup sees every link and activity the test has changed up to this
    // call. Tests about unsaved objects must call OfferedUnsaved instead, since this call would
    // store them.
    std::vector<TKernObject*> Offered(TProjektPhase* phase = nullptr, TProjektbearbeiter* bearbeiter = nullptr) {
        space->Save();
        return OfferedUnsaved(phase, bearbeiter);
    }
    std::vector<TKernObject*> OfferedUnsaved(TProjektPhase* phase = nullptr, TProjektbearbeiter* bearbeiter = nullptr) {
        TKernObjectList list(space->System());
        // Kind 0 asks for the activities. The pointers are then copied out in list order, because
        // the list itself ends with this method.
        projekt->GetEntryTypeLookup(0, phase, bearbeiter, &list, nullptr);
        std::vector<TKernObject*> offered;
        for (int i = 0; i < list.Count(); ++i) offered.push_back(list.GetKernObject(i));
        return offered;
    }
    TProjektPhase* NewPhase() {
        auto* phase = space->New<TProjektPhase>("ProjektPhase");
        // The counter gives each phase of a test its own code: P1, P2 and so on. It starts anew
        // with every test, as GoogleTest builds a fresh fixture for each.
        phase->CodeMember()->SetAsString("P" + std::to_string(++phases));
        phase->SetProjektObject(projekt);
        return phase;
    }
    // Without a bearbeiter the link is a general one that applies to everybody; with one it is
    // that person's own and takes precedence for them.
    TTaetigkeitPhaseLink* Link(TTaetigkeit* activity, TProjektPhase* phase, bool aktiv,
                               TProjektbearbeiter* bearbeiter = nullptr) {
        auto* link = space->New<TTaetigkeitPhaseLink>("TaetigkeitPhaseLink");
        link->SetTaetigkeitenObject(activity);
        link->SetPhasenObject(phase);
        link->AktivMember()->SetAsBoolean(aktiv);
        if (bearbeiter) link->SetBearbeiterObject(bearbeiter);
        return link;
    }
    // The expected types in the order of the class's object list.
    std::vector<TKernObject*> Types(std::set<TKernObject*> expected) {
        // The tests compare vectors, so order matters and an activity offered twice fails. Walking
        // the class's objects lets a test name its expected types in any order.
        std::vector<TKernObject*> ordered;
        TKernClass* extent = space->System()->GetClassByExpressionName("Taetigkeit");
        for (int i = 0; i < extent->Count(); ++i)
            if (expected.count(extent->GetKernObject(i))) ordered.push_back(extent->GetKernObject(i));
        return ordered;
    }

    TProjektTyp* produktiv = nullptr;
    TProjektTyp* intern = nullptr;
    TTaetigkeit* offen = nullptr;
    TTaetigkeit* beratung = nullptr;
    TTaetigkeit* inaktiv = nullptr;
    TTaetigkeit* verwaltung = nullptr;
    TProjekt* projekt = nullptr;
    int phases = 0;
};

TEST_F(EntryTypeLookup, WithoutPhasesTheActiveTypesTheProjectTypeAllowsAreOffered) {
    EXPECT_EQ(Offered(), Types({offen, verwaltung}));
    projekt->SettypObject(produktiv);
    EXPECT_EQ(Offered(), Types({offen, beratung}));
    // Without a project type only the unlinked active type remains, since there is no type that a
    // link could match.
    projekt->SettypObject(nullptr);
    EXPECT_EQ(Offered(), Types({offen}));
    TKernObjectList list(space->System());
    // The list is filled beforehand, so that a count of 0 proves the lookup emptied it and did not
    // merely add nothing.
    list.AddKernObject(offen);
    projekt->GetEntryTypeLookup(3, nullptr, nullptr, &list, nullptr);
    EXPECT_EQ(list.Count(), 0);  // no such kind: cleared
}

// What the database holds of the links changes with each save, and so does
// the lookup.
TEST_F(EntryTypeLookup, TheTypesNoProjectTypeLinksFollowEachSave) {
    EXPECT_EQ(Offered(), Types({offen, verwaltung}));
    // The project is internal, so a first link to the productive type takes offen out of the
    // offer: it no longer counts as unlinked.
    TProjekttypTaetigkeitLink* link = Allow(offen, produktiv);
    EXPECT_EQ(Offered(), Types({verwaltung}));
    TTaetigkeit* neu = NewTaetigkeit("NEU");
    EXPECT_EQ(Offered(), Types({neu, verwaltung}));
    // Moving the one link changes two answers with a single save: offen is free of links again and
    // returns, while neu is now bound to the productive type and drops out.
    link->SettaetigkeitObject(neu);
    EXPECT_EQ(Offered(), Types({offen, verwaltung}));
}

// A type the database does not hold yet answers by its own links, and the
// lists that show the lookup follow them.
TEST_F(EntryTypeLookup, ANewTypeIsOfferedByItsOwnLinksBeforeTheSave) {
    // Called only for its save: the activities of the fixture are in the database afterwards, and
    // those made below are the only new ones.
    Offered();
    TTaetigkeit* neu = NewTaetigkeit("NEU");
    // New and bound to the productive type alone, so it must not appear for the internal project,
    // although its link is not saved either.
    Allow(NewTaetigkeit("GEBUNDEN"), produktiv);
    EXPECT_EQ(OfferedUnsaved(), Types({offen, neu, verwaltung}));
    EXPECT_TRUE(projekt->TaetigkeitenMember()->Includes(neu));
    Allow(neu, produktiv);
    // No save lies between the two Includes checks, so the project's list has to notice the new
    // link by itself.
    EXPECT_FALSE(projekt->TaetigkeitenMember()->Includes(neu));
    EXPECT_EQ(OfferedUnsaved(), Types({offen, verwaltung}));
    // Saving must not change the answer: the link read from the database gives the same result as
    // the unsaved one did.
    EXPECT_EQ(Offered(), Types({offen, verwaltung}));
}

TEST_F(EntryTypeLookup, AnActiveLinkOfAPhaseOffersATypeTheProjectTypeDoesNotAllow) {
    TProjektPhase* phase = NewPhase();
    EXPECT_EQ(Offered(), Types({offen, verwaltung}));
    EXPECT_EQ(Offered(phase), Types({offen, verwaltung}));
    // The internal project type does not allow beratung; the active link alone brings it in, both
    // for this phase and for the project asked without a phase.
    TTaetigkeitPhaseLink* link = Link(beratung, phase, true);
    EXPECT_EQ(Offered(), Types({offen, beratung, verwaltung}));
    EXPECT_EQ(Offered(phase), Types({offen, beratung, verwaltung}));
    link->AktivMember()->SetAsBoolean(false);
    EXPECT_EQ(Offered(phase), Types({offen, verwaltung}));
    // An inactive type is never offered.
    Link(inaktiv, phase, true);
    EXPECT_EQ(Offered(phase), Types({offen, verwaltung}));
}

TEST_F(EntryTypeLookup, APhaseThatAssignsItsActivitiesOffersOnlyThoseOfItsApplicableLinks) {
    TProjektPhase* phase = NewPhase();
    // From here on the phase offers nothing by project type: without links the offer is empty, and
    // even the unlinked offen is missing.
    phase->TaetigkeitenZuordnungMember()->SetAsBoolean(true);
    EXPECT_EQ(Offered(phase), Types({}));
    Link(beratung, phase, true);
    Link(verwaltung, phase, true);
    EXPECT_EQ(Offered(phase), Types({beratung, verwaltung}));
    // The user's own link decides, even when inactive beside an active
    // general one.
    Link(beratung, phase, false, user);
    // No bearbeiter is passed, yet the inactive link of user decides, so the lookup then answers
    // for that user.
    EXPECT_EQ(Offered(phase), Types({verwaltung}));
    // This person has no link of their own, so the active general link applies and beratung is
    // offered again.
    auto* other = space->New<TProjektbearbeiter>("Projektbearbeiter");
    EXPECT_EQ(Offered(phase, other), Types({beratung, verwaltung}));
    // Without a phase, another phase that is open for activities offers what
    // the project type allows.
    NewPhase();
    // The new phase does not assign its activities and so lets in offen and verwaltung. Beratung
    // stays out: the project type does not allow it, and the user's own inactive link overrides
    // the general one on the first phase.
    EXPECT_EQ(Offered(), Types({offen, verwaltung}));
}

}  // namespace
}  // namespace kalmor::test
