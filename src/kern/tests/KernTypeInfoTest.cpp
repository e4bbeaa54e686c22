// Type information: the five kinds, their names, conformance, typed element
// creation and the system type's evaluator.
#include <gtest/gtest.h>

#include "kern/KernEvaluator.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernTypeInfo.h"
#include "testing/kern/RTInfoFixture.h"

namespace kalmor {
namespace {

using test::TLaufzeit;

// The test model and the types the tests below work with. Members are initialised in the order
// they are declared, so f must stay first and system must come before the attribute and list types
// that are looked up through it; a different order would read a member before it has a value.
// Nothing here frees the type pointers.
struct TTypes {
    TLaufzeit f;
    TKernSystemTypeInfo* system = f.rt->GetSystemTypeInfo();
    TKernClassTypeInfo* person = f.Class("Person")->GetClassTypeInfo();
    TKernClassTypeInfo* mitarbeiter = f.Class("Mitarbeiter")->GetClassTypeInfo();
    TKernAttributeTypeInfo* text = system->GetAttributeTypeInfoByName("TestText");
    TKernAttributeTypeInfo* zahl = system->GetAttributeTypeInfoByName("testzahl");
    TKernAttributeTypeInfo* betrag = system->GetAttributeTypeInfoByName("TestBetrag");
    // A null element asks for the untyped list, which has a type object of its own.
    TKernListTypeInfo* generic = system->GetListTypeInfoByElement(nullptr);
    // The tests compare the results of separate calls by pointer, as with the type of the created
    // member list further down, so the same element must lead to the same list type object.
    TKernListTypeInfo* List(TKernValueTypeInfo* element) const { return system->GetListTypeInfoByElement(element); }
};

TEST(KernTypeInfo, KindsAndNames) {
    TTypes t;
    // ASSERT and not EXPECT, because the lines below dereference these pointers and a null one
    // would end the whole run instead of this test.
    ASSERT_TRUE(t.text && t.zahl && t.betrag && t.generic);
    EXPECT_EQ(t.system->GetAttributeTypeInfoByName("Attribute"), nullptr);  // the attribute base gets no type
    EXPECT_EQ(t.system->GetAttributeTypes().Count(), 3);
    EXPECT_EQ(t.text->GetTypeKind(), KernTypeKindAttribute);
    EXPECT_EQ(t.text->GetModelName(), "TestText");
    EXPECT_EQ(t.text->GetCodeName(), "TTestText");
    // Code names have a lookup of their own. It must lead to the same object as the lookup by
    // model name in TTypes.
    EXPECT_EQ(t.system->GetAttributeTypeInfoByCodeName("TTestZahl"), t.zahl);
    // Betrag, zahl and text form one chain of super types. The attribute rows of the conformance
    // table and the two-step check with ConformsToViaSuperType rest on it.
    EXPECT_EQ(t.betrag->GetSuperType(), t.zahl);
    EXPECT_EQ(t.zahl->GetSuperType(), t.text);
    EXPECT_EQ(t.text->GetAttributeClass(), test::TTestText::StaticClass());

    // A list type takes its names from its element. For this class the expression name and the
    // model name of the list differ in case, Projekt-List against projekt-List, so the two must
    // not be swapped in a lookup or a message.
    TKernListTypeInfo* projekte = t.List(t.f.Class("projekt")->GetClassTypeInfo());
    EXPECT_EQ(projekte->GetTypeKind(), KernTypeKindList);
    EXPECT_EQ(projekte->GetExpressionName(), "Projekt-List");
    EXPECT_EQ(projekte->GetModelName(), "projekt-List");
    EXPECT_EQ(projekte->GetStringRepresentation(1), "Collection(Projekt)");
    EXPECT_EQ(t.List(t.text)->GetStringRepresentation(1), "Collection(TestText)");
    EXPECT_EQ(t.generic->GetExpressionName(), "Generic-List");
    EXPECT_EQ(t.generic->GetCodeName(), "Generic-List");
    // Without an element the brackets hold a single blank. The refusal of the untyped list in
    // NewDirectElementWithType ends with this same string.
    EXPECT_EQ(t.generic->GetStringRepresentation(1), "Collection( )");

    // Every type's own type is the system's "MetaType"; the system type's too.
    TKernTypeTypeInfo* meta = t.system->GetMetaType();
    EXPECT_EQ(meta->GetExpressionName(), "MetaType");
    EXPECT_EQ(meta->GetTypeKind(), KernTypeKindType);
    // The casts bring the four pointers to one type; without them the braced list has no element
    // type the compiler could deduce.
    for (TKernValueTypeInfo* type : {static_cast<TKernValueTypeInfo*>(t.system), static_cast<TKernValueTypeInfo*>(t.person),
                                     static_cast<TKernValueTypeInfo*>(t.text), static_cast<TKernValueTypeInfo*>(t.generic)})
        EXPECT_EQ(type->GetKernType(), meta) << type->GetExpressionName();
    EXPECT_EQ(t.system->GetTypeKind(), KernTypeKindSystem);
    EXPECT_EQ(t.system->GetSystemTypeInfo(), t.system);
    EXPECT_EQ(t.system->GetRootClassTypeInfo(), t.f.rt->GetRootClass()->GetClassTypeInfo());
    EXPECT_EQ(t.system->GetClassTypeInfoByExpressionName("projekt"), t.f.Class("projekt")->GetClassTypeInfo());
    // One step below MetaType: the run-time model and its classes are elements too, and their
    // types are the system type and the class types.
    EXPECT_EQ(t.f.rt->GetKernType(), t.system);
    EXPECT_EQ(t.f.Class("Person")->GetKernType(), t.person);
}

TEST(KernTypeInfo, Conformance) {
    TTypes t;
    TKernClassTypeInfo* projekt = t.f.Class("projekt")->GetClassTypeInfo();
    // A row asks whether type conforms to other; the text in what identifies the row when the
    // check fails.
    struct Case {
        TKernValueTypeInfo* type;
        TKernValueTypeInfo* other;
        bool conforms;
        const char* what;
    };
    // Many rows try the same two types in both directions, since conformance runs one way:
    // mitarbeiter conforms to person, person not to mitarbeiter. A single value also conforms to a
    // list when its type conforms to the list's element type: betrag passes for List(zahl) because
    // zahl is its super type. The reverse does not hold, so List(person) fails for person. The
    // untyped list accepts typed lists and single values, but does not itself conform to
    // List(person).
    const Case cases[] = {
        {t.List(t.mitarbeiter), t.List(t.person), true, "class list to superclass list"},
        {t.List(t.person), t.List(t.mitarbeiter), false, "superclass list to class list"},
        {t.List(t.person), t.generic, true, "typed list to untyped list"},
        {t.generic, t.List(t.person), false, "untyped list to typed list"},
        {t.generic, t.generic, true, "untyped list to itself"},
        {t.List(t.person), t.person, false, "list to class"},
        {t.mitarbeiter, t.person, true, "class to superclass"},
        {t.person, t.mitarbeiter, false, "superclass to class"},
        {t.mitarbeiter, t.List(t.person), true, "class to list of superclass"},
        {t.mitarbeiter, t.generic, true, "class to untyped list"},
        {projekt, t.person, false, "unrelated classes"},
        {t.person, t.text, false, "class to attribute type"},
        {t.betrag, t.zahl, true, "attribute type to super type"},
        {t.zahl, t.betrag, false, "attribute type to sub type"},
        {t.betrag, t.generic, true, "attribute type to untyped list"},
        {t.betrag, t.List(t.zahl), true, "attribute type to list of super type"},
        {t.text, t.person, false, "attribute type to class"},
        {t.List(t.betrag), t.List(t.text), true, "attribute list to list of super type"},
        {t.system, t.system, true, "system type to itself"},
        {t.system, t.person, false, "system type to class"},
        {t.system->GetMetaType(), t.system->GetMetaType(), true, "type of types to itself"},
        {t.system->GetMetaType(), t.system, false, "type of types to system"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.type->ConformsTo(c.other), c.conforms) << c.what;
    // This check follows super types alone: betrag reaches text in two steps, through zahl. The
    // list rule of ConformsTo does not apply, so text fails for List(text), although betrag passes
    // for List(zahl) in the table above.
    EXPECT_TRUE(t.betrag->ConformsToViaSuperType(t.text));
    EXPECT_FALSE(t.zahl->ConformsToViaSuperType(t.betrag));
    EXPECT_FALSE(t.text->ConformsToViaSuperType(t.List(t.text)));
}

TEST(KernTypeInfo, ClassTypeMembers) {
    TTypes t;
    EXPECT_EQ(t.mitarbeiter->TopSortedIndex(), t.f.Class("Mitarbeiter")->GetTopSortedIndex());
    EXPECT_EQ(t.mitarbeiter->SuperClassTypeInfo(), t.person);
    // The root ends the chain, so a walk up through SuperClassTypeInfo has to stop at null.
    EXPECT_EQ(t.system->GetRootClassTypeInfo()->SuperClassTypeInfo(), nullptr);
    // Compares addresses: the type hands out the class's own member list, not a copy with equal
    // content.
    EXPECT_EQ(&t.mitarbeiter->GetMemberRTInfoList(), &t.f.Class("Mitarbeiter")->GetMembers());
    EXPECT_EQ(t.mitarbeiter->MemberTypeByExpressionName("PENSUM"), t.zahl);
    EXPECT_EQ(t.mitarbeiter->MemberTypeByExpressionName("vertreter"), t.person);
    EXPECT_EQ(t.mitarbeiter->MemberTypeByExpressionName("geleiteteProjekte"),
              t.List(t.f.Class("projekt")->GetClassTypeInfo()));
    // A non-navigable role has no member type but an index.
    EXPECT_EQ(t.mitarbeiter->MemberTypeByExpressionName("projekte"), nullptr);
    EXPECT_EQ(t.mitarbeiter->MemberIndexByExpressionName("projekte"), 6);
    // An unknown name has no member type either, so a null type does not tell it from a
    // non-navigable role. The index does: -1 here, 6 for projekte.
    EXPECT_EQ(t.mitarbeiter->MemberTypeByExpressionName("gibtsNicht"), nullptr);
    EXPECT_EQ(t.mitarbeiter->MemberIndexByExpressionName("gibtsNicht"), -1);
}

// A stand-in for the member list class.
class TFakeMemberList : public TKernDirectElement {
public:
    // The static info is built once, on the first call, so its address can identify the class. It
    // carries the name TKernMemberList, not the C++ name.
    static TClass StaticClass() {
        static const TClassInfo info{"TKernMemberList", TKernDirectElement::StaticClass()};
        return &info;
    }
    TClass ClassType() const override { return StaticClass(); }
    using TKernDirectElement::TKernDirectElement;
    // Empty, as the test looks at the class and type of the created list and neither subscribes to
    // it nor reads its elements.
    void DefaultSubscribe(TKernSubscriber*, int32_t) override {}
    void GetAsList(TKernIndirectElement*) override {}
};

// A type creates its element through a class factory and passes on the owner; the new element then
// reports that type as its own. Both factories must be in place before the first element is
// requested.
TEST(KernTypeInfo, NewDirectElementWithType) {
    TTypes t;
    TKernClassFactory text;
    text.Class = test::TTestText::StaticClass();
    text.NewElement = [](TKernElement* owner) -> TKernDirectElement* { return new test::TTestText(owner); };
    test::TScopedClassFactory textFactory(text);
    TKernClassFactory list;
    list.Class = TFakeMemberList::StaticClass();
    list.NewElement = [](TKernElement* owner) -> TKernDirectElement* { return new TFakeMemberList(owner); };
    test::TScopedClassFactory listFactory(list);

    // Declared before the elements that refer to it: locals are destroyed in reverse order, so the
    // owner outlives them.
    test::TTestText owner;
    // The caller has to free the new element even though it names an owning element, hence the
    // unique_ptr.
    std::unique_ptr<TKernDirectElement> value(t.text->NewDirectElementWithType(&owner));
    EXPECT_TRUE(value->InheritsFrom(test::TTestText::StaticClass()));
    EXPECT_EQ(value->GetKernType(), t.text);
    EXPECT_EQ(value->GetOwningElement(), &owner);
    std::unique_ptr<TKernDirectElement> members(t.List(t.text)->NewDirectElementWithType(&owner));
    EXPECT_TRUE(members->InheritsFrom(TFakeMemberList::StaticClass()));
    EXPECT_EQ(members->GetKernType(), t.List(t.text));

    struct Case {
        TKernValueTypeInfo* type;
        const char* message;
    };
    // Types that refuse to create elements this way. For lists it depends on the element:
    // List(text) succeeds above, the untyped list does not.
    const Case refused[] = {
        {t.person, "TKernClassTypeInfo.NewDirectElementWithType: Can't create new objects like this"},
        {t.system,
         "TKernSystemTypeInfo.NewDirectElementWithType: It is not advisable to create systems this way, use "
         "TKernSystem.CreateWithRTInfo instead"},
        {t.system->GetMetaType(), "TKernTypeTypeInfo.NewDirectElementWithType: Can't create new metaelements like this"},
        {t.generic, "TKernListTypeInfo.NewDirectElementWithType: Can't create list of this type Collection( )"},
    };
    for (const Case& c : refused) {
        try {
            // Should the call return, delete frees the element and ADD_FAILURE records the row
            // without leaving the loop, so the remaining rows are still tried.
            delete c.type->NewDirectElementWithType(&owner);
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const EKern& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Evaluates nothing. ExpressionType answers with the system type given at construction, which lets
// a test see what the evaluator was made for.
class TFakeEvaluator : public TKernEvaluator {
public:
    explicit TFakeEvaluator(TKernSystemTypeInfo* system) : system_(system) {}
    void DefineVariable(const std::string&, TKernElement*, TKernMetaElement*, bool) override {}
    void Evaluate(const std::string&, TKernElement*, TKernSubscriber*, bool, TKernIndirectElement*) override {}
    TKernMetaElement* ExpressionType(const std::string&, TKernMetaElement*, bool) override { return system_; }

private:
    TKernSystemTypeInfo* system_;
};

TEST(KernTypeInfo, EveryTypeSharesTheSystemTypesEvaluator) {
    {
        TTypes t;
        EXPECT_FALSE(t.system->HasEvaluator());
        try {
            // The request goes to person, but the error names TKernSystemTypeInfo: the class type
            // passes the question on to the system type.
            t.person->GetEvaluator();
            FAIL() << "no error";
        } catch (const EKern& e) {
            EXPECT_STREQ(e.what(), "TKernSystemTypeInfo.GetEvaluator: No expression evaluator installed");
        }
    }
    TKernSystemTypeInfo* created = nullptr;
    SetKernEvaluatorFactory([&](TKernSystemTypeInfo* system) -> std::unique_ptr<TKernEvaluator> {
        created = system;
        return std::make_unique<TFakeEvaluator>(system);
    });
    TTypes t;
    // Checked before GetEvaluator is called on this model: the factory ran while the fixture was
    // being built, not on demand. That is why the second half needs a new TTypes after the factory
    // is installed.
    EXPECT_EQ(created, t.system);
    TKernEvaluator* evaluator = t.system->GetEvaluator();
    EXPECT_EQ(t.person->GetEvaluator(), evaluator);
    EXPECT_EQ(t.List(t.text)->GetEvaluator(), evaluator);
    EXPECT_EQ(t.f.Class("Person")->GetEvaluator(), evaluator);  // an element reaches it through its type
    EXPECT_EQ(evaluator->ExpressionType("self", nullptr, false), t.system);
}

// A run-time model that serves object space after space (a model the
// process keeps): spaces side by side share the evaluator; a space that comes
// after the others ended begins with a fresh one from the factory installed
// then; the evaluator goes with the last space.
TEST(KernTypeInfo, ARunTimeModelGivesEachNewRunOfSpacesAFreshEvaluator) {
    // Counts the factory's calls, which tells a shared evaluator from a replaced one; HasEvaluator
    // alone could not.
    int made = 0;
    SetKernEvaluatorFactory([&](TKernSystemTypeInfo* system) -> std::unique_ptr<TKernEvaluator> {
        ++made;
        return std::make_unique<TFakeEvaluator>(system);
    });
    TTypes t;
    TKernSystemRTInfo& model = *t.f.rt;
    // Building the model has already made one evaluator, before a space is attached.
    ASSERT_EQ(made, 1);
    // The first space uses the evaluator made with the model and the second shares it, so made
    // stays at 1 while the system count goes to 2.
    model.SystemAttached();
    model.SystemAttached();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(model.GetSystemCount(), 2);
    // Going from 2 to 1 keeps the evaluator; the detach that brings the count to 0 removes it.
    model.SystemDetached();
    EXPECT_TRUE(t.system->HasEvaluator());
    model.SystemDetached();
    EXPECT_FALSE(t.system->HasEvaluator());

    // The count goes from 0 to 1 again and no evaluator is left, so the factory is asked a second
    // time.
    model.SystemAttached();
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(t.system->HasEvaluator());
    model.SystemDetached();
    // Removed while the count is 0. The next space then finds no factory, and attaching succeeds
    // without an evaluator instead of raising an error.
    SetKernEvaluatorFactory(nullptr);
    model.SystemAttached();
    EXPECT_FALSE(t.system->HasEvaluator());
    model.SystemDetached();
}

}  // namespace
}  // namespace kalmor
