// The debtor and creditor interfaces over fake extensions: payment
// synchronisation, the choosers, posting through the early-bound
// interfaces, and the business layer's seams.
#include <gtest/gtest.h>

#include "app/AccountingSeams.h"
#include "app/Debitoren.h"
#include "app/ExtDebiTlb.h"
#include "app/qorBuchhaltungCommands.h"
#include "app/qorRechnungCommands.h"
#include "app/Kreditoren.h"
#include "app/tests/AccountingFakes.h"
#include "business/accounting/Debitoren.h"
#include "business/accounting/Kreditoren.h"
#include "business/common/ExtensionKinds.h"
#include "business/tests/LoggedInSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

using namespace app;

// Builds projects, invoices and payments in the logged-in object space and puts fake extensions in
// place of the accounting programs. A test usually installs a fake, gives it the methods the call
// will look for, runs the function and then reads the business objects back.
class Accounting : public LoggedInSpace {
protected:
    TKernSystem* System() { return space_->Session()->GetKernSystem(); }
    // The three values are written through the x members; the grouping test reads database and
    // login back through DatenbankFibuMember and LoginFibuMember.
    TProjekt* NewProjekt(const std::string& konto, const std::string& db = "", const std::string& login = "") {
        auto* p = space_->New<TProjekt>("Projekt");
        p->xPersonenkontoMember()->SetAsString(konto);
        p->xDatenbankFibuMember()->SetAsString(db);
        p->xLoginFibuMember()->SetAsString(login);
        return p;
    }
    TRechnung* NewRechnung(TProjekt* projekt, const std::string& nummer = "R-1") {
        auto* r = space_->New<TRechnung>("Rechnung");
        r->NummerMember()->SetAsString(nummer);
        r->SetProjektObject(projekt);
        return r;
    }
    TZahlung* NewZahlung(TRechnung* invoice, const std::string& nr, Currency amount, TDateTime date) {
        auto* z = space_->New<TZahlung>("Zahlung");
        z->SetrechnungObject(invoice);
        z->belegnummerMember()->SetAsString(nr);
        z->BetragMember()->SetAsCurrency(amount);
        z->DatumMember()->SetAsDateTime(date);
        return z;
    }
    // The kind decides which calls reach the fake: DEBI for debtors, KREDI for creditors, ZAHLIMP
    // for the payment import. The returned pointer lets a test add or replace methods after the
    // installation.
    FakeDispatch* Debi(const std::string& kind = "DEBI") {
        auto* fake = new FakeDispatch;
        extensions.Install(System(), kind, AsVariant(fake));
        return fake;
    }
    // Takes ten-thousandths: 1250000 is 125.00 and 100 is one cent.
    static Currency Cur(int64_t scaled) { return Currency::FromScaled(scaled); }

    FakeExtensions extensions;
};

// A payment list of rows of (Betrag, Datum, Belegnr, Text, Konto, Bankid).
FakeDispatch* PaymentList(std::vector<std::vector<Variant>> rows) {
    auto* list = new FakeDispatch;
    // Eof, Next and the column methods share this one position, which must outlive the function,
    // hence the shared pointer. Nothing sets it back: a list read to its end stays there.
    auto index = std::make_shared<size_t>(0);
    list->methods["Eof"] = [rows, index](const std::vector<Variant>&) { return Variant(*index >= rows.size()); };
    list->methods["Next"] = [index](const std::vector<Variant>&) { ++*index; return Variant(); };
    const char* names[] = {"Betrag", "Datum", "Belegnr", "Text", "Konto", "Bankid"};
    // Each column method reads the row at the current position. Using at() makes a read past the
    // last row, or in a row with too few columns, throw instead of returning garbage.
    for (size_t column = 0; column < 6; ++column)
        list->methods[names[column]] = [rows, index, column](const std::vector<Variant>&) { return rows.at(*index).at(column); };
    return list;
}

}  // namespace

