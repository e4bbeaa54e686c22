// The weekly entry table: the rules of its generated columns and headers,
// what typed cells hand to the rows, the double click into the open-service
// list, the activity split, the sums, and the control block against the
// working-time calculation, on a database of its own.
#include "gui/business/services/frmWochenLeistList.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "business/common/AmountsAndTimes.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/projects/Tabellen.h"
#include "business/tests/WorktimeEntries.h"
#include "business/worktime/Arbeitszeiten.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/business/services/WochenLeistRules.h"
#include "gui/business/services/tests/GridTyping.h"
#include "gui/business/services/tests/ProgramTexts.h"
#include "gui/business/services/tests/ServiceFormsSpace.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "platform/LocaleText.h"

namespace kalmor::test {
namespace {

using wochenleist::TColumnShape;

// Day 0 is Monday and day 6 Sunday. The text is both the expression a cell is edited through and
// the key by which Column() finds its column, so it has to match the form's own expression letter
// for letter.
std::string Minutes(int day) { return "leist" + std::to_string(day) + "->oclAsType(Leistung).minutenInt"; }
const char* const kTotal = "leistT->oclAsType(Leistung).minutenInt";

// The designed columns after the fixed one.
std::vector<TColumnShape> DesignedShapes() {
    // Builds the plain layout the rule tests start from: project and phase, seven day columns and
    // the total. Indexes 2 to 8 are therefore Monday to Sunday.
    std::vector<TColumnShape> shapes{{"projekt", 150}, {"phase", 110}};
    for (int day = 0; day < 7; ++day) shapes.push_back({Minutes(day), 78});
    shapes.push_back({kTotal, 75});
    return shapes;
}

TEST(WochenLeistRules, ThePresenceGridGetsAFillerPerOtherGroupAndTwoTimeColumnsPerDayButNoneForTheLastGroup) {
    std::vector<TColumnShape> shapes = DesignedShapes();
    // A second column of Tuesday joins its group.
    shapes.insert(shapes.begin() + 4, TColumnShape{"leist1->oclAsType(Leistung).text", 60});
    // Ten designed columns and the added one fall into groups: project with phase, the seven days,
    // and the total. The first becomes one filler, each day becomes a "von" and a "bis" column,
    // and the last group gets nothing, which makes 1 + 14.
    const wochenleist::TPresencePlan plan = wochenleist::PresenceColumns(shapes, 1);
    // Project and phase are one group without a day: one filler.
    ASSERT_EQ(plan.Columns.size(), 1u + 14u);
    // The filler is as wide as the columns it stands for plus the grid line between them, 150 + 1
    // + 110 = 261, so that the days line up in both grids.
    EXPECT_EQ(plan.Columns[0], (wochenleist::TPresenceColumn{"''", "", "", false, 150 + 1 + 110}));
    EXPECT_EQ(plan.Columns[1].Expression, "praes0->oclAsType(PraesenzZeit).von");
    EXPECT_EQ(plan.Columns[2].Expression, "praes0->oclAsType(PraesenzZeit).bis");
    // The colour is left alone for a day without an entry and for a valid one; an existing entry
    // that is not valid is shown in red.
    EXPECT_EQ(plan.Columns[1].ColorExpression,
              "if praes0->isnull or praes0->oclAsType(Praesenzzeit).isValid then '' else 'clRed' endif");
    EXPECT_TRUE(plan.Columns[1].Time);
    // Half of the group, and the rest less two grid lines.
    EXPECT_EQ(plan.Columns[1].Width, 39);
    EXPECT_EQ(plan.Columns[2].Width, 37);
    // Tuesday's group is 78 + 1 + 60 = 139 wide. Halving rounds down to 69, and the second column
    // gets 139 - 69 - 2 = 68. An odd width thus loses nothing, because the rest is taken from the
    // total and not halved again.
    EXPECT_EQ(plan.Columns[3].Width, (78 + 1 + 60) / 2);
    EXPECT_EQ(plan.Columns[4].Width, 139 - 69 - 2);
    EXPECT_EQ(plan.Columns[14].Expression, "praes6->oclAsType(PraesenzZeit).bis");
    ASSERT_EQ(plan.Labels.size(), 7u);
    // A label spans its whole day group. Its left edge moves on by the groups before it and one
    // line for each: 261 + 1 for the filler, 78 + 1 for Monday, 139 + 1 for Tuesday.
    EXPECT_EQ(plan.Labels[0], (wochenleist::TLabelPlace{0, 24 + 262, 78}));
    EXPECT_EQ(plan.Labels[1], (wochenleist::TLabelPlace{1, 24 + 262 + 79, 139}));
    EXPECT_EQ(plan.Labels[2].Left, 24 + 262 + 79 + 140);
}

TEST(WochenLeistRules, ADayHeaderShowsTheDateFromSeventyOnePixelsInTheLocalesDayMonthOrder) {
    // The format settings are global to the program, so they are saved here and put back after the
    // loop for the tests that follow.
    const TFormatSettings saved = FormatSettings();
    const TDateTime monday = EncodeDate(2013, 10, 14);
    TFormatSettings swiss = SwissGermanFormatSettings();
    TFormatSettings us = swiss;
    us.ShortDateFormat = "M/d/yyyy";
    us.DateSeparator = "/";
    struct Case {
        const TFormatSettings* settings;
        char day;
        int width;
        std::string expected;
    };
    // Two ways of counting meet here: ShortWeekdayName() starts with Monday as 1, while the day
    // character of a column starts with Monday as '0'. Tuesday is therefore 2 here and '1' in the
    // cases.
    const std::string tuesday = ShortWeekdayName(2);
    const Case cases[] = {
        {&swiss, '1', 70, tuesday},
        {&swiss, '1', 71, tuesday + " 15.10.13"},
        {&us, '1', 78, tuesday + " 10/15/13"},
        {&us, '1', 70, tuesday},
        {&swiss, '6', 78, ShortWeekdayName(7) + " 20.10.13"},
        {&swiss, 'T', 75, Translate("Total")},
        {&swiss, '\0', 150, ""},
    };
    // The width decides at one pixel: 70 gives the bare day name, 71 adds the date. The year has
    // two digits even where the format says "yyyy", and the order of day and month follows the
    // settings. 'T' gives the total's caption whatever the date, and a column without a day gives
    // an empty text.
    for (const Case& c : cases) {
        SetFormatSettings(*c.settings);
        EXPECT_EQ(wochenleist::DayHeader(c.day, monday, c.width), c.expected) << c.day << " " << c.width;
    }
    SetFormatSettings(saved);
}

TEST(WochenLeistRules, TheActivitySplitNeedsAColumnReadingExactlyTyp) {
    EXPECT_TRUE(wochenleist::GroupsByTyp({"self", "projekt", "typ"}));
    EXPECT_FALSE(wochenleist::GroupsByTyp({"typ", "projekt"}));  // the fixed column does not count
    // The comparison is exact: a longer expression that starts with "typ" does not count, nor does
    // one that differs by a capital or a trailing blank.
    EXPECT_FALSE(wochenleist::GroupsByTyp({"self", "typ.code", "Typ "}));
}

// A weekly table of the logged-in employee on the week of Monday 14 October
// 2013, minutes shown as hours and minutes.
class WochenLeistTable : public ServiceFormsSpace {
protected:
    void SetUp() override {
        ServiceFormsSpace::SetUp();
        // The value 1 selects hours and minutes, the same 1 that the expectations pass to
        // FormatMinutes().
        Setting<TIntegerProperty>("AnzeigeMinuten")->PropertyValueMember()->SetAsInteger(1);
        p = Projekt("2013-041", "Umbau Schulhaus");
        r = Projekt("2013-052", "Neubau Werkhof");
    }
    void TearDown() override {
        // The form goes before the hook is cleared and before the last save, so no open window is
        // left to react to either of them.
        form.reset();
        Round();
        // A test may have installed a function that refers to its own local variables. These are
        // gone by now, so the hook must not outlive the test.
        OpenInFurtherWindow() = nullptr;
        // What the test changed last is kept, so that the space closes clean.
        try {
            Save();
        } catch (const std::exception& e) {
            // An error while saving is recorded as a failure and goes no further, so the base
            // class still gets its TearDown.
            ADD_FAILURE() << "the last save: " << e.what();
        }
        ServiceFormsSpace::TearDown();
    }
    TWochenLeistContainer* Table() {
        // The employee and the date are what the table needs to find its rows. The date is the
        // Monday of the week, and the columns count their days from it.
        auto* table = New<TWochenLeistContainer>("WochenLeistContainer");
        table->ParentEintragMember()->SetKernObject(user);
        table->DatumMember()->SetAsDate(Monday());
        return table;
    }
    template <class F = TfrmWochenLeistList>
    F& Open(TWochenLeistContainer* table, int width = 1020, int height = 600) {
        // Builds the requested form class but keeps it in the one pointer the helpers use, so F
        // has to derive from TfrmWochenLeistList. The reference returned is good until the form is
        // reset or another one is opened.
        F* created = TfrmBase::Create<F>();
        form.reset(created);
        form->resize(width, height);
        form->SetRootObject(table);
        form->show();
        Round();
        return *created;
    }
    static std::vector<TTabellenZeile*> Rows(TTabellenContainer* table) {
        std::vector<TTabellenZeile*> rows;
        // The order is that of the table's own list, which the grid follows: the index of a row
        // here is also its data row there.
        TKernObjectList* list = table->zeilenMember();
        for (int i = 0; i < list->Count(); ++i) rows.push_back(static_cast<TTabellenZeile*>(list->GetKernObject(i)));
        return rows;
    }
    int StoredServices() const {
        // Counts in the database and not among the objects in memory, so it shows what has really
        // been stored. It counts the services of every employee.
        return space_->Scalar("select count(*) from offeneleistung").AsInteger();
    }
    std::string Cell(TTabellenZeile* row, const std::string& expression) {
        // Asks the renderer for the text directly, without going through a grid cell. No
        // subscriber is passed, so this is a single reading that follows no later change.
        return form->rndTabMinuten.GetAsStringAndSubscribe(row, 1, expression, nullptr);
    }
    // The column of the main grid with that expression.
    int Column(const std::string& expression) {
        xongrid::TKernGridColumns& columns = form->theGrid->Grid().Columns();
        // Looks in the main grid only and compares the whole expression. A miss gives -1, which is
        // no valid column.
        for (int i = 0; i < columns.Count(); ++i)
            if (columns.GetItem(i)->KernProperties().GetExpression() == expression) return i;
        return -1;
    }
    // The employee's open-service list, as his link type makes it.
    TLeistungContainer* OpenServices() {
        // The link type joins open services on one side with employees on the other. Its role says
        // which expression supplies the entries and which container class shows them.
        auto* typ = New<TWrapperLinkTyp>("WrapperLinkTyp");
        auto* role = static_cast<TWrapperLinkRolle*>(typ->RolleAObject());
        role->TargetClassNameMember()->SetAsString("OffeneLeistung");
        typ->RolleBObject()->TargetClassNameMember()->SetAsString("Projektbearbeiter");
        role->EintraegeExpMember()->SetAsString("offeneLeistungen");
        role->ContainerClassNameMember()->SetAsString("LeistungContainer");
        TKernObjectList* containers = user->ContainersMember();
        // A container for the new role may already be there once the employee's containers are
        // read. It is looked for first, so that the employee does not end up with two for the same
        // role.
        for (int i = 0; i < containers->Count(); ++i)
            if (auto* found = dynamic_cast<TLeistungContainer*>(containers->GetKernObject(i)))
                if (found->RolleObject() == role) return found;
        auto* services = New<TLeistungContainer>("LeistungContainer");
        services->SetRolleObject(role);
        services->ParentEintragMember()->SetKernObject(user);
        return services;
    }

