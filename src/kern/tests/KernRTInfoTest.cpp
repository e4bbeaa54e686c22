// The run-time model: class order, object and id classes, the member index
// rule, role information and the wiring of associations, generated code.
#include <gtest/gtest.h>

#include "kerncore/KernExceptions.h"
#include "kern/KernObjectId.h"
#include "kern/KernRegistries.h"
#include "kern/KernTypeInfo.h"
#include "kern/MoldBLDRW.h"
#include "testing/kern/RTInfoFixture.h"

namespace kalmor {
namespace {

using test::TLaufzeit;

// Names come out in index order, so one comparison against an expected vector checks the names,
// their positions and the member count together. In Person, for example, position 2 must be
// GeleiteteProjekte.
std::vector<std::string> MemberNames(const TKernClassRTInfo* cls) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < cls->GetMembers().Count(); ++i) names.push_back(cls->GetMembers().GetItem(i)->GetModelName());
    return names;
}

// The order matters to code that walks the class list once: with each superclass at a lower index
// than its subclasses, whatever a class takes from its superclass has already been visited.
TEST(KernRTInfo, ClassesFollowTheirSuperclassesRootFirst) {
    TLaufzeit f;
    const TKernClassRTInfoList& classes = f.rt->GetClasses();
    // A wrong count ends the test here, before classes are fetched by position.
    ASSERT_EQ(classes.Count(), 7);
    EXPECT_EQ(f.rt->GetRootClass(), classes.GetClass(0));
    EXPECT_EQ(f.rt->GetRootClass()->GetModelName(), "LaufzeitRoot");
    for (int32_t i = 0; i < classes.Count(); ++i) {
        TKernClassRTInfo* cls = classes.GetClass(i);
        EXPECT_EQ(cls->GetTopSortedIndex(), i);
        // The root has no superclass, so the comparison is skipped for it. Requiring a strictly
        // smaller index for each direct superclass covers the whole chain of ancestors as well.
        if (cls->GetSuperClass()) {
            EXPECT_LT(cls->GetSuperClass()->GetTopSortedIndex(), i) << cls->GetModelName();
        }
    }
    EXPECT_EQ(f.rt->GetModelName(), "Laufzeit");
    EXPECT_EQ(f.rt->GetModelNumber(), 3);
    EXPECT_TRUE(f.Class("Person")->GetHasSubclasses());
    EXPECT_FALSE(f.Class("Mitarbeiter")->GetHasSubclasses());
    EXPECT_TRUE(f.Class("Person")->GetIsAbstract());
    EXPECT_EQ(f.Class("Mitarbeiter")->GetTableMapping(), 1);
    // Conformance runs one way, from the subclass up to its superclass, so the reversed question
    // must give false.
    EXPECT_TRUE(f.Class("Mitarbeiter")->ConformsTo(f.Class("Person")));
    EXPECT_FALSE(f.Class("Person")->ConformsTo(f.Class("Mitarbeiter")));
    // Expression names: classes begin upper case, members lower case; lookups ignore case.
    EXPECT_EQ(f.rt->FindClassByExpressionName("PROJEKT"), f.Class("projekt"));
    // The model spells this class in lower case, and the expression name raises the first letter,
    // projekt becoming Projekt. For its member Titel the first letter is lowered instead.
    EXPECT_EQ(f.Class("projekt")->GetExpressionName(), "Projekt");
    EXPECT_EQ(f.Class("projekt")->FindMemberByExpressionName("TITEL")->GetExpressionName(), "titel");
}

