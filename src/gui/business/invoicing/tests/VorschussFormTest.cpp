// The advance form: the net and gross amounts typed through its renderers
// against the advance's own derivation, the rights on them, the account and
// cost-centre choosers.
#include "gui/business/invoicing/frmVorschuss.h"

#include <gtest/gtest.h>

#include <QTest>

#include "gui/business/expenses/MoneyFormControls.h"
#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/platform/dmIcons.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

// Adds to the shared money fixture a ready-made advance and a way of typing that goes through the
// edit's follower, so that the tests take the path of real input instead of calling setters.
class AdvanceForm : public MoneyForms {
protected:
    // Each call makes a fresh advance on the same project, VAT type and date. Two calls therefore
    // give equal starting points: one can go through the form while the other serves as the
    // reference.
    TVorschuss* Advance() {
        auto* advance = New<TVorschuss>("Vorschuss");
        advance->SetProjektObject(projekt);
        advance->SetMWSTTypObject(vat);
        advance->DatumMember()->SetAsDate(EncodeDate(2026, 12, 1));
        return advance;
    }
    // Types the text into the edit and applies it; the error's message, or
    // empty.
    static std::string Type(TKernEdit* edit, const std::string& text) {
        edit->setFocus();
        // Selecting everything first lets the typed keys replace the amount already shown;
        // otherwise they would mix with it.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
        try {
            // Applied directly, so that a refusal surfaces here as an exception whose message can
            // be returned to the test.
            edit->Follower().Apply();
        } catch (const std::exception& error) {
            return error.what();
        }
        Round();
        return {};
    }
};

