// The meta model: names and templates, superclasses, link classes, effective
// persistence, defining tables, class order and ids.
#include <gtest/gtest.h>

#include "kerncore/KernExceptions.h"
#include "kern/MoldModel.h"

namespace kalmor {
namespace {

// The placeholder is matched whatever its case and replaced wherever it occurs. Characters that
// cannot stand in an identifier become "_", and a leading digit is replaced rather than prefixed,
// so "3D" gives "_D" and not "_3D". A template without a complete placeholder comes back
// unchanged, as "KERN_OBJECT" and the unclosed "<Name" show.
TEST(MoldNames, TemplatesExpandToSanitisedIdentifiers) {
    struct Case {
        const char* tmpl;
        const char* name;
        const char* expanded;
    };
    const Case cases[] = {
        {"<Name>", "Mehr Info", "Mehr_Info"},
        {"<Name>", "3D", "_D"},
        {"<Name>", "Soll-Ist", "Soll_Ist"},
        {"<Name>", "_intern", "_intern"},
        {"<Name>", "Grösse", "Gr_sse"},  // one "_" per character, not per byte
        {"T<Name>", "Projekt", "TProjekt"},
        {"T<NAME>", "Projekt", "TProjekt"},
        {"t<name>", "Projekt", "tProjekt"},
        {"<Name>_<name>", "A B", "A_B_A_B"},
        {"KERN_OBJECT", "Egal", "KERN_OBJECT"},
        {"<Name", "X", "<Name"},
    };
    for (const Case& c : cases) EXPECT_EQ(MoldDefaultExpandTemplate(c.tmpl, c.name, 0), c.expanded) << c.name;
}

// An expression name starts with a capital for a class and a small letter for an attribute or
// role, while a method keeps its spelling. Just the first letter changes: "CreationDateTime"
// becomes "creationDateTime".
TEST(MoldNames, ExpressionNamesFollowTheCaseRulesOfTheirKind) {
    TMoldModel model;
    auto* projekt = new TMoldClass(&model, "projekt");
    auto* attribute = new TMoldAttribute(projekt);
    attribute->SetName("CreationDateTime");
    auto* association = new TMoldAssociation(&model);
    auto* role = new TMoldRole(association);
    role->SetName("Phasen");
    role->SetOwnerClass(projekt);
    auto* method = new TMoldMethod(projekt);
    method->SetName("Abschliessen");

    EXPECT_EQ(projekt->GetExpandedExpressionName(), "Projekt");
    // The code name does not go through the case rule: "T<Name>" with "projekt" gives "Tprojekt",
    // although the expression name of the same class is "Projekt".
    EXPECT_EQ(projekt->ExpandedCodeName(), "Tprojekt");
    EXPECT_EQ(attribute->GetExpandedExpressionName(), "creationDateTime");
    EXPECT_EQ(role->GetExpandedExpressionName(), "phasen");
    EXPECT_EQ(method->GetExpandedExpressionName(), "Abschliessen");
    // An expression name set to empty stays empty; there is no fallback to the element's own name.
    attribute->SetExpressionName("");
    EXPECT_EQ(attribute->GetExpandedExpressionName(), "");
}

// The expander is set by a free function and not on a model, so it outlives this test's model and
// has to be put back before the test ends. The lambda also holds a reference to the local vector,
// which is gone once the test returns.
TEST(MoldNames, ReplaceableExpanderReceivesTheKindAndIsResetToTheDefault) {
    TMoldModel model;
    auto* cls = new TMoldClass(&model, "Projekt");
    auto* attribute = new TMoldAttribute(cls);
    std::vector<int> kinds;
    SetMoldTemplateExpander([&](const std::string& tmpl, const std::string& name, int kind) {
        kinds.push_back(kind);
        return tmpl + "/" + name;
    });
    EXPECT_EQ(cls->ExpandedCodeName(), "T<Name>/Projekt");
    EXPECT_EQ(cls->ApplyNameHook(), "<Name>/Projekt");
    EXPECT_EQ(attribute->ApplyNameHook(), "<Name>/Attribute1");
    EXPECT_EQ(cls->GetExpandedExpressionName(), "<Name>/Projekt");
    // Each of the four calls above adds one entry, so the vector also fixes which kind belongs to
    // which call: ApplyNameHook asks for the storage kind on classes and attributes alike. The
    // extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(kinds, (std::vector<int>{MoldNameKindCode, MoldNameKindStorage, MoldNameKindStorage,
                                       MoldNameKindExpression}));
    // Passing null brings the default expander back, which the last expectation confirms with a
    // sanitised "TProjekt".
    SetMoldTemplateExpander(nullptr);
    EXPECT_EQ(cls->ExpandedCodeName(), "TProjekt");
}

