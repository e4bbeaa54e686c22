/*
 * Edits a working copy of a folder's searches and saves it once the dialog has ended with OK. The
 * widgets are a view on def_: a list or button handler first commits the edit texts into it, then
 * changes the current search, the current field or the definitions, then redraws from it. The
 * commit has to come first because it writes to whatever is current at that moment. The flag
 * showing_ mutes the row handlers while the lists are refilled. The pop-up is independent of def_;
 * it returns a comparison as text, which the editor pastes into the template.
 */
#include "gui/dialogs/SqlSearchDefsDlg.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "gui/dialogs/ExpressionEdit.h"
#include "gui/platform/QtText.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"

namespace kalmor {

namespace {

QString T(const char* text) { return ToQString(Translate(text)); }

// The parent owns the button. The object name makes it findable from outside, and the hint is
// translated like the caption.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint = nullptr) {
    auto* button = new QPushButton(T(caption), parent);
    button->setObjectName(name);
    if (hint) button->setToolTip(T(hint));
    return button;
}

// Refuses the characters of the set.
QValidator* Refusing(QObject* parent, const char* characters) {
    // The validator matches the whole text, so one refused character anywhere blocks the input:
    // for ":|" the pattern is a negated class of the two escaped characters, repeated. Empty text
    // matches too and stays allowed. Texts set by the program are not held back by a validator.
    return new QRegularExpressionValidator(
        QRegularExpression(QString("[^%1]*").arg(QRegularExpression::escape(characters))), parent);
}

// An edit with an ellipsis button inside its right edge.
class TEllipsisEdit : public QLineEdit {
public:
    // The tool button is a child of the edit, so it moves, hides and is disabled with it and needs
    // no place in the layout.
    TEllipsisEdit(QWidget* parent, const char* name) : QLineEdit(parent), button_(new QToolButton(this)) {
        setObjectName(name);
        button_->setObjectName(QString(name) + "Button");
        button_->setText(QStringLiteral("..."));
        button_->setCursor(Qt::ArrowCursor);
        // Without focus of its own, a click on the button leaves the cursor in the edit.
        button_->setFocusPolicy(Qt::NoFocus);
    }
    QToolButton* Button() const { return button_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLineEdit::resizeEvent(event);
        // The button is as wide as the edit is high, about square. The right text margin is two
        // pixels wider than the button, so that long text does not run beneath it.
        const int width = height();
        button_->setGeometry(this->width() - width - 1, 1, width, height() - 2);
        setTextMargins(0, 0, width + 2, 0);
    }

private:
    QToolButton* button_;
};

// The class of the logged-in user, the context of the fields' defaults.
TKernValueTypeInfo* UserClassType() {
    // With nobody logged in, the class is looked up by its expression name; without a default
    // system there is no class and the result is null.
    if (TProjektbearbeiter* user = CurrentLogin()) return user->GetKernClassRTInfo()->GetClassTypeInfo();
    TKernSystem* system = TKernSystem::DefaultSystem();
    return system ? system->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName("Projektbearbeiter") : nullptr;
}

int IndexOfKey(const char* const* keys, size_t count, const std::string& value) {
    // Case and blanks around the value do not count. The -1 for an unknown value can go straight
    // into QComboBox::setCurrentIndex, which then shows no choice.
    for (size_t i = 0; i < count; ++i)
        if (text::SameText(keys[i], text::Trim(value))) return static_cast<int>(i);
    return -1;
}

}  // namespace

// --- the editor --------------------------------------------------------------

