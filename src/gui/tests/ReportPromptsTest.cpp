// The report prompts of the desktop: the period with a project type offers
// "Alle" and the project types, and answers none for "Alle".
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kalmor::test
