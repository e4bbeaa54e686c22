// The cross-table form on a database: the provider's form for cross-table
// rows, the generated columns of each period, the week button's caption,
// the cells and their colours against the container's rows, the month box,
// the remembered grouping, and the picture of a month.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "gui/business/evaluations/KreuztabellenRules.h"
#include "gui/business/evaluations/frmKreuztabellenContainer.h"
#include "gui/business/services/tests/ServiceFormsSpace.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernValueSet.h"
#include "platform/DateCalc.h"

namespace kalmor::test {
namespace {

// Runs the cross-table form against stored services and compares what the grid shows with the rows
// of the container behind it. A test books services, saves them, then creates a container for the
// user and opens a form on it; clicks and handler calls change the container's start date and
// grouping, which are read back along with the captions and columns. SetUp supplies two projects
// sharing one currency. Containers are gathered in tables_ and outlive the form, which is a local
// of the test body and is gone before TearDown deletes them.
class KreuztabellenForm : public ServiceFormsSpace {
protected:
    // The base goes first because the inherited user must exist before it gets a name and a stage.
    // The name set here comes back in the export title of the month test.
    void SetUp() override {
        ServiceFormsSpace::SetUp();
        user->NameMember()->SetAsString("Keller Anna");
        lead = New<TWaehrung>("Waehrung");
        // The currency is its own lead currency, so both projects can share this single object.
        lead->SetLeitwaehrungObject(lead);
        New<TTarifstufe>("Tarifstufe");
        user->SetStufeObject(New<TBearbeiterStufe>("BearbeiterStufe"));
        projekt = Projekt("2013-041", "Umbau Schulhaus");
        projekt->SetWaehrungObject(lead);
        other = Projekt("2013-052", "Neubau Werkhof");
        other->SetWaehrungObject(lead);
    }
    void TearDown() override {
        Round();
        // The containers go before the base teardown, while the space that created them is still
        // there.
        for (TKreuztabellenContainer* c : tables_) c->Delete();
        tables_.clear();
        ServiceFormsSpace::TearDown();
    }
    // T decides both the C++ type and the class name given to New: TOffeneLeistung is open, and
    // another T is created as billed. The service is not saved here, so callers run Save() once
    // their bookings are complete.
    template <class T>
    T* Booked(TProjekt* p, TDateTime day, int minutes) {
        auto* s = New<T>(std::is_same_v<T, TOffeneLeistung> ? "OffeneLeistung" : "VerrechneteLeistung");
        s->SetProjektObject(p);
        s->SetBearbeiterObject(user);
        s->DatumMember()->SetAsDate(day);
        s->AnsatzIntMember()->SetAsCurrency(Currency{600000});
        s->AnsatzExtMember()->SetAsCurrency(Currency{600000});
        s->MinutenIntMember()->SetAsInteger(minutes);
        return s;
    }
    // Creates a container for the owner and records it for TearDown. The holiday exclusion is set
    // to false explicitly, so the result does not rest on a default.
    TKreuztabellenContainer* Table(TUserEintrag* owner) {
        auto* c = New<TKreuztabellenContainer>("KreuztabellenContainer");
        c->ParentEintragMember()->SetKernObject(owner);
        c->excludeFerienMember()->SetAsBoolean(false);
        tables_.push_back(c);
        return c;
    }
    // Hands ownership of the form to the caller, while the container stays with the fixture.
    // Round() runs after show(), so callers read the form once that work is done.
    std::unique_ptr<TfrmKreuztabellenContainer> Open(TKreuztabellenContainer* c, int width = 1100, int height = 320) {
        std::unique_ptr<TfrmKreuztabellenContainer> form(TfrmBase::Create<TfrmKreuztabellenContainer>());
        form->resize(width, height);
        form->SetRootObject(c);
        form->SetHandlesEnabled(true);
        form->show();
        Round();
        return form;
    }
    // Finds a grid column by its exact, case-sensitive expression, so "dsum" matches where "dSum"
    // would not. The index counts the row indicator at 0; -1 means no column has the expression.
    static int ColumnOf(TfrmKreuztabellenContainer& form, const std::string& expression) {
        xongrid::TKernGridColumns& columns = form.theGrid->Grid().Columns();
        for (int i = 0; i < columns.Count(); ++i)
            if (columns.GetItem(i)->KernProperties().GetExpression() == expression) return i;
        return -1;
    }
    void Click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        Round();
    }
    // Week services: open on Monday, billed on Tuesday, both on Wednesday.
    void BookWeek() {
        const TDateTime monday = Monday();
        Booked<TOffeneLeistung>(projekt, monday, 90);
        Booked<TVerrechneteLeistung>(projekt, monday + 1, 60);
        Booked<TOffeneLeistung>(projekt, monday + 2, 30);
        Booked<TVerrechneteLeistung>(projekt, monday + 2, 45);
        // Friday goes to the second project, which gives the table a second row with one filled
        // day.
        Booked<TOffeneLeistung>(other, monday + 4, 240);
        Save();
    }

