// Absences and their types: the kind an absence's type gives, the hours
// typed, the type's text per language, the absences of an employee's groups
// sorted by a column, the type chosen in place.
#include "gui/business/worktime/frmAbwesenheit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include <string>
#include <vector>

#include "business/common/AmountsAndTimes.h"
#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/business/worktime/frmAbwesenheitList.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

// Sets up an employee in one group and two types of absence. The helpers add absences to either of
// them and wrap an owner in the container the list form opens on.
class AbsenceForms : public MoneyForms {
protected:
    void SetUp() override {
        MoneyForms::SetUp();
        // Half a day is added to the date, so the clock stands at noon on 15 June 2026.
        PinClock(EncodeDate(2026, 6, 15) + 0.5);
        // Minutes shown and typed as hours and minutes.
        auto* display = static_cast<TIntegerProperty*>(System()->CreateNewObjectByExpressionName("IntegerProperty"));
        display->PropertyNameMember()->SetAsString("AnzeigeMinuten");
        display->PropertyValueMember()->SetAsInteger(1);
        employee = New<TProjektbearbeiter>("Projektbearbeiter");
        employee->NameMember()->SetAsString("Beat Keller");
        group = New<TBenutzerGruppe>("BenutzerGruppe");
        group->BezeichnungMember()->SetAsString("Werkhof");
        // The membership is what makes the group's absences appear in the employee's list.
        employee->gruppenMember()->AddKernObject(group);
        ferien = Type("FE", "Ferien", 1);
        arzt = Type("AR", "Arzt", 0);
    }
    void TearDown() override {
        MoneyForms::TearDown();
        // The clock is released last, so the fixture's own teardown still runs under the pinned
        // time.
        SetClock(nullptr);
    }
    // The kind decides the text the absence form shows: 0 gives "Frei", 1 "Ferien" and 2
    // "Kompensation", as the first test checks.
    TAbwesenheitsTyp* Type(const std::string& code, const std::string& text, int kind) {
        auto* type = New<TAbwesenheitsTyp>("AbwesenheitsTyp");
        type->CodeMember()->SetAsString(code);
        type->BeschriebMember()->SetAsString(text);
        type->ArtMember()->SetAsInteger(kind);
        type->AktivMember()->SetAsBoolean(true);
        return type;
    }
    // The owner may be an employee or a group. The end date and the minutes stay unset; tests that
    // need them set them on the absence returned.
    TAbwesenheit* Absence(TAbstractUser* owner, const std::string& text, TDateTime from, TAbwesenheitsTyp* type) {
        auto* absence = New<TAbwesenheit>("Abwesenheit");
        absence->BeschreibungMember()->SetAsString(text);
        absence->DatumMember()->SetAsDate(from);
        absence->SettyplinkObject(type);
        owner->abwesenheitenMember()->AddKernObject(absence);
        return absence;
    }
    // The role's expression is evaluated on the parent entry, so the container lists the owner's
    // "abwesenheiten" without holding them itself.
    TContainer* AbsencesOf(TAbstractUser* owner) {
        auto* role = New<TWrapperLinkRolle>("WrapperLinkRolle");
        role->EintraegeExpMember()->SetAsString("abwesenheiten");
        auto* container = New<TWrapperLinkContainer>("WrapperLinkContainer");
        container->SetRolleObject(role);
        container->ParentEintragMember()->SetKernObject(owner);
        return container;
    }
    // Gives the texts in the order the handle holds them, which is how the sorting is checked. A
    // missing list gives an empty result, and elements that are not absences are skipped.
    static std::vector<std::string> Descriptions(TKernListHandle& handle) {
        std::vector<std::string> texts;
        TKernList* list = handle.GetList();
        for (int i = 0; list && i < list->Count(); ++i)
            if (auto* absence = dynamic_cast<TAbwesenheit*>(list->GetElement(i)))
                texts.push_back(absence->BeschreibungMember()->GetAsString());
        return texts;
    }
    // Selecting the old text first makes the keys replace it. Apply then passes the typed text on
    // to the member, with no need for the focus to leave the edit.
    static void Type(TKernEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        edit->Follower().Apply();
    }

    TProjektbearbeiter* employee = nullptr;
    TBenutzerGruppe* group = nullptr;
    TAbwesenheitsTyp* ferien = nullptr;
    TAbwesenheitsTyp* arzt = nullptr;
};

