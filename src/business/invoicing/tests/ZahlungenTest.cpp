// Payments, payment types and what an invoice hands to accounting and prints
// on its slip, on an embedded database with invoices of real services and
// expenses: a payment's defaults, proposed amount, account, locks once
// posted, validity and text; a payment type's slip defaults and delete
// check; the slip's parameters from the frozen values, the payment type or
// the settings, the reference number, the coding lines and their error form;
// the invoice's accounts and its posting voucher.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/invoicing/tests/AdvanceSupport.h"
#include "business/invoicing/tests/InvoicingFixture.h"
#include "business/common/glbProjekt.h"
#include "business/common/ObjectValues.h"
#include "business/users/RightKinds.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Rights are answered by a function the test installs with Hold. The constructor starts with a
// supervisor, and a later Hold replaces the whole set instead of adding to it. The person account
// 1234 on the project is what references and debtor lines show, unless a test enters another one
// on the billing address or, for a posted invoice, on the invoice itself.
class Zahlungen : public InvoicingFixture {
protected:
    Zahlungen() {
        TKernOcl::RegisterAsSystemEvaluator();
        // Texts such as "100.00" in the expected strings depend on these format settings and not
        // on the machine's locale.
        SetFormatSettings(SwissGermanFormatSettings());
        Hold({kRightSupervisor});
        projekt->xPersonenkontoMember()->SetAsString("1234");
    }
    // p may be null for an invoice without project. The default number comes back in texts, in the
    // open item number and in the slip's reference, where 2026001 is filled up with zeros on the
    // left.
    TRechnung* NewRechnung(TProjekt* p, const std::string& nummer = "2026001") {
        TRechnung* r = NewInvoice(p);
        r->NummerMember()->SetAsString(nummer);
        return r;
    }
    // An invoice of 800.00 without VAT: 400 minutes at 120.00.
    TRechnung* InvoiceOf800() {
        TRechnung* r = NewRechnung(projekt);
        Bill(Service(400, "120"), r);
        return r;
    }
    TZahlungsTyp* NewTyp(const char* code, const char* bezeichnung) {
        auto* t = space.New<TZahlungsTyp>("ZahlungsTyp");
        t->codeMember()->SetAsString(code);
        t->BezeichnungMember()->SetAsString(bezeichnung);
        return t;
    }
    TZahlung* Payment(TRechnung* r, const char* betrag = nullptr) {
        auto* z = space.New<TZahlung>("Zahlung");
        // The order matters: linking the invoice fills in the open amount when none is entered, so
        // a given betrag has to be there first.
        if (betrag) z->BetragMember()->SetAsCurrency(Amount(betrag));
        z->SetrechnungObject(r);
        return z;
    }
    // The user holds these named right kinds; reading, writing, creating and
    // deleting take the hooks' defaults.
    void Hold(std::vector<int> kinds) {
        // The answer function outlives this call, so it keeps its own copy of kinds. Kinds up to
        // kRightAnyOperation get back the answer they came with, which leaves the decision to the
        // classes; the named kinds above it are granted when they are in the list.
        SetAnsweredRights([kinds](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool given) {
            return kind <= kRightAnyOperation ? given : std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        });
    }
    bool May(TBusinessClassesRoot* o, int right, const char* member = "") {
        return o->CheckRight(space.Session(), right, member);
    }
};

}  // namespace

TEST_F(Zahlungen, APaymentOnAnInvoiceProposesTheAmountStillOpen) {
    TRechnung* r = InvoiceOf800();
    ASSERT_EQ(Of(r->BetragOffenMember()), Amount("800"));
    TZahlung* first = Payment(r);
    EXPECT_EQ(Of(first->BetragMember()), Amount("800"));
    // Lowering the first payment to 300.00 opens 500.00 again, and the next payment proposes just
    // that.
    first->BetragMember()->SetAsCurrency(Amount("300"));
    EXPECT_EQ(Of(r->BetragOffenMember()), Amount("500"));
    EXPECT_EQ(Of(Payment(r)->BetragMember()), Amount("500"));
    // An amount entered before stays.
    EXPECT_EQ(Of(Payment(r, "100")->BetragMember()), Amount("100"));
    // 800.00 - 300.00 - 500.00 - 100.00: the open amount goes below 0 and is not cut off there.
    EXPECT_EQ(Of(r->BetragOffenMember()), Amount("-100"));
}

