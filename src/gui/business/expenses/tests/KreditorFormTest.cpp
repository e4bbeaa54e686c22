// The creditor invoice form: assigning the unassigned outlays of an order
// code (only those the user may move), the amount onto its single outlay,
// and when the invoice may be posted; the search of those outlays on the
// database, where an order code with quotes finds exactly its outlays.
#include "gui/business/expenses/frmKreditor.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <algorithm>
#include <QTest>

#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/FakeExtensions.h"
#include "business/users/RightKinds.h"
#include "gui/business/expenses/KreditorRules.h"
#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernMemo.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

// Tests the creditor invoice form on an invoice in memory, with the prompt, the message and the
// outlay search replaced by lambdas that record their calls. The assign button leads from the
// prompt to the search and on to the assignment or the message; `typed`, `cancelled` and `found`
// steer that path, and `asked`, `searched` and `informed` show how far it went. These hooks are
// static, so they are saved when the fixture is built and put back in TearDown. The assignment
// rule is also called without the form, to see a failure undone, and the second fixture runs the
// search on stored objects.
class CreditorForm : public MoneyForms {
protected:
    void SetUp() override {
        // Comes first because the invoice below already needs the currency of the base fixture.
        MoneyForms::SetUp();
        kredi = InstallKredi();
        invoice = New<TKreditor>("Kreditor");
        invoice->SetwaehrungObject(chf);
        invoice->DatumMember()->SetAsDate(EncodeDate(2026, 12, 10));
        invoice->NummerMember()->SetAsString("RE-88412");
        invoice->textMember()->SetAsString("Baumaterial Dezember");
        // The code is filled in even on a cancel, so only the return value tells the form whether
        // the prompt was confirmed.
        TfrmKreditor::PromptCode() = [this](QWidget*, const std::string& caption, const std::string& prompt,
                                            std::string& text) {
            asked.push_back(caption + " / " + prompt);
            text = typed;
            return !cancelled;
        };
        TfrmKreditor::Inform() = [this](QWidget*, const std::string& text) { informed.push_back(text); };
        // Returns `found` for whatever code it is given; the code is only recorded. Which outlays
        // really match a code is tested on the database further down.
        TfrmKreditor::FindOutlays() = [this](TKernSystem*, const std::string& code) {
            searched.push_back(code);
            return found;
        };
    }
    void TearDown() override {
        // The hooks capture `this` and must be gone before the fixture is.
        TfrmKreditor::PromptCode() = savePrompt;
        TfrmKreditor::Inform() = saveInform;
        TfrmKreditor::FindOutlays() = saveFind;
        MoneyForms::TearDown();
    }
    // Makes an unassigned outlay of the project with a quantity of 1 (10000 ten-thousandths). Zero
    // for the amount leaves the gross value unset; 1081000 sets 108.10.
    TOffeneAuslage* Outlay(const std::string& code, int64_t grossScaled = 0) {
        auto* outlay = New<TOffeneAuslage>("OffeneAuslage");
        outlay->SetProjektObject(projekt);
        outlay->IdCodeMember()->SetAsString(code);
        outlay->TextMember()->SetAsString("Dämmplatten " + code);
        outlay->AnzahlMember()->SetAsCurrency(Currency::FromScaled(10000));
        if (grossScaled) outlay->xWertIntFWBruttoMember()->SetAsCurrency(Currency::FromScaled(grossScaled));
        return outlay;
    }
    // Reads the invoice's end of the link, in its order, while the tests ask KreditorObject for
    // the outlay's end.
    std::vector<TKernObject*> Assigned() {
        std::vector<TKernObject*> outlays;
        for (int i = 0; i < invoice->AuslagenMember()->Count(); ++i)
            outlays.push_back(invoice->AuslagenMember()->GetKernObject(i));
        return outlays;
    }

