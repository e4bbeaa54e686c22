// The grouped service sums: statement texts, the sum iterator on an embedded
// database (discounts, merging), the group processor (periods, gaps, date
// ranges, restrictions), the sum objects' text and rights, the expense
// overview and the deriver registry.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/evaluations/Deriver.h"
#include "business/common/WithheldValues.h"
#include "business/evaluations/GroupProcessor.h"
#include "business/evaluations/GroupQuery.h"
#include "business/evaluations/LeistungSumIterator.h"
#include "business/evaluations/tests/NamedInvoice.h"
#include "business/evaluations/tests/EvaluationValues.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "business/users/RightKinds.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernClassFactory.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Puts the pieces together with no separator, so each piece has to bring its own blanks. That is
// why every expected statement below ends in a space.
std::string Joined(const std::vector<std::string>& lines) {
    return std::accumulate(lines.begin(), lines.end(), std::string());
}

// ------------------------------------------------------------ statement text

TEST(GroupQueryText, TheStatementIsAssembledFromItsLists) {
    // Each case fills a query through its setters and names the whole statement expected from it.
    // The function pointer takes a lambda without captures, so a case can depend on nothing but
    // the query it is handed.
    struct Case {
        const char* name;
        void (*fill)(TGroupQuery&);
        const char* sql;
    };
    const Case cases[] = {
        {"no keys: one row, no GROUP BY",
         [](TGroupQuery& q) {
             q.SetTable("T", "");
             q.AddSumColumn("M.A", "A");
         },
         "SELECT COUNT(*) AS CNT, SUM(M.A) AS A FROM T M "},
        {"an empty alias dates on M.DATUM",
         [](TGroupQuery& q) {
             // An empty alias falls back to M: the table is selected as "T M" and the date
             // condition reads M.DATUM. The "-" given as a name below leaves the sum column named
             // after its own expression, M.A.
             q.SetTable("T", "");
             q.AddSumColumn("M.A", "-");
             q.SetDateFrom(EncodeDate(2024, 1, 1));
             q.SetDateTo(EncodeDate(2024, 12, 31));
             q.Conditions().push_back("M.X = 1");
         },
         "SELECT COUNT(*) AS CNT, SUM(M.A) AS M.A FROM T M WHERE (M.DATUM between '01.01.2024' and '31.12.2024') "
         "AND (M.X = 1) "},
        {"a group column that is a key in another case is selected once",
         [](TGroupQuery& q) {
             q.SetTable("T", "L");
             q.AddKeyColumn("L.P", "P");
             q.AddKeyColumn("B", "-");
             // The comparison with the key L.P ignores case, so l.p is neither selected nor
             // grouped a second time and its name Q does not appear. L.R matches no key and so
             // goes into both the select list and GROUP BY, behind the keys.
             q.AddGroupColumn("l.p", "Q");
             q.AddGroupColumn("L.R", "R");
             q.AddSumColumn("L.A", "A");
             q.AddSumColumn("L.B", "B2");
             // A join is given without its keyword; the builder puts LEFT JOIN in front and places
             // the text between the table and the conditions or GROUP BY.
             q.Joins().push_back("U ON L.U = U.KERN_ID");
         },
         "SELECT COUNT(*) AS CNT, L.P AS P, B, L.R AS R, SUM(L.A) AS A, SUM(L.B) AS B2 FROM T L "
         "LEFT JOIN U ON L.U = U.KERN_ID GROUP BY L.P, B, L.R "},
        {"dates ignored: the first condition opens the WHERE part",
         [](TGroupQuery& q) {
             q.SetTable("T", "L");
             q.AddSumColumn("L.A", "A");
             // Both dates are still set afterwards, so the flag alone decides that they stay out.
             // The first condition must then take WHERE instead of AND, or the statement would be
             // malformed.
             q.SetUseDateCondition(false);
             q.SetDateFrom(EncodeDate(2024, 1, 1));
             q.SetDateTo(EncodeDate(2024, 2, 1));
             q.Conditions().push_back("L.X = 1");
             q.Conditions().push_back("L.Y = 2");
         },
         "SELECT COUNT(*) AS CNT, SUM(L.A) AS A FROM T L WHERE (L.X = 1) AND (L.Y = 2) "},
        {"a start only reaches to the end of time",
         [](TGroupQuery& q) {
             q.SetTable("T", "L");
             q.AddSumColumn("L.A", "A");
             // With no end date the condition turns into a plain >= instead of a between with some
             // far date.
             q.SetDateFrom(EncodeDate(2024, 3, 1));
         },
         "SELECT COUNT(*) AS CNT, SUM(L.A) AS A FROM T L WHERE (L.DATUM >= '01.03.2024') "},
        {"an end only reaches back to the first day",
         [](TGroupQuery& q) {
             q.SetTable("T", "L");
             q.AddSumColumn("L.A", "A");
             // A missing start is the date value 0, which TDateTime counts as 30.12.1899. The
             // range therefore stays a between, unlike the case with a start only.
             q.SetDateTo(EncodeDate(2024, 3, 1));
         },
         "SELECT COUNT(*) AS CNT, SUM(L.A) AS A FROM T L WHERE (L.DATUM between '30.12.1899' and '01.03.2024') "},
    };
    for (const Case& c : cases) {
        // A new query for each case, because the add calls append to lists and columns of an
        // earlier case would otherwise show up in the next statement.
        TGroupQuery query;
        c.fill(query);
        EXPECT_EQ(Joined(query.BuildSql()), c.sql) << c.name;
    }
}