// Elements enter their parent's lists from the constructor, which is why the lookups below succeed
// without any add call. Unnamed elements get their kind plus a running number, counted separately
// for each kind.
TEST(MoldModel, NewElementsHaveTheirDefaults) {
    TMoldModel model;
    EXPECT_EQ(model.GetName(), "BusinessClasses");
    // Creating the root class along with the model does not count as a change. The flag is checked
    // again at the end of the test, after elements have been added, and is then set.
    EXPECT_FALSE(model.GetModified());
    TMoldClass* root = model.GetRootClass();
    ASSERT_EQ(model.GetClasses().Count(), 1);
    EXPECT_EQ(root->GetName(), "BusinessClassesRoot");
    EXPECT_EQ(root->GetTableName(), "KERN_OBJECT");
    EXPECT_EQ(root->GetClassId(), 0);
    EXPECT_EQ(root->GetSuperClass(), nullptr);

    auto* cls = new TMoldClass(&model);
    EXPECT_EQ(cls->GetName(), "Class1");
    // The root already holds id 0, so the first class added gets 1.
    EXPECT_EQ(cls->GetClassId(), 1);
    EXPECT_EQ(cls->GetCodeName(), "T<Name>");
    EXPECT_EQ(cls->GetTableName(), "<Name>");
    EXPECT_EQ(cls->GetTableMapping(), 0);
    EXPECT_EQ(cls->IncludeFileName(), "BusinessClasses.inc");
    EXPECT_TRUE(cls->HasDefaultPMapper());
    EXPECT_EQ((new TMoldClass(&model))->GetName(), "Class2");

    auto* attribute = new TMoldAttribute(cls);
    EXPECT_EQ(attribute->GetName(), "Attribute1");
    EXPECT_EQ(attribute->GetTypeName(), "String");
    EXPECT_EQ(attribute->GetLength(), 255);
    EXPECT_EQ(attribute->GetCodeName(), "<Name>");
    EXPECT_EQ(attribute->GetColumnName(), "<Name>");
    // The lookup ignores case: "attribute1" finds the element named "Attribute1".
    EXPECT_EQ(cls->GetAttributes().FindByName("attribute1"), attribute);
    EXPECT_EQ((new TMoldAttribute(cls))->GetName(), "Attribute2");
    auto* method = new TMoldMethod(cls);
    EXPECT_EQ(method->GetName(), "Method1");
    EXPECT_EQ(cls->GetMethods().FindByName("Method1"), method);
    auto* association = new TMoldAssociation(&model);
    EXPECT_EQ(association->GetName(), "Association1");
    EXPECT_TRUE(association->GetPersistent());
    EXPECT_FALSE(association->GetDerived());
    auto* role = new TMoldRole(association);
    EXPECT_EQ(role->GetName(), "Role1");
    EXPECT_EQ((new TMoldRole(association))->GetName(), "Role2");
    EXPECT_FALSE(role->GetMulti());
    EXPECT_TRUE(role->GetNavigable());
    EXPECT_TRUE(role->GetEmbedded());
    EXPECT_FALSE(role->GetOwnedByTarget());
    EXPECT_TRUE(model.GetModified());
}