TEST_F(Zahlungen, APostedPaymentOfAProjectInvoiceKeepsWhatAccountingHasOfIt) {
    auto* z = space.New<TZahlung>("Zahlung");
    EXPECT_EQ(z->DatumMember()->GetAsDateTime(), DateOf(Now()));
    EXPECT_TRUE(z->buchdatumMember()->IsNull());
    EXPECT_EQ(TZahlung::GetClassIconIndexOf(TZahlung::StaticClass()), 51);
    z->BetragMember()->SetAsCurrency(Amount("100"));
    TRechnung* r = NewRechnung(projekt);
    z->SetrechnungObject(r);
    TZahlungsTyp* bank = NewTyp("BANK", "Bank");
    bank->KontoMember()->SetAsString("1020");
    z->SettypObject(bank);
    EXPECT_EQ(z->KontoMember()->GetAsString(), "1020");
    // Without a type the payment shows no account, not the one of the type
    // it had.
    z->SettypObject(nullptr);
    EXPECT_TRUE(z->KontoMember()->IsNull());
    z->SettypObject(bank);
    EXPECT_EQ(z->KontoMember()->GetAsString(), "1020");
    EXPECT_EQ(z->GetStringRepresentation(1), "Bank, 2026001, " + chf->GetStringRepresentation(1) + " 100.00");

    // Asked before posting, so that the refusals below can be put down to gebucht and not to
    // missing rights.
    EXPECT_TRUE(May(z, kRightWrite, "Betrag"));
    EXPECT_TRUE(May(z, kRightDelete));
    z->xKontoMember()->SetAsString("1021");
    z->gebuchtMember()->SetAsBoolean(true);
    EXPECT_EQ(z->KontoMember()->GetAsString(), "1021");  // the account it was posted to
    for (const char* member : {"Betrag", "rechnung", "typ", "Datum", "xKonto", "Text"})
        EXPECT_FALSE(May(z, kRightWrite, member)) << member;
    EXPECT_FALSE(May(z, kRightDelete));
    EXPECT_TRUE(May(z, kRightWrite, "belegnummer"));
    // The refusals are final: no rights entry gives them back.
    SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    // The installed answer now says yes to everything and the payment still refuses, so the lock
    // does not depend on that answer.
    EXPECT_FALSE(May(z, kRightWrite, "Betrag"));
    EXPECT_FALSE(May(z, kRightDelete));
    // Not on an invoice without project.
    r->SetProjektObject(nullptr);
    // gebucht is still true here; what lifts the lock is that the invoice has lost its project.
    EXPECT_TRUE(May(z, kRightDelete));
}

TEST_F(Zahlungen, APaymentNeedsDateInvoiceTypeAndAmountAndIsMadeByManagers) {
    auto* z = space.New<TZahlung>("Zahlung");
    // A new payment starts with today's date, so it has to be cleared for the first message to
    // appear.
    z->DatumMember()->SetToNull();
    std::vector<std::string> messages;
    // The check goes on after the first problem and collects the messages in a fixed order, here
    // four of them.
    EXPECT_FALSE(z->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, (std::vector<std::string>{"keine Zahlungsdatum angegeben", "keine Rechnung zugeordnet",
                                                  "Zahlungstyp fehlt", "Betrag ist 0"}));
    // The context holds a project and an invoice; the default for the member rechnung has to pick
    // the invoice although it comes second.
    TKernObjectList context(space.System());
    context.AddKernObject(projekt);
    TRechnung* r = NewRechnung(projekt);
    context.AddKernObject(r);
    EXPECT_EQ(VariantToObject(TZahlung::GetMemberDefaultFromContextOf(TZahlung::StaticClass(), space.Session(),
                                                                       &context, "rechnung", z)),
              r);
    for (const auto& [kinds, may] : std::vector<std::pair<std::vector<int>, bool>>{
             {{kRightSupervisor}, true}, {{kRightManager}, true}, {{kRightAdmin}, false}, {{}, false}}) {
        Hold(kinds);
        EXPECT_EQ(TZahlung::CheckCreate(TZahlung::StaticClass(), space.Session()), may) << kinds.size();
    }
}

