// The project form: the external-address swap, the sums of "Budget" that a
// new project unbinds, the accounting page under the write right on the
// person account, the account pickers that start from the project's own
// value, and the rights on every field.
#include "gui/business/projects/frmProjekt.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "gui/business/projects/ProjektFormRules.h"
#include "gui/business/projects/tests/ProjectFormSpace.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/tests/GuiTestSupport.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor::test {
namespace {

// Fixture for the project form. Unlike a shared project, each test creates its own, because
// several need it prepared before the form opens or need two of them.
class ProjektForm : public ProjectFormSpace {
protected:
    void SetUp() override {
        ProjectFormSpace::SetUp();
        saved = TfrmProjekt::Pickers();
    }
    // Picker lambdas refer to locals of the finished test, so they are replaced before the base
    // destroys the form and runs events.
    void TearDown() override {
        TfrmProjekt::Pickers() = saved;
        ProjectFormSpace::TearDown();
    }
    TfrmProjekt& OpenProjekt(TProjekt* projekt) { return Open<TfrmProjekt>(projekt); }
    TfrmProjekt::TPickers saved;
};

TEST_F(ProjektForm, UseExtAdressenPutsTheExternalAddressInPlaceOfTheCustomerAndHidesTheAddressPage) {
    struct Case {
        const char* setting;  // "": none
        bool external;
    };
    TBooleanProperty* setting = nullptr;
    // The order matters: no setting, off, on, and off again. The first two must look alike, and
    // the last shows that the external mode leaves nothing behind for the next form.
    for (const Case c : {Case{"", false}, Case{"F", false}, Case{"T", true}, Case{"F", false}}) {
        SCOPED_TRACE(c.setting);
        // Created on the second pass and reused afterwards, so the first pass really runs without
        // a setting and there is one object of that name throughout.
        if (*c.setting && !setting) setting = BoolSetting("UseExtAdressen", false);
        if (setting) setting->PropertyValueMember()->SetAsBoolean(std::string(c.setting) == "T");
        TfrmProjekt& f = OpenProjekt(Projekt("P1"));
        EXPECT_EQ(f.lblKunde->text().toStdString(), c.external ? "Adresse:" : "Kunde:");
        EXPECT_EQ(f.edtKunde->isVisibleTo(&f), !c.external);
        EXPECT_EQ(f.edtExtAdresseStandard->isVisibleTo(&f), c.external);
        // Both edits share a parent, so the external address takes the customer's place on the
        // same page.
        EXPECT_EQ(f.edtExtAdresseStandard->parentWidget(), f.edtKunde->parentWidget());
        EXPECT_EQ(TabShown(f.tabAdressen), !c.external);
        // Asked relative to the page and not the form: a page that is not current is hidden
        // itself, and against the form its fields would count as hidden in each case.
        EXPECT_EQ(f.lblPersonenkonto->isVisibleTo(f.tabBuchhaltung), !c.external);
        EXPECT_EQ(f.edtPersonenkonto->isVisibleTo(f.tabBuchhaltung), !c.external);
    }
}

// Follows the binding through three states: unbound until the page is shown, bound while the box
// is ticked, and unbound again once the form gets a new project.
TEST_F(ProjektForm, TheSumsBindWithWerteAnzeigenAndANewProjectClearsIt) {
    BoolSetting("DispPhasenSummen", true);
    TProjekt* first = Projekt("P1");
    // In ten-thousandths, so 125000000 is 12'500.00.
    first->xPlanWertExtMember()->SetAsCurrency(Currency::FromScaled(125000000));
    TfrmProjekt& f = OpenProjekt(first);
    // Nothing is bound before the page is shown.
    for (TKernEdit* edit : f.PlanEdits()) EXPECT_EQ(edit->Binding().GetKernHandle(), nullptr);
    ShowPage(f.tabBudget);
    EXPECT_TRUE(f.chkWerteAnzeigen->isChecked());
    for (TKernLabel* label : f.SumLabels()) EXPECT_NE(label->Binding().GetKernHandle(), nullptr);
    EXPECT_EQ(EditText("edtPlan_planWertExt"), "12'500.00");
    // No services are recorded, so the difference is the whole plan value.
    EXPECT_EQ(LabelText("lblDiff_planWertExt"), "12'500.00");

    // The same form stays open and only its root changes. The setting is still on, so the box is
    // cleared by the new project and not by the setting.
    f.SetRootObject(Projekt("P2"));
    Round();
    EXPECT_FALSE(f.chkWerteAnzeigen->isChecked());
    for (TKernLabel* label : f.SumLabels()) {
        EXPECT_EQ(label->Binding().GetKernHandle(), nullptr);
        // Being unbound is not enough; the text of the first project must be gone too, or its sums
        // would stand beside the second project's plan.
        EXPECT_EQ(label->Text(), "");
    }
    // The plan edits stay bound.
    EXPECT_EQ(EditText("edtPlan_planWertExt"), "0.00");
    // Ticking by hand binds the labels again, now to P2, where plan and services are both zero.
    f.chkWerteAnzeigen->click();
    Round();
    EXPECT_EQ(LabelText("lblDiff_planWertExt"), "0.00");
}

// The amounts of "Budget" are the project's own figures over its services,
// to the cent.
TEST_F(ProjektForm, TheBudgetAmountsAreTheProjectsFigures) {
    TProjekt* projekt = Projekt("P1");
    projekt->xAnsatzExtMember()->SetAsCurrency(Currency::FromScaled(1654500));
    projekt->xPlanWertExtMember()->SetAsCurrency(Currency::FromScaled(198000000));
    // Uneven durations at a rate of 165.45 lead to amounts that do not come out in round figures,
    // so differences in rounding have a chance to show.
    for (int minutes : {270, 495, 185}) {
        auto* service = New<TOffeneLeistung>("OffeneLeistung");
        service->SetBearbeiterObject(user);
        service->SetProjektObject(projekt);
        service->MinutenIntMember()->SetAsInteger(minutes);
    }
    TfrmProjekt& f = OpenProjekt(projekt);
    // There is no DispPhasenSummen setting in this test, so the sums have to be switched on by
    // hand.
    f.chkWerteAnzeigen->click();
    ShowPage(f.tabBudget);
    int compared = 0;
    for (const TBudgetRow& row : ProjektBudgetRows()) {
        // Rows in minutes are left out because their texts are times and would not parse as
        // amounts.
        if (row.Minutes) continue;
        for (auto [prefix, expression] : {std::pair{"lblEff_", row.Effective}, std::pair{"lblDiff_", row.Difference}}) {
            // Label names are built from a prefix and the name of the plan member, for example
            // lblDiff_planWertExt.
            const std::string name = prefix + std::string(row.Plan);
            const std::string shown = LabelText(name.c_str());
            Currency value;
            // The separators have to go first, since a text such as 12'500.00 is no plain number.
            ASSERT_TRUE(TryStrToCurr(RemoveThousandSeparators(shown), value)) << name << " " << shown;
            TKernIndirectElement result;
            // Evaluates the row's expression on the project directly, without the form, so the
            // label is compared with an independent result.
            projekt->EvaluateExpression(expression, &result);
            auto* figure = dynamic_cast<TBACurrency*>(result.GetValue());
            ASSERT_NE(figure, nullptr) << expression;
            // The comparison is made in ten-thousandths while the label shows two decimals, so it
            // also fails if the figure carries a fraction of a cent.
            EXPECT_EQ(value.Scaled, figure->GetAsCurrency().Scaled) << name;
            ++compared;
        }
    }
    // Two labels for each of seven amount rows. The fixed count keeps the test from passing when
    // rows go missing.
    EXPECT_EQ(compared, 14);
}

// The two spellings of the member show that the refusal does not depend on case. The form stays
// open throughout, so the page has to come and go by notification, which is why each change is
// followed by RightsMoved.
TEST_F(ProjektForm, BuchhaltungShowsOnlyWithTheWriteRightOnThePersonAccountAndFollowsAGrant) {
    refusedWrite = {"XPERSONENKONTO"};
    TfrmProjekt& f = OpenProjekt(Projekt("P1"));
    EXPECT_FALSE(TabShown(f.tabBuchhaltung));
    refusedWrite.clear();
    RightsMoved();
    EXPECT_TRUE(TabShown(f.tabBuchhaltung));
    refusedWrite = {"xPersonenkonto"};
    RightsMoved();
    EXPECT_FALSE(TabShown(f.tabBuchhaltung));
}

TEST_F(ProjektForm, AnAccountPickerStartsFromTheProjectsOwnValueAndWritesItsOverride) {
    auto* typ = New<TProjektTyp>("ProjektTyp");
    // The project type supplies the value that the project inherits as long as it has none of its
    // own.
    typ->EvaluateExpressionAsDirectElement("xErtragskontoLeistungen")->SetStringRepresentation(1, "3200");
    TProjekt* projekt = Projekt("P1");
    projekt->SettypObject(typ);
    std::vector<std::string> asked;
    TfrmProjekt::Pickers().Konto = [&](const std::string& current, TKernObject* object) {
        asked.push_back(current);
        EXPECT_EQ(object, projekt);
        return std::string("3410");
    };
    TfrmProjekt::Pickers().Kostenstelle = [&](const std::string& current, TKernObject*) {
        asked.push_back("KST " + current);
        return std::string("K7");
    };
    TfrmProjekt& f = OpenProjekt(projekt);
    ShowPage(f.tabBuchhaltung);
    // The edit shows the inherited 3200, yet the picker below is handed an empty text, because it
    // is given the project's own value.
    EXPECT_EQ(EditText("edtErtragskontoLeistungen"), "3200");
    TKernEdit* revenue = Find<TKernEdit>("edtErtragskontoLeistungen");
    f.AccountButtonClick(revenue, false);
    Round();
    EXPECT_EQ(projekt->xErtragskontoLeistungenMember()->GetAsString(), "3410");
    EXPECT_EQ(EditText("edtErtragskontoLeistungen"), "3410");
    f.AccountButtonClick(revenue, false);
    f.AccountButtonClick(Find<TKernEdit>("edtKostenstelleSpesen"), true);
    // First empty, then the 3410 that the first click wrote, then the empty cost centre. A picker
    // fed from the edit would have received 3200 on the first call.
    EXPECT_EQ(asked, (std::vector<std::string>{"", "3410", "KST "}));
    EXPECT_EQ(projekt->xKostenstelleSpesenMember()->GetAsString(), "K7");
}

TEST_F(ProjektForm, ThePersonAccountPickerDoesNothingWithoutTheWriteRight) {
    int asked = 0;
    TfrmProjekt::Pickers().Debitor = [&](const std::string&, TKernObject*) {
        ++asked;
        return std::string("1100.17");
    };
    TProjekt* projekt = Projekt("P1");
    TfrmProjekt& f = OpenProjekt(projekt);
    // The right is withdrawn after the form opened and without RightsMoved, so the click itself
    // has to ask for it. It returns quietly, without calling the picker; granting the right again
    // is enough for the next click to go through.
    refusedWrite = {"XPERSONENKONTO"};
    f.edtPersonenkontoButtonClick();
    EXPECT_EQ(asked, 0);
    refusedWrite.clear();
    f.edtPersonenkontoButtonClick();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(projekt->xPersonenkontoMember()->GetAsString(), "1100.17");
}

// Covers the failing case first and then, on the same form, the working one, so the earlier error
// must not block later use.
TEST_F(ProjektForm, WithoutAnAddressLinkSettingTheExternalAddressFailsAndChangesNothing) {
    TfrmProjekt::Pickers().HasAdressLink = [] { return false; };
    TProjekt* projekt = Projekt("P1");
    projekt->ExtAdressReferenzMember()->SetAsString("A-17");
    TfrmProjekt& f = OpenProjekt(projekt);
    try {
        f.edtExtAdresseButtonClick();
        // Reached if the click does not throw, which would otherwise let the test pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Keine Adressen-Link Extension installiert."), std::string::npos) << e.what();
    }
    EXPECT_EQ(projekt->ExtAdressReferenzMember()->GetAsString(), "A-17");
    TfrmProjekt::Pickers().HasAdressLink = [] { return true; };
    // Adds to the text it is given, so the result A-17-neu proves both that the current reference
    // was passed in and that the answer was written.
    TfrmProjekt::Pickers().ExtAdresse = [](const std::string& current) { return current + "-neu"; };
    f.edtExtAdresseButtonClick();
    EXPECT_EQ(projekt->ExtAdressReferenzMember()->GetAsString(), "A-17-neu");
    f.edtExtAdresseRemoveClick();
    EXPECT_EQ(projekt->ExtAdressReferenzMember()->GetAsString(), "");
}

TEST_F(ProjektForm, AReaderWhoMayNotWriteSeesEveryFieldReadOnlyAndAnUnreadableCascadeMasked) {
    TProjekt* projekt = Projekt("P1");
    projekt->xAnsatzExtMember()->SetAsCurrency(Currency::FromScaled(1500000));
    // Set before the form opens, so its fields are bound under the refusal from the start and no
    // announcement is needed.
    refuseAllWrites = true;
    refusedRead = {"ANSATZEXT", "XANSATZEXT"};
    TfrmProjekt& f = OpenProjekt(projekt);
    // Visits the pages because bindings can wait until a page is first shown, as they do on the
    // budget page. The accounting page is left out: its tab is hidden without the write right.
    for (QWidget* page : {f.tabStandard, f.tabBudget, f.tabAdressen, f.tabVorgaben, f.tabZusatzfelder}) ShowPage(page);
    int edits = 0;
    for (QWidget* widget : f.findChildren<QWidget*>()) {
        auto* edit = dynamic_cast<TKernEdit*>(widget);
        // An edit without a handle stands for no member, so no right applies to it.
        if (!edit || !edit->Binding().GetKernHandle()) continue;
        ++edits;
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
    }
    // Keeps the loop from passing on an almost empty set, for instance if the pages had not bound
    // their edits.
    EXPECT_GT(edits, 30);
    for (QWidget* widget : f.findChildren<QWidget*>()) {
        const std::string name = widget->objectName().toStdString();
        if (auto* box = dynamic_cast<TKernCheckBox*>(widget)) {
            EXPECT_TRUE(box->IsReadOnly()) << name;
        }
        if (auto* memo = dynamic_cast<TKernMemo*>(widget)) {
            EXPECT_TRUE(memo->isReadOnly()) << name;
        }
        if (auto* edit = dynamic_cast<TKernLinkEdit*>(widget)) {
            EXPECT_FALSE(edit->SelectButton()->isEnabled()) << name;
        }
    }
    const std::string masked = EditText("edt_ansatzext");
    EXPECT_NE(masked, "15.00");
    // The number sign in the text is how a masked value is recognised.
    EXPECT_NE(masked.find('#'), std::string::npos) << masked;
}

// Both members are booleans, but the labels show words for them. The values change while the form
// is open, so the test covers the update as well as the wording.
TEST_F(ProjektForm, TheOwnRenderersShowTheOutlayAndPlanningLevels) {
    TProjekt* projekt = Projekt("P1");
    TfrmProjekt& f = OpenProjekt(projekt);
    ShowPage(f.tabVorgaben);
    projekt->xAuslagenWeiterleitenMember()->SetAsBoolean(true);
    projekt->xResourcePlanPhasesMember()->SetAsBoolean(true);
    Round();
    EXPECT_EQ(LabelText("lblAuslagenweiterleiten"), "weiterleiten");
    EXPECT_EQ(LabelText("lblResourcePlanPhases"), "Phasen");
    // False has a word of its own and must not leave the label empty.
    projekt->xAuslagenWeiterleitenMember()->SetAsBoolean(false);
    projekt->xResourcePlanPhasesMember()->SetAsBoolean(false);
    Round();
    EXPECT_EQ(LabelText("lblAuslagenweiterleiten"), "verrechnen");
    EXPECT_EQ(LabelText("lblResourcePlanPhases"), "Projekt");
}

}  // namespace
}  // namespace kalmor::test

