/*
 * Decides whether the select and remove buttons may act, and carries out the link change they ask
 * for. A press passes the enabled check, then goes to a handler or to the reference member found
 * from the follower's value. Reading uses the plain expression and writing the one from
 * WriteExpression, so with CascadingLink the two can be different members.
 */
#include "binding/XonKernEdit.h"

#include "binding/KernFollower.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernCtrl.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"

namespace kalmor {

std::string TXonKernEdit::WriteExpression() const {
    const std::string& expression = controller_.GetExpression();
    return CascadingLink ? "x" + expression : expression;
}

bool TXonKernEdit::ButtonUsable() const {
    const auto& hook = EditMayModifyHook();
    if (Designing || !RendererControlsButton || !hook) return true;
    TKernElement* value = follower_.Value();
    if (auto* object = dynamic_cast<TKernObject*>(value)) return hook(object, WriteExpression());
    if (dynamic_cast<TKernMember*>(value) && controller_.GetExpression().empty()) return hook(value, "");
    return false;
}

TKernElement* TXonKernEdit::Member(const std::string& expression) const {
    TKernElement* value = follower_.Value();
    // An empty controller expression means the value itself, even when the caller passes "x" from
    // WriteExpression, so no member named just "x" is looked up.
    if (!value || controller_.GetExpression().empty()) return value;
    return value->EvaluateExpressionAsDirectElement(expression);
}

TKernObject* TXonKernEdit::GetLinkObject() const {
    auto* reference = dynamic_cast<TKernObjectReference*>(Member(controller_.GetExpression()));
    return reference ? reference->GetKernObject() : nullptr;
}

void TXonKernEdit::SetLinkObject(TKernObject* object) {
    auto* reference = dynamic_cast<TKernObjectReference*>(Member(WriteExpression()));
    if (!reference || !reference->GetMutable()) return;
    reference->SetKernObject(object);
    if (object && OnAfterSelect) OnAfterSelect();
}

void TXonKernEdit::ButtonAction(TXonKernEditButton button) {
    if (!ButtonEnabled()) return;
    if (button == TXonKernEditButton::Remove) {
        if (OnRemoveButtonClick) OnRemoveButtonClick();
        else SetLinkObject(nullptr);
        return;
    }
    if (OnButtonClick) OnButtonClick();
    if (!OnSelectObject) return;
    // Read only after OnButtonClick, so a link changed by that handler counts as the current one.
    // A null or unchanged answer writes nothing; clearing is left to the remove button.
    TKernObject* const current = GetLinkObject();
    TKernObject* chosen = current;
    OnSelectObject(chosen);
    if (chosen && chosen != current) SetLinkObject(chosen);
}

}  // namespace kalmor
