#pragma once
// The editor of an SQL folder's searches ("SQL-Ordner Abfragen"): the
// searches with their captions and templates, the search fields with name,
// type and default, the two switches of the folder; and the pop-up
// "Datenfeld einfügen" that writes a comparison of a database column with a
// placeholder. The definitions themselves are TSQLSearchDef
// (app/SqlSearch.h).
#include <QDialog>

#include <string>

#include "app/SqlSearch.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace kalmor {

class TSqlOrdner;

class TdlgSqlSearchDefs : public QDialog {
public:
    TdlgSqlSearchDefs(QWidget* owner, TSqlOrdner* folder);
    TSQLSearchDef& SearchDef() { return def_; }
    // Writes the edits into the definitions (each list operation does so
    // first).
    void CommitEdits();
    void ShowSearch();
    void ShowField();

    QListWidget *lstSearches, *lstFields;
    QPushButton *btnNew, *btnDelete, *btnUp, *btnDown, *btnShowFelder;
    QPushButton *btnNewS, *btnDeleteS, *btnUpS, *btnDownS, *btnSelectField, *btnOK, *btnCancel;
    QLineEdit *edtAttr, *edtFeldAttr, *edtFeldExp;
    // The button inside edtFeldExp: the expression editor edits the default
    // on the logged-in user's class.
    QToolButton* btnFeldExp;
    QComboBox *cmbFeldtyp, *cmbDefaultValue;
    QPlainTextEdit* edtWhere;
    QCheckBox *chkShowDialog, *chkAllowShowAll;
    QWidget* pnlFields;

private:
    void FillSearches();
    void FillFields();
    void SetFieldsShown(bool shown);
    // Inserts the text at the cursor through the clipboard, whose text is
    // put back afterwards.
    void PasteIntoWhere(const std::string& text);
    void SelectField();
    TSQLSearchDef def_;
    std::string className_;
    bool showing_ = false;
};

class TfrmPopupSqlwhere : public QDialog {
public:
    TfrmPopupSqlwhere(QWidget* owner, const std::string& className, int placeholder);
    // The comparison of the chosen column and button; empty without.
    std::string Result() const;
    QListWidget* lstFields;
    QRadioButton *rdoEqual, *rdoLike, *rdoLikePart, *rdoNumber;
    QPushButton *btnInsert, *btnCancel;

private:
    int placeholder_;
};

// Opens the editor; on OK the definitions are saved into the folder. The
// dialog's result.
int EditSqlSearchDefs(QWidget* owner, TSqlOrdner* folder);
// The where pop-up for the current field (none: -1); the comparison, or
// empty text when cancelled.
std::string InsertSqlCondition(QWidget* owner, const std::string& className, int currentField);

}  // namespace kalmor
