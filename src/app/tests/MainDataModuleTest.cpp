// The main data module: its named renderers over business objects under the
// logged-in user's rights, the login loop and the wait cursor.
#include "app/dbmQorU.h"
#include "app/ReportLabelHooks.h"
#include "app/QorCommands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/Text.h"
#include "binding/KernHandles.h"
#include "binding/KernCheckBoxPack.h"
#include "binding/KernStringPack.h"
#include "binding/KernViewerPack.h"
#include "binding/xonKernCombo.h"
#include "binding/xonKernCtrl.h"
#include "binding/xonKernGrid.h"
#include "binding/xonKernGridEdit.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernListHandles.h"
#include "binding/ManualToolkit.h"
#include "business/BusinessClasses.h"
#include "business/common/WaitCursor.h"
#include "business/common/glbProjekt.h"
#include "business/common/dmModelU.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "kern/KernAttributes.h"
#include "kern/KernSubscription.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// A space with a logged-in user whose rights the test answers: the members
// named in refusedRead may not be read, those in refusedWrite not written.
struct QorSpace {
    // Members are built in the order they are declared, so the comma expression registers the OCL
    // evaluator before the space is constructed. Keep it as the first member.
    bool evaluator = (TKernOcl::RegisterAsSystemEvaluator(), true);
    BusinessSpace space{AnsweredUserInstaller()};
    TProjektbearbeiter* user = nullptr;
    // The rights callback looks these lists up on each question, so a test can fill or clear them
    // at any point and the next question follows them. Empty lists refuse nothing.
    std::vector<std::string> refusedRead, refusedWrite;

    // The lambda set below keeps this object's address, so the object has to stay where it was
    // built until its destructor runs. The number format is set here because expected texts such
    // as "1'234.56" depend on it.
    QorSpace() {
        SetFormatSettings(SwissGermanFormatSettings());
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        space.Session()->SetLoginObject(user);
        // Only kind 2 asks the write list; every other kind asks the read list. The class and the
        // object are ignored, so a refused name applies to that member on any object.
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool) {
            const auto& refused = kind == 2 ? refusedWrite : refusedRead;
            // Both names are compared in upper case, so "minutenPause" also refuses a member
            // reported in another spelling of case.
            for (const std::string& name : refused)
                if (text::UpperCase(name) == text::UpperCase(member)) return false;
            return true;
        });
    }
    // The callback reads the two lists, and they are destroyed before space because they are
    // declared after it. Removing it in the destructor body keeps a rights question during the
    // teardown of space from reaching dead vectors.
    ~QorSpace() { SetAnsweredRights(nullptr); }
    // Adds a new property object on each call and does not look for an existing one, so call it
    // once per name in a test.
    void Setting(const std::string& name, int32_t value) {
        auto* p = space.New<TIntegerProperty>("IntegerProperty");
        p->PropertyNameMember()->SetAsString(name);
        p->PropertyValueMember()->SetAsInteger(value);
    }
};

// The declaration order matters: the user is logged in before the module is constructed, and the
// module is destroyed before the space that holds the objects it renders. GoogleTest builds a new
// fixture for each test.
struct MainDataModule : ::testing::Test {
    QorSpace qor;
    TdbmQOR dbm;
    TLeistung* service = qor.space.New<TLeistung>("OffeneLeistung");
};

TEST_F(MainDataModule, RenderersAreFoundByNameInAnyCase) {
    EXPECT_EQ(dbm.FindRenderer("dbmQOR.MinuteRenderer"), dbm.FindRenderer("MinuteRenderer"));
    EXPECT_EQ(dbm.FindRenderer("dbmQor.CascMinuteRenderer")->Name(), "CascMinuteRenderer");
    // The first name lacks the final "ER" and so is a different name, not the second one in
    // capitals. A lookup by prefix would make the two equal.
    EXPECT_NE(dbm.FindRenderer("DBMQOR.BUDGETMINUTERENDER"), dbm.FindRenderer("dbmQOR.BudgetMinuteRenderer"));
    EXPECT_EQ(dbm.FindRenderer("dbmQOR.NoSuchRenderer"), nullptr);
    // The exact count has to be raised or lowered with each renderer that is added or removed.
    EXPECT_EQ(dbm.Renderers().size(), 26u);
}

// The second argument is the representation: 2 is plain minutes, 3 hours and minutes, 4 decimal
// hours, and 1 takes its form from "AnzeigeMinuten". So 90 minutes are "90" in 2 and 90 / 60 =
// "1.50" in 4.
TEST_F(MainDataModule, MinutesFollowTheDisplaySetting) {
    // With 1 here, representation 1 shows hours and minutes. The placeholder test sets 0 and gets
    // the form of plain minutes instead.
    qor.Setting("AnzeigeMinuten", 1);
    qor.Setting("RundenMinuten", 1);
    TQorStringRenderer& r = dbm.Renderer("dbmQOR.MinuteRenderer");
    service->MinutenPauseMember()->SetAsInteger(90);
    EXPECT_EQ(r.GetAsString(service, 1, "minutenPause"), "1:30");
    EXPECT_EQ(r.GetAsString(service, 2, "minutenPause"), "90");
    EXPECT_EQ(r.GetAsString(service, 4, "minutenPause"), "1.50");
    // The member already holds 90, so it is set to 0 first; otherwise the check after the write
    // would pass even if nothing had been written.
    service->MinutenPauseMember()->SetAsInteger(0);
    ASSERT_TRUE(r.ValidateString("1:30", 1));
    r.SetAsString(service, "1:30", 1, "minutenPause");
    EXPECT_EQ(service->MinutenPauseMember()->GetAsInteger(), 90);
    // An empty text writes null and not 0, and null is shown as an empty text again, so clearing a
    // field survives the round trip.
    r.SetAsString(service, "", 1, "minutenPause");
    EXPECT_TRUE(service->MinutenPauseMember()->IsNull());
    EXPECT_EQ(r.GetAsString(service, 1, "minutenPause"), "");

    struct Case {
        char32_t c;
        int32_t representation;
        bool accepted;
    };
    // The accepted separators follow the representation: none in plain minutes, both in hours and
    // minutes, only the point in decimal hours. The last case accepts a colon in representation 1
    // because "AnzeigeMinuten" is 1 here.
    for (const Case& c : {Case{U'-', 2, true}, Case{U':', 2, false}, Case{U':', 3, true}, Case{U'.', 3, true},
                          Case{U':', 4, false}, Case{U'.', 4, true}, Case{U'a', 3, false}, Case{U':', 1, true}})
        EXPECT_EQ(r.ValidateCharacter(c.c, c.representation), c.accepted)
            << static_cast<char>(c.c) << " in " << c.representation;
    EXPECT_FALSE(r.ValidateString("1:x", 3));
    EXPECT_FALSE(r.ValidateString("1.5", 2));
    // A blank text is valid although it holds no digit, so that a field can be emptied.
    EXPECT_TRUE(r.ValidateString(" ", 2));
}

