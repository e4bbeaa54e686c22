#pragma once
// What the forms that shape the model (link types, constraints,
// additional fields, class settings) share: the class selection and the
// expression editor they open from their ellipses (a test may answer
// either), and how they write a chosen value back.
// - ChooseClasses: the class selection "Klassen auswählen" preset with the
//   current comma text, one class or several; true on OK with the chosen
//   comma text in result.
// - EditExpression: the OCL expression editor on the context class with
//   the current expression; true when OK gave another expression.
// - FirstClassOf: the class a type list names first; nullptr for none.
// - WriteChosen: writes the text into the member as typed text would be
//   (a change command; the member-right error when it may not be written).
// - ListColumns: the designed columns of a list form (after its icon), the
//   captions translated.
// Main thread only.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "gui/forms/QorKernGridList.h"

class QWidget;

namespace kalmor {

class TBATypeList;
class TKernClassRTInfo;
class TKernObject;
class TKernValueTypeInfo;

namespace modelforms {

using TChooseClasses =
    std::function<bool(QWidget* owner, const std::string& preset, bool multiSelect, std::string& result)>;
using TEditExpression = std::function<bool(QWidget* owner, TKernValueTypeInfo* context,
                                           const std::string& expression, std::string& result)>;
TChooseClasses& ChooseClasses();
TEditExpression& EditExpression();

TKernClassRTInfo* FirstClassOf(TBATypeList* classes);
void WriteChosen(TKernObject* object, const std::string& member, const std::string& text);

// Whether the logged-in user may write the member of the business object.
bool MayWrite(TKernObject* object, const std::string& member);
// The class selection on the type-list member, the result written back
// (unchanged on cancel); nothing without the write right on the member.
void ChooseClassesInto(QWidget* owner, TKernObject* object, const std::string& member, bool multiSelect);
// The expression editor on the string member with the context class,
// the result written back (without a context class the editor has none);
// nothing without the write right on the member.
void EditExpressionInto(QWidget* owner, TKernObject* object, const std::string& member, TKernClassRTInfo* context);

struct TListColumn {
    const char* Caption;
    const char* Expression;
    int Width;
};
std::vector<TDesignColumn> ListColumns(std::initializer_list<TListColumn> columns);

}  // namespace modelforms
}  // namespace kalmor
