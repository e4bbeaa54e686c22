/*
 * Asks for search values, turns them into an SQL condition and order, and either stores these in a
 * search folder or fetches the matching objects and lets the user pick. Prepare (a picker) or
 * SetRootObject (a folder) sets the class and the search definition, InitSearchFields and
 * FieldsChanged create the inputs, and Search reads them back. When folder_ is set, Search writes
 * the clauses there and closes; otherwise FetchResults fills result_, which the grid shows through
 * hdlSearch2. The address, project and phase dialogs change the default searches, columns, filters
 * and favourites.
 */
#include "gui/dialogs/SqlOrdnerDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "base/Exception.h"
#include "base/Text.h"
#include "binding/xonKernGrid.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/links/BLinks.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "app/GridDefColumns.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// The pitch of the input rows and where the first one begins (below the
// search list).
constexpr int kRowPitch = 28;
// With the pitch of 28, input 0 starts at 30, input 1 at 58 and input 2 at 86. The space above
// holds the search list.
constexpr int kFirstRow = 30;
// Year of 30.12.1899, the minimum date of the date inputs, which stands for "no date entered".
constexpr int kNoDateYear = 1899;

// The panel of the inputs: each input as wide as the panel minus 8.
class TSearchEditsPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Only direct children are resized, because a date input has child widgets of its own that it
    // lays out itself. A panel 308 wide gives inputs of 300; the lower bound keeps a very narrow
    // panel from asking for a negative width.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->resize(std::max(0, width() - 8), child->height());
    }
};

// A label that toggles the check box of its boolean field.
class TToggleLabel : public QLabel {
public:
    TToggleLabel(const QString& text, QWidget* parent, QCheckBox* box) : QLabel(text, parent), box_(box) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (box_ && event->button() == Qt::LeftButton) box_->toggle();
        QLabel::mousePressEvent(event);
    }

private:
    // Null for fields that are not boolean; the label then ignores clicks. Not owned:
    // FieldsChanged deletes boxes and labels in the same pass.
    QCheckBox* box_;
};

// Blanks around the type and letter case do not count, so " Date " matches "date".
bool IsType(const std::string& type, const char* key) { return text::SameText(text::Trim(type), key); }

// True for classes derived from TAdresseintrag or TProjekt. An unknown class, or one without an
// object class, answers false. The result goes into the query and, for folders, decides whether
// the box for inactive entries appears.
bool ClassHasAktiv(TKernClassRTInfo* cls) {
    if (!cls) return false;
    TClass objectClass = cls->GetObjectClass();
    return objectClass && (objectClass->InheritsFrom(TAdresseintrag::StaticClass()) ||
                           objectClass->InheritsFrom(TProjekt::StaticClass()));
}

// Null when there is no default system, the name is blank or the lookup finds nothing; callers
// have to cope with a null class.
TKernClassRTInfo* ClassByName(const std::string& name) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    if (!system || text::Trim(name).empty()) return nullptr;
    return system->GetSystemRTInfo()->FindClassByExpressionName(name);
}

}  // namespace

// --- the dialog --------------------------------------------------------------

