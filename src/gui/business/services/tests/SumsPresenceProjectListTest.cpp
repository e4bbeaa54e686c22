// The service sum and presence time detail forms and the project list: what
// they show of their object, that they are what the form provider answers,
// and their pictures.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

#include "business/common/AmountsAndTimes.h"
#include "foundation/TranslationManager.h"
#include "gui/business/projects/frmProjektList.h"
#include "gui/business/services/frmLeistSum.h"
#include "gui/business/services/tests/ProgramTexts.h"
#include "gui/business/services/tests/ServiceFormsSpace.h"
#include "gui/business/worktime/frmPraesenzZeit.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernMultiLink.h"

namespace kalmor::test {
namespace {

// Opens the service sum form, the presence time form and the project list on objects built in
// memory, and compares their labels, edits and grid cells with the values put in. A test fills its
// object first and then calls Open, which returns a form whose display passes have already run.
// The form belongs to the test body and is gone before TearDown frees the forms environment and
// the space. One test asks the form provider for the form classes, and the last one saves
// pictures.
class SumsPresenceProjectList : public ServiceFormsSpace {
protected:
    // The root is set before the form is shown, and Round then delivers the posted passes, so
    // callers can read the controls at once. The caller owns the form.
    template <class F>
    std::unique_ptr<F> Open(TKernObject* root, int width = 620, int height = 420) {
        std::unique_ptr<F> form(TfrmBase::Create<F>());
        form->resize(width, height);
        form->SetRootObject(root);
        form->show();
        Round();
        return form;
    }
    // findChildren searches the whole tree below the page, so labels nested in panels are found
    // too.
    static std::vector<std::string> Captions(QWidget* page) {
        std::vector<std::string> captions;
        for (QLabel* label : page->findChildren<QLabel*>()) captions.push_back(label->text().toStdString());
        return captions;
    }
    // A sum of services that are all billed.
    TLeistSum* BilledSum() {
        // The open members are left unset on purpose: the tests rely on the totals being equal to
        // the billed values.
        auto* sum = New<TLeistSum>("LeistSum");
        TProjekt* projekt = Projekt("2013-041", "Umbau Schulhaus");
        sum->ProjektMember()->SetKernObject(projekt);
        sum->BearbeiterMember()->SetKernObject(user);
        sum->datumMember()->SetAsDate(Monday());
        sum->LeistungCountMember()->SetAsInteger(3);
        sum->MinutenIntVerrechnetMember()->SetAsInteger(390);
        sum->MinutenExtVerrechnetMember()->SetAsInteger(360);
        // The scaled number counts ten-thousandths: 8125000 is 812.50, and 9000000 below is
        // 900.00.
        sum->WertIntVerrechnetMember()->SetAsCurrency(Currency::FromScaled(8125000));
        sum->WertExtVerrechnetMember()->SetAsCurrency(Currency::FromScaled(9000000));
        return sum;
    }
};

TEST_F(SumsPresenceProjectList, TheProviderAnswersTheThreeFormsForTheirClasses) {
    // Only the folder's class is used, as the container class of the list case.
    auto* folder = New<TOrdner>("Ordner");
    struct Case {
        TClass container, business;
        bool list;
        TClass form;
    };
    // A detail form is asked for with the same class as container and business object; the list is
    // asked for with the folder's class, the class of its entries and the list flag.
    const Case cases[] = {
        {TLeistSum::StaticClass(), TLeistSum::StaticClass(), false, TfrmLeistSum::StaticClass()},
        {TPraesenzZeit::StaticClass(), TPraesenzZeit::StaticClass(), false, TfrmPraesenzZeit::StaticClass()},
        {folder->ClassType(), TProjekt::StaticClass(), true, TfrmProjektList::StaticClass()},
    };
    // The name of the expected form class is printed on failure, to tell the cases apart.
    for (const Case& c : cases)
        EXPECT_EQ(MainFormProvider().FindFormClass(c.container, c.business, c.list).Class, c.form) << c.form->Name;
}

TEST_F(SumsPresenceProjectList, ASumOfBilledServicesShowsEmptyOpenValuesAndEqualBilledAndTotalValues) {
    TLeistSum* sum = BilledSum();
    auto form = Open<TfrmLeistSum>(sum);
    const std::vector<std::string> captions = Captions(form->tabStandard);
    for (const char* caption : {"Projekt:", "Projektphase:", "Bearbeiter:", "Tätigkeit", "Datum:", "Anzahl Leistungen:",
                                "Offen:", "Verrechnet:", "Total:", "Aufwand intern:", "Aufwand extern:",
                                "Honorar intern:", "Honorar extern:"})
        EXPECT_NE(std::find(captions.begin(), captions.end(), caption), captions.end()) << caption;
    // The page shows its values in labels only, so there is nothing to edit.
    EXPECT_TRUE(form->tabStandard->findChildren<QLineEdit*>().empty());

    // Finds a value label by the expression it shows. ASSERT cannot be used in a lambda that
    // returns a value, so a missing label is reported and "(none)" is returned, which then fails
    // the comparison as well.
    const auto shown = [&](const std::string& expression) {
        TKernLabel* label = form->ValueLabel(expression);
        EXPECT_NE(label, nullptr) << expression;
        return label ? label->Text() : std::string("(none)");
    };
    EXPECT_EQ(shown("projekt"), sum->ProjektMember()->GetKernObject()->GetStringRepresentation(1));
    EXPECT_EQ(shown("leistungcount"), "3");
    // One row of the form: three expressions that serve as keys for ValueLabel, and the one text
    // expected for both billed and total.
    struct Line {
        const char *open, *billed, *total;
        std::string expected;
    };
    // With nothing open the total repeats the billed value: 0 + 390 minutes stay 390, and 0 +
    // 812.50 stay 812.50.
    const Line lines[] = {
        {"minutenIntOffen", "minutenIntVerrechnet", "minutenIntOffen + minutenIntVerrechnet", FormatMinutes(1, 390)},
        {"minutenextoffen", "minutenextVerrechnet", "minutenextoffen + minutenextverrechnet", FormatMinutes(1, 360)},
        {"wertintoffen", "wertintverrechnet", "wertintoffen+wertintverrechnet", "812.50"},
        {"wertextoffen", "wertextverrechnet", "wertextoffen + wertextverrechnet", "900.00"},
    };
    for (const Line& line : lines) {
        const std::string open = shown(line.open);
        // An unset value may show as nothing, as a zero amount or as zero minutes; the check
        // accepts each of these on every line.
        EXPECT_TRUE(open.empty() || open == "0.00" || open == FormatMinutes(1, 0)) << line.open << ": " << open;
        EXPECT_EQ(shown(line.billed), line.expected) << line.billed;
        EXPECT_EQ(shown(line.total), line.expected) << line.total;
        for (const char* expression : {line.open, line.billed, line.total})
            EXPECT_EQ(form->ValueLabel(expression)->Alignment, TKernAlignment::Right) << expression;
    }
}

TEST_F(SumsPresenceProjectList, APresenceTimeShowsItsTimesInThePresenceFormat) {
    auto* presence = New<TPraesenzZeit>("PraesenzZeit");
    presence->bearbeiterMember()->SetKernObject(user);
    presence->datumMember()->SetAsDate(Monday());
    // The member holds day and time together, while the edit is expected to show the time alone.
    presence->vonMember()->SetAsDateTime(Monday() + EncodeTime(7, 45, 0, 0));
    presence->bisMember()->SetAsDateTime(Monday() + EncodeTime(16, 30, 0, 0));
    presence->textMember()->SetAsString("Nachtschicht");
    auto form = Open<TfrmPraesenzZeit>(presence);
    const std::vector<std::string> captions = Captions(form->tabStandard);
    // The captions are keys here, so they are translated before the search; the test then holds
    // with whatever translation is registered.
    for (const char* caption : {"Datum:", "Von_t:", "Bis_t:", "Text:"})
        EXPECT_NE(std::find(captions.begin(), captions.end(), Translate(caption)), captions.end()) << caption;
    EXPECT_EQ(form->edtVon->text().toStdString(), "07:45");
    EXPECT_EQ(form->edtBis->text().toStdString(), "16:30");
    // The first letter picks the edit, 'v' for edtVon and otherwise edtBis. Comparing with the
    // renderer ties the edits to the shared presence format, beyond the two fixed texts above.
    for (const char* expression : {"von", "bis"})
        EXPECT_EQ((expression[0] == 'v' ? form->edtVon : form->edtBis)->text().toStdString(),
                  dbmQOR()->FindRenderer("rndPraesTime")->GetAsString(presence, 1, expression, nullptr));
    EXPECT_EQ(form->edtText->text().toStdString(), "Nachtschicht");
    // This format comes from the Swiss German settings made in SetUp.
    EXPECT_EQ(form->edtDatum->text().toStdString(), "14.10.2013");
}

// No column definition is created, so the grid has to fall back on the columns designed into the
// form.
TEST_F(SumsPresenceProjectList, TheProjectListShowsItsDesignedColumnsWithoutADefinition) {
    auto* folder = New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Projekt");
    TProjekt* projekt = Projekt("2013-041", "Umbau Schulhaus");
    projekt->BetreffendMember()->SetAsString("Turnhalle");
    projekt->SetprojektleiterObject(user);
    folder->Add(projekt);
    auto form = Open<TfrmProjektList>(folder, 820, 300);
    TxonKernGrid& grid = form->theGrid->Grid();
    struct Column {
        const char *expression, *caption;
        bool readOnly;
    };
    // The three text columns are read-only; project type and project leader can be edited in the
    // list.
    const Column columns[] = {{"code", "Projekt-Code", true},
                              {"beschrieb", "Projektbeschrieb", true},
                              {"betreffend", "Betreffend", true},
                              {"typ", "Projekttyp", false},
                              {"projektleiter", "Projektleiter", false}};
    // The five designed columns follow a narrow one at index 0, hence the i + 1 in the loop below.
    ASSERT_EQ(grid.Columns().Count(), 6);
    EXPECT_EQ(grid.Columns().GetItem(0)->GetWidth(), 17);
    for (int i = 0; i < 5; ++i) {
        xongrid::TKernGridColumn* column = grid.Columns().GetItem(i + 1);
        EXPECT_EQ(column->KernProperties().GetExpression(), columns[i].expression);
        EXPECT_EQ(column->Title().GetCaption(), columns[i].caption);
        EXPECT_EQ(column->ColReadOnly, columns[i].readOnly) << columns[i].expression;
    }
    // The arguments are column and row. Text columns start at 1, and row 0 is the first project.
    // Column 4 is not checked because the project has no type.
    EXPECT_EQ(grid.GetCellText(1, 0), "2013-041");
    EXPECT_EQ(grid.GetCellText(2, 0), "Umbau Schulhaus");
    EXPECT_EQ(grid.GetCellText(3, 0), "Turnhalle");
    EXPECT_EQ(grid.GetCellText(5, 0), user->GetStringRepresentation(1));
}

TEST_F(SumsPresenceProjectList, Screenshot) {
    // Declared first and so destroyed last: the icons outlive each form of this test.
    TdmIcons icons;
    user->NameMember()->SetAsString("Anna Keller");
    TLeistSum* sum = BilledSum();
    // Unlike in the test above, something is open here, so the totals differ from the billed
    // values: 390 + 75 = 465 minutes, and 812.50 + 156.25 = 968.75.
    sum->MinutenIntOffenMember()->SetAsInteger(75);
    sum->WertIntOffenMember()->SetAsCurrency(Currency::FromScaled(1562500));
    {
        // The inner block ends the form's life before the next one is opened.
        auto form = Open<TfrmLeistSum>(sum);
        EXPECT_TRUE(SavedScreenshot(*form, KALMOR_SCREENSHOT_FOLDER, "LeistSum"));
    }
    auto* presence = New<TPraesenzZeit>("PraesenzZeit");
    presence->bearbeiterMember()->SetKernObject(user);
    presence->datumMember()->SetAsDate(Monday());
    presence->vonMember()->SetAsDateTime(Monday() + EncodeTime(7, 45, 0, 0));
    presence->bisMember()->SetAsDateTime(Monday() + EncodeTime(12, 0, 0, 0));
    presence->textMember()->SetAsString("Vormittag");
    {
        // The program's texts must be registered before the form is created, to reach its
        // captions.
        RegisterTranslationMgr(std::make_unique<ProgramTexts>());
        auto form = Open<TfrmPraesenzZeit>(presence);
        EXPECT_TRUE(SavedScreenshot(*form, KALMOR_SCREENSHOT_FOLDER, "PraesenzZeit"));
        // The form goes first, while its translations are still registered; the manager is then
        // removed so that later forms and tests run without it.
        form.reset();
        RegisterTranslationMgr(nullptr);
    }
    auto* folder = New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Projekt");
    // Three projects with umlauts and differing text lengths fill the list; each gets the same
    // leader.
    for (const auto& [code, text, subject] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"2013-041", "Umbau Schulhaus Wiesental", "Turnhalle"},
             {"2013-052", "Neubau Werkhof", "Vorprojekt"},
             {"2013-060", "Sanierung Brücke Aabach", "Ausführung"}}) {
        TProjekt* projekt = Projekt(code, text);
        projekt->BetreffendMember()->SetAsString(subject);
        projekt->SetprojektleiterObject(user);
        folder->Add(projekt);
    }
    // This form lives to the end of the test body and is destroyed before the icons and before
    // TearDown.
    auto form = Open<TfrmProjektList>(folder, 820, 240);
    EXPECT_TRUE(SavedScreenshot(*form, KALMOR_SCREENSHOT_FOLDER, "ProjektList"));
}

}  // namespace
}  // namespace kalmor::test
