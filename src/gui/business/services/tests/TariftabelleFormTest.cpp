// The rate table form: the activity list of a currency, the rate kinds in
// one grid, rates typed in the locale's format and stored exactly, the
// rows following the employee levels, the write right on the table, the
// export's title and cells, and a typed rate pricing a new service.
#include "gui/business/services/frmTariftabelle.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/business/services/TariftabelleRules.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"
#include "reports/office/GridExport.h"

namespace kalmor::test {
namespace {

// Money with four implied decimals, the scale the tests below use for stored rates: C(125000) is
// 12.5, and C(1800000) shows in the grid as "180.00".
Currency C(int64_t scaled) { return Currency::FromScaled(scaled); }

// Gives a test one rate table for CHF without an activity, two employee levels as its rows and two
// rate levels as its columns. SetUp stores no rate, so a test that needs one sets it first, and a
// cell without a rate is empty.
class TariffTable : public MoneyForms {
protected:
    void SetUp() override {
        MoneyForms::SetUp();
        chf->AktivMember()->SetAsBoolean(true);
        folder = New<TTariftabellenOrdner>("TariftabellenOrdner");
        // The null activity asks for the currency's general table, the one the form falls back to
        // when no activity table is chosen.
        table = TTariftabelle::GetTabelle(chf, nullptr);
        senior = Level<TBearbeiterStufe>("BearbeiterStufe", "Senior", 1);
        junior = Level<TBearbeiterStufe>("BearbeiterStufe", "Junior", 2);
        standard = Level<TTarifstufe>("Tarifstufe", "Standard", 1);
        reduced = Level<TTarifstufe>("Tarifstufe", "Reduziert", 2);
    }
    template <class T>
    T* Level(const char* cls, const char* text, int idx) {
        // Serves employee levels and rate levels alike. The index decides the place in the grid:
        // Senior with 1 stands above Junior with 2, and a rate level made later with 0 comes
        // before Standard. The level starts active, because inactive ones get no row or column.
        auto* level = New<T>(cls);
        level->BezeichnungMember()->SetAsString(text);
        level->AktivMember()->SetAsBoolean(true);
        level->IdxMember()->SetAsInteger(idx);
        return level;
    }
    TTaetigkeit* Activity(const char* code, const char* text) {
        // The form lists activities by their text but sorts them by the code, so "10" Planung
        // comes before "20" Beratung although its name is later in the alphabet.
        auto* activity = New<TTaetigkeit>("Taetigkeit");
        activity->CodeMember()->SetAsString(code);
        activity->TextMember()->SetAsString(text);
        activity->aktivMember()->SetAsBoolean(true);
        return activity;
    }
    TfrmTariftabelle& OpenTable() { return Open<TfrmTariftabelle>(folder, 760, 420); }
    static std::vector<std::string> Items(QListWidget* list) {
        // Keeps the order on screen, so comparing the result checks the sorting along with the
        // content.
        std::vector<std::string> items;
        for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
        return items;
    }
    // The grid column of a rate level, the grid row of an employee level.
    static int ColumnOf(TfrmTariftabelle& f, TTarifstufe* step) {
        // Searched anew on each call, because columns move when a rate level is added or made
        // inactive. A level without a column gives -1.
        for (int c = 0; c < f.grdTarif->Grid().Columns().Count(); ++c)
            if (f.RateLevelOfColumn(c) == step) return c;
        return -1;
    }
    std::string Cell(TfrmTariftabelle& f, TTarifstufe* step, int dataRow) {
        Round();
        // The row counts data rows from 0, without the header rows. SetCurrentCell in Type()
        // counts them too, which is why the fixed rows are added there and not here.
        return f.grdTarif->Grid().GetCellText(ColumnOf(f, step), dataRow);
    }
    // Types the text into the cell (the first key opens the cell editor)
    // and leaves it with Return.
    static void Type(TfrmTariftabelle& f, TTarifstufe* step, int dataRow, const QString& text) {
        TxonKernGrid& grid = f.grdTarif->Grid();
        TKernGridView& view = f.grdTarif->View();
        view.setFocus();
        Round();
        // (the first rate's cell is current from the start: the grid's
        // columns are made after its rows, and the key goes there at once)
        grid.SetCurrentCell(ColumnOf(f, step), grid.GetFixedRows() + dataRow);
        Round();
        // This key just opens the editor; the whole text is typed afterwards. An empty text has no
        // first character, so an 'x' opens the cell instead.
        QTest::keyClick(&f.grdTarif->View(), text.isEmpty() ? 'x' : text.at(0).toLatin1());
        Round();
        auto* edit = qobject_cast<QLineEdit*>(f.grdTarifEditing->EditorWidget());
        // Nothing is reported to the caller, so a test has to look at the stored rate afterwards
        // to know whether the text arrived.
        if (!edit) return;  // the cell refused the editor
        // The selection covers whatever the editor holds, the opening key included, so the text
        // replaces it: typing "87.5" leaves 87.5 and not 887.5.
        edit->selectAll();
        if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
        else QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        Round();
    }

