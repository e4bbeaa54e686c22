// The evaluation objects on an embedded database: sums and rates of the
// stored period rows, one statement per batch of 200 ids, the refusal of
// filters that are not ids, the level filter of the employee comparison and
// what a user without the right "benchmarking" is offered; a reader who may
// not read a member of services reads none of its sums in the period rows
// or in the evaluations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/evaluations/tests/EvaluationValues.h"
#include "business/core/SystemContext.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "business/users/RightKinds.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"
#include "testing/persistence/RecordingEngine.h"

namespace kalmor::test {
namespace {

// A stored period row of a project and an employee.
struct RowValues {
    // Tests name just the fields they need by designated initializers. These must follow the order
    // of declaration, so a field moved here breaks the callers that list it. A key left out stays
    // -1, which stands for none.
    int32_t Projekt = -1, Bearbeiter = -1;
    int32_t MinutenIntOffen = 0, MinutenIntVerrechnet = 0, MinutenIntOffenUnprod = 0;
    // Whole currency units; NewRow turns them into Currency through curr::FromInt.
    int64_t WertExtOffen = 0, WertExtVerrechnet = 0, WertIntVerrechnet = 0, KostenDirekt = 0;
    int32_t Phase = -1;
};

// Writes a row directly, as if a calculation had left it, so the evaluations can be tested without
// the processor. The row is not saved here: the caller saves before anything queries the table.
TAuswertSumme* NewRow(TKernSystem* system, TAuswertPeriode* periode, const RowValues& v) {
    auto* row = TKernObject::CreateOfClass<TAuswertSumme>(system);
    row->periodeMember()->SetKernObject(periode);
    // Clear comes before the values are set, so nothing it resets can undo them.
    row->Clear();
    row->ProjektMember()->SetAsInteger(v.Projekt);
    row->BearbeiterMember()->SetAsInteger(v.Bearbeiter);
    // These three parts of the key are the same in all rows of this file: a test that needs one of
    // them must set it on the row itself.
    for (TBAInteger* key : {row->ProjektleiterMember(), row->HBMember(), row->TypMember()}) key->SetAsInteger(-1);
    row->PhaseMember()->SetAsInteger(v.Phase);
    row->LeistungCountMember()->SetAsInteger(1);
    row->MinutenIntOffenMember()->SetAsInteger(v.MinutenIntOffen);
    row->MinutenIntVerrechnetMember()->SetAsInteger(v.MinutenIntVerrechnet);
    row->MinutenIntOffenUnprodMember()->SetAsInteger(v.MinutenIntOffenUnprod);
    row->WertExtOffenMember()->SetAsCurrency(curr::FromInt(v.WertExtOffen));
    row->WertExtVerrechnetMember()->SetAsCurrency(curr::FromInt(v.WertExtVerrechnet));
    row->WertIntVerrechnetMember()->SetAsCurrency(curr::FromInt(v.WertIntVerrechnet));
    row->KostenDirektMember()->SetAsCurrency(curr::FromInt(v.KostenDirekt));
    return row;
}

// Makes the evaluation in the system of its master, gives its members their starting values and
// only then the caption and the master. It calculates nothing; a test adds its filters first and
// then starts the calculation.
template <class T>
T* NewEvaluation(TAuswertMaster* master, const char* caption = "") {
    auto* e = TKernObject::CreateOfClass<T>(master->GetKernSystem());
    e->InitializeWerte();
    e->CaptionMember()->SetAsString(caption);
    e->MasterMember()->SetKernObject(master);
    return e;
}

// Keeps the order of the list, so a comparison with the result checks the order of the offered
// evaluations as well as their captions.
std::vector<std::string> Captions(TKernObjectList* list) {
    std::vector<std::string> captions;
    for (int i = 0; i < list->Count(); ++i)
        captions.push_back(static_cast<TAuswertBase*>(list->GetKernObject(i))->CaptionMember()->GetAsString());
    return captions;
}

// Two employees of different levels, one of them logged in, with a period and a project that are
// already saved. Stored rows are written by the tests, so no calculation of the period runs here.
class Auswertungen : public ::testing::Test {
protected:
    Auswertungen() : space(AnsweredUserInstaller()) {
        TKernOcl::RegisterAsSystemEvaluator();
        senior = Level("Senior");
        junior = Level("Junior");
        user = Employee("Anna", senior);
        other = Employee("Beat", junior);
        space.Session()->SetLoginObject(user);
        Allow(false);
        periode = space.New<TAuswertPeriode>("AuswertPeriode");
        projekt = space.New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P");
        // Period and project are saved before the tests build rows and filters from their ids.
        space.Save();
    }
    // The right "benchmarking" is answered first, so the flag decides whatever number that kind
    // has. After it, kinds up to 5 are granted and the others get their default back.
    void Allow(bool benchmarking) {
        SetAnsweredRights([benchmarking](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool d) {
            if (kind == kRightBenchmarking) return benchmarking;
            return kind <= 5 ? true : d;
        });
    }
    TBearbeiterStufe* Level(const char* name) {
        auto* level = space.New<TBearbeiterStufe>("BearbeiterStufe");
        level->BezeichnungMember()->SetAsString(name);
        return level;
    }
    TProjektbearbeiter* Employee(const char* name, TBearbeiterStufe* level) {
        auto* e = space.New<TProjektbearbeiter>("Projektbearbeiter");
        e->NameMember()->SetAsString(name);
        e->KuerzelMember()->SetAsString(name);
        e->AktivMember()->SetAsBoolean(true);
        e->SetStufeObject(level);
        return e;
    }
    // What the entry is decides which evaluations the master offers: an employee, a project, an
    // activity and a folder each get another list in the tests below. Tests make a new master
    // after changing the rights.
    TAuswertMaster* Master(TKernObject* entry) {
        auto* master = TKernObject::CreateOfClass<TAuswertMaster>(space.System());
        master->EintragMember()->SetKernObject(entry);
        master->PeriodeMember()->SetKernObject(periode);
        return master;
    }
    int32_t Id(TKernObject* o) { return SystemSpace::IdOf(o); }

