// Project entries on an embedded database: their inherited accounting
// values, the entry rights with the lock period, the link rules, the default
// phase and the passage between the open and the billed class.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/projects/BProjektEintraege.h"
#include "business/projects/tests/ProjectsFixture.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Builds projects, phases and entries in the fixture's space, changes one source, right or link at
// a time and reads the effect from the entry's derived members, from the right checks or from the
// tables. Final asks only the entry's own hook, while CheckRight gives the overall answer; since
// Grant lets the basic kinds up to 5 pass, a refusal has to be final to hold. A grant stays in
// force until the next one, so the order of the steps within a test matters. The tests at the end
// replace an entry by one of the other class and save before they count rows.
class ProjektEintraege : public ProjectsFixture {
protected:
    // The hook refuses the right finally.
    bool Final(TProjektEintrag* e, int right, const std::string& member) {
        // The result starts as true, so only a refusal by the hook turns it; isFinal alone could
        // also mean a final permission.
        bool isFinal = false, result = true;
        e->DoCheckRight(space.Session(), right, member, nullptr, isFinal, result);
        return isFinal && !result;
    }
};

TEST_F(ProjektEintraege, AnEntryInheritsItsAccountsVatAndCurrency) {
    auto* chf = space.New<TWaehrung>("Waehrung");
    // The franc is its own lead currency, which is why entries in it convert at exactly 1.0 below
    // without any rate being stored.
    chf->SetLeitwaehrungObject(chf);
    auto* eur = space.New<TWaehrung>("Waehrung");
    auto* rate = space.New<TKurs>("Kurs");
    rate->SetWaehrungObject(eur);
    rate->SetLeitwaehrungObject(chf);
    rate->DatumVonMember()->SetAsDate(EncodeDate(2026, 1, 1));
    rate->KursMember()->SetAsFloat(0.95);
    auto* vatProject = space.New<TMWSTTyp>("MWSTTyp");
    vatProject->SatzMember()->SetAsCurrency(Currency::FromScaled(81000));
    vatProject->CodeMember()->SetAsString("N81");
    auto* vatType = space.New<TMWSTTyp>("MWSTTyp");
    vatType->SatzMember()->SetAsCurrency(Currency::FromScaled(26000));
    vatType->CodeMember()->SetAsString("R26");

    // A currency brings a rate table: the services' re-rating asks it for the
    // project's rate step and the employee's level.
    space.New<TTarifstufe>("Tarifstufe");
    user->SetStufeObject(space.New<TBearbeiterStufe>("BearbeiterStufe"));
    auto* p = NewProjekt("X100");
    // The project is the farthest source and is filled first. The test then adds nearer ones step
    // by step: 3000 from the project, 3100 from the phase, 3200 from the activity, 3300 from the
    // employee and 3400 on the entry itself. Each new value must displace the one before it
    // without the entry being touched.
    p->SetxMWSTTypObject(vatProject);
    p->xErtragskontoLeistungenMember()->SetAsString("3000");
    p->xKostenstelleLeistungenMember()->SetAsString("KP");
    TProjektPhase* phase = NewPhase(p, nullptr, "P1");
    TOffeneLeistung* s = NewService(p, phase);
    auto* abroad = NewProjekt("X200");
    abroad->SetWaehrungObject(eur);
    TOffeneLeistung* t = NewService(abroad);

    // Each source gives way to the one before it.
    EXPECT_EQ(s->ErtragskontoMember()->GetAsString(), "3000");
    EXPECT_EQ(s->KostenstelleMember()->GetAsString(), "KP");
    phase->ErtragskontoLeistungenMember()->SetAsString("3100");
    phase->KostenstelleLeistungenMember()->SetAsString("KPH");
    EXPECT_EQ(s->ErtragskontoMember()->GetAsString(), "3100");
    EXPECT_EQ(s->KostenstelleMember()->GetAsString(), "KPH");
    auto* activity = space.New<TTaetigkeit>("Taetigkeit");
    activity->ErtragskontoMember()->SetAsString("3200");
    activity->KostenstelleMember()->SetAsString("KT");
    s->SettypObject(activity);
    EXPECT_EQ(s->ErtragskontoMember()->GetAsString(), "3200");
    EXPECT_EQ(s->KostenstelleMember()->GetAsString(), "KT");
    user->ErtragskontoLeistungenMember()->SetAsString("3300");
    user->KostenstelleLeistungenMember()->SetAsString("KB");
    EXPECT_EQ(s->ErtragskontoMember()->GetAsString(), "3300");
    EXPECT_EQ(s->KostenstelleMember()->GetAsString(), "KT");  // the employee's only with the setting
    Setting<TBooleanProperty>("BooleanProperty", "UseDebiMitarbeiterKST")->PropertyValueMember()->SetAsBoolean(true);
    // The employee's cost centre was already stored; switching the setting on is enough to change
    // the entry from KT to KB.
    EXPECT_EQ(s->KostenstelleMember()->GetAsString(), "KB");
    s->xErtragskontoMember()->SetAsString("3400");
    s->xKostenstelleMember()->SetAsString("KX");
    EXPECT_EQ(s->ErtragskontoMember()->GetAsString(), "3400");
    EXPECT_EQ(s->KostenstelleMember()->GetAsString(), "KX");
    // Cleared again, the override gives way to the sources below it.
    s->xErtragskontoMember()->SetAsString("");
    // An empty text counts as no override. The employee's account is changed from 3300 to 3350 at
    // the same time, so that the result must be derived again and cannot be a value kept from
    // before the override.
    user->ErtragskontoLeistungenMember()->SetAsString("3350");
    EXPECT_EQ(s->ErtragskontoMember()->GetAsString(), "3350");
    s->xErtragskontoMember()->SetAsString("3400");

    // VAT: the project's, the type's, the entry's own.
    EXPECT_EQ(s->MWSTCodeMember()->GetAsString(), "N81");
    EXPECT_EQ(s->MWSTSatzMember()->GetAsCurrency(), Currency::FromScaled(81000));
    activity->SetMWSTTypObject(vatType);
    // The activity's VAT type goes before the project's. The entry's own, set next, is the
    // project's type again, so its rate of 81000 instead of 26000 shows that the entry goes before
    // the activity.
    EXPECT_EQ(s->MWSTCodeMember()->GetAsString(), "R26");
    s->SetxMWSTTypObject(vatProject);
    EXPECT_EQ(s->MWSTSatzMember()->GetAsCurrency(), Currency::FromScaled(81000));

    // Currency: the project's, at the rate of the entry's day.
    EXPECT_EQ(s->WaehrungMember()->GetKernObject(), chf);
    EXPECT_DOUBLE_EQ(s->KursMember()->GetAsFloat(), 1.0);
    EXPECT_EQ(t->WaehrungMember()->GetKernObject(), eur);
    // The entry is dated 2 March 2026, after the start of the rate on 1 January.
    EXPECT_DOUBLE_EQ(t->KursMember()->GetAsFloat(), 0.95);
    // Half a day is added to show that the conversion date keeps only the day.
    t->DatumMember()->SetAsDateTime(EncodeDate(2025, 12, 31) + 0.5);
    EXPECT_EQ(t->UmrechnungsDatumMember()->GetAsDate(), EncodeDate(2025, 12, 31));

    // Without a project: the lead currency, no type text.
    auto* loose = space.New<TOffeneSpesen>("OffeneSpesen");
    loose->DatumMember()->SetAsDate(EncodeDate(2026, 3, 2));
    EXPECT_EQ(loose->WaehrungMember()->GetKernObject(), chf);
    EXPECT_DOUBLE_EQ(loose->KursMember()->GetAsFloat(), 1.0);
    EXPECT_EQ(loose->TypTextMember()->GetAsString(), "");
}

