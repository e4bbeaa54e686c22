// Billing, posting, reversing and reopening invoices on an embedded database
// with the in-memory debtor extension: the checks before billing, the
// entries moved to their billed classes and back, the frozen values and
// shares, posting saved at once with the billing or on its own, and
// failures of a move, the extension or the save that leave everything as it
// was, in memory and in the database.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/UpdateDbTracker.h"
#include "business/invoicing/tests/AdvanceSupport.h"
#include "business/invoicing/tests/InvoicingFixture.h"
#include "business/tests/FakeExtensions.h"
#include "business/users/RightKinds.h"
#include "foundation/xonErrors.h"
#include "kern/KernClassFactory.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "testing/base/Messages.h"
#include "testing/persistence/FbTestSupport.h"
#include "testing/persistence/engines/EngineTestSupport.h"

namespace kalmor::test {
namespace {

// Moves of open services that fail from the given one on (1 the first).
int& failingMove() {
    // The value lives in a function so that both the fixture and the service class can reach it. 0
    // switches the failures off.
    static int n = 0;
    return n;
}
int& moves() {
    // Counts the attempts, but only while a failure is armed, because the condition in
    // MakeVerrechnet stops at the first part otherwise. Only the fixture's constructor sets it
    // back to 0.
    static int n = 0;
    return n;
}

// Stands in for the open service in the whole object space, so that billing can be broken at a
// chosen entry without any change to the billing code.
class TFailingService : public TOffeneLeistung {
    KERN_CLASS(TFailingService, TOffeneLeistung)
public:
    using TOffeneLeistung::TOffeneLeistung;
    TProjektEintrag* MakeVerrechnet() override {
        // Thrown before the base class does anything, so the failing service itself is still
        // untouched. With 3 armed, the first two calls move their service and the third throws, as
        // would each later call until failingMove is 0 again.
        if (failingMove() > 0 && ++moves() >= failingMove()) throw Exception("Verschieben fehlgeschlagen");
        return TOffeneLeistung::MakeVerrechnet();
    }
};

TKernGeneratedClassInstaller FailingServices() {
    RegisterKernClassFactory(KernObjectClassFactory<TFailingService>());
    return [](TKernGeneratedClassList& classes) {
        // The regular installer has to run first, because it fills the list that is searched
        // below. Only then can the descriptor of the open service be pointed at the failing class;
        // the model name stays the same, so class names still read OffeneLeistung.
        GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes);
        for (int i = 0; i < classes.Count(); ++i) {
            auto* d = static_cast<TKernGeneratedClassDescriptor*>(classes.Items(i));
            if (d->ModelClassName == "OffeneLeistung") d->Class = TFailingService::StaticClass();
        }
    };
}

class Billing : public InvoicingFixture {
protected:
    // The class list goes to the base constructor because the object space is set up there;
    // swapping the class in this body would come after that.
    Billing() : InvoicingFixture(FailingServices()) {
        TKernOcl::RegisterAsSystemEvaluator();
        // Both counters are static and outlive a test. Without the reset, a failure armed by one
        // test would carry over into the next one in the same process.
        failingMove() = 0;
        moves() = 0;
        debi = InstallDebi();
        projekt->xPersonenkontoMember()->SetAsString("1100-1");
        invoice = Invoice();
        invoice->NummerMember()->SetAsString("R-1");
        // A second connection of its own to the same database file. It sees only what has been
        // committed, so it tells a change in memory from one that was really saved.
        check = fbtest::Connection(fbtest::Access::Embedded, space.File());
        check->Open();
    }
    // The tracker is shared by the whole process. If a test ends while saves are made to fail, the
    // hook has to go, or the saves of the next test would fail too.
    ~Billing() override { GetUpdateDbTracker().SetNewObjectsValidation(nullptr); }

