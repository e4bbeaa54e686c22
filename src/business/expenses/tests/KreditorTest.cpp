// Outlay positions, creditor invoices and approvals on an embedded database
// with the in-memory creditor accounting: position values after their
// outlay, the sums and consistency of a creditor invoice, its accounts and
// voucher, posting and reversal saved at once (a failing save takes the
// posting back), the commands and locks, and the periods, stamps and rights
// of approvals.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/common/CmdFactory.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/FailingSave.h"
#include "business/tests/FakeExtensions.h"
#include "business/tests/SystemSpace.h"
#include "business/users/RightKinds.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "kerncore/KernInterfaced.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Amounts written as in the forms, with the Swiss settings of the tests:
// "37.50".
Currency Amount(const char* text) { return StrToCurr(text); }

// GoogleTest builds a new fixture for every test, so objects, rights and recorded postings don't
// carry over between tests. They do carry over between the cases of a table inside one test.
class Kreditoren : public ::testing::Test {
protected:
    // The format settings are set here because Amount parses its text with them in every test. The
    // user is created and logged in before the rights are set up, and the master data after that,
    // so a test body starts with a session that may post.
    Kreditoren() {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        space = std::make_unique<SystemSpace>(AnsweredUserInstaller());
        chf = space->New<TWaehrung>("Waehrung");
        chf->BezeichnungMember()->SetAsString("CHF");
        user = NewEmployee("AM", "Anna Muster");
        space->Session()->SetLoginObject(user);
        Hold({kRightSupervisor, kRightBook, kRightBookCreditor});
        projekt = space->New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P1");
        lieferant = space->New<TFirma>("Firma");
        lieferant->NameMember()->SetAsString("Papier AG");
        lieferant->KrediCodeMember()->SetAsString("K-700");
        kredi = InstallKredi();
    }
    // The named right kinds the user holds; the plain rights are granted.
    void Hold(std::set<int> kinds) {
        // The set is captured by value because the answer is asked for long after Hold has
        // returned. The last parameter, the answer given by default, is ignored here. Kinds up to
        // kRightAnyOperation are granted whatever the set holds, and a later call of Hold replaces
        // the earlier answer.
        SetAnsweredRights([kinds](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
            return kind <= kRightAnyOperation ? true : kinds.count(kind) > 0;
        });
    }
    TProjektbearbeiter* NewEmployee(const char* kuerzel, const char* name) {
        auto* e = space->New<TProjektbearbeiter>("Projektbearbeiter");
        e->AktivMember()->SetAsBoolean(true);
        e->KuerzelMember()->SetAsString(kuerzel);
        e->NameMember()->SetAsString(name);
        return e;
    }
    // The outlay belongs to the fixture's project and employee but to no invoice yet; a test
    // attaches it with SetKreditorObject. Until a gross amount or a VAT type is added, the amount
    // given counts as net and gross alike.
    TOffeneAuslage* NewAuslage(const char* net) {
        auto* e = space->New<TOffeneAuslage>("OffeneAuslage");
        e->SetProjektObject(projekt);
        e->SetbearbeiterObject(user);
        e->xWertIntFWMember()->SetAsCurrency(Amount(net));
        return e;
    }
    // The amount goes into the quantity. No unit price is set, so "100.00" gives an expense that
    // counts as 100.00 on the invoice.
    TOffeneSpesen* NewSpesen(const char* net) {
        auto* e = space->New<TOffeneSpesen>("OffeneSpesen");
        e->SetProjektObject(projekt);
        e->SetBearbeiterObject(user);
        e->TextMember()->SetAsString("Taxi");
        e->AnzahlMember()->SetAsCurrency(Amount(net));
        return e;
    }
    // Every invoice made here carries the number F-42, also when a test makes several, so the
    // number can't tell them apart. The currency is left to its default, which one of the tests
    // checks.
    TKreditor* NewKreditor(const char* gross) {
        auto* k = space->New<TKreditor>("Kreditor");
        k->NummerMember()->SetAsString("F-42");
        k->BetragBruttoMember()->SetAsCurrency(Amount(gross));
        k->SetLieferantObject(lieferant);
        return k;
    }
    // Only names starting with CMDKREDI are kept, so commands that the invoice offers for other
    // reasons don't disturb the comparisons. The search with position 0 can match only at the
    // start of the name.
    std::vector<std::string> Commands(TKreditor* k) {
        std::vector<std::string> names;
        k->GetCommandNames(names, 0, nullptr, RequestReevaluate);
        std::vector<std::string> ours;
        for (const std::string& n : names)
            if (n.rfind("CMDKREDI", 0) == 0) ours.push_back(n);
        return ours;
    }
    // The cast is unchecked, so the object passed must really derive from TBusinessClassesRoot.
    // The answer is for whoever is logged in at that moment and changes after SetLoginObject.
    bool MayWrite(TKernObject* o, const char* member) {
        return static_cast<TBusinessClassesRoot*>(o)->CheckRight(space->Session(), kRightWrite, member);
    }
    static Currency Of(TxonCurrency* m) { return m->GetAsCurrency(); }