TEST_F(ProjektEintraege, AFlatRateAncestorBillsTheEntryUnlessItWasRecordedAfterwards) {
    auto* p = NewProjekt("X100");
    TProjektPhase* flat = NewPhase(p, nullptr, "P1");
    // The service sits on the sub-phase, so the flat rate set on P1 below is found only by going
    // up from the entry's phase to its parent.
    TProjektPhase* below = NewPhase(p, flat, "P2");
    TOffeneLeistung* s = NewService(p, below);
    TRechnung* own = NewInvoice(p);
    TRechnung* phaseInvoice = NewInvoice(p);
    s->SetRechnungObject(own);
    // A service names a reason only where its value differs from the fixed one.
    s->xWertExtMember()->SetAsCurrency(Currency::FromScaled(1000000));
    // Before P1 has a flat rate the entry's own invoice counts, and there is no reason to give for
    // its value.
    EXPECT_EQ(s->GetRechnung(), own);
    EXPECT_EQ(s->GetPauschalPhase(), nullptr);
    EXPECT_EQ(s->WertExtReasonMember()->GetAsString(), "");

    flat->PauschalMember()->SetAsBoolean(true);
    flat->AbgeschlossenMember()->SetAsBoolean(true);
    flat->SetRechnungObject(phaseInvoice);
    EXPECT_EQ(s->GetPauschalPhase(), flat);
    // The phase's invoice now takes the place of the entry's own, which remains stored and returns
    // as soon as the entry is marked as recorded afterwards.
    EXPECT_EQ(s->GetRechnung(), phaseInvoice);
    EXPECT_EQ(s->GetWertExtZero(), 0);
    s->nacherfasstMember()->SetAsBoolean(true);
    EXPECT_EQ(s->GetRechnung(), own);
    // The flat-rate phase no longer covers the entry, and the number changes from 0 to 3 together
    // with the reason text.
    EXPECT_EQ(s->GetWertExtZero(), 3);
    EXPECT_EQ(s->WertExtReasonMember()->GetAsString(), "nacherfasst");

    // Reasons of the types and phases that bill nothing.
    TProjektPhase* plain = NewPhase(p, nullptr, "P3");
    TOffeneLeistung* t = NewService(p, plain);
    plain->verrechenbarMember()->SetAsBoolean(false);
    // The value is set by hand once the phase is no longer billable, and again after the activity
    // is assigned, because a reason is given only beside a value that differs from the fixed one.
    t->xWertExtMember()->SetAsCurrency(Currency::FromScaled(1000000));
    EXPECT_EQ(t->WertExtReasonMember()->GetAsString(), "nicht verrechenbare Phase");
    auto* activity = space.New<TTaetigkeit>("Taetigkeit");
    activity->VerrechenbarMember()->SetAsBoolean(false);
    t->SettypObject(activity);
    t->xWertExtMember()->SetAsCurrency(Currency::FromScaled(1000000));
    // The phase still bills nothing as well; when both apply, the activity's reason is the one
    // named.
    EXPECT_EQ(t->WertExtReasonMember()->GetAsString(), "nicht verrechenbare Tätigkeit");
}

