// The invoice, accounting and project commands: the phase selection, the
// open manipulation with its correction step, the export to an order
// system, the payroll and billing periods. The GUI helper of the tests
// answers the dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/qorBuchhaltungCommands.h"
#include "app/qorProjektCommands.h"
#include "app/qorRechnungCommands.h"
#include "business/BusinessClasses.h"
#include "business/invoicing/tests/InvoicingFixture.h"
#include "business/tests/FakeExtensions.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Answers each dialog through the test's handler and keeps the messages.
class TDialogGui : public TDummyGuiHelper {
public:
    // The first argument is the dialog's data object, which the handler changes in place of a
    // user. Without a handler the dialog counts as accepted with its data untouched. A call
    // without arguments raises through at(0).
    Variant ShowRegisteredDialog(const std::string& name, const GuiArguments& arguments) override {
        Shown.push_back(name);
        auto* data = dynamic_cast<TKernInterfacedObject*>(arguments.at(0).AsInterface().get());
        return Variant(static_cast<int32_t>(Answer ? Answer(data) : kModalOk));
    }
    TMsgAnswer MsgBox(const std::string& text, const std::string&, TMsgStyle) override {
        Messages.push_back(text);
        return TMsgAnswer::Ok;
    }
    // Receives the data object and returns the modal result, such as kModalOk.
    std::function<int(TKernInterfacedObject*)> Answer;
    std::vector<std::string> Shown, Messages;
};

class InvoiceCommands : public InvoicingFixture {
protected:
    InvoiceCommands() {
        // The raw pointer is for the tests to read messages and set answers; the reference that
        // keeps the helper alive goes to SetGuiHelper.
        gui = new TDialogGui;
        SetGuiHelper(InterfacePtr<IGuiHelper>(gui));
        // Amounts are typed as text in these tests, and "1'000" is readable only with the Swiss
        // separator.
        SetFormatSettings(SwissGermanFormatSettings());
    }
    template <class T>
    void Answer(std::function<int(T*)> answer) {
        // Wraps a handler for one dialog class. It stays in place until the next Answer call, and
        // it receives null if a dialog of another class comes up.
        gui->Answer = [answer](TKernInterfacedObject* data) { return answer(dynamic_cast<T*>(data)); };
    }
    TDialogGui* gui = nullptr;
};

Currency C(const char* text) { return Amount(text); }

TEST_F(InvoiceCommands, TheOpenDiscountReachesTheTotalAndIsCorrectedByOneStep) {
    // 600 minutes are 10 hours, at a rate of 100.
    TOffeneLeistung* s = Service(600, "100");  // 1000
    TRechnung* r = Invoice();
    Bill(s, r);
    ASSERT_EQ(Of(r->LeistWertExtMember()), C("1000"));
    TManipulationen in;
    in.Mode = TManipulationen::TMode::Total;
    in.Kind = TManipulationen::TKind::OffenRabatt;
    // A total the rounded discount cannot reach is approached by one step
    // more: a result above the total raises the discount, one below lowers it.
    const struct {
        // For 899.98 the discount needed is 100.02, which rounds to 100.00 and leaves 900.00; that
        // is too much, so one step of 0.05 makes it 100.05. For 900.02 the 99.98 also rounds to
        // 100.00, which leaves too little, and the step goes down to 99.95.
        const char* total;
        const char* discount;
    } cases[] = {{"900", "100"}, {"899.98", "100.05"}, {"900.02", "99.95"}, {"1'000", "0"}};
    for (const auto& c : cases) {
        in.TotalBetrag = c.total;
        // The invoice still carries the discount of the round before. The expected amounts hold
        // only if each discount is worked out from the full 1000 and replaces the old one.
        DoManipulationen(r, in);
        EXPECT_EQ(Of(r->RabattBetragMember()), C(c.discount)) << c.total;
    }
    EXPECT_EQ(Of(r->LeistWertExtNachRabattMember()), C("1000"));
}

