// The searches of SQL folders and pickers without a widget: the condition a
// search builds from typed values (quoting, numbers, dates, empty fields,
// placeholders \1 and \10), the field types a template gives, the number
// field's filter, the extra part and the inactive rule, the search
// definitions' texts, the pickers' built-in searches, favourites and
// filters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/SqlSearch.h"
#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/common/SettingsByName.h"
#include "kern/KernBusinessElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "foundation/xonErrors.h"
#include "kern/KernObjectId.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// The default type is string, the one that gets quoted. Text is filled for numbers too, while
// dates and booleans are read from other members and are set up by hand in the tests.
TSearchValue Text(const std::string& text, const std::string& type = "string") {
    TSearchValue v;
    v.Type = type;
    v.Text = text;
    return v;
}

// The value at index 0 fills \1, the next one \2. The order starts empty here, so what comes back
// in it stems from the template alone; the parts for inactive objects and "show all" keep their
// defaults.
std::string Condition(const std::string& sqlTemplate, const std::vector<TSearchValue>& values,
                      std::string* order = nullptr) {
    TSearchQuery query;
    query.Template = sqlTemplate;
    query.Values = values;
    std::string condition, o;
    BuildWhereClause(query, condition, o);
    if (order) *order = o;
    return condition;
}

class SqlSearch : public ::testing::Test {
protected:
    // The format settings are global and one test below switches them to a decimal comma, so each
    // test starts by setting them again.
    void SetUp() override { SetFormatSettings(SwissGermanFormatSettings()); }
};

