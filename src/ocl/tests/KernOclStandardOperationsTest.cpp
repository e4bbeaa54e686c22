/*
 * Applies the standard OCL operations to small hand-made arguments and checks results, errors,
 * ownership and registration. Most tests are tables: Check passes a row to Run, which turns the
 * argument specs into nodes through Arg, applies the operation and reduces the outcome, value or
 * exception, to one text. The tests after the tables work on nodes directly, because they check
 * object identity, ownership or state built up over several calls, which a text can't show. The
 * last test needs a fixture of its own, since the extension hook must be installed before the
 * dictionary is first asked for.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/ocl/OclValueFixture.h"
#include "base/Text.h"
#include "ocl/KernOclError.h"
#include "platform/LocaleText.h"
#include "platform/RuntimeErrors.h"

using namespace kalmor;
using kalmor::testing::FakeList;
using kalmor::testing::OclValueFixture;

namespace {

// One table line: the operation, its argument specs in order, the name of the result type as Type
// knows it, and the text Run must return. The result type is an input too: sum over 1,2 is asked
// for as Float and over 1,2,3 as Integer.
struct Row {
    const char* op;
    std::vector<std::string> args;
    const char* resultType;
    const char* expected;
};

class OclOperations : public ::testing::Test {
protected:
    OclValueFixture f;

    // Argument specs: "i:7" integer, "f:2.5" float, "c:1.5" currency, "s:abc"
    // text, "b:1" boolean, "t:Integer" a type, "L:1,2,3" list of integers ("L:" empty list),
    // "n:i" a null integer, "-" no value.
    std::unique_ptr<TKernOclNode> Arg(const std::string& spec) {
        // This must come before the substr below, which would throw on a spec of one character.
        if (spec == "-") return f.Empty();
        const std::string v = spec.substr(2);
        switch (spec[0]) {
            case 'i': return f.Int(std::stoi(v));
            case 'f': return f.Real(std::stod(v));
            case 'c': return f.Money(std::stod(v));
            case 's': return f.Text(v);
            case 'b': return f.Bool(v == "1");
            // A type argument is a node that refers to the type object and is itself typed with
            // the meta type.
            case 't': return f.Reference(Type(v), f.System->GetMetaType());
            // "n:s" gives a null string; other letters give a null integer. A null value still has
            // a type, unlike the empty node that "-" makes.
            case 'n': return f.NullOf(v == "s" ? f.String : f.Integer);
            case 'L': {
                std::vector<int32_t> ints;
                // Splits at the commas. For "1,2,3" p goes 0, 2, 4 and then 6, which is past the
                // end at 5 and stops the loop. An empty text never enters it, which is how "L:"
                // becomes an empty list.
                for (size_t p = 0; p < v.size();) {
                    size_t q = v.find(',', p);
                    // The last number has no comma after it, so it runs to the end of the text.
                    if (q == std::string::npos) q = v.size();
                    ints.push_back(std::stoi(v.substr(p, q - p)));
                    p = q + 1;
                }
                return f.Ints(ints);
            }
        }
        // Run builds its nodes before its try block, so a mistyped spec fails the test instead of
        // turning into a result text.
        throw Exception("bad spec " + spec);
    }

    // Maps the names used in the rows to the fixture's type objects. The keys are test names and
    // can differ from what OCL reports: IntList calls itself "Collection(Integer)".
    TKernValueTypeInfo* Type(const std::string& name) {
        const std::map<std::string, TKernValueTypeInfo*> types{
            {"Integer", f.Integer}, {"Float", f.Float}, {"Currency", f.Currency},
            {"String", f.String}, {"Boolean", f.Boolean}, {"Numeric", f.Numeric},
            {"Attribute", f.Attribute}, {"IntList", f.IntegerList}, {"DateTime", f.DateTime},
            {"StringList", f.StringList}, {"Meta", f.System->GetMetaType()},
            {"Root", f.System->GetRootClassTypeInfo()},
        };
        // An unknown name throws std::out_of_range, which Run doesn't catch, so a typing error in
        // a row can't pass as an expected error.
        return types.at(name);
    }

    void Check(const std::vector<Row>& rows) {
        for (const auto& r : rows) {
            // Rebuilds the call, for example "div i:7 i:2", so that a failure names its row; the
            // rows after it still run.
            std::string call = r.op;
            for (const auto& a : r.args) call += " " + a;
            EXPECT_EQ(Run(r.op, r.args, r.resultType), r.expected) << call;
        }
    }

    // Runs the operation on the argument specs; the result's text, or the
    // error's message.
    std::string Run(const std::string& op, const std::vector<std::string>& specs, const std::string& resultType) {
        // Owns the arguments, while args holds plain pointers to them for Apply. It is declared
        // outside the try block so that the arguments are still alive when Show reads a result
        // that may refer to one of them. Growing the vector moves the owners, not the nodes, so
        // the pointers stay valid.
        std::vector<std::unique_ptr<TKernOclNode>> nodes;
        std::vector<TKernOclNode*> args;
        for (const auto& s : specs) {
            nodes.push_back(Arg(s));
            args.push_back(nodes.back().get());
        }
        try {
            auto result = f.Apply(op, args, Type(resultType));
            // Show writes "-" when the result holds no value, which keeps it apart from an empty
            // text or an empty list "[]".
            return OclValueFixture::Show(result->GetHeldValue());
        } catch (const EKernOclRunTimeError& e) {
            // The prefix differs per exception class, so a row checks which kind of error was
            // raised as well as its message. Exceptions of other classes leave Run and fail the
            // test.
            return std::string("error ") + e.what();
        } catch (const EMathError& e) {
            return std::string("math ") + e.what();
        } catch (const EInvalidCast& e) {
            return std::string("cast ") + e.what();
        }
    }
};

}  // namespace

// Integer division cuts towards zero and mod takes the sign of the dividend: -7 div 2 is -3 and -7
// mod 2 is -1, so -3 * 2 - 1 gives -7 again. The lowest integer divided by -1 has no 32-bit result
// and is reported as a division by zero.
TEST_F(OclOperations, ComputeNumbers) {
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Results outside the
    // integer range raise instead of wrapping. With "/" a zero divisor gives the OCL error for
    // 7/0, but 0/0 comes out as an invalid floating-point operation.
    Check({
        {"div", {"i:7", "i:2"}, "Integer", "3"},
        {"div", {"i:-7", "i:2"}, "Integer", "-3"},
        {"mod", {"i:-7", "i:2"}, "Integer", "-1"},
        {"mod", {"i:7", "i:-2"}, "Integer", "1"},
        {"div", {"i:7", "i:0"}, "Integer", "error 0:Division By Zero"},
        {"mod", {"i:7", "i:0"}, "Integer", "error 0:Division By Zero"},
        {"div", {"i:-2147483648", "i:-1"}, "Integer", "error 0:Division By Zero"},
        {"round", {"f:2.5"}, "Integer", "2"},
        {"round", {"f:3.5"}, "Integer", "4"},
        {"round", {"f:-2.5"}, "Integer", "-2"},
        {"round", {"f:3e9"}, "Integer", "math Range check error"},
        {"floor", {"f:-0.5"}, "Integer", "-1"},
        {"floor", {"i:4"}, "Integer", "4"},
        {"+", {"i:2", "i:3"}, "Integer", "5"},
        {"+", {"i:2147483647", "i:1"}, "Integer", "math Integer overflow"},
        {"+", {"f:1.5", "i:2"}, "Float", "3.5"},
        {"+", {"c:1.25", "c:2.5"}, "Currency", "3.75"},
        {"+", {"s:ab", "i:3"}, "String", "ab3"},
        {"+", {"b:1", "b:0"}, "Boolean", "error 0:FakeBoolean + FakeBoolean is not defined"},
        {"-", {"i:2", "i:5"}, "Integer", "-3"},
        {"-", {"c:1", "c:0.0001"}, "Currency", "0.9999"},
        {"unary-", {"i:4"}, "Integer", "-4"},
        {"unary-", {"i:-2147483648"}, "Integer", "math Integer overflow"},
        {"unary-", {"f:1.5"}, "Float", "-1.5"},
        {"*", {"i:6", "i:7"}, "Integer", "42"},
        {"*", {"c:1.5", "c:0.0003"}, "Currency", "0.0004"},   // 0.00045 rounds to the even unit
        {"*", {"c:1.5", "c:0.0001"}, "Currency", "0.0002"},   // 0.00015 rounds to the even unit
        {"*", {"f:0.5", "i:3"}, "Float", "1.5"},
        {"/", {"i:7", "i:2"}, "Float", "3.5"},
        {"/", {"i:7", "i:0"}, "Float", "error 0:Division By Zero"},
        {"/", {"i:0", "i:0"}, "Float", "math Invalid floating point operation"},
        {"abs", {"i:-3"}, "Integer", "3"},
        {"abs", {"c:-1.5"}, "Currency", "1.5"},
        {"abs", {"f:-0.25"}, "Float", "0.25"},
        {"min", {"i:3", "i:-1"}, "Integer", "-1"},
        {"max", {"f:1.5", "i:2"}, "Float", "2"},
        {"max", {"c:1.5", "c:2"}, "Currency", "2"},  // computed and returned as a float
        {"+", {"-", "n:i"}, "Integer", "0"},          // absent and null read as 0
    });
}

// Absent values are equal to each other and unequal to a present one, but an ordering with an
// absent side is False. So "<" and ">=" can both be False, and one must not be computed as the
// negation of the other.
TEST_F(OclOperations, CompareAndCombineLogic) {
    // In logic an absent or null operand counts as False: "not" of nothing is True, and "if"
    // without a condition takes its second branch. A list is no plain value to notNull, which
    // answers False for it.
    Check({
        {"=", {"i:2", "f:2"}, "Boolean", "True"},
        {"=", {"s:a", "s:b"}, "Boolean", "False"},
        {"=", {"-", "-"}, "Boolean", "True"},
        {"=", {"i:1", "-"}, "Boolean", "False"},
        {"=", {"-", "i:1"}, "Boolean", "False"},
        {"<>", {"-", "-"}, "Boolean", "False"},
        {"<>", {"i:1", "i:2"}, "Boolean", "True"},
        {"<", {"i:1", "i:2"}, "Boolean", "True"},
        {">", {"i:1", "i:2"}, "Boolean", "False"},
        {"<=", {"i:2", "i:2"}, "Boolean", "True"},
        {">=", {"s:b", "s:a"}, "Boolean", "True"},
        {"<", {"-", "i:2"}, "Boolean", "False"},
        {">=", {"i:2", "-"}, "Boolean", "False"},
        {"implies", {"b:0", "-"}, "Boolean", "True"},
        {"implies", {"b:1", "b:0"}, "Boolean", "False"},
        {"and", {"b:1", "n:i"}, "Boolean", "False"},
        {"or", {"-", "b:1"}, "Boolean", "True"},
        {"xor", {"b:1", "b:1"}, "Boolean", "False"},
        {"not", {"-"}, "Boolean", "True"},
        {"if", {"b:1", "i:1", "i:2"}, "Integer", "1"},
        {"if", {"-", "i:1", "i:2"}, "Integer", "2"},
        {"isNull", {"n:i"}, "Boolean", "True"},
        {"isNull", {"i:0"}, "Boolean", "False"},
        {"isNull", {"-"}, "Boolean", "True"},
        {"notNull", {"i:0"}, "Boolean", "True"},
        {"notNull", {"-"}, "Boolean", "False"},
        {"notNull", {"L:1"}, "Boolean", "False"},
    });
}

// subString takes first and last positions counted from 1, so 2 to 4 of "abcdef" is "bcd". With 0
// to 2 the length is still 2 - 0 + 1 = 3, but reading starts at the first character, giving "abc".
// An end beyond the text is cut off, and an end before the start gives an empty text.
TEST_F(OclOperations, WorkOnTexts) {
    // Padding repeats the filler and cuts it at the side away from the value: "ab" to width 4
    // gives "bab5" in front and "5aba" behind. Longer values stay whole. Case conversion touches
    // ASCII letters alone, while length counts characters. A regular expression may match anywhere
    // in the text, whereas sqlLike treats "." as a plain character.
    Check({
        {"subString", {"s:abcdef", "i:2", "i:4"}, "String", "bcd"},
        {"subString", {"s:abcdef", "i:0", "i:2"}, "String", "abc"},
        {"subString", {"s:abcdef", "i:5", "i:10"}, "String", "ef"},
        {"subString", {"s:abcdef", "i:4", "i:2"}, "String", ""},
        {"pad", {"i:5", "i:3", "s:0"}, "String", "005"},
        {"pad", {"i:5", "i:4", "s:ab"}, "String", "bab5"},
        {"pad", {"i:12345", "i:3", "s:0"}, "String", "12345"},
        {"pad", {"i:5", "i:3", "s:"}, "String", "error 0:Trying to pad with an empty string doesn't really get me anywhere..."},
        {"postPad", {"i:5", "i:4", "s:ab"}, "String", "5aba"},
        {"toUpper", {"s:abc"}, "String", "ABC"},
        {"toUpper", {"s:grün"}, "String", "GRüN"},
        {"toLower", {"s:ÄBC"}, "String", "Äbc"},
        {"length", {"s:Grüße"}, "Integer", "5"},
        {"length", {"-"}, "Integer", "0"},
        {"concat", {"s:a", "n:s"}, "String", "a"},
        {"asString", {"i:42"}, "String", "42"},
        {"asString", {"-"}, "String", ""},
        {"sqlLike", {"s:abc", "s:a%"}, "Boolean", "True"},
        {"sqlLike", {"s:abc", "s:A%"}, "Boolean", "False"},
        {"sqlLikeCaseInsensitive", {"s:abc", "s:A%"}, "Boolean", "True"},
        {"sqlLike", {"s:abc", "s:a_c"}, "Boolean", "True"},
        {"sqlLike", {"s:abc", "s:a.c"}, "Boolean", "False"},
        {"regExpMatch", {"s:abbbc", "s:b+"}, "Boolean", "True"},
        {"regExpMatch", {"s:abc", "s:^b"}, "Boolean", "False"},
        {"=", {"s:x", "s:x"}, "Boolean", "True"},
    });
}

// Collections behave as bags: excluding takes out one occurrence, union keeps duplicates, and
// difference removes one occurrence per element of the second list, so 1,2,2,3 without 2,4 leaves
// 1,2,3. Duplicates go when asSet is applied, which keeps the first of them in place.
TEST_F(OclOperations, WorkOnCollections) {
    // Positions count from 1. subSequence clips its bounds to the list, while "at" outside the
    // list yields no value. On an empty list maxValue gives 0 but first gives no value. An absent
    // operand is not symmetrical: intersection is empty when the second is absent, yet returns the
    // second when the first is.
    Check({
        {"excluding", {"L:1,2,3", "i:2"}, "IntList", "[1, 3]"},
        {"excluding", {"L:1,2,2", "i:2"}, "IntList", "[1, 2]"},
        {"excluding", {"L:1,3", "i:2"}, "IntList", "[1, 3]"},
        {"including", {"L:1,2", "i:2"}, "IntList", "[1, 2, 2]"},
        {"including", {"L:1", "L:5"}, "IntList", "[1, 5]"},  // a coerced one-element list adds its element once
        {"including", {"-", "i:5"}, "IntList", "[5]"},
        {"append", {"L:1", "i:2"}, "IntList", "[1, 2]"},
        {"prepend", {"L:1", "i:2"}, "IntList", "[2, 1]"},
        {"size", {"L:1,2,3"}, "Integer", "3"},
        {"size", {"-"}, "Integer", "0"},
        {"size", {"i:5"}, "Integer", "0"},  // a value that is not a list counts as absent
        {"isEmpty", {"-"}, "Boolean", "True"},
        {"notEmpty", {"-"}, "Boolean", "False"},
        {"notEmpty", {"L:1"}, "Boolean", "True"},
        {"includes", {"L:1,2,3", "i:2"}, "Boolean", "True"},
        {"includes", {"L:1,2,3", "f:2"}, "Boolean", "True"},
        {"includes", {"L:1,2,3", "-"}, "Boolean", "False"},
        {"count", {"L:1,2,2", "i:2"}, "Integer", "2"},
        {"includesAll", {"L:1,2,3", "L:3,1"}, "Boolean", "True"},
        {"includesAll", {"L:1,2", "L:3"}, "Boolean", "False"},
        {"includesAll", {"-", "L:"}, "Boolean", "True"},
        {"includesAll", {"-", "L:1"}, "Boolean", "False"},
        {"sum", {"L:1,2,3"}, "Integer", "6"},
        {"sum", {"-"}, "Integer", "0"},
        {"sum", {"L:1,2"}, "Float", "3"},
        {"maxValue", {"L:3,7,5"}, "Integer", "7"},
        {"minValue", {"L:3,-7,5"}, "Integer", "-7"},
        {"maxValue", {"L:"}, "Integer", "0"},
        {"average", {"L:1,2"}, "Float", "1.5"},
        {"average", {"-"}, "Float", "0"},
        {"union", {"L:1,2", "L:2,3"}, "IntList", "[1, 2, 2, 3]"},
        {"union", {"-", "L:4"}, "IntList", "[4]"},
        {"intersection", {"L:1,2,3", "L:3,2"}, "IntList", "[3, 2]"},  // the shorter one's order
        {"intersection", {"L:1,2", "L:2,1"}, "IntList", "[1, 2]"},    // equal length: the first one's
        {"intersection", {"L:1,2", "-"}, "IntList", "[]"},
        {"intersection", {"-", "L:1"}, "IntList", "[1]"},
        {"difference", {"L:1,2,2,3", "L:2,4"}, "IntList", "[1, 2, 3]"},
        {"difference", {"L:1,2", "-"}, "IntList", "[1, 2]"},
        {"difference", {"-", "L:1"}, "IntList", "-"},
        {"symmetricDifference", {"L:1,2,3", "L:3,4"}, "IntList", "[1, 2, 4]"},
        {"symmetricDifference", {"L:1,2", "-"}, "IntList", "[1, 2]"},
        {"symmetricDifference", {"-", "L:1"}, "IntList", "-"},
        {"asSet", {"L:1,1,2,1"}, "IntList", "[1, 2]"},
        {"asSequence", {"L:1,1"}, "IntList", "[1, 1]"},
        {"asBag", {"i:7"}, "IntList", "[7]"},
        {"subSequence", {"L:1,2,3,4", "i:2", "i:3"}, "IntList", "[2, 3]"},
        {"subSequence", {"L:1,2,3", "i:0", "i:9"}, "IntList", "[1, 2, 3]"},
        {"subSequence", {"L:1,2,3", "i:3", "i:2"}, "IntList", "[]"},
        {"subSequence", {"-", "i:1", "i:2"}, "IntList", "error 0:Argument of '->subSequence' is not a list"},
        {"at", {"L:5,6,7", "i:2"}, "Integer", "6"},
        {"at", {"L:5,6,7", "i:4"}, "Integer", "-"},
        {"at", {"L:5,6,7", "i:0"}, "Integer", "-"},
        {"first", {"L:3,1,2"}, "Integer", "3"},
        {"last", {"L:3,1,2"}, "Integer", "2"},
        {"first", {"L:"}, "Integer", "-"},
        {"last", {"-"}, "Integer", "-"},
    });
}

// oclIsKindOf accepts a supertype, as Numeric for an Integer, while oclIsTypeOf wants the exact
// type. An absent value is of no kind and survives a cast as absent. An absent or non-type
// argument to these tests raises an error rather than answering False.
TEST_F(OclOperations, WorkOnTypes) {
    Check({
        {"oclIsKindOf", {"i:5", "t:Numeric"}, "Boolean", "True"},
        {"oclIsKindOf", {"i:5", "t:String"}, "Boolean", "False"},
        {"oclIsKindOf", {"-", "t:Integer"}, "Boolean", "False"},
        {"oclIsTypeOf", {"i:5", "t:Numeric"}, "Boolean", "False"},
        {"oclIsTypeOf", {"i:5", "t:Integer"}, "Boolean", "True"},
        {"oclIsKindOf", {"i:5", "i:1"}, "Boolean", "error 0:Argument of '->oclIsKindOf' is not a type"},
        {"oclIsTypeOf", {"i:5", "-"}, "Boolean", "error 0:Argument of '->oclIsTypeOf' is not a type"},
        {"oclAsType", {"i:5", "t:Numeric"}, "Numeric", "5"},
        {"oclAsType", {"-", "t:Numeric"}, "Numeric", "-"},
        {"oclAsType", {"i:5", "t:String"}, "String", "error 0:Invalid OCL-cast, tried to cast a Integer to a String"},
        {"oclAsType", {"i:5", "s:x"}, "String", "error 0:Argument of '->oclAsType' is not a type"},
        {"oclType", {"i:5"}, "Meta", "Integer"},
        {"oclType", {"-"}, "Meta", "-"},
        {"name", {"t:Integer"}, "String", "Integer"},
        {"name", {"t:IntList"}, "String", "Collection(Integer)"},
        {"attributes", {"t:Integer"}, "StringList", "error 0:Can not take attributes of a non-class (Integer)"},
        {"associationEnds", {"t:IntList"}, "StringList",
         "error 0:Can not take attributes of a non-class (Collection(Integer))"},
        {"attributes", {"t:Root"}, "StringList", "[]"},
        {"allInstances", {"t:Root"}, "IntList", "-"},  // no default object system here
        {"allInstances", {"i:1"}, "IntList", "cast Invalid class typecast"},
    });
}

TEST_F(OclOperations, NeverChangeTheCollectionTheyWereGiven) {
    // The test keeps ownership of this list and lends it to the nodes below, so it can still be
    // inspected after they are gone.
    std::unique_ptr<FakeList> shared(f.NewIntList({1, 2, 3}));
    for (const char* op : {"excluding", "including", "prepend", "difference", "union", "asSet"}) {
        auto list = f.Reference(shared.get(), f.IntegerList);
        const std::string name = op;
        // difference and union expect a list as second operand; the other operations here get the
        // plain number.
        auto two = name == "difference" || name == "union" ? f.Ints({2}) : f.Int(2);
        auto result = f.Apply(op, {list.get(), two.get()}, f.IntegerList);
        EXPECT_EQ(OclValueFixture::Show(shared.get()), "[1, 2, 3]") << op;
        // Comparing texts isn't enough: asSet of 1,2,3 shows the same text as its source, so the
        // pointers must differ to prove that a copy was made.
        EXPECT_NE(result->GetHeldValue(), shared.get()) << op;
        EXPECT_TRUE(result->GetOwnsValue()) << op;
    }
    // An owned argument value moves into the result instead of being copied.
    auto owned = f.Ints({1, 2});
    // Taken before the call, because the argument node no longer holds the list afterwards.
    TKernElement* before = owned->GetHeldValue();
    auto three = f.Int(3);
    auto result = f.Apply("including", {owned.get(), three.get()}, f.IntegerList);
    EXPECT_EQ(result->GetHeldValue(), before);
    // The node has given the list up, so it has one owner, the result, which also keeps it valid
    // for the next check.
    EXPECT_EQ(owned->GetHeldValue(), nullptr);
    EXPECT_EQ(OclValueFixture::Show(before), "[1, 2, 3]");
}

// Iterator operations are run one element at a time here, and the result node carries the state
// from call to call. The caller must give that node its start value first: False for exists, True
// for forAll, an empty list for select, reject and collect.
TEST_F(OclOperations, IteratorsFoldEachElementIntoTheResult) {
    // Calls the operation directly, with the body's value, the loop variable and the result node
    // in the positions Evaluate expects. The operation is found by the name passed in, not by the
    // name of the result node, which is why flag can serve exists and then forAll.
    auto run = [this](const char* op, TKernOclNode* body, TKernOclNode* loopVariable, TKernOclNode* result) {
        f.Dictionary().FindByName(op)->Evaluate(body, loopVariable, nullptr, nullptr, result, nullptr);
    };
    TKernOclOperation flag("exists");
    f.Dictionary().GetHelp()->SetBooleanResult(&flag, false);
    // The True stands in the middle so that the False after it would expose an operation that
    // overwrites the result instead of combining with it. The forAll loop below mirrors this with
    // one False between two True.
    for (bool b : {false, true, false}) {
        auto body = f.Bool(b);
        run("exists", body.get(), nullptr, &flag);
    }
    EXPECT_EQ(OclValueFixture::Show(flag.GetHeldValue()), "True");
    f.Dictionary().GetHelp()->SetBooleanResult(&flag, true);
    for (bool b : {true, false, true}) {
        auto body = f.Bool(b);
        run("forAll", body.get(), nullptr, &flag);
    }
    EXPECT_EQ(OclValueFixture::Show(flag.GetHeldValue()), "False");

    TKernOclOperation selected("select");
    // The node must own an empty list before the first step, since the elements are added to
    // whatever the result node holds.
    selected.SetOwnedValue(f.NewList(f.IntegerList));
    TKernOclOperation rejected("reject");
    rejected.SetOwnedValue(f.NewList(f.IntegerList));
    for (int v : {1, 2, 3, 4}) {
        auto element = f.Int(v);
        // Even numbers satisfy the body. select and reject see the same body and element, so
        // between them they must split 1 to 4 without loss.
        auto body = f.Bool(v % 2 == 0);
        run("select", body.get(), element.get(), &selected);
        run("reject", body.get(), element.get(), &rejected);
    }
    EXPECT_EQ(OclValueFixture::Show(selected.GetHeldValue()), "[2, 4]");
    EXPECT_EQ(OclValueFixture::Show(rejected.GetHeldValue()), "[1, 3]");

    TKernOclOperation collected("collect");
    collected.SetOwnedValue(f.NewList(f.IntegerList));
    // collect gathers the values of the body, not the elements, so the loop variable can be null.
    // The three bodies are a single value, a list whose items are added one by one, and an absent
    // value that adds nothing.
    auto one = f.Int(1);
    auto list = f.Ints({2, 3});
    auto none = f.Empty();
    for (TKernOclNode* body : {one.get(), list.get(), none.get()}) run("collect", body, nullptr, &collected);
    EXPECT_EQ(OclValueFixture::Show(collected.GetHeldValue()), "[1, 2, 3]");  // one level of flattening
}

// A result setter writes into the value a node already holds if the node owns it and its class
// fits; otherwise it gives the node a new one.
TEST_F(OclOperations, ResultSettersReuseOrReplaceTheOwnedValue) {
    TKernOclSymbolHelp& h = *f.Dictionary().GetHelp();
    TKernOclOperation node("x");
    h.SetIntegerResult(&node, 1);
    TKernElement* first = node.GetHeldValue();
    // Results can be made read-only after an evaluation, so the setter must lift that before it
    // writes again.
    static_cast<TKernDirectElement*>(first)->MakeImmutable();
    h.SetIntegerResult(&node, 2);  // the same attribute, made mutable again
    EXPECT_EQ(node.GetHeldValue(), first);
    EXPECT_EQ(OclValueFixture::Show(first), "2");
    h.SetStringResult(&node, "a");  // another class: a new attribute
    EXPECT_NE(node.GetHeldValue(), first);
    EXPECT_EQ(node.GetHeldValue()->GetKernType(), f.String);
    // The value is owned by this other node, and node below merely refers to it; writing 6 into it
    // would change someone else's data.
    auto referenced = f.Int(5);
    node.SetReferenceValue(referenced->GetHeldValue());
    h.SetIntegerResult(&node, 6);  // a referenced value is never written
    EXPECT_EQ(OclValueFixture::Show(referenced->GetHeldValue()), "5");
    // In place of the reference the node now has a value of its own.
    EXPECT_TRUE(node.GetOwnsValue());
    // The amount is passed as a whole number of ten-thousandths: 12500 / 10000 is 1.25.
    h.SetCurrencyResult(&node, nullptr, 12500);
    EXPECT_EQ(OclValueFixture::Show(node.GetHeldValue()), "1.25");
    h.SetDateTimeResult(&node, 2.5);
    // The setter gets a plain floating-point number, so the type is what tells this result from a
    // float.
    EXPECT_EQ(node.GetHeldValue()->GetKernType(), f.DateTime);
}

// PutFilteredList lends the original list as long as nothing has to be hidden and makes a list of
// its own for the node once an element is rejected. That saves a copy in the common case and
// leaves the source unchanged in the other.
TEST_F(OclOperations, FilteredListsHideWhatTheFilterRejects) {
    TKernOclSymbolHelp& h = *f.Dictionary().GetHelp();
    std::unique_ptr<FakeList> instances(f.NewIntList({1, 2, 3}));
    TKernOclOperation node("allInstances");
    h.PutFilteredList(instances.get(), &node);
    // Without a filter installed the node gets the very same list object.
    EXPECT_EQ(node.GetHeldValue(), instances.get());
    h.SetElementFilter([](TKernElement*) { return true; });
    h.PutFilteredList(instances.get(), &node);
    EXPECT_EQ(node.GetHeldValue(), instances.get());  // everything accepted: the list itself
    // The node must not own the list here, or it would free it while instances still holds it.
    EXPECT_FALSE(node.GetOwnsValue());
    // Rejects the element 2, which forces a shortened copy.
    h.SetElementFilter([](TKernElement* e) { return OclValueFixture::Show(e) != "2"; });
    h.PutFilteredList(instances.get(), &node);
    EXPECT_TRUE(node.GetOwnsValue());
    EXPECT_EQ(OclValueFixture::Show(node.GetHeldValue()), "[1, 3]");
    EXPECT_EQ(OclValueFixture::Show(instances.get()), "[1, 2, 3]");
}

// Works on Apply directly because Run doesn't catch EConvertError.
TEST_F(OclOperations, ConvertTextsToDates) {
    auto text = f.Text("not a date");
    EXPECT_THROW(f.Apply("strToDate", {text.get()}, f.DateTime), EConvertError);
    // The text comes from DateToStr rather than a literal, so the round trip doesn't depend on the
    // date format in force.
    auto date = f.Text(DateToStr(36526.0));
    auto result = f.Apply("strToDate", {date.get()}, f.DateTime);
    EXPECT_DOUBLE_EQ(static_cast<kalmor::testing::FakeAttribute*>(result->GetHeldValue())->Value.AsDouble(), 36526.0);
}

// Pins the registration order, argument counts, call style and type rule of the standard
// operations, and the moment at which the extension hook runs.
TEST(OclDictionary, HoldsTheStandardOperationsInOrderBeforeTheHook) {
    OclValueFixture f;
    // The position in this table is part of the check: entry i is compared with symbol i. The
    // columns are the name, the argument count including the receiver, whether a dot call is
    // allowed, and the number of the rule that deduces the result type.
    struct Expected { const char* name; int args; bool dot; int rule; } expected[] = {
        {"=", 2, false, 0}, {"<>", 2, false, 0}, {"+", 2, false, 6}, {"-", 2, false, 6}, {"unary-", 1, false, 2},
        {"*", 2, false, 6}, {"/", 2, false, 0}, {"abs", 1, true, 2}, {"floor", 1, true, 0}, {"round", 1, true, 0},
        {"min", 2, true, 6}, {"max", 2, true, 6}, {"<", 2, false, 0}, {">", 2, false, 0}, {"<=", 2, false, 0},
        {">=", 2, false, 0}, {"div", 2, false, 0}, {"mod", 2, false, 0}, {"length", 1, true, 0},
        {"concat", 2, true, 0}, {"toUpper", 1, true, 0}, {"toLower", 1, true, 0}, {"subString", 3, true, 0},
        {"pad", 3, true, 0}, {"postPad", 3, true, 0}, {"or", 2, true, 0}, {"and", 2, true, 0}, {"not", 1, true, 0},
        {"xor", 2, true, 0}, {"implies", 2, true, 0}, {"if", 3, true, 7}, {"size", 1, false, 0},
        {"includes", 2, false, 0}, {"count", 2, false, 0}, {"includesAll", 2, false, 0}, {"isEmpty", 1, false, 0},
        {"notEmpty", 1, false, 0}, {"isNull", 1, true, 0}, {"notNull", 1, true, 0}, {"sum", 1, false, 3},
        {"maxValue", 1, false, 3}, {"minValue", 1, false, 3}, {"average", 1, false, 0}, {"exists", 2, false, 0},
        {"forAll", 2, false, 0}, {"union", 2, false, 6}, {"intersection", 2, false, 6}, {"difference", 2, false, 2},
        {"including", 2, false, 6}, {"excluding", 2, false, 2}, {"symmetricDifference", 2, false, 6},
        {"select", 2, false, 2}, {"reject", 2, false, 2}, {"collect", 2, false, 8}, {"asSequence", 1, false, 12},
        {"asBag", 1, false, 12}, {"asSet", 1, false, 12}, {"append", 2, false, 6}, {"prepend", 2, false, 6},
        {"subSequence", 3, false, 2}, {"at", 2, false, 3}, {"first", 1, false, 3}, {"last", 1, false, 3},
        {"orderby", 2, false, 2}, {"orderdescending", 2, false, 2}, {"asString", 1, true, 0}, {"name", 1, true, 0},
        {"attributes", 1, true, 0}, {"associationEnds", 1, true, 0}, {"allInstances", 1, true, 9},
        {"oclType", 1, true, 0}, {"oclIsKindOf", 2, true, 0}, {"oclIsTypeOf", 2, true, 0},
        {"oclAsType", 2, true, 11}, {"strToDate", 1, true, 0}, {"sqlLike", 2, true, 0},
        {"sqlLikeCaseInsensitive", 2, true, 0}, {"regExpMatch", 2, true, 0},
    };
    // Ties the literal 78 used below to the table, so adding an entry without adjusting the count
    // stops the build.
    static_assert(sizeof(expected) / sizeof(expected[0]) == 78);

    // Two units chain the hook: the one installed later calls the kept one first.
    std::vector<std::string> calls;
    // Starts at a value that Count can't give, so a hook that never ran is noticed.
    int countWhenHookRan = -1;
    SetOclExtensionHook([&](TKernSymbolDictionary& d) {
        calls.push_back("first");
        countWhenHookRan = d.Count();
    });
    // Must be read before the next call replaces the hook; without this copy the first one would
    // be lost.
    TKernOclExtensionHook kept = GetOclExtensionHook();
    SetOclExtensionHook([&, kept](TKernSymbolDictionary& d) {
        if (kept) kept(d);
        calls.push_back("second");
    });

    // The dictionary is filled at this first request, after both hooks are in place.
    TKernSymbolDictionary& d = f.Dictionary();
    // The hook saw the complete standard set, so an extension can look up or build on these
    // operations.
    EXPECT_EQ(countWhenHookRan, 78);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // Stops the test on a mismatch, because the loop below would otherwise ask for symbols that
    // don't exist.
    ASSERT_EQ(d.Count(), 78);
    for (int i = 0; i < 78; ++i) {
        const Expected& e = expected[i];
        TKernOclSymbol* s = d.GetSymbol(i);
        EXPECT_EQ(s->GetName(), e.name) << i;
        EXPECT_EQ(s->GetArgumentCount(), e.args) << e.name;
        EXPECT_EQ(s->GetDotCallAllowed(), e.dot) << e.name;
        EXPECT_EQ(s->GetDeduceMethod(), e.rule) << e.name;
        // Rule 0 stands for a fixed result type, which must then be set; with another rule the
        // type is deduced and must be left null.
        EXPECT_EQ(e.rule == 0, s->GetResultType() != nullptr) << e.name;
        // Lookup ignores case. Getting the same symbol back also proves that no two operations
        // have names differing in case alone.
        EXPECT_EQ(d.FindByName(text::UpperCase(e.name)), s) << e.name;
    }
    EXPECT_EQ(d.FindByName("nosuch"), nullptr);
    // Declared for dot notation, but refused with a list as first formal.
    EXPECT_TRUE(d.FindByName("size")->GetDotNotation());
    EXPECT_FALSE(d.FindByName("size")->GetDotCallAllowed());
    // The std::string makes this a comparison of contents rather than of pointers.
    EXPECT_EQ(std::string(OclDeduceMethodDescription(9)), "Type is ObjectList");
}