TEST_F(InvoiceCommands, AFlatInvoiceRefusesTheHiddenManipulationsAndUnreadableInputChangesNothing) {
    TOffeneLeistung* s = Service(600, "100");
    TRechnung* r = Invoice();
    Bill(s, r);
    r->PauschalMember()->SetAsBoolean(true);
    TManipulationen in;
    in.Kind = TManipulationen::TKind::Verdeckt;
    in.TotalBetrag = "800";
    // The total mode has its own text without a final full stop; the two other modes end with one.
    // The comparison is exact, so the difference counts.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { DoManipulationen(r, in); }),
              "Diese Rechnung ist pauschal und kann nicht manipuliert werden");
    for (auto mode : {TManipulationen::TMode::Honorar, TManipulationen::TMode::Aufwand}) {
        in.Mode = mode;
        EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { DoManipulationen(r, in); }),
                  "Diese Rechnung ist pauschal und kann nicht manipuliert werden.");
    }
    r->PauschalMember()->SetAsBoolean(false);
    in.Mode = TManipulationen::TMode::Aufwand;
    in.Aufwand = "zwei Stunden";
    // Unreadable input ends in a message box and not in an exception, so the call returns normally
    // and the message has to be looked up in the helper.
    DoManipulationen(r, in);
    ASSERT_EQ(gui->Messages.size(), 1u);
    // Searching backwards from position 0 finds the text only at the very start, so this tests for
    // a prefix.
    EXPECT_EQ(gui->Messages[0].rfind("Die von Ihnen eingegebenen Zahlen", 0), 0u);
    EXPECT_EQ(Of(r->LeistWertExtMember()), C("1000"));
}

TEST_F(InvoiceCommands, AManipulationThatFailsOnTheWayLeavesTheInvoiceAsItWas) {
    TRechnung* r = Invoice();
    std::vector<TOffeneLeistung*> services;
    // The three services are worth 100, 200 and 300.
    for (int minutes : {60, 120, 180}) {
        services.push_back(Service(minutes, "100"));
        Bill(services.back(), r);
    }
    ASSERT_EQ(Of(r->LeistWertExtMember()), C("600"));
    // The largest service is changed last and refuses the change: the
    // smaller ones were changed already.
    services.back()->xMinutenExtMember()->MakeImmutable();
    // Shows both minute members of each service, so that a rollback restoring just one of them
    // would be noticed.
    auto minutes = [&] {
        std::vector<std::string> shown;
        for (TOffeneLeistung* s : services)
            shown.push_back(s->xMinutenExtMember()->GetAsVariant().AsString() + " " + s->MinutenExtMember()->GetAsVariant().AsString());
        return shown;
    };
    const std::vector<std::string> before = minutes();
    // The total alone would not do: changes in the single services could cancel each other out.
    auto unchanged = [&](const std::string& mode) {
        EXPECT_EQ(minutes(), before) << mode;
        EXPECT_EQ(Of(r->LeistWertExtMember()), C("600")) << mode;
    };
    TManipulationen in;
    in.Mode = TManipulationen::TMode::Honorar;
    in.HonorarBetrag = "60";
    // In the fee mode the refusal reaches the caller as an exception, after the smaller services
    // have been put back.
    EXPECT_THROW(DoManipulationen(r, in), Exception);
    unchanged("fee");
    in.Mode = TManipulationen::TMode::Aufwand;
    in.Aufwand = "36";
    // In the effort mode the same refusal is caught and shown as a message. The result has to be
    // the same: all services as before.
    DoManipulationen(r, in);
    ASSERT_EQ(gui->Messages.size(), 1u);
    EXPECT_EQ(gui->Messages[0].rfind("Die von Ihnen eingegebenen Zahlen", 0), 0u);
    unchanged("effort");
}

