#pragma once
// Runs a call from Qt's event loop (a slot, a timer, an event handler): an
// error of it ends at the program's error handler, never in Qt.
#include <exception>

#include "app/ExceptionsGui.h"

namespace kalmor {

template <class F>
void Guarded(F&& call) {
    try {
        call();
    } catch (...) {
        ApplicationErrorHandler(std::current_exception(), 0);
    }
}

}  // namespace kalmor