#ifdef KALMOR_SCREENSHOT_FOLDER
namespace kalmor::test {
namespace {

// A project with a customer, budgets and recorded services, each page.
TEST_F(ProjektForm, Screenshot) {
    BoolSetting("DispPhasenSummen", true);
    // Hours and minutes.
    IntegerSetting("AnzeigeMinuten", 1);
    user->NameMember()->SetAsString("Anna Keller");
    user->KuerzelMember()->SetAsString("AK");
    chf->BezeichnungMember()->SetAsString("Schweizer Franken");
    chf->ZeichenMember()->SetAsString("CHF");
    chf->AktivMember()->SetAsBoolean(true);
    auto* firma = New<TFirma>("Firma");
    firma->NameMember()->SetAsString("Holzbau Brunner AG");
    auto* typ = New<TProjektTyp>("ProjektTyp");
    typ->BezeichnungMember()->SetAsString("Hochbau");
    typ->AktivMember()->SetAsBoolean(true);
    // The type supplies two accounts and the project overrides one of them with 3210 below, so the
    // accounting page shows an own value beside an inherited one.
    typ->EvaluateExpressionAsDirectElement("xErtragskontoLeistungen")->SetStringRepresentation(1, "3200");
    typ->EvaluateExpressionAsDirectElement("xDebitorKonto")->SetStringRepresentation(1, "1100");
    TProjekt* projekt = Projekt("2026-014");
    projekt->BeschriebMember()->SetAsString("Schulhaus Wiesental, Erweiterung Trakt B");
    projekt->BetreffendMember()->SetAsString("Tragwerksplanung und Bauleitung");
    projekt->EvaluateExpressionAsDirectElement("bemerkung")->SetStringRepresentation(1, "Abrechnung nach Aufwand, Kostendach gemäss Offerte vom 3. November.");
    projekt->SetKundeObject(firma);
    projekt->SettypObject(typ);
    projekt->SetWaehrungObject(chf);
    projekt->SetprojektleiterObject(user);
    projekt->AktivMember()->SetAsBoolean(true);
    projekt->xAnsatzExtMember()->SetAsCurrency(Currency::FromScaled(1650000));
    // The plan is consistent: 120 hours at 165.00 make the 19'800.00 of the next line.
    projekt->xPlanMinutenIntMember()->SetAsInteger(120 * 60);
    projekt->xPlanWertExtMember()->SetAsCurrency(Currency::FromScaled(198000000));
    projekt->xPlanSpesenWertMember()->SetAsCurrency(Currency::FromScaled(12000000));
    projekt->xErtragskontoLeistungenMember()->SetAsString("3210");
    projekt->RechRabattMember()->SetAsBoolean(true);
    projekt->RechRabattProzentMember()->SetAsCurrency(Currency::FromScaled(30000));
    // Adds up to 945 minutes, shown as 15:45.
    for (int minutes : {270, 495, 180}) {
        auto* service = New<TOffeneLeistung>("OffeneLeistung");
        service->SetBearbeiterObject(user);
        service->SetProjektObject(projekt);
        service->MinutenIntMember()->SetAsInteger(minutes);
    }
    TfrmProjekt& f = OpenProjekt(projekt);
    // Stops here if the window does not appear, since the pictures need a form that is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const std::pair<QWidget*, const char*> pages[] = {
        {f.tabStandard, "Standard"}, {f.tabZusatzfelder, "WeitereInfo"}, {f.tabBudget, "Budget"},
        {f.tabAdressen, "Adressen"}, {f.tabVorgaben, "Vorgaben"},        {f.tabBuchhaltung, "Buchhaltung"}};
    for (const auto& [page, name] : pages) {
        ShowPage(page);
        EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, std::string("ProjektForm") + name));
    }
}

}  // namespace
}  // namespace kalmor::test
#endif