TEST_F(InvoiceCommands, TheCarryOverEnablesTheValueOnlyForAValueAndOneKeyDate) {
    auto* held = new TSaldoUebertrag({user});
    // Takes the reference to the new object at once, so that it lives until the end of the test
    // and is released there.
    InterfacePtr<IInterface> keep(static_cast<IInterface*>(held));
    TSaldoUebertrag& dialog = *held;
    EXPECT_EQ(dialog.MitarbeiterText(), user->NameMember()->GetAsString());
    // The proposal is the first of January of the current year, whatever day the test runs on.
    EXPECT_EQ(dialog.Datum, EncodeDate(DecodeDate(Today()).Year, 1, 1));
    struct Case {
        bool anlegen, wert, wahl, text;
    };
    // The choice follows "anlegen" alone, and the text also needs "wert". Without "anlegen" a
    // chosen value enables nothing.
    for (const Case& c : {Case{false, false, false, false}, Case{false, true, false, false},
                          Case{true, false, true, false}, Case{true, true, true, true}}) {
        dialog.UeberzeitAnlegen = dialog.FerienAnlegen = c.anlegen;
        dialog.UeberzeitWert = c.wert;
        // Vacation gets the opposite choice of overtime. If one side read the flag of the other,
        // the cases with "anlegen" set would fail.
        dialog.FerienWert = !c.wert;
        EXPECT_EQ(dialog.UeberzeitWahlEnabled(), c.wahl) << c.anlegen << c.wert;
        EXPECT_EQ(dialog.UeberzeitTextEnabled(), c.text) << c.anlegen << c.wert;
        EXPECT_EQ(dialog.FerienWahlEnabled(), c.wahl) << c.anlegen << c.wert;
        EXPECT_EQ(dialog.FerienTextEnabled(), c.anlegen && !c.wert) << c.anlegen << c.wert;
    }
    EXPECT_TRUE(dialog.DatumEnabled());
    EXPECT_FALSE(dialog.StichtagDatumEnabled());
    // One of the two balances using the key date is enough to switch from the common date to the
    // key date.
    dialog.FerienStichtag = true;
    EXPECT_FALSE(dialog.DatumEnabled());
    EXPECT_TRUE(dialog.StichtagDatumEnabled());
}

// An order system that records what it is given.
class TFakePosition : public TKernRefCountedObject, public IAuftragPosition {
    KERN_CLASS(TFakePosition, TKernRefCountedObject)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override { return TKernRefCountedObject::QueryInterface(iid); }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    // The number of positions stored so far is the index of this one. With 1 the first is kept and
    // the second raises; with -1 none raises. The check comes before the push, so a refused
    // position leaves no row.
    void Store() override {
        if (failAt && static_cast<int>(stored->size()) == *failAt) throw Exception("Auftrag nicht erreichbar");
        // The conversion to TRow copies the values as they are now, so what is set after Store is
        // not recorded.
        stored->push_back(*this);
    }
    void SetArtikelNr(const std::string& v) override { ArtikelNr = v; }
    void SetBetrag(Currency v) override { Betrag = v; }
    void SetRabatt(Currency v) override { Rabatt = v; }
    // The tests do not look at the tax values, so they are accepted and dropped.
    void SetMWSTCode(const std::string&) override {}
    void SetMWSTSatz(Currency) override {}
    void SetText(const std::string& v) override { Text = v; }
    // A plain copy of the values, which remains readable after the position object is released.
    struct TRow {
        std::string ArtikelNr, Text;
        Currency Betrag{}, Rabatt{};
    };
    TFakePosition& operator=(const TFakePosition&) = delete;
    std::string ArtikelNr, Text;
    Currency Betrag{}, Rabatt{};
    // Points into the document that made the position, which therefore has to outlive it. The same
    // holds for failAt; being a pointer, it sees a later change of FailAt.
    std::vector<TRow>* stored = nullptr;
    const int* failAt = nullptr;
    // The values are assigned by place, so their order has to match the declaration in TRow: both
    // texts first, then the amount and the discount.
    operator TRow() const { return {ArtikelNr, Text, Betrag, Rabatt}; }
};