// The extension reports everything paid, advance included, so the amount due is total plus
// advance. The invoice keeps the reported amount less the advance and counts as paid only on an
// exact match.
TEST_F(Accounting, ThePaidAmountLessTheAdvanceSettlesTheInvoiceOnlyWhenItEqualsTheTotal) {
    auto* debi = Debi();
    TRechnung* invoice = NewRechnung(NewProjekt("1100"));
    const int64_t due = invoice->TotalMember()->GetAsCurrency().Scaled +
                        invoice->VorschussEffektivMitMWSTMember()->GetAsCurrency().Scaled;
    std::string askedFor;
    // Keeps the argument to show that the invoice is looked up by its number and not handed over
    // as an object.
    debi->methods["ReadRechnung"] = [&](const std::vector<Variant>& args) {
        askedFor = args.at(0).AsString();
        return Variant();
    };
    // All three rounds use the same invoice, and the exact amount comes first. The round with one
    // cent less therefore also proves that a paid mark already set is taken back; an overpayment
    // does not count as paid either.
    const struct { const char* name; int64_t offset; bool paid; } cases[] = {
        {"exact", 0, true}, {"one cent less", -100, false}, {"one cent more", 100, false}};
    for (const auto& c : cases) {
        debi->Answer("RechnungBetragBezahlt", Variant(Cur(due + c.offset)));
        Debitoren::SynchronizePayments(invoice);
        EXPECT_EQ(invoice->BezahltMember()->GetAsBoolean(), c.paid) << c.name;
        EXPECT_EQ(invoice->xBetragBezahltMember()->GetAsCurrency(),
                  Cur(due + c.offset - invoice->VorschussEffektivMitMWSTMember()->GetAsCurrency().Scaled))
            << c.name;
    }
    EXPECT_EQ(askedFor, "R-1");
}

// Of five rows one matches, two create payments and two are skipped: "12,50" is no amount and
// "05.05.2026" no date. A bad row does not stop the rows after it, as Z-11 shows.
TEST_F(Accounting, PaymentRowsUpdateTheirMatchCreateTheRestAndSkipWhatDoesNotParse) {
    auto* debi = Debi();
    TRechnung* invoice = NewRechnung(NewProjekt("1100"));
    const TDateTime may3 = EncodeDate(2026, 5, 3);
    // Agrees with the first row in number, amount and date. The row writes the number as " Z-7 ",
    // so the blanks must be trimmed before the comparison or a second payment would appear.
    TZahlung* existing = NewZahlung(invoice, "Z-7", Cur(1250000), may3);
    auto* list = PaymentList({
        {Variant("125.00"), Variant("2026-05-03"), Variant(" Z-7 "), Variant("Bank"), Variant("1020"), Variant("B1")},
        {Variant("40.5"), Variant("2026-05-04"), Variant("Z-8"), Variant("Post"), Variant("1010"), Variant("P1")},
        {Variant("12,50"), Variant("2026-05-05"), Variant("Z-9"), Variant(""), Variant("1010"), Variant("")},
        {Variant("10"), Variant("05.05.2026"), Variant("Z-10"), Variant(""), Variant("1010"), Variant("")},
        {Variant("-3.25"), Variant("2026-05-06"), Variant("Z-11"), Variant("Rück"), Variant("1010"), Variant("P2")},
    });
    const Variant listObject = AsVariant(list);
    debi->methods["ReadZahlungen"] = [&](const std::vector<Variant>& args) {
        // The list is asked for with the invoice object itself, unlike ReadRechnung, which gets
        // the number.
        EXPECT_EQ(Unwrap(args.at(0)), invoice);
        return listObject;
    };

    Debitoren::SynchronizePayments(invoice);

    TKernMultiLink* payments = invoice->zahlungenMember();
    ASSERT_EQ(payments->Count(), 3);  // the match, Z-8 and Z-11; the unreadable rows are skipped
    // The match is updated in place: same object, now with the text and account of the row.
    EXPECT_EQ(payments->GetKernObject(0), existing);
    EXPECT_EQ(existing->TextMember()->GetAsString(), "Bank");
    EXPECT_EQ(existing->xKontoMember()->GetAsString(), "1020");
    auto* second = static_cast<TZahlung*>(payments->GetKernObject(1));
    auto* third = static_cast<TZahlung*>(payments->GetKernObject(2));
    EXPECT_EQ(second->BetragMember()->GetAsCurrency(), Cur(405000));
    EXPECT_EQ(second->DatumMember()->GetAsDateTime(), EncodeDate(2026, 5, 4));
    // A negative amount is a valid payment: -3.25 is stored as -32500.
    EXPECT_EQ(third->BetragMember()->GetAsCurrency(), Cur(-32500));

    // One new type per new account, inactive, reused by the next row.
    ASSERT_NE(existing->typObject(), nullptr);
    // The type is found by the account, not by the Bankid. Z-8 creates the type for 1010 with code
    // P1; Z-11 has the same account but P2, and still gets that type with its code unchanged.
    EXPECT_NE(existing->typObject(), second->typObject());
    EXPECT_EQ(second->typObject(), third->typObject());
    TZahlungsTyp* created = second->typObject();
    EXPECT_EQ(created->KontoMember()->GetAsString(), "1010");
    EXPECT_EQ(created->codeMember()->GetAsString(), "P1");
    EXPECT_FALSE(created->aktivMember()->GetAsBoolean());
    EXPECT_EQ(created->BezeichnungMember()->GetAsString(), "automatisch erzeugt durch Zahlungsabgleich");
    // One type for 1020 and one for 1010; the skipped rows added none.
    EXPECT_EQ(System()->GetClassByExpressionName("ZahlungsTyp")->Count(), 2);

    // Read again: nothing doubles.
    Debitoren::SynchronizePayments(invoice);
    EXPECT_EQ(payments->Count(), 3);
}

