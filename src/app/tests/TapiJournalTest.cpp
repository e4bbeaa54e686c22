/*
 * Checks the rules behind a journal of phone calls: the minute of the day of a call, the corner
 * its window snaps to, the service and activity made from a call, and the projects offered for it.
 * The first two work on plain values and need no database. The others build addresses and projects
 * in a stored test database and, where a lookup depends on stored data, write them with
 * UpdateDatabase before calling the journal's functions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TapiJournal.h"
#include "app/tests/TapiTestSupport.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// A time is a fraction of a day, and most minutes have no exact binary fraction; cutting off the
// product directly could turn 9:40 into 579 instead of 580. Seconds are dropped, not rounded, so
// 9:15:30 is 555. The loops try the first and last second of every minute, with and without a
// date, because a large date leaves fewer bits for the time.
TEST(TapiJournalRules, TheMinuteOfATimeComesFromItsWholeSeconds) {
    const TDateTime day = EncodeDate(2026, 12, 17);
    EXPECT_EQ(CallMinuteOfDay(day + EncodeTime(9, 40, 0, 0)), 580);
    EXPECT_EQ(CallMinuteOfDay(day + EncodeTime(9, 15, 30, 0)), 555);
    EXPECT_EQ(CallMinuteOfDay(0), 0);
    // Every minute of the day, on a date and without one.
    for (TDateTime date : {TDateTime(0), day})
        for (int minute = 0; minute < 24 * 60; ++minute)
            for (int second : {0, 59})
                ASSERT_EQ(CallMinuteOfDay(date + EncodeTime(minute / 60, minute % 60, second, 0)), minute)
                    << minute << ":" << second << " on " << date;
}

// The stored text is left, top, width and height. Only the size is kept exactly; the position just
// selects the corner. So "10,700,200,300" lands at top 994 - 300 = 694 and left 0. Without four
// values the default size 173 by 365 goes to the bottom right: 1280 - 173 = 1107 and 994 - 365 =
// 629.
TEST(TapiJournalRules, TheWindowSnapsToTheCornerOfTheAvailableArea) {
    const TKernRect area{0, 0, 1280, 994};  // a panel of 30 pixels at the bottom
    struct Case {
        const char* stored;
        TKernRect expected;
    };
    const Case cases[] = {
        {"", {1107, 629, 1280, 994}},                  // no placement: bottom right
        {"1,2,3", {1107, 629, 1280, 994}},              // not four values
        {"100,50,200,400", {0, 0, 200, 400}},          // top left
        {"10,700,200,300", {0, 694, 200, 994}},        // bottom left
        {" 1100 , 20 , 180 , 300 ", {1100, 0, 1280, 300}},  // top right
    };
    for (const Case& c : cases) {
        const TKernRect placed = PlaceTapiJournal(area, c.stored, 173, 365);
        EXPECT_EQ((std::vector<int>{placed.Left, placed.Top, placed.Right, placed.Bottom}),
                  (std::vector<int>{c.expected.Left, c.expected.Top, c.expected.Right, c.expected.Bottom}))
            << c.stored;
    }
    // A wrong count falls back to the default place, but four values that are not numbers raise an
    // error.
    EXPECT_EQ(MessageOf<EConvertError>([&] { PlaceTapiJournal(area, "a,b,c,d", 173, 365); }),
              "'a' is not a valid integer value");
    // Writes the values in the order in which they are read back, without moving a negative
    // position into the area.
    EXPECT_EQ(TapiJournalPlacement(-5, 20, 173, 365), "-5,20,173,365");
}

class TapiJournalObjects : public TapiStoredTest {
protected:
    // The project is made active, and the customer may be null.
    TProjekt* Project(const std::string& code, const std::string& subject, TAdresseintrag* customer) {
        auto* project = New<TProjekt>("Projekt");
        project->CodeMember()->SetAsString(code);
        project->BetreffendMember()->SetAsString(subject);
        project->AktivMember()->SetAsBoolean(true);
        project->SetKundeObject(customer);
        return project;
    }
};

// The type of the service comes from the property "TeleTaetigkeit", so the activity type is stored
// before the property refers to it.
TEST_F(TapiJournalObjects, AServiceOfACallTakesItsMinutesOnlyWhenTheCallEnded) {
    auto* activityType = New<TTaetigkeit>("Taetigkeit");
    GetUpdateDbTracker().UpdateDatabase();
    auto* setting = New<TObjectProperty>("ObjectProperty");
    setting->PropertyNameMember()->SetAsString("TeleTaetigkeit");
    setting->SetObject(activityType);
    TProjekt* project = Project("P1", "Telefon", nullptr);
    const TDateTime day = EncodeDate(2026, 12, 17);

    // Both times are cut to whole minutes: 9:15:30 gives 555 and 9:40:10 gives 580.
    TOffeneLeistung* ended = CreateCallService(project, day + EncodeTime(9, 15, 30, 0), day + EncodeTime(9, 40, 10, 0));
    EXPECT_EQ(ended->MinutenIntVonMember()->GetAsInteger(), 555);
    EXPECT_EQ(ended->MinutenIntBisMember()->GetAsInteger(), 580);
    EXPECT_EQ(ended->BearbeiterObject(), user_);
    EXPECT_EQ(ended->ProjektObject(), project);
    EXPECT_EQ(ended->typObject(), activityType);

    // An end of 0 means that the call is still running. Then the start is left empty too, although
    // it is known, and a missing project is accepted.
    TOffeneLeistung* running = CreateCallService(nullptr, day + EncodeTime(9, 15, 30, 0), 0);
    EXPECT_TRUE(running->MinutenIntVonMember()->IsNull());
    EXPECT_TRUE(running->MinutenIntBisMember()->IsNull());
    EXPECT_EQ(running->ProjektObject(), nullptr);

    auto* person = New<TAdresseintrag>("Person");
    TAktivitaet* activity = CreateCallActivity(person, project);
    EXPECT_EQ(activity->KontaktArtMember()->GetAsInteger(), 0);
    EXPECT_EQ(activity->adresseintragObject(), person);
    EXPECT_EQ(activity->projektObject(), project);
    EXPECT_EQ(CreateCallActivity(nullptr, nullptr)->adresseintragObject(), nullptr);
}

// The contact belongs to the firm, so projects of either count; the one of an unrelated person
// must not appear. The checks search the list because its order is not fixed here.
TEST_F(TapiJournalObjects, TheProjectsOfACallAreTheRecordableOnesOfTheAddressOrItsCompany) {
    auto* firm = New<TFirma>("Firma");
    firm->NameMember()->SetAsString("Muster AG");
    auto* contact = New<TKontakt>("Kontakt");
    contact->SetFirmaObject(firm);
    auto* other = New<TAdresseintrag>("Person");
    TProjekt* ofContact = Project("P-100", "Umbau", contact);
    TProjekt* ofFirm = Project("P-200", "Wartungsvertrag der Heizungsanlage Nord", firm);
    Project("P-300", "Fremd", other);
    GetUpdateDbTracker().UpdateDatabase();

    const std::vector<TProjekt*> projects = CallProjects(contact);
    EXPECT_EQ(projects.size(), 2u);
    EXPECT_NE(std::find(projects.begin(), projects.end(), ofContact), projects.end());
    EXPECT_NE(std::find(projects.begin(), projects.end(), ofFirm), projects.end());
    // A call without a known address has no projects, rather than all of them.
    EXPECT_EQ(CallProjects(nullptr), std::vector<TProjekt*>{});

    EXPECT_EQ(CallProjectCaption(ofContact), "P-100 Umbau");
    // The longer caption is cut after 30 characters and the dots come on top: "P-200 " is 6,
    // "Wartungsvertrag der Heiz" is 24.
    EXPECT_EQ(CallProjectCaption(ofFirm), "P-200 Wartungsvertrag der Heiz...");
    // Exactly 30 characters stay whole; characters, not bytes, count.
    ofContact->BetreffendMember()->SetAsString("Umbau der Küche im 1. OG");  // 6 + 24
    // The "ü" takes two bytes in UTF-8, so this caption has 31 bytes; a limit counted in bytes
    // would cut it.
    EXPECT_EQ(CallProjectCaption(ofContact), "P-100 Umbau der Küche im 1. OG");
}

}  // namespace