    TWaehrung* lead = nullptr;
    TProjekt* projekt = nullptr;
    TProjekt* other = nullptr;
    std::vector<TKreuztabellenContainer*> tables_;
};

TEST_F(KreuztabellenForm, TheProviderAnswersTheCrossTableForItsRows) {
    auto* folder = New<TOrdner>("Ordner");
    EXPECT_EQ(MainFormProvider().FindFormClass(folder->ClassType(), TKreuztabelleninfo::StaticClass(), true).Class,
              TfrmKreuztabellenContainer::StaticClass());
}

TEST_F(KreuztabellenForm, EachPeriodGeneratesItsColumnsAfterTheDetails) {
    Save();
    TKreuztabellenContainer* c = Table(user);
    auto form = Open(c);
    // "Projekt, Phase": two details.
    form->cmbGruppierung->setCurrentIndex(1);
    // The handler is called directly after the index is set in code; the choice must then reach
    // both the container and the user, where it is remembered.
    form->cmbGruppierungChange();
    Round();
    ASSERT_EQ(form->cmbGruppierung->currentText().toStdString(), "Projekt, Phase");
    EXPECT_EQ(c->groupingMember()->GetAsInteger(), 1);
    EXPECT_EQ(user->KTGroupingBearbeiterMember()->GetAsInteger(), 1);
    xongrid::TKernGridColumns& columns = form->theGrid->Grid().Columns();
    struct Case {
        QAbstractButton* button;
        int count;
        const char* firstTitle;
        bool weekPanel;
    };
    // Counts are the row indicator, two details, the period's values and the total: 1 + 2 + 31 + 1
    // = 35 for the month, 16 for the year and 11 for the week. The week comes last so that the
    // start date checked after the loop must have returned to Monday from the year view.
    for (const Case& k : {Case{form->btnMonat, 2 + 33, "1", false}, Case{form->btnJahr, 2 + 14, "Januar", false},
                          Case{form->btnWoche, 2 + 9, "Montag", true}}) {
        Click(k.button);
        EXPECT_EQ(columns.Count(), k.count) << k.firstTitle;
        EXPECT_EQ(columns.GetItem(1)->Title().GetCaption(), "Projekt");
        EXPECT_EQ(columns.GetItem(2)->Title().GetCaption(), "Phase");
        EXPECT_EQ(columns.GetItem(3)->Title().GetCaption(), k.firstTitle);
        EXPECT_EQ(columns.GetItem(k.count - 1)->Title().GetCaption(), "Summe");
        EXPECT_EQ(form->pnlWoche->isVisible(), k.weekPanel);
        // The month panel also stays visible for the year, so it is the exact opposite of the week
        // panel.
        EXPECT_EQ(form->pnlMonat->isVisible(), !k.weekPanel);
    }
    EXPECT_EQ(c->startDateMember()->GetAsDateTime(), Monday());
}

TEST_F(KreuztabellenForm, TheWeekButtonNamesLastWeekAfterOneStepBack) {
    Save();
    TKreuztabellenContainer* c = Table(user);
    auto form = Open(c);
    EXPECT_EQ(form->btnDatum->text().toStdString(), "Diese Woche");
    Click(form->btnPrevWeek);
    EXPECT_EQ(c->startDateMember()->GetAsDateTime(), Monday() - 7);
    EXPECT_EQ(form->btnDatum->text().toStdString(), "Letzte Woche");
    Click(form->btnPrevWeek);
    // rfind with position 0 is a prefix test; the date after it is left unchecked.
    EXPECT_EQ(form->btnDatum->text().toStdString().rfind("Woche vom ", 0), 0u);
    // The date pop-up moves to the Monday of the chosen day.
    TfrmKreuztabellenContainer::TPickDate saved = TfrmKreuztabellenContainer::PickDateHook();
    // The hook replaces the pop-up with a fixed answer, a Thursday, whose week starts on Monday 14
    // October 2013.
    TfrmKreuztabellenContainer::PickDateHook() = [](QWidget*, TDateTime) { return EncodeDate(2013, 10, 17); };
    Click(form->btnDatum);
    // The hook is static and outlives this form, so the previous one is put back for later tests.
    TfrmKreuztabellenContainer::PickDateHook() = saved;
    EXPECT_EQ(form->btnDatum->text().toStdString(), "Diese Woche");
}

TEST_F(KreuztabellenForm, TheCellsAndTheirColoursAreTheContainersRows) {
    BookWeek();
    TKreuztabellenContainer* c = Table(user);
    auto form = Open(c);
    TxonKernGrid& grid = form->theGrid->Grid();
    TKernList* rows = c->zeilenMember();
    ASSERT_EQ(grid.RowFollowerCount(), rows->Count());
    // An assertion, because the loop below reads both rows by index and relies on grid row r being
    // list row r.
    ASSERT_EQ(rows->Count(), 2);
    TKernAsStringRenderer* minutes = form->SharedRenderers().Find("dbmQOR", "MinuteRenderer");
    // Counts the cells with a kind other than 0. Without it the colour checks would also pass if
    // every kind were 0.
    int colours = 0;
    for (int r = 0; r < rows->Count(); ++r) {
        auto* row = static_cast<TKreuztabelleninfo*>(rows->GetElement(r)->GetValue());
        for (int d = 1; d <= 7; ++d) {
            const std::string expression = "d" + std::to_string(d);
            const int column = ColumnOf(*form, expression);
            EXPECT_EQ(grid.GetCellText(column, r), minutes->GetAsStringAndSubscribe(row, 1, expression, nullptr))
                << r << " " << expression;
            const int kind = static_cast<TBAValueSet*>(row->MemberByName("t" + std::to_string(d)))->GetAsInteger();
            // Kind 1 is open, 2 billed and 3 both. Kind 0 expects the font colour of the same
            // row's total, meaning the cell gets no colour of its own.
            const TColor expected = kind == 1   ? TColor::FromRGB(0, 128, 0)
                                    : kind == 2 ? TColor::FromRGB(255, 0, 0)
                                    : kind == 3 ? clBlack
                                                : grid.CellFont(ColumnOf(*form, "dsum"), r).Color;
            EXPECT_EQ(grid.CellFont(column, r).Color.Value, expected.Value) << r << " " << expression;
            colours += kind != 0;
        }
        EXPECT_EQ(grid.GetCellText(ColumnOf(*form, "dsum"), r),
                  minutes->GetAsStringAndSubscribe(row, 1, "dSum", nullptr));
        EXPECT_EQ(grid.GetCellText(1, r), row->detail1Member()->GetKernObject()->GetStringRepresentation(1));
        // Ties the total to the plain integer in dSum, so a text in hours and minutes would fail
        // here.
        EXPECT_EQ(grid.GetCellText(ColumnOf(*form, "dsum"), r), std::to_string(row->dSumMember()->GetAsInteger()));
    }
    // Open, billed and both in the project's row, open in the other's.
    EXPECT_EQ(colours, 4);
}

TEST_F(KreuztabellenForm, AMonthNotInTheListIsClearedAndTheShownMonthKept) {
    Save();
    TKreuztabellenContainer* c = Table(user);
    auto form = Open(c);
    Click(form->btnMonat);
    EXPECT_EQ(c->startDateMember()->GetAsDateTime(), EncodeDate(2013, 10, 1));
    EXPECT_EQ(form->cmbMonat->currentText().toStdString(), "Oktober");
    EXPECT_EQ(form->speJahr->value(), 2013);
    // A name outside the list must empty the box yet leave the start date at 1 October.
    form->cmbMonat->setEditText("Brachmond");
    form->MonthOrYearChange();
    EXPECT_EQ(form->cmbMonat->currentText().toStdString(), "");
    EXPECT_EQ(c->startDateMember()->GetAsDateTime(), EncodeDate(2013, 10, 1));
    form->cmbMonat->setEditText("Februar");
    form->speJahr->setValue(2014);
    form->MonthOrYearChange();
    Round();
    EXPECT_EQ(c->startDateMember()->GetAsDateTime(), EncodeDate(2014, 2, 1));
    // February too has 31 day columns.
    EXPECT_EQ(form->theGrid->Grid().Columns().Count(), 1 + 33);
    EXPECT_EQ(form->ExportTitle(), "Übersicht Leistungen, Keller Anna, 02.2014");
}

TEST_F(KreuztabellenForm, Screenshot) {
    // Declared before the form, so it is destroyed after it.
    TdmIcons icons;
    const TDateTime first = EncodeDate(2013, 10, 1);
    for (int day = 0; day < 31; ++day) {
        // Days 1 and 7 are Sunday and Saturday, which stay empty.
        if (DayOfWeek(first + day) == 1 || DayOfWeek(first + day) == 7) continue;
        // The differing divisors mix the kinds: day 9, 10 October, gets 120 + 15 * 4 = 180 open
        // and 240 billed minutes on the first project. Remainder 3 of 7 falls on the Fridays,
        // where the second project has both kinds.
        if (day % 3 == 0) Booked<TOffeneLeistung>(projekt, first + day, 120 + 15 * (day % 5));
        if (day % 4 == 1) Booked<TVerrechneteLeistung>(projekt, first + day, 240);
        if (day % 5 == 2) Booked<TOffeneLeistung>(other, first + day, 180);
        if (day % 7 == 3) {
            Booked<TOffeneLeistung>(other, first + day, 60);
            Booked<TVerrechneteLeistung>(other, first + day, 90);
        }
    }
    Save();
    TKreuztabellenContainer* c = Table(user);
    auto form = Open(c, 1260, 260);
    Click(form->btnMonat);
    // Checks that the picture could be saved, not what it looks like.
    EXPECT_TRUE(SavedScreenshot(*form, KALMOR_SCREENSHOT_FOLDER, "KreuztabelleMonat"));
}

}  // namespace
}  // namespace kalmor::test
