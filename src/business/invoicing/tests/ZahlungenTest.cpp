// Payments, payment types and the payment slip of invoices on an embedded
// database: a payment's defaults, account, locks once posted, validity and
// text; a payment type's slip defaults and delete check; the slip's
// parameters from the frozen values, the payment type or the settings, the
// reference number, the coding line and its error form, the accounts of an
// invoice and the voucher of an invoice without project.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"
#include "kern/KernClassFactory.h"
#include "kern/KernRTInfo.h"
#include "business/services/ObjectValues.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "business/users/RightKinds.h"
#include "foundation/VESRUtils.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// With the Swiss settings of the tests: "800.00".
Currency A(const char* text) { return StrToCurr(text); }


// Invoices whose amounts and total rows the test gives, for the voucher and
// the slip: the amounts are those of StandIn(); the rows are made by the
// test.
struct TStandInAmounts {
    Currency Total, Offen, Rabatt, LeistNachRabatt, LeistMWST;
    std::string LeistMWSTCode;
    std::vector<TKernObject*> Leistungen, Spesen, Auslagen;
};
constinit inline ProcessValue<TStandInAmounts> standIn{"test.StandInAmounts"};
TStandInAmounts& StandIn() { return *standIn; }

class TStandInRechnung : public TRechnung {
    KERN_CLASS(TStandInRechnung, TRechnung)
public:
    using TRechnung::TRechnung;
    void DeriveTotal(TKernElement* m, bool) override { Set(m, StandIn().Total); }
    void DeriveBetragOffen(TKernElement* m, bool) override { Set(m, StandIn().Offen); }
    void DeriveTotalRabattBetrag(TKernElement* m, bool) override { Set(m, StandIn().Rabatt); }
    void DeriveLeistWertExtNachRabatt(TKernElement* m, bool) override { Set(m, StandIn().LeistNachRabatt); }
    void DeriveLeistMWST(TKernElement* m, bool) override { Set(m, StandIn().LeistMWST); }
    void DeriveLeistMWSTCode(TKernElement* m, bool) override {
        static_cast<TxonString*>(m)->SetAsString(StandIn().LeistMWSTCode);
    }
    void DeriveVorschussBetrag(TKernElement* m, bool) override { Set(m, Currency{}); }
    void DeriveVorschussEffektiv(TKernElement* m, bool) override { Set(m, Currency{}); }
    void DeriveVorschussEffektivMitMWST(TKernElement* m, bool) override { Set(m, Currency{}); }
    void DeriveValutaDatum(TKernElement* m, bool) override { static_cast<TKernAttribute*>(m)->SetToNull(); }
    void DeriveTotaleLeistungen(TKernElement* m, bool) override { Fill(m, StandIn().Leistungen); }
    void DeriveTotaleSpesen(TKernElement* m, bool) override { Fill(m, StandIn().Spesen); }
    void DeriveTotaleAuslagen(TKernElement* m, bool) override { Fill(m, StandIn().Auslagen); }

private:
    static void Set(TKernElement* m, Currency c) { static_cast<TxonCurrency*>(m)->SetAsCurrency(c); }
    static void Fill(TKernElement* m, const std::vector<TKernObject*>& rows) {
        auto* list = static_cast<TKernObjectList*>(m);
        list->Clear();
        for (TKernObject* row : rows) list->AddKernObject(row);
    }
};

// A total row whose VAT is the amount the test gives it.
class TStandInTotal : public TRechnungsTotal {
    KERN_CLASS(TStandInTotal, TRechnungsTotal)
public:
    using TRechnungsTotal::TRechnungsTotal;
    void DeriveMWSTBetrag(TKernElement* m, bool) override {
        static_cast<TxonCurrency*>(m)->SetAsCurrency(xMWSTBetragMember()->GetAsCurrency());
    }
};

TKernGeneratedClassInstaller StandInInstaller() {
    RegisterKernClassFactory(KernObjectClassFactory<TStandInRechnung>());
    RegisterKernClassFactory(KernObjectClassFactory<TStandInTotal>());
    StandIn() = TStandInAmounts{};
    return [](TKernGeneratedClassList& classes) {
        GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes);
        for (int i = 0; i < classes.Count(); ++i) {
            auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
            if (d->ModelClassName == "Rechnung") d->Class = TStandInRechnung::StaticClass();
            if (d->ModelClassName == "RechnungsTotal") d->Class = TStandInTotal::StaticClass();
        }
    };
}

