#pragma once
// The search dialog of SQL folders and the object pickers: one input per
// search field of the chosen search (a text or number edit, a date, a check
// box), "alle anzeigen", "auch deaktivierte durchsuchen", "&Suchen" and the
// result grid. For a folder the condition goes into the folder; otherwise
// the dialog fetches the matching objects and the user picks one. The rules
// (definitions, field types, the condition built from the inputs, the
// pickers' searches and filters) are app/SqlSearch.h; the address, project
// and phase pickers are subclasses.
#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/SqlSearch.h"
#include "binding/KernListHandles.h"
#include "app/GridDefColumns.h"
#include "kern/xonSortComparer.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kalmor {

class TKernClassRTInfo;
class TKernMultiLink;
class TKernObject;
class TKernObjectGrid;
class TKernObjectList;
class TProjektbearbeiter;
class TSqlOrdner;

class TfrmSqlOrdnerDlg : public QDialog {
public:
    explicit TfrmSqlOrdnerDlg(QWidget* owner = nullptr);
    ~TfrmSqlOrdnerDlg() override;

    // Opens the dialog for an SQL folder: its searches, the condition goes
    // into the folder.
    virtual void SetRootObject(TKernObject* folder);
    // Runs the picker modally; the chosen object or none.
    TKernObject* Execute(const std::string& caption, const std::string& className, const std::string& formats,
                         const std::string& attributes, const std::string& extraWhere, TKernMultiLink* multiLink,
                         bool allowShowAll, bool showInactiveBox);
    // Everything Execute does before the modal run.
    void Prepare(const std::string& caption, const std::string& className, const std::string& formats,
                 const std::string& attributes, const std::string& extraWhere, TKernMultiLink* multiLink,
                 bool allowShowAll, bool showInactiveBox);

    virtual void UpdateLayout();
    virtual void SetSearchDefault();
    virtual void InitSearchFields();
    virtual void ShowResultList(bool shown);
    virtual void GetDefaultSearch(std::vector<std::string>& attributes, std::vector<std::string>& templates,
                                  bool& allowShowAll);
    virtual void BuildWhereClause(std::string& condition, std::string& order);
    virtual void FilterResults() {}
    virtual void GetFavoritenWhere(std::string&) {}
    virtual TKernObject* GetSelectedObject();

    // "&Suchen".
    void Search();
    // The values of the input controls in field order.
    std::vector<TSearchValue> InputValues() const;

    TSQLSearchDef& SearchDef() { return def_; }
    TKernObjectList* ResultList();
    bool ResultShown() const { return resultShown_; }
    QComboBox* cmbFields;
    QWidget *pnlTop, *pnlSearch, *pnlSearchLabels, *pnlSearchEdits, *pnlSearchButton, *pnlList;
    QCheckBox *chkAll, *chkShowInaktive;
    QPushButton *btnSearch, *btnCancel, *btnGoto;
    QLabel* lblAnzahlGefunden;
    TKernObjectGrid* grdBoxResult;
    TKernListHandle hdlSearch2;
    // Sorts the result by the title's column (a double click on a title).
    TxonSortComparer ListComparer;

protected:
    // Entering an input makes "&Suchen" the default button, entering the
    // grid "&Auswählen".
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FieldsChanged(int index);
    // The result columns: a fixed one, then (expression, caption, width).
    struct TColumn {
        std::string Expression, Caption;
        int Width;
    };
    void SetResultColumns(const std::vector<TColumn>& columns);
    void ShowCount();
    // The class of the search, and the inputs.
    TKernClassRTInfo* searchClass_ = nullptr;
    TSqlOrdner* folder_ = nullptr;
    std::vector<QWidget*> inputs_;
    std::vector<std::string> inputTypes_;
    std::vector<QLabel*> labels_;
    std::string extraWhere_;
    bool classHasAktiv_ = false;
    // The searches are the program's own (GetDefaultSearch's built-in ones):
    // their sub-selects need not pass the check of users' conditions.
    bool builtInSearch_ = false;

private:
    void FetchResults(const std::string& condition, const std::string& order);
    void Inform(const std::string& text);
    TSQLSearchDef def_;
    std::unique_ptr<TKernObjectList> result_;
    bool resultShown_ = false;
    TKernMultiLink* multiLink_ = nullptr;
};

// The address picker: the searches of the setting "AdressenSuchOrdner" or
// the six built-in ones. With a folder, its first grid definition without a
// class sets the row height and, when it has columns, replaces the designed
// ones: each column definition whose member the folder's class shows, with
// its title, alignments, width, representation, expression, colours, fonts
// and renderer as the list view reads them (app/GridDefColumns.h),
// read-only; the last one with a sort order sorts the result.
class TfrmSqlAdressenDlg : public TfrmSqlOrdnerDlg {
public:
    explicit TfrmSqlAdressenDlg(QWidget* owner = nullptr);
    void GetDefaultSearch(std::vector<std::string>& attributes, std::vector<std::string>& templates,
                          bool& allowShowAll) override;
    void InitSearchFields() override;

private:
    TSqlOrdner* adressenSuchOrdner_ = nullptr;
    TSharedColumnRenderers renderers_;
};

// The project picker: code, description or subject; only projects the
// employee is assigned to.
class TfrmSqlProjektDlg : public TfrmSqlOrdnerDlg {
public:
    explicit TfrmSqlProjektDlg(QWidget* owner = nullptr);
    void GetDefaultSearch(std::vector<std::string>& attributes, std::vector<std::string>& templates,
                          bool& allowShowAll) override;
    void FilterResults() override;
    void GetFavoritenWhere(std::string& condition) override;
    TProjektbearbeiter* Employee = nullptr;
    QLabel* lblField;
};

// The phase picker: one fixed input; active phases of active projects the
// employee works on; the result list is always shown.
class TfrmSQLPhasenDlg : public TfrmSqlOrdnerDlg {
public:
    explicit TfrmSQLPhasenDlg(QWidget* owner = nullptr);
    void GetDefaultSearch(std::vector<std::string>& attributes, std::vector<std::string>& templates,
                          bool& allowShowAll) override;
    void InitSearchFields() override;
    void ShowResultList(bool) override;
    void FilterResults() override;
    void GetFavoritenWhere(std::string& condition) override;
    TProjektbearbeiter* Employee = nullptr;
    QLineEdit* edtSearchPhasen;
};

// The kinds of picker ShowSqlSearchDialog makes.
enum class TSqlSearchDialogKind { Plain, Adressen };

// Makes, runs and frees a picker; the chosen object or none.
TKernObject* ShowSqlSearchDialog(TSqlSearchDialogKind kind, const std::string& caption, const std::string& className,
                                 const std::string& formats, const std::string& attributes,
                                 const std::string& extraWhere, TKernMultiLink* multiLink, bool allowShowAll,
                                 bool showInactiveBox, QWidget* owner = nullptr);
// The dialog of an SQL folder, modal; whether it ended with OK.
bool ShowSqlFolderDialog(TSqlOrdner* folder, QWidget* owner = nullptr);
TKernObject* SelectProjektDialog(TProjektbearbeiter* employee, QWidget* owner = nullptr);
TKernObject* SelectProjektphaseDialog(TProjektbearbeiter* employee, QWidget* owner = nullptr);

}  // namespace kalmor