TdlgSqlSearchDefs::TdlgSqlSearchDefs(QWidget* owner, TSqlOrdner* folder) : QDialog(owner) {
    // The constructor creates the widgets, loads and shows the definitions, and connects the
    // signals last, so that the first filling triggers no handler.
    setObjectName("dlgSqlSearchDefs");
    setWindowTitle(T("SQL-Ordner Abfragen"));
    auto* outer = new QVBoxLayout(this);
    auto* upper = new QHBoxLayout();
    // The searches.
    auto* left = new QVBoxLayout();
    left->addWidget(new QLabel(T("Abfragen:"), this));
    lstSearches = new QListWidget(this);
    lstSearches->setObjectName("lstSearches");
    left->addWidget(lstSearches, 1);
    auto* searchButtons = new QHBoxLayout();
    btnNew = Button(this, "btnNew", "Neu", "Neue Abfrage");
    btnDelete = Button(this, "btnDelete", "Löschen", "Abfrage löschen");
    btnUp = Button(this, "btnUp", "▲", "Nach oben verschieben");
    btnDown = Button(this, "btnDown", "▼", "Nach unten verschieben");
    for (QPushButton* b : {btnNew, btnDelete, btnUp, btnDown}) searchButtons->addWidget(b);
    left->addLayout(searchButtons);
    upper->addLayout(left);
    // The caption and the fields.
    auto* right = new QVBoxLayout();
    auto* caption = new QHBoxLayout();
    caption->addWidget(new QLabel(T("Bezeichnung:"), this));
    edtAttr = new QLineEdit(this);
    edtAttr->setObjectName("edtAttr");
    edtAttr->setValidator(Refusing(edtAttr, "|"));
    caption->addWidget(edtAttr, 1);
    btnShowFelder = Button(this, "btnShowFelder", "<< Suchfelder");
    caption->addWidget(btnShowFelder);
    right->addLayout(caption);
    pnlFields = new QWidget(this);
    pnlFields->setObjectName("pnlFields");
    auto* fields = new QGridLayout(pnlFields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(new QLabel(T("Suchfelder:"), pnlFields), 0, 0);
    lstFields = new QListWidget(pnlFields);
    lstFields->setObjectName("lstFields");
    fields->addWidget(lstFields, 1, 0, 4, 1);
    auto* fieldButtons = new QHBoxLayout();
    btnNewS = Button(pnlFields, "btnNewS", "Neu", "Neues Suchfeld");
    btnDeleteS = Button(pnlFields, "btnDeleteS", "Löschen", "Suchfeld löschen");
    btnUpS = Button(pnlFields, "btnUpS", "▲", "Nach oben verschieben");
    btnDownS = Button(pnlFields, "btnDownS", "▼", "Nach unten verschieben");
    for (QPushButton* b : {btnNewS, btnDeleteS, btnUpS, btnDownS}) fieldButtons->addWidget(b);
    fields->addLayout(fieldButtons, 5, 0);
    fields->addWidget(new QLabel(T("Bezeichnung:"), pnlFields), 1, 1);
    edtFeldAttr = new QLineEdit(pnlFields);
    edtFeldAttr->setObjectName("edtFeldAttr");
    edtFeldAttr->setMaxLength(50);
    edtFeldAttr->setValidator(Refusing(edtFeldAttr, ":|"));
    fields->addWidget(edtFeldAttr, 1, 2);
    fields->addWidget(new QLabel(T("Feldtyp:"), pnlFields), 2, 1);
    cmbFeldtyp = new QComboBox(pnlFields);
    cmbFeldtyp->setObjectName("cmbFeldtyp");
    // The index of an entry is used directly in kSearchFieldTypes, so captions and types must keep
    // the same order and length.
    for (const char* c : kSearchFieldTypeCaptions) cmbFeldtyp->addItem(T(c));
    fields->addWidget(cmbFeldtyp, 2, 2);
    fields->addWidget(new QLabel(T("Defaultwert:"), pnlFields), 3, 1);
    cmbDefaultValue = new QComboBox(pnlFields);
    cmbDefaultValue->setObjectName("cmbDefaultValue");
    // Same rule here: entry n stands for kDateDefaultExpressions[n].
    for (const char* c : kDateDefaultCaptions) cmbDefaultValue->addItem(T(c));
    fields->addWidget(cmbDefaultValue, 3, 2);
    auto* feldExp = new TEllipsisEdit(pnlFields, "edtFeldExp");
    edtFeldExp = feldExp;
    btnFeldExp = feldExp->Button();
    edtFeldExp->setValidator(Refusing(edtFeldExp, "|"));
    fields->addWidget(edtFeldExp, 4, 2);
    right->addWidget(pnlFields, 1);
    upper->addLayout(right, 1);
    outer->addLayout(upper, 1);
    // The template and the switches.
    outer->addWidget(new QLabel(T("SQL:"), this));
    edtWhere = new QPlainTextEdit(this);
    edtWhere->setObjectName("edtWhere");
    edtWhere->setFixedHeight(80);
    outer->addWidget(edtWhere);
    auto* bottom = new QHBoxLayout();
    btnSelectField = Button(this, "btnSelectField", "Feld einfügen...");
    chkShowDialog = new QCheckBox(T("Suchdialog anzeigen"), this);
    chkShowDialog->setObjectName("chkShowDialog");
    chkAllowShowAll = new QCheckBox(T("'Alle anzeigen' erlauben"), this);
    chkAllowShowAll->setObjectName("chkAllowShowAll");
    btnOK = Button(this, "btnOK", "OK");
    btnOK->setDefault(true);
    btnCancel = Button(this, "btnCancel", "Abbrechen");
    bottom->addWidget(btnSelectField);
    bottom->addWidget(chkShowDialog);
    bottom->addWidget(chkAllowShowAll);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    outer->addLayout(bottom);

    def_.LoadFromFolder(folder);
    // The class whose columns the pop-up of "Feld einfügen..." offers.
    className_ = folder->ExpressionMember()->GetAsString();
    chkShowDialog->setChecked(def_.ShowDialog);
    chkAllowShowAll->setChecked(def_.AllowShowAll);
    // The list needs its items before ShowSearch can select a row in it. The field panel starts
    // open just when the first search has fields.
    FillSearches();
    def_.SetCurrentSearch(0);
    SetFieldsShown(def_.FieldCount() > 0);
    ShowSearch();

    // Negative rows come from a list without a current item. CommitEdits must run before
    // SetCurrentSearch; the other way round the texts of the old search would overwrite the newly
    // chosen one.
    connect(lstSearches, &QListWidget::currentRowChanged, this, [this](int row) {
        if (showing_ || row < 0) return;
        CommitEdits();
        def_.SetCurrentSearch(row);
        ShowSearch();
    });
    // Same order as above: the name in the edit belongs to the field being left.
    connect(lstFields, &QListWidget::currentRowChanged, this, [this](int row) {
        if (showing_ || row < 0) return;
        CommitEdits();
        def_.CurrentField = row;
        ShowField();
    });
    // isHidden tells the panel's own state, whereas isVisible would also be false while the dialog
    // itself is not on screen.
    connect(btnShowFelder, &QPushButton::clicked, this, [this] { SetFieldsShown(pnlFields->isHidden()); });
    connect(edtAttr, &QLineEdit::editingFinished, this, [this] { CommitEdits(); });
    connect(edtFeldAttr, &QLineEdit::editingFinished, this, [this] { CommitEdits(); });
    // CommitEdits leaves the default out, so each change typed here is stored at once. Texts set
    // by the program do not emit textEdited.
    connect(edtFeldExp, &QLineEdit::textEdited, this, [this](const QString& text) { def_.SetFieldDefault(FromQString(text)); });
    connect(btnFeldExp, &QToolButton::clicked, this, [this] {
        if (def_.CurrentSearch < 0 || def_.CurrentField < 0) return;
        std::string expression;
        EditOclExpression(UserClassType(), def_.FieldDefault(), this, expression);
        def_.SetFieldDefault(expression);
        edtFeldExp->setText(ToQString(expression));
    });
    // "activated" comes from a choice of the user, not from setCurrentIndex, so ShowField does not
    // call back into this handler. The default belonged to the former type and is emptied;
    // ShowField then shows or hides the list of date defaults.
    connect(cmbFeldtyp, &QComboBox::activated, this, [this](int index) {
        CommitEdits();
        def_.SetFieldType(index >= 0 ? kSearchFieldTypes[index] : "");
        def_.SetFieldDefault("");
        ShowField();
    });
    connect(cmbDefaultValue, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        // setText does not emit textEdited, so the definition and the edit are set separately.
        def_.SetFieldDefault(kDateDefaultExpressions[index]);
        edtFeldExp->setText(ToQString(kDateDefaultExpressions[index]));
    });
    // The list is rebuilt from the captions in def_, then ShowSearch selects the search that is
    // current there. Deleting and moving follow the same pattern.
    connect(btnNew, &QPushButton::clicked, this, [this] {
        CommitEdits();
        def_.AddSearch(Translate("neue Abfrage"));
        FillSearches();
        ShowSearch();
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        if (def_.CurrentSearch < 0) return;
        CommitEdits();
        def_.DeleteSearch();
        FillSearches();
        ShowSearch();
    });
    connect(btnUp, &QPushButton::clicked, this, [this] {
        CommitEdits();
        def_.MoveSearchUp();
        FillSearches();
        ShowSearch();
    });
    connect(btnDown, &QPushButton::clicked, this, [this] {
        CommitEdits();
        def_.MoveSearchDown();
        FillSearches();
        ShowSearch();
    });
    connect(btnNewS, &QPushButton::clicked, this, [this] {
        if (def_.CurrentSearch < 0) return;
        CommitEdits();
        def_.AddField(Translate("neues Feld"));
        // Adding a field also switches the search dialog on for the folder.
        chkShowDialog->setChecked(true);
        def_.ShowDialog = true;
        ShowSearch();
    });
    // Makes the click handlers of the field buttons from a member function of TSQLSearchDef. The
    // operation is captured by value because the handler outlives this call. FillSearches is not
    // needed, since the search captions stay as they are; ShowSearch refills the fields.
    auto onField = [this](void (TSQLSearchDef::*operation)()) {
        return [this, operation] {
            CommitEdits();
            (def_.*operation)();
            ShowSearch();
        };
    };
    connect(btnDeleteS, &QPushButton::clicked, this, onField(&TSQLSearchDef::DeleteField));
    connect(btnUpS, &QPushButton::clicked, this, onField(&TSQLSearchDef::MoveFieldUp));
    connect(btnDownS, &QPushButton::clicked, this, onField(&TSQLSearchDef::MoveFieldDown));
    // The template edit has no signal connected, so the pasted text reaches def_ through the
    // CommitEdits at the end.
    connect(btnSelectField, &QPushButton::clicked, this, [this] {
        const std::string inserted = InsertSqlCondition(this, className_, def_.CurrentField);
        edtWhere->setFocus();
        if (!inserted.empty()) PasteIntoWhere(inserted);
        CommitEdits();
    });
    connect(chkShowDialog, &QCheckBox::toggled, this, [this](bool on) { def_.ShowDialog = on; });
    connect(chkAllowShowAll, &QCheckBox::toggled, this, [this](bool on) { def_.AllowShowAll = on; });
    // StoreFields runs after CommitEdits so that it already sees the last texts, and both run
    // before accept, after which the caller saves.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        CommitEdits();
        def_.StoreFields();
        accept();
    });
    // On cancel the changes vanish with def_, as EditSqlSearchDefs does not save then.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
}

