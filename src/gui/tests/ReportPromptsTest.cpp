// The report prompts of the desktop: the period with a project type offers
// "Alle" and the project types, and answers none for "Alle"; the period with
// fees answers the tick of "Honorar anzeigen".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "gui/forms/ReportPrompts.h"
#include "gui/platform/QtText.h"
#include "gui/tests/GuiTestSupport.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {
namespace {

TEST(ReportPrompts, ThePeriodWithAProjectTypeOffersAlleFirstAndAnswersNoneForIt) {
    SetFormatSettings(SwissGermanFormatSettings());
    TKernOcl::RegisterAsSystemEvaluator();
    BusinessSpace space{AnsweredUserInstaller()};
    space.Session()->SetLoginObject(space.New<TProjektbearbeiter>("Projektbearbeiter"));
    SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    for (const char* name : {"Produktiv", "Intern"})
        space.New<TProjektTyp>("ProjektTyp")->BezeichnungMember()->SetAsString(name);

    std::vector<std::string> items;
    std::string title;
    WhenModal([&](QWidget& dialog) {
        auto& form = static_cast<TfrmPopUpDatumsintervallFaktVorsch&>(dialog);
        title = FromQString(form.windowTitle());
        for (int i = 0; i < form.cmbProjekttyp().count(); ++i) items.push_back(FromQString(form.cmbProjekttyp().itemText(i)));
        EXPECT_EQ(form.cmbProjekttyp().currentIndex(), 0);
        form.findChild<QPushButton*>("btnOK")->click();
    });
    TDateTime from = EncodeDate(2026, 1, 1), to = EncodeDate(2026, 1, 31);
    std::string projectType = "4711";
    TDialogPrompts prompts;
    ASSERT_TRUE(prompts.AskPeriodProjectType("Periode", "Fakturavorschlag", from, to, projectType));
    EXPECT_EQ(title, "Fakturavorschlag");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], "Alle");
    EXPECT_EQ(projectType, "") << "an id of none of them selects \"Alle\"";
    EXPECT_EQ(from, EncodeDate(2026, 1, 1));
    EXPECT_EQ(to, EncodeDate(2026, 1, 31));
    SetAnsweredRights(nullptr);
}

TEST(ReportPrompts, ThePeriodWithFeesAnswersWhetherHonorarAnzeigenWasTicked) {
    SetFormatSettings(SwissGermanFormatSettings());
    for (bool tick : {true, false}) {
        bool shownUnticked = false;
        WhenModal([&](QWidget& dialog) {
            auto* form = dynamic_cast<TfrmPopUpMonatHonorar*>(&dialog);
            if (!form) {
                ADD_FAILURE() << "not the period dialog with fees";
                dialog.findChild<QPushButton*>("btnOK")->click();
                return;
            }
            shownUnticked = !form->chkHonorar().isChecked();
            if (tick) QTest::mouseClick(&form->chkHonorar(), Qt::LeftButton);
            form->findChild<QPushButton*>("btnOK")->click();
        });
        TDateTime from = EncodeDate(2026, 3, 1), to = EncodeDate(2026, 3, 31);
        bool showFee = false;
        TDialogPrompts prompts;
        ASSERT_TRUE(prompts.AskPeriodFee("Periode", "Datumsintervall", from, to, showFee));
        EXPECT_TRUE(shownUnticked);
        EXPECT_EQ(showFee, tick);
        EXPECT_EQ(from, EncodeDate(2026, 3, 1));
        EXPECT_EQ(to, EncodeDate(2026, 3, 31));
    }
}

}  // namespace
}  // namespace kalmor::test
