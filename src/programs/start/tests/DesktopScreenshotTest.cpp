// The desktop as a user meets it, under a real X server (xvfb-run, ctest
// DesktopScreenshot.Windows): the program's run on a filled database shows
// the splash window, the login dialog, the offer to set a password for the
// Administrator without one, and the explorer on the user's start
// container; the test makes a few projects, shows the folder of projects
// and the about window, and closes the explorer through its question. Each
// window is grabbed to a PNG in the build folder's screenshots/ and checked
// through its widget tree (captions, the tree's and the list's rows) and for
// not being blank; the test answers it as a user would. The time from the
// login to the shown explorer is written to the output.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QTreeWidget>

#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernTreeWidget.h"
#include "gui/dialogs/LoginDialog.h"
#include "gui/forms/FormPanel.h"
#include "gui/controls/KernLabel.h"
#include "gui/forms/QorKernGridList.h"
#include "gui/forms/frmQorKernSingle.h"
#include "gui/models/KernGridModel.h"
#include "gui/shell/frmExplorer.h"
#include "gui/shell/frmSplash.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "programs/start/ProgramStart.h"
#include "programs/start/tests/ProgramRun.h"
#include "testing/foundation/ScopedEnv.h"

namespace kalmor::test {
namespace {

namespace fs = std::filesystem;

// The captions of the window's widgets: window title, labels, buttons.
std::vector<std::string> Captions(QWidget& window) {
    std::vector<std::string> captions{window.windowTitle().toStdString()};
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible()) captions.push_back(label->text().toStdString());
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible()) captions.push_back(button->text().toStdString());
    return captions;
}

bool HasCaption(const std::vector<std::string>& captions, const std::string& part) {
    for (const std::string& caption : captions)
        if (caption.find(part) != std::string::npos) return true;
    return false;
}

// Grabs the window to screenshots/<name>.png and answers whether it is more
// than one flat colour.
bool Grabbed(QWidget& window, const std::string& name) {
    fs::create_directories(KALMOR_SCREENSHOT_FOLDER);
    const QImage image = window.grab().toImage();
    image.save(QString::fromStdString(std::string(KALMOR_SCREENSHOT_FOLDER) + "/" + name + ".png"));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return image.width() > 100 && image.height() > 50 && colours.size() > 8;
}

