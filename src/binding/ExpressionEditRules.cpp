/*
 * Backs an expression editor: it checks an OCL expression against a context type and lists what
 * could be written next. Entries runs Check on the trimmed text, hands the result type to
 * AddMembers and AddOperations, and sorts what they collect. Each entry is a single text made of a
 * kind letter, a separator and the insertable part, which InsertText and ImageIndex later take
 * apart, so the format made by Entry binds them all.
 */
#include "binding/ExpressionEditRules.h"

#include <algorithm>

#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "kerncore/KernExceptions.h"
#include "ocl/KernOcl.h"
#include "ocl/KernOclError.h"
#include "ocl/KernOclSymbol.h"

namespace kalmor {

namespace {

// InsertText skips this by its length of three characters; change both together.
constexpr const char* kSeparator = " | ";

// Null for a null type or one that is no list. The kind is tested before the cast because
// static_cast checks nothing itself.
TKernValueTypeInfo* ElementTypeOf(TKernValueTypeInfo* type) {
    if (type != nullptr && type->GetTypeKind() == KernTypeKindList) {
        return static_cast<TKernListTypeInfo*>(type)->GetElementType();
    }
    return nullptr;
}

// Entry('M', ".name") gives "M | .name ". InsertText ends the insertable part at the first blank
// after the separator.
std::string Entry(char kind, const std::string& text) { return std::string(1, kind) + kSeparator + text + " "; }

// "«AnyArg»", "«String»", "«List<Person>»" or "«List<AnyArg>»".
std::string Placeholder(TKernValueTypeInfo* formal) {
    if (formal == nullptr) return "«AnyArg»";
    if (formal->GetTypeKind() == KernTypeKindList) {
        TKernValueTypeInfo* element = ElementTypeOf(formal);
        return "«List<" + (element != nullptr ? element->GetExpressionName() : std::string("AnyArg")) + ">»";
    }
    return "«" + formal->GetExpressionName() + "»";
}

// A missing type conforms to nothing. The formal type is handed on untested, so callers deal with
// a null one first.
bool Accepts(TKernValueTypeInfo* formal, TKernValueTypeInfo* type) {
    return type != nullptr && type->ConformsTo(formal);
}

}  // namespace

TExpressionEditRules::TExpressionEditRules(TKernOcl& ocl) : ocl_(ocl) {}

std::string TExpressionEditRules::ContextText() const {
    return context_ != nullptr ? context_->GetStringRepresentation(1) : Translate("<unbekannt>");
}

// Errors of the evaluation become status texts instead of leaving the method. An empty expression
// is acceptable and stands for the context itself.
TExpressionCheck TExpressionEditRules::Check(const std::string& expression) const {
    TExpressionCheck check;
    if (expression.empty()) {
        check.ResultType = context_;
        check.Status1 = Translate("leere Expression");
        check.OkEnabled = true;
        return check;
    }
    try {
        TKernMetaElement* type = ocl_.ExpressionType(expression, context_, true);
        check.ResultType = TKernValueTypeInfo::Of(type);
        check.OkEnabled = true;
        check.Status1 = Translate("Expression ist OK");
        check.Status2 = Translate("Aktueller Typ: ") +
                        (type != nullptr ? type->GetStringRepresentation(1) : Translate("unbekannt"));
    } catch (const EKernOCLAbort& error) {
        // The OCL handlers must stay ahead of the std::exception one, as the first matching
        // handler wins. Their messages are shown as they come; only the general one is passed
        // through Translate.
        check.Status1 = Translate("OCL Fehler (EOCLError)");
        check.Status2 = error.what();
    } catch (const EKernOCLError& error) {
        check.Status1 = Translate("OCL Fehler (EOCLError)");
        check.Status2 = error.what();
    } catch (const std::exception& error) {
        check.Status1 = Translate("Fehler:");
        check.Status2 = Translate(error.what());
    }
    return check;
}

std::vector<std::string> TExpressionEditRules::Entries(const std::string& expression) const {
    std::vector<std::string> entries;
    if (context_ == nullptr) return entries;
    const std::string text = text::Trim(expression);
    const TExpressionCheck check = Check(text);
    AddMembers(text, check.ResultType, entries);
    AddOperations(check.ResultType, entries);
    // The kind letter leads each text, so entries group by kind (A, C, M, O) and then sort by
    // name.
    std::sort(entries.begin(), entries.end(),
              [](const std::string& a, const std::string& b) { return text::CompareText(a, b) < 0; });
    return entries;
}

// The expression only decides whether a dot is needed; the members come from the type.
void TExpressionEditRules::AddMembers(const std::string& expression, TKernValueTypeInfo* type,
                                      std::vector<std::string>& entries) const {
    // A list offers the members of its elements, so a list of persons continues like one person.
    // Only one level is opened: a list of lists offers no members.
    if (TKernValueTypeInfo* element = ElementTypeOf(type)) type = element;
    if (type == nullptr) return;
    if (type->GetTypeKind() == KernTypeKindSystem) {
        TKernClassRTInfoList& classes = static_cast<TKernSystemTypeInfo*>(type)->GetSystemRTInfo()->GetClasses();
        for (int32_t i = 0; i < classes.Count(); ++i) entries.push_back(Entry('C', classes.GetClass(i)->GetExpressionName()));
        return;
    }
    if (type->GetTypeKind() != KernTypeKindClass) return;
    // With nothing written yet a member starts the expression, "name"; after existing text it
    // continues it, ".name".
    const std::string lead = expression.empty() ? "" : ".";
    TKernMemberRTInfoList& members = static_cast<TKernClassTypeInfo*>(type)->GetMemberRTInfoList();
    for (int32_t i = 0; i < members.Count(); ++i) {
        TKernMemberRTInfo* member = members.GetMember(i);
        if (member->IsAttribute()) {
            entries.push_back(Entry('M', lead + member->GetExpressionName()));
        } else if (member->IsRole() && static_cast<TKernRoleRTInfo*>(member)->GetIsNavigable()) {
            entries.push_back(Entry('A', lead + member->GetExpressionName()));
        }
    }
}

// Offers the dot-notation operations whose receiver, formal argument 0, accepts the type or, for a
// list, its element type. An operation without a formal receiver type is always offered, even when
// the type is null. Check returns early for an empty expression without using the facade, so the
// dictionary may not exist yet; evaluating "self" gets it made.
void TExpressionEditRules::AddOperations(TKernValueTypeInfo* type, std::vector<std::string>& entries) const {
    // The facade makes its operations with its first check.
    if (ocl_.GetSymbolDictionary() == nullptr && context_ != nullptr) ocl_.ExpressionType("self", context_, false);
    TKernSymbolDictionary* symbols = ocl_.GetSymbolDictionary();
    if (symbols == nullptr) return;
    TKernValueTypeInfo* element = ElementTypeOf(type);
    for (int32_t i = 0; i < symbols->Count(); ++i) {
        TKernOclSymbol* symbol = symbols->GetSymbol(i);
        if (!symbol->GetDotNotation()) continue;
        TKernValueTypeInfo* receiver = symbol->GetArgumentCount() > 0 ? symbol->GetFormalArgument(0) : nullptr;
        if (receiver != nullptr && !Accepts(receiver, type) && !Accepts(receiver, element)) continue;
        std::string text = (symbol->GetDotCallAllowed() ? "." : "->") + symbol->GetName();
        // The receiver stands before the operator, so the brackets begin with argument 1. With a
        // string and an untyped argument after the receiver, the text ends in
        // "(«String»,«AnyArg»)"; with the receiver alone there are no brackets.
        if (symbol->GetArgumentCount() > 1) {
            text += "(";
            for (int32_t a = 1; a < symbol->GetArgumentCount(); ++a) {
                if (a > 1) text += ",";
                text += Placeholder(symbol->GetFormalArgument(a));
            }
            text += ")";
        }
        entries.push_back(Entry('O', text));
    }
}

// "M | .name " gives ".name"; a text without the separator gives an empty one.
std::string TExpressionEditRules::InsertText(const std::string& entry) {
    const size_t start = entry.find(kSeparator);
    if (start == std::string::npos) return {};
    const std::string rest = entry.substr(start + 3);
    return rest.substr(0, rest.find(' '));
}

// The kind letter alone picks the image; an empty entry or an unknown letter gives -1.
int TExpressionEditRules::ImageIndex(const std::string& entry) {
    switch (entry.empty() ? '\0' : entry.front()) {
        case 'A': return 2;
        case 'C': return 1;
        case 'E': return 3;
        case 'M': return 0;
        case 'O': return 4;
        default: return -1;
    }
}

}  // namespace kalmor
