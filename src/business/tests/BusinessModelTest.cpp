// The business model text: it reads, its totals and fixed class ids hold, and
// the member indexes that other code relies on are where they must be.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "BusinessModelFixture.h"
#include "kern/KernRTInfo.h"
#include "kern/MoldModel.h"

namespace kalmor::test {
namespace {

// Walks the meta model once and checks each class on its own, gathering include files and class
// ids on the way; the checks on the whole set follow the loop. The count is an ASSERT because the
// later checks make little sense on a model of another size.
TEST(BusinessModel, ReadsWithTheTotalsAndIncludeFilesOfTheCarriedModel) {
    BusinessModelFixture f;
    TMoldModel& model = f.Model();
    EXPECT_EQ(model.GetName(), "BusinessClasses");
    EXPECT_EQ(model.GetExpandedExpressionName(), "BusinessClasses");
    EXPECT_EQ(model.GetPMapperName(), "<default>");
    ASSERT_EQ(model.GetClasses().Count(), 289);
    EXPECT_EQ(model.GetRootClass()->GetName(), "BusinessClassesRoot");
    EXPECT_EQ(model.GetRootClass()->GetClassId(), 35);
    // The root has index 0, which fits the rule checked below that a superclass comes before its
    // subclasses.
    EXPECT_EQ(model.GetClasses().GetClass(0), model.GetRootClass());

    const std::set<std::string> includeFiles = {
        "BProjekte.inc",   "BUserEintrag.inc",  "BUsers.inc",       "BSystem.inc",     "BAuswertung.inc",
        "BLinks.inc",      "BDokumente.inc",    "BAuslagen.inc",    "BOrdner.inc",     "BProjektMgm.inc",
        "BAktivitaeten.inc", "BAdressen.inc",   "BQorAdressen.inc", "BBuchhaltung.inc", "BResourcen.inc",
        "BRepAuswertungen.inc", "BWaehrungen.inc", "BusinessClasses.inc"};
    // The include files are checked in both directions: in the loop a class may name only a listed
    // file, and the comparison after it fails if a listed file is named by no class.
    std::set<std::string> named;
    std::set<int> ids;
    for (int i = 0; i < model.GetClasses().Count(); ++i) {
        TMoldClass* c = model.GetClasses().GetClass(i);
        SCOPED_TRACE(c->GetName());
        EXPECT_NE(c->GetTableMapping(), 3) << "referenced but never defined";
        EXPECT_EQ(includeFiles.count(c->GetIncludeFile()), 1u);
        named.insert(c->GetIncludeFile());
        // A stored object's class is recognised by its id alone.
        EXPECT_TRUE(ids.insert(c->GetClassId()).second) << "class id used twice: " << c->GetClassId();
        // Classes are listed superclass first, so the text keeps its order.
        if (c->GetSuperClass()) {
            // The comparison is strict, so a class listed before its superclass fails, and so does
            // one that names itself.
            EXPECT_LT(model.GetClasses().IndexOf(c->GetSuperClass()), i);
        }
    }
    EXPECT_EQ(named, includeFiles);
    // These ids must stay unassigned: a new class that takes one of them fails here, even though
    // its id would pass the check for duplicates.
    for (int removed : {124, 125, 198, 201}) EXPECT_EQ(model.GetClassById(removed), nullptr) << removed;
}

TEST(BusinessModel, KeepsEveryClassIdThatStoredDataAndStatementsUse) {
    BusinessModelFixture f;
    // Pairs of model name and class id. Renaming a class makes Class throw and ends the test,
    // while a changed id is reported under its name and the loop goes on.
    const std::vector<std::pair<const char*, int>> fixed = {
        {"BusinessClassesRoot", 35}, {"Eintrag", 29}, {"UserEintrag", 30}, {"Kurs", 100},
        {"Projekt", 18}, {"PlzEintrag", 55}, {"Firma", 84}, {"Kontakt", 85}, {"Person", 88},
        {"EinfacheAdresse", 102}, {"Paar", 345}, {"NormalGruppe", 109}, {"BearbeiterVorgabe", 342},
        {"FileDok", 71}, {"Ordner", 12}, {"PersoenlicherOrdner", 300}, {"MinutenProperty", 319},
        {"AuswertSumme", 243}};
    for (const auto& [name, id] : fixed) {
        EXPECT_EQ(f.Class(name)->GetClassId(), id) << name;
    }
    for (int n = 0; n < 30; ++n) {
        // The thirty classes take their ids from three separate runs of ten: n = 0 to 9 gives 223
        // to 232, n = 10 to 19 gives 327 to 336, and n = 20 to 29 gives 360 to 369.
        const int id = n < 10 ? 223 + n : n < 20 ? 327 + n - 10 : 360 + n - 20;
        EXPECT_EQ(f.Class("ZusatzKlasse" + std::to_string(n))->GetClassId(), id) << n;
    }
}

TEST(BusinessModel, MemberZeroOfEveryClassIsTheCustomFieldList) {
    BusinessModelFixture f;
    TKernSystemRTInfo& rt = f.RTModel();
    ASSERT_EQ(rt.GetClasses().Count(), 289);
    for (int i = 0; i < rt.GetClasses().Count(); ++i) {
        TKernClassRTInfo* c = rt.GetClasses().GetClass(i);
        // Must be an ASSERT, since the next line reads member 0 and a class without members has
        // none.
        ASSERT_GE(c->GetMemberCount(), 1) << c->GetModelName();
        TKernMemberRTInfo* m = c->GetMembers().GetMember(0);
        EXPECT_EQ(m->GetModelName(), "fromZusatzfelder") << c->GetModelName();
        EXPECT_TRUE(m->IsMultiRole()) << c->GetModelName();
    }
    // The root has this one member and nothing else. Because inherited members come first, it
    // lands at index 0 in every subclass, and a second member added to the root would move all
    // later indexes up by one.
    EXPECT_EQ(f.Info("BusinessClassesRoot")->GetMemberCount(), 1);
}

TEST(BusinessModel, MemberIndexesThatCodeAndStorageRelyOn) {
    BusinessModelFixture f;
    // The end of the range is exclusive, so 1 to 8 covers the seven members at indexes 1 to 7;
    // index 0 is the custom field list tested above.
    EXPECT_EQ(f.MemberNames("Eintrag", 1, 8),
              (std::vector<std::string>{"CreationDateTime", "EintragID", "StringRepExpression", "IconIndex",
                                        "ModifiedDateTime", "Bemerkung", "DerivedStringRep"}));
    // Index 14 is written out on purpose: a member inserted before Eintraege, in Container or in a
    // class above it, shifts the index and fails here.
    TKernMemberRTInfo* eintraege = f.Info("Container")->GetMembers().GetMember(14);
    EXPECT_EQ(eintraege->GetModelName(), "Eintraege");
    EXPECT_TRUE(eintraege->IsMultiRole());
    EXPECT_TRUE(eintraege->GetIsDerived());
    // Every subclass has the inherited members at the same indexes.
    EXPECT_EQ(f.Info("Ordner")->GetMembers().GetMember(14)->GetModelName(), "Eintraege");
    // Comparing the two classes with each other shows that Kurs keeps the positions of Eintrag,
    // whatever the names are.
    EXPECT_EQ(f.MemberNames("Kurs", 1, 8), f.MemberNames("Eintrag", 1, 8));
}

TEST(BusinessModel, StoredColumnsOfACourseFollowTheClassPath) {
    BusinessModelFixture f;
    // The stored attributes and embedded single links of Eintrag, UserEintrag
    // and Kurs, in member order: the columns of the table Kurs.
    std::vector<std::string> stored;
    TKernClassRTInfo* kurs = f.Info("Kurs");
    // Starts at 0 and not at the first own member, so the columns of the superclasses are
    // collected too, ahead of those of Kurs itself.
    for (int i = 0; i < kurs->GetMemberCount(); ++i) {
        TKernMemberRTInfo* m = kurs->GetMembers().GetMember(i);
        // Members not stored in the object drop out here: IconIndex at index 4 and
        // DerivedStringRep at 7 are missing from the expected list, so ModifiedDateTime follows
        // StringRepExpression directly.
        if (m->GetIsStoredInObject()) stored.push_back(m->GetColumnName());
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"CreationDateTime", "EintragID", "StringRepExpression",
                                                "ModifiedDateTime", "Bemerkung", "Modifier", "Creator", "Keys",
                                                "Tags", "xDokPfad", "newlyCreatedBy", "DatumVon", "Kurs",
                                                "Leitwaehrung", "Waehrung"}));
    TMoldClass* k = f.Class("Kurs");
    // Kurs has another table mapping than Eintrag and UserEintrag, whose stored members appear
    // among its columns above.
    EXPECT_EQ(k->GetTableMapping(), 0);
    EXPECT_EQ(f.Class("Eintrag")->GetTableMapping(), 2);
    EXPECT_EQ(f.Class("UserEintrag")->GetTableMapping(), 2);
    EXPECT_EQ(f.Class("BusinessClassesRoot")->GetTableMapping(), 0);
}

