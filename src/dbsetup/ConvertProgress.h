#pragma once
// The progress of a database conversion: what a progress window offers the
// converter (IProgress; the desktop's window implements it), a record of
// that state for a caller without a window (TProgressRecord: a dialog or a
// test reads it, and sets its cancel), and the log appender
// "ConvertProgress" that turns the conversion's log lines into progress
// messages.
//
// The appender hands on the events of the logger "kalmor.convert" (and the
// loggers below it) of level info and above that are logged on the thread
// that made it; lines of other threads and categories are not the
// conversion's. The persistence log (the table creation's "Creating Table:
// %s") is routed to the same callback while the appender lives.
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace kalmor {

class IProgress {
public:
    virtual ~IProgress() = default;
    virtual int64_t GetMax() = 0;
    virtual void SetMax(int64_t max) = 0;
    virtual int64_t GetPosition() = 0;
    virtual void SetPosition(int64_t position) = 0;
    // True once the user pressed its cancel button.
    virtual bool Cancelled() = 0;
    // The main line; clears the count line.
    virtual void SetText(const std::string& text) = 0;
    // The second line.
    virtual void SetCountText(const std::string& text) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // Position + n, then the window shows.
    virtual void StepBy(int64_t n) = 0;
    virtual void Hide() = 0;
};

// The progress as a record.
class TProgressRecord : public IProgress {
public:
    int64_t GetMax() override { return Max; }
    void SetMax(int64_t max) override { Max = max; }
    int64_t GetPosition() override { return Position; }
    void SetPosition(int64_t position) override { Position = position; }
    bool Cancelled() override { return CancelPressed; }
    void SetText(const std::string& text) override {
        Text = text;
        CountText.clear();
    }
    void SetCountText(const std::string& text) override { CountText = text; }
    void SetCaption(const std::string& caption) override { Caption = caption; }
    void StepBy(int64_t n) override {
        Position += n;
        Visible = true;
    }
    void Hide() override { Visible = false; }

    int64_t Max = 0;
    int64_t Position = 0;
    std::string Text, CountText, Caption;
    bool Visible = false;
    bool CancelPressed = false;  // set by the reader to cancel
};

// Attaches the appender "ConvertProgress" (replacing one of that name) and
// the persistence log's callback; both are detached when it goes. onEvent
// receives the message of each event (its errors go no further: the log
// never fails its caller); onLine each line of the persistence log, whose
// errors reach the writer of the line (a cancel ends the table creation).
class TConvertProgressAppender {
public:
    using TOnMessage = std::function<void(const std::string& message)>;
    TConvertProgressAppender(TOnMessage onEvent, TOnMessage onLine);
    ~TConvertProgressAppender();
    TConvertProgressAppender(const TConvertProgressAppender&) = delete;
    TConvertProgressAppender& operator=(const TConvertProgressAppender&) = delete;

    static constexpr const char* kName = "ConvertProgress";

private:
    TOnMessage onEvent_, onLine_;
    std::thread::id thread_;
};

}  // namespace kalmor
