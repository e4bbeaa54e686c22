#pragma once
// The dialogs of the evaluation window, none registered with a form
// provider:
// - TfrmAuswertPerioden ("Auswertungsperioden"): the periods by end date;
//   "&neue Periode" (activities and phases used, the lead currency for the
//   calculation and the shown sums), "Periode &löschen", the fields of the
//   current period (each written under the write right on its member),
//   "Neu &berechnen", "Protokoll anzeigen..." and the hint
//   "Währung geändert. Bitte neu berechnen." while the period's currency
//   differs from the currency of its sums;
// - TfrmAuswertShowLog ("Berechnungs Protokoll"): a period's calculation
//   log, read-only;
// - TfrmEditProjections ("Projektionen"): the folders of phases an entry is
//   projected onto: a folder's own projection links, or the class
//   projections of its kind of entry (all address entries share theirs).
// Main thread only.
#include <QDialog>

#include <functional>
#include <string>

#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kalmor {

class TAuswertPeriode;
class TKernObject;
class TKernObjectGrid;
class TKernSystem;

class TfrmAuswertPerioden : public QDialog {
public:
    TfrmAuswertPerioden(QWidget* owner, TKernSystem* system);
    ~TfrmAuswertPerioden() override;

    TKernExpressionHandle hdlRoot;
    TKernListHandle hdlPerioden;
    TKernObjectGrid* grdPerioden;
    QPushButton* btnNeu;
    QPushButton* btnLoeschen;
    QDateEdit* vondatum;
    QDateEdit* bisdatum;
    QCheckBox* chkUseTyp;
    QCheckBox* chkUsePhasen;
    QCheckBox* chkAutoCalc;
    QCheckBox* chkCalcUntil;
    QDateEdit* calcuntil;
    QLabel* lblLastCalc;
    QComboBox* cmbWaehrung;
    QLabel* lblWaehrungGeaendert;
    QPushButton* btnBerechnen;
    QPushButton* btnProtokoll;
    QPushButton* btnClose;

    TAuswertPeriode* Current();
    // Moves the list to the period (from the first, until found).
    void Position(TKernObject* periode);
    void btnNeuClick();
    void btnLoeschenClick();
    void btnBerechnenClick();
    void btnProtokollClick();
    // The fields anew from the current period.
    void ShowCurrent();

    // How the log dialog runs (tests answer); default: modal.
    static std::function<void(QDialog& dialog)>& RunLog();

private:
    void Apply(const char* member, const std::function<void(TAuswertPeriode*)>& write);
    TKernSystem* system_;
    bool showing_ = false;
};

class TfrmAuswertShowLog : public QDialog {
public:
    TfrmAuswertShowLog(QWidget* owner, TAuswertPeriode* periode);
    QPlainTextEdit* memLog;
    QPushButton* btnClose;
};

// Opens the periods dialog modally, positioned on the period.
void ShowAuswertPerioden(QWidget* owner, TKernSystem* system, TKernObject* periode);

class TfrmEditProjections : public QDialog {
public:
    TfrmEditProjections(QWidget* owner, TKernObject* entry);

    QListWidget* lstProjections;
    QComboBox* cmbProjectionType;
    QPushButton* btnAdd;
    QPushButton* btnRemove;
    QPushButton* btnClose;

    // The projection objects in the list's order.
    std::vector<TKernObject*> Projections() const;
    void btnAddClick();
    void btnRemoveClick();
    void Fill();

    // The folder chooser (tests answer); default: the folder selection.
    static std::function<TKernObject*(QWidget* owner)>& ChooseFolder();
    // The class name class projections of the entry are stored under.
    static std::string ClassNameOf(TKernObject* entry);

private:
    TKernObject* entry_;
    std::vector<TKernObject*> rows_;
};

// Whether an entry has projections to edit, and the editor for it.
bool HasProjections(TKernObject* entry);
void EditProjections(TKernObject* entry, QWidget* owner);

}  // namespace kalmor