TEST_F(ProjektEintraege, TheLockPeriodLeavesInvoicingMembersOpenAndBilledEntriesStayFinal) {
    auto* p = NewProjekt("X100");
    TOffeneLeistung* s = NewService(p);
    TRechnung* invoice = NewInvoice(p);
    // The service is dated 2 March, so joining on 1 April puts it inside the lock period.
    user->EintrittPerMember()->SetAsDate(EncodeDate(2026, 4, 1));  // after the service's date
    // Without named kinds the basic rights to read, write, create and delete are still answered
    // with yes, so each refusal below comes from the lock.
    Grant({});
    // Text, the external minutes and the invoice are what invoicing still needs to change; the
    // recorded minutes and the date are closed.
    struct Row {
        const char* member;
        bool writable;
    } rows[] = {{"Text", true}, {"xMinutenExt", true}, {"Rechnung", true}, {"MinutenInt", false}, {"Datum", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.member);
        EXPECT_EQ(s->CheckRight(space.Session(), 2, r.member), r.writable);
        // A refusal that is not final would be overruled by the granted basic rights, so both
        // answers are checked for each member.
        EXPECT_EQ(Final(s, 2, r.member), !r.writable);
    }
    EXPECT_FALSE(s->CheckRight(space.Session(), 4));
    // The link check agrees with the member's right: the entry can still be put on an invoice
    // inside the lock period.
    EXPECT_TRUE(s->CheckLinkMember("Rechnung", invoice, 0, true));

    // An administrator changes everything.
    Grant({6});
    for (const Row& r : rows) EXPECT_TRUE(s->CheckRight(space.Session(), 2, r.member)) << r.member;
    EXPECT_TRUE(s->CheckRight(space.Session(), 4));

    // A billed entry is never deleted and keeps its date, whoever asks.
    user->EintrittPerMember()->SetAsDate(EncodeDate(2000, 1, 1));
    auto* billed = NewEntry<TVerrechneteLeistung>("VerrechneteLeistung", p);
    EXPECT_TRUE(Final(billed, 4, ""));
    EXPECT_TRUE(Final(billed, 2, "Datum"));
    EXPECT_FALSE(billed->CheckRight(space.Session(), 4));
    EXPECT_FALSE(billed->CheckRight(space.Session(), 2, "Datum"));
    // Billing does not close the whole entry; members that do not touch what was billed remain
    // open.
    EXPECT_TRUE(billed->CheckRight(space.Session(), 2, "Referenz"));

    // A new entry dated inside the lock period is invalid.
    user->EintrittPerMember()->SetAsDate(EncodeDate(2026, 4, 1));
    std::vector<std::string> messages;
    EXPECT_FALSE(s->CheckIsValid(messages, nullptr, false));
    // The message is searched for in the list, since other rules may add theirs.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Datum liegt in gesperrtem Bereich"), messages.end());
}

