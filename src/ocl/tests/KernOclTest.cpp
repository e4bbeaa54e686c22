// The facade: the parse cache, constants and purity, now, variables, the
// nested-evaluation switch, the floating-point rules and the entry points
// through which elements evaluate.
#include <gtest/gtest.h>

#include <cfenv>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "testing/ocl/OclObjectSpace.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOcl.h"
#include "ocl/KernOclError.h"
#include "ocl/KernOclStandardOperations.h"
#include "ocl/KernOclSymbol.h"
#include "platform/DateTime.h"
#include "platform/RuntimeErrors.h"

namespace kalmor::test {
namespace {

class OclFacade : public OclObjectSpace {
protected:
    void SetUp() override {
        OclObjectSpace::SetUp();
        boss = NewPerson("Boss");
        anna = NewPerson("Anna", boss);
        carl = NewPerson("Carl", anna);
        Set(boss, "alter", Variant(int32_t(60)));
        projekt = NewProjekt("P1");
    }

    // Derives the person's tiefe with the expression, evaluated by the
    // system's evaluator on the person.
    void DeriveTiefe(TKernObject* person, const std::string& expression) {
        TKernMember* tiefe = Member(person, "tiefe");
        tiefe->SetEventHandler(KernDeriveHandler, [this, person, expression](TKernElement* element, bool) {
            TKernIndirectElement result;
            Ocl().Evaluate(expression, person, nullptr, false, &result);
            auto* value = static_cast<TKernAttribute*>(result.GetHeldValue());
            static_cast<TKernAttribute*>(element)->SetAsVariant(value != nullptr ? value->GetAsVariant()
                                                                                  : Variant::Null());
        });
        tiefe->SetDerived(true);
    }

