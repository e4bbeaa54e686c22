// The call journal as a user meets it: calls that the telephony module
// reports appear as panels, newest on top, with their pictures, times,
// number and name; the buttons show the address, call back, and create an
// activity or a service. TapiJournalScreenshot.Journal grabs the window
// under xvfb-run (ctest TapiJournalScreenshot).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/TapiJournal.h"
#include "app/dmTapi.h"
#include "app/tests/TapiTestSupport.h"
#include "binding/ManualToolkit.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/common/SettingsByName.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "foundation/AbstractGui.h"
#include "gui/controls/CallPanel.h"
#include "gui/dialogs/TapiJournal.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Records the objects shown in windows of their own.
class ShowingGui : public TDummyGuiHelper {
public:
    // Nothing is opened: the pointer is kept in the order of the calls, so Shown[0] is the first
    // object a button wanted to show. The tests compare these pointers with the objects they made,
    // or cast them to the expected class.
    void ShowDetailForm(TObject* object) override { Shown.push_back(object); }
    std::vector<TObject*> Shown;
};

// Carries a call from the module to the screen and back: tapi_->NewCall yields a handle,
// Panel(handle) the widget for it, and a click on one of its buttons ends up either in gui_->Shown
// or in calls_. The space is handed to SetUpJournal so that a derived fixture can run the same
// tests' setup on another one.
class TapiJournalWidgets : public ::testing::Test {
protected:
    void SetUp() override { SetUpJournal(std::make_unique<BusinessSpace>()); }
    // The order matters. The space is needed for the login and the settings, and the journal is
    // installed before any call is reported, so that it hears of the first one.
    void SetUpJournal(std::unique_ptr<BusinessSpace> space) {
        SetFormatSettings(SwissGermanFormatSettings());
        TKernOcl::RegisterAsSystemEvaluator();
        space_ = std::move(space);
        user_ = LogIn(*space_);
        SetStringSetting(space_->System(), "TeleCountryCode", "41");
        SetStringSetting(space_->System(), "FormPosTapi", "");
        // The raw pointer stays here for reading Shown while the interface pointer on the next
        // line goes to the program.
        gui_ = new ShowingGui;
        SetGuiHelper(InterfacePtr<IGuiHelper>(gui_));
        InstallRecordingExtensions(calls_);
        ExtensionEntry(space_->System(), "tel.Leitung", "TELETAPI");
        // The fake line stands in for a telephone; the tests report calls and their states on the
        // module directly.
        tapi_ = std::make_unique<TdmTapi>(loop_, std::make_unique<TFakeTapiLine>());
        owner_ = std::make_unique<QWidget>();
        InstallTapiJournal(owner_.get());
        // 09:15:30 is the start of every call until a test pins the clock anew. The half minute
        // shows that seconds are cut off: the label reads 09:15, and a service gets 9 * 60 + 15 =
        // 555 minutes.
        PinClock(EncodeDate(2026, 12, 17) + EncodeTime(9, 15, 30, 0));
    }
    // Takes things down from the outside in: the widget the journal was installed on, then the
    // module that reports the calls, and last the space, whose objects the found lists of the
    // panels refer to.
    void TearDown() override {
        owner_.reset();
        tapi_.reset();
        space_.reset();
    }

