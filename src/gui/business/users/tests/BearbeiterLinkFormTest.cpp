// The rates of an employee on a project: the level chosen from the active
// levels in their order, the link's own rates in the list, the employee and
// the level edited in place.
#include "gui/business/users/frmBearbeiterLink.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "binding/xonKernHandles.h"
#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"

namespace kalmor::test {
namespace {

// The fixture sets up two active levels, one inactive level and an employee with a rate of his
// own, and puts a stand-alone choice function in the place of the level chooser. That function
// evaluates the expression the form hands over, keeps the texts it yields in offered and returns
// choice. A test therefore sets choice first, triggers the ellipsis and then compares both offered
// and the link.
class RateLinkForms : public MoneyForms {
protected:
    void SetUp() override {
        MoneyForms::SetUp();
        user->NameMember()->SetAsString("Anna Muster");  // a new project links its creator
        junior = Level("Junior", 1, true);
        senior = Level("Senior", 2, true);
        // The inactive level has the lowest index, so it would come first in offered if the form's
        // expression did not leave it out. No pointer is kept because no test needs to choose it.
        Level("Lehrling", 0, false);
        employee = New<TProjektbearbeiter>("Projektbearbeiter");
        employee->NameMember()->SetAsString("Beat Keller");
        employee->AktivMember()->SetAsBoolean(true);
        // The employee's own rate differs from every rate the tests give to a link, so the two
        // cannot be mistaken for each other in a cell.
        employee->AnsatzExtMember()->SetAsCurrency(Currency::FromScaled(1500000));
        // The hook captures this, so it may only stay installed while the fixture lives. It runs
        // the expression against the system as the root, which tests what the expression selects
        // and in which order, not how it is worded.
        ratelinks::ChooseStufe() = [this](const std::string& expression) -> TKernObject* {
            // Cleared on each call, so offered holds the last offer only and not the sum of
            // several clicks.
            offered.clear();
            TxonListHandle handle;
            handle.SetRoot(System());
            handle.SetExpression(expression);
            TKernList* list = handle.GetList();
            // A null list leaves offered empty, so the test fails at its comparison instead of
            // crashing here.
            for (int i = 0; list && i < list->Count(); ++i)
                offered.push_back(static_cast<TKernObject*>(list->GetElement(i))->GetStringRepresentation(1));
            return choice;
        };
    }
    void TearDown() override {
        // Put back before the base tears down; a hook left behind would point into a destroyed
        // fixture when the next test opens a chooser.
        ratelinks::ChooseStufe() = saveChoose;
        MoneyForms::TearDown();
    }
    // The index decides the place in the offered order, the active flag whether the level is
    // offered at all.
    TBearbeiterStufe* Level(const std::string& name, int idx, bool active) {
        auto* level = New<TBearbeiterStufe>("BearbeiterStufe");
        level->BezeichnungMember()->SetAsString(name);
        level->IdxMember()->SetAsInteger(idx);
        level->AktivMember()->SetAsBoolean(active);
        return level;
    }
    // Joins the employee to the fixture's project and sets the external rate only. A test that
    // needs the other rates or a level sets them on the returned link.
    TBearbeiterLink* Link(TProjektbearbeiter* who, int64_t ansatzExt) {
        auto* link = New<TBearbeiterLink>("BearbeiterLink");
        link->SetBearbeiterObject(who);
        link->SetBearbprojekteObject(projekt);
        link->AnsatzExtMember()->SetAsCurrency(Currency::FromScaled(ansatzExt));
        return link;
    }
    // Builds the container the list form is opened on: the role's expression names the links, and
    // the parent entry is the project they are taken from. Links made with Link() belong to the
    // same project and so turn up as rows.
    TContainer* RatesOfProject() {
        auto* role = New<TWrapperLinkRolle>("WrapperLinkRolle");
        role->EintraegeExpMember()->SetAsString("bearbeiterlinks");
        auto* container = New<TWrapperLinkContainer>("WrapperLinkContainer");
        container->SetRolleObject(role);
        container->ParentEintragMember()->SetKernObject(projekt);
        return container;
    }
    // The shared rate renderer's text of the member.
    static std::string RateText(TKernObject* link, const char* member) {
        // Expected texts come from the renderer rather than from literals, so the tests do not
        // depend on how an amount is formatted.
        return dbmQOR()->FindRenderer("AnsatzRenderer")->GetAsString(link, 1, member, nullptr);
    }

