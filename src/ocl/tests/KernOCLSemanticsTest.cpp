// Type checking over the fixture model: static types, rewrites and the
// error texts with their positions.
#include <gtest/gtest.h>

#include "testing/ocl/OclObjectSpace.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOcl.h"
#include "ocl/KernOclError.h"

namespace kalmor::test {
namespace {

// Checks what expressions yield before and during evaluation. A table runs each expression through
// TypeOf against a class name and compares the resulting text, so a type and an error are tested
// the same way. The other tests use Eval on real objects, where a failure arrives as an
// EKernOCLAbort whose fields are inspected. Variables defined through Ocl() take part in name
// lookup, so a test that defines one changes what a bare name means in its later expressions.
class OclTypeCheck : public OclObjectSpace {};

struct TypeCase {
    // Class that self stands for. Bare names are looked up in it too, which is why "name" and
    // "self.name" both give String for Person.
    const char* context;
    const char* expression;
    // An error begins with the zero-based offset of the step that failed, not of the whole
    // expression: in "self.name.foo" the offset is 10, where foo starts.
    const char* expected;  // the type's text, or the whole error message
};

TEST_F(OclTypeCheck, TypesAndErrorsOfExpressions) {
    // The collection before an arrow counts as the first parameter, so "size(1)" with one written
    // argument reports 2 found. Mixed numbers in a literal widen to Numeric, while an object
    // beside a number has no common type and is refused at the second element.
    const TypeCase cases[] = {
        // members, navigation over lists, implicit collect
        {"Person", "self.name", "String"},
        {"Person", "name", "String"},
        {"Person", "self.manager", "Person"},
        {"Person", "self.manager.name", "String"},
        {"Person", "self.children", "Collection(Person)"},
        {"Person", "self.children->size", "Integer"},
        {"Person", "self.children.name", "Collection(String)"},
        {"Person", "self.children.manager", "Collection(Person)"},
        {"Person", "self.children.children", "Collection(Person)"},
        {"Person", "self.children.name.length", "Collection(Integer)"},
        {"Person", "self.children.name->size", "Integer"},
        // dot calls are operations on the context
        {"Person", "self.name.toUpper", "String"},
        {"Person", "self.alter.abs", "Integer"},
        {"Person", "self.name.subString(1, 2)", "String"},
        {"Person", "self.alter.pad(3, '0')", "String"},
        // iterators take the collection's element type for the loop variable
        {"Person", "self.children->select(c | c.aktiv)", "Collection(Person)"},
        {"Person", "self.children->select(c : Projekt | c.aktiv)", "Collection(Person)"},
        {"Person", "self.children->collect(c | c.alter)", "Collection(Integer)"},
        {"Person", "self.children->exists(aktiv)", "Boolean"},
        {"Person", "self.children->orderby(c | c.name)", "Collection(Person)"},
        // link objects of the association class
        {"Person", "self.Einsatz", "Collection(Einsatz)"},
        {"Person", "self.Einsatz.anteil", "Collection(Float)"},
        {"Projekt", "self.einsatz->size", "Integer"},
        // types, literals, collections
        {"Person", "Person", "MetaType"},
        {"Person", "Person.allInstances", "Collection(Person)"},
        {"Person", "'abc'", "String"},
        {"Person", "1.5", "Float"},
        {"Person", "7 div 2", "Integer"},
        {"Person", "1 / 2", "Float"},
        {"Person", "Set{1..3}", "Collection(Integer)"},
        {"Person", "Set{1, 2.5}", "Collection(Numeric)"},
        {"Person", "Set{self, self.manager}", "Collection(Person)"},
        {"Person", "Set{'a', self.name}", "Collection(String)"},
        {"Person", "if self.aktiv then self.manager else self endif", "Person"},
        {"Person", "self.children->including(self)", "Collection(Person)"},
        {"Person", "self.oclAsType(Person)", "Person"},
        // errors, with the position of the node concerned
        {"Person", "Name", "0:This is not a typename (but it is a member of the current class context, use lowercase!)"},
        {"Person", "Nobody", "0:This is not a typename"},
        {"Person", "self.children->size(1)", "15:1 parameters expected, 2 found..."},
        {"Person", "self.foo", "5:foo is not a member of Person"},
        {"Person", "self.name.foo", "10:Attributes can not have members (tried String.foo)"},
        {"Person", "self.children.size", "14:size is not a member of Person"},
        {"Person", "self.select(c | c.aktiv)", "5:select is not an operation on the type Person"},
        {"Person", "self.children->frobnicate", "15:Undefined operation: frobnicate"},
        {"Person", "Set{self, 1}", "10:All elements in a collection literal must conform to a common type, this one doesn't"},
        {"Person", "Set{1..self.name}", "12:Ranges can only consist of integers"},
        {"Person", "self.name - 1", "5:String does not conform to Numeric"},
        {"Person", "self.alter->first", "12:Can't take ListElement-type of a non-list"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed expression tells which row
    // failed.
    for (const TypeCase& c : cases) EXPECT_EQ(TypeOf(c.context, c.expression), c.expected) << c.expression;
}

TEST_F(OclTypeCheck, ALoneNameThatIsAVariableReadsTheVariable) {
    TKernObject* anna = NewPerson("Anna");
    TKernObject* bert = NewPerson("Bert");
    // Shares its name with an attribute of Person on purpose. Without this variable the same bare
    // name has the type String, as the table above shows.
    Ocl().DefineVariable("name", bert, nullptr, false);
    // "name" is the variable (a Person), not the attribute of self.
    EXPECT_EQ(TypeOf("Person", "name"), "Person");
    // Only the first name is the variable; the one after the dot is Bert's attribute. Were the
    // first read as Anna's attribute, the second step would fail, since attributes have no
    // members.
    EXPECT_EQ(Eval(anna, "name.name"), "Bert");
    // An explicit self bypasses the variable, so the attribute stays reachable.
    EXPECT_EQ(Eval(anna, "self.name"), "Anna");
}

TEST_F(OclTypeCheck, ErrorsCarryTheExpressionAndThePosition) {
    TKernObject* anna = NewPerson("Anna");
    try {
        Eval(anna, "self.children->size(1)");
        // Reached only if nothing was thrown; FAIL returns from the test, so the checks further
        // down are then skipped.
        FAIL() << "no error";
    } catch (const EKernOCLAbort& e) {
        // "self.children" fills offsets 0 to 12 and the arrow 13 and 14, so size starts at 15.
        EXPECT_EQ(e.Position, 15);
        EXPECT_TRUE(e.PositionKnown);
        EXPECT_EQ(e.Expression, "self.children->size(1)");
    }
    try {
        // Two names with no operator between them. Only the reported expression is checked here,
        // not the position.
        Eval(anna, "x y");
        FAIL() << "no error";
    } catch (const EKernOCLAbort& e) {
        EXPECT_EQ(e.Expression, "x y");
    }
    // The environment holds exactly the owner's variables after failures.
    EXPECT_EQ(Ocl().GetEnvironment()->Count(), 1);  // now
}

TEST_F(OclTypeCheck, WithoutAnyModelTheCheckRefuses) {
    // Cleared before the local evaluator below is created, so that no default system exists at any
    // point of its life.
    TKernSystem::SetDefaultSystem(nullptr);
    TKernOcl ocl;
    // With true as the last argument the missing model raises an error, and its prefix is -1
    // instead of an offset into the text.
    EXPECT_EQ(MessageOf([&] { ocl.ExpressionType("self.name", nullptr, true); }),
              "-1:For some Reason, the model of the expression is no model...(nil)");
    // With false the same failure is reported by a null result, so such callers must test for
    // null.
    EXPECT_EQ(ocl.ExpressionType("self.name", nullptr, false), nullptr);
}

}  // namespace
}  // namespace kalmor::test
