// The service form: the piece-service swap, the values that follow minutes
// and rates, the expense grid of open and billed services and the new
// expense of a row.
#include "gui/business/services/frmLeistung.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include "gui/business/projects/tests/ProjectFormSpace.h"
#include "gui/business/services/LeistungFormRules.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridView.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

// These tests run the service form on one open service that belongs to a project and an employee,
// both prepared by the fixture. A test changes something through a widget or directly through the
// service's members, calls Round, and then reads the other side, so both directions between form
// and service are covered. The helper functions NewExpenseFor and LookupBearbeiter are also called
// directly, without the form. A second service built by the same helper acts as the measure for
// computed values, and a billed service shows what the form withholds.
class LeistungForm : public ProjectFormSpace {
protected:
    // The project must be set before the service is made, because Service reads the projekt field;
    // in the other order the service would be given a null project.
    void SetUp() override {
        ProjectFormSpace::SetUp();
        projekt = Projekt("2026-014");
        service = Service<TOffeneLeistung>("OffeneLeistung");
    }
    // Makes an open or a billed service with the same employee and project, so that two of them
    // differ only in what a test does to them. The name passed in has to be that of the class
    // given as T.
    template <class T>
    T* Service(const char* cls) {
        auto* made = New<T>(cls);
        made->SetBearbeiterObject(user);
        made->SetProjektObject(projekt);
        return made;
    }
    TfrmLeistung& OpenLeistung(TLeistung* root) { return Open<TfrmLeistung>(root); }

    TProjekt* projekt = nullptr;
    TOffeneLeistung* service = nullptr;
};

TEST_F(LeistungForm, TickingStueckleistungSwapsAufwandForAnzahlAtOnce) {
    TfrmLeistung& f = OpenLeistung(service);
    // Yields the visibility of the minutes pair first and of the piece pair second; a pair counts
    // as shown only when both its label and its edit are. isVisibleTo asks relative to the form,
    // so the answer does not depend on the window being on screen.
    const auto shown = [&] {
        return std::pair{f.lblMinutenExt->isVisibleTo(&f) && f.edtMinutenExt->isVisibleTo(&f),
                         f.lblStueckzahl->isVisibleTo(&f) && f.edtStueckzahl->isVisibleTo(&f)};
    };
    EXPECT_EQ(shown(), std::pair(true, false));
    EXPECT_EQ(f.lblStueckzahl->text().toStdString(), "Anzahl:");
    Find<TKernCheckBox>("chkStueckleistung")->click();
    Round();
    EXPECT_TRUE(service->IsStueckLeistungMember()->GetAsBoolean());
    EXPECT_EQ(shown(), std::pair(false, true));
    // The box was clicked above to go from widget to member; here the member is set without the
    // box, so the form has to follow the service as well.
    service->IsStueckLeistungMember()->SetAsBoolean(false);
    Round();
    EXPECT_EQ(shown(), std::pair(true, false));
}

