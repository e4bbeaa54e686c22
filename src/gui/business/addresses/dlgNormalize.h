#pragma once
// The normalisation of every stored telephone number ("Telefonnummern
// normalisieren"): three lines of explanation, the button that runs it
// (AddressToolRules.h, NormalizeAllNumbers) under the wait cursor with a
// progress label and bar, and the result label. "Schliessen" closes.
#include "gui/forms/BaseForms.h"

class QLabel;
class QProgressBar;

namespace kalmor {

class TdlgNormalize : public TdlgBase {
public:
    explicit TdlgNormalize(QWidget* owner = nullptr);

    QPushButton* btnNormalize;
    QLabel* lblProgress;
    QProgressBar* prgNormalize;
    QLabel* lblResult;

    void btnNormalizeClick();
};

// Shows the dialog modally over the owner (none: no owner) and frees it.
void ShowNormalizeDialog(QWidget* owner = nullptr);

}  // namespace kalmor