// With an empty list no payment can cause the paid mark, so it must come from the open amount
// alone.
TEST_F(Accounting, AnInvoiceWithNothingOpenIsPaidAfterAnEmptyPaymentList) {
    auto* debi = Debi();
    TRechnung* invoice = NewRechnung(NewProjekt("1100"));
    // A precondition of the test: were something open on a new invoice, the expectation below
    // would not hold.
    ASSERT_LE(invoice->BetragOffenMember()->GetAsCurrency(), Currency{});
    const Variant empty = AsVariant(PaymentList({}));
    debi->Answer("ReadZahlungen", empty);
    Debitoren::SynchronizePayments(invoice);
    EXPECT_TRUE(invoice->BezahltMember()->GetAsBoolean());
    EXPECT_EQ(invoice->zahlungenMember()->Count(), 0);
}

// The extension is installed and has a method, but none that reads payments. Both the single
// invoice and the run over all of them must then raise the rule error rather than end quietly
// without a result.
TEST_F(Accounting, AnExtensionThatReadsNoPaymentsIsRefused) {
    Debi()->Answer("BucheRechnung", Variant("B-1"));
    TRechnung* invoice = NewRechnung(NewProjekt("1100"));
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { Debitoren::SynchronizePayments(invoice); }),
              "Die aktuelle Debitorenschnittstelle unterstützt keinen Zahlungsabgleich.");
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { Debitoren::SynchronizeAllPayments(); }),
              "Die aktuelle Debitorenschnittstelle unterstützt keinen Zahlungsabgleich.");
}