    TProjekt* p = nullptr;
    TProjekt* r = nullptr;
    std::unique_ptr<TfrmWochenLeistList> form;
};

TEST_F(WochenLeistTable, TypedMinutesReachTheRowAsWholeMinutesAndAnUnreadableTextChangesNothing) {
    Save();
    TWochenLeistContainer* table = Table();
    Open(table);
    // The new row has no project yet. It is given one before any minutes, as a service made from a
    // cell belongs to the project of its row.
    auto* row = static_cast<TWochenLeistZeile*>(form->GridNewRow(form->theGrid));
    ASSERT_NE(row, nullptr);
    row->projektMember()->SetKernObject(p);
    xongrid::TKernGridColumn* tuesday = form->theGrid->Grid().Columns().GetItem(Column(Minutes(1)));
    EXPECT_EQ(tuesday->KernProperties().GetRenderer(), &form->rndTabMinuten);
    EXPECT_TRUE(form->rndTabMinuten.MayModify(row, 1, Minutes(1), nullptr));
    // The total is summed from the days, so the renderer refuses to have it edited.
    EXPECT_FALSE(form->rndTabMinuten.MayModify(row, 1, kTotal, nullptr));

    // "1:30" is 1 * 60 + 30 = 90 minutes. Writing into an empty day creates the service with the
    // date of its column, Monday plus 1, and it is in the database without a call of Save().
    form->rndTabMinuten.SetAsString(row, "1:30", 1, Minutes(1));
    auto* service = dynamic_cast<TOffeneLeistung*>(row->leist1Member()->GetKernObject());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), 90);
    EXPECT_EQ(service->DatumMember()->GetAsDateTime(), Monday() + 1);
    EXPECT_EQ(Cell(row, Minutes(1)), FormatMinutes(1, 90));
    EXPECT_EQ(StoredServices(), 1);