TEST(GroupQueryText, TheQueryNeedsAnObjectSpaceWithPooledQueries) {
    // No KernSystem is set here, so GetQuery has nothing to take a query from and must raise.
    // MessageOf hands back the text of the exception; where nothing is thrown it gives "(no
    // error)", as the deriver test at the end relies on.
    TBaseQuery query;
    EXPECT_EQ(MessageOf<Exception>([&] { query.GetQuery(); }), "TBaseQuery.GetQuery: no KernSystem.");
}

TEST(LeistungSumIterator, SumColumnsAreNamedInAnyCase) {
    // The list is more than amounts: the piecework flag and the date count as sum columns too.
    // External values pass only under their stored name, so SQLWertExt is accepted while WertExt
    // is refused below.
    for (const char* name : {"minutenint", "SQLWertExt", "Pauschal", "isstueckleistung", "Datum"})
        EXPECT_TRUE(TLeistungSumIterator::IsSumColumn(name)) << name;
    for (const char* name : {"Text", "MinutenExt", "WertExt"}) EXPECT_FALSE(TLeistungSumIterator::IsSumColumn(name)) << name;
    EXPECT_TRUE(TLeistungSumIterator::IsFlatRateColumn("pauschal"));
    EXPECT_FALSE(TLeistungSumIterator::IsFlatRateColumn("Abgeschlossen"));
}

TEST(GroupProcessorKeys, PeriodsStartOnTheirFirstDay) {
    // Weeks begin on Monday. Sunday 10 March 2024 therefore belongs to the week of Monday 4 March,
    // six days earlier, while 11 March starts a week and is its own key.
    const TDateTime sunday = EncodeDate(2024, 3, 10), mondayBefore = EncodeDate(2024, 3, 4);
    struct Case {
        const char* groupBy;
        TDateTime day, key;
    };
    // The period may stand anywhere in the list and in any case, as "projekt,week" shows. DAY cuts
    // off the time: sunday + 0.75 is six in the evening and falls back to midnight. A grouping
    // without a period gives the key 0, so all days fall together.
    const Case cases[] = {{"WEEK", sunday, mondayBefore},
                          {"WEEK", mondayBefore, mondayBefore},
                          {"projekt,week", EncodeDate(2024, 3, 11), EncodeDate(2024, 3, 11)},
                          {"MONTH", sunday, EncodeDate(2024, 3, 1)},
                          {"YEAR", sunday, EncodeDate(2024, 1, 1)},
                          {"DAY", sunday + 0.75, sunday},
                          {"PROJEKT", sunday, 0}};
    for (const Case& c : cases) {
        TGroupProcessor processor;
        processor.SetGroupBy(c.groupBy);
        EXPECT_EQ(processor.DateKey(c.day), c.key) << c.groupBy;
    }
}

// ------------------------------------------------------------ the database

// Phases and expenses whose derived amounts the test names (invoices:
// NamedInvoice.h).
template <class Base>
class TNamedExpense : public Base {
public:
    using Base::Base;
    // Replaces the derivation by a copy of the stored amount, so whatever a test writes to the sql
    // member is what the derived member shows. The this-> is required because Base is a template
    // parameter and its members are not looked up otherwise.
    void DeriveWertInt(TKernElement*, bool) override { this->WertIntMember()->SetAsCurrency(this->sqlWertIntMember()->GetAsCurrency()); }
    void DeriveWertExt(TKernElement*, bool) override { this->WertExtMember()->SetAsCurrency(this->sqlWertExtMember()->GetAsCurrency()); }
};
// The template in between is plain C++ and no class of the model, which is why KERN_CLASS is given
// TOffeneSpesen as the parent and not the direct base.
class TNamedOpenExpense : public TNamedExpense<TOffeneSpesen> {
    KERN_CLASS(TNamedOpenExpense, TOffeneSpesen)
public:
    using TNamedExpense<TOffeneSpesen>::TNamedExpense;
};

// Takes the planned value and the planned service costs from their x members, so a phase can carry
// fixed planned amounts without the data a real derivation would read.
class TNamedPhase : public TProjektPhase {
    KERN_CLASS(TNamedPhase, TProjektPhase)
public:
    using TProjektPhase::TProjektPhase;
    void DerivePlanWertExt(TKernElement*, bool) override { PlanWertExtMember()->SetAsCurrency(xPlanWertExtMember()->GetAsCurrency()); }
    void DerivePlanKostenLeistung(TKernElement*, bool) override {
        PlanKostenLeistungMember()->SetAsCurrency(xPlanKostenLeistungMember()->GetAsCurrency());
    }
};