class TFakeBeleg : public TKernRefCountedObject, public IAuftragBeleg {
    KERN_CLASS(TFakeBeleg, TKernRefCountedObject)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override { return TKernRefCountedObject::QueryInterface(iid); }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    std::string BelegNr() override { return "A-7"; }
    // A new position is not yet part of the document; it adds its row when Store is called.
    InterfacePtr<IAuftragPosition> NewPosition() override {
        auto* p = new TFakePosition;
        p->stored = &Positions;
        p->failAt = &FailAt;
        return InterfacePtr<IAuftragPosition>(p);
    }
    void SetDatum(const std::string&) override {}
    void SetAdressReferenz(const std::string&) override {}
    void SetWaehrung(const std::string&) override {}
    std::vector<TFakePosition::TRow> Positions;
    int FailAt = -1;  // the order system fails to store that position
};

class TFakeAuftrag : public TKernRefCountedObject, public IAuftrag {
    KERN_CLASS(TFakeAuftrag, TKernRefCountedObject)
public:
    IInterface* QueryInterface(const InterfaceId& iid) override {
        // The export gets the extension as a general object and finds the order interface through
        // this query.
        if (iid == IID_IAuftrag) return static_cast<IAuftrag*>(this);
        return TKernRefCountedObject::QueryInterface(iid);
    }
    int32_t AddRef() override { return TKernRefCountedObject::AddRef(); }
    int32_t Release() override { return TKernRefCountedObject::Release(); }
    // Hands out the same document each time, so the rows of several exports pile up unless a test
    // clears them.
    InterfacePtr<IAuftragBeleg> NewBeleg() override { return InterfacePtr<IAuftragBeleg>(beleg.get()); }
    // No address has an existing document, which is what the choice of an existing one runs into.
    InterfacePtr<IAuftragBeleg> BelegOfAdresse(const std::string&) override { return nullptr; }
    InterfacePtr<TFakeBeleg> beleg{new TFakeBeleg};
};

// The order extension as the extension manager hands it out.
Variant ExtensionOf(TFakeAuftrag* auftrag) {
    // Takes the first reference to the new object and passes it on to the Variant. The raw pointer
    // in the test is usable as long as that Variant lives.
    InterfacePtr<IAuftrag> held(auftrag);
    return Variant(InterfacePtr<IInterface>(held));
}

TEST_F(InvoiceCommands, TheExportGivesOnePositionPerActivityAndOnlyAPositionAboveTheDiscountCarriesIt) {
    auto* beratung = space.New<TTaetigkeit>("Taetigkeit");
    beratung->TextMember()->SetAsString("Beratung");
    beratung->xArtikelNrMember()->SetAsString("B1");
    auto* reise = space.New<TTaetigkeit>("Taetigkeit");
    reise->TextMember()->SetAsString("Reise");
    reise->xArtikelNrMember()->SetAsString("R1");
    TRechnung* r = Invoice();
    // Travel is billed first and is worth 100. Consulting comes in two services of 200 and 100,
    // which have to be joined into one position of 300.
    for (auto [minutes, type] : std::vector<std::pair<int, TTaetigkeit*>>{{60, reise}, {120, beratung}, {60, beratung}}) {
        TOffeneLeistung* s = Service(minutes, "100");
        s->SettypObject(type);
        // The rate is set after the activity, so the amounts do not depend on what assigning an
        // activity does to it.
        s->AnsatzExtMember()->SetAsCurrency(C("100"));
        Bill(s, r);
    }
    // 150 lies between the two positions: above the 100 of travel and below the 300 of consulting,
    // so one place is left for it.
    r->RabattBetragMember()->SetAsCurrency(C("150"));
    auto* auftrag = new TFakeAuftrag;
    const Variant extension = ExtensionOf(auftrag);
    // The order system failing on the second position leaves the invoice
    // unexported.
    auftrag->beleg->FailAt = 1;
    EXPECT_EQ(MessageOf<Exception>([&] { ExportInvoiceToOrder(r, extension); }), "Auftrag nicht erreichbar");
    // Neither the mark nor the document number may be set before all positions are stored, or a
    // second attempt would be refused.
    EXPECT_FALSE(r->ExportiertMember()->GetAsBoolean());
    EXPECT_EQ(r->BelegnrMember()->GetAsString(), "");
    auftrag->beleg->FailAt = -1;
    // The fake still holds the position that was stored before the failure.
    auftrag->beleg->Positions.clear();
    ASSERT_TRUE(ExportInvoiceToOrder(r, extension));
    const auto& rows = auftrag->beleg->Positions;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ArtikelNr, "B1");
    EXPECT_EQ(rows[0].Betrag, C("300"));
    // The whole discount sits on one position and is not split.
    EXPECT_EQ(rows[0].Rabatt, C("150"));
    EXPECT_EQ(rows[1].Text, "Reise");
    EXPECT_EQ(rows[1].Rabatt, C("0"));
    EXPECT_TRUE(r->ExportiertMember()->GetAsBoolean());
    EXPECT_EQ(r->BelegnrMember()->GetAsString(), "A-7");
}