    // Refused by the minutes check before anything is written.
    for (const char* typed : {"1:3x", "abc", "1,5:3"})
        EXPECT_FALSE(form->rndTabMinuten.ValidateString(row, typed, 1, Minutes(1))) << typed;
    // Single characters are checked too, so a letter is already refused while typing.
    EXPECT_FALSE(form->rndTabMinuten.ValidateCharacter(row, U'x', 1, Minutes(1)));
    // Readable characters beyond the range of minutes: the conversion's
    // message, and the service keeps its minutes.
    try {
        // The form of the text is fine, but 99,999,999 hours are 5,999,999,940 minutes, far above
        // 2,147,483,647, the largest 32-bit integer. The error names the text as typed.
        form->rndTabMinuten.SetAsString(row, "99999999:00", 1, Minutes(1));
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "'99999999:00' is not a valid integer value");
    }
    EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), 90);
    EXPECT_EQ(StoredServices(), 1);

    // Clearing the cell hands an empty value: the service goes.
    form->rndTabMinuten.SetAsString(row, "", 1, Minutes(1));
    // The service is deleted and not kept with zero minutes, so its pointer must not be used from
    // here on.
    EXPECT_EQ(StoredServices(), 0);
    EXPECT_EQ(Cell(row, Minutes(1)), "");
}

