#pragma once
// The call journal: a small tool window ("Anrufe", always on top) that lists
// the calls of the program's run, newest on top, one call panel each
// (gui/controls/CallPanel.h). InstallTapiJournal registers the telephony
// module's call-item getter (app/dmTapi.h): it makes the window once, shows
// it, and answers the panel of the call handle, a new one when there is
// none. Panels stay until the program ends.
//
// Showing places the window in the available area of its monitor (the
// active window's for a client that is not the classic one, else the main
// window's): at the stored placement "FormPosTapi" or, without one, at the
// bottom right, snapped to the nearest corner (app/TapiJournal.h). Every
// close stores the placement; closing is never refused. Log category
// "frmTapiJournal".
#include <QWidget>

#include <cstdint>
#include <vector>

class QScrollArea;

namespace kalmor {

class TCallPanel;

class TfrmTapiJournal : public QWidget {
public:
    explicit TfrmTapiJournal(QWidget* owner);
    ~TfrmTapiJournal() override;

    // Shows the window, placed when it was closed (raises when its placement
    // cannot be read or it has no monitor).
    void ShowJournal();
    // The panel of the handle, made (on top) when there is none.
    TCallPanel* CallPanel(int32_t handle);
    // The call panels, newest first.
    std::vector<TCallPanel*> Panels() const;
    TCallPanel& Template() const { return *template_; }
    QScrollArea& Scrollbox() const { return *scrollbox_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Place();
    void Stack();

    QScrollArea* scrollbox_ = nullptr;
    QWidget* contents_ = nullptr;
    TCallPanel* template_ = nullptr;
    std::vector<TCallPanel*> panels_;  // oldest first
};

// Registers the call-item getter; the journal is made on the first call as
// a window owned by the owner (the main window).
void InstallTapiJournal(QWidget* owner);
// The journal, nullptr until the first call.
TfrmTapiJournal* TapiJournal();

}  // namespace kalmor