// Registers the factories of the substitutes and then maps the model names to them. From then on
// an object made as "Rechnung", "OffeneSpesen" or "ProjektPhase" is the substitute, even where a
// test handles it through the base type.
TKernGeneratedClassInstaller NamedAmounts() {
    RegisterKernClassFactory(KernObjectClassFactory<TNamedInvoice>());
    RegisterKernClassFactory(KernObjectClassFactory<TNamedPhase>());
    RegisterKernClassFactory(KernObjectClassFactory<TNamedOpenExpense>());
    return AnsweredUserInstaller(ReplacedClasses({{"Rechnung", TNamedInvoice::StaticClass()},
                                                  {"OffeneSpesen", TNamedOpenExpense::StaticClass()},
                                                  {"ProjektPhase", TNamedPhase::StaticClass()}}));
}

class GroupSums : public ::testing::Test {
protected:
    // The space is built from the installer, so the substitute classes are in place before the
    // first object is made. Everything in the body depends on that space: the user has to exist
    // before he can be logged in.
    GroupSums() : space(NamedAmounts()) {
        TKernOcl::RegisterAsSystemEvaluator();
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        user->AktivMember()->SetAsBoolean(true);
        space.Session()->SetLoginObject(user);
        // The starting rule grants the right kinds up to 5 outright and leaves the others at their
        // default d. Tests about rights put their own rule in its place.
        SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool d) {
            return kind <= 5 ? true : d;
        });
        lead = space.New<TWaehrung>("Waehrung");
        // The lead currency refers to itself as its lead currency. Projects that are given this
        // currency are therefore already in the currency the sums are asked for.
        lead->SetLeitwaehrungObject(lead);
        // A currency brings a rate table: the services' re-rating asks it for
        // the project's rate step and the employee's level.
        space.New<TTarifstufe>("Tarifstufe");
        user->SetStufeObject(space.New<TBearbeiterStufe>("BearbeiterStufe"));
    }
    TProjekt* NewProjekt(const std::string& code) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        return p;
    }
    template <class T = TOffeneLeistung>
    T* NewService(TProjekt* projekt, TDateTime day, int minutes, const char* wertExt, TRechnung* invoice = nullptr,
                  const char* cls = "OffeneLeistung") {
        // The type T and the class name cls must belong together, since the name chooses the class
        // and T only how the object is handled. NewBilledService passes both for that reason.
        auto* s = space.New<T>(cls);
        SetReference(s, "Projekt", projekt);
        SetReference(s, "Bearbeiter", user);
        if (invoice) SetReference(s, "Rechnung", invoice);
        s->DatumMember()->SetAsDate(day);
        // One number of minutes serves as internal and external time, and one amount as internal
        // and external value. The external ones go to the sql members, which hold what is stored.
        // The two rates are fixed at 100 and 60, so a service of 60 minutes sums to costs of 100
        // and 60.
        s->MinutenIntMember()->SetAsInteger(minutes);
        s->sqlMinutenExtMember()->SetAsInteger(minutes);
        s->WertIntMember()->SetAsCurrency(AmountOfText(wertExt));
        s->sqlWertExtMember()->SetAsCurrency(AmountOfText(wertExt));
        s->AnsatzKostenMember()->SetAsCurrency(AmountOfText("100"));
        s->AnsatzBearbeiterMember()->SetAsCurrency(AmountOfText("60"));
        return s;
    }
    TVerrechneteLeistung* NewBilledService(TProjekt* projekt, TDateTime day, const char* wertExt, TRechnung* invoice) {
        return NewService<TVerrechneteLeistung>(projekt, day, 60, wertExt, invoice, "VerrechneteLeistung");
    }
    TNamedInvoice* NewInvoice(TProjekt* projekt, const char* leistWertExt, const char* discount) {
        auto* r = space.New<TNamedInvoice>("Rechnung");
        r->SetProjektObject(projekt);
        r->VerrechnetMember()->SetAsBoolean(true);
        r->RabattMember()->SetAsBoolean(true);
        // The discount is given twice: as the stored amount and, below, as the plain field that
        // names the derived total. Both must agree. LeistWertExt is the base over which the
        // discount is spread and may exceed the services really created, as with 200 of 1000.
        r->sqlRabattBetragMember()->SetAsCurrency(AmountOfText(discount));
        r->LeistWertExt = AmountOfText(leistWertExt);
        r->TotalRabatt = AmountOfText(discount);
        return r;
    }
    std::unique_ptr<TKernObjectList> ListOf(std::initializer_list<TKernObject*> objects) {
        // The caller owns the list. Processors receive only the raw pointer from get(), so the
        // list has to stay alive until Execute has run.
        std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(space.System(), TBusinessClassesRoot::StaticClass()));
        for (TKernObject* o : objects) list->AddKernObject(o);
        return list;
    }
    // The processor's entries, sorted.
    std::vector<TLeistSum*> Sorted(TGroupProcessor& processor) {
        // The list serves only to receive the sorted order and is gone on return. The pointers
        // handed out are the processor's own entries, so use them while the processor still
        // exists.
        std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(space.System(), TLeistSum::StaticClass()));
        processor.SortResult(list.get());
        std::vector<TLeistSum*> sums;
        for (int i = 0; i < list->Count(); ++i) sums.push_back(static_cast<TLeistSum*>(list->GetKernObject(i)));
        return sums;
    }

    SystemSpace space;
    TProjektbearbeiter* user = nullptr;
    TWaehrung* lead = nullptr;
};

