// The model text reader: every field table by version, defaults of older
// versions, and the error texts with their line and position.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kerncore/KernExceptions.h"
#include "kern/MoldBLDRW.h"
#include "kern/MoldModel.h"
#include "testing/kern/ModelFixtures.h"

namespace kalmor {
namespace {

// Walks one complete model from its header through classes, attributes and methods to the
// associations. The ASSERTs guard counts and pointers that later lines index or dereference, so a
// reading error ends this test and not the whole run.
TEST(MoldBLDRW, ReadsAVersion16Model) {
    auto model = TMoldBLDRW::ReadModel(test::ReadModelFixture("Kleinmodell16.bld"));
    EXPECT_EQ(model->GetName(), "Kleinmodell");
    EXPECT_EQ(model->GetInterfaceModules(), "KernSystem,KernObjects");
    EXPECT_EQ(model->GetImplementationModules(), "xonUtils");
    // The quoted string arrives with its escapes resolved: a real line feed and plain quotation
    // marks.
    EXPECT_EQ(model->GetModelText(), "Ein Modell\nfuer \"Tests\"");
    EXPECT_EQ(model->GetModelNumber(), 7);
    EXPECT_TRUE(model->HasDefaultPMapper());

    TMoldClass* root = model->GetRootClass();
    EXPECT_EQ(root->GetName(), "KleinmodellRoot");
    EXPECT_EQ(root->GetClassId(), 35);
    EXPECT_EQ(root->GetSuperClass(), nullptr);
    EXPECT_EQ(root->IncludeFileName(), "Klein.inc");
    ASSERT_EQ(root->GetAttributes().Count(), 1);
    TMoldAttribute* created = root->GetAttributes().GetAttribute(0);
    EXPECT_EQ(created->GetExpandedExpressionName(), "creationDateTime");
    EXPECT_EQ(created->GetTypeName(), "DateTime");
    EXPECT_TRUE(created->GetAllowNull());

    const TMoldClassList& classes = model->GetClasses();
    // The root is one of the six. Even the model of an empty text counts one class, its root.
    ASSERT_EQ(classes.Count(), 6);
    TMoldClass* projekt = classes.Find("Projekt");
    ASSERT_NE(projekt, nullptr);
    EXPECT_EQ(projekt->GetClassId(), 40);
    EXPECT_EQ(projekt->GetSuperClass(), root);
    // One class has three different strings here: Projekt as its name, PROJ_Projekt from the name
    // hook and TProjekt as its expanded code name. They are not interchangeable.
    EXPECT_EQ(projekt->ApplyNameHook(), "PROJ_Projekt");
    EXPECT_EQ(projekt->ExpandedCodeName(), "TProjekt");
    EXPECT_EQ(projekt->IncludeFileName(), "Kleinmodell.inc");
    ASSERT_EQ(projekt->GetAttributes().Count(), 2);
    TMoldAttribute* info = projekt->GetAttributes().GetAttribute(0);
    EXPECT_EQ(info->GetName(), "Mehr Info");
    // The hook turns the blank of the name into an underscore, while GetName keeps the blank.
    EXPECT_EQ(info->ApplyNameHook(), "Mehr_Info");
    EXPECT_EQ(info->GetLength(), 80);
    EXPECT_TRUE(info->GetDelayedFetch());
    TMoldAttribute* summe = projekt->GetAttributes().GetAttribute(1);
    EXPECT_FALSE(summe->GetPersistent());
    EXPECT_TRUE(summe->GetDerived());
    ASSERT_EQ(projekt->GetMethods().Count(), 2);
    TMoldMethod* close = projekt->GetMethods().GetMethod(0);
    EXPECT_EQ(close->GetSignature(), "(Datum: TDateTime)");
    EXPECT_EQ(close->GetReturnType(), "Boolean");
    EXPECT_EQ(close->GetDispatch(), TMoldMethod::DispatchVirtual);
    EXPECT_TRUE(projekt->GetMethods().GetMethod(1)->GetIsClassMethod());

    // "Teilphase" names "Phase" before its definition: the placeholder takes
    // the defined values.
    TMoldClass* phase = classes.Find("Phase");
    EXPECT_EQ(phase->GetTableMapping(), TMoldClass::MappingOwnTable);
    EXPECT_EQ(phase->GetClassId(), 41);
    EXPECT_EQ(classes.Find("Teilphase")->GetSuperClass(), phase);
    EXPECT_EQ(classes.Find("Teilphase")->GetTableMapping(), TMoldClass::MappingSuperTable);
    EXPECT_EQ(phase->GetAttributes().GetAttribute(0)->ApplyNameHook(), "NR");

    const TMoldAssociationList& associations = model->GetAssociations();
    ASSERT_EQ(associations.Count(), 3);
    TMoldAssociation* phasen = associations.Find("ProjektPhasen");
    ASSERT_EQ(phasen->GetRoles().Count(), 2);
    TMoldRole* toProjekt = phasen->GetRoles().GetRole(0);
    TMoldRole* toPhasen = phasen->GetRoles().GetRole(1);
    // A role belongs to the class that has it as a member, not to the class it leads to: the end
    // towards Projekt is owned by Phase, and Projekt finds the end Phasen among its own roles.
    EXPECT_EQ(toProjekt->GetOwnerClass(), phase);
    EXPECT_EQ(toProjekt->GetOtherEnd(), toPhasen);
    EXPECT_TRUE(toProjekt->GetMandatory());
    EXPECT_TRUE(toProjekt->GetOwnedByTarget());
    EXPECT_TRUE(toPhasen->GetMulti());
    EXPECT_TRUE(toPhasen->GetOrdered());
    EXPECT_FALSE(toPhasen->GetEmbedded());
    EXPECT_EQ(projekt->GetRoles().Find("Phasen"), toPhasen);

    TMoldAssociation* einsatz = associations.Find("Einsatz");
    // The link is held on both sides, from the association to its class and back, so both
    // directions are checked.
    EXPECT_EQ(einsatz->GetLinkClass(), classes.Find("Zuordnung"));
    EXPECT_EQ(classes.Find("Zuordnung")->GetLinkAssociation(), einsatz);
    EXPECT_FALSE(einsatz->GetRoles().GetRole(1)->GetNavigable());
    TMoldAssociation* leiter = associations.Find("Leiter");
    // Association flags are fields from version 15 on, so this text can set them; the version 13
    // model below has to do with the defaults.
    EXPECT_TRUE(leiter->GetDerived());
    EXPECT_FALSE(leiter->GetPersistent());
}

TEST(MoldBLDRW, ReadsAVersion13ReportModel) {
    auto model = TMoldBLDRW::ReadModel(test::ReadModelFixture("Bericht13.bld"));
    EXPECT_EQ(model->GetName(), "Bericht");
    EXPECT_EQ(model->GetModelText(), "Lokales Modell");
    // The model number is a field from version 16 on, so this text has none and 0 remains.
    EXPECT_EQ(model->GetModelNumber(), 0);
    EXPECT_FALSE(model->GetRootClass()->GetPersistent());
    // The rule that gives the root a free class id ends with version 10, so here the id stays 0.
    EXPECT_EQ(model->GetRootClass()->GetClassId(), 0);

    TMoldClass* zeile = model->GetClasses().Find("Zeile");
    EXPECT_EQ(zeile->GetSuperClass(), model->GetRootClass());  // "<NONE>" means the root
    EXPECT_TRUE(zeile->GetReserved());
    EXPECT_EQ(zeile->ExpandedCodeName(), "TBerichtZeile");
    EXPECT_EQ(zeile->IncludeFileName(), "Bericht.inc");

    // No association flags and no owned-by-target in version 13.
    TMoldAssociation* association = model->GetAssociations().GetAssociation(0);
    EXPECT_TRUE(association->GetPersistent());
    EXPECT_FALSE(association->GetDerived());
    EXPECT_FALSE(association->GetRoles().GetRole(0)->GetOwnedByTarget());
    EXPECT_TRUE(association->GetRoles().GetRole(1)->GetOrdered());
}

TEST(MoldBLDRW, ATextWithoutVersionReadsAsVersion1WithLaterDefaults) {
    auto model = TMoldBLDRW::ReadModel(test::ReadModelFixture("Adressen1.bld"));
    TMoldClass* root = model->GetRootClass();
    TMoldClass* adresse = model->GetClasses().Find("Adresse");
    TMoldClass* person = model->GetClasses().Find("Person");
    // Up to version 10 the root takes the first free class id: 0 and 2 are
    // used by the root, "Adresse" and "Person".
    EXPECT_EQ(root->GetClassId(), 1);
    EXPECT_EQ(adresse->GetSuperClass(), root);
    EXPECT_EQ(person->GetSuperClass(), adresse);
    EXPECT_EQ(adresse->GetCodeName(), "ADR_<Name>");  // the table name before version 3
    // The stored code name keeps <Name> as a placeholder. The expanded form fills in the class
    // name, which turns ADR_<Name> into ADR_Adresse.
    EXPECT_EQ(adresse->ExpandedCodeName(), "ADR_Adresse");
    EXPECT_TRUE(adresse->GetPersistent());
    EXPECT_EQ(adresse->GetExpressionName(), "<Name>");

    TMoldAttribute* ort = adresse->GetAttributes().GetAttribute(0);
    // Before version 3 an attribute has no code name field, and the column name takes its place.
    // The role's FIRMA_ID below comes about in the same way.
    EXPECT_EQ(ort->GetCodeName(), "ORT");
    // The length became a field in version 3; 255 is the default for older texts, and AllowNull is
    // false by default.
    EXPECT_EQ(ort->GetLength(), 255);
    EXPECT_FALSE(ort->GetAllowNull());
    EXPECT_EQ(adresse->GetMethods().GetMethod(0)->GetName(), "Drucken");

    TMoldAssociation* kontakte = model->GetAssociations().Find("Kontakte");
    EXPECT_TRUE(kontakte->GetPersistent());
    EXPECT_FALSE(kontakte->GetDerived());
    EXPECT_EQ(kontakte->GetLinkClass(), nullptr);
    TMoldRole* firma = kontakte->GetRoles().GetRole(0);
    TMoldRole* list = kontakte->GetRoles().GetRole(1);
    EXPECT_EQ(firma->GetCodeName(), "FIRMA_ID");
    // Embedded became a field in version 9 and mandatory in version 4. Older texts therefore read
    // as embedded and not mandatory.
    EXPECT_TRUE(firma->GetEmbedded());
    EXPECT_FALSE(firma->GetMandatory());
    // Ordered became a field in version 2. For version 1 it is worked out from two flags the text
    // does have: a role that is both multi and navigable counts as ordered.
    EXPECT_FALSE(firma->GetOrdered());  // single
    EXPECT_TRUE(list->GetOrdered());    // multi and navigable
    TMoldRole* notizen = model->GetAssociations().Find("Notizen")->GetRoles().GetRole(1);
    EXPECT_FALSE(notizen->GetOrdered());  // multi, not navigable
}

// One text per version, each field written only from the version that has
// it: the fields land where they belong and the missing ones keep their
// defaults.
struct TField {
    // The first version whose texts contain this field.
    int since;
    // The token as it stands in the text, so strings bring their own quotation marks.
    const char* token;
};

// Joins the tokens that the given version knows, each after a blank. The order of the list is the
// order in the text, which need not follow the version numbers: with {1, "A"}, {7, "B"}, {5, "C"},
// version 5 gives A C and version 7 gives A B C.
std::string FieldsOf(int version, std::initializer_list<TField> fields) {
    std::string text;
    for (const TField& f : fields)
        if (version >= f.since) text += std::string(" ") + f.token;
    return text;
}

// Builds one small model with a class, an attribute, a method and an association with two roles.
// For the class line, version 4 gives "K" "TAB" 0 7 "<NONE>" FALSE TRUE TRUE "C<Name>"; version 5
// adds "K.inc" directly after that, and version 7 puts "E<Name>" between the two. A new field has
// to be entered at its place in the text, with its first version.
std::vector<std::string> TextOfVersion(int version) {
    // The first line is empty for version 1, whose texts carry no VERSION entry. Many of the later
    // fields hold something other than their default, so a field that is skipped or read at the
    // wrong place shows up in the checks.
    return {
        version == 1 ? "" : "VERSION " + std::to_string(version),
        "( Model" + FieldsOf(version, {{1, "\"M\""}, {6, "\"I\""}, {6, "\"J\""}, {11, "\"R\""},
                                        {12, "\"MP\""}, {13, "\"T\""}, {16, "9"}}),
        "( Classes ( Class" + FieldsOf(version, {{1, "\"K\""}, {1, "\"TAB\""}, {1, "0"}, {1, "7"}, {1, "\"<NONE>\""},
                                                 {3, "FALSE"}, {3, "TRUE"}, {3, "TRUE"}, {3, "\"C<Name>\""},
                                                 {7, "\"E<Name>\""}, {5, "\"K.inc\""}, {12, "\"PM\""}}),
        "( Attributes ( Attribute" + FieldsOf(version, {{1, "\"A\""}, {1, "\"COL\""}, {1, "\"Integer\""}, {3, "TRUE"},
                                                         {3, "FALSE"}, {3, "TRUE"}, {8, "TRUE"}, {3, "12"},
                                                         {3, "\"AC\""}, {10, "\"AP\""}}) + " ) )",
        "( Methods ( Method" + FieldsOf(version, {{1, "\"Mth\""}, {1, "\"(x)\""}, {1, "TRUE"}, {1, "TRUE"},
                                                   {3, "\"Integer\""}, {3, "2"}, {3, "\"MC\""}}) + " ) ) ) )",
        "( Associations ( Association" + FieldsOf(version, {{1, "\"As\""}, {2, "\"K\""}, {15, "TRUE"}, {15, "FALSE"}}),
        "( Roles ( Role" + FieldsOf(version, {{1, "\"R1\""}, {1, "\"RC\""}, {1, "TRUE"}, {1, "TRUE"}, {2, "FALSE"},
                                               {1, "\"K\""}, {3, "\"RCode\""}, {4, "TRUE"}, {9, "FALSE"},
                                               {12, "\"RP\""}, {14, "TRUE"}}) + " )",
        "( Role" + FieldsOf(version, {{1, "\"R2\""}, {1, "\"RC2\""}, {1, "FALSE"}, {1, "TRUE"}, {2, "FALSE"},
                                       {1, "\"K\""}, {3, "\"RCode2\""}, {4, "FALSE"}, {9, "TRUE"},
                                       {12, "\"<default>\""}, {14, "FALSE"}}) + " ) ) ) ) )",
    };
}

// Each expectation switches at the version that introduced the field: from then on the value of
// the text, before it the default. A condition such as v < 3 for a flag means that the text says
// FALSE and the default is true.
TEST(MoldBLDRW, EveryVersionReadsItsOwnFields) {
    for (int v = 1; v <= 16; ++v) {
        SCOPED_TRACE("VERSION " + std::to_string(v));
        // A field read in a version that lacks it would shift all tokens after it, so the values
        // of later fields also show whether the earlier ones were read correctly.
        auto model = TMoldBLDRW::ReadModel(TextOfVersion(v));
        EXPECT_EQ(model->GetName(), "M");
        EXPECT_EQ(model->GetInterfaceModules(), v >= 6 ? "I" : "");
        EXPECT_EQ(model->GetImplementationModules(), v >= 6 ? "J" : "");
        EXPECT_EQ(model->GetRootClass()->GetName(), v >= 11 ? "R" : "BusinessClassesRoot");
        EXPECT_EQ(model->GetPMapperName(), v >= 12 ? "MP" : "<default>");
        EXPECT_EQ(model->GetModelText(), v >= 13 ? "T" : "");
        EXPECT_EQ(model->GetModelNumber(), v >= 16 ? 9 : 0);
        // Up to version 10 the root takes the first free id. K uses 7, so the root gets 1, as in
        // the version 1 model above.
        EXPECT_EQ(model->GetRootClass()->GetClassId(), v <= 10 ? 1 : 0);

        TMoldClass* k = model->GetClasses().Find("K");
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->GetClassId(), 7);
        EXPECT_EQ(k->GetSuperClass(), model->GetRootClass());
        EXPECT_EQ(k->GetPersistent(), v < 3);
        EXPECT_EQ(k->GetAbstract(), v >= 3);
        EXPECT_EQ(k->GetReserved(), v >= 3);
        // Before version 3 the table name TAB serves as code name, just as the column names COL
        // and RC do for the attribute and the role below.
        EXPECT_EQ(k->GetCodeName(), v >= 3 ? "C<Name>" : "TAB");
        EXPECT_EQ(k->GetExpressionName(), v >= 7 ? "E<Name>" : "<Name>");
        EXPECT_EQ(k->GetIncludeFile(), v >= 5 ? "K.inc" : "");
        EXPECT_EQ(k->GetPMapperName(), v >= 12 ? "PM" : "<default>");

        TMoldAttribute* a = k->GetAttributes().GetAttribute(0);
        EXPECT_EQ(a->GetColumnName(), "COL");
        EXPECT_EQ(a->GetTypeName(), "Integer");
        EXPECT_EQ(a->GetAllowNull(), v >= 3);
        EXPECT_EQ(a->GetPersistent(), v < 3);
        EXPECT_EQ(a->GetDerived(), v >= 3);
        EXPECT_EQ(a->GetDelayedFetch(), v >= 8);
        EXPECT_EQ(a->GetLength(), v >= 3 ? 12 : 255);
        EXPECT_EQ(a->GetCodeName(), v >= 3 ? "AC" : "COL");
        EXPECT_EQ(a->GetPMapperName(), v >= 10 ? "AP" : "<default>");

        TMoldMethod* m = k->GetMethods().GetMethod(0);
        EXPECT_EQ(m->GetSignature(), "(x)");
        EXPECT_TRUE(m->GetIsClassMethod());
        EXPECT_EQ(m->GetReturnType(), v >= 3 ? "Integer" : "");
        // The text holds the number 2 for the dispatch kind, which reads as DispatchOverride.
        EXPECT_EQ(m->GetDispatch(), v >= 3 ? TMoldMethod::DispatchOverride : TMoldMethod::DispatchStatic);
        // A method has no column name to fall back on, so its default is the bare placeholder.
        EXPECT_EQ(m->GetCodeName(), v >= 3 ? "MC" : "<Name>");

        TMoldAssociation* as = model->GetAssociations().GetAssociation(0);
        // In version 1 an association cannot name a link class, so it has none.
        EXPECT_EQ(as->GetLinkClass(), v >= 2 ? k : nullptr);
        // The text gives TRUE and then FALSE: for an association derived comes before persistent,
        // while class and attribute lines give persistent before their other TRUE flags of version
        // 3.
        EXPECT_EQ(as->GetDerived(), v >= 15);
        EXPECT_EQ(as->GetPersistent(), v < 15);

        TMoldRole* r = as->GetRoles().GetRole(0);
        EXPECT_EQ(r->GetColumnName(), "RC");
        EXPECT_TRUE(r->GetMulti());
        EXPECT_TRUE(r->GetNavigable());
        // The text says FALSE from version 2 on. In version 1 the field is missing and the flag
        // follows from multi and navigable, which are both TRUE here.
        EXPECT_EQ(r->GetOrdered(), v < 2);  // version 1: multi and navigable
        EXPECT_EQ(r->GetOwnerClass(), k);
        EXPECT_EQ(r->GetCodeName(), v >= 3 ? "RCode" : "RC");
        EXPECT_EQ(r->GetMandatory(), v >= 4);
        EXPECT_EQ(r->GetEmbedded(), v < 9);
        EXPECT_EQ(r->GetPMapperName(), v >= 12 ? "RP" : "<default>");
        EXPECT_EQ(r->GetOwnedByTarget(), v >= 14);
    }
}

TEST(MoldBLDRW, AnEmptyTextGivesTheEmptyModel) {
    auto model = TMoldBLDRW::ReadModel({});
    // The root exists without being named in the text and is counted among the classes.
    ASSERT_EQ(model->GetClasses().Count(), 1);
    EXPECT_EQ(model->GetRootClass()->GetName(), "BusinessClassesRoot");
}

TEST(MoldBLDRW, QuotedStringsAcrossLinesAndEscapes) {
    // Two rules at once. A line end inside a quoted string reads as one blank, so "erste" and
    // "zweite" on two lines give "erste zweite". After a backslash, c gives a carriage return, l a
    // line feed, and another backslash or the x stands for itself; the doubled backslashes here
    // are those of the C++ literal.
    auto model = TMoldBLDRW::ReadModel({"VERSION 13", "( Model \"M\" \"erste", "zweite\" \"a\\\\b\\c\\l\\x\"",
                                        "\"R\" \"<default>\" \"\" ( Classes ) ( Associations ) )"});
    EXPECT_EQ(model->GetInterfaceModules(), "erste zweite");
    EXPECT_EQ(model->GetImplementationModules(), "a\\b\r\nx");
    EXPECT_EQ(model->GetRootClass()->GetName(), "R");
}

TEST(MoldBLDRW, SyntaxErrorsNameTheirLineAndPosition) {
    // Lines go in as a list, since the message depends on how the text is divided.
    struct Case {
        std::vector<std::string> lines;
        const char* message;
    };
    const Case cases[] = {
        {{"VERSION 16", "( Model -5"}, "BLD Reader: Bad character 45 Line: 1 Position: 10"},
        {{"( Model \"M\" ( Classes ) ( Associations ) )", "  )"},
         "BLD Reader: Syntax error Line: 2 Position: 1"},
        {{"( Model \"M\" ( Classes ) ( Associations ) ) \"x\""},
         "BLD Reader: Syntax error Line: 1 Position: 1"},
        {{"( \"Model\""}, "BLD Reader: KEYWORD expected Line: 1 Position: 1"},
        {{"( Model M"}, "BLD Reader: Quoted string expected Line: 1 Position: 1"},
        {{"( Model \"M\" ( Klassen"}, "BLD Reader: 'Classes' expected Line: 1 Position: 1"},
        {{"( Model \"M", "offen"}, "BLD Reader: Unexpected EOF Line: 2 Position: 1"},
        {{"VERSION X"}, "BLD Reader: Integer expected Line: 1 Position: 1"},
        {{"VERSION 99999999999"}, "BLD Reader: Integer out of range Line: 0 Position: 19"},
        {{"( Model \"M\" ( Classes ( Class \"A\" \"A\" 256 1 \"<NONE>\""},
         "BLD Reader: Integer out of range Line: 0 Position: 45"},
        {{"VERSION 3", "( Model \"M\" ( Classes ( Class \"A\" \"A\" 0 1 \"<NONE>\" JA"},
         "BLD Reader: Boolean expected Line: 2 Position: 1"},
        {{"( Class \"A\""}, "BLD Reader: Syntax error Line: 1 Position: 1"},
        {{"( Model \"M\" ( Classes ( Attribute \"A\""}, "BLD Reader: Syntax error Line: 1 Position: 1"},
    };
    for (const Case& c : cases) {
        try {
            // The model is not kept, as the call is expected to throw. Exceptions of other types
            // are not caught below and make the test fail.
            TMoldBLDRW::ReadModel(c.lines);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EKernBLDParseError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// The run-time model and the generated classes rest on two ends per
// association and one member per name in a class: a text that breaks
// either is refused where it is read.
TEST(MoldBLDRW, IncompleteAssociationsAndTwoMembersOfOneNameAreRefused) {
    // Version 2 already has the link class of an association and the ordered flag of a role, so
    // both appear in the texts below, while the fields of later versions must be left out.
    const std::string head = "VERSION 2 ( Model \"M\" ( Classes";
    // %s marks the place for the attributes of B. A has an attribute Name, and B names A as its
    // superclass, so B inherits it; the last row depends on that.
    const std::string classes =
        "( Class \"A\" \"A\" 0 1 \"<NONE>\" ( Attributes ( Attribute \"Name\" \"N\" \"String\" ) ) ( Methods ) )"
        "( Class \"B\" \"B\" 0 2 \"A\" ( Attributes %s ) ( Methods ) ) )";
    auto text = [&](const std::string& attributes, const std::string& roles) {
        std::string c = classes;
        // Works on a copy, so the marker is still there for the next row.
        c.replace(c.find("%s"), 2, attributes);
        return std::vector<std::string>{head, c, "( Associations ( Association \"AB\" \"<NONE>\" ( Roles", roles,
                                        ") ) ) )"};
    };
    // The class at the end of a role is its owner: Bs becomes a member of A, and Chef a member of
    // B.
    const std::string roleA = "( Role \"Bs\" \"<Name>\" TRUE TRUE FALSE \"A\" )";
    const std::string roleB = "( Role \"Chef\" \"<Name>\" FALSE TRUE FALSE \"B\" )";
    struct Case {
        std::string attributes;
        std::string roles;
        const char* message;  // nullptr: read
    };
    const Case cases[] = {
        {"", roleA + roleB, nullptr},
        {"", "", "BLD Reader: Association AB needs two roles, it has 0 Line: 4 Position: 5"},
        {"", roleA, "BLD Reader: Association AB needs two roles, it has 1 Line: 4 Position: 5"},
        {"", roleA + roleB + roleB, "BLD Reader: Association AB needs two roles, it has 3 Line: 4 Position: 5"},
        // Two of one name in one class: two attributes, an attribute and an
        // end (in another case), an end and an attribute. A member may
        // repeat an inherited name.
        {"( Attribute \"X\" \"X\" \"String\" ) ( Attribute \"X\" \"X2\" \"String\" )", roleA + roleB,
         "BLD Reader: Class B has two members named X Line: 5 Position: 1"},
        {"( Attribute \"Chef\" \"C\" \"String\" )", roleA + roleB,
         "BLD Reader: Class B has two members named Chef Line: 5 Position: 1"},
        {"", roleA + "( Role \"NAME\" \"<Name>\" FALSE TRUE FALSE \"A\" )",
         "BLD Reader: Class A has two members named NAME Line: 5 Position: 1"},
        {"( Attribute \"Name\" \"N2\" \"String\" )", roleA + roleB, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roles + " / " + c.attributes);
        // Rows without a message are the counter-examples: the same text with two proper roles
        // must be read, which shows that the refusals come from the rule and not from the
        // template.
        if (!c.message) {
            auto model = TMoldBLDRW::ReadModel(text(c.attributes, c.roles));
            EXPECT_EQ(model->GetAssociations().GetAssociation(0)->GetRoles().Count(), 2);
            continue;
        }
        try {
            TMoldBLDRW::ReadModel(text(c.attributes, c.roles));
            ADD_FAILURE() << "no error";
        } catch (const EKernBLDParseError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(MoldBLDRW, ModelErrorsPassWithoutPosition) {
    struct Case {
        std::vector<std::string> lines;
        const char* message;
    };
    // These faults lie in the model and not in its syntax. In the first row A names B as its
    // superclass and B names A, which would close a circle. In the second, the association Y names
    // L as its link class although X already has it.
    const Case cases[] = {
        {{"( Model \"M\" ( Classes", "( Class \"A\" \"A\" 0 1 \"B\" ( Attributes ) ( Methods ) )",
          "( Class \"B\" \"B\" 0 2 \"A\" ( Attributes ) ( Methods ) ) ) ( Associations ) )"},
         "Attempt to make recursive assignment"},
        {{"VERSION 2", "( Model \"M\" ( Classes ) ( Associations",
          "( Association \"X\" \"L\" ( Roles ( Role \"a\" \"a\" FALSE TRUE FALSE \"A\" )",
          "( Role \"b\" \"b\" FALSE TRUE FALSE \"B\" ) ) ) ( Association \"Y\" \"L\" ( Roles ) ) ) )"},
         "Class is already relation class for another association"},
    };
    for (const Case& c : cases) {
        // Handlers are tried in order. The parse error comes first, so it is reported as a failure
        // and cannot pass for the plain model error expected here, whose text must have no line
        // and position.
        try {
            TMoldBLDRW::ReadModel(c.lines);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EKernBLDParseError& e) {
            ADD_FAILURE() << "a parse error: " << e.what();
        } catch (const EKern& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // An unknown keyword at the start fails in the lookup of the type table and raises an internal
    // error. Inside the model it is different: "Klassen" in place of "Classes" is a parse error
    // with a position, as the syntax test shows.
    try {
        TMoldBLDRW::ReadModel({"( Modell \"M\""});
        FAIL() << "no error";
    } catch (const EKernInternal& e) {
        EXPECT_STREQ(e.what(), "TypeTableByName: Modell not found in typetable");
    }
}

}  // namespace
}  // namespace kalmor