// The label shows the name of the type's kind and the combo shows the type's code, so the two are
// checked apart.
TEST_F(AbsenceForms, TheKindFollowsTheTypeAndTheHoursAreTypedAsTime) {
    TAbwesenheit* absence = Absence(employee, "Sommerferien", EncodeDate(2026, 7, 6), ferien);
    auto& f = Open<TfrmAbwesenheit>(absence);
    EXPECT_EQ(f.lblBearbeiter->Text(), "Beat Keller");
    EXPECT_EQ(f.lblTyp->Text(), "Ferien");
    EXPECT_TRUE(f.lblTyp->font().bold());
    EXPECT_EQ(f.cmbTyp->text().toStdString(), "FE");
    // With the first type, its own text and the name of its kind are both "Ferien". This type
    // tells them apart: its text is "Arzt", yet the label must say "Frei".
    absence->SettyplinkObject(arzt);
    Round();
    EXPECT_EQ(f.lblTyp->Text(), "Frei");
    EXPECT_EQ(f.cmbTyp->text().toStdString(), "AR");
    // The type's kind changed elsewhere shows too.
    arzt->ArtMember()->SetAsInteger(2);
    Round();
    EXPECT_EQ(f.lblTyp->Text(), "Kompensation");

    Type(f.edtMinutenAbwesend, "4:30");
    Round();
    // 4:30 is 4 * 60 + 30 = 270 minutes; the member holds plain minutes whatever the display.
    EXPECT_EQ(absence->MinutenAbwesendMember()->GetAsInteger(), 270);
    EXPECT_EQ(f.edtMinutenAbwesend->text().toStdString(), FormatMinutes(1, 270));
}

TEST_F(AbsenceForms, ATypesTextIsShownAndEditedInTheLanguageChosen) {
    auto* french = New<TLanguage>("Language");
    french->LanguageNameMember()->SetAsString("FR");
    french->IntValueMember()->SetAsInteger(2);
    // The list of languages was read when the space's first entries were made.
    KernLanguageList()->Add(2, {"FR"});
    auto& f = Open<TfrmAbwesenheitsTyp>(ferien);
    const int frenchIndex = f.cmbSprache->findText("FR");
    ASSERT_GE(frenchIndex, 0);
    // The language selected at first is read from the combo instead of being assumed; the check
    // below makes sure that it differs from the one switched to.
    const std::string german = f.cmbSprache->currentText().toStdString();
    ASSERT_NE(german, "FR");
    EXPECT_EQ(f.edtBezeichnung->text().toStdString(), "Ferien");

    f.cmbSprache->setCurrentIndex(frenchIndex);
    Round();
    // A language without a text shows an empty edit, not the German text as a substitute.
    EXPECT_EQ(f.edtBezeichnung->text().toStdString(), "");
    Type(f.edtBezeichnung, "Vacances");
    Round();
    // The typed text must land in the chosen language alone, so both languages are read back from
    // the member.
    EXPECT_EQ(ferien->BeschriebMember()->GetStringByLanguage("FR")->GetAsString(), "Vacances");
    EXPECT_EQ(ferien->BeschriebMember()->GetStringByLanguage(german)->GetAsString(), "Ferien");

    f.cmbSprache->setCurrentIndex(f.cmbSprache->findText(QString::fromStdString(german)));
    Round();
    EXPECT_EQ(f.edtBezeichnung->text().toStdString(), "Ferien");
}