TfrmSqlOrdnerDlg::TfrmSqlOrdnerDlg(QWidget* owner) : QDialog(owner) {
    setObjectName("frmSqlOrdnerDlg");
    setWindowTitle(ToQString(Translate("Auswahl")));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumWidth(468);
    setMaximumWidth(700);
    resize(560, 200);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName("pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(8, 8, 8, 4);
    pnlSearch = new QWidget(pnlTop);
    pnlSearch->setObjectName("pnlSearch");
    auto* search = new QHBoxLayout(pnlSearch);
    search->setContentsMargins(0, 0, 0, 0);
    search->setSpacing(0);
    pnlSearchLabels = new QWidget(pnlSearch);
    pnlSearchLabels->setObjectName("pnlSearchLabels");
    pnlSearchEdits = new TSearchEditsPanel(pnlSearch);
    pnlSearchEdits->setObjectName("pnlSearchEdits");
    search->addWidget(pnlSearchLabels);
    search->addWidget(pnlSearchEdits, 1);
    cmbFields = new QComboBox(pnlSearchEdits);
    cmbFields->setObjectName("cmbFields");
    cmbFields->move(0, 0);
    cmbFields->resize(300, cmbFields->sizeHint().height());
    connect(cmbFields, &QComboBox::activated, this, [this](int index) { FieldsChanged(index); });

    pnlSearchButton = new QWidget(pnlTop);
    pnlSearchButton->setObjectName("pnlSearchButton");
    auto* buttons = new QVBoxLayout(pnlSearchButton);
    buttons->setContentsMargins(8, 0, 0, 0);
    chkAll = new QCheckBox(ToQString(Translate("alle anzeigen")), pnlSearchButton);
    chkAll->setObjectName("chkAll");
    chkShowInaktive = new QCheckBox(ToQString(Translate("auch deaktivierte durchsuchen")), pnlSearchButton);
    chkShowInaktive->setObjectName("chkShowInaktive");
    chkShowInaktive->setChecked(GetBoolProperty("SearchInactiveEntries"));
    btnSearch = new QPushButton(ToQString(Translate("&Suchen")), pnlSearchButton);
    btnSearch->setObjectName("btnSearch");
    btnSearch->setDefault(true);
    // Click focus keeps the button out of the Tab order; Enter still reaches it while it is the
    // default button.
    btnSearch->setFocusPolicy(Qt::ClickFocus);
    connect(btnSearch, &QPushButton::clicked, this, [this] { Search(); });
    buttons->addWidget(chkAll);
    buttons->addWidget(chkShowInaktive);
    buttons->addWidget(btnSearch, 0, Qt::AlignRight);
    buttons->addStretch();
    top->addWidget(pnlSearch, 1);
    top->addWidget(pnlSearchButton, 0, Qt::AlignTop);

    pnlList = new QWidget(this);
    pnlList->setObjectName("pnlList");
    auto* list = new QVBoxLayout(pnlList);
    list->setContentsMargins(8, 0, 8, 8);
    grdBoxResult = new TKernObjectGrid(pnlList, "grdBoxResult");
    TxonKernGrid& grid = grdBoxResult->Grid();
    grid.SetAddMode(TxonAddMode::amNone);
    grid.DefaultRowHeight = 17;
    // Goes through the button so that a double click ends the dialog the same way as a press.
    // btnGoto is created further down, which is fine because the member is read only when the
    // click happens.
    grid.OnDblClick = [this](TxonKernCustomGrid*) { btnGoto->click(); };
    // The comparer is detached before its expression and order change, so the handle does not hold
    // it half set. With coNone it stays detached.
    grid.OnSetOrder = [this](TxonKernCustomGrid*, const std::string& expression, TxonSortOrder order) {
        hdlSearch2.SetKernComparer(nullptr);
        if (order == coNone) return;
        ListComparer.SetExpression(expression);
        ListComparer.SetOrder(order);
        hdlSearch2.SetKernComparer(&ListComparer);
    };
    // Default for the plain dialog: one column showing the object itself. Derived constructors
    // replace it with their own columns.
    SetResultColumns({{"self", "", 421}});
    list->addWidget(grdBoxResult, 1);
    auto* bottom = new QHBoxLayout();
    lblAnzahlGefunden = new QLabel(ToQString(Translate("Einträge gefunden")), pnlList);
    lblAnzahlGefunden->setObjectName("lblAnzahlGefunden");
    btnCancel = new QPushButton(ToQString(Translate("Abbrechen")), pnlList);
    btnCancel->setObjectName("btnCancel");
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    btnGoto = new QPushButton(ToQString(Translate("&Auswählen")), pnlList);
    btnGoto->setObjectName("btnGoto");
    connect(btnGoto, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(lblAnzahlGefunden);
    bottom->addStretch();
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnGoto);
    list->addLayout(bottom);
    outer->addWidget(pnlTop);
    outer->addWidget(pnlList, 1);
    // The filter watches the grid here and the inputs in FieldsChanged, so that eventFilter can
    // move the default button with the focus.
    grdBoxResult->View().installEventFilter(this);
    grid.SetKernHandle(&hdlSearch2);
    // Inside this constructor the base version runs even for TfrmSQLPhasenDlg, whose own
    // ShowResultList does nothing. Every dialog therefore starts with the list hidden.
    ShowResultList(false);
}

// The grid is a child widget and is destroyed by the QWidget base, after the members hdlSearch2
// and result_ are gone. Both links are cut here so that nothing points at them in between.
TfrmSqlOrdnerDlg::~TfrmSqlOrdnerDlg() {
    grdBoxResult->Grid().SetKernHandle(nullptr);
    hdlSearch2.SetRoot(nullptr);
}

// Created on first use and typed to the search class, or to TBusinessClassesRoot without one. The
// type is not changed afterwards, so searchClass_ has to be set before the first call. The handle
// gets its root here, which connects the list to the grid.
TKernObjectList* TfrmSqlOrdnerDlg::ResultList() {
    if (!result_) {
        TClass cls = searchClass_ ? searchClass_->GetObjectClass() : TBusinessClassesRoot::StaticClass();
        result_.reset(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), cls));
        hdlSearch2.SetExpression("self");
        hdlSearch2.SetRoot(result_.get());
    }
    return result_.get();
}

// Replaces all columns between BeginLoading and Loaded. Column 0 is the fixed one, so the first
// entry of columns becomes grid column 1. Captions are translated here and are passed in
// untranslated.
void TfrmSqlOrdnerDlg::SetResultColumns(const std::vector<TColumn>& columns) {
    TxonKernGrid& grid = grdBoxResult->Grid();
    grid.BeginLoading();
    while (grid.Columns().Count() > 0) grid.Columns().Delete(grid.Columns().Count() - 1);
    grid.AddColumn();  // the fixed one
    for (const TColumn& c : columns) {
        xongrid::TKernGridColumn* column = grid.AddColumn();
        column->KernProperties().SetExpression(c.Expression);
        column->Title().SetCaption(Translate(c.Caption));
        column->SetWidth(c.Width);
        column->ColReadOnly = true;
    }
    grid.SetFixedCols(1);
    grid.Loaded();
}