class Zahlungen : public ::testing::Test {
protected:
    Zahlungen() {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        space = std::make_unique<SystemSpace>(AnsweredUserInstaller(StandInInstaller()));
        user = space->New<TProjektbearbeiter>("Projektbearbeiter");
        user->AktivMember()->SetAsBoolean(true);
        user->KuerzelMember()->SetAsString("AM");
        space->Session()->SetLoginObject(user);
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool given) {
            return kind <= kRightAnyOperation ? given : held.count(kind) > 0;
        });
        projekt = space->New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P1");
        projekt->xPersonenkontoMember()->SetAsString("1234");
    }
    TRechnung* NewRechnung(TProjekt* p, const std::string& nummer = "2026001") {
        auto* r = space->New<TRechnung>("Rechnung");
        r->NummerMember()->SetAsString(nummer);
        r->SetProjektObject(p);
        return r;
    }
    TZahlungsTyp* NewTyp(const char* code, const char* bezeichnung) {
        auto* t = space->New<TZahlungsTyp>("ZahlungsTyp");
        t->codeMember()->SetAsString(code);
        t->BezeichnungMember()->SetAsString(bezeichnung);
        return t;
    }
    // A total row: account, VAT code, external value, its VAT, and the same
    // after the discount.
    TKernObject* Row(const char* konto, const char* code, const char* wert, const char* mwst, const char* wertRabatt = "",
                     const char* mwstRabatt = "") {
        TRechnungsTotal* row = space->New<TStandInTotal>();  // the installed class of the rows
        row->ErtragsKontoMember()->SetAsString(konto);
        row->MWSTCodeMember()->SetAsString(code);
        row->KostenstelleMember()->SetAsString("KS1");
        row->WertExtMember()->SetAsCurrency(A(wert));
        row->xMWSTBetragMember()->SetAsCurrency(A(mwst));
        if (*wertRabatt) row->WertExtRabattMember()->SetAsCurrency(A(wertRabatt));
        else row->WertExtRabattMember()->SetToNull();
        if (*mwstRabatt) row->MWSTBetragRabattMember()->SetAsCurrency(A(mwstRabatt));
        return row;
    }
    bool May(TBusinessClassesRoot* o, int right, const char* member = "") {
        return o->CheckRight(space->Session(), right, member);
    }

    std::unique_ptr<SystemSpace> space;
    std::set<int> held = {kRightSupervisor};
    TProjektbearbeiter* user = nullptr;
    TProjekt* projekt = nullptr;
};

}  // namespace

TEST_F(Zahlungen, APostedPaymentOfAProjectInvoiceKeepsWhatAccountingHasOfIt) {
    auto* z = space->New<TZahlung>("Zahlung");
    EXPECT_EQ(z->DatumMember()->GetAsDateTime(), DateOf(Now()));
    EXPECT_TRUE(z->buchdatumMember()->IsNull());
    EXPECT_EQ(TZahlung::GetClassIconIndexOf(TZahlung::StaticClass()), 51);
    // An amount entered before is not replaced by the open amount.
    z->BetragMember()->SetAsCurrency(A("100.00"));
    TRechnung* r = NewRechnung(projekt);
    z->SetrechnungObject(r);
    EXPECT_EQ(z->BetragMember()->GetAsCurrency(), A("100.00"));
    TZahlungsTyp* bank = NewTyp("BANK", "Bank");
    bank->KontoMember()->SetAsString("1020");
    z->SettypObject(bank);
    EXPECT_EQ(z->KontoMember()->GetAsString(), "1020");
    EXPECT_EQ(z->GetStringRepresentation(1), "Bank, 2026001, 100.00");

    EXPECT_TRUE(May(z, kRightWrite, "Betrag"));
    EXPECT_TRUE(May(z, kRightDelete));
    z->xKontoMember()->SetAsString("1021");
    z->gebuchtMember()->SetAsBoolean(true);
    EXPECT_EQ(z->KontoMember()->GetAsString(), "1021");  // the account it was posted to
    for (const char* member : {"Betrag", "rechnung", "typ", "Datum", "xKonto", "Text"})
        EXPECT_FALSE(May(z, kRightWrite, member)) << member;
    EXPECT_FALSE(May(z, kRightDelete));
    EXPECT_TRUE(May(z, kRightWrite, "belegnummer"));
    // Not on an invoice without project.
    r->SetProjektObject(nullptr);
    EXPECT_TRUE(May(z, kRightDelete));
}

