// Projects, their phase trees and the employees' project assignments on an
// embedded database.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/projects/BProjektTypen.h"
#include "business/projects/tests/ProjectsFixture.h"
#include "business/tests/FailingSave.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernClassFactory.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"
#include "testing/persistence/engines/EngineTestSupport.h"

namespace kalmor::test {
namespace {

// What the entries of the test did: the number of dirty objects of the space
// at each internal billing, the services re-rated.
struct TEntryLog {
    // A zero marks the first entry billed after a save, which is how the batch test finds where
    // batches begin.
    std::vector<size_t> DirtyAtBilling;
    // Kept as ids so that they can be compared with ids collected before the billing.
    std::vector<int32_t> Billed;  // database ids
    // One service can appear several times, once for each call of UpdateSatz.
    std::vector<TKernObject*> Rerated;
};
// Shared by the tests of this process, so a test clears the lists it examines right before the
// step it watches.
constinit ProcessValue<TEntryLog> entryLog{"test.ProjekteEntryLog"};

// Open services whose billing and re-rating the test watches: billing marks
// the entry changed (the real conversion replaces it) and answers no
// counterpart.
class TWatchedLeistung : public TOffeneLeistung {
    KERN_CLASS(TWatchedLeistung, TOffeneLeistung)
public:
    using TOffeneLeistung::TOffeneLeistung;
    // The dirty count is taken before the text changes. In the other order the entry would count
    // itself and no batch could start at zero.
    TProjektEintrag* MakeVerrechnet() override {
        entryLog->DirtyAtBilling.push_back(GetKernSystem()->GetDirtyObjects().size());
        entryLog->Billed.push_back(SystemSpace::IdOf(this));
        // Makes the entry dirty, so the next one in the same batch sees a count above zero. Once
        // saved, the text also shows in the database which entries were billed.
        TextMember()->SetAsString("verrechnet");
        return nullptr;
    }
    // Records the call in place of the inherited re-rating, so the rate of a watched service is
    // not recalculated here.
    void UpdateSatz() override { entryLog->Rerated.push_back(this); }
};

// Builds an installer that first runs the generated one and then swaps the class behind
// OffeneLeistung. Objects created under that model name are then watched ones, while billed
// services keep their generated class.
TKernGeneratedClassInstaller WatchedEntries() {
    RegisterKernClassFactory(KernObjectClassFactory<TWatchedLeistung>());
    return [](TKernGeneratedClassList& classes) {
        // Has to run before the loop, which can only replace descriptors that are already in the
        // list.
        GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes);
        for (int i = 0; i < classes.Count(); ++i) {
            auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
            if (d->ModelClassName == "OffeneLeistung") d->Class = TWatchedLeistung::StaticClass();
        }
    };
}

// Runs the shared projects fixture with the watched service class installed.
class Projekte : public ProjectsFixture {
protected:
    Projekte() : ProjectsFixture(WatchedEntries()) {}
    // Collects the validation messages of an entry. The return value of CheckIsValid is ignored
    // because the tests look for particular texts.
    static std::vector<std::string> Messages(TUserEintrag* e) {
        std::vector<std::string> m;
        e->CheckIsValid(m, nullptr, false);
        return m;
    }
};

// Matches a whole message, not a part of it.
bool Has(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

TEST_F(Projekte, ANewProjectTakesItsDefaultsAndNamesWhatIsMissing) {
    auto* leit = space.New<TWaehrung>("Waehrung");
    // The currency names itself as its leading currency, and the new project is expected to take
    // it as its default.
    leit->SetLeitwaehrungObject(leit);
    auto step = [&](int idx, bool aktiv) {
        auto* s = space.New<TTarifstufe>("Tarifstufe");
        s->IdxMember()->SetAsInteger(idx);
        s->AktivMember()->SetAsBoolean(aktiv);
        return s;
    };
    // Step 1 has the lowest index but is inactive, so the default must pass over it and take step
    // 2 rather than step 3.
    step(1, false);
    TTarifstufe* second = step(2, true);
    step(3, true);
    auto type = [&](int idx) {
        auto* t = space.New<TProjektTyp>("Projekttyp");
        t->IdxMember()->SetAsInteger(idx);
        return t;
    };
    // Created first but with the highest index, so creation order alone would pick the wrong type.
    type(3);
    TProjektTyp* first = type(1);
    // Shares index 1 with the type before it. The tie must go to the one created earlier.
    type(1);

    auto* p = space.New<TProjekt>("Projekt");
    EXPECT_TRUE(p->AktivMember()->GetAsBoolean());
    EXPECT_EQ(p->TarifstufeObject(), second);
    EXPECT_EQ(p->WaehrungObject(), leit);
    EXPECT_EQ(p->typObject(), first);
    EXPECT_TRUE(p->RechUseSpesenMember()->GetAsBoolean());
    EXPECT_EQ(p->projektleiterObject(), user);
    // The external rate is not filled in as a default; it stays null.
    EXPECT_TRUE(p->xAnsatzExtMember()->IsNull());
    EXPECT_TRUE(Has(Messages(p), "Projekt-Code ist leer"));
    EXPECT_FALSE(Has(Messages(p), "Tarifstufe ist nicht zugeordnet"));

    // Without an active rate step the project names it.
    for (int i = 0; i < space.System()->GetClassByExpressionName("Tarifstufe")->Count(); ++i)
        static_cast<TTarifstufe*>(space.System()->GetClassByExpressionName("Tarifstufe")->GetKernObject(i))
            ->AktivMember()
            ->SetAsBoolean(false);
    // Created after the steps were switched off, since the default is taken when a project is
    // created. The first project already has its step.
    auto* q = NewProjekt("B");
    EXPECT_EQ(q->TarifstufeObject(), nullptr);
    EXPECT_TRUE(Has(Messages(q), "Tarifstufe ist nicht zugeordnet"));
    EXPECT_FALSE(Has(Messages(q), "Projekt-Code ist leer"));
}

// Covers the discount as amount or percentage, the flat-rate amount and the upper-casing of codes.
// The flags follow the values, and clearing a flag clears the values under it.
TEST_F(Projekte, InvoiceOptionsExcludeEachOtherAndCodesAreUpperCased) {
    auto* p = NewProjekt("a");
    EXPECT_EQ(p->CodeMember()->GetAsString(), "a");  // without the setting as entered
    Setting<TBooleanProperty>("BooleanProperty", "CodeUpperCase")->PropertyValueMember()->SetAsBoolean(true);
    // The setting takes effect when a code is assigned. The umlaut must be raised as well, which a
    // conversion of ASCII letters alone would miss.
    p->CodeMember()->SetAsString("mandat-ä1");
    EXPECT_EQ(p->CodeMember()->GetAsString(), "MANDAT-Ä1");

    p->RechRabattBetragMember()->SetAsCurrency(Currency::FromScaled(500000));
    EXPECT_TRUE(p->RechRabattMember()->GetAsBoolean());
    // Entering a percentage drops the amount entered before, but the discount flag stays set
    // because there is still a discount.
    p->RechRabattProzentMember()->SetAsCurrency(Currency::FromScaled(50000));
    EXPECT_TRUE(p->RechRabattBetragMember()->IsNull());
    EXPECT_TRUE(p->RechRabattMember()->GetAsBoolean());
    // With the amount already gone, removing the percentage leaves no discount, so the flag falls.
    p->RechRabattProzentMember()->SetToNull();
    EXPECT_FALSE(p->RechRabattMember()->GetAsBoolean());
    p->RechRabattBetragMember()->SetAsCurrency(Currency::FromScaled(10000));
    // The opposite direction: switching the flag off empties the amount entered just before.
    p->RechRabattMember()->SetAsBoolean(false);
    EXPECT_TRUE(p->RechRabattBetragMember()->IsNull());
    EXPECT_TRUE(p->RechRabattProzentMember()->IsNull());

    p->RechPauschalBetragMember()->SetAsCurrency(Currency::FromScaled(10000));
    EXPECT_TRUE(p->RechPauschalMember()->GetAsBoolean());
    // The flat-rate flag works the same way: an amount raises it, and lowering it removes the
    // amount.
    p->RechPauschalMember()->SetAsBoolean(false);
    EXPECT_TRUE(p->RechPauschalBetragMember()->IsNull());
}

TEST_F(Projekte, DeletingNeedsAnInactiveOrNewProjectWithoutEntries) {
    auto* p = NewProjekt("A");
    auto* invoice = space.New<TRechnung>("Rechnung");
    invoice->SetProjektObject(p);
    space.Save();
    // A project that still counts as newly created may be deleted even while active, so the mark
    // is removed to reach the refusal.
    p->SetnewlyCreatedByObject(nullptr);
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { p->CheckDelete(true, nullptr); }),
              "Ein aktives Projekt kann nicht gelöscht werden.");
    // With the project inactive the first obstacle is gone, and the refusal now comes from its
    // entries.
    p->AktivMember()->SetAsBoolean(false);
    NewService(p);
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { p->CheckDelete(true, nullptr); }),
              "Das Projekt enthält Einträge und kann darum nicht gelöscht werden.");
    // With false as first argument the same refusal is answered as a result instead of an
    // exception.
    EXPECT_FALSE(p->CheckDelete(false, nullptr));
}