TEST_F(Zahlungen, APaymentTypeCarriesTheSlipDefaultsAndStaysWhileAddressesOrProjectsChooseIt) {
    TZahlungsTyp* t = NewTyp("ESR", "Einzahlungsschein");
    EXPECT_TRUE(t->aktivMember()->GetAsBoolean());
    EXPECT_EQ(t->ESRTeilnehmerMember()->GetAsString(), "00-000000-0");
    EXPECT_EQ(t->BESRKundeMember()->GetAsString(), "000000");
    EXPECT_TRUE(t->ESRReferenz27Member()->GetAsBoolean());
    EXPECT_EQ(t->GetStringRepresentation(1), "ESR, Einzahlungsschein");
    EXPECT_EQ(TZahlungsTyp::GetClassIconIndexOf(TZahlungsTyp::StaticClass()), 52);
    EXPECT_TRUE(May(t, kRightWrite, "Konto"));
    // Without named rights writing is refused while reading is still allowed. Hold passes the
    // plain operations through with the answer given, so the refusal comes from the payment type
    // itself, which wants a named right for writing.
    Hold({});
    EXPECT_FALSE(May(t, kRightWrite, "Konto"));
    EXPECT_TRUE(May(t, kRightRead, "Konto"));
    Hold({kRightSupervisor});

    // Its payments do not keep it.
    auto* z = space.New<TZahlung>("Zahlung");
    z->SettypObject(t);
    // With false, CheckDelete answers by its result; with true it throws an ExonBusinessRuleError
    // whose text names the address or project in the way.
    EXPECT_TRUE(t->CheckDelete(false, nullptr));
    auto* firma = space.New<TFirma>("Firma");
    firma->NameMember()->SetAsString("Muster AG");
    firma->SetzahlungstypObject(t);
    EXPECT_FALSE(t->CheckDelete(false, nullptr));
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { t->CheckDelete(true, nullptr); }),
              "Der Zahlungstyp kann nicht gelöscht werden, da er einer Adresse zugeordnet ist (Adresse: " +
                  firma->GetStringRepresentation(1) + ")");
    // The address has to let go first, so that the project is the one remaining reason and its
    // message is the one thrown.
    firma->SetzahlungstypObject(nullptr);
    projekt->SetxzahlungstypObject(t);
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { t->CheckDelete(true, nullptr); }),
              "Der Zahlungstyp kann nicht gelöscht werden, da er einem Projekt zugeordnet ist (Projekt: " +
                  projekt->GetStringRepresentation(1) + ")");
}

TEST_F(Zahlungen, TheSlipTakesTheFrozenValuesThePaymentTypeOrTheSettings) {
    TRechnung* r = NewRechnung(projekt);
    // Packs the results of GetESRParams into one text: participant, reference length, person
    // account digits, + and B flags, bank and customer. An empty stretch between bars is a flag
    // that is off or an empty text. stellen starts at -1, so a 0 in the text was written by the
    // call.
    auto params = [&] {
        std::string teilnehmer, bank, kunde;
        bool lang = false, plus = false, besr = false;
        int32_t stellen = -1;
        r->GetESRParams(teilnehmer, lang, stellen, plus, besr, bank, kunde, nullptr, RequestReevaluate);
        return teilnehmer + "|" + (lang ? "27" : "16") + "|" + std::to_string(stellen) + "|" + (plus ? "+" : "") +
               "|" + (besr ? "B" : "") + "|" + bank + "|" + kunde;
    };
    EXPECT_EQ(params(), "00-000000-0|16|0||||000000");
    space.Setting<TStringProperty>("VESRKndnNr")->PropertyValueMember()->SetAsString("01-162-8");
    EXPECT_EQ(params(), "01-162-8|16|0||||000000");
    // The project's payment type comes before the settings, the billing
    // address's before the project's.
    TZahlungsTyp* t = NewTyp("ESR", "Einzahlungsschein");
    t->ESRPKStellenMember()->SetAsInteger(4);
    t->BESRMember()->SetAsBoolean(true);
    t->BESRBankMember()->SetAsString("Bank X");
    projekt->SetxzahlungstypObject(t);
    // The type replaces the settings as a whole: 01-162-8 from the settings gives way to the
    // type's own default 00-000000-0, and 27 comes from the type's default for ESRReferenz27.
    EXPECT_EQ(params(), "00-000000-0|27|4||B|Bank X|000000");
    EXPECT_EQ(r->BESRBankMember()->GetAsString(), "Bank X");
    auto* firma = space.New<TFirma>("Firma");
    TZahlungsTyp* own = NewTyp("OWN", "Eigener");
    own->ESRTeilnehmerMember()->SetAsString("01-162-8");
    own->ESRReferenz27Member()->SetAsBoolean(false);
    firma->SetzahlungstypObject(own);
    r->SetxRechnungsadresseObject(firma);
    EXPECT_EQ(params(), "01-162-8|16|0||||000000");
    EXPECT_EQ(r->BESRKundeMember()->GetAsString(), "");  // only for a bank slip
    // A billed invoice keeps what it froze.
    r->verrESRTeilnehmerMember()->SetAsString("03-1-5");
    r->VerrechnetMember()->SetAsBoolean(true);
    // The first nine characters cover the participant and the reference length. The 09-9-9 entered
    // in the type afterwards must not reach the invoice.
    EXPECT_EQ(params().substr(0, 9), "03-1-5|16");
    own->ESRTeilnehmerMember()->SetAsString("09-9-9");
    EXPECT_EQ(r->ESRTeilnehmerMember()->GetAsString(), "03-1-5");
}