// An entry whose date changes is validated again at the next save: listed
// once among the login's newly created objects however often it changes,
// also in a list long enough to keep an index of its ids, and a new entry
// stays listed once.
TEST_F(ProjektEintraege, AnEntryWhoseDateChangesIsListedOnceForTheNextValidation) {
    space.Setting<TBooleanProperty>("CheckSperreAfterDatumChanged")->PropertyValueMember()->SetAsBoolean(true);
    auto* p = NewProjekt("X100");
    std::vector<TOffeneLeistung*> entries;
    // Twelve entries are emptied from the list below and a thirteenth is added while it is still
    // new, so both kinds go through the same changes of date.
    for (int i = 0; i < 12; ++i) entries.push_back(NewService(p));
    TKernMultiLink* created = user->newlyCreatedObjectsMember();
    // As a save that found them valid leaves them.
    for (int i = created->Count() - 1; i >= 0; --i)
        static_cast<TUserEintrag*>(created->GetKernObject(i))->SetnewlyCreatedByObject(nullptr);
    // The list is emptied from its end, because each entry that is unlinked leaves it and shifts
    // those behind it.
    ASSERT_EQ(created->Count(), 0);
    entries.push_back(NewService(p));
    ASSERT_EQ(created->Count(), 1) << "a new entry is listed when it is created";
    for (int day : {3, 4, 3})
        for (TOffeneLeistung* s : entries) s->DatumMember()->SetAsDate(EncodeDate(2026, 3, day));
    // Thirteen entries change their date three times, 39 changes in all, and the list still holds
    // thirteen. The dates go from 2 March to 3, 4 and back to 3, so every assignment is a real
    // change.
    EXPECT_EQ(created->Count(), static_cast<int>(entries.size()));
    for (TOffeneLeistung* s : entries) {
        // The total alone could hide an entry listed twice beside one that is missing, so each is
        // counted by itself.
        int listed = 0;
        for (int i = 0; i < created->Count(); ++i) listed += created->GetKernObject(i) == s;
        EXPECT_EQ(listed, 1) << s->GetId();
    }
}

