// The database conversion's progress in the desktop's progress window.
#include "programs/start/ConvertProgressWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "dbsetup/UpgradeManager.h"
#include "gui/forms/ProgressForm.h"
#include "gui/platform/QtText.h"

namespace kalmor {
namespace {

// Drives one progress window through the `IProgress` interface and reads the effects back from the
// widgets of its form. A click queued on the cancel button takes effect only when
// `UpgradeProcessMessages` runs the events, which ties the conversion's loop to the window. The
// inner block bounds the window's life, so the last part can check the same call with no window
// left.
TEST(ConvertProgressWindow, TheConversionShowsInTheWindowWhoseCancelIsHeardWhileItRuns) {
    // Qt reads the platform when `QApplication` is constructed, so this must come first; a value
    // already set is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "kalmor";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    bool ran = false;
    {
        TConvertProgressWindow progress;
        IProgress& shown = progress;
        TfrmProgress& form = progress.Form();
        shown.SetCaption("Datenkonvertierung");
        shown.SetMax(10);
        EXPECT_FALSE(form.isVisible());
        shown.StepBy(3);
        shown.SetText("Tabelle PROJEKT");
        shown.SetCountText("42");
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(form.windowTitle(), "Datenkonvertierung");
        EXPECT_EQ(shown.GetPosition(), 3);
        // Compares the share, not the raw value, so the bar may use its own scale: at a maximum of
        // 100, 30 * 10 / 100 gives 3.
        EXPECT_EQ(form.Bar().value() * 10 / form.Bar().maximum(), 3);
        EXPECT_EQ(FromQString(form.Text().text()), "Tabelle PROJEKT");
        EXPECT_EQ(FromQString(form.Count().text()), "42");

        // The conversion's message pump runs the window's events: a click
        // waiting in the queue reaches the cancel button.
        QTimer::singleShot(0, &form, [&] {
            ran = true;
            QTest::mouseClick(&form.CancelButton(), Qt::LeftButton);
        });
        // Still false, because the click is only queued until the pump runs.
        EXPECT_FALSE(shown.Cancelled());
        UpgradeProcessMessages();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(shown.Cancelled());
        EXPECT_EQ(FromQString(form.Text().text()), "Bitte warten. Abbrechen pendent...");
        shown.Hide();
        EXPECT_FALSE(form.isVisible());
    }
    // Without the window the pump is gone again.
    ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    UpgradeProcessMessages();
    EXPECT_FALSE(ran);
    // Qt's own loop delivers the timer, proving it was pending and that the pump call before it
    // ran no events.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace kalmor