    TKernObject* boss = nullptr;
    TKernObject* anna = nullptr;
    TKernObject* carl = nullptr;
    TKernObject* projekt = nullptr;
};

TEST_F(OclFacade, OneExpressionIsParsedAndCheckedOncePerContextClass) {
    TKernOcl& ocl = Ocl();
    int32_t parses = ocl.GetParseCount();
    int32_t checks = ocl.GetCheckCount();
    int32_t entries = ocl.GetCache()->Count();
    EXPECT_EQ(Eval(anna, "self.oclType.name"), "Person");
    EXPECT_EQ(Eval(boss, "self.oclType.name"), "Person");
    EXPECT_EQ(Eval(carl, "self.oclType.name"), "Person");
    EXPECT_EQ(ocl.GetParseCount() - parses, 1);
    EXPECT_EQ(ocl.GetCheckCount() - checks, 1);
    EXPECT_EQ(ocl.GetCache()->Count() - entries, 1);
    ASSERT_NE(ocl.GetCache()->Find("Person:self.oclType.name"), nullptr);

    EXPECT_EQ(Eval(projekt, "self.oclType.name"), "Projekt");
    EXPECT_EQ(ocl.GetParseCount() - parses, 2);
    EXPECT_EQ(ocl.GetCache()->Count() - entries, 2);
    EXPECT_NE(ocl.GetCache()->Find("Projekt:self.oclType.name"), nullptr);

    // Line breaks are blanks: the same entry serves both forms.
    EXPECT_EQ(Eval(anna, "self.oclType\n.name"), "Person");
    EXPECT_EQ(Eval(anna, "self.oclType .name"), "Person");
    EXPECT_EQ(ocl.GetCache()->Count() - entries, 3);
}

TEST_F(OclFacade, ACachePastItsLimitGivesTheSameResultsAndSubscriptions) {
    TKernOcl& ocl = Ocl();
    EXPECT_EQ(GetOclParseCacheLimit(), OclDefaultParseCacheLimit);
    SetOclParseCacheLimit(4);
    const std::pair<const char*, const char*> cases[] = {
        {"self.manager.name", "Boss"},          {"self.manager.alter + 1", "61"},
        {"self.name.length", "4"},              {"self.manager.name.concat('!')", "Boss!"},
        {"self.children->size", "1"},           {"self.children.name", "Carl"},
        {"self.manager.children->size", "1"},   {"'x'.concat(self.name)", "xAnna"},
    };
    const int32_t parses = ocl.GetParseCount();
    for (int round = 0; round < 3; ++round)
        for (const auto& [expression, expected] : cases) {
            SCOPED_TRACE(expression);
            EXPECT_EQ(Eval(anna, expression), expected);
            // the expression used all along is the most recently used one
            EXPECT_EQ(Eval(anna, "self.name"), "Anna");
            EXPECT_LE(ocl.GetCache()->Count(), 4);
        }
    // the entries that went were parsed again; "self.name" never went
    EXPECT_GT(ocl.GetParseCount() - parses, 8 + 1);
    EXPECT_NE(ocl.GetCache()->Find("Person:self.name"), nullptr);

    // a result of an entry parsed again subscribes as the first one did
    TKernPassthroughSubscriber subscriber;
    int received = 0;
    subscriber.SetMethod([&](TObject*, int32_t, int32_t) { ++received; });
    TKernIndirectElement result;
    ocl.Evaluate("self.manager.name", anna, &subscriber, false, &result);
    EXPECT_EQ(OclObjectSpace::Text(result.GetHeldValue()), "Boss");
    Set(boss, "name", Variant(std::string("Chefin")));
    EXPECT_GT(received, 0);
    EXPECT_EQ(Eval(anna, "self.manager.name"), "Chefin");

    // an entry in use by a running evaluation stays, however small the limit
    SetOclParseCacheLimit(1);
    SetOclAllowNestedEvaluation(true);
    DeriveTiefe(anna, "self.name.length");
    EXPECT_EQ(Eval(anna, "self.tiefe + 1"), "5");
    EXPECT_LE(ocl.GetCache()->Count(), 2);
}

// Expressions evaluated in turn are found again without their keys; one of
// them that the limit drops is parsed again, never taken from what was freed.
TEST_F(OclFacade, AnExpressionFoundBeforeAndDroppedByTheLimitIsParsedAgain) {
    TKernOcl& ocl = Ocl();
    SetOclParseCacheLimit(4);
    const char* const others[] = {"self.name.length",      "self.children->size",    "self.children.name",
                                  "'x'.concat(self.name)", "self.manager.alter + 1", "self.manager.children->size"};
    EXPECT_EQ(Eval(anna, "self.manager.name"), "Boss");
    const int32_t parses = ocl.GetParseCount();
    EXPECT_EQ(Eval(anna, "self.manager.name"), "Boss");
    for (const char* expression : others) {
        Eval(anna, expression);
        Eval(anna, expression);
    }
    EXPECT_EQ(ocl.GetParseCount() - parses, 6);
    ASSERT_EQ(ocl.GetCache()->Find("Person:self.manager.name"), nullptr);
    EXPECT_EQ(Eval(anna, "self.manager.name"), "Boss");
    EXPECT_EQ(ocl.GetParseCount() - parses, 7);
}

TEST_F(OclFacade, AConstantExpressionIsComputedOnce) {
    TKernIndirectElement first;
    TKernIndirectElement second;
    Ocl().Evaluate("'abc'.concat('def')", anna, nullptr, false, &first);
    Ocl().Evaluate("'abc'.concat('def')", boss, nullptr, false, &second);
    EXPECT_EQ(OclObjectSpace::Text(first.GetHeldValue()), "abcdef");
    EXPECT_EQ(first.GetHeldValue(), second.GetHeldValue());
    EXPECT_FALSE(second.GetOwnsValue());
    EXPECT_FALSE(second.GetHeldValue()->GetMutable());
}

// An operation that counts its calls; declared impure or pure.
int calls = 0;
template <bool Pure>
class TBOS_TestZaehler : public TKernOclSymbol {
    KERN_CLASS(TBOS_TestZaehler, TKernOclSymbol)
public:
    void Init() override {
        InitSymbol(Pure ? "zaehlerRein" : "zaehler", {nullptr}, dmNone, GetHelp()->IntegerType, true);
    }
    bool IsPure() const override { return Pure; }
    void Evaluate(TKernOclNode*, TKernOclNode*, TKernOclNode*, TKernOclNode*, TKernOclNode* result,
                  TKernSubscriber*) override {
        GetHelp()->SetIntegerResult(result, ++calls);
    }
};

TEST_F(OclFacade, AnImpureOperationIsNotFrozenByConstantFolding) {
    SetOclExtensionHook([](TKernSymbolDictionary& dictionary) {
        dictionary.AddSymbol(TKernOclSymbol::Create<TBOS_TestZaehler<false>>(dictionary.GetHelp()));
        dictionary.AddSymbol(TKernOclSymbol::Create<TBOS_TestZaehler<true>>(dictionary.GetHelp()));
    });
    TKernOcl ocl;  // a facade of its own, whose dictionary sees the hook
    calls = 0;
    auto eval = [&](const std::string& expression) {
        TKernIndirectElement result;
        ocl.Evaluate(expression, anna, nullptr, false, &result);
        return OclObjectSpace::Text(result.GetHeldValue());
    };
    EXPECT_EQ(eval("1.zaehler"), "1");
    EXPECT_EQ(eval("1.zaehler"), "2");
    EXPECT_EQ(eval("1.zaehlerRein"), "3");
    EXPECT_EQ(eval("1.zaehlerRein"), "3");  // pure and constant: computed once
    EXPECT_EQ(eval("1.zaehler + 0"), "4");
    EXPECT_EQ(eval("1.zaehler + 0"), "5");
    // Iterators visit every element: no early exit for exists.
    EXPECT_EQ(eval("Set{1..10}->exists(i | i.zaehler > 0)"), "Y");
    EXPECT_EQ(calls, 15);
    SetOclExtensionHook(nullptr);
}

TEST_F(OclFacade, NowIsTheMomentOfTheLatestEvaluation) {
    auto now = [&] {
        TKernIndirectElement result;
        Ocl().Evaluate("now", anna, nullptr, false, &result);
        return static_cast<TKernAttribute*>(result.GetHeldValue())->GetAsVariant().AsDateTime();
    };
    TDateTime first = now();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TDateTime second = now();
    EXPECT_LT(first, second);
    EXPECT_EQ(TypeOf("Person", "now"), "DateTime");
}

// Whoever can see now sees the clock of the latest evaluation: the expressions
// that read it, its subscribers and the holders of a result that is now
// itself, whatever expression was evaluated last.
TEST_F(OclFacade, NowFollowsTheClockForEveryoneWhoSeesIt) {
    TDateTime moment = EncodeDate(2026, 3, 2) + 0.5;
    SetClock([&moment] { return moment; });
    const std::string today = Eval(anna, "now.asString");
    moment += 1;
    const std::string tomorrow = Eval(anna, "now.asString");
    EXPECT_NE(tomorrow, today);
    moment -= 1;
    EXPECT_EQ(Eval(anna, "now.asString"), today);

    TKernPassthroughSubscriber subscriber;
    int received = 0;
    subscriber.SetMethod([&](TObject*, int32_t, int32_t) { ++received; });
    TKernIndirectElement text;
    Ocl().Evaluate("now.asString", anna, &subscriber, false, &text);
    received = 0;
    moment += 1;
    EXPECT_EQ(Eval(anna, "self.name"), "Anna");
    EXPECT_GT(received, 0);

    // A facade of its own, whose now nobody has subscribed to.
    TKernOcl own;
    TKernIndirectElement held;
    own.Evaluate("now", anna, nullptr, false, &held);
    auto heldMoment = [&] { return static_cast<TKernAttribute*>(held.GetHeldValue())->GetAsVariant().AsDateTime(); };
    EXPECT_EQ(heldMoment(), moment);
    moment += 1;
    own.Evaluate("self.name", anna, nullptr, false, &text);
    EXPECT_EQ(heldMoment(), moment);
}

TEST_F(OclFacade, WithoutAnElementTheResultIsEmpty) {
    TKernIndirectElement result;
    result.SetReferenceValue(anna);
    Ocl().Evaluate("self.name", nullptr, nullptr, false, &result);
    EXPECT_EQ(result.GetHeldValue(), nullptr);
    // A syntax error is still an error, carrying the whole expression.
    try {
        Ocl().Evaluate("x y", nullptr, nullptr, false, &result);
        FAIL() << "no error";
    } catch (const EKernOCLAbort& e) {
        EXPECT_EQ(e.Expression, "x y");
    }
    // An empty expression hands over the element itself.
    Ocl().Evaluate("", anna, nullptr, false, &result);
    EXPECT_EQ(result.GetHeldValue(), anna);
}

TEST_F(OclFacade, ASingleReferenceStandsForItsObject) {
    TKernMember* annasManager = Member(anna, "manager");
    TKernMember* bossesManager = Member(boss, "manager");
    EXPECT_EQ(Eval(annasManager, "self.name"), "Boss");
    EXPECT_EQ(Eval(bossesManager, "self.name"), "<empty>");
}

TEST_F(OclFacade, DefinedVariablesAreSeenByLaterExpressionsAndRedefinitionReevaluates) {
    TKernOcl& ocl = Ocl();
    ocl.DefineVariable("Chef", boss, nullptr, true);
    EXPECT_EQ(Eval(carl, "chef.name"), "Boss");
    EXPECT_EQ(Eval(projekt, "chef.alter + 1"), "61");
    EXPECT_EQ(ErrorOf(projekt, "CHEF"), "0:This is not a typename");  // a capital starts a type

    TKernPassthroughSubscriber subscriber;
    std::vector<int32_t> requested;
    subscriber.SetMethod([&](TObject*, int32_t, int32_t r) { requested.push_back(r); });
    TKernIndirectElement result;
    ocl.Evaluate("chef.name.length", carl, &subscriber, false, &result);
    ocl.DefineVariable("chef", anna, nullptr, true);
    ASSERT_FALSE(requested.empty());
    EXPECT_EQ(requested[0], RequestReevaluate);
    EXPECT_EQ(Eval(carl, "chef.name"), "Anna");

    ocl.SetVariableFromExpression("summe", "self.alter + 1", boss, false);
    EXPECT_EQ(Eval(anna, "summe * 2"), "122");
    EXPECT_EQ(TypeOf("Person", "summe"), "Integer");
}

TEST_F(OclFacade, NestedEvaluationFollowsTheSwitch) {
    DeriveTiefe(anna, "self.name.length");
    ASSERT_FALSE(GetOclAllowNestedEvaluation());
    EXPECT_EQ(ErrorOf(anna, "self.tiefe + 1"),
              "OCL-evaluator recursive call: 'self.name.length' called inside 'self.tiefe + 1'");
    SetOclAllowNestedEvaluation(true);
    EXPECT_EQ(Eval(anna, "self.tiefe + 1"), "5");
}

TEST_F(OclFacade, ANestedEvaluationOfTheSameExpressionKeepsTheOuterValues) {
    SetOclAllowNestedEvaluation(true);
    const std::string depth = "if self.manager->isEmpty then 0 else self.manager.tiefe + 1 endif";
    for (TKernObject* person : {boss, anna, carl}) DeriveTiefe(person, depth);
    // Evaluating on carl reads anna's tiefe in the middle, which evaluates
    // the same expression on anna, which does so on boss.
    EXPECT_EQ(Eval(carl, depth), "2");
    EXPECT_EQ(Eval(carl, "self.tiefe"), "2");
    EXPECT_EQ(Eval(anna, depth), "1");
}

TEST_F(OclFacade, AResultOutlivesTheNextEvaluationOfItsExpression) {
    // The list the select computed reaches the caller as its own copy, which
    // a later evaluation of the same expression leaves alone.
    Set(boss, "aktiv", Variant(true));
    Set(anna, "aktiv", Variant(true));
    const std::string expression = "if self.aktiv then self.children->select(c | c.aktiv) else self.children endif";
    TKernIndirectElement first;
    Ocl().Evaluate(expression, boss, nullptr, false, &first);
    TKernIndirectElement second;
    Ocl().Evaluate(expression, anna, nullptr, false, &second);
    ASSERT_TRUE(first.GetOwnsValue());
    auto* firstList = static_cast<TKernList*>(first.GetHeldValue());
    ASSERT_EQ(firstList->GetCount(), 1);
    EXPECT_EQ(firstList->GetElement(0), anna);
    EXPECT_EQ(static_cast<TKernList*>(second.GetHeldValue())->GetCount(), 0);
    // Without an element the entry is not cached and is freed at once.
    TKernIndirectElement third;
    Ocl().Evaluate("if 1 = 1 then Set{1, 2} else Set{3} endif", nullptr, nullptr, false, &third);
    EXPECT_EQ(OclObjectSpace::Text(third.GetHeldValue()), "1|2");
}

TEST_F(OclFacade, LiteralsAndTypesKeepTheirValuesInACachedTree) {
    // Each expression is evaluated again and again from its cache entry,
    // on a context where a condition holds and one where it does not.
    Set(anna, "aktiv", Variant(true));
    struct Case {
        const char* expression;
        const char* onAnna;
        const char* onBoss;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"if self.aktiv then 'a' else 'b' endif", "a", "b"},
             {"if self.aktiv then 1.5 else 2 endif", "1.5", "2"},
             {"self.name.concat(if self.aktiv then '!' else '?' endif)", "Anna!", "Boss?"},
             {"Sequence{1, 2}->collect(x | if x = 1 then 10 else 20 endif)", "10|20", "10|20"},
             {"Sequence{3, 1, 2}->orderBy(x | 0)", "3|1|2", "3|1|2"},
             {"'x'.oclAsType(String)", "x", "x"},
             {"Person", "Person", "Person"},
         }) {
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(Eval(anna, c.expression), c.onAnna) << c.expression << ", round " << round;
            EXPECT_EQ(Eval(boss, c.expression), c.onBoss) << c.expression << ", round " << round;
        }
    }
}

