// The project entry list base: the date filter panel on an SQL link
// container and on a list filter, the new row's date, the lookup employee,
// and a phase set from its typed code through the database.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "binding/QorKernFilters.h"
#include "gui/business/services/ProjektEintragListRules.h"
#include "gui/business/services/tests/ServiceListSpace.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/models/KernGridModel.h"
#include "kern/KernAttributes.h"
#include "kern/KernMember.h"

namespace kalmor::test {
namespace {

// Drives the service list form through its date filter panel, its grid and its lookups, and checks
// both the widgets and the objects behind them. A test builds a container or folder, hands it to
// Open, clicks, and then calls Round so that the posted display passes run before rows or dates
// are read. Shown, Rows and Column read the current form, so they need an Open first. The last
// test types phase codes into the form's renderers and follows them to the phase stored on the
// service.
class ProjectEntryList : public ServiceListSpace {
protected:
    // The field order matters: Shown and the case table both fill this by position.
    struct Panel {
        bool einzeln, intervall, von, bis;
        int height;
    };
    // isVisibleTo(form) reports whether a picker would show within the form, so the result does
    // not depend on the state of the window itself.
    Panel Shown() const {
        return {form->chkEinzelnerTag->isChecked(), form->chkDatumsintervall->isChecked(),
                form->dtpVon->isVisibleTo(form.get()), form->dtpBis->isVisibleTo(form.get()),
                form->pnlDateFilter->height()};
    }
    // The model counts the empty row for new entries while it is shown. Three services plus that
    // row give a rowCount of 4 and a result of 3.
    int Rows() const {
        return form->theGrid->View().Model().rowCount() - (form->theGrid->Grid().NewRowShown() ? 1 : 0);
    }
    // The expression must match exactly, case included; -1 means that no column has it.
    int Column(const std::string& expression) const {
        xongrid::TKernGridColumns& columns = form->theGrid->Grid().Columns();
        for (int i = 0; i < columns.Count(); ++i)
            if (columns.GetItem(i)->KernProperties().GetExpression() == expression) return i;
        return -1;
    }
};

TEST_F(ProjectEntryList, TheDatePanelShowsTheRowsAndTheBoxOfTheContainersDates) {
    struct Case {
        const char* what;
        // A factory rather than an object, so that each root is made just before its own Open.
        std::function<TKernObject*()> root;
        Panel expected;
        // Both picker dates are checked even where the picker is hidden. Without an active filter
        // they stand on the pinned today.
        TDateTime von, bis;
    };
    const TDateTime day = EncodeDate(2026, 12, 14);
    const std::vector<Case> cases{
        {"one day", [&] { return Day(day); }, {true, false, true, false, 30}, day, day},
        {"a range", [&] { TLeistungContainer* c = Day(day); c->BisDatumMember()->SetAsDateTime(day + 4); return c; },
         {false, true, true, true, 53}, day, day + 4},
        {"a date filter container without dates",
         [&] {
             // Built by hand because Day() makes another class and always fills in both dates.
             auto* c = New<TDateFilterContainer>("DateFilterContainer");
             c->SetRolleObject(servicesType->RolleAObject());
             c->ParentEintragMember()->SetKernObject(user);
             c->VonDatumMember()->SetToNull();
             return c;
         },
         {false, false, false, false, 30}, Today(), Today()},
        {"an SQL container without dates",
         [&] {
             auto* c = New<TSqlLinkContainer>("SqlLinkContainer");
             c->SetRolleObject(servicesType->RolleAObject());
             c->ParentEintragMember()->SetKernObject(user);
             // Filtered is on but no date is set: the flag alone ticks neither box.
             c->FilteredMember()->SetAsBoolean(true);
             return c;
         },
         {false, false, false, false, 30}, Today(), Today()},
        {"an unfiltered day", [&] { TLeistungContainer* c = Day(day); c->FilteredMember()->SetAsBoolean(false); return c; },
         {false, false, false, false, 30}, Today(), Today()},
    };
    for (const Case& c : cases) {
        TKernObject* root = c.root();
        Open(root);
        const Panel shown = Shown();
        EXPECT_EQ(shown.einzeln, c.expected.einzeln) << c.what;
        EXPECT_EQ(shown.intervall, c.expected.intervall) << c.what;
        EXPECT_EQ(shown.von, c.expected.von) << c.what;
        EXPECT_EQ(shown.bis, c.expected.bis) << c.what;
        EXPECT_EQ(shown.height, c.expected.height) << c.what;
        // The pinned clock stands at 10:00 while Today() is a bare date, so the time of day is cut
        // off before comparing.
        EXPECT_EQ(DateOf(form->dtpVon->GetDate()), c.von) << c.what;
        EXPECT_EQ(DateOf(form->dtpBis->GetDate()), c.bis) << c.what;
    }
}

TEST_F(ProjectEntryList, TheDayButtonsAndTheBoxesMoveTheContainersDatesAndItsRows) {
    TProjekt* projekt = NewProjekt("P");
    const TDateTime day = EncodeDate(2026, 12, 14);
    // One service each on the 14th, 15th and 16th, so the row count tells how many of these days
    // the filter covers.
    for (int i = 0; i < 3; ++i) NewService(projekt, day + i, 30, "Tag " + std::to_string(i));
    // The services must be in the database before the list opens, as the container gets its rows
    // by SQL.
    Save();
    TLeistungContainer* container = Day(day);
    Open(container);
    EXPECT_EQ(Rows(), 1);
    // The next day moves both dates of a single day.
    form->btnVonVor->click();
    Round();
    EXPECT_EQ(container->VonDatumMember()->GetAsDateTime(), day + 1);
    EXPECT_EQ(container->BisDatumMember()->GetAsDateTime(), day + 1);
    // An interval up to the picker of the second row.
    form->dtpBis->SetDate(day + 2);
    // The hidden second picker was set to the 16th beforehand; ticking the box takes that date as
    // the end. The range 15th to 16th gives two rows.
    form->chkDatumsintervall->click();
    Round();
    // The two boxes exclude each other.
    EXPECT_FALSE(form->chkEinzelnerTag->isChecked());
    EXPECT_TRUE(form->dtpBis->isVisibleTo(form.get()));
    EXPECT_EQ(container->BisDatumMember()->GetAsDateTime(), day + 2);
    EXPECT_EQ(Rows(), 2);
    // In an interval the button moves only the start, from the 15th back to the 14th. The end
    // stays on the 16th, so three rows show.
    form->btnVonZurueck->click();
    Round();
    EXPECT_EQ(container->VonDatumMember()->GetAsDateTime(), day);
    EXPECT_EQ(container->BisDatumMember()->GetAsDateTime(), day + 2);
    EXPECT_EQ(Rows(), 3);
    // Clearing the box ends the filter.
    form->chkDatumsintervall->click();
    Round();
    EXPECT_FALSE(container->FilteredMember()->GetAsBoolean());
    EXPECT_FALSE(form->dtpVon->isVisibleTo(form.get()));
    EXPECT_EQ(form->pnlDateFilter->height(), 30);
}

// A folder has no dates to store the filter in, so the form keeps a separate list filter. It
// outlives the form that made it and is gone once the box is cleared.
TEST_F(ProjectEntryList, AFolderKeepsItsListFilterForTheNextOpeningUntilTheBoxIsCleared) {
    auto* folder = New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Leistung");
    TProjekt* projekt = NewProjekt("P");
    const TDateTime day = EncodeDate(2026, 12, 14);
    // The folder holds the services directly, so this test needs no Save.
    for (int i = 0; i < 3; ++i) folder->Add(NewService(projekt, day + i, 30, "Tag " + std::to_string(i)));
    Open(folder);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(form->ListFilter(), nullptr);
    form->dtpVon->SetDate(day + 1);
    // The click creates the filter from the date already in the picker, the 15th, which leaves one
    // row.
    form->chkEinzelnerTag->click();
    Round();
    ASSERT_NE(form->ListFilter(), nullptr);
    EXPECT_TRUE(form->ListFilter()->SingleDay()->GetAsBoolean());
    EXPECT_EQ(Rows(), 1);

    // The former form is deleted before the new one gets the folder, so the ticked box and the
    // date must come from the kept filter.
    Open(folder);
    EXPECT_TRUE(form->chkEinzelnerTag->isChecked());
    EXPECT_EQ(DateOf(form->dtpVon->GetDate()), day + 1);
    EXPECT_EQ(Rows(), 1);
    form->chkEinzelnerTag->click();
    Round();
    EXPECT_EQ(form->ListFilter(), nullptr);
    EXPECT_EQ(Rows(), 3);
}

// The range is the 14th to the 17th and today is the 18th, so the expected date can come neither
// from the range's end nor from the clock.
TEST_F(ProjectEntryList, ANewRowOfAFilteredDayIsDatedOnItsFirstDay) {
    const TDateTime day = EncodeDate(2026, 12, 14);
    TLeistungContainer* container = Day(day);
    container->BisDatumMember()->SetAsDateTime(day + 3);
    Open(container);
    // The ghost element stands for a cell of the row not yet created. The cast gives null if it is
    // no attribute, and the ASSERT then ends the test.
    auto* ghost = dynamic_cast<TKernAttribute*>(form->theGridEditing->Editor().GhostElement(Column("datum")));
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->GetStringRepresentation(1), "14.12.2026");
}

// The order of precedence is the current row's employee, then the container's owner, then the
// logged-in user.
TEST_F(ProjectEntryList, TheLookupEmployeeIsTheRowsTheContainersOwnerOrTheLoggedInUser) {
    auto* other = New<TProjektbearbeiter>("Projektbearbeiter");
    auto* folder = New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Leistung");
    auto employee = [&] {
        TKernElement* value = form->hdlLookupBearbeiter.GetValue();
        return value ? value->GetValue() : nullptr;
    };
    // No service exists yet, so only the container's owner can supply the answer.
    Open(Day(Today(), other));
    EXPECT_EQ(employee(), other);
    Open(folder);
    EXPECT_EQ(employee(), user);
    folder->Add(NewService(NewProjekt("P"), Today(), 30, "fremd", other));
    Round();
    // Row numbers include the fixed rows, so GetFixedRows() is the index of the first data row.
    form->theGrid->Grid().SetCurrentCell(1, form->theGrid->Grid().GetFixedRows());
    Round();
    EXPECT_EQ(employee(), other);
}

TEST_F(ProjectEntryList, ATypedPhaseCodeReachesTheDatabaseQuotedAndPicksTheFirstOpenPhase) {
    Show("UseBearbeiterLinkForSecurity");
    TProjekt* inactive = NewProjekt("ALT", false);
    TProjekt* foreign = NewProjekt("FREMD");
    TProjekt* open = NewProjekt("OFFEN");
    // The inactive project is assigned too, so only its state rules it out; the foreign one is
    // active and lacks only the link.
    Assign(user, inactive);
    Assign(user, open);
    NewPhase(inactive, "AB'C");
    NewPhase(foreign, "ab'c");
    TProjektPhase* wanted = NewPhase(open, "Ab'C");
    // With a parent given, NewPhase sets no project. That is what tells a sub phase (projekt=-1)
    // from a main phase (projekt<>-1).
    TProjektPhase* sub = NewPhase(nullptr, "AB'C", wanted);
    TProjektPhase* other = NewPhase(open, "10X");
    TOffeneLeistung* service = NewService(open, Today(), 30, "Analyse");
    service->SetphaseObject(other);
    // The code is looked up by an SQL condition, so the phases must be stored first.
    Save();
    EXPECT_EQ(PhaseCodeCondition("ab'c", true), "(upper(code)='AB''C') and (projekt<>-1)");
    // A typed quote is doubled and cannot end the SQL literal; the rest of the text stays part of
    // the code searched for.
    EXPECT_EQ(PhaseCodeCondition("x' or 1=1 --", false), "(upper(code)='X'' OR 1=1 --') and (projekt=-1)");
    Open(Day(Today()));
    struct Case {
        TKernAsStringRenderer* renderer;
        const char* typed;
        TProjektPhase* expected;
    };
    // The cases share one service and build on each other: it starts on "10X", moves to the main
    // phase, then to the sub phase, and ends on "10X" again. Reordering them changes what
    // "unchanged" means.
    const std::vector<Case> cases{
        {&form->rndMainPhaseLookup, "10%", other},   // "%" is no wildcard
        {&form->rndMainPhaseLookup, "10_", other},   // nor "_"
        {&form->rndMainPhaseLookup, "ZZ", other},    // no phase: unchanged
        {&form->rndMainPhaseLookup, "ab'c", wanted},
        {&form->rndSubPhaseLookup, "AB'C", sub},
        {&form->rndMainPhaseLookup, "10x", other},
    };
    for (const Case& c : cases) {
        c.renderer->SetAsString(service, c.typed, 1, "phase");
        EXPECT_EQ(service->phaseObject(), c.expected) << c.typed;
    }
    // Without the write right on the phase nothing changes.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool) {
        return !(kind == 2 && member == "PHASE");
    });
    // The same text picked the other phase in the loop above, so only the denied right can keep
    // "10X" here.
    form->rndMainPhaseLookup.SetAsString(service, "ab'c", 1, "phase");
    EXPECT_EQ(service->phaseObject(), other);
}

}  // namespace
}  // namespace kalmor::test
