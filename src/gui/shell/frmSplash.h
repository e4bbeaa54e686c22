#pragma once
// The splash window shown while the program starts, which is also the about
// window: a picture of our own (drawn, 442 x 300) with the program's title
// and "Version" with the program's version from the build. ShowSplash shows
// it without a border and paints it at once; ShowAbout with a dialog border
// and the caption "Über %s" (the translated application title); both
// replace the one window the unit refers to. CloseSplash closes that window
// when there is one (the main window calls it when it is first shown);
// closing frees the window and the unit forgets it. Main thread only.
#include <QDialog>

class QLabel;

namespace kalmor {

class TfrmSplash : public QDialog {
public:
    explicit TfrmSplash(bool about, QWidget* owner = nullptr);
    ~TfrmSplash() override;
    QLabel* lblVersion;
    QLabel* imgGIF;

protected:
    void closeEvent(QCloseEvent* event) override;
};

TfrmSplash* ShowSplash();
TfrmSplash* ShowAbout(QWidget* owner = nullptr);
void CloseSplash();
// The window the unit refers to; nullptr when none.
TfrmSplash* SplashWindow();

}  // namespace kalmor
