// The employee and user-group forms: the pages that follow the logged-in
// user's rights, the group membership, the password dialog with the
// confirming user's own password and the password rules, and the group's
// holiday start.
#include "gui/business/users/frmBearbeiter.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/business/users/UserFormRules.h"
#include "gui/business/users/frmBearbeiterList.h"
#include "gui/business/users/dlgPassword.h"
#include "gui/business/users/frmBenutzerGruppe.h"
#include "gui/business/users/frmBerechtigungen.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernListBox.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor::test {
namespace {

using userforms::TFerienStart;

// Checks the mapping in both directions: from the stored text to the radio button, and from a
// chosen button to the text it writes. Choosing Stichtag keeps a day that is already there, so
// "1.4." stays "1.4.", while an empty mode or "E" holds no day and gives "1.1.".
TEST(UserFormRules, TheHolidayStartOfAGroup) {
    struct Case {
        std::string mode;
        TFerienStart start;
        std::string standard, entry, date;  // what each radio button writes
    };
    for (const Case& c : {Case{"", TFerienStart::Standard, "", "E", "1.1."},
                          Case{"E", TFerienStart::Eintritt, "", "E", "1.1."},
                          Case{"1.4.", TFerienStart::Stichtag, "", "E", "1.4."}}) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(userforms::FerienStartOf(c.mode), c.start);
        EXPECT_EQ(userforms::FerienModeFor(TFerienStart::Standard, c.mode), c.standard);
        EXPECT_EQ(userforms::FerienModeFor(TFerienStart::Eintritt, c.mode), c.entry);
        EXPECT_EQ(userforms::FerienModeFor(TFerienStart::Stichtag, c.mode), c.date);
    }
    // Fixes the format settings before day texts are checked, so the results do not hang on the
    // machine's locale.
    SetFormatSettings(SwissGermanFormatSettings());
    struct Day {
        const char* text;
        bool valid;
    };
    // 29.2. must pass although only leap years have it. The refused ones are a day its month lacks
    // (31.2., 32.1.), a month that does not exist (1.13.) and plain text.
    for (const Day& d : {Day{"29.2.", true}, Day{"31.2.", false}, Day{"1.4.", true}, Day{"31.12.", true},
                         Day{"32.1.", false}, Day{"1.13.", false}, Day{"Ostern", false}}) {
        SCOPED_TRACE(d.text);
        EXPECT_EQ(userforms::IsValidStichtag(d.text), d.valid);
    }
}

TEST(UserFormRules, ThePasswordDialogsCaptionAndItsOkButton) {
    // An empty name stands for changing one's own password; a name is that of the person who has
    // to confirm.
    EXPECT_EQ(userforms::CurrentPasswordCaption(""), "Aktuelles Passwort");
    EXPECT_EQ(userforms::CurrentPasswordCaption("Anna Muster"), "Passwort von Anna Muster");
    struct Case {
        const char *first, *second;
        bool match, mismatchShown;
    };
    // Matching and the mismatch hint are not opposites: with "abc" and an empty second edit the
    // passwords do not match, yet no hint shows, since the repetition has not been started. With
    // "abc" and "ab" it shows. Two empty texts count as a match.
    for (const Case& c : {Case{"", "", true, false}, Case{"abc", "", false, false}, Case{"abc", "ab", false, true},
                          Case{"abc", "abc", true, false}}) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second);
        EXPECT_EQ(userforms::PasswordsMatch(c.first, c.second), c.match);
        EXPECT_EQ(userforms::ShowsMismatch(c.first, c.second), c.mismatchShown);
    }
}