TEST_F(MainDataModule, ItInstallsTheReportLabelHooksUnderTheUsersReadRight) {
    // The test installs nothing itself; constructing dbm in the fixture has already filled the
    // hooks.
    const TReportLabelHooks& hooks = ReportLabelHooks();
    ASSERT_TRUE(hooks.EvaluateOcl);
    ASSERT_TRUE(hooks.CheckReadAccess);
    service->MinutenPauseMember()->SetAsInteger(90);
    TKernIndirectElement result;
    EXPECT_TRUE(hooks.EvaluateOcl(service, "minutenPause", &result));
    EXPECT_TRUE(hooks.CheckReadAccess(service->MinutenPauseMember()));
    qor.refusedRead = {"minutenPause"};
    // The same result element served the successful call above, so a refused call must also leave
    // it without a held value, not just return false.
    EXPECT_FALSE(hooks.EvaluateOcl(service, "minutenPause", &result));
    EXPECT_EQ(result.GetHeldValue(), nullptr);
    EXPECT_FALSE(hooks.CheckReadAccess(service->MinutenPauseMember()));
}

TEST_F(MainDataModule, AValueThatMayNotBeReadShowsItsPlaceholder) {
    // The members get real values before they are refused, so that a placeholder can only come
    // from the missing right and not from a null member.
    service->MinutenPauseMember()->SetAsInteger(90);
    service->AnsatzIntMember()->SetAsCurrency(Currency::FromScaled(125000));
    service->MinutenIntVonMember()->SetAsInteger(480);
    qor.refusedRead = {"minutenPause", "ansatzInt", "minutenIntVon"};
    qor.Setting("AnzeigeMinuten", 0);
    struct Case {
        const char* renderer;
        const char* expression;
        int32_t representation;
        const char* shown;
    };
    // The placeholder has the shape of the text it replaces, such as "#:##" for hours and minutes.
    // With "AnzeigeMinuten" at 0, representation 1 takes the shape of 2, and so does the unknown
    // representation 9.
    const Case cases[] = {
        {"MinuteRenderer", "minutenPause", 2, "##"},      {"MinuteRenderer", "minutenPause", 3, "#:##"},
        {"MinuteRenderer", "minutenPause", 4, "#.##"},    {"MinuteRenderer", "minutenPause", 1, "##"},
        {"MinuteRenderer", "minutenPause", 9, "##"},      {"AnsatzRenderer", "ansatzInt", 1, "#.##"},
        {"TimeRenderer", "minutenIntVon", 1, "##:##"},    {"DezimalRenderer", "minutenPause", 1, "#.##"},
        {"MultilineRenderer", "minutenPause", 1, "####"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbm.Renderer(c.renderer).GetAsString(service, c.representation, c.expression), c.shown)
            << c.renderer << " " << c.representation;
    EXPECT_EQ(xonRendererGetAsString(service, 1, "minutenPause", nullptr), "####");
}

TEST_F(MainDataModule, AValueThatMayBeReadButNotWrittenCannotBeEdited) {
    service->MinutenPauseMember()->SetAsInteger(90);
    TQorStringRenderer& r = dbm.Renderer("MinuteRenderer");
    // Checked before the right is withdrawn, so that the later false is known to come from
    // refusedWrite and not from the renderer or the member.
    EXPECT_TRUE(r.MayModify(service, 2, "minutenPause", nullptr));
    qor.refusedWrite = {"minutenPause"};
    EXPECT_EQ(r.GetAsString(service, 2, "minutenPause"), "90");
    EXPECT_FALSE(r.MayModify(service, 2, "minutenPause", nullptr));
    EXPECT_FALSE(MemberMayModify(service, "minutenPause"));
    EXPECT_TRUE(MemberMayModify(service, "minutenIntVon"));
    // Without an element the answer is a plain false, while the write at the end of this test
    // throws for the same null.
    EXPECT_FALSE(MemberMayModify(nullptr, "minutenIntVon"));
    // Links are never edited as text, nothing without an element.
    EXPECT_FALSE(xonRendererMayModify(service, 1, "typ", nullptr));
    EXPECT_FALSE(xonRendererMayModify(nullptr, 1, "minutenPause", nullptr));
    // No right on "datum" is refused in this test, so the false comes from the renderer, which
    // only displays.
    EXPECT_FALSE(dbm.Renderer("DateAndTimeRenderer").MayModify(service, 1, "datum", nullptr));
    EXPECT_THROW(xonStringRendererSetAsString(nullptr, "1", 1, "minutenPause"), Exception);
}

TEST_F(MainDataModule, ControlsWithoutARendererOfTheirOwnShowAndWriteUnderTheUsersRights) {
    // This renderer is shared and not owned by dbm. The module puts its handlers into it, which is
    // why controls that name no renderer still obey the rights.
    TKernAsStringRenderer* strings = DefaultStringRenderer();
    service->MinutenPauseMember()->SetAsInteger(90);
    EXPECT_EQ(strings->GetAsStringAndSubscribe(service, 1, "minutenPause", nullptr), "90");
    EXPECT_TRUE(strings->MayModify(service, 1, "minutenPause", nullptr));
    EXPECT_TRUE(EditMayModifyHook()(service, "minutenPause"));
    strings->SetAsString(service, "45", 1, "minutenPause");
    EXPECT_EQ(service->MinutenPauseMember()->GetAsInteger(), 45);

    // From here on only writing is refused. The read right is withdrawn separately further down,
    // because reading has to go on working in between.
    qor.refusedWrite = {"minutenPause"};
    EXPECT_FALSE(strings->MayModify(service, 1, "minutenPause", nullptr));
    EXPECT_FALSE(EditMayModifyHook()(service, "minutenPause"));
    // A write that reaches the default anyway is the string-change command's
    // and refused by it, for the shared renderers too.
    EXPECT_THROW(strings->SetAsString(service, "30", 1, "minutenPause"), ExonMemberRightError);
    EXPECT_THROW(dbm.Renderer("MultilineRenderer").SetAsString(service, "30", 1, "minutenPause"),
                 ExonMemberRightError);
    EXPECT_EQ(service->MinutenPauseMember()->GetAsInteger(), 45);
    qor.refusedRead = {"minutenPause"};
    EXPECT_EQ(strings->GetAsStringAndSubscribe(service, 1, "minutenPause", nullptr), "####");

    // The module takes its defaults with it.
    { TdbmQOR second; }
    // The handlers belong to the shared renderer and not to one module, so the end of the second
    // module clears them although dbm still lives.
    EXPECT_FALSE(strings->OnGetAsString || strings->OnSetAsString || strings->OnMayModify || strings->OnSubscribe);
    EXPECT_FALSE(EditMayModifyHook());
    // "minutenPause" is still in refusedRead, yet the value appears: with the handlers gone, the
    // default renderer no longer asks for the right.
    EXPECT_EQ(strings->GetAsStringAndSubscribe(service, 1, "minutenPause", nullptr), "45");
}

TEST_F(MainDataModule, CheckBoxesAndPictureViewersFollowTheUsersRights) {
    TKernAsCheckBoxStateRenderer* boxes = DefaultCheckBoxStateRenderer();
    TKernAsViewerRenderer* viewers = DefaultViewerRenderer();
    // The new property has no picture yet, which lets the test tell a null picture, shown by no
    // adapter, from a refused one.
    auto* setting = qor.space.New<TBlobProperty>("BlobProperty");
    EXPECT_TRUE(boxes->MayModify(service, 1, "verdeckt", nullptr));
    EXPECT_TRUE(viewers->MayModify(setting, 1, "propertyValue", nullptr));
    EXPECT_EQ(viewers->GetAsViewerAndSubscribe(setting, 1, "propertyValue", nullptr), nullptr) << "a null picture";
    qor.refusedWrite = {"verdeckt", "propertyValue"};
    EXPECT_FALSE(boxes->MayModify(service, 1, "verdeckt", nullptr));
    EXPECT_FALSE(viewers->MayModify(setting, 1, "propertyValue", nullptr));
    qor.refusedRead = {"propertyValue"};
    std::unique_ptr<TKernAbstractViewAdapter> shown = viewers->GetAsViewerAndSubscribe(setting, 1, "propertyValue", nullptr);
    // A refused picture does get an adapter, unlike the null picture above, although the member is
    // just as empty. The user sees that access is denied and not that there is no picture.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(&shown->AdapterClass(), &TKernAccessDeniedViewAdapter::Class());

    // The module takes its defaults with it.
    { TdbmQOR second; }
    EXPECT_FALSE(boxes->OnMayModify || viewers->OnMayModify || viewers->OnEvaluate);
    // "verdeckt" is still in refusedWrite, but nobody asks the rights once the handler is gone.
    EXPECT_TRUE(boxes->MayModify(service, 1, "verdeckt", nullptr));
}

TEST_F(MainDataModule, GridSumsCountOnlyWhatTheUserMayRead) {
    service->MinutenPauseMember()->SetAsInteger(90);
    ASSERT_TRUE(GridEvaluateHook());
    TKernIndirectElement result;
    EXPECT_TRUE(GridEvaluateHook()(service, "minutenPause", &result, false, nullptr));
    EXPECT_EQ(static_cast<TKernDirectElement*>(result.GetValue())->GetStringRepresentation(1), "90");
    qor.refusedRead = {"minutenPause"};
    // The hook has to empty the result as well as return false. The element still holds 90 from
    // the call before, and a caller that reads it would add that to the sum.
    EXPECT_FALSE(GridEvaluateHook()(service, "minutenPause", &result, false, nullptr));
    EXPECT_EQ(result.GetValue(), nullptr);
    { TdbmQOR second; }
    // The grid hook is shared like the default renderers, so the end of any module removes it,
    // even while dbm lives.
    EXPECT_FALSE(GridEvaluateHook());
}

TEST_F(MainDataModule, TheHandlesOfTheSystemTheUsersToRecordForAndTheLanguages) {
    EXPECT_EQ(dbm.hdlQorSystem.GetKernModel(), &BusinessModel());
    EXPECT_EQ(TKernSystemHandle::DefaultKernSystemHandle(), &dbm.hdlQorSystem);
    EXPECT_EQ(dbm.hdlQorSystem.GetSessionName(), "Default");

    TKernList* users = dbm.hdlBearbeiterCurrentUser.GetList();
    ASSERT_NE(users, nullptr);
    bool self = false;
    // Only the presence of the logged-in user is asserted. The list may hold others, so neither
    // its size nor its order is checked.
    for (int i = 0; i < users->GetCount(); ++i) self = self || users->GetElement(i)->GetValue() == qor.user;
    EXPECT_TRUE(self);

    // The two are created in an order that differs from the expected one. Sorted by code, Englisch
    // (2) would come before Albanisch (3); sorted by name it comes after.
    for (auto [name, code] : {std::pair<const char*, int>{"Englisch", 2}, {"Albanisch", 3}}) {
        auto* language = qor.space.New<TLanguage>("Language");
        language->LanguageNameMember()->SetAsString(name);
        language->IntValueMember()->SetAsInteger(code);
    }
    TKernList* languages = dbm.hdlLanguages.GetList();
    ASSERT_NE(languages, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < languages->GetCount(); ++i) {
        auto* language = dynamic_cast<TBALanguage*>(languages->GetElement(i)->GetValue());
        ASSERT_NE(language, nullptr);
        names.push_back(language->GetStringRepresentation(1));
    }
    // "Deutsch" is in the list without having been created by this test. The vector comparison
    // fixes the order by name as well as the content.
    EXPECT_EQ(names, (std::vector<std::string>{"Albanisch", "Deutsch", "Englisch"}));
}

TEST_F(MainDataModule, TimesAreHoursAndHundredths) {
    TQorStringRenderer& r = dbm.Renderer("TimeRenderer");
    struct Case {
        const char* text;
        bool valid;
        int32_t minutes;
    };
    // The digits after either separator are minutes and not a fraction, and a single digit counts
    // as tens: "8:3" and "8.3" are both 8 * 60 + 30 = 510, "8:05" is 485. Sixty minutes still
    // pass, so "8:60" is 540, but "8:61" does not. The hour may be missing, as in ":30", and 24 is
    // refused.
    for (const Case& c : {Case{"8:3", true, 510}, Case{"8.3", true, 510}, Case{"8:05", true, 485},
                          Case{"8:60", true, 540}, Case{"24:00", false, 0}, Case{"8:61", false, 0},
                          Case{"23", true, 1380}, Case{":30", true, 30}, Case{"8:x", false, 0}}) {
        EXPECT_EQ(r.ValidateString(c.text, 1), c.valid) << c.text;
        // Refused texts are never written, so the minutes given for them in the table are only
        // fillers.
        if (!c.valid) continue;
        r.SetAsString(service, c.text, 1, "minutenIntVon");
        EXPECT_EQ(service->MinutenIntVonMember()->GetAsInteger(), c.minutes) << c.text;
    }
    service->MinutenIntVonMember()->SetAsInteger(485);
    EXPECT_EQ(r.GetAsString(service, 1, "minutenIntVon"), "8:05");
    // A negative number of minutes is no time of day and shows as an empty text. The member is not
    // null here, which is why the blank text below still has something to clear.
    service->MinutenIntVonMember()->SetAsInteger(-5);
    EXPECT_EQ(r.GetAsString(service, 1, "minutenIntVon"), "");
    r.SetAsString(service, " ", 1, "minutenIntVon");
    EXPECT_TRUE(service->MinutenIntVonMember()->IsNull());
    EXPECT_FALSE(r.ValidateCharacter(U'a', 1));
    EXPECT_TRUE(r.ValidateCharacter(U':', 1));
}

TEST_F(MainDataModule, RatesShowTwoDecimalsUnlessTheyHaveMore) {
    TQorStringRenderer& r = dbm.Renderer("dbmQOR.AnsatzRenderer");
    struct Case {
        int64_t scaled;
        const char* shown;
    };
    // The scaled value counts ten-thousandths: 125000 is 12.5000. When the last two decimals are
    // zero they are dropped, giving "12.50"; otherwise all four stay, so -123450 is "-12.3450" and
    // not "-12.345".
    for (const Case& c : {Case{125000, "12.50"}, Case{123456, "12.3456"}, Case{12345600, "1'234.56"},
                          Case{-123450, "-12.3450"}}) {
        service->AnsatzIntMember()->SetAsCurrency(Currency::FromScaled(c.scaled));
        EXPECT_EQ(r.GetAsString(service, 1, "ansatzInt"), c.shown);
    }
    // Built by hand because Setting makes integer properties only. It is added after the first
    // texts were rendered and works on the next one, so the renderer must not keep an earlier
    // answer.
    auto* always = qor.space.New<TBooleanProperty>("BooleanProperty");
    always->PropertyNameMember()->SetAsString("AnsaetzeNichtRunden");
    always->PropertyValueMember()->SetAsBoolean(true);
    service->AnsatzIntMember()->SetAsCurrency(Currency::FromScaled(125000));
    EXPECT_EQ(r.GetAsString(service, 1, "ansatzInt"), "12.5000");
}

TEST_F(MainDataModule, EntryValuesAndDecimalHoursAndChangedFloats) {
    TQorStringRenderer& value = dbm.Renderer("ProjektEintragWertRenderer");
    service->PauschalMember()->SetAsBoolean(true);  // a flat-rate service keeps the value itself
    // The expression names "wertExt", but the value arrives in xWertExt. The thousands apostrophe
    // is accepted on input, and 1'234.50 becomes 12345000 in ten-thousandths.
    value.SetAsString(service, "1'234.50", 1, "wertExt");
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency().Scaled, 12345000);
    EXPECT_FALSE(service->ExtFixiertMember()->GetAsBoolean());
    EXPECT_EQ(value.GetAsString(service, 1, "xWertExt"), "1'234.50");
    value.SetAsString(service, "zwölf", 1, "wertExt");  // not a currency: nothing changes
    EXPECT_EQ(service->xWertExtMember()->GetAsCurrency().Scaled, 12345000);

    service->MinutenPauseMember()->SetAsInteger(90);
    EXPECT_EQ(dbm.Renderer("DezimalRenderer").GetAsString(service, 1, "minutenPause"), "1.50");
    // 20 / 60 is 0.333..., cut to two decimals. A third of an hour therefore loses precision in
    // the display, but the member keeps its 20 minutes.
    service->MinutenPauseMember()->SetAsInteger(20);
    EXPECT_EQ(dbm.Renderer("DezimalRenderer").GetAsString(service, 1, "minutenPause"), "0.33");

    TQorStringRenderer& floats = dbm.Renderer("FloatApplyOnlyWhenChangedRenderer");
    struct Case {
        const char* shown;
        const char* typed;
        bool changed;
    };
    // The texts are compared as numbers, so "1.5" and "1.50" are the same value and need no write.
    // An empty text and one that is no number count as changed.
    for (const Case& c : {Case{"1.5", "1.50", false}, Case{"1.5", "1.6", true}, Case{"1.5", "", true},
                          Case{"1.5", "x", true}})
        EXPECT_EQ(floats.IsChanged(c.shown, c.typed, 1), c.changed) << c.shown << " -> " << c.typed;
}