    // Declared before the other members and so destroyed last. The raw pointers below refer to
    // objects created through it, and the fixture never deletes them itself.
    std::unique_ptr<SystemSpace> space;
    TWaehrung* chf = nullptr;
    TProjektbearbeiter* user = nullptr;
    TProjekt* projekt = nullptr;
    TFirma* lieferant = nullptr;
    // Records what reaches the accounting: Posted and Reversed let a test prove that a posting
    // took place, was taken back or was never tried.
    std::shared_ptr<FakeKrediExtension> kredi;
};

}  // namespace

// ------------------------------------------------------------- positions

TEST_F(Kreditoren, APositionPricesItsUnitsAfterItsOutlay) {
    // One row is one way to get the external price of a position. Amounts are texts so that an
    // empty one can mean "not set", which differs from zero.
    struct Case {
        const char* name;
        const char* margin;        // "" per unit
        bool brutto;
        const char* vatRate;       // purchase VAT, "" none
        const char* fixedExt;      // xWertProEinheitExt, "" null
        const char* perUnitExt;    // of the position
        const char* wertExt;       // 3 units
    };
    // Each row uses 3 units at 10.00 on an outlay priced 8.00 internally and 10.00 externally.
    // Ratio: 10.00 / 8.00 = 1.25, so 12.50 per unit and 37.50 in all. Fixed: 3 x 11.11 = 33.33.
    // Net margin: 10.00 x 1.2 = 12.00. With the gross flag the VAT is taken out first: 10.00 /
    // 1.081 x 1.2 = 11.1008, times 3 is 33.3024, kept to four decimals.
    const Case cases[] = {
        {"per unit: the outlay's ratio, rounded in its currency", "", false, "", "", "12.50", "37.50"},
        {"a fixed external value per unit", "", false, "", "11.11", "11.11", "33.33"},
        {"margin, net", "1.2", false, "", "", "12.00", "36.00"},
        {"margin, gross of purchase VAT", "1.2", true, "8.1", "", "11.1008", "33.3024"},
    };
    for (const Case& c : cases) {
        TOffeneAuslage* outlay = NewAuslage("1");
        // NewAuslage has entered an amount of 1. It is cleared so that the outlay's value can come
        // from its position, as the last check of the loop expects.
        outlay->xWertIntFWMember()->SetToNull();
        outlay->WertProEinheitIntMember()->SetAsCurrency(Amount("8.00"));
        outlay->WertProEinheitExtMember()->SetAsCurrency(Amount("10.00"));
        // An empty text sets the margin to null explicitly, so that the first two rows are priced
        // without one.
        if (*c.margin) outlay->MarginMember()->SetAsCurrency(Amount(c.margin));
        else outlay->MarginMember()->SetToNull();
        outlay->IsBruttoMember()->SetAsBoolean(c.brutto);
        if (*c.vatRate) {
            auto* vat = space->New<TMWSTTyp>("MWSTTyp");
            vat->SatzMember()->SetAsCurrency(Amount(c.vatRate));
            outlay->SetxMWSTTypEKObject(vat);
        }
        auto* p = space->New<TAuslagePosition>("AuslagePosition");
        // A new position starts with one unit. This is checked before the quantity is overwritten
        // with 3.
        EXPECT_EQ(p->AnzahlMember()->GetAsInteger(), 1) << c.name;
        p->AnzahlMember()->SetAsInteger(3);
        p->WertProEinheitIntMember()->SetAsCurrency(Amount("10.00"));
        p->TextMember()->SetAsString("Ordner");
        // Left null in the other rows, where the price has to be derived from the outlay. Once
        // set, it wins over the ratio of 1.25.
        if (*c.fixedExt) p->xWertProEinheitExtMember()->SetAsCurrency(Amount(c.fixedExt));
        p->SetAuslageObject(outlay);
        EXPECT_EQ(Of(p->WertIntMember()), Amount("30.00")) << c.name;
        EXPECT_EQ(Of(p->WertProEinheitExtMember()), Amount(c.perUnitExt)) << c.name;
        EXPECT_EQ(Of(p->WertExtMember()), Amount(c.wertExt)) << c.name;
        // The outlay takes up the internal value of its position, 3 x 10.00, and not the external
        // one, which differs from row to row.
        EXPECT_EQ(Of(outlay->WertIntFWEingabeMember()), Amount("30.00")) << c.name;
    }
}

