// Invoices: their number and defaults, the project they are created for,
// the reactions to the project, the period, the flat rates and the
// discount, the entries they accept, link rules and rights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/SystemContext.h"
#include "business/invoicing/tests/InvoiceStandIns.h"
#include "business/invoicing/tests/InvoicingFixture.h"
#include "business/users/RightKinds.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernMultiLink.h"
#include "kern/KernPersistenceMapper.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"
#include "testing/persistence/engines/EngineTestSupport.h"

namespace kalmor::test {
namespace {

// The tests run with TCountingRechnung and TPlainVorschuss in place of the generated classes. So
// calls that return an invoice to its recorded state are only counted and change no values, and an
// advance has exactly its own amount open. Expected values here rest on both.
class Rechnungen : public InvoicingFixture {
protected:
    // The installer has to go to the base constructor, because that one already creates objects in
    // the space; by the time this body runs, the classes are in use.
    Rechnungen() : InvoicingFixture(InvoiceStandInInstaller()) {}
    // The length covers the prefix as well: 6 with "R" leaves five digits, as in "R00001". An
    // empty next number leaves that setting untouched instead of writing an empty string. Call
    // this before creating the invoice that is to draw the number.
    void NumberSettings(int32_t length, const std::string& prefix, const std::string& next = "") {
        Setting<TIntegerProperty>("IntegerProperty", "LaengeRechnungsnummer")->PropertyValueMember()->SetAsInteger(length);
        Setting<TStringProperty>("StringProperty", "PraefixRechnungsnummer")->PropertyValueMember()->SetAsString(prefix);
        if (!next.empty())
            Setting<TStringProperty>("StringProperty", "NaechsteRechnungsnummer")->PropertyValueMember()->SetAsString(next);
        space.Save();
    }
    // Has to be set before the invoice is created; one created earlier without it stays empty.
    void AutoFill() { Setting<TBooleanProperty>("BooleanProperty", "RechnungAutoFill")->PropertyValueMember()->SetAsBoolean(true); }
    // The cast is unchecked. It holds because the installer given to the constructor makes
    // "Rechnung" objects TCountingRechnung; with a plain TRechnung it would be undefined
    // behaviour.
    static int OriginalStates(TRechnung* r) { return static_cast<TCountingRechnung*>(r)->originalStates; }
    // Copies the pointers in list order, so that one comparison covers count, identity and order.
    // The objects still belong to the space.
    static std::vector<TKernObject*> Objects(TKernObjectList* list) {
        std::vector<TKernObject*> objects;
        for (int i = 0; i < list->Count(); ++i) objects.push_back(list->GetKernObject(i));
        return objects;
    }
};

TEST_F(Rechnungen, ANewInvoiceDrawsItsNumberAndStartsWithItsDefaults) {
    NumberSettings(6, "R");
    auto* r = space.New<TRechnung>("Rechnung");
    EXPECT_EQ(r->NummerMember()->GetAsString(), "R00001");
    // The invoice date is the day of the creation timestamp, with the time of day cut off.
    EXPECT_EQ(r->DatumMember()->GetAsDateTime(), DateOf(r->CreationDateTimeMember()->GetAsDateTime()));
    EXPECT_TRUE(r->UseSpesenMember()->GetAsBoolean());
    for (TBABoolean* off : {r->PauschalMember(), r->PauschalSpesenMember(), r->RabattMember(), r->BezahltMember(), r->ExportiertMember()})
        EXPECT_FALSE(off->GetAsBoolean());
    // The element type is spelled out because the members are of different attribute classes, from
    // which a plain braced list could not deduce a common pointer type.
    for (TKernAttribute* empty : std::initializer_list<TKernAttribute*>{r->PauschalBetragMember(), r->RabattProzentMember(),
                                                                       r->VonMember(), r->BisMember(), r->xValutaDatumMember(),
                                                                       r->StornodatumMember()})
        EXPECT_TRUE(empty->IsNull());
    // Unlike the members above, this amount is read as zero, not checked for null.
    EXPECT_EQ(Of(r->sqlRabattBetragMember()), Currency{});
    EXPECT_GT(r->GetId()->AsInteger(), 0);  // its id is drawn at once
    EXPECT_EQ(space.New<TRechnung>("Rechnung")->NummerMember()->GetAsString(), "R00002");
    {
        // While this object lives, a new invoice draws no number. The block ends the suppression
        // before the rest of the test.
        TMemberChangedSuppression quiet;
        EXPECT_EQ(space.New<TRechnung>("Rechnung")->NummerMember()->GetAsString(), "");
    }
    EXPECT_EQ(TRechnung::GetClassIconIndexOf(TRechnung::StaticClass()), 9);
}

TEST_F(Rechnungen, AFailingNumberGeneratorLeavesTheNumberEmptyAndIsLogged) {
    // The prefix takes two of the three characters and leaves room for one digit, whereas "RE100"
    // has five characters. The generator fails on this, but the invoice must still be created.
    NumberSettings(3, "RE", "RE100");  // too long for three characters
    std::vector<LogEvent> events;
    // The appender holds a reference to the local vector, so it has to be removed under the same
    // name before the vector goes out of scope. The category filter keeps log lines of other parts
    // out of the count.
    AddLogEventAppender("invoices", [&](const LogEvent& e) {
        if (e.Category == "kalmor.BProjekte") events.push_back(e);
    });
    auto* r = space.New<TRechnung>("Rechnung");
    RemoveLogEventAppender("invoices");
    EXPECT_EQ(r->NummerMember()->GetAsString(), "");
    // An assertion that ends the test, since the next lines read the first element and would run
    // past an empty vector.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Level, "ERROR");
    // Compares the first line only, as details may follow it. Without a line break find gives
    // npos, and substr then returns the whole message.
    EXPECT_EQ(events[0].Message.substr(0, events[0].Message.find('\n')), "Error on generating invoice number.");
}

TEST_F(Rechnungen, AnIdThatCannotBeReservedComesWithTheSaveAndIsLogged) {
    // Writes the fixture's objects while ids can still be drawn; after the constraint is in place,
    // their own saving could fail and hide what is tested here.
    space.Save();
    // Every further id the database would hand out breaks a rule of its table.
    fbtest::Exec(*space.Database(), {"ALTER TABLE KERN_ID ADD CONSTRAINT KERN_ID_NONE CHECK (KERN_ID < 0)"});
    std::vector<std::string> lines;
    AddLogEventAppender("invoices", [&](const LogEvent& e) {
        if (e.Category == "kalmor.BProjekte" && e.Level == "ERROR") lines.push_back(e.Message);
    });
    auto* r = space.New<TRechnung>("Rechnung");
    RemoveLogEventAppender("invoices");
    ASSERT_NE(r, nullptr);
    // The invoice exists, but its id has no database value yet: the failed reservation is put off,
    // not passed on to the caller.
    EXPECT_FALSE(static_cast<TKernPersistentObjectId*>(r->GetId())->HasDbValue());
    ASSERT_FALSE(lines.empty());
    // rfind with start position 0 can only match at the very beginning, so this is a "starts with"
    // test. The text after the colon is left open, and the whole line is printed on failure.
    EXPECT_EQ(lines[0].rfind("No id reserved for a new invoice; it comes with the first save: ", 0), 0u) << lines[0];
}

TEST_F(Rechnungen, AQuarterlyProjectBillsThePreviousQuarterFromItsOldestBillableEntry) {
    // With the clock at 15 May 2026 the current quarter starts on 1 April, so the previous one
    // runs from 1 January to 31 March. Without the pinned clock the expected dates would move with
    // the day of the run.
    PinClock(EncodeDate(2026, 5, 15) + EncodeTime(10, 0, 0, 0));
    projekt->RechnungsIntervallMember()->SetAsInteger(2);  // "quartalsweise"
    TOffeneLeistung* inQuarter = Service(60, "120", EncodeDate(2026, 2, 1));
    TOffeneLeistung* after = Service(60, "120", EncodeDate(2026, 4, 10));
    TRechnung* first = Invoice();
    EXPECT_EQ(first->VonMember()->GetAsDateTime(), EncodeDate(2026, 1, 1));
    EXPECT_EQ(first->BisMember()->GetAsDateTime(), EncodeDate(2026, 3, 31));
    // The entry of 1 February lies in the quarter, the one of 10 April after its end. The interval
    // alone fills the invoice here; "RechnungAutoFill" is not set in this test.
    EXPECT_EQ(Objects(first->LeistungenMember()), std::vector<TKernObject*>{inQuarter});
    EXPECT_EQ(after->RechnungObject(), nullptr);

    // An older open entry moves the start of the next invoice back.
    TOffeneLeistung* older = Service(30, "120", EncodeDate(2025, 11, 10));
    // The February entry is already billed and no longer counts, so the oldest open one, of 10
    // November 2025, sets the start. The end stays at 31 March, which again leaves out the April
    // entry.
    TRechnung* second = Invoice();
    EXPECT_EQ(second->VonMember()->GetAsDateTime(), EncodeDate(2025, 11, 10));
    EXPECT_EQ(second->BisMember()->GetAsDateTime(), EncodeDate(2026, 3, 31));
    EXPECT_EQ(Objects(second->LeistungenMember()), std::vector<TKernObject*>{older});
    // Checks for at least one call, because the number of calls while an invoice is being filled
    // is not part of the rule.
    EXPECT_GE(OriginalStates(second), 1);
}

TEST_F(Rechnungen, AutoFillPutsEveryAcceptableOpenEntryOnANewInvoice) {
    TOffeneLeistung* service = Service(60, "120");
    TOffeneSpesen* expense = Expense("20");
    TOffeneAuslage* outlay = Outlay("30");
    EXPECT_EQ(Invoice()->LeistungenMember()->Count(), 0);  // "kein" without "RechnungAutoFill"
    AutoFill();
    TRechnung* r = Invoice();
    EXPECT_EQ(service->RechnungObject(), r);
    EXPECT_EQ(expense->GetRechnung(), r);
    EXPECT_EQ(outlay->GetRechnung(), r);
    EXPECT_GE(OriginalStates(r), 1);
    // Entries on another invoice stay there.
    TRechnung* next = Invoice();
    // Counts cannot be negative, so a sum of zero means that each of the three lists is empty.
    EXPECT_EQ(next->LeistungenMember()->Count() + next->SpesenMember()->Count() + next->AuslagenMember()->Count(), 0);
    EXPECT_EQ(service->RechnungObject(), r);
}

TEST_F(Rechnungen, ThePeriodDecidesWhichEntriesAreAccepted) {
    AutoFill();
    TOffeneLeistung* march = Service(60, "120", EncodeDate(2026, 3, 2));
    TOffeneLeistung* april = Service(60, "120", EncodeDate(2026, 4, 20));
    TRechnung* r = Invoice();
    // Neither end of the period is set yet, so both dates are accepted.
    EXPECT_EQ(r->LeistungenMember()->Count(), 2);
    // Changing the end works on entries already on the invoice: 20 April now lies after it, so
    // that entry is released, while 2 March stays.
    r->BisMember()->SetAsDate(EncodeDate(2026, 3, 31));
    EXPECT_EQ(Objects(r->LeistungenMember()), std::vector<TKernObject*>{march});
    EXPECT_EQ(april->RechnungObject(), nullptr);
    // The entry is on no invoice at this point, so it is the period alone that refuses it.
    EXPECT_FALSE(r->IsEintragAcceptable(april));
    // A null end means no upper limit. With auto-fill on, the April entry comes back without being
    // added by hand.
    r->BisMember()->SetToNull();
    EXPECT_EQ(april->RechnungObject(), r);
    // The start limits in the same way: 2 March lies before 1 April and is released.
    r->VonMember()->SetAsDate(EncodeDate(2026, 4, 1));
    EXPECT_EQ(march->RechnungObject(), nullptr);
    EXPECT_FALSE(r->IsEintragAcceptable(nullptr));
    EXPECT_FALSE(r->IsEintragAcceptable(april));  // already on an invoice
    EXPECT_EQ(march->RechnungObject(), Invoice());
}

TEST_F(Rechnungen, FlatAmountsAndTheDiscountKeepTheirFlagsAndAmountsConsistent) {
    TRechnung* r = Invoice();
    // The flag follows the amount: setting an amount turns it on, and clearing the amount turns it
    // off again.
    r->PauschalBetragMember()->SetAsCurrency(Amount("500"));
    EXPECT_TRUE(r->PauschalMember()->GetAsBoolean());
    r->PauschalBetragMember()->SetToNull();
    EXPECT_FALSE(r->PauschalMember()->GetAsBoolean());

    r->RabattBetragMember()->SetAsCurrency(Amount("50"));
    EXPECT_TRUE(r->RabattMember()->GetAsBoolean());
    // Percentage and amount exclude each other, so the 10 percent clears the 50. The flag stays
    // on, because one of the two is still set.
    r->RabattProzentMember()->SetAsCurrency(Amount("10"));
    EXPECT_TRUE(r->RabattBetragMember()->IsNull());
    EXPECT_TRUE(r->RabattMember()->GetAsBoolean());
    // The amount was already cleared by the percentage, so now neither is left and the flag goes
    // off.
    r->RabattProzentMember()->SetToNull();
    EXPECT_FALSE(r->RabattMember()->GetAsBoolean());
    r->RabattBetragMember()->SetAsCurrency(Amount("50"));
    // The other direction: turning the flag off clears both values, so no discount is left behind
    // it.
    r->RabattMember()->SetAsBoolean(false);
    EXPECT_TRUE(r->RabattBetragMember()->IsNull());
    EXPECT_TRUE(r->RabattProzentMember()->IsNull());

    // Flat expenses follow the discount's pattern: either value turns the flag on, the later one
    // replaces the earlier, and turning the flag off clears the amount.
    r->PauschalSpesenProzentMember()->SetAsCurrency(Amount("5"));
    EXPECT_TRUE(r->PauschalSpesenMember()->GetAsBoolean());
    r->PauschalSpesenBetragMember()->SetAsCurrency(Amount("40"));
    EXPECT_TRUE(r->PauschalSpesenProzentMember()->IsNull());
    r->PauschalSpesenMember()->SetAsBoolean(false);
    EXPECT_TRUE(r->PauschalSpesenBetragMember()->IsNull());
}

TEST_F(Rechnungen, ANewInvoiceTakesItsProjectsCurrencyIntervalAndBillingDefaults) {
    // The defaults have to be on the project before the invoice is created, since the invoice
    // takes them over at that moment.
    projekt->RechPauschalMember()->SetAsBoolean(true);
    projekt->RechPauschalBetragMember()->SetAsCurrency(Amount("500"));
    projekt->RechRabattMember()->SetAsBoolean(true);
    projekt->RechRabattProzentMember()->SetAsCurrency(Amount("10"));
    projekt->RechUseSpesenMember()->SetAsBoolean(false);
    projekt->RechProformaMember()->SetAsBoolean(true);
    TRechnung* r = Invoice();
    EXPECT_EQ(r->WaehrungObject(), chf);
    EXPECT_TRUE(r->PauschalMember()->GetAsBoolean());
    EXPECT_EQ(Of(r->PauschalBetragMember()), Amount("500"));
    EXPECT_TRUE(r->RabattMember()->GetAsBoolean());
    EXPECT_EQ(Of(r->RabattProzentMember()), Amount("10"));
    // The project gives its discount as a percentage only, so the invoice must not have an amount
    // beside it.
    EXPECT_TRUE(r->RabattBetragMember()->IsNull());
    EXPECT_FALSE(r->UseSpesenMember()->GetAsBoolean());
    EXPECT_TRUE(r->proformaMember()->GetAsBoolean());
}

TEST_F(Rechnungen, OnlyAnAdvanceWithMoreThanOneFrancOpenIsDeductedAutomatically) {
    // The amount passed in is also the open amount, thanks to TPlainVorschuss. This lets the test
    // hit the limit exactly.
    auto advance = [&](const char* open) {
        auto* v = space.New<TVorschuss>("Vorschuss");
        v->SetProjektObject(projekt);
        v->AutoAufRechnungMember()->SetAsBoolean(true);
        v->BetragMember()->SetAsCurrency(Amount(open));
        return v;
    };
    // Marked as billed before the two advances are linked to it, so that they count as advances of
    // a billed invoice when the next one is created.
    TRechnung* billed = Invoice();
    billed->VerrechnetMember()->SetAsBoolean(true);
    TVorschuss* exactlyOne = advance("1.00");
    TVorschuss* more = advance("1.01");
    for (TVorschuss* v : {exactlyOne, more}) v->SetvorschussRechnungObject(billed);
    TVorschuss* fresh = advance("300");
    TRechnung* r = Invoice();
    // The limit is exclusive: 1.00 open is left out, 1.01 is deducted. The advance of 300 was on
    // no invoice yet, so it goes to the other list, to be charged by this invoice instead of
    // deducted.
    EXPECT_EQ(Objects(r->VorschuesseMember()), std::vector<TKernObject*>{more});
    EXPECT_EQ(Objects(r->vorschuesseAufRechnungMember()), std::vector<TKernObject*>{fresh});
}

TEST_F(Rechnungen, LinkRulesRefuseWithTheirMessagesAndAnswerFalseToAProbe) {
    TRechnung* r = Invoice();
    TProjekt* other = NewProjekt("Q");
    TOffeneLeistung* foreign = NewService(other);
    auto* foreignExpense = NewEntry<TOffeneSpesen>("OffeneSpesen", other);
    auto* foreignOutlay = NewEntry<TOffeneAuslage>("OffeneAuslage", other);
    auto* foreignAdvance = space.New<TVorschuss>("Vorschuss");
    foreignAdvance->SetProjektObject(other);
    foreignAdvance->BetragMember()->SetAsCurrency(Amount("100"));
    auto* spent = space.New<TVorschuss>("Vorschuss");
    spent->SetProjektObject(projekt);
    // A zero amount leaves zero open, which the rules treat as an advance already used up. Its
    // project matches, so only that rule can refuse it.
    spent->BetragMember()->SetAsCurrency(Currency{});
    // In op, 1 adds to a list and 2 removes from it; the cases on single references pass 0.
    struct Case {
        const char* member;
        TKernObject* value;
        int op;
        const char* message;
    };
    // These cases need an open invoice, since the billed state would otherwise be reported first.
    // The second one passes the invoice's own project: once set, even the same project is refused.
    const std::vector<Case> open = {
        {"Projekt", nullptr, 0, "Eine Rechnung kann nicht von einem Projekt entfernt werden."},
        {"Projekt", projekt, 0, "Das Projekt einer Rechnung kann nicht gewechselt werden."},
        {"Leistungen", foreign, 1, "Leistung kann der Rechnung nicht angefügt werden, da sie zu einem anderen Projekt gehört."},
        {"Spesen", foreignExpense, 1,
         "Speseneintrag kann der Rechnung nicht angefügt werden, da er zu einem anderen Projekt gehört."},
        {"Auslagen", foreignOutlay, 1, "Auslage kann der Rechnung nicht angefügt werden, da sie zu einem anderen Projekt gehört."},
        {"Vorschuesse", foreignAdvance, 1,
         "Vorschuss kann der Rechnung nicht angefügt werden, da der Vorschuss einem anderen Projekt zugeordnet ist."},
        {"Vorschuesse", spent, 1,
         "Vorschuss kann der Rechnung nicht angefügt werden, da der Vorschuss schon in anderen Rechnungen vollständig "
         "verrechnet ist."},
        {"Kurs", nullptr, 0, "Kurs kann nicht von Rechnung getrennt werden."},
    };
    for (const Case& c : open) {
        SCOPED_TRACE(c.message);
        // The last argument chooses how a refusal is reported: false only returns the answer, true
        // throws the rule's message. Each case goes through both ways, which must agree.
        EXPECT_FALSE(r->CheckLinkMember(c.member, c.value, c.op, false));
        EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { r->CheckLinkMember(c.member, c.value, c.op, true); })),
                  c.message);
    }
    // The counterpart to the refusals: a service of the same project passes even with throwing
    // turned on, so the rule does not simply refuse everything.
    EXPECT_TRUE(r->CheckLinkMember("Leistungen", Service(60, "120"), 1, true));
    // The project is checked on adding only; taking a foreign service off an open invoice is
    // allowed.
    EXPECT_TRUE(Invoice()->CheckLinkMember("Leistungen", foreign, 2, true));

    // On a billed invoice the user may not change the lists at all; the
    // program's own link operations learn why, the billed state first.
    r->VerrechnetMember()->SetAsBoolean(true);
    EXPECT_FALSE(r->CheckLinkMember("Leistungen", foreign, 1, false));
    // Stays in force to the end of the test, so the probe above is still answered with the user's
    // rights and the cases below with the program's.
    TSystemContext program(*space.Session());
    // The entries to be added belong to the other project and would break that rule too. Getting
    // the billed message therefore shows which check comes first.
    const std::vector<Case> billed = {
        {"Leistungen", foreign, 1, "Leistung kann der Rechnung nicht angefügt werden, da diese bereits verrechnet ist."},
        {"Leistungen", foreign, 2, "Leistung kann nicht aus der Rechnung entfernt werden, da diese bereits verrechnet ist."},
        {"Spesen", foreignExpense, 1, "Speseneintrag kann der Rechnung nicht angefügt werden, da diese bereits verrechnet ist."},
        {"Spesen", foreignExpense, 2, "Speseneintrag kann nicht aus der Rechnung entfernt werden, da diese bereits verrechnet ist."},
        {"Auslagen", foreignOutlay, 1, "Auslage kann der Rechnung nicht angefügt werden, da diese bereits verrechnet ist."},
        {"Auslagen", foreignOutlay, 2, "Auslage kann nicht aus der Rechnung entfernt werden, da diese bereits verrechnet ist."},
        {"Vorschuesse", foreignAdvance, 1, "Vorschuss kann der Rechnung nicht angefügt werden, da diese bereits verrechnet ist."},
        {"Vorschuesse", foreignAdvance, 2, "Vorschuss kann nicht aus der Rechnung entfernt werden, da diese bereits verrechnet ist."},
    };
    for (const Case& c : billed) {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(r->CheckLinkMember(c.member, c.value, c.op, false));
        EXPECT_EQ(FirstLine(MessageOf<ExonBusinessRuleError>([&] { r->CheckLinkMember(c.member, c.value, c.op, true); })),
                  c.message);
    }
}