// Callers pass the plain member's name, while writing, colour and write right all work on the
// member with the "x" prefix. The colour is empty until an override is set and then marks it.
TEST_F(MainDataModule, OverrideRenderersEditAndPaintTheXMember) {
    TQorStringRenderer& casc = dbm.Renderer("CascStringRenderer");
    EXPECT_EQ(casc.GetFontColor(service, 1, "kostenstelle"), std::nullopt);
    casc.SetAsString(service, "4200", 1, "kostenstelle");
    EXPECT_EQ(service->xKostenstelleMember()->GetAsString(), "4200");
    EXPECT_EQ(casc.GetFontColor(service, 1, "kostenstelle"), TColor{0x008000});
    EXPECT_TRUE(casc.ValidateString("anything", 1));
    // The refused name is the x member. Refusing "kostenstelle" would test a member that this
    // renderer does not write.
    qor.refusedWrite = {"xKostenstelle"};
    EXPECT_FALSE(casc.MayModify(service, 1, "kostenstelle", nullptr));

    TQorStringRenderer& minutes = dbm.Renderer("dbmQor.CascMinuteRenderer");
    qor.Setting("RundenMinuten", 1);
    // Representation 2 takes plain minutes, so "75" is stored as 75 without any conversion from
    // hours.
    minutes.SetAsString(service, "75", 2, "minutenExt");
    EXPECT_EQ(service->xMinutenExtMember()->GetAsInteger(), 75);
    EXPECT_EQ(minutes.GetFontColor(service, 2, "minutenExt"), TColor{0x008000});
}