    // Kept so that a test can look at what was posted through the extension.
    std::shared_ptr<FakeKrediExtension> kredi;
    TKreditor* invoice = nullptr;
    std::string typed;
    bool cancelled = false;
    std::vector<TAuslage*> found;
    std::vector<std::string> asked, informed, searched;
    // These initializers run when the fixture is constructed, before SetUp replaces the hooks, so
    // they hold the former ones.
    TfrmKreditor::TPromptCode savePrompt = TfrmKreditor::PromptCode();
    TfrmKreditor::TInform saveInform = TfrmKreditor::Inform();
    TfrmKreditor::TFindOutlays saveFind = TfrmKreditor::FindOutlays();
};

TEST_F(CreditorForm, AssigningByOrderCodeMovesTheOutlaysTheUserMayWriteAndSaysWhenThereAreNone) {
    TOffeneAuslage* first = Outlay("O'Brien-7");
    TOffeneAuslage* refused = Outlay("O'Brien-7");
    TOffeneAuslage* second = Outlay("O'Brien-7");
    // Refuses the write right for one object's member only. The refused outlay stands in the
    // middle, so the loop has to pass over it and still reach the last one.
    refusedWriteOf = {{refused, "KREDITOR"}};
    auto& f = Open<TfrmKreditor>(invoice);

    // Cancelled, and an empty answer: nothing is searched.
    cancelled = true;
    f.btnAddAuslagen->click();
    cancelled = false;
    typed = "";
    f.btnAddAuslagen->click();
    EXPECT_TRUE(searched.empty());
    // The prompt came up both times; neither answer led on to a search.
    EXPECT_EQ(asked, std::vector<std::string>(2, "Auslagen zuordnen / Bitte Bestell-Code eingeben"));

    // No match.
    typed = "O'Brien-7";
    // `found` is still empty here, which makes this the case without a match.
    f.btnAddAuslagen->click();
    EXPECT_EQ(informed, std::vector<std::string>{"Es wurden keine Auslagen gefunden."});
    EXPECT_TRUE(Assigned().empty());

    // The refused outlay is among the hits as well, so it must be left out after the search and
    // not by it.
    found = {first, refused, second};
    f.btnAddAuslagen->click();
    Round();
    EXPECT_EQ(searched, std::vector<std::string>(2, "O'Brien-7"));
    // Still the one message from the search without a match; the outlay that was passed over is
    // not reported.
    EXPECT_EQ(informed.size(), 1u);
    EXPECT_EQ(Assigned(), (std::vector<TKernObject*>{first, second}));
    EXPECT_EQ(refused->KreditorObject(), nullptr);
    EXPECT_EQ(first->KreditorObject(), invoice);

    // Without the write right on the invoice's outlays nothing is asked.
    refusedWriteOf.clear();
    refusedWrite = {"AUSLAGEN"};
    asked.clear();
    auto& g = Open<TfrmKreditor>(invoice);
    // In Qt, click() on a disabled button does nothing, so the check holds whether the button is
    // disabled or its handler turns back.
    g.btnAddAuslagen->click();
    EXPECT_TRUE(asked.empty());
}