TEST_F(Kreditoren, PositionsAreNumberedStayWithTheirOutlayAndShowTheirText) {
    TOffeneAuslage* outlay = NewAuslage("1");
    auto* loose = space->New<TAuslagePosition>("AuslagePosition");
    loose->WertProEinheitIntMember()->SetAsCurrency(Amount("4.00"));
    EXPECT_EQ(Of(loose->WertProEinheitExtMember()), Amount("4.00"));  // without outlay its own price
    std::vector<TAuslagePosition*> positions;
    // The loose position was created before these two but has no outlay, so it takes no number:
    // counting starts at 1 within the outlay, in the order in which positions are attached.
    for (int i = 0; i < 2; ++i) {
        auto* p = space->New<TAuslagePosition>("AuslagePosition");
        p->TextMember()->SetAsString("Ordner");
        p->WertProEinheitIntMember()->SetAsCurrency(Amount("12.50"));
        p->SetAuslageObject(outlay);
        positions.push_back(p);
    }
    EXPECT_EQ(positions[0]->OrderIdxMember()->GetAsInteger(), 1);
    EXPECT_EQ(positions[1]->OrderIdxMember()->GetAsInteger(), 2);
    // With the default of one unit, price and total are both 12.50, so this check doesn't tell
    // which of them the text shows.
    EXPECT_EQ(positions[0]->GetStringRepresentation(1), "Ordner, 12.50");
    EXPECT_EQ(positions[0]->ModifOwner(), outlay);
    EXPECT_EQ(TAuslagePosition::GetClassIconIndexOf(TAuslagePosition::StaticClass()), 18);
    // The last argument selects how a refusal is reported: false gives a plain answer, true raises
    // the business rule error checked next. The null target stands for taking the position off its
    // outlay.
    EXPECT_FALSE(positions[0]->CheckLinkMember("Auslage", nullptr, 2, false));
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { positions[0]->CheckLinkMember("Auslage", nullptr, 2, true); })
                  .rfind("Auslageposition kann nicht von Auslage getrennt werden.", 0),
              0u);
    // A posted creditor invoice locks the outlay's values and so its
    // positions.
    TKreditor* k = NewKreditor("25");
    // Being on an invoice is not enough to lock the position. The flag is set directly instead of
    // through Buchen, so the lock is tested apart from the accounting, and the invoice needn't be
    // consistent.
    outlay->SetKreditorObject(k);
    EXPECT_TRUE(MayWrite(positions[0], "Anzahl"));
    k->gebuchtMember()->SetAsBoolean(true);
    EXPECT_FALSE(MayWrite(positions[0], "Anzahl"));
    EXPECT_FALSE(positions[0]->CheckRight(space->Session(), kRightDelete));
}

// ------------------------------------------------------- creditor invoices

TEST_F(Kreditoren, ACreditorInvoiceIsConsistentWhenItsEntriesAddUpToItsGrossAmount) {
    // No entry is attached yet, so the message compares a sum of 0.00 with the gross amount. Date,
    // currency and posting flag are the defaults of a new invoice.
    TKreditor* k = NewKreditor("107.70");
    EXPECT_EQ(k->DatumMember()->GetAsDateTime(), DateOf(Now()));
    EXPECT_EQ(k->waehrungObject(), chf);
    EXPECT_FALSE(k->gebuchtMember()->GetAsBoolean());
    EXPECT_EQ(k->KonsistenzMsgMember()->GetAsString(), "Summe der Auslagen und Spesen (0.00) stimmt nicht mit Kreditorbetrag (107.70) überein");
    TOffeneAuslage* outlay = NewAuslage("100.00");
    // Without VAT the outlay counts as 100.00 gross, which is 7.70 short of the invoice.
    outlay->SetKreditorObject(k);
    EXPECT_EQ(k->KonsistenzMsgMember()->GetAsString(),
              "Summe der Auslagen und Spesen (100.00) stimmt nicht mit Kreditorbetrag (107.70) überein");
    EXPECT_FALSE(k->konsistentMember()->GetAsBoolean());
    // While the entries don't add up neither posting nor reversal is offered.
    EXPECT_TRUE(Commands(k).empty());
    // Entering the gross amount beside the net amount of 100.00 closes the gap. The VAT sum is the
    // difference: 107.70 - 100.00 = 7.70.
    outlay->xWertIntFWBruttoMember()->SetAsCurrency(Amount("107.70"));
    EXPECT_EQ(k->KonsistenzMsgMember()->GetAsString(), "OK");
    EXPECT_TRUE(k->konsistentMember()->GetAsBoolean());
    EXPECT_EQ(Of(k->SumNettoMember()), Amount("100.00"));
    EXPECT_EQ(Of(k->SumMWSTMember()), Amount("7.70"));
    EXPECT_EQ(Of(k->SumBruttoMember()), Amount("107.70"));
    EXPECT_EQ(Commands(k), std::vector<std::string>{"CMDKREDIBUCHEN"});
    // Unapproved outlays count only with the setting.
    space->Setting<TBooleanProperty>("FreigabeAuslagen")->PropertyValueMember()->SetAsBoolean(true);
    // The text between the brackets names the outlay, so only the start and the end of the message
    // are compared. The sums still agree; the missing approval alone makes the invoice
    // inconsistent and withdraws the posting command.
    EXPECT_EQ(k->KonsistenzMsgMember()->GetAsString().rfind("Auslage (", 0), 0u);
    EXPECT_NE(k->KonsistenzMsgMember()->GetAsString().find(") nicht freigegeben"), std::string::npos);
    EXPECT_TRUE(Commands(k).empty());
    outlay->FreigabeMember()->SetAsBoolean(true);
    EXPECT_EQ(k->KonsistenzMsgMember()->GetAsString(), "OK");
}

