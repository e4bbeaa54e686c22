/*
 * Builds two column editors and a two-button question from Qt widgets and ties their controls to
 * the stored grid definition. The handles form a chain: the list's own handle feeds hdlGridDef_,
 * which feeds hdlGridCols_, and the column controls of both editors hang on the latter. Its
 * current position therefore decides which column they show and which one the buttons act on. The
 * second editor keeps no handle of its own but borrows the first one's, so it must not outlive it.
 * The ellipsis buttons and the buttons for new, delete and move write straight to the objects,
 * without a save step at closing.
 */
#include "gui/dialogs/GridColEdit.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dbmQorU.h"
#include "base/Text.h"
#include "binding/Color.h"
#include "binding/KernDisplayQueue.h"
#include "binding/xonKernCtrl.h"
#include "business/BusinessClasses.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernListBox.h"
#include "gui/controls/LanguageCombo.h"
#include "gui/controls/KernMemo.h"
#include "gui/dialogs/ExpressionEdit.h"
#include "gui/platform/QtPaint.h"
#include "gui/platform/QtText.h"
#include "kern/KernMLString.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "platform/LocaleText.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"

namespace kalmor {

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

// Preset of the colour dialog for an empty colour that belongs to no font. The value lies above
// the int32_t range, so the braces would reject it without the cast.
constexpr TColor kWindowColour{static_cast<int32_t>(0x80000005u)};

// The shortcut is a child of the form and goes with it. The help hook is looked up at each key
// press, so one installed after the form was built still works, and without one the key does
// nothing.
void HelpOnF1(QWidget& form, int context) {
    auto* help = new QShortcut(QKeySequence::HelpContents, &form);
    QObject::connect(help, &QShortcut::activated, &form, [context] {
        if (ApplicationHelp()) ApplicationHelp()(context);
    });
}

// An edit of the form bound to a handle.
TKernEdit* BoundEdit(QWidget* form, const char* name, TKernElementHandle& handle, const char* expression) {
    // The form is only the first parent: once the layout holding the edit is installed on body_,
    // Qt makes the edit a child of body_ or of a group box in it. The destructors rely on this
    // when they delete body_.
    auto* edit = new TKernEdit(form, name);
    edit->KernProperties().SetExpression(expression);
    edit->Binding().SetKernHandle(&handle);
    return edit;
}

TKernCheckBox* BoundCheck(QWidget* form, const char* name, const char* caption, TKernElementHandle& handle,
                          const char* expression) {
    // Unlike BoundEdit, which leaves the edit's apply policy at its default, a check box is set to
    // bapChange.
    auto* box = new TKernCheckBox(form, name);
    box->setText(Tr(caption));
    box->KernProperties().SetExpression(expression);
    box->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    box->Binding().SetKernHandle(&handle);
    return box;
}

QPushButton* Button(const char* name, const char* caption) {
    auto* button = new QPushButton(Tr(caption));
    button->setObjectName(name);
    return button;
}

// The buddy receives the focus when a mnemonic in the label is used; the label gets its parent
// from the layout it is added to.
QLabel* Label(const char* text, QWidget* buddy) {
    auto* label = new QLabel(Tr(text));
    label->setBuddy(buddy);
    return label;
}

// The string member an expression names on the current column, with its
// name; nothing for anything else.
TBAString* StringMemberOf(TKernObject* column, const std::string& expression) {
    if (!column) return nullptr;
    // The cast yields null for a missing element as well as for one that is no string, so callers
    // need a single test before they write.
    return dynamic_cast<TBAString*>(column->EvaluateExpressionAsDirectElement(expression));
}

}  // namespace

// ------------------------------------------------------------ TfrmGridColEdit