TEST_F(InvoiceCommands, ADiscountAboveEveryPositionIsNotExportedAndAMissingExistingDocumentExportsNothing) {
    TRechnung* r = Invoice();
    Bill(Service(60, "100"), r);
    // More than the single position of 100.
    r->RabattBetragMember()->SetAsCurrency(C("500"));
    auto* auftrag = new TFakeAuftrag;
    const Variant extension = ExtensionOf(auftrag);
    Answer<TExportRechnungWahl>([](TExportRechnungWahl* choice) {
        // Asks for an existing document, for which the order system has none.
        choice->Bestehend = true;
        return kModalOk;
    });
    // The missing document gives false and no exception, and the invoice stays free for the next
    // attempt.
    EXPECT_FALSE(ExportInvoiceToOrder(r, extension));
    EXPECT_FALSE(r->ExportiertMember()->GetAsBoolean());
    Answer<TExportRechnungWahl>([](TExportRechnungWahl*) { return kModalOk; });
    ASSERT_TRUE(ExportInvoiceToOrder(r, extension));
    ASSERT_EQ(auftrag->beleg->Positions.size(), 1u);
    // The export succeeds, but the discount of 500 fits no position and is left out.
    EXPECT_EQ(auftrag->beleg->Positions[0].Rabatt, C("0"));
    // The invoice is marked as exported by now, so a further export is refused.
    EXPECT_EQ(MessageOf<ExonBusinessRuleError>([&] { ExportInvoiceToOrder(r, extension); }).rfind("Rechnung kann nicht exportiert", 0), 0u);
}

TEST_F(InvoiceCommands, FlatExpensesGoOutAsOnePositionOfTheServicesPercentageRoundedToFiveCents) {
    TRechnung* r = Invoice();
    Bill(Service(180, "100"), r);  // 300
    r->PauschalSpesenMember()->SetAsBoolean(true);
    // 12.34 percent of 300 are 37.02; the nearest multiple of 0.05 is 37.00.
    r->PauschalSpesenProzentMember()->SetAsCurrency(C("12.34"));  // 37.02
    auto* auftrag = new TFakeAuftrag;
    const Variant extension = ExtensionOf(auftrag);
    // The expenses need an article number from the settings. Without it the export raises and the
    // invoice stays unexported.
    EXPECT_EQ(MessageOf<Exception>([&] { ExportInvoiceToOrder(r, extension); }),
              "Extension Property DefaultArtikelNrSpesen nicht gefunden.");
    EXPECT_FALSE(r->ExportiertMember()->GetAsBoolean());
    Setting<TStringProperty>("StringProperty", "DefaultArtikelNrSpesen")->PropertyValueMember()->SetAsString("SP");
    space.Save();
    // Drops what the failed attempt may have stored, so that the count below covers the second
    // export alone.
    auftrag->beleg->Positions.clear();
    ASSERT_TRUE(ExportInvoiceToOrder(r, extension));
    const auto& rows = auftrag->beleg->Positions;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Betrag, C("300"));
    EXPECT_EQ(rows[1].ArtikelNr, "SP");
    EXPECT_EQ(rows[1].Text, "Spesenpauschale");
    EXPECT_EQ(rows[1].Betrag, C("37"));
}