TEST(MoldModel, ChangesReachTheModelAndItsNotification) {
    TMoldModel model;
    int notified = 0;
    model.SetOnChange([&] { ++notified; });
    auto* cls = new TMoldClass(&model, "Projekt");
    auto* attribute = new TMoldAttribute(cls);
    // Building the class and attribute may already have marked the model and called the handler,
    // so both are reset. The counter is cleared last, so that a notification from SetModified
    // itself would not be counted either.
    model.SetModified(false);
    notified = 0;

    attribute->SetLength(255);  // unchanged: nothing
    EXPECT_FALSE(model.GetModified());
    attribute->SetLength(80);
    EXPECT_TRUE(model.GetModified());
    // The test asks for at least one notification and leaves the exact number per change open.
    EXPECT_GE(notified, 1);
}

TEST(MoldModel, RenamedElementsAreFoundByTheirNewNameOnly) {
    TMoldModel model;
    auto* cls = new TMoldClass(&model, "Projekt");
    // The code name is set to the literal class name here, while the other class keeps the default
    // template. The two cases behave differently on a rename: a literal equal to the old name is
    // carried along, and "T<Name>" needs no change because it picks up the new name when expanded.
    cls->SetCodeName("Projekt");
    auto* other = new TMoldClass(&model, "Phase");
    auto* attribute = new TMoldAttribute(cls);

    cls->SetName("Auftrag");
    other->SetName("Etappe");
    attribute->SetName("Betrag");
    EXPECT_EQ(cls->GetCodeName(), "Auftrag");      // followed the name
    EXPECT_EQ(other->GetCodeName(), "T<Name>");    // a template stays
    EXPECT_EQ(model.GetClasses().FindByName("auftrag"), cls);
    // The old name has to leave the lookup as well; otherwise a later FindOrCreateClass("Projekt")
    // could return the renamed class.
    EXPECT_EQ(model.GetClasses().FindByName("Projekt"), nullptr);
    EXPECT_EQ(cls->GetAttributes().FindByName("BETRAG"), attribute);
    EXPECT_EQ(cls->GetAttributes().FindByName("Attribute1"), nullptr);
}

TEST(MoldModel, FindOrCreateClassMakesPlaceholdersWithFreshIds) {
    TMoldModel model;
    auto* projekt = new TMoldClass(&model, "Projekt");
    // An existing class is found whatever the case of the name, so no second class is made for
    // "PROJEKT".
    EXPECT_EQ(model.FindOrCreateClass("PROJEKT"), projekt);
    TMoldClass* placeholder = model.FindOrCreateClass("Phase");
    EXPECT_EQ(placeholder->GetTableMapping(), TMoldClass::MappingPlaceholder);
    // The root has id 0 and "Projekt" has 1, so the placeholder takes 2. A lookup by an unknown
    // id, unlike one through FindOrCreateClass, yields null and creates nothing.
    EXPECT_EQ(placeholder->GetClassId(), 2);
    EXPECT_EQ(model.GetClassById(2), placeholder);
    EXPECT_EQ(model.GetClassById(7), nullptr);
}

TEST(MoldModel, FirstFreeClassIdIsTheSmallestUnusedId) {
    TMoldModel model;  // root 0
    auto* a = new TMoldClass(&model, "A");
    auto* b = new TMoldClass(&model, "B");
    // The classes start with ids 1 and 2. Moving A to 3 first frees 1 for B, so no two classes
    // share an id at any step. The ids in use are then 0, 1 and 3, which leaves 2 as the smallest
    // gap.
    a->SetClassId(3);
    b->SetClassId(1);
    EXPECT_EQ(model.FirstFreeClassId(), 2);
    // Once the root moves to 35 the ids in use are 1, 3 and 35, so 0 is free again. The search
    // therefore starts at 0 and does not reserve that id for the root.
    model.GetRootClass()->SetClassId(35);
    EXPECT_EQ(model.FirstFreeClassId(), 0);
}