// The entries of every case add up to the invoice's 100, so the sum can't be the cause of the
// message. Only the start is compared here; the next test checks which entry is named.
TEST_F(Kreditoren, TheFirstInconsistencyOfTheEntriesIsReported) {
    auto* eur = space->New<TWaehrung>("Waehrung");
    eur->BezeichnungMember()->SetAsString("EUR");
    struct Case {
        const char* name;
        // Attaches the entries to an invoice made anew for the case, so cases don't see each
        // other's entries.
        std::function<void(TKreditor*)> fill;
        std::string start;  // the message begins so
    };
    const std::vector<Case> cases = {
        {"an outlay in another currency",
         [&](TKreditor* k) {
             // The first outlay keeps the invoice's currency, so one deviating outlay among
             // matching ones is enough.
             NewAuslage("50")->SetKreditorObject(k);
             TOffeneAuslage* other = NewAuslage("50");
             other->SetEingabeWaehrungObject(eur);
             other->SetKreditorObject(k);
         },
         "Auslage ("},
        {"outlays passed on and kept",
         [&](TKreditor* k) {
             TOffeneAuslage* passed = NewAuslage("50");
             passed->xWeiterleitenMember()->SetAsBoolean(true);
             passed->SetKreditorObject(k);
             NewAuslage("50")->SetKreditorObject(k);
         },
         "Auslagen mit unterschiedlicher Verrechnungsart vorhanden"},
        {"an expense beside outlays passed on",
         [&](TKreditor* k) {
             // The flag on the outlay alone makes the whole invoice one that is passed on; nothing
             // is set on the invoice itself. The expense is then refused whatever its amount.
             TOffeneAuslage* passed = NewAuslage("50");
             passed->xWeiterleitenMember()->SetAsBoolean(true);
             passed->SetKreditorObject(k);
             NewSpesen("50")->SetKreditorObject(k);
         },
         "Spesen sind unzulässig auf Kreditor mit Verrechnungsart \"Weiterleiten\""},
        {"an expense in another currency",
         [&](TKreditor* k) {
             TOffeneSpesen* e = NewSpesen("100");
             e->SetEingabeWaehrungObject(eur);
             e->SetKreditorObject(k);
         },
         "Speseneintrag ("},
    };
    for (const Case& c : cases) {
        TKreditor* k = NewKreditor("100");
        c.fill(k);
        // The full message is added to a failure, because the comparison of positions alone would
        // only show two numbers.
        EXPECT_EQ(k->KonsistenzMsgMember()->GetAsString().rfind(c.start, 0), 0u)
            << c.name << ": " << k->KonsistenzMsgMember()->GetAsString();
    }
}

