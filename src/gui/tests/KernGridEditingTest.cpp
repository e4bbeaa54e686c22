// Editing the object grid's cells offscreen: a typed key opens the cell
// editor and types into it, the first key in the new row creates the object
// and goes on in its cell, a check-box column writes "T" and "F", Escape
// drops the change. GridEditingScreenshot grabs the lookup combo open over
// a grid of twenty rows and a grid with its cell editor open.
#include "gui/controls/KernGridEditing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/models/KernGridModel.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/xonSortComparer.h"
#include "ocl/KernOclStandardOperations.h"
#include "testing/binding/BindingSpace.h"

namespace kalmor::test {
namespace {

// A grid of Anna's children sorted by name: the indicator, name, alter and
// aktiv (as "T"/"F"); new persons become her children.
class QtGridEditing : public BindingSpace {
protected:
    void SetUp() override {
        SetOclExtensionHook(nullptr);
        BindingSpace::SetUp();
        // Anna is the root of the list and the parent of the people the tests make through Show.
        anna = NewPerson("Anna");
        comparer = std::make_unique<TxonSortComparer>();
        handle = std::make_unique<TKernListHandle>();
        people = std::make_unique<TKernListHandle>();
        window = std::make_unique<QWidget>();
        window->resize(420, 300);
        auto* layout = new QVBoxLayout(window.get());
        view = new TKernGridView(window.get(), "frm.grdKinder");
        layout->addWidget(view);
        TxonKernGrid& grid = view->Grid();
        // One fixed column, the indicator, stands at the left. The tests therefore count name,
        // alter and aktiv as columns 1, 2 and 3.
        grid.SetFixedCols(1);
        for (const char* expression : {"", "name", "alter", "aktiv"}) {
            xongrid::TKernGridColumn* column = grid.AddColumn();
            column->KernProperties().SetExpression(expression);
            column->SetWidth(expression[0] ? 110 : 14);
        }
        grid.Columns().GetItem(1)->Title().SetCaption("Name");
        grid.Columns().GetItem(2)->Title().SetCaption("Alter");
        grid.Columns().GetItem(3)->Title().SetCaption("Aktiv");
        // This representation is what makes aktiv show as "T" or "F" in the cell, while evaluating
        // the attribute itself gives "Y" or "N".
        grid.Columns().GetItem(3)->KernProperties().SetRepresentation(2);
        grid.Columns().GetItem(2)->SetAlignment(TKernAlignment::Right);
        comparer->SetExpression("name");
        handle->SetRoot(anna);
        handle->SetExpression("children");
        // The handle keeps a plain pointer to the comparer, which is why TearDown frees the
        // handles first.
        handle->SetKernComparer(comparer.get());
        editing = new TKernGridCellEditing(*view);
        // The grid calls this when the new row needs an object. The counter lets a test prove that
        // one entry makes one person, however many keys are typed.
        editing->Editor().OnNewAtEnd = [this](TxonKernCustomGrid*) {
            ++created;
            return NewPerson("", anna);
        };
    }
    void TearDown() override {
        // The order matters: the grid goes before the handles it shows, the handles before the
        // comparer they sort with, and the space with its objects last.
        window.reset();
        people.reset();
        handle.reset();
        comparer.reset();
        BindingSpace::TearDown();
    }
    void Show(const std::vector<std::string>& names) {
        for (const std::string& name : names) NewPerson(name, anna);
        // The handle is attached once the people exist, so the grid starts with its rows in place.
        view->Grid().SetKernHandle(handle.get());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Keys typed into the grid need its focus, and a window that is not shown and active
        // cannot give it.
        view->setFocus();
        Round();
    }
    void Round() {
        for (int i = 0; i < 3; ++i) {
            // Passes and Qt's events alternate, since each can leave work for the other: a changed
            // object repaints cells, and a handled key changes objects.
            Pass();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    std::string Shown(int row, int column) {
        // Rows count from the first data row, without the title, but columns include the
        // indicator: Shown(0, 1) is the first person's name. The text comes from the model, so
        // what an embedded edit does to its display is not seen here.
        return view->Model().index(row, column).data().toString().toStdString();
    }
    // Null both when no editor is open and when the open one is not a line edit, for example a
    // check box.
    QLineEdit* CellEdit() { return qobject_cast<QLineEdit*>(editing->EditorWidget()); }
    // The alter column shows and writes the manager.
    void ManagerColumn() {
        xongrid::TKernGridColumn* column = view->Grid().Columns().GetItem(2);
        // Two expressions are needed: the cell shows a text, the manager's name, but a choice has
        // to replace the reference and not rename the manager.
        column->KernProperties().SetExpression("manager.name");
        column->SetWriteableExpression("manager");
    }
    // Bo's row (kept when his manager changes), current on the manager.
    TKernObject* ShowBoOnHisManager() {
        Show({"Bo"});
        // Bo is fetched while he is still in the list of Anna's children, which is where LastChild
        // looks.
        TKernObject* bo = LastChild();
        people->SetRoot(anna);
        // Selecting by name from the whole class does not depend on the manager. In Anna's
        // children Bo's row would vanish as soon as he got another one.
        people->SetExpression("Person.allInstances->select(p | p.name = 'Bo')");
        view->Grid().SetKernHandle(people.get());
        // Grid rows include the title rows, so data row 0 is grid row GetFixedRows().
        view->Grid().SetCurrentCell(2, view->Grid().GetFixedRows());
        Round();
        return bo;
    }
    TKernObject* LastChild() {
        TKernList* list = handle->GetList();
        // Last in the order of names, not of creation: with Bo and Cleo this is Cleo. The list
        // must have at least one person.
        return static_cast<TKernObject*>(list->GetElement(list->Count() - 1));
    }

    std::unique_ptr<QWidget> window;
    // Both are plain pointers into the widgets made by SetUp and are set anew for each space.
    TKernGridView* view = nullptr;
    TKernGridCellEditing* editing = nullptr;
    // Made for each space: a handle kept from a space freed before would
    // still hold what it derived there.
    std::unique_ptr<TxonSortComparer> comparer;
    std::unique_ptr<TKernListHandle> handle;
    std::unique_ptr<TKernListHandle> people;
    TKernObject* anna = nullptr;
    int created = 0;
};

TEST_F(QtGridEditing, TheFirstKeyInTheNewRowCreatesTheObjectAndGoesOnInItsCell) {
    for (TxonAddMode mode : {TxonAddMode::amOnArrow, TxonAddMode::amPermanent}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // The framework has already run SetUp once, so each mode first takes that space down and
        // then starts with a fresh one.
        TearDown();
        SetUp();
        // SetUp does not reset the counter, so it is done here for the second mode.
        created = 0;
        view->Grid().SetAddMode(mode);
        Show({"Bo", "Cleo"});
        TxonKernGrid& grid = view->Grid();
        // Data row 1 is Cleo, the last person, and the place from which Down leads into a new row.
        grid.SetCurrentCell(1, grid.GetFixedRows() + 1);
        if (mode == TxonAddMode::amOnArrow) QTest::keyClick(view, Qt::Key_Down);
        else grid.SetCurrentCell(1, grid.RowCount() - 1);
        Round();
        ASSERT_TRUE(editing->Editor().IsNewRow(grid.DataRow()));

        QTest::keyClick(view, Qt::Key_Z);
        Round();
        // Creating the object and opening the editor both come from this one key, and the key
        // itself must not get lost: the editor starts with "z".
        EXPECT_EQ(created, 1);
        ASSERT_NE(CellEdit(), nullptr) << "the editor goes on in the new object's cell";
        EXPECT_EQ(CellEdit()->text().toStdString(), "z");
        // The person still has no name and would sort to the front; the row must stay at 2, behind
        // Bo and Cleo, or the editor would sit on someone else.
        EXPECT_EQ(grid.DataRow(), 2) << "the new object stays the last row";
        QTest::keyClicks(CellEdit(), "oe");
        // Moving to another row closes the editor and writes its text, so "z" and "oe" become
        // "zoe".
        QTest::keyClick(CellEdit(), Qt::Key_Up);
        Round();
        EXPECT_EQ(CellEdit(), nullptr);
        EXPECT_EQ(Name(LastChild()), "zoe");
        EXPECT_EQ(Shown(2, 1), "zoe");
        // Three people, and in the permanent mode one more row for the next new object, which
        // makes 4.
        EXPECT_EQ(view->Model().rowCount(), mode == TxonAddMode::amPermanent ? 4 : 3);
        // Leaving the row must not have created a second person.
        EXPECT_EQ(created, 1);
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(QtGridEditing, ACheckBoxColumnWritesTAndFAndEscapeDropsTypedText) {
    // The column gets its control before the grid is shown and any editor opened.
    editing->SetColumnCheckBox(3);
    Show({"Bo"});
    TxonKernGrid& grid = view->Grid();
    grid.SetCurrentCell(3, grid.GetFixedRows());
    Round();
    ASSERT_TRUE(editing->OpenEditor());
    auto* box = qobject_cast<QCheckBox*>(editing->EditorWidget());
    ASSERT_NE(box, nullptr);
    for (bool ticked : {true, false}) {
        box->setChecked(ticked);
        // True writes the value, and it is checked before the Round: the object changes at once,
        // the cell's text with the next passes.
        editing->CloseEditor(true);
        EXPECT_EQ(Eval(LastChild(), "aktiv"), ticked ? "Y" : "N");
        Round();
        EXPECT_EQ(Shown(0, 3), ticked ? "T" : "F");
        // Opening the editor again shows that it reads the stored value. The box is fetched anew,
        // because closing ended the use of the earlier one.
        ASSERT_TRUE(editing->OpenEditor());
        box = qobject_cast<QCheckBox*>(editing->EditorWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), ticked);
    }
    // False closes without writing, so the "F" of the last round stays.
    editing->CloseEditor(false);

    grid.SetCurrentCell(1, grid.GetFixedRows());
    Round();
    // The key goes to the grid and not to an editor, as none is open yet.
    QTest::keyClick(view, Qt::Key_X);
    ASSERT_NE(CellEdit(), nullptr);
    EXPECT_EQ(CellEdit()->text().toStdString(), "x") << "the key replaces the cell's text";
    // Escape is sent to the editor, since that is where the typed text lives until it is written.
    QTest::keyClick(CellEdit(), Qt::Key_Escape);
    Round();
    EXPECT_EQ(CellEdit(), nullptr);
    EXPECT_EQ(Name(LastChild()), "Bo");
    EXPECT_EQ(Shown(0, 1), "Bo");
}

TEST_F(QtGridEditing, AnEmbeddedComboWritesTheCellsLinkItself) {
    // Bo's manager is Anna at first. Carl and Dora belong to Chef, so choosing one of them really
    // changes the link.
    TKernObject* boss = NewPerson("Chef");
    NewPerson("Carl", boss);
    NewPerson("Dora", boss);
    TxonKernGrid& grid = view->Grid();
    ManagerColumn();
    grid.Columns().GetItem(2)->SetAlignment(TKernAlignment::Left);
    auto* combo = new TKernCombo(window.get(), "frm.cbxManager");
    TxonKernCombo& rules = combo->Combo();
    // Unlike a combo standing alone, this one gets neither a root nor a link expression: the cell
    // provides both when its editor opens.
    rules.KernProperties().SetExpression("name");
    rules.Columns().Add()->KernProperties().SetExpression("name");
    rules.Columns().GetItem(0)->SetWidth(120);
    rules.Loaded();
    TKernExpressionHandle lookup;
    lookup.SetRoot(boss);
    rules.SetLookupHandle(&lookup);
    rules.SetLookupExpression("children");
    // From here on the column opens this very widget as its editor; it stays the test's to delete.
    editing->SetColumnCombo(2, combo);
    TKernObject* bo = ShowBoOnHisManager();
    ASSERT_TRUE(editing->OpenEditor());
    ASSERT_EQ(editing->EditorWidget(), combo);
    EXPECT_TRUE(editing->Editor().Bound());
    // Opening the editor has bound the combo to Bo's row and to his manager as a single link.
    EXPECT_EQ(rules.GetRoot(), bo);
    EXPECT_EQ(ComboLinkKind(rules.GetLink()), TxonComboLinkKind::SingleLink);
    Round();
    // Alt+Down and Alt+Up open and close the combo; the editor stays.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
        QTest::keyClick(combo, key, Qt::AltModifier);
        // Down comes first and opens, Up then closes. Without Alt, Up would leave the cell, as it
        // does further down.
        EXPECT_EQ(combo->DropDownWindow()->isVisible(), key == Qt::Key_Down);
        EXPECT_EQ(editing->EditorWidget(), combo);
        EXPECT_EQ(grid.DataRow(), 0);
    }
    QTest::keyClick(combo, Qt::Key_D);
    EXPECT_TRUE(combo->DropDownWindow()->isVisible());
    // D fits Dora among Chef's children; Carl and Dora are the rows.
    EXPECT_EQ(combo->text().toStdString(), "Dora");
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_FALSE(combo->DropDownWindow()->isVisible());
    EXPECT_EQ(Eval(bo, "manager.name"), "Dora");
    EXPECT_EQ(editing->EditorWidget(), combo) << "Enter in the drop-down only chooses";
    // With the drop-down closed, Up belongs to the grid again and ends the editor, even though
    // Bo's is the first row.
    QTest::keyClick(combo, Qt::Key_Up);
    Round();
    EXPECT_EQ(editing->EditorWidget(), nullptr);
    EXPECT_FALSE(combo->isVisible());
    EXPECT_EQ(Shown(0, 2), "Dora");
    EXPECT_TRUE(errors.empty());
    // Another control takes the combo's place in the column and the grid lets go of its rows
    // before the combo is deleted; lookup, a local, must outlive the combo that uses it.
    editing->SetColumnCheckBox(2);
    grid.SetKernHandle(nullptr);
    delete combo;
}

// Ctrl+Down and Ctrl+Delete in an embedded edit with buttons act as its
// buttons on the row's reference; the editor stays on the cell.
TEST_F(QtGridEditing, AnEmbeddedEditsButtonKeysActOnTheRowsReference) {
    TKernObject* dora = NewPerson("Dora");
    TxonKernGrid& grid = view->Grid();
    ManagerColumn();
    auto* edit = new TKernLinkEdit(window.get(), "frm.edtManager");
    edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edit->SetShowRemoveButton(true);
    // The object comes as a reference to a pointer, so the handler answers by assigning: here it
    // always picks Dora, without a dialog.
    edit->Rules().OnSelectObject = [dora](TKernObject*& object) { object = dora; };
    editing->SetColumnEdit(2, edit);
    TKernObject* bo = ShowBoOnHisManager();
    ASSERT_TRUE(editing->OpenEditor());
    ASSERT_EQ(editing->EditorWidget(), edit);
    struct Case {
        Qt::Key key;
        TKernObject* manager;
    };
    // The order gives each key something to change: Ctrl+Down replaces Anna by Dora, Ctrl+Delete
    // then empties the reference.
    for (const Case& c : {Case{Qt::Key_Down, dora}, Case{Qt::Key_Delete, nullptr}}) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(edit, c.key, Qt::ControlModifier);
        Round();
        // The reference itself is read, since a null manager has no name to compare.
        EXPECT_EQ(static_cast<TKernObjectReference*>(bo->MemberByName("manager"))->GetKernObject(), c.manager);
        EXPECT_EQ(editing->EditorWidget(), edit);
        EXPECT_EQ(grid.DataRow(), 0);
    }
    EXPECT_TRUE(errors.empty());
    // The editor is closed before the column gets another control, so the edit is not in use when
    // it is deleted.
    editing->CloseEditor(true);
    editing->SetColumnCheckBox(2);
    grid.SetKernHandle(nullptr);
    delete edit;
}

// The cells of a column that embeds an edit with buttons show their texts
// as the edit shows them, outside the editor too: upper-cased by its
// CharCase, hidden behind its PasswordChar; the open edit shows the same.
TEST_F(QtGridEditing, AnEmbeddedEditsCellsShowTheirTextsAsTheEditShowsThem) {
    struct TTextCanvas : ICanvas {
        // Just the texts are recorded, not where or how they are drawn. Pieces are joined, so a
        // cell drawn in several calls would still give its whole text.
        void DrawText(const std::string& text, const TKernRect&, TKernDrawFlags) override { drawn += text; }
        std::string drawn;
    };
    TxonKernGrid& grid = view->Grid();
    auto* upper = new TKernLinkEdit(window.get(), "frm.edtName");
    upper->CharCase = TEditCharCase::ecUpperCase;
    upper->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    auto* hidden = new TKernLinkEdit(window.get(), "frm.edtAlter");
    hidden->SetPasswordChar(U'•');
    editing->SetColumnEdit(1, upper);
    editing->SetColumnEdit(2, hidden);
    Show({"Bo", "Cleo"});
    // LastChild is Cleo, so the 37 belongs to data row 1.
    Set(LastChild(), "alter", Variant(int32_t{37}));
    Round();
    const auto drawn = [&](int column, int dataRow) {
        // A fresh canvas for each cell, because the recorded text is only ever added to.
        TTextCanvas canvas;
        grid.DrawCell(column, dataRow, canvas, TKernRect{0, 0, 100, 17});
        return canvas.drawn;
    };
    struct Case {
        int column, dataRow;
        std::string shown;
    };
    // Cases give the column first, Shown the row first. "37" becomes two password characters;
    // column 3 has no embedded edit, so it must draw exactly the model's text.
    for (const Case& c : {Case{1, 0, "BO"}, Case{1, 1, "CLEO"}, Case{2, 1, "••"}, Case{3, 1, Shown(1, 3)}}) {
        SCOPED_TRACE(std::to_string(c.column) + "/" + std::to_string(c.dataRow));
        EXPECT_EQ(drawn(c.column, c.dataRow), c.shown);
    }
    EXPECT_EQ(Shown(1, 1), "Cleo") << "the cell's text stays the stored one";

    grid.SetCurrentCell(2, grid.GetFixedRows() + 1);
    Round();
    ASSERT_TRUE(editing->OpenEditor());
    Round();
    ASSERT_EQ(editing->EditorWidget(), hidden);
    // text() is the value being edited, displayText() what the edit paints; the password character
    // changes the second alone.
    EXPECT_EQ(hidden->text().toStdString(), "37");
    EXPECT_EQ(hidden->displayText().toStdString(), "••");
    editing->CloseEditor(false);
    grid.SetCurrentCell(1, grid.GetFixedRows() + 1);
    Round();
    ASSERT_TRUE(editing->OpenEditor());
    Round();
    EXPECT_EQ(upper->displayText().toStdString(), "CLEO");
    editing->CloseEditor(false);
    EXPECT_TRUE(errors.empty());
    // The columns drop their pointers to the two edits before these are deleted.
    editing->ClearColumnControl(1);
    editing->ClearColumnControl(2);
    grid.SetKernHandle(nullptr);
    delete upper;
    delete hidden;
}

TEST_F(QtGridEditing, Screenshot) {
    // The first picture is taken from the screen, which needs a real X display; the offscreen
    // platform used by the other tests will not do.
    if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "runs under xvfb-run (ctest GridEditingScreenshot)";
    namespace fs = std::filesystem;
    fs::create_directories(KALMOR_SCREENSHOT_FOLDER);
    const std::string folder = KALMOR_SCREENSHOT_FOLDER;
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("Mitarbeiter " + std::to_string(i + 10));
    window->resize(420, 460);
    view->Grid().SetAddMode(TxonAddMode::amPermanent);

    // The lookup combo over the grid, its drop-down open over the rows.
    auto* combo = new TKernCombo(window.get(), "frm.cbxLeiter");
    window->layout()->addWidget(combo);
    // Index 0 places the combo above the grid.
    static_cast<QVBoxLayout*>(window->layout())->insertWidget(0, combo);
    combo->setFixedWidth(220);
    TxonKernCombo& rules = combo->Combo();
    rules.KernProperties().SetExpression("name");
    rules.SetLinkExpression("manager");
    rules.Columns().Add()->KernProperties().SetExpression("name");
    rules.Columns().Add()->KernProperties().SetExpression("alter");
    rules.Columns().GetItem(0)->SetWidth(150);
    rules.Columns().GetItem(1)->SetWidth(50);
    rules.Columns().GetItem(1)->SetAlignment(TKernAlignment::Right);
    rules.Loaded();
    TKernExpressionHandle lookup;
    lookup.SetRoot(anna);
    rules.SetLookupHandle(&lookup);
    rules.SetLookupExpression("children");
    TKernObject* wim = NewPerson("Wim");
    rules.SetRoot(wim);
    Show(names);
    // Ages follow the order of names: Mitarbeiter 10 gets 25 and Mitarbeiter 29 gets 44.
    for (int i = 0; i < 20; ++i) Set(static_cast<TKernObject*>(handle->GetList()->GetElement(i)), "alter",
                                     Variant(int32_t{25 + i}));
    Round();
    combo->setFocus();
    Round();
    QTest::keyClicks(combo, "Mitarbeiter 2");
    Round();
    ASSERT_TRUE(combo->DropDownWindow()->isVisible());
    // Gives the X server time to map and paint the drop-down before the screen is read.
    QTest::qWait(200);
    // The drop-down is a window of its own and would be missing from a grab of the main window, so
    // the rectangle around both is cut from the screen.
    const QRect frame = window->frameGeometry().united(combo->DropDownWindow()->geometry());
    const QPixmap open = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(),
                                                                        frame.height());
    ASSERT_TRUE(open.save(QString::fromStdString(folder + "/combo-over-grid.png")));
    // The typed "Mitarbeiter 2" fits 20 to 29; the first of them is shown.
    EXPECT_EQ(combo->text().toStdString(), "Mitarbeiter 20");
    QTest::keyClick(combo, Qt::Key_Escape);