TEST(KernRTInfo, ObjectAndIdClasses) {
    // Only Person is registered. The other classes therefore show the two fallbacks: Mitarbeiter
    // takes over the class of its superclass Person, and projekt ends up with the one the root
    // has.
    TLaufzeit f([](TKernGeneratedClassList& classes) { classes.AddClass("Person", &test::kGeneratedPerson); });
    EXPECT_EQ(f.rt->GetRootClass()->GetObjectClass(), &test::kFakeKernObject);
    EXPECT_EQ(f.Class("projekt")->GetObjectClass(), &test::kFakeKernObject);  // no generated class: the root's
    EXPECT_EQ(f.Class("Person")->GetObjectClass(), &test::kGeneratedPerson);
    EXPECT_EQ(f.Class("Mitarbeiter")->GetObjectClass(), &test::kGeneratedPerson);  // inherited
    EXPECT_EQ(f.rt->GetGeneratedClasses().FindByModelName("person")->Class, &test::kGeneratedPerson);

    // The class is found for the model class it was generated for, however
    // many subclasses inherit it.
    EXPECT_EQ(f.rt->GetClasses().FindByClass(&test::kGeneratedPerson), f.Class("Person"));
    // projekt carries this same object class, as checked above, yet the lookup answers with the
    // root, the class that introduces it.
    EXPECT_EQ(f.rt->GetClasses().FindByClass(&test::kFakeKernObject), f.rt->GetRootClass());

    EXPECT_EQ(f.Class("projekt")->GetObjectIdClass(), &test::kFakeDefaultId);
    // Persistence decides the id class: a class that isn't persistent gets the transient id,
    // whereas projekt above has the default one.
    EXPECT_FALSE(f.Class("Notizzettel")->GetPersistent());
    EXPECT_EQ(f.Class("Notizzettel")->GetObjectIdClass(), TKernTransientObjectId::StaticClass());
}

// Registration order is deliberately the reverse of class order here, so a lookup that answered by
// registration would return Einsatz and fail.
TEST(KernRTInfo, TwoModelClassesSharingAGeneratedClassAreFoundByTheFirst) {
    TLaufzeit f([](TKernGeneratedClassList& classes) {
        classes.AddClass("Einsatz", &test::kGeneratedPerson);
        classes.AddClass("Person", &test::kGeneratedPerson);
    });
    // Person comes before Einsatz in class order, whatever the order of registration.
    EXPECT_EQ(f.rt->GetClasses().FindByClass(&test::kGeneratedPerson), f.Class("Person"));
}

TEST(KernRTInfo, MemberIndexRule) {
    TLaufzeit f;
    // Superclass members first, then own attributes, then own roles in
    // association order, navigable or not.
    EXPECT_EQ(MemberNames(f.Class("Person")),
              (std::vector<std::string>{"Erstellt", "Name", "GeleiteteProjekte", "Vertreter", "Vertretene"}));
    // The five members of Person keep indexes 0 to 4, then the own attribute Pensum gets 5 and the
    // own role Projekte 6, which makes seven.
    EXPECT_EQ(MemberNames(f.Class("Mitarbeiter")),
              (std::vector<std::string>{"Erstellt", "Name", "GeleiteteProjekte", "Vertreter", "Vertretene", "Pensum",
                                        "Projekte"}));
    // The first own index equals the number of inherited members. The root inherits nothing and
    // starts at 0, Person follows the single root member Erstellt at 1, and Mitarbeiter follows
    // Person's five members at 5.
    EXPECT_EQ(f.rt->GetRootClass()->GetFirstOwnMemberIndex(), 0);
    EXPECT_EQ(f.Class("Person")->GetFirstOwnMemberIndex(), 1);
    EXPECT_EQ(f.Class("Mitarbeiter")->GetFirstOwnMemberIndex(), 5);
    EXPECT_EQ(f.Class("Mitarbeiter")->GetMemberCount(), 7);

    // A subclass's member indexes begin with exactly its superclass's, each
    // with a member info of its own.
    for (const char* sub : {"Mitarbeiter", "projekt", "Spezialeinsatz"}) {
        TKernClassRTInfo* cls = f.Class(sub);
        TKernClassRTInfo* super = cls->GetSuperClass();
        // Stopping at the first own index limits the comparison to the inherited part. Code
        // holding a member index from the superclass can then use it on an object of the subclass
        // for these members.
        for (int32_t i = 0; i < cls->GetFirstOwnMemberIndex(); ++i) {
            TKernMemberRTInfo* inherited = cls->GetMembers().GetMember(i);
            EXPECT_EQ(inherited->GetMemberIndex(), i);
            EXPECT_EQ(inherited->GetModelName(), super->GetMembers().GetMember(i)->GetModelName()) << sub;
            // The name and index agree but the info object must differ, because an inherited
            // member reports the inheriting class as its owner, not the class that declared it.
            EXPECT_NE(inherited, super->GetMembers().GetMember(i));
            EXPECT_EQ(inherited->GetClassRTInfo(), cls);
        }
    }

    // A link class's two association ends come after its own attributes and
    // roles; its subclasses get no second pair.
    EXPECT_EQ(MemberNames(f.Class("Einsatz")),
              (std::vector<std::string>{"Erstellt", "Anteil", "Mitarbeiter", "Projekte"}));
    EXPECT_TRUE(f.Class("Einsatz")->GetIsLinkClass());
    EXPECT_TRUE(f.Role("Einsatz", "Mitarbeiter")->GetIsLinkRole());
    // Index 2 is Zuschlag here but the association end Mitarbeiter in Einsatz. An index of a link
    // end taken from Einsatz therefore doesn't carry over to this subclass.
    EXPECT_EQ(MemberNames(f.Class("Spezialeinsatz")), (std::vector<std::string>{"Erstellt", "Anteil", "Zuschlag"}));
    EXPECT_FALSE(f.Class("Spezialeinsatz")->GetIsLinkClass());

    // A non-navigable role has an index.
    TKernRoleRTInfo* projekte = f.Role("Mitarbeiter", "Projekte");
    // Leaving out roles that can't be navigated would shift the index of each member after them,
    // so they keep a place in the list and are only marked.
    EXPECT_FALSE(projekte->GetIsNavigable());
    EXPECT_EQ(projekte->GetMemberIndex(), 6);
}

