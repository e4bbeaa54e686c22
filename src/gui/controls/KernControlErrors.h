#pragma once
// An error inside a control's event handler cannot pass the event loop: it
// goes to the program's error handler (app/ExceptionsGui.h), which logs and
// shows it.
#include <exception>

#include "app/ExceptionsGui.h"

namespace kalmor {

inline void ReportControlError(std::exception_ptr error) { ApplicationErrorHandler(std::move(error), 0); }

// Runs step; an error it raises is reported; answers whether it ran through.
template <class TStep>
bool RunReported(TStep&& step) {
    try {
        step();
        return true;
    } catch (...) {
        ReportControlError(std::current_exception());
        return false;
    }
}

}  // namespace kalmor