// What a billed entry billed stays, for an administrator outside the lock
// period as for an employee inside it, where the invoice and the values are
// otherwise open.
TEST_F(ProjektEintraege, ABilledEntryKeepsItsInvoiceEmployeeProjectPhaseAndValueFinally) {
    auto* p = NewProjekt("X100");
    // The entry gets a phase so that the phase member is a filled link when its right is asked.
    auto* billed = NewEntry<TVerrechneteLeistung>("VerrechneteLeistung", p, NewPhase(p, nullptr, "P1"));
    struct Situation {
        const char* name;
        std::vector<int> kinds;
        TDateTime joined;
    } situations[] = {{"administrator", {6}, EncodeDate(2000, 1, 1)}, {"in the lock period", {}, EncodeDate(2026, 4, 1)}};
    // The two situations leave different ways open: the first has the administrator's kind and no
    // lock, the second no named kind but a lock that keeps an open entry's invoice writable.
    // Neither may reach these members.
    for (const Situation& s : situations) {
        Grant(s.kinds);
        user->EintrittPerMember()->SetAsDate(s.joined);
        for (const char* member : {"Rechnung", "Bearbeiter", "Projekt", "phase", "xWertExt"}) {
            SCOPED_TRACE(std::string(s.name) + ": " + member);
            EXPECT_TRUE(Final(billed, 2, member));
            EXPECT_FALSE(billed->CheckRight(space.Session(), 2, member));
        }
    }
}

TEST_F(ProjektEintraege, AnotherEmployeesEntryNeedsTheControllerRightAndRecordingAccess) {
    auto* p = NewProjekt("X100");
    auto* other = space.New<TProjektbearbeiter>("Projektbearbeiter");
    TOffeneLeistung* s = NewService(p);
    // The user is neither the employee of the entry nor, after the next line, the leader of its
    // project, so no relation of that sort can give access.
    s->SetBearbeiter(other);
    p->SetprojektleiterObject(other);
    struct Row {
        std::vector<int> kinds;
        bool mayRead;
    } rows[] = {{{}, false}, {{17}, false}, {{9}, false}, {{9, 17}, true}};
    // Kind 9 or kind 17 alone is not enough; only the two together let the user read.
    for (const Row& r : rows) {
        Grant(r.kinds);
        bool isFinal = false, result = true;
        // Right 1 is reading. The result starts as true, so the hook itself must refuse in the
        // first three rows.
        s->DoCheckRight(space.Session(), 1, "Text", nullptr, isFinal, result);
        EXPECT_EQ(result, r.mayRead) << r.kinds.size();
    }
    // Nobody but a manager writes the cost rate.
    Grant({9, 17});
    bool isFinal = false, result = true;
    s->DoCheckRight(space.Session(), 2, "AnsatzKosten", nullptr, isFinal, result);
    // The same two kinds that open the entry for reading do not open this member for writing.
    EXPECT_FALSE(result);
}

