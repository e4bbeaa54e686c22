// Editing the object grid's cells and its new row without a widget: the
// apply policies, refused values, check-box text, the placeholders of the
// new row and the object that the first keystroke creates.
#include "binding/xonKernGridEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "binding/KernControlBinding.h"
#include "binding/KernListHandles.h"
#include "binding/XonKernEdit.h"
#include "binding/xonKernCombo.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/xonSortComparer.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// A grid over Anna's children sorted by name: the indicator column, then
// name, alter and aktiv; new persons become Anna's children.
class GridEditing : public BindingSpace {
protected:
    // Loops in some tests call this again on the same fixture object, so the counter and the
    // replayed text are set back by hand. The base comes first because NewPerson needs its object
    // space.
    void SetUp() override {
        BindingSpace::SetUp();
        created = 0;
        replayed.clear();
        grid = std::make_unique<TxonKernGrid>(&form, "frm.grd");
        // The position in this list is the column index used in the tests: 1 is name, 2 alter, 3
        // aktiv. Column 0 gets no expression as it is the indicator.
        for (const char* expression : {"", "name", "alter", "aktiv"})
            grid->AddColumn()->KernProperties().SetExpression(expression);
        grid->SetVisibleRowCount(10);
        anna = NewPerson("Anna");
        comparer.SetExpression("name");
        handle = std::make_unique<TKernListHandle>();
        handle->SetRoot(anna);
        handle->SetExpression("children");
        handle->SetKernComparer(&comparer);
        editor = std::make_unique<TxonKernGridEditor>(*grid);
        editor->EditorMode = true;
        // Runs when the new row needs an object. The person is made nameless under Anna, so the
        // handle's list takes it in; the count lets a test see that one keystroke makes one
        // object.
        editor->OnNewAtEnd = [this](TxonKernCustomGrid*) {
            ++created;
            return NewPerson("", anna);
        };
        // The widget types the replayed character into the new cell.
        editor->OnReplayCharacter = [this](char32_t c) {
            replayed += static_cast<char>(c);
            editor->SetEditText(grid->Col(), grid->DataRow(), std::string(1, static_cast<char>(c)));
        };
    }
    // From user to used: the editor works on the grid, the grid shows the handle, and the handle's
    // root lives in the space that the base closes last.
    void TearDown() override {
        editor.reset();
        grid.reset();
        handle.reset();
        BindingSpace::TearDown();
    }
    void Show(const std::vector<std::string>& names) {
        for (const std::string& name : names) NewPerson(name, anna);
        grid->SetKernHandle(handle.get());
        Pass();
    }
    // The editor on a cell.
    void Edit(int column, int dataRow) {
        // Data rows count from 0 below the fixed rows: with the title row alone, data row 0 is
        // grid row 1. SetCurrentCell wants the grid row, hence the offset.
        grid->SetCurrentCell(column, grid->GetFixedRows() + dataRow);
        editor->UpdateContents();
    }
    // The names of the data rows joined with "|", such as "Bo|Cleo|A". The row of placeholders is
    // not among the row followers and so is missing here.
    std::string Rows() {
        std::string text;
        for (int i = 0; i < grid->RowFollowerCount(); ++i) text += (i ? "|" : "") + grid->GetCellText(1, i);
        return text;
    }
    TKernObject* LastChild() {
        // Last in the handle's order, not by age. The list must not be empty, as the index would
        // then be -1.
        TKernList* list = handle->GetList();
        return static_cast<TKernObject*>(list->GetElement(list->Count() - 1));
    }

    int form = 0;
    TxonSortComparer comparer;
    std::unique_ptr<TxonKernGrid> grid;
    std::unique_ptr<TKernListHandle> handle;
    std::unique_ptr<TxonKernGridEditor> editor;
    TKernObject* anna = nullptr;
    int created = 0;
    std::string replayed;
};