// Sizes the window from the height of the search part. With a top of 120, a hidden list fixes the
// window at 120; a shown one allows 270 and up and opens at 380 or at the present height if that
// is larger. It has to run again whenever the inputs, the visible boxes or the list change.
void TfrmSqlOrdnerDlg::UpdateLayout() {
    pnlTop->adjustSize();
    const int topHeight = pnlTop->sizeHint().height();
    if (resultShown_) {
        pnlList->show();
        setMinimumHeight(topHeight + 150);
        // The hidden state left a maximum equal to the top height; without lifting it first, Qt
        // would clamp the resize below to that value.
        setMaximumHeight(QWIDGETSIZE_MAX);
        resize(width(), std::max(height(), topHeight + 260));
    } else {
        pnlList->hide();
        setMinimumHeight(topHeight);
        setMaximumHeight(topHeight);
        resize(width(), topHeight);
    }
}

// Enter follows the focus: in the grid it chooses the row, in an input it searches. The event is
// passed on, so the widget still handles its focus itself.
bool TfrmSqlOrdnerDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == &grdBoxResult->View()) {
            btnSearch->setDefault(false);
            btnGoto->setDefault(true);
        } else {
            SetSearchDefault();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSqlOrdnerDlg::SetSearchDefault() {
    btnGoto->setDefault(false);
    btnSearch->setDefault(true);
}

void TfrmSqlOrdnerDlg::ShowResultList(bool shown) {
    resultShown_ = shown;
    UpdateLayout();
}

// The plain dialog has no default search and leaves the arguments as they are. Derived dialogs
// call this first and then supply theirs.
void TfrmSqlOrdnerDlg::GetDefaultSearch(std::vector<std::string>&, std::vector<std::string>&, bool&) {}

void TfrmSqlOrdnerDlg::InitSearchFields() {
    cmbFields->clear();
    // Double quotes in the templates become single ones, the SQL delimiter for text: ort = "X"
    // turns into ort = 'X'. This must happen before FieldsChanged reads the template.
    for (std::string& t : def_.Templates) std::replace(t.begin(), t.end(), '"', '\'');
    // A definition without captions has nothing to choose from, so opening the dialog ends with
    // this error.
    if (def_.Captions.empty()) throw ExonBusinessRuleError(nullptr, "InitSearchFields", nullptr, Translate("Keine Such-Felder definiert."));
    for (const std::string& caption : def_.Captions) cmbFields->addItem(ToQString(Translate(caption)));
    cmbFields->setCurrentIndex(0);
    // Setting the index in code does not emit activated, so the inputs of the first search have to
    // be created by this call.
    FieldsChanged(0);
}

// Rebuilds the inputs for the search at index. inputs_ and inputTypes_ stay parallel, one entry
// per field in field order, as InputValues pairs them by position. labels_ can be shorter because
// fields without a name get no label. Values typed for the previous search are lost.
void TfrmSqlOrdnerDlg::FieldsChanged(int index) {
    for (QWidget* w : inputs_) delete w;
    for (QLabel* l : labels_) delete l;
    inputs_.clear();
    inputTypes_.clear();
    labels_.clear();
    def_.SetCurrentSearch(index);
    // A search without fields still gets one text input; its empty name leaves it without a label.
    if (def_.FieldCount() == 0) {
        def_.FieldNames.push_back("");
        def_.FieldTypes.push_back("String");
        def_.FieldDefaults.push_back("");
    }
    const std::string sqlTemplate = def_.Template();
    // Indexed by field and null for fields that are not boolean, so the label loop below can hand
    // each label its box.
    std::vector<QCheckBox*> boxes(static_cast<size_t>(def_.FieldCount()), nullptr);
    for (int i = 0; i < def_.FieldCount(); ++i) {
        const auto at = static_cast<size_t>(i);
        std::string type = def_.FieldTypes[at];
        // A blank type is worked out from the template, where fields are counted from 1.
        if (text::Trim(type).empty()) type = InferFieldType(sqlTemplate, i + 1);
        inputTypes_.push_back(type);
        const int top = kFirstRow + kRowPitch * i;
        const std::string fallback = def_.FieldDefaults[at];
        const std::optional<std::string> evaluated = EvaluateFieldDefault(fallback);
        QWidget* control = nullptr;
        if (IsType(type, "date")) {
            auto* date = new QDateEdit(pnlSearchEdits);
            date->setCalendarPopup(true);
            date->setDisplayFormat("dd.MM.yyyy");
            // Qt shows the special text while the date equals the minimum, so an unset date looks
            // blank. The text is a single space because an empty one switches this feature off.
            date->setMinimumDate(QDate(kNoDateYear, 12, 30));
            date->setSpecialValueText(" ");
            date->setDate(date->minimumDate());
            TDateTime value = 0;
            // A default that does not evaluate or does not parse as a date leaves the input blank.
            if (evaluated && TryStrToDate(*evaluated, value)) {
                const DateParts parts = DecodeDate(value);
                date->setDate(QDate(parts.Year, parts.Month, parts.Day));
            }
            control = date;
        } else if (IsType(type, "boolean")) {
            auto* box = new QCheckBox(pnlSearchEdits);
            box->setObjectName(QString("chk%1").arg(i));
            const std::string trimmed = text::Trim(fallback);
            // A default of digits only is read as it stands: "1" checks the box, "0" and "10" do
            // not. Other defaults check it when they evaluate to "Y", in either letter case.
            bool isInteger = !trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (isInteger) box->setChecked(trimmed == "1");
            else box->setChecked(evaluated && text::SameText(*evaluated, "Y"));
            boxes[at] = box;
            control = box;
        } else {
            auto* edit = new QLineEdit(pnlSearchEdits);
            // Without an evaluated value a text field shows the default as written, while a number
            // field stays empty.
            if (evaluated) edit->setText(ToQString(*evaluated));
            else if (!IsType(type, "number")) edit->setText(ToQString(fallback));
            if (IsType(type, "number")) {
                edit->setText(ToQString(FilterNumberText(FromQString(edit->text()))));
                connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& typed) {
                    const QString kept = ToQString(FilterNumberText(FromQString(typed)));
                    if (kept == typed) return;
                    // The cursor moves back by the number of characters dropped: if "12a3" with
                    // the cursor at 3 is reduced to "123", it goes to 2. It is read before
                    // setText, which would move it to the end. setText does not emit textEdited,
                    // so this handler is not entered again.
                    const int position = edit->cursorPosition() - static_cast<int>(typed.size() - kept.size());
                    QApplication::beep();
                    edit->setText(kept);
                    edit->setCursorPosition(std::max(0, position));
                });
            }
            control = edit;
        }
        control->setObjectName(control->objectName().isEmpty() ? QString("edtSearch%1").arg(i) : control->objectName());
        control->move(0, top + (IsType(type, "boolean") ? 2 : 0));
        // The panel may not have its final width yet, hence the minimum of 100; its resizeEvent
        // sets the width again later.
        control->resize(std::max(100, pnlSearchEdits->width() - 8), control->sizeHint().height());
        control->installEventFilter(this);
        // A child added to a parent that is already visible stays hidden until it is shown, which
        // is the case when the user switches searches.
        control->show();
        inputs_.push_back(control);
    }
    int labelWidth = 0;
    for (int i = 0; i < def_.FieldCount(); ++i) {
        const std::string& name = def_.FieldNames[static_cast<size_t>(i)];
        if (name.empty()) continue;
        auto* label = new TToggleLabel(ToQString(Translate(name)), pnlSearchLabels, boxes[static_cast<size_t>(i)]);
        label->setObjectName(QString("lblSearch%1").arg(i));
        label->adjustSize();
        label->move(0, kFirstRow + kRowPitch * i + 4);
        label->show();
        labelWidth = std::max(labelWidth, label->width());
        labels_.push_back(label);
    }
    // The column is 15 wider than the widest label but at least 80: a widest label of 50 gives 80,
    // one of 100 gives 115. Without labels it takes no room.
    pnlSearchLabels->setFixedWidth(labels_.empty() ? 0 : std::max(80, labelWidth + 15));
    // Three fields give 30 + 28 * 2 + 28 = 114. The inputs are placed by hand without a layout, so
    // the panels need this height set explicitly.
    const int height = kFirstRow + kRowPitch * (def_.FieldCount() - 1) + kRowPitch;
    pnlSearch->setFixedHeight(height);
    pnlSearchLabels->setFixedHeight(height);
    pnlSearchEdits->setFixedHeight(height);
    if (!inputs_.empty()) inputs_.front()->setFocus();
    UpdateLayout();
}