    // Outside the editor an embedded edit's cells show as the edit does:
    // the name in upper case, the age behind password characters.
    auto* upper = new TKernLinkEdit(window.get(), "frm.edtName");
    upper->CharCase = TEditCharCase::ecUpperCase;
    auto* hidden = new TKernLinkEdit(window.get(), "frm.edtAlter");
    hidden->SetPasswordChar(U'•');
    editing->SetColumnEdit(1, upper);
    editing->SetColumnEdit(2, hidden);
    view->viewport()->update();
    Round();
    QTest::qWait(100);
    ASSERT_TRUE(window->grab().save(QString::fromStdString(folder + "/grid-embedded-edits.png")));
    // The edits are taken out of their columns before being deleted, and the name column is free
    // for its normal editor in the last picture.
    editing->ClearColumnControl(1);
    editing->ClearColumnControl(2);
    delete upper;
    delete hidden;
    Round();

    // The cell editor open on a name.
    view->setFocus();
    TxonKernGrid& grid = view->Grid();
    // Two below the title rows is the third person.
    grid.SetCurrentCell(1, grid.GetFixedRows() + 2);
    Round();
    QTest::keyClicks(view, "B");
    ASSERT_NE(CellEdit(), nullptr);
    // The first letter went to the grid and opened the editor; the others must go to the editor
    // itself to give "Beat".
    QTest::keyClicks(CellEdit(), "eat");
    Round();
    ASSERT_NE(CellEdit(), nullptr);
    QTest::qWait(100);
    ASSERT_TRUE(window->grab().save(QString::fromStdString(folder + "/grid-cell-editor.png")));
    EXPECT_EQ(CellEdit()->text().toStdString(), "Beat");
    // The picture is taken, so the typed name is dropped and not written.
    editing->CloseEditor(false);
}

}  // namespace
}  // namespace kalmor::test
