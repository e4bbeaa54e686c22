// The system settings window: which settings a group lists for whom, the
// employee's own copy of a per-employee setting against the
// administrator's common value, a masked setting that shows neither its
// value nor its length, the warning before "FirmaStringrepOrt" changes, the
// tabs of the list frames and their rights, and the import of payment
// conditions by code.
#include "gui/business/system/frmSystemProperties.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QComboBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/common/Environment.h"
#include "business/common/SettingsByName.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "foundation/xonErrors.h"
#include "gui/business/system/SysListRules.h"
#include "gui/business/system/SystemPropertiesRules.h"
#include "gui/business/system/frmSysListFrames.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/FormsEnvironment.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"
#include "testing/foundation/ScopedSecretKey.h"

namespace kalmor::test {
namespace {

// Builds a business space with one logged-in employee named "Meier" and a handful of settings,
// then lets each test open the window when its rights are in place. The sets held and writable
// feed the rights callback, so a test steers access by changing held and calling RightsChanged().
// Tests pick a row with Select(), click or type in the frame's editor, and call Round() so posted
// updates arrive before they compare. Settings of scope 0 have one common value, while those of
// scope 1 can get a copy in the employee's own properties.
class SystemPropertiesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
        user = LogIn(*space);
        user->NameMember()->SetAsString("Meier");
        // The order of the checks matters. Kind 6 in held grants whatever is asked, other kinds
        // above 5 are answered from held alone, and kind 2, the write right, on a setting is
        // answered by the setting's name in writable. What is left keeps the default result.
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass, TKernObject* element, const std::string&,
                                 bool defaultResult) {
            if (held.count(6)) return true;
            if (kind > 5) return held.count(kind) > 0;
            // The cast gives null for a null element, so a write query without an element passes
            // this check and is answered from held on the next line.
            if (auto* setting = dynamic_cast<TProperty*>(element); setting && kind == 2)
                return writable.count(setting->PropertyNameMember()->GetAsString()) > 0;
            if (kind == 2 && !element) return held.count(2) > 0;
            return defaultResult;
        });
        forms = std::make_unique<FormsEnvironment>();
        docPfad = Setting<TStringProperty>("StringProperty", "DocPfad", "Dokumentpfad", 0, 0);
        docPfad->PropertyValueMember()->SetAsString("/srv/dokumente");
        // Left out of writable and of scope 0, so it turns up in the administrator's list alone.
        server = Setting<TStringProperty>("StringProperty", "ServerName", "Servername", 0, 0);
        timer = Setting<TBooleanProperty>("BooleanProperty", "ShowTimer", "Timer anzeigen", 0, 1);
        timer->PropertyValueMember()->SetAsBoolean(false);
        // Shares group and scope with "ShowTimer" but is missing from the expected lists, the
        // administrator's included. It proves that some settings are kept out by name and not by
        // right.
        Setting<TBooleanProperty>("BooleanProperty", "AutoSaveSessionSettings", "Sitzung speichern", 0, 1);
        Setting<TStringProperty>("StringProperty", "Rechnungstext", "Rechnungstext", 3, 0);
        secret = Setting<TStringProperty>("StringProperty", "MailPasswort", "Mail-Passwort", 0, 0);
        // The mask is set before the value is given, and the masked test reads the value back
        // through MaskedSettingClearText instead of comparing the raw member.
        secret->MaskedMember()->SetAsBoolean(true);
        secret->SetStringRepresentation(1, "geheim12345");
        stringrep = Setting<TBooleanProperty>("BooleanProperty", "FirmaStringrepOrt", "Ort im Firmennamen", 1, 0);
        stringrep->PropertyValueMember()->SetAsBoolean(true);
        writable = {"DocPfad", "MailPasswort", "FirmaStringrepOrt", "Rechnungstext"};
    }
    // Takes things down in the reverse order of their use. The window goes first, and Round() then
    // delivers what it left posted while the forms environment and the space still exist. The
    // rights callback captures this fixture, so it is cleared before the fixture ends.
    void TearDown() override {
        // A test may have installed a lambda that refers to its own local variables, which are
        // gone by now. The earlier function has to be back before anything can call it.
        TfrmSysProperties::Confirm() = saveConfirm;
        window.reset();
        Round();
        forms.reset();
        SetAnsweredRights(nullptr);
        space.reset();
    }
    // Handling one posted event can post another, so a single pass might stop halfway through an
    // update. The fixed number of passes also keeps a widget that posts without end from hanging
    // the test.
    static void Round() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    template <class T>
    T* Setting(const char* cls, const char* name, const char* caption, int group, int scope) {
        auto* setting = space->New<T>(cls);
        setting->PropertyNameMember()->SetAsString(name);
        setting->PropertyCaptionMember()->SetAsString(caption);
        setting->GruppeMember()->SetAsInteger(group);
        setting->ScopeMember()->SetAsInteger(scope);
        return setting;
    }
    // The new window is constructed before the assignment destroys an older one. Tests that open
    // the window in a loop therefore reset it at the end of each pass, so that two windows never
    // exist side by side.
    TfrmSystemProperties& Open() {
        window = std::make_unique<TfrmSystemProperties>();
        window->resize(760, 520);
        window->show();
        Round();
        return *window;
    }
    // Needs a prior Open(), since window is null until then.
    TfrmSysProperties& Frame() { return *window->SettingsFrame(); }
    // Names in the order of the list behind the grid, so a comparison checks the sorting as well
    // as the selection. A missing list gives an empty result.
    std::vector<std::string> Listed() {
        std::vector<std::string> names;
        TKernList* list = Frame().hdlProperties.GetList();
        for (int i = 0; list && i < list->Count(); ++i)
            names.push_back(static_cast<TProperty*>(list->GetElement(i))->PropertyNameMember()->GetAsString());
        return names;
    }
    // Moves the list's current index as a click on the row would, and lets the editor panels
    // follow. A setting that is not listed leaves the former row current without failing, so the
    // caller must be on the right tab first.
    void Select(TProperty* setting) {
        TKernList* list = Frame().hdlProperties.GetList();
        for (int i = 0; list && i < list->Count(); ++i)
            if (list->GetElement(i) == setting) Frame().hdlProperties.SetCurrentIndex(i);
        Round();
    }
    // The index in the list is also used as the grid's row number. The result is -1 for a setting
    // that is not listed.
    int RowOf(TProperty* setting) {
        TKernList* list = Frame().hdlProperties.GetList();
        for (int i = 0; list && i < list->Count(); ++i)
            if (list->GetElement(i) == setting) return i;
        return -1;
    }
    // The employee's own copies of the setting.
    int CopiesOf(TProperty* setting) {
        int copies = 0;
        TKernMultiLink* own = user->PropertiesMember();
        // A copy is a different object from the common setting, so the two can be matched by name
        // but not by pointer.
        for (int i = 0; i < own->Count(); ++i)
            if (static_cast<TProperty*>(own->GetKernObject(i))->PropertyNameMember()->GetAsString() ==
                setting->PropertyNameMember()->GetAsString())
                ++copies;
        return copies;
    }

    // Declared first and so destroyed last, after the space and the window that work with masked
    // values.
    ScopedSecretKey key;
    std::unique_ptr<BusinessSpace> space;
    TProjektbearbeiter* user = nullptr;
    // Kinds of rights the employee holds, read by the callback at the time of each query. A change
    // needs RightsChanged() to take effect in the tests.
    std::set<int> held;
    std::set<std::string> writable;
    std::unique_ptr<FormsEnvironment> forms;
    std::unique_ptr<TfrmSystemProperties> window;
    TStringProperty* docPfad = nullptr;
    TStringProperty* server = nullptr;
    TBooleanProperty* timer = nullptr;
    TStringProperty* secret = nullptr;
    TBooleanProperty* stringrep = nullptr;
    // Initialised when the fixture is constructed, before SetUp() and the test body, so it holds
    // the function that was in place before a test replaced it.
    TfrmSysProperties::TConfirm saveConfirm = TfrmSysProperties::Confirm();
};