    SystemSpace space;
    TBearbeiterStufe* senior = nullptr;
    TBearbeiterStufe* junior = nullptr;
    TProjektbearbeiter* user = nullptr;
    TProjektbearbeiter* other = nullptr;
    TAuswertPeriode* periode = nullptr;
    TProjekt* projekt = nullptr;
};

TEST_F(Auswertungen, AnOverviewSumsThePeriodRowsOnceAndDerivesItsRates) {
    NewRow(space.System(), periode,
           {.Projekt = Id(projekt), .Bearbeiter = Id(user), .MinutenIntOffen = 60, .MinutenIntVerrechnet = 60,
            .MinutenIntOffenUnprod = 30, .WertExtOffen = 100, .WertExtVerrechnet = 200, .WertIntVerrechnet = 250,
            .KostenDirekt = 150});
    // An id that no test object is meant to have: the row lies in the right period and only the
    // project filter keeps it out. Its 999 minutes would stand out in the sums.
    NewRow(space.System(), periode, {.Projekt = Id(projekt) + 1000, .Bearbeiter = Id(user), .MinutenIntOffen = 999});
    // Rows of another period do not count.
    auto* later = space.New<TAuswertPeriode>("AuswertPeriode");
    NewRow(space.System(), later, {.Projekt = Id(projekt), .Bearbeiter = Id(user), .MinutenIntOffen = 999});
    space.Save();
    TAuswertMaster* master = Master(projekt);
    auto* overview = NewEvaluation<TAuswertSingle>(master, "Übersicht");
    // M is the name the statement gives the table of the rows. A filter has the form of column,
    // equals sign and id; anything more is refused when the evaluation calculates.
    overview->AddFilter("M.PROJEKT=" + std::to_string(Id(projekt)));

    // Reading this member is what starts the calculation, as the test makes no call to Calculate.
    // It must therefore come before the sums are read.
    EXPECT_TRUE(overview->DoCalculateMember()->GetAsBoolean());
    EXPECT_EQ(overview->SumMinutenIntMember()->GetAsInteger(), 120);
    EXPECT_EQ(overview->SumMinutenIntOffenMember()->GetAsInteger(), 60);
    EXPECT_EQ(TextOfAmount(overview->SumWertExtMember()->GetAsCurrency()), "300");
    EXPECT_EQ(TextOfAmount(overview->SumKostenMember()->GetAsCurrency()), "150");
    EXPECT_EQ(TextOfAmount(overview->SumMinutenIntUnproduktivMember()->GetAsCurrency()), "30");
    // 200 billed of 300 in all, kept to four decimals.
    EXPECT_EQ(TextOfAmount(overview->ProzWertExtVerrechnetMember()->GetAsCurrency()), "66.6667");
    // 30 unproductive minutes of 120.
    EXPECT_EQ(TextOfAmount(overview->ProzMinutenIntUnproduktivMember()->GetAsCurrency()), "25");
    // The billed internal value less the billed external one: 250 - 200.
    EXPECT_EQ(TextOfAmount(overview->SumWertDiffVerrechnetMember()->GetAsCurrency()), "50");
    // This profit sets only the billed value against the costs, 200 - 150 = 50; the next one takes
    // the open value too, 300 - 150 = 150.
    EXPECT_EQ(TextOfAmount(overview->SumGewinnKostenMember()->GetAsCurrency()), "50");
    EXPECT_EQ(TextOfAmount(overview->SumGewinnKalkMember()->GetAsCurrency()), "150");
    // A rate is an amount per hour of all minutes. 120 minutes are 2 hours, so costs of 150 give
    // 75 and the profit of 50 gives 25.
    EXPECT_EQ(TextOfAmount(overview->SatzKostenMember()->GetAsCurrency()), "75");
    EXPECT_EQ(TextOfAmount(overview->SatzGewinnKostenMember()->GetAsCurrency()), "25");
    EXPECT_EQ(TextOfAmount(overview->SatzVerrProPraesenzMember()->GetAsCurrency()), "200");
    EXPECT_EQ(TextOfAmount(overview->KostensatzMember()->GetAsCurrency()), "75");
    // Computed once.
    overview->DoCalculateMember()->SetDeriverState(KernDeriverValueOutOfDate);
    // Marking the member out of date makes it derive again, but now it answers false because the
    // sums are there. A second pass over the rows would have doubled the minutes to 240.
    EXPECT_FALSE(overview->DoCalculateMember()->GetAsBoolean());
    EXPECT_EQ(overview->SumMinutenIntMember()->GetAsInteger(), 120);

    // Costs without minutes give no rate per hour.
    auto* costsOnly = NewEvaluation<TAuswertSingle>(master);
    costsOnly->SumKostenMember()->SetAsCurrency(curr::FromInt(100));
    costsOnly->SumWertExtVerrechnetMember()->SetAsCurrency(curr::FromInt(300));
    // Derives rates and differences from the sums set by hand, without a query. The minutes are
    // still 0 here, so a division by hours must be avoided.
    costsOnly->CalcInternal();
    EXPECT_EQ(TextOfAmount(costsOnly->SatzKostenMember()->GetAsCurrency()), "0");
    EXPECT_EQ(TextOfAmount(costsOnly->SatzGewinnKostenMember()->GetAsCurrency()), "0");
    // A difference needs no minutes, so 300 - 100 is still given while the rates stay at 0.
    EXPECT_EQ(TextOfAmount(costsOnly->SumGewinnKostenMember()->GetAsCurrency()), "200");
    master->Delete();
}

// A member of services refused to the reader in turn, the members of the
// period rows and of an overview made from it, and the overview's members
// that stay readable with their values.
struct RefusedServiceMember {
    const char* Service;
    std::vector<const char*> RowMembers, EvaluationMembers;
    // The texts follow from the row that AReaderReadsNoSumOfAMemberOfServicesHeMayNotRead stores.
    // Whoever changes its amounts must change them here too.
    std::vector<std::pair<const char*, const char*>> Readable;
};
// A derived member is hidden as soon as one of its inputs is. SumGewinnKosten is billed value less
// costs, so it stands in the lists of WertExt and of WertKosten, yet stays readable with 50 when
// only WertInt or MinutenInt is refused. A new derived member belongs in the list of each input it
// uses.
const RefusedServiceMember kRefusedServiceMembers[] = {
    {"WertExt",
     {"WertExtOffen", "WertExtVerrechnet", "WertExtOffenUnprod", "WertExtVerrechnetUnprod", "WertExtIndirekt"},
     {"SumWertExt", "SumWertExtOffen", "SumWertExtVerrechnet", "SumWertExtProduktiv", "ProzWertExtVerrechnet",
      "SumWertDiffVerrechnet", "SumGewinnKosten", "SumGewinnKalk", "GewinnSum", "SatzGewinnKosten",
      "SatzVerrProPraesenz"},
     {{"SumKosten", "150"}, {"SumMinutenInt", "120"}, {"SatzKosten", "75"}}},
    {"WertInt",
     {"WertIntOffen", "WertIntVerrechnet"},
     {"SumWertInt", "SumWertIntVerrechnet", "SumWertDiffVerrechnet", "ProzWertDiffVerrechnet"},
     {{"SumWertExt", "300"}, {"SumGewinnKosten", "50"}}},
    {"WertKosten",
     {"KostenDirekt", "KostenIndirekt", "Normkosten"},
     {"SumKosten", "Kostensum", "SatzKosten", "Kostensatz", "SumGewinnKosten", "SumGewinnKalk", "GewinnSatz"},
     {{"SumWertExt", "300"}, {"SumWertDiffVerrechnet", "50"}, {"SumMinutenInt", "120"}}},
    {"MinutenInt",
     {"MinutenIntOffen", "MinutenIntVerrechnet", "MinutenIntOffenUnprod", "MinutenIntVerrechnetUnprod"},
     {"SumMinutenInt", "SumMinutenIntOffen", "SumMinutenIntUnproduktiv", "SumMinutenDiffVerrechnet",
      "ProzMinutenIntUnproduktiv", "SatzKosten", "SatzGewinnKosten", "SatzVerrProPraesenz"},
     {{"SumWertExt", "300"}, {"SumKosten", "150"}, {"SumGewinnKosten", "50"}}},
};

// A stored row's value and cost sums may hold the planned values, planned
// costs and discounts of flat-rate phases and invoices and the employees'
// salaries: a reader refused one of those reads no sum it may be part of.
TEST_F(Auswertungen, AReaderReadsNoSumThatAFlatRateValueOrASalaryHeMayNotReadMayBePartOf) {
    // The row belongs to the other employee, so the reader gets no answer that might rest on the
    // row being his own.
    TAuswertSumme* row = NewRow(space.System(), periode,
                                {.Projekt = Id(projekt), .Bearbeiter = Id(other), .MinutenIntOffen = 60,
                                 .WertExtOffen = 100, .WertIntVerrechnet = 250, .KostenDirekt = 150});
    space.Save();
    struct Case {
        TClass cls;
        const char* refused;
        // The members of the list "all" that must be refused in this case; the rest of that list
        // must stay readable.
        std::vector<const char*> hidden;
    };
    // Each case checks all four members, so it fails on a sum that is refused needlessly as well
    // as on one that slips through. The minutes stand in no hidden list, since none of the refused
    // amounts goes into them.
    const std::vector<const char*> all = {"WertExtOffen", "WertIntVerrechnet", "KostenDirekt", "MinutenIntOffen"};
    // The last case is the counter-check: a refused description is part of no sum and hides
    // nothing.
    for (const Case& c : std::vector<Case>{
             {TProjektPhase::StaticClass(), "PLANWERTEXT", {"WertExtOffen", "WertIntVerrechnet"}},
             {TProjektPhase::StaticClass(), "PLANKOSTENLEISTUNG", {"KostenDirekt"}},
             {TRechnung::StaticClass(), "PAUSCHALBETRAG", {"WertExtOffen", "WertIntVerrechnet"}},
             {TRechnung::StaticClass(), "TOTALRABATTBETRAG", {"WertExtOffen"}},
             {TBearbeiterVorgabe::StaticClass(), "LOHN", {"KostenDirekt"}},
             {TBearbeiterVorgabe::StaticClass(), "GEMEINKOSTEN", {"KostenDirekt"}},
             {TProjektPhase::StaticClass(), "BESCHREIBUNG", {}},
         }) {
        SCOPED_TRACE(c.refused);
        SetAnsweredRights([&](TProjektbearbeiter*, int kind, TClass cls, TKernObject*, const std::string& member, bool d) {
            // Must be refused for the case to mean anything, because a supervisor may read the
            // sums whatever else is refused.
            if (kind == kRightSupervisor) return false;
            // The class may be null, hence the test before InheritsFrom. Descendants of the class
            // are refused as well, and the letter case of the member does not matter.
            if (kind == kRightRead && cls && cls->InheritsFrom(c.cls) && text::SameText(member, c.refused)) return false;
            return kind <= 5 ? true : d;
        });
        for (const char* member : all) {
            const bool hidden = std::find_if(c.hidden.begin(), c.hidden.end(), [&](const char* h) {
                                    return text::SameText(h, member);
                                }) != c.hidden.end();
            EXPECT_EQ(row->CheckRight(space.Session(), kRightRead, member), !hidden) << member;
        }
    }
    // The last answer still holds a reference to the loop's case, which is gone by now. Replacing
    // it keeps any later check of a right from calling it.
    Allow(false);
}

// For each refused member of services the test goes through four states: refused, granted again on
// the same evaluation, read by a supervisor, and read in the system context. The results are
// compared with an overview made before any refusal.
TEST_F(Auswertungen, AReaderReadsNoSumOfAMemberOfServicesHeMayNotRead) {
    TAuswertSumme* row = NewRow(space.System(), periode,
                                {.Projekt = Id(projekt), .Bearbeiter = Id(other), .MinutenIntOffen = 60,
                                 .MinutenIntVerrechnet = 60, .MinutenIntOffenUnprod = 30, .WertExtOffen = 100,
                                 .WertExtVerrechnet = 200, .WertIntVerrechnet = 250, .KostenDirekt = 150});
    space.Save();
    TAuswertMaster* master = Master(projekt);
    // Makes and calculates a new overview at each call, so the rights answered at that moment
    // decide which members it fills.
    const auto overview = [&] {
        auto* e = NewEvaluation<TAuswertSingle>(master, "Übersicht");
        e->AddFilter("M.PROJEKT=" + std::to_string(Id(projekt)));
        e->Calculate();
        return e;
    };
    // A member's value as text; empty when it holds none.
    const auto value = [](TKernObject* o, const char* member) -> std::string {
        // A null attribute and a name that leads to no attribute both give the empty text.
        auto* m = dynamic_cast<TKernAttribute*>(o->FindMemberByName(member));
        if (!m || m->IsNull()) return "";
        // Amounts are handled first, because the whole number in the last line would cut off their
        // decimals, as in 66.6667.
        if (auto* amount = dynamic_cast<TBACurrency*>(m)) return TextOfAmount(amount->GetAsCurrency());
        return std::to_string(m->GetAsVariant().AsInt64());
    };
    const auto readable = [](TKernObject* o, const char* member) { return ReadAllowed(o->FindMemberByName(member)); };
    const auto refuse = [](const char* refused, bool supervisor) {
        // Copies what it uses: the answer is kept and called long after refuse has returned.
        SetAnsweredRights([=](TProjektbearbeiter*, int kind, TClass cls, TKernObject*, const std::string& member, bool d) {
            if (kind == kRightSupervisor) return supervisor;
            // The check on TLeistung covers open and billed services alike, since both descend
            // from it.
            if (kind == kRightRead && cls && cls->InheritsFrom(TLeistung::StaticClass()) && text::SameText(member, refused))
                return false;
            return kind <= 5 ? true : d;
        });
    };
    // Made while the fixture's answer still grants reading. It is the yardstick for the values
    // below, so it must come before the first refusal.
    TAuswertSingle* all = overview();
    for (const RefusedServiceMember& r : kRefusedServiceMembers) {
        SCOPED_TRACE(r.Service);
        refuse(r.Service, false);
        TAuswertSingle* e = overview();
        for (const char* member : r.RowMembers) {
            // The stored row is asked for the right at each call. The same object is refused here
            // and granted further down without being reloaded or calculated.
            EXPECT_FALSE(row->CheckRight(space.Session(), kRightRead, member)) << member;
            // The number of services is guarded by no member of services and shows that the
            // refusal does not cover the whole row.
            EXPECT_TRUE(row->CheckRight(space.Session(), kRightRead, "LeistungCount"));
        }
        for (const char* member : r.EvaluationMembers) {
            EXPECT_FALSE(readable(e, member)) << member;
            // Besides being marked unreadable the member holds no value, so code that reads it
            // without asking for the right finds nothing either.
            EXPECT_EQ(value(e, member), "") << member;
        }
        for (const auto& [member, shown] : r.Readable) {
            EXPECT_TRUE(readable(e, member)) << member;
            EXPECT_EQ(value(e, member), shown) << member;
        }
        // A calculation with the right takes the marks back.
        Allow(false);
        // A finished evaluation is not calculated twice. The mark has to be cleared, or Calculate
        // would leave the members empty and refused.
        e->calculatedMember()->SetAsBoolean(false);
        e->Calculate();
        for (const char* member : r.EvaluationMembers) {
            EXPECT_TRUE(readable(e, member)) << member;
            EXPECT_EQ(value(e, member), value(all, member)) << member;
        }
        // A supervisor and the system context read every sum.
        for (bool supervisor : {true, false}) {
            // The member stays refused in both rounds; only the way round the refusal differs. The
            // first round answers the supervisor right with true, the second denies it and relies
            // on the system context.
            refuse(r.Service, supervisor);
            // Holds the system context open until the end of the round and is null in the
            // supervisor's round. It has to exist before the overview below is calculated.
            std::unique_ptr<TSystemContext> system(supervisor ? nullptr : new TSystemContext);
            TAuswertSingle* seen = overview();
            for (const char* member : r.RowMembers) EXPECT_TRUE(row->CheckRight(space.Session(), kRightRead, member)) << member;
            for (const char* member : r.EvaluationMembers) {
                EXPECT_TRUE(readable(seen, member)) << member;
                EXPECT_EQ(value(seen, member), value(all, member)) << member;
            }
        }
        // Ends the round with the plain reader, so the next member starts without the refusal of
        // this one.
        Allow(false);
    }
    // Makes sure the yardstick holds real figures, 100 + 200 and 60 + 60. If it were empty, the
    // comparisons above would agree on nothing but empty texts.
    EXPECT_EQ(value(all, "SumWertExt"), "300");
    EXPECT_EQ(value(all, "SumMinutenInt"), "120");
    master->Delete();
}

TEST_F(Auswertungen, TheLevelFilterOfTheEmployeeComparisonMatchesWholeLevels) {
    auto* multi = NewEvaluation<TAuswertMultiBearbeiter>(Master(projekt));
    EXPECT_EQ(multi->StufenMember()->GetAsString(), "Senior, Junior,") << "every level at creation";
    // Makes a detail row by hand and ties it to the comparison, so the filter can be tried without
    // stored rows or a calculation.
    auto row = [&](const char* stufe, const char* caption) {
        auto* r = NewEvaluation<TAuswertSubDetail>(static_cast<TAuswertMaster*>(multi->MasterMember()->GetKernObject()));
        r->stufeMember()->SetAsString(stufe);
        r->CaptionMember()->SetAsString(caption);
        r->SetMultiObject(multi);
        return r;
    };
    // A row without a level is shown in every case, even when no level is chosen at all.
    TAuswertSubDetail* none = row("", "keine Angabe");
    TAuswertSubDetail* senior = row("Senior", "Anna");
    // The text "or" is found inside both "Senior" and "Junior". The row is expected in no case,
    // which a plain search for the text within the filter would get wrong.
    TAuswertSubDetail* part = row("or", "Carl");
    TAuswertSubDetail* junior = row("Junior", "Beat");
    // The list is read the same with or without a comma at its end, and the order of the levels
    // does not change that of the rows. "nior" is part of both names but matches neither.
    const struct {
        const char* stufen;
        std::vector<TAuswertSubDetail*> shown;
    } cases[] = {
        {"Senior, Junior, ", {none, senior, junior}},
        {"Senior, ", {none, senior}},
        {"Junior, Senior", {none, senior, junior}},
        {"nior, ", {none}},
        {"", {none}},
    };
    for (const auto& c : cases) {
        // The shown rows follow from the filter when they are next read; no new calculation is
        // needed between the cases.
        multi->StufenMember()->SetAsString(c.stufen);
        std::vector<TAuswertSubDetail*> shown;
        TKernObjectList* details = multi->DetailsMember();
        for (int i = 0; i < details->Count(); ++i) shown.push_back(static_cast<TAuswertSubDetail*>(details->GetKernObject(i)));
        EXPECT_EQ(shown, c.shown) << c.stufen;
    }
    (void)part;
}

// The right works in two places: it decides what a master offers, and it limits the rows that an
// offered evaluation may sum.
TEST_F(Auswertungen, WithoutBenchmarkingAnEmployeeIsOfferedNothingAndAProjectShowsOnlyHisOwnRows) {
    NewRow(space.System(), periode, {.Projekt = Id(projekt), .Bearbeiter = Id(user), .MinutenIntOffen = 60});
    NewRow(space.System(), periode, {.Projekt = Id(projekt), .Bearbeiter = Id(other), .MinutenIntOffen = 90});
    space.Save();
    // Without this setting the same project is not offered "Taetigkeiten", as the skill test below
    // shows.
    periode->useTypMember()->SetAsBoolean(true);
    struct Case {
        bool benchmarking;
        std::vector<std::string> ownEntry, projectEntry;
        // Without the right only the reader's own 60 minutes count; with it 60 + 90 = 150.
        int32_t overviewMinutes;
        std::vector<TProjektbearbeiter*> employees;
    };
    const Case cases[] = {
        {false, {}, {"Übersicht", "Bearbeiters", "Taetigkeiten"}, 60, {user}},
        {true,
         // A new project is led by the user who makes it.
         {"Übersicht", "Projekte", "Kunden", "für Projektleiters", "für Hauptbearbeiters", "Taetigkeiten",
          "Projekte als Projektleiter", "Bearbeiters als Projektleiter"},
         {"Übersicht", "Bearbeiters", "Taetigkeiten"},
         150,
         {user, other}},
    };
    // The right is answered before the masters are made, and each round makes new ones, so no list
    // offered under the other answer is used again.
    for (const Case& c : cases) {
        Allow(c.benchmarking);
        TAuswertMaster* own = Master(user);
        EXPECT_EQ(Captions(own->AuswertungenMember()), c.ownEntry) << c.benchmarking;
        TAuswertMaster* master = Master(projekt);
        TKernObjectList* offered = master->AuswertungenMember();
        // Has to stop the test on a difference, because the evaluations are taken by position and
        // cast: the overview at 0, the comparison of employees at 1.
        ASSERT_EQ(Captions(offered), c.projectEntry) << c.benchmarking;
        auto* overview = static_cast<TAuswertSingle*>(offered->GetKernObject(0));
        overview->Calculate();
        EXPECT_EQ(overview->SumMinutenIntMember()->GetAsInteger(), c.overviewMinutes) << c.benchmarking;
        auto* employees = static_cast<TAuswertMultiBearbeiter*>(offered->GetKernObject(1));
        employees->Calculate();
        std::vector<std::pair<std::string, std::string>> rows;
        TKernObjectList* details = employees->DetailsMember();
        for (int i = 0; i < details->Count(); ++i) {
            auto* row = static_cast<TAuswertSubDetail*>(details->GetKernObject(i));
            rows.emplace_back(row->CaptionMember()->GetAsString(), row->stufeMember()->GetAsString());
        }
        // Both lists are sorted before they are compared, so the test does not depend on the order
        // in which the employees come.
        std::sort(rows.begin(), rows.end());
        std::vector<std::pair<std::string, std::string>> expected;
        // A detail row carries the employee's own representation as its caption, and that of his
        // level as the text the level filter works on.
        for (TProjektbearbeiter* e : c.employees) expected.emplace_back(e->GetStringRepresentation(1), e->StufeObject()->GetStringRepresentation(1));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected) << c.benchmarking;
        own->Delete();
        master->Delete();
    }
}

// An activity loses only the comparison of employees when the right is missing, while a folder of
// employees loses its whole list, since even its other comparisons are about those employees.
TEST_F(Auswertungen, WithoutBenchmarkingAnActivityAndAFolderOfEmployeesCompareNoEmployees) {
    periode->useTypMember()->SetAsBoolean(true);
    auto* activity = space.New<TTaetigkeit>("Taetigkeit");
    auto* team = space.New<TOrdner>("Ordner");
    // The types of a folder have a say in what is offered for it, so the folder must name
    // employees here besides holding them.
    team->TypesMember()->SetAsString("Projektbearbeiter");
    team->Add(user);
    team->Add(other);
    space.Save();
    struct Case {
        bool benchmarking;
        std::vector<std::string> activityEntry, teamEntry;
    };
    const Case cases[] = {
        {false, {"Übersicht", "Projekte", "Kunden"}, {}},
        {true,
         {"Übersicht", "Bearbeiters", "Projekte", "Kunden"},
         {"Bearbeitervergleich", "Projektleitervergleich", "Hauptbearbeitervergleich", "Tätigkeitenvergleich", "Projekte",
          "Kundenvergleich"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.benchmarking);
        Allow(c.benchmarking);
        // Both entries are cast to TKernObject so that the two pairs have one type, which a braced
        // list in a loop needs. The expected captions are pointed to, not copied.
        for (auto [entry, expected] : {std::pair{static_cast<TKernObject*>(activity), &c.activityEntry},
                                       std::pair{static_cast<TKernObject*>(team), &c.teamEntry}}) {
            TAuswertMaster* master = Master(entry);
            EXPECT_EQ(Captions(master->AuswertungenMember()), *expected);
            master->Delete();
        }
    }
}

// A skill evaluation groups the rows by the field of the skill entry of the
// row's employee for the period's year that is filed in a folder together
// with the row's phase; a folder of skill entries compares their employees.
TEST_F(Auswertungen, SkillEvaluationsGroupByTheSkillFiledWithThePhase) {
    // Only the end of the period is moved, and that is enough for the skill entries of 2026 to
    // count.
    periode->bisDatumMember()->SetAsDate(EncodeDate(2026, 12, 31));
    projekt->SettypObject(space.New<TProjektTyp>("Projekttyp"));  // a project comparison shows projects by type
    auto* phase = space.New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(projekt);
    phase->CodeMember()->SetAsString("A");
    // The two texts go into separate fields: the first is what "Skill Kompetenz" groups by, the
    // second what "Skill Entwicklung" groups by.
    auto skill = [&](TProjektbearbeiter* e, int year, const char* kompetenz, const char* entwicklung) {
        auto* s = space.New<TSkillEintrag>("SkillEintrag");
        s->SetbearbeiterObject(e);
        s->jahrMember()->SetAsInteger(year);
        s->skillFeld1Member()->SetAsString(kompetenz);
        s->skillFeld2Member()->SetAsString(entwicklung);
        return s;
    };
    TSkillEintrag* mine = skill(user, 2026, "C++", "Rust");
    TSkillEintrag* his = skill(other, 2026, "Java", "Go");
    // Filed with the phase, but for the wrong year, so neither Pascal nor Ada may show up as a
    // group. The entry after it has the right year and fails for want of a folder.
    TSkillEintrag* lastYear = skill(user, 2025, "Pascal", "Ada");
    skill(other, 2026, "Cobol", "Fortran");  // filed with no phase
    auto* team = space.New<TOrdner>("Ordner");
    // The element type is written out because the phase and the skill entries are pointers to
    // different classes, from which the compiler could not work out one type for the list.
    for (TUserEintrag* e : std::initializer_list<TUserEintrag*>{phase, mine, his, lastYear}) team->Add(e);
    auto* skills = space.New<TOrdner>("Ordner");
    // Holds the entry of one employee only. The evaluations of this folder must therefore leave
    // out the other employee's 90 minutes.
    skills->Add(mine);
    // Saved before the rows are made, as the rows carry the id of the phase.
    space.Save();
    NewRow(space.System(), periode, {.Projekt = Id(projekt), .Bearbeiter = Id(user), .MinutenIntOffen = 60, .Phase = Id(phase)});
    NewRow(space.System(), periode, {.Projekt = Id(projekt), .Bearbeiter = Id(other), .MinutenIntOffen = 90, .Phase = Id(phase)});
    space.Save();
    // Calculates a comparison and gives its rows as caption and minutes, sorted so the expected
    // lists can be written by name. The evaluation passed in must be a TAuswertMulti, as the cast
    // is not checked.
    auto rowsOf = [](TAuswertBase* e) {
        e->Calculate();
        std::vector<std::pair<std::string, int32_t>> rows;
        TKernObjectList* details = static_cast<TAuswertMulti*>(e)->DetailsMember();
        for (int i = 0; i < details->Count(); ++i) {
            auto* row = static_cast<TAuswertSubDetail*>(details->GetKernObject(i));
            rows.emplace_back(row->CaptionMember()->GetAsString(), row->SumMinutenIntMember()->GetAsInteger());
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    using Rows = std::vector<std::pair<std::string, int32_t>>;

    TAuswertMaster* master = Master(projekt);
    EXPECT_EQ(Captions(master->AuswertungenMember()), (std::vector<std::string>{"Übersicht", "Bearbeiters"}));
    // The same master is asked again: its list follows the setting, and the skill evaluations are
    // added behind the two it offered before.
    master->useSkillsMember()->SetAsBoolean(true);
    TKernObjectList* offered = master->AuswertungenMember();
    // Stops on a difference, since the two skill evaluations are taken by their positions 2 and 3
    // next.
    ASSERT_EQ(Captions(offered), (std::vector<std::string>{"Übersicht", "Bearbeiters", "Skill Kompetenz", "Skill Entwicklung"}));
    EXPECT_EQ(rowsOf(static_cast<TAuswertBase*>(offered->GetKernObject(2))), (Rows{{"C++", 60}, {"Java", 90}}));
    EXPECT_EQ(rowsOf(static_cast<TAuswertBase*>(offered->GetKernObject(3))), (Rows{{"Go", 90}, {"Rust", 60}}));
    master->Delete();

    TAuswertMaster* bySkills = Master(skills);
    bySkills->useSkillsMember()->SetAsBoolean(true);
    offered = bySkills->AuswertungenMember();
    ASSERT_EQ(Captions(offered), (std::vector<std::string>{"Bearbeitervergleich", "Projektvergleich"}));
    EXPECT_EQ(rowsOf(static_cast<TAuswertBase*>(offered->GetKernObject(0))), (Rows{{user->GetStringRepresentation(1), 60}}));
    // The project too shows only 60 and not 150: the folder's employees limit the rows in each
    // comparison made from it.
    EXPECT_EQ(rowsOf(static_cast<TAuswertBase*>(offered->GetKernObject(1))), (Rows{{projekt->GetStringRepresentation(1), 60}}));
    bySkills->Delete();
}

TEST_F(Auswertungen, AFolderComparesTheProjectsOfEachOfItsSubFolders) {
    auto* second = space.New<TProjekt>("Projekt");
    second->CodeMember()->SetAsString("Q");
    // The top folder lists no projects itself: it offers no project
    // comparison of its own, only that of its sub-folders.
    auto folder = [&](const char* caption, TOrdner* parent) {
        // A folder without a parent is the top one and gets a type other than projects; a
        // sub-folder takes projects and is hung below its parent.
        auto* f = space.New<TOrdner>("Ordner");
        f->BezeichnungMember()->SetAsString(caption);
        f->TypesMember()->SetAsString(parent ? "Projekt" : "Notiz");
        if (parent) parent->AddSubOrdner(f);
        return f;
    };
    TOrdner* top = folder("Kunden", nullptr);
    TOrdner* a = folder("A", top);
    TOrdner* b = folder("B", top);
    // A sub-folder without projects, which must not appear as a row.
    folder("leer", top);
    a->Add(projekt);
    b->Add(second);
    space.Save();
    NewRow(space.System(), periode, {.Projekt = Id(projekt), .Bearbeiter = Id(user), .MinutenIntOffen = 60});
    NewRow(space.System(), periode, {.Projekt = Id(second), .Bearbeiter = Id(user), .MinutenIntOffen = 30});
    NewRow(space.System(), periode, {.Projekt = Id(second), .Bearbeiter = Id(other), .MinutenIntOffen = 15});
    space.Save();

    TAuswertMaster* master = Master(top);
    TKernObjectList* offered = master->AuswertungenMember();
    ASSERT_EQ(Captions(offered), std::vector<std::string>{"Projektordnervergleich"});
    auto* comparison = static_cast<TAuswertMultiOrdner*>(offered->GetKernObject(0));
    // Reading the member calculates the comparison, so the details below are there without a call
    // to Calculate.
    EXPECT_TRUE(comparison->DoCalculateMember()->GetAsBoolean());
    std::vector<std::pair<std::string, int32_t>> rows;
    TKernObjectList* details = comparison->DetailsMember();
    for (int i = 0; i < details->Count(); ++i) {
        auto* row = static_cast<TAuswertSubDetail*>(details->GetKernObject(i));
        rows.emplace_back(row->CaptionMember()->GetAsString(), row->SumMinutenIntMember()->GetAsInteger());
    }
    // Compared without sorting: the rows come in the order of the sub-folders. Both projects have
    // work of the user, yet each counts only in its own folder; B gets 30 + 15 = 45.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, int32_t>>{{a->GetStringRepresentation(1), 60},
                                                                   {b->GetStringRepresentation(1), 45}}));
    master->Delete();
}

// ------------------------------------------------------------ statements

class AuswertStatements : public ::testing::Test {
protected:
    // Runs on an engine that records the statements, so these tests can check what is sent to the
    // database as well as the resulting sums.
    AuswertStatements() : space(SystemSpace::RecordingStatements{}) {
        periode = TKernObject::CreateOfClass<TAuswertPeriode>(space.System());
        entry = TKernObject::CreateOfClass<TProjekt>(space.System());
        // One project for each batch that the list of 450 ids from 1000 falls into: 1000 to 1199,
        // 1200 to 1399 and 1400 to 1449. The last is also the very end of the list, so a batch cut
        // short would lose it.
        for (int32_t projekt : {1000, 1250, 1449})
            NewRow(space.System(), periode, {.Projekt = projekt, .Bearbeiter = 7, .MinutenIntOffen = 10});
        space.Save();
        master = TKernObject::CreateOfClass<TAuswertMaster>(space.System());
        master->EintragMember()->SetKernObject(entry);
        master->PeriodeMember()->SetKernObject(periode);
    }
    // Only statements on the table of the rows count. Look-ups in other tables, such as those for
    // captions, do not disturb the numbers.
    std::vector<std::string> Queries() { return fbtest::RecordedStatements().Holding("FROM AUSWERTSUMME"); }
    // Ids(1000, 3) gives "1000,1001,1002": no spaces and no comma at the end, the same form the
    // statement is expected to carry.
    static std::string Ids(int from, int count) {
        std::string ids;
        for (int i = 0; i < count; ++i) ids += (i ? "," : "") + std::to_string(from + i);
        return ids;
    }

