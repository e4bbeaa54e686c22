/*
 * Builds indented log lines, keeps them in memory and mirrors them to a window, and puts questions
 * to the user. Log is where text becomes a line: the indenting helpers and Separator go through
 * it, and it feeds the callback, the stored list and the window in that order. The handler, the
 * window factory and the query handler share one process state, whose reset drops all three.
 */
#include "persistence/mapping/KernLogHandler.h"

#include <fstream>

#include "base/ProcessValue.h"
#include "foundation/AbstractGui.h"

namespace kalmor {

namespace {

struct LogState {
    std::function<std::unique_ptr<TKernLogForm>()> formFactory;
    std::function<int(const std::string&, const std::string&)> queryHandler;
    std::unique_ptr<TKernLogHandler> handler;
};

constinit ProcessValue<LogState> state{"persistence.KernLogHandler", [](LogState& s) {
    s.handler.reset();
    s.formFactory = nullptr;
    s.queryHandler = nullptr;
}};

LogState& State() { return *state; }

// The message-box flags of a yes/no question (Yes/No buttons, question icon) and its Yes answer.

}  // namespace

void SetKernLogFormFactory(std::function<std::unique_ptr<TKernLogForm>()> factory) {
    State().formFactory = std::move(factory);
}

TKernLogHandler& GlobalKernLogHandler() {
    LogState& s = State();
    if (!s.handler) s.handler = std::make_unique<TKernLogHandler>();
    return *s.handler;
}

TKernLogForm& TKernLogHandler::GetLogForm() {
    if (!form_) {
        // The factory is consulted only while no window exists, so one installed later has no
        // effect on a window already made.
        const auto& factory = State().formFactory;
        form_ = factory ? factory() : std::make_unique<TKernLogForm>();
    }
    return *form_;
}

void TKernLogHandler::Log(const std::string& text) {
    std::string line;
    // Runs once even at level 0: with the default two blanks, level 0 gives two blanks and level 2
    // gives six.
    for (int i = 0; i <= indentLevel_; ++i) line += indentText_;
    line += text;
    if (onLog_) onLog_(onLogData_, line);
    lines_.push_back(line);
    // Creates the window even in a silent run, where Show leaves it alone.
    TKernLogForm& form = GetLogForm();
    form.AppendLine(line);
    form.ProcessMessages();
}

void TKernLogHandler::LogAndIndent(const std::string& text) {
    Log(text);
    Indent();
}

void TKernLogHandler::OutdentAndLog(const std::string& text) {
    Outdent();
    Log(text);
}

void TKernLogHandler::Outdent() {
    if (indentLevel_ > 0) --indentLevel_;
}

void TKernLogHandler::Separator() {
    Log("");
    Log("-={++++}=-");
    Log("");
}

void TKernLogHandler::Clear() {
    lines_.clear();
    // Tests form_ directly, so that clearing does not create a window.
    if (form_) form_->ClearText();
}

void TKernLogHandler::Show() {
    if (!silent_) GetLogForm().Show();
}

void TKernLogHandler::StartLog(bool silent) {
    indentLevel_ = 0;
    Clear();
    // Must precede Show, which reads silent_ to decide whether to open the window.
    silent_ = silent;
    Show();
    if (form_) form_->ProcessMessages();
}

void TKernLogHandler::SetActivity(const std::string& text) { GetLogForm().SetCaption("Logging Activity: " + text); }

void TKernLogHandler::SaveLog() {
    std::string fileName;
    if (!GetGuiHelper()->SelectFile("Save Log As", "", fileName, "Kern.log")) return;
    SaveLogToFile(fileName);
}

void TKernLogHandler::SaveLogToFile(const std::string& fileName) const {
    // Binary mode keeps the library from translating the explicit line ends written below.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw Exception(Format("Cannot create file \"%s\"", {fileName}));
    for (const auto& line : lines_) out << line << "\r\n";
    if (!out) throw Exception(Format("Cannot write file \"%s\"", {fileName}));
}

void SetKernQueryUserHandler(std::function<int(const std::string&, const std::string&)> handler) {
    State().queryHandler = std::move(handler);
}

int QueryUser(const std::string& caption, const std::string& question) {
    const std::string text = question.empty() ? std::string("What do you think?") : question;
    const std::string title = caption.empty() ? std::string("User Query") : caption;
    // An installed handler takes the title first and its answer is returned unchanged; MsgBox
    // takes the text first.
    if (const auto& handler = State().queryHandler) return handler(title, text);
    return GetGuiHelper()->MsgBox(text, title, {TMsgButtons::YesNo, TMsgIcon::Question}) == TMsgAnswer::Yes ? kqaYes
                                                                                                        : kqaNo;
}

}  // namespace kalmor