TEST_F(Accounting, PaymentAmountsAndDatesHaveOneFormat) {
    // An optional sign, digits, and after a point one to four decimals; blanks around it are
    // allowed. A comma, a thousands separator, a bare sign or a trailing point is refused. So is a
    // fifth decimal, as in "1.23456", which would otherwise have to be rounded.
    const struct { const char* text; bool ok; int64_t scaled; } amounts[] = {
        {"12", true, 120000},     {"12.5", true, 125000},  {"-0.0001", true, -1}, {" 7.25 ", true, 72500},
        {"12,50", false, 0},      {"1'200.00", false, 0},  {"", false, 0},        {"12.", false, 0},
        {"1.23456", false, 0},    {"abc", false, 0},       {"+3", true, 30000},   {"-", false, 0}};
    for (const auto& c : amounts) {
        Currency value;
        EXPECT_EQ(Debitoren::ParsePaymentAmount(Variant(c.text), value), c.ok) << c.text;
        // The parsed value is compared only after success; what a refused text leaves in it is not
        // laid down here.
        if (c.ok) {
            EXPECT_EQ(value.Scaled, c.scaled) << c.text;
        }
    }
    // Year, month and day with two digits each for the last two, and the day must exist: 30
    // February is refused although its form is right.
    const struct { const char* text; bool ok; } dates[] = {
        {"2026-05-03", true}, {"2026-02-30", false}, {"03.05.2026", false}, {"2026-5-3", false}, {"", false}};
    for (const auto& c : dates) {
        TDateTime value = 0;
        EXPECT_EQ(Debitoren::ParsePaymentDate(Variant(c.text), value), c.ok) << c.text;
        if (c.ok) {
            // A single row is valid, so the expected date can stand here as a constant.
            EXPECT_EQ(value, EncodeDate(2026, 5, 3));
        }
    }
    Currency value;
    EXPECT_FALSE(Debitoren::ParsePaymentAmount(Variant(12.5), value));  // a binary float is no amount
}

// The rate is multiplied by 10000 and rounded to a whole number: 0.92345678 gives 9234.5678 and so
// 9235, while 0.00004 gives 0.4 and so 0.
TEST_F(Accounting, TheExchangeRateOfAPostingIsAWholeNumberOfTenThousandths) {
    const struct { double rate; int64_t whole; } cases[] = {
        {1.0, 10000}, {1.2345, 12345}, {0.92345678, 9235}, {1.23456, 12346}, {0.00004, 0}, {1234.56789, 12345679}};
    for (const auto& c : cases) {
        const Currency amount = Debitoren::PostingRate(c.rate);
        // Currency has a scale of 10000 of its own, so the factor appears twice: rate 1.2345
        // becomes the amount 12345, held as 123450000.
        EXPECT_EQ(amount, Currency::FromScaled(c.whole * 10000)) << c.rate;
        EXPECT_EQ(CurrToStr(amount), std::to_string(c.whole)) << c.rate;  // exact, no fraction left
    }
}

// The invoices are handed over as B/x, A/y, A/x and must be worked off by database, then login.
TEST_F(Accounting, PaySyncGroupsByAccountingDatabaseAndLoginAndLogsInPerInvoice) {
    auto* debi = Debi();
    std::vector<std::string> order;
    debi->methods["Login"] = [&](const std::vector<Variant>& args) {
        // A login with an argument gets the project of the invoice and is recorded as database and
        // login; the one without arguments opens the whole run.
        auto* projekt = args.empty() ? nullptr : static_cast<TProjekt*>(Unwrap(args[0]));
        order.push_back(projekt ? projekt->DatenbankFibuMember()->GetAsString() + "/" + projekt->LoginFibuMember()->GetAsString()
                                : "login");
        return Variant();
    };
    debi->methods["Logout"] = [&](const std::vector<Variant>&) { order.push_back("logout"); return Variant(); };
    // The status call is where an invoice can be made to fail: R-bad raises, all others answer
    // with an empty value.
    debi->methods["ReadZahlungsStatus"] = [&](const std::vector<Variant>& args) {
        if (static_cast<TRechnung*>(Unwrap(args.at(0)))->NummerMember()->GetAsString() == "R-bad")
            throw Exception("Fibu nicht erreichbar");
        return Variant();
    };
    debi->Answer("HasStatusObj", Variant(false));
    std::vector<TRechnung*> invoices = {NewRechnung(NewProjekt("1", "B", "x"), "R-1"),
                                        NewRechnung(NewProjekt("1", "A", "y"), "R-2"),
                                        NewRechnung(NewProjekt("1", "A", "x"), "R-3")};
    Debitoren::SynchronizePaymentsOf(invoices);
    // The first login and the last logout enclose the run; between them each invoice has its own
    // pair.
    EXPECT_EQ(order, (std::vector<std::string>{"login", "A/x", "logout", "A/y", "logout", "B/x", "logout", "logout"}));

    // A failing invoice ends the run, logged out after it and at the end.
    order.clear();
    // R-bad shares A/y with R-2 and stands before it. A/x is done first, then R-bad fails, so
    // neither R-2 nor the B/x invoice gets a login. The two logouts in the end are that of the
    // failed invoice and that of the run.
    invoices.insert(invoices.begin(), NewRechnung(NewProjekt("1", "A", "y"), "R-bad"));
    EXPECT_EQ(MessageOf([&] { Debitoren::SynchronizePaymentsOf(invoices); }), "Fibu nicht erreichbar");
    EXPECT_EQ(order, (std::vector<std::string>{"login", "A/x", "logout", "A/y", "logout", "logout"}));
}