TEST_F(SystemPropertiesWindow, ANonAdminSeesHisWritableAndPerEmployeeSettingsOfTheGroupByCaption) {
    auto& w = Open();
    // By caption: "Dokumentpfad", "Mail-Passwort", "Timer anzeigen"; the
    // unwritable, the never listed and the other groups' settings are not.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"DocPfad", "MailPasswort", "ShowTimer"}));
    // A copy of another employee's is never listed, nor one of his own.
    timer->GetUserProperty(true, nullptr);
    // Going to another tab and back lists the group again, now that a copy of "ShowTimer" exists.
    // If copies were not filtered out, the second list would hold that name twice.
    w.tabGruppenChange(w.BarIndexOf("Rechnung"));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Rechnungstext"}));
    w.tabGruppenChange(w.BarIndexOf("Allgemein"));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"DocPfad", "MailPasswort", "ShowTimer"}));
    // The administrator sees every setting of the group.
    held = {6};
    RightsChanged();
    // The window was opened under the old rights, so the test leaves the tab and returns to it to
    // get a list made with the new ones.
    w.tabGruppenChange(w.BarIndexOf("Adressen"));
    w.tabGruppenChange(w.BarIndexOf("Allgemein"));
    // "Servername" sorts between "Mail-Passwort" and "Timer anzeigen", which puts "ServerName"
    // third.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"DocPfad", "MailPasswort", "ServerName", "ShowTimer"}));
}