TEST_F(GridEditing, OneCharacterInTheNewRowCreatesTheObjectKeepsItLastAndShowsTheCharacter) {
    for (TxonAddMode mode : {TxonAddMode::amOnArrow, TxonAddMode::amPermanent}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TearDown();
        SetUp();
        grid->SetAddMode(mode);
        Show({"Bo", "Cleo"});
        grid->SetCurrentCell(1, grid->GetFixedRows() + 1);
        // The cursor stands on Cleo, the last data row. With amOnArrow the new row appears after
        // Down from there; with amPermanent it is there already as the last grid row.
        if (mode == TxonAddMode::amOnArrow) grid->KeyDown(TxonGridKey::Down, {});
        else grid->SetCurrentCell(1, grid->RowCount() - 1);
        ASSERT_TRUE(editor->IsNewRow(grid->DataRow()));
        editor->UpdateContents();
        ASSERT_TRUE(editor->CanEditShow());

        // The object is made inside this call, while the character stays pending until the pass,
        // which replays it into the new object's cell through OnReplayCharacter.
        editor->SetEditText(1, grid->DataRow(), "A");
        EXPECT_EQ(created, 1);
        EXPECT_EQ(editor->PendingText(), "A");
        Pass();
        EXPECT_EQ(replayed, "A");
        EXPECT_EQ(editor->PendingText(), "");
        // The editor sits on the new object's cell, the last row although
        // "A" sorts first.
        EXPECT_EQ(grid->DataRow(), 2);
        EXPECT_FALSE(editor->IsNewRow(grid->DataRow()));
        editor->Commit();
        Pass();
        EXPECT_EQ(Name(LastChild()), "A");
        EXPECT_EQ(Rows(), "Bo|Cleo|A");
        EXPECT_EQ(grid->NewRowShown(), mode == TxonAddMode::amPermanent);
        // One title row and three persons make 4 rows; amPermanent adds a new row below them for
        // 5.
        EXPECT_EQ(grid->RowCount(), grid->GetFixedRows() + 3 + (mode == TxonAddMode::amPermanent ? 1 : 0));
        if (mode == TxonAddMode::amPermanent) {
            EXPECT_EQ(editor->CellText(1, 3), "") << "a fresh new row";
        }
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

TEST_F(GridEditing, PlaceholdersAreCopiedIntoTheCreatedObjectAndResetAfterwards) {
    grid->SetAddMode(TxonAddMode::amPermanent);
    Show({"Bo"});
    // The alter column holds a value typed before the name; a failing
    // creation drops the typed text and the cell's change.
    grid->SetCurrentCell(2, grid->RowCount() - 1);
    editor->UpdateContents();
    editor->OnNewAtEnd = [](TxonKernCustomGrid*) -> TKernElement* { throw Exception("Kein Projekt"); };
    // Bo is data row 0, so data row 1 is the new row. The handler's exception comes out of
    // SetEditText itself, so the caller sees the failure at the keystroke.
    EXPECT_THROW(editor->SetEditText(2, 1, "41"), Exception);
    EXPECT_EQ(editor->PendingText(), "");
    Pass();
    EXPECT_EQ(editor->CellText(2, 1), "");

    editor->OnNewAtEnd = [this](TxonKernCustomGrid*) { return NewPerson("", anna); };
    // Fills the name's placeholder directly, without the editor. The keystroke in alter then
    // creates the person, and both values must reach it.
    static_cast<TBAString*>(editor->GhostElement(1))->SetAsString("Dora");
    editor->SetEditText(2, 1, "4");
    Pass();
    editor->Commit();
    Pass();
    EXPECT_EQ(Name(LastChild()), "Dora") << "the name's placeholder";
    EXPECT_EQ(Eval(LastChild(), "alter"), "4") << "the typed character, replayed";
    // Dora took data row 1, so the new row is now data row 2.
    EXPECT_EQ(editor->CellText(1, 2), "") << "the placeholders are reset";
}

TEST_F(GridEditing, AValueSetPlaceholderHoldsTheChosenValueAsItIsAndAssignsItOnCreation) {
    TKernValueSetHandle values;
    TxonKernCombo combo(&form, "frm.cbxAlter");
    combo.SetLookupHandle(&values);
    TxonCellControl control;
    control.Kind = TxonCellControlKind::Combo;
    control.Combo = &combo;
    // The combo's value-set lookup decides the placeholder's type: without a combo the alter
    // column has a TBAString, as other tests here use it.
    editor->SetColumnControl(2, control);
    grid->SetAddMode(TxonAddMode::amPermanent);
    Show({"Bo"});
    auto* ghost = dynamic_cast<TBAGhostValueSet*>(editor->GhostElement(2));
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->GetValues()->Count(), 20);
    EXPECT_EQ(ghost->GetValues()->FindByInteger(19)->GetText(1), "value19");
    EXPECT_TRUE(ghost->IsNull());

    grid->SetCurrentCell(2, grid->RowCount() - 1);
    editor->UpdateContents();
    EXPECT_TRUE(editor->Bound());
    ASSERT_EQ(combo.GetLink(), ghost) << "the combo writes the placeholder";
    // A lookup value beyond the placeholder's 0 to 19.
    TBAValueSetValue large(25, {"", "Fünfundzwanzig"});
    int links = 0;
    // The handler already in the combo is the editor's, and it creates the object. This local
    // hides the fixture's counter of the same name; the wrapper below must call it or no person
    // would be made.
    auto created = combo.OnAfterLink;
    combo.OnAfterLink = [&] {
        ++links;
        // Checked before the creation, as the placeholder is reset after it. Code 25 stays
        // although the placeholder lists 0 to 19, and representation 1 is empty because that is
        // the value's first text.
        EXPECT_EQ(ghost->GetValueCode(), 25) << "kept, not cut";
        EXPECT_EQ(ghost->GetStringRepresentation(1), "");
        created();
    };
    // As the combo applies a row.
    ASSERT_TRUE(ComboApplyLink(combo.GetRoot(), "", &large, 0));
    // Comes after the link has taken the value: the creation copies what the placeholder holds by
    // then.
    combo.OnAfterLink();
    EXPECT_EQ(links, 1);
    Pass();
    EXPECT_EQ(Eval(LastChild(), "alter"), "25");
    EXPECT_TRUE(ghost->IsNull()) << "reset after creation";
    // The combo is a local of this test while the editor lives until TearDown, so the column lets
    // go of it here.
    editor->SetColumnControl(2, {});
}

TEST_F(GridEditing, ApplyPoliciesWriteOnEachKeyOnLeavingOrOnDemand) {
    struct Case {
        TKernApplyPolicy policy;
        bool afterTyping, afterCommit;
    };
    // bapChange stores with the keystroke, bapExit waits for Commit, and bapDemand stores at
    // neither point, so Commit leaves "Bo" in place.
    for (const Case& c : {Case{TKernApplyPolicy::bapChange, true, true}, Case{TKernApplyPolicy::bapExit, false, true},
                          Case{TKernApplyPolicy::bapDemand, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        TearDown();
        SetUp();
        grid->Columns().GetItem(1)->KernProperties().ApplyPolicy = c.policy;
        Show({"Bo"});
        Edit(1, 0);
        editor->SetEditText(1, 0, "Bea");
        EXPECT_EQ(Name(LastChild()) == "Bea", c.afterTyping);
        editor->Commit();
        EXPECT_EQ(Name(LastChild()) == "Bea", c.afterCommit);
    }
}

// A value typed under bapExit is written before the rows it lives in go
// away: when the grid gets another handle, when the edited row leaves the
// list and when another row comes in.
TEST_F(GridEditing, APendingCellIsWrittenBeforeItsRowsChange) {
    enum class Change { Handle, EditedRowLeaves, RowComesIn };
    for (Change change : {Change::Handle, Change::EditedRowLeaves, Change::RowComesIn}) {
        SCOPED_TRACE(static_cast<int>(change));
        TearDown();
        SetUp();
        grid->Columns().GetItem(1)->KernProperties().ApplyPolicy = TKernApplyPolicy::bapExit;
        Show({"Bo", "Cleo"});
        TKernObject* bo = static_cast<TKernObject*>(handle->GetList()->GetElement(0));
        Edit(1, 0);
        editor->SetEditText(1, 0, "Bert");
        // Shows that the text is still pending; without this the later check would also pass for a
        // value stored at the keystroke.
        ASSERT_EQ(Name(bo), "Bo");
        TKernListHandle others;
        switch (change) {
            case Change::Handle:
                others.SetRoot(NewPerson("Dora"));
                others.SetExpression("children");
                grid->SetKernHandle(&others);
                break;
            case Change::EditedRowLeaves:
                // The manager reference and the children are two ends of one link: with Dora as
                // manager, Bo leaves Anna's list.
                static_cast<TKernObjectReference*>(bo->MemberByName("manager"))->SetKernObject(NewPerson("Dora"));
                break;
            case Change::RowComesIn:
                NewPerson("Emil", anna);
                break;
        }
        Pass();
        EXPECT_EQ(Name(bo), "Bert");
        EXPECT_TRUE(errors.empty()) << errors.front();
        // Nothing is left to write.
        editor->Commit();
        // The other handle is destroyed at the end of the round, so the grid gives it up first.
        grid->SetKernHandle(nullptr);
    }
}

// A value refused while the rows change is reported by the pass that
// changed them; the rows are current all the same.
TEST_F(GridEditing, ARefusalWhileTheRowsChangeIsReportedAfterTheRowsAreCurrent) {
    TKernAsStringRenderer refusing;
    // Refuses any text on writing while reading stays as it was, so the cells can still show the
    // stored names.
    refusing.OnSetAsString = [](TKernDirectElement*, const std::string&, int32_t, const std::string&) {
        throw Exception("Ungültiger Wert");
    };
    grid->Columns().GetItem(1)->KernProperties().ApplyPolicy = TKernApplyPolicy::bapExit;
    grid->Columns().GetItem(1)->KernProperties().SetRenderer(&refusing);
    Show({"Bo", "Cleo"});
    TKernObject* bo = static_cast<TKernObject*>(handle->GetList()->GetElement(0));
    Edit(1, 0);
    editor->SetEditText(1, 0, "Bert");
    // Bo leaves the list with a text pending, so the write is tried during the change and fails.
    // The exception must not stop the rows from being updated: it lands in errors, and the rows
    // read "Cleo".
    static_cast<TKernObjectReference*>(bo->MemberByName("manager"))->SetKernObject(NewPerson("Dora"));
    Pass();
    ASSERT_EQ(errors.size(), 1u);
    // rfind from position 0 is a starts-with test, so the message may go on after the handler's
    // text.
    EXPECT_EQ(errors.front().rfind("Ungültiger Wert", 0), 0u) << errors.front();
    EXPECT_EQ(Name(bo), "Bo");
    EXPECT_EQ(Rows(), "Cleo");
    // The renderer dies with this test body and the grid does not, so the column must not keep it.
    grid->Columns().GetItem(1)->KernProperties().SetRenderer(nullptr);
}

TEST_F(GridEditing, ARejectedValueRaisesOnLeavingAndTheCellShowsTheStoredValueAgain) {
    TKernAsStringRenderer refusing;
    refusing.OnSetAsString = [](TKernDirectElement*, const std::string&, int32_t, const std::string&) {
        throw Exception("Ungültiger Wert");
    };
    grid->Columns().GetItem(1)->KernProperties().SetRenderer(&refusing);
    Show({"Bo"});
    Edit(1, 0);
    // Goes through without an exception, since no policy was set and the default does not write at
    // the keystroke; the refusal comes from Commit.
    editor->SetEditText(1, 0, "Bea");
    EXPECT_THROW(editor->Commit(), Exception);
    Pass();
    EXPECT_EQ(Name(LastChild()), "Bo");
    EXPECT_EQ(grid->GetCellText(1, 0), "Bo");
    grid->Columns().GetItem(1)->KernProperties().SetRenderer(nullptr);
}

TEST_F(GridEditing, ACheckBoxWritesTOrFAndReadOnlyCellsAreNotEdited) {
    TxonCellControl box;
    box.Kind = TxonCellControlKind::CheckBox;
    editor->SetColumnControl(3, box);
    // "T" and "F" are the booleans' second representation.
    grid->Columns().GetItem(3)->KernProperties().SetRepresentation(2);
    Show({"Bo"});
    Edit(3, 0);
    EXPECT_FALSE(editor->Bound());
    for (const char* text : {"T", "F", "T"}) {
        // The check box is not bound to the member, so its text travels through ControlChanged and
        // Commit. "T" then reads as "Y" because Eval gives the value in another representation
        // than the column.
        editor->ControlChanged(text);
        editor->Commit();
        EXPECT_EQ(Eval(LastChild(), "aktiv"), std::string(text) == "T" ? "Y" : "N") << text;
        Pass();
        editor->UpdateContents();
        EXPECT_EQ(editor->Checked(), std::string(text) == "T");
    }

    TKernAsStringRenderer refusing;
    refusing.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
    grid->Columns().GetItem(1)->KernProperties().SetRenderer(&refusing);
    Pass();
    Edit(1, 0);
    // A renderer that forbids changes still lets the editor open, read-only; ColReadOnly below
    // keeps it from opening at all.
    EXPECT_TRUE(editor->CanEditShow());
    EXPECT_FALSE(editor->CanEditModify());
    EXPECT_TRUE(editor->ReadOnly());
    grid->Columns().GetItem(2)->ColReadOnly = true;
    Edit(2, 0);
    EXPECT_FALSE(editor->CanEditShow());
    grid->Columns().GetItem(1)->KernProperties().SetRenderer(nullptr);
}

TEST_F(GridEditing, AnEditThatSelectsObjectsFillsTheNewRowsReferenceAndCreatesTheObject) {
    TKernObject* boss = NewPerson("Chef");
    xongrid::TKernGridColumn* column = grid->Columns().GetItem(2);
    column->KernProperties().SetExpression("manager.name");
    // The column shows the manager's name but writes the manager itself, so its placeholder is an
    // object reference and not a text.
    column->SetWriteableExpression("manager");
    TKernSingleControl<TKernStringFollowerController> control(&form, "frm.edtManager");
    TXonKernEdit rules(control.Controller(), control.Follower());
    rules.OnSelectObject = [&](TKernObject*& object) { object = boss; };
    bool readOnly = false;
    TxonCellControl edit;
    edit.Kind = TxonCellControlKind::Edit;
    edit.Edit = &rules;
    edit.EditBinding = &control.Binding();
    edit.EditSelectsObjects = true;
    edit.SetEditReadOnly = [&](bool value) { readOnly = value; };
    editor->SetColumnControl(2, edit);
    editor->OnNewAtEnd = [this](TxonKernCustomGrid*) {
        ++created;
        // Made without a parent, unlike in SetUp: the link to a manager has to come from the
        // placeholder.
        return NewPerson("Neu");
    };
    grid->SetAddMode(TxonAddMode::amPermanent);
    Show({"Bo"});
    ASSERT_NE(dynamic_cast<TKernObjectReference*>(editor->GhostElement(2)), nullptr);
    grid->SetCurrentCell(2, grid->RowCount() - 1);
    editor->UpdateContents();
    EXPECT_TRUE(editor->Bound());
    EXPECT_EQ(control.Binding().GetKernHandle(), &editor->Handle());
    Pass();
    rules.ButtonAction(TXonKernEditButton::Select);
    EXPECT_EQ(created, 1);
    Pass();
    // "Neu" takes the chosen boss and so becomes one of his people.
    EXPECT_EQ(Eval(boss, "children.name"), "Neu");
    EXPECT_EQ(static_cast<TKernObjectReference*>(editor->GhostElement(2))->GetKernObject(), nullptr);
    EXPECT_FALSE(readOnly);
    // On a data row the edit follows the row's member.
    Edit(2, 0);
    Pass();
    // Neu belongs to Chef and not to Anna, so LastChild is still Bo, the person in data row 0.
    EXPECT_EQ(control.Follower().Value(), Member(LastChild(), "manager"));
    editor->SetColumnControl(2, {});
}

TEST_F(GridEditing, TheFormsDefaultsFillThePlaceholdersAndAreAskedAgainAfterEachCreation) {
    std::vector<std::string> asked;
    editor->OnGetDefaultValues = [&](TxonKernCustomGrid*, const std::string& expression, TKernElement* ghost,
                                     TKernSubscriber*, bool subscribe) {
        asked.push_back(expression + (subscribe ? "+" : "-"));
        if (expression == "name") static_cast<TBAString*>(ghost)->SetAsString("Neu");
    };
    grid->SetAddMode(TxonAddMode::amPermanent);
    Show({"Bo"});
    grid->SetCurrentCell(2, grid->RowCount() - 1);
    editor->UpdateContents();
    EXPECT_EQ(editor->CellText(1, 1), "Neu");
    editor->SetEditText(2, 1, "7");
    Pass();
    editor->Commit();
    EXPECT_EQ(Name(LastChild()), "Neu");
    EXPECT_EQ(Eval(LastChild(), "alter"), "7");
    // The order of the questions is left open, so the list is sorted. A "+" marks a question with
    // subscription, a "-" one without: name and alter are asked once either way, aktiv and the
    // indicator not at all.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"alter+", "alter-", "name+", "name-"}));
}

// Outside an open editor the new row shows its placeholders: the form's
// default in the name column, a typed age, nothing in the indicator.
TEST_F(GridEditing, TheNewRowShowsItsPlaceholdersWithoutAnEditor) {
    struct TTextCanvas : ICanvas {
        void DrawText(const std::string& text, const TKernRect&, TKernDrawFlags) override { drawn += text; }
        std::string drawn;
    };
    editor->OnGetDefaultValues = [&](TxonKernCustomGrid*, const std::string& expression, TKernElement* ghost,
                                     TKernSubscriber*, bool) {
        if (expression == "name") static_cast<TBAString*>(ghost)->SetAsString("Neu");
    };
    editor->OnNewAtEnd = nullptr;
    grid->SetAddMode(TxonAddMode::amPermanent);
    Show({"Bo"});
    static_cast<TBAString*>(editor->GhostElement(2))->SetAsString("7");
    Pass();
    struct Case {
        int column;
        std::string shown;
    };
    for (const Case& c : {Case{0, ""}, Case{1, "Neu"}, Case{2, "7"}, Case{3, ""}}) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(grid->GetCellText(c.column, 1), c.shown);
        TTextCanvas canvas;
        grid->DrawCell(c.column, 1, canvas, TKernRect{0, 0, 80, 17});
        EXPECT_EQ(canvas.drawn, c.shown);
    }
    EXPECT_EQ(grid->GetCellText(1, 0), "Bo");
    EXPECT_EQ(created, 0);
}

// A column whose embedded control shows its texts otherwise (an edit in
// upper case, one with a password character) draws its cells outside the
// editor as the control shows them, the new row's placeholder too; the
// cell's text stays the stored one and the other columns draw it plainly.
TEST_F(GridEditing, CellsOutsideTheEditorDrawAsTheirEmbeddedControlShowsTheText) {
    struct TTextCanvas : ICanvas {
        void DrawText(const std::string& text, const TKernRect&, TKernDrawFlags) override { drawn += text; }
        std::string drawn;
    };
    grid->SetAddMode(TxonAddMode::amPermanent);
    Show({"Bo"});
    Set(static_cast<TKernObject*>(handle->GetList()->GetElement(0)), "alter", Variant(int32_t{42}));
    TxonCellControl upper;
    upper.Kind = TxonCellControlKind::Other;
    upper.ShownText = [](const std::string& text) {
        std::string shown = text;
        // toupper needs a value in the unsigned char range, hence the inner cast: other negative
        // values than EOF are undefined behaviour.
        for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return shown;
    };
    TxonCellControl password;
    password.Kind = TxonCellControlKind::Other;
    password.ShownText = [](const std::string& text) { return std::string(text.size(), '*'); };
    editor->SetColumnControl(1, upper);
    editor->SetColumnControl(3, password);
    static_cast<TBAString*>(editor->GhostElement(1))->SetAsString("neu");
    Pass();
    const std::string aktiv = grid->GetCellText(3, 0);
    // With an empty text the expected asterisks would be empty too, and the comparison would prove
    // nothing.
    ASSERT_FALSE(aktiv.empty());
    struct Case {
        int column, dataRow;
        std::string drawn, text;
    };
    // Data row 1 is the new row, so its placeholder "neu" is drawn as "NEU" just as "Bo" is drawn
    // as "BO". Column 2 has no control and draws 42 as it is.
    for (const Case& c : {Case{1, 0, "BO", "Bo"}, Case{2, 0, "42", "42"},
                          Case{3, 0, std::string(aktiv.size(), '*'), aktiv}, Case{1, 1, "NEU", "neu"}}) {
        SCOPED_TRACE(std::to_string(c.column) + "/" + std::to_string(c.dataRow));
        TTextCanvas canvas;
        grid->DrawCell(c.column, c.dataRow, canvas, TKernRect{0, 0, 80, 17});
        EXPECT_EQ(canvas.drawn, c.drawn);
        EXPECT_EQ(grid->GetCellText(c.column, c.dataRow), c.text);
    }
    // Without the control the column draws its text again.
    editor->SetColumnControl(1, {});
    TTextCanvas plain;
    grid->DrawCell(1, 0, plain, TKernRect{0, 0, 80, 17});
    EXPECT_EQ(plain.drawn, "Bo");
}

TEST_F(GridEditing, WithoutHandlerAndWithoutElementTypeNoObjectIsMade) {
    // SetUp installed a handler and this test gives the grid no list, so neither source of a new
    // object remains. Outside the designer that raises; with Designing the answer is null.
    editor->OnNewAtEnd = nullptr;
    EXPECT_EQ(MessageOf<Exception>([&] { editor->AddNewAtEnd(); }),
              "TxonKernCustomGrid.AddNewAtEnd: no handler assigned.");
    editor->Designing = true;
    EXPECT_EQ(editor->AddNewAtEnd(), nullptr);
}

}  // namespace