TEST_F(ProjektEintraege, TheLinkRulesOfEmployeesPhasesAndInvoices) {
    auto* p = NewProjekt("X100");
    auto* q = NewProjekt("Y200");
    TProjektPhase* phase = NewPhase(p, nullptr, "P1");
    TOffeneLeistung* s = NewService(p);
    auto* inactive = space.New<TProjektbearbeiter>("Projektbearbeiter");
    inactive->AktivMember()->SetAsBoolean(false);
    TRechnung* mine = NewInvoice(p);
    TRechnung* foreign = NewInvoice(q);
    TRechnung* billed = NewInvoice(p);
    billed->VerrechnetMember()->SetAsBoolean(true);
    s->SetRechnungObject(mine);
    // With true as its last argument CheckLinkMember reports a refusal as an exception, and the
    // first line of its message is compared. A link that is allowed gives "(no error)".
    auto check = [&](const char* member, TKernObject* value) {
        return FirstLine(MessageOf<ExonBusinessRuleError>([&] { s->CheckLinkMember(member, value, 0, true); }));
    };
    EXPECT_EQ(check("Bearbeiter", nullptr), "Kein Bearbeiter nicht zulässig.");
    EXPECT_EQ(check("Bearbeiter", inactive), "Bearbeiter ist nicht aktiv.");
    phase->xAktivMember()->SetAsBoolean(false);
    EXPECT_EQ(check("phase", phase), "Es können keine Einträge auf inaktiven Phasen erfasst werden.");
    EXPECT_EQ(check("Rechnung", billed), "Einer verrechneten Rechnung können keine Einträge zugeordnet werden.");
    EXPECT_EQ(check("Rechnung", foreign), "Ein Eintrag darf nur zwischen Rechnungen desselben Projekts verschoben werden.");
    // The entry is on an open invoice at this point and may be taken off it.
    EXPECT_EQ(check("Rechnung", nullptr), "(no error)");
    // With false as the last argument the same refusal comes back as a plain false and nothing is
    // thrown.
    EXPECT_FALSE(s->CheckLinkMember("Rechnung", billed, 0, false));

    // A billed entry stays on its billed invoice.
    s->SetRechnungObject(billed);
    EXPECT_EQ(check("Rechnung", nullptr), "Einer verrechneten Rechnung können keine Einträge zugeordnet werden.");

    // An employee not assigned to a restricted project.
    auto* type = space.New<TProjektTyp>("Projekttyp");
    type->BearbeiterZuordnungMember()->SetAsBoolean(true);
    p->SettypObject(type);
    // The employee is made active again so that the check gets past the rule on inactive employees
    // and reaches the one on assignment.
    inactive->AktivMember()->SetAsBoolean(true);
    EXPECT_EQ(check("Bearbeiter", inactive), "Bearbeiter darf nicht für dieses Projekt erfassen.");
}

TEST_F(ProjektEintraege, TheDefaultPhaseIsTheOnlyActiveOneUnlessTheSettingNamesTheFirst) {
    auto* p = NewProjekt("X100");
    TProjektPhase* a = NewPhase(p, nullptr, "A");
    TProjektPhase* b = NewPhase(p, nullptr, "B");
    TOffeneLeistung* s = NewService(p);
    s->UpdatePhase();
    // With two active phases the choice is not clear, so the entry stays without one. Once B is
    // inactive, A is the only candidate and is taken.
    EXPECT_EQ(s->phaseObject(), nullptr);
    b->xAktivMember()->SetAsBoolean(false);
    s->UpdatePhase();
    EXPECT_EQ(s->phaseObject(), a);
    b->xAktivMember()->SetAsBoolean(true);
    s->phaseMember()->SetKernObject(b);
    // Both phases are active again, which would give no default, but a phase already chosen in the
    // same project is left alone.
    s->UpdatePhase();
    EXPECT_EQ(s->phaseObject(), b);  // a phase of the project stays

    // Moved to another project, the entry takes the phase of the same text.
    auto* q = NewProjekt("Y200");
    NewPhase(q, nullptr, "A");
    // The code is a small b where the old phase has a capital B, so the match has to ignore case.
    // The phase A beside it is the wrong choice that a plain first match would make.
    TProjektPhase* qb = NewPhase(q, nullptr, "b");
    s->SetProjekt(q);
    s->UpdatePhase();
    EXPECT_EQ(s->phaseObject(), qb);

    // With the setting the first active phase is taken.
    Setting<TBooleanProperty>("BooleanProperty", "StandardPhase")->PropertyValueMember()->SetAsBoolean(true);
    s->SetProjekt(p);
    // The phase is cleared first, because b would otherwise find B again by its text and the
    // setting would not be tried.
    s->phaseMember()->SetKernObject(nullptr);
    s->UpdatePhase();
    EXPECT_EQ(s->phaseObject(), a);
}