TEST_F(WochenLeistTable, KeysTypedIntoADayCellReachTheRowAndAnUnreadableTextIsRefused) {
    // The service on Monday gives the table its one row, into which the keys are typed. The
    // presence entry on Wednesday supplies the time cell for the last part.
    TOffeneLeistung* monday = Service(p, Monday(), 60);
    auto* presence = New<TPraesenzZeit>("PraesenzZeit");
    presence->bearbeiterMember()->SetKernObject(user);
    presence->datumMember()->SetAsDate(Monday() + 2);
    presence->vonMember()->SetAsDateTime(Monday() + 2 + EncodeTime(7, 30, 0, 0));
    presence->bisMember()->SetAsDateTime(Monday() + 2 + EncodeTime(12, 0, 0, 0));
    Setting<TBooleanProperty>("ShowPraesenzList")->PropertyValueMember()->SetAsBoolean(true);
    Save();
    TWochenLeistContainer* table = Table();
    Open(table);
    ASSERT_EQ(Rows(table).size(), 1u);
    auto* row = static_cast<TWochenLeistZeile*>(Rows(table)[0]);
    TxonKernGrid& grid = form->theGrid->Grid();
    TKernGridView& view = form->theGrid->View();
    auto type = [&](const std::string& expression, const char* text) {
        // The first data row follows the fixed rows, so their number is its index. Round is handed
        // over so that the helper can let the form catch up between the keys.
        TypeIntoCell(*form->theGrid, *form->theGridEditing, Column(expression), grid.GetFixedRows(), text, Round);
    };
    type(Minutes(1), "1:30");
    auto* tuesday = dynamic_cast<TOffeneLeistung*>(row->leist1Member()->GetKernObject());
    ASSERT_NE(tuesday, nullptr);
    EXPECT_EQ(tuesday->MinutenIntMember()->GetAsInteger(), 90);
    // The new service takes its project from the row and its date from the column; neither was
    // typed.
    EXPECT_EQ(tuesday->ProjektObject(), p);
    EXPECT_EQ(tuesday->DatumMember()->GetAsDateTime(), Monday() + 1);
    EXPECT_EQ(grid.GetCellText(Column(Minutes(1)), 0), FormatMinutes(1, 90));
    // Monday's 60 and Tuesday's 90 minutes make 150. With a single row the sum under the column
    // has to be the same.
    EXPECT_EQ(grid.GetCellText(Column(kTotal), 0), FormatMinutes(1, 150));
    EXPECT_EQ(grid.Columns().GetItem(Column(kTotal))->GetSumText(), FormatMinutes(1, 150));
    // A text the minutes check refuses leaves the day as it was.
    type(Minutes(0), "1,5:3");
    EXPECT_EQ(monday->MinutenIntMember()->GetAsInteger(), 60);
    EXPECT_EQ(tuesday->MinutenIntMember()->GetAsInteger(), 90);
    EXPECT_EQ(StoredServices(), 2);
    // Escape ends the attempt with the refused text, so that it is not still pending when typing
    // goes on in the other grid.
    QTest::keyClick(&view, Qt::Key_Escape);
    Round();
    // A clock time: the digits after the separator are hundredths.
    TxonKernGrid& times = form->grdPraesenz->Grid();
    // Column() searches the main grid only, so the presence grid needs a search of its own. The
    // expectation after it also rules out the fixed column 0.
    int wednesday = -1;
    for (int i = 0; i < times.Columns().Count(); ++i)
        if (times.Columns().GetItem(i)->KernProperties().GetExpression() == "praes2->oclAsType(PraesenzZeit).von")
            wednesday = i;
    ASSERT_GT(wednesday, 0);
    TypeIntoCell(*form->grdPraesenz, *form->grdPraesenzEditing, wednesday, times.GetFixedRows(), "8:5", Round);
    // A time is a date with a fraction of a day, so it is compared with a tolerance for rounding
    // and not bit by bit.
    EXPECT_DOUBLE_EQ(presence->vonMember()->GetAsDateTime(), Monday() + 2 + EncodeTime(8, 50, 0, 0));
    EXPECT_EQ(times.GetCellText(wednesday, 0), "08:50");
}

