// The invoice form and the invoicing lists on an embedded database with the
// in-memory debtor extension: the editing state of open, billed, posted and
// exported invoices, billing and undoing it from the form (checked in the
// database), the post button and its rights, the accounting tab's read
// right, the norm-cost comparison, payments typed by the user, the ten
// lists' designed columns and sums, the service list's buttons and the
// order of outlay positions.
#include "gui/tests/FormsEnvironment.h"
#include "gui/business/invoicing/frmRechnung.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dbmQorU.h"
#include "app/qorRechnungCommands.h"
#include "binding/FormProvider.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/common/CmdFactory.h"
#include "business/core/UpdateDbTracker.h"
#include "business/invoicing/tests/InvoicingFixture.h"
#include "business/common/ExtensionKinds.h"
#include "business/tests/FakeExtensions.h"
#include "business/users/RightKinds.h"
#include "foundation/xonErrors.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/business/invoicing/InvoicingLists.h"
#include "gui/business/invoicing/RechnungRules.h"
#include "gui/business/services/frmProjektEintragList.h"
#include "base/Exception.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/platform/QtToolkit.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "ocl/KernOcl.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "platform/FormatSettings.h"
#include "testing/base/Messages.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {
namespace {

// Adds the forms to the invoicing fixture: one invoice "R-2026-17", rights answered by the test,
// and a second connection that reads the database file independently of the session. What a test
// changes in objects shows up in Rows once it has been written, by Save or by the command under
// test. Only one form and one list are held at a time, so opening the next one destroys its
// predecessor.
class InvoiceForms : public InvoicingFixture {
protected:
    InvoiceForms() {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        // Command classes stay registered beyond a single test, so the check keeps the second and
        // later fixtures from registering them again.
        if (!TCmdFactory::FindCommandClass("CMDRECHVERRECHNEN")) RegisterRechnungCommands();
        debi = InstallDebi();
        projekt->xPersonenkontoMember()->SetAsString("1100-1");
        Rights();
        forms = std::make_unique<FormsEnvironment>();
        invoice = Invoice();
        invoice->NummerMember()->SetAsString("R-2026-17");
        // A connection of its own on the same file: it sees what has been committed, not what the
        // session still holds in memory.
        check = fbtest::Connection(fbtest::Access::Embedded, space.File());
        check->Open();
    }
    // The form and the list go first and Round handles the events they leave behind, before the
    // environment they live in is removed. The hooks are static and hold lambdas that refer to
    // locals of the finished test, and the rights answer holds this fixture. Left in place, they
    // would be called with dangling references by the next test.
    ~InvoiceForms() override {
        form.reset();
        list.reset();
        Round();
        forms.reset();
        TfrmRechnung::PromptAmount() = nullptr;
        TfrmRechnung::ShowInvalidAmount() = nullptr;
        TfrmRechnung::PickObject() = nullptr;
        SetAnsweredRights(nullptr);
    }
    // The user holds the named kinds (admin 6 always, posting 19 unless
    // told) and every operation right but those refused by member name
    // (read or write) or by class (create).
    void Rights(bool posting = true) {
        // The lambda captures the fixture, so a later change of refusedRead, refusedWrite or
        // refusedCreate counts from the next question on without calling Rights again. The posting
        // flag is copied, so changing it takes a new call.
        SetAnsweredRights([this, posting](TProjektbearbeiter*, int kind, TClass cls, TKernObject*,
                                          const std::string& member, bool) {
            // The question's member name is raised to upper case before the search, so the refused
            // lists must hold upper-case names. "Rabattbetrag" in a list would match nothing.
            std::string upper = member;
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            const auto refused = [&](const std::vector<std::string>& names) {
                return std::find(names.begin(), names.end(), upper) != names.end();
            };
            if (kind == kRightRead && refused(refusedRead)) return false;
            if (kind == kRightWrite && refused(refusedWrite)) return false;
            // The class may be null for a question that isn't about a class. Otherwise the refusal
            // covers descendants of the named class as well.
            if (kind == kRightCreate && cls && refusedCreate && cls->InheritsFrom(refusedCreate)) return false;
            // Has to come before the last line: posting is kind 19, which "kind <= 7" would refuse
            // whatever the flag says. Kind 6 passes there, and other kinds above 7 are refused.
            if (kind == kRightBook) return posting;
            return kind <= 7;
        });
    }
    // Handling one event may post another, such as a changed value that queues a display update
    // which in turn queues a repaint. Four passes let such chains run out without waiting for time
    // to pass. Call it after each change whose effect on a form is to be checked.
    static void Round() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    void Save() { GetUpdateDbTracker().UpdateDatabase(); }
    TOffeneLeistung* OnInvoice(int32_t minutes, const std::string& rate) {
        TOffeneLeistung* s = Service(minutes, rate);
        s->TextMember()->SetAsString("Projektleitung und Sitzungen");
        invoice->LeistungenMember()->AddKernObject(s);
        return s;
    }
    // The new form is created before reset deletes the previous one, so a reference returned by an
    // earlier Open is dead afterwards. The root is set before the form shows, and Round lets the
    // bindings display it.
    TfrmRechnung& Open(TRechnung* root) {
        form.reset(TfrmBase::Create<TfrmRechnung>());
        form->resize(780, 640);
        form->SetRootObject(root);
        form->show();
        Round();
        return *form;
    }
    // Goes through Qt's mouse events, so a disabled button ignores it. Tests that want to reach
    // the handler regardless of the button's state call the handler method directly.
    void Click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        Round();
    }
    // Returns the first column of the first row as a number. A query that finds no row fails at
    // at(0) instead of passing for a zero.
    int64_t Rows(const std::string& sql) { return fbtest::Column(*check, sql).at(0).AsInt64(); }
    std::string InvoiceId() const { return std::to_string(KernDbValueOf(invoice->GetId())); }

    std::shared_ptr<FakeDebiExtension> debi;
    // Member names in upper case, as Rights compares them.
    std::vector<std::string> refusedRead, refusedWrite;
    TClass refusedCreate = nullptr;
    std::unique_ptr<FormsEnvironment> forms;
    TRechnung* invoice = nullptr;
    std::unique_ptr<TKernFIBDatabase> check;
    std::unique_ptr<TfrmRechnung> form;
    std::unique_ptr<TfrmQorKernGridList> list;
};

