// Posting through the early-bound accounting interfaces, the refusals, and
// the business layer's accounting seams filled by the application layer.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AccountingSeams.h"
#include "app/Debitoren.h"
#include "app/ExtDebiTlb.h"
#include "app/Kreditoren.h"
#include "app/tests/AccountingFakes.h"
#include "business/accounting/Debitoren.h"
#include "business/accounting/Kreditoren.h"
#include "business/common/ExtensionKinds.h"
#include "business/core/SystemContext.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/FailingSave.h"
#include "business/tests/LoggedInSpace.h"
#include "foundation/SecretBox.h"
#include "foundation/xonErrors.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"
#include "testing/foundation/ScopedSecretKey.h"

namespace kalmor::test {
namespace {

using namespace app;
using namespace ExtDebi;
// The right a test passes to Grant before it posts a creditor invoice; without it KreditorenBuchen
// refuses.
constexpr int kBookCreditor = 21;

using Log = std::vector<std::string>;

// Turns a currency into text so that amounts can be part of a log entry and be compared as
// strings.
std::string Amount(Currency c) { return CurrToStr(c); }

// A booking line that keeps no values and writes each setter call to a log it only refers to, so
// the log must outlive it. The IInterface methods are forwarded to TKernRefCountedObject, which
// gives both bases one reference count.
class FakeLine final : public TKernRefCountedObject, public IBelegBuchung {
public:
    explicit FakeLine(Log& log) : log_(log) {}
    IInterface* QueryInterface(const InterfaceId& iid) override { return TKernRefCountedObject::QueryInterface(iid); }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    void SetMWSTCode(const std::string& v) override { log_.push_back("line.MWSTCode=" + v); }
    void SetBetrag(Currency v) override { log_.push_back("line.Betrag=" + Amount(v)); }
    void SetKonto(const std::string& v) override { log_.push_back("line.Konto=" + v); }
    void SetBetragSteuer(Currency v) override { log_.push_back("line.Steuer=" + Amount(v)); }
    void SetIstHaben(bool v) override { log_.push_back(std::string("line.Haben=") + (v ? "1" : "0")); }
    void SetKostenstelle(const std::string& v) override { log_.push_back("line.Kostenstelle=" + v); }

private:
    Log& log_;
};

// A voucher that records its setters in the same way as FakeLine. Since voucher and lines share
// one log, their entries stand in the order of the calls.
class FakeBeleg final : public TKernRefCountedObject, public IBeleg {
public:
    explicit FakeBeleg(Log& log) : log_(log) {}
    IInterface* QueryInterface(const InterfaceId& iid) override { return TKernRefCountedObject::QueryInterface(iid); }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    void AddBuchung() override { log_.push_back("AddBuchung"); }
    void SetPersonenkonto(const std::string& v) override { log_.push_back("Personenkonto=" + v); }
    void SetESRReferenz(const std::string& v) override { log_.push_back("ESR=" + v); }
    // Only the call is recorded, not the date, so the tests stay independent of the current day.
    void SetBuchungsdatum(TDateTime) override { log_.push_back("Buchungsdatum"); }
    void SetTotal(Currency v) override { log_.push_back("Total=" + Amount(v)); }
    void SetRechnungsnummer(const std::string& v) override { log_.push_back("Rechnungsnummer=" + v); }
    void SetBuchungstext(const std::string& v) override { log_.push_back("Buchungstext=" + v); }
    void SetBelegnummer(const std::string& v) override { log_.push_back("Belegnummer=" + v); }
    void SetVerantwortlicher(const std::string& v) override { log_.push_back("Verantwortlicher=" + v); }
    void SetKurs(Currency v) override { log_.push_back("Kurs=" + Amount(v)); }
    void SetWaehrung(const std::string& v) override { log_.push_back("Waehrung=" + v); }
    // A new line on each call loses nothing, because a line has no state besides the shared log.
    InterfacePtr<IBelegBuchung> CurrentBuchung() override { return InterfacePtr<IBelegBuchung>(new FakeLine(log_)); }
    // Answers a fixed account and, unlike the setters, leaves no entry in the log.
    std::string DefaultKonto() override { return "3400"; }
    void SetSammelkonto(const std::string& v) override { log_.push_back("Sammelkonto=" + v); }
    void SetValutaDatum(TDateTime) override { log_.push_back("ValutaDatum"); }

private:
    Log& log_;
};

// A debtor and creditor extension that also offers the early-bound interfaces.
class FakeEarlyBound final : public FakeDispatch,
                             public ExtDebi::IDebiExtension,
                             public IDebiFibuLogin,
                             public ExtDebi::IKrediExtension {
public:
    // The object has several interface bases, so each id needs a cast to its own base; the
    // pointers may differ. Ids not listed here go to FakeDispatch, which keeps the late-bound side
    // reachable.
    IInterface* QueryInterface(const InterfaceId& iid) override {
        if (iid == IID_IDebiExtension) return static_cast<ExtDebi::IDebiExtension*>(this);
        if (iid == IID_IDebiFibuLogin) return static_cast<IDebiFibuLogin*>(this);
        if (iid == IID_IKrediExtension) return static_cast<ExtDebi::IKrediExtension*>(this);
        return FakeDispatch::QueryInterface(iid);
    }
    // Several bases declare AddRef and Release. One override of each sends them all to the count
    // in FakeDispatch, so it does not matter through which interface a reference is held.
    int32_t AddRef() override { return FakeDispatch::AddRef(); }
    int32_t Release() override { return FakeDispatch::Release(); }
    // Debtors.
    void NewBeleg() override { log.push_back("NewBeleg"); }
    // Serves debtor and creditor postings alike. The entry is written before the failure is
    // thrown, so a refused posting still shows "Post" in the log. The counter rises only on
    // success: the first posting returns "EB-1", the next "EB-2", and clearing the log does not
    // reset it.
    std::string Post() override {
        log.push_back("Post");
        if (!failure.empty()) throw Exception(failure);
        return "EB-" + std::to_string(++posted);
    }
    void Cancel() override { log.push_back("Cancel"); }
    void Open() override { log.push_back("Open"); }
    void Close() override { log.push_back("Close"); }
    // The voucher gets this extension's log, so calls on the extension, the voucher and its lines
    // form one sequence.
    InterfacePtr<IBeleg> CurrentBeleg() override { return InterfacePtr<IBeleg>(new FakeBeleg(log)); }
    // A "?" is appended when the argument holds no object, so an exact match with "CreateDebitor"
    // also proves that one arrived.
    void CreateDebitor(const Variant& p) override { log.push_back(std::string("CreateDebitor") + (Unwrap(p) ? "" : "?")); }
    void UpdateDebitor(const Variant& p) override { log.push_back(std::string("UpdateDebitor") + (Unwrap(p) ? "" : "?")); }
    void SetDatenbank(const std::string& v) override { log.push_back("Datenbank=" + v); }
    void SetLogin(const std::string& v) override { log.push_back("Login=" + v); }
    // The password is stored before the throw, so a test can see what was handed over although the
    // caller gets an exception. It is not logged either, which is why "Open" directly follows
    // "Login=buch" in the expected log.
    void SetPassword(const std::string& v) override {
        password = v;
        throw Exception("kein Passwort");  // ignored
    }
    // Creditors.
    void AddLine(const std::string& account, Currency amount, Currency, const std::string&, const std::string& text) override {
        log.push_back("AddLine=" + account + "/" + Amount(amount) + "/" + text);
    }
    // The creditor form of Cancel names the posting: account K-1 and number EB-1 give
    // "Cancel=K-1/EB-1". The debtor form above has no arguments.
    void Cancel(const std::string& account, const std::string& number) override { log.push_back("Cancel=" + account + "/" + number); }
    void NewPosting() override { log.push_back("NewPosting"); }
    // The setters with an empty body leave no trace in the log, so these tests cannot tell whether
    // they were called.
    void SetDatum(TDateTime) override {}
    void SetPersonenkonto(const std::string& v) override { log.push_back("Personenkonto=" + v); }
    void SetText(const std::string& v) override { log.push_back("Text=" + v); }
    void SetESRCode(const std::string&) override {}
    void SetIntProperty(int32_t v) override { log.push_back("Int=" + std::to_string(v)); }
    void SetWaehrung(const std::string&) override {}
    void SetBrutto(Currency) override {}
    void SetNummer(const std::string& v) override { log.push_back("Nummer=" + v); }

    Log log;
    // If not empty, Post throws an exception with this text.
    std::string failure;
    std::string password;
    int posted = 0;
};

// Offers two ways to install a fake for the same kind: Install gives one with the typed
// interfaces, LateBound one that is called by method name only. Both return a raw pointer that
// owns no reference, so it is valid only while the installed extension holds the object.
class EarlyBound : public LoggedInSpace {
protected:
    TKernSystem* System() { return space_->Session()->GetKernSystem(); }
    FakeEarlyBound* Install(const std::string& kind) {
        auto* fake = new FakeEarlyBound;
        extensions.Install(System(), kind, AsVariant(fake));
        return fake;
    }
    FakeDispatch* LateBound(const std::string& kind) {
        auto* fake = new FakeDispatch;
        extensions.Install(System(), kind, AsVariant(fake));
        return fake;
    }
    // Builds an invoice whose project carries the debtor account and the accounting database and
    // login. The password stays unset, and an empty account yields an invoice without a debtor.
    TRechnung* NewRechnung(const std::string& konto) {
        auto* p = space_->New<TProjekt>("Projekt");
        p->xPersonenkontoMember()->SetAsString(konto);
        p->xDatenbankFibuMember()->SetAsString("FIBU1");
        p->xLoginFibuMember()->SetAsString("buch");
        auto* r = space_->New<TRechnung>("Rechnung");
        r->NummerMember()->SetAsString("R-1");
        r->SetProjektObject(p);
        return r;
    }
    // Compares whole entries, so "Sammelkonto=" matches only an empty value and not
    // "Sammelkonto=1100".
    static bool Has(const Log& log, const std::string& entry) { return std::find(log.begin(), log.end(), entry) != log.end(); }

