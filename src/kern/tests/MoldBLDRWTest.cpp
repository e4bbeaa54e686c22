// The model text reader: every field table by version, defaults of older
// versions, and the error texts with their line and position.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kern/KernExceptions.h"
#include "kern/MoldBLDRW.h"
#include "kern/MoldModel.h"
#include "kern/tests/ModelFixtures.h"

namespace kalmor {
namespace {

TEST(MoldBLDRW, ReadsAVersion16Model) {
    auto model = TMoldBLDRW::ReadModel(test::ReadModelFixture("Kleinmodell16.bld"));
    EXPECT_EQ(model->GetName(), "Kleinmodell");
    EXPECT_EQ(model->GetInterfaceModules(), "KernSystem,KernObjects");
    EXPECT_EQ(model->GetImplementationModules(), "xonUtils");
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
    ASSERT_EQ(classes.Count(), 6);
    TMoldClass* projekt = classes.Find("Projekt");
    ASSERT_NE(projekt, nullptr);
    EXPECT_EQ(projekt->GetClassId(), 40);
    EXPECT_EQ(projekt->GetSuperClass(), root);
    EXPECT_EQ(projekt->ApplyNameHook(), "PROJ_Projekt");
    EXPECT_EQ(projekt->ExpandedCodeName(), "TProjekt");
    EXPECT_EQ(projekt->IncludeFileName(), "Kleinmodell.inc");
    ASSERT_EQ(projekt->GetAttributes().Count(), 2);
    TMoldAttribute* info = projekt->GetAttributes().GetAttribute(0);
    EXPECT_EQ(info->GetName(), "Mehr Info");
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
    EXPECT_EQ(toProjekt->GetOwnerClass(), phase);
    EXPECT_EQ(toProjekt->GetOtherEnd(), toPhasen);
    EXPECT_TRUE(toProjekt->GetMandatory());
    EXPECT_TRUE(toProjekt->GetOwnedByTarget());
    EXPECT_TRUE(toPhasen->GetMulti());
    EXPECT_TRUE(toPhasen->GetOrdered());
    EXPECT_FALSE(toPhasen->GetEmbedded());
    EXPECT_EQ(projekt->GetRoles().Find("Phasen"), toPhasen);

    TMoldAssociation* einsatz = associations.Find("Einsatz");
    EXPECT_EQ(einsatz->GetLinkClass(), classes.Find("Zuordnung"));
    EXPECT_EQ(classes.Find("Zuordnung")->GetLinkAssociation(), einsatz);
    EXPECT_FALSE(einsatz->GetRoles().GetRole(1)->GetNavigable());
    TMoldAssociation* leiter = associations.Find("Leiter");
    EXPECT_TRUE(leiter->GetDerived());
    EXPECT_FALSE(leiter->GetPersistent());
}

TEST(MoldBLDRW, ReadsAVersion13ReportModel) {
    auto model = TMoldBLDRW::ReadModel(test::ReadModelFixture("Bericht13.bld"));
    EXPECT_EQ(model->GetName(), "Bericht");
    EXPECT_EQ(model->GetModelText(), "Lokales Modell");
    EXPECT_EQ(model->GetModelNumber(), 0);
    EXPECT_FALSE(model->GetRootClass()->GetPersistent());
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
    EXPECT_EQ(adresse->ExpandedCodeName(), "ADR_Adresse");
    EXPECT_TRUE(adresse->GetPersistent());
    EXPECT_EQ(adresse->GetExpressionName(), "<Name>");

    TMoldAttribute* ort = adresse->GetAttributes().GetAttribute(0);
    EXPECT_EQ(ort->GetCodeName(), "ORT");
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
    EXPECT_TRUE(firma->GetEmbedded());
    EXPECT_FALSE(firma->GetMandatory());
    EXPECT_FALSE(firma->GetOrdered());  // single
    EXPECT_TRUE(list->GetOrdered());    // multi and navigable
    TMoldRole* notizen = model->GetAssociations().Find("Notizen")->GetRoles().GetRole(1);
    EXPECT_FALSE(notizen->GetOrdered());  // multi, not navigable
}

TEST(MoldBLDRW, AnEmptyTextGivesTheEmptyModel) {
    auto model = TMoldBLDRW::ReadModel({});
    ASSERT_EQ(model->GetClasses().Count(), 1);
    EXPECT_EQ(model->GetRootClass()->GetName(), "BusinessClassesRoot");
}

TEST(MoldBLDRW, QuotedStringsAcrossLinesAndEscapes) {
    auto model = TMoldBLDRW::ReadModel({"VERSION 13", "( Model \"M\" \"erste", "zweite\" \"a\\\\b\\c\\l\\x\"",
                                        "\"R\" \"<default>\" \"\" ( Classes ) ( Associations ) )"});
    EXPECT_EQ(model->GetInterfaceModules(), "erste zweite");
    EXPECT_EQ(model->GetImplementationModules(), "a\\b\r\nx");
    EXPECT_EQ(model->GetRootClass()->GetName(), "R");
}

TEST(MoldBLDRW, SyntaxErrorsNameTheirLineAndPosition) {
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
            TMoldBLDRW::ReadModel(c.lines);
            ADD_FAILURE() << "no error for " << c.message;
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
    const Case cases[] = {
        {{"( Model \"M\" ( Classes", "( Class \"A\" \"A\" 0 1 \"B\" ( Attributes ) ( Methods ) )",
          "( Class \"B\" \"B\" 0 2 \"A\" ( Attributes ) ( Methods ) ) ) ( Associations ) )"},
         "Attempt to make recursive assignment"},
        {{"VERSION 2", "( Model \"M\" ( Classes ) ( Associations",
          "( Association \"X\" \"L\" ( Roles ) ) ( Association \"Y\" \"L\" ( Roles ) ) ) )"},
         "Class is already relation class for another association"},
    };
    for (const Case& c : cases) {
        try {
            TMoldBLDRW::ReadModel(c.lines);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EKernBLDParseError& e) {
            ADD_FAILURE() << "a parse error: " << e.what();
        } catch (const EKern& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    try {
        TMoldBLDRW::ReadModel({"( Modell \"M\""});
        FAIL() << "no error";
    } catch (const EKernInternal& e) {
        EXPECT_STREQ(e.what(), "TypeTableByName: Modell not found in typetable");
    }
}

}  // namespace
}  // namespace kalmor