// What the edits show and write are the service's own values: a twin set
// through the service class holds the same amounts to the last of the four
// decimals.
TEST_F(LeistungForm, TheValuesFollowTypedMinutesAndRatesExactlyAsTheServiceComputesThem) {
    // Set before the twin and the form exist, so that both compute under the same setting from the
    // start.
    BoolSetting("AnsaetzeNichtRunden", true);
    TOffeneLeistung* twin = Service<TOffeneLeistung>("OffeneLeistung");
    OpenLeistung(service);
    // One edit of the form and the same change for the twin. The functions capture nothing, which
    // lets them be kept as plain function pointers.
    struct Step {
        const char* edit;
        const char* typed;
        void (*apply)(TOffeneLeistung*);
    };
    // The steps build on each other: after the third, both services hold 97 minutes at a rate of
    // 88.8888. FromScaled counts ten-thousandths, so 1234567 is the typed 123.4567.
    const Step steps[] = {
        {"edtAnsatzInt", "123.4567", [](TOffeneLeistung* s) { s->AnsatzIntMember()->SetAsCurrency(Currency::FromScaled(1234567)); }},
        {"edtMinutenInt", "97", [](TOffeneLeistung* s) { s->MinutenIntMember()->SetAsInteger(97); }},
        {"edtAnsatzInt", "88.8888", [](TOffeneLeistung* s) { s->AnsatzIntMember()->SetAsCurrency(Currency::FromScaled(888888)); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.edit);
        Type(step.edit, step.typed);
        step.apply(twin);
        // Comparing the scaled integers makes a difference of 0.0001 fail, which the shown texts
        // could hide by rounding.
        EXPECT_EQ(service->WertIntMember()->GetAsCurrency().Scaled, twin->WertIntMember()->GetAsCurrency().Scaled);
        EXPECT_EQ(service->xWertExtMember()->GetAsCurrency().Scaled, twin->xWertExtMember()->GetAsCurrency().Scaled);
        // The expected text comes from the renderer applied to the twin, so this checks the shown
        // value without fixing a number format here.
        EXPECT_EQ(EditText("edtWertInt"), forms->dbm->Renderer("ProjektEintragWertRenderer").GetAsString(twin, 1, "wertint"));
        EXPECT_EQ(LabelText("lblWertExt"), forms->dbm->Renderer("TwoDigitCurrencyRenderer").GetAsString(twin, 1, "wertExt"));
    }
}

TEST_F(LeistungForm, AnOpenServiceOffersANewExpenseRowAndABilledOneNone) {
    TfrmLeistung& f = OpenLeistung(service);
    EXPECT_EQ(f.grdSpesen->Grid().GetAddMode(), TxonAddMode::amPermanent);
    EXPECT_TRUE(f.cbxSpesenTyp->isEnabled());
    // The service is still an open one; only writing its expenses is refused now. Setting the same
    // root again makes the form decide anew.
    refusedWrite = {"spesen"};
    f.SetRootObject(service);
    EXPECT_EQ(f.grdSpesen->Grid().GetAddMode(), TxonAddMode::amNone);
    // Cleared before the billed service is shown, so that its missing new row comes from the
    // service and not from the refusal above.
    refusedWrite.clear();
    auto* billed = Service<TVerrechneteLeistung>("VerrechneteLeistung");
    f.SetRootObject(billed);
    Round();
    EXPECT_EQ(f.grdSpesen->Grid().GetAddMode(), TxonAddMode::amNone);
    EXPECT_FALSE(f.cbxSpesenTyp->isEnabled());
}

TEST_F(LeistungForm, ANewExpenseTakesTheServicesProjectEmployeeDateAndPhaseOnlyForAnOpenServiceWithAProject) {
    auto* phase = New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(projekt);
    service->SetphaseObject(phase);
    service->DatumMember()->SetAsDateTime(EncodeDate(2026, 12, 14));
    TOffeneSpesen* expense = NewExpenseFor(service);
    ASSERT_NE(expense, nullptr);
    EXPECT_EQ(expense->LeistungObject(), service);
    EXPECT_EQ(expense->GetProjekt(), projekt);
    EXPECT_EQ(expense->GetBearbeiter(), user);
    EXPECT_EQ(expense->GetPhase(), phase);
    EXPECT_EQ(expense->DatumMember()->GetAsDateTime(), EncodeDate(2026, 12, 14));
    EXPECT_EQ(service->SpesenMember()->Count(), 1);

    // It has a date but no project, so the null result below can be put down to the missing
    // project.
    auto* loose = New<TOffeneLeistung>("OffeneLeistung");
    loose->DatumMember()->SetAsDateTime(EncodeDate(2026, 12, 14));
    EXPECT_EQ(NewExpenseFor(loose), nullptr);
    EXPECT_EQ(NewExpenseFor(Service<TVerrechneteLeistung>("VerrechneteLeistung")), nullptr);
    // The refused calls must leave the first service's list as it was, with the one expense.
    EXPECT_EQ(service->SpesenMember()->Count(), 1);
}

TEST_F(LeistungForm, LoeschenDeletesTheCurrentExpenseOnlyAfterYes) {
    service->DatumMember()->SetAsDateTime(EncodeDate(2026, 12, 14));
    TOffeneSpesen* expense = NewExpenseFor(service);
    ASSERT_NE(expense, nullptr);
    TfrmLeistung& f = OpenLeistung(service);
    std::vector<std::string> asked;
    bool yes = false;
    // The question is answered here instead of in a dialog. The function holds yes by reference,
    // so the later assignment changes the answer without installing it again.
    TfrmLeistung::Confirm() = [&](const std::string& text) {
        asked.push_back(text);
        return yes;
    };
    // Deleting works on the grid's current row, so the first row below the fixed ones is made
    // current; it holds the only expense.
    f.grdSpesen->Grid().SetCurrentCell(1, f.grdSpesen->Grid().GetFixedRows());
    f.itmSpesenLoeschenClick();
    EXPECT_EQ(service->SpesenMember()->Count(), 1);
    yes = true;
    f.itmSpesenLoeschenClick();
    Round();
    EXPECT_EQ(service->SpesenMember()->Count(), 0);
    // Two equal entries show that each click asked exactly once, the declined one included.
    EXPECT_EQ(asked, (std::vector<std::string>(2, "Wollen Sie den aktuellen Speseneintrag wirklich löschen")));
}

TEST_F(LeistungForm, WithThePhaseHiddenTheDateStandsWhereThePhaseWas) {
    TfrmLeistung& f = OpenLeistung(service);
    auto* grid = static_cast<QGridLayout*>(f.pnlTop->layout());
    // Gives the row and column of a widget in the top panel's layout, or -1 for both when the
    // layout does not hold it.
    const auto rowOf = [&](QWidget* widget) {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        const int at = grid->indexOf(widget);
        if (at >= 0) grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        return std::pair{row, column};
    };
    // Taken before the phase is hidden, since this is the place the date has to move to.
    const std::pair<int, int> phase = rowOf(f.cbxPhase);
    // Without this check a phase outside the layout would give -1, and a date that is missing too
    // would compare as equal.
    ASSERT_GE(phase.first, 0);
    // The predicate answers true for the members that stay visible, and it is asked with
    // upper-case names.
    f.ApplyMemberVisibility([](const std::string& member) { return member != "PHASE"; });
    EXPECT_EQ(rowOf(f.edtDatum), phase);
    EXPECT_EQ(rowOf(f.lblDatum), std::pair(phase.first, 0));
    EXPECT_FALSE(f.cbxPhase->isVisibleTo(&f));
    EXPECT_FALSE(f.lblTypText->isVisibleTo(&f));
    EXPECT_TRUE(f.edtDatum->isVisibleTo(&f));
    EXPECT_TRUE(f.grpSpesen->isVisibleTo(&f));
    f.ApplyMemberVisibility([](const std::string& member) { return member != "SPESEN" && member != "TYP"; });
    EXPECT_FALSE(f.grpSpesen->isVisibleTo(&f));
    EXPECT_FALSE(f.cbxTaetigkeit->isVisibleTo(&f));
}

TEST_F(LeistungForm, TheLookupEmployeeIsTheServicesOrElseTheLoggedInUser) {
    auto* other = New<TProjektbearbeiter>("Projektbearbeiter");
    other->SetStufeObject(New<TBearbeiterStufe>("BearbeiterStufe"));
    EXPECT_EQ(LookupBearbeiter(service), user);
    service->SetBearbeiterObject(other);
    EXPECT_EQ(LookupBearbeiter(service), other);
    // A service without an employee falls back to the user.
    EXPECT_EQ(LookupBearbeiter(New<TOffeneLeistung>("OffeneLeistung")), user);
    TfrmLeistung& f = OpenLeistung(service);
    EXPECT_EQ(f.hdlLookupBearbeiter.GetValue(), other);
}

}  // namespace
}  // namespace kalmor::test