TEST_F(Rechnungen, ABilledOrPostedInvoiceRefusesItsFrozenMembersFinally) {
    TRechnung* r = Invoice();
    TQorSession* session = space.Session();
    // Shows that these rights exist on an open invoice, so the refusals further down come from the
    // state and not from the user's rights.
    for (const char* member : {"Pauschal", "Von", "Leistungen", "Verrechnet", "Belegnr"})
        EXPECT_TRUE(r->CheckRight(session, kRightWrite, member)) << member;
    EXPECT_TRUE(r->CheckRight(session, kRightDelete));
    r->VerrechnetMember()->SetAsBoolean(true);
    for (const char* member : {"Pauschal", "Von", "Bis", "Leistungen", "xTotaleLeistungen", "Waehrung", "xMWSTTyp", "Nummer"})
        EXPECT_FALSE(r->CheckRight(session, kRightWrite, member)) << member;
    EXPECT_FALSE(r->CheckRight(session, kRightDelete));
    EXPECT_TRUE(r->CheckRight(session, kRightWrite, "Verrechnet"));  // may be reopened
    EXPECT_TRUE(r->CheckRight(session, kRightWrite, "Belegnr"));
    // Not before the lock date of billing.
    Setting<TDateTimeProperty>("DateTimeProperty", "SperrdatumVerrechnen")->PropertyValueMember()->SetAsDateTime(
        r->DatumMember()->GetAsDateTime());
    // The lock date equals the invoice date here, so the limit includes the day itself.
    EXPECT_FALSE(r->CheckRight(session, kRightWrite, "Verrechnet"));
    r->xValutaDatumMember()->SetAsDate(r->DatumMember()->GetAsDateTime() + 1);
    r->GebuchtMember()->SetAsBoolean(true);
    // The document number could still be written while the invoice was only billed; posting
    // freezes it too, and with it the way back to an open invoice.
    for (const char* member : {"Verrechnet", "Belegnr", "xValutaDatum"})
        EXPECT_FALSE(r->CheckRight(session, kRightWrite, member)) << member;
}