// Follows a change of currency from the project to its open services and invoices, then checks
// that a billed invoice withdraws the right to change it.
TEST_F(Projekte, ACurrencyChangeReratesOpenServicesAndOnlyOpenInvoicesFollowIt) {
    auto* chf = space.New<TWaehrung>("Waehrung");
    chf->SetLeitwaehrungObject(chf);
    auto* eur = space.New<TWaehrung>("Waehrung");
    auto* p = NewProjekt("A");
    auto* open = space.New<TRechnung>("Rechnung");
    open->SetProjektObject(p);
    open->SetWaehrungObject(chf);
    auto* billed = space.New<TRechnung>("Rechnung");
    billed->SetProjektObject(p);
    billed->SetWaehrungObject(chf);
    TOffeneLeistung* service = NewService(p);
    // A billed service beside the open one. Its class is not the watched one, so it would not show
    // up in the log.
    auto* done = space.New<TVerrechneteLeistung>("VerrechneteLeistung");
    static_cast<TKernObjectReference*>(done->MemberByName("Projekt"))->SetKernObject(p);
    // Creating and linking the services may already have re-rated them; the log must hold just
    // what the currency change causes.
    entryLog->Rerated.clear();

    EXPECT_TRUE(p->CheckRight(space.Session(), 2, "Waehrung"));
    p->SetWaehrungObject(eur);
    std::vector<TKernObject*> rerated = entryLog->Rerated;
    // Drops neighbouring repeats, so one service may be re-rated several times in a row without
    // failing the test.
    rerated.erase(std::unique(rerated.begin(), rerated.end()), rerated.end());
    EXPECT_EQ(rerated, (std::vector<TKernObject*>{service}));
    EXPECT_EQ(open->WaehrungObject(), eur);

    // Once an invoice is billed the currency stays, whatever the rights say.
    billed->VerrechnetMember()->SetAsBoolean(true);
    // Both start at the opposite of the expected outcome, so the expectations show that the check
    // really set them.
    bool isFinal = false, result = true;
    p->DoCheckRight(space.Session(), 2, "Waehrung", nullptr, isFinal, result);
    EXPECT_FALSE(result);
    EXPECT_TRUE(isFinal);
    EXPECT_FALSE(p->CheckRight(space.Session(), 2, "Waehrung"));
    // The setter itself does not ask for the right, so the change goes through. It separates the
    // invoices: the open one returns to chf and the billed one keeps eur.
    p->SetWaehrungObject(chf);
    EXPECT_EQ(billed->WaehrungObject(), eur);
    EXPECT_EQ(open->WaehrungObject(), chf);
}