TEST_F(Zahlungen, TheReferenceAndTheCodingLinesOfTheSlip) {
    TRechnung* r = InvoiceOf800();
    Payment(r, "100");
    EXPECT_EQ(r->PersonenkontoMember()->GetAsString(), "1234");
    space.Setting<TAuswahlProperty>("VESRRefNrLaenge")->PropertyValueMember()->SetAsInteger(1);
    space.Setting<TIntegerProperty>("PKNrLaenge")->PropertyValueMember()->SetAsInteger(6);
    auto* participant = space.Setting<TStringProperty>("VESRKndnNr");
    participant->PropertyValueMember()->SetAsString("01-162-8");
    // 27 digits: the person account in six, the number in twenty, the check
    // digit 3, in groups of five from the right.
    EXPECT_EQ(r->VESRReferenzNrMember()->GetAsString(), "00 12340 00000 00000 00202 60013");
    // The amount due and the amount still open.
    EXPECT_EQ(r->VESRKodierzeileMember()->GetAsString(), "0100000800002>001234000000000000020260013+ 010001628>");
    // Read from the left: 01 for the slip kind, the amount in hundredths in ten digits, and a
    // check digit over both, so 700.00 becomes 01 0000070000 0 and 800.00 becomes 01 0000080000 2.
    // The reference follows without its spaces, then the participant 01-162-8 with its middle
    // filled up to six digits: 01 000162 8.
    EXPECT_EQ(r->VESRKodierzeileOffenMember()->GetAsString(), "0100000700000>001234000000000000020260013+ 010001628>");
    // ESR+ prints no amount.
    auto* kind = space.Setting<TAuswahlProperty>("VESRBelegart");
    kind->PropertyValueMember()->SetAsInteger(1);
    // Without an amount the front part shrinks to the slip kind 04 and its check digit 2.
    EXPECT_EQ(r->VESRKodierzeileMember()->GetAsString(), "042>001234000000000000020260013+ 010001628>");
    // Without a number the line has no reference.
    r->NummerMember()->SetAsString("");
    EXPECT_EQ(r->VESRKodierzeileMember()->GetAsString(), "042>+ 010001628>");
    kind->PropertyValueMember()->SetAsInteger(0);
    EXPECT_EQ(r->VESRKodierzeileOffenMember()->GetAsString(), "0100000700000>+ 010001628>");
}

