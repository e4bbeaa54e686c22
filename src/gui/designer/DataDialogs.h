#pragma once
// The dialogs of the designer's data page and its data view windows:
// - TfrmEditOCL "OCL Expression bearbeiten": the context type ("Basistyp:"),
//   the expression checked as it is typed (two status lines; a failed check
//   leaves OK enabled) and the members and operations that may follow
//   ("Verfügbare Felder:", a double click appends one); its rules are
//   binding/ExpressionEditRules.h. Every status text passes TranslateText.
// - TfrmRbEditField "Datenfeld bearbeiten" adds "Alias:", "Format:",
//   "Breite:" and "Ausrichtung:" ("links", "zentriert", "rechts");
//   EditDataField applies it (reports/engine/DesignerDataViews.h, ApplyFieldDialog).
// - TfrmRbEditPipelineExpression "Datenquelle bearbeiten" adds "Name:" and
//   "Master:" (the master's type becomes the context); its OK asks "Der
//   Ergebnistyp der Datenquelle wurde verändert, sollen die Felder dieser
//   Datequelle gelöscht werden?" when the result type differs from the one
//   it opened with: Ja removes the fields, Nein keeps them, Abbrechen stays.
// - TfrmRbKernToolWin: the window of one data view on the data page: its
//   caption (the pipeline's name), "Felder:", "Typ:", "Master:",
//   "Expression:", "bearbeiten..." and "löschen", and on the field list the
//   menu "neu...", "Attribute importieren", "editieren..." and "löschen".
//   It can be dragged by its caption; its place is the data view's.
#include <QDialog>
#include <QFrame>

#include <functional>
#include <string>

#include "binding/ExpressionEditRules.h"
#include "foundation/AbstractGui.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace kalmor {

class TKernOcl;
class TKernValueTypeInfo;
class TdaKernDataView;

class TfrmEditOCL : public QDialog {
public:
    TfrmEditOCL(QWidget* owner, TKernOcl& ocl);

    void SetContext(TKernValueTypeInfo* context);
    TKernValueTypeInfo* Context() const { return rules_.GetContext(); }
    void SetExpression(const std::string& expression);
    std::string Expression() const;
    // The check of the text, shown in the status lines; its result type.
    TKernValueTypeInfo* CheckExpression(const std::string& expression);
    virtual std::string TranslateText(const std::string& text) { return text; }

    QLabel& lblContext() const { return *lblContext_; }
    QPlainTextEdit& memExpression() const { return *memExpression_; }
    QListWidget& lstSelect() const { return *lstSelect_; }
    QLabel& lblStatus1() const { return *lblStatus1_; }
    QLabel& lblStatus2() const { return *lblStatus2_; }
    QPushButton& btnOK() const { return *btnOK_; }

protected:
    // Where descendants put their own controls (above the expression).
    QVBoxLayout& Extra() const { return *extra_; }
    void memExpressionChange();

private:
    void lstSelectDblClick();

    TExpressionEditRules rules_;
    QVBoxLayout* extra_;
    QLabel* lblContext_;
    QPlainTextEdit* memExpression_;
    QListWidget* lstSelect_;
    QLabel* lblStatus1_;
    QLabel* lblStatus2_;
    QPushButton* btnOK_;
};

class TfrmRbEditField : public TfrmEditOCL {
public:
    TfrmRbEditField(QWidget* owner, TKernOcl& ocl);
    QLineEdit& edtAlias() const { return *alias_; }
    QLineEdit& edtFormat() const { return *format_; }
    QLineEdit& edtWidth() const { return *width_; }
    QComboBox& cmbAlignment() const { return *alignment_; }

private:
    QLineEdit* alias_;
    QLineEdit* format_;
    QLineEdit* width_;
    QComboBox* alignment_;
};

class TfrmRbEditPipelineExpression : public TfrmEditOCL {
public:
    // How the result type question is answered (a test may answer).
    using TAsk = std::function<TMsgAnswer(QWidget* parent, const std::string& question)>;

    TfrmRbEditPipelineExpression(QWidget* owner, TdaKernDataView& view);
    QLineEdit& edtName() const { return *name_; }
    QComboBox& cmbMaster() const { return *master_; }
    void btnOKClick();
    static TAsk& Ask();

private:
    void cmbMasterChange();
    TdaKernDataView& view_;
    TKernValueTypeInfo* openedType_ = nullptr;
    QLineEdit* name_;
    QComboBox* master_;
};

// The field dialog for the field at the index (-1 a new one); true on OK.
bool EditDataField(TdaKernDataView& view, int index, QWidget* owner);
// The data source dialog; true on OK.
bool EditDataSource(TdaKernDataView* view, QWidget* owner);

class TfrmRbKernToolWin : public QFrame {
public:
    // changed: after any change of the data view; remove: "löschen" asks
    // its owner to remove the data view (the window goes with it).
    TfrmRbKernToolWin(QWidget* parent, TdaKernDataView& view, std::function<void()> changed,
                      std::function<void()> remove);

    void RefreshCaptions();
    void RefreshFields();
    // Writes the window's place into the data view.
    void StorePlace();

    QLabel& lblCaption() const { return *caption_; }
    QListWidget& lstFields() const { return *fields_; }
    QLabel& lblTypename() const { return *typename_; }
    QLabel& valMaster() const { return *master_; }
    QLabel& valExpression() const { return *expression_; }
    QPushButton& btnEdit() const { return *edit_; }
    QPushButton& btnDelete() const { return *delete_; }
    QMenu& mnuFieldList() const { return *menu_; }
    TdaKernDataView& View() const { return view_; }

    void btnEditClick();
    void neu1Click();
    void editieren1Click();
    void lschen1Click();
    void Attributeimportieren1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TdaKernDataView& view_;
    std::function<void()> changed_;
    std::function<void()> remove_;
    QLabel* caption_;
    QListWidget* fields_;
    QLabel* typename_;
    QLabel* master_;
    QLabel* expression_;
    QPushButton* edit_;
    QPushButton* delete_;
    QMenu* menu_;
    QPoint dragStart_;
    bool dragging_ = false;
};

}  // namespace kalmor
