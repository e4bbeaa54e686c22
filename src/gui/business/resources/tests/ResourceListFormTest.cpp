// The planning grid and its plan-value dialog on a database: the provider's
// form for planning rows, the cells against the container's rows and
// columns, the interval headers, typing and emptying a planned cell (and
// what it repaints), the pop-up menu by the rights, the dialog's
// percentages and what its OK writes, the sub-detail, and the picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "business/common/AmountsAndTimes.h"
#include "business/users/RightKinds.h"
#include "gui/business/resources/dlgResourceValues.h"
#include "gui/business/resources/frmResourceList.h"
#include "gui/business/resources/tests/ResourceFormsSpace.h"
#include "gui/business/services/tests/ProgramTexts.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/models/KernGridModel.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/GuiTestSupport.h"

namespace kalmor::test {
namespace {

using PlanRows = std::vector<std::tuple<TDateTime, int, int>>;

// Adds to the shared space what the form and dialog tests need: opening the form on a container,
// finding a container's row or column again in the grid, typing into a cell, and collecting the
// dialog's messages. Grid positions are looked up by column expression or row name, so the tests
// do not rest on a fixed layout.
class ResourceListForm : public ResourceFormsSpace {
protected:
    // The hooks are static and outlive a test. The replacements capture the fixture or locals of a
    // test body, so the originals go back before the rest is torn down.
    void TearDown() override {
        TfrmResourceList::ChooseRow() = chooseRow_;
        TdlgResourceValues::Inform() = inform_;
        ResourceFormsSpace::TearDown();
    }
    // The caller owns the form and holds it as a local of the test body, so it is gone before
    // TearDown deletes the container it shows.
    std::unique_ptr<TfrmResourceList> Open(TResourceContainer* container, int width = 900, int height = 360) {
        std::unique_ptr<TfrmResourceList> form(TfrmBase::Create<TfrmResourceList>());
        form->resize(width, height);
        form->SetRootObject(container);
        form->show();
        Round();
        return form;
    }
    // The index counts from the indicator column at 0, as the grid's own cell calls expect. The
    // expression must match letter for letter; -1 means that no column has it.
    static int ColumnOf(TfrmResourceList& form, const std::string& expression) {
        xongrid::TKernGridColumns& columns = form.theGrid->Grid().Columns();
        for (int i = 0; i < columns.Count(); ++i)
            if (columns.GetItem(i)->KernProperties().GetExpression() == expression) return i;
        return -1;
    }
    // Interval columns count from 1 here as in the expression: Planned(2) is
    // "spalten->at(2).planminuten".
    static std::string Planned(int n) { return "spalten->at(" + std::to_string(n) + ").planminuten"; }
    // The grid's row of the object.
    static int GridRowOf(TfrmResourceList& form, TResourceContainer* c, TKernObject* object) {
        // Matches by the text of the name column, and the first hit wins, so the employees of one
        // test need different names. The object must already have a row in the container. The
        // result leaves out the fixed header rows; callers of SetCurrentCell add them.
        TResourceZeile* row = RowOf(c, object);
        TxonKernGrid& grid = form.theGrid->Grid();
        for (int r = 0; r < grid.RowFollowerCount(); ++r)
            if (form.theGrid->Grid().GetCellText(ColumnOf(form, "detailobj.asString"), r) ==
                row->detailObjMember()->GetKernObject()->GetStringRepresentation(1))
                return r;
        return -1;
    }
    // Takes the same n as Planned, from 1, while the list counts from 0: n = 1 reads element 0.
    static TResourceSpalte* Spalte(TResourceContainer* c, TKernObject* object, int n) {
        return static_cast<TResourceSpalte*>(RowOf(c, object)->spaltenMember()->GetKernObject(n - 1));
    }
    // Goes through real key strokes so that the editor, its checks and the write to the plan all
    // take part. The row comes without the fixed rows, as GridRowOf returns it. A failed ASSERT
    // only leaves this helper, not the calling test.
    void TypeCell(TfrmResourceList& form, int column, int row, const std::string& text) {
        TxonKernGrid& grid = form.theGrid->Grid();
        grid.SetCurrentCell(column, row + grid.GetFixedRows());
        Round();
        // A first character opens the editor in the cell; what it types is replaced below.
        QTest::keyClick(&form.theGrid->View(), '1');
        Round();
        auto* edit = qobject_cast<QLineEdit*>(form.theGridEditing->EditorWidget());
        ASSERT_NE(edit, nullptr) << "no editor in column " << column;
        // With everything selected the new text replaces the old. For an empty text one Backspace
        // clears the selection, since typing no keys would leave the old content standing.
        edit->selectAll();
        if (text.empty()) QTest::keyClick(edit, Qt::Key_Backspace);
        else QTest::keyClicks(edit, QString::fromStdString(text));
        // Leaving the cell upwards ends the editing and writes the value; the callers read the
        // stored plans right afterwards.
        QTest::keyClick(edit, Qt::Key_Up);
        Round();
    }
    // The employee's row in a grid of four weeks; the dialog's errors go to
    // shown.
    TResourceZeile* DialogRow(TProjektbearbeiter* e) {
        // Saves the employee and the assignment before the grid is created, because the grid
        // itself is never to be saved.
        Save();
        TResourceContainer* c = ProjectGrid(kIntervallWoche, EncodeDate(2013, 10, 14), EncodeDate(2013, 11, 10));
        // Collects the messages instead of showing them, so a test can compare them and none waits
        // for a click.
        TdlgResourceValues::Inform() = [this](QWidget*, const std::string& text) { shown.push_back(text); };
        return RowOf(c, e);
    }
    // The rows of ProjectGrid come from the project's "bearbeiter", so only an employee added
    // there gets a row; one made by Employee alone does not.
    TProjektbearbeiter* Assigned(const std::string& name) {
        TProjektbearbeiter* e = Employee(name);
        projekt->AddBearbeiter(e);
        return e;
    }