TEST_F(WochenLeistTable, ATimeCellReadsTheDigitsAfterTheSeparatorAsHundredths) {
    // The digits are filled up on the right: "8:5" is read like "8:50" and gives ten minutes to
    // nine, not five past eight. The result is the full date and time as text, on the day passed
    // in.
    EXPECT_EQ(wochenleist::TimeCellText("8:5", Monday()), DateTimeToStr(Monday() + EncodeTime(8, 50, 0, 0)));
    // Two digits are the minutes; the time of the day given goes.
    EXPECT_EQ(wochenleist::TimeCellText("8:05", Monday() + 0.7), DateTimeToStr(Monday() + EncodeTime(8, 5, 0, 0)));
    // A blank text gives an empty one, and an empty text counts as valid below, because that is
    // how a time is cleared.
    EXPECT_EQ(wochenleist::TimeCellText(" ", Monday()), "");
    EXPECT_FALSE(wochenleist::ValidTimeText("8:x"));
    EXPECT_TRUE(wochenleist::ValidTimeText(""));

    Save();
    Open(Table());
    // The form supplies the presence table itself, for the same employee and the same week as the
    // table it was opened on.
    TWochenPraesenzContainer* presence = form->GetPraesenzContainer();
    ASSERT_NE(presence, nullptr);
    EXPECT_EQ(presence->ParentEintragMember()->GetKernObject(), user);
    EXPECT_EQ(presence->DatumMember()->GetAsDateTime(), Monday());
    auto* row = dynamic_cast<TWochenPraesenzZeile*>(form->GridNewRow(form->grdPraesenz));
    ASSERT_NE(row, nullptr);
    const std::string von = "praes2->oclAsType(PraesenzZeit).von";
    // The renderer makes the missing entry for Wednesday, the day of index 2, and sets its start.
    // Reading the cell back gives the time without the date.
    form->rndTabTime.SetAsString(row, "8:5", 1, von);
    auto* time = dynamic_cast<TPraesenzZeit*>(row->praes2Member()->GetKernObject());
    ASSERT_NE(time, nullptr);
    EXPECT_DOUBLE_EQ(time->vonMember()->GetAsDateTime(), Monday() + 2 + EncodeTime(8, 50, 0, 0));
    EXPECT_EQ(form->rndTabTime.GetAsStringAndSubscribe(row, 1, von, nullptr), "08:50");
}

TEST_F(WochenLeistTable, TheHeadersNameTheDaysAndANarrowDayShowsOnlyItsName) {
    Open(Table());
    TxonKernGrid& grid = form->theGrid->Grid();
    // Row 0 carries the day headers and row 1 the column titles, which is what the row numbers in
    // the cases further down refer to.
    EXPECT_EQ(grid.GetFixedRows(), 2);
    const int monday = Column(Minutes(0));
    ASSERT_GT(monday, 0);
    EXPECT_EQ(form->DayHeaderOf(form->theGrid, monday), ShortWeekdayName(1) + " 14.10.13");
    EXPECT_EQ(form->DayHeaderOf(form->theGrid, Column(kTotal)), Translate("Total"));
    EXPECT_EQ(form->DayHeaderOf(form->theGrid, Column("projekt")), "");
    // One pixel below the width from which the date is shown; the header follows the column's
    // present width, not the designed one.
    grid.Columns().GetItem(monday)->SetWidth(70);
    EXPECT_EQ(form->DayHeaderOf(form->theGrid, monday), ShortWeekdayName(1));
    // The presence grid's two columns of a day share its header.
    TxonKernGrid& times = form->grdPraesenz->Grid();
    ASSERT_GE(times.Columns().Count(), 6);
    // Column 0 is the fixed one and column 1 the filler under project and phase, so Monday's two
    // times are columns 2 and 3 and Tuesday's begin at 4.
    EXPECT_EQ(times.Columns().GetItem(2)->KernProperties().GetExpression(), "praes0->oclAsType(PraesenzZeit).von");
    EXPECT_EQ(form->DayHeaderOf(form->grdPraesenz, 3), form->DayHeaderOf(form->grdPraesenz, 2));
    EXPECT_EQ(form->DayHeaderOf(form->grdPraesenz, 2), ShortWeekdayName(1) + " 14.10.13");
    // One caption over both: no line between a day's "Von" and "Bis" in the
    // header row, a line after the day; the title row keeps its lines; a
    // day of the main grid is a group of its own.
    struct Join {
        TxonKernGrid* grid;
        int column, row;
        bool joins;
    };
    // Project and phase join because neither belongs to a day, while the phase is cut off from
    // Monday. In the presence grid the pairs 2 with 3 and 4 with 5 join in row 0, and row 1 keeps
    // its lines even within a pair.
    const Join joins[] = {
        {&times, 2, 0, true}, {&times, 3, 0, false}, {&times, 4, 0, true},  {&times, 2, 1, false},
        {&grid, monday, 0, false}, {&grid, Column("projekt"), 0, true}, {&grid, Column("phase"), 0, false},
    };
    for (const Join& j : joins)
        EXPECT_EQ(j.grid->FixedRowCellJoinsNext(j.column, j.row), j.joins) << j.column << "/" << j.row;
    // Another week, other dates.
    form->btnNextWeekClick();
    Round();
    EXPECT_EQ(form->DayHeaderOf(form->theGrid, Column(Minutes(1))), ShortWeekdayName(2) + " 22.10.13");
    EXPECT_EQ(form->GetPraesenzContainer()->DatumMember()->GetAsDateTime(), Monday() + 7);
}

