// The expense and outlay type forms: the article number field by the order
// interface and its choice for expense types only, the accounts and VAT
// types chosen into their members (with the write right only), the
// defaults typed as exact amounts, what each of the two forms adds, and
// what the entry type form brings them: a text row per language and the
// project-type links of their own class.
#include "gui/business/expenses/frmAuslageBaseTyp.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"

namespace kalmor::test {
namespace {

// Drives both type forms with the pickers replaced by lambdas that note each question in `asked`
// and reply with `answer` or `picked`. A test sets the reply, clicks a button or calls its
// handler, and then compares the noted questions, the member of the type object and what the form
// shows. The picker set is shared by the forms and reached through a static accessor, so SetUp
// must install the lambdas before a button asks, and TearDown puts the former set back. Several
// tests run one table of cases through the common base form, so that both forms answer to the same
// checks.
class ExpenseTypeForms : public MoneyForms {
protected:
    void SetUp() override {
        MoneyForms::SetUp();
        // A copy, taken before the lambdas go in; `pickers` below is a reference, so each
        // assignment changes the shared set itself.
        saved = TfrmProjektEintragsTyp::Pickers();
        TfrmProjektEintragsTyp::TPickers& pickers = TfrmProjektEintragsTyp::Pickers();
        // The word in front tells which picker ran, the rest is the current value it was given:
        // "artikel A-100" for a number already set, "konto " with a trailing blank for none.
        pickers.ArtikelNr = [this](const std::string& current) {
            asked.push_back("artikel " + current);
            return answer;
        };
        pickers.Konto = [this](const std::string& current) {
            asked.push_back("konto " + current);
            return answer;
        };
        pickers.Kostenstelle = [this](const std::string& current) {
            asked.push_back("kostenstelle " + current);
            return answer;
        };
        // Gets an expression instead of a current value, and replies with an object from `picked`,
        // not with `answer`.
        pickers.Object = [this](const std::string& expression) {
            asked.push_back("objekt " + expression);
            return picked;
        };
        // Reads the flag at each call, so a test can switch the order interface on while a form is
        // already open.
        pickers.HasAuftrag = [this] { return auftrag; };
    }
    void TearDown() override {
        // The lambdas hold `this`; left installed, they would point to a destroyed fixture in the
        // next test.
        TfrmProjektEintragsTyp::Pickers() = saved;
        MoneyForms::TearDown();
    }
    // Makes an active type object of the given model class. It shares its name with the helper
    // that types into an edit; the explicit template argument and the parameters tell the two
    // apart.
    template <class T>
    T* Type(const char* cls, const std::string& code) {
        auto* type = New<T>(cls);
        type->CodeMember()->SetAsString(code);
        // Only "BAHN" gets the first text, any other code the second; the language test expects
        // exactly these two texts in the first text row.
        type->TextMember()->SetAsString(code == "BAHN" ? "Bahnbillett" : "Dämmmaterial");
        type->aktivMember()->SetAsBoolean(true);
        return type;
    }
    // The space's German language (given its designation), and French
    // after it.
    void GermanAndFrench() {
        // The language at index 0 is taken as the German one and only completed here, while French
        // is created new.
        auto* german = dynamic_cast<TLanguage*>(System()->GetClassByExpressionName("Language")->GetKernObject(0));
        ASSERT_NE(german, nullptr);
        german->BezeichnungMember()->SetAsString("Deutsch");
        german->IdxMember()->SetAsInteger(1);
        auto* french = New<TLanguage>("Language");
        // Name and designation differ on purpose of the checks: the label is found as
        // "lblTextFranz" by the name, but reads "Französisch:" from the designation.
        french->LanguageNameMember()->SetAsString("Franz");
        french->BezeichnungMember()->SetAsString("Französisch");
        french->IntValueMember()->SetAsInteger(12);
        french->IdxMember()->SetAsInteger(2);
    }
    TProjektTyp* Planning() {
        auto* type = New<TProjektTyp>("ProjektTyp");
        // The designation is what the form's list of project types must show once the link exists.
        type->BezeichnungMember()->SetAsString("Planung");
        type->AktivMember()->SetAsBoolean(true);
        return type;
    }
    static void Type(TKernEdit* edit, const char* text) {
        edit->setFocus();
        // Selecting everything first makes the typed keys replace the text that is there; without
        // it they would be inserted into it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // The edit still has the focus at this point, so the typed text is applied explicitly
        // before a test reads the member.
        edit->Follower().Apply();
    }