TEST_F(InvoiceCommands, ThePhaseDialogOffersWhatTheInvoiceMayBillAndKeepsAMixedPhaseAsItIs) {
    TRechnung* r = Invoice();
    TOffeneLeistung* onThis = Service(60, "100");
    // Lies in the same phase as the service on the invoice, which makes that phase mixed.
    TOffeneLeistung* open = Service(60, "100");
    Bill(onThis, r);
    TProjektPhase* flatOpen = NewPhase(projekt, nullptr, "F");
    flatOpen->PauschalMember()->SetAsBoolean(true);  // not completed
    TProjektPhase* flatDone = NewPhase(projekt, nullptr, "G");
    flatDone->PauschalMember()->SetAsBoolean(true);
    flatDone->AbgeschlossenMember()->SetAsBoolean(true);
    TProjektPhase* flatElsewhere = NewPhase(projekt, nullptr, "H");  // billed by another invoice
    flatElsewhere->PauschalMember()->SetAsBoolean(true);
    flatElsewhere->AbgeschlossenMember()->SetAsBoolean(true);
    // Completed and flat like the one before, but already on another invoice, so it must not be
    // offered here.
    flatElsewhere->SetRechnungObject(Invoice());
    Answer<TPhasenAuswahl>([&](TPhasenAuswahl* dialog) {
        std::map<TProjektPhase*, TCheckState> states;
        for (const auto& item : dialog->Items()) states[item.Phase] = item.State;
        // Of the three flat phases just the completed, unbilled one appears. Comparing maps also
        // rules out extra entries while leaving the order in the dialog open.
        EXPECT_EQ(states, (std::map<TProjektPhase*, TCheckState>{{phase, TCheckState::Grayed},
                                                                  {flatDone, TCheckState::Unchecked}}));
        EXPECT_EQ(dialog->AllState(), TCheckState::Grayed);
        return kModalOk;
    });
    // Accepting the dialog untouched must change nothing: a grayed phase keeps its billed and its
    // open service, and an unchecked one stays off the invoice.
    EXPECT_EQ(SelectPhasen(r), kModalOk);
    EXPECT_EQ(onThis->RechnungObject(), r);
    EXPECT_EQ(open->RechnungObject(), nullptr);
    EXPECT_EQ(flatDone->RechnungObject(), nullptr);
    // Checking all puts the open service and the completed flat phase on it.
    Answer<TPhasenAuswahl>([](TPhasenAuswahl* dialog) {
        // Setting all turns the grayed state into checked, so the phase is now applied as a whole.
        dialog->SetAll(true);
        EXPECT_EQ(dialog->AllState(), TCheckState::Checked);
        return kModalOk;
    });
    SelectPhasen(r);
    EXPECT_EQ(open->RechnungObject(), r);
    EXPECT_EQ(flatDone->RechnungObject(), r);
}

