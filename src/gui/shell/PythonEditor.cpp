/*
 * Joins a tabbed script editor with an interactive console in one window. The console is a plain
 * text widget whose last line is the only input: its key, mouse and paste handlers guard
 * everything before the input column. While the window lives, the script engine writes into the
 * console and reads lines from it through two callbacks, attached in FormCreate and removed in the
 * destructor. Each tab has a name and an entry id at its own index in two parallel lists, which
 * decide whether saving goes to a file or to a script entry. A global pointer keeps track of the
 * one window.
 */
#include "gui/shell/PythonEditor.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ScriptConsole.h"
#include "app/dbmQorU.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/core/Sync.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"

namespace kalmor {

// Its length, with the trailing blank, must equal kPromptLength, by which Enter cuts off the
// command.
const char* const kConsolePrompt = ">>> ";

// The fallback asks for the font actually resolved: where "Courier New" is replaced by a
// proportional font, the system's fixed font is taken instead.
QFont CodeFont() {
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    return font;
}

namespace {

// Four characters of prompt put the first input column at 5, as columns are counted from 1 here.
constexpr int kPromptLength = 4;
// It starts with "<" like the name of a script entry, so code that handles tab names must test for
// it before or besides IsEntryName.
const char* const kNewTab = "<leer>";

// The QPointer turns null by itself when the window is destroyed on closing, so a stale address is
// never handed out.
constinit ProcessValue<QPointer<TfrmPythonEditor>> editorWindow{"gui.PythonEditor"};

// The distance is in pixels and measured with the widget's current font, so the font has to be set
// before this call.
void SetTabWidth(QPlainTextEdit& edit, int characters) {
    edit.setTabStopDistance(characters * QFontMetricsF(edit.font()).horizontalAdvance(QLatin1Char(' ')));
}

// Keywords, strings, numbers and comments of Python.
class TPythonHighlighter : public QSyntaxHighlighter {
public:
    explicit TPythonHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
        keyword_.setForeground(QColor(0, 0, 160));
        keyword_.setFontWeight(QFont::Bold);
        text_.setForeground(QColor(0, 128, 0));
        number_.setForeground(QColor(128, 0, 128));
        comment_.setForeground(QColor(128, 128, 128));
        comment_.setFontItalic(true);
    }

protected:
    // The order of painting matters because a later format replaces an earlier one: a keyword or
    // number inside a text first gets its own colour and then that of the text. Comments come last
    // and cover all of them. Each line is judged alone, with no state carried to the next.
    void highlightBlock(const QString& line) override {
        static const QRegularExpression keywords(
            "\\b(and|as|assert|break|class|continue|def|del|elif|else|except|False|finally|for|from|global|if|"
            "import|in|is|lambda|None|nonlocal|not|or|pass|raise|return|True|try|while|with|yield)\\b");
        static const QRegularExpression numbers("\\b[0-9]+(\\.[0-9]+)?\\b");
        static const QRegularExpression texts("\"[^\"\\\\]*(\\\\.[^\"\\\\]*)*\"|'[^'\\\\]*(\\\\.[^'\\\\]*)*'");
        auto paint = [&](const QRegularExpression& pattern, const QTextCharFormat& format) {
            for (auto match = pattern.globalMatch(line); match.hasNext();) {
                const QRegularExpressionMatch found = match.next();
                setFormat(static_cast<int>(found.capturedStart()), static_cast<int>(found.capturedLength()), format);
            }
        };
        paint(keywords, keyword_);
        paint(numbers, number_);
        paint(texts, text_);
        // A "#" outside a text starts the comment.
        QChar quote;
        // In x = "#" # y the quote opens at index 4, so the "#" at 5 is passed over. The quote
        // closes at 6, and the "#" at 8 colours the rest of the line.
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (!quote.isNull()) {
                // Skipping the character after a backslash keeps an escaped quote from ending the
                // text.
                if (c == '\\') ++i;
                else if (c == quote) quote = QChar();
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '#') {
                setFormat(i, static_cast<int>(line.size()) - i, comment_);
                break;
            }
        }
    }

private:
    QTextCharFormat keyword_, text_, number_, comment_;
};