void TdlgSqlSearchDefs::PasteIntoWhere(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString before = clipboard->text();
    clipboard->setText(ToQString(text));
    // paste replaces a selection, if there is one, and reads the clipboard at once, so the old
    // text can be put back right after it.
    edtWhere->paste();
    clipboard->setText(before);
}

void TdlgSqlSearchDefs::SetFieldsShown(bool shown) {
    pnlFields->setVisible(shown);
    btnShowFelder->setText(T(shown ? "<< Suchfelder" : ">> Suchfelder"));
}

void TdlgSqlSearchDefs::CommitEdits() {
    // Without a current search the edits belong to nothing.
    if (def_.CurrentSearch < 0) return;
    def_.SetCaption(FromQString(edtAttr->text()));
    // Line breaks are dropped without a substitute: "a = 1 " and "and b = 2" on two lines become
    // "a = 1 and b = 2".
    std::string sqlTemplate = FromQString(edtWhere->toPlainText());
    sqlTemplate.erase(std::remove_if(sqlTemplate.begin(), sqlTemplate.end(), [](char c) { return c == '\n' || c == '\r'; }),
                      sqlTemplate.end());
    def_.SetTemplate(sqlTemplate);
    // Only the name is taken over here; type and default are stored by their own handlers.
    if (def_.CurrentField >= 0) def_.SetFieldName(FromQString(edtFeldAttr->text()));
    showing_ = true;
    // The items show what def_ now holds, not the raw edit text. For a row of -1 item() gives null
    // and nothing is renamed.
    if (QListWidgetItem* item = lstSearches->item(def_.CurrentSearch)) item->setText(ToQString(def_.Caption()));
    if (QListWidgetItem* item = lstFields->item(def_.CurrentField)) item->setText(ToQString(def_.FieldName()));
    showing_ = false;
}

