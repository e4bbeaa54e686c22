#pragma once
// The window of the incomplete new entries ("Unvollständige Einträge
// löschen"): before the program ends or the user changes, it lists the
// entries of the session that the logged-in user created and left
// incomplete, which will be deleted, in a read-only grid (the indicator, the
// translated class "Typ" and the entry's text; the columns keep their
// widths), and asks "Wollen Sie %s wirklich beenden ?" (the translated
// application title) or, for a change of user, "Wollen Sie den Benutzer
// wechseln ?", each with the comment that fits. "Ja" (the default) answers
// mrYes, "Nein" and Escape mrNo. A double click on an entry opens it in a
// further explorer window, so that the user can complete it. Main thread
// only.
#include <QDialog>

#include "binding/xonKernHandles.h"

class QLabel;
class QPushButton;

namespace kalmor {

class TKernObjectGrid;
class TQorSession;

class TfrmDeleteInvalidObjects : public QDialog {
public:
    explicit TfrmDeleteInvalidObjects(QWidget* owner = nullptr);
    ~TfrmDeleteInvalidObjects() override;

    QLabel* lblComment;
    QLabel* lblCommentLogin;
    QLabel* lblQuestion;
    QLabel* lblQuestionLogin;
    TKernObjectGrid* KernGrid1;
    QPushButton* btnYes;
    QPushButton* btnNo;
    // The session's incomplete entries, taken from the session's member
    // itself: the member checks each entry's constraints with the
    // expression evaluator, so it is never derived inside an evaluation.
    TxonListHandle hdlInvalidObjects;

    // The variant for a change of user: its comment and question instead of
    // those for the end of the program.
    void SetSwitchingUser(bool switchingUser);
    void SetSession(TQorSession* session);

    void reject() override;

private:
    void KernGrid1DblClick();
};

// Shows the window modally over owner for the session's incomplete entries
// and answers its modal result (mrYes or mrNo); the window is freed in every
// case. Callers open it only when the session holds such entries.
int ConfirmDeleteInvalidObjects(TQorSession* session, bool switchingUser, QWidget* owner = nullptr);

}  // namespace kalmor