TEST_F(SystemPropertiesWindow, EditingAPerEmployeeSettingMakesTheOwnCopyUnlessTheAdministratorEdits) {
    struct Case {
        const char* name;
        bool admin;
        bool ownCopy;
    };
    // The right alone does not decide: "Meier" with right 6 still gets a copy. With that right,
    // the names "Admin" and "administrator" write the common value, so the name is compared
    // without regard to case and in both forms.
    for (const Case& c : {Case{"Meier", false, true}, Case{"Admin", true, false}, Case{"administrator", true, false},
                          Case{"Meier", true, true}}) {
        SCOPED_TRACE(std::string(c.name) + (c.admin ? " (admin)" : ""));
        // The administrator cases leave the common value at true. Without this reset a later case
        // would start with "Ja" and its click would change nothing.
        timer->PropertyValueMember()->SetAsBoolean(false);
        user->NameMember()->SetAsString(c.name);
        held = c.admin ? std::set<int>{6} : std::set<int>{};
        RightsChanged();
        Open();
        Select(timer);
        ASSERT_TRUE(Frame().pnlBoolean->isVisible());
        QTest::mouseClick(Frame().rdoJa, Qt::LeftButton);
        Round();
        EXPECT_EQ(CopiesOf(timer), c.ownCopy ? 1 : 0);
        // With an own copy the common value stays false and the copy takes the true. Without one
        // the click has set the common value itself.
        EXPECT_EQ(timer->PropertyValueMember()->GetAsBoolean(), !c.ownCopy);
        // The grid and the current value show the value in force for him.
        EXPECT_EQ(Frame().grdProperties->Grid().GetCellText(2, RowOf(timer)), "Ja");
        EXPECT_EQ(Frame().lblAktuellerWert->Text(), "Ja");
        window.reset();
        // Takes the first copy again and again, because a deleted one leaves the link and the next
        // moves up to index 0. The window is closed before this, so no grid still shows a copy
        // that is being deleted.
        for (TKernMultiLink* own = user->PropertiesMember(); own->Count() > 0;) own->GetKernObject(0)->Delete();
    }
}

