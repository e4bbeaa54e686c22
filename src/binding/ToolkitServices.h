#pragma once
// What the binding framework needs of a widget library, as small interfaces
// that the widget layer implements (and ManualToolkit.h for tests and for
// programs without windows):
// - IEventLoop: posting a pass to the event loop (run later on the main
//   thread, in the order posted) and timers that fire on the main thread;
// - ISound: the beep of a refused entry;
// - IClipboard: the clipboard's text;
// - IQueuePoster and IQueuePosterFactory: the messenger of the display queue
//   (binding/KernDisplayQueue.h), a hidden window in a widget library;
// - ICanvas: what renderers paint on.
// Colours and fonts are values (binding/Color.h, binding/FontSpec.h); the
// objects of a drag in progress are a TDragList (binding/DragList.h).
// Everything here is used on the main thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kalmor {

using TTimerId = std::uint64_t;

class IEventLoop {
public:
    virtual ~IEventLoop() = default;
    // Runs pass once, later, on the main thread. Passes run in the order
    // they were posted; a pass posted while passes run waits for the next
    // round of the loop.
    virtual void Post(std::function<void()> pass) = 0;
    // A timer that calls fired every interval (at least 1 ms) until it is
    // stopped. Answers an id that is never 0 and never used again.
    virtual TTimerId StartTimer(std::chrono::milliseconds interval, std::function<void()> fired) = 0;
    // Stops a timer; an unknown or stopped id is ignored. A timer may stop
    // itself (or another) from its own handler.
    virtual void StopTimer(TTimerId id) = 0;
};

class ISound {
public:
    virtual ~ISound() = default;
    virtual void Beep() = 0;
};

class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual bool HasText() = 0;
    // The clipboard's text (UTF-8); empty when it holds none.
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
};

class IQueuePoster;

// Where a poster delivers what was posted to it.
class IQueuePosterTarget {
public:
    virtual ~IQueuePosterTarget() = default;
    virtual void PassArrived(IQueuePoster& poster) = 0;
    // The target frees the poster here (or later); the poster must not be
    // touched by its delivery afterwards.
    virtual void RetireArrived(IQueuePoster& poster) = 0;
};

// A pass and a retire posted to a poster arrive later at its target, on the
// main thread, in the order posted, after the handler that posted them has
// returned. A poster that is freed drops what it has not delivered yet.
class IQueuePoster {
public:
    virtual ~IQueuePoster() = default;
    virtual void PostPass() = 0;
    virtual void PostRetire() = 0;
};

class IQueuePosterFactory {
public:
    virtual ~IQueuePosterFactory() = default;
    // The target outlives the poster.
    virtual std::unique_ptr<IQueuePoster> CreatePoster(IQueuePosterTarget& target) = 0;
};

struct TKernRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

enum class TKernAlignment { Left, Right, Center };

// How ICanvas::DrawText places a text: horizontally by the alignment
// (vertically centred), wrapped at word ends, and with "&" shown as it is
// (NoPrefix) or marking the next letter as a shortcut.
struct TKernDrawFlags {
    TKernAlignment Alignment = TKernAlignment::Left;
    bool WordBreak = false;
    bool NoPrefix = false;
    friend bool operator==(const TKernDrawFlags&, const TKernDrawFlags&) = default;
};

// A surface that renderers paint cells on; the widget layer's painter
// implements it. The base renderer paints nothing; the text renderers fill
// the cell with the canvas's brush and draw their text clipped to a
// rectangle.
class ICanvas {
public:
    virtual ~ICanvas() = default;
    virtual void FillRect(const TKernRect&) {}
    virtual void DrawText(const std::string&, const TKernRect&, TKernDrawFlags) {}
};

}  // namespace kalmor