// Returns one value per input, in field order. The class of the widget decides which member is
// filled; the others keep their defaults. A date still at the minimum leaves Date unset.
std::vector<TSearchValue> TfrmSqlOrdnerDlg::InputValues() const {
    std::vector<TSearchValue> values;
    for (size_t i = 0; i < inputs_.size(); ++i) {
        TSearchValue value;
        value.Type = inputTypes_[i];
        if (auto* box = dynamic_cast<QCheckBox*>(inputs_[i])) {
            value.Checked = box->isChecked();
        } else if (auto* date = dynamic_cast<QDateEdit*>(inputs_[i])) {
            if (date->date() != date->minimumDate())
                value.Date = EncodeDate(date->date().year(), date->date().month(), date->date().day());
        } else if (auto* edit = dynamic_cast<QLineEdit*>(inputs_[i])) {
            value.Text = FromQString(edit->text());
        }
        values.push_back(value);
    }
    return values;
}

// Collects the state of the dialog into a query and leaves the building of the text to the free
// function of the same name.
void TfrmSqlOrdnerDlg::BuildWhereClause(std::string& condition, std::string& order) {
    TSearchQuery query;
    query.Template = def_.Template();
    // A negative current search counts as the first one. If there is no raw attribute at that
    // position, the caption stays empty.
    const auto current = static_cast<size_t>(std::max(0, def_.CurrentSearch));
    query.RawCaption = current < def_.RawAttributes.size() ? def_.RawAttributes[current] : std::string();
    query.Values = InputValues();
    query.ExtraWhere = extraWhere_;
    query.ClassHasAktiv = classHasAktiv_;
    // isHidden tells whether the box itself was hidden, whether or not the dialog is on screen;
    // isVisible would also depend on the parents.
    query.ShowInactiveVisible = !chkShowInaktive->isHidden();
    query.ShowInactiveChecked = chkShowInaktive->isChecked();
    query.AllVisible = !chkAll->isHidden();
    query.AllChecked = chkAll->isChecked();
    // The qualification is needed: inside the class the bare name finds the member with two
    // parameters.
    kalmor::BuildWhereClause(query, condition, order);
}