// The vectors are compared element by element, so a member that only changes its place fails as
// surely as a missing one. The order is that of the members in the class, not of their names or
// numbers: Soll11 comes before Soll8, and SollSum stands in the middle of the list.
TEST(BusinessModel, DerivedMembersInTheOrderTheirDeriveMethodsAreWired) {
    BusinessModelFixture f;
    EXPECT_EQ(f.DerivedInCode("BearbJahr"),
              (std::vector<std::string>{"Soll1",   "Ferien2", "Ferien7",  "Soll11",  "Soll8",    "Soll2",   "Ferien10",
                                        "Ferien8", "Ferien9", "Soll10",   "Soll5",   "Soll7",    "Ferien12", "Ferien1",
                                        "Soll3",   "SollSum", "Ferien11", "Ferien5", "Soll12",   "Soll6",   "Ferien4",
                                        "Soll4",   "Ferien6", "Ferien3",  "Soll9",   "FerienSum"}));
    // Numbered members are out of sequence here as well, FerienSaldo9 before FerienSaldo1, so
    // sorting this list for tidiness would break the test.
    EXPECT_EQ(f.DerivedInCode("Projektbearbeiter"),
              (std::vector<std::string>{
                  "FerienSaldo9",     "UeberzeitSaldo9",  "FerienSaldo1",     "UeberzeitSaldo1",   "FerienSaldo7",
                  "FerienSaldo12",    "Gemeinkosten",     "UeberzeitSaldo11", "FerienSaldo",       "FerienSaldo4",
                  "Waehrung",         "FerienSaldo6",     "WochenSollZeit",   "BeschaeftigungsGrad", "WTage",
                  "Lohn",             "FerienSaldo11",    "FerienSaldo8",     "Ferien",            "FerienSaldo2",
                  "UeberzeitSaldo5",  "NameKuerzelExt",   "UeberzeitSaldo7",  "UeberzeitSaldo2",   "UeberzeitSaldo6",
                  "FerienSaldo5",     "UeberzeitSaldo12", "TagesSollZeit",    "UeberzeitSaldo3",   "FerienSaldo3",
                  "BriefName",        "UeberzeitSaldo",   "FerienSaldo10",    "UeberzeitSaldo10",  "UeberzeitSaldo4",
                  "UeberzeitSaldo8",  "NameKuerzelInt",   "Bearbeiterlink",   "AuswertJahre",      "bearbProjekte",
                  "ErfProjekte",      "RootEintraege"}));
}

}  // namespace
}  // namespace kalmor::test