// Walks through the life of a phase: its defaults, the entries the first phase collects, the rule
// for closing it, and what happens to a sub-phase.
TEST_F(Projekte, PhasesTakeTheirStatusCollectPhaseLessEntriesAndRefuseBadLinks) {
    // New phases take this status. With 1 the date of the order is set to today and the date of
    // the quote stays null.
    Setting<TAuswahlProperty>("AuswahlProperty", "PhasenStatus")->PropertyValueMember()->SetAsInteger(1);
    auto* p = NewProjekt("A");
    TOffeneLeistung* loose = NewService(p);
    TProjektPhase* first = NewPhase(p);
    EXPECT_EQ(first->StatusMember()->GetAsInteger(), 1);
    EXPECT_EQ(first->ErteiltDatumMember()->GetAsDate(), Today());
    EXPECT_TRUE(first->OffertDatumMember()->IsNull());
    // The service existed before any phase did, and the first phase of the project takes it in.
    EXPECT_EQ(first->offeneLeistungenMember()->Count(), 1);
    EXPECT_EQ(first->offeneLeistungenMember()->GetKernObject(0), loose);

    TOffeneLeistung* later = NewService(p);  // takes the only phase
    // Detached again so that a service without a phase exists when the second phase is created.
    static_cast<TKernObjectReference*>(later->MemberByName("phase"))->SetKernObject(nullptr);
    TProjektPhase* second = NewPhase(p);
    // Only the first phase collects loose entries; a later one leaves them as they are.
    EXPECT_EQ(second->offeneLeistungenMember()->Count(), 0);
    EXPECT_EQ(static_cast<TKernObjectReference*>(later->MemberByName("phase"))->GetKernObject(), nullptr);
    // A new phase is placed directly behind the one before it.
    EXPECT_EQ(second->orderIdxMember()->GetAsInteger(), first->orderIdxMember()->GetAsInteger() + 1);

    // Closing needs a flat-rate flag; a phase is not its own parent.
    EXPECT_FALSE(first->CheckRight(space.Session(), 2, "Abgeschlossen"));
    first->PauschalMember()->SetAsBoolean(true);
    EXPECT_TRUE(first->CheckRight(space.Session(), 2, "Abgeschlossen"));
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { first->CheckLinkMember("ParentPhase", first, 0, true); })),
              "Projektphase kann nicht sich selbst als Oberphase zugeordnet werden.");

    // A sub-phase leaves the project for its parent; closing the parent
    // deactivates both.
    second->SetParentPhaseObject(first);
    EXPECT_EQ(second->ProjektObject(), nullptr);
    EXPECT_EQ(second->GetProjekt(), p);
    // Closing moves the parent's status from 1 to 2 and reaches down to the sub-phase, which
    // becomes inactive.
    first->AbgeschlossenMember()->SetAsBoolean(true);
    EXPECT_EQ(first->StatusMember()->GetAsInteger(), 2);
    EXPECT_FALSE(second->AktivMember()->GetAsBoolean());
}

// Checks which link between a phase and an activity applies to an employee: his own before a
// general one without employee, and among general ones the newest.
TEST_F(Projekte, TheLinkOfAnEntryTypeIsTheEmployeesOwnElseTheNewestGeneralOne) {
    auto* p = NewProjekt("A");
    TProjektPhase* phase = NewPhase(p);
    auto* other = space.New<TProjektbearbeiter>("Projektbearbeiter");
    auto* activity = space.New<TTaetigkeit>("Taetigkeit");
    auto link = [&](TProjektbearbeiter* employee) {
        auto* l = space.New<TTaetigkeitPhaseLink>("TaetigkeitPhaseLink");
        l->SetPhasenObject(phase);
        l->SetTaetigkeitenObject(activity);
        l->SetBearbeiterObject(employee);
        return l;
    };
    TTaetigkeitPhaseLink* foreign = link(other);
    // A link that belongs to another employee doesn't count as a general one, so the answer is
    // null.
    EXPECT_EQ(phase->GetLinkForEntryType(activity, user), nullptr);
    EXPECT_EQ(phase->GetLinkForEntryType(activity, other), foreign);
    TTaetigkeitPhaseLink* older = link(nullptr);
    // Gives the older link its database id while the newer one is still unsaved, so the two can be
    // compared in that state.
    space.Save();
    TTaetigkeitPhaseLink* newer = link(nullptr);
    // An unsaved link must rank as newer than a stored one, and the next check repeats this once
    // both are stored.
    EXPECT_EQ(phase->GetLinkForEntryType(activity, user), newer);
    space.Save();
    EXPECT_EQ(phase->GetLinkForEntryType(activity, user), newer);
    EXPECT_NE(older, newer);
    // Also the most recent link, but it wins for the logged-in user because it names him.
    TTaetigkeitPhaseLink* own = link(user);
    EXPECT_EQ(phase->GetLinkForEntryType(activity, nullptr), own);  // the login by default
}

