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
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "gui/controls/KernEdit.h"
#include "gui/dialogs/SelectionDialog.h"
#include "gui/forms/FolderProperties.h"
#include "gui/platform/QtToolkit.h"
#include "gui/tests/GuiTestSupport.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {
namespace {

bool Grabbed(QWidget& window, const std::string& name) {
    return window.width() > 100 && window.height() > 50 && SavedScreenshot(window, KALMOR_SCREENSHOT_FOLDER, name);
}

// Every visible label and button of the window is as wide as its text needs
// and inside the window.
void TextsFit(QWidget& window) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap()) continue;
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        EXPECT_LE(label->mapTo(&window, QPoint(label->width(), 0)).x(), window.width()) << label->text().toStdString();
    }
    // The edits' own buttons have the edit's fixed width.
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty() && !dynamic_cast<TKernEdit*>(button->parentWidget())) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
}

class SelectionScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(dialog.findChild<QLineEdit*>("edtSearch2"), "Sch");
    EXPECT_EQ(dialog.Rows().currentItem()->text(1).toStdString(), "Schweizer Franken");
    auto* rows = dialog.findChild<QTreeWidget*>("grdList");
    EXPECT_GE(rows->columnWidth(1), rows->fontMetrics().horizontalAdvance("Schwedische Krone"));
    TextsFit(dialog);
    EXPECT_TRUE(Grabbed(dialog, "TwoColumnSelection"));
}

TEST_F(SelectionScreenshot, FolderProperties) {
    SetFormatSettings(SwissGermanFormatSettings());
    TKernOcl::RegisterAsSystemEvaluator();
    auto space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
    LogIn(*space);
    auto toolkit = std::make_unique<TQtToolkit>();
    SetQueuePosterFactory(toolkit.get());
    CreateQueueLists();
    {
        auto* folder = space->New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString("Kunden Zürich");
        folder->TypesMember()->SetAsString("Firma,Person");
        folder->BemerkungMember()->SetStringRepresentation(1, "Alle Kunden mit Sitz im Kanton Zürich.");
        std::unique_ptr<TfrmPropOrdner> form(TfrmBase::Create<TfrmPropOrdner>());
        form->SetRootObject(folder);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(form->edtOrdnerBez->Text(), "Kunden Zürich");
        EXPECT_EQ(form->findChild<QPlainTextEdit*>("memBemerkung")->toPlainText().toStdString(),
                  "Alle Kunden mit Sitz im Kanton Zürich.");
        EXPECT_EQ(form->PageControl().tabText(1).toStdString(), "Inclusion/Exclusion");
        TextsFit(*form);
        EXPECT_TRUE(Grabbed(*form, "FolderProperties"));
    }
    FreeQueueLists();
    SetQueuePosterFactory(nullptr);
}

}  // namespace
}  // namespace kalmor::test