TEST_F(Zahlungen, WhatTheSlipCannotBuildShowsAsAnErrorText) {
    TRechnung* r = InvoiceOf800();
    auto* participant = space.Setting<TStringProperty>("VESRKndnNr");
    struct Case {
        const char* number;
        bool ok;
    };
    // The refused numbers break different rules: a wrong check digit, a missing second dash, a
    // plus in place of a dash, seven digits in the middle, an empty middle. The check digits of
    // 01-1234567-7 and of 01--4, with its middle filled with zeros, are correct by the modulo 10
    // recursive method, so it is the middle part that gets them refused.
    for (const Case& c : {Case{"01-162-8", true}, Case{"01-162-9", false}, Case{"01-1628", false}, Case{"01+162-8", false},
                          Case{"01-1234567-7", false}, Case{"01--4", false},
                          Case{"", false}}) {  // an empty setting is no number, not the default
        participant->PropertyValueMember()->SetAsString(c.number);
        const std::string line = r->VESRKodierzeileMember()->GetAsString();
        const std::string open = r->VESRKodierzeileOffenMember()->GetAsString();
        if (c.ok) {
            EXPECT_EQ(line.substr(0, 13), "0100000800002") << c.number;
        } else {
            EXPECT_EQ(line, "#FEHLER#:ESR Teilnehmernummer ungültig#") << c.number;
            EXPECT_EQ(open, line) << c.number;
        }
    }
    space.Setting<TAuswahlProperty>("VESRBESRAuswahl")->PropertyValueMember()->SetAsInteger(1);
    participant->PropertyValueMember()->SetAsString("01-162-8");
    auto* customer = space.Setting<TStringProperty>("BESRKndnNr");
    EXPECT_EQ(r->VESRReferenzNrMember()->GetAsString(), "#FEHLER#:BESR Kundenummer fehlt#")
        << "an existing empty setting is no customer number, not the default";
    customer->PropertyValueMember()->SetAsString("12345");
    EXPECT_EQ(r->VESRReferenzNrMember()->GetAsString(), "#FEHLER#:BESR Kundennummer Länge falsch#");
    customer->PropertyValueMember()->SetAsString("123456");
    // Customer number 123456, the invoice number in nine digits as 002026001, and the check digit
    // 2.
    EXPECT_EQ(r->VESRReferenzNrMember()->GetAsString(), "1 23456 00202 60012");  // 16 digits, the customer first
}

TEST_F(Zahlungen, TheAccountsOfAnInvoiceAreTheProjectsUntilPosted) {
    projekt->xErtragskontoLeistungenMember()->SetAsString("3000");
    projekt->xDebitorKontoMember()->SetAsString("1100");
    TRechnung* r = InvoiceOf800();
    EXPECT_EQ(r->ErtragskontoLeistungenMember()->GetAsString(), "3000");
    // The billing address's person account comes before the project's.
    auto* firma = space.New<TFirma>("Firma");
    firma->PersonenkontoMember()->SetAsString("5678");
    r->SetxRechnungsadresseObject(firma);
    EXPECT_EQ(r->PersonenkontoMember()->GetAsString(), "5678");
    // The voucher is worked out from the invoice and exists before anything is posted, with the
    // project's debtor account and an empty voucher number.
    auto* voucher = static_cast<TBeleg*>(r->buchungsbelegMember()->GetKernObject());
    ASSERT_NE(voucher, nullptr);
    EXPECT_EQ(voucher->SammelKontoMember()->GetAsString(), "1100");
    EXPECT_EQ(voucher->BelegNRMember()->GetAsString(), "");

    // The bh members hold what was used for the posting. They are filled before Gebucht is set and
    // take over with it: 3001 for 3000, 9999 for the 5678 of the address, 1101 for 1100.
    r->bhEKontoLeistungenMember()->SetAsString("3001");
    r->bhPersonenkontoMember()->SetAsString("9999");
    r->bhDebiKontoMember()->SetAsString("1101");
    r->BelegnrMember()->SetAsString("B-17");
    r->GebuchtMember()->SetAsBoolean(true);
    EXPECT_EQ(r->ErtragskontoLeistungenMember()->GetAsString(), "3001");
    EXPECT_EQ(r->PersonenkontoMember()->GetAsString(), "9999");
    voucher = static_cast<TBeleg*>(r->buchungsbelegMember()->GetKernObject());
    EXPECT_EQ(voucher->SammelKontoMember()->GetAsString(), "1101");
    EXPECT_EQ(voucher->BelegNRMember()->GetAsString(), "B-17");
    auto* debtor = static_cast<TBuchung*>(voucher->BuchungenMember()->GetKernObject(0));
    EXPECT_EQ(debtor->KontoMember()->GetAsString(), "1101");
    EXPECT_EQ(debtor->PKNrMember()->GetAsString(), "9999");
    // Without project there is neither an account nor a voucher.
    TRechnung* bare = NewRechnung(nullptr);
    EXPECT_EQ(bare->ErtragskontoSpesenMember()->GetAsString(), "");
    EXPECT_EQ(bare->buchungsbelegMember()->GetKernObject(), nullptr);
}