    // A service at 120.00 an hour on the invoice.
    TOffeneLeistung* OnInvoice(int32_t minutes) {
        TOffeneLeistung* s = Service(minutes, "120");
        invoice->LeistungenMember()->AddKernObject(s);
        return s;
    }
    void DirectPosting() { Setting<TBooleanProperty>("BooleanProperty", "RechnungBelegDirektBuchen")->PropertyValueMember()->SetAsBoolean(true); }
    // Every later save fails before it writes.
    void FailSaves() {
        // The hook for new objects is called during a save, and throwing from it is what breaks
        // the save off. It stays in place until SavesWork removes it.
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) { throw Exception("Speichern fehlgeschlagen"); });
    }
    void SavesWork() { GetUpdateDbTracker().SetNewObjectsValidation(nullptr); }
    void Save() { GetUpdateDbTracker().UpdateDatabase(); }
    // Rows of a table that belong to the invoice, as committed.
    int64_t Stored(const std::string& table) {
        return fbtest::Column(*check, "SELECT COUNT(*) FROM " + table + " WHERE RECHNUNG = " +
                                          std::to_string(KernDbValueOf(invoice->GetId())))
            .at(0)
            .AsInt64();
    }
    bool StoredBilled() {
        return fbtest::Column(*check, "SELECT VERRECHNET FROM RECHNUNG WHERE KERN_ID = " +
                                          std::to_string(KernDbValueOf(invoice->GetId())))
                   .at(0)
                   .AsInteger() != 0;
    }
    static std::vector<std::string> Classes(TKernObjectList* list) {
        std::vector<std::string> names;
        // Names are returned in list order, so one comparison checks the class, the number and the
        // position of the entries at once.
        for (int i = 0; i < list->Count(); ++i) names.push_back(list->GetKernObject(i)->GetKernClassRTInfo()->GetExpressionName());
        return names;
    }

    std::shared_ptr<FakeDebiExtension> debi;
    TRechnung* invoice = nullptr;
    // Destroyed before the base fixture, as members of a derived class are, so this connection is
    // gone before the fixture takes down its object space.
    std::unique_ptr<TKernFIBDatabase> check;
};

TEST_F(Billing, BillingMovesEveryEntryToItsBilledClassAndReopeningMovesThemBack) {
    TOffeneLeistung* first = OnInvoice(60);
    OnInvoice(30);
    Save();
    // The id is kept because billing puts a new object in the place of the old one. The comparison
    // below uses only the id and does not touch the old service again.
    const TKernObjectId* firstId = first->GetId();
    invoice->MakeVerrechnet();
    EXPECT_TRUE(invoice->VerrechnetMember()->GetAsBoolean());
    EXPECT_TRUE(StoredBilled());
    EXPECT_EQ(Classes(invoice->LeistungenMember()),
              (std::vector<std::string>{"VerrechneteLeistung", "VerrechneteLeistung"}));
    EXPECT_NE(invoice->LeistungenMember()->GetObjectId(0), firstId);
    // The rows have to change tables, not just be copied: two in the billed table and none left in
    // the open one. Reopening is checked the same way in reverse.
    EXPECT_EQ(Stored("VERRECHNETELEISTUNG"), 2);
    EXPECT_EQ(Stored("OFFENELEISTUNG"), 0);
    EXPECT_EQ(invoice->verrTotalMember()->GetAsCurrency(), invoice->TotalMember()->GetAsCurrency());
    EXPECT_EQ(invoice->verrProjektleiterMember()->GetAsInteger(), KernDbValueOf(user->GetId()));
    // Direct posting is not switched on here, so billing alone must not reach the debtor
    // extension.
    EXPECT_TRUE(debi->Posted.empty());

    invoice->MakeOffen();
    EXPECT_FALSE(invoice->VerrechnetMember()->GetAsBoolean());
    EXPECT_FALSE(StoredBilled());
    EXPECT_EQ(Classes(invoice->LeistungenMember()), (std::vector<std::string>{"OffeneLeistung", "OffeneLeistung"}));
    EXPECT_EQ(Stored("OFFENELEISTUNG"), 2);
    EXPECT_EQ(Stored("VERRECHNETELEISTUNG"), 0);
    // Reopening sets the frozen references back to -1, the value for no object, and does not leave
    // the ids from the billing behind.
    EXPECT_EQ(invoice->verrProjektleiterMember()->GetAsInteger(), -1);
    EXPECT_EQ(invoice->verrHBMember()->GetAsInteger(), -1);
}