    // Copies of the hooks, taken when the fixture is built and so before a test body can replace
    // them.
    TfrmResourceList::TChooseRow chooseRow_ = TfrmResourceList::ChooseRow();
    TdlgResourceValues::TInform inform_ = TdlgResourceValues::Inform();
    std::vector<std::string> shown;
};

// The parent class asked with is a folder's, not the container's, so the class of the rows has to
// lead to the planning grid.
TEST_F(ResourceListForm, TheProviderAnswersThePlanningGridForPlanningRows) {
    auto* folder = New<TOrdner>("Ordner");
    EXPECT_EQ(MainFormProvider().FindFormClass(folder->ClassType(), TResourceZeile::StaticClass(), true).Class,
              TfrmResourceList::StaticClass());
}

TEST_F(ResourceListForm, TheCellsShowWhatTheContainersRowsAndColumnsHold) {
    TProjektbearbeiter* a = Assigned("Aebi");
    TProjektbearbeiter* b = Assigned("Brunner");
    // The window runs from 14 October to monday + 27, 10 November, both included: four whole
    // weeks. Aebi has 600 minutes in week 1, and in week 2 a week plan of 300 plus 90 on the
    // Tuesday (monday + 8), which makes that week mixed. Weeks 3 and 4 stay empty.
    const TDateTime monday = EncodeDate(2013, 10, 14);
    Link(a, projekt, monday, kIntervallWoche, 600);
    Link(a, projekt, monday + 7, kIntervallWoche, 300);
    Link(a, projekt, monday + 8, kIntervallTag, 90);
    Link(b, projekt, monday + 7, kIntervallWoche, 1200);
    Save();
    TResourceContainer* c = ProjectGrid(kIntervallWoche, monday, monday + 27);
    auto form = Open(c, 1300);
    TxonKernGrid& grid = form->theGrid->Grid();
    // The two employees and the login, who leads the project.
    ASSERT_EQ(grid.RowFollowerCount(), 3);
    TKernAsStringRenderer* minutes = form->SharedRenderers().Find("dbmQOR", "MinuteRenderer");
    ASSERT_NE(minutes, nullptr);
    for (TProjektbearbeiter* e : {a, b}) {
        const int r = GridRowOf(*form, c, e);
        ASSERT_GE(r, 0);
        TResourceZeile* row = RowOf(c, e);
        // The expected total comes from the form's shared minute renderer, so the test checks that
        // the column uses it and repeats no format of its own.
        EXPECT_EQ(grid.GetCellText(ColumnOf(*form, "planMinuten"), r),
                  minutes->GetAsStringAndSubscribe(row, 1, "planMinuten", nullptr));
        for (int n = 1; n <= 4; ++n) {
            TResourceSpalte* s = Spalte(c, e, n);
            const int planned = ColumnOf(*form, Planned(n));
            ASSERT_GE(planned, 0) << n;
            // An interval without a plan shows an empty cell, not a zero; the available minutes
            // below are expected as a number in every week.
            EXPECT_EQ(grid.GetCellText(planned, r),
                      s->planMinutenMember()->IsNull() ? "" : FormatMinutes(1, s->planMinutenMember()->GetAsInteger()))
                << e->GetStringRepresentation(1) << " " << n;
            EXPECT_EQ(grid.GetCellText(ColumnOf(*form, "spalten->at(" + std::to_string(n) + ").restminuten"), r),
                      FormatMinutes(1, s->restMinutenMember()->GetAsInteger()));
        }
    }
    // Set green, mixed orange, computed as the column is; mixed plans in
    // week 2 of Aebi.
    const int r = GridRowOf(*form, c, a);
    // Week 1 holds only its own plan of 600 and is green, week 2 has the day plan beside it and is
    // orange, and week 3 has no plan and must not be green.
    EXPECT_EQ(grid.CellFont(ColumnOf(*form, Planned(1)), r).Color.Value, TColor::FromRGB(0, 128, 0).Value);
    EXPECT_EQ(grid.CellFont(ColumnOf(*form, Planned(2)), r).Color.Value, TColor::FromRGB(255, 128, 0).Value);
    EXPECT_NE(grid.CellFont(ColumnOf(*form, Planned(3)), r).Color.Value, TColor::FromRGB(0, 128, 0).Value);
    // Four weeks: the fixed columns and two per week after the indicator.
    EXPECT_EQ(grid.Columns().Count(), 1 + 5 + 2 * 4);
}

TEST_F(ResourceListForm, TheHeaderNamesEachIntervalOverItsColumns) {
    Assigned("Aebi");
    TResourceContainer* c = ProjectGrid(kIntervallMonat, EncodeDate(2013, 11, 1), EncodeDate(2013, 12, 31));
    auto form = Open(c);
    struct Case {
        std::string expression, header;
    };
    // Both columns of an interval carry the same header, while the name column lies outside the
    // groups and has none.
    for (const Case& k : {Case{"detailobj.asString", ""}, Case{"spalten->at(1).restminuten", "November 13"},
                          Case{Planned(1), "November 13"}, Case{Planned(2), "Dezember 13"}})
        EXPECT_EQ(form->HeaderOf(ColumnOf(*form, k.expression)), k.header) << k.expression;
    // The available minutes run on into the planned minutes of the same month. The planned column
    // is the last of its group, so its header must not join that of the next month.
    EXPECT_TRUE(form->JoinsNext(ColumnOf(*form, "spalten->at(1).restminuten")));
    EXPECT_FALSE(form->JoinsNext(ColumnOf(*form, Planned(1))));
    // The next interval moves the headers.
    QTest::mouseClick(form->btnNext, Qt::LeftButton);
    Round();
    // The step moves both ends of the window by one month: the same two columns now stand for
    // December and January, and the year in the header changes with them.
    EXPECT_EQ(form->HeaderOf(ColumnOf(*form, Planned(1))), "Dezember 13");
    EXPECT_EQ(form->HeaderOf(ColumnOf(*form, Planned(2))), "Januar 14");
}

TEST_F(ResourceListForm, ATypedCellPlansItsIntervalAndAnEmptyOneRemovesThePlan) {
    TProjektbearbeiter* a = Assigned("Aebi");
    Assigned("Brunner");
    const TDateTime monday = EncodeDate(2013, 10, 14);
    Link(a, projekt, monday + 7, kIntervallWoche, 600);
    Save();
    TResourceContainer* c = ProjectGrid(kIntervallWoche, monday, monday + 27);
    auto form = Open(c, 1300);
    const int r = GridRowOf(*form, c, a);
    // Attached only after the form is open and filled, so it counts what the typing causes and not
    // the first build.
    QSignalSpy changed(&form->theGrid->View().Model(), &QAbstractItemModel::dataChanged);
    TypeCell(*form, ColumnOf(*form, Planned(1)), r, "240");
    EXPECT_EQ(Stored(a, projekt), (PlanRows{{monday, kIntervallWoche, 240}, {monday + 7, kIntervallWoche, 600}}));
    // Only the row typed into repaints.
    ASSERT_GT(changed.count(), 0);
    // The first two arguments of dataChanged are the top left and bottom right index; both on row
    // r means that Brunner's row is left alone.
    for (const QList<QVariant>& signal : changed) {
        EXPECT_EQ(signal[0].toModelIndex().row(), r);
        EXPECT_EQ(signal[1].toModelIndex().row(), r);
    }
    TypeCell(*form, ColumnOf(*form, Planned(2)), r, "");
    // Stored skips only plans whose minutes are null, so a plan kept with 0 minutes would appear
    // here. The week 2 entry has to be gone.
    EXPECT_EQ(Stored(a, projekt), (PlanRows{{monday, kIntervallWoche, 240}}));
    EXPECT_EQ(form->theGrid->Grid().GetCellText(ColumnOf(*form, Planned(2)), r), "");
    // With its plan removed, the column falls back from a set value to a computed one.
    EXPECT_EQ(Spalte(c, a, 2)->ValueTypeMember()->GetAsInteger(), kValueBerechnet);
}

TEST_F(ResourceListForm, RowsAreAddedAndRemovedOnlyWhereTheContainerAllowsIt) {
    TProjektbearbeiter* a = Assigned("Aebi");
    // Not assigned to the project, so Brunner has no row until the menu adds one.
    TProjektbearbeiter* b = Employee("Brunner");
    Save();
    TResourceContainer* c = ProjectGrid(kIntervallWoche, EncodeDate(2013, 10, 14), EncodeDate(2013, 11, 10));
    auto form = Open(c, 1300);
    form->PreparePopup(RowOf(c, a));
    EXPECT_TRUE(form->mnuAddRow->isVisible());
    EXPECT_TRUE(form->mnuRemoveRow->isVisible());
    EXPECT_TRUE(form->mnuSetValues->isVisible());
    std::string asked;
    // Stands in for the object pop-up: it records the expression that the candidates come from and
    // answers Brunner.
    TfrmResourceList::ChooseRow() = [&](const std::string& expression) -> TKernObject* {
        asked = expression;
        return b;
    };
    form->mnuAddRow->trigger();
    Round();
    EXPECT_EQ(asked, "projektbearbeiter->select(aktiv)");
    EXPECT_NE(RowOf(c, b), nullptr);
    // The menu acts on the row remembered by the last PreparePopup, so it is prepared again before
    // the removal.
    form->PreparePopup(RowOf(c, a));
    form->mnuRemoveRow->trigger();
    Round();
    EXPECT_EQ(RowOf(c, a), nullptr);

    // Without the write right on the project's employees and the plans:
    // neither adding, removing nor setting plan values.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
        return kind != kRightWrite;
    });
    form->PreparePopup(RowOf(c, b));
    EXPECT_FALSE(form->mnuAddRow->isVisible());
    EXPECT_FALSE(form->mnuRemoveRow->isVisible());
    EXPECT_FALSE(form->mnuSetValues->isVisible());
}