TEST_F(WochenLeistTable, DoubleClickingADayOpensTheOpenServiceListOfThatDay) {
    Service(p, Monday() + 2, 60);
    // The list has to exist before the double click, because the test expects the form to open
    // this very object.
    TLeistungContainer* services = OpenServices();
    Save();
    Open(Table());
    std::vector<TKernObject*> opened;
    // Takes the place of opening a window and notes what would have been opened.
    OpenInFurtherWindow() = [&](TKernObject* object) { opened.push_back(object); };
    TxonKernGrid& grid = form->theGrid->Grid();
    struct Case {
        std::string expression;
        TDateTime from, to;
        bool opens;
    };
    const Case cases[] = {
        {Minutes(2), Monday() + 2, Monday() + 2, true},
        {kTotal, Monday(), Monday() + 6, true},
        {"projekt", 0, 0, false},  // no cell expression of the table
    };
    // A day sets both dates of the list to that day, and the total sets Monday to Sunday. The
    // dates given for the project column are not looked at, since nothing may open there.
    for (const Case& c : cases) {
        opened.clear();
        // Emptied before each case, so that the dates found afterwards come from this double click
        // and not from the one before.
        services->VonDatumMember()->SetToNull();
        services->BisDatumMember()->SetToNull();
        // A real double click begins with a press on the cell, so the same order is kept here.
        grid.MouseDown(Column(c.expression), grid.GetFixedRows(), {});
        grid.DblClick(Column(c.expression), grid.GetFixedRows());
        if (!c.opens) {
            EXPECT_TRUE(opened.empty()) << c.expression;
            continue;
        }
        ASSERT_EQ(opened, (std::vector<TKernObject*>{services})) << c.expression;
        EXPECT_EQ(services->VonDatumMember()->GetAsDateTime(), c.from) << c.expression;
        EXPECT_EQ(services->BisDatumMember()->GetAsDateTime(), c.to) << c.expression;
    }
    // The form is closed before the list it worked with is deleted.
    form.reset();
    Round();
    services->Delete();
}

// The weekly table with a column of the activity after the phase.
class TfrmWochenLeistWithTyp : public TfrmWochenLeistList {
public:
    // Read each time the columns are asked for. A change made while the form is open therefore
    // shows after RestoreDesignColumns() has built them again.
    bool WithTyp = true;

protected:
    std::vector<TDesignColumn> DesignColumns() override {
        std::vector<TDesignColumn> columns = TfrmWochenLeistList::DesignColumns();
        if (WithTyp) {
            TDesignColumn typ;
            typ.Expression = "typ";
            typ.Caption = "Tätigkeit";
            typ.Width = 90;
            // Place 2 is behind project and phase and before the first day. An activity column at
            // this place is what makes the form split its rows.
            columns.insert(columns.begin() + 2, typ);
        }
        return columns;
    }
};

TEST_F(WochenLeistTable, TheTableIsAListOfProjectEntriesWithTheBasesEditorsOverItsEmployeeAndNoDateFilter) {
    auto* other = New<TProjektbearbeiter>("Projektbearbeiter");
    other->SetStufeObject(New<TBearbeiterStufe>("BearbeiterStufe"));
    other->AktivMember()->SetAsBoolean(true);
    // The helper makes the service for the logged-in user, so it is handed to the other employee
    // afterwards.
    Service(p, Monday(), 60)->SetBearbeiterObject(other);
    Save();
    auto* table = New<TWochenLeistContainer>("WochenLeistContainer");
    table->ParentEintragMember()->SetKernObject(other);
    table->DatumMember()->SetAsDate(Monday());
    // Held as the base class, since the employee behind the project combos is kept by the base
    // form. The assignment compiles only while the weekly table derives from it.
    TfrmProjektEintragList* base = &Open<TfrmWochenLeistWithTyp>(table);
    EXPECT_TRUE(form->pnlDateFilter->isHidden());
    EXPECT_FALSE(form->pnlTop->isHidden());
    // The project combos offer the table's employee's projects, not the
    // logged-in user's.
    EXPECT_EQ(base->hdlLookupBearbeiter.GetValue(), other);
    TxonKernGrid& grid = form->theGrid->Grid();
    for (const auto& [expression, editor] :
         std::vector<std::pair<std::string, QWidget*>>{
             {"projekt", form->cmbProjekt}, {"phase", form->cmbPhase}, {"typ", form->cmbTaetigkeit}}) {
        // The editor opens in the current cell, so the cell is chosen first. The widget is
        // compared by address: it has to be the form's own combo and not another of the same kind.
        // It is closed again before the next column takes its turn.
        grid.SetCurrentCell(Column(expression), grid.GetFixedRows());
        Round();
        ASSERT_TRUE(form->theGridEditing->OpenEditor()) << expression;
        EXPECT_EQ(form->theGridEditing->EditorWidget(), editor) << expression;
        form->theGridEditing->CloseEditor(false);
    }
}