TEST_F(Billing, BillingFreezesThePaymentSlipsParametersThatALaterSettingDoesNotChange) {
    auto* account = Setting<TStringProperty>("StringProperty", "VESRKndnNr");
    account->PropertyValueMember()->SetAsString("01-162-8");
    Setting<TIntegerProperty>("IntegerProperty", "PKNrLaenge")->PropertyValueMember()->SetAsInteger(6);
    OnInvoice(60);
    Save();
    invoice->MakeVerrechnet();
    EXPECT_EQ(invoice->verrESRTeilnehmerMember()->GetAsString(), "01-162-8");
    EXPECT_EQ(invoice->verrESRPKStellenMember()->GetAsInteger(), 6);
    // Changed only after billing. The invoice keeps answering with its frozen 01-162-8, so a slip
    // printed again later matches the first one.
    account->PropertyValueMember()->SetAsString("30-999999-9");
    EXPECT_EQ(invoice->ESRTeilnehmerMember()->GetAsString(), "01-162-8");
    EXPECT_EQ(invoice->VESRKodierzeileMember()->GetAsString().find("#FEHLER#"), std::string::npos)
        << invoice->VESRKodierzeileMember()->GetAsString();
}

TEST_F(Billing, AFailingMoveLeavesTheInvoiceAndEveryEntryAsTheyWere) {
    std::vector<TOffeneLeistung*> services{OnInvoice(60), OnInvoice(30), OnInvoice(45), OnInvoice(15)};
    Save();
    const Currency total = invoice->TotalMember()->GetAsCurrency();
    // A sample of the frozen members: a total, a VAT rate, a VAT code and a reference. Null is
    // written out as a word in the comparison, so a member that went from null to an empty or zero
    // value would be noticed.
    const std::vector<TKernAttribute*> frozen{invoice->verrTotalMember(), invoice->verrLeistMWSTSatzMember(),
                                              invoice->verrProjektleiterMember(), invoice->verrLeistMWSTCodeMember()};
    auto values = [&] {
        std::vector<std::string> v;
        for (TKernAttribute* a : frozen) v.push_back(a->IsNull() ? "null" : a->GetAsVariant().AsString());
        return v;
    };
    const std::vector<std::string> before = values();
    // With four services, two have already been moved when the third one throws, so there is
    // something to take back as well as something not yet begun.
    failingMove() = 3;  // after half the moves
    EXPECT_EQ(MessageOf<Exception>([&] { invoice->MakeVerrechnet(); }), "Verschieben fehlgeschlagen");
    EXPECT_FALSE(invoice->VerrechnetMember()->GetAsBoolean());
    EXPECT_EQ(values(), before);
    EXPECT_EQ(Classes(invoice->LeistungenMember()), std::vector<std::string>(4, "OffeneLeistung"));
    // The project keeps its own lists of open and billed services. They have to agree with the
    // invoice again, or a service could show up twice or not at all.
    EXPECT_EQ(Classes(projekt->OffeneLeistungenMember()), std::vector<std::string>(4, "OffeneLeistung"));
    EXPECT_EQ(projekt->VerrechneteLeistungenMember()->Count(), 0);
    EXPECT_EQ(invoice->TotalMember()->GetAsCurrency(), total);
    EXPECT_FALSE(StoredBilled());
    EXPECT_EQ(Stored("OFFENELEISTUNG"), 4);
    EXPECT_EQ(Stored("VERRECHNETELEISTUNG"), 0);

    // Saved as it is, and billed once the moves succeed.
    Save();
    EXPECT_EQ(Stored("OFFENELEISTUNG"), 4);
    // Disarming is enough, since the counter is no longer looked at when failingMove is 0. The
    // same invoice is then billed in full, so the failed attempt left nothing that blocks it.
    failingMove() = 0;
    invoice->MakeVerrechnet();
    EXPECT_EQ(Stored("VERRECHNETELEISTUNG"), 4);
    EXPECT_EQ(Stored("OFFENELEISTUNG"), 0);
}