// The messages that name an entry or a project name the right one: the last
// outlay in another currency, the expense in another currency, the project
// whose accounting database differs from the one met first.
TEST_F(Kreditoren, TheInconsistencyNamesTheEntryOrProjectAtFault) {
    auto* eur = space->New<TWaehrung>("Waehrung");
    eur->BezeichnungMember()->SetAsString("EUR");
    auto* other = space->New<TProjekt>("Projekt");
    other->CodeMember()->SetAsString("P2");
    space->Setting<TBooleanProperty>("KrediUseProjektMandant")->PropertyValueMember()->SetAsBoolean(true);
    // The project replaces the one NewAuslage has set, and text and project are in place before
    // the outlay joins the invoice. It is returned so that a case can change it afterwards.
    auto outlay = [&](TKreditor* k, const char* text, TProjekt* p) {
        TOffeneAuslage* a = NewAuslage("50");
        a->TextMember()->SetAsString(text);
        a->SetProjektObject(p);
        a->SetKreditorObject(k);
        return a;
    };
    // Puts the object's text in place of the first %s, so the expected message follows the
    // object's own representation. The format must contain a %s.
    auto named = [](const char* format, TKernObject* o) {
        const std::string text = format;
        return text.substr(0, text.find("%s")) + o->GetStringRepresentation(1) + text.substr(text.find("%s") + 2);
    };
    struct Case {
        const char* name;
        // The expected message is returned by the function that makes the entries, because the
        // entry it names doesn't exist earlier.
        std::function<std::string(TKreditor*)> fill;  // gives the message expected
    };
    const std::vector<Case> cases = {
        {"the later of two outlays in another currency",
         [&](TKreditor* k) {
             TOffeneAuslage* first = outlay(k, "Papier", projekt);
             TOffeneAuslage* second = outlay(k, "Toner", projekt);
             // Makes sure the two texts differ. Otherwise the message would match whichever outlay
             // it named.
             EXPECT_NE(first->GetStringRepresentation(1), second->GetStringRepresentation(1));
             // Both outlays deviate, and the message is expected to name the second: the last one
             // found is reported, not the first.
             first->SetEingabeWaehrungObject(eur);
             second->SetEingabeWaehrungObject(eur);
             return named("Auslage (%s) hat andere Währung als Kreditor", second);
         }},
        {"an expense in another currency",
         [&](TKreditor* k) {
             TOffeneSpesen* e = NewSpesen("100");
             e->SetEingabeWaehrungObject(eur);
             e->SetKreditorObject(k);
             return named("Speseneintrag (%s) hat andere Währung als Kreditor", e);
         }},
        {"outlays passed on for two projects",
         [&](TKreditor* k) {
             // One outlay for each project, both passed on and together 100, so nothing but the
             // two projects is at odds.
             for (TProjekt* p : {projekt, other}) outlay(k, "Papier", p)->xWeiterleitenMember()->SetAsBoolean(true);
             return std::string("Weiterzuleitende Auslagen gehören zu verschiedenen Projekten");
         }},
        {"outlays of two accounting databases",
         [&](TKreditor* k) {
             // The projects are shared by all cases, so these values stay set when the case is
             // over. The outlay on M1 is attached first and sets the measure; the project with M2
             // is the one named.
             projekt->xDatenbankFibuMember()->SetAsString("M1");
             other->xDatenbankFibuMember()->SetAsString("M2");
             outlay(k, "Papier", projekt);
             outlay(k, "Toner", other);
             return named("Inkonsistente Angabe für Datenbank Fibu auf Projekt %s", other);
         }},
        {"an expense with a database beside outlays without one",
         [&](TKreditor* k) {
             // Both projects are written again because the case before has left its values on
             // them. Changing the order of the cases therefore needs care.
             projekt->xDatenbankFibuMember()->SetAsString("");
             other->xDatenbankFibuMember()->SetAsString("M2");
             outlay(k, "Papier", projekt);
             TOffeneSpesen* e = NewSpesen("50");
             // NewSpesen has put the expense on the fixture's project. Moving it to the other one
             // shows that expenses are compared with the outlays too, not just outlays among
             // themselves.
             e->SetProjektObject(other);
             e->SetKreditorObject(k);
             return named("Inkonsistente Angabe für Datenbank Fibu auf Projekt %s", other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKreditor* k = NewKreditor("100");
        const std::string expected = c.fill(k);
        EXPECT_EQ(k->KonsistenzMsgMember()->GetAsString(), expected);
        EXPECT_FALSE(k->konsistentMember()->GetAsBoolean());
    }
    // The same databases are consistent.
    other->xDatenbankFibuMember()->SetAsString("");
    // Two projects on one invoice are allowed as long as their databases agree and the outlays
    // aren't passed on.
    TKreditor* k = NewKreditor("100");
    outlay(k, "Papier", projekt);
    outlay(k, "Toner", other);
    EXPECT_EQ(k->KonsistenzMsgMember()->GetAsString(), "OK");
}

TEST_F(Kreditoren, TheInvoiceDerivesItsCodeAccountsConditionAndVoucher) {
    // Neither account is entered on the invoice, so the values checked below come from these
    // settings, while the creditor code comes from the supplier.
    space->Setting<TStringProperty>("KreditorenKonto")->PropertyValueMember()->SetAsString("2000");
    space->Setting<TStringProperty>("AufwandkontoAuslagen")->PropertyValueMember()->SetAsString("4400");
    auto* condition = space->New<TKrediKondition>("KrediKondition");
    condition->fristMember()->SetAsInteger(30);
    TKreditor* k = NewKreditor("216.20");
    k->textMember()->SetAsString("Büromaterial");
    k->DatumMember()->SetAsDate(EncodeDate(2026, 3, 2));
    EXPECT_EQ(k->KrediCodeMember()->GetAsString(), "K-700");
    EXPECT_EQ(k->SammelKontoMember()->GetAsString(), "2000");
    EXPECT_EQ(k->AufwandkontoAuslagenMember()->GetAsString(), "4400");
    // Without a payment condition there is no due date. With 30 days, 2 March becomes 1 April, as
    // March has 31 days.
    EXPECT_TRUE(k->FaelligDatumMember()->IsNull());
    k->SetxKrediKonditionObject(condition);
    EXPECT_EQ(k->FaelligDatumMember()->GetAsDateTime(), EncodeDate(2026, 4, 1));
    EXPECT_DOUBLE_EQ(k->KursMember()->GetAsFloat(), 1.0);
    EXPECT_EQ(k->GetDefaultAdresse(), lieferant);
    EXPECT_EQ(k->GetStringRepresentation(1), lieferant->GetStringRepresentation(1) + ", F-42, 02.03.2026");

    TOffeneSpesen* expense = NewSpesen("100.00");
    expense->SetKreditorObject(k);
    TOffeneAuslage* outlay = NewAuslage("100.00");
    // Net 100.00 and gross 116.20 leave 16.20 of tax. Together with the expense of 100.00 this
    // makes the invoice's 216.20.
    outlay->xWertIntFWBruttoMember()->SetAsCurrency(Amount("116.20"));
    outlay->SetKreditorObject(k);
    NewAuslage("0")->SetKreditorObject(k);  // no line for nothing
    // The cast gives null both for a missing voucher and for an object of another type, and the
    // assertion below stops the test before it is used.
    auto* voucher = dynamic_cast<TBeleg*>(k->BuchungsbelegMember()->GetKernObject());
    ASSERT_NE(voucher, nullptr);
    EXPECT_EQ(voucher->SammelKontoMember()->GetAsString(), "2000");
    EXPECT_EQ(Of(voucher->RechnungsBetragMember()), Amount("216.20"));
    EXPECT_EQ(voucher->BuchungstextMember()->GetAsString(), lieferant->GetStringRepresentation(1) + ", Büromaterial");
    TKernMultiLink* lines = voucher->BuchungenMember();
    // An assertion, because the lines are fetched by index below: the credit for the supplier
    // first, then the expense, then the outlay. The outlay of 0 has added none.
    ASSERT_EQ(lines->Count(), 3);
    auto* credit = static_cast<TBuchung*>(lines->GetKernObject(0));
    EXPECT_TRUE(credit->IstHabenMember()->GetAsBoolean());
    EXPECT_EQ(credit->PKNrMember()->GetAsString(), "K-700");
    EXPECT_EQ(credit->OPNrMember()->GetAsString(), "F-42");
    EXPECT_EQ(Of(credit->BetragMember()), Amount("216.20"));
    auto* forExpense = static_cast<TBuchung*>(lines->GetKernObject(1));
    EXPECT_FALSE(forExpense->IstHabenMember()->GetAsBoolean());
    EXPECT_EQ(Of(forExpense->BetragMember()), Amount("100.00"));
    EXPECT_EQ(forExpense->BuchungsTextMember()->GetAsString(), "Taxi, " + projekt->GetStringRepresentation(1));
    auto* forOutlay = static_cast<TBuchung*>(lines->GetKernObject(2));
    EXPECT_EQ(forOutlay->KontoMember()->GetAsString(), "4400");
    EXPECT_EQ(Of(forOutlay->BetragSteuerMember()), Amount("16.20"));
    // The credit of 216.20 is balanced by the expense of 100.00 and the outlay's 116.20 including
    // tax.
    EXPECT_EQ(Of(voucher->BilanzMember()), Amount("0"));
    // Without supplier there is none.
    k->SetLieferantObject(nullptr);
    EXPECT_EQ(k->BuchungsbelegMember()->GetKernObject(), nullptr);
}

TEST_F(Kreditoren, PostingFreezesTheAccountsLocksTheInvoiceAndIsSaved) {
    TKreditor* k = NewKreditor("108.10");
    // No gross amount is entered here. It follows from the VAT type: 100.00 plus 8.1 percent is
    // 108.10, the amount of the invoice.
    TOffeneAuslage* outlay = NewAuslage("100.00");
    auto* vat = space->New<TMWSTTyp>("MWSTTyp");
    vat->CodeMember()->SetAsString("V81");
    vat->SatzMember()->SetAsCurrency(Amount("8.1"));
    outlay->SetxMWSTTypEKObject(vat);
    outlay->xAufwandkontoMember()->SetAsString("4400");
    outlay->SetKreditorObject(k);
    // Posting needs a consistent invoice, so the test stops here if the preparation is wrong.
    ASSERT_EQ(k->KonsistenzMsgMember()->GetAsString(), "OK");

    k->Buchen();
    ASSERT_EQ(kredi->Posted, std::vector<TKreditor*>{k});
    EXPECT_TRUE(k->gebuchtMember()->GetAsBoolean());
    EXPECT_EQ(k->BelegNummerMember()->GetAsString(), "KB-1001");
    // Posting copies the codes and accounts valid at that time to fields of their own, on the
    // invoice and on its outlays.
    EXPECT_EQ(k->bhKrediCodeMember()->GetAsString(), "K-700");
    EXPECT_EQ(outlay->verrMWSTCodeEKMember()->GetAsString(), "V81");
    EXPECT_EQ(outlay->krediAufwandKontoMember()->GetAsString(), "4400");
    // The posting is stored with its save.
    EXPECT_EQ(space->Scalar("SELECT GEBUCHT FROM KREDITOR WHERE KERN_ID = " + std::to_string(SystemSpace::IdOf(k))).AsInteger(), 1);
    // Frozen: a later change of the VAT code shows nowhere.
    vat->CodeMember()->SetAsString("V99");
    EXPECT_EQ(outlay->MWSTCodeEKMember()->GetAsString(), "V81");
    // The lock leaves out the posting flag.
    EXPECT_FALSE(MayWrite(k, "BetragBrutto"));
    EXPECT_TRUE(MayWrite(k, "gebucht"));
    EXPECT_EQ(Commands(k), std::vector<std::string>{"CMDKREDISTORNIEREN"});
    // A second posting is refused even though the entries are still consistent.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { k->Buchen(); }).rfind("Kreditor ist bereits gebucht.", 0), 0u);

    k->Stornieren();
    ASSERT_EQ(kredi->Reversed.size(), 1u);
    // The reversal is recorded with its voucher number, because the invoice's own number is
    // emptied by then.
    EXPECT_EQ(kredi->Reversed[0].BelegNummer, "KB-1001");
    EXPECT_FALSE(k->gebuchtMember()->GetAsBoolean());
    EXPECT_EQ(k->BelegNummerMember()->GetAsString(), "");
    EXPECT_EQ(k->bhKrediCodeMember()->GetAsString(), "");
    EXPECT_EQ(outlay->krediAufwandKontoMember()->GetAsString(), "");
    // The frozen copies are cleared, so the outlay shows the present VAT code again, V99 instead
    // of V81.
    EXPECT_TRUE(outlay->verrMWSTSatzEKMember()->IsNull());
    EXPECT_EQ(outlay->MWSTCodeEKMember()->GetAsString(), "V99");
    EXPECT_EQ(space->Scalar("SELECT GEBUCHT FROM KREDITOR WHERE KERN_ID = " + std::to_string(SystemSpace::IdOf(k))).AsInteger(), 0);
}

TEST_F(Kreditoren, PostingIsRefusedForInvalidEntriesAndWithoutTheRight) {
    TKreditor* k = NewKreditor("50");
    TOffeneSpesen* invalid = NewSpesen("50");
    // An expense without an employee is invalid, although its amount matches the invoice. The
    // right to post is still held, so the refusal has this one cause.
    invalid->SetBearbeiterObject(nullptr);
    invalid->SetKreditorObject(k);
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { k->Buchen(); }),
              "Kreditor kann nicht gebucht werden, da er ungültige Spesen enthält.");
    invalid->SetBearbeiterObject(user);
    // The expense is valid again and only the right to post creditor invoices is dropped, which
    // separates this refusal from the one before.
    Hold({kRightSupervisor, kRightBook});
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { k->Buchen(); }), "Keine Berechtigung zum Buchen von Kreditoren");
    // Neither attempt has reached the accounting, so there is nothing to reverse.
    EXPECT_TRUE(kredi->Posted.empty());
    EXPECT_FALSE(k->gebuchtMember()->GetAsBoolean());
}

