// The shortcut bar over the persons of the binding tests: the root person's
// children are the sheets, their children the items; a person's children
// below that are never evaluated. Evaluations of the children lists of the
// description "Person" are counted.
#include "binding/xonKernShortCutBar.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kern/KernObject.h"
#include "testing/binding/BindingSpace.h"

namespace kalmor::test {
namespace {

class ObjectShortCutBar : public BindingSpace {
protected:
    void SetUp() override {
        BindingSpace::SetUp();
        root = NewPerson("Wurzel");
        handle = std::make_unique<TKernExpressionHandle>();
        handle->SetRoot(root);
        handle->SetExpression("self");
        bar = std::make_unique<TxonKernShortCutBar>(&form, "frm.OutlookBar");
        TKernTreeFollowerController& settings = bar->KernProperties();
        TKernGenericListPart* top = settings.Parts().Add();
        top->SetElementExpression("children");
        top->SetInterpretAsList(true);
        TKernNodeDescription* person = settings.NodeDescriptions().Add("Person");
        TKernGenericListPart* children = person->ListController().Parts().Add();
        children->SetInterpretAsList(true);
        children->SetOnGetElement([this](TKernGenericListPart*, TKernElement* element, TKernSubscriber* subscriber,
                                         TKernIndirectElement* result, bool resubscribe) {
            ++childEvaluations;
            if (element) element->EvaluateAndSubscribeToExpression("children", subscriber, result, resubscribe);
        });
        person->TextController().SetExpression("name");
        person->IconController().SetExpression("3");
        bar->OnChange = [this](TShortcutBar& b) {
            activations.push_back(b.GetActiveSheet() ? b.GetActiveSheet()->GetCaption() : "<none>");
        };
    }
    void TearDown() override {
        bar.reset();
        handle.reset();
        BindingSpace::TearDown();
    }
    // "name", a name with the items in brackets, sheets joined by ","; the
    // active sheet marked "*".
    std::string Shape() const {
        std::string text;
        for (int i = 0; i < bar->SheetCount(); ++i) {
            TShortcutSheet* sheet = bar->Sheets(i);
            text += (i ? "," : "") + sheet->GetCaption() + (sheet == bar->GetActiveSheet() ? "*" : "");
            TShortcutItems& items = sheet->ItemList()->Items();
            if (items.Count() == 0) continue;
            text += "(";
            for (int j = 0; j < items.Count(); ++j) text += (j ? "," : "") + items.Item(j)->GetCaption();
            text += ")";
        }
        return text;
    }
    void Persons(std::initializer_list<std::pair<const char*, const char*>> named) {
        for (const auto& [name, manager] : named) people[name] = NewPerson(name, manager ? people.at(manager) : root);
    }
    void Show() {
        bar->SetKernHandle(handle.get());
        Pass();
    }