TEST_F(ResourceListForm, TheDialogRefusesPercentagesOutsideZeroToHundred) {
    TProjektbearbeiter* a = Assigned("Aebi");
    // DialogRow also redirects the dialog's messages into shown, so it has to run before anything
    // can be refused.
    TdlgResourceValues dialog(DialogRow(a), nullptr);
    dialog.show();
    Round();
    EXPECT_EQ(dialog.lblBearbeiter->text().toStdString(), a->GetStringRepresentation(1));
    EXPECT_EQ(dialog.lblProjektCaption->text().toStdString(), "Projekt:");
    EXPECT_TRUE(dialog.rbVerfuegbar->isChecked());
    EXPECT_EQ(dialog.cmbIntervall->currentIndex(), kIntervallWoche);
    // typed goes into the percentage field, refused tells whether a message is due, and after is
    // the text left once the field loses the focus.
    struct Case {
        const char* typed;
        bool refused;
        const char* after;
    };
    // Refused entries stay as typed for correction, an empty one becomes 100, and a valid 40 is
    // kept.
    for (const Case& k : {Case{"150", true, "150"}, Case{"-5", true, "-5"}, Case{"", false, "100"},
                          Case{"40", false, "40"}}) {
        shown.clear();
        // Entering the field also selects its radio button, which the next check relies on.
        dialog.edtSollzeit->setFocus();
        Round();
        EXPECT_TRUE(dialog.rbSollzeit->isChecked());
        dialog.edtSollzeit->setText(k.typed);
        // The percentage is checked when the focus leaves the field. After a refusal the focus
        // must be back in it, not in the field just entered.
        dialog.edtWert->setFocus();
        Round();
        EXPECT_EQ(shown, k.refused ? std::vector<std::string>{"Ungültige Prozentangabe"} : std::vector<std::string>{})
            << k.typed;
        EXPECT_EQ(dialog.edtSollzeit->text().toStdString(), k.after);
        if (k.refused) {
            EXPECT_EQ(QApplication::focusWidget(), dialog.edtSollzeit) << k.typed;
        }
    }
    // Not a whole number: the conversion error, and OK writes nothing.
    shown.clear();
    // Selects the option whose field holds the bad text, so that OK has to convert it.
    dialog.rbVerfuegbar->setChecked(true);
    dialog.edtVerfuegbar->setText("halb");
    dialog.btnOKClick();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Stored(a, projekt), PlanRows{});
}