TEST_F(SystemPropertiesWindow, AMaskedSettingShowsEightStarsAndIsTypedIntoAPasswordEdit) {
    Open();
    Select(secret);
    const int row = RowOf(secret);
    // The value "geheim12345" has eleven characters but eight stars are shown, so the number of
    // stars says nothing about the length.
    EXPECT_EQ(Frame().grdProperties->Grid().GetCellText(2, row), "********");
    EXPECT_EQ(Frame().lblAktuellerWert->Text(), "********");
    ASSERT_TRUE(Frame().pnlNormalEdit->isVisible());
    EXPECT_EQ(Frame().edtNormalEdit->GetPasswordChar(), U'*');
    // The clear text never reaches the edit, nor the system information.
    EXPECT_EQ(Frame().edtNormalEdit->text().toStdString().find("geheim"), std::string::npos);
    std::string info;
    GetSystemInfoText("", info);
    EXPECT_EQ(info.find("geheim"), std::string::npos);
    // A new value, of another length, is typed and applied.
    Frame().edtNormalEdit->setFocus();
    // Three keys must give exactly "neu" when read back, so nothing the edit held before may end
    // up mixed into the new value.
    QTest::keyClicks(Frame().edtNormalEdit, "neu");
    QTest::mouseClick(Frame().btnNormalEdit, Qt::LeftButton);
    Round();
    EXPECT_EQ(MaskedSettingClearText(secret->PropertyValueMember()->GetAsString()), "neu");
    // Now the value has three characters, and the cell still shows eight stars.
    EXPECT_EQ(Frame().grdProperties->Grid().GetCellText(2, row), "********");
    // A plain text setting is shown and typed in clear.
    Select(docPfad);
    // The same edit serves both kinds of text setting, so the password character has to be taken
    // away again when a plain one becomes current.
    EXPECT_EQ(Frame().edtNormalEdit->GetPasswordChar(), 0u);
    EXPECT_EQ(Frame().lblAktuellerWert->Text(), "/srv/dokumente");
}

TEST_F(SystemPropertiesWindow, TheEditorFollowsTheKindOfTheSettingAndAChoiceGoesToTheOwnCopy) {
    auto* jargon = Setting<TAuswahlProperty>("AuswahlProperty", "Jargon", "Programmjargon", 0, 1);
    // The choices are one comma-separated string and the value is an index into it: 0 is
    // "Projekte" and 1 is "Mandate".
    jargon->AuswahllisteMember()->SetAsString("Projekte,Mandate");
    jargon->PropertyValueMember()->SetAsInteger(0);
    auto* folder = Setting<TStringProperty>("StringProperty", "Vorlagen", "Vorlagenordner", 0, 1);
    // With this type a text setting gets the panel with the selection button, while "DocPfad", of
    // the same class but without the type, gets the plain edit.
    folder->AuswahlTypMember()->SetAsInteger(5);
    // TearDown() restores Confirm() but not this function, so the test saves it and puts it back
    // at the end.
    const TfrmSysProperties::TSelect saveSelect = TfrmSysProperties::Select();
    std::vector<TProperty*> selected;
    TfrmSysProperties::Select() = [&](QWidget*, TProperty* effective) { selected.push_back(effective); };
    Open();
    struct Case {
        TProperty* setting;
        QWidget* TfrmSysProperties::*panel;
    };
    for (const Case& c : {Case{jargon, &TfrmSysProperties::pnlAuswahl}, Case{timer, &TfrmSysProperties::pnlBoolean},
                          Case{folder, &TfrmSysProperties::pnlAuswahlButton},
                          Case{docPfad, &TfrmSysProperties::pnlNormalEdit}}) {
        SCOPED_TRACE(c.setting->PropertyNameMember()->GetAsString());
        Select(c.setting);
        // Checks the four panels for each setting, so a panel left visible from the row before
        // fails as well as a missing one.
        for (QWidget* TfrmSysProperties::*panel : {&TfrmSysProperties::pnlAuswahl, &TfrmSysProperties::pnlBoolean,
                                                   &TfrmSysProperties::pnlAuswahlButton, &TfrmSysProperties::pnlNormalEdit})
            EXPECT_EQ((Frame().*panel)->isVisible(), panel == c.panel);
    }
    // The choices, and a choice written into the employee's own copy.
    Select(jargon);
    ASSERT_EQ(Frame().cmbAuswahl->count(), 2);
    EXPECT_EQ(Frame().cmbAuswahl->currentText().toStdString(), "Projekte");
    Frame().cmbAuswahlChange(1);
    Round();
    // The common value keeps index 0 and the choice 1 is in the copy, while the current value
    // shows "Mandate", the value in force for this employee.
    EXPECT_EQ(jargon->PropertyValueMember()->GetAsInteger(), 0);
    EXPECT_EQ(CopiesOf(jargon), 1);
    EXPECT_EQ(Frame().lblAktuellerWert->Text(), "Mandate");
    // A double-click on a setting chosen by a dialog selects into the copy.
    Select(folder);
    Frame().grdPropertiesDblClick();
    ASSERT_EQ(selected.size(), 1u);
    // The function receives the employee's copy and not the common setting, so the copy must exist
    // before the selection starts.
    EXPECT_EQ(selected[0]->BearbeiterObject(), user);
    EXPECT_EQ(selected[0]->PropertyNameMember()->GetAsString(), "Vorlagen");
    // "DocPfad" is edited as text, so a double-click must not call the selection and the count
    // stays at one.
    Select(docPfad);
    Frame().grdPropertiesDblClick();
    EXPECT_EQ(selected.size(), 1u);
    TfrmSysProperties::Select() = saveSelect;
}