TEST_F(InvoiceCommands, ThePayrollMonthAndTheBillingPeriodFollowTheCalendar) {
    TCmdLohnExport command;
    Answer<TLohnExportParameter>([](TLohnExportParameter* dialog) {
        dialog->Von = "01.01.2024";
        dialog->Bis = "31.01.2024";
        // The month of the payroll differs from the range of the entries, so the two cannot be
        // mixed up unnoticed.
        dialog->Monat = "2";
        dialog->Jahr = "2024";
        return kModalOk;
    });
    ASSERT_TRUE(AskLohnExport(command));
    EXPECT_EQ(command.PeriodeVon, EncodeDate(2024, 2, 1));
    // The period ends with the first day of the following month, while the entries end on the day
    // that was typed.
    EXPECT_EQ(command.PeriodeBis, EncodeDate(2024, 3, 1));
    EXPECT_EQ(command.EintraegeBis, EncodeDate(2024, 1, 31));
    Answer<TLohnExportParameter>([](TLohnExportParameter* dialog) {
        // A month has to be a number. The failed dialog returns false and leaves the command with
        // the values of the run before.
        dialog->Monat = "Feb";
        return kModalOk;
    });
    EXPECT_FALSE(AskLohnExport(command));
    EXPECT_EQ(command.PeriodeVon, EncodeDate(2024, 2, 1));

    TIntLeistVerrechnenPeriode period;
    period.SetBisDatum(EncodeDate(2026, 5, 31));
    period.SetPeriode(TIntLeistVerrechnenPeriode::TPeriode::LetzteMonate);
    period.SetMonate(3);
    // Three months before 31 May would be 31 February; the day is cut to the last one of that
    // month, the 28th in 2026.
    EXPECT_EQ(period.VonDatum, EncodeDate(2026, 2, 28));
    TCmdIntLeistVerrechnen billing;
    period.AssignTo(billing);
    EXPECT_EQ(billing.VonDatum, EncodeDate(2026, 2, 28));
    period.SetRueckgaengig(true);
    EXPECT_TRUE(period.VonEnabled());
    period.AssignTo(billing);
    // With Rueckgaengig set the end date is not handed on: the command gets -1 in place of 31 May,
    // and the start date can be edited.
    EXPECT_EQ(billing.BisDatum, -1);
}

TEST_F(InvoiceCommands, TheCarryOverRunsForEachUserOfAGroupAndReportsOnce) {
    auto* group = space.New<TNormalGruppe>("NormalGruppe");
    // One existing user and one new one, both linked to the group below.
    std::vector<TProjektbearbeiter*> members{user, space.New<TProjektbearbeiter>("Projektbearbeiter")};
    for (TProjektbearbeiter* member : members) {
        auto* link = space.New<TBenutzerGruppenLink>("BenutzerGruppenLink");
        link->SetgruppenObject(group);
        link->SetbenutzerObject(member);
    }
    // Each user once, however often the group names it.
    std::vector<TProjektbearbeiter*> users = SaldoUebertragUsers(group);
    // The pointers are sorted on both sides because the order of the users is not part of the
    // promise.
    std::sort(users.begin(), users.end());
    std::sort(members.begin(), members.end());
    ASSERT_EQ(users, members);
    // A phase is neither a user nor a group, so it yields nobody.
    EXPECT_TRUE(SaldoUebertragUsers(phase).empty());
    // Counts the records of each member, so a run that reached just one of them shows up.
    auto records = [&] {
        std::vector<int> counts;
        for (TProjektbearbeiter* member : members) counts.push_back(member->vorgabenMember()->Count());
        return counts;
    };
    std::string text = "zwei Stunden";
    // The handler refers to the text variable, so changing that variable is enough for the second
    // run. The caption gives a number, since more than one user is affected.
    Answer<TSaldoUebertrag>([&](TSaldoUebertrag* dialog) {
        EXPECT_EQ(dialog->MitarbeiterText(), "2 Mitarbeiter");
        dialog->UeberzeitAnlegen = dialog->UeberzeitWert = true;
        dialog->UeberzeitText = text;
        return kModalOk;
    });
    // An unreadable value stops the run before any user is changed.
    EXPECT_EQ(MessageOf<EGuiError>([&] { ShowSaldoUebertrag(group); }), "Ungültiger Zeitwert: zwei Stunden");
    // The value is read before the loop over the users begins; otherwise the first one could
    // already have a record.
    EXPECT_EQ(records(), (std::vector<int>{0, 0}));
    text = "120";
    ASSERT_TRUE(ShowSaldoUebertrag(group));
    EXPECT_EQ(records(), (std::vector<int>{1, 1}));
    // One message for two users, and none from the run that failed.
    EXPECT_EQ(gui->Messages, std::vector<std::string>{"Saldi übertragen erfolgreich abgeschlossen."});
}