TEST_F(GroupSums, ADiscountIsSpreadOverTheServicesOfItsInvoiceExactly) {
    TProjekt* p = NewProjekt("P");
    p->SetWaehrungObject(lead);
    // 200 of 1000 bear 20 of a discount of 100.
    TNamedInvoice* invoice = NewInvoice(p, "1000", "100");
    // The share is 200 / 1000 * 100 = 20, which leaves 180 as the external value of this group.
    NewBilledService(p, EncodeDate(2024, 3, 4), "200", invoice);
    // Three services of 100 share a discount of 100: 33.3333, 33.3334 and
    // 33.3333, all of it.
    TNamedInvoice* thirds = NewInvoice(p, "300", "100");
    // One service on each of three days, so that every one forms its own group. Rounded to four
    // decimals, three equal shares of 33.3333 would make 99.9999; the missing 0.0001 has to land
    // on one of them for the three groups to add up to exactly 300 - 100 = 200.
    for (int day : {5, 6, 7}) NewBilledService(p, EncodeDate(2024, 3, day), "100", thirds);
    // The sums are read by statements from the database, so objects not yet saved would be missing
    // from them.
    space.Save();

    TVerrechneteLeistungSumIterator iterator(false, lead, true);
    iterator.SetKernSystem(space.System());
    iterator.AddKeyColumn("L.RECHNUNG", "RECHNUNG");
    iterator.AddKeyColumn("L.DATUM", "DATUM");
    Currency first{}, rest{};
    int groups = 0;
    for (iterator.Open(); !iterator.Eof(); iterator.Next(), ++groups) {
        // The groups of the second invoice are added up instead of checked one by one, so the test
        // does not depend on which of the three carries the odd 0.0001.
        if (iterator.GetRechnung() == invoice) first = iterator.GetWertExtSum();
        else rest = curr::Add(rest, iterator.GetWertExtSum());
        EXPECT_EQ(iterator.GetCount(), 1);
        EXPECT_EQ(TextOfAmount(iterator.GetWertKostenSum()), "100");
        EXPECT_EQ(TextOfAmount(iterator.GetWertBearbeiterSum()), "60");
    }
    // Invoice and day together form the key: one group for the first invoice and three for the
    // second.
    EXPECT_EQ(groups, 4);
    EXPECT_EQ(TextOfAmount(first), "180");
    EXPECT_EQ(TextOfAmount(rest), "200");

    // Without discounts the stored values come as they are; rows of one key
    // are merged.
    TVerrechneteLeistungSumIterator plain(false, lead, true);
    plain.SetKernSystem(space.System());
    // Discounts are applied unless switched off, and the choice is made before Open. With the
    // project as the only key all four services fall into one row: 200 + 3 * 100 = 500, and 4 * 60
    // = 240 minutes.
    plain.SetApplyDiscount(false);
    plain.AddKeyColumn("L.PROJEKT", "PROJEKT");
    plain.Open();
    ASSERT_FALSE(plain.Eof());
    EXPECT_EQ(plain.GetCount(), 4);
    EXPECT_EQ(TextOfAmount(plain.GetWertExtSum()), "500");
    EXPECT_EQ(plain.GetMinutenIntSum(), 240);
    EXPECT_EQ(plain.GetProjekt(), p);
    plain.Next();
    EXPECT_TRUE(plain.Eof());
}

TEST_F(GroupSums, WithoutGroupColumnsEveryRowIsAGroupOfItsOwn) {
    TProjekt* p = NewProjekt("P");
    NewService(p, EncodeDate(2024, 3, 5), 90, "150");
    NewService(p, EncodeDate(2024, 3, 6), 30, "50");
    space.Save();
    TGroupQuery query;
    query.SetKernSystem(space.System());
    query.SetTable("OFFENELEISTUNG", "");
    query.AddKeyColumn("M.PROJEKT", "PROJEKT");
    query.AddSumColumn("M.MINUTENINT", "MINUTEN");
    query.Conditions().push_back("M.PROJEKT = " + std::to_string(SystemSpace::IdOf(p)));
    query.Open();
    ASSERT_FALSE(query.Eof());
    query.StoreKey();
    // The key has just been stored and the row has not moved, yet the key does not count as
    // unchanged: with key columns alone no row is ever merged with the one before. The statement
    // itself still groups by the key, hence 90 + 30 = 120 minutes below.
    EXPECT_FALSE(query.KeyUnchanged());
    EXPECT_EQ(query.KeyText(), std::to_string(SystemSpace::IdOf(p)));
    EXPECT_EQ(query.GetFieldValue("MINUTEN").AsInt64(), 120);
    // With a group column present the stored key is really compared. The query is opened again
    // because the added column changes the statement.
    query.AddGroupColumn("M.PROJEKT", "P2");
    query.Open();
    query.StoreKey();
    EXPECT_TRUE(query.KeyUnchanged());
}