TEST_F(OclFacade, ChainsUpToTheDepthBoundAreCheckedAndEvaluated) {
    auto chain = [](std::string text, const std::string& link, int links) {
        for (int i = 0; i < links; ++i) text += link;
        return text;
    };
    EXPECT_EQ(Eval(anna, chain("1", "+1", 998)), "999");
    EXPECT_EQ(Eval(carl, chain("self", ".manager", 998) + ".name"), "<empty>");
    EXPECT_EQ(Eval(boss, chain("self.children.name", ".toUpper", 300)), "ANNA");
    EXPECT_EQ(Eval(anna, chain("Sequence{1}", "->including(2)", 996) + "->size"), "997");
    EXPECT_EQ(ErrorOf(anna, chain("1", "+1", 100000)), "0:Expression nested deeper than 1000 levels");
}

TEST_F(OclFacade, FloatingPointFaultsRaiseAndTheCallersEnvironmentStays) {
    std::fesetround(FE_UPWARD);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_INEXACT);
    EXPECT_EQ(ErrorOf(anna, "1/0"), "0:Division By Zero");
    EXPECT_THROW(Eval(anna, "0/0"), EInvalidOp);
    const std::string x = "100000000000000000000.0";
    const std::string x4 = "((" + x + "*" + x + ")*(" + x + "*" + x + "))";
    const std::string x16 = "((" + x4 + "*" + x4 + ")*(" + x4 + "*" + x4 + "))";
    EXPECT_EQ(MessageOf([&] { Eval(anna, x16); }), "Floating point overflow");
    EXPECT_EQ(Eval(anna, "1/4"), "0.25");
    int round = std::fegetround();
    bool inexact = std::fetestexcept(FE_INEXACT) != 0;
    bool faults = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW) != 0;
    std::fesetround(FE_TONEAREST);
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(round, FE_UPWARD);
    EXPECT_TRUE(inexact);
    EXPECT_FALSE(faults);
}

