// A project's service sums by phase and invoice, read from the database
// after the save that reads make.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "business/BusinessClasses.h"
#include "business/core/Sync.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/FailingSave.h"
#include "business/tests/SystemSpace.h"
#include "kerncore/KernInterfaced.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

// Sets up one project with a logged-in employee whose rights are answered by the test. The helpers
// create unsaved phases and services, and Sums() reads the project's sum list into a map that can
// be compared as a whole.
class ProjektLeistSums : public ::testing::Test {
protected:
    ProjektLeistSums() : space(AnsweredUserInstaller()) {
        TKernOcl::RegisterAsSystemEvaluator();
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        user->AktivMember()->SetAsBoolean(true);
        space.Session()->SetLoginObject(user);
        // Right kinds up to 8 are granted to everyone on every object and higher kinds are
        // refused, so the tests don't depend on stored rights.
        SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
            return kind <= 8;
        });
        projekt = space.New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P");
    }
    TProjektPhase* NewPhase(const char* code) {
        auto* phase = space.New<TProjektPhase>("ProjektPhase");
        phase->SetProjektObject(projekt);
        phase->CodeMember()->SetAsString(code);
        return phase;
    }
    // Open and billed services share this helper. Their links are set by member name because the
    // class arrives as a string, and cls must name a class derived from TLeistung for the cast to
    // hold.
    TLeistung* NewService(const char* cls, TProjektPhase* phase, int minutes, TRechnung* invoice = nullptr) {
        auto* s = space.New<TLeistung>(cls);
        static_cast<TKernObjectReference*>(s->MemberByName("Projekt"))->SetKernObject(projekt);
        static_cast<TKernObjectReference*>(s->MemberByName("phase"))->SetKernObject(phase);
        static_cast<TKernObjectReference*>(s->MemberByName("Bearbeiter"))->SetKernObject(user);
        if (invoice) static_cast<TKernObjectReference*>(s->MemberByName("Rechnung"))->SetKernObject(invoice);
        s->DatumMember()->SetAsDate(EncodeDate(2024, 3, 4));
        s->MinutenIntMember()->SetAsInteger(minutes);
        return s;
    }
    // (phase code, invoice or none) to internal minutes, open and billed.
    std::map<std::pair<std::string, TKernObject*>, std::pair<int, int>> Sums() {
        std::map<std::pair<std::string, TKernObject*>, std::pair<int, int>> sums;
        TKernObjectList* list = projekt->LeistSumsMember();
        for (int i = 0; i < list->Count(); ++i) {
            auto* sum = static_cast<TLeistSum*>(list->GetKernObject(i));
            auto* phase = static_cast<TProjektPhase*>(sum->PhaseMember()->GetKernObject());
            // A sum without a phase is filed under an empty code. Two rows with the same phase and
            // invoice would overwrite each other here, so the map alone can't reveal duplicates.
            sums[{phase ? phase->CodeMember()->GetAsString() : "", sum->RechnungMember()->GetKernObject()}] = {
                sum->MinutenIntOffenMember()->GetAsInteger(), sum->MinutenIntVerrechnetMember()->GetAsInteger()};
        }
        return sums;
    }

    SystemSpace space;
    TProjektbearbeiter* user = nullptr;
    TProjekt* projekt = nullptr;
};

TEST_F(ProjektLeistSums, TheSumsByPhaseAndInvoiceCoverTheChangesSavedFirst) {
    TProjektPhase* a = NewPhase("A");
    TProjektPhase* b = NewPhase("B");
    auto* invoice = space.New<TRechnung>("Rechnung");
    invoice->SetProjektObject(projekt);
    NewService("OffeneLeistung", a, 60);
    NewService("OffeneLeistung", b, 30);
    NewService("VerrechneteLeistung", a, 45, invoice);
    // Nothing saved yet: the read saves first.
    using Sum = std::map<std::pair<std::string, TKernObject*>, std::pair<int, int>>;
    // The 45 billed minutes of phase A form a row of their own because they carry an invoice. The
    // 60 open minutes stay in the row without one.
    EXPECT_EQ(Sums(), (Sum{{{"A", nullptr}, {60, 0}}, {{"A", invoice}, {0, 45}}, {{"B", nullptr}, {30, 0}}}));
    // Reading the list must have written the pending objects and lowered the out-of-date flag.
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    EXPECT_FALSE(space.Session()->LeistSumsOutOfDateMember()->GetAsBoolean());

    // The flag set by a change of a summed member sums anew.
    NewService("OffeneLeistung", b, 15);
    space.Session()->LeistSumsOutOfDateMember()->SetAsBoolean(true);
    // Phase B rises from 30 to 30 + 15 = 45, while the other two rows keep their values.
    EXPECT_EQ(Sums(), (Sum{{{"A", nullptr}, {60, 0}}, {{"A", invoice}, {0, 45}}, {{"B", nullptr}, {45, 0}}}));
    // Counts the rows themselves, since the map would hide old rows left beside the new ones.
    EXPECT_EQ(projekt->LeistSumsMember()->Count(), 3);

    // A save that fails leaves the change dirty and the sums on the stored
    // rows.
    InterfacePtr<IUpdateDbListener> failing(new FailingSave);
    GetUpdateDbTracker().AddListener(failing);
    TLeistung* unsaved = NewService("OffeneLeistung", a, 100);
    space.Session()->LeistSumsOutOfDateMember()->SetAsBoolean(true);
    // Phase A stays at 60 instead of 160, because the 100 new minutes never reached the database.
    EXPECT_EQ(Sums(), (Sum{{{"A", nullptr}, {60, 0}}, {{"A", invoice}, {0, 45}}, {{"B", nullptr}, {45, 0}}}));
    const auto& dirty = space.System()->GetDirtyObjects();
    EXPECT_NE(std::find(dirty.begin(), dirty.end(), unsaved), dirty.end());
    // The tracker is reached through a global accessor, so a listener left in it could make later
    // saves fail too.
    GetUpdateDbTracker().RemoveListener(failing.get());
}

TEST_F(ProjektLeistSums, TheExternalSumsSeeTheValueOfAServiceThatNobodyRead) {
    TProjektPhase* a = NewPhase("A");
    TLeistung* service = NewService("OffeneLeistung", a, 60);
    // The rate is entered on the service itself. For 60 minutes the expected external value equals
    // this amount.
    service->AnsatzExtMember()->SetAsCurrency(Currency::FromScaled(1000000));
    auto external = [&] {
        TKernObjectList* list = projekt->LeistSumsMember();
        EXPECT_EQ(list->Count(), 1);
        auto* sum = static_cast<TLeistSum*>(list->GetKernObject(0));
        return std::make_pair(sum->WertExtOffenMember()->GetAsCurrency(), sum->MinutenExtOffenMember()->GetAsInteger());
    };
    // A new service saved without its value ever being read (the save of
    // the program, which brings derived values up to date first).
    GetSyncManager().UpdateDatabase();
    EXPECT_EQ(external(), std::make_pair(Currency::FromScaled(1000000), 60));
    // What the value derives from changes; the save comes before any read of
    // the value.
    a->verrechenbarMember()->SetAsBoolean(false);
    GetSyncManager().UpdateDatabase();
    // Raised by hand so that the next read sums again instead of answering with the earlier
    // figures.
    space.Session()->LeistSumsOutOfDateMember()->SetAsBoolean(true);
    EXPECT_EQ(external(), std::make_pair(Currency{}, 0));
}

}  // namespace
}  // namespace kalmor::test