// The absences are made in an order that is neither alphabetical nor by date, so each sorted case
// has to move rows to pass.
TEST_F(AbsenceForms, TheGroupsAbsencesSortByTheColumnOrderedAndTheTypeIsChosenInPlace) {
    Absence(employee, "Arzt", EncodeDate(2026, 6, 2), arzt);
    Absence(group, "Betriebsferien", EncodeDate(2026, 7, 20), ferien);
    Absence(group, "Auffahrt", EncodeDate(2026, 5, 14), ferien);
    Absence(group, "Inventur", EncodeDate(2026, 12, 28), arzt);
    auto& f = Open<TfrmAbwesenheitList>(AbsencesOf(employee), 700, 500);
    // The unsorted order is taken from the handle, as the last case expects exactly this order
    // back. The size of 3 also shows that the employee's own absence is not among them.
    const std::vector<std::string> held = Descriptions(f.hdlGroupAbwesenheiten);
    ASSERT_EQ(held.size(), 3u);
    struct Case {
        const char* expression;
        TxonSortOrder order;
        std::vector<std::string> shown;
    };
    for (const Case& c : {Case{"beschreibung", coAscending, {"Auffahrt", "Betriebsferien", "Inventur"}},
                          Case{"datum", coDescending, {"Inventur", "Betriebsferien", "Auffahrt"}},
                          Case{"datum", coNone, held}}) {
        SCOPED_TRACE(std::string(c.expression) + " " + std::to_string(static_cast<int>(c.order)));
        f.grdAbwesenheitenGruppe->Grid().OnSetOrder(nullptr, c.expression, c.order);
        Round();
        EXPECT_EQ(Descriptions(f.hdlGroupAbwesenheiten), c.shown);
    }

    // The employee's own absence: the type in place in the combo.
    TxonKernGrid& grid = f.theGrid->Grid();
    // Found by its title, so the test does not depend on the column's position or on the number of
    // fixed columns.
    int typColumn = -1;
    for (int i = 0; i < grid.Columns().Count(); ++i)
        if (grid.Columns().GetItem(i)->Title().GetCaption() == "Typ") typColumn = i;
    ASSERT_GE(typColumn, 0);
    // Grid rows count the fixed ones too, so GetFixedRows() is the first row with data, here the
    // employee's single absence.
    grid.SetCurrentCell(typColumn, grid.GetFixedRows());
    ASSERT_TRUE(f.theGridEditing->OpenEditor());
    EXPECT_EQ(f.theGridEditing->EditorWidget(), f.cmbAbwesenheitsTyp);
    f.theGridEditing->CloseEditor(false);
}

#ifdef KALMOR_SCREENSHOT_FOLDER
// Built only when a folder for the pictures is defined. Each form is waited for until it is
// exposed, as it could otherwise be captured before it is drawn.
TEST_F(AbsenceForms, Screenshot) {
    TdmIcons icons;
    TAbwesenheit* summer = Absence(employee, "Sommerferien", EncodeDate(2026, 7, 6), ferien);
    summer->BisDatumMember()->SetAsDate(EncodeDate(2026, 7, 24));
    // 7200 minutes, which is 8 hours on each of the 15 weekdays from Monday 6 to Friday 24 July.
    summer->MinutenAbwesendMember()->SetAsInteger(120 * 60);
    summer->AktivMember()->SetAsBoolean(true);
    Absence(employee, "Arzt", EncodeDate(2026, 6, 2), arzt)->MinutenAbwesendMember()->SetAsInteger(150);
    Absence(group, "Betriebsferien", EncodeDate(2026, 12, 24), ferien)->BisDatumMember()->SetAsDate(EncodeDate(2026, 12, 31));
    // 504 minutes are 8 hours 24, a fifth of a 42-hour week.
    Absence(group, "Auffahrt", EncodeDate(2026, 5, 14), ferien)->MinutenAbwesendMember()->SetAsInteger(504);
    auto& a = Open<TfrmAbwesenheit>(summer, 560, 420);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
    EXPECT_TRUE(SavedScreenshot(a, KALMOR_SCREENSHOT_FOLDER, "AbsenceForm"));
    auto& l = Open<TfrmAbwesenheitList>(AbsencesOf(employee), 640, 460);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    EXPECT_TRUE(SavedScreenshot(l, KALMOR_SCREENSHOT_FOLDER, "AbsenceList"));
    ferien->PriorityMember()->SetAsInteger(1);
    auto& t = Open<TfrmAbwesenheitsTyp>(ferien, 520, 380);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t));
    EXPECT_TRUE(SavedScreenshot(t, KALMOR_SCREENSHOT_FOLDER, "AbsenceTypeForm"));
    // The list of types opens on a folder, so both types are put into one first.
    auto* types = New<TOrdner>("Ordner");
    ferien->ordnerMember()->AddKernObject(types);
    arzt->ordnerMember()->AddKernObject(types);
    auto& tl = Open<TfrmAbwesenheitsTypList>(types, 520, 240);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tl));
    EXPECT_TRUE(SavedScreenshot(tl, KALMOR_SCREENSHOT_FOLDER, "AbsenceTypeList"));
}
#endif

}  // namespace
}  // namespace kalmor::test