    SystemSpace space;
    TAuswertPeriode* periode = nullptr;
    TProjekt* entry = nullptr;
    TAuswertMaster* master = nullptr;
};

TEST_F(AuswertStatements, IdFiltersRunOneStatementPerBatchOf200IdsAndNoneWithoutIds) {
    auto* projects = NewEvaluation<TAuswertMultiProjekte>(master, "Projektvergleich");
    projects->IdFilterFieldMember()->SetAsString("M.PROJEKT");
    projects->idFilterListMember()->SetAsString(Ids(1000, 450));
    // Cleared right before the calculation, so nothing recorded while the objects were made or
    // saved is counted.
    fbtest::RecordedStatements().Clear();
    projects->Calculate();
    const std::vector<std::string> queries = Queries();
    ASSERT_EQ(queries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The batches start at 1000, 1200 and 1400; the first two are full with 200 ids and the
        // last has the remaining 50.
        const int first = 1000 + static_cast<int>(i) * 200, count = i < 2 ? 200 : 50;
        // The closing bracket is part of the searched text and fixes where the batch ends, so an
        // id too many would fail as well.
        EXPECT_NE(queries[i].find("M.PROJEKT in (" + Ids(first, count) + ")"), std::string::npos) << queries[i];
    }
    // Each batch finds one row, and the rows of all the batches end up as details of the one
    // comparison.
    EXPECT_EQ(projects->xDetailsMember()->Count(), 3);
    EXPECT_EQ(projects->SumMinutenIntMember()->GetAsInteger(), 0) << "a comparison keeps its own sums at 0";

    // Two id filters combine batch by batch.
    auto* phases = NewEvaluation<TAuswertSingle>(master);
    phases->IdFilterFieldMember()->SetAsString("M.PROJEKT");
    phases->idFilterListMember()->SetAsString(Ids(1000, 450));
    phases->IdFilterField2Member()->SetAsString("M.BEARBEITER");
    // One id more than a batch holds, which makes a second batch of a single id.
    phases->IdFilterList2Member()->SetAsString(Ids(1, 201));
    fbtest::RecordedStatements().Clear();
    phases->Calculate();
    // Each of the 3 batches of projects is combined with each of the 2 batches of employees.
    EXPECT_EQ(Queries().size(), 6u);
    // Each stored row is met by just one of the six combinations, as employee 7 lies in the first
    // batch only. The three rows of 10 minutes are thus not counted twice.
    EXPECT_EQ(phases->SumMinutenIntMember()->GetAsInteger(), 30);

    // An id filter without ids runs nothing.
    auto* empty = NewEvaluation<TAuswertSingle>(master);
    // The column is named but its list stays empty. That means no row fits, not that the filter is
    // off.
    empty->IdFilterFieldMember()->SetAsString("M.PROJEKT");
    fbtest::RecordedStatements().Clear();
    empty->Calculate();
    EXPECT_TRUE(Queries().empty());
    EXPECT_EQ(empty->SumMinutenIntMember()->GetAsInteger(), 0);
    // Counts as calculated even without a statement, with its sums at 0.
    EXPECT_TRUE(empty->calculatedMember()->GetAsBoolean());
}

// Each case puts one unfit text through a different way in, with the rest of the filter in order,
// so a check left out for one of them shows up under its own name.
TEST_F(AuswertStatements, FiltersGroupingsAndIdListsThatAreNotIdsNeverReachTheDatabase) {
    const struct {
        const char* name;
        std::function<void(TAuswertBase*)> set;
    } cases[] = {
        {"a filter with more than an id", [](TAuswertBase* e) { e->AddFilter("M.PROJEKT=1 OR 1=1"); }},
        {"a filter on an unknown column", [](TAuswertBase* e) { e->AddFilter("(SELECT MAX(KERN_ID) FROM PROJEKT)=1"); }},
        {"an id list with text", [](TAuswertBase* e) {
             e->IdFilterFieldMember()->SetAsString("M.PROJEKT");
             e->idFilterListMember()->SetAsString("1,2) OR (1=1");
         }},
        {"an id filter column of its own", [](TAuswertBase* e) {
             // The list is a proper id here, so the refusal can only come from the column.
             e->IdFilterFieldMember()->SetAsString("1=1 OR M.PROJEKT");
             e->idFilterListMember()->SetAsString("1");
         }},
        {"a second id list with text", [](TAuswertBase* e) {
             e->IdFilterField2Member()->SetAsString("M.BEARBEITER");
             // One good id at the start does not save the list; it is refused as a whole.
             e->IdFilterList2Member()->SetAsString("7,'x'");
         }},
        {"a grouping of its own", [](TAuswertBase* e) { e->AddGroup("M.BEARBEITER || ''", "DETAILBEARB"); }},
    };
    for (const auto& c : cases) {
        auto* e = NewEvaluation<TAuswertSingle>(master);
        // The text is set outside MessageOf: the members take it without an error, and the check
        // comes only when the evaluation calculates.
        c.set(e);
        fbtest::RecordedStatements().Clear();
        EXPECT_NE(MessageOf<Exception>([&] { e->Calculate(); }).find("TAuswertBase.Calculate: invalid"), std::string::npos)
            << c.name;
        // The check has to come before the first statement, not between batches, so even a part of
        // the evaluation must not have run.
        EXPECT_TRUE(Queries().empty()) << c.name;
    }
    auto* skills = NewEvaluation<TAuswertMultiSkills>(master);
    // The skill field is the name of a column that goes into the statement, and it has a check and
    // a message of its own.
    skills->skillfeldMember()->SetAsString("skillfeld1 FROM PROJEKT --");
    EXPECT_EQ(MessageOf<Exception>([&] { skills->Calculate(); }), "TAuswertBase.Calculate: invalid skill field");

    // The forms the program writes pass.
    auto* fine = NewEvaluation<TAuswertMultiBearbeiter>(master);
    // The counterpart to the cases above: a plain id filter and a grouping by a column of the rows
    // must still work, so the checks cannot simply refuse everything.
    fine->AddFilter("M.PROJEKT=1000");
    fine->AddGroup("M.BEARBEITER", "DETAILBEARB");
    fine->Calculate();
    // Only the first stored row is of project 1000, so there is one employee to show.
    ASSERT_EQ(fine->xDetailsMember()->Count(), 1);
    // The row names employee 7, but no such employee is made in this fixture, so the detail falls
    // back to the caption for a missing one.
    EXPECT_EQ(static_cast<TAuswertSubDetail*>(fine->xDetailsMember()->GetKernObject(0))->CaptionMember()->GetAsString(),
              "keine Angabe");
}

}  // namespace
}  // namespace kalmor::test