TEST_F(SystemPropertiesWindow, ChangingFirmaStringrepOrtAsksFirstAndCancelKeepsTheValue) {
    auto& w = Open();
    // The setting belongs to group 1 and is not listed on the first tab, where Select() would not
    // find it.
    w.tabGruppenChange(w.BarIndexOf("Adressen"));
    std::vector<std::string> asked;
    bool ok = false;
    TfrmSysProperties::Confirm() = [&](QWidget*, const std::string& text) {
        asked.push_back(text);
        return ok;
    };
    Select(stringrep);
    QTest::mouseClick(Frame().rdoNein, Qt::LeftButton);
    Round();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], kFirmaStringrepOrtWarning);
    EXPECT_TRUE(stringrep->PropertyValueMember()->GetAsBoolean());
    // The click had already moved the radio button to "Nein". After a refusal the frame has to set
    // it back, or the buttons would contradict the stored value.
    EXPECT_TRUE(Frame().rdoJa->isChecked());
    // The value already set writes without asking; OK writes the change.
    QTest::mouseClick(Frame().rdoJa, Qt::LeftButton);
    EXPECT_EQ(asked.size(), 1u);
    ok = true;
    QTest::mouseClick(Frame().rdoNein, Qt::LeftButton);
    Round();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(stringrep->PropertyValueMember()->GetAsBoolean());
}

TEST_F(SystemPropertiesWindow, AListTabOpensOnlyWithItsRightsAndOtherwiseKeepsTheFrameShown) {
    struct Case {
        const char* tab;
        std::set<int> rights;
        bool opens;
    };
    // The tabs ask for different rights: 7 opens "MWST" but neither "Kommunikationsmittel" nor
    // "Id-Generatoren", and 12 opens "Kommunikationsmittel" but not "MWST". Right 6 opens
    // "Zahlungskonditionen" because the callback grants everything with it.
    for (const Case& c : {Case{"MWST", {}, false}, Case{"MWST", {7}, true}, Case{"MWST", {12}, false},
                          Case{"Kommunikationsmittel", {12}, true}, Case{"Kommunikationsmittel", {7}, false},
                          Case{"Id-Generatoren", {7}, false}, Case{"Zahlungskonditionen", {6}, true}}) {
        SCOPED_TRACE(c.tab);
        held = c.rights;
        RightsChanged();
        auto& w = Open();
        ASSERT_GE(w.BarIndexOf(c.tab), 0);
        QWidget* before = w.ShownFrame();
        ASSERT_EQ(before, w.SettingsFrame());
        // Moves the bar itself instead of calling the handler, so the change of tab has to reach
        // the window through the bar's signal.
        w.pgGruppen->setCurrentIndex(w.BarIndexOf(c.tab));
        Round();
        if (c.opens) {
            EXPECT_NE(w.ShownFrame(), before);
            EXPECT_TRUE(w.ShownFrame()->isVisible());
        } else {
            EXPECT_EQ(w.ShownFrame(), before);
        }
        window.reset();
    }
}