TfrmGridColEdit::TfrmGridColEdit(QWidget* owner, TGridColEditSite site)
    : QDialog(owner), site_(std::move(site)), ocl_(std::make_unique<TKernOcl>()) {
    setObjectName("frmGridColEdit");
    setWindowTitle(Tr("Listenanzeige editieren"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    hdlGridDef_.SetName("hdlGridDef");
    hdlGridDef_.SetExpression("self");
    // The site's handle is used, not copied: it has to live as long as this form.
    hdlGridDef_.SetKernHandle(site_.GridDefHandle);
    hdlGridCols_.SetName("hdlGridCols");
    // The columns come sorted by orderidx, so a position in this handle is a position in that
    // order. Move depends on this when it passes its indexes on.
    hdlGridCols_.SetExpression("gridcols->orderby(orderidx)");
    hdlGridCols_.SetKernHandle(&hdlGridDef_);

    AssignStandardStringHandlers(rndExpression_);
    // Assigned after the standard handlers, so that this check is the one that stays in force for
    // the expression edit.
    rndExpression_.OnValidateString = [this](TKernDirectElement*, const std::string& value, int32_t,
                                             const std::string&) { return rndExpressionValidateString(value); };
    // Start value only: cmbLanguageChange at the end of the constructor replaces it, unless the
    // combo box has no text.
    rndTitel_.SetLanguage("DE");

    msgInvalidExpression.DlgType = TMsgDlgType::mtWarning;
    msgInvalidExpression.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    msgInvalidExpression.Message = Translate("Die angegebene OCL Expression ist ungültig. Soll sie verworfen werden ?");
    dlgReset.DlgType = TMsgDlgType::mtConfirmation;
    dlgReset.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    dlgReset.Message =
        Translate("Wollen Sie wirklich die Listeneinstellungen auf die Standardwerte zurücksetzen ?");

    // All controls are gathered in this one widget, so that the destructor can remove them
    // together before the members they use.
    body_ = new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    // Keeps the dialog at the size its contents ask for; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body_);
    auto* main = new QVBoxLayout(body_);

    // pnlGridDef
    rowHeight_ = BoundEdit(this, "edtZeilenhoehe", hdlGridDef_, "zeilenhoehe");
    rowHeight_->setFixedWidth(60);
    auto* gridDef = new QHBoxLayout;
    gridDef->addWidget(Label("Zeilenhöhe (Pixel):", rowHeight_));
    gridDef->addWidget(rowHeight_);
    gridDef->addStretch();
    main->addLayout(gridDef);

    // pnlColumns
    columns_ = new TKernListBox(this, "KernListBox1");
    columns_->KernRowProperties().SetExpression("titel");
    columns_->SetKernHandle(&hdlGridCols_);
    columns_->setMinimumSize(200, 220);
    title_ = BoundEdit(this, "edtTitle", hdlGridCols_, "titel");
    title_->KernProperties().SetRenderer(&rndTitel_);
    language_ = new QComboBox;
    language_->setObjectName("cmbLanguage");
    expression_ = BoundEdit(this, "edtExpression", hdlGridCols_, "expression");
    expression_->KernProperties().SetRenderer(&rndExpression_);
    expression_->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    expression_->OnButtonClick = [this] { edtExpressionButtonClick(expression_); };
    width_ = BoundEdit(this, "edtWidth", hdlGridCols_, "breite");
    width_->setFixedWidth(60);
    summed_ = BoundCheck(this, "chkSummed", "summiert", hdlGridCols_, "summiert");
    more_ = Button("btnMore", "weitere Einstellungen...");
    auto* columns = new QGridLayout;
    auto* caption = new QLabel(Tr("Spalten"));
    caption->setBuddy(columns_);
    columns->addWidget(caption, 0, 0);
    // The list spans rows 1 to 8 while the fields beside it end in row 7. The stretch given to row
    // 8 below takes the spare height, so the fields stay close together at the top.
    columns->addWidget(columns_, 1, 0, 8, 1);
    columns->addWidget(Label("Titel", title_), 0, 1, 1, 2);
    columns->addWidget(title_, 1, 1);
    columns->addWidget(language_, 1, 2);
    columns->addWidget(Label("Expression", expression_), 2, 1, 1, 2);
    columns->addWidget(expression_, 3, 1, 1, 2);
    columns->addWidget(Label("Breite", width_), 4, 1, 1, 2);
    columns->addWidget(width_, 5, 1);
    columns->addWidget(summed_, 6, 1);
    columns->addWidget(more_, 7, 1, 1, 2, Qt::AlignLeft);
    columns->setColumnMinimumWidth(1, 230);
    columns->setRowStretch(8, 1);
    main->addLayout(columns);

    // pnlBottom
    new_ = Button("btnNew", "&Neu");
    delete_ = Button("btnDelete", "Löschen");
    up_ = new QToolButton;
    up_->setObjectName("btnUp");
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton;
    down_->setObjectName("btnDown");
    down_->setArrowType(Qt::DownArrow);
    reset_ = Button("btnRemoveGridcols", "Zurücksetzen");
    close_ = Button("btnClose", "Schliessen");
    auto* bottom = new QHBoxLayout;
    // The list type is spelled out because push buttons and tool buttons have different pointer
    // types, from which no common element type could be deduced.
    for (QWidget* button : std::initializer_list<QWidget*>{new_, delete_, up_, down_}) bottom->addWidget(button);
    bottom->addStretch();
    bottom->addWidget(reset_);
    bottom->addWidget(close_);
    main->addLayout(bottom);

    connect(language_, &QComboBox::currentTextChanged, this, [this](const QString&) { cmbLanguageChange(); });
    connect(new_, &QPushButton::clicked, this, [this] { RunReported([&] { btnNewClick(); }); });
    connect(delete_, &QPushButton::clicked, this, [this] { RunReported([&] { btnDeleteClick(); }); });
    connect(up_, &QToolButton::clicked, this, [this] { RunReported([&] { Move(-1); }); });
    connect(down_, &QToolButton::clicked, this, [this] { RunReported([&] { Move(1); }); });
    connect(reset_, &QPushButton::clicked, this, [this] { RunReported([&] { btnRemoveGridcolsClick(); }); });
    connect(more_, &QPushButton::clicked, this, [this] { RunReported([&] { btnMoreClick(); }); });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    HelpOnF1(*this, 1203);

    // The languages, the current one selected and shown by the title edit.
    FillLanguageCombo(*language_);
    // Called explicitly, so that the title renderer has the selected language whether or not
    // filling the combo box raised a change signal.
    cmbLanguageChange();
}

// Members are destroyed before the QDialog base frees its child widgets. Left to the base, the
// controls would still be there when their handles and renderers are already gone.
TfrmGridColEdit::~TfrmGridColEdit() {
    // The controls go before the handles and renderers they use.
    delete body_;
}

// An empty selection, as a combo box has while it holds no entries, keeps the language set before.
void TfrmGridColEdit::cmbLanguageChange() {
    if (!language_->currentText().isEmpty()) rndTitel_.SetLanguage(FromQString(language_->currentText()));
}

// Creates the column in the same system as the definition and does nothing when there is no
// definition. The link to the definition is what brings the column into the list, so the handle
// can move to the last entry only after it.
void TfrmGridColEdit::btnNewClick() {
    auto* definition = dynamic_cast<TGridDef*>(hdlGridDef_.GetValue());
    if (!definition) return;
    auto* column =
        static_cast<TGridColDef*>(definition->GetKernSystem()->CreateNewObjectByExpressionName("GridColDef"));
    column->griddefMember()->SetKernObject(definition);
    column->TitelMember()->SetAsString(Translate("neue Spalte"));
    column->BreiteMember()->SetAsInteger(100);
    hdlGridCols_.Last();
}

// Without a current column nothing happens. The links are cut while the object still exists, so
// that the definition no longer refers to it when it is deleted.
void TfrmGridColEdit::btnDeleteClick() {
    TKernObject* column = hdlGridCols_.GetCurrentKernObject();
    if (!column) return;
    column->UnlinkAll();
    column->Delete();
}

// Shifts the current column by one place, -1 for up and 1 for down. With four columns, index 2 and
// -1 give target 1 and the move is made; index 0 and -1 give -1, index 3 and 1 give 4, and both
// are refused by the range test.
void TfrmGridColEdit::Move(int by) {
    // Entries still waiting in the queue are applied first, while the column they were made for is
    // still the current one.
    TKernQueueable::ApplyAllMatching(this);
    auto* definition = dynamic_cast<TGridDef*>(hdlGridDef_.GetValue());
    const int index = hdlGridCols_.GetCurrentIndex();
    if (!definition || index < 0) return;
    const int target = index + by;
    if (target < 0 || target >= hdlGridCols_.GetCount()) return;
    MoveAndRenumOrderIdx(definition->gridcolsMember(), index, target, "orderidx");
    // The selection follows the moved column, so that repeated clicks carry the same column
    // further.
    hdlGridCols_.SetCurrentIndex(target);
}

// Anything but Yes leaves the settings alone. The definition is deleted before the designed
// columns return, and the form closes because the definition it was editing is gone. Either step
// is skipped when the site supplies no function for it.
void TfrmGridColEdit::btnRemoveGridcolsClick() {
    if (dlgReset.Execute() != mrYes) return;
    if (site_.DeleteGridDef) site_.DeleteGridDef();
    if (site_.RestoreDesignColumns) site_.RestoreDesignColumns();
    accept();
}

// The second editor is modal and lives on the stack, so it is gone before the handle it borrows
// from this form.
void TfrmGridColEdit::btnMoreClick() {
    TfrmGridColEdit2 more(this);
    more.exec();
}

// Finds the member through the sender's own expression, so it serves any edit bound to a string
// member of the current column. TfrmGridColEdit2 passes its colour edits here too: an edit on
// "fontcolor" leads to that member of the same column.
void TfrmGridColEdit::edtExpressionButtonClick(TKernEdit* sender) {
    if (!sender) return;
    TKernObject* column = hdlGridCols_.GetCurrentKernObject();
    const std::string expression = sender->KernProperties().GetExpression();
    TBAString* member = StringMemberOf(column, expression);
    if (!member || !MemberMayModify(column, expression)) return;
    std::string result;
    EditOclExpression(site_.EntryType, member->GetAsString(), this, result, ocl_.get());
    // Writes to the member itself and not to the text of the edit, and only when the text differs,
    // so an unchanged expression causes no modification.
    if (result != member->GetAsString()) member->SetAsString(result);
}

// True means the text is accepted. An expression that cannot be typed against the list's entry
// type ends in the handler, whatever exception it raised. There Yes means discard and gives false,
// while No or closing the question gives true and keeps the invalid text.
bool TfrmGridColEdit::rndExpressionValidateString(const std::string& value) {
    try {
        ocl_->ExpressionType(value, site_.EntryType, true);
        return true;
    } catch (...) {
        return msgInvalidExpression.Execute() != mrYes;
    }
}

// ------------------------------------------------------------ TfrmGridColEdit2

TfrmGridColEdit2::TfrmGridColEdit2(TfrmGridColEdit* owner)
    : QDialog(owner), owner_(owner), aptSortierung_(std::make_unique<TxonKernIntegerAdapter>(this, "aptSortierung")) {
    setObjectName("frmGridColEdit2");
    setWindowTitle(Tr("Erweiterte Listeneinstellungen"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    // QColorDialog reports a cancelled choice as an invalid colour; it becomes an empty optional
    // here, so callers need not know that convention.
    ColorDialog = [this](const QColor& preset) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(preset, this);
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    };
    body_ = new QWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body_);
    auto* grid = new QGridLayout(body_);
    int row = 0;
    // Takes the row counter by reference and advances it after placing label and control, so the
    // order of the calls is the order on screen. The title box uses the same helper with its own
    // grid and counter.
    auto add = [&](QGridLayout& into, int& at, const char* label, QWidget* control) {
        into.addWidget(Label(label, control), at, 0);
        into.addWidget(control, at++, 1);
    };
    add(*grid, row, "Control Name", Edit("edtControl", "controlname"));
    add(*grid, row, "Renderer Name", Edit("edtRendererName", "renderername"));
    add(*grid, row, "Representation", Edit("edtRepresentation", "representation"));
    add(*grid, row, "Alignment", Edit("edtAlignment", "alignment"));
    TKernElementHandle& columns = owner_->hdlGridCols();
    grid->addWidget(BoundCheck(this, "chkTabStop", "Tabstop", columns, "tabstop"), row++, 1);
    grid->addWidget(BoundCheck(this, "chkReadonly", "read only", columns, "nurlesen"), row++, 1);
    backColor_ = Edit("edtBackColor", "color", true);
    add(*grid, row, "Hintergrund Farbe", backColor_);
    add(*grid, row, "Schriftart", Edit("edtFontName", "fontname"));
    fontColor_ = Edit("edtFontColor", "fontcolor", true);
    add(*grid, row, "Schrift Farbe", fontColor_);
    add(*grid, row, "Schrift Stil", Edit("edtFontStyle", "fontstyle"));
    add(*grid, row, "Schrift Grösse", Edit("edtFontSize", "fontsize"));

    auto* order = new QGroupBox(Tr("Sortierung"));
    auto* orderLayout = new QVBoxLayout(order);
    orderNone_ = new QRadioButton(Tr("nicht sortiert"));
    orderNone_->setObjectName("btnOrderNone");
    orderAsc_ = new QRadioButton(Tr("aufsteigend"));
    orderAsc_->setObjectName("btnOrderAsc");
    orderDesc_ = new QRadioButton(Tr("absteigend"));
    orderDesc_->setObjectName("btnOrderDesc");
    // The buttons stand for 0, 1 and 2 in this order, the numbers aptSortierungKernChanged
    // expects. Each handler captures its number by value, since the counter moves on.
    int value = 0;
    for (QRadioButton* button : {orderNone_, orderAsc_, orderDesc_}) {
        orderLayout->addWidget(button);
        // Qt emits clicked for user actions but not for setChecked, so showing a stored value on
        // the buttons does not write it back.
        connect(button, &QRadioButton::clicked, this,
                [this, value] { RunReported([&] { aptSortierung_->SetValue(value); }); });
        ++value;
    }
    grid->addWidget(order, row++, 0, 1, 2);
    aptSortierung_->GetKernProperties().SetExpression("sortorder");
    aptSortierung_->GetKernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
    aptSortierung_->OnKernChanged = [this](int changed) { aptSortierungKernChanged(changed); };
    // Attached last: the change handler uses the three radio buttons, which have no value before
    // they are created above.
    aptSortierung_->SetKernHandle(&columns);

    auto* xml = new TKernMemo(this, "memControlDefinition");
    xml->KernProperties().SetExpression("controldefinition");
    xml->Binding().SetKernHandle(&columns);
    xml->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    xml->setFixedHeight(60);
    grid->addWidget(Label("Control XML", xml), row, 0);
    grid->addWidget(xml, row++, 1);
    grid->addWidget(new QLabel(Tr("(nur für neue Apps)")), row++, 1);

    auto* title = new QGroupBox(Tr("Titel"));
    auto* titleGrid = new QGridLayout(title);
    int titleRow = 0;
    titleColor_ = Edit("edtTitelColor", "titelcolor", true);
    add(*titleGrid, titleRow, "Hintergrund Farbe", titleColor_);
    add(*titleGrid, titleRow, "Alignment", Edit("edtTitelAlignment", "titelalignment"));
    add(*titleGrid, titleRow, "Schriftart", Edit("edtTitelFontName", "titelfontname"));
    titleFontColor_ = Edit("edtTitelFontColor", "titelfontcolor", true);
    add(*titleGrid, titleRow, "Schrift Farbe", titleFontColor_);
    add(*titleGrid, titleRow, "Schrift Stil", Edit("edtTitelFontStyle", "titelfontstyle"));
    add(*titleGrid, titleRow, "Schrift Grösse", Edit("edtTitelFontSize", "titelfontsize"));
    // Added after the left side because it needs the final row count. The counter stands at 14
    // here, so the title box covers rows 0 to 13 and the close button goes into row 14.
    grid->addWidget(title, 0, 2, row, 1, Qt::AlignTop);
    grid->setColumnMinimumWidth(1, 180);

    auto* close = Button("btnclose", "Schliessen");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(close, row, 2, Qt::AlignRight);
    HelpOnF1(*this, 1202);
}

// The controls go first because the click handlers of the radio buttons use the adapter.
TfrmGridColEdit2::~TfrmGridColEdit2() {
    delete body_;
    aptSortierung_.reset();
}

// Binds to the owner's column handle, so the field shows the column selected in the first editor.
// A colour field also gets an ellipsis button that passes the edit itself on, as the handler reads
// the member's name from it.
TKernEdit* TfrmGridColEdit2::Edit(const char* name, const char* expression, bool colour) {
    TKernEdit* edit = BoundEdit(this, name, owner_->hdlGridCols(), expression);
    if (colour) {
        edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        edit->OnButtonClick = [this, edit] { edtColorButtonClick(edit); };
    }
    return edit;
}

// The buttons exclude each other, and Qt does not let the checked one of such a group be unchecked
// directly. Going from 0 to 2, the first call has no effect and checking orderDesc_ is what
// releases orderNone_.
void TfrmGridColEdit2::aptSortierungKernChanged(int value) {
    orderNone_->setChecked(value == 0);
    orderAsc_->setChecked(value == 1);
    orderDesc_->setChecked(value == 2);
}

// Chooses between colour dialog and expression editor by the stored text. Colour text opens the
// dialog, other text the expression editor, and empty text asks the user. Title colours skip the
// question and the expression editor. A member that is missing or may not be modified ends the
// call before anything is shown.
void TfrmGridColEdit2::edtColorButtonClick(TKernEdit* sender) {
    if (!sender) return;
    TKernObject* column = owner_->hdlGridCols().GetCurrentKernObject();
    const std::string expression = sender->KernProperties().GetExpression();
    TBAString* member = StringMemberOf(column, expression);
    if (!member || !MemberMayModify(column, expression)) return;
    const std::string text = member->GetAsString();
    const std::string name = text::LowerCase(member->GetKernMemberRTInfo()->GetExpressionName());
    // Both tests work on the lower-case member name: "titelfontcolor" is a font colour and a title
    // colour, "fontcolor" only the former, "titelcolor" only the latter, and "color" neither.
    const bool fontColour = name.find("font") != std::string::npos;
    const bool titleColour = name.rfind("titel", 0) == 0;
    // Stays mrNone when no question is asked, so neither branch below is taken because of it. A
    // cancelled question gives mrCancel, which for an empty text that is no colour ends the call
    // without a change.
    int answer = mrNone;
    if (text.empty() && !titleColour)
        answer = ChooseDialog(this, Translate("Farbauswahl"), Translate("Wie möchten Sie die Farbe angeben?"),
                              Translate("Farbauswahl"), Translate("OCL-Editor"));
    const std::optional<TColor> colour = ColorFromText(text);
    if (answer == mrYes || colour || titleColour) {
        TColor preset = fontColour ? clWindowText : kWindowColour;
        if (!text.empty()) {
            // Reached with text that is no colour only for title colours, since other members go
            // to the expression editor then. The error is raised before the dialog opens, and the
            // stored text stays.
            if (!colour) throw EConvertError(Format("'%s' is not a valid color", {text}));
            preset = *colour;
        }
        // A cancelled dialog leaves the member as it is. Only red, green and blue of the choice
        // are stored, not its alpha value.
        if (const std::optional<QColor> chosen = ColorDialog(ToQColor(preset, palette())))
            member->SetAsString(ColorToText(TColor::FromRGB(static_cast<uint8_t>(chosen->red()),
                                                            static_cast<uint8_t>(chosen->green()),
                                                            static_cast<uint8_t>(chosen->blue()))));
    } else if (answer == mrNo || (!text.empty() && !colour)) {
        // The owner looks the member up again through the same edit and the same handle, so both
        // work on one column.
        owner_->edtExpressionButtonClick(sender);
    }
}

// ------------------------------------------------------------ TdlgChoose

TdlgChoose::TdlgChoose(QWidget* owner) : QDialog(owner) {
    setObjectName("dlgChoose");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    text_ = new QLabel;
    text_->setObjectName("lblText");
    text_->setWordWrap(true);
    a_ = new QPushButton;
    a_->setObjectName("btnA");
    // Enter picks the first answer unless another button has the focus.
    a_->setDefault(true);
    b_ = new QPushButton;
    b_->setObjectName("btnB");
    // The buttons end the dialog with message box codes instead of accept and reject, so that No
    // can be told from closing the window.
    connect(a_, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(b_, &QPushButton::clicked, this, [this] { done(mrNo); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(text_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(a_);
    bottom->addWidget(b_);
    layout->addLayout(bottom);
    setMinimumWidth(280);
}

int ChooseDialog(QWidget* owner, const std::string& caption, const std::string& question, const std::string& first,
                 const std::string& second) {
    TdlgChoose dialog(owner);
    dialog.setWindowTitle(ToQString(caption));
    dialog.lblText().setText(ToQString(question));
    dialog.btnA().setText(ToQString(first));
    dialog.btnB().setText(ToQString(second));
    const int result = dialog.exec();
    // Escape or closing the window ends exec with QDialog's own rejected code, which is neither of
    // the two answers and is turned into mrCancel here.
    return result == mrYes || result == mrNo ? result : mrCancel;
}

void ShowColumnEditor(QWidget* owner, const TGridColEditSite& site) {
    // Has to run before the editor is built, so that the handle the editor starts from can already
    // deliver a definition. The editor copies the site, but the handle and the entry type behind
    // its pointers must last until it closes.
    if (site.CreateGridDef) site.CreateGridDef();
    TfrmGridColEdit editor(owner, site);
    editor.exec();
}

}  // namespace kalmor