TEST_F(Zahlungen, APaymentNeedsDateInvoiceTypeAndAmountAndIsMadeByManagers) {
    auto* z = space->New<TZahlung>("Zahlung");
    z->DatumMember()->SetToNull();
    std::vector<std::string> messages;
    EXPECT_FALSE(z->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, (std::vector<std::string>{"keine Zahlungsdatum angegeben", "keine Rechnung zugeordnet",
                                                  "Zahlungstyp fehlt", "Betrag ist 0"}));
    TKernObjectList context(space->System());
    context.AddKernObject(projekt);
    TRechnung* r = NewRechnung(projekt);
    context.AddKernObject(r);
    EXPECT_EQ(VariantToObject(TZahlung::GetMemberDefaultFromContextOf(TZahlung::StaticClass(), space->Session(),
                                                                       &context, "rechnung", z)),
              r);
    EXPECT_TRUE(TZahlung::CheckCreate(TZahlung::StaticClass(), space->Session()));
    held = {kRightManager};
    EXPECT_TRUE(TZahlung::CheckCreate(TZahlung::StaticClass(), space->Session()));
    held = {};
    EXPECT_FALSE(TZahlung::CheckCreate(TZahlung::StaticClass(), space->Session()));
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
    held = {};
    EXPECT_FALSE(May(t, kRightWrite, "Konto"));
    EXPECT_TRUE(May(t, kRightRead, "Konto"));
    held = {kRightSupervisor};

    // Its payments do not keep it.
    auto* z = space->New<TZahlung>("Zahlung");
    z->SettypObject(t);
    EXPECT_TRUE(t->CheckDelete(false, nullptr));
    auto* firma = space->New<TFirma>("Firma");
    firma->NameMember()->SetAsString("Muster AG");
    firma->SetzahlungstypObject(t);
    EXPECT_FALSE(t->CheckDelete(false, nullptr));
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { t->CheckDelete(true, nullptr); }),
              "Der Zahlungstyp kann nicht gelöscht werden, da er einer Adresse zugeordnet ist (Adresse: " +
                  firma->GetStringRepresentation(1) + ")");
    firma->SetzahlungstypObject(nullptr);
    projekt->SetxzahlungstypObject(t);
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { t->CheckDelete(true, nullptr); }),
              "Der Zahlungstyp kann nicht gelöscht werden, da er einem Projekt zugeordnet ist (Projekt: " +
                  projekt->GetStringRepresentation(1) + ")");
}

TEST_F(Zahlungen, TheSlipTakesTheFrozenValuesThePaymentTypeOrTheSettings) {
    TRechnung* r = NewRechnung(projekt);
    auto params = [&] {
        std::string teilnehmer, bank, kunde;
        bool lang = false, plus = false, besr = false;
        int32_t stellen = -1;
        r->GetESRParams(teilnehmer, lang, stellen, plus, besr, bank, kunde, nullptr, RequestReevaluate);
        return teilnehmer + "|" + (lang ? "27" : "16") + "|" + std::to_string(stellen) + "|" + (plus ? "+" : "") +
               "|" + (besr ? "B" : "") + "|" + bank + "|" + kunde;
    };
    EXPECT_EQ(params(), "00-000000-0|16|0||||000000");
    space->Setting<TStringProperty>("VESRKndnNr")->PropertyValueMember()->SetAsString("01-162-8");
    EXPECT_EQ(params(), "01-162-8|16|0||||000000");
    // The project's payment type comes before the settings, the billing
    // address's before the project's.
    TZahlungsTyp* t = NewTyp("ESR", "Einzahlungsschein");
    t->ESRPKStellenMember()->SetAsInteger(4);
    t->BESRMember()->SetAsBoolean(true);
    t->BESRBankMember()->SetAsString("Bank X");
    projekt->SetxzahlungstypObject(t);
    EXPECT_EQ(params(), "00-000000-0|27|4||B|Bank X|000000");
    EXPECT_EQ(r->BESRBankMember()->GetAsString(), "Bank X");
    auto* firma = space->New<TFirma>("Firma");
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
    EXPECT_EQ(params().substr(0, 9), "03-1-5|16");
    own->ESRTeilnehmerMember()->SetAsString("09-9-9");
    EXPECT_EQ(r->ESRTeilnehmerMember()->GetAsString(), "03-1-5");
}

