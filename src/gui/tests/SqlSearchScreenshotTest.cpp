// The address picker after a search and an SQL folder's search dialog as a
// user sees them, under a real X server (xvfb-run, ctest
// SqlSearchScreenshot): grabbed to PNGs in the build folder's screenshots/
// and checked for their texts fitting and for not being blank.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "binding/xonKernGrid.h"
#include "gui/controls/KernGridView.h"
#include "gui/dialogs/SqlOrdnerDlg.h"
#include "gui/platform/QtText.h"
#include "gui/tests/SqlSearchSpace.h"

namespace kalmor::test {
namespace {

// Shows two search dialogs in a real window, checks that their texts fit and saves a picture of
// each. The tests show the dialog, wait until it is exposed, fill it, run TextsFit and finally
// Grabbed, so the picture has the state that was checked. Grabbed writes the PNG before it judges
// the image, so one that fails can still be looked at.
bool Grabbed(QWidget& window, const std::string& name) {
    std::filesystem::create_directories(KALMOR_SCREENSHOT_FOLDER);
    const QImage image = window.grab().toImage();
    image.save(QString::fromStdString(std::string(KALMOR_SCREENSHOT_FOLDER) + "/" + name + ".png"));
    QSet<QRgb> colours;
    // Looks at every second pixel in both directions, a quarter of them, which is enough to tell a
    // drawn window from a blank one.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    // An empty window has only a few colours, while smoothed text and frames give more than eight.
    return image.width() > 100 && image.height() > 50 && colours.size() > 8;
}

// Every visible button, check box and label shows its whole text inside
// the window.
void TextsFit(QWidget& window) {
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        // Leaves out what is hidden within the window, such as boxes a search does not offer, and
        // buttons without a text.
        if (!b->isVisibleTo(&window) || b->text().isEmpty()) continue;
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        // The right edge in window coordinates: a button at 300 with a width of 80 ends at 380 and
        // fails in a window 360 wide.
        EXPECT_LE(b->mapTo(&window, QPoint(b->width(), 0)).x(), window.width()) << b->text().toStdString();
    }
    for (QLabel* l : window.findChildren<QLabel*>()) {
        if (!l->isVisibleTo(&window) || l->text().isEmpty()) continue;
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        EXPECT_LE(l->mapTo(&window, QPoint(l->width(), 0)).x(), window.width()) << l->text().toStdString();
    }
}

class SqlSearchScreenshot : public SqlSearchSpace {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once, so the database and the toolkit are not set up when there
        // is no display.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest SqlSearchScreenshot)";
        SqlSearchSpace::SetUp();
    }
};

TEST_F(SqlSearchScreenshot, AddressPicker) {
    for (const char* name : {"Müller Treuhand AG", "Müller-Weber", "Mülhauser Söhne"}) Address(name, "Zürich");
    GetUpdateDbTracker().UpdateDatabase();
    TfrmSqlAdressenDlg dialog;
    // Both boxes are switched on, so their texts are measured as well.
    dialog.Prepare("Kunde auswählen", "Adresseintrag", "", "", "", nullptr, true, true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.cmbFields->setCurrentIndex(2);
    // setCurrentIndex changes only the shown entry; activated is what a user's choice would send,
    // and the dialog reacts to that.
    emit dialog.cmbFields->activated(2);
    auto* edit = dialog.pnlSearchEdits->findChild<QLineEdit*>();
    edit->insert(ToQString("Mül"));
    dialog.btnSearch->click();
    EventLoopRound();
    // Gives the repaints time to follow the first round before the cells are read and the picture
    // is taken.
    QTest::qWait(50);
    EventLoopRound();
    // Column 0 is the fixed one, so the names stand in column 1.
    EXPECT_EQ(dialog.grdBoxResult->Grid().GetCellText(1, 0), "Mülhauser Söhne");
    EXPECT_EQ(FromQString(dialog.lblAnzahlGefunden->text()), "3 Einträge gefunden");
    TextsFit(dialog);
    EXPECT_TRUE(Grabbed(dialog, "SqlAddressPicker"));
}

TEST_F(SqlSearchScreenshot, FolderDialog) {
    auto* folder = New<TSqlOrdner>("SqlOrdner");
    folder->ExpressionMember()->SetAsString("Adresseintrag");
    // One field of each kind: text, number, date and a check box whose default is 1.
    folder->WhereAttributesMember()->SetAsString(
        "\"Name, PLZ und Datum|Name|PLZ:number|Geändert ab:date|Nur Firmen:boolean:1\",\"Kundennummer|Nummer\"");
    folder->WhereFormatsMember()->SetAsString(
        "\"(name like '\\1%') and (standardplz = \\2) and (modifieddatetime >= \\3) and (\\4 = 1)\",\"kundennr = \\1\"");
    folder->AllowShowAllMember()->SetAsBoolean(true);
    TfrmSqlOrdnerDlg dialog;
    dialog.SetRootObject(folder);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The inputs are named by their index from 0, so the first is edtSearch0 and the check box, as
    // the fourth, chk3.
    auto* name = dialog.pnlSearchEdits->findChild<QLineEdit*>("edtSearch0");
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "O'Brien");
    EXPECT_TRUE(dialog.ResultShown() == false);
    EXPECT_FALSE(dialog.chkAll->isHidden());
    EXPECT_FALSE(dialog.chkShowInaktive->isHidden());
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("chk3")->isChecked());
    // The inputs stand below the search list, one row each, beside their
    // labels.
    for (int i = 0; i < 4; ++i) {
        QWidget* input = dialog.pnlSearchEdits->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).at(i + 1);
        EXPECT_GE(input->y(), dialog.cmbFields->geometry().bottom()) << i;
        EXPECT_LE(input->geometry().right(), dialog.pnlSearchEdits->width()) << i;
    }
    TextsFit(dialog);
    EXPECT_TRUE(Grabbed(dialog, "SqlFolderDialog"));
}

}  // namespace
}  // namespace kalmor::test