// Bills 450 open services internally and reconstructs the batches from the log. It also checks
// that billing needs its right and skips what lies below a flat-rate phase.
TEST_F(Projekte, InternalBillingRunsInBatchesAndLeavesFlatRateSubtreesAlone) {
    auto* p = NewProjekt("A");
    TProjektPhase* flat = NewPhase(p);
    flat->PauschalMember()->SetAsBoolean(true);
    // Has no flat-rate flag set itself; its services must be left out because of the phase above
    // it.
    TProjektPhase* below = NewPhase(p, flat);
    TProjektPhase* plain = NewPhase(p);
    std::vector<TOffeneLeistung*> underFlat;
    for (int i = 0; i < 447; ++i) NewService(p, plain);
    for (int i = 0; i < 3; ++i) underFlat.push_back(NewService(p, below));
    space.Save();
    // Ids exist only after the save, and they are collected now because they are what the log
    // records.
    std::vector<int32_t> flatIds;
    for (TOffeneLeistung* entry : underFlat) flatIds.push_back(SystemSpace::IdOf(entry));
    entryLog->DirtyAtBilling.clear();
    entryLog->Billed.clear();

    // Without further rights the call must fail before the first entry is touched, as the empty
    // log shows.
    Grant({});
    EXPECT_NE(MessageOf<ExonMemberRightError>([&] { p->EintraegeMakeVerrechnet(0, 0, false, false); }), "(no error)");
    EXPECT_TRUE(entryLog->Billed.empty());

    Grant({6});
    p->EintraegeMakeVerrechnet(0, 0, false, false);
    // 450 entries in batches of 200, 200 and 50, each saved before the next
    // begins. One save gives its new objects their ids newest first, so the
    // three entries below the flat-rate phase come first and stay open.
    ASSERT_EQ(entryLog->DirtyAtBilling.size(), 447u);
    // An entry that sees no dirty objects is the first one after a save, so its position in the
    // log is where a batch starts.
    std::vector<size_t> batchStarts;
    for (size_t i = 0; i < entryLog->DirtyAtBilling.size(); ++i)
        if (entryLog->DirtyAtBilling[i] == 0) batchStarts.push_back(i);
    // The first batch holds 200 entries but skips the 3 under the flat-rate phase, so it bills
    // 197, at positions 0 to 196. The second bills 200 and ends at 396, and the last bills the
    // remaining 50, at 397 to 446.
    EXPECT_EQ(batchStarts, (std::vector<size_t>{0, 197, 397}));
    for (int32_t id : flatIds) EXPECT_EQ(std::count(entryLog->Billed.begin(), entryLog->Billed.end(), id), 0);
    // Read from the table rather than from the objects, so it also proves that the last batch was
    // saved.
    EXPECT_EQ(space.Scalar("select count(*) from offeneleistung where text = 'verrechnet'").AsString(), "447");
}

// A type that demands assignment hides its projects from employees who are not assigned. The
// employee's list is read again after each change.
TEST_F(Projekte, ARestrictedProjectTypeShowsItsProjectsOnlyToAssignedEmployees) {
    auto* open = space.New<TProjektTyp>("Projekttyp");
    auto* closed = space.New<TProjektTyp>("Projekttyp");
    // Makes assignment a condition for the projects of this type; the other type stays
    // unrestricted.
    closed->BearbeiterZuordnungMember()->SetAsBoolean(true);
    auto* a = NewProjekt("A");
    a->SettypObject(open);
    auto* b = NewProjekt("B");
    b->SettypObject(closed);
    auto* employee = space.New<TProjektbearbeiter>("Projektbearbeiter");
    auto codes = [&] {
        std::vector<std::string> c;
        TKernObjectList* list = employee->ErfProjekteMember();
        for (int i = 0; i < list->Count(); ++i) c.push_back(list->GetKernObject(i)->GetStringRepresentation(1));
        return c;
    };
    EXPECT_EQ(codes(), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(b->ProjektbearbeiterIsAssigned(employee));
    b->AddBearbeiter(employee);
    // Repeated on purpose: assigning the same employee twice must leave a single link.
    b->AddBearbeiter(employee);
    EXPECT_EQ(employee->BearbeiterlinksMember()->Count(), 1);
    EXPECT_EQ(codes(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(b->ProjektbearbeiterIsAssigned(employee));
    // An inactive assigned project is assigned but not offered.
    b->AktivMember()->SetAsBoolean(false);
    EXPECT_EQ(codes(), (std::vector<std::string>{"A"}));
    // The assignment outlives the deactivation, although the project is gone from the list of
    // projects to record for.
    EXPECT_EQ(employee->bearbProjekteMember()->Count(), 1);

    auto* link = static_cast<TBearbeiterLink*>(b->FindBearbeiterLink(employee));
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { link->CheckLinkMember("Bearbeiter", nullptr, 0, true); })),
              "Bearbeiter darf nicht entfernt werden");
    // Putting another employee in place is allowed; it is the empty link that is refused.
    EXPECT_TRUE(link->CheckLinkMember("Bearbeiter", user, 0, true));
}