TEST_F(GroupSums, MonthsWithoutWorkGetEmptyEntriesAndAStartOnlyRangeIsOpen) {
    TProjekt* p = NewProjekt("P");
    p->SetWaehrungObject(lead);
    NewService(p, EncodeDate(2024, 3, 5), 90, "150");
    NewService(p, EncodeDate(2024, 3, 20), 30, "50");
    // Lies before both date ranges below. If it were let in, the count of the second processor
    // would be 3 instead of 2.
    NewService(p, EncodeDate(2023, 5, 2), 60, "100");
    space.Save();
    const auto projects = ListOf({p});

    TGroupProcessor year;
    year.ProjektList = projects.get();
    // Text beside the dimensions never reaches the order expression.
    year.SetGroupBy("month,'x'");
    year.UseDateCondition = true;
    year.DateFrom = EncodeDate(2024, 1, 1);
    year.DateTo = EncodeDate(2024, 12, 31);
    year.Execute();
    const std::vector<TLeistSum*> months = Sorted(year);
    // One entry for each month of the range, whether or not there was work, in order of date. Only
    // March has services: 90 + 30 = 120 minutes and 150 + 50 = 200, which leaves eleven empty
    // months.
    ASSERT_EQ(months.size(), 12u);
    int empty = 0;
    for (size_t m = 0; m < months.size(); ++m) {
        EXPECT_EQ(months[m]->datumMember()->GetAsDateTime(), EncodeDate(2024, static_cast<int>(m) + 1, 1));
        if (months[m]->LeistungCountMember()->GetAsInteger() == 0) ++empty;
    }
    EXPECT_EQ(empty, 11);
    EXPECT_EQ(months[2]->MinutenIntOffenMember()->GetAsInteger(), 120);
    EXPECT_EQ(TextOfAmount(months[2]->WertExtOffenMember()->GetAsCurrency()), "200");

    TGroupProcessor fromStart;
    fromStart.ProjektList = projects.get();
    fromStart.SetGroupBy("PROJEKT");
    fromStart.UseDateCondition = true;
    fromStart.DateFrom = EncodeDate(2024, 1, 1);
    // DateTo is left unset, which leaves the range open at its end rather than empty. Both
    // services of 2024 fall into the single entry of the project.
    fromStart.Execute();
    ASSERT_EQ(fromStart.Sums().Count(), 1);
    EXPECT_EQ(fromStart.Sums().Sum(0)->LeistungCountMember()->GetAsInteger(), 2);
    EXPECT_EQ(fromStart.Sums().Sum(0)->ProjektMember()->GetKernObject(), p);
}

TEST_F(GroupSums, ClosedFlatRateWorkWithoutServicesCountsItsPlannedValue) {
    TProjekt* p = NewProjekt("P");
    p->SetWaehrungObject(lead);
    auto* phase = space.New<TNamedPhase>("ProjektPhase");
    phase->SetProjektObject(p);
    phase->PauschalMember()->SetAsBoolean(true);
    // Closed, flat-rate and without a service, with a closing date inside the range: this is what
    // lets the planned amounts stand in for services.
    phase->AbgeschlossenMember()->SetAsBoolean(true);
    phase->AbschlussDatumMember()->SetAsDate(EncodeDate(2024, 3, 10));
    phase->xPlanWertExtMember()->SetAsCurrency(AmountOfText("5000"));
    phase->xPlanKostenLeistungMember()->SetAsCurrency(AmountOfText("3000"));
    // A flat-rate invoice without services, valued outside the range.
    auto* late = space.New<TNamedInvoice>("Rechnung");
    late->SetProjektObject(p);
    late->PauschalMember()->SetAsBoolean(true);
    late->PauschalBetragMember()->SetAsCurrency(AmountOfText("700"));
    // The two value dates differ on purpose. The stored one lies inside the range, the one held by
    // the object in 2025, and the invoice must not count: the result stays at one entry, and its
    // 700 appears in none of the amounts checked.
    late->xValutaDatumMember()->SetAsDate(EncodeDate(2025, 1, 5));
    late->sqlValutaDatumMember()->SetAsDate(EncodeDate(2024, 3, 5));
    space.Save();
    const auto projects = ListOf({p});

    // A reader who may not read the phase's planned value or its planned
    // costs gets the sums they go into withheld, not summed without them.
    struct Case {
        std::string refused;  // a member of phases, upper case
        bool valuesWithheld, costsWithheld;
    };
    for (const Case& c : std::vector<Case>{{"", false, false}, {"PLANWERTEXT", true, false},
                                           {"PLANKOSTENLEISTUNG", false, true}}) {
        SCOPED_TRACE(c.refused);
        // Refuses reading of exactly one member and otherwise makes the user a manager. The rule
        // holds c by reference, so it must not be asked once the loop has ended; the reset after
        // the loop sees to that.
        SetAnsweredRights([&](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool d) {
            if (kind == kRightRead && member == c.refused) return false;
            return kind <= 5 ? d : kind == kRightManager;
        });
        TGroupProcessor processor;
        processor.ProjektList = projects.get();
        processor.SetGroupBy("PROJEKT,PHASE");
        processor.UseDateCondition = true;
        processor.DateFrom = EncodeDate(2024, 1, 1);
        processor.DateTo = EncodeDate(2024, 12, 31);
        processor.NoConversion = true;
        processor.Execute();
        ASSERT_EQ(processor.Sums().Count(), 1);
        TLeistSum* sum = processor.Sums().Sum(0);
        EXPECT_EQ(sum->PhaseMember()->GetKernObject(), phase);
        // The planned external value of 5000 feeds the external and the internal sum alike, so
        // refusing PLANWERTEXT withholds both. The costs come from another member and stay
        // readable in that case, and the other way round.
        for (TBACurrency* value : {sum->WertExtOffenMember(), sum->WertIntOffenMember()}) {
            EXPECT_EQ(IsWithheld(value), c.valuesWithheld);
            if (!c.valuesWithheld) {
                EXPECT_EQ(TextOfAmount(value->GetAsCurrency()), "5000");
            }
        }
        EXPECT_EQ(IsWithheld(sum->WertKostenOffenMember()), c.costsWithheld);
        if (!c.costsWithheld) {
            EXPECT_EQ(TextOfAmount(sum->WertKostenOffenMember()->GetAsCurrency()), "3000");
        }
        // The planned value counts as an amount only: it adds neither minutes nor a service.
        EXPECT_EQ(sum->MinutenIntOffenMember()->GetAsInteger(), 0);
        EXPECT_EQ(sum->LeistungCountMember()->GetAsInteger(), 0);
    }
    SetAnsweredRights(nullptr);
}

