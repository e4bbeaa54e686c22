#pragma once
// What the activity and document forms share to lay out their fields: a
// bound control named after its role on the form's root handle, a row of a
// caption and its control in a grid (the caption centred beside a one-line
// control, at the first line beside a memo), designed list columns, a
// handle on the object space of the form's root, and
// unbinding the controls before the form's handles go.
#include <QGridLayout>
#include <QLabel>

#include <initializer_list>
#include <string>

#include "binding/KernHandles.h"
#include "binding/xonKernHandles.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernMemo.h"
#include "gui/forms/QorKernGridList.h"
#include "gui/platform/QtText.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"

namespace kalmor::fieldrows {

template <class C>
C* Bound(QWidget* parent, const char* name, const std::string& expression, TKernElementHandle* handle) {
    auto* control = new C(parent, name);
    control->setObjectName(name);
    control->KernProperties().SetExpression(expression);
    control->Binding().SetKernHandle(handle);
    return control;
}

// A check box that writes its member when clicked.
inline TKernCheckBox* AppliedCheckBox(QWidget* parent, const char* name, const char* caption,
                                      const std::string& expression, TKernElementHandle* handle) {
    auto* box = Bound<TKernCheckBox>(parent, name, expression, handle);
    box->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    box->setText(ToQString(Translate(caption)));
    return box;
}

inline void AddRow(QGridLayout* grid, int row, int column, const char* caption, QWidget* control, int span = 1) {
    auto* label = new QLabel(ToQString(Translate(caption)), control->parentWidget());
    const bool tall = control->minimumHeight() > 30 || dynamic_cast<TKernMemo*>(control);
    if (tall) label->setContentsMargins(0, 4, 0, 0);
    grid->addWidget(label, row, column * 2, Qt::AlignLeft | (tall ? Qt::AlignTop : Qt::AlignVCenter));
    grid->addWidget(control, row, column * 2 + 1, 1, span);
}

// A designed list column with its caption translated; control: the object
// name of the list's control that edits its cells (empty: the text).
inline TDesignColumn Column(const char* expression, const char* caption, int width, const char* control = "") {
    TDesignColumn column;
    column.Expression = expression;
    column.Caption = Translate(caption);
    column.Width = width;
    column.Control = control;
    return column;
}

// Closes a list's cell editor and lets its column combos go of the handles
// they look up on, before those go.
inline void ReleaseColumnCombos(TfrmQorKernGridList& list) {
    list.theGridEditing->CloseEditor(false);
    for (QWidget* child : list.findChildren<QWidget*>())
        if (auto* combo = dynamic_cast<TKernCombo*>(child)) combo->Combo().SetLookupHandle(nullptr);
}

// The member's text; empty for no value.
inline std::string TextOf(TKernAttribute* member) {
    return member->IsNull() ? std::string() : member->GetStringRepresentation(1);
}

// Lets handle hold the object space of what root holds: the lookups the
// forms run on the object space ("aktivitaetstyp") go there.
inline void FollowSpaceOf(TxonExpressionHandle& handle, const char* name, TKernElementHandle* root) {
    handle.SetName(name);
    handle.SetKernHandle(root);
    handle.SetOnMakeKernCurrent([](TKernElement* value, TKernIndirectElement* result, const std::string&,
                                   TKernSubscriber* subscriber, bool resubscribe) {
        if (resubscribe && subscriber && value) value->AddEventSubscription(subscriber, EventValueChanged, RequestResubscribe);
        auto* object = dynamic_cast<TKernObject*>(value ? value->GetValue() : nullptr);
        result->SetReferenceValue(object ? object->GetKernSystem() : nullptr);
    });
}

inline void Unbind(std::initializer_list<QWidget*> controls) {
    for (QWidget* control : controls) {
        if (auto* edit = dynamic_cast<TKernEdit*>(control)) {
            edit->Binding().SetKernHandle(nullptr);
            edit->KernProperties().SetRenderer(nullptr);
        } else if (auto* memo = dynamic_cast<TKernMemo*>(control)) {
            memo->Binding().SetKernHandle(nullptr);
        } else if (auto* label = dynamic_cast<TKernLabel*>(control)) {
            label->Binding().SetKernHandle(nullptr);
            label->KernProperties().SetRenderer(nullptr);
        } else if (auto* box = dynamic_cast<TKernCheckBox*>(control)) {
            box->Binding().SetKernHandle(nullptr);
        } else if (auto* combo = dynamic_cast<TKernCombo*>(control)) {
            combo->CloseUp();
            combo->Combo().SetLookupHandle(nullptr);
            combo->Combo().SetKernHandle(nullptr);
        }
    }
}

}  // namespace kalmor::fieldrows