// The projects an employee may record for save the pending changes before
// they read; when that save fails, they still answer from the stored rows and
// the failure is logged.
TEST_F(Projekte, TheRecordableProjectsAnswerWhenTheSaveBeforeTheirReadFails) {
    auto* type = space.New<TProjektTyp>("Projekttyp");
    NewProjekt("A")->SettypObject(type);
    auto* employee = space.New<TProjektbearbeiter>("Projektbearbeiter");
    // Stores project and employee first, so there are rows to answer from when the later save
    // fails.
    space.Save();
    // Leaves one unsaved object, so the read has something to save and runs into the failing
    // listener.
    space.New<TWaehrung>("Waehrung");
    enginetest::LogCapture log("sync");
    InterfacePtr<IUpdateDbListener> failing(new FailingSave);
    GetUpdateDbTracker().AddListener(failing);
    std::vector<std::string> codes;
    // The read runs inside MessageOf, so an exception would become a text to compare and the
    // listener would still be removed below.
    const std::string error = MessageOf<std::exception>([&] {
        TKernObjectList* list = employee->ErfProjekteMember();
        for (int i = 0; i < list->Count(); ++i) codes.push_back(list->GetKernObject(i)->GetStringRepresentation(1));
    });
    GetUpdateDbTracker().RemoveListener(failing.get());
    EXPECT_EQ(error, "(no error)");
    EXPECT_EQ(codes, (std::vector<std::string>{"A"}));
    // The failure must not vanish: it is expected in the log of the sync category, and the
    // captured lines are printed if it is missing.
    EXPECT_TRUE(log.Contains("The save before a read failed")) << ::testing::PrintToString(log.Lines());
}

// Leads a flat-rate phase from open through closed to invoiced and billed, and checks at each
// stage what may still be changed.
TEST_F(Projekte, AFlatRatePhaseIsFrozenOnceItsInvoiceIsBilled) {
    auto* p = NewProjekt("A");
    TProjektPhase* phase = NewPhase(p);
    phase->PauschalMember()->SetAsBoolean(true);
    // An invoice goes only to a closed flat-rate phase.
    EXPECT_FALSE(phase->CheckRight(space.Session(), 2, "Rechnung"));
    phase->AbgeschlossenMember()->SetAsBoolean(true);
    EXPECT_TRUE(phase->CheckRight(space.Session(), 2, "Rechnung"));
    // After closing, the status can no longer be set by hand.
    EXPECT_FALSE(phase->CheckRight(space.Session(), 2, "Status"));
    auto* invoice = space.New<TRechnung>("Rechnung");
    invoice->SetProjektObject(p);
    phase->SetRechnungObject(invoice);
    // Attaching the invoice is not enough. The phase counts as billed once the invoice itself is
    // billed.
    EXPECT_FALSE(phase->verrechnetMember()->GetAsBoolean());
    EXPECT_TRUE(phase->CheckRight(space.Session(), 2, "Code"));
    invoice->VerrechnetMember()->SetAsBoolean(true);
    EXPECT_TRUE(phase->verrechnetMember()->GetAsBoolean());
    // Asks DoCheckRight directly because it also tells whether the refusal is final, so that
    // further rules cannot lift it.
    for (const char* member : {"Code", "xPlanWertExt", "Abgeschlossen", "SubPhasen"}) {
        bool isFinal = false, result = true;
        phase->DoCheckRight(space.Session(), 2, member, nullptr, isFinal, result);
        EXPECT_TRUE(isFinal && !result) << member;
    }
    EXPECT_FALSE(phase->CheckRight(space.Session(), 4));
    // Remarks stay writable on a billed phase.
    EXPECT_TRUE(phase->CheckRight(space.Session(), 2, "Bemerkung"));

    // A phase with entries is not deleted.
    TProjektPhase* other = NewPhase(p);
    NewService(p, other);
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { other->CheckDelete(true, nullptr); })),
              "Die Projektphase oder deren Subphasen enthalten Einträge und können darum nicht gelöscht werden.");
    // Billed entries stay with their project.
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { p->CheckLinkMember("VerrechneteLeistungen", nullptr, 2, true); })),
              "Verrechnete Leistungen dürfen beim Projekt nicht entfernt werden.");
}

// Compares an open with a billed link type: both fill in caption, container and order of their
// role, but the billed one uses a role class of its own.
TEST_F(Projekte, TheEmployeesBilledEntriesShowThroughRolesOfTheirOwnClass) {
    auto* open = space.New<TBearbeiterOffeneLeistungLinkTyp>("BearbeiterOffeneLeistungLinkTyp");
    auto* billed = space.New<TBearbeiterVerrechneteSpesenLinkTyp>("BearbeiterVerrechneteSpesenLinkTyp");
    // Sets up the roles of each link type, which the checks below then read.
    for (TLinkTyp* type : std::initializer_list<TLinkTyp*>{open, billed}) type->InitializeRollen();
    EXPECT_EQ(open->RolleAObject()->ClassType(), TWrapperLinkRolle::StaticClass());
    EXPECT_EQ(billed->RolleAObject()->ClassType(), TVerrechneteProjektEintraegeLinkRolle::StaticClass());
    struct Row {
        TLinkRolle* role;
        const char* text;
        const char* container;
        int order;
    } rows[] = {{open->RolleAObject(), "offene Leistungen", "LeistungContainer", 100},
                {billed->RolleAObject(), "verrechnete Spesen", "DateFilterContainer", 500}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(r.role->BezeichnungMember()->GetAsString(), r.text);
        EXPECT_EQ(r.role->ContainerClassNameMember()->GetAsString(), r.container);
        EXPECT_EQ(r.role->orderIdxMember()->GetAsInteger(), r.order);
        EXPECT_TRUE(r.role->AlwaysCreateContainerMember()->GetAsBoolean());
    }
    EXPECT_EQ(billed->RolleBObject()->LinkPartnerExpMember()->GetAsString(), "projekt.bearbeiter->exclude(self.bearbeiter)");
}