TEST_F(Billing, AMoveThatFailsWhileTheOpenEntryGoesLeavesItOpenOnceAndNothingBilled) {
    std::vector<TOffeneLeistung*> services{OnInvoice(60), OnInvoice(30), OnInvoice(45)};
    Save();
    // The second open service cannot be removed (its links emptied already):
    // a link that no longer loads, say.
    int removals = 0;
    TEventScriptService scripts;
    // Unlike failingMove, this breaks a move in its middle: the delete event runs while the open
    // service is being removed. Only open services are counted, so the removal of other objects
    // does not shift the count, and only the second one throws.
    scripts.RunDeleteEvents = [&removals](TKernObject* object) {
        if (object->InheritsFrom(TOffeneLeistung::StaticClass()) && ++removals == 2)
            throw Exception("Verbindung zur Datenbank unterbrochen");
    };
    SetEventScriptService(std::move(scripts));
    // The script service is global and its function refers to the local counter. Being declared
    // last, this object is destroyed first, so the function is removed before the counter goes,
    // even when the test leaves early.
    struct Restore {
        ~Restore() { SetEventScriptService({}); }
    } restore;
    EXPECT_EQ(MessageOf<Exception>([&] { invoice->MakeVerrechnet(); }), "Verbindung zur Datenbank unterbrochen");
    EXPECT_FALSE(invoice->VerrechnetMember()->GetAsBoolean());
    EXPECT_EQ(Classes(invoice->LeistungenMember()), std::vector<std::string>(3, "OffeneLeistung"));
    EXPECT_EQ(Classes(projekt->OffeneLeistungenMember()), std::vector<std::string>(3, "OffeneLeistung"));
    EXPECT_EQ(projekt->VerrechneteLeistungenMember()->Count(), 0);
    // The second of the three services, the one with 30 minutes, is the one whose removal failed.
    // Its links to invoice and project and its minutes must be back as they were, on the same
    // object.
    TOffeneLeistung* failed = services[1];
    EXPECT_EQ(failed->RechnungObject(), invoice);
    EXPECT_EQ(failed->GetProjekt(), projekt);
    EXPECT_EQ(failed->MinutenIntMember()->GetAsInteger(), 30);

    // Saved so, each service is stored once, open; billing again bills each
    // once.
    Save();
    EXPECT_EQ(Stored("OFFENELEISTUNG"), 3);
    EXPECT_EQ(Stored("VERRECHNETELEISTUNG"), 0);
    SetEventScriptService({});
    invoice->MakeVerrechnet();
    EXPECT_EQ(Stored("VERRECHNETELEISTUNG"), 3);
    // Counted over the whole table and not by invoice, so an open row that had lost its invoice
    // would be found as well.
    EXPECT_EQ(fbtest::Column(*check, "SELECT COUNT(*) FROM OFFENELEISTUNG").at(0).AsInt64(), 0);
}