TEST_F(MainDataModule, TheGridsFirstColumnColoursAnEntryByItsState) {
    TQorStringRenderer& r = dbm.Renderer("rndGridFirstColumn");
    // A user has the boolean "aktiv" and is valid with a login name.
    struct Case {
        bool aktiv;
        const char* loginName;
        TColor colour;
    };
    auto* other = qor.space.New<TProjektbearbeiter>("Projektbearbeiter");
    // The four cases cover both flags: active or not, valid or not. An invalid inactive user has a
    // colour of its own, so neither state hides the other.
    for (const Case& c : {Case{true, "anna", clBtnFace}, Case{true, "", TColor{0x0000FF}},
                          Case{false, "anna", clBtnShadow}, Case{false, "", TColor{0x7F7FFF}}}) {
        other->AktivMember()->SetAsBoolean(c.aktiv);
        other->loginNameMember()->SetAsString(c.loginName);
        EXPECT_EQ(r.GetColor(other), c.colour) << c.aktiv << " '" << c.loginName << "' "
                                               << other->HintIsValidMember()->GetAsString();
    }
    // As a list paints it, with a subscriber: the colour follows the state.
    int told = 0;
    TKernPassthroughSubscriber watch;
    watch.SetMethod([&](TObject*, int32_t, int32_t) { ++told; });
    // The last case left the user inactive and without a login name, so it is made active and
    // valid before the subscription is taken.
    other->AktivMember()->SetAsBoolean(true);
    other->loginNameMember()->SetAsString("anna");
    // Asking for the colour with a subscriber is what places the subscription. The change of the
    // login name below must then reach the callback, or a list would go on painting the old
    // colour.
    EXPECT_EQ(r.GetColor(other, &watch), clBtnFace);
    other->loginNameMember()->SetAsString("");
    EXPECT_GT(told, 0);
    EXPECT_EQ(r.GetColor(other, &watch), TColor{0x0000FF});
    // An entry without "aktiv" counts as active: a new service lacks what it needs.
    ASSERT_FALSE(service->IsValidMember()->GetAsBoolean());
    EXPECT_EQ(r.GetColor(service), TColor{0x0000FF});
    // An object that is no entry and a null element both get the colour 0 and cause no error.
    EXPECT_EQ(r.GetColor(qor.space.Session()), TColor{0});
    EXPECT_EQ(r.GetColor(nullptr), TColor{0});
}

