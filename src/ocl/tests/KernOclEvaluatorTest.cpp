// Evaluation over the fixture objects: navigation, iterators, sorting,
// ranges, lazy conditions, subscriptions and the element filter.
#include <gtest/gtest.h>

#include <vector>

#include "testing/ocl/OclObjectSpace.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "ocl/KernOclError.h"

namespace kalmor::test {
namespace {

// boss <- anna, bert (bert has no age); anna <- carl. Projects p1, p2.
class OclEvaluation : public OclObjectSpace {
protected:
    void SetUp() override {
        OclObjectSpace::SetUp();
        boss = NewPerson("Boss");
        anna = NewPerson("Anna", boss);
        bert = NewPerson("Bert", boss);
        carl = NewPerson("Carl", anna);
        Set(boss, "alter", Variant(int32_t(60)));
        Set(anna, "alter", Variant(int32_t(35)));
        Set(carl, "alter", Variant(int32_t(20)));
        Set(anna, "aktiv", Variant(true));
        Set(boss, "aktiv", Variant(false));
        p1 = NewProjekt("P1");
        p2 = NewProjekt("P2");
        Assign(anna, p1, 0.5);
        Assign(anna, p2, 0.25);
        Assign(bert, p1, 1.0);
    }

    TKernObject* boss = nullptr;
    TKernObject* anna = nullptr;
    TKernObject* bert = nullptr;
    TKernObject* carl = nullptr;
    TKernObject* p1 = nullptr;
    TKernObject* p2 = nullptr;
};

struct EvalCase {
    const char* expression;
    const char* expected;
};

TEST_F(OclEvaluation, NavigationOperationsAndIterators) {
    const EvalCase cases[] = {
        {"self.name", "Boss"},
        {"self.children->size", "2"},
        {"self.children.name", "Anna|Bert"},
        {"self.children.children.name", "Carl"},
        {"self.children.manager.name", "Boss|Boss"},  // duplicates stay
        {"self.children.name.length", "4|4"},
        {"self.children->select(c | c.aktiv).name", "Anna"},
        {"self.children->reject(c | c.aktiv).name", "Bert"},
        {"self.children->collect(c | c.name.toUpper)", "ANNA|BERT"},
        {"self.children->collect(c | c.children)->size", "1"},
        {"self.children->exists(c | c.alter > 30)", "Y"},
        {"self.children->forAll(c | c.alter > 30)", "N"},
        {"self.children->select(alter > 30).name", "Anna"},
        {"self.manager", ""},  // the empty single link itself
        {"self.manager.name", "<empty>"},
        {"self.children->first.manager.name", "Boss"},
        {"Person.allInstances->size", "4"},
        {"self.Einsatz->size", "0"},
        {"if self.aktiv then 'yes' else 'no' endif", "no"},
        {"self.name.concat('!')", "Boss!"},
        {"7 div 2", "3"},
        {"self.alter + 1", "61"},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(Eval(boss, c.expression), c.expected) << c.expression;
}

TEST_F(OclEvaluation, LinkObjectsOfTheAssociationClass) {
    EXPECT_EQ(Eval(anna, "self.Einsatz.anteil"), Eval(anna, "Set{0.5, 0.25}"));
    EXPECT_EQ(Eval(anna, "self.projekte.titel"), "P1|P2");
    EXPECT_EQ(Eval(p1, "self.einsatz->size"), "2");
    EXPECT_EQ(Eval(boss, "self.children.Einsatz->size"), "3");
}

TEST_F(OclEvaluation, RangesAndCollectionLiterals) {
    const EvalCase cases[] = {
        {"Set{1..0}->size", "0"},   {"Set{1..3}", "1|2|3"},    {"Sequence{3, 1, 2}->first", "3"},
        {"Set{-1..1}", "-1|0|1"},   {"Set{2..2}", "2"},        {"Set{self, self}->size", "1"},
        {"Bag{1..self.alter}->size", "60"},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(Eval(boss, c.expression), c.expected) << c.expression;
    // A bound without value cannot make a range; a null one counts as 0.
    EXPECT_EQ(ErrorOf(bert, "Set{1..self.manager.manager.alter}"), "4:Invalid value of range");
    EXPECT_EQ(Eval(bert, "Set{1..self.alter}->size"), "0");
}

TEST_F(OclEvaluation, ConditionsEvaluateOnlyTheOperandsTheyNeed) {
    // Carl has no manager: the condition is empty, so only the else part
    // runs; the then part would divide by zero.
    const EvalCase cases[] = {
        {"if self.manager.manager.aktiv then 7 div 0 else 2 endif", "2"},
        {"if self.manager.aktiv then 2 else 7 div 0 endif", "2"},
        {"(self.alter < 0) and (7 div 0 = 1)", "N"},
        {"(self.alter > 0) or (7 div 0 = 1)", "Y"},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(Eval(carl, c.expression), c.expected) << c.expression;
    // The operand is evaluated when it is needed.
    EXPECT_EQ(ErrorOf(carl, "(self.alter > 0) and (7 div 0 = 1)"), "0:Division By Zero");
    EXPECT_EQ(ErrorOf(carl, "(self.alter < 0) or (7 div 0 = 1)"), "0:Division By Zero");
}

TEST_F(OclEvaluation, OrderbyPutsEmptyKeysFirstAndOrderdescendingLast) {
    // Keys: boss has no manager (empty key), the others' managers' names.
    EXPECT_EQ(Eval(boss, "Person.allInstances->orderby(p | p.manager.name).name"), "Boss|Carl|Anna|Bert");
    EXPECT_EQ(Eval(boss, "Person.allInstances->orderdescending(p | p.manager.name).name"), "Anna|Bert|Carl|Boss");
    EXPECT_EQ(Eval(boss, "Person.allInstances->orderby(p | p.name).name"), "Anna|Bert|Boss|Carl");
    // Bert has no age: his key is a null attribute, not an empty one.
    EXPECT_EQ(Eval(boss, "Person.allInstances->orderdescending(p | p.alter).name"), "Boss|Anna|Carl|Bert");
}

TEST_F(OclEvaluation, TheSystemAsContextYieldsTheInstancesOfAClass) {
    EXPECT_EQ(Eval(System(), "self.Person->size"), "4");
    EXPECT_EQ(Eval(System(), "self.Projekt.titel"), "P1|P2");
}

// Records what a subscriber is told.
class Recorder : public TKernSubscriber {
public:
    struct Entry {
        TObject* originator;
        int32_t sent;
        int32_t requested;
    };
    void Receive(TObject* originator, int32_t sent, int32_t requested) override {
        entries.push_back({originator, sent, requested});
    }
    std::vector<Entry> entries;
};

TEST_F(OclEvaluation, NavigationSubscribesTheLinkForResubscribeAndTheValueForReevaluate) {
    Recorder recorder;
    TKernIndirectElement result;
    Ocl().Evaluate("self.manager.name", anna, &recorder, false, &result);
    EXPECT_EQ(OclObjectSpace::Text(result.GetHeldValue()), "Boss");

    Set(boss, "name", Variant(std::string("Chef")));
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].originator, Member(boss, "name"));
    EXPECT_EQ(recorder.entries[0].requested, RequestReevaluate);

    recorder.entries.clear();
    SetManager(anna, carl);
    ASSERT_FALSE(recorder.entries.empty());
    EXPECT_EQ(recorder.entries[0].originator, Member(anna, "manager"));
    EXPECT_EQ(recorder.entries[0].requested, RequestResubscribe);

    // With resubscribe-all everything requests a new subscription.
    Recorder all;
    Ocl().Evaluate("self.manager.name", anna, &all, true, &result);
    Set(carl, "name", Variant(std::string("Carlo")));
    ASSERT_EQ(all.entries.size(), 1u);
    EXPECT_EQ(all.entries[0].requested, RequestResubscribe);
}

TEST_F(OclEvaluation, ChangingASubscribedNameReevaluatesADerivedResult) {
    // tiefe of anna is derived: the length of her manager's name.
    TKernMember* tiefe = Member(anna, "tiefe");
    std::unique_ptr<TKernSubscriber> subscriber(anna->CreateDerivedElementSubscriber(tiefe));
    int derivations = 0;
    tiefe->SetEventHandler(KernDeriveHandler, [&](TKernElement* element, bool) {
        ++derivations;
        TKernIndirectElement result;
        Ocl().Evaluate("self.manager.name.length", anna, subscriber.get(), false, &result);
        static_cast<TKernAttribute*>(element)->SetAsVariant(
            static_cast<TKernAttribute*>(result.GetHeldValue())->GetAsVariant());
    });
    tiefe->SetDerived(true);
    EXPECT_EQ(Eval(anna, "self.tiefe"), "4");
    Set(boss, "name", Variant(std::string("Direktor")));
    EXPECT_EQ(Eval(anna, "self.tiefe"), "8");
    EXPECT_EQ(derivations, 2);
}

// Without a subscriber a chain of member steps is evaluated as a chain; with
// one node by node. Both give the same, filtered or not.
TEST_F(OclEvaluation, AChainOfStepsGivesWhatTheNodesGive) {
    const std::pair<TKernElement*, const char*> cases[] = {
        {carl, "self.manager.name"},         {carl, "self.manager.manager.name"},
        {carl, "self.manager.manager.manager.name"}, {boss, "self.children.name"},
        {boss, "self.children.children.name"},       {anna, "self.manager.children.name"},
        {anna, "self.Einsatz.anteil"},       {anna, "self.manager"},
        {System(), "self.Person.name"},      {Member(carl, "manager"), "self.manager.name"},
    };
    TKernMember* bossName = Member(boss, "name");
    for (bool filtered : {false, true}) {
        if (filtered) Ocl().SetElementFilter([&](TKernElement* e) { return e != bossName && e != bert; });
        for (const auto& [element, expression] : cases) {
            SCOPED_TRACE(std::string(expression) + (filtered ? " filtered" : ""));
            const std::string chained = Eval(element, expression);
            Recorder recorder;
            TKernIndirectElement result;
            Ocl().Evaluate(expression, element, &recorder, false, &result);
            EXPECT_EQ(OclObjectSpace::Text(result.GetHeldValue()), chained);
            // and the chain again, after the nodes held values
            EXPECT_EQ(Eval(element, expression), chained);
        }
    }
}

TEST_F(OclEvaluation, TheElementFilterHidesWhatItRejects) {
    TKernMember* bossName = Member(boss, "name");
    Ocl().SetElementFilter([&](TKernElement* e) { return e != bossName && e != bert && e != p2; });
    EXPECT_EQ(Eval(anna, "self.manager.name"), "<empty>");  // not an error
    EXPECT_EQ(Eval(boss, "self.children.name"), "Anna");
    EXPECT_EQ(Eval(boss, "self.children->size"), "1");
    EXPECT_EQ(Eval(boss, "self.children.manager->size"), "1");
    EXPECT_EQ(Eval(System(), "self.Person->size"), "3");
    // A filtered list still follows the list it was taken from.
    Recorder recorder;
    TKernIndirectElement children;
    Ocl().Evaluate("self.children->size", boss, &recorder, false, &children);
    EXPECT_EQ(OclObjectSpace::Text(children.GetHeldValue()), "1");
    NewPerson("Dora", boss);
    EXPECT_FALSE(recorder.entries.empty());
    // Link objects pass the filter like any navigation.
    TKernObject* einsatzP2 = nullptr;
    {
        TKernIndirectElement result;
        Ocl().SetElementFilter(nullptr);
        Ocl().Evaluate("self.Einsatz->last", anna, nullptr, false, &result);
        einsatzP2 = static_cast<TKernObject*>(result.GetHeldValue());
    }
    ASSERT_NE(einsatzP2, nullptr);
    Ocl().SetElementFilter([&](TKernElement* e) { return e != einsatzP2; });
    EXPECT_EQ(Eval(anna, "self.Einsatz->size"), "1");
    EXPECT_EQ(Eval(boss, "self.children.Einsatz->size"), "2");
    // A filter that raises ends the evaluation with its error.
    Ocl().SetElementFilter([](TKernElement*) -> bool { throw EKern("no read right"); });
    EXPECT_EQ(ErrorOf(anna, "self.manager.name"), "no read right");
}

}  // namespace
}  // namespace kalmor::test
