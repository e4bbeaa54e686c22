#pragma once
// The persistence log: one process-wide indented list of lines that storage
// generation and cleaning write into, mirrored into a log window (shown
// unless the run is silent) and passed line by line to an optional callback.
// And the user query with its four answers (Yes All, Yes, No, No All).
//
// The windows belong to the desktop: it installs a window factory and a
// query handler. Without them the log window is a hidden text holder, and
// the query asks the GUI helper of the process with a yes/no message box.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"

namespace kalmor {

// The log window: a caption and a read-only text box.
class TKernLogForm {
public:
    virtual ~TKernLogForm() = default;
    virtual void SetCaption(const std::string& caption) { caption_ = caption; }
    const std::string& GetCaption() const { return caption_; }
    // Appends a line to the text box and moves the caret to its end.
    virtual void AppendLine(const std::string& line) { text_.push_back(line); }
    virtual void ClearText() { text_.clear(); }
    const std::vector<std::string>& GetText() const { return text_; }
    virtual void Show() { visible_ = true; }
    bool GetVisible() const { return visible_; }
    // Lets the window system handle pending messages (repaint).
    virtual void ProcessMessages() {}

private:
    std::string caption_ = "Kern";
    std::vector<std::string> text_;
    bool visible_ = false;
};

// The desktop installs its window class; an empty factory gives the plain
// TKernLogForm.
void SetKernLogFormFactory(std::function<std::unique_ptr<TKernLogForm>()> factory);

class TKernLogHandler {
public:
    using TOnLog = std::function<void(void* userData, const std::string& line)>;

    void Log(const std::string& text);
    template <class... A>
    void LogFmt(const char* format, const A&... args) {
        Log(Format(format, {FormatArg(args)...}));
    }
    void LogAndIndent(const std::string& text);
    template <class... A>
    void LogFmtAndIndent(const char* format, const A&... args) {
        LogAndIndent(Format(format, {FormatArg(args)...}));
    }
    void OutdentAndLog(const std::string& text);
    void Indent() { ++indentLevel_; }
    void Outdent();
    void Separator();
    void Clear();
    void Show();
    void StartLog(bool silent);
    void SetActivity(const std::string& text);
    // Asks for a file through the GUI helper and saves the lines into it;
    // nothing when the user cancels.
    void SaveLog();
    // Writes the lines into a file, one a line.
    void SaveLogToFile(const std::string& fileName) const;

    const std::vector<std::string>& GetLines() const { return lines_; }
    bool GetSilent() const { return silent_; }
    int GetIndentLevel() const { return indentLevel_; }
    const std::string& GetIndentText() const { return indentText_; }
    void SetOnLog(TOnLog onLog, void* userData) {
        onLog_ = std::move(onLog);
        onLogData_ = userData;
    }
    // The window, created on first use.
    TKernLogForm& GetLogForm();
    // The window when it exists.
    TKernLogForm* FindLogForm() const { return form_.get(); }

private:
    std::vector<std::string> lines_;
    bool silent_ = false;
    std::unique_ptr<TKernLogForm> form_;
    int indentLevel_ = 0;
    std::string indentText_ = "  ";
    TOnLog onLog_;
    void* onLogData_ = nullptr;
};

// The handler of the process, created on first use (the process reset frees it).
TKernLogHandler& GlobalKernLogHandler();

// The answers of the user query.
enum TKernQueryAnswer { kqaYesAll = 0, kqaYes = 1, kqaNo = 2, kqaNoAll = 3 };

// Asks the user; an empty question asks "What do you think?". Closing the
// dialog without an answer answers No.
int QueryUser(const std::string& caption, const std::string& question);
// The desktop installs its dialog; an empty handler goes back to the GUI
// helper's message box (Yes answers Yes, anything else No).
void SetKernQueryUserHandler(std::function<int(const std::string& caption, const std::string& question)> handler);

}  // namespace kalmor