void TfrmSqlOrdnerDlg::Inform(const std::string& text) {
    TMsgStyle style;
    style.Icon = TMsgIcon::Information;
    GetGuiHelper()->MsgBox(text, FromQString(windowTitle()), style);
}

// Checks the input, builds the clauses, then stores or fetches. A missing input or an EGuiError
// while building is reported and leaves the dialog open for correction.
void TfrmSqlOrdnerDlg::Search() {
    bool hasInput = !chkAll->isHidden() && chkAll->isChecked();
    for (QWidget* input : inputs_) {
        // A check box counts as input whether checked or not, since unchecked is a value too. Text
        // must not be empty and a date must differ from the minimum.
        if (dynamic_cast<QCheckBox*>(input)) hasInput = true;
        if (auto* edit = dynamic_cast<QLineEdit*>(input); edit && !edit->text().isEmpty()) hasInput = true;
        if (auto* date = dynamic_cast<QDateEdit*>(input); date && date->date() != date->minimumDate()) hasInput = true;
    }
    const std::string missing = SearchInputMessage(hasInput, !chkAll->isHidden());
    if (!missing.empty()) {
        Inform(missing);
        return;
    }
    std::string condition, order;
    try {
        BuildWhereClause(condition, order);
    } catch (const EGuiError& e) {
        Inform(e.what());
        return;
    }
    if (folder_) {
        // The condition is emptied first and written last, so the new order is already in place
        // when the folder receives its new condition. An empty condition is stored as "ALL".
        folder_->WhereClauseMember()->SetAsString("");
        folder_->OrderClauseMember()->SetAsString(order);
        folder_->WhereClauseMember()->SetAsString(condition.empty() ? "ALL" : condition);
        accept();
        return;
    }
    FetchResults(condition, order);
}

void TfrmSqlOrdnerDlg::FetchResults(const std::string& condition, const std::string& order) {
    TKernObjectList* list = ResultList();
    // The previous result goes before anything can fail. Without a search class the list stays
    // empty and no message appears.
    list->Clear();
    if (!searchClass_) return;
    try {
        if (text::Trim(condition).empty())
            TKernSystem::DefaultSystem()->FetchAllObjectsOfClass(list, searchClass_);
        else
            links::FetchByUserSql(TKernSystem::DefaultSystem(), searchClass_, SqlHelper().PrepareUserSql(condition),
                                  order, list, !builtInSearch_);
    } catch (const std::exception& e) {
        // Drops whatever was fetched before the failure, so no partial result can be chosen.
        list->Clear();
        TMsgStyle style;
        style.Icon = TMsgIcon::Error;
        GetGuiHelper()->MsgBox(e.what(), FromQString(windowTitle()), style);
        return;
    }
    // Filtering comes before counting, so the number shown and the test for an empty list refer to
    // what is left.
    FilterResults();
    ShowCount();
    if (list->Count() == 0) {
        // The dialog returns to the first input and selects its text, so that typing replaces the
        // value that found nothing.
        if (!inputs_.empty()) {
            inputs_.front()->setFocus();
            if (auto* edit = dynamic_cast<QLineEdit*>(inputs_.front())) edit->selectAll();
        }
        Inform(Translate("keine entsprechenden Daten gefunden."));
        return;
    }
    // The list has to be shown before it is given the focus, because a hidden widget cannot take
    // it.
    ShowResultList(true);
    grdBoxResult->View().setFocus();
    btnGoto->setDefault(true);
}

void TfrmSqlOrdnerDlg::ShowCount() {
    lblAnzahlGefunden->setText(ToQString(Format(Translate("%d Einträge gefunden"), {ResultList()->Count()})));
}

// Null when nothing has been fetched, the list is empty or the grid has no current object.
TKernObject* TfrmSqlOrdnerDlg::GetSelectedObject() {
    if (!result_ || result_->Count() == 0) return nullptr;
    return dynamic_cast<TKernObject*>(grdBoxResult->Grid().GetCurrentElement());
}

void TfrmSqlOrdnerDlg::SetRootObject(TKernObject* object) {
    auto* folder = dynamic_cast<TSqlOrdner*>(object);
    // A null pointer or another kind of object leaves the dialog unchanged.
    if (!folder) return;
    // From here on Search writes its clauses to this folder and closes instead of fetching.
    folder_ = folder;
    def_.LoadFromFolder(folder);
    ShowResultList(false);
    searchClass_ = ClassByName(folder->ExpressionMember()->GetAsString());
    classHasAktiv_ = ClassHasAktiv(searchClass_);
    // Both boxes are set before InitSearchFields, whose layout pass at the end measures the top
    // part with the boxes that are visible.
    chkShowInaktive->setVisible(classHasAktiv_);
    chkAll->setVisible(def_.AllowShowAll);
    InitSearchFields();
}