// The login dialog of the registry answers from a list (a text
// "name\npassword", with "\nsave" to check "Passwort speichern" and
// "\nforget" to uncheck it, or empty for cancel) and keeps the values it was
// shown; the GUI helper's stand-in counts the warnings.
struct LoginAnswers {
    // The answer is picked by the number of dialogs shown so far, so a test that runs a second
    // loop has to clear shown along with setting new answers.
    std::vector<std::string> answers;
    std::vector<std::vector<std::string>> shown;  // title, name, password, database, "save" or ""
};

// The proxy is registered once and then serves every later test, so it cannot hold a reference to
// one fixture's log. SetUp points this at the log of the current test.
LoginAnswers* currentLogin = nullptr;

struct LoginProxy : TDlgProxy {
    bool Execute(const Variant& arguments) override {
        IDialogValues* values = DialogValuesOf(arguments);
        LoginAnswers& log = *currentLogin;
        // The dialog is recorded before it is answered, so a cancelled one appears in shown too.
        log.shown.push_back({values->Item("Title").AsString(), values->Item("Name").AsString(),
                             values->Item("Password").AsString(), values->Item("Database").AsString(),
                             values->Item("SavePassword").AsBoolean() ? "save" : ""});
        // Running out of answers counts as cancel, so a loop that asks more often than expected
        // ends and does not hang the test. The size is checked first, which keeps the index within
        // the list.
        if (log.shown.size() > log.answers.size() || log.answers[log.shown.size() - 1].empty()) return false;
        std::string text = log.answers[log.shown.size() - 1];
        // The flag is cut off before the text is split; otherwise "\nsave" would become part of
        // the password. Erasing runs to the end of the text, so the flag has to stand last.
        // Without a flag the box stays as it was shown.
        for (const char* flag : {"\nsave", "\nforget"}) {
            const size_t at = text.find(flag);
            if (at == std::string::npos) continue;
            values->SetItem("SavePassword", Variant(std::string(flag) == "\nsave"));
            text.erase(at);
        }
        // The first line break separates the two: "anna\nrichtig" breaks at 4, so the name is
        // characters 0 to 3 and the password starts at 5.
        values->SetItem("Name", Variant(text.substr(0, text.find('\n'))));
        values->SetItem("Password", Variant(text.substr(text.find('\n') + 1)));
        return true;
    }
};

