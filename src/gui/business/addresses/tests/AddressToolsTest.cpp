// The address tools on the shared database: the conflict search over
// addresses and projects (typed text searched for itself), the
// normalisation of every stored number, and their windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "gui/business/addresses/AddressToolRules.h"
#include "gui/business/addresses/dlgNormalize.h"
#include "gui/business/addresses/frmAdressEintragList.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/business/addresses/frmKonflikt.h"
#include "gui/controls/KernGridView.h"
#include "gui/forms/ExplorerCommands.h"
#include "gui/platform/QtText.h"
#include "gui/tests/GuiTestSupport.h"
#include "gui/tests/SqlSearchSpace.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"

namespace kalmor::test {
namespace {

// Tests the address tools mostly against a shared database. The conflict tests store entries and
// projects, write them out and compare the project codes found for a text on the customer's side
// and on the opposing side. The normalisation tests do the same with numbers and read the members
// after the dialog has run. What is created must be written with UpdateDatabase before a tool runs
// on it. Since other data may be stored too, each test marks its entries with a prefix of its own
// or checks only what it made.
class ConflictSearch : public SqlSearchSpace {
protected:
    // The lists are made for the system of the base, so the base has to be set up first.
    void SetUp() override {
        SqlSearchSpace::SetUp();
        customer.reset(TKernObjectList::CreateTypedList(space_->System(), TProjekt::StaticClass()));
        counter.reset(TKernObjectList::CreateTypedList(space_->System(), TProjekt::StaticClass()));
    }
    // The reverse order: the lists go while the system they were made for still exists.
    void TearDown() override {
        customer.reset();
        counter.reset();
        SqlSearchSpace::TearDown();
    }
    // Either party may be null, which leaves a project that can be found only through its two
    // interlacing texts.
    TProjekt* Project(const std::string& code, TAdresseintrag* kunde, TAdresseintrag* gegenpartei = nullptr,
                      const std::string& verflechtungen = "", const std::string& gegenverflechtungen = "") {
        auto* p = New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->BetreffendMember()->SetAsString(code);
        p->AktivMember()->SetAsBoolean(true);
        if (kunde) p->SetKundeObject(kunde);
        if (gegenpartei) p->GegenparteienMember()->AddKernObject(gegenpartei);
        p->VerflechtungenMember()->SetAsString(verflechtungen);
        p->GegenVerflechtungenMember()->SetAsString(gegenverflechtungen);
        return p;
    }
    // Sorted, so the expected codes do not depend on the order in which the search finds the
    // projects. The cast relies on the list holding nothing but projects.
    static std::vector<std::string> Codes(TKernObjectList* list) {
        std::vector<std::string> codes;
        for (int i = 0; i < list->Count(); ++i)
            codes.push_back(static_cast<TProjekt*>(list->GetKernObject(i))->CodeMember()->GetAsString());
        std::sort(codes.begin(), codes.end());
        return codes;
    }
    // Runs the whole search and fills both lists anew, though only the customer's side is
    // returned; Counter does the same for the other side.
    std::vector<std::string> Customer(const std::string& text) {
        SearchConflicts(space_->System(), text, customer.get(), counter.get());
        return Codes(customer.get());
    }
    std::vector<std::string> Counter(const std::string& text) {
        SearchConflicts(space_->System(), text, customer.get(), counter.get());
        return Codes(counter.get());
    }
    std::unique_ptr<TKernObjectList> customer, counter;
};

using Strings = std::vector<std::string>;

TEST_F(ConflictSearch, TypedTextIsSearchedForItselfInNamesAliasesAndInterlacings) {
    TPerson* quote = Address("Qk1 O'Brien", "");
    TPerson* percent = Address("Qk1 100% Bau", "");
    TPerson* plain = Address("Qk1 1000 Bau", "");
    TPerson* alias = Address("Qk1 Anders", "");
    alias->AliasMember()->SetAsString("Qk1Alias");
    Project("QK1-A", quote);
    // The customer is "Qk1 1000 Bau" and the opposing party "Qk1 100% Bau". If "%" worked as a
    // wildcard, the text "Qk1 100%" would find this project on the customer's side too.
    Project("QK1-B", plain, percent);
    Project("QK1-C", alias);
    Project("QK1-D", nullptr, nullptr, "Qk1 Holding_X", "Qk1 Gegen'Holding");
    // The search reads the database, so objects that exist only in memory would not be found.
    GetUpdateDbTracker().UpdateDatabase();

    // Typed in small letters, so the search must ignore case as well as cope with the quote.
    EXPECT_EQ(Customer("qk1 o'brien"), Strings{"QK1-A"});
    EXPECT_EQ(Customer("Qk1Alias"), Strings{"QK1-C"});
    // "%" and "_" are no wildcards: "100%" is not every name beginning
    // with "100", "g_X" matches no "g X".
    EXPECT_EQ(Counter("Qk1 100%"), Strings{"QK1-B"});
    EXPECT_EQ(Customer("Qk1 100%"), Strings{});
    EXPECT_EQ(Customer("Qk1 Holding_"), Strings{"QK1-D"});
    // Taken as wildcards, the two underscores would match the "g_" of "Holding_X".
    EXPECT_EQ(Customer("Qk1 Holdin__"), Strings{});
    // The stored text is "Qk1 Gegen'Holding", so a match may also begin inside it.
    EXPECT_EQ(Counter("Gegen'Holding"), Strings{"QK1-D"});
    // A quote alone finds what holds one, and nothing else of this test.
    const Strings withQuote = Customer("'");
    // Without a prefix the search may bring up other stored projects, so single codes are looked
    // for instead of comparing the whole list.
    EXPECT_NE(std::find(withQuote.begin(), withQuote.end(), "QK1-A"), withQuote.end());
    EXPECT_EQ(std::find(withQuote.begin(), withQuote.end(), "QK1-C"), withQuote.end());
}

TEST_F(ConflictSearch, BlanksFindNothingAndAProjectMatchingTwiceIsInBothLists) {
    // Both parties contain the search text, so this project belongs in each list, but only once in
    // each.
    Project("QK2-A", Address("Qk2 Muster AG", ""), Address("Qk2 Muster GmbH", ""));
    Project("QK2-B", Address("Qk2 Muster SA", ""));
    GetUpdateDbTracker().UpdateDatabase();

    SearchConflicts(space_->System(), "Qk2 Muster", customer.get(), counter.get());
    EXPECT_EQ(Codes(customer.get()), (Strings{"QK2-A", "QK2-B"}));
    EXPECT_EQ(Codes(counter.get()), Strings{"QK2-A"});
    // The search before had hits, so the lists must really be emptied; leaving them untouched
    // would fail here.
    for (const char* blanks : {"", "   ", "\t"}) {
        SearchConflicts(space_->System(), blanks, customer.get(), counter.get());
        EXPECT_EQ(customer->Count(), 0) << '"' << blanks << '"';
        EXPECT_EQ(counter->Count(), 0) << '"' << blanks << '"';
    }
}

TEST_F(ConflictSearch, TheWindowSearchesOnEnterAndListsTheProjectsInItsGrids) {
    Project("QK3-A", Address("Qk3 Keller", ""), Address("Qk3 Keller Gegner", ""));
    GetUpdateDbTracker().UpdateDatabase();
    TfrmKonflikt window;
    window.show();
    QTest::keyClicks(window.edtSearch, "Qk3 Keller");
    QTest::keyClick(window.edtSearch, Qt::Key_Return);
    EventLoopRound();
    EXPECT_EQ(Codes(window.CustomerProjects()), Strings{"QK3-A"});
    EXPECT_EQ(Codes(window.CounterProjects()), Strings{"QK3-A"});
    EXPECT_EQ(window.grdProjKunde->Grid().Columns().Count(), 3);
#ifdef KALMOR_SCREENSHOT_FOLDER
    EXPECT_TRUE(SavedScreenshot(window, KALMOR_SCREENSHOT_FOLDER, "ConflictSearch"));
#endif
    // The window is a local variable and can still be read after it closed; closing clears the
    // text.
    window.btnClose->click();
    EXPECT_TRUE(window.edtSearch->text().isEmpty());
}

// "Konfliktsuche..." of the explorer opens the one window of the program,
// again the same while it is open, a new one after it closed.
TEST_F(ConflictSearch, TheExplorersItemOpensTheOneWindow) {
    // The openers are shared by the whole program, so they are kept here and put back at the end.
    const TExplorerOpeners saved = ExplorerOpeners();
    InstallBusinessWindows();
    ASSERT_TRUE(ExplorerOpeners().Conflicts);
    // The application also lists hidden top-level windows, so only the visible ones are counted.
    auto windows = [] {
        std::vector<TfrmKonflikt*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* k = dynamic_cast<TfrmKonflikt*>(w); k && k->isVisible()) found.push_back(k);
        return found;
    };
    ExplorerOpeners().Conflicts(nullptr);
    ASSERT_EQ(windows().size(), 1u);
    TfrmKonflikt* first = windows()[0];
    // The typed text serves as a mark: it must survive the second opening and be gone in the
    // window opened after closing.
    QTest::keyClicks(first->edtSearch, "Qk4");
    ExplorerOpeners().Conflicts(nullptr);
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows()[0], first);
    EXPECT_EQ(FromQString(first->edtSearch->text()), "Qk4");
    first->btnClose->click();
    // Qt holds back deletions requested with deleteLater until control returns to the event loop.
    // Asking for this event type carries them out now, so the closed window is gone before the
    // next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows().empty());
    ExplorerOpeners().Conflicts(nullptr);
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_TRUE(windows()[0]->edtSearch->text().isEmpty());
    windows()[0]->btnClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ExplorerOpeners() = saved;
}

