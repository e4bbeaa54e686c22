#pragma once
// The expression editor "OCL Expression bearbeiten": the context type above,
// the memo that is checked on every change with its two status lines below,
// the list of what may follow on the right (a double click appends the
// selected entry, the first when none is selected) and OK, which only an
// expression that checks enables. Its rules are TExpressionEditRules
// (binding/ExpressionEditRules.h). F1 opens help context 1201.
#include <QDialog>

#include <memory>
#include <string>

#include "binding/ExpressionEditRules.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kalmor {

class TKernOcl;
class TKernValueTypeInfo;

class TfrmExpressionEdit : public QDialog {
public:
    TfrmExpressionEdit(QWidget* owner, TKernOcl& ocl);

    void SetContext(TKernValueTypeInfo* context);
    // Puts the text into the memo with the cursor at its end.
    void SetExpression(const std::string& expression);
    std::string Expression() const;

    QPlainTextEdit& Memo() const { return *memExpression_; }
    QListWidget& List() const { return *lstSelect_; }

    // The image of a kind (0 attribute, 1 class, 2 association end, 3 E,
    // 4 operation).
    static QIcon KindImage(int index);

private:
    void memExpressionChange();
    void lstSelectDblClick();
    void ShowCheck(const TExpressionCheck& check);

    TExpressionEditRules rules_;
    QLabel* lblContext_;
    QPlainTextEdit* memExpression_;
    QLabel* lblStatus1_;
    QLabel* lblStatus2_;
    QListWidget* lstSelect_;
    QPushButton* btnOK_;
};

// Shows the editor modally over the owner with the context and the
// expression: OK answers the memo's text, anything else the expression
// given. Without a facade it uses one of its own for the call.
void EditOclExpression(TKernValueTypeInfo* context, const std::string& expression, QWidget* owner,
                       std::string& result, TKernOcl* ocl = nullptr);

}  // namespace kalmor
