#pragma once
// TdlgWTage ("Wochensollzeit bearbeiten"): the weekly target of one staff
// target per weekday, on a transient TWTageHelper that never reaches the
// database. A typed weekly target spreads over Monday to Friday, a typed
// employment level scales the days, "Werte löschen" empties all seven. OK
// writes the days back into the target's WTage (gui/business/worktime/
// VorgabeRules.h: all seven empty clear it); Cancel writes nothing.
// TdlgCalcBearbeiterWerte ("Bearbeiterwerte berechnen"): the values of an
// employee over a period as text, which "In Zwischenablage kopieren" puts
// on the clipboard.
// Main thread only.
#include <QDialog>

#include <array>
#include <functional>

#include "binding/KernStringPack.h"
#include "binding/xonKernHandles.h"
#include "gui/business/projects/FormRows.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kalmor {

class TBearbeiterVorgabe;
class TKernEdit;
class TProjektbearbeiter;
class TWTageHelper;
class TXonDatePickerEdit;

class TdlgWTage : public QDialog {
public:
    TdlgWTage(QWidget* owner, TBearbeiterVorgabe* target);
    ~TdlgWTage() override;

    std::array<TKernEdit*, 7> edtTage{};
    TKernEdit* edtWochensoll;
    TKernEdit* edtBeschaeftigungsgrad;
    QLabel* lblBeschaeftigungsgrad;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnClear;
    TWTageHelper* Helper() const { return helper_; }
    // The target whose days are edited.
    TBearbeiterVorgabe* Target() const { return target_; }

    void btnClearClick();
    // Applies the pending input and writes WTage; closes with OK.
    void btnOKClick();

private:
    TBearbeiterVorgabe* target_;
    TWTageHelper* helper_;
    TxonExpressionHandle hdlHelper_;
    TKernAsStringRenderer rndWochensoll_;
    TKernAsStringRenderer rndBeschaeftigungsgrad_;
    TSharedControlRenderers renderers_;
};

class TdlgCalcBearbeiterWerte : public QDialog {
public:
    TdlgCalcBearbeiterWerte(QWidget* owner, TProjektbearbeiter* employee);

    QLabel* lblMitarbeiter;
    TXonDatePickerEdit* edtVon;
    TXonDatePickerEdit* edtBis;
    QPushButton* btnBerechnen;
    QPlainTextEdit* memResult;
    QPushButton* btnCopy;
    QPushButton* btnClose;

    void btnBerechnenClick();
    void btnCopyClick();

private:
    TProjektbearbeiter* employee_;
};

// The dialogs run modal; a test may answer them.
using TRunWTageDialog = std::function<void(TdlgWTage& dialog)>;
using TRunPeriodDialog = std::function<void(TdlgCalcBearbeiterWerte& dialog)>;
TRunWTageDialog& RunWTageDialog();
TRunPeriodDialog& RunPeriodDialog();

void EditWeekdayTargets(QWidget* owner, TBearbeiterVorgabe* target);
void ShowEmployeePeriodValues(QWidget* owner, TProjektbearbeiter* employee);

}  // namespace kalmor