// Checks that a derived value returns to the inherited one when the own value is cleared, and that
// it keeps following later changes of its source.
TEST_F(Projekte, AClearedOverrideFollowsWhatItInheritsFromThen) {
    auto* type = space.New<TProjektTyp>("Projekttyp");
    type->xDatenbankFibuMember()->SetAsString("typ-1");
    auto* p = NewProjekt("A");
    p->SettypObject(type);
    p->xDatenbankFibuMember()->SetAsString("eigen");
    p->xAuslagenWeiterleitenMember()->SetAsBoolean(false);
    TProjektPhase* phase = NewPhase(p);
    phase->xAuslagenWeiterleitenMember()->SetAsBoolean(true);
    // Pairs an override with its derived member and with a step that changes the source: the type
    // for the project, the project for the phase.
    struct Row {
        const char* name;
        TKernAttribute* own;
        TKernAttribute* derived;
        std::function<void()> changeInherited;
    } rows[] = {
        {"DatenbankFibu", p->xDatenbankFibuMember(), p->DatenbankFibuMember(),
         [&] { type->xDatenbankFibuMember()->SetAsString("typ-2"); }},
        {"AuslagenWeiterleiten", phase->xAuslagenWeiterleitenMember(), phase->AuslagenWeiterleitenMember(),
         [&] { p->xAuslagenWeiterleitenMember()->SetAsBoolean(true); }},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string own = r.derived->GetStringRepresentation(1);
        // From here the value is inherited: the database name goes from eigen to typ-1, and the
        // forwarding flag of the phase from true to the project's false.
        r.own->SetToNull();
        const std::string before = r.derived->GetStringRepresentation(1);
        EXPECT_NE(before, own);
        r.changeInherited();
        // The derived member must notice the change although it was read just before. The name
        // becomes typ-2 and the flag turns true, so the result is compared with the previous value
        // and not with the original one.
        EXPECT_NE(r.derived->GetStringRepresentation(1), before);
    }
}

// Follows the accounting password through inheritance, an own value, storage and member rights.
// The plain text is available through AccountingPasswordOf and not through the members.
TEST_F(Projekte, TheProjectsAccountingPasswordIsStoredProtectedAndNeverReadAsAMember) {
    auto* type = space.New<TProjektTyp>("Projekttyp");
    type->xPasswordFibuMember()->SetAsString("typ-geheim");
    auto* p = NewProjekt("A");
    p->SettypObject(type);
    // The project has no password of its own yet, so the one of its type applies.
    EXPECT_EQ(AccountingPasswordOf(p), "typ-geheim");
    p->xPasswordFibuMember()->SetAsString("geheim-123");
    EXPECT_TRUE(IsProtectedAccountingPassword(p->xPasswordFibuMember()->GetAsString()));
    // The derived member must not reveal the plain text either.
    EXPECT_EQ(p->PasswordFibuMember()->GetAsString().find("geheim"), std::string::npos);
    EXPECT_EQ(AccountingPasswordOf(p), "geheim-123");
    space.Save();
    // Queries the column directly, because the object's member would not show what was written to
    // the table.
    const std::string stored =
        space.Scalar("SELECT xPasswordFibu FROM Projekt WHERE KERN_ID = " + std::to_string(SystemSpace::IdOf(p))).AsString();
    EXPECT_NE(stored, "");
    EXPECT_EQ(stored.find("geheim"), std::string::npos);
    // Reading is refused for both the derived and the own member, even to a user with the
    // fixture's rights.
    for (const char* member : {"PasswordFibu", "xPasswordFibu"}) EXPECT_FALSE(p->CheckRight(space.Session(), 1, member));
    p->xPasswordFibuMember()->SetAsString("");
    EXPECT_EQ(AccountingPasswordOf(p), "typ-geheim");
}