TEST(MoldModel, SuperclassCyclesAreRefused) {
    TMoldModel model;
    auto* a = new TMoldClass(&model, "A");
    auto* b = new TMoldClass(&model, "B");
    auto* c = new TMoldClass(&model, "C");
    b->SetSuperClass(a);
    c->SetSuperClass(b);
    // With C below B and B below A, putting A under C would close a ring through three classes;
    // the second pair is a class under itself. The first shows that the check has to follow the
    // whole chain and not just the direct superclass.
    const std::pair<TMoldClass*, TMoldClass*> refused[] = {{a, c}, {c, c}};
    for (auto [cls, super] : refused) {
        try {
            cls->SetSuperClass(super);
            FAIL() << "no error";
        } catch (const EKern& e) {
            EXPECT_STREQ(e.what(), "Attempt to make recursive assignment");
        }
    }
    // The refused calls leave the old links in place. Null for A also shows that a new class is
    // not put under the root by itself.
    EXPECT_EQ(a->GetSuperClass(), nullptr);
    EXPECT_EQ(c->GetSuperClass(), b);
    // Moving C from B to A must update both subclass lists: B loses its one entry and A now has B
    // and C.
    c->SetSuperClass(a);
    EXPECT_EQ(b->GetSubClasses().Count(), 0);
    EXPECT_EQ(a->GetSubClasses().Count(), 2);
}

TEST(MoldModel, ALinkClassServesOneAssociation) {
    TMoldModel model;
    auto* link = new TMoldClass(&model, "Zuordnung");
    auto* other = new TMoldClass(&model, "Andere");
    auto* first = new TMoldAssociation(&model);
    auto* second = new TMoldAssociation(&model);
    first->SetLinkClass(link);
    EXPECT_EQ(link->GetLinkAssociation(), first);
    // The second association gets a link class of its own first, so that the refused assignment
    // below has an old value that could be lost.
    second->SetLinkClass(other);
    try {
        second->SetLinkClass(link);
        FAIL() << "no error";
    } catch (const EKern& e) {
        EXPECT_STREQ(e.what(), "Class is already relation class for another association");
    }
    EXPECT_EQ(second->GetLinkClass(), other);  // a refused assignment changes nothing
    EXPECT_EQ(other->GetLinkAssociation(), second);
    // Clearing the link from the association's side also clears the back reference in the class,
    // which frees it for the second association.
    first->SetLinkClass(nullptr);
    EXPECT_EQ(link->GetLinkAssociation(), nullptr);
    // Taking a new link class releases the previous one, so both ends of the old pair have to be
    // reset along with setting the new pair.
    second->SetLinkClass(link);
    EXPECT_EQ(other->GetLinkAssociation(), nullptr);
    EXPECT_EQ(link->GetLinkAssociation(), second);
}

TEST(MoldModel, MethodsAndAssociationsRefuseAPersistenceMapper) {
    TMoldModel model;
    auto* cls = new TMoldClass(&model, "A");
    // The calls go through the common base type, so the refusal has to come from the derived
    // element. The message starts with its type name, which is why each element has its own
    // expected text.
    TMoldElement* elements[] = {new TMoldMethod(cls), new TMoldAssociation(&model)};
    const char* messages[] = {"TMoldMethod: PMapperName can not be set. Class not persistent",
                              "TMoldAssociation: PMapperName can not be set. Class not persistent"};
    for (int i = 0; i < 2; ++i) {
        try {
            elements[i]->SetPMapperName("Anderer");
            FAIL() << "no error";
        } catch (const EKern& e) {
            EXPECT_STREQ(e.what(), messages[i]);
        }
    }
    cls->SetPMapperName("Anderer");
    EXPECT_FALSE(cls->HasDefaultPMapper());
}