void TdlgSqlSearchDefs::FillSearches() {
    // Clearing the list changes its current row, which the handler must not take for a choice of
    // the user. Callers go on with ShowSearch to select a row again.
    showing_ = true;
    lstSearches->clear();
    for (const std::string& caption : def_.Captions) lstSearches->addItem(ToQString(caption));
    showing_ = false;
}

void TdlgSqlSearchDefs::FillFields() {
    showing_ = true;
    lstFields->clear();
    for (const std::string& name : def_.FieldNames) lstFields->addItem(ToQString(name));
    // A current field of -1 leaves no row selected.
    lstFields->setCurrentRow(def_.CurrentField);
    showing_ = false;
}

// Redraws everything that depends on the current search, down to its current field. With no search
// the row is -1 and both edits are disabled.
void TdlgSqlSearchDefs::ShowSearch() {
    showing_ = true;
    lstSearches->setCurrentRow(def_.CurrentSearch);
    const bool hasSearch = def_.CurrentSearch >= 0;
    edtAttr->setEnabled(hasSearch);
    edtWhere->setEnabled(hasSearch);
    edtAttr->setText(ToQString(def_.Caption()));
    edtWhere->setPlainText(ToQString(def_.Template()));
    // showing_ is a plain flag, not a counter: FillFields sets and clears it itself, so a guarded
    // section must not call it and expect to stay guarded afterwards.
    showing_ = false;
    FillFields();
    ShowField();
}

