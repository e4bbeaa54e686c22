// The currency form: the order of the rates, the label naming the lead
// currency, new and deleted rates, and making the currency the lead
// currency against the currency's own operation.
#include "gui/business/invoicing/frmWaehrung.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <sstream>

#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor::test {
namespace {

// Provides two currencies, chf as its own lead currency and eur led by chf without rates, and
// keeps the form's class-wide questions and prompts so that tests may replace them. Tests add
// their own rates and compare either the grid's order or a text snapshot of both currencies.
class CurrencyForm : public MoneyForms {
protected:
    void SetUp() override {
        MoneyForms::SetUp();
        // A lead currency is one that points to itself. This must be set before Rate is used,
        // which copies the lead currency into the new rate.
        chf->SetLeitwaehrungObject(chf);
        eur = New<TWaehrung>("Waehrung");
        eur->BezeichnungMember()->SetAsString("EUR");
        eur->SetLeitwaehrungObject(chf);
        // Without the rate a new currency starts with.
        eur->KurseMember()->Remove(eur->KurseMember()->GetKernObject(0));
    }
    // Puts back the hooks that tests replace with lambdas referring to their own locals. One test
    // also calls TearDown and SetUp in its middle, so the pair has to work more than once on the
    // same fixture object.
    void TearDown() override {
        TfrmWaehrung::Ask() = saveAsk;
        TfrmWaehrung::Inform() = saveInform;
        TfrmWaehrung::PromptDate() = savePrompt;
        MoneyForms::TearDown();
    }
    // Appends a rate in the order of the calls, not by date, so tests can add rates out of order
    // and see whether the form sorts them. A from of 0 makes a rate without a date. The lead
    // currency is the one the currency has at the time of the call.
    TKurs* Rate(TWaehrung* currency, TDateTime from, double value) {
        auto* rate = New<TKurs>("Kurs");
        if (from == 0)
            rate->DatumVonMember()->SetAsDateTime(0);
        else
            rate->DatumVonMember()->SetAsDate(from);
        rate->KursMember()->SetAsFloat(value);
        rate->SetLeitwaehrungObject(currency->LeitwaehrungObject());
        currency->KurseMember()->AddKernObject(rate);
        return rate;
    }
    // Every currency with its lead currency and rates, in a line each.
    std::string Currencies() {
        // A snapshot for comparing states before and after, with a line such as "EUR -> CHF:"
        // followed by date, lead currency and value of each rate. Default stream formatting prints
        // a value with six significant digits, so that is the precision of the comparison.
        std::ostringstream out;
        for (TWaehrung* currency : {chf, eur}) {
            out << currency->BezeichnungMember()->GetAsString() << " -> "
                << (currency->LeitwaehrungObject() ? currency->LeitwaehrungObject()->BezeichnungMember()->GetAsString()
                                                   : "-")
                << ":";
            TKernMultiLink* rates = currency->KurseMember();
            for (int i = 0; i < rates->Count(); ++i) {
                auto* rate = static_cast<TKurs*>(rates->GetKernObject(i));
                out << " " << rate->DatumVonMember()->GetStringRepresentation(1) << "/"
                    << (rate->LeitwaehrungObject() ? rate->LeitwaehrungObject()->BezeichnungMember()->GetAsString()
                                                   : "-")
                    << "/" << rate->KursMember()->GetAsFloat();
            }
            out << "\n";
        }
        return out.str();
    }
    // Reads the rates in the order the grid's handle holds them. A missing list gives an empty
    // result, and an element that is no rate becomes a null entry instead of being dropped, so
    // that a comparison notices it.
    std::vector<TKurs*> Shown(TfrmWaehrung& f) {
        std::vector<TKurs*> shown;
        TKernList* list = f.hdlKurse.GetList();
        for (int i = 0; list && i < list->Count(); ++i) shown.push_back(dynamic_cast<TKurs*>(list->GetElement(i)));
        return shown;
    }

