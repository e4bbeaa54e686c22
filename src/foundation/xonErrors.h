#pragma once
// The error classes that business classes, the link system, the rights
// checks, the expression evaluator pool and the scripting hosts raise. Every
// message is composed completely in the constructor; the objects named in the
// fields are not owned and need to outlive the error only while it is built.
//
// The layer builds on base, platform and kerncore (for the class tokens of the objects its error
// classes name). Units: xonErrors.h (the ExonError family; an object's display text in messages
// comes from SetErrorObjectText, which the object space installs), TranslationManager.h
// (Translate), AbstractGui.h (IGuiHelper, GetGuiHelper), xonUtils.h, xonIniFile.h, VESRUtils.h,
// PasswordHashHelper.h, xonLoggerU.h.
#include <functional>
#include <string>

#include "base/Exception.h"

namespace kalmor {

class TObject;

// The display text of an object in error messages (string representation 1
// of a business object). The object space installs it; until then an
// object's text is its class name. An empty function restores that.
using ErrorObjectTextFunction = std::function<std::string(const TObject*)>;
void SetErrorObjectText(ErrorObjectTextFunction function);
std::string ErrorObjectText(const TObject* object);

class ExonError : public Exception {
public:
    // "Es ist ein Fehler aufgetreten (<class>.<operation>). <message>"; the
    // message is not translated. A missing object gives an empty class name.
    ExonError(const TObject* object, const std::string& operation, const std::string& message);

    const TObject* GetObject() const { return object_; }
    const std::string& GetOperation() const { return operation_; }

private:
    const TObject* object_;
    std::string operation_;
};

class ExonMemberRightError : public ExonError {
public:
    // Translate("Ungenügende Berechtigung für %s.%s.") with the element's
    // class name and the member name as given ('' for the whole object).
    ExonMemberRightError(const TObject* object, const std::string& operation, const TObject* element,
                         const std::string& memberName);
    // The same class with a message of the raiser's own.
    ExonMemberRightError(const TObject* object, const std::string& operation, const TObject* element,
                         const std::string& memberName, const std::string& message);

    const TObject* GetElement() const { return element_; }
    const std::string& GetMemberName() const { return memberName_; }

private:
    const TObject* element_;
    std::string memberName_;
};

class ExonLinkError : public ExonError {
public:
    // With link type and both objects: Translate("Unzulässiger Link.\n(%s, %s - %s)")
    // with the link type's class name and the two objects' texts; otherwise
    // Translate("Unzulässige Link Operation").
    ExonLinkError(const TObject* object, const std::string& operation, const TObject* linkType,
                  const TObject* first, const TObject* second);

    const TObject* GetLinkType() const { return linkType_; }
    const TObject* GetFirst() const { return first_; }
    const TObject* GetSecond() const { return second_; }

private:
    const TObject* linkType_;
    const TObject* first_;
    const TObject* second_;
};

class ExonBusinessRuleError : public ExonError {
public:
    // With a rule object: Translate("%s\nObjekt: <%s>.") with the translated
    // rule text and the rule object's text; without one: the rule text
    // itself, untranslated.
    ExonBusinessRuleError(const TObject* object, const std::string& operation, const TObject* ruleObject,
                          const std::string& ruleText);

    const TObject* GetRuleObject() const { return ruleObject_; }
    const std::string& GetRuleText() const { return ruleText_; }

private:
    const TObject* ruleObject_;
    std::string ruleText_;
};

class EXonIllegalStateError : public ExonError {
public:
    // Translate("Ungültiger Zustand in %s.%s:\n%s") with the class name, the
    // operation and the state text.
    EXonIllegalStateError(const TObject* object, const std::string& operation, const std::string& stateText);

    const std::string& GetStateText() const { return stateText_; }

private:
    std::string stateText_;
};

// An element that failed the read-access check of an evaluation.
class EXonReadCheckException : public Exception {
public:
    EXonReadCheckException(const std::string& message, const std::string& typeName)
        : Exception(message), typeName_(typeName) {}
    const std::string& GetTypeName() const { return typeName_; }

private:
    std::string typeName_;
};

// A message meant for the user as it stands.
class EGuiError : public Exception {
public:
    using Exception::Exception;
};

// A failure of a script engine, with where it happened.
class EScriptError : public Exception {
public:
    EScriptError() : Exception("") {}

    // A failure reported by a script engine of the desktop:
    // "Error from VBScript: <description>, line <line>, col <column>".
    void SetEngineFailure(const std::string& description, int32_t line, int32_t column, const std::string& source);
    // A failure of the embedded Python engine: its exception's parts, and its
    // message as the message.
    void SetPythonFailure(const std::string& name, const std::string& value, const std::string& fileName,
                          int32_t line, int32_t offset, const std::string& lineText, const std::string& message);

    const std::string& GetExceptionName() const { return exceptionName_; }
    const std::string& GetExceptionValue() const { return exceptionValue_; }
    const std::string& GetFileName() const { return fileName_; }
    int32_t GetLineNumber() const { return lineNumber_; }
    int32_t GetOffset() const { return offset_; }
    const std::string& GetLineText() const { return lineText_; }
    // The last lines of the engine's traceback (the frames with their file
    // and line, then the error); empty when the engine gave none.
    const std::string& GetTraceback() const { return traceback_; }
    void SetTraceback(std::string traceback) { traceback_ = std::move(traceback); }

private:
    std::string exceptionName_;
    std::string exceptionValue_;
    std::string fileName_;
    int32_t lineNumber_ = 0;
    int32_t offset_ = 0;
    std::string lineText_;
    std::string traceback_;
};

}  // namespace kalmor
