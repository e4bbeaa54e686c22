/*
 * Shows log events in a window while the program runs. An appender registered with the logger
 * turns each event into a line and puts it in a buffer under a lock; a timer on the GUI side moves
 * the buffered lines into the list, so the logging call itself touches no widget. ShowLogviewer
 * keeps one window at a time, and closing it deletes it and unregisters the appender. The buttons
 * switch debug categories, save the displayed lines and clear the display.
 */
#include "gui/forms/LogViewer.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

#include "app/ExceptionsGui.h"
#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "gui/forms/Memo.h"
#include "gui/platform/QtText.h"
#include "platform/LocaleText.h"

namespace kalmor {
namespace {

// Returns a reference so that ShowLogviewer can store the window and the destructor can reset the
// same pointer.
TfrmLogviewer*& TheViewer() {
    static TfrmLogviewer* viewer = nullptr;
    return viewer;
}

// Button handlers run inside Qt's signal dispatch, which exceptions must not cross, so a failing
// step ends here in the application's error handler.
template <class F>
void Reported(F&& step) {
    try {
        step();
    } catch (...) {
        ApplicationErrorHandler(std::current_exception(), 0);
    }
}

}  // namespace

// Splits at commas, blanks and tabs outside quotes. Quotes are dropped and do not end a name: a,
// "b c" gives the two names a and b c. Runs of separators and empty quotes yield no name, and an
// unclosed quote extends to the end of the text.
std::vector<std::string> SplitLogSources(const std::string& text) {
    std::vector<std::string> names;
    std::string name;
    bool quoted = false;
    auto flush = [&] {
        if (!name.empty()) names.push_back(name);
        name.clear();
    };
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ',' || c == ' ' || c == '\t')) {
            flush();
        } else {
            name += c;
        }
    }
    flush();
    return names;
}

TfrmLogviewer::TfrmLogviewer()
    : TfrmBase(nullptr),
      edtLogsources_(new QLineEdit),
      btnApply_(new QPushButton(ToQString(Translate("Übernehmen")))),
      btnSave_(new QPushButton(ToQString(Translate("Speichern...")))),
      btnClear_(new QPushButton(ToQString(Translate("Anzeige löschen")))),
      memLog_(new QListWidget) {
    setObjectName("frmLogviewer");
    setWindowTitle(ToQString(Translate("Kalmor Logviewer")));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Closing destroys the object, so a pointer from ShowLogviewer or Logviewer must not be kept
    // beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    edtLogsources_->setObjectName("edtLogsources");
    btnApply_->setObjectName("btnApply");
    btnApply_->setDefault(true);
    btnSave_->setObjectName("btnSave");
    btnClear_->setObjectName("btnClear");
    memLog_->setObjectName("memLog");
    memLog_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* top = new QWidget;
    top->setObjectName("pnlTop");
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(6, 6, 6, 6);
    auto* label = new QLabel(ToQString(Translate("Debug-Quellen:")));
    label->setObjectName("lblLogsources");
    label->setBuddy(edtLogsources_);
    topLayout->addWidget(label);
    topLayout->addWidget(edtLogsources_, 1);
    topLayout->addWidget(btnApply_);
    auto* bottom = new QWidget;
    bottom->setObjectName("pnlBottom");
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(6, 6, 6, 6);
    bottomLayout->addWidget(btnSave_);
    bottomLayout->addStretch();
    bottomLayout->addWidget(btnClear_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(memLog_, 1);
    layout->addWidget(bottom);
    resize(543, 290);

    connect(btnApply_, &QPushButton::clicked, this, [this] { Reported([this] { btnApplyClick(); }); });
    connect(btnClear_, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnSave_, &QPushButton::clicked, this, [this] { Reported([this] { btnSaveClick(); }); });
    tmrLog_.setInterval(500);
    connect(&tmrLog_, &QTimer::timeout, this, [this] { TransferPending(); });
}

void TfrmLogviewer::FormCreate() {
    TfrmBase::FormCreate();
    appenderName_ = "Logviewer";
    // The callback holds this, so the registration must not outlive the window; the destructor
    // removes it by the same name.
    AddLogEventAppender(appenderName_, [this](const LogEvent& event) {
        const std::string line = LineOf(event);
        if (!line.empty()) Collect(line);
    });
    // Places the window at the right edge, 20 pixels above the bottom. QRect::right() is left +
    // width - 1, hence the + 1: on a 1920 by 1080 screen at the origin, a 543 by 290 frame goes to
    // 1377, 770.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const QRect frame = frameGeometry();
        move(area.right() + 1 - frame.width(), area.bottom() + 1 - 20 - frame.height());
    }
    tmrLog_.start();
}

TfrmLogviewer::~TfrmLogviewer() {
    // The name is still empty if FormCreate never ran, and then there is no appender to remove.
    if (!appenderName_.empty()) RemoveLogEventAppender(appenderName_);
    tmrLog_.stop();
    if (TheViewer() == this) TheViewer() = nullptr;
}

// An empty result means the event is not shown, which is how WARN events are left out.
std::string TfrmLogviewer::LineOf(const LogEvent& event) {
    if (event.Level == "WARN") return {};
    return text::Trim(FormatDateTime("hh:nn:ss", event.Time) + " " + event.Category + " - " + event.Message);
}

void TfrmLogviewer::Collect(const std::string& line) {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.push_back(text::Trim(line));
}

void TfrmLogviewer::TransferPending() {
    std::vector<std::string> lines;
    {
        // The lock covers only the swap, so a logging thread never waits for the list to be
        // filled.
        std::lock_guard<std::mutex> guard(lock_);
        lines.swap(pending_);
    }
    if (lines.empty()) return;
    const int count = memLog_->count();
    // The list follows new lines only while its last line is current and selected. With 10 lines
    // and row 9 selected, 3 new ones make row 12 current; with another row selected, the selection
    // stays put.
    const bool followsEnd = count > 0 && memLog_->currentRow() == count - 1 && memLog_->currentItem()->isSelected();
    for (const std::string& line : lines) memLog_->addItem(ToQString(line));
    if (followsEnd) memLog_->setCurrentRow(memLog_->count() - 1);
}

void TfrmLogviewer::btnApplyClick() {
    for (const std::string& name : SplitLogSources(FromQString(edtLogsources_->text()))) SetDebugCategories(name);
}

void TfrmLogviewer::btnClearClick() { memLog_->clear(); }

QFileDialog* TfrmLogviewer::MakeSaveDialog() {
    auto* dialog = new QFileDialog(this, ToQString(Translate("Logfile speichern")));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix("txt");
    dialog->selectFile("kalmordebug.txt");
    return dialog;
}

void TfrmLogviewer::btnSaveClick() {
    // The dialog also has this window as its Qt parent; deleting it here detaches it, so dialogs
    // do not pile up until the window closes.
    std::unique_ptr<QFileDialog> dialog(MakeSaveDialog());
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
    SaveTextToFile(FromQString(dialog->selectedFiles().front()), LinesText());
}

// Joins the displayed lines without a trailing line break; lines still waiting in pending_ are not
// included.
std::string TfrmLogviewer::LinesText() const {
    std::string text;
    for (int i = 0; i < memLog_->count(); ++i) {
        if (i > 0) text += "\n";
        text += FromQString(memLog_->item(i)->text());
    }
    return text;
}

TfrmLogviewer* ShowLogviewer() {
    if (!TheViewer()) TheViewer() = TfrmBase::Create<TfrmLogviewer>();
    TheViewer()->show();
    TheViewer()->raise();
    return TheViewer();
}

TfrmLogviewer* Logviewer() { return TheViewer(); }

}  // namespace kalmor