// A fault inside an evaluation nested in another is reported by the nested
// one; one that the derivation swallows does not reach the outer evaluation,
// and the caller's environment stays.
TEST_F(OclFacade, AFloatFaultInsideANestedEvaluationIsReported) {
    SetOclAllowNestedEvaluation(true);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_INEXACT);
    DeriveTiefe(anna, "(1/0).round");
    EXPECT_EQ(ErrorOf(anna, "self.tiefe + 1"), "0:Division By Zero");
    EXPECT_EQ(ErrorOf(anna, "1.5 * (self.tiefe + 1)"), "0:Division By Zero");
    TKernMember* tiefe = Member(anna, "tiefe");
    tiefe->SetEventHandler(KernDeriveHandler, [this](TKernElement* element, bool) {
        TKernIndirectElement result;
        try {
            Ocl().Evaluate("(0/0).round", anna, nullptr, false, &result);
        } catch (const EInvalidOp&) {
            static_cast<TKernAttribute*>(element)->SetAsVariant(Variant(int32_t(7)));
        }
    });
    EXPECT_EQ(Eval(anna, "self.tiefe + 1"), "8");
    const bool inexact = std::fetestexcept(FE_INEXACT) != 0;
    const bool faults = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW) != 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(inexact);
    EXPECT_FALSE(faults);
}

