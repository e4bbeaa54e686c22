// The expense and outlay type forms: the article number field by the order
// interface and its choice for expense types only, the accounts chosen
// into their members (with the write right only), the defaults typed as
// exact amounts, and what each of the two forms adds.
#include "gui/business/expenses/frmAuslageBaseTyp.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include "business/tests/FakeExtensions.h"
#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/platform/dmIcons.h"

namespace kalmor::test {
namespace {

class ExpenseTypeForms : public MoneyForms {
protected:
    void SetUp() override {
        MoneyForms::SetUp();
        TfrmAuslageBaseTyp::ChooseArtikelNr() = [this](const std::string& current) {
            asked.push_back("artikel " + current);
            return answer;
        };
        TfrmAuslageBaseTyp::ChooseKonto() = [this](const std::string& current) {
            asked.push_back("konto " + current);
            return answer;
        };
        TfrmAuslageBaseTyp::ChooseKostenstelle() = [this](const std::string& current) {
            asked.push_back("kostenstelle " + current);
            return answer;
        };
    }
    void TearDown() override {
        TfrmAuslageBaseTyp::ChooseArtikelNr() = saveArtikel;
        TfrmAuslageBaseTyp::ChooseKonto() = saveKonto;
        TfrmAuslageBaseTyp::ChooseKostenstelle() = saveKostenstelle;
        MoneyForms::TearDown();
    }
    template <class T>
    T* Type(const char* cls, const std::string& code) {
        auto* type = New<T>(cls);
        type->CodeMember()->SetAsString(code);
        type->TextMember()->SetAsString(code == "BAHN" ? "Bahnbillett" : "Dämmmaterial");
        type->aktivMember()->SetAsBoolean(true);
        return type;
    }
    static void Type(TKernEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        edit->Follower().Apply();
    }

