// The condition dialog of a layout component: the data sources and fields it
// offers, what a change of source does, "Löschen", and what OK and
// Abbrechen leave in the label; and the page setup of a layout. Under
// xvfb-run (ctest EditConditionScreenshot) their pictures go to the build's
// screenshots/.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "gui/forms/EditCondition.h"
#include "gui/forms/PageSetupDialog.h"
#include "gui/platform/QtText.h"
#include "gui/tests/GuiTestSupport.h"
#include "reports/engine/ReportLayout.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Opens the condition dialog on a small layout and the page setup on a plain page, and checks what
// OK and Cancel leave in the object passed in. The layout built here has two data views with
// different fields, "Rechnungen" with two and "Adresse" with one, so a change of source must
// visibly change the field list. Each test gives WhenModal its handler first, then makes the
// blocking Edit call, whose result tells whether OK closed the dialog. The caller owns the layout
// and keeps it alive during the call.
std::unique_ptr<TReportLayout> TwoViews() {
    auto layout = std::make_unique<TReportLayout>();
    layout->DataViews.push_back({"Rechnungen", "Eintraege", "", "self", {{"Fremdwaehrung", "waehrung <> 'CHF'"}, {"Text", ""}}});
    layout->DataViews.push_back({"Adresse", "", "Rechnungen", "adresse", {{"Zusatz", "zusatz"}}});
    return layout;
}

// Lists every entry in the box's order, whichever is selected; the tests compare whole vectors, so
// the order counts too.
std::vector<std::string> Items(QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(FromQString(box.itemText(i)));
    return items;
}

