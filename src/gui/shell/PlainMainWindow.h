#pragma once
// The desktop's main window until the explorer exists: the program's title,
// the logged-in user and his start container (app/DesktopSession.h), and
// the menu "Datei" with "Beenden", the menu "Extras" with the scripting windows
// (app/ScriptWindows.h). Closing it ends the message loop.
#include <QMainWindow>

class QLabel;

namespace kalmor {

class TUserEintrag;

class TPlainMainWindow : public QMainWindow {
public:
    explicit TPlainMainWindow(TUserEintrag* user);
    QLabel& UserLabel() const { return *user_; }
    QLabel& ContainerLabel() const { return *container_; }

private:
    QLabel* user_;
    QLabel* container_;
};

}  // namespace kalmor
