#pragma once
// The page setup of a designable layout ("Seite einrichten"): A4 upright or
// across ("Hochformat", "Querformat") and the four margins in millimetres
// ("Rand links:", "Rand oben:", "Rand rechts:", "Rand unten:", 0 to 100 mm
// with two decimals). OK writes the page, Abbrechen leaves it.
#include "foundation/AbstractGui.h"
#include "gui/forms/BaseForms.h"

class QDoubleSpinBox;
class QRadioButton;

namespace kalmor {

struct TPageSetup;

class TfrmPageSetup : public TdlgBase {
public:
    explicit TfrmPageSetup(QWidget* owner = nullptr);
    void Prepare(const TPageSetup& page);
    void Apply(TPageSetup& page) const;

    QRadioButton& rbPortrait() const { return *portrait_; }
    QRadioButton& rbLandscape() const { return *landscape_; }
    QDoubleSpinBox& edtLeft() const { return *left_; }
    QDoubleSpinBox& edtTop() const { return *top_; }
    QDoubleSpinBox& edtRight() const { return *right_; }
    QDoubleSpinBox& edtBottom() const { return *bottom_; }

private:
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    QDoubleSpinBox* left_;
    QDoubleSpinBox* top_;
    QDoubleSpinBox* right_;
    QDoubleSpinBox* bottom_;
};

// Shows the page setup for the page; answers whether OK was pressed.
bool EditPageSetup(TPageSetup& page, WindowHandle parent = WindowHandle());

}  // namespace kalmor
