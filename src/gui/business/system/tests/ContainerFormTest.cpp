// The container form: one tab per entry class of a folder that wants it,
// sorted, each with the class's list form restricted to it, a tab that
// goes with its last entry, the one tab of all entries otherwise, the tab of
// the subfolders, and the tabs and list forms kept when another container
// of the same kind is shown.
#include "gui/business/system/frmContainer.h"

#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/business/system/ContainerTabRules.h"
#include "gui/forms/QorKernGridList.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"

namespace kalmor::test {
namespace {

// The space of the money forms serves: a logged-in user with every right.
class ContainerFormTabs : public MoneyForms {
protected:
    // perClass is the switch most tests turn on: true asks for a tab per entry class, false for
    // the single "Standard" tab. No types are set here, so a test that needs a typed folder sets
    // them itself.
    TOrdner* Folder(const char* name, bool perClass) {
        auto* folder = space->New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString(name);
        folder->TabsProKlasseMember()->SetAsBoolean(perClass);
        return folder;
    }
    TProjekt* Projekt(TOrdner* folder, const char* code) {
        auto* projekt = space->New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString(code);
        folder->Add(projekt);
        return projekt;
    }
    TKommentarLink* Kommentar(TOrdner* folder, const char* text) {
        auto* comment = space->New<TKommentarLink>("KommentarLink");
        comment->BezeichnungMember()->SetAsString(text);
        folder->Add(comment);
        return comment;
    }
    // The captions of the visible tabs, in order.
    static std::vector<std::string> Tabs(TfrmContainer& f) {
        std::vector<std::string> captions;
        for (int i = 0; i < f.PageControl->count(); ++i)
            if (f.PageControl->isTabVisible(i)) captions.push_back(f.PageControl->tabText(i).toStdString());
        return captions;
    }
    // page counts hidden tabs as well, unlike the positions in Tabs(), so the two agree only while
    // no hidden tab stands further left. A page without a form, or with a form of another class,
    // gives null.
    static TfrmQorKernGridList* ListOn(TfrmContainer& f, int page) {
        return dynamic_cast<TfrmQorKernGridList*>(f.PageForm(f.PageControl->widget(page)));
    }
    // A missing form or list gives -1, so it can't pass for an empty list; the case "typed without
    // entries" below expects exactly 0.
    static int Rows(TfrmQorKernGridList* list) {
        TKernList* shown = list ? list->KernListHandle.GetList() : nullptr;
        return shown ? shown->Count() : -1;
    }
};

TEST_F(ContainerFormTabs, AFolderWithTabsPerClassShowsOneSortedTabPerClassAndDropsATabWithItsLastEntry) {
    TOrdner* folder = Folder("Gemischt", true);
    Projekt(folder, "2026-001");
    // The comment is added between the two projects, so the expected order KommentarLink, Projekt
    // comes from sorting and not from the order of adding. The second project must not bring a
    // second tab.
    TKommentarLink* comment = Kommentar(folder, "Siehe Vertrag");
    Projekt(folder, "2026-002");
    auto& f = Open<TfrmContainer>(folder);
    ASSERT_EQ(Tabs(f), (std::vector<std::string>{"KommentarLink", "Projekt"}));
    // Each tab lists only the entries of its class.
    TfrmQorKernGridList* comments = ListOn(f, 0);
    TfrmQorKernGridList* projects = ListOn(f, 1);
    ASSERT_TRUE(comments && projects);
    EXPECT_EQ(comments->EntryClassFilter.GetAsString(), "KommentarLink");
    EXPECT_EQ(projects->EntryClassFilter.GetAsString(), "Projekt");
    EXPECT_EQ(comments->GetRootObject(), folder);
    EXPECT_EQ(Rows(comments), 1);
    EXPECT_EQ(Rows(projects), 2);
    // Remembered by address for the checks below: this page stands at position 1 now, moves to 0
    // when the comment tab goes and returns to 1 afterwards, and must be the same widget
    // throughout.
    QWidget* projectPage = f.PageControl->widget(1);

    // This is the only comment in the folder, so its class has no entry left.
    folder->ordEintraegeMember()->Remove(comment);
    Round();
    EXPECT_EQ(Tabs(f), std::vector<std::string>{"Projekt"});
    EXPECT_EQ(f.EntryTabCount(), 1);
    // The remaining tab is the same page with the same list form.
    EXPECT_EQ(f.PageControl->widget(0), projectPage);
    EXPECT_EQ(ListOn(f, 0), projects);

    // Adding the same comment again brings its tab back in sorted position, left of the surviving
    // project page, and not at the end.
    folder->Add(comment);
    Round();
    EXPECT_EQ(Tabs(f), (std::vector<std::string>{"KommentarLink", "Projekt"}));
    EXPECT_EQ(f.PageControl->widget(1), projectPage);
}

TEST_F(ContainerFormTabs, WithoutTabsPerClassAFolderShowsOneTabOfAllEntriesWhenItHoldsSomething) {
    struct Case {
        const char* name;
        const char* types;
        bool entry;
        bool subfolder;
        std::vector<std::string> tabs;
    };
    // Types alone are enough for "Standard", even with no entry, while a subfolder alone brings
    // only "Unterordner". The table has no case of an untyped folder that holds an entry.
    const Case cases[] = {
        {"typed with an entry", "Projekt", true, false, {"Standard"}},
        {"typed without entries", "Projekt", false, false, {"Standard"}},
        {"untyped and empty", "", false, false, {}},
        {"untyped with a subfolder", "", false, true, {"Unterordner"}},
        {"typed with entry and subfolder", "Projekt", true, true, {"Standard", "Unterordner"}},
    };
    for (const Case& c : cases) {
        TOrdner* folder = Folder(c.name, false);
        folder->TypesMember()->SetAsString(c.types);
        if (c.entry) Projekt(folder, "2026-010");
        if (c.subfolder) {
            // The permission is set before the subfolder is added. Both happen together in the
            // table, so it doesn't tell what the permission does without a subfolder.
            folder->CanHaveSubOrdnerMember()->SetAsBoolean(true);
            folder->AddSubOrdner(Folder("Unter", false));
        }
        auto& f = Open<TfrmContainer>(folder);
        EXPECT_EQ(Tabs(f), c.tabs) << c.name;
        // The form must not stand on a hidden page. Without a visible tab there is no such page to
        // ask for, so the check is left out.
        if (!c.tabs.empty()) {
            EXPECT_TRUE(f.PageControl->isTabVisible(f.PageControl->currentIndex())) << c.name;
        }
        // The size is tested first, because tabs[0] on an empty vector is undefined.
        if (c.tabs.size() > 0 && c.tabs[0] == "Standard") {
            TfrmQorKernGridList* all = ListOn(f, 0);
            // A failed ASSERT returns from the test body, so the remaining cases are not run
            // either; it guards the dereference in the next check.
            ASSERT_TRUE(all) << c.name;
            EXPECT_EQ(all->EntryClassFilter.GetAsString(), "") << c.name;
            EXPECT_EQ(Rows(all), c.entry ? 1 : 0) << c.name;
        }
        if (c.subfolder) {
            TfrmObjectBase* subfolders = f.PageForm(f.tabSubordner);
            // A missing form turns into nullptr, so the check fails with the name of the case and
            // doesn't crash.
            EXPECT_EQ(subfolders ? subfolders->GetRootObject() : nullptr, folder) << c.name;
        }
    }
}

TEST_F(ContainerFormTabs, AnotherContainerOfTheSameKindKeepsTheTabsAndTheirListForms) {
    TOrdner* first = Folder("Erster", true);
    Projekt(first, "2026-020");
    // The second folder gets two projects against one in the first, so the row count of 2 at the
    // end can't be a leftover of the first folder.
    TOrdner* second = Folder("Zweiter", true);
    Projekt(second, "2026-021");
    Projekt(second, "2026-022");
    auto& f = Open<TfrmContainer>(first);
    QWidget* page = f.PageControl->widget(0);
    TfrmQorKernGridList* list = ListOn(f, 0);
    ASSERT_TRUE(list);
    // The open form is given the other folder and no new form is made; only so can page and list,
    // taken before, be compared with what is there afterwards.
    f.SetRootObject(second);
    Round();
    EXPECT_EQ(Tabs(f), std::vector<std::string>{"Projekt"});
    EXPECT_EQ(f.PageControl->widget(0), page);
    EXPECT_EQ(ListOn(f, 0), list);
    EXPECT_EQ(list->GetRootObject(), second);
    EXPECT_EQ(Rows(list), 2);
    // The flag is followed: without it the one tab of all entries.
    second->TabsProKlasseMember()->SetAsBoolean(false);
    second->TypesMember()->SetAsString("Projekt");
    Round();
    EXPECT_EQ(Tabs(f), std::vector<std::string>{"Standard"});
    EXPECT_EQ(ListOn(f, 0)->EntryClassFilter.GetAsString(), "");
}

TEST_F(ContainerFormTabs, ATabIsCaptionedWithTheDisplayNameTheClassSettingsGive) {
    TOrdner* folder = Folder("Umbenannt", true);
    Projekt(folder, "2026-030");
    Kommentar(folder, "Notiz");
    auto* settings = space->New<TClassSettings>("ClassSettings");
    settings->KlasseMember()->SetAsString("Projekt");
    // The member holds an expression, not a plain text: the inner quotes make it a string literal,
    // and the caption comes out as Auftrag without them.
    settings->classnameExpressionMember()->SetAsString("'Auftrag'");
    // The rules are asked directly, without opening a form.
    std::vector<TContainerTab> tabs = WantedContainerTabs(folder, nullptr);
    ASSERT_EQ(tabs.size(), 2u);
    // Sorting goes by the caption shown and not by the class name: as "Auftrag" the project tab
    // comes before KommentarLink, while under "Projekt" it came after it in the first test.
    EXPECT_EQ(tabs[0].Caption, "Auftrag");
    EXPECT_EQ(tabs[0].Class, TProjekt::StaticClass());
    EXPECT_EQ(tabs[1].Caption, "KommentarLink");
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(ContainerFormTabs, Screenshot) {
    TdmIcons icons;
    TOrdner* folder = Folder("Laufende Mandate", true);
    for (const char* code : {"2026-014", "2026-015", "2026-021"}) Projekt(folder, code);
    Kommentar(folder, "Ablage Verträge bei der Geschäftsleitung");
    folder->CanHaveSubOrdnerMember()->SetAsBoolean(true);
    folder->AddSubOrdner(Folder("Archiv", false));
    auto& f = Open<TfrmContainer>(folder, 640, 420);
    // The sorted tabs start with KommentarLink at 0, so 1 brings the list with the three projects
    // to the front for the picture.
    f.PageControl->setCurrentIndex(1);
    Round();
    // A window that is not yet exposed may have painted nothing, so the picture is taken only
    // after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "ContainerForm"));
}
#endif

}  // namespace
}  // namespace kalmor::test