TEST(MoldModel, EffectivePersistence) {
    TMoldModel model;
    auto* base = new TMoldClass(&model, "Basis");
    base->SetSuperClass(model.GetRootClass());
    // Being abstract is what makes the base depend on its subclasses here; its own persistent flag
    // is left untouched throughout.
    base->SetAbstract(true);
    auto* sub1 = new TMoldClass(&model, "Sub1");
    auto* sub2 = new TMoldClass(&model, "Sub2");
    sub1->SetSuperClass(base);
    sub2->SetSuperClass(base);
    sub1->SetPersistent(false);
    sub2->SetPersistent(false);
    auto* attribute = new TMoldAttribute(base);
    auto* method = new TMoldMethod(base);

    // An abstract class whose subclasses are all transient is transient, and
    // so are its members.
    EXPECT_FALSE(base->GetEffectivePersistent());
    EXPECT_FALSE(attribute->GetEffectivePersistent());
    EXPECT_FALSE(method->GetEffectivePersistent());
    // One persistent subclass is enough to make the abstract base persistent again, and its
    // attribute follows. The attribute's own flag still counts, as switching it off below shows.
    sub2->SetPersistent(true);
    EXPECT_TRUE(base->GetEffectivePersistent());
    EXPECT_TRUE(attribute->GetEffectivePersistent());
    attribute->SetPersistent(false);
    EXPECT_FALSE(attribute->GetEffectivePersistent());

    // A link class follows its association; a role needs both classes and
    // the association.
    auto* link = new TMoldClass(&model, "Link");
    auto* association = new TMoldAssociation(&model);
    auto* a = new TMoldRole(association);
    auto* b = new TMoldRole(association);
    a->SetOwnerClass(sub2);
    b->SetOwnerClass(sub1);
    association->SetLinkClass(link);
    EXPECT_TRUE(link->GetEffectivePersistent());
    EXPECT_FALSE(a->GetEffectivePersistent());  // the other end's class is transient
    sub1->SetPersistent(true);
    EXPECT_TRUE(a->GetEffectivePersistent());
    EXPECT_TRUE(b->GetEffectivePersistent());
    // Both owner classes are persistent by now, so the association's flag alone turns off the link
    // class and the role.
    association->SetPersistent(false);
    EXPECT_FALSE(link->GetEffectivePersistent());
    EXPECT_FALSE(a->GetEffectivePersistent());
}

// The chains built here are root, Own, InSuper, InSuper2 and, branching off at Own, None,
// BelowNone. Own keeps the default mapping and has its own table; the other classes store in their
// superclass's table or have none.
TEST(MoldModel, FindDefiningTable) {
    TMoldModel model;
    TMoldClass* root = model.GetRootClass();
    auto* own = new TMoldClass(&model, "Own");
    auto* inSuper = new TMoldClass(&model, "InSuper");
    auto* inSuper2 = new TMoldClass(&model, "InSuper2");
    auto* none = new TMoldClass(&model, "None");
    auto* belowNone = new TMoldClass(&model, "BelowNone");
    own->SetSuperClass(root);
    inSuper->SetSuperClass(own);
    inSuper->SetTableMapping(TMoldClass::MappingSuperTable);
    inSuper2->SetSuperClass(inSuper);
    inSuper2->SetTableMapping(TMoldClass::MappingSuperTable);
    none->SetSuperClass(own);
    none->SetTableMapping(TMoldClass::MappingNoTable);
    belowNone->SetSuperClass(none);
    belowNone->SetTableMapping(TMoldClass::MappingSuperTable);

    EXPECT_EQ(own->FindDefiningTable(own, false), "Own");
    // The search climbs from InSuper2 over InSuper, which both map to their superclass, and stops
    // at Own, the first class with its own table. A class mapped to no table gives an empty name
    // instead of climbing on.
    EXPECT_EQ(inSuper2->FindDefiningTable(inSuper2, false), "Own");
    EXPECT_EQ(none->FindDefiningTable(none, false), "");
    // The argument matters as well as the receiver: InSuper asked about its subclass InSuper2
    // answers with the root's table, not with "Own".
    EXPECT_EQ(inSuper->FindDefiningTable(inSuper2, false), "KERN_OBJECT");
    EXPECT_EQ(model.FindOrCreateClass("Platzhalter")->FindDefiningTable(nullptr, true), "");
    try {
        // BelowNone stores in its superclass's table, but None has no table. This contradiction in
        // the mapping is reported as an internal error and not as an empty name.
        belowNone->FindDefiningTable(belowNone, false);
        FAIL() << "no error";
    } catch (const EKernInternal& e) {
        EXPECT_STREQ(e.what(), "TMoldClass.FindDefiningTable: Illegal Mapping");
    }
}