// Sets the dialog up as a picker. The class comes first because the favourites may already create
// the typed result list.
void TfrmSqlOrdnerDlg::Prepare(const std::string& caption, const std::string& className, const std::string& formats,
                               const std::string& attributes, const std::string& extraWhere,
                               TKernMultiLink* multiLink, bool allowShowAll, bool showInactiveBox) {
    searchClass_ = ClassByName(className);
    ShowResultList(false);
    // With favourites switched on, the list is filled before the user searches. It is opened only
    // if something was found; the next search replaces its contents.
    if (GetBoolProperty("ShowFavoriten")) {
        std::string favourites;
        GetFavoritenWhere(favourites);
        if (!favourites.empty() && searchClass_) {
            TKernObjectList* list = ResultList();
            list->Clear();
            // Program text of ids and date literals only.
            TKernSystem::DefaultSystem()->FetchObjectsBySQLCondition(list, searchClass_, favourites, "");
            ShowCount();
            ShowResultList(list->Count() > 0);
        }
    }
    setWindowTitle(ToQString(Translate(caption)));
    // Reset before the default search is asked for, since GetDefaultSearch may set it to true.
    // Searches given by the caller leave it false.
    builtInSearch_ = false;
    // Either argument alone is enough to use the caller's search; only when both are blank does
    // the dialog's own default apply, which may also change allowShowAll.
    if (!text::Trim(attributes).empty() || !text::Trim(formats).empty()) {
        def_.Load(attributes, formats, true, allowShowAll);
    } else {
        std::vector<std::string> items, templates;
        GetDefaultSearch(items, templates, allowShowAll);
        def_.LoadItems(items, templates, true, allowShowAll);
    }
    classHasAktiv_ = ClassHasAktiv(searchClass_);
    chkAll->setVisible(def_.AllowShowAll);
    // Here the caller decides about the box, whereas SetRootObject derives it from the class.
    chkShowInaktive->setVisible(showInactiveBox);
    InitSearchFields();
    extraWhere_ = extraWhere;
    multiLink_ = multiLink;
    // Several rows can be marked only if there is a link to receive them.
    if (multiLink) grdBoxResult->Grid().SetOptions(grdBoxResult->Grid().GetOptions() | goRangeSelect);
}

// Runs the picker and returns the current object, or null when cancelled or when nothing is
// current. A cancel leaves multiLink untouched. With a link, the marked objects are added to it in
// order: three marked rows add three objects, and the current one is returned as well.
TKernObject* TfrmSqlOrdnerDlg::Execute(const std::string& caption, const std::string& className,
                                       const std::string& formats, const std::string& attributes,
                                       const std::string& extraWhere, TKernMultiLink* multiLink, bool allowShowAll,
                                       bool showInactiveBox) {
    Prepare(caption, className, formats, attributes, extraWhere, multiLink, allowShowAll, showInactiveBox);
    if (exec() != QDialog::Accepted) return nullptr;
    TKernObject* chosen = GetSelectedObject();
    if (multiLink) {
        std::unique_ptr<TKernObjectList> selected(
            TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TBusinessClassesRoot::StaticClass()));
        grdBoxResult->Grid().GetSelectedElements(*selected);
        // Without marked rows the current object alone is added, so a plain choice also reaches
        // the link.
        if (selected->Count() == 0 && chosen) multiLink->AddKernObject(chosen);
        for (int i = 0; i < selected->Count(); ++i) multiLink->AddKernObject(selected->GetKernObject(i));
    }
    return chosen;
}

// --- the address picker ------------------------------------------------------

TfrmSqlAdressenDlg::TfrmSqlAdressenDlg(QWidget* owner) : TfrmSqlOrdnerDlg(owner) {
    setObjectName("frmSqlAdressenDlg");
    setWindowTitle(ToQString(Translate("Auswahl Adressen")));
    // The designed columns side by side.
    resize(maximumWidth(), height());
    // The widths add up to 620, which fits into the maximum width of 700 set by the base.
    SetResultColumns({{"self", "Name / Firma", 156},
                      {"zusatz", "Zusatz", 151},
                      {"standardadresse", "Adresse", 157},
                      {"standardplz", "PLZ", 69},
                      {"standardort", "Ort", 87}});
}

// Takes the whole default search from AddressDefaultSearch, replacing both lists. The folder it
// came from is kept because InitSearchFields reads the grid layout from it.
void TfrmSqlAdressenDlg::GetDefaultSearch(std::vector<std::string>& attributes, std::vector<std::string>& templates,
                                          bool& allowShowAll) {
    TfrmSqlOrdnerDlg::GetDefaultSearch(attributes, templates, allowShowAll);
    TDefaultSearch search = AddressDefaultSearch(allowShowAll);
    adressenSuchOrdner_ = search.Folder;
    builtInSearch_ = search.BuiltIn;
    attributes = search.Attributes;
    templates = search.Templates;
    allowShowAll = search.AllowShowAll;
}