TEST_F(SystemPropertiesWindow, TheOrderTabIsShownOnlyWithAnOrderExtension) {
    auto& w = Open();
    // A tab that is not shown gives -1. Since the bar then has one tab fewer than SystemTabs(),
    // positions in the two can differ, and the tests look tabs up by name.
    EXPECT_EQ(w.BarIndexOf("Auftrag"), -1);
    EXPECT_EQ(w.pgGruppen->count(), static_cast<int>(SystemTabs().size()) - 1);
    EXPECT_EQ(w.pgGruppen->tabText(0).toStdString(), "Allgemein");
    EXPECT_EQ(w.pgGruppen->tabText(w.pgGruppen->count() - 1).toStdString(), "Zahlungskonditionen");
}

TEST_F(SystemPropertiesWindow, ImportingPaymentConditionsTwiceUpdatesThemByCode) {
    // Makes a record source: each call fills the next record and returns true, and past the end it
    // returns false. The lambda is mutable because the position is part of its own captured state.
    auto records = [](std::vector<TKonditionRecord> list) {
        return [list, at = size_t{0}](TKonditionRecord& record) mutable {
            if (at >= list.size()) return false;
            record = list[at++];
            return true;
        };
    };
    TKernSystem* system = space->System();
    auto* creditor = space->New<TKrediKondition>("KrediKondition");
    creditor->codeMember()->SetAsString("30");
    // The result counts the records read and not the new conditions: the second import also
    // returns 2, although "30" exists by then and just "60" is added.
    EXPECT_EQ(ImportKonditionen(system, true, records({{"30", "30 Tage netto", 30}, {"10", "10 Tage 2%", 10}})), 2);
    EXPECT_EQ(ImportKonditionen(system, true, records({{"30", "30 Tage rein netto", 30}, {"60", "60 Tage", 60}})), 2);
    TKernClass* debtors = system->GetClassByExpressionName("DebiKondition");
    // The map holds one entry per code and would hide a duplicate. The count of 4 further down
    // shows that there is none.
    std::map<std::string, std::pair<std::string, int>> found;
    for (int i = 0; i < debtors->Count(); ++i) {
        auto* condition = static_cast<TKondition*>(debtors->GetKernObject(i));
        found[condition->codeMember()->GetAsString()] = {condition->bezeichnungMember()->GetAsString(),
                                                        condition->fristMember()->GetAsInteger()};
    }
    EXPECT_EQ(found, (std::map<std::string, std::pair<std::string, int>>{
                         {"10", {"10 Tage 2%", 10}}, {"30", {"30 Tage rein netto", 30}}, {"60", {"60 Tage", 60}}}));
    // The creditor condition of the same code is not the debtor's.
    EXPECT_EQ(creditor->bezeichnungMember()->GetAsString(), "");
    // A record set that never ends is cut off, with what came before kept.
    const auto endless = [](TKonditionRecord& record) {
        record = {"90", "90 Tage", 90};
        return true;
    };
    EXPECT_THROW(ImportKonditionen(system, true, endless), EGuiError);
    // Three codes were there before, and the endless set adds "90" once. Its repeated records
    // update that one condition, so the count does not grow with them.
    EXPECT_EQ(debtors->Count(), 4);
    // Only the write right on the code lets a user import.
    EXPECT_FALSE(MayImportKonditionen(user, true));
    // Meets the callback's branch for a write query without an element, the one branch that
    // depends on kind 2 being held.
    held = {2};
    RightsChanged();
    EXPECT_TRUE(MayImportKonditionen(user, true));
}