    TBearbeiterStufe* junior = nullptr;
    TBearbeiterStufe* senior = nullptr;
    TProjektbearbeiter* employee = nullptr;
    std::vector<std::string> offered;
    TKernObject* choice = nullptr;
    // Initialised when the fixture is constructed, which is before SetUp() replaces the hook, so
    // this is the function that was installed before.
    ratelinks::TChooseStufe saveChoose = ratelinks::ChooseStufe();
};

// The link starts with Junior, so the change to Senior can only come from the chooser. The second
// click returns null, and Senior must survive it: null means nothing was chosen, not that the
// level is to be cleared.
TEST_F(RateLinkForms, TheLevelEllipsisOffersTheActiveLevelsInTheirOrderAndNothingChosenKeepsTheLevel) {
    TBearbeiterLink* link = Link(employee, 1800000);
    link->SetbearbeiterstufeObject(junior);
    auto& f = Open<TfrmBearbeiterLink>(link);
    ASSERT_NE(f.edtBearbeiterstufe->SelectButton(), nullptr);
    ASSERT_TRUE(f.edtBearbeiterstufe->SelectButton()->isEnabled());

    // The hook reads choice when it runs, so it has to be set before the click.
    choice = senior;
    QTest::mouseClick(f.edtBearbeiterstufe->SelectButton(), Qt::LeftButton);
    Round();
    EXPECT_EQ(offered, (std::vector<std::string>{"Junior", "Senior"}));
    EXPECT_EQ(link->bearbeiterstufeObject(), senior);
    EXPECT_EQ(f.edtBearbeiterstufe->text().toStdString(), "Senior");

    choice = nullptr;
    QTest::mouseClick(f.edtBearbeiterstufe->SelectButton(), Qt::LeftButton);
    Round();
    EXPECT_EQ(link->bearbeiterstufeObject(), senior);

    // Without the write right the button is off.
    refusedWrite = {"BEARBEITERSTUFE"};
    // The first form is given up before the second is opened under the refused right. From here on
    // only g may be used, as f refers to the old form.
    form.reset();
    auto& g = Open<TfrmBearbeiterLink>(link);
    EXPECT_FALSE(g.edtBearbeiterstufe->SelectButton()->isEnabled());
}

TEST_F(RateLinkForms, TheListShowsEachLinksOwnRatesAndEditsEmployeeAndLevelInPlace) {
    // A second employee with another rate makes sure that the row has to be found and that a cell
    // read from the wrong row shows up.
    auto* other = New<TProjektbearbeiter>("Projektbearbeiter");
    other->NameMember()->SetAsString("Carla Roth");
    other->AktivMember()->SetAsBoolean(true);
    TBearbeiterLink* first = Link(employee, 1800000);
    first->AnsatzKostenMember()->SetAsCurrency(Currency::FromScaled(1100000));
    Link(other, 1650000);
    auto& f = Open<TfrmBearbeiterLinkList>(RatesOfProject(), 900, 400);
    TxonKernGrid& grid = f.theGrid->Grid();
    // Rates stand right-aligned under their captions.
    struct Column {
        const char* caption;
        TKernAlignment alignment;
    };
    const std::vector<Column> expected{{"Bearbeiter", TKernAlignment::Left},
                                       {"Bearbeiterstufe", TKernAlignment::Left},
                                       {"Ansatz Extern", TKernAlignment::Right},
                                       {"Ansatz Kosten", TKernAlignment::Right},
                                       {"Ansatz Bearbeiter", TKernAlignment::Right},
                                       {"Tagespauschale", TKernAlignment::Right},
                                       {"Bezeichnung", TKernAlignment::Left}};
    // Data columns follow the fixed ones, so data column i stands at fixed + i: the employee at
    // fixed, the level at fixed + 1, the external rate at fixed + 2 and the cost rate at fixed +
    // 3.
    const int fixed = grid.GetFixedCols();
    // An assertion, because the loop below fetches columns by index and must not run past the last
    // one.
    ASSERT_EQ(grid.Columns().Count(), fixed + static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].caption);
        xongrid::TKernGridColumn* column = grid.Columns().GetItem(fixed + static_cast<int>(i));
        EXPECT_EQ(column->Title().GetCaption(), expected[i].caption);
        EXPECT_EQ(column->GetAlignment(), expected[i].alignment);
    }
    // The row of the employee shows the link's rates, not his own.
    int row = -1;
    // The row is looked up by name, so the test does not rely on the order of the links.
    // GetCellText() counts data rows from 0, while SetCurrentCell() further down also counts the
    // fixed rows, hence the GetFixedRows() added there.
    for (int r = 0; r < f.KernListHandle.GetCount(); ++r)
        if (grid.GetCellText(fixed, r) == "Beat Keller") row = r;
    ASSERT_GE(row, 0);
    // The link has 1800000 and the employee 1500000 as scaled values, so the next check fails if
    // the column fell back on the employee's own rate.
    EXPECT_EQ(grid.GetCellText(fixed + 2, row), RateText(first, "ansatzext"));
    EXPECT_NE(grid.GetCellText(fixed + 2, row), RateText(employee, "ansatzext"));
    EXPECT_EQ(grid.GetCellText(fixed + 3, row), RateText(first, "ansatzkosten"));

