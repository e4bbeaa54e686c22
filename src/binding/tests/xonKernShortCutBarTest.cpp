// The shortcut bar over the persons of the binding tests: the root person's
// children are the sheets, their children the items; a person's children
// below that are never evaluated. Evaluations of the children lists of the
// description "Person" are counted.
#include "binding/xonKernShortCutBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kern/KernObject.h"
#include "testing/binding/TreeSpace.h"

namespace kalmor::test {
namespace {

class ObjectShortCutBar : public TreeSpace {
protected:
    void SetUp() override {
        TreeSpace::SetUp();
        // The tree view made by the base fixture goes first, so the bar is the view these tests
        // look at when they count evaluations.
        tree.reset();
        bar = std::make_unique<TxonKernShortCutBar>(&form, "frm.OutlookBar");
        // The expression is a constant, so an item gets image index 3 whatever person it stands
        // for; the first test reads it back from an item.
        Describe(bar->KernProperties())->IconController().SetExpression("3");
        bar->OnChange = [this](TShortcutBar& b) {
            activations.push_back(b.GetActiveSheet() ? b.GetActiveSheet()->GetCaption() : "<none>");
        };
    }
    void TearDown() override {
        // The bar was given the form's address and the handle, so it must go while the base
        // fixture still has both.
        bar.reset();
        TreeSpace::TearDown();
    }
    // "name", a name with the items in brackets, sheets joined by ","; the
    // active sheet marked "*".
    std::string BarShape() const {
        std::string text;
        for (int i = 0; i < bar->SheetCount(); ++i) {
            TShortcutSheet* sheet = bar->Sheets(i);
            text += (i ? "," : "") + sheet->GetCaption() + (sheet == bar->GetActiveSheet() ? "*" : "");
            TShortcutItems& items = sheet->ItemList()->Items();
            // A sheet without items gets no brackets: "Archiv", not "Archiv()".
            if (items.Count() == 0) continue;
            text += "(";
            for (int j = 0; j < items.Count(); ++j) text += (j ? "," : "") + items.Item(j)->GetCaption();
            text += ")";
        }
        return text;
    }
    // Setting the handle alone is not enough for a check; the sheets and items are compared after
    // the pass that follows.
    void ShowBar() {
        bar->SetKernHandle(handle.get());
        Pass();
    }

    std::unique_ptr<TxonKernShortCutBar> bar;
    std::vector<std::string> activations;
};

TEST_F(ObjectShortCutBar, TheFirstLevelGivesTheSheetsAndThePreviouslyActiveSheetReturnsAfterAnUpdate) {
    Persons("Kunden(Adler,Berger),Projekte(Umbau),Archiv");
    ShowBar();
    EXPECT_EQ(BarShape(), "Kunden*(Adler,Berger),Projekte(Umbau),Archiv");
    // Each sheet is active once it is made (before its caption comes); once
    // the tree is up to date, the first.
    EXPECT_EQ(activations, (std::vector<std::string>{"", "", "", "Kunden"}));
    EXPECT_EQ(bar->Sheets(0)->ItemList()->Items().Item(1)->GetImageIndex(), 3);
    EXPECT_TRUE(errors.empty()) << errors.front();

    // The second sheet is made active by hand, so that the update below has a choice other than
    // the first sheet to keep.
    bar->SetActiveSheet(bar->Sheets(1));
    // One new sheet and one new item in an existing sheet are brought in by the same pass.
    Persons("Vorlagen");
    Persons("Webshop", Person("Projekte"));
    Pass();
    EXPECT_EQ(BarShape(), "Kunden(Adler,Berger),Projekte*(Umbau,Webshop),Archiv,Vorlagen");
    // A renamed item and sheet follow their persons.
    Set(Person("Umbau"), "name", Variant(std::string("Umbau Bahnhof")));
    Set(Person("Archiv"), "name", Variant(std::string("Alt")));
    Pass();
    EXPECT_EQ(BarShape(), "Kunden(Adler,Berger),Projekte*(Umbau Bahnhof,Webshop),Alt,Vorlagen");

    // The active sheet gone: the first one.
    SetManager(Person("Projekte"), nullptr);
    Pass();
    EXPECT_EQ(BarShape(), "Kunden*(Adler,Berger),Alt,Vorlagen");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ObjectShortCutBar, TheThirdLevelIsNeverEvaluated) {
    // Filiale and Lager lie below the item Adler. Were the item's children list evaluated as well,
    // the count below would be higher than 1.
    Persons("Kunden(Adler(Filiale(Lager)))");
    ShowBar();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(BarShape(), "Kunden*(Adler)");
    // Only the sheet's children list: not the item's.
    EXPECT_EQ(childEvaluations, 1);
    // The follower for the item's children exists but is not active, which is why a person added
    // below Adler causes no new evaluation.
    auto* item = TxonKernShortCutBar::FollowerOf(bar->Sheets(0)->ItemList()->Items().Item(0));
    EXPECT_FALSE(TKernNodeFollowerController::ChildrenFollower(item)->Active());
    Persons("Werkstatt", Person("Adler"));
    Pass();
    EXPECT_EQ(childEvaluations, 1);
    EXPECT_EQ(BarShape(), "Kunden*(Adler)");
}

TEST_F(ObjectShortCutBar, HideNodesWithNoItemsRemovesASheetWhoseLastItemLeft) {
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        // Both rounds share one bar. The handle is taken off and a new root made, so that the
        // persons of the first round do not turn up in the second; ShowBar then sets the handle
        // again, which makes the bar take the new root.
        bar->SetKernHandle(nullptr);
        Pass();
        root = NewPerson("Wurzel");
        handle->SetRoot(root);
        bar->HideNodesWithNoItems = hide;
        Persons("Kunden(Adler),Projekte(Umbau)");
        ShowBar();
        ASSERT_EQ(BarShape(), "Kunden*(Adler),Projekte(Umbau)");
        SetManager(Person("Adler"), nullptr);
        Pass();
        // Kunden loses its only item. Without hiding it stays as an empty sheet and remains
        // active; with hiding it goes, and Projekte, now the first, becomes active.
        EXPECT_EQ(BarShape(), hide ? "Projekte*(Umbau)" : "Kunden*,Projekte(Umbau)");
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ObjectShortCutBar, AClickTellsTheElementOfTheItemAndTheContextHasItsSheetToo) {
    Persons("Kunden(Adler,Berger)");
    ShowBar();
    std::vector<TKernElement*> seen;
    // The element is asked for inside the handler, so it must already be known when the event is
    // raised.
    bar->OnItemClick = [&](TxonKernShortCutBar& b) { seen.push_back(b.ClickedElement()); };
    EXPECT_EQ(bar->ClickedElement(), nullptr);
    TShortcutList* list = bar->Sheets(0)->ItemList();
    TShortcutItem* berger = list->Items().Item(1);
    const int x = berger->Left + 5, y = berger->Top + 5;
    // Move, press and release at one point make the click. The point lies 5 to the right of and
    // below the item's corner, so it hits this item and not its neighbour.
    list->MouseMove(x, y, false);
    list->MouseDown(x, y, true);
    list->MouseUp(x, y, true);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Person("Berger"));
    std::vector<TKernElement*> context;
    bar->AddContextElements(context);
    // The order counts: the clicked item's element comes before that of its sheet.
    EXPECT_EQ(context, (std::vector<TKernElement*>{Person("Berger"), Person("Kunden")}));

