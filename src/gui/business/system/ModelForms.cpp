/*
 * Lets a form edit a class list or an expression held in a string member of an object.
 * ChooseClassesInto and EditExpressionInto follow one path: find the member, check the write
 * right, run the dialog through a replaceable function, and write back only if it returned true.
 * ListColumns is separate and prepares column descriptions for list forms.
 */
#include "gui/business/system/ModelForms.h"

#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "gui/dialogs/ExpressionEdit.h"
#include "gui/forms/SelectClasses.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "kern/xonAttributes.h"

namespace kalmor::modelforms {

// Returns a reference to one static function object, so assigning to it replaces the dialog for
// all later callers until it is assigned again.
TChooseClasses& ChooseClasses() {
    static TChooseClasses choose = [](QWidget* owner, const std::string& preset, bool multiSelect,
                                      std::string& result) {
        return SelectClassesDialog(owner, preset, multiSelect, false, result);
    };
    return choose;
}

TEditExpression& EditExpression() {
    static TEditExpression edit = [](QWidget* owner, TKernValueTypeInfo* context, const std::string& expression,
                                     std::string& result) {
        result = expression;
        EditOclExpression(context, expression, owner, result);
        // Judges by the text alone: confirming "a" unchanged returns false, so EditExpressionInto
        // writes nothing.
        return result != expression;
    };
    return edit;
}

TKernClassRTInfo* FirstClassOf(TBATypeList* classes) {
    return classes && classes->Count() > 0 ? classes->Items(0) : nullptr;
}

void WriteChosen(TKernObject* object, const std::string& member, const std::string& text) {
    xonStringRendererSetAsString(object, text, 0, member);
}

// An object that is not a TBusinessClassesRoot, null included, has no right to ask about and
// counts as not writable.
bool MayWrite(TKernObject* object, const std::string& member) {
    auto* business = dynamic_cast<TBusinessClassesRoot*>(object);
    return business && business->CheckRight(BusinessSession(), kRightWrite, member);
}

void ChooseClassesInto(QWidget* owner, TKernObject* object, const std::string& member, bool multiSelect) {
    auto* classes = object ? dynamic_cast<TBAString*>(object->FindMemberByName(member)) : nullptr;
    // Stops before the dialog opens, so the user is never asked for a choice that could not be
    // stored.
    if (!classes || !MayWrite(object, member)) return;
    std::string result;
    // The first call fetches the current function, the second runs it; result is used only when
    // that returns true.
    if (ChooseClasses()(owner, classes->GetAsString(), multiSelect, result)) WriteChosen(object, member, result);
}

void EditExpressionInto(QWidget* owner, TKernObject* object, const std::string& member, TKernClassRTInfo* context) {
    auto* expression = object ? dynamic_cast<TBAString*>(object->FindMemberByName(member)) : nullptr;
    if (!expression || !MayWrite(object, member)) return;
    const std::string present = expression->GetAsString();
    // Starts from the present text, so a replaced editor function that returns true without
    // touching result writes the same text back, not an empty one.
    std::string result = present;
    TKernValueTypeInfo* type = context ? context->GetClassTypeInfo() : nullptr;
    if (EditExpression()(owner, type, present, result)) WriteChosen(object, member, result);
}

std::vector<TDesignColumn> ListColumns(std::initializer_list<TListColumn> columns) {
    std::vector<TDesignColumn> designed;
    // Keeps the order of the rows; fields of TDesignColumn not set here keep their defaults.
    for (const TListColumn& row : columns) {
        TDesignColumn column;
        column.Caption = Translate(row.Caption);
        column.Expression = row.Expression;
        column.Width = row.Width;
        designed.push_back(column);
    }
    return designed;
}

}  // namespace kalmor::modelforms