    // Dereferences without a check. The tests ask for the journal only after they have reported a
    // call.
    TfrmTapiJournal& Journal() const { return *TapiJournal(); }
    // Looks the panel up by the handle that NewCall returned. A handle the journal does not know
    // must not be passed, since the result is dereferenced unchecked.
    TCallPanel& Panel(int32_t handle) const { return *Journal().CallPanel(handle); }
    static std::string Text(QLabel* label) { return label->text().toStdString(); }
    // A person with a telephone number, found for the call.
    TKommMittel* Caller(TCallPanel& panel, const std::string& name, const std::string& number) {
        auto* person = space_->New<TAdresseintrag>("Person");
        person->NameMember()->SetAsString(name);
        auto* means = space_->New<TKommMittel>("KommMittel");
        means->SetEintragObject(person);
        means->ZieladresseMember()->SetAsString(number);
        // The match is put on the found list by hand instead of being looked up, so a test decides
        // which address the panel has. Refresh comes after it, as the labels are to be read again
        // with the new entry.
        panel.GetFoundList()->AddKernObject(means);
        panel.Refresh();
        return means;
    }
    // The recorder takes down calls of extension methods in general; only those named Dial count
    // as an attempt to telephone.
    std::vector<TExtensionCall> Dialled() const {
        std::vector<TExtensionCall> dialled;
        for (const TExtensionCall& call : calls_)
            if (call.Method == "Dial") dialled.push_back(call);
        return dialled;
    }

    std::unique_ptr<BusinessSpace> space_;
    // Kept from the login to check whom a new service is recorded for.
    TProjektbearbeiter* user_ = nullptr;
    ShowingGui* gui_ = nullptr;
    std::vector<TExtensionCall> calls_;
    TSteppedEventLoop loop_;
    std::unique_ptr<TdmTapi> tapi_;
    std::unique_ptr<QWidget> owner_;
};