TEST(MoldModel, SortClassesSuperclassFirst) {
    TMoldModel model;
    TMoldClass* root = model.GetRootClass();
    // The classes are created from the bottom of the chain upwards, so before sorting the list
    // runs root, C, B, A, with each subclass ahead of its superclass.
    auto* c = new TMoldClass(&model, "C");
    auto* b = new TMoldClass(&model, "B");
    auto* a = new TMoldClass(&model, "A");
    a->SetSuperClass(root);
    b->SetSuperClass(a);
    c->SetSuperClass(b);
    model.SortClassesSuperclassFirst();
    // This is a reference to the model's own list, so the second sort further down shows through
    // it without fetching it again.
    const TMoldClassList& classes = model.GetClasses();
    ASSERT_EQ(classes.Count(), 4);
    EXPECT_EQ(classes.GetClass(0), root);
    for (int i = 1; i < classes.Count(); ++i)
        EXPECT_LT(classes.IndexOf(classes.GetClass(i)->GetSuperClass()), i) << i;

    // An order that already fits stays as it is.
    std::vector<TMoldClass*> before;
    // The pointers are copied because the list is sorted in place; comparing it with itself would
    // prove nothing.
    for (int i = 0; i < classes.Count(); ++i) before.push_back(classes.GetClass(i));
    model.SortClassesSuperclassFirst();
    for (int i = 0; i < classes.Count(); ++i) EXPECT_EQ(classes.GetClass(i), before[i]);
}

// The class to be destroyed sits between the root and a subclass, is a link class, owns one end of
// an association and has an attribute, so its destructor has links of each of these kinds to undo.
TEST(MoldModel, DestroyingAClassHandsOnItsSubclassesAndDropsItsRoles) {
    TMoldModel model;
    auto* mid = new TMoldClass(&model, "Mitte");
    auto* leaf = new TMoldClass(&model, "Blatt");
    auto* other = new TMoldClass(&model, "Anderes");
    mid->SetSuperClass(model.GetRootClass());
    leaf->SetSuperClass(mid);
    auto* association = new TMoldAssociation(&model);
    association->SetLinkClass(mid);
    auto* a = new TMoldRole(association);
    auto* b = new TMoldRole(association);
    a->SetOwnerClass(mid);
    b->SetOwnerClass(other);
    new TMoldAttribute(mid);

    delete mid;
    // The subclass moves up to the destroyed class's own superclass and does not lose its place in
    // the hierarchy.
    EXPECT_EQ(leaf->GetSuperClass(), model.GetRootClass());
    EXPECT_EQ(association->GetLinkClass(), nullptr);
    // The role owned by the destroyed class goes with it, while the association and the role at
    // the other end stay. The count is asserted because the next line reads the first role.
    ASSERT_EQ(association->GetRoles().Count(), 1);
    EXPECT_EQ(association->GetRoles().GetRole(0), b);
    EXPECT_EQ(b->GetOtherEnd(), nullptr);
    EXPECT_EQ(model.GetClasses().FindByName("Mitte"), nullptr);

    delete association;  // takes its remaining role out of the class
    EXPECT_EQ(other->GetRoles().Count(), 0);
}

}  // namespace
}  // namespace kalmor
