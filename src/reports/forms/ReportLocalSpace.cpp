/*
 * Gives a report a private object space in memory and the means to fill and read it. The
 * constructor turns the class list into model text, loads it into a model and creates a system on
 * that model; New and SetLocal then put objects and values there. LocalValue computes a member or
 * a sum of members, and ReadLocally hooks the same reading into a label. The space keeps a list of
 * the objects New made, which Clear empties between runs.
 */
#include "reports/forms/ReportLocalSpace.h"

#include "base/Exception.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernModel.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"
#include "reports/forms/BuiltInFormParts.h"
#include "reports/forms/BandComponents.h"
#include "reports/service/ReaderValues.h"

namespace kalmor {

std::vector<std::string> LocalModelText(const std::string& modelName, const std::vector<TLocalClass>& classes) {
    std::vector<std::string> lines = {"VERSION 16",
                                      "( Model \"" + modelName + "\" \"\" \"\" \"BusinessClassesRoot\" \"<default>\" \"\" 1",
                                      " ( Classes"};
    // The position decides the role: class 1 becomes the root without a parent, and the classes
    // after it name BusinessClassesRoot as their parent. The hierarchy is therefore one level
    // deep.
    int number = 1;
    for (const TLocalClass& c : classes) {
        const bool root = number == 1;
        lines.push_back("  ( Class \"" + c.Name + "\" " + (root ? "\"KERN_OBJECT\"" : "\"<Name>\"") + " 0 " +
                        std::to_string(number) + " \"" + (root ? "<NONE>" : "BusinessClassesRoot") +
                        "\" FALSE FALSE FALSE \"T<Name>\" \"<Name>\" \"\" \"<default>\"");
        lines.push_back("   ( Attributes");
        for (const TLocalAttribute& a : c.Attributes)
            lines.push_back("    ( Attribute \"" + a.Name + "\" \"<Name>\" \"" + a.Type +
                            "\" TRUE FALSE FALSE FALSE 0 \"<Name>\" \"<default>\" )");
        lines.push_back("   ) ( Methods ) )");
        ++number;
    }
    lines.push_back(" )");
    lines.push_back(" ( Associations ) )");
    return lines;
}

TReportLocalSpace::TReportLocalSpace(const std::string& modelName, const std::vector<TLocalClass>& classes)
    : mdlLocal_(std::make_unique<TKernModel>()) {
    // LocalModelText writes the parent's name as a fixed text, so a first class with another name
    // would leave the other classes without their parent.
    if (classes.empty() || classes.front().Name != "BusinessClassesRoot")
        throw Exception("The report's own model begins with the class BusinessClassesRoot");
    mdlLocal_->SetModelAsStrings(LocalModelText(modelName, classes));
    sysLocal_ = TKernSystem::CreateWithRTInfo(nullptr, nullptr, mdlLocal_->CreateRTModel(false, false));
}

TReportLocalSpace::~TReportLocalSpace() {
    // The system goes before the model it was created from: mdlLocal_ is a member and is freed
    // after this body has run.
    sysLocal_->Discard();
    delete sysLocal_;
}

TKernObject* TReportLocalSpace::New(const std::string& className) {
    TKernObject* object = sysLocal_->CreateNewObjectByExpressionName(className);
    objects_.push_back(object);
    return object;
}

void TReportLocalSpace::Clear() {
    // Pointers handed out by New must not be used after this. Emptying the list keeps a second
    // Clear from deleting the same objects again.
    for (TKernObject* object : objects_) object->Delete();
    objects_.clear();
}

Variant LocalValue(TKernObject* object, const std::string& expression, bool* withheld) {
    if (withheld) *withheld = false;
    if (!object) return {};
    bool anyWithheld = false;
    Currency amount;
    int64_t number = 0;
    bool isAmount = false, isNumber = false;
    std::string text, word;
    int sign = 1;
    // Adds the term collected in word to the totals, with the sign read before it. For "a - b + c"
    // with 5, 2 and 4 the total goes 5, 3, 7. An empty term is skipped, so a leading minus works
    // too.
    auto take = [&]() {
        std::string name;
        for (char ch : word)
            if (ch != ' ') name += ch;
        word.clear();
        if (name.empty()) return;
        TKernMember* m = object->FindMemberByName(name);
        if (IsWithheld(m)) anyWithheld = true;
        if (auto* c = dynamic_cast<TBACurrency*>(m)) {
            isAmount = true;
            const Currency v = c->IsNull() ? Currency{} : c->GetAsCurrency();
            // Adds the scaled integers, so the sum has no rounding error.
            amount = Currency::FromScaled(sign > 0 ? amount.Scaled + v.Scaled : amount.Scaled - v.Scaled);
        } else if (auto* n = dynamic_cast<TBAInteger*>(m)) {
            isNumber = true;
            number += sign * (n->IsNull() ? 0 : n->GetAsInteger());
        } else if (auto* a = dynamic_cast<TKernAttribute*>(m)) {
            text = a->GetStringRepresentation(1);
        }
    };
    for (char ch : expression) {
        if (ch == '+' || ch == '-') {
            take();
            sign = ch == '+' ? 1 : -1;
        } else {
            word += ch;
        }
    }
    // No operator follows the last term, so it is taken here; for a single member this is the one
    // call that reads it.
    take();
    // One withheld term empties the whole result, since the sum of the others would look like a
    // complete figure.
    if (anyWithheld) {
        if (withheld) *withheld = true;
        return {};
    }
    if (isAmount) return Variant(amount);
    if (isNumber) return Variant(static_cast<int32_t>(number));
    return text.empty() ? Variant() : Variant(text);
}

// A missing object or member throws, so a mistyped name shows at once instead of leaving a sum at
// zero.
void SetLocal(TKernObject* object, const std::string& member, const Variant& value) {
    auto* attribute = object ? dynamic_cast<TKernAttribute*>(object->FindMemberByName(member)) : nullptr;
    if (!attribute) throw Exception("The report's own object has no member " + member);
    attribute->SetAsVariant(value);
}

void ReadLocally(TQRKernLabel& label, TKernObject* on) {
    // The handler keeps the plain pointer, so the object given as `on` must stay alive as long as
    // the label is evaluated. Without it the label follows the band's current element.
    label.OnEvaluate = [on](TKernElement* element, const std::string& expression, TKernSubscriber*,
                            TKernIndirectElement* result) {
        auto* object = on ? on : dynamic_cast<TKernObject*>(element);
        if (!object) return;
        // Without an operator the member itself is referenced, not copied. The expression goes to
        // the lookup as written, whereas LocalValue drops spaces.
        if (expression.find_first_of("+-") == std::string::npos) {
            result->SetReferenceValue(object->FindMemberByName(expression));
            return;
        }
        bool withheld = false;
        const Variant value = LocalValue(object, expression, &withheld);
        // Tested first because LocalValue answers empty for a withheld sum, which would otherwise
        // leave the result unset like a missing member.
        if (withheld) HoldChecked(result, TCheckedAmount(Currency{}, true));
        else if (value.Kind() == VarKind::Currency) HoldCurrency(result, value.AsCurrency());
        else if (!value.IsEmptyOrNull()) HoldInteger(result, value.AsInt64());
    };
}

}  // namespace kalmor