TEST_F(Zahlungen, TheReferenceAndTheCodingLineOfTheSlip) {
    TRechnung* r = NewRechnung(projekt);
    EXPECT_EQ(r->PersonenkontoMember()->GetAsString(), "1234");
    // ESR+: no amount is printed.
    space->Setting<TAuswahlProperty>("VESRBelegart")->PropertyValueMember()->SetAsInteger(1);
    space->Setting<TAuswahlProperty>("VESRRefNrLaenge")->PropertyValueMember()->SetAsInteger(1);
    space->Setting<TIntegerProperty>("PKNrLaenge")->PropertyValueMember()->SetAsInteger(6);
    auto* participant = space->Setting<TStringProperty>("VESRKndnNr");
    participant->PropertyValueMember()->SetAsString("01-162-8");
    const std::string reference = r->VESRReferenzNrMember()->GetAsString();
    std::string digits;
    for (char c : reference)
        if (c != ' ') digits += c;
    ASSERT_EQ(digits.size(), 27u) << reference;
    EXPECT_EQ(digits.substr(0, 6), "001234");  // the person account in its six digits
    EXPECT_EQ(digits.substr(6, 20), "00000000000002026001");
    EXPECT_EQ(Modulo10Recursive(digits.substr(0, 26)), digits.substr(26));
    EXPECT_EQ(r->VESRKodierzeileMember()->GetAsString(),
              BuildCodingLine("2026001", reference, "01-162-8", Currency{}, true));
    EXPECT_NE(r->VESRKodierzeileMember()->GetAsString().find(">" + digits + "+ 010001628>"), std::string::npos);
    // Without a number the line has no reference.
    r->NummerMember()->SetAsString("");
    EXPECT_EQ(r->VESRKodierzeileMember()->GetAsString(), "04" + Modulo10Recursive("04") + ">+ 010001628>");
    // What cannot be built shows the error.
    participant->PropertyValueMember()->SetAsString("01-162-9");
    EXPECT_EQ(r->VESRKodierzeileMember()->GetAsString(), "#FEHLER#:ESR Teilnehmernummer ungültig#");
    space->Setting<TAuswahlProperty>("VESRBESRAuswahl")->PropertyValueMember()->SetAsInteger(1);
    space->Setting<TStringProperty>("BESRKndnNr")->PropertyValueMember()->SetAsString("12345");
    EXPECT_EQ(r->VESRReferenzNrMember()->GetAsString(), "#FEHLER#:BESR Kundennummer Länge falsch#");
}

TEST_F(Zahlungen, TheAccountsOfAnInvoiceAreTheProjectsUntilPosted) {
    projekt->xErtragskontoLeistungenMember()->SetAsString("3000");
    TRechnung* r = NewRechnung(projekt);
    EXPECT_EQ(r->ErtragskontoLeistungenMember()->GetAsString(), "3000");
    r->bhEKontoLeistungenMember()->SetAsString("3001");
    r->bhPersonenkontoMember()->SetAsString("9999");
    r->GebuchtMember()->SetAsBoolean(true);
    EXPECT_EQ(r->ErtragskontoLeistungenMember()->GetAsString(), "3001");
    EXPECT_EQ(r->PersonenkontoMember()->GetAsString(), "9999");
    // Without project there is neither an account nor a voucher.
    TRechnung* bare = NewRechnung(nullptr);
    EXPECT_EQ(bare->ErtragskontoSpesenMember()->GetAsString(), "");
    EXPECT_EQ(bare->buchungsbelegMember()->GetKernObject(), nullptr);
}

TEST_F(Zahlungen, APaymentOnAnInvoiceProposesTheAmountStillOpen) {
    StandIn().Offen = A("800.00");
    TRechnung* r = NewRechnung(projekt);
    auto* z = space->New<TZahlung>("Zahlung");
    z->SetrechnungObject(r);
    EXPECT_EQ(z->BetragMember()->GetAsCurrency(), A("800.00"));
}