TEST_F(GroupSums, AnEmptyRestrictionListIsRefusedBeforeAnyStatement) {
    const auto none = ListOf({});
    struct Case {
        // A pointer to member, so one loop can set each of the three restriction lists in turn
        // while the other two stay unset.
        TKernObjectList* TGroupProcessor::*list;
        const char* message;
    };
    for (const Case& c : {Case{&TGroupProcessor::ProjektList, "TGroupProcessor.InitIterator: ProjektList empty"},
                          Case{&TGroupProcessor::BearbeiterList, "TGroupProcessor.InitIterator: BearbeiterList empty"},
                          Case{&TGroupProcessor::PhaseList, "TGroupProcessor.InitIterator: PhaseList empty"}}) {
        TGroupProcessor processor;
        // An unset list means no restriction, as the other tests use it, but a list that is set
        // and empty is an error. It neither selects everything nor quietly yields nothing.
        processor.*c.list = none.get();
        EXPECT_EQ(MessageOf<Exception>([&] { processor.Execute(); }), c.message);
    }
}

// Notes whether it heard of a change of what it follows.
class Follower : public TKernSubscriber {
public:
    void Receive(TObject*, int32_t, int32_t) override { heard = true; }
    // Follows the display text of the sum afresh.
    void Follow(TLeistSum* sum) {
        // The old subscriptions go first and the flag is cleared before the new one is made, so
        // heard tells only of changes after this call.
        CancelAllSubscriptions();
        heard = false;
        sum->SubscribeToStringRepresentation(1, this, RequestReevaluate);
    }
    bool heard = false;
};