TEST_F(Billing, TheChecksComeFirstAndABilledInvoiceIsOnlyRefreshed) {
    TOffeneLeistung* s = OnInvoice(60);
    // A service without an employee is invalid. It is given its employee back after the check, so
    // that the later cases do not stop at this one.
    s->SetBearbeiterObject(nullptr);
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { invoice->MakeVerrechnet(); })),
              "Rechnung kann nicht verrechnet werden, da sie ungültige Leistungen enthält.");
    EXPECT_FALSE(invoice->VerrechnetMember()->GetAsBoolean());
    s->SetBearbeiterObject(user);

    // A flat-rate phase with an invalid service blocks billing, with none on
    // the invoice.
    TProjekt* other = NewProjekt("P2");
    TProjektPhase* flat = NewPhase(other, nullptr, "F");
    flat->PauschalMember()->SetAsBoolean(true);
    // The service hangs on the phase and is never put on the invoice. It reaches the check only
    // because the flat-rate phase is invoiced.
    TOffeneLeistung* onPhase = NewService(other, flat);
    onPhase->SetBearbeiterObject(nullptr);
    TRechnung* flatInvoice = NewInvoice(other);
    flatInvoice->PauschalphasenMember()->AddKernObject(flat);
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { flatInvoice->MakeVerrechnet(); })),
              "Rechnung kann nicht verrechnet werden, da sie ungültige Leistungen enthält.");

    // Without the write right on Verrechnet nothing happens.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool) {
        return kind != kRightWrite || member != "VERRECHNET";
    });
    EXPECT_EQ(MessageOf<Exception>([&] { invoice->MakeVerrechnet(); }), "keine Berechtigung");
    Grant({6, 7});

    // Billed by another user meanwhile: refreshed, and nothing changes.
    Save();
    std::unique_ptr<TKernFIBDatabase> other_user = fbtest::Connection(fbtest::Access::Embedded, space.File());
    other_user->Open();
    // The row is changed behind the back of the objects in memory, where the invoice is still
    // open. Billing has to read the row again before it moves anything.
    enginetest::Exec(*other_user, {"UPDATE RECHNUNG SET VERRECHNET = 1 WHERE KERN_ID = " +
                                   std::to_string(KernDbValueOf(invoice->GetId()))});
    invoice->MakeVerrechnet();
    EXPECT_TRUE(invoice->VerrechnetMember()->GetAsBoolean());
    // The service is still of the open class: finding the invoice already billed ends the call
    // before any move, and nothing is left to save.
    EXPECT_EQ(Classes(invoice->LeistungenMember()), std::vector<std::string>{"OffeneLeistung"});
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
}

// Billing stops at the first invalid content, in the order services,
// expenses, outlays, advances, the invoice itself, and bills nothing.
TEST_F(Billing, InvalidExpensesOutlaysAdvancesOrAnInvalidInvoiceAreNotBilled) {
    // The member is looked up by name because the function takes the common base class, so one
    // function can spoil both expenses and outlays.
    auto withoutEmployee = [](TProjektEintrag* e) {
        static_cast<TKernObjectReference*>(e->MemberByName("Bearbeiter"))->SetKernObject(nullptr);
    };
    struct Case {
        const char* name;
        // Each case first puts a valid entry on the invoice and spoils it afterwards, so the entry
        // is really linked when billing looks at it.
        std::function<void(TRechnung*)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"expense",
         [&](TRechnung* r) {
             TOffeneSpesen* e = Expense("20");
             Bill(e, r);
             withoutEmployee(e);
         },
         "Rechnung kann nicht verrechnet werden, da sie ungültige Spesen enthält."},
        {"outlay before the invoice",
         [&](TRechnung* r) {
             TOffeneAuslage* a = Outlay("30");
             Bill(a, r);
             withoutEmployee(a);
             // The invoice is made invalid as well. The expected message is still the one about
             // outlays, which proves that the entries are checked before the invoice itself.
             r->SetProjektObject(nullptr);
         },
         "Rechnung kann nicht verrechnet werden, da sie ungültige Auslagen enthält."},
        {"advance",
         [&](TRechnung* r) {
             TVorschuss* v = NewDetachedAdvance(space, projekt, false, Amount("50"), Currency{});
             r->VorschuesseMember()->AddKernObject(v);
             v->SetProjektObject(nullptr);
         },
         "Rechnung kann nicht verrechnet werden, da sie ungültige Vorschüsse enthält."},
        {"invoice", [](TRechnung* r) { r->SetProjektObject(nullptr); },
         "Rechnung kann nicht verrechnet werden, da sie ungültig ist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new invoice for each case, so that an entry spoiled earlier cannot be the one that
        // stops a later case.
        TRechnung* r = Invoice();
        c.spoil(r);
        EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { r->MakeVerrechnet(); })), c.message);
        EXPECT_FALSE(r->VerrechnetMember()->GetAsBoolean());
        // Either null or zero is accepted: what matters is that no total was frozen, not how an
        // unset one is stored.
        EXPECT_TRUE(r->verrTotalMember()->IsNull() || r->verrTotalMember()->GetAsCurrency() == Currency{});
    }
    EXPECT_EQ(projekt->VerrechneteSpesenMember()->Count(), 0);
    EXPECT_EQ(projekt->verrechneteAuslagenMember()->Count(), 0);
}

