#pragma once
// The Python script editor (TfrmPythonEditor, "Python Script Editor"): tabs
// of Python scripts (files, or script entries "<designation>" of the
// database) above a tool bar ("Neu", "Öffnen", "Speichern", "Schliessen",
// "Ausführen") and the Python console (TPythonConsole), both over the engine
// of app/ScriptConsole.h.
//
// A tab's name is its file path, "<" + designation + ">" for a script entry,
// or "<leer>" for a new tab. Only entries the user may read open; saving a
// script entry's tab needs the write right on its script ("Sie dürfen das
// Skript des Skripteintrags "<designation>" nicht ändern."), writes the text
// into the entry's ScriptText and saves; when the entry the tab was opened from
// is gone or has another designation since, saving raises
// "Der Skripteintrag "<designation>" existiert nicht mehr oder heisst jetzt
// anders: das Skript wurde nicht gespeichert." and writes nothing.
// Execute saves the tab first (a new tab asks for a file name; cancelling
// still runs), runs its text, and ends with a bare prompt in the console.
//
// The console: the last line holds the prompt ">>> " and the user's input
// (from column 5). Keys that would move, select or delete into the prompt,
// typing and Enter off the last line, and mouse placements into the prompt
// are ignored. Enter runs the input as a command: a value's text is shown
// on its own line, Python's output and error reports as they are written,
// then a new prompt. Ctrl+Up and Ctrl+Down walk the history of commands.
// While Python reads a line (input()), the console waits for Enter and
// hands over what was typed behind the output on the last line.
//
// One window at a time (ShowPythonEditor of app/ScriptWindows.h); closing
// frees it. Main thread only.
#include <QPlainTextEdit>
#include <QPointer>

#include <string>
#include <vector>

#include "gui/forms/BaseForms.h"

class QEventLoop;
class QTabWidget;
class QToolBar;
class QAction;

namespace kalmor {

class TKernObjectId;

extern const char* const kConsolePrompt;  // ">>> "
// The font of the code editors: Courier New, else the system's fixed font.
QFont CodeFont();

class TPythonConsole : public QPlainTextEdit {
public:
    explicit TPythonConsole(QWidget* parent = nullptr);
    ~TPythonConsole() override;

    // Appends the text as lines (the engine's output).
    void Write(const std::string& text);
    // Starts a new prompt line unless the last line is the bare prompt.
    void EnsurePrompt();
    // Runs the command as Enter does (without touching the last line).
    void ExecuteCommand(const std::string& command);
    // Python's input request: waits for Enter; answers the typed text.
    std::string ReadInput();

    std::string LastLine() const;
    const std::vector<std::string>& History() const { return history_; }
    int HistoryPosition() const { return historyPosition_; }
    bool Reading() const { return reading_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool OnLastLine() const;
    int Column() const;  // the caret's column, counted from 1
    void AppendLine(const std::string& line);
    void FlushPending();
    void ReplaceLastLine(const std::string& text);
    void MoveToEnd();
    void Enter();
    void ShowHistory(int position);

    std::vector<std::string> history_;
    int historyPosition_ = -1;
    bool reading_ = false;
    bool running_ = false;
    int inputColumn_ = 0;  // where the typed input of a reading begins
    std::string pending_;  // output written without its line end yet
    QEventLoop* wait_ = nullptr;
};

class TfrmPythonEditor : public TfrmBase {
public:
    ~TfrmPythonEditor() override;

    // A new tab; with a name, loads the file or the script entry into it.
    void NewTab(const std::string& name = "");
    // Opens a new tab for a file path or a script entry "<designation>".
    void OpenFile(const std::string& name) { NewTab(name); }
    // The actions of the tool bar, on the active tab.
    void Open();
    // Answers whether the tab was saved (false: the save dialog was
    // cancelled).
    bool Save();
    void CloseTab();
    void Execute();

    QTabWidget& Tabs() const { return *pagEditor_; }
    TPythonConsole& Console() const { return *edtShell_; }
    QPlainTextEdit* ActiveEditor() const;
    // The name of each tab (path, "<designation>" or "<leer>").
    const std::vector<std::string>& TabNames() const { return names_; }

protected:
    friend class TfrmBase;
    TfrmPythonEditor();
    void FormCreate() override;

private:
    void Load(int tab, const std::string& name);
    void SaveAs(int tab, const std::string& name);
    void UpdateCaption(int tab);

    QTabWidget* pagEditor_;
    TPythonConsole* edtShell_;
    QToolBar* toolBar_;
    std::vector<std::string> names_;
    // The script entry each tab was opened from or saved to (nullptr else).
    std::vector<TKernObjectId*> entries_;
};

// The window while it exists.
TfrmPythonEditor* PythonEditor();
// Shows the window (made on first use); with a name, opens it in a new tab.
TfrmPythonEditor& ShowPythonEditorWindow(const std::string& name = "");
void ClosePythonEditorWindow();

}  // namespace kalmor