TEST_F(TapiJournalWidgets, EachCallIsACopyOfTheTemplateAndTheNewestStandsOnTop) {
    const int32_t first = tapi_->NewCall(true, "031 111 22 33", "Erster");
    TfrmTapiJournal& journal = Journal();
    // Nobody showed the window: the report of the first call alone brought it up.
    EXPECT_TRUE(journal.isVisible());
    EXPECT_EQ(journal.windowTitle().toStdString(), "Anrufe");
    EXPECT_TRUE(journal.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(journal.windowFlags().testFlag(Qt::Tool));
    const int32_t second = tapi_->NewCall(false, "044 222 33 44", "Zweiter");
    const int32_t third = tapi_->NewCall(true, "+49 30 1234", "Dritter");

    // The list runs from top to bottom, so the call reported last comes first. Its size is
    // asserted, because the indexes below would otherwise run past the end.
    const std::vector<TCallPanel*> panels = journal.Panels();
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[0], &Panel(third));
    EXPECT_EQ(panels[1], &Panel(second));
    EXPECT_EQ(panels[2], &Panel(first));
    const int height = journal.Template().height();
    EXPECT_EQ(height, 92);
    for (int i = 0; i < 3; ++i) {
        // The panels stand without gaps in the height of the template: the third call at 0, the
        // second at 92, the first at 184. A new call therefore pushes all earlier ones down by one
        // panel.
        EXPECT_EQ(panels[static_cast<size_t>(i)]->y(), i * height);
        EXPECT_TRUE(panels[static_cast<size_t>(i)]->isVisible());
    }
    // The template only serves as the pattern for the copies; it stays hidden and is not counted
    // among the panels.
    EXPECT_FALSE(journal.Template().isVisible());
    EXPECT_EQ(journal.Panels().size(), 3u);  // asking for a known handle adds none

    // Named after the scroll box's controls, the children after the
    // template's; found by the beginning of their names.
    TCallPanel& copy = Panel(first);
    // The names are checked after all three calls are in. The first call still has the number 2
    // while the third has 4, so moving down in the window does not rename a panel.
    EXPECT_EQ(copy.objectName().toStdString(), "pnl2");
    EXPECT_EQ(Panel(third).objectName().toStdString(), "pnl4");
    EXPECT_EQ(copy.FindLabel("lblName")->objectName().toStdString(), "lblName2");
    // A control of that name exists, but it is a button, and the search for a label answers null
    // instead of a wrongly typed pointer. FindControl, in contrast, raises when no name fits.
    EXPECT_EQ(copy.FindLabel("btnCallback"), nullptr);
    EXPECT_EQ(MessageOf<Exception>([&] { copy.FindControl("lblNichts"); }), "TCallPanel: no control lblNichts found");
    EXPECT_EQ(copy.FindLabel("lblName")->font().pixelSize(), 13);
    EXPECT_EQ(copy.FindLabel("lblName")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(Text(copy.FindLabel("lblBis")), "-");
    const std::vector<std::pair<const char*, const char*>> buttons = {{"btnOpenAddress", "Adresse anzeigen"},
                                                                      {"btnCallback", "Nummer anrufen"},
                                                                      {"btnActivity", "Aktivität anlegen"},
                                                                      {"btnLeistung", "Leistung erfassen"}};
    // The names are the beginnings only, since each copy carries its own number at the end, as
    // lblName2 does above. The name goes into the messages to tell which button failed.
    for (const auto& [name, hint] : buttons) {
        QToolButton* button = copy.FindButton(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->toolTip().toStdString(), hint);
        EXPECT_TRUE(button->isVisible()) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
    }
    // Only the two buttons that record something have a menu, for choosing a project.
    EXPECT_NE(copy.FindButton("btnActivity")->menu(), nullptr);
    EXPECT_NE(copy.FindButton("btnLeistung")->menu(), nullptr);
}

TEST_F(TapiJournalWidgets, PictureAndTimesFollowTheStateOfTheCall) {
    const int32_t call = tapi_->NewCall(true, "031 111 22 33", "Anrufer");
    // The reference is taken once and read after each change of state: the panel is updated in
    // place, without a Refresh by the test.
    TCallPanel& panel = Panel(call);
    EXPECT_EQ(panel.PictureName(), "PHONE_IN_RING");
    EXPECT_TRUE(panel.PictureAnimated());
    EXPECT_EQ(Text(panel.FindLabel("lblTime")), "09:15");
    EXPECT_EQ(Text(panel.FindLabel("lblEndTime")), "");
    // The clock is moved before the state is reported, because the time shown is the one at the
    // moment of the report.
    PinClock(EncodeDate(2026, 12, 17) + EncodeTime(9, 16, 5, 0));
    // State 2 is a connected call and state 0 an ended one, as the pictures CONN and IDLE show.
    // Only the ringing picture moves.
    tapi_->SetCallState(call, 2);
    EXPECT_EQ(panel.PictureName(), "PHONE_IN_CONN");
    EXPECT_FALSE(panel.PictureAnimated());
    // The start is no longer the first ring at 09:15 but the moment of connection, 09:16:05, shown
    // without its seconds.
    EXPECT_EQ(Text(panel.FindLabel("lblTime")), "09:16");
    PinClock(EncodeDate(2026, 12, 17) + EncodeTime(9, 40, 10, 0));
    tapi_->SetCallState(call, 0);
    EXPECT_EQ(panel.PictureName(), "PHONE_IN_IDLE");
    // The end label was empty while the call rang and is filled when the call ends.
    EXPECT_EQ(Text(panel.FindLabel("lblEndTime")), "09:40");
    // The direction is chosen apart from the state: an outgoing call that is not yet connected
    // gets OUT in place of IN.
    EXPECT_EQ(Panel(tapi_->NewCall(false, "031", "")).PictureName(), "PHONE_OUT_RING");
}

TEST_F(TapiJournalWidgets, TheNameIsTheFoundAddressOrElseTheCallerIdsName) {
    TCallPanel& unknown = Panel(tapi_->NewCall(true, "+49 30 1234", "Hans Muster"));
    EXPECT_EQ(unknown.GetAddress(), nullptr);
    EXPECT_EQ(Text(unknown.FindLabel("lblName")), "Hans Muster");
    // The country code stays set off by one blank, while the blanks within the rest are dropped:
    // "30 1234" becomes "301234". The next line has no country code, so all its blanks go.
    EXPECT_EQ(Text(unknown.FindLabel("lblNumber")), "+49 301234");
    EXPECT_EQ(Text(Panel(tapi_->NewCall(true, "031 111 22 33", "")).FindLabel("lblNumber")), "0311112233");

    TCallPanel& known = Panel(tapi_->NewCall(true, "031 999 88 77", "Anrufer"));
    // Until now the panel knew only the name sent with the call, "Anrufer". The found address
    // takes its place below.
    TKommMittel* means = Caller(known, "Keller", "031 999 88 77 (Büro)");
    EXPECT_EQ(known.GetAddress(), means->EintragObject());
    EXPECT_EQ(Text(known.FindLabel("lblName")), TextOf(means->EintragObject()));
    EXPECT_EQ(known.GetHint(), means->EintragObject()->AdresstextMember()->GetAsString());
    // With a found address the number is shown as it was entered there, with its blanks and the
    // remark in brackets, and is not reduced to digits as above.
    EXPECT_EQ(Text(known.FindLabel("lblNumber")), "031 999 88 77 (Büro)");
    QTest::mouseClick(known.FindButton("btnOpenAddress"), Qt::LeftButton);
    EXPECT_EQ(gui_->Shown, std::vector<TObject*>{means->EintragObject()});
    // Without an address the button shows nothing.
    QTest::mouseClick(unknown.FindButton("btnOpenAddress"), Qt::LeftButton);
    // The count is still the one from the known caller.
    EXPECT_EQ(gui_->Shown.size(), 1u);
}

TEST_F(TapiJournalWidgets, CallingBackDialsTheNumberUnlessItsNationalPartIsEmpty) {
    // The number is taken apart for dialling: 00 introduces the country code 41, the 0 in brackets
    // is dropped, and the rest is joined to 311112233. The field between the two stays empty.
    TCallPanel& panel = Panel(tapi_->NewCall(true, "0041 (0)31 111 22 33", ""));
    QTest::mouseClick(panel.FindButton("btnCallback"), Qt::LeftButton);
    EXPECT_EQ(Dialled(), (std::vector<TExtensionCall>{{"Dial", {"41", "", "311112233"}}}));
    TCallPanel& blocked = Panel(tapi_->NewCall(true, "", "Unterdrückt"));
    QTest::mouseClick(blocked.FindButton("btnCallback"), Qt::LeftButton);
    // Still the one call from the first panel, so the second click dialled nothing.
    EXPECT_EQ(Dialled().size(), 1u);
}

TEST_F(TapiJournalWidgets, AServiceTakesTheMinutesOfAnEndedCallAndAnActivityItsAddress) {
    const int32_t call = tapi_->NewCall(true, "031 999 88 77", "");
    TCallPanel& panel = Panel(call);
    TKommMittel* means = Caller(panel, "Keller", "031 999 88 77");
    // The call is still ringing, so there is no end to take minutes from. The service is created
    // all the same, with its times left null and the logged-in user as the one who did the work.
    QTest::mouseClick(panel.FindButton("btnLeistung"), Qt::LeftButton);
    ASSERT_EQ(gui_->Shown.size(), 1u);
    auto* running = dynamic_cast<TOffeneLeistung*>(gui_->Shown[0]);
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(running->MinutenIntVonMember()->IsNull());
    EXPECT_EQ(running->BearbeiterObject(), user_);

    PinClock(EncodeDate(2026, 12, 17) + EncodeTime(9, 40, 10, 0));
    // The call goes from ringing straight to ended, without state 2 in between. The service then
    // counts from the first ring.
    tapi_->SetCallState(call, 0);
    QTest::mouseClick(panel.FindButton("btnLeistung"), Qt::LeftButton);
    ASSERT_EQ(gui_->Shown.size(), 2u);
    auto* ended = dynamic_cast<TOffeneLeistung*>(gui_->Shown[1]);
    ASSERT_NE(ended, nullptr);
    // 09:15:30 gives 9 * 60 + 15 = 555 and 09:40:10 gives 9 * 60 + 40 = 580; the seconds are
    // dropped at both ends.
    EXPECT_EQ(ended->MinutenIntVonMember()->GetAsInteger(), 555);
    EXPECT_EQ(ended->MinutenIntBisMember()->GetAsInteger(), 580);

    QTest::mouseClick(panel.FindButton("btnActivity"), Qt::LeftButton);
    ASSERT_EQ(gui_->Shown.size(), 3u);
    auto* activity = dynamic_cast<TAktivitaet*>(gui_->Shown[2]);
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->adresseintragObject(), means->EintragObject());
    // The address came from the call, but no project belongs to it here, so the activity is
    // created without one.
    EXPECT_EQ(activity->projektObject(), nullptr);
}

