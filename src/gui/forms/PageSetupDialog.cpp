/*
 * Edits a TPageSetup in a modal dialog with two orientation buttons and four margin boxes.
 * EditPageSetup drives it: Prepare copies the page into the controls, and Apply copies them back
 * only after the dialog was accepted, so a cancelled dialog leaves the caller's page untouched.
 */
#include "gui/forms/PageSetupDialog.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include <memory>

#include "foundation/TranslationManager.h"
#include "gui/platform/QtText.h"
#include "reports/engine/ReportLayout.h"

namespace kalmor {

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

// The box bounds what a page can get: Qt clamps a value to the range and rounds it to the two
// decimals, so a margin of 120 set by Prepare comes back from Apply as 100.
QDoubleSpinBox* Margin(const char* name) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(0, 100);
    box->setDecimals(2);
    box->setSingleStep(1);
    box->setSuffix(" mm");
    box->setAlignment(Qt::AlignRight);
    return box;
}

}  // namespace

TfrmPageSetup::TfrmPageSetup(QWidget* owner)
    : TdlgBase(owner),
      portrait_(new QRadioButton(Tr("Hochformat"))),
      landscape_(new QRadioButton(Tr("Querformat"))),
      left_(Margin("edtLeft")),
      top_(Margin("edtTop")),
      right_(Margin("edtRight")),
      bottom_(Margin("edtBottom")) {
    setObjectName("frmPageSetup");
    setWindowTitle(Tr("Seite einrichten"));
    portrait_->setObjectName("rbPortrait");
    landscape_->setObjectName("rbLandscape");
    auto* layout = new QVBoxLayout(&Client());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* orientation = new QGroupBox(Tr("Ausrichtung (A4)"));
    auto* row = new QHBoxLayout(orientation);
    row->addWidget(portrait_);
    row->addWidget(landscape_);
    row->addStretch();
    layout->addWidget(orientation);
    auto* margins = new QGroupBox(Tr("Ränder"));
    auto* grid = new QGridLayout(margins);
    // Each logical column takes two grid columns, the label and its box: c = 1 puts the label in
    // column 2 and the box in column 3.
    const auto add = [grid](int r, int c, const char* caption, QDoubleSpinBox* box) {
        auto* label = new QLabel(Tr(caption));
        label->setBuddy(box);
        grid->addWidget(label, r, c * 2);
        grid->addWidget(box, r, c * 2 + 1);
    };
    add(0, 0, "Rand links:", left_);
    add(0, 1, "Rand rechts:", right_);
    add(1, 0, "Rand oben:", top_);
    add(1, 1, "Rand unten:", bottom_);
    layout->addWidget(margins);
}

// Checking one button is enough, since radio buttons with the same parent exclude each other.
void TfrmPageSetup::Prepare(const TPageSetup& page) {
    (page.Orientation == TPageOrientation::Landscape ? landscape_ : portrait_)->setChecked(true);
    left_->setValue(page.Left);
    top_->setValue(page.Top);
    right_->setValue(page.Right);
    bottom_->setValue(page.Bottom);
}

// Writes the orientation and the four margins and leaves other fields of the page alone.
void TfrmPageSetup::Apply(TPageSetup& page) const {
    page.Orientation = landscape_->isChecked() ? TPageOrientation::Landscape : TPageOrientation::Portrait;
    page.Left = left_->value();
    page.Top = top_->value();
    page.Right = right_->value();
    page.Bottom = bottom_->value();
}

bool EditPageSetup(TPageSetup& page, WindowHandle parent) {
    std::unique_ptr<TfrmPageSetup> form(TfrmBase::CreateWithOwnerWindow<TfrmPageSetup>(parent));
    form->Prepare(page);
    if (form->exec() != QDialog::Accepted) return false;
    form->Apply(page);
    return true;
}

}  // namespace kalmor