// Takes one invoice through billing, undoing, billing again, posting, cancelling the posting and
// exporting. The form's controls are checked against the object's state and the service tables
// against the second connection. Each stage starts from the state the previous one left.
TEST_F(InvoiceForms, ABilledInvoiceFreezesItsHeaderAndUndoingTheBillingReopensItUnlessPostedOrExported) {
    // Two services, so that each count below is 2 or 0 and a billing that moved just one of them
    // would show.
    OnInvoice(60, "120");
    OnInvoice(90, "120");
    Save();
    TfrmRechnung& f = Open(invoice);
    EXPECT_EQ(f.btnVerrechnen->text().toStdString(), "&verrechnen");
    EXPECT_FALSE(f.edtNummer->GetReadOnly());
    EXPECT_TRUE(f.chkRabatt->isEnabled());

    f.btnVerrechnenClick();
    Round();
    ASSERT_TRUE(invoice->VerrechnetMember()->GetAsBoolean());
    // Read-only alone wouldn't tell the user that the header is frozen, so the background must
    // have changed to the button face colour as well.
    for (TKernEdit* edit : {f.edtNummer, f.edtDatum, f.edtVon, f.edtBis, f.edtPauschalbetrag, f.edtSpesenProzent,
                            f.edtSpesenBetrag, f.edtRabattProzent, f.edtRabattBetrag}) {
        EXPECT_TRUE(edit->GetReadOnly()) << edit->objectName().toStdString();
        EXPECT_EQ(edit->GetBaseColor(), clBtnFace) << edit->objectName().toStdString();
    }
    for (QWidget* control : std::initializer_list<QWidget*>{f.chkPauschal, f.chkSpesenpauschale, f.chkUseSpesen,
                                                            f.chkRabatt, f.btnManipulationen, f.btnOrginalzustand})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(f.btnVerrechnen->text().toStdString(), "&verrechnen rückgängig");
    // Billing moves the services out of OFFENELEISTUNG into VERRECHNETELEISTUNG, here both of them
    // under this invoice's id.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM VERRECHNETELEISTUNG WHERE RECHNUNG = " + InvoiceId()), 2);

    // Undone from the form: every service open again, none billed anywhere.
    Click(f.btnVerrechnen);
    EXPECT_FALSE(invoice->VerrechnetMember()->GetAsBoolean());
    // Counts the whole table without asking for the invoice, so that a billed row which merely
    // lost its link to the invoice would be found too.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM VERRECHNETELEISTUNG"), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM OFFENELEISTUNG"), 2);
    EXPECT_EQ(Rows("SELECT VERRECHNET FROM RECHNUNG WHERE KERN_ID = " + InvoiceId()), 0);
    EXPECT_EQ(f.btnVerrechnen->text().toStdString(), "&verrechnen");
    EXPECT_FALSE(f.edtNummer->GetReadOnly());
    EXPECT_TRUE(f.btnManipulationen->isEnabled());

    // Posted, or exported: the click changes nothing.
    Click(f.btnVerrechnen);
    // Posts the object directly and leaves it to the form to follow: the button's caption and the
    // voucher number's read-only state must change without reopening.
    invoice->Buchen(true);
    Round();
    ASSERT_TRUE(invoice->GebuchtMember()->GetAsBoolean());
    EXPECT_EQ(f.btnBuchen->text().toStdString(), "&Stornieren");
    EXPECT_TRUE(f.edtBelegNr->GetReadOnly());
    Click(f.btnVerrechnen);
    EXPECT_TRUE(invoice->VerrechnetMember()->GetAsBoolean());
    // The posting is cancelled before the export flag is set, so that in the second half the flag
    // alone can be what stops the undoing.
    invoice->Stornieren(true);
    invoice->ExportiertMember()->SetAsBoolean(true);
    Round();
    // Calls the handler itself, not the button, so the refusal must come from the command and not
    // from a disabled control.
    f.btnVerrechnenClick();
    EXPECT_TRUE(invoice->VerrechnetMember()->GetAsBoolean());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM VERRECHNETELEISTUNG WHERE RECHNUNG = " + InvoiceId()), 2);
}

// Runs the four combinations of proforma and posting right on a billed invoice, where just "no
// proforma, with the right" enables the button. An open invoice is then tried as well, including a
// direct call of the handler past the button.
TEST_F(InvoiceForms, ThePostButtonNeedsTheBookingRightAndABilledInvoiceThatIsNoProforma) {
    OnInvoice(60, "120");
    invoice->MakeVerrechnet();
    struct Case {
        bool proforma;
        bool posting;
        bool enabled;
    };
    const Case cases[] = {{false, true, true}, {true, true, false}, {false, false, false}, {true, false, false}};
    for (const Case& c : cases) {
        invoice->proformaMember()->SetAsBoolean(c.proforma);
        Rights(c.posting);
        // Opened anew for each row, so the button's state is worked out under the rights and the
        // proforma flag just set.
        TfrmRechnung& f = Open(invoice);
        EXPECT_EQ(f.btnBuchen->isEnabled(), c.enabled) << c.proforma << " " << c.posting;
    }
    // The rights of the last row still hold here, so the posting right is refused. The handler's
    // message nevertheless names the missing billing.
    TRechnung* open = Invoice();
    open->LeistungenMember()->AddKernObject(Service(30, "120"));
    TfrmRechnung& f = Open(open);
    EXPECT_FALSE(f.btnBuchen->isEnabled());
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { f.btnBuchenClick(); }),
              "Die Rechnung kann nicht gebucht werden, da sie nicht verrechnet ist.");
    EXPECT_FALSE(open->GebuchtMember()->GetAsBoolean());
    // The refusal comes before the debtor extension is reached: nothing was handed to it, and the
    // invoice isn't marked as posted.
    EXPECT_TRUE(debi->Posted.empty());
}

// The first form shows the tab with the right granted, the second hides it with the read right on
// "BUCHUNGSBELEG" refused. The address tab is the control: it stays visible, so the refusal hides
// this one page and not all of them.
TEST_F(InvoiceForms, TheAccountingTabShowsOnlyWithTheReadRightOnTheVoucher) {
    TfrmRechnung& shown = Open(invoice);
    EXPECT_TRUE(shown.PageControl->isTabVisible(shown.PageControl->indexOf(shown.tabBuchhaltung)));
    refusedRead = {"BUCHUNGSBELEG"};
    TfrmRechnung& f = Open(invoice);
    EXPECT_FALSE(f.PageControl->isTabVisible(f.PageControl->indexOf(f.tabBuchhaltung)));
    EXPECT_TRUE(f.PageControl->isTabVisible(f.PageControl->indexOf(f.tabAdresse)));
}