TEST_F(ProjektEintraege, BillingAndReopeningReplaceTheEntryByOneOfTheOtherClass) {
    auto* vat = space.New<TMWSTTyp>("MWSTTyp");
    vat->SatzMember()->SetAsCurrency(Currency::FromScaled(81000));
    vat->CodeMember()->SetAsString("N81");
    auto* p = NewProjekt("X100");
    TProjektPhase* phase = NewPhase(p, nullptr, "P1");
    TOffeneLeistung* open = NewService(p, phase);
    open->SetxMWSTTypObject(vat);
    TRechnung* invoice = NewInvoice(p);
    open->SetRechnungObject(invoice);
    open->TextMember()->SetAsString("Beratung\nzweite Zeile");
    open->ReferenzMember()->SetAsString("R-7");
    // The account and the value are set on the entry itself; the account has to appear among the
    // frozen values after billing and still be there as the override after reopening.
    open->xErtragskontoMember()->SetAsString("3400");
    open->xWertExtMember()->SetAsCurrency(Currency::FromScaled(1250000));
    auto* note = space.New<TUserEintrag>("Notiz");
    auto* link = space.New<TCustomLink>("CustomLink");
    // The link object names the entry from outside, so it shows whether such references are moved
    // to the new object as well.
    link->SetfromCustomLinksObject(open);
    link->SetcustomLinksObject(note);
    // The entry needs a row and an id of its own before the passage, so that the removal of the
    // one and the change of the other can be seen afterwards.
    space.Save();
    const int32_t openId = SystemSpace::IdOf(open);

    // The entry is replaced and not changed in place: the call returns a new object, and the test
    // uses open no more, only the id read before.
    TProjektEintrag* billed = open->MakeVerrechnet();
    ASSERT_NE(billed, nullptr);
    // The class is compared before the pointer is cast to it, since static_cast does not check it.
    EXPECT_EQ(billed->ClassType(), TVerrechneteLeistung::StaticClass());
    auto* b = static_cast<TVerrechneteLeistung*>(billed);
    EXPECT_EQ(b->TextMember()->GetAsString(), "Beratung\nzweite Zeile");
    EXPECT_EQ(b->ReferenzMember()->GetAsString(), "R-7");
    EXPECT_EQ(b->DatumMember()->GetAsDate(), EncodeDate(2026, 3, 2));
    EXPECT_EQ(b->xWertExtMember()->GetAsCurrency(), Currency::FromScaled(1250000));
    // The frozen members take over the account and VAT that applied at billing, so what was billed
    // no longer depends on the sources they came from.
    EXPECT_EQ(b->verrErtragskontoMember()->GetAsString(), "3400");
    EXPECT_EQ(b->verrMWSTCodeMember()->GetAsString(), "N81");
    EXPECT_EQ(b->verrMWSTSatzMember()->GetAsCurrency(), Currency::FromScaled(81000));
    EXPECT_TRUE(b->VerrechnetMember()->GetAsBoolean());
    // Every holder of a link names the new object.
    EXPECT_EQ(p->OffeneLeistungenMember()->Count(), 0);
    // The count is asserted and not merely expected, because the next line reads the first
    // element.
    ASSERT_EQ(p->VerrechneteLeistungenMember()->Count(), 1);
    EXPECT_EQ(p->VerrechneteLeistungenMember()->GetKernObject(0), b);
    EXPECT_EQ(phase->offeneLeistungenMember()->Count(), 0);
    EXPECT_EQ(phase->verrechneteLeistungenMember()->GetKernObject(0), b);
    EXPECT_EQ(invoice->LeistungenMember()->GetKernObject(0), b);
    EXPECT_EQ(user->VerrechneteLeistungenMember()->GetKernObject(0), b);
    EXPECT_EQ(user->OffeneLeistungenMember()->Count(), 0);
    ASSERT_EQ(b->customLinksMember()->Count(), 1);
    EXPECT_EQ(b->customLinksMember()->GetKernObject(0), note);

    // The exchange reaches the tables with this save: the open row goes, a billed one with a new
    // id comes.
    space.Save();
    EXPECT_NE(SystemSpace::IdOf(b), openId);
    EXPECT_EQ(space.Scalar("select count(*) from offeneleistung").AsString(), "0");
    EXPECT_EQ(space.Scalar("select count(*) from verrechneteleistung").AsString(), "1");
    EXPECT_EQ(b->MakeVerrechnet(), nullptr);  // already billed

    // Reopening gives an open entry again with the frozen values cleared.
    TProjektEintrag* reopened = b->MakeOffen();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->ClassType(), TOffeneLeistung::StaticClass());
    EXPECT_EQ(reopened->TextMember()->GetAsString(), "Beratung\nzweite Zeile");
    EXPECT_EQ(reopened->verrErtragskontoMember()->GetAsString(), "");
    EXPECT_EQ(reopened->verrMWSTCodeMember()->GetAsString(), "");
    // The rate is null after reopening and not zero, which would read as a rate of 0.
    EXPECT_TRUE(reopened->verrMWSTSatzMember()->IsNull());
    // Only the frozen account was cleared. The entry's own 3400 has passed through both
    // replacements and applies again.
    EXPECT_EQ(reopened->ErtragskontoMember()->GetAsString(), "3400");
    EXPECT_EQ(p->OffeneLeistungenMember()->GetKernObject(0), reopened);
    EXPECT_EQ(p->VerrechneteLeistungenMember()->Count(), 0);
    EXPECT_EQ(reopened->customLinksMember()->GetKernObject(0), note);
    space.Save();
    EXPECT_EQ(space.Scalar("select count(*) from offeneleistung").AsString(), "1");
    EXPECT_EQ(space.Scalar("select count(*) from verrechneteleistung").AsString(), "0");
}