namespace {

// The voucher's lines as side, account, cost centre, net and VAT.
struct Line {
    // true is the credit side, printed as H; false is the debit side, printed as S.
    bool credit;
    std::string konto, kst;
    Currency net, vat;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
    // GoogleTest prints lines with this when a comparison fails. Amounts appear as the scaled
    // integer of Currency, without a decimal point.
    return os << (l.credit ? "H " : "S ") << l.konto << " " << l.kst << " " << l.net.Scaled << " " << l.vat.Scaled;
}

// Builds one invoice that the tests vary: services of 400.00 and 205.00 and expenses of 120.00,
// with 7.7 % VAT, 780.85 in total. Voucher, Buchungen and Lines ask the invoice anew on each call,
// so a setting or member changed between two calls shows in the next result.
class Buchungsbeleg : public Zahlungen {
protected:
    Buchungsbeleg() {
        projekt->xDebitorKontoMember()->SetAsString("1100");
        projekt->xErtragskontoLeistungenMember()->SetAsString("3000");
        projekt->xErtragskontoSpesenMember()->SetAsString("3200");
        projekt->BeschriebMember()->SetAsString("Umbau");
        auto* vat = space.New<TMWSTTyp>("MWSTTyp");
        vat->CodeMember()->SetAsString("N");
        vat->SatzMember()->SetAsCurrency(Amount("7.7"));
        projekt->SetxMWSTTypObject(vat);
        // The two settings are held so that a test can fill them; as long as RabattKonto is not
        // filled, a discount goes into the service lines.
        rabattKonto = space.Setting<TStringProperty>("RabattKonto");
        buchungsText = space.Setting<TStringProperty>("BuchungsText");
        // Two service rows (two cost centres) and one expense row.
        r = NewRechnung(projekt);
        for (const auto& [minutes, rate, kst] : {std::tuple{200, "120", "K1"}, std::tuple{100, "123", "K2"}}) {
            TOffeneLeistung* s = Service(minutes, rate);
            s->xKostenstelleMember()->SetAsString(kst);
            Bill(s, r);
        }
        TOffeneSpesen* e = Expense("120");
        e->xKostenstelleMember()->SetAsString("E");
        Bill(e, r);
    }
    TBeleg* Voucher() { return static_cast<TBeleg*>(r->buchungsbelegMember()->GetKernObject()); }
    std::vector<TBuchung*> Buchungen() {
        std::vector<TBuchung*> all;
        if (TBeleg* voucher = Voucher())
            for (int i = 0; i < voucher->BuchungenMember()->Count(); ++i)
                all.push_back(static_cast<TBuchung*>(voucher->BuchungenMember()->GetKernObject(i)));
        return all;
    }
    std::vector<Line> Lines() {
        std::vector<Line> lines;
        for (TBuchung* b : Buchungen())
            lines.push_back({b->IstHabenMember()->GetAsBoolean(), b->KontoMember()->GetAsString(),
                             b->KostenstelleMember()->GetAsString(), Of(b->BetragMember()), Of(b->BetragSteuerMember())});
        return lines;
    }

    TStringProperty* rabattKonto = nullptr;
    TStringProperty* buchungsText = nullptr;
    TRechnung* r = nullptr;
};

}  // namespace

TEST_F(Buchungsbeleg, TheRowsAreCreditedAndTheDebtorIsDebitedTheGrossSumFirst) {
    // 400.00 and 205.00 with 7.7 % VAT (30.80, 15.785 rounded to 15.80),
    // 120.00 of expenses with 9.24 rounded to 9.25.
    const Currency gross = Amount("780.85");
    ASSERT_EQ(Of(r->TotalMember()), gross);
    // The debtor's debit comes first and carries the gross in the net column with no VAT. The
    // credits are 430.80, 220.80 and 129.25, together 780.85, which is why Bilanz is 0 below.
    EXPECT_EQ(Lines(), (std::vector<Line>{{false, "1100", "", gross, {}},
                                          {true, "3000", "K1", Amount("400"), Amount("30.80")},
                                          {true, "3000", "K2", Amount("205"), Amount("15.80")},
                                          {true, "3200", "E", Amount("120"), Amount("9.25")}}));
    TBuchung* debtor = Buchungen().front();
    EXPECT_EQ(debtor->OPNrMember()->GetAsString(), "2026001");
    EXPECT_EQ(debtor->PKNrMember()->GetAsString(), "1234");
    EXPECT_EQ(Of(Voucher()->BilanzMember()), Currency{});
    // The invoice amount is the invoice's total, not a sum of the lines.
    EXPECT_EQ(Of(Voucher()->RechnungsBetragMember()), gross);
    EXPECT_EQ(Voucher()->RechnungMember()->GetKernObject(), r);
    EXPECT_EQ(Voucher()->DatumMember()->GetAsDateTime(), r->DatumMember()->GetAsDateTime());
}