struct LoginGui : TDummyGuiHelper {
    LoginAnswers log;
    std::vector<std::string> warnings;
    TMsgAnswer MsgBox(const std::string& text, const std::string&, TMsgStyle) override {
        warnings.push_back(text);
        return TMsgAnswer::Ok;
    }
};

struct LoginLoop : MainDataModule {
    InterfacePtr<LoginGui> gui{new LoginGui};
    TestDir folder;
    std::vector<std::pair<std::string, std::string>> tried;
    std::vector<std::chrono::seconds> waits;
    void SetUp() override {
        SetGuiHelper(InterfacePtr<IGuiHelper>(gui.get()));
        // The registry outlives the fixture, so the second and later tests find the proxy already
        // there and must not register another.
        if (!TRegisteredDialogs::Instance().Find(kLoginDialog))
            RegisterDialog(kLoginDialog, std::make_unique<LoginProxy>());
        currentLogin = &gui->log;
        // Stands in for the real login: only the password "richtig" succeeds, whatever the name,
        // and each attempt is recorded. Cancelled dialogs never get here.
        dbm.Login = [this](const std::string& name, const std::string& password) {
            tried.emplace_back(name, password);
            return password == "richtig";
        };
        // Records the waiting time without spending it, so the tests of the delays run at full
        // speed.
        dbm.Sleep = [this](std::chrono::seconds s) { waits.push_back(s); };
        // Each call makes a new settings object on the test's own folder, so nothing is read from
        // or written to the real user's settings.
        dbm.UserSettings = [this] { return TUserSettings(folder.Path()); };
    }
};

TEST_F(LoginLoop, RepeatsWithTheLastNameAndPasswordUntilItSucceeds) {
    // The three wrong passwords differ, so the last dialog can show that it offers the most recent
    // entry, "falsch3", and not the first.
    gui->log.answers = {"anna\nfalsch", "anna\nauch falsch", "anna\nfalsch3", "anna\nrichtig"};
    EXPECT_TRUE(dbm.LoginLoop());
    const auto& shown = gui->log.shown;
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0][1], "");
    EXPECT_EQ(shown[0][0], shown[3][0]);
    EXPECT_NE(shown[0][0].find(" Login"), std::string::npos);
    EXPECT_EQ(shown[3][1], "anna");
    EXPECT_EQ(shown[3][2], "falsch3");
    // One warning for each failed attempt and none for the fourth, which succeeds. Three failures
    // are also too few for a delay.
    ASSERT_EQ(gui->warnings.size(), 3u);
    EXPECT_EQ(gui->warnings[0].rfind("Sie haben einen ungültigen Namen oder ein ungültiges Passwort eingegeben.", 0), 0u);
    EXPECT_TRUE(waits.empty());
}

TEST_F(LoginLoop, CancelEndsItWithoutLogin) {
    // The single answer fails, and the second dialog finds no answer left, which is the cancel.
    // Hence two dialogs but one attempt.
    gui->log.answers = {"anna\nfalsch"};
    EXPECT_FALSE(dbm.LoginLoop());
    EXPECT_EQ(tried.size(), 1u);
    EXPECT_EQ(gui->log.shown.size(), 2u);
}

TEST_F(LoginLoop, AfterFiveWrongPasswordsEachFurtherAttemptWaitsLonger) {
    for (int i = 0; i < 7; ++i) gui->log.answers.push_back("anna\nfalsch");
    gui->log.answers.push_back("anna\nrichtig");
    EXPECT_TRUE(dbm.LoginLoop());
    EXPECT_EQ(tried.size(), 8u);
    // Eight attempts, seven wrong and one right, give three waits that grow by a second each; the
    // first five pass without any.
    const std::vector<std::chrono::seconds> expected{std::chrono::seconds(1), std::chrono::seconds(2),
                                                     std::chrono::seconds(3)};
    EXPECT_EQ(waits, expected);
}

