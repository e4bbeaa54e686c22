// Approvals: each approval ticked stamps the date and time the form shows in
// bold beside it, cleared it loses the stamp; the list shows the stamps.
#include "gui/business/worktime/frmFreigabe.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>

#include "gui/business/expenses/tests/MoneyFormsFixture.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLabel.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernObject.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor::test {
namespace {

// Provides one approval for May 2026 by an active employee, with neither flag set and no other
// person yet. The tests add that person themselves.
class ApprovalForms : public MoneyForms {
protected:
    void SetUp() override {
        MoneyForms::SetUp();
        // The time of day matters here: the stamps are compared with exactly 16:45.
        PinClock(EncodeDate(2026, 6, 15) + EncodeTime(16, 45, 0, 0));
        user->AktivMember()->SetAsBoolean(true);
        employee = Employee("Beat Keller", true);
        Employee("Dora Alt", false);
        approval = New<TFreigabe>("Freigabe");
        approval->SetbearbeiterObject(employee);
        approval->vonMember()->SetAsDate(EncodeDate(2026, 5, 1));
        approval->bisMember()->SetAsDate(EncodeDate(2026, 5, 31));
    }
    void TearDown() override {
        MoneyForms::TearDown();
        SetClock(nullptr);
    }
    TProjektbearbeiter* Employee(const std::string& name, bool active) {
        auto* e = New<TProjektbearbeiter>("Projektbearbeiter");
        e->NameMember()->SetAsString(name);
        e->AktivMember()->SetAsBoolean(active);
        return e;
    }
    // The shared date-and-time renderer's text of the member.
    static std::string StampText(TKernObject* object, const char* member) {
        // Expected texts come from the renderer the form and the list use, so the tests hold under
        // any regional date format.
        return dbmQOR()->FindRenderer("DateAndTimeRenderer")->GetAsString(object, 1, member, nullptr);
    }
    TProjektbearbeiter* employee = nullptr;
    TFreigabe* approval = nullptr;
};

TEST_F(ApprovalForms, EachApprovalTickedShowsItsStampAndClearedLosesIt) {
    approval->SetandererObject(user);  // only the other person gives the other approval
    auto& f = Open<TfrmFreigabe>(approval);
    struct Case {
        TKernCheckBox* box;
        TKernLabel* stamp;
        TBABoolean* flag;
        TBADateTime* when;
        const char* member;
    };
    // Both approvals run through the same steps, each with its own box, label and pair of members.
    // The second starts after the first has been cleared again.
    for (const Case& c : {Case{f.chkFreigabeSelbst, f.lblFreigabeSelbstDatum, approval->freigabeSelbstMember(),
                               approval->freigabeSelbstDatumMember(), "freigabeSelbstDatum"},
                          Case{f.chkFreigabeAnderer, f.lblFreigabeAndererDatum, approval->freigabeAndererMember(),
                               approval->freigabeAndererDatumMember(), "freigabeAndererDatum"}}) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(c.stamp->Text(), "");
        EXPECT_TRUE(c.stamp->font().bold());
        // A single click has to reach the object; nothing moves the focus away or applies the
        // value afterwards.
        QTest::mouseClick(c.box, Qt::LeftButton);
        Round();
        EXPECT_TRUE(c.flag->GetAsBoolean());
        // Asserted, so that the time is not read from a member that is still null.
        ASSERT_FALSE(c.when->IsNull());
        EXPECT_DOUBLE_EQ(c.when->GetAsDateTime(), EncodeDate(2026, 6, 15) + EncodeTime(16, 45, 0, 0));
        // Guards the comparison below, which two empty texts would also pass.
        EXPECT_NE(c.stamp->Text(), "");
        EXPECT_EQ(c.stamp->Text(), StampText(approval, c.member));
        QTest::mouseClick(c.box, Qt::LeftButton);
        Round();
        EXPECT_FALSE(c.flag->GetAsBoolean());
        EXPECT_TRUE(c.when->IsNull());
        EXPECT_EQ(c.stamp->Text(), "");
    }
}

TEST_F(ApprovalForms, TheListShowsThePeriodTheOtherPersonAndBothStamps) {
    approval->SetandererObject(user);
    // The flag is set on the object before any form is open, and the list still shows a stamp. The
    // stamp therefore comes from the object and not from the form's check box.
    approval->freigabeSelbstMember()->SetAsBoolean(true);
    auto* folder = New<TOrdner>("Ordner");
    approval->ordnerMember()->AddKernObject(folder);
    auto& f = Open<TfrmFreigabeList>(folder, 700, 300);
    TxonKernGrid& grid = f.theGrid->Grid();
    const int fixed = grid.GetFixedCols();
    // The grid's fixed columns come first, so the five designed columns start at index fixed.
    ASSERT_EQ(grid.Columns().Count(), fixed + 5);
    // Row 0 is the first row of data for GetCellText; the fixed rows are not counted here.
    EXPECT_EQ(grid.GetCellText(fixed, 0), DateToStr(EncodeDate(2026, 5, 1)));
    EXPECT_EQ(grid.GetCellText(fixed + 1, 0), DateToStr(EncodeDate(2026, 5, 31)));
    EXPECT_EQ(grid.GetCellText(fixed + 2, 0), StampText(approval, "freigabeselbstdatum"));
    EXPECT_NE(grid.GetCellText(fixed + 2, 0), "");
    EXPECT_EQ(grid.GetCellText(fixed + 3, 0), user->GetStringRepresentation(1));
    // The other approval was not given, so its stamp stays empty although the person is set.
    EXPECT_EQ(grid.GetCellText(fixed + 4, 0), "");
}

#ifdef KALMOR_SCREENSHOT_FOLDER
TEST_F(ApprovalForms, Screenshot) {
    TdmIcons icons;
    user->NameMember()->SetAsString("Anna Muster");
    approval->SetandererObject(user);
    approval->freigabeSelbstMember()->SetAsBoolean(true);
    auto& f = Open<TfrmFreigabe>(approval, 520, 460);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "ApprovalForm"));
    auto* folder = New<TOrdner>("Ordner");
    approval->ordnerMember()->AddKernObject(folder);
    // A second approval without stamps, so the picture shows a filled row and an open one.
    auto* later = New<TFreigabe>("Freigabe");
    later->SetbearbeiterObject(employee);
    later->vonMember()->SetAsDate(EncodeDate(2026, 6, 1));
    later->bisMember()->SetAsDate(EncodeDate(2026, 6, 30));
    later->ordnerMember()->AddKernObject(folder);
    auto& l = Open<TfrmFreigabeList>(folder, 620, 260);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    EXPECT_TRUE(SavedScreenshot(l, KALMOR_SCREENSHOT_FOLDER, "ApprovalList"));
}
#endif

}  // namespace
}  // namespace kalmor::test