TEST_F(Buchungsbeleg, ADiscountWithADiscountAccountHasALineOfItsOwn) {
    r->RabattProzentMember()->SetAsCurrency(Amount("10"));
    ASSERT_EQ(Of(r->TotalRabattBetragMember()), Amount("60.50"));
    ASSERT_EQ(Of(r->LeistMWSTMember()), Amount("41.90"));  // 7.7 % of 360.00 and 184.50, rounded
    // Without a discount account the service lines carry the discounted
    // values.
    const Currency gross = Of(r->TotalMember());
    EXPECT_EQ(gross, Amount("715.65"));
    // 387.70 and 198.70 for the services plus an unchanged 129.25 for the expenses, which the
    // discount does not touch, make 715.65.
    EXPECT_EQ(Lines(), (std::vector<Line>{{false, "1100", "", gross, {}},
                                          {true, "3000", "K1", Amount("360"), Amount("27.70")},
                                          {true, "3000", "K2", Amount("184.50"), Amount("14.20")},
                                          {true, "3200", "E", Amount("120"), Amount("9.25")}}));
    // With one, the undiscounted values and a line of -TotalRabattBetrag
    // carrying the rest of the VAT.
    projekt->xKostenstelleLeistungenMember()->SetAsString("PK");
    rabattKonto->PropertyValueMember()->SetAsString("3900");
    // The rows now carry 46.60 of VAT while the invoice owes 41.90, so the discount line takes
    // -4.70. Working it out as a difference, and not as 7.7 % of 60.50 rounded to 4.65, keeps the
    // sum at 715.65 and the voucher balanced.
    EXPECT_EQ(Lines(), (std::vector<Line>{{false, "1100", "", gross, {}},
                                          {true, "3000", "K1", Amount("400"), Amount("30.80")},
                                          {true, "3000", "K2", Amount("205"), Amount("15.80")},
                                          {true, "3200", "E", Amount("120"), Amount("9.25")},
                                          {true, "3900", "PK", Amount("-60.50"), Amount("-4.70")}}));
    EXPECT_EQ(Buchungen().back()->MWSTCodeMember()->GetAsString(), "N");
    EXPECT_EQ(Of(Voucher()->BilanzMember()), Currency{});
    // A posted invoice books the discount on the account it froze.
    r->bhRabattKontoMember()->SetAsString("3901");
    r->GebuchtMember()->SetAsBoolean(true);
    EXPECT_EQ(Lines().back().konto, "3901");
}

TEST_F(Buchungsbeleg, TheBookingTextFollowsTheSetting) {
    // The voucher's own text comes first, then those of its four lines, which is where the five
    // equal texts come from.
    const auto texts = [&] {
        std::vector<std::string> all = {Voucher()->BuchungstextMember()->GetAsString()};
        for (TBuchung* b : Buchungen()) all.push_back(b->BuchungsTextMember()->GetAsString());
        return all;
    };
    EXPECT_EQ(texts(), std::vector<std::string>(5, "2026001, Umbau"));
    // Names between percent signs are replaced by the invoice's values, and a path such as
    // projekt.code leads on to the project, whose code here is P.
    buchungsText->PropertyValueMember()->SetAsString("Rechnung %nummer% (%projekt.code%)");
    EXPECT_EQ(texts(), std::vector<std::string>(5, "Rechnung 2026001 (P)"));
    // A description of the posting replaces it.
    r->bhBeschriebMember()->SetAsString("Schlussrechnung");
    EXPECT_EQ(texts(), std::vector<std::string>(5, "Schlussrechnung"));
}

