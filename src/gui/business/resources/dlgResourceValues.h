#pragma once
// TdlgResourceValues ("Ressourcenwerte setzen"): fills the planned minutes
// of one row of a planning grid for a whole period at once. It names the
// employee and the project or phase of the row, offers the period (the
// grid's window at start) and the interval kind (the grid's), and three
// ways to fill: a share of the available time left after all his plans
// (at start), a typed value, or a share of his standard target time. The
// percentages are checked when their edit is left (empty is 100; outside
// 0 to 100 "Ungültige Prozentangabe", no whole number the conversion
// error; the focus goes back). OK writes one value per interval
// (ResourceListRules.h) and saves; an error keeps the dialog open.
#include <functional>
#include <string>

#include "gui/business/resources/ResourceListRules.h"
#include "gui/forms/BaseForms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kalmor {

class TResourceZeile;
class TXonDatePickerEdit;

class TdlgResourceValues : public TdlgBase {
public:
    TdlgResourceValues(TResourceZeile* row, QWidget* owner);

    QLabel* lblBearbeiter;
    QLabel* lblProjektCaption;
    QLabel* lblProjekt;
    TXonDatePickerEdit* dtpVon;
    TXonDatePickerEdit* dtpBis;
    QComboBox* cmbIntervall;
    QRadioButton* rbVerfuegbar;
    QLineEdit* edtVerfuegbar;
    QRadioButton* rbWert;
    QLineEdit* edtWert;
    QRadioButton* rbSollzeit;
    QLineEdit* edtSollzeit;

    // What OK would write, from the controls as they are.
    resourcelist::TFillRequest Request() const;
    // Checks a percentage edit as leaving it does; false after the error
    // was shown.
    bool CheckPercentEdit(QLineEdit* edit);
    void btnOKClick();

    // Shows an error to the user; tests replace it.
    using TInform = std::function<void(QWidget* owner, const std::string& text)>;
    static TInform& Inform();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TResourceZeile* row_;
    resourcelist::TFillRequest base_;
};

// Shows the dialog for the row over the owner; answers the modal result.
int ShowResourceValues(TResourceZeile* row, QWidget* owner);

}  // namespace kalmor