// After the inputs are built, the result columns are replaced by those defined in the search
// folder. Without a folder, a matching grid definition or any column definitions, the columns of
// the constructor stay.
void TfrmSqlAdressenDlg::InitSearchFields() {
    TfrmSqlOrdnerDlg::InitSearchFields();
    if (!adressenSuchOrdner_) return;
    TKernMultiLink* defs = adressenSuchOrdner_->gridDefsMember();
    TGridDef* gridDef = nullptr;
    // Takes the first grid definition whose class is blank; those naming a class are skipped.
    for (int i = 0; i < defs->Count() && !gridDef; ++i) {
        auto* candidate = dynamic_cast<TGridDef*>(defs->GetKernObject(i));
        if (candidate && text::Trim(candidate->KlasseMember()->GetAsString()).empty()) gridDef = candidate;
    }
    if (!gridDef) return;
    TxonKernGrid& grid = grdBoxResult->Grid();
    grid.DefaultRowHeight = gridDef->ZeilenhoeheMember()->GetAsInteger();
    const std::vector<TGridColDef*> definitions = OrderedColumnDefs(gridDef);
    if (definitions.empty()) return;
    std::vector<TGridColDefValues> values;
    for (TGridColDef* d : definitions) values.push_back(ReadGridColDef(d));
    TKernClassRTInfo* folderClass = ClassByName(adressenSuchOrdner_->ExpressionMember()->GetAsString());
    // A folder whose class cannot be found falls back to the class being searched.
    if (!folderClass) folderClass = searchClass_;
    const TClass entryClass = folderClass ? folderClass->GetObjectClass() : nullptr;
    // Tells the plan which members may appear. Without a class, or with one outside
    // TBusinessClassesRoot, the check is skipped and each member counts as visible.
    const TGridPlan plan = PlanGridDef(gridDef, values, [entryClass](const std::string& expression) {
        return !entryClass || !entryClass->InheritsFrom(TBusinessClassesRoot::StaticClass()) ||
               TBusinessClassesRoot::CheckMemberVisibleOf(entryClass, expression);
    });
    grid.BeginLoading();
    xongrid::TKernGridColumns& columns = grid.Columns();
    while (columns.Count() > 1) columns.Delete(columns.Count() - 1);
    // Column 0 is the fixed one and survives the deletion above, so its sort order has to be
    // cleared separately.
    columns.GetItem(0)->SetOrder(coNone);
    for (const TGridColumnPlan& c : plan.Columns) {
        xongrid::TKernGridColumn* column = grid.AddColumn();
        ApplyShownColumn(*column, c,
                         c.Renderer.Component.empty() ? nullptr : renderers_.Find(c.Renderer.Owner, c.Renderer.Component));
        column->ColReadOnly = true;
    }
    // The plan counts its columns from 0 without the fixed one: sort column 0 is grid column 1. A
    // negative value means no sorting.
    if (plan.SortColumn >= 0) columns.GetItem(1 + plan.SortColumn)->SetOrder(plan.Order);
    grid.Loaded();
}

// --- the project picker ------------------------------------------------------

TfrmSqlProjektDlg::TfrmSqlProjektDlg(QWidget* owner) : TfrmSqlOrdnerDlg(owner) {
    setObjectName("frmSqlProjektDlg");
    setMaximumWidth(707);
    // The project search has a single fixed form, so a label takes the place of the search list.
    cmbFields->hide();
    lblField = new QLabel(ToQString(Translate("Code, Beschrieb, Betreffend")), pnlSearchEdits);
    lblField->setObjectName("lblField");
    lblField->move(0, 4);
    SetResultColumns({{"code", "Code", 115}, {"beschrieb", "Beschrieb", 214}, {"betreffend", "Betreffend", 283}});
}

// Appends to the lists, which Prepare hands over empty, and leaves allowShowAll as the caller set
// it.
void TfrmSqlProjektDlg::GetDefaultSearch(std::vector<std::string>& attributes, std::vector<std::string>& templates,
                                         bool& allowShowAll) {
    TfrmSqlOrdnerDlg::GetDefaultSearch(attributes, templates, allowShowAll);
    TDefaultSearch search = ProjektDefaultSearch();
    builtInSearch_ = search.BuiltIn;
    attributes.insert(attributes.end(), search.Attributes.begin(), search.Attributes.end());
    templates.insert(templates.end(), search.Templates.begin(), search.Templates.end());
}

// Employee has to be set before the dialog runs; it decides here which fetched projects stay, and
// below which favourites are offered.
void TfrmSqlProjektDlg::FilterResults() { FilterProjektResults(ResultList(), Employee); }

void TfrmSqlProjektDlg::GetFavoritenWhere(std::string& condition) { condition = ProjektFavoritenWhere(Employee); }

// --- the phase picker --------------------------------------------------------

TfrmSQLPhasenDlg::TfrmSQLPhasenDlg(QWidget* owner) : TfrmSqlOrdnerDlg(owner) {
    setObjectName("frmSQLPhasenDlg");
    setMinimumWidth(624);
    setMaximumWidth(1028);
    // The columns need 948 in all, more than the 760 the dialog opens with; the maximum of 1028
    // leaves room to widen it until they fit.
    resize(760, height());
    cmbFields->hide();
    auto* labels = new QLabel(ToQString(Translate("Suche in Projekten und Phasen") + "\n" +
                                        Translate("Code, Beschrieb, Betreffend")),
                              pnlSearchEdits);
    labels->setObjectName("pnlPhaseSearch");
    labels->move(0, 0);
    // The label must have its final size before its height is used to place the input below it.
    labels->adjustSize();
    edtSearchPhasen = new QLineEdit(pnlSearchEdits);
    edtSearchPhasen->setObjectName("edtSearchPhasen");
    edtSearchPhasen->move(0, labels->height() + 4);
    // FieldsChanged does not run in this dialog, so the input is registered for the default button
    // here.
    edtSearchPhasen->installEventFilter(this);
    SetResultColumns({{"projekt.code", "Projekt-Code", 100},
                      {"code", "Phase-Code", 120},
                      {"projekt.beschrieb", "Projekt-Beschrieb", 160},
                      {"projekt.betreffend", "Projekt-Betreffend", 210},
                      {"beschreibung", "Phase-Beschreibung", 358}});
}

