#pragma once
// The property dialogs of the explorer's entries. TfrmProperties, the
// general one, shows on its tab "Allgemein" the entry's text, its creation
// and change data, its internal id and its remarks; its subclasses add the
// settings of the folder kinds: TfrmPropOrdner (plain folders: classes,
// subfolders, index, icon, keyword folder; tab "Inclusion/Exclusion" with the
// base and the default folder), TfrmPropExpressionOrdner (the expression and
// the classes "Neu" creates) and TfrmPropAbfrageOrdner (tab "Abfrage": the
// query sources, their order and operators). Every control follows the
// folder, so a change acts at once on it. An expression folder's expression
// must type-check on the object space's types: another text is refused
// with "Ungültige OCL Expression.".
//
// TfrmPropSqlOrdner (SQL folders: the searched class, "Abfragen
// definieren..." opens the editor of the searches).
//
// The general tab shows the entry's large icon (gui/controls/EntryIcons.h)
// and the caption its display class name gives; both follow their changes.
// The dates go through the main data module's "DateAndTimeRenderer" when
// the module exists. The box "Inclusive" may be changed when its member
// allows it and the session may write it.
//
// ShowFolderProperties picks the dialog by the folder's class (app/
// SelectionRules.h, FolderDialogKindOf): a SQL folder's dialog is the one
// registered under kSqlFolderDialog in the dialog registry, opened with the
// named value "folder" (the folder's interface); the others are made here.
// The ellipsis buttons of the base and default folder and of an expression,
// and "Abfragen definieren...", do nothing without the write right on that
// member ("BASEORDNER", "DEFAULTORDNER", "EXPRESSION", "WHEREFORMATS"). The
// expression editor is the one registered under kExpressionEditorDialog: it
// gets "expression" (and "context", a class name; the object space's types
// without one) and answers in "expression". RegisterFolderDialogs registers
// TfrmPropSqlOrdner and the expression editor under those names. The
// operator "Expression" (3) of a query source shows the source's expression
// edit in place of its folder edit.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GridDefColumns.h"
#include "binding/KernCheckBoxPack.h"
#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernCtrl.h"
#include "gui/forms/BaseForms.h"

class QCheckBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kalmor {

class TKernCheckBox;
class TKernControlBinding;
class TKernEdit;
class TKernLabel;
class TKernMemo;
class TKernObjectGrid;
class TxonAuswahlCombo;

inline constexpr const char* kSqlFolderDialog = "PropSqlOrdner";
inline constexpr const char* kExpressionEditorDialog = "OclExpressionEditor";

class TfrmProperties : public TfrmObjectBase {
public:
    explicit TfrmProperties(QWidget* owner = nullptr);
    ~TfrmProperties() override;

    void SetRootObject(TKernObject* object) override;
    TKernObject* GetRootObject() override { return root_; }
    QTabWidget& PageControl() const { return *pages_; }

protected:
    void FormCreate() override;
    void closeEvent(QCloseEvent* event) override;
    // The fields of the tab "Allgemein" above the dates.
    QFormLayout& GeneralFields() const { return *generalFields_; }
    // A control that follows the shown object through the expression.
    template <class C>
    C* Bound(C* control, const std::string& expression) {
        control->KernProperties().SetExpression(expression);
        bound_.push_back(&control->Binding());
        return control;
    }
    TKernEdit* BoundEdit(const std::string& name, const std::string& expression, bool ellipsis = false);
    TKernCheckBox* BoundCheckBox(const std::string& name, const std::string& caption, const std::string& expression);
    // Whether the session may write the member of the shown object.
    bool MayWrite(const std::string& memberName) const;
    QWidget* AddTab(const std::string& name, const std::string& caption);

private:
    static constexpr int kLargeIcon = 32;
    void ShowIcon(TKernSubscriber* subscriber);
    void ShowCaption(TKernSubscriber* subscriber);

    QTabWidget* pages_;
    QFormLayout* generalFields_;
    QLabel* imgIcon_;
    TKernObject* root_ = nullptr;
    std::vector<TKernControlBinding*> bound_;
    TSharedColumnRenderers renderers_;
    TxonKernPlaceableQueue queIcon_;
    TxonKernPlaceableQueue queCaption_;
};

class TfrmPropOrdner : public TfrmProperties {
public:
    explicit TfrmPropOrdner(QWidget* owner = nullptr);
    void PostCreate() override;

    TKernEdit* edtOrdnerBez;
    TKernEdit* edttypes;
    TKernEdit* edtSubordnerTypes;
    TKernEdit* edtBaseOrdner;
    TKernEdit* edtDefaultOrdner;
    QToolButton* btnRemoveBaseOrdner;

protected:
    void FormCreate() override;

private:
    void TypesButtonClick(TKernEdit& edit);
    void DefaultOrdnerButtonClick();
    void BaseOrdnerButtonClick();
    void RemoveBaseOrdnerClick();

    TKernAsCheckBoxStateRenderer rndInExChBox_;
};

class TfrmPropExpressionOrdner : public TfrmProperties {
public:
    explicit TfrmPropExpressionOrdner(QWidget* owner = nullptr);
    void PostCreate() override;

    TKernEdit* edtOrdnerBez;
    TKernEdit* edtexpression;
    TKernEdit* edtcreatortypes;

protected:
    QLabel* lblExpression;

private:
    void ExpressionButtonClick();

    // The standard handlers of the program's texts, and the type check.
    TKernAsStringRenderer rndExpression_;
};

class TfrmPropSqlOrdner : public TfrmPropExpressionOrdner {
public:
    explicit TfrmPropSqlOrdner(QWidget* owner = nullptr);

    QPushButton* btnAbfragen;

private:
    void ClassButtonClick();
    void AbfragenClick();
};

class TfrmPropAbfrageOrdner : public TfrmProperties {
public:
    explicit TfrmPropAbfrageOrdner(QWidget* owner = nullptr);
    ~TfrmPropAbfrageOrdner() override;
    void SetRootObject(TKernObject* object) override;
    void PostCreate() override;

    TKernListHandle& Sources() { return hdlSources_; }
    TKernEdit* edtOrdnerBez;
    TKernObjectGrid* grdSources;
    TxonAuswahlCombo* cmdOperators;
    TKernEdit* edtOrdner;
    TKernEdit* edtExpression;

    void AddClick();
    void DeleteClick();
    void UpClick();
    void DownClick();

private:
    void Move(int by);
    void OrdnerButtonClick();
    void ExpressionButtonClick();
    void CurrentSourceChanged(TKernSubscriber* subscriber);

    TKernListHandle hdlSources_;
    TxonKernPlaceableQueue queCurrentSource_;
};

// The property dialog of the folder, modal above the owner window: the
// modal result (QDialog::Accepted or Rejected).
int ShowFolderProperties(TKernObject* folder, WindowHandle ownerWindow);

// Registers "PropSqlOrdner" and "OclExpressionEditor" once.
void RegisterFolderDialogs();

}  // namespace kalmor