TEST_F(GroupSums, ASumShowsItsKeysAndGuardsTheAmountsOfOthers) {
    TProjekt* p = NewProjekt("Projekt");
    auto* other = space.New<TProjektbearbeiter>("Projektbearbeiter");
    p->SetprojektleiterObject(other);
    // Made directly in the system and not through the space, and deleted by the test itself at the
    // end.
    auto* sum = TKernObject::CreateOfClass<TLeistSum>(space.System());
    sum->ProjektMember()->SetKernObject(p);
    sum->BearbeiterMember()->SetKernObject(other);
    sum->datumMember()->SetAsDate(EncodeDate(2024, 3, 1));
    EXPECT_EQ(sum->GetStringRepresentation(1), "Projekt, 2024-03");
    // Its text follows its keys and what their texts read.
    Follower follower;
    auto* phase = space.New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(p);
    // The order matters: the phase becomes a key in the third change, and only then can renaming
    // it in the fourth change the text. Together the changes lead to the text checked after the
    // loop, with project, phase and month in that order.
    const std::vector<std::function<void()>> changes = {
        [&] { p->CodeMember()->SetAsString("Umbau"); },
        [&] { sum->datumMember()->SetAsDate(EncodeDate(2024, 4, 1)); },
        [&] { sum->PhaseMember()->SetKernObject(phase); },
        [&] { phase->CodeMember()->SetAsString("P1"); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // Subscribes again before each change, so the sum's text is built from its present keys
        // and a newly set phase is followed as well.
        follower.Follow(sum);
        changes[i]();
        EXPECT_TRUE(follower.heard) << "change " << i;
    }
    EXPECT_EQ(sum->GetStringRepresentation(1), "Umbau, P1, 2024-04");
    sum->PhaseMember()->SetKernObject(nullptr);
    follower.Follow(sum);
    phase->CodeMember()->SetAsString("P2");
    EXPECT_FALSE(follower.heard);  // a key no longer held is not followed

    // A manager who may not read the external values of services.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass cls, TKernObject*, const std::string& member, bool d) {
        // The refusal is made on the class of services, not on the sum. The sum has to pass the
        // question on under the service's member name, so WertExtOffen and WertExtVerrechnetUnprod
        // both depend on WERTEXT, while the internal value, the costs and the count do not.
        if (kind == kRightRead && cls == TLeistung::StaticClass() && member == "WERTEXT") return false;
        return kind <= 5 ? d : kind == kRightManager;
    });
    TQorSession* session = space.Session();
    EXPECT_FALSE(sum->CheckRight(session, kRightRead, "WertExtOffen", nullptr));
    EXPECT_FALSE(sum->CheckRight(session, kRightRead, "WertExtVerrechnetUnprod", nullptr));
    EXPECT_TRUE(sum->CheckRight(session, kRightRead, "WertIntOffen", nullptr));
    EXPECT_TRUE(sum->CheckRight(session, kRightRead, "LeistungCount", nullptr));
    EXPECT_TRUE(sum->CheckRight(session, kRightRead, "WertKostenOffen", nullptr));
    // Reading the count is allowed, writing it is not, even for a manager.
    EXPECT_FALSE(sum->CheckRight(session, kRightWrite, "LeistungCount", nullptr));
    // Costs and the unproductive parts follow their members of services too.
    for (const auto& [service, member] : std::vector<std::pair<std::string, std::string>>{
             {"WERTKOSTEN", "WertKostenOffen"}, {"WERTKOSTEN", "WertKostenVerrechnet"},
             {"WERTINT", "WertIntOffenUnprod"}, {"MINUTENEXT", "MinutenExtVerrechnetUnprod"}}) {
        // The refused name is copied into the rule, because the rule stays installed after the
        // pair of this round is gone.
        SetAnsweredRights([refused = service](TProjektbearbeiter*, int kind, TClass cls, TKernObject*, const std::string& m, bool d) {
            if (kind == kRightRead && cls == TLeistung::StaticClass() && m == refused) return false;
            return kind <= 5 ? d : kind == kRightManager;
        });
        EXPECT_FALSE(sum->CheckRight(session, kRightRead, member, nullptr)) << member;
        EXPECT_TRUE(sum->CheckRight(session, kRightRead, "WertExtOffen", nullptr)) << member;
    }
    EXPECT_TRUE(sum->CheckRight(session, kRightDelete, "", nullptr));
    // His own sums, and those of the projects he leads, show everything.
    sum->BearbeiterMember()->SetKernObject(user);
    EXPECT_TRUE(sum->CheckRight(session, kRightRead, "WertExtOffen", nullptr));
    sum->BearbeiterMember()->SetKernObject(other);
    p->SetprojektleiterObject(user);
    EXPECT_TRUE(sum->CheckRight(session, kRightRead, "WertExtOffen", nullptr));
    sum->Delete();
}