// A chooser first passes the current text and the project. If the extension answers with Python's
// complaint about the number of arguments, it calls again with the text alone.
TEST_F(Accounting, ChoosersRetryAOneArgumentPythonMethodWithTheCurrentTextOnly) {
    auto* debi = Debi();
    std::vector<size_t> arities;
    debi->methods["SelectKonto"] = [&](const std::vector<Variant>& args) {
        // Recorded before the exception, so the failed first call is counted too and the expected
        // arities are 2, then 1.
        arities.push_back(args.size());
        // Python counts self as well: a method with one parameter "takes 2", and a call with two
        // arguments has "3 were given".
        if (args.size() == 2) throw Exception("TypeError: SelectKonto() takes 2 positional arguments but 3 were given");
        return Variant(args.at(0).AsString() + "-neu");
    };
    debi->methods["SelectKostenstelle"] = [&](const std::vector<Variant>& args) {
        // A method that accepts both arguments gets the project as a real object and is not called
        // a second time.
        EXPECT_NE(Unwrap(args.at(1)), nullptr);
        return Variant("KS-" + args.at(0).AsString());
    };
    // This text is not about the argument count, so it must reach the caller unchanged.
    debi->methods["SelectMandant"] = [](const std::vector<Variant>&) -> Variant { throw Exception("ValueError: kein Mandant"); };
    TProjekt* projekt = NewProjekt("1100");
    EXPECT_EQ(Debitoren::ChooseKonto("3000", projekt), "3000-neu");
    EXPECT_EQ(arities, (std::vector<size_t>{2, 1}));
    EXPECT_EQ(Debitoren::ChooseKostenstelle("7", projekt), "KS-7");
    // Another failure is no retry.
    EXPECT_EQ(MessageOf([&] { Debitoren::ChooseMandant("M"); }), "ValueError: kein Mandant");
}

TEST_F(Accounting, AVatCodeChosenTakesItsRateExactly) {
    auto* debi = Debi();
    // An empty current code gets an empty answer, like a chooser left without a choice; any other
    // code is answered with U81.
    debi->methods["SelectMWSTKuerzel"] = [](const std::vector<Variant>& args) {
        return Variant(args.at(0).AsString() == "" ? "" : "U81");
    };
    debi->Answer("GetMWSTSatz", Variant("8.1"));
    auto* vat = space_->New<TMWSTTyp>("MWSTTyp");
    Debitoren::ChooseVatCode(vat);  // nothing chosen: unchanged
    EXPECT_EQ(vat->CodeMember()->GetAsString(), "");
    // The fake only makes a choice for a code that is not empty, so one is set before the second
    // call.
    vat->CodeMember()->SetAsString("U77");
    Debitoren::ChooseVatCode(vat);
    EXPECT_EQ(vat->CodeMember()->GetAsString(), "U81");
    // The rate arrives as the text "8.1" and is stored as exactly 81000 ten-thousandths.
    EXPECT_EQ(vat->SatzMember()->GetAsCurrency(), Cur(81000));
}