// Covers the numbers in the shared database. The letters "T", "F" and "M" mark means that are
// normalised here, while "E" and "H" mark those left alone.
class Normalization : public SqlSearchSpace {
protected:
    TKommMittel* Means(TAdresseintrag* entry, const std::string& letter, const std::string& number) {
        auto* type = New<TKommMittelTyp>("KommMittelTyp");
        type->InternerTypMember()->SetAsString(letter);
        auto* means = New<TKommMittel>("KommMittel");
        means->SetTypObject(type);
        means->SetEintragObject(entry);
        means->ZieladresseMember()->SetAsString(number);
        return means;
    }
};

// Numbers that cannot be normalised are counted and the others still done;
// homepages and e-mail addresses are left as they are.
TEST_F(Normalization, EveryStoredNumberIsNormalisedAndFailuresAreCounted) {
    TPerson* person = Address("Qn1 Nummern", "");
    TKommMittel* first = Means(person, "T", "031 111 22 33");
    // A text without any digit cannot become a number and is the one sure failure of this test.
    TKommMittel* broken = Means(person, "F", "Zentrale");
    TKommMittel* mobile = Means(person, "M", "079 444 55 66");
    TKommMittel* mail = Means(person, "E", "info@example.ch");
    TKommMittel* web = Means(person, "H", "www.example.ch");
    GetUpdateDbTracker().UpdateDatabase();
    // Overwrites whatever the members held with a stale value, so that a right number below can
    // only come from the dialog's run.
    for (TKommMittel* m : {first, broken, mobile, mail, web}) m->NormalizedZielMember()->SetAsString("alt");
    // The two means that must be skipped get a mark of their own, which has to come through
    // unchanged.
    mail->NormalizedZielMember()->SetAsString("unberührt");
    web->NormalizedZielMember()->SetAsString("unberührt");
    GetUpdateDbTracker().UpdateDatabase();

    TdlgNormalize dialog;
    // The click returns only when the run is over, so the results can be read at once.
    dialog.btnNormalize->click();
    // "031 111 22 33" loses its blanks, and the leading 0 gives way to "+41".
    EXPECT_EQ(first->NormalizedZielMember()->GetAsString(), "+41311112233");
    EXPECT_EQ(mobile->NormalizedZielMember()->GetAsString(), "+41794445566");
    // A failed number does not keep its old value "alt"; it is emptied.
    EXPECT_EQ(broken->NormalizedZielMember()->GetAsString(), "");
    EXPECT_EQ(mail->NormalizedZielMember()->GetAsString(), "unberührt");
    EXPECT_EQ(web->NormalizedZielMember()->GetAsString(), "unberührt");
    const std::string result = FromQString(dialog.lblResult->text());
    // The count is left open, because other numbers in the shared database may fail as well.
    EXPECT_TRUE(result.starts_with("Normalisierung bei ") && result.ends_with(" Nummern fehlgeschlagen")) << result;
    EXPECT_FALSE(dialog.lblResult->isHidden());
    EXPECT_FALSE(dialog.prgNormalize->isHidden());
    EXPECT_EQ(dialog.prgNormalize->value(), dialog.prgNormalize->maximum());
    EXPECT_TRUE(FromQString(dialog.lblProgress->text()).starts_with("Normalisiere "));
}