TEST_F(InvoiceCommands, CommandsOnTheWrongStateOrClassDoNothing) {
    // The factory knows the commands only after their registration, so this has to come before the
    // first query.
    RegisterBuchhaltungCommands();
    RegisterProjektCommands();
    RegisterRechnungCommands();
    EXPECT_TRUE(TCmdFactory::IsListCommand("CMDINTLEISTVERRECHNEN"));
    EXPECT_TRUE(TCmdFactory::IsListCommand("CMDRECHZAHLUNGSIMPORT"));
    EXPECT_EQ(TCmdFactory::CaptionOfId("CMDPROJEKTBUCHHALTUNG"), "Buchhaltung");
    // The id has a caption but no command behind it, so the result has to be tested before use.
    EXPECT_EQ(TCmdFactory::CreateCommand("CMDPROJEKTBUCHHALTUNG"), nullptr);
    auto run = [](const char* id, TKernObject* object) {
        // Uses the created command without a check, so it is meant for ids that yield one.
        TCmdFactory::ExecuteOnEach(*TCmdFactory::CreateCommand(id), {object});
    };
    // A creditor invoice that is not posted cannot be cancelled; a posted
    // one is not posted again (no creditor extension is installed: either
    // call would fail).
    auto* kreditor = space.New<TKreditor>("Kreditor");
    // Not posted yet, so there is nothing to cancel and the command has to stop before it looks
    // for the extension.
    run("CMDKREDISTORNIEREN", kreditor);
    kreditor->gebuchtMember()->SetAsBoolean(true);
    run("CMDKREDIBUCHEN", kreditor);
    EXPECT_TRUE(kreditor->gebuchtMember()->GetAsBoolean());
    // Internal billing leaves a productive project's entries open.
    auto* type = space.New<TProjektTyp>("ProjektTyp");
    type->ProduktivMember()->SetAsBoolean(true);
    projekt->SettypObject(type);
    TOffeneLeistung* s = Service(60, "100", EncodeDate(2026, 3, 2));
    TCmdIntLeistVerrechnen billing;
    // Set directly on the command and executed without the dialog.
    billing.SetElement(projekt);
    billing.Execute();
    // The entry is still among the open services of its phase and on no invoice.
    EXPECT_EQ(phase->offeneLeistungenMember()->Count(), 1);
    EXPECT_EQ(s->RechnungObject(), nullptr);
    // Debtors and creditors only of their classes (no accounting extension
    // is installed: a call would fail).
    for (const char* id : {"CMDCREATEDEBITOR", "CMDUPDATEDEBITOR"}) EXPECT_NO_THROW(run(id, user)) << id;
    // A user is no debtor and a project no creditor; the commands skip the object instead of
    // raising.
    for (const char* id : {"CMDCREATEKREDITOR", "CMDUPDATEKREDITOR"}) EXPECT_NO_THROW(run(id, projekt)) << id;
    // An unbilled invoice is refused posting with the reason.
    TRechnung* r = Invoice();
    // Searched for as a part, because the message may carry more text around the reason.
    EXPECT_NE(MessageOf<Exception>([&] { run("CMDRECHBUCHEN", r); })
                  .find("Die Rechnung kann nicht gebucht werden, da sie noch nicht verrechnet ist."),
              std::string::npos);
}

}  // namespace
}  // namespace kalmor::test