    std::string answer;
    // Null until a test sets it; the object picker hands it back whatever expression it was asked
    // with.
    TKernObject* picked = nullptr;
    bool auftrag = false;
    // Grows over the whole test in the order of the questions, so a test clears it before a step
    // whose questions it wants to compare alone.
    std::vector<std::string> asked;
    TfrmProjektEintragsTyp::TPickers saved;
};

TEST_F(ExpenseTypeForms, TheArticleNumberShowsWithAnOrderInterfaceAndIsChosenForExpenseTypesOnly) {
    auto* expenseType = Type<TSpesentyp>("Spesentyp", "BAHN");
    expenseType->xArtikelNrMember()->SetAsString("A-100");
    auto& f = Open<TfrmSpesenTyp>(expenseType);
    // In Qt a widget on a tab page that is not current is never visible. With another page in
    // front, the two checks for a hidden field would pass without proving anything.
    f.PageControl->setCurrentWidget(f.tabBuchhaltung);
    Round();
    EXPECT_FALSE(f.edtArtikelNr->isVisible());
    EXPECT_FALSE(f.lblArtikelNr->isVisible());
    // The handler is called directly, past the hidden field, which shows that it also asks nothing
    // by itself while there is no order interface.
    f.edtArtikelNrButtonClick();
    EXPECT_TRUE(asked.empty());

    // Installed while the form is open: shown the next time it is shown.
    auftrag = true;
    // Hiding and showing makes the form go through its showing again, where the changed flag takes
    // effect.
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

    // The order interface is still on here, so the class of the type is the only thing left that
    // can keep the picker from being asked.
    auto* outlayType = Type<TAuslageTyp>("AuslageTyp", "DAEMM");
    auto& g = Open<TfrmAuslageTyp>(outlayType);
    asked.clear();
    g.edtArtikelNrButtonClick();
    EXPECT_TRUE(asked.empty());
    // Null and empty both count as no number, so the check does not depend on which of them a new
    // type starts with.
    EXPECT_TRUE(outlayType->xArtikelNrMember()->IsNull() || outlayType->xArtikelNrMember()->GetAsString().empty());
}

TEST_F(ExpenseTypeForms, TheAccountsAreChosenIntoTheirMembersOnlyWithTheWriteRight) {
    auto* type = Type<TAuslageTyp>("AuslageTyp", "DAEMM");
    // Only this account has a value beforehand, which is why the first case expects "konto 4000"
    // and the other two a question without a current value.
    type->AufwandKontoMember()->SetAsString("4000");
    auto& f = Open<TfrmAuslageTyp>(type);
    // The handlers are pointers to members of the common base form, so the same table is run on
    // `f` and later on `g`.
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
        // Each case gets its own reply, such as "K-ertragskonto"; a value that landed in one of
        // the other members would be noticed.
        answer = std::string("K-") + c.member;
        (f.*c.click)();
        EXPECT_EQ(asked, std::vector<std::string>{c.ask}) << c.member;
        EXPECT_EQ(type->MemberByName(c.member)->GetStringRepresentation(1), answer) << c.member;
    }
    // Set before the second form is opened on the same object. The members keep the values of the
    // first loop, which the loop below relies on.
    refusedWrite = {"AUFWANDKONTO", "ERTRAGSKONTO", "KOSTENSTELLE"};
    auto& g = Open<TfrmAuslageTyp>(type);
    // A reply found nowhere else: if a handler wrote in spite of the refusal, 9999 would replace
    // the "K-" value.
    answer = "9999";
    for (const Case& c : cases) {
        asked.clear();
        (g.*c.click)();
        EXPECT_TRUE(asked.empty()) << c.member;
        EXPECT_EQ(type->MemberByName(c.member)->GetStringRepresentation(1), std::string("K-") + c.member);
    }
}

TEST_F(ExpenseTypeForms, TheDefaultsAreTypedAsExactAmountsAndEachFormShowsItsOwnFields) {
    auto* expenseType = Type<TSpesentyp>("Spesentyp", "BAHN");
    auto& f = Open<TfrmSpesenTyp>(expenseType);
    EXPECT_EQ(f.windowTitle().toStdString(), "Spesentyp");
    EXPECT_FALSE(f.chkVerrechenbar->isVisible());
    EXPECT_TRUE(f.chkRueckerstatten->isVisible());
    // Currency is compared in ten-thousandths: 12.5 becomes 125000, 1'234.05 with its thousands
    // apostrophe 12340500, and the margin 1.15 becomes 11500.
    Type(f.edtWertProEinheitInt, "12.5");
    Type(f.edtWertProEinheitExt, "1'234.05");
    Type(f.edtMargin, "1.15");
    Round();
    EXPECT_EQ(expenseType->WertProEinheitIntMember()->GetAsCurrency(), Currency::FromScaled(125000));
    EXPECT_EQ(expenseType->WertProEinheitExtMember()->GetAsCurrency(), Currency::FromScaled(12340500));
    EXPECT_EQ(expenseType->MarginMember()->GetAsCurrency(), Currency::FromScaled(11500));
    // The edit shows two decimals after the round, although only one was typed.
    EXPECT_EQ(f.edtWertProEinheitInt->text().toStdString(), "12.50");
    f.chkIsBrutto->click();
    f.chkRueckerstatten->click();
    EXPECT_TRUE(expenseType->IsBruttoMember()->GetAsBoolean());
    // Compared with the box instead of a fixed value, so the check holds whichever state the box
    // had before the click.
    EXPECT_EQ(expenseType->RuckerstattenMember()->GetAsBoolean(), f.chkRueckerstatten->isChecked());
    // A new expense of the type takes the defaults over.
    auto* expense = New<TOffeneSpesen>("OffeneSpesen");
    expense->SetProjektObject(projekt);
    // Assigning the type is the step that carries the defaults over, so they must be set on the
    // type before this.
    expense->SettypObject(expenseType);
    EXPECT_EQ(expense->WertProEinheitIntMember()->GetAsCurrency(), Currency::FromScaled(125000));
    EXPECT_TRUE(expense->IsBruttoMember()->GetAsBoolean());

    auto& g = Open<TfrmAuslageTyp>(Type<TAuslageTyp>("AuslageTyp", "DAEMM"));
    EXPECT_EQ(g.windowTitle().toStdString(), "Auslagentyp");
    EXPECT_FALSE(g.chkVerrechenbar->isVisible());
    // The search goes by object name and finds nothing: the outlay form has no such box at all,
    // whereas chkVerrechenbar exists there and is hidden.
    EXPECT_EQ(g.findChild<TKernCheckBox*>("chkRueckerstatten"), nullptr);
}

TEST_F(ExpenseTypeForms, BothFormsHaveATextRowPerLanguageAndLinkProjectTypesOfTheirOwnClass) {
    GermanAndFrench();
    TProjektTyp* planning = Planning();
    picked = planning;

    auto* expenseType = Type<TSpesentyp>("Spesentyp", "BAHN");
    auto* outlayType = Type<TAuslageTyp>("AuslageTyp", "DAEMM");
    struct Case {
        TProjektEintragsTyp* type;
        // A function, so that each form is opened only when its case comes up; it returns the base
        // form, whose members the loop uses.
        std::function<TfrmAuslageBaseTyp&()> open;
        // The type end of a link of the type's own link class; none for
        // a link of another class.
        std::function<TKernObject*(TKernObject* link)> typeEnd;
        const char* text;
    };
    const Case cases[] = {
        {expenseType, [&]() -> TfrmAuslageBaseTyp& { return Open<TfrmSpesenTyp>(expenseType); },
         [](TKernObject* link) -> TKernObject* {
             // The cast gives null for a link of another class, and the comparison with the type
             // in the loop then fails.
             auto* own = dynamic_cast<TProjekttypSpesentypLink*>(link);
             return own ? own->spesentypMember()->GetKernObject() : nullptr;
         },
         "Bahnbillett"},
        {outlayType, [&]() -> TfrmAuslageBaseTyp& { return Open<TfrmAuslageTyp>(outlayType); },
         [](TKernObject* link) -> TKernObject* {
             auto* own = dynamic_cast<TProjekttypAuslagetypLink*>(link);
             return own ? own->auslagetypMember()->GetKernObject() : nullptr;
         },
         "Dämmmaterial"},
    };
    for (const Case& c : cases) {
        TfrmAuslageBaseTyp& f = c.open();
        Round();
        EXPECT_EQ(f.LanguageNames(), (std::vector<std::string>{"Deutsch", "Franz"})) << c.text;
        auto* caption = f.findChild<QLabel*>("lblTextFranz");
        ASSERT_NE(caption, nullptr) << c.text;
        EXPECT_EQ(caption->text().toStdString(), "Französisch:");
        // Fatal on a wrong count, because the next line indexes into the list.
        ASSERT_EQ(f.LanguageEdits().size(), 2u);
        EXPECT_EQ(f.LanguageEdits()[0]->text().toStdString(), c.text);

        asked.clear();
        QTest::mouseClick(f.btnProjekttypHinzufuegen, Qt::LeftButton);
        Round();
        EXPECT_EQ(asked, std::vector<std::string>{"objekt projekttyp->select(aktiv)"});
        // Looked up by name because the case holds only the common base type, while the links are
        // of a different class for each of the two.
        auto* links = dynamic_cast<TKernObjectList*>(c.type->FindMemberByName("projekttyplinks"));
        ASSERT_NE(links, nullptr);
        // One link in each round: the project type is shared by both cases, but every case counts
        // the links of its own type object.
        ASSERT_EQ(links->Count(), 1) << c.text;
        EXPECT_EQ(c.typeEnd(links->GetKernObject(0)), c.type) << c.text;
        // The other end of the same link must be the picked project type, so that both ends are
        // proven and not just that a link was made.
        auto* projectTypeEnd = dynamic_cast<TKernSingleLink*>(links->GetKernObject(0)->FindMemberByName("projekttyp"));
        ASSERT_NE(projectTypeEnd, nullptr);
        EXPECT_EQ(projectTypeEnd->GetKernObject(), planning);
        ASSERT_EQ(f.lbxProjekttypen->count(), 1);
        EXPECT_EQ(f.lbxProjekttypen->item(0)->text().toStdString(), "Planung");
    }
}

TEST_F(ExpenseTypeForms, BothVatTypesAreChosenFromTheActiveOnes) {
    auto* type = Type<TSpesentyp>("Spesentyp", "BAHN");
    auto& f = Open<TfrmSpesenTyp>(type);
    // The VAT edits are worked with real mouse clicks, so their page is brought to the front
    // first.
    f.PageControl->setCurrentWidget(f.tabBuchhaltung);
    Round();
    struct Case {
        TKernLinkEdit* edit;
        const char* member;
    };
    // The same steps run for both links; `link` is read from the type object, so a choice stored
    // in the wrong one of the two fails.
    for (const Case& c : {Case{f.edtMWSTTyp, "mwsttyp"}, Case{f.edtMWSTEk, "mwsttypEk"}}) {
        auto* link = dynamic_cast<TKernSingleLink*>(type->FindMemberByName(c.member));
        ASSERT_NE(link, nullptr) << c.member;
        // Anything but a VAT type is no answer.
        picked = projekt;
        asked.clear();
        QTest::mouseClick(c.edit->SelectButton(), Qt::LeftButton);
        Round();
        EXPECT_EQ(asked, std::vector<std::string>{"objekt mwsttyp->select(aktiv)"}) << c.member;
        EXPECT_EQ(link->GetKernObject(), nullptr) << c.member;
        picked = vat;
        QTest::mouseClick(c.edit->SelectButton(), Qt::LeftButton);
        Round();
        EXPECT_EQ(link->GetKernObject(), vat) << c.member;
        EXPECT_EQ(c.edit->text().toStdString(), "Normalsatz") << c.member;
    }
}

#ifdef KALMOR_SCREENSHOT_FOLDER
// Built only when the macro is defined, as it also names the folder the pictures are written to.
TEST_F(ExpenseTypeForms, Screenshot) {
    TdmIcons icons;
    // Set before the form is opened, so the article number is there from the first showing.
    auftrag = true;
    GermanAndFrench();
    TProjektTyp* planning = Planning();
    auto* type = Type<TSpesentyp>("Spesentyp", "BAHN");
    // The link is made directly with both its ends, without the button and the picker.
    auto* link = New<TProjekttypSpesentypLink>("ProjekttypSpesentypLink");
    link->SetspesentypObject(type);
    link->SetprojekttypObject(planning);
    // 934000 ten-thousandths are 93.40.
    type->WertProEinheitIntMember()->SetAsCurrency(Currency::FromScaled(934000));
    type->WertProEinheitExtMember()->SetAsCurrency(Currency::FromScaled(934000));
    type->AufwandKontoMember()->SetAsString("6500");
    type->LohnArtMember()->SetAsString("SP-01");
    type->SetMWSTTypEKObject(vat);
    auto& f = Open<TfrmSpesenTyp>(type, 620, 560);
    // The picture is taken only after the window is on the screen; before that there may be
    // nothing painted to save.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "ExpenseTypeForm"));
    f.PageControl->setCurrentWidget(f.tabBuchhaltung);
    Round();
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "ExpenseTypeFormAccounts"));
    auto& g = Open<TfrmAuslageTyp>(Type<TAuslageTyp>("AuslageTyp", "DAEMM"), 620, 560);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    EXPECT_TRUE(SavedScreenshot(g, KALMOR_SCREENSHOT_FOLDER, "OutlayTypeForm"));
    g.PageControl->setCurrentWidget(g.tabBuchhaltung);
    Round();
    EXPECT_TRUE(SavedScreenshot(g, KALMOR_SCREENSHOT_FOLDER, "OutlayTypeFormAccounts"));
}
#endif

}  // namespace
}  // namespace kalmor::test