TEST_F(CreditorForm, AnAssignmentThatFailsPartWayLeavesEveryOutlayAsItWas) {
    TOffeneAuslage* first = Outlay("K-9");
    TOffeneAuslage* failing = Outlay("K-9");
    // Its status cannot change, and an outlay that joins a creditor invoice
    // takes the status "received": its assignment raises after the link.
    failing->StatusMember()->MakeImmutable();
    auto* supplier = New<TFirma>("Firma");
    // With a supplier on the invoice and its text cleared, more than the link could change; the
    // supplier of the first outlay and the invoice text are therefore compared afterwards too.
    invoice->SetLieferantObject(supplier);
    invoice->textMember()->SetAsString("");
    const int32_t status = first->StatusMember()->GetAsInteger();
    std::string error;
    try {
        // The order matters: the first outlay can be assigned, the second raises, so there is
        // something already done that has to be taken back.
        kreditorrules::AssignOutlays(invoice, {first, failing}, space->Session());
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Shows that the call did raise. Without this, the unchanged values below could also come from
    // a call that did nothing.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(first->KreditorObject(), nullptr);
    EXPECT_EQ(first->StatusMember()->GetAsInteger(), status);
    EXPECT_EQ(first->LieferantObject(), nullptr);
    EXPECT_EQ(failing->KreditorObject(), nullptr);
    EXPECT_EQ(invoice->textMember()->GetAsString(), "");
    EXPECT_TRUE(Assigned().empty());
}

TEST_F(CreditorForm, TheAmountGoesOntoTheOnlyOutlayAndTheButtonNeedsExactlyOne) {
    invoice->BetragBruttoMember()->SetAsCurrency(Currency::FromScaled(1081000));
    auto& f = Open<TfrmKreditor>(invoice);
    EXPECT_FALSE(f.btnBetragAuslage->isEnabled());
    TOffeneAuslage* outlay = Outlay("B-1");
    // The link is set from the outlay's side while the form is open; the button follows after the
    // next round.
    outlay->SetKreditorObject(invoice);
    Round();
    EXPECT_TRUE(f.btnBetragAuslage->isEnabled());
    TOffeneAuslage* other = Outlay("B-2");
    other->SetKreditorObject(invoice);
    Round();
    EXPECT_FALSE(f.btnBetragAuslage->isEnabled());
    // Called directly, past the disabled button, with two outlays assigned. The quantity given by
    // the helper is still there, so the handler changed nothing.
    f.btnBetragAuslageClick();
    EXPECT_FALSE(outlay->AnzahlMember()->IsNull());
    other->SetKreditorObject(nullptr);
    Round();
    // Fatal, because a click on a disabled button would be ignored and the checks after it would
    // fail for a misleading reason.
    ASSERT_TRUE(f.btnBetragAuslage->isEnabled());

    f.btnBetragAuslage->click();
    Round();
    // Taking over the amount empties the quantity, and the gross value becomes the 108.10 of the
    // invoice.
    EXPECT_TRUE(outlay->AnzahlMember()->IsNull());
    EXPECT_EQ(outlay->xWertIntFWBruttoMember()->GetAsCurrency(), Currency::FromScaled(1081000));
    // The sums the form shows are the invoice's.
    EXPECT_EQ(f.lblSumBrutto->Text(), forms->dbm->Renderer("TwoDigitCurrencyRenderer").GetAsString(invoice, 0, "sumBrutto"));
    // The fixed text stands beside the comparison with the renderer, which would also pass if both
    // sides were wrong in the same way.
    EXPECT_EQ(f.lblSumBrutto->Text(), "108.10");
    EXPECT_EQ(f.lblSumNetto->Text(), forms->dbm->Renderer("TwoDigitCurrencyRenderer").GetAsString(invoice, 0, "sumnetto"));
}

TEST_F(CreditorForm, PostingIsEnabledOnlyWhenConsistentNotForwardedAndWithTheRightToPostCreditors) {
    TOffeneAuslage* outlay = Outlay("P-1", 1081000);
    outlay->SetKreditorObject(invoice);
    struct Case {
        int64_t amount;  // of the invoice, scaled
        bool forwarded;
        bool right;
        bool enabled;
    };
    // The outlay is worth 108.10 throughout. The first row meets every condition and each later
    // one breaks a single one: an amount of 108.15, forwarding, or the missing right.
    const Case cases[] = {
        {1081000, false, true, true},
        {1081500, false, true, false},
        {1081000, true, true, false},
        {1081000, false, false, false},
    };
    for (const Case& c : cases) {
        invoice->BetragBruttoMember()->SetAsCurrency(Currency::FromScaled(c.amount));
        invoice->xWeiterleitenMember()->SetAsBoolean(c.forwarded);
        // Set anew for every case and before the form is opened, so nothing is left over from the
        // row before.
        refusedKinds = c.right ? std::vector<int>{} : std::vector<int>{kRightBookCreditor};
        auto& f = Open<TfrmKreditor>(invoice);
        const std::string which = std::to_string(c.amount) + (c.forwarded ? " forwarded" : "") +
                                  (c.right ? "" : " without the right");
        EXPECT_EQ(f.btnBuchen->isEnabled(), c.enabled) << which;
        // Consistency depends on the amount alone here; forwarding and the missing right disable
        // the button but leave the invoice consistent.
        EXPECT_EQ(invoice->konsistentMember()->GetAsBoolean(), c.amount == 1081000) << which;
        EXPECT_EQ(f.memKonsistenz->Text(), invoice->KonsistenzMsgMember()->GetAsString()) << which;
        EXPECT_EQ(f.btnBuchen->text().toStdString(), "&Buchen");
    }
    // The button follows the invoice while the form is open.
    refusedKinds.clear();
    invoice->xWeiterleitenMember()->SetAsBoolean(false);
    auto& f = Open<TfrmKreditor>(invoice);
    EXPECT_TRUE(f.btnBuchen->isEnabled());
    // 90.00 against an outlay of 108.10: the open form must disable the button and explain the
    // difference.
    invoice->BetragBruttoMember()->SetAsCurrency(Currency::FromScaled(900000));
    Round();
    EXPECT_FALSE(f.btnBuchen->isEnabled());
    EXPECT_NE(f.memKonsistenz->Text().find("stimmt nicht mit Kreditorbetrag"), std::string::npos);
    // The matching amount is restored, so that the posted flag is the only difference from the
    // enabled state before.
    invoice->BetragBruttoMember()->SetAsCurrency(Currency::FromScaled(1081000));
    invoice->gebuchtMember()->SetAsBoolean(true);
    Round();
    // For a posted invoice the button stays enabled, since it now cancels the posting, as its new
    // caption says.
    EXPECT_TRUE(f.btnBuchen->isEnabled());
    EXPECT_EQ(f.btnBuchen->text().toStdString(), "&Stornieren");
}

TEST_F(CreditorForm, ThePostingsRefusalReachesTheUserUnchangedAndThePaymentConditionMustBeACreditorOne) {
    auto* supplier = New<TFirma>("Firma");
    supplier->KrediCodeMember()->SetAsString("K-4711");
    invoice->SetLieferantObject(supplier);
    invoice->BetragBruttoMember()->SetAsCurrency(Currency::FromScaled(1081000));
    TOffeneAuslage* outlay = Outlay("P-2", 1081000);
    outlay->SetKreditorObject(invoice);
    auto& f = Open<TfrmKreditor>(invoice);
    // An enabled button does not promise that posting succeeds: the amounts match, yet the outlay
    // is not valid, and that shows only when posting is tried.
    ASSERT_TRUE(f.btnBuchen->isEnabled());
    // An outlay without type and employee is not valid: the invoice refuses.
    ASSERT_FALSE(outlay->IsValidMember()->GetAsBoolean());
    std::string refusal;
    try {
        // Calling the handler directly lets the exception reach this test; Qt does not support
        // exceptions thrown through its event handling.
        f.btnBuchenClick();
    } catch (const std::exception& e) {
        refusal = e.what();
    }
    std::string expected;
    try {
        // The invoice refuses again because the first attempt left it unposted, which gives the
        // original text to compare with.
        invoice->Buchen();
    } catch (const std::exception& e) {
        expected = e.what();
    }
    // Two calls that both raised nothing would compare equal, so the text must not be empty.
    EXPECT_FALSE(refusal.empty());
    EXPECT_EQ(refusal, expected);
    EXPECT_TRUE(kredi->Posted.empty());
    EXPECT_FALSE(invoice->gebuchtMember()->GetAsBoolean());

    // From here on this local name hides the fixture's extension, so a check on what was posted
    // has to stand above this line.
    auto* kredi = New<TKrediKondition>("KrediKondition");
    auto* debi = New<TDebiKondition>("DebiKondition");
    TKernObject* answer = nullptr;
    // TearDown does not restore this hook, so the test does it itself; the lambda refers to the
    // local `answer` and must not outlive it.
    const TfrmKreditor::TSelectKondition save = TfrmKreditor::SelectKondition();
    TfrmKreditor::SelectKondition() = [&answer] { return answer; };
    // A debtor condition and no answer both leave the value as it was; only the creditor condition
    // replaces it.
    for (auto [picked, taken] : {std::pair<TKernObject*, bool>{debi, false}, {kredi, true}, {nullptr, false}}) {
        TKernObject* value = invoice;  // stands for the current value
        answer = picked;
        f.edtKrediKondSelectObject(value);
        EXPECT_EQ(value, taken ? picked : invoice);
    }
    TfrmKreditor::SelectKondition() = save;
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(CreditorForm, Screenshot) {
    TdmIcons icons;
    auto* supplier = New<TFirma>("Firma");
    supplier->NameMember()->SetAsString("Baustoffe Meier AG");
    invoice->SetLieferantObject(supplier);
    invoice->BetragBruttoMember()->SetAsCurrency(Currency::FromScaled(1081000));
    // The same amount as the invoice, 108.10, so the picture shows a matching pair.
    TOffeneAuslage* outlay = Outlay("M-2026-117", 1081000);
    outlay->SetKreditorObject(invoice);
    auto& f = Open<TfrmKreditor>(invoice, 720, 640);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    Round();
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "CreditorForm"));
}
#endif

