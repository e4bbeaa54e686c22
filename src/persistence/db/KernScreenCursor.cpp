/*
 * Holds one optional manager and the user interface hooks in a shared process value, and turns
 * bursts of Busy calls into one showing of the wait cursor. Hooks are kept apart from the manager,
 * so they can be set before Create and outlast Free.
 */
#include "persistence/db/KernScreenCursor.h"

#include <memory>

#include "base/ProcessValue.h"

namespace kalmor {

namespace {
struct CursorState {
    std::unique_ptr<TScreenCursorManager> Manager;
    TScreenCursorManager::THooks Hooks;
};
constinit ProcessValue<CursorState> cursor{"TScreenCursorManager"};

CursorState& Cursor() { return *cursor; }
}  // namespace

void TScreenCursorManager::SetHooks(THooks hooks) { Cursor().Hooks = std::move(hooks); }
TScreenCursorManager* TScreenCursorManager::Instance() { return Cursor().Manager.get(); }

void TScreenCursorManager::Create() {
    if (Cursor().Manager) return;
    Cursor().Manager = std::make_unique<TScreenCursorManager>();
    if (Cursor().Hooks.StopTimer) Cursor().Hooks.StopTimer();
}

void TScreenCursorManager::Free() {
    // Stopped before the manager goes, so that no pending timer fires for a freed one.
    if (Cursor().Manager && Cursor().Hooks.StopTimer) Cursor().Hooks.StopTimer();
    Cursor().Manager.reset();
}

void TScreenCursorManager::Busy() {
    const THooks& h = Cursor().Hooks;
    if (!shown_) {
        if (h.ShowSqlWaitCursor) h.ShowSqlWaitCursor();
        shown_ = true;
    }
    // Restarting moves the deadline: calls at 0 and 3 ms bring the default cursor back at about 8
    // ms, not 5.
    if (h.StopTimer) h.StopTimer();
    if (h.StartTimer) h.StartTimer(5);
}

void TScreenCursorManager::TimerFired() {
    const THooks& h = Cursor().Hooks;
    shown_ = false;
    if (h.StopTimer) h.StopTimer();
    if (h.RestoreDefaultCursor) h.RestoreDefaultCursor();
}

}  // namespace kalmor
