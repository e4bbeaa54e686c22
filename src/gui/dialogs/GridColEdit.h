#pragma once
// The column editors of a list: every change acts at once on the stored
// grid definition (TGridDef and its TGridColDef columns), the list follows
// through its subscriptions.
// - TfrmGridColEdit "Listenanzeige editieren": the row height, the columns
//   by title (in the language chosen in cmbLanguage), the selected column's
//   title, expression (type-checked against the list's entry type: an
//   invalid one is kept only when the user answers No to "Die angegebene OCL
//   Expression ist ungültig. Soll sie verworfen werden ?"; the ellipsis
//   opens the expression editor when the user may write the member), width
//   and sum; new columns ("neue Spalte", width 100, at the end), delete,
//   up and down (nothing at the ends), reset to the designed columns after
//   a confirmation, "weitere Einstellungen...". Help context 1203.
// - TfrmGridColEdit2 "Erweiterte Listeneinstellungen": the further settings
//   of the column selected in its owner: control and renderer names,
//   representation, alignment, tab stop, read only, colours (the ellipsis:
//   the colour dialog for colour text and title colours, the expression
//   editor for an expression, and for an empty colour the question
//   ChooseDialog asks), fonts, sort order, control XML and the title's
//   settings. Help context 1202.
// - TdlgChoose and ChooseDialog: a question with two buttons (Yes for the
//   first, No for the second, Cancel when closed otherwise).
// ShowColumnEditor is how a list opens the editor: it makes sure a
// definition exists (its CreateGridDef, GridDefFromColumns of
// app/GridDefColumns.h for an object grid), then shows the editor rooted on
// the list's handle of the definition in force.
#include <QColor>
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "binding/KernHandles.h"
#include "binding/KernMLRenderers.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernHandles.h"
#include "gui/dialogs/MessageDialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kalmor {

class TKernCheckBox;
class TKernEdit;
class TKernListBox;
class TKernMemo;
class TKernOcl;
class TKernValueTypeInfo;
class TxonKernIntegerAdapter;

// What the column editor needs of the list whose columns it edits.
struct TGridColEditSite {
    // The list's handle of the grid definition in force.
    TKernElementHandle* GridDefHandle = nullptr;
    // The type of the list's entries: the context of the expressions.
    TKernValueTypeInfo* EntryType = nullptr;
    // Makes a definition from the columns shown when there is none.
    std::function<void()> CreateGridDef;
    // Deletes the definition and shows the designed columns again.
    std::function<void()> DeleteGridDef;
    std::function<void()> RestoreDesignColumns;
};

class TfrmGridColEdit : public QDialog {
public:
    TfrmGridColEdit(QWidget* owner, TGridColEditSite site);
    ~TfrmGridColEdit() override;

    TKernExpressionHandle& hdlGridDef() { return hdlGridDef_; }
    TxonListHandle& hdlGridCols() { return hdlGridCols_; }
    TKernAsMLStringRenderer& rndTitel() { return rndTitel_; }
    TKernListBox& KernListBox1() const { return *columns_; }
    TKernEdit& edtZeilenhoehe() const { return *rowHeight_; }
    TKernEdit& edtTitle() const { return *title_; }
    QComboBox& cmbLanguage() const { return *language_; }
    TKernEdit& edtExpression() const { return *expression_; }
    TKernEdit& edtWidth() const { return *width_; }
    TKernCheckBox& chkSummed() const { return *summed_; }
    QPushButton& btnNew() const { return *new_; }
    QPushButton& btnDelete() const { return *delete_; }
    QToolButton& btnUp() const { return *up_; }
    QToolButton& btnDown() const { return *down_; }
    QPushButton& btnRemoveGridcols() const { return *reset_; }
    QPushButton& btnMore() const { return *more_; }
    QPushButton& btnClose() const { return *close_; }

    TxonMessageDlg msgInvalidExpression;
    TxonMessageDlg dlgReset;

    // The expression editor on the member that the edit's expression names
    // on the current column, when the user may write it.
    void edtExpressionButtonClick(TKernEdit* sender);

private:
    void cmbLanguageChange();
    void btnNewClick();
    void btnDeleteClick();
    void Move(int by);
    void btnRemoveGridcolsClick();
    void btnMoreClick();
    bool rndExpressionValidateString(const std::string& value);

    TGridColEditSite site_;
    std::unique_ptr<TKernOcl> ocl_;
    TKernExpressionHandle hdlGridDef_;
    TxonListHandle hdlGridCols_;
    TKernAsStringRenderer rndExpression_;
    TKernAsMLStringRenderer rndTitel_;
    QWidget* body_;
    TKernEdit* rowHeight_;
    TKernListBox* columns_;
    TKernEdit* title_;
    QComboBox* language_;
    TKernEdit* expression_;
    TKernEdit* width_;
    TKernCheckBox* summed_;
    QPushButton* more_;
    QPushButton* new_;
    QPushButton* delete_;
    QToolButton* up_;
    QToolButton* down_;
    QPushButton* reset_;
    QPushButton* close_;
};

class TfrmGridColEdit2 : public QDialog {
public:
    explicit TfrmGridColEdit2(TfrmGridColEdit* owner);
    ~TfrmGridColEdit2() override;

    // The colour edits: "Hintergrund Farbe", "Schrift Farbe" and those of
    // the title.
    TKernEdit& edtBackColor() const { return *backColor_; }
    TKernEdit& edtFontColor() const { return *fontColor_; }
    TKernEdit& edtTitelColor() const { return *titleColor_; }
    TKernEdit& edtTitelFontColor() const { return *titleFontColor_; }
    QRadioButton& btnOrderNone() const { return *orderNone_; }
    QRadioButton& btnOrderAsc() const { return *orderAsc_; }
    QRadioButton& btnOrderDesc() const { return *orderDesc_; }

    // The colour of a colour edit: picked or written as an expression.
    void edtColorButtonClick(TKernEdit* sender);
    // The colour dialog preset with a colour: the chosen one, none when
    // cancelled (a test puts its own in).
    std::function<std::optional<QColor>(const QColor& preset)> ColorDialog;

private:
    TKernEdit* Edit(const char* name, const char* expression, bool colour = false);
    void aptSortierungKernChanged(int value);

    TfrmGridColEdit* owner_;
    QWidget* body_;
    std::unique_ptr<TxonKernIntegerAdapter> aptSortierung_;
    TKernEdit* backColor_ = nullptr;
    TKernEdit* fontColor_ = nullptr;
    TKernEdit* titleColor_ = nullptr;
    TKernEdit* titleFontColor_ = nullptr;
    QRadioButton* orderNone_;
    QRadioButton* orderAsc_;
    QRadioButton* orderDesc_;
};

class TdlgChoose : public QDialog {
public:
    explicit TdlgChoose(QWidget* owner);
    QLabel& lblText() const { return *text_; }
    QPushButton& btnA() const { return *a_; }
    QPushButton& btnB() const { return *b_; }

private:
    QLabel* text_;
    QPushButton* a_;
    QPushButton* b_;
};

// mrYes for the first button, mrNo for the second, mrCancel else.
int ChooseDialog(QWidget* owner, const std::string& caption, const std::string& question, const std::string& first,
                 const std::string& second);

// Makes the definition when needed, shows the editor modally over the owner
// and frees it afterwards, also when an error leaves the dialog.
void ShowColumnEditor(QWidget* owner, const TGridColEditSite& site);

}  // namespace kalmor