// Runs the commands by their ids, as a caller of the factory would, and reads from one shared list
// which extension method was called for which class of object.
TEST_F(Accounting, TheAccountingCommandsExportDebtorsAndCreditorsAndImportPaymentsThroughTheirExtensions) {
    // CreateCommand finds a command by its id, so both groups are registered before the first run.
    RegisterBuchhaltungCommands();
    RegisterRechnungCommands();
    auto run = [](const char* id, std::vector<TKernObject*> objects) {
        TCmdFactory::ExecuteOnEach(*TCmdFactory::CreateCommand(id), objects);
    };
    // Each call with the object it was given.
    std::vector<std::string> calls;
    // Method name and answer are captured by value because the stored lambda outlives this call;
    // only the list is shared by reference. An argument that holds no business object is recorded
    // as "?".
    auto recorder = [&calls](FakeDispatch* fake, const std::string& method, Variant answer = Variant()) {
        fake->methods[method] = [&calls, method, answer](const std::vector<Variant>& args) {
            TKernObject* object = Unwrap(args.at(0));
            calls.push_back(method + ":" + (object ? object->ClassName() : std::string("?")));
            return answer;
        };
    };
    FakeDispatch* debi = Debi();
    recorder(debi, "CreateDebitor");
    recorder(debi, "UpdateDebitor");
    FakeDispatch* kredi = Debi("KREDI");
    recorder(kredi, "CreateKreditorAdresse", Variant("K-9"));
    recorder(kredi, "UpdateKreditorAdresse");

    TProjekt* projekt = NewProjekt("1100");
    auto* firma = space_->New<TFirma>("Firma");
    // The user is neither project nor company, and the command passes over it without a call or an
    // error.
    run("CMDCREATEDEBITOR", {projekt, firma, user_});
    run("CMDUPDATEDEBITOR", {firma});
    run("CMDCREATEKREDITOR", {projekt, firma});
    run("CMDUPDATEKREDITOR", {firma});
    // Seven objects went in and five calls came out: the debtor command left out the user, and the
    // creditor command left out the project, since it takes the company only.
    EXPECT_EQ(calls, (std::vector<std::string>{"CreateDebitor:TProjekt", "CreateDebitor:TFirma", "UpdateDebitor:TFirma",
                                               "CreateKreditorAdresse:TFirma", "UpdateKreditorAdresse:TFirma"}));
    // The answer of CreateKreditorAdresse is kept in the company as its creditor code.
    EXPECT_EQ(firma->KrediCodeMember()->GetAsString(), "K-9");

    // The payment matching of an invoice asks the payment import for it.
    FakeDispatch* zahlimp = Debi("ZAHLIMP");
    TRechnung* invoice = NewRechnung(projekt, "R-5");
    zahlimp->methods["ReadRechnung"] = [&](const std::vector<Variant>& args) {
        calls.push_back("ReadRechnung:" + args.at(0).AsString());
        return Variant();
    };
    // Total plus advance is the exact amount due, so the import also marks the invoice as paid.
    zahlimp->Answer("RechnungBetragBezahlt", Variant(Cur(invoice->TotalMember()->GetAsCurrency().Scaled +
                                                         invoice->VorschussEffektivMitMWSTMember()->GetAsCurrency().Scaled)));
    run("CMDRECHZAHLUNGSIMPORT", {invoice});
    EXPECT_EQ(calls.back(), "ReadRechnung:R-5");
    EXPECT_TRUE(invoice->BezahltMember()->GetAsBoolean());
}

}  // namespace kalmor::test