    std::string answer;
    std::vector<std::string> asked;
    TfrmAuslageBaseTyp::TChoose saveArtikel = TfrmAuslageBaseTyp::ChooseArtikelNr();
    TfrmAuslageBaseTyp::TChoose saveKonto = TfrmAuslageBaseTyp::ChooseKonto();
    TfrmAuslageBaseTyp::TChoose saveKostenstelle = TfrmAuslageBaseTyp::ChooseKostenstelle();
};

TEST_F(ExpenseTypeForms, TheArticleNumberShowsWithAnOrderInterfaceAndIsChosenForExpenseTypesOnly) {
    auto* expenseType = Type<TSpesentyp>("Spesentyp", "BAHN");
    expenseType->xArtikelNrMember()->SetAsString("A-100");
    auto& f = Open<TfrmSpesenTyp>(expenseType);
    f.PageControl->setCurrentWidget(f.tabBuchhaltung);
    Round();
    EXPECT_FALSE(f.edtArtikelNr->isVisible());
    EXPECT_FALSE(f.lblArtikelNr->isVisible());
    f.edtArtikelNrButtonClick();
    EXPECT_TRUE(asked.empty());

    // Installed while the form is open: shown the next time it is shown.
    InstallAuftrag();
    f.hide();
    f.show();
    Round();
    EXPECT_TRUE(f.edtArtikelNr->isVisible());
    EXPECT_TRUE(f.lblArtikelNr->isVisible());

    answer = "";
    f.edtArtikelNrButtonClick();
    EXPECT_EQ(expenseType->xArtikelNrMember()->GetAsString(), "A-100");
    answer = "A-207";
    f.edtArtikelNrButtonClick();
    EXPECT_EQ(expenseType->xArtikelNrMember()->GetAsString(), "A-207");
    // Asked with the effective number both times.
    EXPECT_EQ(asked, std::vector<std::string>(2, "artikel A-100"));

    auto* outlayType = Type<TAuslageTyp>("AuslageTyp", "DAEMM");
    auto& g = Open<TfrmAuslageTyp>(outlayType);
    asked.clear();
    g.edtArtikelNrButtonClick();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(outlayType->xArtikelNrMember()->IsNull() || outlayType->xArtikelNrMember()->GetAsString().empty());
}

TEST_F(ExpenseTypeForms, TheAccountsAreChosenIntoTheirMembersOnlyWithTheWriteRight) {
    auto* type = Type<TAuslageTyp>("AuslageTyp", "DAEMM");
    type->AufwandKontoMember()->SetAsString("4000");
    auto& f = Open<TfrmAuslageTyp>(type);
    struct Case {
        void (TfrmAuslageBaseTyp::*click)();
        const char* member;
        const char* ask;
    };
    const Case cases[] = {
        {&TfrmAuslageBaseTyp::edtAufwandkontoButtonClick, "aufwandkonto", "konto 4000"},
        {&TfrmAuslageBaseTyp::edtErtragskontoButtonClick, "ertragskonto", "konto "},
        {&TfrmAuslageBaseTyp::edtKostenstelleButtonClick, "kostenstelle", "kostenstelle "},
    };
    for (const Case& c : cases) {
        asked.clear();
        answer = std::string("K-") + c.member;
        (f.*c.click)();
        EXPECT_EQ(asked, std::vector<std::string>{c.ask}) << c.member;
        EXPECT_EQ(type->MemberByName(c.member)->GetStringRepresentation(1), answer) << c.member;
    }
    refusedWrite = {"AUFWANDKONTO"};
    auto& g = Open<TfrmAuslageTyp>(type);
    asked.clear();
    answer = "9999";
    g.edtAufwandkontoButtonClick();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(type->AufwandKontoMember()->GetAsString(), "K-aufwandkonto");
}

TEST_F(ExpenseTypeForms, TheDefaultsAreTypedAsExactAmountsAndEachFormShowsItsOwnFields) {
    auto* expenseType = Type<TSpesentyp>("Spesentyp", "BAHN");
    auto& f = Open<TfrmSpesenTyp>(expenseType);
    EXPECT_EQ(f.windowTitle().toStdString(), "Spesentyp");
    EXPECT_FALSE(f.chkVerrechenbar->isVisible());
    EXPECT_TRUE(f.chkRueckerstatten->isVisible());
    Type(f.edtWertProEinheitInt, "12.5");
    Type(f.edtWertProEinheitExt, "1'234.05");
    Type(f.edtMargin, "1.15");
    Round();
    EXPECT_EQ(expenseType->WertProEinheitIntMember()->GetAsCurrency(), Currency::FromScaled(125000));
    EXPECT_EQ(expenseType->WertProEinheitExtMember()->GetAsCurrency(), Currency::FromScaled(12340500));
    EXPECT_EQ(expenseType->MarginMember()->GetAsCurrency(), Currency::FromScaled(11500));
    EXPECT_EQ(f.edtWertProEinheitInt->text().toStdString(), "12.50");
    f.chkIsBrutto->click();
    f.chkRueckerstatten->click();
    EXPECT_TRUE(expenseType->IsBruttoMember()->GetAsBoolean());
    EXPECT_EQ(expenseType->RuckerstattenMember()->GetAsBoolean(), f.chkRueckerstatten->isChecked());
    // A new expense of the type takes the defaults over.
    auto* expense = New<TOffeneSpesen>("OffeneSpesen");
    expense->SetProjektObject(projekt);
    expense->SettypObject(expenseType);
    EXPECT_EQ(expense->WertProEinheitIntMember()->GetAsCurrency(), Currency::FromScaled(125000));
    EXPECT_TRUE(expense->IsBruttoMember()->GetAsBoolean());

    auto& g = Open<TfrmAuslageTyp>(Type<TAuslageTyp>("AuslageTyp", "DAEMM"));
    EXPECT_EQ(g.windowTitle().toStdString(), "Auslagentyp");
    EXPECT_FALSE(g.chkVerrechenbar->isVisible());
    EXPECT_EQ(g.findChild<TKernCheckBox*>("chkRueckerstatten"), nullptr);
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(ExpenseTypeForms, Screenshot) {
    TdmIcons icons;
    InstallAuftrag();
    auto* type = Type<TSpesentyp>("Spesentyp", "BAHN");
    type->WertProEinheitIntMember()->SetAsCurrency(Currency::FromScaled(934000));
    type->WertProEinheitExtMember()->SetAsCurrency(Currency::FromScaled(934000));
    type->AufwandKontoMember()->SetAsString("6500");
    type->LohnArtMember()->SetAsString("SP-01");
    type->SetMWSTTypEKObject(vat);
    auto& f = Open<TfrmSpesenTyp>(type, 620, 560);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "ExpenseTypeForm"));
    f.PageControl->setCurrentWidget(f.tabBuchhaltung);
    Round();
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "ExpenseTypeFormAccounts"));
    auto& g = Open<TfrmAuslageTyp>(Type<TAuslageTyp>("AuslageTyp", "DAEMM"), 620, 560);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    EXPECT_TRUE(SavedScreenshot(g, KALMOR_SCREENSHOT_FOLDER, "OutlayTypeForm"));
}
#endif

}  // namespace
}  // namespace kalmor::test