// The script entry of the designation (letter case ignored) that the user
// may read, or nullptr.
TScriptEintrag* ScriptEntry(const std::string& designation) {
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    TKernClass* entries = system ? system->FindClassByExpressionName("ScriptEintrag") : nullptr;
    if (!entries) return nullptr;
    const int count = entries->GetCount();
    // The first match wins. An entry the user may not read is passed over like one that does not
    // exist, so callers cannot tell the two cases apart.
    for (int i = 0; i < count; ++i) {
        auto* entry = dynamic_cast<TScriptEintrag*>(entries->GetKernObject(i));
        if (entry && text::SameText(entry->BezeichnungMember()->GetAsString(), designation) && ReadAllowed(entry) &&
            ReadAllowed(entry->ScriptTextMember()))
            return entry;
    }
    return nullptr;
}

// The leading "<" alone separates script entries from file paths in the names of tabs.
bool IsEntryName(const std::string& name) { return !name.empty() && name[0] == '<'; }

// "<Report>" becomes "Report"; a missing ">" is tolerated. The name must not be empty, since
// substr(1) would throw, so callers ask IsEntryName first.
std::string Designation(const std::string& name) {
    std::string inner = name.substr(1);
    if (!inner.empty() && inner.back() == '>') inner.pop_back();
    return inner;
}

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty text, which is why Load checks for the file beforehand.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// ------------------------------------------------------------ console

TPythonConsole::TPythonConsole(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("edtShell");
    setFont(CodeFont());
    SetTabWidth(*this, 4);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    setPlainText(kConsolePrompt);
    MoveToEnd();
}

// ReadInput may still be waiting in its nested event loop. Ending that loop lets it return to its
// caller, where it notices that the console is gone.
TPythonConsole::~TPythonConsole() {
    if (wait_) wait_->quit();
}

std::string TPythonConsole::LastLine() const { return FromQString(document()->lastBlock().text()); }

bool TPythonConsole::OnLastLine() const { return textCursor().block() == document()->lastBlock(); }

// Counted from 1, so the cursor right behind the prompt is in column 5.
int TPythonConsole::Column() const { return textCursor().positionInBlock() + 1; }

void TPythonConsole::MoveToEnd() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    ensureCursorVisible();
}

// While a command runs, running_ keeps its line from being replaced. An empty command leaves a
// bare prompt there that would otherwise look like a waiting one.
void TPythonConsole::AppendLine(const std::string& line) {
    // Output of a script run outside a command takes the place of the bare
    // prompt that waits below it; the run ends with a new one.
    if (!running_ && LastLine() == kConsolePrompt)
        ReplaceLastLine(line);
    else
        appendPlainText(ToQString(line));
    MoveToEnd();
}

