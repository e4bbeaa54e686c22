/*
 * Shows the server's main window and drives the server from it through TServerWindowSteps. Three
 * timers on the GUI thread do the work: one starts the servers once the event loop runs, one moves
 * pending log lines into the text field, and one pumps the steps. Closing the window ends the
 * servers through the same steps object, which has to outlive the window. RunServerWindow sets the
 * order: script windows are installed before the window is built and removed after it is
 * destroyed.
 */
#include "server/window/ServerMainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonIniFile.h"
#include "gui/platform/Display.h"
#include "gui/platform/ProgramIcon.h"
#include "gui/platform/QtText.h"
#include "app/ScriptWindows.h"
#include "automation/python/PyConsole.h"
#include "gui/shell/ScriptWindows.h"
#include "server/ServerWindowSteps.h"

namespace kalmor {

namespace {

constinit ProcessValue<TServerPythonEditor> pythonEditor{"ServerPythonEditor"};

// The button has no parent yet; the window takes it over with the layout. Auto-default is off so
// that Enter in a dialog does not press one of them, such as Restart.
QPushButton* Button(const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption));
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// Has to be set before the window is built, because the constructor reads it once to enable the
// button. A null editor clears it.
void SetServerPythonEditor(TServerPythonEditor editor) { *pythonEditor = std::move(editor); }
const TServerPythonEditor& ServerPythonEditor() { return *pythonEditor; }

TfrmServerMain::TfrmServerMain(TServerWindowSteps& steps, QWidget* owner)
    : TfrmBase(owner),
      steps_(steps),
      log_(new QPlainTextEdit),
      logActive_(new QCheckBox("activate log")),
      clear_(Button("btnClear", "Clear")),
      pythonEdit_(Button("btnPythonEdit", "Python Editor")),
      restart_(Button("btnRestart", "Restart")),
      start_(new QTimer(this)),
      logTimer_(new QTimer(this)),
      pump_(new QTimer(this)) {
    setObjectName("frmServerMain");
    std::string title = GetTranslatedAppTitle();
    if (title.empty()) title = ProductName();
    setWindowTitle(ToQString(Format(Translate("%s Server"), {title})));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    log_->setObjectName("memLog");
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    logActive_->setObjectName("chkLogActive");
    logActive_->setChecked(true);
    pythonEdit_->setEnabled(static_cast<bool>(ServerPythonEditor()));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(logActive_);
    buttons->addStretch(1);
    buttons->addWidget(clear_);
    buttons->addWidget(pythonEdit_);
    buttons->addWidget(restart_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(log_, 1);
    layout->addLayout(buttons);
    resize(760, 480);

    connect(clear_, &QPushButton::clicked, this, [this] { log_->clear(); });
    connect(logActive_, &QCheckBox::toggled, this, [this](bool on) { steps_.Log().SetActive(on); });
    connect(pythonEdit_, &QPushButton::clicked, this, [this] {
        // Reads the editor again at the click, so one that has been removed since is not called.
        if (const TServerPythonEditor& editor = ServerPythonEditor()) editor(this);
    });
    connect(restart_, &QPushButton::clicked, this, [this] {
        steps_.Restart();
        // Shows the lines of the restart at once instead of at the next tick, up to a second
        // later.
        TakeLogLines();
    });

    start_->setObjectName("tmrStart");
    start_->setSingleShot(true);
    start_->setInterval(1);
    // Runs from the event loop, so the constructor has returned and the window has been shown
    // before the servers start.
    connect(start_, &QTimer::timeout, this, [this] {
        start_->stop();
        logActive_->setChecked(true);
        steps_.Start();
        TakeLogLines();
    });
    logTimer_->setObjectName("logTimer");
    logTimer_->setInterval(1000);
    connect(logTimer_, &QTimer::timeout, this, [this] { TakeLogLines(); });
    logTimer_->start();
    pump_->setInterval(20);
    connect(pump_, &QTimer::timeout, this, [this] { steps_.Pump(); });
    pump_->start();
    // Right after the window shows.
    start_->start();
}

// Uses the steps once more, so they must still exist when the window is destroyed.
TfrmServerMain::~TfrmServerMain() { steps_.Log().SetActive(false); }

// Takes the pending lines out of the log, so each appears once, whether the timer or a start,
// restart or close asks for them.
void TfrmServerMain::TakeLogLines() {
    for (const std::string& line : steps_.Log().TakePending()) log_->appendPlainText(ToQString(line));
}

void TfrmServerMain::closeEvent(QCloseEvent* event) {
    // A further close event must not run the shutdown again; it only reaches the base class.
    if (!closed_) {
        closed_ = true;
        // If the window closes before the start timer has fired, the servers must not start after
        // Close.
        start_->stop();
        steps_.Close();
        TakeLogLines();
    }
    TfrmBase::closeEvent(event);
}

void TfrmServerMain::keyPressEvent(QKeyEvent* event) {
    // Escape stops here and does not reach the base class, so a stray key press cannot close the
    // window and with it the servers.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    TfrmBase::keyPressEvent(event);
}

void InstallServerScriptWindows() {
    InstallPythonConsole();
    InstallScriptWindows();
    SetServerPythonEditor([](QWidget*) { ShowPythonEditor(); });
}

void RemoveServerScriptWindows() {
    // The editor goes first, so nothing can open a script window while they are being removed.
    SetServerPythonEditor(nullptr);
    RemoveScriptWindows();
}

int RunServerWindow(TServerWindowSteps& steps) {
    // Checked before QApplication is created, because Qt ends the process when it finds no
    // display.
    if (!DesktopDisplayAvailable()) {
        std::fprintf(stderr, "KalmorServer: the window mode (NOSERVICE) needs a display (DISPLAY or "
                             "WAYLAND_DISPLAY); use CONSOLE or run it as a service.\n");
        return 1;
    }
    // QApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "KalmorServer";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kalmor Webserver");
    QApplication::setWindowIcon(ProgramIcon());
    InstallServerScriptWindows();
    std::unique_ptr<TfrmServerMain> window(TfrmBase::Create<TfrmServerMain>(steps));
    window->show();
    QApplication::exec();
    // The window has to go while QApplication still exists, and before the script windows it can
    // open are removed.
    window.reset();
    RemoveServerScriptWindows();
    return 0;
}

}  // namespace kalmor