#ifdef KALMOR_SCREENSHOT_FOLDER
namespace kalmor::test {
namespace {

// A service on a phase with an activity, its external values and two
// expenses.
TEST_F(LeistungForm, Screenshot) {
    IntegerSetting("AnzeigeMinuten", 1);
    user->NameMember()->SetAsString("Anna Keller");
    user->KuerzelMember()->SetAsString("AK");
    projekt->BeschriebMember()->SetAsString("Schulhaus Wiesental");
    projekt->BetreffendMember()->SetAsString("Tragwerksplanung");
    // Amounts are given in ten-thousandths: 1650000 is a rate of 165.00.
    projekt->xAnsatzExtMember()->SetAsCurrency(Currency::FromScaled(1650000));
    auto* phase = New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(projekt);
    phase->CodeMember()->SetAsString("20");
    phase->BeschreibungMember()->SetAsString("Bauprojekt");
    auto* activity = New<TTaetigkeit>("Taetigkeit");
    activity->CodeMember()->SetAsString("STAT");
    activity->EvaluateExpressionAsDirectElement("text")->SetStringRepresentation(1, "Statik und Bemessung");
    // The price is scaled the same way, so 7000 stands for 0.70 a kilometre and 185000 for 18.50 a
    // parking ticket.
    const auto expenseType = [&](const char* code, const char* text, int64_t price) {
        auto* type = New<TSpesentyp>("Spesentyp");
        type->CodeMember()->SetAsString(code);
        type->EvaluateExpressionAsDirectElement("text")->SetStringRepresentation(1, text);
        type->WertProEinheitIntMember()->SetAsCurrency(Currency::FromScaled(price));
        return type;
    };
    TSpesentyp* km = expenseType("KM", "Kilometer", 7000);
    TSpesentyp* parking = expenseType("PARK", "Parkgebühr", 185000);
    service->SetphaseObject(phase);
    service->SettypObject(activity);
    service->DatumMember()->SetAsDateTime(EncodeDate(2026, 12, 14));
    service->EvaluateExpressionAsDirectElement("text")->SetStringRepresentation(
        1, "Bemessung Decke über EG, Abklärungen mit dem Ingenieur vor Ort");
    service->MinutenIntMember()->SetAsInteger(225);
    service->AnsatzKostenMember()->SetAsCurrency(Currency::FromScaled(950000));
    // The counts are whole numbers and need the factor 10000 to become amounts: 38 turns into
    // 380000, which is 38.0000.
    for (auto [count, type, text] : {std::tuple{38, km, "Baustelle Wiesental"}, std::tuple{1, parking, "Parkhaus Zentrum"}}) {
        TOffeneSpesen* expense = NewExpenseFor(service);
        expense->SettypObject(type);
        expense->AnzahlMember()->SetAsCurrency(Currency::FromScaled(count * 10000));
        expense->EvaluateExpressionAsDirectElement("text")->SetStringRepresentation(1, text);
    }
    TfrmLeistung& f = OpenLeistung(service);
    // Waits until the window is really on screen, so that the picture is not taken of an unpainted
    // form.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "LeistungForm"));
}

}  // namespace
}  // namespace kalmor::test
#endif