// Text and colour compare different figures. The percentage uses the fees after discount, the
// colour the fees before it. In the last row 2200 less 500 gives 1700, which is 85% of 2000, yet
// the text isn't red because 2200 exceeds 2000. Equal amounts, 2000 and 2000, are red.
TEST_F(InvoiceForms, TheNormCostTextComparesTheFeesAfterDiscountAndIsRedWhenTheFeesDoNotExceedTheCosts) {
    struct Case {
        const char* kosten;
        const char* ext;
        const char* rabatt;
        const char* nachRabatt;  // as the invoice derives it
        const char* text;
        bool red;
    };
    // The first row has costs of 0, for which no percentage can be formed, so another text is
    // expected. Rows two and three lie below and exactly at the costs, and row four separates the
    // discounted from the undiscounted fees.
    const Case cases[] = {
        {"0", "1700", "0", "1700", "Norm-Kosten < Honorar verrechnete Leistungen", false},
        {"2000", "1700", "0", "1700", "Honorar = 85% von Norm-Kosten", true},
        {"2000", "2000", "0", "2000", "Honorar = 100% von Norm-Kosten", true},
        {"2000", "2200", "500", "1700", "Honorar = 85% von Norm-Kosten", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TRechnung* r = Invoice();
        // Sixty minutes make the hourly rate the amount itself: a rate of 1700 gives fees of 1700,
        // and the cost rate set next gives the costs in the same way.
        TOffeneLeistung* s = Service(60, c.ext);
        s->AnsatzKostenMember()->SetAsCurrency(Amount(c.kosten));
        r->LeistungenMember()->AddKernObject(s);
        if (std::string(c.rabatt) != "0") {
            r->RabattMember()->SetAsBoolean(true);
            r->RabattBetragMember()->SetAsCurrency(Amount(c.rabatt));
        }
        // Checks the invoice's own derivation first, so that a wrong total stops here and isn't
        // taken for a fault of the text.
        ASSERT_EQ(r->LeistWertExtNachRabattMember()->GetAsCurrency(), Amount(c.nachRabatt));
        ASSERT_EQ(r->LeistWertIntKostenMember()->GetAsCurrency(), Amount(c.kosten));
        TfrmRechnung& f = Open(r);
        EXPECT_EQ(f.lblNormKostenText->Text(), c.text);
        EXPECT_EQ(f.lblNormKostenText->palette().color(QPalette::WindowText) == QColor(255, 0, 0), c.red);
    }
    // Without the read right on the costs the rule gives a mask in place of the text, since even a
    // percentage would reveal them. The rule is called directly, without a form.
    refusedRead = {"LEISTWERTINTKOSTEN"};
    EXPECT_EQ(NormKosten(invoice, space.Session()).Text, "####");
}

// The amounts paid add up over the rows, starting from 200: "1'000.50" makes 1200.50, the three
// refused inputs leave it there, and "0.05" makes 1200.55. Zero is refused like a negative amount
// or plain text.
TEST_F(InvoiceForms, APaymentAddsAPositiveAmountTypedWithThousandsSeparatorsAndRefusesEverythingElse) {
    invoice->xBetragBezahltMember()->SetAsCurrency(Amount("200"));
    TfrmRechnung& f = Open(invoice);
    std::string typed;
    bool answered = true;
    // Answers the prompt in place of the user and checks its caption and question on each call. It
    // reads typed and answered by reference, so the loop changes the answer without setting the
    // hook again.
    TfrmRechnung::PromptAmount() = [&](QWidget*, const std::string& caption, const std::string& prompt,
                                       std::string& text) {
        EXPECT_EQ(caption, "Zahlung erfassen");
        EXPECT_EQ(prompt, "Bezahlter Betrag:");
        text = typed;
        return answered;
    };
    std::vector<std::string> messages;
    TfrmRechnung::ShowInvalidAmount() = [&](QWidget*, const std::string& message) { messages.push_back(message); };
    struct Case {
        const char* typed;
        const char* paid;
        bool invalid;
    };
    const Case cases[] = {{"1'000.50", "1200.50", false}, {"abc", "1200.50", true}, {"-5", "1200.50", true},
                          {"0", "1200.50", true},         {"0.05", "1200.55", false}};
    ASSERT_TRUE(f.btnBezahlen->isEnabled());
    for (const Case& c : cases) {
        typed = c.typed;
        messages.clear();
        Click(f.btnBezahlen);
        EXPECT_EQ(invoice->xBetragBezahltMember()->GetAsCurrency(), Amount(c.paid)) << c.typed;
        // Compares the whole list, so an invalid amount must give exactly one message and a valid
        // one none at all.
        EXPECT_EQ(messages, c.invalid ? std::vector<std::string>{"Betrag ungültig"} : std::vector<std::string>{})
            << c.typed;
    }
    // Cancelled: nothing.
    answered = false;
    typed = "10";
    // The text "10" would be a valid payment, so the unchanged 1200.55 shows that cancelling
    // discards the text.
    Click(f.btnBezahlen);
    EXPECT_EQ(invoice->xBetragBezahltMember()->GetAsCurrency(), Amount("1200.55"));

    // Without the create right on payments the button is disabled and no
    // amount is recorded.
    refusedCreate = TZahlung::StaticClass();
    TfrmRechnung& refused = Open(invoice);
    EXPECT_FALSE(refused.btnBezahlen->isEnabled());
    // The rule refuses on its own account, not just through the disabled button, and the amount
    // paid stays at 1200.55.
    EXPECT_EQ(ZahlungErfassen(invoice, space.Session(), "10"), TZahlungErfassen::Verweigert);
    EXPECT_EQ(invoice->xBetragBezahltMember()->GetAsCurrency(), Amount("1200.55"));
}

// Compares the summary labels with the invoice's own members, not with figures worked out in the
// test. The minutes are the exception: 90 and 45 must show as 135.
TEST_F(InvoiceForms, TheSummaryShowsTheInvoicesOwnAmounts) {
    OnInvoice(90, "120");
    OnInvoice(45, "95.50");
    TfrmRechnung& f = Open(invoice);
    // Finds a label by its object name, "lbl_" followed by the expression it shows. A missing
    // label gives "(none)", so the comparison fails with a readable text instead of a crash.
    const auto shown = [&](const char* expression) {
        auto* label = reinterpret_cast<TKernLabel*>(f.findChild<QObject*>(QString("lbl_") + expression));
        return label ? label->Text() : std::string("(none)");
    };
    // The figures as the invoice derives them, in the two-digit display.
    const auto derived = [&](TxonCurrency* member) {
        // Uses the renderer registered under the name that the two-digit amounts use, so both
        // sides are rounded and grouped alike.
        return dbmQOR()->FindRenderer("TwoDigitCurrencyRenderer")->GetAsString(member, 1, "", nullptr);
    };
    EXPECT_EQ(shown("leistwertext"), derived(invoice->LeistWertExtMember()));
    EXPECT_EQ(shown("leistwertint"), derived(invoice->LeistWertIntMember()));
    EXPECT_EQ(shown("total"), derived(invoice->TotalMember()));
    EXPECT_EQ(shown("leistminutenint"), "135");
}

// Runs each ellipsis handler with an answer of the right class and one of a wrong class, and one
// of them with no answer. A handler receives the current value by reference and may replace it
// only with an object of its member's class.
TEST_F(InvoiceForms, TheEllipsisButtonsTakeOnlyAnObjectOfTheirMembersClass) {
    auto* mwst = space.New<TMWSTTyp>("MWSTTyp");
    auto* kondition = space.New<TDebiKondition>("DebiKondition");
    auto* adresse = space.New<TFirma>("Firma");
    TfrmRechnung& f = Open(invoice);
    TKernObject* answer = nullptr;
    std::vector<std::string> asked;
    TfrmRechnung::PickObject() = [&](QWidget*, const std::string& which) {
        asked.push_back(which);
        return answer;
    };
    struct Case {
        void (TfrmRechnung::*handler)(TKernObject*&);
        TKernObject* picked;
        bool taken;
    };
    const Case cases[] = {
        {&TfrmRechnung::edtMWSTSelectObject, mwst, true},
        {&TfrmRechnung::edtMWSTSelectObject, kondition, false},
        {&TfrmRechnung::edtDebiKondSelectObject, kondition, true},
        {&TfrmRechnung::edtDebiKondSelectObject, adresse, false},
        {&TfrmRechnung::edtRechnungsadresseSelectObject, adresse, true},
        {&TfrmRechnung::edtRechnungsadresseSelectObject, mwst, false},
        {&TfrmRechnung::edtMWSTSelectObject, nullptr, false},
    };
    for (const Case& c : cases) {
        TKernObject* value = invoice;  // stands for the current value
        answer = c.picked;
        (f.*c.handler)(value);
        // The invoice serves as a marker here: if it is still the value after the call, the
        // handler left it alone. That goes for a wrong class as well as for a null answer, which
        // must not clear the current value.
        EXPECT_EQ(value, c.taken ? c.picked : invoice);
    }
    // One entry per call in the order of the rows: the picker is asked even when its answer is
    // then refused, and it is told which member the choice is for.
    EXPECT_EQ(asked, (std::vector<std::string>{"MWST", "MWST", "DebiKond", "DebiKond", "Rechnungsadresse",
                                               "Rechnungsadresse", "MWST"}));
}

// ---- the lists

class InvoicingListForms : public InvoiceForms {
protected:
    // A neutral root for a list: the test decides what is in it, and it has no date interval of
    // its own that a list could take over.
    TOrdner* Folder() {
        auto* folder = space.New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString("Liste");
        return folder;
    }
    // Finds the form class by name in the table of business forms, so the lists are created the
    // way that table registers them. The previous list is deleted by reset, which makes references
    // from an earlier call invalid.
    TfrmQorKernGridList& ShowList(const std::string& formName, TKernObject* root) {
        const TFormClass cls = [&] {
            for (const TBusinessFormRow& row : BusinessFormRows())
                if (formName == row.FormName) return row.Form();
            return TFormClass{};
        }();
        std::unique_ptr<TProvidedForm> made = cls.Create();
        list.reset(dynamic_cast<TfrmQorKernGridList*>(made.release()));
        list->SetRootObject(root);
        list->resize(900, 300);
        list->show();
        Round();
        return *list;
    }
    TxonKernGrid& Grid() { return list->theGrid->Grid(); }
    // The invoice's link container of its services (through the link type
    // of invoices and services); nullptr when it has none.
    TKernObject* ServiceContainer(TRechnung* r) {
        // Created on first use and then reused, because the containers come from the link type. A
        // test that gets here has to end with DropLinkType.
        if (!linkType) linkType = space.New<TRechnungLeistungLinkTyp>("RechnungLeistungLinkTyp");
        TKernObjectList* containers = r->ContainersMember();
        for (int i = 0; i < containers->Count(); ++i)
            if (dynamic_cast<TLinkContainerLeistungInRechnung*>(containers->GetKernObject(i)))
                return containers->GetKernObject(i);
        return nullptr;
    }
    // The containers that the link type keeps would come back while the
    // space discards its objects: the test removes it first.
    void DropLinkType() {
        // The list goes first because it may still show a container that disappears with the link
        // type. The deletion is then saved, so that it is done before the fixture discards its
        // objects.
        list.reset();
        Round();
        linkType->DoDelete();
        Save();
    }
    TRechnungLeistungLinkTyp* linkType = nullptr;
};

// The numbers in the table count from the first designed column, while the grid has a marker
// column in front. Index i is therefore grid column i + 1: for the payment list amount 3 is
// "Betrag" in grid column 4.
TEST_F(InvoicingListForms, EachListShowsItsDesignedColumnsInOrderWithAmountsRightAlignedAndItsSumsInTheSummaryRow) {
    struct Case {
        const char* form;
        std::vector<std::string> captions;
        std::vector<int> amounts;  // columns after the marker, from 0
        bool addsRows;
        std::vector<int> summed;  // likewise; none: no summary row
    };
    // Amount columns and summed columns differ on purpose: a rate, a unit price or a quantity is
    // right-aligned but, as in "ext. Ansatz" or "Anzahl", not added up.
    const Case cases[] = {
        {"TfrmRechnungList", {"Datum", "Nummer", "Projekt", "Status", "Totalbetrag"}, {4}, false, {4}},
        {"TfrmLeistungInRechnungList",
         {"Projekt", "Phase", "Datum", "Bearbeiter", "Tätigkeit", "Text", "int. Aufwand", "ext. Aufwand", "ext. Ansatz",
          "int. Honorar", "ext. Honorar"},
         {6, 7, 8, 9, 10},
         false,
         {6, 7, 9, 10}},
        {"TfrmVorschussList", {"Datum", "Projekt", "Betrag", "Betrag offen"}, {2, 3}, false, {2, 3}},
        {"TfrmSpesenList",
         {"Projekt", "Phase", "Datum", "Bearbeiter", "Code", "Anz/Betrag", "int. Wert", "ext. Wert", "Text"},
         {5, 6, 7},
         true,
         {6, 7}},
        {"TfrmAuslageList",
         {"Projekt", "Phase", "Datum", "Bearbeiter", "Code", "Anzahl", "Preis Einkauf", "Preis Verkauf",
          "Total Einkauf", "Total Verkauf", "Text"},
         {5, 6, 7, 8, 9},
         true,
         {7, 9}},
        {"TfrmAuslagePositionList", {"Text", "Anzahl", "Preis EK", "Betrag EK", "Betrag VK"}, {1, 2, 3, 4}, true, {3, 4}},
        {"TfrmSpesenTypList",
         {"Code", "Stückwert Intern", "Stückwert Extern", "Stückwert Kosten", "Text aktuelle Sprache", "Deutsch",
          "Français", "Italiano", "English"},
         {1, 2, 3},
         false,
         {}},
        {"TfrmKreditorList",
         {"Lieferant", "Datum", "Nummer intern", "Nummer extern", "Status", "", ""},
         {},
         false,
         {}},
        {"TfrmZahlungList", {"Datum", "Konto", "Text", "Betrag"}, {3}, true, {3}},
        {"TfrmZahlungstypList", {"Code", "Bezeichnung"}, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const TInvoicingList* table = InvoicingListColumns(c.form);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->AddsRows, c.addsRows);
        ShowList(c.form, Folder());
        xongrid::TKernGridColumns& columns = Grid().Columns();
        // The exact count, marker included, catches an extra column at the end, which the loop
        // over the captions wouldn't reach.
        ASSERT_EQ(columns.Count(), 1 + static_cast<int>(c.captions.size()));
        EXPECT_EQ(columns.GetItem(0)->GetWidth(), 17);
        for (int i = 0; i < static_cast<int>(c.captions.size()); ++i) {
            xongrid::TKernGridColumn* column = columns.GetItem(i + 1);
            EXPECT_EQ(column->Title().GetCaption(), c.captions[i]);
            const bool amount = std::find(c.amounts.begin(), c.amounts.end(), i) != c.amounts.end();
            // Compared in both directions: an amount must be right-aligned, and a column that
            // isn't one must not be.
            EXPECT_EQ(column->GetAlignment() == TKernAlignment::Right, amount) << c.captions[i];
            const bool summed = std::find(c.summed.begin(), c.summed.end(), i) != c.summed.end();
            EXPECT_EQ(column->GetSummed(), summed) << c.captions[i];
        }
        // The summary row appears exactly when at least one column is summed, so the lists with an
        // empty last entry must not show it.
        EXPECT_EQ(Grid().GetShowSummary(), !c.summed.empty());
    }
}

// Sums must be exact to the last digit. The first half has a result that can be written down:
// 0.10, 0.20 and 1000.05 give 1'000.35. The second half adds the totals of two invoices and
// compares the displayed text.
TEST_F(InvoicingListForms, SummedColumnsAddTheAmountsExactly) {
    TOrdner* folder = Folder();
    // Three payments whose sum binary floating point would miss.
    for (const char* betrag : {"0.10", "0.20", "1000.05"}) {
        auto* z = space.New<TZahlung>("Zahlung");
        z->BetragMember()->SetAsCurrency(Amount(betrag));
        folder->Add(z);
    }
    ShowList("TfrmZahlungList", folder);
    ASSERT_TRUE(Grid().GetShowSummary());
    EXPECT_EQ(Grid().Columns().GetItem(4)->GetSumText(), "1'000.35");

    // The invoices' totals as the invoices derive them.
    TOrdner* invoices = Folder();
    Currency expected;
    for (const char* rate : {"120", "95.50"}) {
        TRechnung* r = Invoice();
        r->LeistungenMember()->AddKernObject(Service(45, rate));
        invoices->Add(r);
        // Adds the scaled integers of the currency values, so the expected sum involves no
        // floating point.
        expected.Scaled += r->TotalMember()->GetAsCurrency().Scaled;
    }
    ShowList("TfrmRechnungList", invoices);
    // "Totalbetrag" is the fifth designed column and follows the marker, hence 5.
    xongrid::TKernGridColumn* total = Grid().Columns().GetItem(5);
    ASSERT_TRUE(total->GetSummed());
    // A currency attribute without an owner, used just to turn the expected sum into text in the
    // form in which the grid shows it.
    TxonCurrency shown(nullptr);
    shown.SetAsCurrency(expected);
    EXPECT_EQ(total->GetSumText(), shown.GetStringRepresentation(1));
}

// Checks the rule InvoiceServiceButtons and the form's buttons against the same expectation, so
// that a difference between the two is noticed. Billing or a missing write right on "RABATTBETRAG"
// disables all three buttons, a project without phases just the choice of phases.
TEST_F(InvoicingListForms, TheServiceListsButtonsFollowTheInvoicesStateTheProjectsPhasesAndTheDiscountRight) {
    TProjekt* ohnePhasen = NewProjekt("Q");
    TRechnung* bare = NewInvoice(ohnePhasen);
    struct Case {
        const char* what;
        TRechnung* invoice;
        bool billed;
        bool refuseRabatt;
        TInvoiceServiceButtons expected;
    };
    OnInvoice(60, "120");
    // The order matters: three rows share one invoice, which is billed in the third and opened
    // again for the fourth.
    const Case cases[] = {
        {"open", invoice, false, false, {true, true, true}},
        {"open without phases", bare, false, false, {true, true, false}},
        {"billed", invoice, true, false, {false, false, false}},
        {"open without the discount right", invoice, false, true, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changes the state only where it differs from the row's, so an open invoice isn't opened
        // a second time and a billed one isn't billed twice.
        if (c.billed != c.invoice->VerrechnetMember()->GetAsBoolean()) {
            if (c.billed)
                c.invoice->MakeVerrechnet();
            else
                c.invoice->MakeOffen();
        }
        refusedWrite = c.refuseRabatt ? std::vector<std::string>{"RABATTBETRAG"} : std::vector<std::string>{};
        EXPECT_EQ(InvoiceServiceButtons(c.invoice, space.Session()), c.expected);
        // The form shows them for the invoice's container of services.
        TKernObject* container = ServiceContainer(c.invoice);
        // The list hangs on the container and not on the invoice itself; GetRechnung has to find
        // the way back from one to the other.
        ASSERT_NE(container, nullptr);
        auto& f = static_cast<TfrmLeistungInRechnungList&>(ShowList("TfrmLeistungInRechnungList", container));
        EXPECT_EQ(f.GetRechnung(), c.invoice);
        EXPECT_EQ(f.btnManipulationen->isEnabled(), c.expected.Manipulationen);
        EXPECT_EQ(f.btnOriginalzustand->isEnabled(), c.expected.Originalzustand);
        EXPECT_EQ(f.btnPhaseAuswaehlen->isEnabled(), c.expected.PhasenAuswaehlen);
    }
    // The minute columns sum in minutes, as their rows show them.
    EXPECT_EQ(Grid().Columns().GetItem(7)->GetSumText(), "60");
    // Grid columns 7 and 8 are "int. Aufwand" and "ext. Aufwand" behind the marker. The last row
    // left the list open on the invoice with its single service of 60 minutes, so both show 60 and
    // not an hour or an amount.
    EXPECT_EQ(Grid().Columns().GetItem(8)->GetSumText(), "60");
    DropLinkType();
}

// Goes through the whole table of invoicing lists, so a list added later is checked too: it must
// have the panel if it is named in entryLists, and must not have it otherwise.
TEST_F(InvoicingListForms, OnlyTheListsOfProjectEntriesShowTheDateFilterPanelAndItsDateRowsWaitForABox) {
    const std::vector<std::string> entryLists{"TfrmLeistungInRechnungList", "TfrmSpesenList", "TfrmAuslageList"};
    for (const TInvoicingList& table : InvoicingLists()) {
        SCOPED_TRACE(table.FormName);
        TfrmQorKernGridList& f = ShowList(table.FormName, Folder());
        auto* entries = dynamic_cast<TfrmProjektEintragList*>(&f);
        const bool expected = std::find(entryLists.begin(), entryLists.end(), table.FormName) != entryLists.end();
        ASSERT_EQ(entries != nullptr, expected);
        if (!entries) {
            // The other lists must lack the box altogether, not merely hide it.
            EXPECT_EQ(f.findChild<QCheckBox*>("chkEinzelnerTag"), nullptr);
            continue;
        }
        // A folder carries no dates: both boxes, no date row, above the grid.
        EXPECT_TRUE(entries->chkEinzelnerTag->isVisible());
        EXPECT_TRUE(entries->chkDatumsintervall->isVisible());
        EXPECT_FALSE(entries->chkEinzelnerTag->isChecked() || entries->chkDatumsintervall->isChecked());
        EXPECT_FALSE(entries->dtpVon->isVisible());
        EXPECT_FALSE(entries->dtpBis->isVisible());
        // The height with no date row. It grows once a box brings the date rows in.
        EXPECT_EQ(entries->pnlDateFilter->height(), 30);
        // The grid lies deeper in the form, so its top is mapped into the form's coordinates
        // before it is compared with the panel's lower edge.
        EXPECT_LT(entries->pnlDateFilter->geometry().bottom(), f.theGrid->mapTo(&f, QPoint(0, 0)).y());
    }
}

// Runs the three entry lists through the same steps: one day, an interval, moving its first date,
// reopening on the same container, moving its last date, and no filter. After the filter changes
// the rows are compared by identity, and at several steps the column's sum is compared with the
// amounts of the rows shown.
TEST_F(InvoicingListForms, TheBoxesFilterTheEntriesByDaySumOnlyThoseShownAndComeBackForTheSameContainer) {
    const TDateTime day = EncodeDate(2026, 3, 2);
    struct Case {
        const char* form;
        std::function<TKernObject*()> root;  // entries on day, day + 1, day + 2
        const char* caption;                 // the column of their "wertext"
    };
    TOrdner* expenses = Folder();
    TOrdner* outlays = Folder();
    // The roots are made by functions, so each list's entries are created when its turn comes and
    // not all beforehand.
    const std::vector<Case> cases{
        {"TfrmLeistungInRechnungList",
         [&]() -> TKernObject* {
             // 30, 60 and 90 minutes at 120 an hour give 60, 120 and 180. The amounts differ from
             // day to day, so a sum over the wrong rows can't match by chance.
             for (int i = 0; i < 3; ++i) invoice->LeistungenMember()->AddKernObject(Service(30 * (i + 1), "120", day + i));
             return ServiceContainer(invoice);
         },
         "ext. Honorar"},
        {"TfrmSpesenList",
         [&]() -> TKernObject* {
             int d = 0;
             for (const char* a : {"12.40", "7.35", "100.05"}) expenses->Add(Expense(a, day + d++));
             return expenses;
         },
         "ext. Wert"},
        {"TfrmAuslageList",
         [&]() -> TKernObject* {
             int d = 0;
             for (const char* a : {"3", "5", "8"}) outlays->Add(Outlay(a, day + d++));
             return outlays;
         },
         "Total Verkauf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        TKernObject* root = c.root();
        ASSERT_NE(root, nullptr);
        auto* f = dynamic_cast<TfrmProjektEintragList*>(&ShowList(c.form, root));
        ASSERT_NE(f, nullptr);
        // Reads the rows from the form's list handle, that is after the date filter, and not from
        // the container.
        const auto shown = [&] {
            std::vector<TKernObject*> rows;
            TKernList* list = f->KernListHandle.GetList();
            for (int i = 0; list && i < list->Count(); ++i) rows.push_back(dynamic_cast<TKernObject*>(list->GetElement(i)));
            return rows;
        };
        const auto sum = [&] {
            xongrid::TKernGridColumns& columns = Grid().Columns();
            for (int i = 0; i < columns.Count(); ++i)
                if (columns.GetItem(i)->Title().GetCaption() == c.caption) return columns.GetItem(i)->GetSumText();
            return std::string("no column");
        };
        // The sum of the rows shown as the entries' own amounts give it.
        const auto expected = [&] {
            // Adds the scaled amounts of the rows now shown, so the expected sum changes with the
            // filter and doesn't have to be written down for each list.
            Currency total;
            for (TKernObject* row : shown())
                total.Scaled += static_cast<TBACurrency*>(row->MemberByName("wertext"))->GetAsCurrency().Scaled;
            TxonCurrency text(nullptr);
            text.SetAsCurrency(total);
            return text.GetStringRepresentation(1);
        };
        const std::vector<TKernObject*> all = shown();
        // All three must be there before filtering. Otherwise the comparisons below could succeed
        // on an empty or incomplete list.
        ASSERT_EQ(all.size(), 3u);
        const std::string whole = sum();
        ASSERT_EQ(whole, expected());
        // Picks from the unfiltered rows those dated on the given days, counted from day, and
        // keeps their order. A comparison with shown() thus checks selection and sequence.
        const auto onDays = [&](std::initializer_list<int> days) {
            std::vector<TKernObject*> rows;
            for (TKernObject* row : all)
                for (int d : days)
                    if (static_cast<TBADateTime*>(row->MemberByName("datum"))->GetAsDateTime() == day + d) rows.push_back(row);
            return rows;
        };

        // The date is set while its row is still hidden; ticking the box must then filter by this
        // date.
        f->dtpVon->SetDate(day + 1);
        QTest::mouseClick(f->chkEinzelnerTag, Qt::LeftButton);
        Round();
        EXPECT_EQ(shown(), onDays({1}));
        EXPECT_TRUE(f->dtpVon->isVisible());
        EXPECT_FALSE(f->dtpBis->isVisible());
        EXPECT_EQ(sum(), expected());
        // Without this, a sum that ignored the filter could go unnoticed if the expectation were
        // wrong in the same way: one day's amount must differ from that of all three.
        EXPECT_NE(sum(), whole);

        f->dtpBis->SetDate(day + 2);
        QTest::mouseClick(f->chkDatumsintervall, Qt::LeftButton);
        Round();
        // The boxes exclude each other: ticking the interval has to clear the single day.
        EXPECT_FALSE(f->chkEinzelnerTag->isChecked());
        EXPECT_EQ(shown(), onDays({1, 2}));
        EXPECT_TRUE(f->dtpBis->isVisible());
        // Now both date rows show, so the panel is taller than the 30 it has without them.
        EXPECT_EQ(f->pnlDateFilter->height(), 53);
        EXPECT_EQ(sum(), expected());
        // The day button moves the first date: the interval takes in day 0.
        QTest::mouseClick(f->btnVonZurueck, Qt::LeftButton);
        Round();
        // The first date goes back from day + 1 to day while the last stays at day + 2, so all
        // three entries are in the interval again.
        EXPECT_EQ(shown().size(), 3u);

        // Opened again on the same container: the interval as it was.
        f = dynamic_cast<TfrmProjektEintragList*>(&ShowList(c.form, root));
        ASSERT_NE(f, nullptr);
        // The new form wasn't told any dates, so the ticked box and the interval from day to day +
        // 2 must have been kept with the container.
        EXPECT_TRUE(f->chkDatumsintervall->isChecked());
        EXPECT_EQ(DateOf(f->dtpVon->GetDate()), day);
        EXPECT_EQ(DateOf(f->dtpBis->GetDate()), day + 2);
        // Moves the last date from day + 2 to day + 1, which drops the third entry. It also shows
        // that the restored interval still reacts to its buttons.
        f->btnBisZurueck->click();
        Round();
        EXPECT_EQ(shown(), onDays({0, 1}));
        // Clearing the box shows every entry again.
        QTest::mouseClick(f->chkDatumsintervall, Qt::LeftButton);
        Round();
        EXPECT_EQ(shown().size(), 3u);
        EXPECT_FALSE(f->dtpVon->isVisible());
        // With the filter gone the sum must return to the exact text read before the first click.
        EXPECT_EQ(sum(), whole);
    }
    DropLinkType();
}

// Here the filter comes from the container and not from the user: it is set to one day for the
// employee, and the form has to open with the matching box ticked. The date buttons then write
// back to the container, and the empty row for new entries takes the same date.
TEST_F(InvoicingListForms, TheExpenseListOfAnEmployeesDayShowsThatDayAndDatesItsNewRowOnIt) {
    const TDateTime day = EncodeDate(2026, 3, 2);
    Expense("12.40", day);
    Expense("7.35", day + 1);
    Save();
    auto* expensesType = space.New<TBearbeiterOffeneSpesenLinkTyp>("BearbeiterOffeneSpesenLinkTyp");
    auto* container = space.New<TDateFilterContainer>("DateFilterContainer");
    // The role ties the container to the employee's open expenses, and the parent set next says
    // whose they are. Equal first and last dates make it a single day.
    container->SetRolleObject(expensesType->RolleAObject());
    container->ParentEintragMember()->SetKernObject(user);
    container->FilteredMember()->SetAsBoolean(true);
    container->VonDatumMember()->SetAsDateTime(day);
    container->BisDatumMember()->SetAsDateTime(day);
    auto* f = dynamic_cast<TfrmProjektEintragList*>(&ShowList("TfrmSpesenList", container));
    ASSERT_NE(f, nullptr);
    const auto datesShown = [&] {
        std::vector<TDateTime> dates;
        TKernList* list = f->KernListHandle.GetList();
        for (int i = 0; list && i < list->Count(); ++i)
            dates.push_back(static_cast<TSpesen*>(list->GetElement(i))->DatumMember()->GetAsDateTime());
        return dates;
    };
    EXPECT_TRUE(f->chkEinzelnerTag->isChecked());
    EXPECT_TRUE(f->dtpVon->isVisible());
    EXPECT_FALSE(f->dtpBis->isVisible());
    // The expense of the following day exists as well, so a single date here shows that the
    // container's filter is applied.
    EXPECT_EQ(datesShown(), std::vector<TDateTime>{day});
    // Finds the date column by its expression, so the result doesn't depend on the column order.
    // The ghost element is the attribute behind the empty last row; "no new row" stands for a
    // column or element that wasn't found.
    const auto ghostDate = [&] {
        int column = -1;
        for (int i = 0; i < Grid().Columns().Count(); ++i)
            if (Grid().Columns().GetItem(i)->KernProperties().GetExpression() == "datum") column = i;
        auto* ghost = dynamic_cast<TKernAttribute*>(f->theGridEditing->Editor().GhostElement(column));
        return ghost ? ghost->GetStringRepresentation(1) : std::string("no new row");
    };
    EXPECT_EQ(ghostDate(), "02.03.2026");
    // The next day: both dates of the container move, and so do the rows
    // and the new row's date.
    QTest::mouseClick(f->btnVonVor, Qt::LeftButton);
    Round();
    EXPECT_EQ(container->VonDatumMember()->GetAsDateTime(), day + 1);
    // In single-day mode the one button moves both ends. If just the first date moved, the
    // interval would start after its end and show nothing.
    EXPECT_EQ(container->BisDatumMember()->GetAsDateTime(), day + 1);
    EXPECT_EQ(datesShown(), std::vector<TDateTime>{day + 1});
    EXPECT_EQ(ghostDate(), "03.03.2026");
    // The same order as in DropLinkType, which can't be used here because it deletes the link type
    // of invoices and services.
    list.reset();
    Round();
    expensesType->DoDelete();
    Save();
}

// The currency shown is the one the invoice takes from its project. The label must sit to the
// right of the title in the same panel, and must follow when the project gets another currency
// while the form is open.
TEST_F(InvoiceForms, TheTitleShowsTheInvoicesCurrencyAtItsRight) {
    chf->BezeichnungMember()->SetAsString("Schweizer Franken");
    chf->ZeichenMember()->SetAsString("CHF");
    TfrmRechnung& f = Open(invoice);
    ASSERT_EQ(invoice->WaehrungObject(), chf);
    EXPECT_EQ(f.lblWaehrung->parentWidget(), f.pnlTitle);
    EXPECT_EQ(f.lblWaehrung->Text(), chf->GetStringRepresentation(1));
    // Two empty texts would be equal too, so the comparison before it needs this one.
    EXPECT_FALSE(f.lblWaehrung->Text().empty());
    EXPECT_GT(f.lblWaehrung->geometry().left(), f.lblTitle->geometry().right());
    // Another currency of the project shows on the title.
    auto* eur = space.New<TWaehrung>("Waehrung");
    eur->BezeichnungMember()->SetAsString("Euro");
    eur->ZeichenMember()->SetAsString("EUR");
    projekt->SetWaehrungObject(eur);
    Round();
    EXPECT_EQ(f.lblWaehrung->Text(), eur->GetStringRepresentation(1));
}

// Goes from no order extension (panel hidden) through the three states of billing and right to a
// failed and a successful export. Once exported, the invoice must refuse to have its billing
// undone.
TEST_F(InvoiceForms, ExportingNeedsTheOrderExtensionABilledInvoiceAndThePostingRightAndThenBlocksBilling) {
    OnInvoice(60, "120");
    TfrmRechnung& without = Open(invoice);
    EXPECT_TRUE(without.pnlExport->isHidden());
    std::shared_ptr<FakeAuftragExtension> auftrag = InstallAuftrag();
    // Removes the extension in its destructor, so it is also gone when an ASSERT leaves the test
    // early and the next test starts without it.
    struct Reset {
        ~Reset() { TExtensionKinds::SetAuftragExtension(nullptr); }
    } reset;
    std::vector<TRechnung*> exported;
    bool fails = false;
    // Stands in for the export. When told to fail it throws before it notes the invoice or sets
    // the flag, so a failed attempt leaves no trace in exported.
    TfrmRechnung::ExportInvoice() = [&](TRechnung* r) {
        if (fails) throw Exception("Auftrag nicht erreichbar");
        exported.push_back(r);
        r->ExportiertMember()->SetAsBoolean(true);
    };
    struct Case {
        const char* what;
        bool billed;
        bool posting;
        bool enabled;
    };
    // The order matters: the invoice is billed from the second row on and isn't opened again. The
    // last row also leaves the posting right granted for the export below.
    const Case cases[] = {
        {"open", false, true, false},
        {"billed without the posting right", true, false, false},
        {"billed", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.billed && !invoice->VerrechnetMember()->GetAsBoolean()) invoice->MakeVerrechnet();
        Rights(c.posting);
        TfrmRechnung& f = Open(invoice);
        ASSERT_FALSE(f.pnlExport->isHidden());
        EXPECT_EQ(f.btnExportieren->isEnabled(), c.enabled);
    }
    TfrmRechnung& f = Open(invoice);
    // A failed export leaves the invoice as it was and the button enabled.
    fails = true;
    EXPECT_EQ(MessageOf<Exception>([&] { f.btnExportierenClick(); }), "Auftrag nicht erreichbar");
    EXPECT_TRUE(f.btnExportieren->isEnabled());
    EXPECT_FALSE(invoice->ExportiertMember()->GetAsBoolean());
    fails = false;
    f.btnExportierenClick();
    Round();
    // Exactly one entry: the failed attempt wasn't recorded, and the successful click exported
    // once.
    EXPECT_EQ(exported, std::vector<TRechnung*>{invoice});
    EXPECT_FALSE(f.btnExportieren->isEnabled());
    EXPECT_TRUE(f.chkExportiert->Checked());
    // Exported: billing cannot be undone, from the button or its command.
    EXPECT_FALSE(f.btnVerrechnen->isEnabled());
    // Past the disabled button, straight to the handler: the invoice must stay billed all the
    // same.
    f.btnVerrechnenClick();
    EXPECT_TRUE(invoice->VerrechnetMember()->GetAsBoolean());
    // The hook is static and refers to locals of this test, so it is cleared before they go.
    TfrmRechnung::ExportInvoice() = nullptr;
}

// Checks three things: which combo edits which link column, that combos without a column stay
// hidden but can be found by name, and that two of them look up the right values. The pairs are
// listed in column order, as the loop collects them.
TEST_F(InvoicingListForms, LinkColumnsEditInTheListsCombosAndHiddenCombosWaitForADefinitionNamingThem) {
    struct Case {
        const char* form;
        std::vector<std::pair<std::string, std::string>> edited;  // caption, combo
        std::vector<std::string> hidden;
    };
    const Case cases[] = {
        {"TfrmLeistungInRechnungList",
         {{"Projekt", "cmbProjekt"}, {"Phase", "cmbPhase"}, {"Bearbeiter", "cmbBearbeiter"},
          {"Tätigkeit", "cmbTaetigkeit"}},
         {}},
        {"TfrmVorschussList", {{"Projekt", "cmbProjekt"}}, {}},
        {"TfrmSpesenList",
         {{"Projekt", "cmbProjekt"}, {"Phase", "cmbPhase"}, {"Bearbeiter", "cmbBearbeiter"}, {"Code", "cmbTyp"}},
         {"cmbWaehrung"}},
        {"TfrmAuslageList",
         {{"Projekt", "cmbProjekt"}, {"Phase", "cmbPhase"}, {"Bearbeiter", "cmbBearbeiter"}, {"Code", "cmbTyp"}},
         {"cmbWaehrung", "cmbStatus"}},
        {"TfrmZahlungList", {{"Konto", "cmbKonto"}}, {}},
        {"TfrmRechnungList", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        TfrmQorKernGridList& f = ShowList(c.form, Folder());
        xongrid::TKernGridColumns& columns = Grid().Columns();
        std::vector<std::pair<std::string, std::string>> edited;
        std::vector<TxonKernCombo*> attached;
        // Starts behind the marker column, which has no link to edit.
        for (int i = 1; i < columns.Count(); ++i) {
            TxonKernCombo* combo = f.theGridEditing->Editor().ColumnControl(i).Combo;
            if (!combo) continue;
            attached.push_back(combo);
            for (const auto& [caption, name] : c.edited)
                if (InvoicingListCombo(f, name) && &InvoicingListCombo(f, name)->Combo() == combo)
                    edited.emplace_back(columns.GetItem(i)->Title().GetCaption(), name);
        }
        EXPECT_EQ(edited, c.edited);
        // Counts every attached combo, also one that no expected name matches, so an unexpected
        // combo on a further column is noticed.
        EXPECT_EQ(attached.size(), c.edited.size());
        for (const std::string& name : c.hidden) {
            TKernCombo* combo = InvoicingListCombo(f, name);
            ASSERT_NE(combo, nullptr) << name;
            EXPECT_EQ(std::count(attached.begin(), attached.end(), &combo->Combo()), 0) << name;
            EXPECT_FALSE(combo->isVisible()) << name;
        }
    }
    // The phase combo looks up on the current row: the phases of its project.
    TOrdner* expenses = Folder();
    expenses->Add(Expense("12.50"));
    TfrmQorKernGridList& spesen = ShowList("TfrmSpesenList", expenses);
    // Column 2 is "Phase", after the marker and "Projekt"; the fixed rows are the heading, so this
    // is the first entry.
    Grid().SetCurrentCell(2, Grid().GetFixedRows());
    Round();
    ASSERT_TRUE(spesen.theGridEditing->OpenEditor());
    ASSERT_EQ(spesen.theGridEditing->EditorWidget(), InvoicingListCombo(spesen, "cmbPhase"));
    TKernList* phases = InvoicingListCombo(spesen, "cmbPhase")->Combo().LookupList().GetList();
    ASSERT_NE(phases, nullptr);
    // Exactly the one phase of the expense's project, so the lookup is evaluated on the current
    // row.
    ASSERT_EQ(phases->Count(), 1);
    EXPECT_EQ(phases->GetElement(0), phase);
    spesen.theGridEditing->CloseEditor(false);

    // The outlay status chooses among the values of its value set, sorted,
    // so that a new row's placeholder holds a value.
    TfrmQorKernGridList& outlays = ShowList("TfrmAuslageList", Folder());
    auto* values = dynamic_cast<TKernValueSetHandle*>(InvoicingListCombo(outlays, "cmbStatus")->Combo().GetLookupHandle());
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->GetValueSetName(), "AuslageStatus");
    EXPECT_TRUE(values->Sorted);
}

// The three types are created as PC, AL, BK, so neither their order of creation nor the inactive
// one can pass for the expected offer: BK before PC, without AL.
TEST_F(InvoicingListForms, ThePaymentAccountComboOffersOnlyActivePaymentTypesByCodeAndWritesTheChoice) {
    const auto type = [&](const char* code, bool active) {
        auto* t = space.New<TZahlungsTyp>("ZahlungsTyp");
        t->codeMember()->SetAsString(code);
        t->BezeichnungMember()->SetAsString(std::string("Konto ") + code);
        t->aktivMember()->SetAsBoolean(active);
        return t;
    };
    TZahlungsTyp* post = type("PC", true);
    type("AL", false);
    TZahlungsTyp* bank = type("BK", true);
    TOrdner* folder = Folder();
    auto* z = space.New<TZahlung>("Zahlung");
    z->BetragMember()->SetAsCurrency(Amount("250"));
    z->SettypObject(post);
    folder->Add(z);
    TfrmQorKernGridList& f = ShowList("TfrmZahlungList", folder);
    // "Konto" is the second designed column, behind the marker and "Datum".
    Grid().SetCurrentCell(2, Grid().GetFixedRows());
    Round();
    ASSERT_TRUE(f.theGridEditing->OpenEditor());
    Round();
    TKernCombo* combo = InvoicingListCombo(f, "cmbKonto");
    ASSERT_EQ(f.theGridEditing->EditorWidget(), combo);
    EXPECT_EQ(combo->text().toStdString(), "PC");
    TKernList* offered = combo->Combo().LookupList().GetList();
    ASSERT_NE(offered, nullptr);
    std::vector<TKernElement*> types;
    for (int i = 0; i < offered->Count(); ++i) types.push_back(offered->GetElement(i));
    EXPECT_EQ(types, (std::vector<TKernElement*>{bank, post}));
    // Typed "B" finds the bank, Enter writes it into the payment's link.
    QTest::keyClick(combo, Qt::Key_B);
    // The typed letter alone just finds the entry; the payment's link is expected to hold the bank
    // after Enter.
    QTest::keyClick(combo, Qt::Key_Return);
    Round();
    EXPECT_EQ(z->typObject(), bank);
    f.theGridEditing->CloseEditor(true);
    Round();
    // The column is bound to the link itself and not to the type's code, which is what lets the
    // choice replace the linked object.
    EXPECT_EQ(Grid().Columns().GetItem(2)->KernProperties().GetExpression(), "typ");
}

// The moves build on one another: the first two hit an end and change nothing, the third puts
// Porto before Kopien, the fourth puts Ordner behind Porto. Each move must leave the grid without
// a sort order, so that the stored order is the one displayed.
TEST_F(InvoicingListForms, MovingAnOutlayPositionRenumbersTheOrderStopsAtEitherEndAndClearsTheSortOrders) {
    TOrdner* folder = Folder();
    std::vector<TAuslagePosition*> positions;
    for (const char* text : {"Ordner", "Kopien", "Porto"}) {
        auto* p = space.New<TAuslagePosition>("AuslagePosition");
        p->TextMember()->SetAsString(text);
        // Gives 5, 15 and 25, values that a renumbering from 0 can't produce. Unchanged indexes
        // thus show that nothing was renumbered.
        p->OrderIdxMember()->SetAsInteger(static_cast<int32_t>(positions.size()) * 10 + 5);
        folder->Add(p);
        positions.push_back(p);
    }
    auto& f = static_cast<TfrmAuslagePositionList&>(ShowList("TfrmAuslagePositionList", folder));
    const auto order = [&] {
        std::vector<std::string> texts;
        TKernList* shown = f.KernListHandle.GetList();
        for (int i = 0; shown && i < shown->Count(); ++i)
            texts.push_back(static_cast<TAuslagePosition*>(shown->GetElement(i))->TextMember()->GetAsString());
        return texts;
    };
    // In the order of creation (Ordner, Kopien, Porto) and not in the order shown.
    const auto indexes = [&] {
        std::vector<int32_t> result;
        for (TAuslagePosition* p : positions) result.push_back(p->OrderIdxMember()->GetAsInteger());
        return result;
    };
    // Selects the position in the rows as they show.
    const auto select = [&](TAuslagePosition* p) {
        TKernList* shown = f.KernListHandle.GetList();
        // The row is looked up in the displayed list, because sorting may have put the position on
        // a different row from its stored place.
        for (int i = 0; shown && i < shown->Count(); ++i)
            if (shown->GetElement(i) == p) Grid().SetCurrentCell(1, Grid().GetFixedRows() + i);
        Round();
        ASSERT_EQ(f.GetCurrentObject(), p);
    };
    TAuslagePosition* ordner = positions[0];
    TAuslagePosition* porto = positions[2];
    ASSERT_EQ(order(), (std::vector<std::string>{"Ordner", "Kopien", "Porto"}));
    struct Case {
        const char* what;
        TAuslagePosition* moved;
        bool up;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"the first up", ordner, true, {"Ordner", "Kopien", "Porto"}},
        {"the last down", porto, false, {"Ordner", "Kopien", "Porto"}},
        {"the last up", porto, true, {"Ordner", "Porto", "Kopien"}},
        {"the first down", ordner, false, {"Porto", "Ordner", "Kopien"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows sorted by their text the other way round: the move
        // follows the stored order all the same.
        Grid().Columns().GetItem(1)->SetOrder(coDescending);
        // Descending by text shows Porto, Ordner, Kopien. In the third case Porto therefore stands
        // at the top of the grid and yet must move up, from third to second place in the stored
        // order.
        Round();
        select(c.moved);
        QTest::mouseClick(c.up ? f.btnOrderUp : f.btnOrderDown, Qt::LeftButton);
        Round();
        for (int i = 0; i < Grid().Columns().Count(); ++i) EXPECT_EQ(Grid().Columns().GetItem(i)->GetOrder(), coNone);
        EXPECT_EQ(order(), c.order) << ::testing::PrintToString(indexes());
        if (c.order == std::vector<std::string>{"Ordner", "Kopien", "Porto"}) {
            // At either end the indexes keep their 5, 15, 25; a renumbering to 0, 1, 2 would keep
            // the order but still alter every position.
            EXPECT_EQ(indexes(), (std::vector<int32_t>{5, 15, 25})) << "a move beyond the end changes nothing";
        }
    }
    // Renumbered 0, 1, 2 in the new order: Porto, Ordner, Kopien.
    EXPECT_EQ(indexes(), (std::vector<int32_t>{1, 2, 0}));
}

// ---- pictures

TEST_F(InvoiceForms, Screenshot) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    TdmIcons icons;
    projekt->CodeMember()->SetAsString("2026-014 Schulhaus Wiesental");
    chf->BezeichnungMember()->SetAsString("Schweizer Franken");
    chf->ZeichenMember()->SetAsString("CHF");
    auto* kunde = space.New<TFirma>("Firma");
    kunde->NameMember()->SetAsString("Gemeinde Wiesental");
    projekt->SetKundeObject(kunde);
    invoice->DatumMember()->SetAsDate(EncodeDate(2026, 3, 31));
    invoice->VonMember()->SetAsDate(EncodeDate(2026, 3, 1));
    invoice->BisMember()->SetAsDate(EncodeDate(2026, 3, 31));
    TOffeneLeistung* s = OnInvoice(270, "145");
    s->AnsatzKostenMember()->SetAsCurrency(Amount("110"));
    OnInvoice(95, "145")->AnsatzKostenMember()->SetAsCurrency(Amount("110"));
    Save();
    TfrmRechnung& f = Open(invoice);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "InvoiceOpen"));
    // The pictures follow one invoice through its states, so each depends on the step before:
    // open, billed, then posted with its accounting page.
    Click(f.btnVerrechnen);
    ASSERT_TRUE(invoice->VerrechnetMember()->GetAsBoolean());
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "InvoiceBilled"));
    invoice->Buchen(true);
    Round();
    f.PageControl->setCurrentWidget(f.tabBuchhaltung);
    Round();
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "InvoicePosted"));
    f.PageControl->setCurrentWidget(f.tabZusatzfelder);
    Round();
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "InvoiceWeitereInfo"));
}