TEST_F(WochenLeistTable, ATypColumnSplitsTheRowsByActivityAndASharedDayIsReadOnlyWithItsSum) {
    TTaetigkeit* planung = Activity("Planung");
    TTaetigkeit* bau = Activity("Bauleitung");
    // Same project and same day but different activities: split by activity these are two rows,
    // without the split they share one cell.
    TOffeneLeistung* a = Service(p, Monday() + 2, 30, planung);
    TOffeneLeistung* b = Service(p, Monday() + 2, 45, bau);
    Service(p, Monday() + 3, 15, bau);
    Save();
    TWochenLeistContainer* table = Table();
    auto& f = Open<TfrmWochenLeistWithTyp>(table);
    // The form sets the table's grouping from its columns; the test does not touch this flag
    // itself.
    EXPECT_TRUE(table->GroupByTypMember()->GetAsBoolean());
    EXPECT_EQ(Rows(table).size(), 2u);

    f.WithTyp = false;
    f.RestoreDesignColumns();
    Round();
    EXPECT_FALSE(table->GroupByTypMember()->GetAsBoolean());
    ASSERT_EQ(Rows(table).size(), 1u);
    // Fetched after the regrouping, because the split rows from before have been replaced by a
    // single one.
    TTabellenZeile* row = Rows(table)[0];
    // Wednesday holds two services: their sum, and no editing.
    EXPECT_EQ(Cell(row, Minutes(2)), FormatMinutes(1, 75));
    EXPECT_FALSE(f.rndTabMinuten.MayModify(row, 1, Minutes(2), nullptr));
    // Writing is refused in the setter as well as in MayModify(), so code that skips the question
    // cannot overwrite two services with one number. Both keep their 30 and 45 minutes.
    EXPECT_THROW(f.rndTabMinuten.SetAsString(row, "2:00", 1, Minutes(2)), ExonMemberRightError);
    EXPECT_EQ(a->MinutenIntMember()->GetAsInteger(), 30);
    EXPECT_EQ(b->MinutenIntMember()->GetAsInteger(), 45);
    // Thursday's single service takes the minutes; the day and week totals follow.
    TxonKernGrid& grid = f.theGrid->Grid();
    f.rndTabMinuten.SetAsString(row, "1:00", 1, Minutes(3));
    Round();
    // Thursday goes from 15 to 60 minutes, and Wednesday stays at 30 + 45 = 75, so the week has
    // 135.
    EXPECT_EQ(Cell(row, kTotal), FormatMinutes(1, 135));
    EXPECT_EQ(grid.Columns().GetItem(Column(Minutes(3)))->GetSumText(), FormatMinutes(1, 60));
    EXPECT_EQ(grid.Columns().GetItem(Column(Minutes(2)))->GetSumText(), FormatMinutes(1, 75));
    EXPECT_EQ(grid.Columns().GetItem(Column(kTotal))->GetSumText(), FormatMinutes(1, 135));
}

TEST_F(WochenLeistTable, TheControlBlockComparesEachDayWithTheWorkingTimeCalculation) {
    Setting<TBooleanProperty>("ShowSollzeit")->PropertyValueMember()->SetAsBoolean(true);
    Setting<TBooleanProperty>("ShowPraesenzList")->PropertyValueMember()->SetAsBoolean(true);
    // One target in minutes for each weekday: eight hours from Monday to Thursday, four on Friday,
    // none at the weekend.
    worktime::NewRecord(*space_, user, EncodeDate(2013, 1, 1), "480,480,480,480,240,0,0");
    TAbwesenheitsTyp* ferien = worktime::NewAbsenceType(*space_, 1, "FERIEN");
    ferien->BeschriebMember()->SetAsString("Ferien");
    // Monday plus 4 is the Friday, which is the day the absence text is expected on.
    TAbwesenheit* absence = worktime::NewAbsence(*space_, user, ferien, Monday() + 4);
    absence->BeschreibungMember()->SetAsString("Brückentag");
    Service(p, Monday(), 300);
    Service(r, Monday(), 200);
    Service(p, Monday() + 1, 420);
    auto* presence = New<TPraesenzZeit>("PraesenzZeit");
    presence->bearbeiterMember()->SetKernObject(user);
    presence->datumMember()->SetAsDate(Monday());
    presence->vonMember()->SetAsDateTime(Monday() + EncodeTime(7, 30, 0, 0));
    presence->bisMember()->SetAsDateTime(Monday() + EncodeTime(16, 30, 0, 0));
    Save();
    Open(Table());
    EXPECT_TRUE(form->grpPraesenz->isVisible());
    EXPECT_TRUE(form->grpKontrolle->isVisible());
    // Taken from the entry itself and not worked out from 7:30 and 16:30, so the test does not
    // depend on how presence is counted. The check that follows makes sure it is not simply zero.
    const int64_t presenceMinutes = presence->minutenMember()->GetAsInteger();
    EXPECT_GT(presenceMinutes, 0);
    // The services of both projects together, so Monday has 300 + 200 = 500 although no single row
    // shows that figure.
    const int64_t services[7] = {500, 420, 0, 0, 0, 0, 0};
    for (int day = 0; day < 7; ++day) {
        // The calculation covers one day, from and to being the same, so each label is compared
        // with the figures of its own day.
        TArbeitszeitCalc calc(user, Monday() + day, Monday() + day, nullptr, false);
        const int32_t target = calc.GetSollzeit();
        const int32_t holiday = calc.GetFerienbezug();
        const auto shown = [&](int row) {
            // The labels are kept by row first and then by day.
            return form->DayLabels[static_cast<size_t>(row)][static_cast<size_t>(day)]->text().toStdString();
        };
        const int64_t present = day == 0 ? presenceMinutes : 0;
        EXPECT_EQ(shown(TfrmWochenLeistList::drPraesenz), FormatMinutes(1, static_cast<double>(present))) << day;
        // Presence less services, so a day with services but no presence goes below zero: Tuesday
        // shows 0 - 420 = -420 minutes.
        EXPECT_EQ(shown(TfrmWochenLeistList::drDiffPraesenz), FormatMinutes(1, static_cast<double>(present - services[day])))
            << day;
        EXPECT_EQ(shown(TfrmWochenLeistList::drSollzeit), FormatMinutes(1, target)) << day;
        // What is left of the target after services and holiday drawn. With a target of 480 and no
        // holiday, Tuesday's 420 minutes leave 60.
        EXPECT_EQ(shown(TfrmWochenLeistList::drDiffSollzeit),
                  FormatMinutes(1, static_cast<double>(target - services[day] - holiday)))
            << day;
        EXPECT_EQ(shown(TfrmWochenLeistList::drAbwesenheit), day == 4 ? "Ferien:Brückentag" : "") << day;
    }
    // The holiday row shows itself in the project column.
    std::vector<TTabellenZeile*> rows = Rows(form->GetWochenContainer());
    ASSERT_FALSE(rows.empty());
    // The holiday row comes after the project rows, so it is the last of the list and its data row
    // is the size less 1.
    ASSERT_NE(dynamic_cast<TWochenFerienZeile*>(rows.back()), nullptr);
    EXPECT_EQ(form->theGrid->Grid().GetCellText(Column("projekt"), static_cast<int>(rows.size()) - 1), Translate("Ferien"));
    // The figures are not all zero: the week has a target and a holiday.
    TArbeitszeitCalc friday(user, Monday() + 4, Monday() + 4, nullptr, false);
    // Guards the loop above, which would also pass if the calculation gave zero for everything.
    EXPECT_GT(friday.GetFerienbezug() + TArbeitszeitCalc(user, Monday(), Monday(), nullptr, false).GetSollzeit(), 0);
}