TEST_F(GroupSums, TheExpenseOverviewHasARowPerTypeAndThoseWithoutTypeLast) {
    TProjekt* p = NewProjekt("P");
    auto type = [&](const char* code) {
        auto* t = space.New<TSpesentyp>("Spesentyp");
        t->CodeMember()->SetAsString(code);
        return t;
    };
    // Created in the order B, a and with mixed case, so neither the order of creation nor a plain
    // comparison of characters, where "B" comes before "a", would give the expected a, B.
    TSpesentyp* b = type("B");
    TSpesentyp* a = type("a");
    auto expense = [&](TSpesentyp* t, int day, const char* value) {
        auto* e = space.New<TOffeneSpesen>("OffeneSpesen");
        SetReference(e, "Projekt", p);
        SetReference(e, "Bearbeiter", user);
        // An expense without a type simply has no reference; it gets a row of its own, which comes
        // last.
        if (t) SetReference(e, "typ", t);
        e->DatumMember()->SetAsDate(EncodeDate(2024, 3, day));
        e->AnzahlMember()->SetAsCurrency(AmountOfText("1"));
        e->sqlWertIntMember()->SetAsCurrency(AmountOfText(value));
        e->sqlWertExtMember()->SetAsCurrency(AmountOfText(value));
    };
    expense(nullptr, 3, "5");
    expense(b, 3, "20");
    expense(a, 3, "10");
    expense(a, 9, "99");  // outside the range
    space.Save();

    auto* overview = TKernObject::CreateOfClass<TSpesenUebersicht>(space.System());
    overview->EintragMember()->SetKernObject(user);
    // From 1 to 7 March, both days included, makes seven columns when grouped by DAY. Column 2 is
    // therefore 3 March, where each type has its one expense, and column 3 is a day without any.
    overview->vonDatumMember()->SetAsDate(EncodeDate(2024, 3, 1));
    overview->bisDatumMember()->SetAsDate(EncodeDate(2024, 3, 7));
    overview->groupSpaltenMember()->SetAsString("DAY");
    TKernObjectList* rows = overview->ZeilenMember();
    ASSERT_EQ(rows->Count(), 3);
    std::vector<TKernObject*> types;
    for (int i = 0; i < rows->Count(); ++i) {
        auto* row = static_cast<TSpesenSum*>(rows->GetKernObject(i));
        types.push_back(row->typMember()->GetKernObject());
        ASSERT_EQ(row->spaltenMember()->Count(), 7);
        auto* third = static_cast<TSpesenSum*>(row->spaltenMember()->GetKernObject(2));
        EXPECT_EQ(third->DatumMember()->GetAsDateTime(), EncodeDate(2024, 3, 3));
        EXPECT_EQ(third->SpesenCountMember()->GetAsInteger(), 1);
        EXPECT_EQ(static_cast<TSpesenSum*>(row->spaltenMember()->GetKernObject(3))->SpesenCountMember()->GetAsInteger(), 0);
    }
    EXPECT_EQ(types, (std::vector<TKernObject*>{a, b, nullptr}));
    // The first row is type a. It shows 10 and not 109, because the expense of 99 on 9 March lies
    // behind the range.
    EXPECT_EQ(TextOfAmount(static_cast<TSpesenSum*>(rows->GetKernObject(0))->WertExtOffenMember()->GetAsCurrency()), "10");

    // Anything but an employee shows nothing.
    overview->EintragMember()->SetKernObject(p);
    // The rows follow the entry: once it is a project, reading them again gives none, without an
    // error.
    EXPECT_EQ(overview->ZeilenMember()->Count(), 0);
    overview->Delete();
}

// ------------------------------------------------------------ derivers

struct TDerived {
    // Names of the derivers that ran, in order of their calls.
    std::vector<std::string> Calls;
};
// Shared by the whole process, since the factory is handed only classes and the test never holds a
// deriver it could ask.
constinit ProcessValue<TDerived> derived{"test.GroupSumsDerived"};

class TCountingDeriver : public TDeriverBase {
public:
    using TDeriverBase::TDeriverBase;
    void Derive(TKernSubscriber*, bool) override { derived->Calls.push_back("counting"); }
};
class TOtherDeriver : public TDeriverBase {
public:
    using TDeriverBase::TDeriverBase;
    void Derive(TKernSubscriber*, bool) override { derived->Calls.push_back("other"); }
};

TEST_F(GroupSums, DeriversAreFoundByNameInAnyCase) {
    TDeriverFactory factory;
    TKernObject* object = user;
    TKernMember* member = user->NameMember();
    factory.RegisterDeriver("ResourceZeilePlanMinuten", DeriverClassOf<TCountingDeriver>());
    EXPECT_EQ(factory.FindDeriver("resourcezeileplanminuten"), factory.FindDeriver("RESOURCEZEILEPLANMINUTEN"));
    factory.Derive("resourceZeilePlanMinuten", object, member, nullptr, false);
    // The same name in another case replaces the earlier registration. The next call therefore
    // adds "other" alone, and the log holds two entries, not three.
    factory.RegisterDeriver("RESOURCEZEILEPLANMINUTEN", DeriverClassOf<TOtherDeriver>());
    factory.Derive("ResourceZeilePlanMinuten", object, member, nullptr, false);
    EXPECT_EQ(derived->Calls, (std::vector<std::string>{"counting", "other"}));

    EXPECT_EQ(MessageOf<Exception>([&] { factory.Derive("NoSuchDeriver", object, member, nullptr, false); }),
              "Unregistered Deriver:NoSuchDeriver");
    // Unlike Derive, ReverseDerive passes over an unknown name in silence. For a registered name
    // both refuse a missing object or member.
    EXPECT_EQ(MessageOf<Exception>([&] { factory.ReverseDerive("NoSuchDeriver", object, Variant(1), member); }),
              "(no error)");
    EXPECT_EQ(MessageOf<Exception>([&] { factory.Derive("ResourceZeilePlanMinuten", nullptr, member, nullptr, false); }),
              "TDeriverFactory: Illegal deriver request, obj=nil");
    EXPECT_EQ(MessageOf<Exception>([&] { factory.ReverseDerive("ResourceZeilePlanMinuten", object, Variant(1), nullptr); }),
              "TDeriverFactory: Illegal deriver request, member is no KernMember");
    // The registered deriver overrides only Derive, so the call reaches the base class, which
    // raises.
    EXPECT_EQ(MessageOf<Exception>([&] { factory.ReverseDerive("ResourceZeilePlanMinuten", object, Variant(1), member); }),
              "ReverseDerive not implemented");
}

}  // namespace
}  // namespace kalmor::test