// A pro-forma or a cancelled invoice is never posted; a reversal that the
// extension refuses leaves the posting as it was.
TEST_F(Billing, ProFormaAndCancelledInvoicesAreNotPostedAndAFailedReversalKeepsThePosting) {
    struct Case {
        const char* flag;
        const char* message;
    } cases[] = {{"proforma", "Eine Proforma Rechnung kann nicht gebucht werden."},
                 {"Storniert", "Eine stornierte Rechnung kann nicht nochmals gebucht werden."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TRechnung* r = Invoice();
        r->LeistungenMember()->AddKernObject(Service(60, "120"));
        // Billed before the flag is set, because an invoice that is not billed is refused for that
        // reason. This way the message has to come from the flag.
        r->MakeVerrechnet();
        static_cast<TBABoolean*>(r->MemberByName(c.flag))->SetAsBoolean(true);
        // The argument decides how a refusal shows: true throws the message, false returns without
        // one. Either way the invoice is not posted and gets no voucher number.
        EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { r->Buchen(true); }), c.message);
        r->Buchen(false);  // silent
        EXPECT_FALSE(r->GebuchtMember()->GetAsBoolean());
        EXPECT_EQ(r->BelegnrMember()->GetAsString(), "");
    }
    EXPECT_TRUE(debi->Posted.empty());

    OnInvoice(60);
    invoice->MakeVerrechnet();
    invoice->Buchen(true);
    const std::string belegNr = invoice->BelegnrMember()->GetAsString();
    ASSERT_TRUE(invoice->GebuchtMember()->GetAsBoolean());
    // Any text here makes the in-memory extension refuse with it, and the text has to turn up at
    // the end of the message.
    debi->Failure = "Fibu offline";
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { invoice->Stornieren(true); }),
              "Die Rechnung konnte in der Buchhaltung nicht storniert werden.\rDer Fehler der Fibu-Schnittstelle lautet: "
              "Fibu offline");
    {
        enginetest::LogCapture log("BProjekte");
        // With false nothing is thrown, so the reason must not be lost: it is written to the log
        // together with the invoice number.
        invoice->Stornieren(false);
        EXPECT_TRUE(log.Contains("Rechnung R-1 stornieren: Fibu offline"));
    }
    EXPECT_TRUE(invoice->GebuchtMember()->GetAsBoolean());
    EXPECT_EQ(invoice->BelegnrMember()->GetAsString(), belegNr);
    EXPECT_EQ(invoice->bhPersonenkontoMember()->GetAsString(), "1100-1");
    EXPECT_TRUE(debi->Reversed.empty());
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());

    // The reversal is done but its save fails: posted again, still posted.
    debi->Failure.clear();
    FailSaves();
    EXPECT_EQ(MessageOf<Exception>([&] { invoice->Stornieren(true); }), "Speichern fehlgeschlagen");
    SavesWork();
    EXPECT_EQ(debi->Reversed, std::vector<TRechnung*>{invoice});
    // Two postings against one reversal: the first posting, the reversal, and a second posting
    // that makes up for it when the save fails. The books and the invoice then agree again that it
    // is posted.
    EXPECT_EQ(debi->Posted.size(), 2u);
    EXPECT_TRUE(invoice->GebuchtMember()->GetAsBoolean());
    EXPECT_EQ(invoice->bhPersonenkontoMember()->GetAsString(), "1100-1");
}