TEST_F(Kreditoren, AFailingSaveAfterPostingReversesThePosting) {
    TKreditor* k = NewKreditor("50");
    NewSpesen("50")->SetKreditorObject(k);
    // A code entered by hand that differs from the supplier's K-700. It shows later that taking
    // the posting back leaves entered values alone.
    k->xKrediCodeMember()->SetAsString("K-1");
    // Must come before the failing listener is added, as this save has to succeed. The invoice is
    // then already stored when Buchen saves again.
    space->Save();
    InterfacePtr<IUpdateDbListener> failing(new FailingSave("Datenbank nicht erreichbar"));
    GetUpdateDbTracker().AddListener(failing);
    // The caller gets the error of the save itself, even though the posting has been reversed in
    // between.
    EXPECT_EQ(MessageOf([&] { k->Buchen(); }), "Datenbank nicht erreichbar");
    // One posting and one reversal: the accounting had accepted the invoice before the save
    // failed, and the invoice's fields are back to their unposted state.
    ASSERT_EQ(kredi->Posted.size(), 1u);
    ASSERT_EQ(kredi->Reversed.size(), 1u);
    EXPECT_EQ(kredi->Reversed[0].BelegNummer, "KB-1001");
    EXPECT_FALSE(k->gebuchtMember()->GetAsBoolean());
    EXPECT_EQ(k->BelegNummerMember()->GetAsString(), "");
    EXPECT_EQ(k->xKrediCodeMember()->GetAsString(), "K-1");
    EXPECT_EQ(k->bhKrediCodeMember()->GetAsString(), "");
    // Once the database answers again the invoice is posted anew.
    GetUpdateDbTracker().RemoveListener(failing.get());
    k->Buchen();
    EXPECT_TRUE(k->gebuchtMember()->GetAsBoolean());
    EXPECT_EQ(k->BelegNummerMember()->GetAsString(), "KB-1002");
}