TEST_F(OclFacade, ElementsEvaluateThroughTheirTypesEvaluator) {
    EXPECT_EQ(anna->EvaluateExpressionAsString("self.manager.name", 1), "Boss");
    EXPECT_EQ(anna->EvaluateExpressionAsString("self.manager.manager", 1), "");
    EXPECT_EQ(anna->EvaluateExpressionAsDirectElement("self.manager"), Member(anna, "manager"));
    EXPECT_EQ(anna->EvaluateExpressionAsDirectElement("self.alter + 1"), nullptr);
    TKernIndirectElement result;
    EXPECT_EQ(MessageOf<EKern>([&] { anna->EvaluateExpression("self.foo", &result); }),
              "OCL Expression: self.foo\r\nError: 5:foo is not a member of Person\r\n");
    // An evaluation error is not an abort and passes unchanged.
    EXPECT_EQ(MessageOf<EKernOclRunTimeError>([&] { anna->EvaluateExpression("7 div 0", &result); }),
              "0:Division By Zero");
}

TEST_F(OclFacade, ExpressionTypeRaisesOnlyWhenAsked) {
    TKernMetaElement* person = System()->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName("Person");
    EXPECT_EQ(Ocl().ExpressionType("self.foo", person, false), nullptr);
    EXPECT_THROW(Ocl().ExpressionType("self.foo", person, true), EKernOCLAbort);
    EXPECT_NE(Ocl().ExpressionType("self.name", person, false), nullptr);
}

}  // namespace
}  // namespace kalmor::test
