// Skills of employees: the field folder chosen replaces the one before, the
// year filter keeps the skills of that year and those without one.
#include "gui/business/users/frmSkillEintrag.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include <set>
#include <string>

#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

// The fixture adds two folders that serve as fields and a fixed date to the money forms' base.
// Skills are made with Skill(), shown in the single form or the list, and read back from the
// objects or through Shown().
class SkillForms : public MoneyForms {
protected:
    void SetUp() override {
        MoneyForms::SetUp();
        // Noon on 15 June 2026. The year the list starts with and the range of its year box follow
        // from this date, so the numbers in the tests hold whenever they run.
        PinClock(EncodeDate(2026, 6, 15) + 0.5);
        statik = Folder("Statik");
        bauphysik = Folder("Bauphysik");
    }
    // The hook goes back first, as the tests' lambdas must not be called any more. The clock is
    // released last, so the base still tears down under the fixed date.
    void TearDown() override {
        TfrmSkillEintrag::ChooseField() = saveChoose;
        MoneyForms::TearDown();
        SetClock(nullptr);
    }
    TOrdner* Folder(const std::string& name) {
        auto* folder = New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString(name);
        return folder;
    }
    // A year of 0 stands for a skill without one and is stored as null, not as 0, which is what
    // the year filter has to tell apart.
    TSkillEintrag* Skill(const std::string& competence, int year, TOrdner* field) {
        auto* skill = New<TSkillEintrag>("SkillEintrag");
        skill->skillFeld1Member()->SetAsString(competence);
        if (year)
            skill->jahrMember()->SetAsInteger(year);
        else
            skill->jahrMember()->SetToNull();
        skill->SetbearbeiterObject(user);
        skill->ordnerMember()->AddKernObject(field);
        return skill;
    }
    // Reads the list behind the grid, not the cells. As a set it ignores the order and merges
    // equal texts, so each skill in a test needs a text of its own.
    static std::set<std::string> Shown(TfrmSkillEintragList& f) {
        std::set<std::string> shown;
        TKernList* list = f.KernListHandle.GetList();
        for (int i = 0; list && i < list->Count(); ++i)
            if (auto* skill = dynamic_cast<TSkillEintrag*>(list->GetElement(i)))
                shown.insert(skill->skillFeld1Member()->GetAsString());
        return shown;
    }

    TOrdner* statik = nullptr;
    TOrdner* bauphysik = nullptr;
    // Taken when the fixture is constructed, before a test can install its own chooser.
    TfrmSkillEintrag::TChooseField saveChoose = TfrmSkillEintrag::ChooseField();
};

// The member can hold several folders, but the form keeps it at one: choosing replaces, choosing
// nothing keeps, and a refused right throws and keeps as well.
TEST_F(SkillForms, ASecondFieldReplacesTheFirst) {
    TSkillEintrag* skill = Skill("gut", 2026, statik);
    auto& f = Open<TfrmSkillEintrag>(skill);
    EXPECT_EQ(f.edtFachgebiet->text().toStdString(), statik->GetStringRepresentation(1));
    TfrmSkillEintrag::ChooseField() = [&](QWidget*) -> TKernObject* { return bauphysik; };
    f.edtFachgebietButtonClick();
    Round();
    // A form that only added the new folder would give 2 here. The assertion also protects the
    // access to element 0 below.
    ASSERT_EQ(skill->ordnerMember()->Count(), 1);
    EXPECT_EQ(skill->ordnerMember()->GetKernObject(0), bauphysik);
    EXPECT_EQ(f.edtFachgebiet->text().toStdString(), bauphysik->GetStringRepresentation(1));

    // Nothing chosen leaves the field.
    TfrmSkillEintrag::ChooseField() = [](QWidget*) -> TKernObject* { return nullptr; };
    f.edtFachgebietButtonClick();
    ASSERT_EQ(skill->ordnerMember()->Count(), 1);
    EXPECT_EQ(skill->ordnerMember()->GetKernObject(0), bauphysik);

    // Without the write right the field stays too.
    refusedWrite = {"ORDNER"};
    // Statik is offered while Bauphysik is stored, so a write that slipped past the refused right
    // would show in the last check.
    TfrmSkillEintrag::ChooseField() = [&](QWidget*) -> TKernObject* { return statik; };
    EXPECT_ANY_THROW(f.edtFachgebietButtonClick());
    EXPECT_EQ(skill->ordnerMember()->GetKernObject(0), bauphysik);
}

// With the clock in 2026 the box runs from ten years back to one year ahead, 2016 to 2027, which
// makes 12 entries, and starts at the current year.
TEST_F(SkillForms, ASkillWithoutYearShowsUnderEveryYear) {
    Skill("dieses Jahr", 2026, statik);
    Skill("letztes Jahr", 2025, statik);
    Skill("immer", 0, statik);
    auto& f = Open<TfrmSkillEintragList>(statik);
    ASSERT_EQ(f.cmbJahr->count(), 12);
    EXPECT_EQ(f.cmbJahr->itemText(0).toStdString(), "2016");
    EXPECT_EQ(f.cmbJahr->itemText(11).toStdString(), "2027");
    EXPECT_EQ(f.Jahr(), 2026);
    EXPECT_EQ(Shown(f), (std::set<std::string>{"dieses Jahr", "immer"}));
    // The entry is found through its data, which holds the year as a number, so its position in
    // the box does not matter.
    f.cmbJahr->setCurrentIndex(f.cmbJahr->findData(2025));
    Round();
    EXPECT_EQ(Shown(f), (std::set<std::string>{"letztes Jahr", "immer"}));
    // The first entry is 2016, a year no skill carries, so only the one without a year is left.
    f.cmbJahr->setCurrentIndex(0);
    Round();
    EXPECT_EQ(Shown(f), (std::set<std::string>{"immer"}));
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(SkillForms, Screenshot) {
    TdmIcons icons;
    user->NameMember()->SetAsString("Anna Muster");
    TSkillEintrag* skill = Skill("sehr gut", 2026, statik);
    skill->skillFeld2Member()->SetAsString("hoch");
    Skill("gut", 0, statik)->skillFeld2Member()->SetAsString("mittel");
    // Carries 2025 while the list opens on 2026, so the filter keeps this skill out of the list's
    // picture.
    Skill("Grundkenntnisse", 2025, statik);
    auto& f = Open<TfrmSkillEintrag>(skill, 520, 360);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "SkillForm"));
    auto& l = Open<TfrmSkillEintragList>(statik, 640, 260);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    EXPECT_TRUE(SavedScreenshot(l, KALMOR_SCREENSHOT_FOLDER, "SkillList"));
}
#endif

}  // namespace
}  // namespace kalmor::test
