/*
 * Builds the whole window in one pass of the constructor: the menus, then the user's start
 * container, then a form of two bold labels and the status bar. Nothing here refreshes the labels
 * later, so they show user and container as they were when the window was made. Failures while
 * deriving the texts or the container are caught on the way, which lets the window open with gaps
 * instead of not at all.
 */
#include "gui/shell/PlainMainWindow.h"

#include <QAction>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <string>

#include "app/DesktopSession.h"
#include "app/ScriptWindows.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

// A null entry and one whose text cannot be built both give an empty text, so a display problem
// never stops the constructor.
std::string TextOf(TKernObject* entry) {
    if (!entry) return std::string();
    try {
        return entry->GetStringRepresentation(0);
    } catch (const std::exception&) {
        return std::string();
    }
}

QLabel* ValueLabel(const char* name, const std::string& text) {
    auto* label = new QLabel(ToQString(text));
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

TPlainMainWindow::TPlainMainWindow(TUserEintrag* user) {
    setObjectName("frmExplorer");
    setWindowTitle(ToQString(GetTranslatedAppTitle()));
    QMenu* file = menuBar()->addMenu("&Datei");
    QAction* quit = file->addAction("&Beenden");
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    // The scripting windows.
    QMenu* extras = menuBar()->addMenu("E&xtras");
    extras->setObjectName("mnuExtras");
    // The show function arrives as a plain function pointer and is copied into the slot. The slot
    // therefore holds no reference to locals of the constructor, which has returned long before
    // the menu is used.
    auto item = [&](const char* name, const char* caption, void (*show)()) {
        QAction* action = extras->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [show] { Guarded(show); });
    };
    item("actVBScriptEditor", "VB Script Editor...", [] { ShowScriptEditor(); });
    item("actPythonEditor", "Python Script Editor....", [] { ShowPythonEditor(); });
    item("actExtensions", "Extensions...", [] { ShowExtensionManager(); });

    // A container list that cannot be derived leaves the window without a
    // start container; the error is logged, the window opens.
    TKernObject* start = nullptr;
    try {
        start = StartContainer(user);
    } catch (const std::exception& error) {
        LogError("gui", std::string("start container: ") + error.what());
    }
    std::string userText = TextOf(user);
    // With the text "Clerk" and the login "ck" the label reads "Clerk (ck)". An empty text is
    // replaced by the login, and an empty or identical login adds nothing.
    if (auto* person = dynamic_cast<TProjektbearbeiter*>(user)) {
        const std::string login = person->loginNameMember()->GetAsString();
        if (userText.empty()) userText = login;
        else if (!login.empty() && login != userText) userText += " (" + login + ")";
    }
    user_ = ValueLabel("lblUser", userText);
    // "(keiner)" stands only for a missing container; one whose text fails leaves the label empty.
    container_ = ValueLabel("lblStartContainer", start ? TextOf(start) : std::string("(keiner)"));

    auto* central = new QFrame;
    central->setObjectName("pnlDetail");
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->addRow(new QLabel("Angemeldet als:"), user_);
    form->addRow(new QLabel("Startcontainer:"), container_);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addLayout(form);
    layout->addStretch(1);
    setCentralWidget(central);
    statusBar()->showMessage(ToQString(GetTranslatedAppTitle() + " " + userText));
    resize(760, 480);
}

}  // namespace kalmor