TEST_F(Billing, PostingNeedsABilledInvoiceAndIsSavedAtOnceOrReversed) {
    OnInvoice(60);
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { invoice->Buchen(true); }),
              "Die Rechnung ist nicht verrechnet und kann daher nicht verbucht werden.");
    invoice->Buchen(false);  // silent
    invoice->MakeVerrechnet();

    // The extension fails: billed, not posted, nothing lost.
    debi->Failure = "Debi offline";
    // An unsaved change that has nothing to do with the invoice. It has to survive the failed
    // posting and still be waiting to be saved, so the failure may not simply throw away all
    // pending changes.
    user->KuerzelMember()->SetAsString("NG");
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { invoice->Buchen(true); }),
              "Die Rechnung konnte in der Buchhaltung nicht gebucht werden.\rDer Fehler der Debi-Schnittstelle lautet: "
              "Debi offline");
    EXPECT_TRUE(invoice->VerrechnetMember()->GetAsBoolean());
    EXPECT_FALSE(invoice->GebuchtMember()->GetAsBoolean());
    EXPECT_EQ(invoice->BelegnrMember()->GetAsString(), "");
    EXPECT_EQ(user->KuerzelMember()->GetAsString(), "NG");
    EXPECT_FALSE(space.System()->GetDirtyObjects().empty());

    // A save that fails after the posting reverses it.
    debi->Failure.clear();
    FailSaves();
    // Here the extension has already posted when the save breaks. One posting and one reversal are
    // expected, and the invoice goes back to not posted with an empty voucher number.
    EXPECT_EQ(MessageOf<Exception>([&] { invoice->Buchen(true); }), "Speichern fehlgeschlagen");
    EXPECT_EQ(debi->Posted.size(), 1u);
    EXPECT_EQ(debi->Reversed, std::vector<TRechnung*>{invoice});
    EXPECT_FALSE(invoice->GebuchtMember()->GetAsBoolean());
    EXPECT_EQ(invoice->BelegnrMember()->GetAsString(), "");

    // Posted and saved in one step; the voucher number stays after reversing.
    SavesWork();
    invoice->Buchen(true);
    EXPECT_TRUE(invoice->GebuchtMember()->GetAsBoolean());
    EXPECT_EQ(invoice->BelegnrMember()->GetAsString(), "DB-1002");
    EXPECT_EQ(invoice->bhPersonenkontoMember()->GetAsString(), "1100-1");
    // Nothing is left to save, so Buchen wrote its result itself and needs no later save by the
    // caller. Stornieren is held to the same below.
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    invoice->Stornieren(true);
    EXPECT_FALSE(invoice->GebuchtMember()->GetAsBoolean());
    EXPECT_EQ(invoice->BelegnrMember()->GetAsString(), "DB-1002");
    EXPECT_EQ(invoice->bhPersonenkontoMember()->GetAsString(), "");
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
}