    // The level in place: the ellipsis of the embedded edit.
    grid.SetCurrentCell(fixed + 1, grid.GetFixedRows() + row);
    ASSERT_TRUE(f.theGridEditing->OpenEditor());
    // The in-place editor is the form's own level edit, which is why the key below can be sent to
    // that edit directly.
    ASSERT_EQ(f.theGridEditing->EditorWidget(), f.edtBearbeiterstufe);
    choice = junior;
    ASSERT_NE(f.edtBearbeiterstufe->SelectButton(), nullptr);
    EXPECT_TRUE(f.edtBearbeiterstufe->SelectButton()->isEnabled());
    // Ctrl+Down reaches the same chooser as a click on the ellipsis; offered shows that the hook
    // has run.
    QTest::keyClick(f.edtBearbeiterstufe, Qt::Key_Down, Qt::ControlModifier);
    Round();
    EXPECT_EQ(offered, (std::vector<std::string>{"Junior", "Senior"}));
    EXPECT_EQ(f.edtBearbeiterstufe->text().toStdString(), "Junior");
    // The edit already shows Junior at this point, but the link is checked only after the editor
    // has been closed with true.
    f.theGridEditing->CloseEditor(true);
    Round();
    EXPECT_EQ(first->bearbeiterstufeObject(), junior);

    // The employee in place: the combo over the active employees.
    grid.SetCurrentCell(fixed, grid.GetFixedRows() + row);
    ASSERT_TRUE(f.theGridEditing->OpenEditor());
    EXPECT_EQ(f.theGridEditing->EditorWidget(), f.cmbBearbeiter);
    // Nothing was picked in the combo, so the editor is closed with false and the link's employee
    // stays out of the checks.
    f.theGridEditing->CloseEditor(false);
}

#ifdef KALMOR_SCREENSHOT_FOLDER
// Compiled only when a target folder is defined. It fills the fields so that the pictures show
// text, and checks only that the windows appear and the files are saved.
TEST_F(RateLinkForms, Screenshot) {
    TdmIcons icons;
    TBearbeiterLink* link = Link(employee, 1800000);
    link->SetbearbeiterstufeObject(senior);
    link->BezeichnungMember()->SetAsString("Bauleitung Etappe 2");
    link->AnsatzKostenMember()->SetAsCurrency(Currency::FromScaled(1100000));
    link->AnsatzBearbeiterMember()->SetAsCurrency(Currency::FromScaled(750000));
    link->TagespauschaleExtMember()->SetAsCurrency(Currency::FromScaled(12000000));
    auto* other = New<TProjektbearbeiter>("Projektbearbeiter");
    other->NameMember()->SetAsString("Carla Roth");
    other->AktivMember()->SetAsBoolean(true);
    Link(other, 1650000)->SetbearbeiterstufeObject(junior);
    auto& f = Open<TfrmBearbeiterLink>(link, 560, 400);
    // A window that is not yet exposed may not have been painted; the wait returns false on a
    // timeout and ends the test before a picture is taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "RateLinkForm"));
    auto& l = Open<TfrmBearbeiterLinkList>(RatesOfProject(), 860, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    EXPECT_TRUE(SavedScreenshot(l, KALMOR_SCREENSHOT_FOLDER, "RateLinkList"));
}
#endif

}  // namespace
}  // namespace kalmor::test
