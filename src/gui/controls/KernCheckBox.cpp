/*
 * Shows a member's check-box state and hands the user's changes back to the follower. Display runs
 * from the binding's OnDisplayed and sets the Qt state, whose stateChanged signal leads to
 * StateChanged and the controller. The flag displaying_ lets the display through the read-only
 * guard, and shownReadOnly_ keeps the verdict of the last display for clicks.
 */
#include "gui/controls/KernCheckBox.h"

#include <QFocusEvent>

#include "gui/controls/KernControlErrors.h"
#include "gui/platform/QtText.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {

Qt::CheckState ToQt(TCheckBoxState state) {
    switch (state) {
    case TCheckBoxState::cbChecked: return Qt::Checked;
    case TCheckBoxState::cbUnchecked: return Qt::Unchecked;
    case TCheckBoxState::cbGrayed: break;
    }
    return Qt::PartiallyChecked;
}

TCheckBoxState FromQt(Qt::CheckState state) {
    switch (state) {
    case Qt::Checked: return TCheckBoxState::cbChecked;
    case Qt::Unchecked: return TCheckBoxState::cbUnchecked;
    case Qt::PartiallyChecked: break;
    }
    return TCheckBoxState::cbGrayed;
}

}  // namespace

TKernCheckBox::TKernCheckBox(QWidget* parent, const std::string& name)
    : QCheckBox(parent), control_(parent ? static_cast<const void*>(parent) : this, name) {
    setObjectName(ToQString(name));
    // Grayed must be showable for null even without AllowGrayed; nextCheckState decides whether a
    // click can reach it.
    setTristate(true);
    control_.Binding().OnDisplayed = [this](TKernFollower*) { Display(); };
    connect(this, &QCheckBox::stateChanged, this, [this](int) { StateChanged(); });
}

TKernCheckBox::~TKernCheckBox() {
    // The callback captures this, so it is removed before the binding is taken down.
    control_.Binding().OnDisplayed = nullptr;
    control_.Binding().Destroying();
}

void TKernCheckBox::SetReadOnly(bool readOnly) {
    if (readOnly == readOnly_) return;
    readOnly_ = readOnly;
    control_.Binding().Redisplay();
}

TCheckBoxState TKernCheckBox::GetState() const { return FromQt(checkState()); }

void TKernCheckBox::SetState(TCheckBoxState state) {
    if (state == GetState()) return;
    if (!displaying_ && shownReadOnly_) throw EKern("TKernCheckBox.State: Not modifiable");
    setCheckState(ToQt(state));
}

void TKernCheckBox::Display() {
    // TDone resets the flag on an exception too; otherwise a failed display would leave SetState
    // unguarded.
    displaying_ = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{displaying_};
    SetState(control_.Controller().GetCurrentAsCheckBoxState(&control_.Follower()));
    // Worked out after the state is set. It starts as true, so clicks are ignored until the first
    // display has run.
    shownReadOnly_ = readOnly_ || !control_.Binding().MayModify();
}

void TKernCheckBox::StateChanged() {
    if (!control_.Binding().Displayed()) return;
    try {
        control_.Controller().MayHaveChanged(GetState(), &control_.Follower());
    } catch (...) {
        // The follower's change is dropped before the error is reported, and the exception ends
        // here instead of passing through Qt's signal code.
        control_.Follower().Discard();
        ReportControlError(std::current_exception());
    }
}

void TKernCheckBox::nextCheckState() {
    if (shownReadOnly_) return;
    switch (GetState()) {
    case TCheckBoxState::cbUnchecked: setCheckState(Qt::Checked); break;
    case TCheckBoxState::cbChecked: setCheckState(AllowGrayed ? Qt::PartiallyChecked : Qt::Unchecked); break;
    // Without AllowGrayed the first click on a null value gives checked, and later clicks
    // alternate between unchecked and checked.
    case TCheckBoxState::cbGrayed: setCheckState(AllowGrayed ? Qt::Unchecked : Qt::Checked); break;
    }
}

void TKernCheckBox::focusOutEvent(QFocusEvent* event) {
    QCheckBox::focusOutEvent(event);
    RunReported([&] { control_.Binding().Exited(); });
}

}  // namespace kalmor