    TTariftabellenOrdner* folder = nullptr;
    TTariftabelle* table = nullptr;
    TBearbeiterStufe* senior = nullptr;
    TBearbeiterStufe* junior = nullptr;
    TTarifstufe* standard = nullptr;
    TTarifstufe* reduced = nullptr;
};

TEST_F(TariffTable, ACurrencyWithoutActivityTablesOffersAllActivitiesAndOneWithTablesListsThemByCode) {
    auto* eur = New<TWaehrung>("Waehrung");
    eur->BezeichnungMember()->SetAsString("EUR");
    eur->AktivMember()->SetAsBoolean(true);
    auto* aud = New<TWaehrung>("Waehrung");
    aud->BezeichnungMember()->SetAsString("AUD");
    aud->AktivMember()->SetAsBoolean(true);
    // CHF is made its own lead currency, which puts it ahead of AUD and EUR whatever the alphabet
    // says.
    chf->SetLeitwaehrungObject(chf);
    auto& f = OpenTable();
    // The lead currency first, the others by designation.
    EXPECT_EQ(Items(f.lbxWaehrungen), (std::vector<std::string>{"CHF", "AUD", "EUR"}));
    EXPECT_EQ(f.CurrentWaehrung(), chf);
    EXPECT_EQ(Items(f.lbxTaetigkeiten), std::vector<std::string>{"alle Tätigkeiten"});
    EXPECT_EQ(f.ShownTable(), table);

    TTaetigkeit* beratung = Activity("20", "Beratung");
    TTaetigkeit* planung = Activity("10", "Planung");
    // The chooser is shared by the forms of this class and outlives the test, so the previous one
    // is kept and put back after the clicks.
    TfrmTariftabelle::TChooseActivity keep = TfrmTariftabelle::ChooseActivity();
    TKernObject* answer = beratung;
    // The variable is captured by reference, so assigning to it changes the next choice without
    // installing a new chooser.
    TfrmTariftabelle::ChooseActivity() = [&answer] { return answer; };
    f.itmTaetigkeitHinzufuegenClick();
    answer = planung;
    f.itmTaetigkeitHinzufuegenClick();
    f.itmTaetigkeitHinzufuegenClick();  // already there: nothing more
    TfrmTariftabelle::ChooseActivity() = keep;
    // The general table and one for each of the two activities; the repeated choice of Planung
    // added no fourth.
    EXPECT_EQ(chf->TarifeMember()->Count(), 3);
    EXPECT_EQ(Items(f.lbxTaetigkeiten), (std::vector<std::string>{"andere Tätigkeiten", "Planung", "Beratung"}));

    // Row 2 is Beratung, behind the general entry and Planung. The click handler is called
    // directly, since the test sends no mouse click to the list.
    f.lbxTaetigkeiten->setCurrentRow(2);
    f.lbxTaetigkeitenClick();
    ASSERT_NE(f.ShownTable(), table);
    EXPECT_EQ(f.ShownTable()->TaetigkeitObject(), beratung);
    // Removes the table now shown, so the form has to go back to the general one.
    f.itmTaetigkeitEntfernenClick();
    EXPECT_EQ(Items(f.lbxTaetigkeiten), (std::vector<std::string>{"andere Tätigkeiten", "Planung"}));
    EXPECT_EQ(f.ShownTable(), table);
    // Another currency has none of them.
    f.lbxWaehrungen->setCurrentRow(2);
    Round();
    EXPECT_EQ(Items(f.lbxTaetigkeiten), std::vector<std::string>{"alle Tätigkeiten"});
    EXPECT_EQ(f.ShownTable()->WaehrungObject(), eur);
}

TEST_F(TariffTable, ARateTypedWithTheLocalesDecimalSeparatorIsStoredExactly) {
    const struct {
        const char* locale;
        const char* typed;
        TRateInput result;
        int64_t scaled;  // -1: no rate
    } cases[] = {
        {"de_CH", "12.5", TRateInput::Stored, 125000},   {"de_CH", "12,5", TRateInput::Stored, 125000},
        {"de_DE", "12,5", TRateInput::Stored, 125000},   {"de_CH", "1234.56785", TRateInput::Stored, 12345679},
        {"de_CH", " 0.1 ", TRateInput::Stored, 1000},    {"de_CH", "", TRateInput::Cleared, -1},
        {"de_CH", "zwölf", TRateInput::Ignored, 990000}, {"de_DE", "12.5.", TRateInput::Ignored, 990000},
    };
    // The rate starts at 99 in each round, so an ignored text is recognised by the 990000 still
    // there. The fifth decimal is rounded half up: 1234.56785 is 12345678.5 in the scale and is
    // stored as 12345679. Blanks around a number do no harm, and the Swiss settings take both
    // comma and point.
    for (const auto& c : cases) {
        table->SetAnsatz(standard, senior, 1, C(990000));
        const TFormatSettings settings =
            std::string(c.locale) == "de_CH" ? SwissGermanFormatSettings() : LocaleFormatSettings(c.locale);
        EXPECT_EQ(StoreRateText(table, standard, senior, 1, c.typed, settings), c.result) << c.locale << " " << c.typed;
        // The record outlives a cleared rate: the empty text sets the one rate kind to null and
        // leaves the record findable.
        TAnsatz* row = table->GetAnsatz(standard, senior);
        ASSERT_NE(row, nullptr);
        if (c.scaled < 0) EXPECT_TRUE(row->AnsatzKostenMember()->IsNull()) << c.typed;
        else EXPECT_EQ(row->AnsatzKostenMember()->GetAsCurrency(), C(c.scaled)) << c.locale << " " << c.typed;
        EXPECT_TRUE(row->AnsatzExtMember()->IsNull()) << "another kind changed";
    }
}

TEST_F(TariffTable, TheGridShowsTheKindOfThePressedButtonAndTypingStoresIntoThatKind) {
    // The number is the rate kind and also the index of its button: 0 reads back from AnsatzExt, 1
    // from AnsatzKosten and 3 from TagespauschaleExt. The form opens on kind 0.
    table->SetAnsatz(standard, senior, 0, C(1800000));
    table->SetAnsatz(standard, senior, 1, C(1100000));
    table->SetAnsatz(reduced, junior, 3, C(9500000));
    auto& f = OpenTable();
    TxonKernGrid& grid = f.grdTarif->Grid();
    ASSERT_NE(grid.GetKernList(), nullptr);
    ASSERT_EQ(grid.GetKernList()->Count(), 2);
    EXPECT_EQ(grid.Columns().GetItem(ColumnOf(f, standard))->Title().GetCaption(), "Standard");
    EXPECT_EQ(grid.Columns().GetItem(ColumnOf(f, reduced))->Title().GetCaption(), "Reduziert");
    EXPECT_EQ(Cell(f, standard, 0), "180.00");
    QTest::mouseClick(f.btnAnsatz[1], Qt::LeftButton);
    EXPECT_EQ(f.RateKind(), 1);
    EXPECT_EQ(Cell(f, standard, 0), "110.00");
    // A missing rate shows as an empty text and not as "0.00", so it can be told from a rate of
    // zero.
    EXPECT_EQ(Cell(f, reduced, 1), "");
    QTest::mouseClick(f.btnAnsatz[3], Qt::LeftButton);
    EXPECT_EQ(Cell(f, reduced, 1), "950.00");

    // Typed under the kind shown; a cleared cell has no rate left.
    Type(f, reduced, 0, "87.5");
    EXPECT_EQ(table->GetAnsatz(reduced, senior)->TagespauschaleExtMember()->GetAsCurrency(), C(875000));
    // This level pair had no rate before. Typing under kind 3 fills that kind alone and leaves
    // kind 0 null.
    EXPECT_TRUE(table->GetAnsatz(reduced, senior)->AnsatzExtMember()->IsNull());
    EXPECT_EQ(Cell(f, reduced, 0), "87.50");
    Type(f, reduced, 1, "");
    // Either outcome means that no rate is left: the record may be gone, or it may stay with a
    // null value.
    EXPECT_TRUE(table->GetAnsatz(reduced, junior) == nullptr ||
                table->GetAnsatz(reduced, junior)->TagespauschaleExtMember()->IsNull());
    EXPECT_EQ(Cell(f, reduced, 1), "");
    // Text that is no number leaves the rate.
    Type(f, reduced, 0, "viel");
    EXPECT_EQ(table->GetAnsatz(reduced, senior)->TagespauschaleExtMember()->GetAsCurrency(), C(875000));
}

TEST_F(TariffTable, TheRowsAndColumnsFollowTheActiveLevels) {
    auto& f = OpenTable();
    TxonKernGrid& grid = f.grdTarif->Grid();
    ASSERT_EQ(grid.GetKernList()->Count(), 2);
    auto* trainee = Level<TBearbeiterStufe>("BearbeiterStufe", "Praktikant", 3);
    // Made inactive before Round(), so the grid is expected to stay at two rows; switching the
    // level on again then adds the third.
    trainee->AktivMember()->SetAsBoolean(false);
    Round();
    EXPECT_EQ(grid.GetKernList()->Count(), 2);
    trainee->AktivMember()->SetAsBoolean(true);
    Round();
    ASSERT_EQ(grid.GetKernList()->Count(), 3);
    TGridCell head;
    // ExportCell counts rows with the header rows included, so the third data row is the fixed
    // rows plus 2. Column 1 holds the names of the employee levels.
    f.ExportCell(1, grid.GetFixedRows() + 2, head);
    EXPECT_EQ(head.Shown(), "Praktikant");
    Level<TTarifstufe>("Tarifstufe", "Spezial", 0);
    Round();
    // Two columns precede the rates, so the first rate column has index 2. Spezial takes it with
    // its index 0, ahead of Standard with 1.
    EXPECT_EQ(grid.Columns().Count(), 2 + 3);
    EXPECT_EQ(grid.Columns().GetItem(2)->Title().GetCaption(), "Spezial");
    reduced->AktivMember()->SetAsBoolean(false);
    Round();
    EXPECT_EQ(grid.Columns().Count(), 2 + 2);
    EXPECT_EQ(ColumnOf(f, reduced), -1);
}

TEST_F(TariffTable, WithoutItsRightsNoRateNoTableOfAnActivityAndNoExportIsMade) {
    table->SetAnsatz(standard, senior, 0, C(1800000));
    // (the table's own check asks for the supervisor right)
    refusedWrite = {"ANSAETZE"};
    refusedKinds = {24};
    // The refusals are set before the form opens, since the visibility of the export button is
    // checked straight after opening.
    auto& f = OpenTable();
    EXPECT_FALSE(f.btnExcel->isVisible());
    Type(f, standard, 0, "1");
    EXPECT_EQ(table->GetAnsatz(standard, senior)->AnsatzExtMember()->GetAsCurrency(), C(1800000));
    // Nor is an activity's table made or deleted without those rights.
    TTaetigkeit* beratung = Activity("20", "Beratung");
    TfrmTariftabelle::TChooseActivity keep = TfrmTariftabelle::ChooseActivity();
    TfrmTariftabelle::ChooseActivity() = [beratung] { return beratung; };
    // The two refusals are tried one at a time. With 3 refused, adding makes no table and the
    // count stays 1; with 4 refused, adding works but removing does not, so the count stays 2.
    refusedKinds = {3};
    f.itmTaetigkeitHinzufuegenClick();
    EXPECT_EQ(chf->TarifeMember()->Count(), 1);
    refusedKinds = {4};
    f.itmTaetigkeitHinzufuegenClick();
    ASSERT_EQ(chf->TarifeMember()->Count(), 2);
    f.lbxTaetigkeiten->setCurrentRow(1);
    f.itmTaetigkeitEntfernenClick();
    EXPECT_EQ(chf->TarifeMember()->Count(), 2);
    TfrmTariftabelle::ChooseActivity() = keep;
    refusedWrite.clear();
    refusedKinds.clear();
    // A form opened after the refusals are lifted shows the export button again.
    auto& g = OpenTable();
    EXPECT_TRUE(g.btnExcel->isVisible());
}

TEST_F(TariffTable, TheExportIsTitledByKindActivityAndCurrencyAndGivesTheCellsAsShown) {
    table->SetAnsatz(standard, senior, 1, C(1212500));
    TTaetigkeit* beratung = Activity("20", "Beratung");
    auto& f = OpenTable();
    EXPECT_EQ(f.ExportTitle(), "Tariftabelle extern (CHF)");
    QTest::mouseClick(f.btnAnsatz[1], Qt::LeftButton);
    // The cells come through the form's own ExportCell, so the export has the texts of the kind
    // now shown: 1212500 becomes "121.25". The grid has four columns but the export three heads,
    // the first of them empty above the level names.
    TExportTable exported =
        TableOfGrid(f.grdTarif->Grid(), f.ExportTitle(),
                    [&f](int column, int row, TGridCell& cell) { f.ExportCell(column, row, cell); }, 8);
    EXPECT_EQ(exported.Title, "Tariftabelle Kostensätze (CHF)");
    EXPECT_EQ(exported.Heads, (std::vector<std::string>{"", "Standard", "Reduziert"}));
    ASSERT_EQ(exported.Rows.size(), 2u);
    EXPECT_EQ(exported.Rows[0][0].Text, "Senior");
    EXPECT_EQ(exported.Rows[0][1].Text, "121.25");
    EXPECT_EQ(exported.Rows[1][0].Text, "Junior");
    TTariftabelle* own = New<TTariftabelle>("Tariftabelle");
    own->SetWaehrungObject(chf);
    own->SetTaetigkeitObject(beratung);
    // The title function needs no form: it works from the table and the kind, and names the
    // activity when the table has one.
    EXPECT_EQ(TariffExportTitle(own, 3), "Tariftabelle Tagespauschalen, Tätigkeit Beratung (CHF)");
}

TEST_F(TariffTable, ARateChangedInTheGridPricesANewServiceWithTheNewRate) {
    // The project's rate level and the employee's level together pick the cell that prices the
    // service, here Standard and Senior.
    projekt->SetTarifstufeObject(standard);
    user->SetStufeObject(senior);
    table->SetAnsatz(standard, senior, 0, C(1500000));
    const auto newService = [&] {
        auto* service = New<TOffeneLeistung>("OffeneLeistung");
        service->DatumMember()->SetAsDate(EncodeDate(2026, 3, 2));
        service->SetBearbeiterObject(user);
        service->SetProjektObject(projekt);
        service->MinutenIntMember()->SetAsInteger(60);
        return service;
    };
    // The price before the change, so that the later one is known to come from the typed rate.
    EXPECT_EQ(newService()->AnsatzExtMember()->GetAsCurrency(), C(1500000));
    auto& f = OpenTable();
    Type(f, standard, 0, "162.5");
    ASSERT_EQ(table->GetAnsatz(standard, senior)->AnsatzExtMember()->GetAsCurrency(), C(1625000));
    TOffeneLeistung* priced = newService();
    EXPECT_EQ(priced->AnsatzExtMember()->GetAsCurrency(), C(1625000));
    // Sixty minutes make the value equal to the hourly rate: 1 hour at 162.5 is 162.5, or 1625000
    // in the scale.
    EXPECT_EQ(priced->WertExtMember()->GetAsCurrency(), C(1625000));
    EXPECT_EQ(priced->AnsatzExtMember()->GetAsCurrency(), priced->CalculateRate("ansatzext"));
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(TariffTable, Screenshot) {
    TdmIcons icons;
    auto* eur = New<TWaehrung>("Waehrung");
    eur->BezeichnungMember()->SetAsString("EUR");
    eur->AktivMember()->SetAsBoolean(true);
    chf->SetLeitwaehrungObject(chf);
    // A level without rates, so the picture also has a row of empty cells.
    Level<TBearbeiterStufe>("BearbeiterStufe", "Projektleiter", 3);
    table->SetAnsatz(standard, senior, 0, C(1800000));
    table->SetAnsatz(reduced, senior, 0, C(1650000));
    table->SetAnsatz(standard, junior, 0, C(1250000));
    table->SetAnsatz(reduced, junior, 0, C(1125000));
    auto* own = New<TTariftabelle>("Tariftabelle");
    own->SetWaehrungObject(chf);
    own->SetTaetigkeitObject(Activity("20", "Beratung"));
    auto& f = OpenTable();
    // Waits until the window is on screen before the picture is taken, and ends the test if that
    // does not happen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "TariffTable"));
}
#endif

}  // namespace
}  // namespace kalmor::test
