// Whole expressions through the evaluator on a small object space: the
// dialect's precedence, the standard operations on real attribute values,
// value lists and object lists, and the element filter of allInstances.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/ocl/OclObjectSpace.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "ocl/KernOcl.h"
#include "ocl/KernOclOperationRules.h"

namespace kalmor::test {

namespace {

// One table entry: an expression and the exact text it must give. In an error table that text is
// the whole message, including the number before the colon.
struct Case {
    const char* expression;
    const char* expected;
};

class OclExpressions : public OclObjectSpace {
protected:
    // Each expression's result text (or, with errors set, its error message).
    void CheckAll(TKernElement* context, std::initializer_list<Case> cases, bool errors = false) {
        for (const Case& c : cases) {
            EXPECT_EQ(errors ? ErrorOf(context, c.expression) : Eval(context, c.expression), c.expected)
                << c.expression;
        }
    }
};

}  // namespace

// List results are compared as elements joined with |, so the entries fix their order as well:
// intersection keeps the order of the left list, and symmetricDifference gives the left list's own
// elements before the right's, 1|2|4.
TEST_F(OclExpressions, ComputeTheExpectedValues) {
    TKernObject* anna = NewPerson("Anna");
    Set(anna, "alter", Variant(int32_t{30}));
    // Prefix minus takes in a following product or dotted call, so -2 * 3 is -(2 * 3). The
    // parentheses in (-0.5).floor matter for that reason: without them 0.5 would be floored first
    // and then negated, giving 0 instead of -1.
    CheckAll(anna, {
        // precedence: comparisons loosest, prefix minus like infix minus, not tightest
        {"-2 * 3", "-6"},
        {"-2 + 3", "1"},
        {"(not (1 = 2)) or (1 = 2)", "Y"},
        {"(1 = 1) and (2 = 2)", "Y"},
        {"10 - 3 - 2", "5"},
        {"7 div 2", "3"},
        {"-7 div 2", "-3"},
        {"-7 mod 2", "-1"},
        {"7 / 2", "3.5"},
        {"2.5.round", "2"},
        {"3.5.round", "4"},
        {"(-2.5).round", "-2"},
        {"(-0.5).floor", "-1"},
        {"'abcdef'.subString(2, 4)", "bcd"},
        {"5.pad(4, 'ab')", "bab5"},
        {"5.postPad(3, '0')", "500"},
        {"'abc'.toUpper", "ABC"},
        {"'It\\'s'", "It\\'s"},
        {"'abc'.sqlLike('a%')", "Y"},
        {"'abc'.sqlLike('A%')", "N"},
        {"'abc'.sqlLikeCaseInsensitive('A%')", "Y"},
        {"'abbbc'.regExpMatch('b+')", "Y"},
        {"Sequence{1, 2, 3}->excluding(2)", "1|3"},
        {"Sequence{1, 2, 3}->including(4)", "1|2|3|4"},
        {"Sequence{1, 2, 2, 3}->count(2)", "2"},
        {"Sequence{1, 2, 3}->intersection(Sequence{3, 2, 9})", "2|3"},
        {"Sequence{1, 2}->intersection(Sequence{2, 1})", "1|2"},
        {"Sequence{1, 2, 3}->difference(Sequence{2})", "1|3"},
        {"Sequence{1, 2, 3}->symmetricDifference(Sequence{3, 4})", "1|2|4"},
        {"Sequence{1, 2, 3}->includesAll(Sequence{3, 1})", "Y"},
        {"Set{3, 1, 2}->first", "3"},
        {"Set{1..3}->sum", "6"},
        {"Sequence{1, 2}->average", "1.5"},
        {"Sequence{1, 2, 3, 4}->subSequence(2, 3)", "2|3"},
        {"Sequence{1, 2, 3}->select(x | x > 1)", "2|3"},
        {"Sequence{1, 2, 3}->collect(x | x * 10)", "10|20|30"},
        {"Sequence{1, 2, 3}->exists(x | x = 2)", "Y"},
        {"Sequence{1, 2, 3}->forAll(x | x > 1)", "N"},
        {"if self.alter > 18 then 'adult' else 'child' endif", "adult"},
        {"self.alter + 1", "31"},
        {"self.name.length", "4"},
        {"self.name.concat('!')", "Anna!"},
    });
}

TEST_F(OclExpressions, RaiseTheDialectsErrors) {
    TKernObject* anna = NewPerson("Anna");
    // In the two Boolean errors the number is the zero-based place of the operand refused: the
    // second 1 at place 4 for the and, the 1 at place 15 for the or. Division by zero reports 0
    // instead, although div stands at place 2.
    CheckAll(anna, {
        {"1 = 1 and 2 = 2", "4:Integer does not conform to Boolean"},
        {"not (1 = 2) or 1 = 2", "15:Integer does not conform to Boolean"},  // ((not (1 = 2)) or 1) = 2  // 1 = ((1 and 2) = 2): and refuses numbers
        {"7 div 0", "0:Division By Zero"},
        {"7 mod 0", "0:Division By Zero"},
        {"1 / 0", "0:Division By Zero"},
        {"5.pad(3, '')", "0:Trying to pad with an empty string doesn't really get me anywhere..."},
        {"'abc", "0:Unterminated string in expression"},
        {"(1 + 2", "0:Parenthesis are not in balance"},
        {"Collection{1}", "0:You can not create a literal of type \"Collection\", try Set, Sequence or Bag instead"},
    }, true);
}

TEST_F(OclExpressions, ResultsBeyondTheSizeLimitRaiseInsteadOfExhaustingMemory) {
    TKernObject* anna = NewPerson("Anna");
    // The limit covers intermediate collections too: sum would return one number, yet its range is
    // refused. The second range holds 2 * 2147483647 + 1 = 4294967295 elements, more than a signed
    // 32-bit integer can count, so the size has to be computed in a wider type.
    CheckAll(anna, {
        {"Set{1..366666666}->sum", "0:Result too large: 366666666 elements or characters, at most 1000000 allowed"},
        {"Set{-2147483647..2147483647}->size", "0:Result too large: 4294967295 elements or characters, at most 1000000 allowed"},
        {"5.pad(366666666, 'x')", "0:Result too large: 366666666 elements or characters, at most 1000000 allowed"},
        {"5.postPad(2000000, 'x')", "0:Result too large: 2000000 elements or characters, at most 1000000 allowed"},
    }, true);
    // Removing duplicates compares values each with each: that work is bounded too.
    EXPECT_THAT(ErrorOf(anna, "Set{1..5000}->asSet->size"), ::testing::HasSubstr("too much work"));
    // Comparing each pair once takes 1000 * 999 / 2 = 499500 comparisons, against about 12.5
    // million for the 5000 elements above.
    EXPECT_EQ(Eval(anna, "Set{1..1000}->asSet->size"), "1000");
    // The limit is a setting.
    SetOclSizeLimit(100);
    CheckAll(anna, {
        {"Set{1..100}->size", "100"},
        {"5.pad(100, 'x').length", "100"},
        {"Sequence{1..10}->collect(x | Sequence{1..10})->size", "100"},
    });
    // The bound is inclusive, so 101 is the first size refused. Eleven lists of ten flatten to
    // 110, and place 17 is where the word collect begins.
    CheckAll(anna, {
        {"Set{1..101}->size", "0:Result too large: 101 elements or characters, at most 100 allowed"},
        {"5.pad(101, 'x')", "0:Result too large: 101 elements or characters, at most 100 allowed"},
        {"Sequence{1..11}->collect(x | Sequence{1..10})->size",
         "17:Result too large: 110 elements or characters, at most 100 allowed"},
    }, true);
}

TEST_F(OclExpressions, CollectionOperationsOnObjectsKeepObjectIdentity) {
    // The second argument of NewPerson becomes the manager, so Boss has three children. They are
    // listed in creation order: first is Anna, last is Carl.
    TKernObject* boss = NewPerson("Boss");
    TKernObject* anna = NewPerson("Anna", boss);
    TKernObject* bert = NewPerson("Bert", boss);
    NewPerson("Carl", boss);
    (void)anna;
    (void)bert;
    // A member read on a list is read on its elements, which is why .name after a list operation
    // gives several names. Boss has no manager, so self.manager differs from the children's
    // manager but equals itself.
    CheckAll(boss, {
        {"self.children->size", "3"},
        {"self.children->excluding(self.children->first).name", "Bert|Carl"},
        {"self.children->intersection(self.children->select(p | p.name <> 'Bert')).name", "Anna|Carl"},
        {"self.children->difference(self.children->select(p | p.name = 'Anna')).name", "Bert|Carl"},
        {"self.children->includes(self.children->last)", "Y"},
        {"self.children->orderdescending(p | p.name)->first.name", "Carl"},
        {"Person.allInstances->size", "4"},
        // single references stand for their objects
        {"self.children->collect(p | p.manager).name", "Boss|Boss|Boss"},
        {"self.children->first.manager.oclIsKindOf(Person)", "Y"},
        {"self.children->first.manager.oclIsTypeOf(Projekt)", "N"},
        {"self.children->first.manager = self", "Y"},
        {"self.manager = self.children->first.manager", "N"},
        {"self.manager = self.manager", "Y"},
    });
}

// The two kinds of emptiness must compare alike in either operand order, and <> must give the
// opposite of =. A present name still differs from the name of a missing manager.
TEST_F(OclExpressions, AnEmptySingleReferenceEqualsNoValue) {
    TKernObject* boss = NewPerson("Boss");
    TKernObject* anna = NewPerson("Anna", boss);
    // On boss, self.manager is an empty single link; one step further is
    // no value at all.
    CheckAll(boss, {
        {"self.manager = self.manager.manager", "Y"},
        {"self.manager.manager = self.manager", "Y"},
        {"self.manager <> self.manager.manager", "N"},
        {"self.manager.manager = self.manager.manager", "Y"},
        {"self.name = self.manager.name", "N"},
    });
    // Anna's manager is Boss, who has none, so a filled link meets an empty one and the answers
    // turn round.
    CheckAll(anna, {
        {"self.manager = self.manager.manager", "N"},
        {"self.manager.manager = self.manager", "N"},
        {"self.manager <> self.manager.manager", "Y"},
    });
}

TEST_F(OclExpressions, AllInstancesHidesWhatTheFilterRejects) {
    TKernObject* boss = NewPerson("Boss");
    NewPerson("Anna", boss);
    NewPerson("Hidden", boss);
    // Returning true keeps an element. One that is not a TKernObject passes, because the cast
    // gives null and there is no name to read.
    Ocl().SetElementFilter([this](TKernElement* element) {
        auto* person = dynamic_cast<TKernObject*>(element);
        return !person || Text(Member(person, "name")) != "Hidden";
    });
    EXPECT_EQ(Eval(boss, "Person.allInstances->size"), "2");
    Ocl().SetElementFilter(nullptr);
    // Once the filter is cleared the count is 3 again: it is applied during evaluation and hides
    // objects without removing them.
    EXPECT_EQ(Eval(boss, "Person.allInstances->size"), "3");
}

}  // namespace kalmor::test