// A placeholder inside the template's quotes gets only its apostrophes doubled; a bare one also
// gets the quotes around it. An empty number turns its bracketed condition into 1=1, so the "and"
// beside it stays valid SQL, while a template that consists of nothing else gives an empty
// condition. The type name is matched in either case ("Number"), and -1.50 keeps its last zero.
TEST_F(SqlSearch, TypedValuesBecomeLiteralsAndNumbersNeverStatementText) {
    struct Case {
        const char* sqlTemplate;
        std::vector<TSearchValue> values;
        const char* condition;
    } const cases[] = {
        {"(name like '\\1%') and (standardplz = \\2)", {Text("O'Brien"), Text("8000", "number")},
         "(name like 'O''Brien%') and (standardplz = 8000)"},
        {"kundennr = \\1", {Text("42")}, "kundennr = '42'"},
        // A hostile text stays one literal, inside or outside quotes.
        {"name = \\1", {Text("x' or 1=1 --")}, "name = 'x'' or 1=1 --'"},
        {"name like '%\\1%'", {Text("'; delete from adresse; --")}, "name like '%''; delete from adresse; --%'"},
        // A value that looks like a placeholder is not filled again.
        {"(a = '\\1') and (b = '\\2')", {Text("\\2"), Text("z")}, "(a = '\\2') and (b = 'z')"},
        // Numbers are parsed and written with ".".
        {"betrag > \\1", {Text("-1.50", "number")}, "betrag > -1.50"},
        {"betrag > \\1", {Text(".5", "Number")}, "betrag > 0.5"},
        // An empty number or date drops its condition, not the others.
        {"(name like '\\1%') and (standardplz = \\2)", {Text("Mül"), Text("", "number")},
         "(name like 'Mül%') and (1=1)"},
        {"plz = \\1", {Text(" ", "number")}, ""},
        {"(name = '\\1') and (datum > \\2)", {Text("A"), Text("", "date")}, "(name = 'A') and (1=1)"},
        // Quotes inside a comment do not open a literal; a placeholder
        // there gives nothing.
        {"a = \\1 /* it's \\1 */", {Text("b")}, "a = 'b' /* it's  */"},
        {"a = \\1 -- \\1\n and b = '\\1'", {Text("c'")}, "a = 'c''' -- \n and b = 'c'''"},
        // Booleans give 1 or 0, a placeholder beyond the fields stays.
        {"(aktiv = \\1) and (x = \\2)", {[] { TSearchValue v; v.Type = "boolean"; v.Checked = true; return v; }()},
         "(aktiv = 1) and (x = \\2)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Condition(c.sqlTemplate, c.values), c.condition) << c.sqlTemplate;
}

// Ten values v1 to v10: \10 must give the tenth, and \1 the first in both places, once inside the
// template's quotes and once bare, where the quotes are added.
TEST_F(SqlSearch, APlaceholderNumberIsReadWhole) {
    std::vector<TSearchValue> values;
    for (int i = 1; i <= 10; ++i) values.push_back(Text("v" + std::to_string(i)));
    EXPECT_EQ(Condition("(a = '\\1') or (j = '\\10') or (k = \\1)", values), "(a = 'v1') or (j = 'v10') or (k = 'v1')");
}

// The decimal comma is accepted on input, but SQL text gets a point, whatever the locale.
TEST_F(SqlSearch, NumbersFollowTheLocaleOrAreRefused) {
    TFormatSettings comma = SwissGermanFormatSettings();
    comma.DecimalSeparator = ",";
    comma.ThousandSeparator = ".";
    SetFormatSettings(comma);
    EXPECT_EQ(Condition("x = \\1", {Text("1,5", "number")}), "x = 1.5");
    // A point is still read as the decimal sign although it is the thousand separator here;
    // dropping it as grouping would turn 1.5 into 15.
    EXPECT_EQ(SqlNumberText("1.5"), "1.5");
    // Refused are a second separator, a sign in the middle, a sign alone, trailing statement text,
    // a double sign and an exponent. The message repeats the input unchanged.
    for (const char* refused : {"1,5,", "1-2", "+", "1 or 1=1", "--1", "1e5"})
        EXPECT_EQ(MessageOf<EGuiError>([&] { SqlNumberText(refused); }), std::string("Ungültige Zahl: ") + refused)
            << refused;
}

// A date is a quoted literal in SQL, so a bare placeholder gets quotes and one that already stands
// in quotes gets no second pair.
TEST_F(SqlSearch, DatesAreTheDialectsLiterals) {
    TSearchValue date;
    date.Type = "date";
    date.Date = EncodeDate(2026, 3, 2);
    EXPECT_EQ(Condition("datum >= \\1", {date}), "datum >= '02.03.2026'");
    EXPECT_EQ(Condition("datum >= '\\1'", {date}), "datum >= '02.03.2026'");
    // The dialect counts when the condition is built: the same value now comes out as year, month
    // and day without points.
    SqlHelper().SetDialect(TSqlDialect::sdMsSql);
    EXPECT_EQ(Condition("datum >= \\1", {date}), "datum >= '20260302'");
}

// Inside a literal the field is a string, bare it is a number, and without such a placeholder it
// is a string. The doubled apostrophe in 'it''s \2' does not end the literal, so \2 is still
// inside and \1 after it is outside. \10 does not count as \1, and a placeholder that is first
// quoted and later bare gives string.
TEST_F(SqlSearch, AFieldTakesItsTypeFromWhereItsPlaceholderStands) {
    struct Case {
        const char* sqlTemplate;
        int number;
        const char* type;
    } const cases[] = {
        {"name like '\\1%'", 1, "string"},
        {"nummer = \\1", 1, "number"},
        {"nummer = \\\\1", 1, "number"},
        {"(a = 'it''s \\2') and (b = \\1)", 2, "string"},
        {"(a = 'it''s \\2') and (b = \\1)", 1, "number"},
        {"a = \\10", 1, "string"},
        {"a = '\\1' or b = \\1", 1, "string"},
        // A quote in a comment opens nothing.
        {"-- it's\n b = \\1", 1, "number"},
        {"a = 1", 1, "string"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InferFieldType(c.sqlTemplate, c.number), c.type) << c.sqlTemplate << " " << c.number;
}

// This only drops characters and does not check the number: both leading signs of "+-1.2.3--+"
// survive, the second point and the later signs go. The Swiss apostrophe for thousands is dropped
// as well, so 1'000.50 becomes 1000.50.
TEST_F(SqlSearch, ANumberFieldKeepsOnlyNumberCharacters) {
    EXPECT_EQ(FilterNumberText("PLZ 8000 Zürich"), "8000");
    EXPECT_EQ(FilterNumberText("+-1.2.3--+"), "+-1.23");
    EXPECT_EQ(FilterNumberText("1'000.50 CHF"), "1000.50");
}

// The rule AKTIV<>0 applies when the class has that member, unless the box for inactive objects is
// both visible and checked; a checked but hidden box changes nothing. "Show all" drops only the
// typed search, never the extra part or the active rule. Parts are bracketed only when joined:
// extra part and rule first, then the search, as in ((typ=1) AND (AKTIV<>0)) AND (name like 'M%').
TEST_F(SqlSearch, ShowAllTheExtraPartAndTheActiveRule) {
    struct Case {
        const char* extra;
        bool hasAktiv, inactiveVisible, inactiveChecked, allChecked;
        const char* condition;
    } const cases[] = {
        {"", false, false, false, true, ""},
        {"typ=1", false, false, false, true, "typ=1"},
        {"", true, false, false, true, "AKTIV<>0"},
        {"", true, false, false, false, "(AKTIV<>0) AND (name like 'M%')"},
        {"", true, false, true, false, "(AKTIV<>0) AND (name like 'M%')"},
        {"", true, true, false, false, "(AKTIV<>0) AND (name like 'M%')"},
        {"", true, true, true, false, "name like 'M%'"},
        {"typ=1", true, false, false, false, "((typ=1) AND (AKTIV<>0)) AND (name like 'M%')"},
        {"aktiv=1", false, false, false, false, "(aktiv=1) AND (name like 'M%')"},
    };
    // The box for "show all" is visible in every row, so only its check mark varies.
    for (const Case& c : cases) {
        TSearchQuery query;
        query.Template = "name like '\\1%' order by name";
        query.Values = {Text("M")};
        query.ExtraWhere = c.extra;
        query.ClassHasAktiv = c.hasAktiv;
        query.ShowInactiveVisible = c.inactiveVisible;
        query.ShowInactiveChecked = c.inactiveChecked;
        query.AllVisible = true;
        query.AllChecked = c.allChecked;
        std::string condition, order;
        BuildWhereClause(query, condition, order);
        EXPECT_EQ(condition, c.condition) << c.extra << c.hasAktiv << c.inactiveVisible << c.inactiveChecked;
        // The order is taken from the template even in the rows where "show all" leaves its
        // condition out.
        EXPECT_EQ(order, "name");
    }
}

// In a template with %s the first one takes the column from RawCaption and the second the typed
// text. The order then becomes that column too: neither the "name" passed in nor the template's
// "code" comes back. The %% stays doubled, which matches the same rows in a LIKE pattern as a
// single %.
TEST_F(SqlSearch, AGivenOrderStaysAndAFormatTemplateNamesItsColumn) {
    TSearchQuery query;
    query.Template = "%s like '%s%%' order by code";
    query.RawCaption = "strasse";
    query.Values = {Text("Bahnhof'")};
    std::string condition, order = "name";
    BuildWhereClause(query, condition, order);
    EXPECT_EQ(condition, "strasse like 'Bahnhof''%%'");
    EXPECT_EQ(order, "strasse");
    // Without quotes around the second %s they are added, just as for a bare \1; the apostrophe of
    // the text is doubled as before.
    query.Template = "%s = %s";
    BuildWhereClause(query, condition, order);
    EXPECT_EQ(condition, "strasse = 'Bahnhof'''");
}

// The first argument says whether there is input, the second whether "show all" is offered and may
// be named in the text. An empty result means there is nothing to ask for.
TEST_F(SqlSearch, WithoutInputTheUserIsAskedForATerm) {
    EXPECT_EQ(SearchInputMessage(false, true),
              "Bitte geben Sie einen Suchbegriff an oder wählen Sie 'alle anzeigen'.");
    EXPECT_EQ(SearchInputMessage(false, false), "Bitte geben Sie einen Suchbegriff an.");
    EXPECT_EQ(SearchInputMessage(true, true), "");
}

// An entry reads caption|field:type:default, with further fields after more bars. The trailing
// comma gives a fourth search with an empty caption, and the two templates are filled up with
// empty ones to four, so that one index fits all lists. FieldNames, FieldTypes and FieldDefaults
// describe just the current search, the first after loading.
TEST_F(SqlSearch, DefinitionsLoadTheirFieldsAndSaveTheSameTexts) {
    TSQLSearchDef def;
    def.Load("\"Name und PLZ|Name|PLZ:number\",\"Ab Datum|Datum:date:date.firstofmonth\",Alle,", 
             "\"(name like \"\"\\1%\"\") and (standardplz = \\2)\",\"datum >= \\1\"", true, false);
    EXPECT_EQ(def.Captions, (std::vector<std::string>{"Name und PLZ", "Ab Datum", "Alle", ""}));
    EXPECT_EQ(def.Templates, (std::vector<std::string>{"(name like \"\\1%\") and (standardplz = \\2)", "datum >= \\1", "", ""}));
    EXPECT_EQ(def.FieldNames, (std::vector<std::string>{"Name", "PLZ"}));
    EXPECT_EQ(def.FieldTypes, (std::vector<std::string>{"", "number"}));
    def.SetCurrentSearch(1);
    EXPECT_EQ(def.FieldNames, std::vector<std::string>{"Datum"});
    EXPECT_EQ(def.FieldDefaults, std::vector<std::string>{"date.firstofmonth"});
    // The setters change the current field and write through to the definition text of its search.
    // Empty parts at the end are left off, giving "Datum", but an empty type before a default
    // keeps its place: "Datum::date".
    def.SetFieldType("");
    def.SetFieldDefault("");
    EXPECT_EQ(def.FieldDefs[1], "Datum");
    def.SetFieldDefault("date");
    EXPECT_EQ(def.FieldDefs[1], "Datum::date");
    // "Alle" has no fields, so the current field becomes -1 instead of keeping the index from the
    // search before.
    def.SetCurrentSearch(2);
    EXPECT_EQ(def.FieldCount(), 0);
    EXPECT_EQ(def.CurrentField, -1);

    // Moving and deleting keep the parallel lists together.
    def.SetCurrentSearch(1);
    def.MoveSearchUp();
    EXPECT_EQ(def.Captions[0], "Ab Datum");
    EXPECT_EQ(def.Templates[0], "datum >= \\1");
    EXPECT_EQ(def.FieldDefs[0], "Datum::date");
    // Deleting the last search moves the current one to the new last: index 3 goes, 2 is current.
    def.SetCurrentSearch(3);
    def.DeleteSearch();
    EXPECT_EQ(def.SearchCount(), 3);
    EXPECT_EQ(def.CurrentSearch, 2);

    BusinessSpace space;
    auto* folder = space.New<TSqlOrdner>("SqlOrdner");
    def.ShowDialog = false;
    // The folder's condition gets the first template with its placeholder unfilled, although
    // search 2 is current. Entries with blanks are quoted in the list, the plain "Alle" is not.
    def.SaveToFolder(folder);
    EXPECT_EQ(folder->WhereAttributesMember()->GetAsString(),
              "\"Ab Datum|Datum::date\",\"Name und PLZ|Name|PLZ:number\",Alle");
    EXPECT_EQ(folder->WhereClauseMember()->GetAsString(), "datum >= \\1");
    TSQLSearchDef again;
    // Reading the folder back must give equal lists, including the empty template of "Alle".
    again.LoadFromFolder(folder);
    EXPECT_EQ(again.Captions, (std::vector<std::string>{"Ab Datum", "Name und PLZ", "Alle"}));
    EXPECT_EQ(again.Templates, def.Templates);
    EXPECT_EQ(again.FieldDefs, def.FieldDefs);
}

// Without quotes the stored list splits at blanks as well as commas, so "x = 1,y = 2" starts with
// the entry "x". The templates are then cut to the single new search.
TEST_F(SqlSearch, NoSearchAtAllGivesANewOne) {
    TSQLSearchDef def;
    def.Load("", "x = 1,y = 2", false, true);
    EXPECT_EQ(def.Captions, std::vector<std::string>{"Neue Abfrage"});
    EXPECT_EQ(def.Templates, std::vector<std::string>{"x"});
    EXPECT_TRUE(def.AllowShowAll);
}

// Adds an employee and objects held in a BusinessSpace; the filters and the favourites' conditions
// are checked without a stored database.
class PickerSearches : public SqlSearch {
protected:
    void SetUp() override {
        SqlSearch::SetUp();
        employee = space.New<TProjektbearbeiter>("Projektbearbeiter");
    }
    // Whether a project is restricted to assigned employees is set on its type, so every project
    // gets a type of its own and cannot affect another.
    TProjekt* Project(const std::string& code, bool restricted) {
        auto* type = space.New<TProjektTyp>("Projekttyp");
        type->BearbeiterZuordnungMember()->SetAsBoolean(restricted);
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->SettypObject(type);
        return p;
    }
    // Reads the member by its name, so the same helper serves projects and phases.
    std::vector<std::string> Codes(TKernObjectList* list) {
        std::vector<std::string> codes;
        for (int i = 0; i < list->Count(); ++i)
            codes.push_back(list->GetKernObject(i)->MemberByName("code")->GetStringRepresentation(1));
        return codes;
    }
    BusinessSpace space;
    TProjektbearbeiter* employee = nullptr;
};

TEST_F(PickerSearches, WithoutAnAddressSearchFolderTheSixBuiltInSearches) {
    TDefaultSearch search = AddressDefaultSearch(true);
    EXPECT_EQ(search.Folder, nullptr);
    EXPECT_EQ(search.Attributes,
              (std::vector<std::string>{"Name/Alias(Teil)", "Name/Alias", "Name", "Alias", "Kundennr", "PLZ"}));
    // Stops the test here when the count is wrong, since the lines below index into the list.
    ASSERT_EQ(search.Templates.size(), 6u);
    EXPECT_EQ(search.Templates[2], "name like '\\1%' order by name");
    EXPECT_TRUE(search.AllowShowAll);
    // Each has no fields: one text field for "\1".
    std::string order;
    EXPECT_EQ(Condition(search.Templates[2], {Text("Mül")}, &order), "name like 'Mül%'");
    EXPECT_EQ(order, "name");
    // The postal code of the built-in search is treated as text, so an apostrophe in it is doubled
    // and not refused as a bad number.
    EXPECT_EQ(Condition(search.Templates[5], {Text("80'00")}), "standardPLZ = '80''00'");
}

TEST_F(PickerSearches, FavouritesCoverTheLastMonthOfTheEmployeesServices) {
    // The last day of March tests the step back by a month: February 2026 has no 31st, so the
    // limit falls on 28.02.2026. The comparison is ">", which leaves that day itself out.
    PinClock(EncodeDate(2026, 3, 31) + EncodeTime(10, 0, 0, 0));
    const std::string id = std::to_string(employee->GetId()->AsInteger());
    EXPECT_EQ(ProjektFavoritenWhere(employee),
              "aktiv=1 and (projekt.kern_id in (select projekt from offeneleistung l where (l.datum > '28.02.2026') "
              "and (l.bearbeiter=" + id + ")) or projekt.kern_id in (select projekt from verrechneteleistung l "
              "where (l.datum > '28.02.2026') and (l.bearbeiter=" + id + ")))");
    // Phases also have an upper limit, today included, and their project must be active; the
    // condition for projects has no upper limit.
    EXPECT_EQ(PhasenFavoritenWhere(employee),
              "xaktiv=1 and (projekt in (select kern_id from projekt where aktiv=1)) and (projektphase.kern_id in "
              "(select phase from offeneleistung l where (l.datum > '28.02.2026') and (l.datum <= '31.03.2026') and "
              "(l.bearbeiter=" + id + ")) or projektphase.kern_id in (select phase from verrechneteleistung l where "
              "(l.datum > '28.02.2026') and (l.datum <= '31.03.2026') and (l.bearbeiter=" + id + ")))");
    // Without an employee there are no favourites, and the condition is empty.
    EXPECT_EQ(ProjektFavoritenWhere(nullptr), "");
}

// The employee may choose a project that is open to everyone or one they are assigned to. "ZU" is
// restricted and has nobody assigned, so it goes; "MEINS" differs from it only by the assignment.
TEST_F(PickerSearches, ProjectsAndPhasesTheEmployeeMayNotChooseAreLeftOut) {
    TProjekt* open = Project("OFFEN", false);
    TProjekt* closed = Project("ZU", true);
    TProjekt* mine = Project("MEINS", true);
    mine->AddBearbeiter(employee);
    std::unique_ptr<TKernObjectList> owned(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TBusinessClassesRoot::StaticClass()));
    TKernObjectList* found = owned.get();
    // The employee object is put in on purpose: whatever is not a project must be removed too, and
    // the rest must keep its order.
    for (TKernObject* p : std::vector<TKernObject*>{open, closed, employee, mine}) found->AddKernObject(p);
    FilterProjektResults(found, employee);
    EXPECT_EQ(Codes(found), (std::vector<std::string>{"OFFEN", "MEINS"}));

    auto phase = [&](TProjekt* p, const std::string& code) {
        auto* ph = space.New<TProjektPhase>("ProjektPhase");
        ph->SetProjektObject(p);
        ph->CodeMember()->SetAsString(code);
        return ph;
    };
    TProjekt* inactive = Project("ALT", false);
    inactive->AktivMember()->SetAsBoolean(false);
    // Each phase that is dropped fails for one reason: P2 is inactive itself, P3 is restricted
    // with nobody assigned, P4 belongs to a restricted project and P5 to an inactive one. P6 stays
    // because the employee is assigned to its project.
    TProjektPhase* ok = phase(open, "P1");
    TProjektPhase* off = phase(open, "P2");
    off->xAktivMember()->SetAsBoolean(false);
    TProjektPhase* unassigned = phase(open, "P3");
    unassigned->BearbeiterZuordnungMember()->SetAsBoolean(true);
    TProjektPhase* foreign = phase(closed, "P4");
    TProjektPhase* old = phase(inactive, "P5");
    TProjektPhase* own = phase(mine, "P6");
    found->Clear();
    for (TKernObject* p : std::vector<TKernObject*>{ok, off, unassigned, foreign, old, own}) found->AddKernObject(p);
    FilterPhasenResults(found, employee);
    EXPECT_EQ(Codes(found), (std::vector<std::string>{"P1", "P6"}));
}


// The address search folder is found through an object property, so these tests run on a stored
// database instead of the plain space above.
class StoredPickerSearches : public StoredBusinessTest {
protected:
    void SetUp() override {
        StoredBusinessTest::SetUp();
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
    }
};

// With the property set, the folder's searches replace the six built-in ones completely, and "show
// all" follows the folder's own setting instead of being allowed.
TEST_F(StoredPickerSearches, AnAddressSearchFolderGivesItsOwnSearches) {
    auto* folder = New<TSqlOrdner>("SqlOrdner");
    folder->WhereAttributesMember()->SetAsString("Strasse");
    folder->WhereFormatsMember()->SetAsString("\"standardadresse like '\\1%'\"");
    folder->AllowShowAllMember()->SetAsBoolean(false);
    New<TObjectProperty>("ObjectProperty")->PropertyNameMember()->SetAsString("AdressenSuchOrdner");
    // Folder and property entry are stored before SetObjectProperty links them by name.
    GetUpdateDbTracker().UpdateDatabase();
    SetObjectProperty("AdressenSuchOrdner", folder);
    TDefaultSearch search = AddressDefaultSearch(true);
    EXPECT_EQ(search.Folder, folder);
    EXPECT_EQ(search.Attributes, std::vector<std::string>{"Strasse"});
    EXPECT_EQ(search.Templates, std::vector<std::string>{"standardadresse like '\\1%'"});
    EXPECT_FALSE(search.AllowShowAll);
}

}  // namespace
}  // namespace kalmor::test