    FakeExtensions extensions;
};

}  // namespace

TEST_F(EarlyBound, AnInvoiceIsPostedWithTheProjectsLoginAndTheConnectionIsClosedInAnyCase) {
    auto* debi = Install("DEBI");
    TRechnung* invoice = NewRechnung("1100");
    std::string number;
    Debitoren::BookInvoice(invoice, number);
    EXPECT_EQ(number, "EB-1");
    // Four entries are read from the front and two from the end, so the iterator arithmetic below
    // needs a long enough log.
    ASSERT_GE(debi->log.size(), 6u);
    // The failing password is ignored; the connection opens after the login.
    EXPECT_EQ((Log(debi->log.begin(), debi->log.begin() + 4)), (Log{"Datenbank=FIBU1", "Login=buch", "Open", "NewBeleg"}));
    // Between "NewBeleg" and "Post" only the presence of entries is checked; the setters may
    // change their order.
    EXPECT_TRUE(Has(debi->log, "Personenkonto=1100"));
    EXPECT_TRUE(Has(debi->log, "Rechnungsnummer=R-1"));
    EXPECT_TRUE(Has(debi->log, "Sammelkonto="));  // no such setting: empty
    EXPECT_TRUE(Has(debi->log, "Kurs=10000"));    // without currency: rate 1, times 10000
    EXPECT_EQ((Log(debi->log.end() - 2, debi->log.end())), (Log{"Post", "Close"}));

    debi->log.clear();
    // Post now throws. The text must reach the caller unchanged, and the connection must be closed
    // while the exception passes through.
    debi->failure = "Fibu gesperrt";
    EXPECT_EQ(MessageOf([&] { Debitoren::BookInvoice(invoice, number); }), "Fibu gesperrt");
    EXPECT_EQ(debi->log.back(), "Close");

    debi->failure.clear();
    debi->log.clear();
    // Set by hand, because BookInvoice leaves this flag alone: the second posting above was not
    // refused as already posted. CancelInvoice accepts only an invoice that has it.
    invoice->GebuchtMember()->SetAsBoolean(true);
    Debitoren::CancelInvoice(invoice);
    EXPECT_EQ((Log(debi->log.end() - 2, debi->log.end())), (Log{"Cancel", "Close"}));
}

// The package gets the project's accounting password in clear; a key that
// cannot open it stops the posting before the connection opens.
TEST_F(EarlyBound, ThePackageGetsTheAccountingPasswordInClearOrNothingIsPosted) {
    // The key has to exist before the password is set on the project and must still be there when
    // the invoice is posted.
    const ScopedSecretKey key;
    auto* debi = Install("DEBI");
    TRechnung* invoice = NewRechnung("1100");
    invoice->ProjektObject()->xPasswordFibuMember()->SetAsString("fibu-geheim");
    std::string number;
    Debitoren::BookInvoice(invoice, number);
    EXPECT_EQ(debi->password, "fibu-geheim");
    EXPECT_EQ(number, "EB-1");

    // Log and password are cleared so that the checks at the end see the second attempt only.
    debi->log.clear();
    debi->password.clear();
    // With the file gone the second posting fails although the first one succeeded, so the key is
    // needed anew for each posting.
    std::filesystem::remove(key.File());
    // Tests for the beginning of the message: rfind with position 0 returns 0 only if the text
    // starts with the prefix. The cause that follows the colon is left open.
    EXPECT_EQ(MessageOf<ESecretKeyError>([&] { Debitoren::BookInvoice(invoice, number); })
                  .rfind("Der Schlüssel der Installation (" + key.File() + ") kann nicht verwendet werden: ", 0),
              0u);
    EXPECT_FALSE(Has(debi->log, "Open"));
    EXPECT_FALSE(Has(debi->log, "Post"));
    EXPECT_EQ(debi->password, "");
}

TEST_F(EarlyBound, PostingAndCancellingAreRefusedInTheWrongState) {
    // Needed for the refusals to show: without a debtor extension, posting returns silently
    // instead of raising an error.
    Install("DEBI");
    TRechnung* posted = NewRechnung("1100");
    posted->GebuchtMember()->SetAsBoolean(true);
    // The book flag selects the call under test, BookInvoice or CancelInvoice; each invoice is in
    // a state that this call must refuse.
    const struct { const char* name; TRechnung* invoice; bool book; const char* message; } cases[] = {
        {"posted twice", posted, true, "Kann die Rechnung nicht buchen, da sie bereits gebucht ist."},
        {"without debtor", NewRechnung(""), true, "Kann die Rechnung nicht buchen, weil das Projekt keinen Debitor zugeordnet hat."},
        {"cancel unposted", NewRechnung("1100"), false, "Kann die Rechnung nicht stornieren, da sie nicht gebucht ist."},
    };
    for (const auto& c : cases) {
        std::string number;
        const std::string message = MessageOf<ExonBusinessRuleError>([&] {
            if (c.book)
                Debitoren::BookInvoice(c.invoice, number);
            else
                Debitoren::CancelInvoice(c.invoice);
        });
        // Compares the first line only, as the error may add further lines. Without a line break
        // find returns npos, and substr yields the whole text.
        EXPECT_EQ(message.substr(0, message.find('\n')), c.message) << c.name;
    }
}

TEST_F(EarlyBound, WithoutDebtorExtensionPostingDoesNothingAndExportIsNotInstalled) {
    TRechnung* invoice = NewRechnung("1100");
    // Starts with a value so that the check shows the number being emptied and not merely left as
    // it was.
    std::string number = "alt";
    Debitoren::BookInvoice(invoice, number);
    EXPECT_EQ(number, "");
    EXPECT_EQ(MessageOf([&] { Debitoren::ExportNewDebitor(invoice->ProjektObject()); }),
              "Die Aktion kann nicht durchgeführt werden, da keine Debitoren-Schnittstelle installiert ist.");
}

TEST_F(EarlyBound, TheEarlyBoundDebtorExportTakesProjectsOnly) {
    auto* debi = Install("DEBI");
    TRechnung* invoice = NewRechnung("1100");
    Debitoren::ExportNewDebitor(invoice->ProjektObject());
    Debitoren::ExportChangedDebitor(invoice->ProjektObject());
    // The whole log is compared: exporting neither logs in nor opens a connection, unlike posting.
    EXPECT_EQ(debi->log, (Log{"CreateDebitor", "UpdateDebitor"}));
    // An invoice is passed instead of a project, and the early-bound interface refuses it by its
    // type.
    const std::string message = MessageOf<ExonBusinessRuleError>([&] { Debitoren::ExportChangedDebitor(invoice); });
    EXPECT_EQ(message.substr(0, message.find('\n')), "Debitor Adressenexport für die verwendete Schnittstelle nur für Projekte möglich");
}

TEST_F(EarlyBound, ACreditorInvoiceIsPostedWithItsSupplierOrTextOrTheDefaultText) {
    auto* kredi = Install("KREDI");
    // KreditorenBuchen and KreditorenStornieren belong to the business layer and reach the
    // extension through these seams.
    InstallAccountingSeams();
    Grant({kBookCreditor});
    auto* supplier = space_->New<TFirma>("Firma");
    supplier->NameMember()->SetAsString("Holz AG");
    // Taken from the supplier itself, so the test does not depend on how a company is formatted.
    // With text "Miete Mai" the posting text is this string, a comma and "Miete Mai".
    const std::string supplierText = supplier->GetStringRepresentation(1);
    const struct { const char* name; bool withSupplier; const char* text; std::string expected; } cases[] = {
        {"neither", false, "", "qor Kreditorbuchung"},
        {"text only", false, "Miete Mai", "Miete Mai"},
        {"supplier and text", true, "Miete Mai", supplierText + ", Miete Mai"},
    };
    for (const auto& c : cases) {
        auto* invoice = space_->New<TKreditor>("Kreditor");
        invoice->xKrediCodeMember()->SetAsString("K-7");
        invoice->textMember()->SetAsString(c.text);
        if (c.withSupplier) invoice->SetLieferantObject(supplier);
        // The extension is shared by the three cases. Without clearing, front() would still show
        // the first case's entry.
        kredi->log.clear();
        KreditorenBuchen(invoice);
        EXPECT_TRUE(Has(kredi->log, "Text=" + c.expected)) << c.name;
        EXPECT_EQ(kredi->log.front(), "NewPosting") << c.name;
        EXPECT_TRUE(Has(kredi->log, "Int=0")) << c.name;
        EXPECT_EQ(kredi->log.back(), "Post") << c.name;
        EXPECT_TRUE(invoice->gebuchtMember()->GetAsBoolean()) << c.name;
        EXPECT_EQ(invoice->xKrediCodeMember()->GetAsString(), "K-7") << c.name;

        // Read before cancelling, because cancelling empties it. The number differs from case to
        // case, as the fake goes on counting.
        const std::string number = invoice->BelegNummerMember()->GetAsString();
        KreditorenStornieren(invoice);
        EXPECT_EQ(kredi->log.back(), "Cancel=K-7/" + number) << c.name;
        EXPECT_FALSE(invoice->gebuchtMember()->GetAsBoolean()) << c.name;
        EXPECT_EQ(invoice->BelegNummerMember()->GetAsString(), "") << c.name;
        // Cancelling clears the creditor code only if the invoice has a supplier; a code entered
        // without one is kept.
        EXPECT_EQ(invoice->xKrediCodeMember()->GetAsString(), c.withSupplier ? "" : "K-7") << c.name;
    }
    EXPECT_EQ(MessageOf([&] { Kreditoren::ExportNewCreditorAddress(supplier); }),
              "Kreditor Adressen werden für DLL Schnittstellen nicht unterstützt.");
}

TEST_F(EarlyBound, CreditorPostingNeedsTheRight) {
    // Extension, seams and creditor code are all in place, so the missing right is the only thing
    // left to refuse the posting.
    Install("KREDI");
    InstallAccountingSeams();
    auto* invoice = space_->New<TKreditor>("Kreditor");
    invoice->xKrediCodeMember()->SetAsString("K-7");
    const std::string message = MessageOf<ExonBusinessRuleError>([&] { KreditorenBuchen(invoice); });
    EXPECT_EQ(message.substr(0, message.find('\n')), "Keine Berechtigung zum Buchen von Kreditoren");
    EXPECT_FALSE(invoice->gebuchtMember()->GetAsBoolean());
}

TEST_F(EarlyBound, TheBusinessLayerPostsThroughTheInstalledSeams) {
    // Installed with no extension present, the seams report neither a debtor nor a creditor
    // interface.
    InstallAccountingSeams();
    EXPECT_FALSE(TExtensionKinds::HasDebiExtension());
    EXPECT_FALSE(TExtensionKinds::HasKrediExtension());

    auto* debi = LateBound("DEBI");
    TRechnung* invoice = NewRechnung("1100");
    // A function instead of a fixed answer, so that the argument can be checked: the extension
    // must get the invoice object itself. If the argument is missing, at() throws.
    debi->methods["BucheRechnung"] = [&](const std::vector<Variant>& args) {
        EXPECT_EQ(Unwrap(args.at(0)), invoice);
        return Variant("LB-9");
    };
    InstallAccountingSeams();
    ASSERT_TRUE(TExtensionKinds::HasDebiExtension());
    EXPECT_FALSE(TExtensionKinds::HasPaymentImportExtension());  // it reads no payments
    std::string number;
    DebitorenBuchen(invoice, number);
    EXPECT_EQ(number, "LB-9");

    // Cancelling is refused for an invoice that is not posted, so the flag is set first.
    invoice->GebuchtMember()->SetAsBoolean(true);
    debi->Answer("StorniereRechnung", Variant());
    DebitorenStornieren(invoice);
    EXPECT_EQ(debi->calls.back(), "StorniereRechnung");

    // A payment reader makes the import a synchronisation on the invoice.
    debi->Answer("ReadRechnung", Variant());
    debi->Answer("RechnungBetragBezahlt", Variant(Currency::FromScaled(5000)));
    // Installed again after the two answers were added, so the check that follows is made against
    // an extension that can read payments.
    InstallAccountingSeams();
    ASSERT_TRUE(TExtensionKinds::HasPaymentImportExtension());
    DebitorenImportZahlungen(invoice);
    // The amount written is what the extension reports less the advance already counted, including
    // VAT. With an advance of 1000 scaled units, 5000 would become 4000; working in scaled units
    // keeps the comparison exact.
    EXPECT_EQ(invoice->xBetragBezahltMember()->GetAsCurrency(),
              Currency::FromScaled(5000 - invoice->VorschussEffektivMitMWSTMember()->GetAsCurrency().Scaled));
}

// The seams are installed once, before either extension exists, and not again. The extension
// therefore has to be looked up at the time of the call and not remembered from the start.
TEST_F(EarlyBound, AnExtensionInstalledAfterTheStartPostsAndOneRemovedNoLongerDoes) {
    InstallAccountingSeams();  // the start-up, with no accounting extension yet
    TRechnung* invoice = NewRechnung("1100");
    auto* debi = LateBound("DEBI");
    debi->Answer("BucheRechnung", Variant("LB-3"));
    ASSERT_TRUE(TExtensionKinds::HasDebiExtension());
    std::string number;
    DebitorenBuchen(invoice, number);
    EXPECT_EQ(number, "LB-3");
    auto* kredi = Install("KREDI");
    Grant({kBookCreditor});
    auto* creditor = space_->New<TKreditor>("Kreditor");
    creditor->xKrediCodeMember()->SetAsString("K-2");
    // Posts through the invoice's own method, which takes the same way to the creditor extension
    // as KreditorenBuchen.
    creditor->Buchen();
    EXPECT_TRUE(creditor->gebuchtMember()->GetAsBoolean());
    EXPECT_FALSE(kredi->log.empty());

    ExtensionManager::DeactivateExtension("fakes.DEBI");
    {
        // Deleting the entry runs in a system context. The braces end it before the next posting
        // is tried, which then runs as the ordinary user again.
        TSystemContext administrator;
        TExtensionEintrag::ExtensionById("fakes.DEBI")->DeleteEintrag();
    }
    EXPECT_FALSE(TExtensionKinds::HasDebiExtension());
    // Through the seam a missing extension is an error, whereas Debitoren::BookInvoice called
    // directly just returns an empty number.
    const std::string message = MessageOf<ExonBusinessRuleError>([&] { DebitorenBuchen(invoice, number); });
    EXPECT_NE(message.find("Keine Debitoren-Schnittstelle installiert."), std::string::npos) << message;
}

// By the time the save fails, the extension has already posted. Buchen has to undo that posting,
// or the accounting package would hold a voucher the database knows nothing about.
TEST_F(EarlyBound, ACreditorPostingWhoseSaveFailsIsCancelledThroughTheExtension) {
    auto* kredi = Install("KREDI");
    Grant({kBookCreditor});
    InstallAccountingSeams();
    auto* invoice = space_->New<TKreditor>("Kreditor");
    invoice->xKrediCodeMember()->SetAsString("K-1");
    InterfacePtr<IUpdateDbListener> failing(new FailingSave("Datenbank nicht erreichbar"));
    GetUpdateDbTracker().AddListener(failing);
    // The caller sees the error of the save, not one from the cancellation.
    EXPECT_EQ(MessageOf([&] { invoice->Buchen(); }), "Datenbank nicht erreichbar");
    // The tracker is shared beyond this test, so the listener is removed before the checks;
    // otherwise later saves would fail too. The smart pointer keeps it alive until then.
    GetUpdateDbTracker().RemoveListener(failing.get());
    // "EB-1" is the number Post returned, so it was still known when the save failed. The invoice
    // itself ends up unposted and without a number.
    EXPECT_EQ(kredi->log.back(), "Cancel=K-1/EB-1");
    EXPECT_FALSE(invoice->gebuchtMember()->GetAsBoolean());
    EXPECT_EQ(invoice->BelegNummerMember()->GetAsString(), "");
}

}  // namespace kalmor::test