// The wording does not change for a single failure: 1 is followed by the plural too.
TEST(NormalizationText, TheResultNamesTheFailures) {
    EXPECT_EQ(NormalizeResultText(0), "Normalisierung erfolgreich abgeschlossen");
    EXPECT_EQ(NormalizeResultText(1), "Normalisierung bei 1 Nummern fehlgeschlagen");
    EXPECT_EQ(NormalizeResultText(12), "Normalisierung bei 12 Nummern fehlgeschlagen");
}

// A database without numbers: nothing to do, and success.
TEST(NormalizationEmpty, NoNumbersIsSuccess) {
    BusinessSpace space;
    int calls = 0;
    // The result is the number of failures, so 0 means success even when there was nothing to do.
    // The progress function must not be called at all.
    EXPECT_EQ(NormalizeAllNumbers(space.System(), [&calls](int, int) { ++calls; }), 0);
    EXPECT_EQ(calls, 0);
    TdlgNormalize dialog;
    dialog.btnNormalize->click();
    EXPECT_EQ(FromQString(dialog.lblResult->text()), "Normalisierung erfolgreich abgeschlossen");
    // With no numbers to go through, the progress bar stays hidden while the result is still
    // shown.
    EXPECT_TRUE(dialog.prgNormalize->isHidden());
}

TEST(AddressList, AddressEntriesInAFolderOpenTheAddressListWithItsColumns) {
    // A provider of its own, so the result depends only on what RegisterBusinessForms enters.
    TFormProvider provider;
    RegisterBusinessForms(provider);
    for (TClass cls : {TFirma::StaticClass(), TPerson::StaticClass(), TKontakt::StaticClass()})
        EXPECT_EQ(provider.FindFormClass(TOrdner::StaticClass(), cls, true).Class, TfrmAdressEintragList::StaticClass())
            << cls->Name;
    // The counter-check: a provider that answered each class with the address list would pass the
    // loop above but fail here.
    EXPECT_NE(provider.FindFormClass(TOrdner::StaticClass(), TProjekt::StaticClass(), true).Class,
              TfrmAdressEintragList::StaticClass());
}

}  // namespace
}  // namespace kalmor::test