TEST_F(SystemPropertiesWindow, PaymentConditionsFollowTheDebtorOrCreditorChoiceAndTheLanguage) {
    held = {6};
    RightsChanged();
    auto* english = space->New<TLanguage>("Language");
    english->BezeichnungMember()->SetAsString("Englisch");
    english->LanguageNameMember()->SetAsString("EN");
    english->IdxMember()->SetAsInteger(9);
    auto* debtor = space->New<TDebiKondition>("DebiKondition");
    debtor->codeMember()->SetAsString("30");
    debtor->bezeichnungMember()->SetAsString("30 Tage netto");
    auto* creditor = space->New<TKrediKondition>("KrediKondition");
    creditor->codeMember()->SetAsString("K10");
    TfrmSysKonditionen f;
    f.resize(560, 400);
    f.show();
    Round();
    auto shown = [&f] {
        std::vector<TKernObject*> rows;
        TKernList* list = f.hdlKonditionen.GetList();
        for (int i = 0; list && i < list->Count(); ++i) rows.push_back(dynamic_cast<TKernObject*>(list->GetElement(i)));
        return rows;
    };
    EXPECT_EQ(shown(), (std::vector<TKernObject*>{debtor}));
    EXPECT_EQ(f.grdKonditionen->Grid().GetCellText(2, 0), "30 Tage netto");
    // Another language shows that language's text of the name.
    const int englishIndex = f.cmbSprache->findText("EN");
    ASSERT_GE(englishIndex, 0);
    // Setting the index from code does not emit the activated signal of QComboBox, so the handler
    // is also called directly.
    f.cmbSprache->setCurrentIndex(englishIndex);
    f.cmbSpracheChange(englishIndex);
    Round();
    EXPECT_EQ(f.rndBezeichnung.GetLanguage(), "EN");
    // The name was given in the default language alone. The cell stays empty and does not fall
    // back to "30 Tage netto", which shows the user that a translation is absent.
    EXPECT_EQ(f.grdKonditionen->Grid().GetCellText(2, 0), "");
    // "Kreditoren": the creditor conditions, and a new row is one of them.
    QTest::mouseClick(f.rdoKredi, Qt::LeftButton);
    Round();
    EXPECT_EQ(shown(), (std::vector<TKernObject*>{creditor}));
    EXPECT_NE(dynamic_cast<TKrediKondition*>(f.grdKonditionenNewAtEnd()), nullptr);
    // Without an accounting extension the import imports nothing.
    QTest::mouseClick(f.btnImport, Qt::LeftButton);
    // "K10" and the row just added make two, so the import has added none.
    EXPECT_EQ(space->System()->GetClassByExpressionName("KrediKondition")->Count(), 2);
}

TEST_F(SystemPropertiesWindow, TheVatFrameWarnsBeforeManualEditingAndAsksBeforeDeleting) {
    held = {6};
    RightsChanged();
    auto* vat = space->New<TMWSTTyp>("MWSTTyp");
    vat->CodeMember()->SetAsString("N81");
    std::vector<std::string> told;
    bool yes = false;
    const TSysListInform saveInform = SysListInform();
    const TSysListAsk saveAsk = SysListAsk();
    SysListInform() = [&](QWidget*, const std::string& text) { told.push_back(text); };
    SysListAsk() = [&](QWidget*, const std::string& text) {
        told.push_back(text);
        return yes;
    };
    {
        // The inner block destroys the frame before the saved functions are put back and before
        // the captured local variables end.
        TfrmSysMWSTTyp f;
        f.show();
        Round();
        EXPECT_TRUE(f.rdoFibu->isChecked());
        EXPECT_TRUE(f.pnlFibu->isVisible());
        EXPECT_FALSE(f.pnlManuell->isVisible());
        QTest::mouseClick(f.rdoManuell, Qt::LeftButton);
        // Switching to manual editing goes ahead after the message. It informs and offers no
        // choice, unlike the question before deleting.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("manuellen Bearbeitung"), std::string::npos);
        EXPECT_FALSE(f.pnlFibu->isVisible());
        EXPECT_TRUE(f.pnlManuell->isVisible());
        QTest::mouseClick(f.btnLoeschen, Qt::LeftButton);
        ASSERT_EQ(told.size(), 2u);
        // The question was put, as the second text shows, but the answer was no, so the type must
        // still exist.
        EXPECT_EQ(space->System()->GetClassByExpressionName("MWSTTyp")->Count(), 1);
        yes = true;
        QTest::mouseClick(f.btnLoeschen, Qt::LeftButton);
        Round();
        EXPECT_EQ(space->System()->GetClassByExpressionName("MWSTTyp")->Count(), 0);
    }
    SysListInform() = saveInform;
    SysListAsk() = saveAsk;
}