// Python may write in pieces, so only whole lines are shown and the rest waits. From "ab\r\ncd"
// the line "ab" appears at once, while "cd" stays in pending_ until a line end or a flush arrives.
void TPythonConsole::Write(const std::string& text) {
    pending_ += text;
    std::string::size_type end;
    while ((end = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pending_.erase(0, end + 1);
        AppendLine(line);
    }
}

void TPythonConsole::FlushPending() {
    if (pending_.empty()) return;
    const std::string rest = std::exchange(pending_, std::string());
    AppendLine(rest);
}

// The cursor starts at the beginning of the last block and selects to its end, so the insertion
// replaces the line and leaves the lines above untouched.
void TPythonConsole::ReplaceLastLine(const std::string& text) {
    QTextCursor cursor(document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(ToQString(text));
    MoveToEnd();
}

// Can be called repeatedly: a bare prompt already on the last line is kept, not doubled.
// Unfinished output is flushed first so that it stands above the prompt.
void TPythonConsole::EnsurePrompt() {
    FlushPending();
    if (LastLine() != kConsolePrompt) appendPlainText(kConsolePrompt);
    MoveToEnd();
}

void TPythonConsole::ExecuteCommand(const std::string& command) {
    const TScriptConsoleEngine& engine = ScriptConsoleEngine();
    running_ = true;
    // The destructor also runs when the engine throws. It flushes before it clears running_,
    // because AppendLine would otherwise treat the remaining output as coming from outside a
    // command and might overwrite the prompt line.
    struct TEnd {
        TPythonConsole& console;
        ~TEnd() {
            console.FlushPending();
            console.running_ = false;
        }
    } end{*this};
    const std::optional<std::string> result = engine.ExecuteCommand(command, nullptr);
    // What the command printed has to appear before its result.
    FlushPending();
    if (result && !result->empty()) AppendLine(*result);
    if (!command.empty()) history_.push_back(command);
    // The position is set one past the newest command. After three commands it is 3, so Ctrl+Up
    // shows index 2 first, and Ctrl+Down does nothing there.
    historyPosition_ = static_cast<int>(history_.size());
    QApplication::processEvents();
}

// Gives Python a blocking read without freezing the program: a nested event loop runs until Enter
// or the destructor quits it. The result is whatever then stands behind the input column on the
// last line.
std::string TPythonConsole::ReadInput() {
    if (!reading_) {
        // What Python wrote before (its prompt) stays on the last line; the
        // input is typed behind it.
        if (!pending_.empty()) {
            const std::string rest = std::exchange(pending_, std::string());
            AppendLine(rest);
        } else {
            appendPlainText(QString());
        }
        reading_ = true;
        // Behind "Name: ", which has six characters, the input starts in column 7, and mid(6)
        // later returns only what was typed.
        inputColumn_ = static_cast<int>(document()->lastBlock().text().size()) + 1;
        MoveToEnd();
        setFocus();
    }
    QEventLoop loop;
    wait_ = &loop;
    // The window can be closed while the loop runs. After exec no member may be touched until this
    // pointer shows that the console still exists.
    QPointer<TPythonConsole> self(this);
    loop.exec();
    if (!self) return std::string();
    wait_ = nullptr;
    reading_ = false;
    const QString line = document()->lastBlock().text();
    return FromQString(line.mid(inputColumn_ - 1));
}

// Enter has two meanings: during a read it only ends the waiting loop, and ReadInput takes the
// line itself. Otherwise the text behind the prompt is executed, without blanks at either end, and
// a fresh prompt follows.
void TPythonConsole::Enter() {
    if (reading_) {
        if (wait_) wait_->quit();
        return;
    }
    const std::string command = FromQString(document()->lastBlock().text().mid(kPromptLength).trimmed());
    Guarded([&] { ExecuteCommand(command); });
    EnsurePrompt();
}

// The position must be a valid index of history_; keyPressEvent checks the bounds before it calls.
void TPythonConsole::ShowHistory(int position) {
    historyPosition_ = position;
    ReplaceLastLine(kConsolePrompt + history_[static_cast<size_t>(position)]);
}

// Works as a filter in front of the normal text widget: a return swallows the key, and what
// reaches the end is handled by the base class. Lines above the last one can be visited and
// selected but not changed.
void TPythonConsole::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool lastLine = OnLastLine();
    // The first column of the user's input: behind the prompt, or while
    // Python reads a line, behind what it wrote.
    const int first = reading_ ? inputColumn_ : kPromptLength + 1;
    // Both keys are swallowed even when there is nothing to show. During a read the history is
    // off, since replacing the last line would wipe out what Python wrote there.
    if (modifiers & Qt::ControlModifier) {
        if (key == Qt::Key_Up) {
            if (!reading_ && historyPosition_ > 0) ShowHistory(historyPosition_ - 1);
            return;
        }
        if (key == Qt::Key_Down) {
            if (!reading_ && historyPosition_ >= 0 && historyPosition_ < static_cast<int>(history_.size()) - 1)
                ShowHistory(historyPosition_ + 1);
            return;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (lastLine) Enter();
        return;
    case Qt::Key_Left:
    case Qt::Key_Backspace:
        // At the first input column Left and Backspace stop, as one more step would enter the
        // prompt. With a selection they go on to the next test.
        if (lastLine && Column() <= first && !textCursor().hasSelection()) return;
        // The sum is the document position of the first input character: a last line starting at
        // 100 with input column 5 gives 104. Backspace is refused if the selection begins before
        // it, because it would delete prompt or output.
        if (key == Qt::Key_Backspace && (!lastLine || textCursor().selectionStart() <
                                                          document()->lastBlock().position() + first - 1))
            return;
        break;
    // Home goes to the start of the input instead of the start of the line; with Shift the
    // selection is extended up to there.
    case Qt::Key_Home:
        if (lastLine) {
            QTextCursor cursor = textCursor();
            cursor.setPosition(document()->lastBlock().position() + first - 1,
                               (modifiers & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            setTextCursor(cursor);
            return;
        }
        break;
    case Qt::Key_Delete:
        if (!lastLine || Column() < first) return;
        break;
    default:
        break;
    }
    if (!event->text().isEmpty() && event->text()[0].isPrint()) {
        // Typing only into the input of the last line.
        if (!lastLine || Column() < first) return;
        // The cursor can stand in the input while its selection reaches back into the prompt or
        // older lines. Typing would replace all of that, so the key is dropped.
        if (textCursor().hasSelection() &&
            textCursor().selectionStart() < document()->lastBlock().position() + first - 1)
            return;
    }
    // These shortcuts carry no printable text and so pass the check above; they need their own.
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) {
        if (!lastLine || Column() < first) return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// A left click into the prompt is ignored so that the cursor does not land before the input.
// Clicks on older lines pass, which allows output to be selected there.
void TPythonConsole::mousePressEvent(QMouseEvent* event) {
    const QTextCursor at = cursorForPosition(event->position().toPoint());
    const int first = reading_ ? inputColumn_ : kPromptLength + 1;
    if (event->button() == Qt::LeftButton && at.block() == document()->lastBlock() && at.positionInBlock() + 1 < first)
        return;
    QPlainTextEdit::mousePressEvent(event);
}

// Each line end character becomes one blank, so "a\r\nb" arrives as "a  b". Pasting therefore
// never starts a command; that takes the Enter key.
void TPythonConsole::insertFromMimeData(const QMimeData* source) {
    // Pasted text goes onto the input line as one line.
    if (!OnLastLine()) return;
    QString text = source->text();
    text.replace('\r', ' ').replace('\n', ' ');
    textCursor().insertText(text);
}

// ------------------------------------------------------------ editor

TfrmPythonEditor::TfrmPythonEditor() : TfrmBase(nullptr) {
    setObjectName("frmPythonEditor");
    setWindowTitle("Python Script Editor");
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    // Closing destroys the window, and its destructor then detaches the engine. The next request
    // builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    pagEditor_ = new QTabWidget;
    pagEditor_->setObjectName("pagEditor");
    pagEditor_->setTabPosition(QTabWidget::South);
    pagEditor_->setDocumentMode(true);

    toolBar_ = new QToolBar;
    toolBar_->setObjectName("tbEditor");
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    using TRun = void (*)(TfrmPythonEditor&);
    // Each action is added to the tool bar and to the window itself, so its shortcut does not hang
    // on the tool bar alone. The run function is a plain pointer copied into the slot, as the
    // locals here end with the constructor.
    auto action = [&](const char* name, const char* caption, const char* hint, QStyle::StandardPixmap icon,
                      const QKeySequence& keys, TRun run) {
        QAction* a = toolBar_->addAction(style()->standardIcon(icon), ToQString(Translate(caption)));
        a->setObjectName(name);
        a->setToolTip(ToQString(Translate(hint)));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, run] { Guarded([this, run] { run(*this); }); });
    };
    action("actNew", "Neu", "neue Datei", QStyle::SP_FileIcon, QKeySequence::New,
           [](TfrmPythonEditor& f) { f.NewTab(); });
    action("actOpen", "Öffnen", "Datei öffnen", QStyle::SP_DialogOpenButton, QKeySequence::Open,
           [](TfrmPythonEditor& f) { f.Open(); });
    action("actSave", "Speichern", "Datei speichern", QStyle::SP_DialogSaveButton, QKeySequence::Save,
           [](TfrmPythonEditor& f) { f.Save(); });
    action("actClose", "Schliessen", "Datei schliessen", QStyle::SP_DialogCloseButton, QKeySequence(),
           [](TfrmPythonEditor& f) { f.CloseTab(); });
    action("actExecute", "Ausführen", "Ausführen", QStyle::SP_MediaPlay, QKeySequence(Qt::CTRL | Qt::Key_E),
           [](TfrmPythonEditor& f) { f.Execute(); });

    // The widgets are made without a parent; adding them to the layout and the splitter hands them
    // over to the window.
    edtShell_ = new TPythonConsole;
    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    bottomLayout->addWidget(toolBar_);
    bottomLayout->addWidget(edtShell_);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName("splEditor");
    splitter->addWidget(pagEditor_);
    splitter->addWidget(bottom);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
    resize(820, 640);
}

// The callbacks hold a guarded pointer instead of the console itself. If the engine calls after
// the console is gone, output is dropped and a read gets an empty line.
void TfrmPythonEditor::FormCreate() {
    TfrmBase::FormCreate();
    NewTab();
    QPointer<TPythonConsole> console(edtShell_);
    ScriptConsoleEngine().Attach(
        [console](const std::string& text) {
            if (console) console->Write(text);
        },
        [console]() { return console ? console->ReadInput() : std::string(); });
}

// Empty callbacks replace those of FormCreate, so the engine no longer refers to this window. The
// engine is touched only if it exists, and an exception is caught because it must not leave a
// destructor.
TfrmPythonEditor::~TfrmPythonEditor() {
    if (HasScriptConsoleEngine()) {
        try {
            ScriptConsoleEngine().Attach({}, {});
        } catch (const std::exception&) {
            // The engine is gone already.
        }
    }
    // The slot is cleared only if it still names this window; ClosePythonEditorWindow has emptied
    // it before it deletes.
    if (editorWindow->data() == this) *editorWindow = nullptr;
}

// Null when no tab is open.
QPlainTextEdit* TfrmPythonEditor::ActiveEditor() const {
    return qobject_cast<QPlainTextEdit*>(pagEditor_->currentWidget());
}

// names_ and entries_ must have one element per tab in the same order. Both grow before the tab is
// added, since UpdateCaption reads the name at the tab's index. If Load throws, the new tab stays
// open as an unnamed one.
void TfrmPythonEditor::NewTab(const std::string& name) {
    auto* editor = new QPlainTextEdit;
    editor->setObjectName("edtScript");
    editor->setFont(CodeFont());
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setTabChangesFocus(false);
    SetTabWidth(*editor, 4);
    // The document owns the highlighter and deletes it together with the tab's editor.
    new TPythonHighlighter(editor->document());
    names_.push_back(kNewTab);
    entries_.push_back(nullptr);
    const int tab = pagEditor_->addTab(editor, QString());
    UpdateCaption(tab);
    pagEditor_->setCurrentIndex(tab);
    if (!name.empty()) Load(tab, name);
    editor->setFocus();
}

void TfrmPythonEditor::Load(int tab, const std::string& name) {
    auto* editor = qobject_cast<QPlainTextEdit*>(pagEditor_->widget(tab));
    const auto index = static_cast<size_t>(tab);
    if (IsEntryName(name)) {
        // An entry that no script entry has leaves the tab new and empty.
        if (TScriptEintrag* entry = ScriptEntry(Designation(name))) {
            names_[index] = name;
            // The id is kept besides the name because a designation can change; SaveAs compares it
            // to recognise the entry.
            entries_[index] = entry->GetId();
            editor->setPlainText(ToQString(entry->ScriptTextMember()->GetStringRepresentation(1)));
        }
    } else {
        std::error_code error;
        // Checked before the name is taken over, so a failed load does not tie the tab to a file
        // that is not there.
        if (!std::filesystem::is_regular_file(name, error)) throw ExonBusinessRuleError(nullptr, "", nullptr, Translate("File existiert nicht"));
        names_[index] = name;
        editor->setPlainText(ToQString(ReadFile(name)));
    }
    editor->document()->setModified(false);
    UpdateCaption(tab);
}

// A file shows only its last part, "job.py" for "scripts/job.py", with the whole path in the tool
// tip. Entry names are shown whole, while the placeholder, though it looks like one, is
// translated.
void TfrmPythonEditor::UpdateCaption(int tab) {
    const std::string& name = names_[static_cast<size_t>(tab)];
    QString caption = name == kNewTab ? ToQString(Translate(kNewTab)) : QFileInfo(ToQString(name)).fileName();
    if (IsEntryName(name) && name != kNewTab) caption = ToQString(name);
    pagEditor_->setTabText(tab, caption);
    pagEditor_->setTabToolTip(tab, ToQString(name));
}

void TfrmPythonEditor::Open() {
    QFileDialog dialog(this, ToQString(Translate("Datei öffnen")));
    dialog.setObjectName("dlgOpen");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"Python (*.py)", ToQString(Translate("Alle Dateien")) + " (*)"});
    dialog.setDefaultSuffix("py");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    NewTab(FromQString(dialog.selectedFiles().first()));
}

// False means that no tab is open or the dialog was cancelled; a failed write throws instead. A
// tab that already has a name is written without asking.
bool TfrmPythonEditor::Save() {
    const int tab = pagEditor_->currentIndex();
    if (tab < 0) return false;
    const std::string name = names_[static_cast<size_t>(tab)];
    if (name != kNewTab) {
        SaveAs(tab, name);
        return true;
    }
    QFileDialog dialog(this, ToQString(Translate("File speichern")));
    dialog.setObjectName("dlgSave");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({"Python (*.py)", ToQString(Translate("Alle Dateien")) + " (*)"});
    dialog.setDefaultSuffix("py");
    dialog.selectFile(QString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    SaveAs(tab, FromQString(dialog.selectedFiles().first()));
    return true;
}

// The tab takes over name, id and the unmodified state only after the write has succeeded. If
// anything throws before that, it keeps its old name and its modified mark.
void TfrmPythonEditor::SaveAs(int tab, const std::string& name) {
    auto* editor = qobject_cast<QPlainTextEdit*>(pagEditor_->widget(tab));
    const auto index = static_cast<size_t>(tab);
    const std::string text = FromQString(editor->toPlainText());
    if (IsEntryName(name)) {
        // Only into the entry the tab came from, and only while it still has
        // the designation: never into another entry, never a lost write.
        const std::string designation = Designation(name);
        TScriptEintrag* entry = ScriptEntry(designation);
        // If the tab was loaded from entry 7, "Report", and entry 9 now bears that designation,
        // the search finds 9. The ids differ and nothing is written. Without a remembered id the
        // designation alone decides.
        if (!entry || (entries_[index] && entry->GetId() != entries_[index]))
            throw ExonBusinessRuleError(nullptr, "", nullptr, Format(Translate("Der Skripteintrag \"%s\" existiert nicht mehr oder heisst jetzt "
                                                         "anders: das Skript wurde nicht gespeichert."),
                                               {designation}));
        if (!MemberMayModify(entry, "scriptText"))
            throw EGuiError(Format(Translate("Sie dürfen das Skript des Skripteintrags \"%s\" nicht ändern."), {designation}));
        // Uses the same representation, 1, that Load reads.
        entry->ScriptTextMember()->SetStringRepresentation(1, text);
        GetSyncManager().UpdateDatabase();
        entries_[index] = entry->GetId();
    } else {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << text;
        // The final line end goes only into the file, not into the editor: "a" is written as
        // "a\n", "a\n" stays as it is, and an empty script gives an empty file.
        if (!text.empty() && text.back() != '\n') out << '\n';
        // Buffered data may reach the disk only on closing, so the stream's state is tested
        // afterwards to catch late write errors too.
        out.close();
        if (!out) throw ExonBusinessRuleError(nullptr, "", nullptr, Format(Translate("Die Datei %s kann nicht geschrieben werden."), {name}));
        entries_[index] = nullptr;
    }
    names_[index] = name;
    editor->document()->setModified(false);
    UpdateCaption(tab);
}

// removeTab only takes the page out and does not delete it, so the widget is fetched beforehand
// and deleted here. Both lists lose the same index, or the later tabs would be paired with the
// wrong names and entries.
void TfrmPythonEditor::CloseTab() {
    const int tab = pagEditor_->currentIndex();
    if (tab < 0) return;
    QWidget* editor = pagEditor_->widget(tab);
    pagEditor_->removeTab(tab);
    delete editor;
    names_.erase(names_.begin() + tab);
    entries_.erase(entries_.begin() + tab);
}

void TfrmPythonEditor::Execute() {
    QPlainTextEdit* editor = ActiveEditor();
    if (!editor) return;
    // A cancelled save dialog does not stop the run.
    Save();
    // Read after saving, because the save may just have given the tab its name. A tab still
    // unnamed runs with an empty source.
    const std::string name = names_[static_cast<size_t>(pagEditor_->currentIndex())];
    const std::string source = name == kNewTab ? std::string() : name;
    const std::string text = FromQString(editor->toPlainText());
    // The prompt returns at the end of the run even if the script's execution throws.
    struct TPrompt {
        TPythonConsole& console;
        ~TPrompt() { console.EnsurePrompt(); }
    } prompt{*edtShell_};
    ScriptConsoleEngine().RunScript(text, nullptr, source);
}

// ------------------------------------------------------------ the one window

TfrmPythonEditor* PythonEditor() { return editorWindow->data(); }

// A second call reuses the open window and brings it to the front. A name is opened in it as well;
// an empty one only shows the window.
TfrmPythonEditor& ShowPythonEditorWindow(const std::string& name) {
    if (!*editorWindow) {
        // The engine before the window: a missing one says so, no window.
        ScriptConsoleEngine();
        *editorWindow = TfrmBase::Create<TfrmPythonEditor>();
    }
    TfrmPythonEditor& window = **editorWindow;
    window.show();
    window.raise();
    window.activateWindow();
    if (!name.empty()) window.OpenFile(name);
    return window;
}

void ClosePythonEditorWindow() {
    if (TfrmPythonEditor* window = editorWindow->data()) {
        *editorWindow = nullptr;
        // The slot is already empty at this point, so PythonEditor() gives null while the window
        // is being torn down.
        delete window;
    }
}

}  // namespace kalmor
