/*
 * Keeps one script editor window, in which code can be typed, read from a file and written back to
 * one. ShowScriptEditorWindow makes the window on first use and later brings the same one to the
 * front; editorWindow is the shared pointer to it, emptied by the destructor and by
 * CloseScriptEditorWindow. The buttons go through Guarded to Execute, LoadFile and SaveFile, which
 * signal failure by throwing.
 */
#include "gui/shell/ScriptEditor.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

#include "app/dbmMultilizerU.h"
#include "base/ProcessValue.h"
#include "business/common/glbProjekt.h"
#include "foundation/xonErrors.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "gui/shell/PythonEditor.h"

namespace kalmor {

namespace {

// A QPointer becomes null by itself when its window is destroyed, so the accessor gives null
// rather than a dangling pointer.
constinit ProcessValue<QPointer<TfrmScriptEditor>> editorWindow{"gui.ScriptEditor"};

// Made without a parent: the window's layout takes ownership once the button row is added to it.
// The shortcut is set after the text, since a button text with an ampersand sets a shortcut of its
// own.
QPushButton* Button(const char* name, const std::string& caption, const QKeySequence& keys) {
    auto* button = new QPushButton(ToQString(caption));
    button->setObjectName(name);
    button->setShortcut(keys);
    return button;
}

}  // namespace

TfrmScriptEditor::TfrmScriptEditor() : TfrmBase(nullptr) {
    setObjectName("frmScriptEditor");
    setWindowTitle("VB Script Editor");
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    // Closing destroys the window, so callers must ask ScriptEditor() again instead of keeping the
    // pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* label = new QLabel("Script Code");
    label->setObjectName("lblCode");
    memCode_ = new QPlainTextEdit;
    memCode_->setObjectName("memCode");
    memCode_->setFont(CodeFont());
    memCode_->setTabChangesFocus(false);
    memCode_->setLineWrapMode(QPlainTextEdit::NoWrap);
    label->setBuddy(memCode_);
    pnlErrors_ = new QLabel;
    pnlErrors_->setObjectName("pnlErrors");
    pnlErrors_->setFrameShape(QFrame::StyledPanel);
    pnlErrors_->setWordWrap(true);
    // Room for two lines even while the panel is empty: a font height of 16 gives 40 pixels.
    pnlErrors_->setMinimumHeight(2 * pnlErrors_->fontMetrics().height() + 8);
    pnlErrors_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QPushButton* load = Button("btnLoadFile", MultilizerTranslate("Datei öffnen..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    QPushButton* save = Button("btnSaveFile", MultilizerTranslate("Datei speichern..."), QKeySequence(Qt::CTRL | Qt::Key_S));
    QPushButton* run = Button("btnExecute", MultilizerTranslate("Ausführen"), QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(load, &QPushButton::clicked, this, [this] { Guarded([this] { LoadFile(); }); });
    connect(save, &QPushButton::clicked, this, [this] { Guarded([this] { SaveFile(); }); });
    connect(run, &QPushButton::clicked, this, [this] { Guarded([this] { Execute(); }); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(run);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(memCode_, 1);
    layout->addWidget(pnlErrors_);
    layout->addLayout(buttons);
    resize(640, 480);
}

TfrmScriptEditor::~TfrmScriptEditor() {
    // Compared first, so that a window going away does not clear the pointer to another one.
    if (editorWindow->data() == this) *editorWindow = nullptr;
}

void TfrmScriptEditor::Execute() {
    if (ScriptingRestricted()) throw EGuiError(VbScriptRefusal());
    // No VBScript engine: nothing runs, the panel says why.
    pnlErrors_->setText(ToQString(VbScriptRefusal()));
    // The focus goes from the button back to the code. The restricted case has thrown before this
    // and leaves the focus alone.
    memCode_->setFocus();
}

// Reads the bytes unchanged, without line end conversion. A file that cannot be opened throws
// before the editor is touched; an empty file empties it.
void TfrmScriptEditor::LoadFrom(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ExonBusinessRuleError(nullptr, "", nullptr, MultilizerTranslate("File existiert nicht"));
    std::ostringstream text;
    text << in.rdbuf();
    memCode_->setPlainText(ToQString(text.str()));
}

void TfrmScriptEditor::LoadFile() {
    QFileDialog dialog(this, ToQString(MultilizerTranslate("Scriptfile auswählen")));
    dialog.setObjectName("dlgOpenFile");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("txt");
    // Cancelling leaves the code as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    LoadFrom(FromQString(dialog.selectedFiles().first()));
}

void TfrmScriptEditor::SaveFile() {
    QFileDialog dialog(this, ToQString(MultilizerTranslate("Datei speichern...")));
    dialog.setObjectName("dlgSaveFile");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending gets this one: "report" becomes "report.txt".
    dialog.setDefaultSuffix("txt");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::string path = FromQString(dialog.selectedFiles().first());
    // Opening cuts an existing file to nothing before the new text is written.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << FromQString(memCode_->toPlainText());
    // Closing flushes the buffer, so the one test below covers a failed opening, a failed write
    // and a failed flush.
    out.close();
    if (!out) throw ExonBusinessRuleError(nullptr, "", nullptr, Format(MultilizerTranslate("Die Datei %s kann nicht geschrieben werden."), {path}));
}

TfrmScriptEditor* ScriptEditor() { return editorWindow->data(); }

TfrmScriptEditor& ShowScriptEditorWindow() {
    if (!*editorWindow) {
        // The session is needed just for making the window; one that is already open is shown
        // without this test.
        if (!glbProjekt::Session()) throw EGuiError(MultilizerTranslate("TfrmScriptEditor.FormCreate: no session."));
        *editorWindow = TfrmBase::Create<TfrmScriptEditor>();
    }
    TfrmScriptEditor& window = **editorWindow;
    window.show();
    window.raise();
    window.activateWindow();
    return window;
}

void CloseScriptEditorWindow() {
    // The pointer is emptied before the delete, so ScriptEditor() already answers null while the
    // destructor runs. The window is deleted directly, without a close event.
    if (TfrmScriptEditor* window = editorWindow->data()) {
        *editorWindow = nullptr;
        delete window;
    }
}

}  // namespace kalmor