TEST(KernRTInfo, AttributeInformation) {
    TLaufzeit f;
    // The lookup returns the general member type and the static cast checks nothing. The assertion
    // on IsAttribute has to come before the getters that only attributes have.
    auto* budget = static_cast<TKernAttributeRTInfo*>(f.Class("projekt")->FindMemberByModelName("Budget"));
    ASSERT_TRUE(budget->IsAttribute());
    EXPECT_FALSE(budget->IsRole());
    EXPECT_EQ(budget->GetColumnName(), "BUDGET_CHF");
    EXPECT_TRUE(budget->GetAllowNull());
    EXPECT_TRUE(budget->GetIsDerived());
    EXPECT_TRUE(budget->GetIsStoredInObject());
    EXPECT_EQ(budget->GetMemberClass(), test::TTestBetrag::StaticClass());
    EXPECT_EQ(budget->GetAttributeTypeInfo()->GetExpressionName(), "TestBetrag");
    // The text is built from expression names, not model names: class projekt and attribute Budget
    // give Projekt.budget.
    EXPECT_EQ(budget->GetStringRepresentation(1), "Projekt.budget");
    auto* name = static_cast<TKernAttributeRTInfo*>(f.Class("Person")->FindMemberByModelName("Name"));
    EXPECT_EQ(name->GetLength(), 80);
    EXPECT_EQ(name->GetMemberClass(), test::TTestText::StaticClass());  // "testtext" names "TestText"

    // Methods are reached through a list of their own, so 0 is a position among the methods and
    // not a member index.
    TKernMethodRTInfo* method = f.Class("projekt")->GetMethods().GetMethod(0);
    EXPECT_EQ(method->GetParameters(), "(Datum: TDateTime)");
    EXPECT_EQ(method->GetReturnType(), "Boolean");
    EXPECT_EQ(method->GetDispatchKind(), 1);
    // The parentheses stay empty although this method takes a parameter; the parameter list is
    // available only through GetParameters.
    EXPECT_EQ(method->GetStringRepresentation(1), "Projekt.Abschliessen()");
}