void TdlgSqlSearchDefs::ShowField() {
    const bool hasField = def_.CurrentSearch >= 0 && def_.CurrentField >= 0;
    // The element type is spelled out because the widgets have different classes and none could be
    // deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{edtFeldAttr, cmbFeldtyp, edtFeldExp, cmbDefaultValue})
        w->setEnabled(hasField);
    edtFeldAttr->setText(ToQString(def_.FieldName()));
    cmbFeldtyp->setCurrentIndex(IndexOfKey(kSearchFieldTypes, std::size(kSearchFieldTypes), def_.FieldType()));
    const bool date = text::SameText(text::Trim(def_.FieldType()), "date");
    // The list of ready-made defaults is offered for dates alone. A date default that is not among
    // them leaves the list without a choice, while edtFeldExp still shows the expression.
    cmbDefaultValue->setVisible(date);
    if (date)
        cmbDefaultValue->setCurrentIndex(
            IndexOfKey(kDateDefaultExpressions, std::size(kDateDefaultExpressions), def_.FieldDefault()));
    edtFeldExp->setText(ToQString(def_.FieldDefault()));
}

int EditSqlSearchDefs(QWidget* owner, TSqlOrdner* folder) {
    TdlgSqlSearchDefs dialog(owner, folder);
    const int result = dialog.exec();
    // The dialog object still lives after exec, so its definitions can be read here.
    if (result == QDialog::Accepted) dialog.SearchDef().SaveToFolder(folder);
    return result;
}