TEST_F(Rechnungen, ProjectManagersCreateInvoicesForTheirProjects) {
    bool final = false;
    Grant({});
    EXPECT_FALSE(TRechnung::DoCheckCreate(space.Session(), nullptr, final));
    auto* r = space.New<TRechnung>("Rechnung");
    auto* context = new TKernObjectList(space.System());
    // The list is handed over as a raw pointer and stays owned by the test, so it must outlive the
    // call.
    std::unique_ptr<TKernObjectList> owned(context);
    context->AddKernObject(r);
    context->AddKernObject(projekt);
    // The message names the class in use, here TCountingRechnung, and the member in capitals;
    // renaming that class would break this text.
    EXPECT_EQ(MessageOf<ExonMemberRightError>([&] { r->InitFromContext(space.Session(), context); }),
              "Ungenügende Berechtigung für TCountingRechnung.PROJEKT.");
    Grant({kRightManager});
    EXPECT_TRUE(TRechnung::DoCheckCreate(space.Session(), nullptr, final));
    Grant({kRightSupervisor});
    // The project of an invoice in the context counts too.
    TRechnung* sibling = Invoice();
    auto* fromInvoice = new TKernObjectList(space.System());
    std::unique_ptr<TKernObjectList> ownedToo(fromInvoice);
    fromInvoice->AddKernObject(r);
    fromInvoice->AddKernObject(sibling);
    // The refused call above left this invoice without a project, so the one found here can only
    // come from the sibling in the list.
    r->InitFromContext(space.Session(), fromInvoice);
    EXPECT_EQ(r->ProjektObject(), projekt);
}