// Prepares the logged-in user Anna Muster with a known password, the employee Beat Keller with
// neither password nor rights, and three groups without members. Tests change what is refused
// through the base fixture's refusedKinds and refusedWrite, and open forms with its Open.
class EmployeeForms : public MoneyForms {
protected:
    void SetUp() override {
        // Must run first: the lines below already use the user and the object space it provides.
        MoneyForms::SetUp();
        user->NameMember()->SetAsString("Anna Muster");
        user->KuerzelMember()->SetAsString("AM");
        user->loginNameMember()->SetAsString("amuster");
        // The password tests confirm with this one, so a failure here ends the set-up at once.
        ASSERT_TRUE(user->ChangePassword("Anna-2026"));
        employee = New<TProjektbearbeiter>("Projektbearbeiter");
        employee->NameMember()->SetAsString("Beat Keller");
        employee->KuerzelMember()->SetAsString("BK");
        employee->loginNameMember()->SetAsString("bkeller");
        // Not in alphabetical order on purpose of the index: groups[0] is Projektleitung,
        // groups[1] Administration, groups[2] Sekretariat, whereas the list boxes show them
        // sorted.
        for (const char* name : {"Projektleitung", "Administration", "Sekretariat"}) {
            auto* group = New<TBenutzerGruppe>("BenutzerGruppe");
            group->BezeichnungMember()->SetAsString(name);
            groups.push_back(group);
        }
    }
    // Both hooks are shared by all forms, so a lambda left in place would reach into the next test
    // with references to locals that are gone.
    void TearDown() override {
        TfrmBearbeiter::RunPasswordDialog() = saveRun;
        TfrmBearbeiter::PickObject() = savePick;
        MoneyForms::TearDown();
    }
    // Creates a new property object on each call without looking for one of the same name, so call
    // it once per name in a test.
    void Setting(const std::string& name, int value) {
        auto* setting = static_cast<TIntegerProperty*>(System()->CreateNewObjectByExpressionName("IntegerProperty"));
        setting->PropertyNameMember()->SetAsString(name);
        setting->PropertyValueMember()->SetAsInteger(value);
    }
    // Keeps the order of the tabs, so comparing the result checks the order of the pages as well
    // as their presence.
    std::vector<std::string> Visible(TfrmUserEintrag& f) {
        std::vector<std::string> tabs;
        for (int i = 0; i < f.PageControl->count(); ++i)
            if (f.PageControl->isTabVisible(i)) tabs.push_back(f.PageControl->tabText(i).toStdString());
        return tabs;
    }
    static std::vector<std::string> Rows(TKernListBox& box) {
        std::vector<std::string> rows;
        for (int i = 0; i < box.count(); ++i) rows.push_back(box.item(i)->text().toStdString());
        return rows;
    }
    // Opens the password dialog through the form's button, types into its
    // edits and presses OK; what the dialog showed and whether it closed.
    struct Typed {
        std::string caption, error;
        bool accepted = false;
        // In the order current password, new password, repetition.
        std::vector<std::string> leftInEdits;
    };
    Typed ChangeThroughTheForm(TfrmBearbeiter& f, const char* current, const char* password) {
        Typed typed;
        // Stands in for running the dialog. The lambda refers to locals of this call, so it is
        // valid only until the helper returns; a later click needs a new hook.
        TfrmBearbeiter::RunPasswordDialog() = [&](TdlgPassword& d) {
            d.show();
            typed.caption = d.lblCurrentPassword->text().toStdString();
            QTest::keyClicks(d.edtCurrentPassword, current);
            QTest::keyClicks(d.edtPassword1, password);
            QTest::keyClicks(d.edtPassword2, password);
            // The same text went into both edits, so OK must be enabled whatever the password
            // rules say about it; those are checked on pressing it.
            EXPECT_TRUE(d.btnOK->isEnabled());
            // The handler is called directly so that a refusal, which arrives as an exception, can
            // be caught here and its text kept.
            try {
                d.btnOKClick();
            } catch (const std::exception& e) {
                typed.error = e.what();
            }
            // Read before the reject below, which would overwrite the dialog's result.
            typed.accepted = d.result() == QDialog::Accepted;
            if (!typed.accepted) d.reject();
            // Read after the dialog has closed, to see whether it leaves a password behind in its
            // edits.
            for (QLineEdit* edit : {d.edtCurrentPassword, d.edtPassword1, d.edtPassword2})
                typed.leftInEdits.push_back(edit->text().toStdString());
        };
        f.btnSetPasswordClick();
        return typed;
    }

    TProjektbearbeiter* employee = nullptr;
    std::vector<TBenutzerGruppe*> groups;
    // Initialised when the fixture is constructed, before a test body can replace the hook, so
    // TearDown puts back the original.
    TfrmBearbeiter::TRunPasswordDialog saveRun = TfrmBearbeiter::RunPasswordDialog();
    TfrmBearbeiter::TPick savePick = TfrmBearbeiter::PickObject();
};