// --- the where pop-up --------------------------------------------------------

TfrmPopupSqlwhere::TfrmPopupSqlwhere(QWidget* owner, const std::string& className, int placeholder)
    : QDialog(owner), placeholder_(placeholder) {
    setObjectName("frmPopupSqlwhere");
    setWindowTitle(T("Datenfeld einfügen"));
    // CustomizeWindowHint drops the default title bar buttons, leaving just the title.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const std::vector<std::string> columns = ClassSqlColumns(className);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(T("Datenfeld"), this));
    lstFields = new QListWidget(this);
    lstFields->setObjectName("lstFields");
    for (const std::string& c : columns) lstFields->addItem(ToQString(c));
    // Sorting is switched on after filling and orders the items at once. Result reads the item's
    // text, not its row, so the order of the columns may change freely.
    lstFields->setSortingEnabled(true);
    outer->addWidget(lstFields, 1);
    // Must give at least four captions, in the order of the radio buttons, which is also the order
    // of the kinds in Result.
    const std::vector<std::string> captions = SqlComparisonCaptions(placeholder);
    rdoEqual = new QRadioButton(ToQString(captions[0]), this);
    rdoEqual->setObjectName("rdoEqual");
    rdoEqual->setChecked(true);
    rdoLike = new QRadioButton(ToQString(captions[1]), this);
    rdoLike->setObjectName("rdoLike");
    rdoLikePart = new QRadioButton(ToQString(captions[2]), this);
    rdoLikePart->setObjectName("rdoLikePart");
    rdoNumber = new QRadioButton(ToQString(captions[3]), this);
    rdoNumber->setObjectName("rdoNumber");
    for (QRadioButton* r : {rdoEqual, rdoLike, rdoLikePart, rdoNumber}) outer->addWidget(r);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    btnInsert = Button(this, "btnInsert", "Einfügen");
    btnInsert->setDefault(true);
    btnCancel = Button(this, "btnCancel", "Abbrechen");
    buttons->addWidget(btnInsert);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    connect(btnInsert, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click acts like "Einfügen" with the comparison checked at that moment.
    connect(lstFields, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    if (owner) {
        // Left of the owner, bottoms aligned.
        adjustSize();
        // Uses the size settled by adjustSize: with an owner frame starting at x = 500 and a
        // pop-up 200 wide, it goes to x = 300.
        const QRect frame = owner->frameGeometry();
        move(frame.left() - width(), frame.bottom() - height());
    }
}

std::string TfrmPopupSqlwhere::Result() const {
    QListWidgetItem* item = lstFields->currentItem();
    if (!item) return {};
    int kind = -1;
    // The position in this array is the kind handed to SqlComparison, 0 for rdoEqual up to 3 for
    // rdoNumber.
    const QRadioButton* const buttons[] = {rdoEqual, rdoLike, rdoLikePart, rdoNumber};
    for (int i = 0; i < 4; ++i)
        if (buttons[i]->isChecked()) kind = i;
    return SqlComparison(FromQString(item->text()), kind, placeholder_);
}

std::string InsertSqlCondition(QWidget* owner, const std::string& className, int currentField) {
    // Fields count from 0, placeholders from 1: field 2 gives placeholder 3, and no field (-1)
    // gives 1, the same as the first field.
    TfrmPopupSqlwhere popup(owner, className, currentField >= 0 ? currentField + 1 : 1);
    // Empty text means cancelled or no column chosen; the editor pastes nothing in both cases.
    if (popup.exec() != QDialog::Accepted) return {};
    return popup.Result();
}

}  // namespace kalmor