TEST_F(Rechnungen, AnInvoiceWithoutProjectIsInvalidAndShowsItsNumberWithTheProjectCode) {
    auto* r = space.New<TRechnung>("Rechnung");
    r->NummerMember()->SetAsString("R7");
    std::vector<std::string> messages;
    EXPECT_FALSE(r->CheckIsValid(messages, nullptr, false));
    EXPECT_EQ(messages, std::vector<std::string>{"Projekt nicht zugeordnet"});
    EXPECT_EQ(r->GetStringRepresentation(1), "R7");
    r->SetProjektObject(projekt);
    EXPECT_EQ(r->GetStringRepresentation(1), "R7, P");
    // CheckIsValid adds to the vector it is given, so the earlier message is cleared before the
    // second check.
    messages.clear();
    EXPECT_TRUE(r->CheckIsValid(messages, nullptr, false));
    // Asked of the class, not of an object: visibility depends on the member's name and needs no
    // invoice.
    EXPECT_TRUE(TRechnung::CheckMemberVisibleOf(TRechnung::StaticClass(), "AuslagenExt"));
    EXPECT_TRUE(TRechnung::CheckMemberVisibleOf(TRechnung::StaticClass(), "zahlungen"));
    EXPECT_FALSE(TRechnung::CheckMemberVisibleOf(TRechnung::StaticClass(), "dpSomething"));
}

}  // namespace
}  // namespace kalmor::test