// The user's recordable projects come from the database.
class TapiJournalStored : public TapiJournalWidgets {
protected:
    // Replaces the setup of the base and does not call it, because the space has to be made on the
    // database file. The common steps then run through SetUpJournal.
    void SetUp() override {
        // Made first: making it resets the process state.
        const std::string file = SharedBusinessDatabase().File();
        InstallFIBInterfaces();
        SetUpJournal(std::make_unique<BusinessSpace>(file, false));
        // New objects are let through unchecked, so that the projects below can be stored with
        // just the few members the menus need.
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        user_->AktivMember()->SetAsBoolean(true);
    }
};

TEST_F(TapiJournalStored, TheProjectMenusListTheProjectsOfTheAddressWithCutCaptions) {
    TCallPanel& panel = Panel(tapi_->NewCall(true, "031 999 88 77", ""));
    TKommMittel* means = Caller(panel, "Keller", "031 999 88 77");
    // The customer is set to the caller's address, which is what brings a project into the menu of
    // this panel; taking it away at the end of the test removes the project again.
    auto project = [&](const std::string& code, const std::string& subject) {
        auto* p = space_->New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->BetreffendMember()->SetAsString(subject);
        p->AktivMember()->SetAsBoolean(true);
        p->SetKundeObject(means->EintragObject());
        return p;
    };
    TProjekt* whole = project("P-100", "Umbau der Küche im 1. OG");
    TProjekt* cut = project("P-200", "Wartungsvertrag der Heizungsanlage Nord");
    // The menus read the stored projects, so the new ones have to be written before a menu is
    // filled.
    GetUpdateDbTracker().UpdateDatabase();
    for (const char* button : {"btnLeistung", "btnActivity"}) {
        QMenu* menu = panel.FindButton(button)->menu();
        // The menu is filled by a direct call, as it is never opened here. The flag tells whether
        // a chosen project gets a service or an activity.
        panel.FillProjectMenu(menu, std::string(button) == "btnLeistung");
        std::vector<std::string> captions;
        for (QAction* item : menu->actions()) captions.push_back(item->text().toStdString());
        // Sorted, because the order of the projects in the menu is not what is tested.
        std::sort(captions.begin(), captions.end());
        // A caption is the code, a blank and the subject. "P-100 Umbau der Küche im 1. OG" has
        // exactly 30 characters and stays whole, although its ü takes two bytes; the other is cut
        // after 30 and gets three dots.
        EXPECT_EQ(captions, (std::vector<std::string>{"P-100 Umbau der Küche im 1. OG", "P-200 Wartungsvertrag der Heiz..."}))
            << button;
        for (QAction* item : menu->actions())
            if (item->text().startsWith("P-200")) item->trigger();
    }
    ASSERT_EQ(gui_->Shown.size(), 2u);
    // The loop took the button for services first, so its object stands first, and the activity
    // follows.
    EXPECT_EQ(dynamic_cast<TOffeneLeistung*>(gui_->Shown[0])->ProjektObject(), cut);
    EXPECT_EQ(dynamic_cast<TAktivitaet*>(gui_->Shown[1])->projektObject(), cut);
    // The button itself records a service on the only project, else on none.
    QTest::mouseClick(panel.FindButton("btnLeistung"), Qt::LeftButton);
    // Two projects belong to the address, and the click does not pick one of them by itself.
    EXPECT_EQ(dynamic_cast<TOffeneLeistung*>(gui_->Shown.back())->ProjektObject(), nullptr);
    whole->SetKundeObject(nullptr);
    // The change has to reach the database before the click, or the address would still have two
    // projects there.
    GetUpdateDbTracker().UpdateDatabase();
    QTest::mouseClick(panel.FindButton("btnLeistung"), Qt::LeftButton);
    EXPECT_EQ(dynamic_cast<TOffeneLeistung*>(gui_->Shown.back())->ProjektObject(), cut);
}