// The label goes in with a source and a field that the boxes must show, and comes out with the
// pair chosen. The sources are offered in the order of the layout's data views.
TEST(EditCondition, OffersTheDataViewsAndTheirFieldsAndOkTakesTheChoice) {
    const std::unique_ptr<TReportLayout> layout = TwoViews();
    TReportLabel label;
    // Written in lower case on purpose: the data view is called "Rechnungen", so the preselection
    // has to ignore case.
    label.CondPipeline = "rechnungen";
    label.CondField = "Text";
    std::vector<std::string> pipelines, fields, fieldsAfter;
    std::string title, shownPipeline, shownField;
    WhenModal([&](QWidget& dialog) {
        auto& form = static_cast<TfrmEditCondition&>(dialog);
        title = FromQString(form.windowTitle());
        pipelines = Items(form.cmbPipeline());
        fields = Items(form.cmbField());
        shownPipeline = FromQString(form.cmbPipeline().currentText());
        shownField = FromQString(form.cmbField().currentText());
        EXPECT_NE(form.findChild<QPushButton*>("btnClear"), nullptr);
        // Moves to "Adresse", which refills the field box at once; the old "Text" must not stay
        // selected, as that view has no such field.
        form.cmbPipeline().setCurrentIndex(1);
        fieldsAfter = Items(form.cmbField());
        EXPECT_EQ(form.cmbField().currentIndex(), -1) << "a new source has no field chosen";
        // Without this choice the field box would still stand on -1 when OK is pressed.
        form.cmbField().setCurrentIndex(0);
        QTest::mouseClick(&form.OkButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(EditCondition(*layout, label));
    EXPECT_EQ(title, "Bedingungsfeld auswählen");
    EXPECT_EQ(pipelines, (std::vector<std::string>{"Rechnungen", "Adresse"}));
    EXPECT_EQ(shownPipeline, "Rechnungen") << "the present pipeline, whatever its case";
    EXPECT_EQ(fields, (std::vector<std::string>{"Fremdwaehrung", "Text"}));
    EXPECT_EQ(shownField, "Text");
    EXPECT_EQ(fieldsAfter, (std::vector<std::string>{"Zusatz"}));
    EXPECT_EQ(label.CondPipeline, "Adresse");
    EXPECT_EQ(label.CondField, "Zusatz");
}

// The same label goes through both runs: Cancel must leave the condition in place so that the
// second run has one to remove.
TEST(EditCondition, CancelChangesNothingAndClearThenOkRemovesTheCondition) {
    const std::unique_ptr<TReportLayout> layout = TwoViews();
    TReportLabel label;
    label.CondPipeline = "Rechnungen";
    label.CondField = "Fremdwaehrung";
    WhenModal([](QWidget& dialog) {
        auto& form = static_cast<TfrmEditCondition&>(dialog);
        // Changes the source first, so that Cancel has something to discard.
        form.cmbPipeline().setCurrentIndex(1);
        QTest::mouseClick(&form.CancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(EditCondition(*layout, label));
    EXPECT_EQ(label.CondPipeline, "Rechnungen");
    EXPECT_EQ(label.CondField, "Fremdwaehrung");

    WhenModal([](QWidget& dialog) {
        auto& form = static_cast<TfrmEditCondition&>(dialog);
        // Clearing empties the two boxes and leaves the dialog open. The label loses its condition
        // only when OK takes over the empty texts.
        QTest::mouseClick(&form.btnClear(), Qt::LeftButton);
        EXPECT_EQ(form.cmbPipeline().currentText(), "");
        EXPECT_EQ(form.cmbField().currentText(), "");
        // Return goes to the dialog itself and so to its default button; the true answer below
        // shows that this is OK.
        QTest::keyClick(&form, Qt::Key_Return);
    });
    EXPECT_TRUE(EditCondition(*layout, label));
    EXPECT_EQ(label.CondPipeline, "");
    EXPECT_EQ(label.CondField, "");
}

TEST(EditCondition, Screenshot) {
    // GTEST_SKIP returns from the test, so without a display no dialog is opened and no picture is
    // written.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest EditConditionScreenshot)";
    const std::unique_ptr<TReportLayout> layout = TwoViews();
    TReportLabel label;
    label.CondPipeline = "Rechnungen";
    label.CondField = "Fremdwaehrung";
    WhenModal([](QWidget& dialog) {
        // A widget narrower than its size hint would cut its text, so labels and buttons are
        // measured before the picture is taken.
        for (QLabel* text : dialog.findChildren<QLabel*>())
            EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        EXPECT_TRUE(SavedScreenshot(dialog, KALMOR_SCREENSHOT_FOLDER, "EditCondition"));
        // Ends the modal loop; without it the EditCondition call below would not return.
        static_cast<TfrmEditCondition&>(dialog).OkButton().click();
    });
    EXPECT_TRUE(EditCondition(*layout, label));
}

}  // namespace

// The page setup of a layout ("Seite einrichten").
namespace {

// Only the left margin is set here, so portrait and the top margin of 12 are the values a new page
// starts with.
TEST(PageSetup, ShowsThePageAndOkWritesTheChangesWhileAbbrechenLeavesIt) {
    TPageSetup page;
    // Two decimals have to survive the spin box, which rounds its value to the decimals it is set
    // to show.
    page.Left = 6.35;
    std::string title;
    double shownLeft = 0;
    bool portrait = false;
    WhenModal([&](QWidget& dialog) {
        auto& form = static_cast<TfrmPageSetup&>(dialog);
        title = FromQString(form.windowTitle());
        shownLeft = form.edtLeft().value();
        portrait = form.rbPortrait().isChecked();
        // The present orientation is read before this click, because choosing landscape unchecks
        // portrait.
        QTest::mouseClick(&form.rbLandscape(), Qt::LeftButton);
        form.edtBottom().setValue(20.5);
        // Only the picture depends on a display; the rest of the test runs without one.
        if (std::getenv("DISPLAY")) {
            EXPECT_TRUE(SavedScreenshot(dialog, KALMOR_SCREENSHOT_FOLDER, "PageSetup"));
        }
        QTest::mouseClick(&form.OkButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(EditPageSetup(page));
    EXPECT_EQ(title, "Seite einrichten");
    EXPECT_DOUBLE_EQ(shownLeft, 6.35);
    EXPECT_TRUE(portrait);
    EXPECT_EQ(page.Orientation, TPageOrientation::Landscape);
    EXPECT_DOUBLE_EQ(page.Bottom, 20.5);
    // Nobody touched the top margin, so OK must write it back unchanged next to the two edits.
    EXPECT_DOUBLE_EQ(page.Top, 12);

    WhenModal([](QWidget& dialog) {
        auto& form = static_cast<TfrmPageSetup&>(dialog);
        // The same page is opened again and its left margin changed to 40; after Abbrechen it must
        // still hold 6.35.
        form.edtLeft().setValue(40);
        QTest::mouseClick(&form.CancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(EditPageSetup(page));
    EXPECT_DOUBLE_EQ(page.Left, 6.35);
}

}  // namespace