TEST_F(WochenLeistTable, Screenshot) {
    TdmIcons icons;
    // Registered before the form is made, so that its captions are the program's texts, and taken
    // away at the end once the form is closed.
    RegisterTranslationMgr(std::make_unique<ProgramTexts>());
    Setting<TBooleanProperty>("ShowSollzeit")->PropertyValueMember()->SetAsBoolean(true);
    Setting<TBooleanProperty>("ShowPraesenzList")->PropertyValueMember()->SetAsBoolean(true);
    user->NameMember()->SetAsString("Anna Keller");
    // The target of 504 minutes is 8 hours 24 minutes a day from Monday to Friday.
    worktime::NewRecord(*space_, user, EncodeDate(2013, 1, 1), "504,504,504,504,504,0,0");
    TAbwesenheitsTyp* ferien = worktime::NewAbsenceType(*space_, 1, "FERIEN");
    ferien->BeschriebMember()->SetAsString("Ferien");
    worktime::NewAbsence(*space_, user, ferien, Monday() + 4)->BeschreibungMember()->SetAsString("Brückentag");
    TProjekt* q = Projekt("2013-060", "Sanierung Brücke Aabach");
    // One line for each project and one column for each day from Monday to Thursday. The days add
    // up to 510, 480, 510 and 480 minutes, so the differences in the control block vary between
    // the days.
    const int minutes[3][4] = {{240, 300, 180, 270}, {180, 120, 240, 150}, {90, 60, 90, 60}};
    TProjekt* projects[3] = {p, r, q};
    for (int i = 0; i < 3; ++i)
        for (int day = 0; day < 4; ++day) Service(projects[i], Monday() + day, minutes[i][day]);
    // Two presences a day, from 7:30 to 12:00 and from 13:00 to 17:15, written as minutes since
    // midnight. Divided by 1440 they become the fraction of a day that a date and time holds: 450
    // / 1440 = 0.3125 is 7:30.
    for (int day = 0; day < 4; ++day)
        for (const auto& [from, to] : std::vector<std::pair<int, int>>{{7 * 60 + 30, 12 * 60}, {13 * 60, 17 * 60 + 15}}) {
            auto* time = New<TPraesenzZeit>("PraesenzZeit");
            time->bearbeiterMember()->SetKernObject(user);
            time->datumMember()->SetAsDate(Monday() + day);
            time->vonMember()->SetAsDateTime(Monday() + day + from / 1440.0);
            time->bisMember()->SetAsDateTime(Monday() + day + to / 1440.0);
        }
    Save();
    Open(Table(), 1060, 620);
    EXPECT_TRUE(SavedScreenshot(*form, KALMOR_SCREENSHOT_FOLDER, "WochenLeistList"));
    // Closed here and not left to TearDown, so that the form is gone before the translations are
    // taken away and the icons leave their scope.
    form.reset();
    RegisterTranslationMgr(nullptr);
}

}  // namespace
}  // namespace kalmor::test