TEST_F(SystemPropertiesWindow, CommunicationKindsAndGeneratorsAreMadeAndTheGeneratorsClassIsChosen) {
    held = {6};
    RightsChanged();
    TKernSystem* system = space->System();
    {
        TfrmSysKommMittel f;
        f.show();
        Round();
        QTest::mouseClick(f.btnKommMittelNeu, Qt::LeftButton);
        Round();
        EXPECT_EQ(system->GetClassByExpressionName("KommMittelTyp")->Count(), 1);
        EXPECT_EQ(f.hdlKommMittelTyp.GetCount(), 1);
    }
    const TfrmSysGenerators::TSelectClasses saveSelect = TfrmSysGenerators::SelectClasses();
    std::vector<std::string> presets;
    bool ok = false;
    // Fills the result even when it reports a cancel. The caller must go by the return value,
    // otherwise "Rechnung" would be taken over on the first call.
    TfrmSysGenerators::SelectClasses() = [&](QWidget*, const std::string& preset, std::string& result) {
        presets.push_back(preset);
        result = "Rechnung";
        return ok;
    };
    {
        TfrmSysGenerators f;
        f.show();
        Round();
        QTest::mouseClick(f.btnNew, Qt::LeftButton);
        Round();
        // The new generator has to be the current element, because the class button works on the
        // current one.
        auto* generator = dynamic_cast<TIdGenerator*>(f.hdlGenerators.GetCurrentElement());
        ASSERT_NE(generator, nullptr);
        generator->KlasseMember()->SetAsString("Projekt");
        f.edtClassButtonClick();
        EXPECT_EQ(generator->KlasseMember()->GetAsString(), "Projekt");  // cancelled
        ok = true;
        f.edtClassButtonClick();
        EXPECT_EQ(presets, (std::vector<std::string>{"Projekt", "Projekt"}));
        EXPECT_EQ(generator->KlasseMember()->GetAsString(), "Rechnung");
    }
    TfrmSysGenerators::SelectClasses() = saveSelect;
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(SystemPropertiesWindow, Screenshot) {
    TdmIcons icons;
    held = {6};
    RightsChanged();
    auto* vat = space->New<TMWSTTyp>("MWSTTyp");
    vat->BezeichnungMember()->SetAsString("Normalsatz");
    vat->CodeMember()->SetAsString("N81");
    vat->SatzMember()->SetAsCurrency(Currency::FromScaled(81000));
    vat->AktivMember()->SetAsBoolean(true);
    auto& w = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Selects the masked setting so that the picture shows the stars and the password edit.
    Select(secret);
    EXPECT_TRUE(SavedScreenshot(w, KALMOR_SCREENSHOT_FOLDER, "SystemPropertiesSettings"));
    w.pgGruppen->setCurrentIndex(w.BarIndexOf("MWST"));
    Round();
    EXPECT_TRUE(SavedScreenshot(w, KALMOR_SCREENSHOT_FOLDER, "SystemPropertiesMWST"));
}
#endif

}  // namespace
}  // namespace kalmor::test
