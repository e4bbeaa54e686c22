#pragma once
// TfrmLogviewer: the live view of the program's log. Its appender on the
// root logger "kalmor" (foundation/xonLoggerU.h) formats each event as
// "hh:nn:ss <logger> - <message>" and keeps every level but warn; the
// collector may run on any thread that logs and only appends the trimmed
// line to the pending list under the window's lock. Every 500 ms, on the
// main thread, the pending lines move into the list box; when its last line
// was selected, the new last line is selected, so a view that follows the
// end keeps following. "Übernehmen" sets the logger of each name of
// "Debug-Quellen:" (split at commas and blanks, double quotes keep a name
// with blanks together) to debug; "Anzeige löschen" empties the list,
// "Speichern..." writes it to a file.
//
// There is one viewer at a time (ShowLogviewer); closing frees it. The
// appender is detached when the window goes.
#include <QTimer>

#include <mutex>
#include <string>
#include <vector>

#include "gui/forms/BaseForms.h"

class QFileDialog;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kalmor {

struct LogEvent;

class TfrmLogviewer : public TfrmBase {
public:
    TfrmLogviewer();
    ~TfrmLogviewer() override;

    QLineEdit& Logsources() const { return *edtLogsources_; }
    QListWidget& Log() const { return *memLog_; }
    QPushButton& ApplyButton() const { return *btnApply_; }
    QPushButton& SaveButton() const { return *btnSave_; }
    QPushButton& ClearButton() const { return *btnClear_; }
    QTimer& Timer() { return tmrLog_; }

    // The line of an event in the list ("" for a warning, which is not
    // shown).
    static std::string LineOf(const LogEvent& event);
    // Appends a line to the pending list (any thread).
    void Collect(const std::string& line);
    // The timer's step: moves the pending lines into the list box.
    void TransferPending();
    void btnApplyClick();
    void btnClearClick();
    // The save dialog btnSaveClick runs (for a test to answer).
    QFileDialog* MakeSaveDialog();
    void btnSaveClick();
    // The list box lines, one a line.
    std::string LinesText() const;

protected:
    void FormCreate() override;

private:
    QLineEdit* edtLogsources_;
    QPushButton* btnApply_;
    QPushButton* btnSave_;
    QPushButton* btnClear_;
    QListWidget* memLog_;
    QTimer tmrLog_;
    std::mutex lock_;
    std::vector<std::string> pending_;
    std::string appenderName_;
};

// The names of a "Debug-Quellen:" text: split at commas and blanks, double
// quotes keep a name with blanks together; no empty names.
std::vector<std::string> SplitLogSources(const std::string& text);

// Creates the one viewer when none is open, and shows it.
TfrmLogviewer* ShowLogviewer();
// The open viewer; nullptr when none is.
TfrmLogviewer* Logviewer();

}  // namespace kalmor
