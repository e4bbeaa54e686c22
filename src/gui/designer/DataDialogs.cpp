/*
 * Lets the user edit a data view: a base dialog checks an OCL expression at each text change, two
 * descendants add the inputs for a field and for the data source, and a draggable frame shows the
 * view and opens them. EditDataField and EditDataSource fill a dialog from the view and apply its
 * values only after OK. One change comes earlier: agreeing to drop the fields removes them from
 * the view while the data source dialog is still open. The frame keeps a reference to the view,
 * which must outlive it, and rereads the view after its commands before calling changed_.
 */
#include "gui/designer/DataDialogs.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "gui/dialogs/ExpressionEdit.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/platform/QtText.h"
#include "ocl/KernOclTypeAccess.h"
#include "reports/engine/DesignerDataViews.h"

namespace kalmor {

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

// The label has no parent yet; the layout it is added to hands it to the window.
QLabel* Caption(const char* text) {
    auto* label = new QLabel(Tr(text));
    return label;
}

}  // namespace

// ------------------------------------------------------------ TfrmEditOCL

TfrmEditOCL::TfrmEditOCL(QWidget* owner, TKernOcl& ocl)
    : QDialog(owner), rules_(ocl), extra_(new QVBoxLayout), lblContext_(new QLabel),
      memExpression_(new QPlainTextEdit), lstSelect_(new QListWidget), lblStatus1_(new QLabel),
      lblStatus2_(new QLabel), btnOK_(new QPushButton(Tr("OK"))) {
    setObjectName("frmEditOCL");
    setWindowTitle(Tr("OCL Expression bearbeiten"));
    lblContext_->setObjectName("lblContext");
    memExpression_->setObjectName("memExpression");
    lstSelect_->setObjectName("lstSelect");
    lblStatus1_->setObjectName("lblStatus1");
    lblStatus2_->setObjectName("lblStatus2");
    btnOK_->setObjectName("btnOK");
    lblStatus2_->setWordWrap(true);

    // The controls were created without a parent. Adding them to layouts installed on this dialog
    // makes the dialog their owner.
    auto* main = new QVBoxLayout(this);
    // Stays empty in the plain dialog. Descendants fill it after this constructor has run, and
    // their controls still appear at the top.
    main->addLayout(extra_);
    auto* context = new QHBoxLayout;
    context->addWidget(Caption("Basistyp:"));
    context->addWidget(lblContext_, 1);
    main->addLayout(context);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(Caption("Expression"));
    left->addWidget(memExpression_, 1);
    left->addWidget(lblStatus1_);
    left->addWidget(lblStatus2_);
    auto* right = new QVBoxLayout;
    right->addWidget(Caption("Verfügbare Felder:"));
    right->addWidget(lstSelect_, 1);
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    main->addLayout(columns, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(Tr("Abbrechen"));
    cancel->setObjectName("btnCancel");
    btnOK_->setDefault(true);
    buttons->addWidget(btnOK_);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
    resize(640, 420);

    // TfrmRbEditPipelineExpression disconnects exactly this signal and slot pair. With a lambda in
    // place of the slot, that disconnect would have nothing to match.
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(memExpression_, &QPlainTextEdit::textChanged, this, [this] { memExpressionChange(); });
    connect(lstSelect_, &QListWidget::itemDoubleClicked, this, [this] { lstSelectDblClick(); });
    lblContext_->setText(ToQString(rules_.ContextText()));
}

void TfrmEditOCL::SetContext(TKernValueTypeInfo* context) {
    rules_.SetContext(context);
    lblContext_->setText(ToQString(rules_.ContextText()));
    // Without a context memExpressionChange returns before it writes the status lines, so the
    // results of the former context are cleared here.
    if (!context) {
        lblStatus1_->clear();
        lblStatus2_->clear();
    }
    // The text has not changed and sends no signal, but its check depends on the context, so it is
    // run by hand.
    memExpressionChange();
}

void TfrmEditOCL::SetExpression(const std::string& expression) {
    // This emits textChanged, so with a context set the new text is checked at once; otherwise the
    // check waits for SetContext.
    memExpression_->setPlainText(ToQString(expression));
    QTextCursor cursor = memExpression_->textCursor();
    cursor.movePosition(QTextCursor::End);
    memExpression_->setTextCursor(cursor);
}

std::string TfrmEditOCL::Expression() const { return FromQString(memExpression_->toPlainText()); }

// Used both while typing and to ask for a result type, so each call overwrites the status lines,
// even when the caller wants only the type.
TKernValueTypeInfo* TfrmEditOCL::CheckExpression(const std::string& expression) {
    const TExpressionCheck check = rules_.Check(expression);
    lblStatus1_->setText(ToQString(TranslateText(check.Status1)));
    lblStatus2_->setText(ToQString(TranslateText(check.Status2)));
    // A failed check leaves OK as it is: a report may still be saved.
    btnOK_->setEnabled(true);
    return check.ResultType;
}

void TfrmEditOCL::memExpressionChange() {
    if (!rules_.GetContext()) return;
    // Only the copy for the check and the entries is trimmed; the editor keeps the user's spaces
    // and caret.
    const std::string text = text::Trim(Expression());
    CheckExpression(text);
    lstSelect_->clear();
    for (const std::string& entry : rules_.Entries(text)) {
        // Only the part after the first " | " is shown: in "a | bc" the separator is found at 1,
        // so the text starts at 4 and reads "bc". The whole entry is kept as item data because
        // lstSelectDblClick needs it for InsertText.
        auto* item = new QListWidgetItem(ToQString(entry.substr(entry.find(" | ") + 3)));
        item->setData(Qt::UserRole, ToQString(entry));
        const int image = TExpressionEditRules::ImageIndex(entry);
        if (image >= 0) item->setIcon(TfrmExpressionEdit::KindImage(image));
        lstSelect_->addItem(item);
    }
}

void TfrmEditOCL::lstSelectDblClick() {
    if (!rules_.GetContext() || lstSelect_->count() == 0) return;
    // With no current item the first entry is taken; the count check above guarantees that there
    // is one.
    QListWidgetItem* item = lstSelect_->currentItem() ? lstSelect_->currentItem() : lstSelect_->item(0);
    const std::string insert = TExpressionEditRules::InsertText(FromQString(item->data(Qt::UserRole).toString()));
    QTextCursor cursor = memExpression_->textCursor();
    // The entries were worked out for the whole text, so the choice is appended at its end,
    // wherever the caret stands.
    cursor.movePosition(QTextCursor::End);
    // Inserting fires textChanged, and memExpressionChange then clears the list and deletes item.
    // The text to insert must therefore be read before this line, and item must not be used after
    // it.
    cursor.insertText(ToQString(insert));
    memExpression_->setTextCursor(cursor);
}

// --------------------------------------------------------- TfrmRbEditField

TfrmRbEditField::TfrmRbEditField(QWidget* owner, TKernOcl& ocl)
    : TfrmEditOCL(owner, ocl), alias_(new QLineEdit), format_(new QLineEdit), width_(new QLineEdit),
      alignment_(new QComboBox) {
    setObjectName("frmRbEditField");
    setWindowTitle(Tr("Datenfeld bearbeiten"));
    alias_->setObjectName("edtAlias");
    format_->setObjectName("edtFormat");
    width_->setObjectName("edtWidth");
    alignment_->setObjectName("cmbAlignment");
    for (const std::string& choice : FieldAlignmentChoices()) alignment_->addItem(ToQString(Translate(choice)));
    // A combo box selects its first entry when it is filled; -1 undoes that. A new field keeps -1
    // unless the user picks an alignment, and EditDataField passes it on as it is.
    alignment_->setCurrentIndex(-1);
    auto* form = new QFormLayout;
    form->addRow(Tr("Alias:"), alias_);
    form->addRow(Tr("Format:"), format_);
    form->addRow(Tr("Breite:"), width_);
    form->addRow(Tr("Ausrichtung:"), alignment_);
    Extra().addLayout(form);
}

bool EditDataField(TdaKernDataView& view, int index, QWidget* owner) {
    TfrmRbEditField dialog(owner, view.Engine());
    if (index >= 0) {
        dialog.edtAlias().setText(ToQString(view.FieldAlias(index)));
        dialog.edtFormat().setText(ToQString(view.DisplayFormat(index)));
        dialog.SetExpression(view.FieldExpression(index));
        dialog.edtWidth().setText(QString::number(view.DisplayWidth(index)));
        // The stored values and the list order differ: value 1 selects entry 2, value 2 selects
        // entry 1, and other values select entry 0.
        dialog.cmbAlignment().setCurrentIndex(static_cast<int>(view.Alignment(index)) == 1   ? 2
                                              : static_cast<int>(view.Alignment(index)) == 2 ? 1
                                                                                             : 0);
    }
    // A field expression is checked against the view's element type, whereas the data source
    // dialog starts from its context type. Setting it after the expression has the filled-in text
    // checked before the dialog opens.
    dialog.SetContext(view.ElementType());
    if (dialog.exec() != QDialog::Accepted) return false;
    TFieldDialogValues values;
    values.Alias = FromQString(dialog.edtAlias().text());
    values.Format = FromQString(dialog.edtFormat().text());
    values.Expression = dialog.Expression();
    // The width travels as trimmed text and is not parsed here, so input that is no number reaches
    // ApplyFieldDialog unchanged.
    values.Width = text::Trim(FromQString(dialog.edtWidth().text()));
    // This is the position in the list, not the stored alignment value that was mapped above.
    values.Alignment = dialog.cmbAlignment().currentIndex();
    ApplyFieldDialog(view, index, values);
    return true;
}

// ------------------------------------------- TfrmRbEditPipelineExpression

TfrmRbEditPipelineExpression::TAsk& TfrmRbEditPipelineExpression::Ask() {
    // One function object, built at the first call and shared by all these dialogs. Since a
    // reference is returned, assigning to Ask() replaces the handler for every later question.
    static TAsk ask = [](QWidget* parent, const std::string& question) {
        return ShowMessageBox(parent, question, Translate("Datenquelle bearbeiten"),
                              {TMsgButtons::YesNoCancel, TMsgIcon::Question, 0});
    };
    return ask;
}

TfrmRbEditPipelineExpression::TfrmRbEditPipelineExpression(QWidget* owner, TdaKernDataView& view)
    : TfrmEditOCL(owner, view.Engine()), view_(view), name_(new QLineEdit), master_(new QComboBox) {
    setObjectName("frmRbEditPipelineExpression");
    setWindowTitle(Tr("Datenquelle bearbeiten"));
    name_->setObjectName("edtName");
    master_->setObjectName("cmbMaster");
    auto* form = new QFormLayout;
    form->addRow(Tr("Name:"), name_);
    form->addRow(Tr("Master:"), master_);
    Extra().addLayout(form);

    name_->setText(ToQString(view.Name()));
    for (const std::string& candidate : view.MasterCandidates()) master_->addItem(ToQString(candidate));
    // MatchFixedString ignores case. If the master is not among the candidates, findText gives -1
    // and the box shows no selection.
    master_->setCurrentIndex(master_->findText(ToQString(view.MasterText()), Qt::MatchFixedString));
    SetExpression(view.Expression());
    SetContext(view.ContextType());
    // Needs the context set just before. The type is kept as the reference for btnOKClick; null
    // means there is nothing to compare with later.
    openedType_ = CheckExpression(text::Trim(view.Expression()));

    // OK closes only through btnOKClick.
    disconnect(&btnOK(), &QPushButton::clicked, this, &QDialog::accept);
    connect(&btnOK(), &QPushButton::clicked, this, [this] { btnOKClick(); });
    // Connected only after the box is filled. Otherwise selecting the master above would already
    // run cmbMasterChange and set a context from the master's name.
    connect(master_, &QComboBox::currentIndexChanged, this, [this] { cmbMasterChange(); });
}

void TfrmRbEditPipelineExpression::cmbMasterChange() {
    // openedType_ stays as it was, so a new master that alters the result type of the same
    // expression also leads to the question on OK.
    SetContext(view_.MasterType(FromQString(master_->currentText())));
}

void TfrmRbEditPipelineExpression::btnOKClick() {
    if (!openedType_) return accept();
    // Types are compared by pointer. A null result differs from openedType_ as well, so the
    // question is asked then too.
    if (CheckExpression(text::Trim(Expression())) == openedType_) return accept();
    switch (Ask()(this, TranslateText(Translate(kResultTypeChangedQuestion)))) {
        case TMsgAnswer::Yes:
            // Counting down keeps the remaining indexes valid: with three fields it removes 2, 1
            // and 0. This happens before accept, so the fields are gone by the time
            // ApplyDataSourceDialog runs.
            for (int i = view_.FieldCount(); i-- > 0;) view_.RemoveField(i);
            accept();
            return;
        case TMsgAnswer::No: accept(); return;
        // Cancel or any other answer leaves the dialog open and the view untouched.
        default: return;
    }
}

bool EditDataSource(TdaKernDataView* view, QWidget* owner) {
    if (!view) return false;
    TfrmRbEditPipelineExpression dialog(owner, *view);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The name is trimmed, while the expression goes on exactly as typed, although its check used
    // a trimmed copy.
    ApplyDataSourceDialog(*view, text::Trim(FromQString(dialog.edtName().text())),
                          FromQString(dialog.cmbMaster().currentText()), dialog.Expression());
    return true;
}

// -------------------------------------------------------- TfrmRbKernToolWin

TfrmRbKernToolWin::TfrmRbKernToolWin(QWidget* parent, TdaKernDataView& view, std::function<void()> changed,
                                     std::function<void()> remove)
    : QFrame(parent), view_(view), changed_(std::move(changed)), remove_(std::move(remove)), caption_(new QLabel),
      fields_(new QListWidget), typename_(new QLabel), master_(new QLabel), expression_(new QLabel),
      edit_(new QPushButton(Tr("bearbeiten..."))), delete_(new QPushButton(Tr("löschen"))), menu_(new QMenu(this)) {
    setObjectName("frmRbKernToolWin");
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    caption_->setObjectName("lblCaption");
    fields_->setObjectName("lstFields");
    typename_->setObjectName("lblTypename");
    master_->setObjectName("valMaster");
    expression_->setObjectName("valExpression");
    edit_->setObjectName("btnEdit");
    delete_->setObjectName("btnDelete");
    menu_->setObjectName("mnuFieldList");
    caption_->setStyleSheet("background: palette(highlight); color: palette(highlighted-text); padding: 2px;");
    caption_->setCursor(Qt::SizeAllCursor);
    // The filter makes a plain label work as the drag handle; eventFilter receives its mouse
    // events.
    caption_->installEventFilter(this);
    expression_->setWordWrap(false);
    // The field list gets the content height of a data view window.
    fields_->setMinimumHeight(100);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(caption_);
    layout->addWidget(Caption("Felder:"));
    layout->addWidget(fields_, 1);
    auto* facts = new QFormLayout;
    facts->setContentsMargins(2, 0, 2, 0);
    facts->addRow(Tr("Typ:"), typename_);
    facts->addRow(Tr("Master:"), master_);
    facts->addRow(Tr("Expression:"), expression_);
    layout->addLayout(facts);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(edit_);
    buttons->addWidget(delete_);
    layout->addLayout(buttons);

    QAction* neu = menu_->addAction(Tr("neu..."));
    neu->setObjectName("neu1");
    QAction* import = menu_->addAction(Tr("Attribute importieren"));
    import->setObjectName("Attributeimportieren1");
    QAction* edit = menu_->addAction(Tr("editieren..."));
    edit->setObjectName("editieren1");
    QAction* removeField = menu_->addAction(Tr("löschen"));
    removeField->setObjectName("lschen1");
    connect(neu, &QAction::triggered, this, [this] { neu1Click(); });
    connect(import, &QAction::triggered, this, [this] { Attributeimportieren1Click(); });
    connect(edit, &QAction::triggered, this, [this] { editieren1Click(); });
    connect(removeField, &QAction::triggered, this, [this] { lschen1Click(); });
    fields_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is relative to the list's viewport, not to its frame, so it is mapped
    // through the viewport.
    connect(fields_, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(fields_->viewport()->mapToGlobal(at)); });
    connect(fields_, &QListWidget::itemDoubleClicked, this, [this] { editieren1Click(); });
    connect(edit_, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(delete_, &QPushButton::clicked, this, [this] {
        // The callback may destroy this window, so nothing may touch its members after the call.
        if (remove_) remove_();
    });

    const TDataViewPlace& place = view.View().Place;
    // A width of 0 or less counts as no stored place, and the frame then keeps its default
    // geometry.
    if (place.Width > 0) setGeometry(place.Left, place.Top, place.Width, place.Height);
    RefreshCaptions();
    RefreshFields();
}

void TfrmRbKernToolWin::RefreshCaptions() {
    caption_->setText(ToQString(view_.Name()));
    typename_->setText(ToQString(ocltypes::ExpressionName(view_.ElementType())));
    expression_->setText(ToQString(view_.Expression()));
    expression_->setToolTip(ToQString(view_.Expression()));
    master_->setText(ToQString(view_.MasterText()));
}

void TfrmRbKernToolWin::RefreshFields() {
    // clear() drops the selection, so the row is noted first and restored if it still exists.
    // After removing the last of three fields, row 2 is outside the new count of 2 and nothing
    // gets selected.
    const int row = fields_->currentRow();
    fields_->clear();
    // Row i stands for field i. The menu commands use the current row directly as a field index,
    // so the list must not be sorted or filtered.
    for (int i = 0; i < view_.FieldCount(); ++i) fields_->addItem(ToQString(view_.FieldAlias(i)));
    if (row >= 0 && row < fields_->count()) fields_->setCurrentRow(row);
}

void TfrmRbKernToolWin::StorePlace() {
    TDataViewPlace& place = view_.View().Place;
    const TDataViewPlace now{x(), y(), width(), height()};
    // A press and release on the caption without movement ends here and writes nothing.
    if (place.Left == now.Left && place.Top == now.Top && place.Width == now.Width && place.Height == now.Height)
        return;
    place = now;
}

void TfrmRbKernToolWin::btnEditClick() {
    // The destructor runs on every way out of this method, also when EditDataSource throws.
    // Refreshing regardless of its result matters because fields may have been removed even if the
    // dialog's values were not applied.
    struct Refresh {
        TfrmRbKernToolWin* window;
        ~Refresh() {
            window->RefreshCaptions();
            window->RefreshFields();
            if (window->changed_) window->changed_();
        }
    } refresh{this};
    EditDataSource(&view_, this);
}

void TfrmRbKernToolWin::neu1Click() {
    // Index -1 opens the dialog with empty inputs for a new field. The refresh and changed_ follow
    // whether or not it was accepted.
    EditDataField(view_, -1, this);
    RefreshFields();
    if (changed_) changed_();
}

void TfrmRbKernToolWin::editieren1Click() {
    const int row = fields_->currentRow();
    // The row is -1 when nothing is selected. The upper bound covers a list that is out of step
    // with the view.
    if (row < 0 || row >= view_.FieldCount()) return;
    EditDataField(view_, row, this);
    RefreshFields();
    if (changed_) changed_();
}

void TfrmRbKernToolWin::lschen1Click() {
    const int row = fields_->currentRow();
    if (row < 0 || row >= view_.FieldCount()) return;
    // The row was checked against the view just before, so the index is valid; the refresh then
    // renumbers the rows behind it.
    view_.RemoveField(row);
    RefreshFields();
    if (changed_) changed_();
}

void TfrmRbKernToolWin::Attributeimportieren1Click() {
    view_.ImportAttributes();
    RefreshFields();
    if (changed_) changed_();
}

// Drags the window by its caption: a left press notes the grip point, moves shift the frame, and
// the release stores the place. Events used for the drag return true and go no further; the others
// go to the base class.
bool TfrmRbKernToolWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched != caption_) return QFrame::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QFrame::eventFilter(watched, event);
    // The cast is valid only because the type check above lets nothing but mouse events through.
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                dragging_ = true;
                // The offset between the global pointer and the window's position in its parent.
                // With the pointer at (500, 300) and the window at (40, 20) it is (460, 280);
                // moving the pointer to (510, 290) then puts the window at (50, 10).
                dragStart_ = mouse->globalPosition().toPoint() - pos();
                raise();
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (dragging_) {
                QPoint to = mouse->globalPosition().toPoint() - dragStart_;
                // Stops at the parent's left and top edges, so that the caption cannot slip out of
                // reach there: an x of -15 becomes 0. Right and bottom have no limit.
                to.setX(std::max(0, to.x()));
                to.setY(std::max(0, to.y()));
                move(to);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (dragging_) {
                dragging_ = false;
                // The place is written once at the end of the drag, not at each move, and before
                // changed_ so that the callback finds the new place in the view.
                StorePlace();
                if (changed_) changed_();
                return true;
            }
            break;
        default: break;
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace kalmor