TEST_F(InvoicingListForms, Screenshot) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    TdmIcons icons;
    projekt->CodeMember()->SetAsString("2026-014");
    user->NameMember()->SetAsString("Meier");
    OnInvoice(270, "145")->TextMember()->SetAsString("Bauleitung Rohbau");
    OnInvoice(95, "145")->TextMember()->SetAsString("Sitzung mit Bauherrschaft");
    OnInvoice(30, "120")->TextMember()->SetAsString("Telefonate");
    TKernObjectList* services = invoice->LeistungenMember();
    // The services were created without looking at their employee; the user is set on each so that
    // the column "Bearbeiter" has a name to show.
    for (int i = 0; i < services->Count(); ++i)
        static_cast<TOffeneLeistung*>(services->GetKernObject(i))->SetBearbeiter(user);
    TKernObject* container = ServiceContainer(invoice);
    ASSERT_NE(container, nullptr);
    TfrmQorKernGridList& f = ShowList("TfrmLeistungInRechnungList", container);
    f.resize(1060, 300);
    Round();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "InvoiceServiceList"));

    // The expenses of an interval and the outlays of one day.
    TOrdner* expenses = Folder();
    const TDateTime day = EncodeDate(2026, 3, 2);
    int offset = 0;
    // The offset dates the three expenses on 2, 3 and 4 March. The interval set below ends on the
    // 3rd, so the hotel isn't in the picture and the sum leaves out its 1250.00.
    for (const auto& [amount, text] : {std::pair{"38.60", "Bahnbillett Bern retour"}, std::pair{"24.50", "Mittagessen"},
                                       std::pair{"1250.00", "Hotel drei Nächte"}}) {
        TOffeneSpesen* e = Expense(amount, day + offset++);
        e->TextMember()->SetAsString(text);
        expenses->Add(e);
    }
    auto* spesen = dynamic_cast<TfrmProjektEintragList*>(&ShowList("TfrmSpesenList", expenses));
    ASSERT_NE(spesen, nullptr);
    spesen->resize(1000, 300);
    spesen->dtpVon->SetDate(day);
    spesen->dtpBis->SetDate(day + 1);
    spesen->chkDatumsintervall->click();
    Round();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(spesen));
    EXPECT_TRUE(SavedScreenshot(*spesen, KALMOR_SCREENSHOT_FOLDER, "ExpenseList"));
    spesen->chkDatumsintervall->click();
    Round();

    TOrdner* outlays = Folder();
    for (const auto& [amount, text] : {std::pair{"2", "Planplots A0"}, std::pair{"12", "Kopien farbig"}}) {
        TOffeneAuslage* o = Outlay(amount, day);
        o->TextMember()->SetAsString(text);
        o->MarginMember()->SetToNull();  // priced by the piece
        o->WertProEinheitIntMember()->SetAsCurrency(Amount("4.80"));
        o->WertProEinheitExtMember()->SetAsCurrency(Amount("6.50"));
        outlays->Add(o);
    }
    auto* auslagen = dynamic_cast<TfrmProjektEintragList*>(&ShowList("TfrmAuslageList", outlays));
    ASSERT_NE(auslagen, nullptr);
    auslagen->resize(1060, 300);
    auslagen->dtpVon->SetDate(day);
    auslagen->chkEinzelnerTag->click();
    Round();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(auslagen));
    EXPECT_TRUE(SavedScreenshot(*auslagen, KALMOR_SCREENSHOT_FOLDER, "OutlayList"));
    auslagen->chkEinzelnerTag->click();
    Round();
    // The service list above used the link type, so it has to be removed before the fixture
    // discards its objects.
    DropLinkType();
}

}  // namespace
}  // namespace kalmor::test