TEST_F(Zahlungen, TheVoucherCreditsTheRowsAndDebitsTheDebtorFirst) {
    projekt->xDebitorKontoMember()->SetAsString("1100");
    StandIn().Leistungen = {Row("3000", "V81", "1000.00", "81.00", "900.00", "72.90"),
                            Row("3010", "V81", "500.00", "40.50", "450.00", "36.45")};
    StandIn().Spesen = {Row("3200", "V0", "120.00", "0")};
    StandIn().Total = A("1579.35");
    TRechnung* r = NewRechnung(projekt);
    r->DatumMember()->SetAsDate(EncodeDate(2026, 3, 31));
    auto lines = [&] {
        auto* voucher = dynamic_cast<TBeleg*>(r->buchungsbelegMember()->GetKernObject());
        std::vector<TBuchung*> all;
        if (!voucher) return all;
        for (int i = 0; i < voucher->BuchungenMember()->Count(); ++i)
            all.push_back(static_cast<TBuchung*>(voucher->BuchungenMember()->GetKernObject(i)));
        return all;
    };
    space->Setting<TStringProperty>("BuchungsText")->PropertyValueMember()->SetAsString("Rechnung %nummer%");
    std::vector<TBuchung*> l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_FALSE(l[0]->IstHabenMember()->GetAsBoolean());
    EXPECT_EQ(l[0]->KontoMember()->GetAsString(), "1100");
    EXPECT_EQ(l[0]->OPNrMember()->GetAsString(), "2026001");
    EXPECT_EQ(l[0]->PKNrMember()->GetAsString(), "1234");
    EXPECT_EQ(l[0]->BetragMember()->GetAsCurrency(), A("1579.35"));  // the gross sum
    for (size_t i = 1; i < l.size(); ++i) EXPECT_TRUE(l[i]->IstHabenMember()->GetAsBoolean()) << i;
    EXPECT_EQ(l[1]->KontoMember()->GetAsString(), "3000");
    EXPECT_EQ(l[1]->BetragMember()->GetAsCurrency(), A("900.00"));  // discounted without a discount account
    EXPECT_EQ(l[3]->KontoMember()->GetAsString(), "3200");
    EXPECT_EQ(l[3]->BuchungsTextMember()->GetAsString(), "Rechnung 2026001");
    auto* voucher = static_cast<TBeleg*>(r->buchungsbelegMember()->GetKernObject());
    EXPECT_EQ(voucher->RechnungsBetragMember()->GetAsCurrency(), A("1579.35"));
    EXPECT_EQ(voucher->BilanzMember()->GetAsCurrency(), A("0"));

    // A discount of 10 % on an account of its own.
    space->Setting<TStringProperty>("RabattKonto")->PropertyValueMember()->SetAsString("3900");
    StandIn().Rabatt = A("150.00");
    StandIn().LeistMWST = A("109.35");
    StandIn().LeistMWSTCode = "V81";
    r->NummerMember()->SetAsString("2026002");  // the voucher is built anew
    l = lines();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[1]->BetragMember()->GetAsCurrency(), A("1000.00"));  // undiscounted
    EXPECT_EQ(l[4]->KontoMember()->GetAsString(), "3900");
    EXPECT_EQ(l[4]->BetragMember()->GetAsCurrency(), A("-150.00"));
    EXPECT_EQ(l[4]->BetragSteuerMember()->GetAsCurrency(), A("-12.15"));
    EXPECT_EQ(l[0]->BetragMember()->GetAsCurrency(), A("1579.35"));
}

TEST_F(Zahlungen, AMalformedParticipantNumberShowsInTheCodingLine) {
    StandIn().Total = A("250.00");
    TRechnung* r = NewRechnung(projekt);
    auto* participant = space->Setting<TStringProperty>("VESRKndnNr");
    participant->PropertyValueMember()->SetAsString("01-162-8");
    EXPECT_EQ(r->VESRKodierzeileMember()->GetAsString(),
              BuildCodingLine("2026001", r->VESRReferenzNrMember()->GetAsString(), "01-162-8", A("250.00"), false));
    EXPECT_EQ(r->VESRKodierzeileMember()->GetAsString().substr(0, 12), "010000025000");
    participant->PropertyValueMember()->SetAsString("01-1628");
    EXPECT_EQ(r->VESRKodierzeileMember()->GetAsString(), "#FEHLER#:ESR Teilnehmernummer ungültig#");
}

}  // namespace kalmor::test