TEST(KernRTInfo, RolesOfADirectAssociation) {
    TLaufzeit f;
    TKernRoleRTInfo* leiter = f.Role("projekt", "Leiter");
    TKernRoleRTInfo* geleitet = f.Role("Person", "GeleiteteProjekte");
    EXPECT_TRUE(leiter->IsSingleRole());
    EXPECT_EQ(leiter->GetMemberClass(), &test::kFakeSingleLink);
    EXPECT_EQ(geleitet->GetMemberClass(), &test::kFakeMultiLink);
    EXPECT_TRUE(leiter->GetIsStoredInObject());
    EXPECT_FALSE(leiter->GetAllowNull());  // mandatory
    EXPECT_EQ(leiter->GetColumnName(), "LEITER_ID");
    EXPECT_EQ(leiter->GetRoleRTInfoOfOtherEnd(), geleitet);
    EXPECT_EQ(geleitet->GetRoleRTInfoOfOtherEnd(), leiter);
    EXPECT_EQ(leiter->GetClassOfOtherEnd(), f.Class("Person"));
    EXPECT_EQ(geleitet->GetClassOfOtherEnd(), f.Class("projekt"));
    // These indexes refer to the class at the other end. GeleiteteProjekte sits at 2 in Person,
    // after Erstellt and Name, and Leiter sits at 3 in projekt.
    EXPECT_EQ(leiter->GetIndexOfOtherEnd(), 2);
    EXPECT_EQ(geleitet->GetIndexOfOtherEnd(), 3);
    // The other end is ordered (Leiter) or stored in its object (GeleiteteProjekte).
    EXPECT_TRUE(leiter->GetForceOtherEnd());
    EXPECT_TRUE(leiter->GetOtherEndOrdered());
    EXPECT_TRUE(geleitet->GetForceOtherEnd());
    EXPECT_FALSE(geleitet->GetIsStoredInObject());
    // A single role has the class type of its target as its type. A multi role has the list type
    // over that class, obtained from the system type information.
    EXPECT_EQ(leiter->GetKernType(), f.Class("Person")->GetClassTypeInfo());
    EXPECT_EQ(geleitet->GetKernType(),
              f.rt->GetSystemTypeInfo()->GetListTypeInfoByElement(f.Class("projekt")->GetClassTypeInfo()));
    EXPECT_FALSE(leiter->GetIsIndirect());
    EXPECT_EQ(leiter->GetLinkClass(), nullptr);

    // A derived association: object references and lists, never stored.
    TKernRoleRTInfo* vertreter = f.Role("Person", "Vertreter");
    EXPECT_EQ(vertreter->GetMemberClass(), &test::kFakeObjectReference);
    EXPECT_EQ(f.Role("Person", "Vertretene")->GetMemberClass(), &test::kFakeObjectList);
    EXPECT_TRUE(vertreter->GetIsDerived());
    EXPECT_FALSE(vertreter->GetPersistent());
    EXPECT_FALSE(vertreter->GetIsStoredInObject());
    EXPECT_TRUE(vertreter->GetOwnedByTarget());
}

// Four roles take part: a and b belong to the two associated classes, la and lb to the link class
// between them. la leads from the link object to Mitarbeiter and lb leads to projekt.
TEST(KernRTInfo, LinkClassWiring) {
    TLaufzeit f;
    TKernRoleRTInfo* a = f.Role("projekt", "Mitarbeiter");
    TKernRoleRTInfo* b = f.Role("Mitarbeiter", "Projekte");
    TKernRoleRTInfo* la = f.Role("Einsatz", "Mitarbeiter");
    TKernRoleRTInfo* lb = f.Role("Einsatz", "Projekte");
    TKernClassRTInfo* link = f.Class("Einsatz");
    ASSERT_TRUE(la && lb);
    EXPECT_TRUE(a->GetIsIndirect());
    EXPECT_EQ(a->GetLinkClass(), link);
    EXPECT_EQ(b->GetLinkClass(), link);
    // Seen from projekt, the link object's role to the target is Mitarbeiter at index 2, and its
    // role back to the owner is Projekte at 3. Seen from Mitarbeiter the two change places, as the
    // next checks show.
    EXPECT_EQ(a->GetIndexOfLinkObjectRole(), la->GetMemberIndex());
    EXPECT_EQ(a->GetIndexOfLinkObjectOwnRole(), lb->GetMemberIndex());
    EXPECT_EQ(b->GetIndexOfLinkObjectRole(), lb->GetMemberIndex());
    EXPECT_EQ(b->GetIndexOfLinkObjectOwnRole(), la->GetMemberIndex());
    // The other end of an indirect role is the link object's role pointing back at the owner, so a
    // is paired with lb and not with b. The class of the other end is still the final target,
    // Mitarbeiter, not Einsatz.
    EXPECT_EQ(a->GetRoleRTInfoOfOtherEnd(), lb);
    EXPECT_EQ(b->GetRoleRTInfoOfOtherEnd(), la);
    EXPECT_EQ(a->GetClassOfOtherEnd(), f.Class("Mitarbeiter"));

    // The link object's ends: single links to the target and back.
    EXPECT_EQ(la->GetRoleRTInfoOfOtherEnd(), b);
    EXPECT_EQ(lb->GetRoleRTInfoOfOtherEnd(), a);
    EXPECT_EQ(la->GetClassOfOtherEnd(), f.Class("Mitarbeiter"));
    EXPECT_EQ(lb->GetClassOfOtherEnd(), f.Class("projekt"));
    EXPECT_FALSE(la->GetIsMulti());
    EXPECT_FALSE(la->GetIsIndirect());
    EXPECT_EQ(la->GetMemberClass(), &test::kFakeSingleLink);
    EXPECT_TRUE(la->GetIsNavigable());
    // This end agrees with the role Projekte of Mitarbeiter, which isn't navigable either.
    EXPECT_FALSE(lb->GetIsNavigable());
    EXPECT_EQ(la->GetKernType(), f.Class("Mitarbeiter")->GetClassTypeInfo());
}