TEST_F(Kreditoren, ACreditorInvoiceMadeFromAnOutlayTakesItsSupplierCurrencyAndAmount) {
    TOffeneAuslage* outlay = NewAuslage("80.00");
    outlay->SetLieferantObject(lieferant);
    // Made without NewKreditor, which would fill in supplier and amount and hide whether they come
    // from the outlay.
    auto* k = space->New<TKreditor>("Kreditor");
    TKernObjectList context(space->System());
    context.AddKernObject(outlay);
    // Works in both directions: the invoice takes its values from the outlay in the context, and
    // the outlay is attached to the invoice.
    k->InitFromContext(space->Session(), &context);
    EXPECT_EQ(outlay->KreditorObject(), k);
    EXPECT_EQ(k->LieferantObject(), lieferant);
    EXPECT_EQ(k->waehrungObject(), chf);
    EXPECT_EQ(Of(k->BetragBruttoMember()), Amount("80.00"));
    // Creating needs the supervisor right.
    bool supervisor = true;
    // The flag is captured by reference, so changing it below changes the answer without
    // installing a new one. Other kinds keep their default answer.
    SetAnsweredRights([&supervisor](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool given) {
        return kind == kRightSupervisor ? supervisor : given;
    });
    EXPECT_TRUE(TKreditor::CheckCreate(TKreditor::StaticClass(), space->Session()));
    supervisor = false;
    EXPECT_FALSE(TKreditor::CheckCreate(TKreditor::StaticClass(), space->Session()));
}

// -------------------------------------------------------------- approvals