TEST_F(TapiJournalWidgets, WithoutAStoredPlacementTheWindowOpensBottomRightAndCloseStoresIt) {
    tapi_->NewCall(true, "031", "");
    TfrmTapiJournal& journal = Journal();
    const QRect area = journal.screen()->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1. On an area 800 wide that starts at 0, the
    // window stands at 800 - 173 = 627 and touches the edge.
    EXPECT_EQ(journal.pos(), QPoint(area.right() + 1 - 173, area.bottom() + 1 - 365));
    EXPECT_EQ(journal.size(), QSize(173, 365));
    journal.close();
    EXPECT_FALSE(journal.isVisible());
    const std::string stored = GetPropertyAsString("FormPosTapi");
    // The stored text is compared with one built from the position the window really has, not from
    // the one expected above.
    EXPECT_EQ(stored, TapiJournalPlacement(journal.x(), journal.y(), 173, 365));

    // A stored placement near the top left snaps there.
    SetStringProperty("FormPosTapi", "30,40,200,300");
    // The window was closed, so this call opens it again and reads the placement that was set
    // after the closing.
    tapi_->NewCall(true, "031", "");
    EXPECT_TRUE(journal.isVisible());
    // Only the position snaps; the stored size of 200 x 300 is taken as it is.
    EXPECT_EQ(journal.pos(), area.topLeft());
    EXPECT_EQ(journal.size(), QSize(200, 300));
    // While it is open it stays where the user moved it.
    journal.move(area.left() + 300, area.top() + 200);
    tapi_->NewCall(true, "031", "");
    EXPECT_EQ(journal.pos(), QPoint(area.left() + 300, area.top() + 200));
    // Closing stores the current placement, so the broken one has to be set after it. The error
    // then comes out of the next reported call, the moment at which the hidden window reads its
    // placement.
    journal.close();
    SetStringProperty("FormPosTapi", "x,1,2,3");
    EXPECT_EQ(MessageOf<EConvertError>([&] { tapi_->NewCall(true, "031", ""); }), "'x' is not a valid integer value");
}