TEST(KernRTInfo, InheritedRolesReceiveTheWiringOfTheirDefiningClass) {
    TLaufzeit f;
    TKernRoleRTInfo* defining = f.Role("Person", "Vertreter");
    TKernRoleRTInfo* inherited = f.Role("Mitarbeiter", "Vertreter");
    // If both names led to the same info object, the comparisons below would hold trivially and
    // prove nothing.
    ASSERT_NE(defining, inherited);
    EXPECT_EQ(inherited->GetRoleRTInfoOfOtherEnd(), defining->GetRoleRTInfoOfOtherEnd());
    // The association links Person to Person, so the other end stays Person even when the role is
    // reached through Mitarbeiter. Index 4 is the place of Vertretene in Person.
    EXPECT_EQ(inherited->GetClassOfOtherEnd(), f.Class("Person"));
    EXPECT_EQ(inherited->GetIndexOfOtherEnd(), 4);
    EXPECT_EQ(inherited->GetKernType(), defining->GetKernType());
    TKernRoleRTInfo* geleitet = f.Role("Mitarbeiter", "GeleiteteProjekte");
    EXPECT_EQ(geleitet->GetClassOfOtherEnd(), f.Class("projekt"));
    EXPECT_TRUE(geleitet->GetForceOtherEnd());
    EXPECT_EQ(geleitet->GetKernType(), f.Role("Person", "GeleiteteProjekte")->GetKernType());
}

TEST(KernRTInfo, UnknownAttributeTypeFailsTheConstruction) {
    // No TLaufzeit is created in this test, so the types are registered directly. TestText has to
    // be known for Code to pass and for the error to concern Menge.
    test::RegisterFixtureTypes();
    auto model = TMoldBLDRW::ReadModel(
        {"VERSION 3", "( Model \"M\" ( Classes ( Class \"Auftrag\" \"A\" 0 1 \"<NONE>\" TRUE FALSE FALSE \"T<Name>\"",
         "( Attributes ( Attribute \"Code\" \"C\" \"TestText\" FALSE TRUE FALSE 10 \"<Name>\" )",
         "( Attribute \"Menge\" \"M\" \"Unbekannt\" FALSE TRUE FALSE 10 \"<Name>\" ) ) ( Methods ) ) )",
         "( Associations ) )"});
    // The message is part of what is tested, so the exception is caught by hand. FAIL is reached
    // only if the constructor returns normally.
    try {
        TKernSystemRTInfo rt(*model);
        FAIL() << "no error";
    } catch (const EKern& e) {
        // The text must name both the unknown type and the attribute with its class, since that is
        // what leads a modeller to the faulty entry.
        EXPECT_STREQ(e.what(), "TKernAttributeRTInfo.Create: Unknown attribute type (Unbekannt) for attribute Auftrag.Menge");
    }
}

// A root class exists even when the model declares no classes, so callers can start from
// GetRootClass without a special case. This root has no members, unlike the fixture's root with
// Erstellt.
TEST(KernRTInfo, AnEmptyModelGivesOneClass) {
    TMoldModel model;
    TKernSystemRTInfo rt(model);
    ASSERT_EQ(rt.GetClasses().Count(), 1);
    EXPECT_EQ(rt.GetRootClass()->GetModelName(), "BusinessClassesRoot");
    EXPECT_EQ(rt.GetRootClass()->GetMemberCount(), 0);
}