TEST_F(Buchungsbeleg, DeductedAdvancesCreditTheDebtorAndShareADebitLinePerAccountCostCentreAndCode) {
    projekt->xVorschussKontoMember()->SetAsString("2030");
    auto deduct = [&](const char* gross, const char* account) {
        auto* v = space.New<TVorschuss>("Vorschuss");
        v->AutoAufRechnungMember()->SetAsBoolean(false);
        v->SetProjektObject(projekt);
        // With IsNetto off the amounts include VAT: 107.70 is 100.00 plus 7.70 at 7.7 %.
        v->IsNettoMember()->SetAsBoolean(false);
        v->MWSTSatzMember()->SetAsCurrency(Amount("7.7"));
        v->MWSTCodeMember()->SetAsString("N");
        v->KostenstelleMember()->SetAsString("V");
        v->BetragMember()->SetAsCurrency(Amount(gross));
        // An advance without an account of its own is booked on the project's 2030.
        if (*account) v->xVorschusskontoMember()->SetAsString(account);
        DeductAdvance(r, v)->BetragMember()->SetAsCurrency(Amount(gross));
    };
    deduct("107.70", "");
    deduct("53.85", "");
    deduct("215.40", "2031");
    ASSERT_EQ(Of(r->VorschussEffektivMitMWSTMember()), Amount("376.95"));
    const Currency gross = Amount("780.85");
    // The debtor gets back 107.70 + 53.85 + 215.40 = 376.95 on the credit side. Against it stand
    // two debit lines: the first two advances agree in account, cost centre and code and share
    // 2030 with 100.00 + 50.00 net and 7.70 + 3.85 VAT; the third is alone on 2031.
    EXPECT_EQ(Lines(), (std::vector<Line>{{false, "1100", "", gross, {}},
                                          {true, "3000", "K1", Amount("400"), Amount("30.80")},
                                          {true, "3000", "K2", Amount("205"), Amount("15.80")},
                                          {true, "3200", "E", Amount("120"), Amount("9.25")},
                                          {true, "1100", "", Amount("376.95"), {}},
                                          {false, "2030", "V", Amount("150"), Amount("11.55")},
                                          {false, "2031", "V", Amount("200"), Amount("15.40")}}));
    EXPECT_EQ(Buchungen()[4]->OPNrMember()->GetAsString(), "2026001");
    EXPECT_EQ(Of(Voucher()->BilanzMember()), Currency{});
    EXPECT_EQ(Of(Voucher()->RechnungsBetragMember()), Of(r->TotalMember()));
}

TEST_F(Buchungsbeleg, StoredRowsWithoutDiscountedValuesAndADiscountOnNoAccountBookOneServiceLine) {
    Hold({kRightAdmin, kRightSupervisor});
    glbProjekt::SetCommandLine({"/SUPER"});
    // Replaces the service rows by one of 605.00 with 46.60 VAT on account 3400 and cost centre
    // KH. The row gets no discounted value, and the discount is entered after it.
    r->SetTotal("Leistungen", 300, 300, Amount("605"), Amount("605"), {}, "N", Amount("46.60"), "KH", "3400");
    r->RabattProzentMember()->SetAsCurrency(Amount("10"));
    r->RabattMember()->SetAsBoolean(true);
    // Billed, the invoice reads the service row it stored.
    r->verrLeistMWSTSatzMember()->SetAsCurrency(Amount("7.7"));
    r->verrLeistMWSTCodeMember()->SetAsString("N");
    r->VerrechnetMember()->SetAsBoolean(true);
    // 605.00 less 10 %, with 7.7 % VAT of that rounded to 0.05.
    ASSERT_EQ(Of(r->LeistWertExtNachRabattMember()), Amount("544.50"));
    ASSERT_EQ(Of(r->LeistMWSTMember()), Amount("41.95"));
    // Without a discounted value in the row there is nothing to book per row, so the service is
    // one line on the project's 3000 without cost centre: 605.00 - 60.50 = 544.50, and 41.95 VAT
    // on top makes 586.45.
    EXPECT_EQ(Lines(), (std::vector<Line>{{false, "1100", "", Amount("586.45"), {}},
                                          {true, "3000", "", Amount("544.50"), Amount("41.95")}}));
    EXPECT_EQ(Buchungen()[1]->MWSTCodeMember()->GetAsString(), "N");
    // With a discount account the row keeps its account and undiscounted
    // value, and the discount has its line.
    rabattKonto->PropertyValueMember()->SetAsString("3900");
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], (Line{true, "3400", "KH", Amount("605"), Amount("46.60")}));
    EXPECT_EQ(lines[2].konto, "3900");
    EXPECT_EQ(lines[2].net, Amount("-60.50"));
    // The balance also covers the VAT of the discount line, which the checks above do not name.
    EXPECT_EQ(Of(Voucher()->BilanzMember()), Currency{});
}

}  // namespace kalmor::test