TEST_F(ResourceListForm, OkOverAWeekFromAWednesdayToTheNextTuesdayWritesTheTwoMondays) {
    TProjektbearbeiter* a = Assigned("Aebi");
    TResourceZeile* row = DialogRow(a);
    TResourceContainer* c = row->rescontainerObject();
    TdlgResourceValues dialog(row, nullptr);
    // Wednesday to Tuesday touches two weeks, with five days in the first and two in the second.
    // Each gets the full 300 minutes on its Monday; nothing is shared out by days.
    dialog.dtpVon->SetDate(EncodeDate(2013, 10, 16));
    dialog.dtpBis->SetDate(EncodeDate(2013, 10, 22));
    dialog.rbWert->setChecked(true);
    dialog.edtWert->setText("300");
    dialog.btnOKClick();
    EXPECT_EQ(shown, std::vector<std::string>{});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Stored(a, projekt), (PlanRows{{EncodeDate(2013, 10, 14), kIntervallWoche, 300},
                                            {EncodeDate(2013, 10, 21), kIntervallWoche, 300}}));
    // The grid's columns show the written plans.
    EXPECT_EQ(Spalte(c, a, 1)->planMinutenMember()->GetAsInteger(), 300);
    EXPECT_EQ(Spalte(c, a, 2)->planMinutenMember()->GetAsInteger(), 300);
    // The third week begins after the chosen end and stays without a plan.
    EXPECT_TRUE(Spalte(c, a, 3)->planMinutenMember()->IsNull());
}

