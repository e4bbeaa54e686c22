/*
 * Carries the binding's passes, queue posters, timers, beep and clipboard over to Qt. Post and the
 * posters put events on Qt's queue, addressed to one hidden receiver; its event method later runs
 * the pass or looks up the poster by id and calls that poster's target. Timers are children of the
 * same receiver. Whatever runs from the event loop goes through Guarded, so an error ends at the
 * program's error handler. The destructor cuts the surviving posters loose before the receiver
 * goes.
 */
#include "gui/platform/QtToolkit.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/ExceptionsGui.h"
#include "gui/platform/Guarded.h"
#include "base/Exception.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

// Both types lie above QEvent::User, the range Qt leaves to applications, and must differ, since
// the receiver casts the event by its type.
const QEvent::Type kPassEvent = static_cast<QEvent::Type>(QEvent::User + 0x101);
const QEvent::Type kPosterEvent = static_cast<QEvent::Type>(QEvent::User + 0x102);

class TPassEvent : public QEvent {
public:
    explicit TPassEvent(std::function<void()> pass) : QEvent(kPassEvent), Pass(std::move(pass)) {}
    std::function<void()> Pass;
};

class TPosterEvent : public QEvent {
public:
    // Carries the poster's id instead of a pointer, because the poster may be freed while the
    // event waits.
    TPosterEvent(std::uint64_t poster, bool retire) : QEvent(kPosterEvent), Poster(poster), Retire(retire) {}
    std::uint64_t Poster;
    bool Retire;
};

}  // namespace

// The one hidden object: runs the passes and hands the posters' events to
// the posters that still live.
class TQtToolkit::TReceiver : public QObject {
public:
    // Holds the living posters only: each enters itself on construction and leaves in its
    // destructor.
    std::map<std::uint64_t, TPoster*> Posters;
    // Counts up and is never set back, so a late event of a freed poster cannot reach a newer one.
    std::uint64_t LastPoster = 0;

    bool event(QEvent* event) override;
};

// A poster that outlives its toolkit (the display queue frees its poster
// later) posts nothing any more.
class TQtToolkit::TPoster : public IQueuePoster {
public:
    TPoster(TReceiver& receiver, IQueuePosterTarget& target)
        : receiver_(&receiver), target_(target), id_(++receiver.LastPoster) {
        receiver_->Posters[id_] = this;
    }
    ~TPoster() override {
        if (receiver_) receiver_->Posters.erase(id_);
    }
    void PostPass() override {
        if (receiver_) QCoreApplication::postEvent(receiver_, new TPosterEvent(id_, false));
    }
    void PostRetire() override {
        if (receiver_) QCoreApplication::postEvent(receiver_, new TPosterEvent(id_, true));
    }
    void Arrived(bool retire) {
        if (retire)
            target_.RetireArrived(*this);
        else
            target_.PassArrived(*this);
    }
    // Called while the toolkit is destroyed; from then on both posts do nothing and the destructor
    // leaves the vanished map alone.
    void Orphan() { receiver_ = nullptr; }

private:
    TReceiver* receiver_;
    IQueuePosterTarget& target_;
    std::uint64_t id_;
};

bool TQtToolkit::TReceiver::event(QEvent* event) {
    if (event->type() == kPassEvent) {
        // Moved out of the event, which Qt owns and deletes after delivery.
        std::function<void()> pass = std::move(static_cast<TPassEvent*>(event)->Pass);
        if (pass) Guarded(pass);
        return true;
    }
    if (event->type() == kPosterEvent) {
        auto* posted = static_cast<TPosterEvent*>(event);
        auto found = Posters.find(posted->Poster);
        // Neither the iterator nor the poster is used after this call, so the target may free the
        // poster in it.
        if (found != Posters.end()) Guarded([&] { found->second->Arrived(posted->Retire); });
        return true;
    }
    return QObject::event(event);
}

TQtToolkit::TQtToolkit() : receiver_(std::make_unique<TReceiver>()) {
    if (!QCoreApplication::instance()) throw Exception("TQtToolkit: no QApplication");
}

TQtToolkit::~TQtToolkit() {
    for (auto& [id, timer] : timers_) delete timer;
    // Must come before the receiver is freed, or a poster destroyed later would erase itself from
    // a dead map.
    for (auto& [id, poster] : receiver_->Posters) poster->Orphan();
    // Deletes the waiting events together with the closures they hold.
    QCoreApplication::removePostedEvents(receiver_.get());
}

void TQtToolkit::Post(std::function<void()> pass) {
    QCoreApplication::postEvent(receiver_.get(), new TPassEvent(std::move(pass)));
}

TTimerId TQtToolkit::StartTimer(std::chrono::milliseconds interval, std::function<void()> fired) {
    // The first id is 1, so 0 is not handed out at the start.
    const TTimerId id = ++lastTimer_;
    auto* timer = new QTimer(receiver_.get());
    // An interval of 0 or less becomes 1 millisecond.
    timer->setInterval(static_cast<int>(std::max<std::chrono::milliseconds::rep>(interval.count(), 1)));
    QObject::connect(timer, &QTimer::timeout, receiver_.get(), [fired = std::move(fired)] {
        // A copy: the handler may stop its own timer.
        const std::function<void()> call = fired;
        if (call) Guarded(call);
    });
    timers_[id] = timer;
    timer->start();
    return id;
}

void TQtToolkit::StopTimer(TTimerId id) {
    auto found = timers_.find(id);
    // An unknown or already stopped id is ignored, so stopping twice does no harm.
    if (found == timers_.end()) return;
    found->second->stop();
    // Later: the timer may be stopping itself from its own handler.
    found->second->deleteLater();
    // The id is dropped at once, so TimerCount no longer counts a timer that still waits for its
    // deletion.
    timers_.erase(found);
}

std::unique_ptr<IQueuePoster> TQtToolkit::CreatePoster(IQueuePosterTarget& target) {
    return std::make_unique<TPoster>(*receiver_, target);
}

void TQtToolkit::Beep() { QApplication::beep(); }

bool TQtToolkit::HasText() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // No clipboard, or one without text, gives false.
    return clipboard && !clipboard->text().isEmpty();
}

std::string TQtToolkit::GetText() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a clipboard the result is an empty string, the same as for an empty one.
    return clipboard ? FromQString(clipboard->text()) : std::string();
}

void TQtToolkit::SetText(const std::string& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ToQString(text));
}

QObject& TQtToolkit::Receiver() const { return *receiver_; }

}  // namespace kalmor