// "Passwort speichern" remembers name and password (encrypted) only after a
// login that succeeded, starts checked while one is remembered, and forgets
// it when unchecked; a failure to store it is shown and the login stands.
TEST_F(LoginLoop, ThePasswordIsRememberedEncryptedOnlyAfterASuccessfulLogin) {
    // This object is made before anything is stored and asked after each login, so its getters
    // have to return what another settings object on the same folder wrote in the meantime.
    const TUserSettings user(folder.Path());
    // The accessor returns a reference to shared state, which the dialog then shows as the
    // database.
    glbProjekt::ConfigSection() = "Archiv";
    gui->log.answers = {"anna\nfalsch\nsave", "anna\nrichtig\nsave"};
    EXPECT_TRUE(dbm.LoginLoop());
    ASSERT_EQ(gui->log.shown.size(), 2u);
    EXPECT_EQ(gui->log.shown[0][4], "") << "nothing remembered yet";
    EXPECT_EQ(gui->log.shown[0][3], "Archiv");
    EXPECT_EQ(gui->log.shown[1][4], "save") << "the box keeps what the user chose";
    EXPECT_EQ(user.LoginName(), "anna");
    EXPECT_EQ(user.LoginPassword(), "richtig");
    // Searches the raw file for the plain password, since reading it back through the settings
    // would succeed with or without encryption.
    EXPECT_EQ(TestDir::Read(user.FileName()).find("richtig"), std::string::npos);

    // Clearing the log starts the answers again at the first one.
    gui->log.shown.clear();
    gui->log.answers = {"anna\nrichtig\nforget"};
    EXPECT_TRUE(dbm.LoginLoop());
    EXPECT_EQ(gui->log.shown[0][4], "save");
    // Unchecking the box removes the password only; the name stays and is offered at the next
    // login.
    EXPECT_EQ(user.LoginPassword(), "");
    EXPECT_EQ(user.LoginName(), "anna");

    // A folder that cannot hold the settings: the login stands, the user is told.
    TestDir other;
    // A plain file takes the place of the settings folder, so storing there has to fail.
    other.Write("file", "no folder");
    const std::string blocked = other.File("file");
    dbm.UserSettings = [blocked] { return TUserSettings(blocked); };
    gui->warnings.clear();
    gui->log.shown.clear();
    gui->log.answers = {"anna\nrichtig\nsave"};
    EXPECT_TRUE(dbm.LoginLoop());
    ASSERT_EQ(gui->warnings.size(), 1u);
    EXPECT_EQ(gui->warnings[0].rfind("Das Passwort konnte nicht gespeichert werden: ", 0), 0u);
    // The warning carries the reason for the failure, and that text must not give away the
    // password.
    EXPECT_EQ(gui->warnings[0].find("richtig"), std::string::npos);
}

// The dialog names the database by its instance, else by where it lies,
// and offers the name of the last login, also when no password was kept.
TEST_F(LoginLoop, ShowsTheDatabaseAndOffersTheLastLoginsName) {
    // With this section the dialog shows the database's path, while "Archiv" in the test before
    // was shown by its own name.
    glbProjekt::ConfigSection() = "Database";
    dbm.hdlQorSystem.SetDatabaseName("/srv/kalmor/Kalmor.fdb");
    gui->log.answers = {"anna\nrichtig"};
    EXPECT_TRUE(dbm.LoginLoop());
    ASSERT_EQ(gui->log.shown.size(), 1u);
    EXPECT_EQ(gui->log.shown[0][3], "/srv/kalmor/Kalmor.fdb");
    EXPECT_EQ(gui->log.shown[0][1], "");

    // The section and the path are unchanged, so this shows that the instance name takes
    // precedence over both.
    glbProjekt::InstanceName() = "Filiale Bern";
    gui->log.shown.clear();
    gui->log.answers = {"anna\nrichtig"};
    EXPECT_TRUE(dbm.LoginLoop());
    ASSERT_EQ(gui->log.shown.size(), 1u);
    EXPECT_EQ(gui->log.shown[0][3], "Filiale Bern");
    EXPECT_EQ(gui->log.shown[0][1], "anna") << "the last login's name";
    EXPECT_EQ(gui->log.shown[0][2], "") << "no password was kept";
    // The instance name is shared by all tests in the process and would otherwise appear in the
    // dialogs of later ones.
    glbProjekt::InstanceName().clear();
}

TEST_F(MainDataModule, TheHourglassStaysUntilEveryWaitEnded) {
    std::vector<TScreenCursor> cursors;
    dbm.OnScreenCursor = [&](TScreenCursor c) { cursors.push_back(c); };
    // Connects the free functions BeginWaitCursor and EndWaitCursor to this dbm. Without this call
    // they would not move its counter.
    dbm.InstallWaitCursorHooks();
    BeginWaitCursor();
    BeginWaitCursor();
    // Two begins and one end leave the counter at 1, so the hourglass stays; only the second end
    // brings back the default cursor.
    EndWaitCursor();
    EXPECT_EQ(dbm.WaitCount(), 1);
    EXPECT_EQ(dbm.ScreenCursor(), TScreenCursor::crHourGlass);
    EndWaitCursor();
    EXPECT_EQ(dbm.ScreenCursor(), TScreenCursor::crDefault);
    EXPECT_EQ(cursors.back(), TScreenCursor::crDefault);
    EndWaitCursor();  // one end too many leaves the counter at 0
    EXPECT_EQ(dbm.WaitCount(), 0);
    // The hooks lead to this test's module, which ends with the fixture, so they are taken out
    // before that.
    SetWaitCursorHooks(nullptr, nullptr);
}

TEST_F(MainDataModule, TheUsersToRecordForNeedALogin) {
    TKernIndirectElement users;
    dbm.hdlBearbeiterCurrentUserMakeKernCurrent(&users, false, nullptr);
    ASSERT_NE(users.GetValue(), nullptr);
    // The same call worked a moment ago with a user logged in, so the exception comes from the
    // missing login alone.
    qor.space.Session()->SetLoginObject(nullptr);
    EXPECT_THROW(dbm.hdlBearbeiterCurrentUserMakeKernCurrent(&users, false, nullptr), Exception);
}

