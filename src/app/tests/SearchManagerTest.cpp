// The explorer's search manager on the shared database: which providers it
// offers (the global SQL folder first, then the search extensions; only
// those that search in a context for a further window), the SQL folder's
// search with the text as one literal, its refusals, and a search extension
// reached late-bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ExtensionDispatch.h"
#include "app/ExtensionManager.h"
#include "app/SearchManager.h"
#include "app/tests/SearchExtensionFake.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/BusinessStoredSpace.h"
#include "foundation/xonErrors.h"
#include "kerncore/KernInterfaced.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Fixture on a stored database. The two members at the end are handed to the fake by reference, so
// a test reads the searches made from one and makes the extension vanish with the other, without
// installing the hooks again.
class SearchManagerTest : public StoredBusinessTest {
protected:
    void SetUp() override {
        StoredBusinessTest::SetUp();
        // The validation of new objects is replaced by one that does nothing, so the sparsely
        // filled objects of these tests can be stored.
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        InstallSearchExtensions(searches, extensionPresent);
    }
    // Both texts go into the folder as stored, that is as comma lists with quoted entries, so a
    // format needs its own outer quotes. The folder and the property entry are written by
    // UpdateDatabase first; only then does SetObjectProperty tie them together by name.
    TSqlOrdner* GlobalFolder(const std::string& attributes, const std::string& formats) {
        auto* folder = New<TSqlOrdner>("SqlOrdner");
        folder->BezeichnungMember()->SetAsString("Adressen");
        folder->ExpressionMember()->SetAsString("Adresseintrag");
        folder->WhereAttributesMember()->SetAsString(attributes);
        folder->WhereFormatsMember()->SetAsString(formats);
        New<TObjectProperty>("ObjectProperty")->PropertyNameMember()->SetAsString("GlobalSuchOrdner");
        GetUpdateDbTracker().UpdateDatabase();
        SetObjectProperty("GlobalSuchOrdner", folder);
        return folder;
    }
    // The description becomes the menu caption. The id can be any text here, because the fake
    // creates the same extension for every class id.
    void SearchExtension(const std::string& id, const std::string& description) {
        auto* entry = New<TExtensionEintrag>("ExtensionEintrag");
        entry->ExtensionIDMember()->SetAsString(id);
        entry->KindMember()->SetAsString("SEARCH");
        entry->DescriptionMember()->SetAsString(description);
    }
    // Flattens each item to "caption/tag/icon", so one comparison covers all three and a failure
    // prints readably. "Volltext/1/3" is tag 1 with the icon 3 that the fake reports.
    static std::vector<std::string> Captions(const std::vector<TSearchMenuItem>& items) {
        std::vector<std::string> captions;
        for (const TSearchMenuItem& item : items)
            captions.push_back(item.Caption + "/" + std::to_string(item.Tag) + "/" + std::to_string(item.ImageIndex));
        return captions;
    }
    std::vector<std::string> searches;
    bool extensionPresent = true;
};

TEST_F(SearchManagerTest, WithoutFolderOrExtensionsThereIsNoProvider) {
    EXPECT_EQ(SearchManager().ProviderCount(), 0);
    EXPECT_TRUE(SearchManager().MenuItems(false).empty());
}

// The tag is the provider's index, not its position in the menu: the extension keeps tag 1 even in
// the further window's menu, where the folder with tag 0 is left out. Search takes this same
// number.
TEST_F(SearchManagerTest, TheSqlFolderComesFirstAndNeverInAFurtherWindow) {
    GlobalFolder("Name", "\"name like '\\1%'\"");
    SearchExtension("suche.Volltext", "Volltext");
    TSearchManager& manager = SearchManager();
    EXPECT_EQ(Captions(manager.MenuItems(false)), (std::vector<std::string>{"Adressen/0/0", "Volltext/1/3"}));
    EXPECT_EQ(Captions(manager.MenuItems(true)), std::vector<std::string>{"Volltext/1/3"});
    // Provider 1 is the extension; text and context must arrive in this order, as the fake joins
    // them to "text|context".
    manager.Search(1, "Müller", "C:/Dokumente");
    EXPECT_EQ(searches, std::vector<std::string>{"Müller|C:/Dokumente"});
    // The providers stay for the program run.
    SearchExtension("suche.Zweite", "Zweite");
    EXPECT_EQ(manager.ProviderCount(), 2);
}

