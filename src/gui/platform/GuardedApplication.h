#pragma once
// The desktop program's application object: every event it delivers is
// guarded, so that an error that a handler or a slot lets through ends at the
// program's error handler (shown, logged) and the program goes on, instead of
// leaving through Qt's loop, which ends the process. The handlers and slots
// that enter the binding or business rules guard themselves (Guarded.h), so
// that no error passes through Qt's own code; this is the last resort.
#include <QApplication>

namespace kalmor {

class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kalmor
