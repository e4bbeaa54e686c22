#pragma once
// The drop-down list of a choice field: an integer member (or a value set's
// code, binding/KernCodeRenderer.h) as the index of the item the caller put
// in. The member's value selects its item; a value
// below 0 or not below the number of items selects none. The list is
// enabled when the member may be changed (and the edits' may-modify check,
// binding/xonKernCtrl.h, when installed, allows it). Choosing an item writes
// its index to the member through the controller; destruction applies a
// pending change (apply policies change and exit) or discards it (demand).
#include <QComboBox>

#include <string>

#include "binding/KernControlBinding.h"
#include "binding/KernStringPack.h"

namespace kalmor {

class TxonAuswahlCombo : public QComboBox {
public:
    explicit TxonAuswahlCombo(QWidget* parent = nullptr, const std::string& name = "cmbAuswahl");
    ~TxonAuswahlCombo() override;

    TKernIntegerFollowerController& KernProperties() { return control_.Controller(); }
    TKernControlBinding& Binding() { return control_.Binding(); }
    TKernFollower& Follower() { return control_.Follower(); }
    TKernElementHandle* KernHandle() { return control_.Binding().GetKernHandle(); }
    void SetKernHandle(TKernElementHandle* handle) { control_.Binding().SetKernHandle(handle); }

    // The item of an integer value of the member; -1 for none.
    static int ItemIndexOf(int32_t value, int itemCount);

private:
    void Display();
    void Changed(int index);

    TKernSingleControl<TKernIntegerFollowerController> control_;
    bool displaying_ = false;
};

}  // namespace kalmor