// Manager access: administrators and supervisors everywhere, managers on
// the projects they lead, are main employee or deputy of, or administer the
// type of, and team leaders over the leader, the main employee or his deputy
// (also a level up, and the team leader's deputy).
TEST_F(Projekte, ManagersAndTeamLeadersHaveManagerAccessToTheirProjectsOnly) {
    auto employee = [&](const char* kuerzel) {
        auto* e = space.New<TProjektbearbeiter>("Projektbearbeiter");
        e->KuerzelMember()->SetAsString(kuerzel);
        return e;
    };
    TProjektbearbeiter *leader = employee("PL"), *hb = employee("HB"), *hbStv = employee("HBS"), *deputy = employee("STV"),
                       *typeAdmin = employee("TA"), *typeMember = employee("TM"), *stranger = employee("X"),
                       *teamLeader = employee("TL"), *teamDeputy = employee("TLS"), *upper = employee("OL"),
                       *hbLeader = employee("HTL");
    // Links the employees so that each route to the project is covered once: leader to deputy,
    // leader to team leader, from there to his deputy and to the level above, and the main
    // employee's deputy to his own team leader.
    leader->SetStellvertreterObject(deputy);
    leader->SetTeamleiterObject(teamLeader);
    teamLeader->SetStellvertreterObject(teamDeputy);
    teamLeader->SetTeamleiterObject(upper);
    hbStv->SetTeamleiterObject(hbLeader);
    auto* type = space.New<TProjektTyp>("Projekttyp");
    // Both employees are linked to the type, but just the one marked as administrator should gain
    // access through it.
    for (auto [e, admin] : {std::pair{typeAdmin, true}, std::pair{typeMember, false}}) {
        auto* link = space.New<TProjekttypBearbeiterLink>("ProjekttypBearbeiterLink");
        link->SetprojekttypObject(type);
        link->SetbearbeiterObject(e);
        link->IsAdminMember()->SetAsBoolean(admin);
    }
    auto* p = NewProjekt("A");
    p->SetprojektleiterObject(leader);
    p->SetHBObject(hb);
    p->SetHBStvObject(hbStv);
    p->SettypObject(type);
    // A second project with no type and a different leader, so none of the routes built above
    // leads to it.
    TProjekt* elsewhere = NewProjekt("B");
    elsewhere->SettypObject(nullptr);
    elsewhere->SetprojektleiterObject(stranger);

    struct Case {
        TProjektbearbeiter* who;
        std::vector<int> kinds;  // general right kinds he holds
        bool access;
    };
    // The relation alone is not enough: the leader, the deputy, the type administrator and the
    // team leader each appear once without the right and are refused. The stranger shows the
    // reverse, a right without a relation.
    const Case cases[] = {
        {stranger, {kRightAdmin}, true},     {stranger, {kRightSupervisor}, true}, {stranger, {kRightManager}, false},
        {leader, {kRightManager}, true},     {leader, {}, false},                  {hb, {kRightManager}, true},
        {hbStv, {kRightManager}, true},      {deputy, {kRightManager}, true},      {deputy, {}, false},
        {typeAdmin, {kRightManager}, true},  {typeAdmin, {}, false},               {typeMember, {kRightManager}, false},
        {teamLeader, {kRightTeamLeader}, true}, {teamLeader, {}, false},           {teamDeputy, {kRightTeamLeader}, true},
        {upper, {kRightTeamLeader}, true},   {hbLeader, {kRightTeamLeader}, true}, {stranger, {kRightTeamLeader}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who->KuerzelMember()->GetAsString() + " " + std::to_string(c.kinds.empty() ? 0 : c.kinds[0]));
        const TProjektbearbeiter* who = c.who;
        const std::vector<int> kinds = c.kinds;
        // Basic kinds are granted to everyone, and the kinds under test just to the employee of
        // this case. The values are captured by copy because the function stays installed after
        // this pass of the loop.
        SetAnsweredRights([who, kinds](TProjektbearbeiter* u, int kind, TClass, TKernObject*, const std::string&, bool) {
            return kind <= kRightAnyOperation || (u == who && std::find(kinds.begin(), kinds.end(), kind) != kinds.end());
        });
        EXPECT_EQ(p->HasManagerAccess(c.who, nullptr), c.access);
        // Logged in, the access is the project's default right.
        space.Session()->SetLoginObject(c.who);
        EXPECT_EQ(p->HasProjektleiterRight(space.Session(), nullptr), c.access);
        bool isFinal = false, result = false;
        p->DoCheckRight(space.Session(), kRightWrite, "Beschrieb", nullptr, isFinal, result);
        EXPECT_EQ(result, c.access);
        // Leading another project gives no access here, nor the other way.
        if (c.who != stranger) {
            // The cases with the administrator right all use the stranger, who is excluded here,
            // so the expected answer is false in every pass.
            EXPECT_EQ(elsewhere->HasManagerAccess(c.who, nullptr), c.kinds == std::vector<int>{kRightAdmin});
        }
    }
    // Without an employee there is no access.
    EXPECT_FALSE(p->HasManagerAccess(nullptr, nullptr));
    // Puts the fixture's own user back as login after the cases have replaced him.
    space.Session()->SetLoginObject(user);
}

// Entries of employees who may not record on the project are refused, and
// the rate step is never removed.
TEST_F(Projekte, AnEntryOfAnUnassignedEmployeeIsRefusedAndTheRateStepStays) {
    auto* restricted = space.New<TProjektTyp>("Projekttyp");
    restricted->BearbeiterZuordnungMember()->SetAsBoolean(true);
    auto* p = NewProjekt("A");
    p->SettypObject(restricted);
    auto* outsider = space.New<TProjektbearbeiter>("Projektbearbeiter");
    auto* member = space.New<TProjektbearbeiter>("Projektbearbeiter");
    // Gives the project one assigned employee, so the same entry can be tried with a permitted and
    // a refused one.
    p->AddBearbeiter(member);
    struct Case {
        const char* list;
        const char* cls;
        const char* message;
    } cases[] = {
        {"OffeneLeistungen", "OffeneLeistung", "Leistung kann nicht zugeordnet werden, da der Bearbeiter nicht diesem Projekt angehört."},
        {"OffeneSpesen", "OffeneSpesen", "Speseneintrag kann nicht zugeordnet werden, da der Bearbeiter nicht diesem Projekt angehört."},
        {"offeneAuslagen", "OffeneAuslage", "Auslage kann nicht zugeordnet werden, da der Bearbeiter nicht diesem Projekt angehört."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        auto* entry = space.System()->CreateNewObjectByExpressionName(c.cls);
        auto* employee = static_cast<TKernObjectReference*>(entry->MemberByName("Bearbeiter"));
        EXPECT_TRUE(p->CheckLinkMember(c.list, entry, 1, true));  // without employee
        // The entry is unchanged apart from its employee, so the refusal can only come from him.
        employee->SetKernObject(outsider);
        EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { p->CheckLinkMember(c.list, entry, 1, true); })), c.message);
        // The last argument chooses between an exception with a message and a plain false.
        EXPECT_FALSE(p->CheckLinkMember(c.list, entry, 1, false));
        EXPECT_TRUE(p->CheckLinkMember(c.list, entry, 2, true));  // removal is allowed
        employee->SetKernObject(member);
        EXPECT_TRUE(p->CheckLinkMember(c.list, entry, 1, true));
    }
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { p->CheckLinkMember("Tarifstufe", nullptr, 0, true); })),
              "Tarifstufe darf nicht entfernt werden.");
    // Replacing the rate step by another one is allowed; just the empty link is refused.
    EXPECT_TRUE(p->CheckLinkMember("Tarifstufe", space.New<TTarifstufe>("Tarifstufe"), 0, true));
}