TEST_F(Kreditoren, ApprovalsFollowEachOtherAMonthAtATime) {
    // Fixes the clock at noon on 20 May 2026; the 0.5 is half a day. Both the proposed month and
    // the stamps below depend on it.
    PinClock(EncodeDate(2026, 5, 20) + 0.5);
    // With no employee in the context there is nobody whose approvals could be continued, and the
    // start date is 0.
    TKernObjectList context(space->System());
    EXPECT_EQ(TFreigabe::GetMemberDefaultFromContextOf(TFreigabe::StaticClass(), space->Session(), &context, "VON", nullptr)
                  .AsDateTime(),
              0);
    context.AddKernObject(user);
    // Asked anew on each call, so the same lambda shows the proposal before and after an approval
    // is added.
    auto from = [&] {
        return TFreigabe::GetMemberDefaultFromContextOf(TFreigabe::StaticClass(), space->Session(), &context, "VON", nullptr)
            .AsDateTime();
    };
    auto to = [&] {
        return TFreigabe::GetMemberDefaultFromContextOf(TFreigabe::StaticClass(), space->Session(), &context, "BIS", nullptr)
            .AsDateTime();
    };
    EXPECT_EQ(from(), EncodeDate(2026, 4, 1));  // the previous calendar month
    EXPECT_EQ(to(), EncodeDate(2026, 4, 30));
    // After an approval up to 31 March the next one starts on 1 April. That is also the month
    // before the pinned date, so the proposal stays the same.
    auto* march = space->New<TFreigabe>("Freigabe");
    march->SetbearbeiterObject(user);
    march->vonMember()->SetAsDate(EncodeDate(2026, 3, 1));
    march->bisMember()->SetAsDate(EncodeDate(2026, 3, 31));
    EXPECT_EQ(from(), EncodeDate(2026, 4, 1));
    EXPECT_EQ(to(), EncodeDate(2026, 4, 30));
    // The approval being set up does not count itself.
    auto* next = space->New<TFreigabe>("Freigabe");
    next->SetbearbeiterObject(user);
    // If this approval counted itself, the proposal would start after 30 September. The start is
    // filled in first and the end second, which replaces this date with 30 April.
    next->bisMember()->SetAsDate(EncodeDate(2026, 9, 30));
    TFreigabe::InitMemberFromContextOf(TFreigabe::StaticClass(), space->Session(), &context, "von", next->vonMember());
    TFreigabe::InitMemberFromContextOf(TFreigabe::StaticClass(), space->Session(), &context, "bis", next->bisMember());
    EXPECT_EQ(next->vonMember()->GetAsDateTime(), EncodeDate(2026, 4, 1));
    EXPECT_EQ(next->bisMember()->GetAsDateTime(), EncodeDate(2026, 4, 30));
    EXPECT_EQ(next->GetStringRepresentation(1), user->GetStringRepresentation(1) + ", 01.04.2026 - 30.04.2026");

    // Stamps and the order of the two dates.
    EXPECT_TRUE(next->freigabeSelbstDatumMember()->IsNull());
    next->freigabeSelbstMember()->SetAsBoolean(true);
    // The stamp keeps the time of day as well, and withdrawing the approval removes it again.
    EXPECT_EQ(next->freigabeSelbstDatumMember()->GetAsDateTime(), EncodeDate(2026, 5, 20) + 0.5);
    next->freigabeSelbstMember()->SetAsBoolean(false);
    EXPECT_TRUE(next->freigabeSelbstDatumMember()->IsNull());
    // The date set last wins and drags the other along: a start on 10 May lies after the end on 30
    // April and moves the end to 10 May. An end on 1 May then moves the start back to 1 May.
    next->vonMember()->SetAsDate(EncodeDate(2026, 5, 10));
    EXPECT_EQ(next->bisMember()->GetAsDateTime(), EncodeDate(2026, 5, 10));
    next->bisMember()->SetAsDate(EncodeDate(2026, 5, 1));
    EXPECT_EQ(next->vonMember()->GetAsDateTime(), EncodeDate(2026, 5, 1));
}

TEST_F(Kreditoren, AnEmployeeMayChangeHisApprovalUntilHeGaveItWhenApprovalsLock) {
    // The defaults decide; the other employee is the team leader.
    bool teamLeader = false;
    // Replaces the fixture's rights, which would grant every plain right and so hide the rules of
    // the approval. Only the team leader right is steered by the test.
    SetAnsweredRights([&teamLeader](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool given) {
        return kind == kRightTeamLeader ? teamLeader : given;
    });
    TProjektbearbeiter* other = NewEmployee("OB", "Otto Boss");
    user->SetTeamleiterObject(other);
    auto* approval = space->New<TFreigabe>("Freigabe");
    approval->SetbearbeiterObject(user);
    EXPECT_TRUE(MayWrite(approval, "bis"));
    // Whose approval it is and when it was given stay closed to the employee even on his own,
    // still open approval.
    EXPECT_FALSE(MayWrite(approval, "bearbeiter"));
    EXPECT_FALSE(MayWrite(approval, "freigabeSelbstDatum"));
    EXPECT_FALSE(MayWrite(approval, "freigabeAnderer"));  // nobody named to give it
    approval->SetandererObject(other);
    EXPECT_FALSE(MayWrite(approval, "freigabeAnderer"));  // only the other person gives it
    approval->freigabeSelbstMember()->SetAsBoolean(true);
    // Giving the approval doesn't lock it by itself; the setting switched on next does.
    EXPECT_TRUE(MayWrite(approval, "bis"));
    space->Setting<TBooleanProperty>("SperreFreigaben")->PropertyValueMember()->SetAsBoolean(true);
    EXPECT_FALSE(MayWrite(approval, "bis"));
    // From here on the checks are answered for the other employee, who may give his approval but
    // not yet change the period.
    space->Session()->SetLoginObject(other);
    EXPECT_TRUE(MayWrite(approval, "freigabeAnderer"));
    EXPECT_FALSE(MayWrite(approval, "bis"));  // not his approval
    // The team leader right opens the period again, although the employee has given his approval
    // and the lock is on.
    teamLeader = true;
    EXPECT_TRUE(MayWrite(approval, "bis"));
    // Once the other person has approved, that person can no longer be exchanged, not even with
    // the team leader right.
    approval->freigabeAndererMember()->SetAsBoolean(true);
    EXPECT_FALSE(MayWrite(approval, "anderer"));
    EXPECT_EQ(TFreigabe::GetClassIconIndexOf(TFreigabe::StaticClass()), 64);
}

}  // namespace kalmor::test