    TWaehrung* eur = nullptr;
    // These copies are taken when the fixture is constructed, before SetUp and the test body, so
    // they hold the hooks as they were before any replacement.
    TfrmWaehrung::TAsk saveAsk = TfrmWaehrung::Ask();
    TfrmWaehrung::TInform saveInform = TfrmWaehrung::Inform();
    TfrmWaehrung::TPromptDate savePrompt = TfrmWaehrung::PromptDate();
};

TEST(CurrencyFormRules, RatesOrderByTheirStartDateAndOneWithoutADateComesFirst) {
    BusinessSpace space;
    auto rate = [&](TDateTime from) {
        auto* r = space.New<TKurs>("Kurs");
        if (from == 0)
            r->DatumVonMember()->SetAsDateTime(0);
        else
            r->DatumVonMember()->SetAsDate(from);
        return r;
    };
    TKurs* none = rate(0);
    TKurs* alsoNone = rate(0);
    TKurs* jan = rate(EncodeDate(2026, 1, 1));
    TKurs* mar = rate(EncodeDate(2026, 3, 1));
    struct Case {
        TKurs *a, *b;
        int expected;
    };
    // Between two dated rates the result is the difference in days, first minus second: 1 January
    // to 1 March 2026 is 31 + 28 = 59 days, hence -59 and 59. A missing date gives just -1 or 1,
    // and two missing dates count as equal.
    for (const Case& c : {Case{none, alsoNone, 0}, Case{none, jan, -1}, Case{jan, none, 1}, Case{jan, mar, -59},
                          Case{mar, jan, 59}, Case{jan, jan, 0}})
        EXPECT_EQ(CompareKurse(c.a, c.b), c.expected);
}

TEST_F(CurrencyForm, TheGridShowsTheRatesByDateAndTheLabelNamesTheLeadCurrency) {
    // Added as March, undated, January, so the expected order cannot come from the order of
    // adding.
    TKurs* mar = Rate(eur, EncodeDate(2026, 3, 1), 0.93);
    TKurs* none = Rate(eur, 0, 0.95);
    TKurs* jan = Rate(eur, EncodeDate(2026, 1, 1), 0.94);
    auto& f = Open<TfrmWaehrung>(eur);
    EXPECT_EQ(Shown(f), (std::vector<TKurs*>{none, jan, mar}));
    // The rate without a date shows no date, not the zero date.
    EXPECT_EQ(f.rndDatumVon.OnGetAsString(none, 1, "datumvon"), "");
    EXPECT_EQ(f.rndDatumVon.OnGetAsString(jan, 1, "datumvon"), "01.01.2026");
    EXPECT_EQ(f.lblKurstext->text().toStdString(), "Kurse zur Leitwährung: Preis für 1 CHF");
    // A changed date moves the rate.
    none->DatumVonMember()->SetAsDate(EncodeDate(2026, 2, 1));
    // The new date, 1 February, puts the formerly undated rate between January and March once the
    // form has caught up.
    Round();
    EXPECT_EQ(Shown(f), (std::vector<TKurs*>{jan, none, mar}));
}

TEST_F(CurrencyForm, ANewRowMakesARateOfTheCurrencyAndDeletingAsksFirst) {
    TKurs* jan = Rate(eur, EncodeDate(2026, 1, 1), 0.94);
    auto& f = Open<TfrmWaehrung>(eur);
    // Calls the grid's handler for a new last row directly. The rate it returns must already
    // belong to the currency, which the next checks confirm.
    auto* made = dynamic_cast<TKurs*>(f.xonKernGrid1NewAtEnd());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(eur->KurseMember()->Count(), 2);
    EXPECT_EQ(eur->KurseMember()->IndexOf(made) >= 0, true);
    Round();
    made->DatumVonMember()->SetAsDate(EncodeDate(2025, 6, 1));
    Round();
    ASSERT_EQ(Shown(f), (std::vector<TKurs*>{made, jan}));
    // Index 1 is jan, because made now starts in June 2025 and sorts ahead of it. Deleting works
    // on the rate under the cursor.
    f.hdlKurse.GetCursor()->SetCurrentIndex(1);
    std::vector<std::string> asked;
    // Captured by reference below, so changing it later changes the answer without replacing the
    // hook.
    bool yes = false;
    TfrmWaehrung::Ask() = [&](QWidget*, const std::string& question) {
        asked.push_back(question);
        return yes;
    };
    f.itmDeleteKursClick();
    ASSERT_EQ(asked.size(), 1u);
    // Only the opening is compared. Its 31 characters are all ASCII, so the bytes that substr
    // counts are the same as characters.
    EXPECT_EQ(asked[0].substr(0, 31), "Achtung: Wenn Sie diesen Kurs l");
    // The question was answered with no, so both rates must still be there.
    EXPECT_EQ(eur->KurseMember()->Count(), 2);
    yes = true;
    f.itmDeleteKursClick();
    Round();
    EXPECT_EQ(eur->KurseMember()->Count(), 1);
    EXPECT_EQ(Shown(f), (std::vector<TKurs*>{made}));
}

TEST_F(CurrencyForm, TheLeadCurrencyShowsOnlyTheInformationAndAnInvalidDateChangesNothing) {
    Rate(eur, EncodeDate(2026, 1, 1), 0.94);
    std::vector<std::string> informed;
    int prompted = 0;
    TfrmWaehrung::Inform() = [&](QWidget*, const std::string& text) { informed.push_back(text); };
    // Returns true like the prompt in the converting test below, so the refusal is due to the text
    // and not to the answer.
    TfrmWaehrung::PromptDate() = [&](QWidget*, std::string& text) {
        ++prompted;
        text = "31.02.2027x";
        return true;
    };
    auto& lead = Open<TfrmWaehrung>(chf);
    lead.Button1Click();
    EXPECT_EQ(informed, (std::vector<std::string>{"Die aktuelle Währung ist bereits Leitwährung."}));
    // For the currency that already leads, the form must stop at the information and never get as
    // far as asking for a date.
    EXPECT_EQ(prompted, 0);

    const std::string before = Currencies();
    auto& f = Open<TfrmWaehrung>(eur);
    try {
        f.Button1Click();
        ADD_FAILURE() << "an invalid date is taken";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "Sie haben ein ungültiges Datum eingegeben.");
    }
    EXPECT_EQ(prompted, 1);
    // The date has to be refused before the conversion touches anything: lead currencies and rates
    // of both currencies are unchanged.
    EXPECT_EQ(Currencies(), before);
}