// Runs each window's step once it is shown, from the window's own loop.
class TWindowSteps : public QObject {
public:
    std::map<std::string, std::function<void(QWidget&)>> Steps;  // by object name or class
    std::vector<std::string> Seen;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow()) {
            const std::string key = widget->objectName().toStdString();
            auto step = Steps.find(key);
            if (step != Steps.end()) {
                Seen.push_back(key);
                QPointer<QWidget> target(widget);
                auto run = step->second;
                QTimer::singleShot(0, widget, [target, run] {
                    if (target) run(*target);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST(DesktopScreenshot, Windows) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (ctest DesktopScreenshot.Windows)";
    TProgramHome home;
    CopyFilledDatabase(home);
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const auto& [name, value] : home.Environment())
        env.push_back(std::make_unique<ScopedEnv>(name.c_str(), value.empty() ? std::nullopt : std::optional(value)));

    int argc = 1;
    char name[] = "kalmor";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    TWindowSteps steps;
    std::vector<std::string> failures;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) failures.push_back(what);
    };
    QElapsedTimer sinceLogin;
    bool exitAsked = false;
    steps.Steps["frmSplash"] = [&](QWidget& window) {
        if (window.windowFlags() & Qt::FramelessWindowHint) check(Grabbed(window, "splash"), "the splash window is blank");
    };
    steps.Steps["frmQorLoginDialog"] = [&](QWidget& window) {
        const std::vector<std::string> captions = Captions(window);
        check(Grabbed(window, "login"), "the login dialog is blank");
        for (const char* caption : {"Kalmor Login", "Name:", "Passwort:", "&OK", "&Abbrechen"})
            check(HasCaption(captions, caption), std::string("login dialog without ") + caption);
        auto& dialog = static_cast<TQorLoginDialog&>(window);
        dialog.EditName().setText("Administrator");
        sinceLogin.start();
        QTest::mouseClick(window.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    };
    steps.Steps["MessageForm"] = [&](QWidget& window) {
        auto* text = window.findChild<QLabel*>("Message");
        // Should closing offer to delete incomplete entries, the test agrees.
        if (text && text->text().contains("unvollständigen")) {
            check(Grabbed(window, "incomplete-entries"), "the question of the incomplete entries is blank");
            for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
                if (button->text() == "&Ja") QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        if (text && text->text().contains("wirklich beenden")) {
            exitAsked = true;
            check(Grabbed(window, "exit-question"), "the exit question is blank");
            for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
                if (button->text() == "&Ja") QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        check(Grabbed(window, "no-password"), "the password offer is blank");
        check(text && text->text().contains("ist kein Passwort gesetzt"), "offer without its text");
        check(HasCaption(Captions(window), "&Ja") && HasCaption(Captions(window), "&Nein"), "offer without Ja/Nein");
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
            if (button->text() == "&Nein") QTest::mouseClick(button, Qt::LeftButton);
    };
    steps.Steps["frmExplorer"] = [&](QWidget& window) {
        const qint64 shownAfter = sinceLogin.elapsed();
        std::printf("the explorer was shown %lld ms after the login\n", static_cast<long long>(shownAfter));
        auto& explorer = static_cast<TfrmExplorer&>(window);
        check(window.windowTitle().startsWith("Kalmor (Administrator): "),
              "main window titled " + window.windowTitle().toStdString());
        check(explorer.DockedForm() != nullptr, "the start container shows no form");
        // A few projects, then the folder that lists them.
        TKernSystem* system = CurrentLogin()->GetKernSystem();
        std::vector<std::string> shown;
        for (const char* name : {"Umbau Schulhaus", "Neubau Werkhof", "Sanierung Brücke"}) {
            auto* project = static_cast<TProjekt*>(system->CreateNewObjectByExpressionName("Projekt"));
            project->CodeMember()->SetAsString(name);
            shown.push_back(project->GetStringRepresentation(0));
        }
        // One project in the single-object form.
        TKernObject* first = nullptr;
        TKernIndirectElement made;
        if (TryEvaluateOcl(CurrentLogin(), "Projekt.allInstances->select(code = '" + shown[0] + "')", &made))
            if (auto* list = dynamic_cast<TKernObjectList*>(made.GetValue()); list && list->Count() > 0)
                first = list->GetKernObject(0);
        explorer.ShowObject(first);
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        QTest::qWait(200);
        check(Grabbed(window, "project"), "the project's form is blank");
        auto* single = dynamic_cast<TfrmQorKernSingle*>(explorer.DockedForm());
        check(single && single->lblTitle->Text().find(shown[0]) != std::string::npos, "the project's form without its title");
        TAbstractOrdner* projects = nullptr;
        TKernIndirectElement found;
        if (TryEvaluateOcl(CurrentLogin(), "ExpressionOrdner.allInstances->select(bezeichnung = 'Projekte')", &found))
            if (auto* folders = dynamic_cast<TKernObjectList*>(found.GetValue()))
                if (folders->Count() > 0) projects = dynamic_cast<TAbstractOrdner*>(folders->GetKernObject(0));
        check(projects != nullptr, "no folder Projekte");
        if (projects) explorer.ShowSearchResult(projects);
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        QTest::qWait(300);
        check(Grabbed(window, "main"), "the main window is blank");
        auto* list = dynamic_cast<TfrmQorKernGridList*>(explorer.DockedForm());
        check(list != nullptr, "the folder of projects shows no list");
        if (list) {
            std::vector<std::string> rows;
            TKernGridModel& model = list->theGrid->View().Model();
            for (int r = 0; r < model.rowCount(); ++r)
                for (int c = 0; c < model.columnCount(); ++c) rows.push_back(model.index(r, c).data().toString().toStdString());
            for (const std::string& name : shown)
                check(std::find(rows.begin(), rows.end(), name) != rows.end(), "the list without " + name);
        }
        check(window.windowTitle().endsWith("Ordner Projekte"), "caption " + window.windowTitle().toStdString());
        TfrmSplash* about = ShowAbout(&window);
        QTest::qWait(100);
        check(Grabbed(*about, "about"), "the about window is blank");
        check(about->windowTitle() == "Über Kalmor", "about titled " + about->windowTitle().toStdString());
        check(!about->lblVersion->text().isEmpty(), "about without the version");
        about->close();
        window.close();
    };
    app.installEventFilter(&steps);

    const int code = RunKalmor({});
    app.removeEventFilter(&steps);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(steps.Seen, (std::vector<std::string>{"frmSplash", "frmQorLoginDialog", "MessageForm", "frmExplorer",
                                                    "frmSplash", "MessageForm"}));
    EXPECT_TRUE(exitAsked);
    EXPECT_EQ(failures, std::vector<std::string>{});
}

}  // namespace
}  // namespace kalmor::test