// ---- on the database

class CreditorOutlaySearch : public StoredBusinessTest {};

TEST_F(CreditorOutlaySearch, AnOrderCodeWithQuotesFindsExactlyItsUnassignedOutlays) {
    // Counts within the process, so a repeated run searches for a new code and does not meet the
    // outlays of the one before.
    static int run = 0;
    // Holds a single quote and a doubled one, since a doubled quote is how SQL writes a quote
    // inside a text.
    const std::string code = "O'Brien ''7'-" + std::to_string(++run);
    auto* creditor = New<TKreditor>("Kreditor");
    const auto outlay = [&](const std::string& idcode, TKreditor* assigned) {
        auto* o = New<TOffeneAuslage>("OffeneAuslage");
        o->IdCodeMember()->SetAsString(idcode);
        if (assigned) o->SetKreditorObject(assigned);
        return o;
    };
    TOffeneAuslage* wanted = outlay(code, nullptr);
    TOffeneAuslage* alsoWanted = outlay(code, nullptr);
    // Has the right code but already belongs to an invoice, so it must not be found.
    outlay(code, creditor);
    // The code with one more digit, such as "-10" after "-1": it would turn up if the search only
    // compared the beginning.
    outlay(code + "0", nullptr);
    // Put into a condition without quoting, this text would hold for every row; taken as a plain
    // value it matches only the outlay that carries it.
    TOffeneAuslage* injection = outlay("x' or '1'='1", nullptr);
    // The search is answered by the database, so the new objects have to be written before it.
    GetUpdateDbTracker().UpdateDatabase();

    // The database answers the condition; the objects found are those in
    // memory.
    for (const std::string& ask : {code, std::string("x' or '1'='1")}) {
        const std::vector<TAuslage*> hits = kreditorrules::UnassignedOutlays(space_->System(), ask);
        std::vector<TKernObject*> objects(hits.begin(), hits.end());
        // The order of the hits is not part of the check, so both lists are sorted by address
        // before they are compared.
        std::sort(objects.begin(), objects.end());
        std::vector<TKernObject*> expected;
        if (ask == code)
            expected = {wanted, alsoWanted};
        else
            expected = {injection};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(objects, expected) << ask;
    }
}

}  // namespace
}  // namespace kalmor::test