TEST_F(Billing, ReopeningAPostedInvoiceNeedsDirectPostingAndReversesFirst) {
    OnInvoice(60);
    invoice->MakeVerrechnet();
    invoice->Buchen(true);
    // Three steps lead to the reopening, each lifting one obstacle: without direct posting it is
    // refused outright, then for want of the right to reverse, and only with both does it go
    // through.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { invoice->MakeOffen(); }),
              "Die Rechnung kann nicht direkt auf offen geschaltet werden.\rBitte stornieren Sie zuerst die Buchungen "
              "über die Buchhaltungsschnittstelle.");
    EXPECT_TRUE(invoice->VerrechnetMember()->GetAsBoolean());
    DirectPosting();
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { invoice->MakeOffen(); })),
              "Die Rechnung kann nicht offen geschaltet werden, da sie verbucht ist und Sie nicht über die Berechtigung "
              "zum Stornieren verfügen.");
    // Grant replaces what was granted before, so kinds 6 and 7 are given again along with the
    // right to book.
    Grant({6, 7, kRightBook});
    invoice->MakeOffen();
    EXPECT_FALSE(invoice->VerrechnetMember()->GetAsBoolean());
    EXPECT_FALSE(invoice->GebuchtMember()->GetAsBoolean());
    EXPECT_EQ(debi->Reversed, std::vector<TRechnung*>{invoice});
}

TEST_F(Billing, WithDirectPostingBillingPostsInTheSameSaveOrLeavesEverythingAsItWas) {
    OnInvoice(60);
    DirectPosting();
    // Saved while still open, so that the database has a row to compare with after each of the
    // failures below.
    Save();
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { invoice->MakeVerrechnet(); })),
              "Die Rechnung kann nicht verrechnet werden, da die Einstellung zum automatisch buchen gewählt ist und Sie "
              "nicht über die Berechtigung zum Buchen verfügen.");
    Grant({6, 7, kRightBook});

    // The posting fails: still open, its entries unmoved.
    debi->Failure = "Debi offline";
    // Posting is part of billing here, so its failure has to undo the billing too. With a separate
    // call to Buchen the invoice would stay billed.
    EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { invoice->MakeVerrechnet(); })),
              "Die Rechnung konnte in der Buchhaltung nicht gebucht werden.\rDer Fehler der Debi-Schnittstelle lautet: "
              "Debi offline");
    EXPECT_FALSE(invoice->VerrechnetMember()->GetAsBoolean());
    EXPECT_EQ(Classes(invoice->LeistungenMember()), std::vector<std::string>{"OffeneLeistung"});
    EXPECT_FALSE(StoredBilled());

    // The save fails after the posting: reversed, still open.
    debi->Failure.clear();
    FailSaves();
    // The latest possible failure: entries moved and invoice posted, then the save breaks. The
    // extension is outside the database transaction, so its posting has to be taken back by a
    // reversal of its own.
    EXPECT_EQ(MessageOf<Exception>([&] { invoice->MakeVerrechnet(); }), "Speichern fehlgeschlagen");
    SavesWork();
    EXPECT_EQ(debi->Reversed, std::vector<TRechnung*>{invoice});
    EXPECT_FALSE(invoice->VerrechnetMember()->GetAsBoolean());
    EXPECT_FALSE(invoice->GebuchtMember()->GetAsBoolean());
    EXPECT_EQ(Stored("OFFENELEISTUNG"), 1);

    // Billed and posted in one save.
    invoice->MakeVerrechnet();
    EXPECT_TRUE(invoice->GebuchtMember()->GetAsBoolean());
    EXPECT_TRUE(StoredBilled());
    // The voucher number is read through the second connection, which shows that it was committed
    // together with the billing and not just set in memory.
    EXPECT_EQ(fbtest::Column(*check, "SELECT BELEGNR FROM RECHNUNG WHERE KERN_ID = " +
                                         std::to_string(KernDbValueOf(invoice->GetId())))
                  .at(0)
                  .AsString(),
              invoice->BelegnrMember()->GetAsString());

    // A pro-forma invoice is billed without posting.
    TRechnung* proforma = NewInvoice(projekt);
    proforma->proformaMember()->SetAsBoolean(true);
    proforma->MakeVerrechnet();
    EXPECT_TRUE(proforma->VerrechnetMember()->GetAsBoolean());
    EXPECT_FALSE(proforma->GebuchtMember()->GetAsBoolean());
}

}  // namespace
}  // namespace kalmor::test