TEST_F(ProjektEintraege, AFailingPassageLeavesTheOldEntryAndNoNewOne) {
    auto* p = NewProjekt("X100");
    TOffeneLeistung* open = NewService(p);
    auto* note = space.New<TUserEintrag>("Notiz");
    auto* link = space.New<TCustomLink>("CustomLink");
    link->SetfromCustomLinksObject(open);
    link->SetcustomLinksObject(note);
    open->TextMember()->SetAsString("bleibt");
    space.Save();
    // The callback runs during the replacement and is handed two entries, so its exception comes
    // when the passage has already begun.
    auto failing = [](TProjektEintrag*, TProjektEintrag*) { throw Exception("kind step failed"); };
    // The exception reaches the caller unchanged; the expectations after it check that text,
    // project list and custom link are as before.
    EXPECT_EQ(MessageOf<Exception>([&] { projekte::ReplaceEntry(open, true, failing); }), "kind step failed");
    EXPECT_EQ(open->TextMember()->GetAsString(), "bleibt");
    ASSERT_EQ(p->OffeneLeistungenMember()->Count(), 1);
    EXPECT_EQ(p->OffeneLeistungenMember()->GetKernObject(0), open);
    EXPECT_EQ(p->VerrechneteLeistungenMember()->Count(), 0);
    ASSERT_EQ(open->customLinksMember()->Count(), 1);
    EXPECT_EQ(open->customLinksMember()->GetKernObject(0), note);
    // No billed object may be left in memory either, because the save that follows would otherwise
    // write it.
    EXPECT_EQ(space.System()->GetClassByExpressionName("VerrechneteLeistung")->Count(), 0);
    space.Save();
    EXPECT_EQ(space.Scalar("select count(*) from offeneleistung").AsString(), "1");
    EXPECT_EQ(space.Scalar("select count(*) from verrechneteleistung").AsString(), "0");
}

}  // namespace
}  // namespace kalmor::test