TEST_F(ResourceListForm, WithTheSettingTheCurrentRowsPlanShowsBelowThroughTheRoleBack) {
    TProjektbearbeiter* a = Assigned("Aebi");
    Assigned("Brunner");
    // The role from an employee back to the plan of his projects.
    TWrapperLinkRolle* back = Role("Projektbearbeiter", "Projekt", "bearbprojekte");
    // Makes the role lead to a planning container, so that the form can show the employee's
    // projects as a grid below.
    back->ContainerClassNameMember()->SetAsString("ResourceContainer");
    Save();
    TResourceContainer* c = ProjectGrid(kIntervallWoche, EncodeDate(2013, 10, 14), EncodeDate(2013, 11, 10));
    auto form = Open(c, 1300, 500);
    // Without the setting the lower grid is not merely hidden, it is not created at all.
    EXPECT_FALSE(form->pnlSubDetail->isVisible());
    EXPECT_EQ(form->SubForm(), nullptr);

    // Created while the form is already open, so the form has to take up the setting without being
    // opened again.
    auto* setting = static_cast<TBooleanProperty*>(System()->CreateNewObjectByExpressionName("BooleanProperty"));
    setting->PropertyNameMember()->SetAsString("ShowResourceSubDetail");
    setting->PropertyValueMember()->SetAsBoolean(true);
    // Makes Aebi's row the current one, whose employee the lower grid follows; column 1 is the
    // first after the indicator.
    form->theGrid->Grid().SetCurrentCell(1, GridRowOf(*form, c, a) + form->theGrid->Grid().GetFixedRows());
    Round();
    ASSERT_NE(form->SubForm(), nullptr);
    EXPECT_TRUE(form->pnlSubDetail->isVisible());
    EXPECT_FALSE(form->SubForm()->pnlTop->isVisible());
    auto* below = dynamic_cast<TResourceContainer*>(form->SubForm()->GetRootObject());
    ASSERT_NE(below, nullptr);
    // The lower container hangs off the employee, uses the role back and starts on the same day as
    // the upper one.
    EXPECT_EQ(below->ParentEintragMember()->GetKernObject(), a);
    EXPECT_EQ(below->RolleObject(), back);
    EXPECT_EQ(below->startDatumMember()->GetAsDateTime(), EncodeDate(2013, 10, 14));
    EXPECT_EQ(form->lblSubDetail->text().toStdString(), a->GetStringRepresentation(1));
    // Below: the projects of the employee.
    EXPECT_NE(RowOf(below, projekt), nullptr);
    EXPECT_EQ(form->SubForm()->theGrid->Grid().RowFollowerCount(), below->zeilenMember()->Count());

    // Switching the setting off must hide the panel at once, with no change of the current row.
    setting->PropertyValueMember()->SetAsBoolean(false);
    Round();
    EXPECT_FALSE(form->pnlSubDetail->isVisible());
}