TEST_F(EmployeeForms, ThePagesFollowTheLoggedInUsersRights) {
    // Guards the first case, which expects the rights page although the employee has no entry.
    ASSERT_EQ(employee->RechteMember()->Count(), 0);
    struct Case {
        const char* what;
        std::vector<int> kinds;
        std::vector<std::string> write;
        std::vector<std::string> expected;
    };
    // Each refusal takes away exactly one page: kind 6 removes "Berechtigungen", the write right
    // on ERTRAGSKONTOLEISTUNGEN "Buchhaltung" and that on GRUPPEN "Bearbeitergruppen". The other
    // pages keep their order.
    const std::vector<Case> cases{
        // An administrator sees the rights page of an employee without any entry yet.
        {"admin", {}, {}, {"Standard", "Weitere Info", "Bearbeitergruppen", "Berechtigungen", "Buchhaltung"}},
        {"no admin", {6}, {}, {"Standard", "Weitere Info", "Bearbeitergruppen", "Buchhaltung"}},
        {"no accounts", {}, {"ERTRAGSKONTOLEISTUNGEN"}, {"Standard", "Weitere Info", "Bearbeitergruppen", "Berechtigungen"}},
        {"no groups", {}, {"GRUPPEN"}, {"Standard", "Weitere Info", "Berechtigungen", "Buchhaltung"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The refusals are in place before the form opens, as its pages are to be judged by them.
        refusedKinds = c.kinds;
        refusedWrite = c.write;
        auto& f = Open<TfrmBearbeiter>(employee);
        EXPECT_EQ(Visible(f), c.expected);
        // Closes the form so that the next case builds its pages anew under its own refusals.
        form.reset();
        Round();
    }
}

// The page "Berechtigungen" of both forms holds the rights editor of the
// shown employee or group: a right made there is that one's.
TEST_F(EmployeeForms, TheRightsPageEditsTheRightsOfTheShownEmployeeOrGroup) {
    auto& f = Open<TfrmBearbeiter>(employee);
    // The editor is visible and can take a mouse click only while its page is the current one.
    f.PageControl->setCurrentWidget(f.tabBerechtigungen);
    Round();
    ASSERT_TRUE(f.frmBerechtigungenBenutzer->isVisible());
    QTest::mouseClick(f.frmBerechtigungenBenutzer->btnNeuBerechtigung, Qt::LeftButton);
    Round();
    EXPECT_EQ(employee->RechteMember()->Count(), 1);
    // The new right is also the editor's current one, ready to be filled in.
    EXPECT_EQ(f.frmBerechtigungenBenutzer->CurrentRight(), employee->RechteMember()->GetKernObject(0));
    form.reset();
    Round();

    auto& g = Open<TfrmBenutzerGruppe>(groups[0]);
    g.PageControl->setCurrentWidget(g.tabBerechtigungen);
    Round();
    ASSERT_TRUE(g.frmBerechtigungenBenutzerGruppe->isVisible());
    QTest::mouseClick(g.frmBerechtigungenBenutzerGruppe->btnNeuBerechtigung, Qt::LeftButton);
    Round();
    EXPECT_EQ(groups[0]->RechteMember()->Count(), 1);
    // Still one: the right made in the group's editor did not go to the employee shown before.
    EXPECT_EQ(employee->RechteMember()->Count(), 1);
}

TEST_F(EmployeeForms, TheGroupButtonsMoveAGroupAcrossUnderTheWriteRight) {
    auto& f = Open<TfrmBearbeiter>(employee);
    f.PageControl->setCurrentWidget(f.tabGruppen);
    Round();
    EXPECT_EQ(Rows(*f.lstAvailGruppen), (std::vector<std::string>{"Administration", "Projektleitung", "Sekretariat"}));
    EXPECT_TRUE(Rows(*f.lstMitgliedGruppen).empty());
    // Index 1 of the sorted list is "Projektleitung", which is groups[0], so the check below would
    // notice an index taken from the order of creation.
    f.hdlAvailGruppen.SetCurrentIndex(1);
    QTest::mouseClick(f.btnGruppeAdd, Qt::LeftButton);
    Round();
    ASSERT_EQ(employee->gruppenMember()->Count(), 1);
    EXPECT_EQ(employee->gruppenMember()->GetKernObject(0), groups[0]);
    EXPECT_EQ(Rows(*f.lstAvailGruppen), (std::vector<std::string>{"Administration", "Sekretariat"}));
    EXPECT_EQ(Rows(*f.lstMitgliedGruppen), (std::vector<std::string>{"Projektleitung"}));

    // A double click on a member group takes it away again.
    f.hdlMitgliedGruppen.SetCurrentIndex(0);
    // The rectangle is in viewport coordinates, which is why the double click goes to the viewport
    // and not to the list box.
    const QRect first = f.lstMitgliedGruppen->visualItemRect(f.lstMitgliedGruppen->item(0));
    QTest::mouseDClick(f.lstMitgliedGruppen->viewport(), Qt::LeftButton, {}, first.center());
    Round();
    EXPECT_EQ(employee->gruppenMember()->Count(), 0);

    // Without the write right on the groups the button does nothing.
    refusedWrite = {"GRUPPEN"};
    f.hdlAvailGruppen.SetCurrentIndex(0);
    // Calls the handler itself, so its own check of the right is tested and not merely a disabled
    // button.
    f.btnGruppeAddClick();
    EXPECT_EQ(employee->gruppenMember()->Count(), 0);
}

TEST_F(EmployeeForms, AnAdministratorConfirmsAnotherEmployeesPasswordWithHisOwn) {
    // Set before the dialog is used, so that its checks find the rules in force.
    Setting("PasswordLength", 8);
    Setting("PasswordRequirements", 3);
    auto& f = Open<TfrmBearbeiter>(employee);
    ASSERT_TRUE(f.btnSetPassword->isEnabled());

    // A wrong password of the administrator changes nothing.
    Typed wrong = ChangeThroughTheForm(f, "Beat-2026", "Gut#Pass1");
    // The form shows Beat Keller, but the dialog asks for the password of the logged-in user and
    // names her.
    EXPECT_EQ(wrong.caption, "Passwort von Anna Muster");
    // The new password is the one accepted further down, so the wrong confirmation alone causes
    // this refusal.
    EXPECT_EQ(wrong.error, "Sie haben ein falsches Passwort eingegeben.");
    EXPECT_FALSE(wrong.accepted);
    EXPECT_EQ(employee->passwdMember()->GetAsString(), "");

    // Eight lower-case letters break every rule in force: one line each.
    Typed weak = ChangeThroughTheForm(f, "Anna-2026", "abcdefgh");
    EXPECT_EQ(weak.error,
              "Das Passwort muss mindestens 8 Zeichen enthalten.\r\n"
              "Das Passwort muss mindestens einen Gross- und Kleinbuchstaben enthalten.\r\n"
              "Das Passwort muss mindestens eine Zahl enthalten.\r\n"
              "Das Passwort muss mindestens ein Sonderzeichen enthalten.");
    EXPECT_FALSE(weak.accepted);
    EXPECT_EQ(employee->passwdMember()->GetAsString(), "");

    // The right one: the employee keeps only the hash, the edits are empty.
    Typed good = ChangeThroughTheForm(f, "Anna-2026", "Gut#Pass1");
    // "Gut#Pass1" has nine characters, upper and lower case, a digit and a special character, so
    // it meets each rule listed in the message above.
    EXPECT_EQ(good.error, "");
    EXPECT_TRUE(good.accepted);
    EXPECT_EQ(good.leftInEdits, (std::vector<std::string>{"", "", ""}));
    const std::string stored = employee->passwdMember()->GetAsString();
    EXPECT_FALSE(stored.empty());
    // The plain text must not appear anywhere in what is stored, not even as a part of it.
    EXPECT_EQ(stored.find("Gut#Pass1"), std::string::npos);
    EXPECT_TRUE(employee->IsPasswordValid("Gut#Pass1"));
    // Confirming with her own password must leave the administrator's password untouched.
    EXPECT_TRUE(user->IsPasswordValid("Anna-2026"));
}

TEST_F(EmployeeForms, TheOwnPasswordIsAskedAsTheCurrentOneAndTheMismatchShowsWhileTyping) {
    // The form shows the logged-in user herself, which makes the dialog ask for the current
    // password.
    auto& f = Open<TfrmBearbeiter>(user);
    std::string caption;
    // Each flag starts at the opposite of what is expected below, so the test fails if the dialog
    // never runs.
    bool okWhileDiffering = true, mismatchWhileDiffering = false, okWhenSame = false, mismatchWhenSame = true;
    TfrmBearbeiter::RunPasswordDialog() = [&](TdlgPassword& d) {
        d.show();
        caption = d.lblCurrentPassword->text().toStdString();
        // Both edits are still empty, which counts as a match.
        EXPECT_TRUE(d.lblPasswordsDontMatch->isHidden());
        QTest::keyClicks(d.edtPassword1, "Neu-2027");
        QTest::keyClicks(d.edtPassword2, "Neu-20");
        okWhileDiffering = d.btnOK->isEnabled();
        mismatchWhileDiffering = d.lblPasswordsDontMatch->isVisible();
        // Typed on after "Neu-20", this completes "Neu-2027" and makes both edits equal.
        QTest::keyClicks(d.edtPassword2, "27");
        okWhenSame = d.btnOK->isEnabled();
        mismatchWhenSame = d.lblPasswordsDontMatch->isVisible();
        EXPECT_EQ(d.edtPassword1->echoMode(), QLineEdit::Password);
        d.reject();
    };
    f.btnSetPasswordClick();
    EXPECT_EQ(caption, "Aktuelles Passwort");
    EXPECT_FALSE(okWhileDiffering);
    EXPECT_TRUE(mismatchWhileDiffering);
    EXPECT_TRUE(okWhenSame);
    EXPECT_FALSE(mismatchWhenSame);
    EXPECT_TRUE(user->IsPasswordValid("Anna-2026"));  // cancelled
}

TEST_F(EmployeeForms, WithoutTheWriteRightOnThePasswordTheButtonIsOffAndDoesNothing) {
    // Refused before the form opens, so the button is already off when it is first looked at.
    refusedWrite = {"PASSWD"};
    auto& f = Open<TfrmBearbeiter>(employee);
    EXPECT_FALSE(f.btnSetPassword->isEnabled());
    bool opened = false;
    TfrmBearbeiter::RunPasswordDialog() = [&](TdlgPassword&) { opened = true; };
    // A click on a disabled button would never arrive, so the handler is called directly to show
    // that it also refuses by itself.
    f.btnSetPasswordClick();
    EXPECT_FALSE(opened);
}

TEST_F(EmployeeForms, TheGroupsHolidayStartFollowsTheRadioButtonsAndRefusesNoDay) {
    TBenutzerGruppe* group = groups[0];
    // "E" selects the entry date as the start, so the edit for a fixed day begins hidden.
    group->FerienModeMember()->SetAsString("E");
    auto& f = Open<TfrmBenutzerGruppe>(group);
    EXPECT_TRUE(f.rdoFerienEintritt->isChecked());
    EXPECT_FALSE(f.edtStichtag->isVisible());
    EXPECT_EQ(Visible(f), (std::vector<std::string>{"Standard", "Weitere Info", "Berechtigungen"}));

    QTest::mouseClick(f.rdoStichtag, Qt::LeftButton);
    Round();
    // The mode "E" held no day to keep, so the button writes the default "1.1.".
    EXPECT_EQ(group->FerienModeMember()->GetAsString(), "1.1.");
    ASSERT_TRUE(f.edtStichtag->isVisible());
    EXPECT_EQ(f.edtStichtag->text().toStdString(), "1.1.");

    // Replaces the whole text, since a refused entry may still stand in the edit, and applies it
    // directly so that the commit does not wait for a change of focus.
    const auto type = [&](const char* text) {
        f.edtStichtag->setFocus();
        f.edtStichtag->selectAll();
        QTest::keyClicks(f.edtStichtag, text);
        f.edtStichtag->Follower().Apply();
        Round();
    };
    // February has no 31st, so the value from before stays; the next entry shows that the edit
    // still accepts a proper day.
    type("31.2.");
    EXPECT_EQ(group->FerienModeMember()->GetAsString(), "1.1.");
    type("29.2.");
    EXPECT_EQ(group->FerienModeMember()->GetAsString(), "29.2.");

    // The standard start clears the day; the edit goes.
    QTest::mouseClick(f.rdoEmpty, Qt::LeftButton);
    Round();
    EXPECT_EQ(group->FerienModeMember()->GetAsString(), "");
    EXPECT_TRUE(f.rdoEmpty->isChecked());
    EXPECT_FALSE(f.edtStichtag->isVisible());
}

TEST_F(EmployeeForms, AGroupShowsNoRightsPageToAUserWhoIsNoAdministrator) {
    // The same refusal that takes the rights page from the employee form; a group has no pages for
    // groups or accounts, so two remain.
    refusedKinds = {6};
    auto& f = Open<TfrmBenutzerGruppe>(groups[0]);
    EXPECT_EQ(Visible(f), (std::vector<std::string>{"Standard", "Weitere Info"}));
}

TEST_F(EmployeeForms, TheEmployeeListShowsNameShortNameLevelAndDates) {
    auto* level = New<TBearbeiterStufe>("BearbeiterStufe");
    level->BezeichnungMember()->SetAsString("Projektleiter");
    employee->SetStufeObject(level);
    employee->EintrittPerMember()->SetAsDate(EncodeDate(2024, 3, 1));
    auto* folder = New<TOrdner>("Ordner");
    // The list is opened on the folder, so the employee has to be linked to it to appear.
    employee->ordnerMember()->AddKernObject(folder);
    auto& f = Open<TfrmBearbeiterList>(folder);
    TxonKernGrid& grid = f.theGrid->Grid();
    // Fixed columns come before the data columns and are skipped, so row[0] is the name.
    const int fixed = grid.GetFixedCols();
    std::vector<std::string> captions, row;
    for (int i = fixed; i < grid.Columns().Count(); ++i) {
        captions.push_back(grid.Columns().GetItem(i)->Title().GetCaption());
        // Row 0 is the employee, the only entry put into the folder.
        row.push_back(grid.GetCellText(i, 0));
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Name", "Kürzel", "Stufe", "aktiv?", "Eintritt", "Austritt"}));
    EXPECT_EQ(row[0], "Beat Keller");
    EXPECT_EQ(row[1], "BK");
    EXPECT_EQ(row[2], "Projektleiter");
    // Formatted with the same function as the expectation, so the test holds under any date
    // format.
    EXPECT_EQ(row[4], DateToStr(EncodeDate(2024, 3, 1)));
    // No leaving date was set, and a null date shows as empty text.
    EXPECT_EQ(row[5], "");
}

#ifdef KALMOR_SCREENSHOT_FOLDER
// Built only when KALMOR_SCREENSHOT_FOLDER is defined. Fills the employee with enough data for
// each page to show something, then saves pictures of the employee form page by page, the group
// form and the employee list.
TEST_F(EmployeeForms, Screenshot) {
    TdmIcons icons;
    employee->EintrittPerMember()->SetAsDate(EncodeDate(2024, 3, 1));
    employee->AnsatzExtMember()->SetAsCurrency(Currency::FromScaled(1650000));
    employee->AnsatzKostenMember()->SetAsCurrency(Currency::FromScaled(1200000));
    employee->AnsatzBearbeiterMember()->SetAsCurrency(Currency::FromScaled(850000));
    employee->BriefEmailMember()->SetAsString("beat.keller@example.ch");
    employee->AktivMember()->SetAsBoolean(true);
    employee->SetTeamleiterObject(user);
    employee->SetxwaehrungObject(chf);
    employee->gruppenMember()->AddKernObject(groups[1]);
    employee->ErtragskontoLeistungenMember()->SetAsString("3400");
    employee->LohnNRMember()->SetAsString("M-0142");
    auto* level = New<TBearbeiterStufe>("BearbeiterStufe");
    level->BezeichnungMember()->SetAsString("Projektleiter");
    level->AktivMember()->SetAsBoolean(true);
    employee->SetStufeObject(level);
    auto& f = Open<TfrmBearbeiter>(employee, 760, 640);
    // The window has to be on screen before it is captured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    for (QWidget* page : {f.tabStandard, f.tabZusatzfelder, f.tabGruppen, f.tabBerechtigungen, f.tabBuchhaltung}) {
        f.PageControl->setCurrentWidget(page);
        Round();
        // The page's object name goes into the file name, so the pages do not overwrite one
        // another.
        EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "EmployeeForm-" + page->objectName().toStdString()));
    }
    // Set before the group form opens, so that the picture includes the edit with the day.
    groups[0]->FerienModeMember()->SetAsString("1.4.");
    auto& g = Open<TfrmBenutzerGruppe>(groups[0]);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    EXPECT_TRUE(SavedScreenshot(g, KALMOR_SCREENSHOT_FOLDER, "UserGroupForm"));
    auto* folder = New<TOrdner>("Ordner");
    employee->ordnerMember()->AddKernObject(folder);
    // Puts the logged-in user into the folder too, which gives the list two rows.
    user->ordnerMember()->AddKernObject(folder);
    user->AktivMember()->SetAsBoolean(true);
    auto& l = Open<TfrmBearbeiterList>(folder, 620, 240);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    EXPECT_TRUE(SavedScreenshot(l, KALMOR_SCREENSHOT_FOLDER, "EmployeeList"));
}
#endif

}  // namespace
}  // namespace kalmor::test
