#pragma once
// The VB script editor (TfrmScriptEditor, "VB Script Editor"): the code
// editor memCode ("Script Code"), the status panel pnlErrors and the buttons
// "Datei öffnen...", "Datei speichern..." and "Ausführen". There is no
// VBScript engine in this program, so Execute never runs anything: with
// [CloudServer] RestrictedScripting=Y it raises "Execution of VB is not
// allowed by scripting restrictions."; otherwise pnlErrors says that
// VBScript is not supported. Without a session the window is not made
// ("TfrmScriptEditor.FormCreate: no session."). One window at a time;
// closing frees it. Main thread only.
#include <QPointer>

#include <string>

#include "app/ScriptWindows.h"
#include "gui/forms/BaseForms.h"

class QLabel;
class QPlainTextEdit;

namespace kalmor {

// kVbRestricted, kVbNotSupported and the refusal: app/ScriptWindows.h.

class TfrmScriptEditor : public TfrmBase {
public:
    ~TfrmScriptEditor() override;

    void Execute();
    void LoadFile();
    void SaveFile();
    // Loads the file into the editor.
    void LoadFrom(const std::string& path);

    QPlainTextEdit& Code() const { return *memCode_; }
    QLabel& Errors() const { return *pnlErrors_; }

protected:
    friend class TfrmBase;
    TfrmScriptEditor();

private:
    QPlainTextEdit* memCode_;
    QLabel* pnlErrors_;
};

TfrmScriptEditor* ScriptEditor();
TfrmScriptEditor& ShowScriptEditorWindow();
void CloseScriptEditorWindow();

}  // namespace kalmor
