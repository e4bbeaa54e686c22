/*
 * Keeps a combo box and an integer member in step: each display of the binding selects the
 * member's item and sets the enabled state, and the user's choice goes back through the controller
 * as the item's index.
 */
#include "gui/controls/xonAuswahlCombo.h"

#include "binding/KernCodeRenderer.h"
#include "binding/xonKernCtrl.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/platform/QtText.h"

namespace kalmor {

TxonAuswahlCombo::TxonAuswahlCombo(QWidget* parent, const std::string& name)
    : QComboBox(parent), control_(parent ? static_cast<const void*>(parent) : this, name) {
    setObjectName(ToQString(name));
    setEditable(false);
    control_.Controller().SetRenderer(DefaultCodeRenderer());
    control_.Binding().OnDisplayed = [this](TKernFollower*) { Display(); };
    connect(this, &QComboBox::activated, this, [this](int index) { Changed(index); });
}

TxonAuswahlCombo::~TxonAuswahlCombo() {
    // Unhooked first, so that nothing Destroying() sets off can call Display on a widget being
    // torn down.
    control_.Binding().OnDisplayed = nullptr;
    control_.Binding().Destroying();
}

// With 3 items, 2 gives 2, while 3 and -1 both give -1.
int TxonAuswahlCombo::ItemIndexOf(int32_t value, int itemCount) { return value >= 0 && value < itemCount ? value : -1; }

void TxonAuswahlCombo::Display() {
    displaying_ = true;
    setCurrentIndex(ItemIndexOf(control_.Controller().GetCurrentAsInteger(&control_.Follower()), count()));
    displaying_ = false;
    bool enabled = control_.Binding().MayModify();
    if (enabled && EditMayModifyHook())
        enabled = EditMayModifyHook()(control_.Follower().GetElement(), control_.Controller().GetExpression());
    setEnabled(enabled);
}

void TxonAuswahlCombo::Changed(int index) {
    if (displaying_ || !control_.Binding().Displayed()) return;
    try {
        control_.Controller().MayHaveChanged(index, &control_.Follower());
    } catch (...) {
        // A refused choice is dropped from the follower before the error is reported, so it does
        // not stay pending.
        control_.Follower().Discard();
        ReportControlError(std::current_exception());
    }
}

}  // namespace kalmor
