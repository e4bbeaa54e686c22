#pragma once
// The object-aware check box: a boolean member through the check-box state
// pack (binding/KernCheckBoxPack.h). A null boolean shows grayed; with
// AllowGrayed a click goes unchecked, checked, grayed, and grayed writes
// null. Read-only (ReadOnly, or a member that may not be modified) ignores
// clicks and keys, and its state still follows the object space. Every
// state change, the display's own included, is handed to the controller
// (which finds the display's unchanged); an error there discards the
// follower's change and is reported.
#include <QCheckBox>

#include <string>

#include "binding/KernCheckBoxPack.h"
#include "binding/KernControlBinding.h"

namespace kalmor {

class TKernCheckBox : public QCheckBox {
public:
    explicit TKernCheckBox(QWidget* parent = nullptr, const std::string& name = "chk");
    ~TKernCheckBox() override;

    TKernCheckBoxStateFollowerController& KernProperties() { return control_.Controller(); }
    TKernControlBinding& Binding() { return control_.Binding(); }
    TKernFollower& Follower() { return control_.Follower(); }

    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool AllowGrayed = false;
    // The read-only state the last display showed.
    bool IsReadOnly() const { return shownReadOnly_; }

    TCheckBoxState GetState() const;
    // Raises "TKernCheckBox.State: Not modifiable" outside the display when
    // read-only.
    void SetState(TCheckBoxState state);
    bool Checked() const { return GetState() == TCheckBoxState::cbChecked; }

protected:
    void nextCheckState() override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Display();
    void StateChanged();

    TKernSingleControl<TKernCheckBoxStateFollowerController> control_;
    bool readOnly_ = false;
    bool shownReadOnly_ = true;
    bool displaying_ = false;
};

}  // namespace kalmor