TEST_F(MainDataModule, TheLookupComboChangesALinkOnlyWithTheUsersWriteRight) {
    auto* folder = qor.space.New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Notiz");
    auto* note = qor.space.New<TNotiz>("Notiz");
    auto* first = qor.space.New<TNotiz>("Notiz");
    auto* second = qor.space.New<TNotiz>("Notiz");
    first->BezeichnungMember()->SetAsString("Anfrage");
    second->BezeichnungMember()->SetAsString("Besprechung");
    // Both entries are linked before any right is withdrawn; this is the command that asks for the
    // write right on a link.
    ExecuteChangeLinkCommand(folder, "ordEintraege", 1, first);
    ExecuteChangeLinkCommand(folder, "ordEintraege", 1, second);
    TKernExpressionHandle lookup;
    lookup.SetRoot(folder);
    // Only the address is used, as the identity of the owning form.
    int form = 0;
    TxonKernCombo combo(&form, "frm.cbxEintrag");
    combo.KernProperties().SetExpression("bezeichnung");
    combo.Columns().Add()->KernProperties().SetExpression("bezeichnung");
    combo.Loaded();
    // The handle supplies the folder and the lookup expression is evaluated from there, which
    // gives the two linked notes. The link itself is set on the combo's root, note.
    combo.SetLookupHandle(&lookup);
    combo.SetLookupExpression("ordEintraege");
    combo.SetLinkExpression("eintrag");
    combo.SetRoot(note);
    ASSERT_EQ(combo.ElementCount(), 2);
    TKernRect place;
    const TKernRect edit{100, 100, 300, 124}, screen{0, 0, 1920, 1080};

    qor.refusedWrite = {"eintrag"};
    EXPECT_FALSE(combo.DropDown(edit, screen, place));
    EXPECT_FALSE(combo.KeyPress(U'B')) << "no search without the right";
    // Selects an entry directly and applies it, going around the list that would not open. The
    // link must stay empty on this way too.
    combo.LookupList().SetCurrentIndex(1);
    combo.Apply();
    EXPECT_EQ(note->EintragObject(), nullptr);
    // The installed setter is the link-change command, which checks the
    // right again.
    ASSERT_TRUE(ComboSetAsLinkHook());
    EXPECT_THROW(ComboSetAsLinkHook()(note, "eintrag", second), ExonMemberRightError);
    EXPECT_EQ(note->EintragObject(), nullptr);

    qor.refusedWrite.clear();
    ASSERT_TRUE(combo.DropDown(edit, screen, place));
    // The search goes by the start of the text shown: "B" finds "Besprechung", the second note,
    // and not "Anfrage".
    EXPECT_TRUE(combo.KeyPress(U'B'));
    combo.ApplyAndCloseUp();
    EXPECT_EQ(note->EintragObject(), second);
    // "bezeichnung" is a text and not a link, so this throws although no right is refused any
    // more.
    EXPECT_THROW(ComboSetAsLink(note, "bezeichnung", first), Exception);
}

TEST_F(MainDataModule, AGridCellIsWrittenThroughTheChangeCommandOnlyWithTheUsersWriteRight) {
    // Display work is queued and runs only when the test steps this loop, which makes the moment
    // of each update predictable.
    TSteppedEventLoop loop;
    SetQueuePosterFactory(&loop);
    // The lists may exist already, and only the one who created them may free them at the end.
    const bool ownLists = !QueueListsExist();
    if (ownLists) CreateQueueLists();
    // The limit of five rounds ends the pass even if updating keeps queueing new work.
    auto pass = [&] {
        for (int round = 0; round < 5 && loop.HasPending(); ++round) loop.RunPending();
    };
    service->MinutenPauseMember()->SetAsInteger(90);
    {
        // The inner scope destroys the editor, the handle and the grid before the queue lists are
        // freed below.
        int form = 0;
        TxonKernGrid grid(&form, "frm.grdLeistungen");
        grid.AddColumn()->KernProperties().SetExpression("minutenPause");
        TKernListHandle handle;
        handle.SetRoot(service);
        handle.SetExpression("self");
        grid.SetKernHandle(&handle);
        // The rows are built by the queued update, so the count of 1 holds only after this pass.
        pass();
        ASSERT_EQ(grid.RowFollowerCount(), 1);
        TxonKernGridEditor editor(grid);
        editor.EditorMode = true;
        grid.SetCurrentCell(0, 1);
        editor.UpdateContents();
        EXPECT_TRUE(editor.CanEditModify());
        editor.SetEditText(0, 0, "45");
        editor.Commit();
        EXPECT_EQ(service->MinutenPauseMember()->GetAsInteger(), 45);

        qor.refusedWrite = {"minutenPause"};
        // Changing refusedWrite notifies nobody. The cell is marked by hand so that the next pass
        // asks for the right again; without it the editor would go on with the earlier answer.
        grid.GetCellFollower(0, 0)->MarkOutOfDate();
        pass();
        editor.UpdateContents();
        EXPECT_FALSE(editor.CanEditModify());
        EXPECT_TRUE(editor.ReadOnly());
        // A write that gets through anyway is refused by the command.
        editor.SetEditText(0, 0, "30");
        EXPECT_THROW(editor.Commit(), ExonMemberRightError);
        EXPECT_EQ(service->MinutenPauseMember()->GetAsInteger(), 45);
        // The handle is declared after the grid and so is destroyed first; detaching it keeps the
        // grid from referring to a handle that is gone.
        grid.SetKernHandle(nullptr);
    }
    if (ownLists) FreeQueueLists();
    // The factory is a local variable of this test and must not stay installed after it returns.
    SetQueuePosterFactory(nullptr);
}

TEST_F(MainDataModule, TheModuleFreesTheFormProvider) {
    TFormProvider* provider = &MainFormProvider();
    EXPECT_EQ(&MainFormProvider(), provider);
    {
        // The provider is shared, so the end of this module frees it although dbm still lives.
        // From here on the pointer taken above must not be used.
        TdbmQOR second;
    }
    // A new one is made with the next use.
    EXPECT_FALSE(MainFormProvider().CacheForms);
}

}  // namespace
}  // namespace kalmor::test