void TfrmSQLPhasenDlg::GetDefaultSearch(std::vector<std::string>& attributes, std::vector<std::string>& templates,
                                        bool& allowShowAll) {
    TfrmSqlOrdnerDlg::GetDefaultSearch(attributes, templates, allowShowAll);
    TDefaultSearch search = PhasenDefaultSearch();
    builtInSearch_ = search.BuiltIn;
    attributes.insert(attributes.end(), search.Attributes.begin(), search.Attributes.end());
    templates.insert(templates.end(), search.Templates.begin(), search.Templates.end());
}

// Replaces the base version without calling it: the search list is not filled, no inputs are
// created and missing captions raise no error.
void TfrmSQLPhasenDlg::InitSearchFields() {
    // The one fixed input; the searches stay out of the list.
    for (std::string& t : SearchDef().Templates) std::replace(t.begin(), t.end(), '"', '\'');
    SearchDef().SetCurrentSearch(0);
    // Search and InputValues work on inputs_, so the permanent input is entered there with its
    // type. FieldsChanged deletes what inputs_ holds and must not be called in this dialog.
    inputs_ = {edtSearchPhasen};
    inputTypes_ = {"string"};
    const int height = edtSearchPhasen->y() + edtSearchPhasen->sizeHint().height() + 4;
    pnlSearch->setFixedHeight(height);
    pnlSearchEdits->setFixedHeight(height);
    pnlSearchLabels->setFixedWidth(0);
    edtSearchPhasen->setFocus();
    // Named explicitly because this class's own version does nothing. It comes last, as it
    // measures the heights set above.
    TfrmSqlOrdnerDlg::ShowResultList(true);
}

// Keeps the list open: the requests from Prepare and FetchResults to hide or show it have no
// effect here.
void TfrmSQLPhasenDlg::ShowResultList(bool) {}

// Like the project picker, this and the favourites below depend on Employee being set before
// Execute.
void TfrmSQLPhasenDlg::FilterResults() { FilterPhasenResults(ResultList(), Employee); }

void TfrmSQLPhasenDlg::GetFavoritenWhere(std::string& condition) { condition = PhasenFavoritenWhere(Employee); }

// --- the entry points --------------------------------------------------------

TKernObject* ShowSqlSearchDialog(TSqlSearchDialogKind kind, const std::string& caption, const std::string& className,
                                 const std::string& formats, const std::string& attributes,
                                 const std::string& extraWhere, TKernMultiLink* multiLink, bool allowShowAll,
                                 bool showInactiveBox, QWidget* owner) {
    std::unique_ptr<TfrmSqlOrdnerDlg> dialog;
    // Without an owner the active window becomes the parent, so the dialog is modal over what the
    // user is working in.
    if (!owner) owner = QApplication::activeWindow();
    // Only addresses have a dialog of their own here; any other kind gets the plain one. Projects
    // and phases are opened by the functions further down.
    if (kind == TSqlSearchDialogKind::Adressen) dialog = std::make_unique<TfrmSqlAdressenDlg>(owner);
    else dialog = std::make_unique<TfrmSqlOrdnerDlg>(owner);
    return dialog->Execute(caption, className, formats, attributes, extraWhere, multiLink, allowShowAll,
                           showInactiveBox);
}

// The outcome lies in the folder: on true, Search has written its condition and order there. On
// false they are unchanged by the dialog.
bool ShowSqlFolderDialog(TSqlOrdner* folder, QWidget* owner) {
    TfrmSqlOrdnerDlg dialog(owner ? owner : QApplication::activeWindow());
    dialog.SetRootObject(folder);
    return dialog.exec() == QDialog::Accepted;
}

TKernObject* SelectProjektDialog(TProjektbearbeiter* employee, QWidget* owner) {
    TfrmSqlProjektDlg dialog(owner ? owner : QApplication::activeWindow());
    // Set before Execute, because Prepare already asks for this employee's favourites.
    dialog.Employee = employee;
    // Blank formats and attributes select the built-in project search. The extra condition aktiv=1
    // is passed along, and the box for inactive entries stays hidden.
    return dialog.Execute("Projekt auswählen", "Projekt", "", "", "aktiv=1", nullptr, false, false);
}

TKernObject* SelectProjektphaseDialog(TProjektbearbeiter* employee, QWidget* owner) {
    TfrmSQLPhasenDlg dialog(owner ? owner : QApplication::activeWindow());
    dialog.Employee = employee;
    // Uses the default phase search without an extra condition; neither "show all" nor the box for
    // inactive entries is offered.
    return dialog.Execute("Projektphase auswählen", "Projektphase", "", "", "", nullptr, false, false);
}

}  // namespace kalmor