TEST(KernRTInfo, GeneratedCodeIsRegisteredByModelName) {
    TKernGeneratedCodeList& codes = GeneratedCodes();
    int installed = 0;
    // Adding an installer only stores it under the model name. The counter shows when it runs: it
    // must be 1 after the explicit call below, so neither registering nor finding the entry may
    // trigger it.
    codes.AddInstaller("BusinessClasses", [&](TKernGeneratedClassList& classes) {
        ++installed;
        classes.AddClass("Projekt", &test::kGeneratedPerson);
    });
    TKernGeneratedCodeDescriptor* found = codes.FindByModelName("businessclasses");
    ASSERT_NE(found, nullptr);
    // The installer fills whichever list the caller passes, here a fresh local one, so what it
    // adds can be checked on its own.
    TKernGeneratedClassList classes;
    found->Installer(classes);
    EXPECT_EQ(installed, 1);
    EXPECT_EQ(classes.FindByModelName("Projekt")->Class, &test::kGeneratedPerson);
    EXPECT_EQ(codes.FindByModelName("Bericht"), nullptr);
}

}  // namespace
}  // namespace kalmor

namespace kalmor {
namespace {

TEST(KernRTInfo, MemberLookupByNameFollowsMembersThatComeAndGo) {
    // Spellings asked are answered from a table of their own: the answers,
    // misses included, must be those of the index, also after a member came
    // or went since a spelling was asked.
    TLaufzeit f;
    TKernClassRTInfo* projekt = f.Class("projekt");
    TKernMemberRTInfo* titel = projekt->FindMemberByExpressionName("titel");
    ASSERT_NE(titel, nullptr);
    for (int round = 0; round < 2; ++round) {  // the second round from the table
        for (const char* spelling : {"titel", "TITEL", "Titel", "tItEl"})
            EXPECT_EQ(projekt->FindMemberByExpressionName(spelling), titel) << spelling;
        // A miss is asked in both rounds because misses are remembered too. This same spelling
        // must be found later, once projekt has such a member.
        EXPECT_EQ(projekt->FindMemberByExpressionName("pensum"), nullptr);
        EXPECT_EQ(projekt->FindMemberByExpressionName(""), nullptr);
    }
    // Pensum of Mitarbeiter, given to projekt as well: found by the spelling
    // that missed before; gone again with its info.
    const TMoldAttribute* pensum = nullptr;
    // The search goes through the model and not the run-time classes, because the attribute info
    // constructed below takes the model's description of the attribute.
    for (int i = 0; i < f.model->GetClasses().Count(); ++i) {
        const TMoldAttributeList& attributes = f.model->GetClasses().Get(i)->GetAttributes();
        for (int a = 0; a < attributes.Count(); ++a)
            if (attributes.GetAttribute(a)->GetName() == "Pensum") pensum = attributes.GetAttribute(a);
    }
    ASSERT_NE(pensum, nullptr);
    // Constructing the info with projekt as its class is enough to make it a member, with no
    // separate add call. The remembered miss for pensum must lose its effect at this point.
    auto added = std::make_unique<TKernAttributeRTInfo>(projekt, *pensum);
    EXPECT_EQ(projekt->FindMemberByExpressionName("pensum"), added.get());
    EXPECT_EQ(projekt->FindMemberByExpressionName("titel"), titel);
    // Destroying the info takes it out of the class again. An answer still remembered for pensum
    // would now point to a deleted object, so the next lookup has to return null.
    added.reset();
    EXPECT_EQ(projekt->FindMemberByExpressionName("pensum"), nullptr);
    EXPECT_EQ(projekt->FindMemberByExpressionName("TITEL"), titel);
    // Many different spellings asked (a script's names, say): the table stays
    // bounded and the answers stay those of the index.
    for (int i = 0; i < 2000; ++i) EXPECT_EQ(projekt->FindMemberByExpressionName("x" + std::to_string(i)), nullptr);
    // After 2000 distinct misses, x0 to x1999, a spelling asked earlier must still lead to the
    // same info, whether or not the table still holds it.
    EXPECT_EQ(projekt->FindMemberByExpressionName("Titel"), titel);
}

}  // namespace
}  // namespace kalmor
