// The small pickers as a user meets them: the two-column selection (preset,
// search fields, OK and cancel), the class selection, the object pop-up of a
// reference field, the folder chooser and the choice combo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/ValueSelection.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectInterface.h"
#include "foundation/AbstractGui.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/xonAuswahlCombo.h"
#include "gui/dialogs/ObjectPopup.h"
#include "gui/dialogs/SelectOrdner.h"
#include "gui/dialogs/SelectionDialog.h"
#include "gui/dialogs/ValueSelectors.h"
#include "gui/forms/SelectClasses.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/PickerSpace.h"
#include "kern/KernList.h"

namespace kalmor::test {
namespace {

// Looks through all descendants for the button's objectName and answers null if none carries it.
// The callers click the result directly, so the object names set in the dialogs are part of what
// these tests depend on.
QPushButton* Button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }

// ------------------------------------------------------- two-column selection

const std::vector<std::string> kCodes{"CHF", "EUR", "USD", "eur"};
// Runs parallel to kCodes: row i shows code i and name i. "EUR" and "eur" differ only in case, and
// "Euro" is the start of "Euro klein", so a search can show both how it treats case and which of
// several hits it takes.
const std::vector<std::string> kNames{"Franken", "Euro", "Dollar", "Euro klein"};

// WhenModal has to come before each dialog call, because SelectFromListDialog returns only once
// the dialog is closed. The lambda therefore does the user's part and has to end by closing the
// window.
TEST(TwoColumnSelection, APresetMatchingNoKeySelectsNoRowAndOkAnswersThePreset) {
    // Differs from the preset and from every code, so the check below shows that OK really wrote
    // the answer.
    std::string result = "alt";
    WhenModal([](QWidget& w) {
        auto* rows = w.findChild<QTreeWidget*>("grdList");
        EXPECT_EQ(rows->topLevelItemCount(), 4);
        EXPECT_TRUE(rows->selectedItems().isEmpty());
        QTest::mouseClick(Button(w, "btnOK"), Qt::LeftButton);
    });
    SelectFromListDialog(nullptr, "Währung", "Bitte wählen", "Code", "Name", "GBP", kCodes, kNames, nullptr, result);
    EXPECT_EQ(result, "GBP");

    // With keys the preset names a key; of equal keys (case ignored) the last.
    const std::vector<std::string> keys{"1", "2", "3", "2"};
    // The preset "2" equals the keys of rows 1 and 3; the later one wins, so the current row is 3.
    WhenModal([](QWidget& w) {
        auto* rows = w.findChild<QTreeWidget*>("grdList");
        EXPECT_EQ(rows->indexOfTopLevelItem(rows->currentItem()), 3);
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    SelectFromListDialog(nullptr, "Währung", "Bitte wählen", "Code", "Name", "2", kCodes, kNames, &keys, result);
    // Cancelling empties the result: the "GBP" left by the first call is gone, and the preset "2"
    // is not answered either.
    EXPECT_EQ(result, "");
}

// The dialog is shown without a modal loop, so the test can type into it and read its rows
// directly. All cases share this one dialog, so each starts from the row the case before left
// current.
TEST(TwoColumnSelection, TypingIntoASearchFieldFindsTheFirstRowOfThatColumnAndClearsTheOther) {
    TfrmSelectionDlg dialog(nullptr, "Währung", "Bitte wählen", "Code", "Name", "", kCodes, kNames, nullptr);
    dialog.show();
    auto* first = dialog.findChild<QLineEdit*>("edtSearch1");
    auto* second = dialog.findChild<QLineEdit*>("edtSearch2");
    struct Case {
        QLineEdit* Field;
        const char* Typed;
        int Row;  // -1: the selection stays
    };
    // Column 2 is searched with exact case: "Euro k" finds row 3 only as
    // typed; "euro" matches nothing and leaves row 1 from before.
    for (const Case& c : {Case{second, "Eu", 1}, Case{first, "e", 3}, Case{second, "Euro k", 3}, Case{first, "U", 2},
                          Case{second, "Euro", 1}, Case{second, "euro", -1}}) {
        QLineEdit* other = c.Field == first ? second : first;
        // Gives the other field a text first; otherwise its being empty afterwards would prove
        // nothing.
        other->setText("x");
        // Taken after the other field was filled and before typing, so a case with Row -1 compares
        // only what the typing did to the current row.
        const int before = dialog.Rows().indexOfTopLevelItem(dialog.Rows().currentItem());
        // keyClicks adds to what is there: without the clear, the last case would search for
        // "Euroeuro" instead of "euro".
        c.Field->clear();
        // In column 1, "e" passes over "EUR" in row 1 and lands on "eur" in row 3. In column 2,
        // "Eu" fits rows 1 and 3 and takes the upper one.
        QTest::keyClicks(c.Field, c.Typed);
        EXPECT_EQ(other->text().toStdString(), "") << c.Typed;
        EXPECT_EQ(dialog.Rows().indexOfTopLevelItem(dialog.Rows().currentItem()), c.Row < 0 ? before : c.Row)
            << c.Typed;
    }
    // The current row is still 1, found by "Euro" and kept by "euro", and the answer is that row's
    // code, not the name that was searched.
    EXPECT_EQ(dialog.Answer(true), "EUR");
}

// ------------------------------------------------------------ class selection

QListWidgetItem* ItemCaptioned(QListWidget& list, const char* caption) {
    // MatchExactly compares the whole caption including its case. The null for a missing caption
    // is itself used by the tests, to show that a class is not offered.
    const auto found = list.findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

// The dialog takes and answers class names ("Projekt") while its list shows captions ("Projekte"),
// so items are looked up by caption and results compared by class name.
TEST(ClassSelection, SingleSelectKeepsOnlyTheLastCheckedClass) {
    TfrmSelectClasses dialog(nullptr, "Projekt", false, false);
    QListWidget& list = dialog.Classes();
    ASSERT_NE(ItemCaptioned(list, "Rechnungen"), nullptr);
    EXPECT_EQ(ItemCaptioned(list, "Projekte")->checkState(), Qt::Checked);
    ItemCaptioned(list, "Rechnungen")->setCheckState(Qt::Checked);
    // Checking the second class takes the check from the first within the same call; no event-loop
    // round is needed in between.
    EXPECT_EQ(ItemCaptioned(list, "Projekte")->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog.CheckedClasses(), "Rechnung");
    // Sorted by caption, letter case ignored; booked entries, not open ones.
    EXPECT_EQ(list.item(0)->text().toStdString(), "Adressen");
    EXPECT_EQ(list.item(1)->text().toStdString(), "Aktivitäten");
    // Compared by character code, the small "a" would come after all captions with a capital; with
    // case ignored, "al" follows "Ak".
    EXPECT_EQ(list.item(2)->text().toStdString(), "alle Einträge");
    EXPECT_EQ(ItemCaptioned(list, "Offene Leistungen"), nullptr);

    // The preset may have a blank after the comma and a different case: " projekt" still checks
    // Projekte, and the answer comes back as "Projekt" without the blank.
    TfrmSelectClasses several(nullptr, "Firma, projekt", true, true);
    ItemCaptioned(several.Classes(), "Rechnungen")->setCheckState(Qt::Checked);
    ASSERT_NE(ItemCaptioned(several.Classes(), "Offene Leistungen"), nullptr);
    EXPECT_EQ(several.CheckedClasses(), "Firma,Projekt,Rechnung");

    std::string result;
    WhenModal([](QWidget& w) { QTest::mouseClick(Button(w, "btnCancel"), Qt::LeftButton); });
    EXPECT_FALSE(SelectClassesDialog(nullptr, "Projekt", false, false, result));
    // Cancel answers false yet fills the empty result with the classes passed in, so a caller has
    // to tell cancel from OK by the return value.
    EXPECT_EQ(result, "Projekt");
}

// ----------------------------------------------- pickers over the object space

class ObjectPickers : public PickerSpace {
protected:
    void SetUp() override {
        // The base comes first, since the lines below already create objects in its space.
        PickerSpace::SetUp();
        InstallDesktopValueSelectors();
        for (const char* caption : {"Kunden", "Lieferanten", "Partner"}) folders.push_back(RootFolder(caption, "Notiz"));
        entry = space->New<TNotiz>("Notiz");
        field = space->New<TZusatzfeld>("Zusatzfeld");
        field->SetUserEintragObject(entry);
    }
    void TearDown() override {
        // Takes back what SetUp installed before the space goes away; the selectors are held
        // outside the fixture and would otherwise still be set in the next test.
        SetValueSelectors(nullptr);
        PickerSpace::TearDown();
    }

    // In order of creation: 0 is Kunden, 1 Lieferanten, 2 Partner; the tests rely on these
    // positions. The fixture does not delete the objects it points to.
    std::vector<TOrdner*> folders;
    TNotiz* entry = nullptr;
    // Its object member is the reference the pop-up changes, its integer member the value behind
    // the choice combo.
    TZusatzfeld* field = nullptr;
};

// The runs build on each other: the first starts from a set reference and clears it, the second
// picks into the empty one, and the third must leave that pick alone.
TEST_F(ObjectPickers, ThePopUpsLoeschenClearsAReferenceAndItsSearchFindsByText) {
    field->WertObjectMember()->SetKernObject(folders[0]);
    WhenModal([this](QWidget& w) {
        EventLoopRound();
        auto& popup = static_cast<TfrmPopUpObjectList&>(w);
        EXPECT_EQ(w.windowTitle().toStdString(), "Objekt auswählen");
        EXPECT_EQ(popup.CurrentObject(), folders[0]);  // the start value
        QTest::keyClicks(w.findChild<QLineEdit*>("edtSuchfeld"), "Lief");
        EXPECT_EQ(popup.CurrentObject(), folders[1]);
        // Data rows count from 0, so Lieferanten as the second of the three folders is row 1.
        EXPECT_TRUE(popup.Grid().Grid().IsSelectedDataRow(1));
        QTest::mouseClick(Button(w, "btnClear"), Qt::LeftButton);
    });
    DoAuswahl(field->WertObjectMember(), "Ordner", 1, "Ordner.allInstances", nullptr);
    // The search had already made folders[1] current; the clear button still yields an empty
    // reference and not that folder.
    EXPECT_EQ(field->WertObjectMember()->GetKernObject(), nullptr);

    // OK takes the current object, cancel keeps the reference.
    WhenModal([](QWidget& w) {
        EventLoopRound();
        QTest::keyClicks(w.findChild<QLineEdit*>("edtSuchfeld"), "Partner");
        QTest::mouseClick(Button(w, "btnOK"), Qt::LeftButton);
    });
    DoAuswahl(field->WertObjectMember(), "Ordner", 1, "Ordner.allInstances", nullptr);
    EXPECT_EQ(field->WertObjectMember()->GetKernObject(), folders[2]);
    WhenModal([](QWidget& w) { QTest::mouseClick(Button(w, "btnCancel"), Qt::LeftButton); });
    DoAuswahl(field->WertObjectMember(), "Ordner", 1, "Ordner.allInstances", nullptr);
    EXPECT_EQ(field->WertObjectMember()->GetKernObject(), folders[2]);
}

// Archiv is created last but must be listed first, so the order of creation cannot pass for the
// sorted one.
TEST_F(ObjectPickers, SelectObjectFromListSortsTheExpressionsObjectsByTheirText) {
    TOrdner* archive = RootFolder("Archiv", "Notiz");
    WhenModal([archive](QWidget& w) {
        EventLoopRound();
        auto& popup = static_cast<TfrmPopUpObjectList&>(w);
        TKernList* rows = popup.KernListHandle().GetList();
        ASSERT_EQ(rows->Count(), 4);
        EXPECT_EQ(rows->GetElement(0), static_cast<TKernElement*>(archive));
        QTest::keyClicks(w.findChild<QLineEdit*>("edtSuchfeld"), "Part");
        QTest::mouseClick(Button(w, "btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(SelectObjectFromList("Ordner.allInstances", nullptr, true), folders[2]);
    WhenModal([](QWidget& w) { QTest::mouseClick(Button(w, "btnCancel"), Qt::LeftButton); });
    // Cancel answers null even though the list has rows.
    EXPECT_EQ(SelectObjectFromList("Ordner.allInstances", nullptr, true), nullptr);
}

TEST_F(ObjectPickers, TheFolderChooserEnablesOkOnlyForAFolderThatCanHoldTheClass) {
    auto* projects = space->New<TOrdner>("Ordner");
    projects->BezeichnungMember()->SetAsString("Projekte");
    projects->TypesMember()->SetAsString("Projekt");
    folders[0]->AddSubOrdner(projects);
    // Has no parent and lives on the stack; the chooser only borrows it while it is open.
    QPushButton extra("Neuer Ordner");
    WhenModal([this, projects, &extra](QWidget& w) {
        auto& chooser = static_cast<TfrmSelectOrdner&>(w);
        EXPECT_EQ(chooser.Tree().topLevelItemCount(), 3);
        // Opened first, so that the missing node below means the folder is filtered out and not
        // merely that its level was never expanded.
        chooser.Tree().expandItem(chooser.ItemOf(folders[0]));
        // The projects' folder cannot hold notes: hidden below the customers.
        EXPECT_EQ(chooser.ItemOf(projects), nullptr);
        EXPECT_FALSE(chooser.OkButton().isEnabled());
        chooser.Tree().setCurrentItem(chooser.ItemOf(folders[1]));
        EXPECT_TRUE(chooser.OkButton().isEnabled());
        EXPECT_TRUE(extra.isEnabled());
        QTest::mouseClick(&chooser.OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(SelectOrdnerDialog(user, TNotiz::StaticClass(), nullptr, &extra), folders[1]);
    // A Qt parent deletes its children, so a button on the stack must be free of the chooser again
    // when the call returns.
    EXPECT_EQ(extra.parent(), nullptr);  // the caller's button again
}

TEST_F(ObjectPickers, TheFolderChooserFollowsTheFoldersAndShowsTheirIcons) {
    TfrmSelectOrdner chooser(nullptr, user, TFolderChoice(TFolderChoice::TMode::AbstractFolders, nullptr));
    chooser.show();
    EventLoopRound();
    // Reads the captions of one level in display order; a null parent stands for the top level.
    auto texts = [&chooser](QTreeWidgetItem* parent) {
        std::vector<std::string> shown;
        const int count = parent ? parent->childCount() : chooser.Tree().topLevelItemCount();
        for (int i = 0; i < count; ++i)
            shown.push_back((parent ? parent->child(i) : chooser.Tree().topLevelItem(i))->text(0).toStdString());
        return shown;
    };
    EXPECT_EQ(texts(nullptr), (std::vector<std::string>{"Kunden", "Lieferanten", "Partner"}));
    EXPECT_FALSE(chooser.ItemOf(folders[0])->icon(0).isNull());
    // Without subfolders no arrow.
    EXPECT_EQ(chooser.ItemOf(folders[0])->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    chooser.Tree().setCurrentItem(chooser.ItemOf(folders[1]));
    EXPECT_TRUE(chooser.OkButton().isEnabled());

    // A subfolder, a renamed and a removed folder, another order: the tree
    // shows them at once, the current node stays.
    auto* sub = space->New<TOrdner>("Ordner");
    sub->BezeichnungMember()->SetAsString("Inland");
    folders[0]->AddSubOrdner(sub);
    folders[1]->BezeichnungMember()->SetAsString("Zulieferer");
    user->PersRootEintraegeMember()->Remove(folders[2]);
    folders[0]->IdxMember()->SetAsInteger(5);
    EventLoopRound();
    // Kunden moves behind because its index is now 5. By caption "Kunden" would come before
    // "Zulieferer", so the order follows the index and not the text.
    EXPECT_EQ(texts(nullptr), (std::vector<std::string>{"Zulieferer", "Kunden"}));
    EXPECT_EQ(chooser.ItemOf(folders[0])->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    // The folder moved from row 1 to row 0 and changed its caption; the selection belongs to the
    // folder, not to the position.
    EXPECT_EQ(chooser.Selected(), folders[1]);
    EXPECT_TRUE(chooser.OkButton().isEnabled());
    chooser.Tree().expandItem(chooser.ItemOf(folders[0]));
    EXPECT_EQ(texts(chooser.ItemOf(folders[0])), std::vector<std::string>{"Inland"});
    EXPECT_EQ(chooser.ItemOf(sub)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    // An opened level follows too.
    sub->BezeichnungMember()->SetAsString("Ausland");
    EventLoopRound();
    EXPECT_EQ(texts(chooser.ItemOf(folders[0])), std::vector<std::string>{"Ausland"});
}

TEST_F(ObjectPickers, AChoiceValueOutsideTheItemsShowsNoItemAndChoosingWritesTheIndex) {
    QWidget form;
    auto* combo = new TxonAuswahlCombo(&form, "cmbWahl");
    combo->addItems({"rot", "grün", "blau"});
    // With this policy the key press further down reaches the member while the combo still has the
    // focus.
    combo->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    combo->Binding().SetElement(field->WertIntegerMember());
    form.show();
    struct Case {
        int Value;
        int Shown;
    };
    // Three items make 0 to 2 valid; 3 is the first value past the end, and -1 is Qt's index for
    // no item. The case 0 stands last on purpose: from there one Down leads to item 1.
    for (const Case& c : {Case{1, 1}, Case{5, -1}, Case{3, -1}, Case{-2, -1}, Case{2, 2}, Case{0, 0}}) {
        field->WertIntegerMember()->SetAsInteger(c.Value);
        EventLoopRound();
        EXPECT_EQ(combo->currentIndex(), c.Shown) << c.Value;
    }
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EventLoopRound();
    EXPECT_EQ(field->WertIntegerMember()->GetAsInteger(), 1);
    EXPECT_TRUE(combo->isEnabled());
}

// The registry's chooser answers the chosen folder's interface.
TEST_F(ObjectPickers, TheRegistrysSelectOrdnerAnswersTheChosenFolder) {
    WhenModal([this](QWidget& w) {
        auto& chooser = static_cast<TfrmSelectOrdner&>(w);
        EXPECT_EQ(chooser.Choice().EntryClass(), TNotiz::StaticClass());
        chooser.Tree().setCurrentItem(chooser.ItemOf(folders[2]));
        QTest::mouseClick(&chooser.OkButton(), Qt::LeftButton);
    });
    InterfacePtr<TDialogValues> values(new TDialogValues);
    values->SetItem("entryclass", Variant("Notiz"));
    // Wraps the same object that values points to, so what the proxy stores in it can be read
    // through values afterwards.
    const Variant held{InterfacePtr<IInterface>(values)};
    TSelectOrdnerProxy proxy;
    ASSERT_TRUE(proxy.Execute(held));
    // The answer comes back under "resultobj" as an interface; AdaptedObject leads from it to the
    // folder itself for the comparison.
    EXPECT_EQ(AdaptedObject(values->Item("resultobj").AsInterface().get()), folders[2]);
}

}  // namespace
}  // namespace kalmor::test
