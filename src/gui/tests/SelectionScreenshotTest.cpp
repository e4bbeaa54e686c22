// The two-column selection and the property dialog of a folder as a user
// sees them, under a real X server (xvfb-run, ctest
// SelectionScreenshot.Dialogs): each is grabbed to a PNG in the build
// folder's screenshots/ and checked for its texts fitting and for not being
// blank.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/dbmQorU.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLabel.h"
#include "gui/dialogs/SelectOrdner.h"
#include "gui/dialogs/SelectionDialog.h"
#include "gui/forms/FolderProperties.h"
#include "gui/platform/QtToolkit.h"
#include "gui/tests/GuiTestSupport.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {
namespace {

// The size is tested first, so a window of 100 by 50 or less fails without a picture being saved.
// Otherwise the result is that of SavedScreenshot.
bool Grabbed(QWidget& window, const std::string& name) {
    return window.width() > 100 && window.height() > 50 && SavedScreenshot(window, KALMOR_SCREENSHOT_FOLDER, name);
}

// Every visible label and button of the window is as wide as its text needs
// and inside the window.
void TextsFit(QWidget& window) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // Hidden labels need not have been laid out, empty ones have nothing to cut off, and a
        // wrapping label may rightly be narrower than its size hint.
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap()) continue;
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        // Maps the label's right edge into window coordinates, through any nested containers: a
        // label 80 wide that starts at x 20 ends at 100, which must not exceed the window's width.
        EXPECT_LE(label->mapTo(&window, QPoint(label->width(), 0)).x(), window.width()) << label->text().toStdString();
    }
    // The edits' own buttons have the edit's fixed width.
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty() && !dynamic_cast<TKernEdit*>(button->parentWidget())) {
            // Buttons are checked for their width only, not for their position in the window.
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
}

// Shared by the tests that need a real display. They build their own data and windows; the fixture
// only decides whether they run.
class SelectionScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so without DISPLAY no window is
        // created.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest SelectionScreenshot.Dialogs)";
    }
};

TEST_F(SelectionScreenshot, TwoColumnSelection) {
    const std::vector<std::string> codes{"CHF", "EUR", "USD", "GBP", "JPY", "SEK"};
    const std::vector<std::string> names{"Schweizer Franken", "Euro", "US-Dollar", "Britisches Pfund", "Japanischer Yen",
                                         "Schwedische Krone"};
    TfrmSelectionDlg dialog(nullptr, "Währung auswählen", "Bitte wählen Sie die Währung der Rechnung:", "Code",
                            "Bezeichnung", "EUR", codes, names, nullptr);
    dialog.show();
    // The grab needs a window that is really on the screen, and the widths checked below are those
    // of the laid-out window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(dialog.findChild<QLineEdit*>("edtSearch2"), "Sch");
    // "Sch" fits row 0, "Schweizer Franken", and row 5, "Schwedische Krone"; the upper one is
    // taken, and the selection leaves the preset EUR.
    EXPECT_EQ(dialog.Rows().currentItem()->text(1).toStdString(), "Schweizer Franken");
    auto* rows = dialog.findChild<QTreeWidget*>("grdList");
    // Measured in the tree's own font, so the check holds whichever font the machine supplies.
    EXPECT_GE(rows->columnWidth(1), rows->fontMetrics().horizontalAdvance("Schwedische Krone"));
    TextsFit(dialog);
    EXPECT_TRUE(Grabbed(dialog, "TwoColumnSelection"));
}