    int form = 0;
    TKernObject* root = nullptr;
    std::unique_ptr<TKernExpressionHandle> handle;
    std::unique_ptr<TxonKernShortCutBar> bar;
    std::map<std::string, TKernObject*> people;
    std::vector<std::string> activations;
    int childEvaluations = 0;
};

TEST_F(ObjectShortCutBar, TheFirstLevelGivesTheSheetsAndThePreviouslyActiveSheetReturnsAfterAnUpdate) {
    Persons({{"Kunden", nullptr}, {"Projekte", nullptr}, {"Archiv", nullptr}, {"Adler", "Kunden"},
             {"Berger", "Kunden"}, {"Umbau", "Projekte"}});
    Show();
    EXPECT_EQ(Shape(), "Kunden*(Adler,Berger),Projekte(Umbau),Archiv");
    // Each sheet is active once it is made (before its caption comes); once
    // the tree is up to date, the first.
    EXPECT_EQ(activations, (std::vector<std::string>{"", "", "", "Kunden"}));
    EXPECT_EQ(bar->Sheets(0)->ItemList()->Items().Item(1)->GetImageIndex(), 3);
    EXPECT_TRUE(errors.empty()) << errors.front();

    bar->SetActiveSheet(bar->Sheets(1));
    Persons({{"Vorlagen", nullptr}, {"Webshop", "Projekte"}});
    Pass();
    EXPECT_EQ(Shape(), "Kunden(Adler,Berger),Projekte*(Umbau,Webshop),Archiv,Vorlagen");
    // A renamed item and sheet follow their persons.
    Set(people.at("Umbau"), "name", Variant(std::string("Umbau Bahnhof")));
    Set(people.at("Archiv"), "name", Variant(std::string("Alt")));
    Pass();
    EXPECT_EQ(Shape(), "Kunden(Adler,Berger),Projekte*(Umbau Bahnhof,Webshop),Alt,Vorlagen");

    // The active sheet gone: the first one.
    SetManager(people.at("Projekte"), nullptr);
    Pass();
    EXPECT_EQ(Shape(), "Kunden*(Adler,Berger),Alt,Vorlagen");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ObjectShortCutBar, TheThirdLevelIsNeverEvaluated) {
    Persons({{"Kunden", nullptr}, {"Adler", "Kunden"}, {"Filiale", "Adler"}, {"Lager", "Filiale"}});
    Show();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Shape(), "Kunden*(Adler)");
    // Only the sheet's children list: not the item's.
    EXPECT_EQ(childEvaluations, 1);
    auto* item = TxonKernShortCutBar::FollowerOf(bar->Sheets(0)->ItemList()->Items().Item(0));
    EXPECT_FALSE(TKernNodeFollowerController::ChildrenFollower(item)->Active());
    Persons({{"Werkstatt", "Adler"}});
    Pass();
    EXPECT_EQ(childEvaluations, 1);
    EXPECT_EQ(Shape(), "Kunden*(Adler)");
}

TEST_F(ObjectShortCutBar, HideNodesWithNoItemsRemovesASheetWhoseLastItemLeft) {
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        bar->SetKernHandle(nullptr);
        Pass();
        people.clear();
        root = NewPerson("Wurzel");
        handle->SetRoot(root);
        bar->HideNodesWithNoItems = hide;
        Persons({{"Kunden", nullptr}, {"Projekte", nullptr}, {"Adler", "Kunden"}, {"Umbau", "Projekte"}});
        Show();
        ASSERT_EQ(Shape(), "Kunden*(Adler),Projekte(Umbau)");
        SetManager(people.at("Adler"), nullptr);
        Pass();
        EXPECT_EQ(Shape(), hide ? "Projekte*(Umbau)" : "Kunden*,Projekte(Umbau)");
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ObjectShortCutBar, AClickTellsTheElementOfTheItemAndTheContextHasItsSheetToo) {
    Persons({{"Kunden", nullptr}, {"Adler", "Kunden"}, {"Berger", "Kunden"}});
    Show();
    std::vector<TKernElement*> seen;
    bar->OnItemClick = [&](TxonKernShortCutBar& b) { seen.push_back(b.ClickedElement()); };
    EXPECT_EQ(bar->ClickedElement(), nullptr);
    TShortcutList* list = bar->Sheets(0)->ItemList();
    TShortcutItem* berger = list->Items().Item(1);
    const int x = berger->Left + 5, y = berger->Top + 5;
    list->MouseMove(x, y, false);
    list->MouseDown(x, y, true);
    list->MouseUp(x, y, true);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], people.at("Berger"));
    std::vector<TKernElement*> context;
    bar->AddContextElements(context);
    EXPECT_EQ(context, (std::vector<TKernElement*>{people.at("Berger"), people.at("Kunden")}));

    // The clicked object deleted: no element any more.
    TKernObject* adler = people.at("Adler");
    TShortcutItem* adlerItem = list->Items().Item(0);
    list->MouseMove(adlerItem->Left + 5, adlerItem->Top + 5, false);
    list->MouseDown(adlerItem->Left + 5, adlerItem->Top + 5, true);
    list->MouseUp(adlerItem->Left + 5, adlerItem->Top + 5, true);
    EXPECT_EQ(bar->ClickedElement(), adler);
    adler->UnlinkAll();
    adler->Delete();
    EXPECT_EQ(bar->ClickedElement(), nullptr);
    Pass();
    ASSERT_EQ(list->Items().Count(), 1);
    berger = list->Items().Item(0);

    // An item without a follower tells no element.
    berger->Data = nullptr;
    list->MouseMove(berger->Left + 5, berger->Top + 5, false);
    list->MouseDown(berger->Left + 5, berger->Top + 5, true);
    list->MouseUp(berger->Left + 5, berger->Top + 5, true);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], nullptr);
}

TEST_F(ObjectShortCutBar, TheRootIsTakenWhenTheHandleIsSetAndNotWhenItsValueChanges) {
    Persons({{"Kunden", nullptr}});
    TKernObject* other = NewPerson("Anders");
    NewPerson("Lieferanten", other);
    Show();
    EXPECT_EQ(Shape(), "Kunden*");
    handle->SetRoot(other);
    Pass();
    EXPECT_EQ(Shape(), "Kunden*");
    bar->SetKernHandle(nullptr);
    bar->SetKernHandle(handle.get());
    Pass();
    EXPECT_EQ(Shape(), "Lieferanten*");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace kalmor::test
