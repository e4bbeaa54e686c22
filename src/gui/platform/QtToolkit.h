#pragma once
// The toolkit services of binding/ToolkitServices.h on Qt, for the desktop:
// - passes (IEventLoop::Post) and the display queue's pass and retire
//   (IQueuePoster) are events posted to one hidden QObject of the toolkit;
//   a poster that is freed drops its events that have not arrived;
// - timers are QTimers of that object;
// - the beep is QApplication::beep, the clipboard QGuiApplication's.
// Needs a QApplication; main thread only, like everything of the binding.
#include <map>
#include <memory>

#include "binding/ToolkitServices.h"

class QObject;
class QTimer;

namespace kalmor {

class TQtToolkit : public IEventLoop, public IQueuePosterFactory, public ISound, public IClipboard {
public:
    TQtToolkit();
    // Drops every pass not yet run and stops every timer.
    ~TQtToolkit() override;
    TQtToolkit(const TQtToolkit&) = delete;
    TQtToolkit& operator=(const TQtToolkit&) = delete;

    void Post(std::function<void()> pass) override;
    TTimerId StartTimer(std::chrono::milliseconds interval, std::function<void()> fired) override;
    void StopTimer(TTimerId id) override;
    std::unique_ptr<IQueuePoster> CreatePoster(IQueuePosterTarget& target) override;

    void Beep() override;
    bool HasText() override;
    std::string GetText() override;
    void SetText(const std::string& text) override;

    // The hidden object that the passes and the posters' events go to.
    QObject& Receiver() const;
    int TimerCount() const { return static_cast<int>(timers_.size()); }

private:
    class TReceiver;
    class TPoster;
    std::unique_ptr<TReceiver> receiver_;
    std::map<TTimerId, QTimer*> timers_;
    TTimerId lastTimer_ = 0;
};

}  // namespace kalmor