TEST_F(SelectionScreenshot, FolderProperties) {
    // Fixes the date format; the texts expected below, such as "02.03.2026 14:05", would otherwise
    // depend on the settings in force.
    SetFormatSettings(SwissGermanFormatSettings());
    TKernOcl::RegisterAsSystemEvaluator();
    auto space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
    LogIn(*space);
    auto toolkit = std::make_unique<TQtToolkit>();
    // The factory is handed over as a plain pointer, so the toolkit has to live until it is reset
    // to null at the end of the test.
    SetQueuePosterFactory(toolkit.get());
    CreateQueueLists();
    {
        // Declared before the form, and so destroyed after it: the renderer is there for as long
        // as the form can show dates.
        TdbmQOR dbm;  // its date-and-time renderer shows the dates
        auto* folder = space->New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString("Kunden Zürich");
        folder->TypesMember()->SetAsString("Firma,Person");
        folder->BemerkungMember()->SetStringRepresentation(1, "Alle Kunden mit Sitz im Kanton Zürich.");
        // Day and time of day add up to one value. The one-digit day, month and hour in these two
        // dates also show that the display pads with zeros.
        folder->CreationDateTimeMember()->SetAsDateTime(EncodeDate(2026, 3, 2) + EncodeTime(14, 5, 0, 0));
        folder->ModifiedDateTimeMember()->SetAsDateTime(EncodeDate(2026, 11, 30) + EncodeTime(8, 45, 0, 0));
        std::unique_ptr<TfrmPropOrdner> form(TfrmBase::Create<TfrmPropOrdner>());
        form->SetRootObject(folder);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Several rounds, because handling one posted event may post the next; a single pass could
        // leave labels and edits not yet filled.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(form->edtOrdnerBez->Text(), "Kunden Zürich");
        EXPECT_EQ(form->findChild<QPlainTextEdit*>("memBemerkung")->toPlainText().toStdString(),
                  "Alle Kunden mit Sitz im Kanton Zürich.");
        EXPECT_EQ(form->PageControl().tabText(1).toStdString(), "Inclusion/Exclusion");
        EXPECT_EQ(form->findChild<TKernLabel*>("lblcreationDateTime")->Text(), "02.03.2026 14:05");
        EXPECT_EQ(form->findChild<TKernLabel*>("lblmodifiedDateTime")->Text(), "30.11.2026 08:45");
        EXPECT_FALSE(form->findChild<QLabel*>("imgIcon")->pixmap().isNull());
        TextsFit(*form);
        EXPECT_TRUE(Grabbed(*form, "FolderProperties"));
    }
    // Comes after the inner block, so that form and renderer are already gone when the lists are
    // freed. The poster factory is withdrawn last, in reverse of the set-up.
    FreeQueueLists();
    SetQueuePosterFactory(nullptr);
}

// Drives the chooser without a modal loop, as the folder is added while it is open. Set-up and
// clean-up keep the same order as in the test above.
TEST_F(SelectionScreenshot, FolderChooser) {
    TKernOcl::RegisterAsSystemEvaluator();
    auto space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
    TProjektbearbeiter* user = LogIn(*space);
    auto toolkit = std::make_unique<TQtToolkit>();
    SetQueuePosterFactory(toolkit.get());
    CreateQueueLists();
    {
        std::vector<TOrdner*> roots;
        for (const char* caption : {"Kunden", "Lieferanten", "Projekte"}) {
            auto* folder = space->New<TOrdner>("Ordner");
            folder->BezeichnungMember()->SetAsString(caption);
            folder->CanHaveSubOrdnerMember()->SetAsBoolean(true);
            // The chooser's top level comes from the user's root entries; creating a folder in the
            // space does not by itself put it there.
            user->PersRootEintraegeMember()->AddKernObject(folder);
            roots.push_back(folder);
        }
        for (const char* caption : {"Inland", "Ausland"}) {
            auto* sub = space->New<TOrdner>("Ordner");
            sub->BezeichnungMember()->SetAsString(caption);
            // Goes below Kunden, the first root, so the tree has two levels to show in the
            // picture.
            roots[0]->AddSubOrdner(sub);
        }
        TfrmSelectOrdner chooser(nullptr, user, TFolderChoice(TFolderChoice::TMode::AbstractFolders, nullptr));
        chooser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
        // Opens Kunden so that its two subfolders are visible in the picture and can be picked as
        // child nodes below.
        chooser.Tree().expandItem(chooser.ItemOf(roots[0]));
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        // A folder added while the chooser is open shows at once.
        auto* added = space->New<TOrdner>("Ordner");
        added->BezeichnungMember()->SetAsString("Partner");
        added->IdxMember()->SetAsInteger(9);
        user->PersRootEintraegeMember()->AddKernObject(added);
        // The new folder reaches the tree through queued updates, so its node is looked up only
        // after these rounds.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        // ASSERT and not EXPECT, as the node is dereferenced further down for its icon.
        ASSERT_NE(chooser.ItemOf(added), nullptr);
        // Child 1 is Ausland, the second subfolder added; the caption check that follows confirms
        // this position.
        chooser.Tree().setCurrentItem(chooser.ItemOf(roots[0])->child(1));
        EXPECT_EQ(chooser.Tree().currentItem()->text(0).toStdString(), "Ausland");
        EXPECT_TRUE(chooser.OkButton().isEnabled());
        EXPECT_FALSE(chooser.ItemOf(added)->icon(0).isNull());
        TextsFit(chooser);
        // Grabbed last, so the picture shows the opened level, the added folder and the selected
        // subfolder together.
        EXPECT_TRUE(Grabbed(chooser, "FolderChooser"));
    }
    FreeQueueLists();
    SetQueuePosterFactory(nullptr);
}

}  // namespace
}  // namespace kalmor::test