// Runs the same conversion twice on equal data, first through the currency's own operation as the
// reference and then through the form's button, and compares the two snapshots.
TEST_F(CurrencyForm, MakingTheLeadCurrencyConvertsAsTheCurrencyDoes) {
    std::string expected, shown;
    for (bool throughForm : {false, true}) {
        if (throughForm) {
            // The first pass has changed both currencies, so the second needs fresh ones. The
            // prompt is replaced only after this, since TearDown would put the saved one back.
            TearDown();
            SetUp();
        }
        Rate(eur, EncodeDate(2026, 1, 1), 0.94);
        Rate(eur, EncodeDate(2026, 6, 1), 0.9375);
        const TDateTime from = EncodeDate(2026, 12, 1);
        if (!throughForm) {
            eur->ChangeToLeitwaehrung(from);
            expected = Currencies();
            continue;
        }
        std::string preset;
        TfrmWaehrung::PromptDate() = [&](QWidget*, std::string& text) {
            preset = text;
            text = "01.12.2026";
            return true;
        };
        auto& f = Open<TfrmWaehrung>(eur);
        f.Button1Click();
        // The form offers today's date as the preset, which the test then overwrites with the date
        // of the first pass.
        EXPECT_EQ(preset, DateToStr(Today()));
        shown = Currencies();
    }
    EXPECT_EQ(shown, expected);
    // Keeps the comparison from passing when neither way converted anything: EUR must have become
    // its own lead currency.
    EXPECT_NE(expected.find("EUR -> EUR"), std::string::npos) << expected;
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(CurrencyForm, Screenshot) {
    TdmIcons icons;
    eur->ZeichenMember()->SetAsString("€");
    eur->RoundStepMember()->SetAsCurrency(Currency::FromScaled(100));
    eur->AktivMember()->SetAsBoolean(true);
    // Added out of date order, so the picture also shows the sorting.
    Rate(eur, EncodeDate(2026, 3, 1), 0.9312);
    Rate(eur, 0, 0.95);
    Rate(eur, EncodeDate(2026, 1, 1), 0.9425);
    auto& f = Open<TfrmWaehrung>(eur);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "CurrencyForm"));
}
#endif

}  // namespace
}  // namespace kalmor::test