    // The clicked object deleted: no element any more.
    TKernObject* adler = Person("Adler");
    TShortcutItem* adlerItem = list->Items().Item(0);
    list->MouseMove(adlerItem->Left + 5, adlerItem->Top + 5, false);
    list->MouseDown(adlerItem->Left + 5, adlerItem->Top + 5, true);
    list->MouseUp(adlerItem->Left + 5, adlerItem->Top + 5, true);
    EXPECT_EQ(bar->ClickedElement(), adler);
    // The links go before the object itself. The check after the deletion runs before Pass, so the
    // bar has to forget the element at once and not with the next update.
    adler->UnlinkAll();
    adler->Delete();
    EXPECT_EQ(bar->ClickedElement(), nullptr);
    Pass();
    ASSERT_EQ(list->Items().Count(), 1);
    // The item is fetched anew because the pass has changed the list: Berger moved from index 1 to
    // 0.
    berger = list->Items().Item(0);

    // An item without a follower tells no element.
    berger->Data = nullptr;
    list->MouseMove(berger->Left + 5, berger->Top + 5, false);
    list->MouseDown(berger->Left + 5, berger->Top + 5, true);
    list->MouseUp(berger->Left + 5, berger->Top + 5, true);
    // The clicks were on Berger, on Adler and on the item without a follower. The last one still
    // raises the event, with a null element.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], nullptr);
}

TEST_F(ObjectShortCutBar, EverySheetsListTakesTheBarsDragAndPopupHandlers) {
    std::vector<std::string> seen;
    // A handler receives just the list, so the sheet is found by comparing addresses; "?" would
    // show a list that belongs to no sheet.
    const auto caption = [this](TShortcutList& list) {
        for (int i = 0; i < bar->SheetCount(); ++i)
            if (bar->Sheets(i)->ItemList() == &list) return bar->Sheets(i)->GetCaption();
        return std::string("?");
    };
    // The handlers are set on the bar before any sheet exists; the lists made later by ShowBar
    // have to lead to them.
    bar->OnShortCutListDragOver = [&](TShortcutList& list, int, int) {
        seen.push_back("over " + caption(list));
        return true;
    };
    bar->OnShortCutListDragDrop = [&](TShortcutList& list, int, int) { seen.push_back("drop " + caption(list)); };
    bar->ShortCutListPopup = [&](TShortcutList& list, int, int) { seen.push_back("popup " + caption(list)); };
    Persons("Kunden(Adler),Projekte");
    ShowBar();
    TShortcutList& customers = *bar->Sheets(0)->ItemList();
    TShortcutList& projects = *bar->Sheets(1)->ItemList();
    // The lists' own handlers are called directly, so the test needs no mouse and checks that the
    // list passed on is the one that was called.
    EXPECT_TRUE(customers.OnDragOver(customers, 5, 5));
    projects.OnDragDrop(projects, 5, 5);
    customers.OnPopup(customers, 5, 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"over Kunden", "drop Projekte", "popup Kunden"}));
}

TEST_F(ObjectShortCutBar, TheRootIsTakenWhenTheHandleIsSetAndNotWhenItsValueChanges) {
    Persons("Kunden");
    TKernObject* other = NewPerson("Anders");
    NewPerson("Lieferanten", other);
    ShowBar();
    EXPECT_EQ(BarShape(), "Kunden*");
    handle->SetRoot(other);
    Pass();
    EXPECT_EQ(BarShape(), "Kunden*");
    // Taking the handle off and setting it again makes the bar read the root anew; the new value
    // of the same handle did not do that.
    bar->SetKernHandle(nullptr);
    bar->SetKernHandle(handle.get());
    Pass();
    EXPECT_EQ(BarShape(), "Lieferanten*");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace kalmor::test
