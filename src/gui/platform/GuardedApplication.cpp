/*
 * Delivers each Qt event inside Guarded; when a handler throws, handled stays false and the event
 * is reported as unhandled.
 */
#include "gui/platform/GuardedApplication.h"

#include "gui/platform/Guarded.h"

namespace kalmor {

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace kalmor
