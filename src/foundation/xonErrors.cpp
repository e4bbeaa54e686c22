/*
 * Builds the message texts of the error classes and holds the process-wide function that turns an
 * object into display text. Constructors of classes derived from ExonError pass an empty message
 * up, so the base first writes its general text, and then replace that text through SetMessage.
 * Objects appear in the texts either by class name or through ErrorObjectText, which prefers the
 * installed function.
 */
#include "foundation/xonErrors.h"

#include "base/ProcessValue.h"
#include "foundation/TranslationManager.h"
#include "kerncore/KernClass.h"

namespace kalmor {

namespace {
constinit ProcessValue<ErrorObjectTextFunction> textFunction{"xonErrors.ObjectText"};

// Hands out a reference, so the assignment in SetErrorObjectText changes the one value that
// ErrorObjectText later reads.
ErrorObjectTextFunction& TextFunction() { return *textFunction; }

std::string ClassNameOf(const TObject* object) { return object ? object->ClassName() : std::string(); }
}  // namespace

void SetErrorObjectText(ErrorObjectTextFunction function) { TextFunction() = std::move(function); }

std::string ErrorObjectText(const TObject* object) {
    if (!object) return {};
    // The null test comes first, so an installed function is never called without an object.
    if (TextFunction()) return TextFunction()(object);
    return object->ClassName();
}

ExonError::ExonError(const TObject* object, const std::string& operation, const std::string& message)
    : Exception(Format("Es ist ein Fehler aufgetreten (%s.%s). %s", {ClassNameOf(object), operation, message})),
      object_(object),
      operation_(operation) {}

ExonMemberRightError::ExonMemberRightError(const TObject* object, const std::string& operation,
                                           const TObject* element, const std::string& memberName)
    : ExonError(object, operation, ""), element_(element), memberName_(memberName) {
    // Names the element's class, not that of the object that raised the error; a null element
    // leaves the part before the dot empty.
    SetMessage(Format(Translate("Ungenügende Berechtigung für %s.%s."), {ClassNameOf(element), memberName}));
}

ExonMemberRightError::ExonMemberRightError(const TObject* object, const std::string& operation,
                                           const TObject* element, const std::string& memberName,
                                           const std::string& message)
    : ExonError(object, operation, ""), element_(element), memberName_(memberName) {
    // The text bypasses Format and Translate here, so the raiser passes it ready to show.
    SetMessage(message);
}

ExonLinkError::ExonLinkError(const TObject* object, const std::string& operation, const TObject* linkType,
                             const TObject* first, const TObject* second)
    : ExonError(object, operation, ""), linkType_(linkType), first_(first), second_(second) {
    // One null among the three is enough for the general text. The pointers are stored either way,
    // so the getters can return null.
    if (linkType && first && second)
        SetMessage(Format(Translate("Unzulässiger Link.\n(%s, %s - %s)"),
                          {linkType->ClassName(), ErrorObjectText(first), ErrorObjectText(second)}));
    else
        SetMessage(Translate("Unzulässige Link Operation"));
}

ExonBusinessRuleError::ExonBusinessRuleError(const TObject* object, const std::string& operation,
                                             const TObject* ruleObject, const std::string& ruleText)
    : ExonError(object, operation, ""), ruleObject_(ruleObject), ruleText_(ruleText) {
    // Only this branch translates the rule text; GetRuleText returns it as passed in both cases.
    if (ruleObject)
        SetMessage(Format(Translate("%s\nObjekt: <%s>."), {Translate(ruleText), ErrorObjectText(ruleObject)}));
    else
        SetMessage(ruleText);
}

EXonIllegalStateError::EXonIllegalStateError(const TObject* object, const std::string& operation,
                                             const std::string& stateText)
    : ExonError(object, operation, ""), stateText_(stateText) {
    // The state text is inserted untranslated; only the sentence around it goes through Translate.
    SetMessage(Format(Translate("Ungültiger Zustand in %s.%s:\n%s"), {ClassNameOf(object), operation, stateText}));
}

void EScriptError::SetEngineFailure(const std::string& description, int32_t line, int32_t column,
                                    const std::string& source) {
    // The description doubles as the exception value. Exception name, file name and traceback keep
    // what they held before.
    exceptionValue_ = description;
    lineNumber_ = line;
    offset_ = column;
    lineText_ = source;
    SetMessage(Format("Error from VBScript: %s, line %d, col %d", {description, line, column}));
}

void EScriptError::SetPythonFailure(const std::string& name, const std::string& value, const std::string& fileName,
                                    int32_t line, int32_t offset, const std::string& lineText,
                                    const std::string& message) {
    exceptionName_ = name;
    exceptionValue_ = value;
    fileName_ = fileName;
    lineNumber_ = line;
    offset_ = offset;
    lineText_ = lineText;
    // The message is taken whole, not composed from the parts. The traceback is not touched here
    // and comes separately through SetTraceback.
    SetMessage(message);
}

}  // namespace kalmor