// Grabs the journal to screenshots/tapi-journal.png under a real X server.
TEST_F(TapiJournalWidgets, Screenshot) {
    // Needs a real X server; on other Qt platforms the test is skipped and not failed.
    if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "runs under xvfb-run (ctest TapiJournalScreenshot)";
    // The three calls give one panel of each kind for the picture: an ended one with a found
    // address, a connected outgoing one and a ringing one on top.
    const int32_t first = tapi_->NewCall(true, "031 999 88 77", "");
    Caller(Panel(first), "Keller Anna", "031 999 88 77");
    tapi_->SetCallState(first, 2);
    PinClock(EncodeDate(2026, 12, 17) + EncodeTime(9, 40, 10, 0));
    tapi_->SetCallState(first, 0);
    const int32_t second = tapi_->NewCall(false, "+49 30 1234 567", "Hans Muster");
    tapi_->SetCallState(second, 2);
    tapi_->NewCall(true, "044 222 33 44", "Muster AG");
    TfrmTapiJournal& journal = Journal();
    // The window has to be on the screen and its pending paint events handled before it is
    // grabbed, or the picture could be empty or half drawn.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&journal));
    QApplication::processEvents();
    EXPECT_TRUE(SavedScreenshot(journal, KALMOR_SCREENSHOT_FOLDER, "tapi-journal"));
}

}  // namespace
}  // namespace kalmor::test