TEST(AdvanceFormRules, ATypedAmountIgnoresThousandsSeparatorsAndRefusesOtherText) {
    // This test runs without the fixture, so it chooses the Swiss format itself before parsing;
    // the first case groups its thousands with an apostrophe.
    SetFormatSettings(SwissGermanFormatSettings());
    struct Case {
        const char* text;
        int64_t scaled;
    };
    // Scaled is the amount times 10000: 1'081.00 becomes 10810000 and -0.05 becomes -500.
    // Surrounding blanks are ignored, and all four decimals of 12.3456 survive.
    for (const Case& c : {Case{"1'081.00", 10810000}, Case{" 12.3456 ", 123456}, Case{"-0.05", -500}})
        EXPECT_EQ(moneyforms::TypedAmount(c.text).Scaled, c.scaled) << c.text;
    for (const char* text : {"12x", "1.2.3", "abc"}) {
        try {
            moneyforms::TypedAmount(text);
            // Reached only when the call did not throw, that is, when the text was wrongly taken
            // as a number.
            ADD_FAILURE() << text;
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

// The expected amounts are not written out. A twin advance gets the amount through its setter, the
// shown one through the edit, and net, gross and VAT must then agree. 1081.00 gross is 1000.00 net
// plus 81.00 VAT, whereas 333.33 and 925.07 are no multiples of 0.05 and so would expose rounding
// that differs between the two ways.
TEST_F(AdvanceForm, ATypedAmountDerivesTheOtherAsTheAdvanceDoes) {
    struct Case {
        bool gross;
        const char* typed;
        int64_t value;
    };
    // 8.1 % VAT, the project's currency rounds to 0.05.
    const Case cases[] = {
        {true, "1'081.00", 10810000}, {true, "1000", 10000000}, {true, "333.33", 3333300},
        {false, "1000", 10000000},    {false, "925.07", 9250700},
    };
    for (const Case& c : cases) {
        TVorschuss* shown = Advance();
        TVorschuss* expected = Advance();
        if (c.gross)
            expected->SetBruttoBetrag(Currency::FromScaled(c.value));
        else
            expected->SetNettoBetrag(Currency::FromScaled(c.value));
        auto& f = Open<TfrmVorschuss>(shown);
        EXPECT_EQ(Type(c.gross ? f.edtBrutto : f.edtNetto, c.typed), "") << c.typed;
        EXPECT_EQ(shown->NettoBetragMember()->GetAsCurrency(), expected->NettoBetragMember()->GetAsCurrency())
            << c.typed;
        EXPECT_EQ(shown->BruttobetragMember()->GetAsCurrency(), expected->BruttobetragMember()->GetAsCurrency())
            << c.typed;
        EXPECT_EQ(shown->MWSTBetragMember()->GetAsCurrency(), expected->MWSTBetragMember()->GetAsCurrency())
            << c.typed;
        // The other edit shows what was derived.
        TKernEdit* other = c.gross ? f.edtNetto : f.edtBrutto;
        TBACurrency* derived = c.gross ? shown->NettoBetragMember() : shown->BruttobetragMember();
        // Compares text, so the untouched edit must have been refreshed and must format the amount
        // as the member itself does.
        EXPECT_EQ(other->text().toStdString(), derived->GetStringRepresentation(1)) << c.typed;
    }
}

TEST_F(AdvanceForm, TextThatIsNoNumberChangesNothingAndWithoutTheRightOnBetragNeitherAmountIsEditable) {
    TVorschuss* advance = Advance();
    advance->SetBruttoBetrag(Currency::FromScaled(10810000));
    const Currency before = advance->BetragMember()->GetAsCurrency();
    auto& f = Open<TfrmVorschuss>(advance);
    // (The edit takes no letters; text that reaches the renderer otherwise.)
    try {
        f.rndBrutto.SetAsString(advance, "12x", 0, "bruttobetrag");
        ADD_FAILURE() << "text that is no number is taken";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "'12x' is not a valid floating point value");
    }
    // The refusal has to come before anything is written, so Betrag still holds the value from
    // before the call.
    EXPECT_EQ(advance->BetragMember()->GetAsCurrency(), before);
    // Counter-check with the right granted, so that the read-only state below is known to come
    // from the refusal.
    EXPECT_FALSE(f.edtNetto->isReadOnly());

    // Only BETRAG is refused, not the net or the gross member, and still both edits of the form
    // opened afterwards must be read-only.
    refusedWrite = {"BETRAG"};
    TVorschuss* locked = Advance();
    auto& g = Open<TfrmVorschuss>(locked);
    EXPECT_TRUE(g.edtNetto->isReadOnly());
    EXPECT_TRUE(g.edtBrutto->isReadOnly());
}

TEST_F(AdvanceForm, TheAccountChooserWritesTheOwnOverrideAndTheCostCentreChooserTheMember) {
    TVorschuss* advance = Advance();
    advance->xVorschusskontoMember()->SetAsString("1090");
    std::string asked;
    // The choosers belong to the class, not to one form, and so outlive this test. This lambda
    // refers to the local asked, which is why it is replaced at the end.
    TfrmVorschuss::ChooseVorschusskonto() = [&](const std::string& current) {
        asked = current;
        return std::string("1091");
    };
    // Building the answer from the current value shows that the form passed it on: KST must come
    // back as KST-200.
    TfrmVorschuss::ChooseKostenstelle() = [&](const std::string& current) { return current + "-200"; };
    auto& f = Open<TfrmVorschuss>(advance);
    f.edtVorschusskontoButtonClick();
    EXPECT_EQ(asked, "1090");
    EXPECT_EQ(advance->xVorschusskontoMember()->GetAsString(), "1091");
    advance->KostenstelleMember()->SetAsString("KST");
    f.edtKostenstelleButtonClick();
    EXPECT_EQ(advance->KostenstelleMember()->GetAsString(), "KST-200");
    // Without the write right the choosers change nothing.
    refusedWrite = {"XVORSCHUSSKONTO", "KOSTENSTELLE"};
    f.edtVorschusskontoButtonClick();
    f.edtKostenstelleButtonClick();
    EXPECT_EQ(advance->xVorschusskontoMember()->GetAsString(), "1091");
    // A write that got through would show here as KST-200-200.
    EXPECT_EQ(advance->KostenstelleMember()->GetAsString(), "KST-200");
    // Takes the test's lambdas out again, because the choosers stay set for whatever test runs
    // next.
    TfrmVorschuss::ChooseVorschusskonto() = [](const std::string& current) {
        return moneyforms::ChooseAccount(current);
    };
    TfrmVorschuss::ChooseKostenstelle() = [](const std::string& current) {
        return moneyforms::ChooseCostCentre(current);
    };
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(AdvanceForm, Screenshot) {
    TdmIcons icons;
    TVorschuss* advance = Advance();
    advance->BezeichnungMember()->SetAsString("1. Akonto Planung");
    advance->SetBruttoBetrag(Currency::FromScaled(108100000));
    auto& f = Open<TfrmVorschuss>(advance);
    EXPECT_EQ(f.cbxProjekt->text().toStdString(), projekt->GetStringRepresentation(1));
    EXPECT_EQ(f.cbxProjektBeschrieb->text().toStdString(), "Schulhaus Wiesental");
    EXPECT_EQ(f.lblBetragOffen->Text(), advance->InternBetragOffenMember()->GetStringRepresentation(1));
    // Stops the test if the window never appears, since there would be nothing to save.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "AdvanceForm"));
}
#endif

}  // namespace
}  // namespace kalmor::test