// The entry still exists, but creating its object gives an empty Variant. The refusal comes when
// the menu is built, before any search is started.
TEST_F(SearchManagerTest, AnExtensionThatIsGoneIsReported) {
    SearchExtension("suche.Volltext", "Volltext");
    extensionPresent = false;
    EXPECT_EQ(MessageOf<Exception>([] { SearchManager().MenuItems(true); }),
              "Die gewählte Such-Extension wurde entfernt und steht nicht mehr zur Verfügung.");
}

// The stored format loses its outer list quotes, its double quotes become single ones, and only
// then is the text put in. So in the last case the text's own double quote survives and just its
// apostrophe is doubled. The second case shows the text trimmed and, without quotes in the
// template, quoted as a whole.
TEST_F(SearchManagerTest, TheSearchTextFillsTheFirstQueryAsOneLiteral) {
    struct Case {
        const char* formats;
        const char* text;
        const char* where;
        const char* order;
    } const cases[] = {
        {"\"(name like '%\\1%') or (alias like '%\\1%') order by name\"", "O'Brien",
         "(name like '%O''Brien%') or (alias like '%O''Brien%')", "name"},
        {"\"kundennr = \\1\"", "  42 or 1=1  ", "kundennr = '42 or 1=1'", ""},
        // Double quotes of the stored template stand for single ones.
        {"\"name like \"\"\\1%\"\" order by name, vorname\"", "a\"b'", "name like 'a\"b''%'", "name, vorname"},
    };
    TSqlOrdner* folder = GlobalFolder("Suche", "");
    for (const Case& c : cases) {
        // The folder is changed between searches without being stored again; each search must work
        // from the folder's current formats.
        folder->WhereFormatsMember()->SetAsString(c.formats);
        TKernObject* shown = nullptr;
        SearchManager().SetResultCallback([&](TKernObject* object) { shown = object; });
        SearchManager().Search(0, c.text, "");
        // The part after "order by" goes to its own member without these words; a template without
        // it leaves the order empty.
        EXPECT_EQ(folder->WhereClauseMember()->GetAsString(), c.where) << c.formats;
        EXPECT_EQ(folder->OrderClauseMember()->GetAsString(), c.order) << c.formats;
        // The callback gets the folder itself, not a list of hits.
        EXPECT_EQ(shown, folder);
    }
}

TEST_F(SearchManagerTest, AFolderWithoutAQueryOrWithSeveralFieldsRefuses) {
    TSqlOrdner* folder = GlobalFolder("\"Name und Ort|Name|Ort\"", "\"(name like '\\1%') and (ort like '\\2%')\"");
    // One search text cannot fill both \1 and \2, so a query with two fields is refused instead of
    // being filled halfway.
    EXPECT_EQ(MessageOf<EGuiError>([] { SearchManager().Search(0, "x", ""); }),
              "Suche nicht möglich, da Abfrage des verwendeten SQL Ordners mehrer Felder umfasst.");
    folder->WhereAttributesMember()->SetAsString("");
    folder->WhereFormatsMember()->SetAsString("");
    EXPECT_EQ(MessageOf<EGuiError>([] { SearchManager().Search(0, "x", ""); }),
              "Suche nicht möglich, da verwendeter SQL Ordner keine Abfragen definiert hat.");
    // An empty text does nothing.
    folder->WhereClauseMember()->SetAsString("ALL");
    // The folder still has no query at this point, yet nothing is thrown: blank text ends the
    // search before the folder's queries are looked at.
    SearchManager().Search(0, "   ", "");
    EXPECT_EQ(folder->WhereClauseMember()->GetAsString(), "ALL");
}

}  // namespace
}  // namespace kalmor::test