TEST_F(ResourceListForm, Screenshot) {
    TdmIcons icons;
    RegisterTranslationMgr(std::make_unique<ProgramTexts>());
    user->NameMember()->SetAsString("Keller Anna");
    const TDateTime monday = EncodeDate(2013, 10, 14);
    int k = 0;
    for (const char* name : {"Aebi Hans", "Brunner Lea", "Caflisch Urs", "Dubach Eva"}) {
        TProjektbearbeiter* e = Assigned(name);
        // Varies the picture: every third week stays empty, shifted by one per employee, and the
        // others hold 600 to 960 minutes. For the first employee (k = 0) week 0 is empty, week 1
        // has 720, week 2 has 840 and week 3 is empty again.
        for (int w = 0; w < 9; ++w)
            if ((w + k) % 3 != 0) Link(e, projekt, monday + 7 * w, kIntervallWoche, 600 + 120 * ((w + k) % 4));
        // A day plan on the Tuesday of Brunner's third week, which the loop leaves without a week
        // plan (w = 2, k = 1).
        if (k == 1) Link(e, projekt, monday + 15, kIntervallTag, 240);
        ++k;
    }
    Save();
    TResourceContainer* c = ProjectGrid(kIntervallWoche, monday, monday + 9 * 7 - 1);
    auto form = Open(c, 1260, 300);
    EXPECT_TRUE(SavedScreenshot(*form, KALMOR_SCREENSHOT_FOLDER, "ResourceList"));
    // The form goes first, so that it never lives on without the translations it was built with.
    form.reset();
    RegisterTranslationMgr(nullptr);
}

}  // namespace
}  // namespace kalmor::test
