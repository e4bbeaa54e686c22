#pragma once
// The rules of the expression editor without its window: the context type
// shown above the memo, the check of the typed expression on every change
// (status lines, whether OK may be pressed, the result type) and the list of
// what may follow the expression.
//
// List entries are "<kind> | <text> " with the kind letters "M" attribute,
// "A" association end, "C" class and "O" operation; the list is sorted by
// the whole entry. Members come from the result type (a list type's element
// type): a class's attributes and navigable ends, after a "." unless the
// expression is empty; for the type of the whole object space its classes.
// Operations are those written after their receiver whose receiver accepts
// the result type or its element type, after "." or "->", with placeholders
// in guillemets for their further arguments. A double click appends the text
// of an entry up to its first blank.
//
// All fixed texts pass Translate. Main thread only.
#include <string>
#include <vector>

namespace kalmor {

class TKernOcl;
class TKernValueTypeInfo;

struct TExpressionCheck {
    bool OkEnabled = false;
    std::string Status1;
    std::string Status2;
    // The type of the expression (the context for an empty one); nullptr
    // when it does not check.
    TKernValueTypeInfo* ResultType = nullptr;
};

class TExpressionEditRules {
public:
    // The facade checks the expressions and names the operations; it must
    // outlive the rules.
    explicit TExpressionEditRules(TKernOcl& ocl);

    // The context type (nullptr when it is not known).
    void SetContext(TKernValueTypeInfo* context) { context_ = context; }
    TKernValueTypeInfo* GetContext() const { return context_; }
    // The caption of the context: the type's text, else "<unbekannt>".
    std::string ContextText() const;

    TExpressionCheck Check(const std::string& expression) const;
    // The sorted entries for the expression (trimmed); none without a
    // context.
    std::vector<std::string> Entries(const std::string& expression) const;

    // The text an entry appends: after " | " up to its first blank.
    static std::string InsertText(const std::string& entry);
    // The image of an entry's kind letter (A 2, C 1, E 3, M 0, O 4; -1 else).
    static int ImageIndex(const std::string& entry);

private:
    void AddMembers(const std::string& expression, TKernValueTypeInfo* type, std::vector<std::string>& entries) const;
    void AddOperations(TKernValueTypeInfo* type, std::vector<std::string>& entries) const;

    TKernOcl& ocl_;
    TKernValueTypeInfo* context_ = nullptr;
};

}  // namespace kalmor