// Lists the links a phase may take and those it must refuse, for its project, its parent, its
// invoice and its quote.
TEST_F(Projekte, APhaseStaysWithItsProjectAndTakesOnlyItsProjectsInvoicesAndOpenQuotes) {
    auto* p = NewProjekt("A");
    auto* q = NewProjekt("B");
    TProjektPhase* phase = NewPhase(p, nullptr, "P1");
    TProjektPhase* sub = NewPhase(p, phase, "P2");
    TProjektPhase* foreign = NewPhase(q, nullptr, "Q1");
    // An invoice goes only to a closed flat-rate phase.
    TProjektPhase* flat = NewPhase(p, nullptr, "F");
    // Flag first, then closing: a phase without the flat-rate flag may not be closed.
    flat->PauschalMember()->SetAsBoolean(true);
    flat->AbgeschlossenMember()->SetAsBoolean(true);
    auto* closedQuote = space.New<TOfferte>("Offerte");
    // Status 2 stands for a closed quote here, which is refused; the quote with status 1 is
    // accepted.
    closedQuote->StatusMember()->SetAsInteger(2);
    auto* openQuote = space.New<TOfferte>("Offerte");
    openQuote->StatusMember()->SetAsInteger(1);
    const std::string kOther = "Eine Projektphase kann nicht einem anderen Projekt zugeordnet werden.";
    const std::string kReference = "Die Referenz einer Projektphase kann nicht gelöscht werden.";
    struct Case {
        TProjektPhase* phase;
        const char* member;
        TKernObject* value;
        std::string refusal;  // empty: allowed
    };
    const Case cases[] = {
        {phase, "Projekt", q, kOther},
        {sub, "Projekt", q, kOther},
        {phase, "Projekt", nullptr, kReference},
        {phase, "Projekt", p, ""},
        {sub, "ParentPhase", nullptr, kReference},
        {sub, "ParentPhase", foreign, kOther},
        {sub, "ParentPhase", phase, ""},
        {flat, "Rechnung", NewInvoice(q), "Die Projektphase kann nicht einer Rechnung eines anderen Projekts zugeordnet werden."},
        {flat, "Rechnung", NewInvoice(p), ""},
        {phase, "Offerte", closedQuote, "Die Projektphase kann nicht einer abgeschlossenen Offerte zugeordnet werden."},
        {phase, "Offerte", openQuote, ""},
    };
    // A refused link is tried in both modes, since callers may want either the message or a plain
    // answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " of " + c.phase->CodeMember()->GetAsString());
        if (c.refusal.empty()) {
            EXPECT_TRUE(c.phase->CheckLinkMember(c.member, c.value, 0, true));
        } else {
            EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { c.phase->CheckLinkMember(c.member, c.value, 0, true); })),
                      c.refusal);
            EXPECT_FALSE(c.phase->CheckLinkMember(c.member, c.value, 0, false));
        }
    }

    // A phase names a missing project and a blank code; a sub-phase has its
    // project through its parent.
    auto* loose = space.New<TProjektPhase>("ProjektPhase");
    // Spaces alone must count as an empty code.
    loose->CodeMember()->SetAsString("  ");
    EXPECT_TRUE(Has(Messages(loose), "Kein Projekt zugeordnet"));
    EXPECT_TRUE(Has(Messages(loose), "Phasen-Code ist leer"));
    // The sub-phase has no direct project link, so its validation has to look at the parent's
    // project.
    for (TProjektPhase* valid : {phase, sub}) {
        EXPECT_FALSE(Has(Messages(valid), "Kein Projekt zugeordnet"));
        EXPECT_FALSE(Has(Messages(valid), "Phasen-Code ist leer"));
    }
}

// An assignment without a project is invalid. Once it has one, the project may be exchanged but
// not removed.
TEST_F(Projekte, AnAssignmentNeedsItsProjectAndKeepsIt) {
    auto* link = space.New<TBearbeiterLink>("BearbeiterLink");
    link->SetBearbeiterObject(user);
    EXPECT_TRUE(Has(Messages(link), "Kein Projekt zugeordnet"));
    auto* p = NewProjekt("A");
    link->SetBearbprojekteObject(p);
    EXPECT_FALSE(Has(Messages(link), "Kein Projekt zugeordnet"));
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { link->CheckLinkMember("Bearbprojekte", nullptr, 0, true); })),
              "Projekt darf nicht entfernt werden");
    EXPECT_FALSE(link->CheckLinkMember("Bearbprojekte", nullptr, 0, false));
    EXPECT_TRUE(link->CheckLinkMember("Bearbprojekte", NewProjekt("B"), 0, true));
}

// The assignment's ProjektObject must follow its link to the project, both when AddBearbeiter sets
// it and when it is changed later.
TEST_F(Projekte, AnAssignmentNamesItsProject) {
    auto* p = NewProjekt("A");
    auto* employee = space.New<TProjektbearbeiter>("Projektbearbeiter");
    p->AddBearbeiter(employee);
    TBearbeiterLink* link = p->FindBearbeiterLink(employee);
    // Ends the test at once if no link was made, because the following lines dereference it.
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->ProjektObject(), p);
    auto* q = NewProjekt("B");
    link->SetBearbprojekteObject(q);
    EXPECT_EQ(link->ProjektObject(), q);
}

}  // namespace
}  // namespace kalmor::test
