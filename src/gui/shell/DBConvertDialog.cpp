/*
 * Builds the database conversion dialog by hand in code and turns what the user entered into one
 * request for the conversion service. The model has to be set before the options are preset,
 * because two of the options depend on it; RunConversionDialog keeps that order. A click on
 * "Start" collects the boxes into the request, has the passwords checked and then runs the
 * conversion on the calling thread. The converter's messages come back through a callback into the
 * log, which also keeps the window painting during the run.
 */
#include "gui/shell/DBConvertDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/DbConversion.h"
#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonIniFile.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"

namespace kalmor {

namespace {

QLabel* Label(const char* name, const char* caption, QWidget* buddy) {
    auto* label = new QLabel(ToQString(Translate(caption)));
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

QPlainTextEdit* ParameterBox(const char* name) {
    auto* box = new QPlainTextEdit;
    box->setObjectName(name);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next field instead of putting a tab character into a parameter line.
    box->setTabChangesFocus(true);
    box->setMinimumSize(300, 120);
    return box;
}

QLineEdit* PasswordEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

template <class Box>
Box* Option(const char* name, const char* caption) {
    auto* box = new Box(ToQString(Translate(caption)));
    box->setObjectName(name);
    return box;
}

}  // namespace

// Trimming only decides whether a line counts as blank; a kept line is passed on with its spaces.
// "A=1", "", "  ", " B=2" gives "A=1" and " B=2".
std::vector<std::string> ParameterLines(const QPlainTextEdit& box) {
    std::vector<std::string> lines;
    for (const QString& line : box.toPlainText().split('\n'))
        if (!line.trimmed().isEmpty()) lines.push_back(FromQString(line));
    return lines;
}

// The widgets are made without a parent. They get one when their layouts are joined to the form's
// own layout or to the group box, and Qt then deletes them with the form.
TfrmDBConvert::TfrmDBConvert() : TfrmBase(nullptr) {
    setObjectName("frmDBConvert");
    memSourceDB_ = ParameterBox("memSourceDB");
    memTargetDB_ = ParameterBox("memTargetDB");
    edtSourcePassword_ = PasswordEdit("edtSourcePassword");
    edtTargetPassword_ = PasswordEdit("edtTargetPassword");
    edtNewVersion_ = new QLineEdit;
    edtNewVersion_->setObjectName("edtNewVersion");
    edtNewVersion_->setMaximumWidth(120);
    chkInplaceconvert_ = Option<QCheckBox>("chkInplaceconvert", "In-Place Konvertierung (nur bei Interbase)");
    chkCreateTables_ = Option<QCheckBox>("chkCreateTables", "Tabellen neu erzeugen");
    chkCopyData_ = Option<QCheckBox>("chkCopyData", "Daten kopieren");
    chkGenSql_ = Option<QCheckBox>("chkGenSql", "SQL verwenden");
    chkIBO_ = Option<QRadioButton>("chkIBO", "IBO Datapump (Interbase / Firebird)");
    chkDTS_ = Option<QRadioButton>("chkDTS", "DTS Datapump (MS-SQL)");
    chkCopyData_->setChecked(true);
    // This and "SQL verwenden" stay off until SetModel is given a model.
    chkCreateTables_->setEnabled(false);
    chkGenSql_->setEnabled(false);
    // Both radio buttons end up in the same group box, so Qt keeps them exclusive: checking one
    // unchecks the other.
    chkIBO_->setChecked(true);
    btnStart_ = new QPushButton(ToQString(Translate("Start")));
    btnStart_->setObjectName("btnStart");
    btnStart_->setDefault(true);
    btnClose_ = new QPushButton(ToQString(Translate("Schliessen")));
    btnClose_->setObjectName("btnClose");
    // Enabled for the first time when Start returns, whatever the result, a refused password
    // included.
    btnClose_->setEnabled(false);
    edtLog_ = new QTextEdit;
    edtLog_->setObjectName("edtLog");
    edtLog_->setReadOnly(true);
    edtLog_->setMinimumHeight(160);

    auto* databases = new QGridLayout;
    databases->setHorizontalSpacing(16);
    databases->addWidget(Label("lblSource", "Quell Datenbank", memSourceDB_), 0, 0, 1, 2);
    databases->addWidget(Label("lblTarget", "Ziel Datenbank", memTargetDB_), 0, 2, 1, 2);
    databases->addWidget(memSourceDB_, 1, 0, 1, 2);
    databases->addWidget(memTargetDB_, 1, 2, 1, 2);
    databases->addWidget(Label("lblSourcePassword", "Passwort", edtSourcePassword_), 2, 0);
    databases->addWidget(edtSourcePassword_, 2, 1);
    databases->addWidget(Label("lblTargetPassword", "Passwort", edtTargetPassword_), 2, 2);
    databases->addWidget(edtTargetPassword_, 2, 3);
    databases->setColumnStretch(1, 1);
    databases->setColumnStretch(3, 1);

    auto* version = new QHBoxLayout;
    version->addWidget(Label("Label1", "DB Version setzen auf", edtNewVersion_));
    version->addWidget(edtNewVersion_);
    version->addStretch(1);

    auto* options = new QGroupBox;
    options->setObjectName("grpOptions");
    auto* optionGrid = new QGridLayout(options);
    optionGrid->addWidget(chkInplaceconvert_, 0, 0);
    optionGrid->addWidget(chkCreateTables_, 1, 0);
    optionGrid->addWidget(chkCopyData_, 2, 0);
    optionGrid->addWidget(chkGenSql_, 3, 0);
    optionGrid->addWidget(chkIBO_, 0, 1);
    optionGrid->addWidget(chkDTS_, 1, 1);
    optionGrid->setColumnStretch(0, 1);
    optionGrid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnStart_);
    buttons->addWidget(btnClose_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(databases);
    layout->addLayout(version);
    layout->addWidget(options);
    layout->addWidget(edtLog_, 1);
    layout->addLayout(buttons);

    // Start can throw, and an exception must not travel through Qt's signal delivery, so the call
    // is wrapped.
    connect(btnStart_, &QPushButton::clicked, this, [this] { Guarded([this] { Start(); }); });
    connect(btnClose_, &QPushButton::clicked, this, &QWidget::close);
    resize(760, 600);
}

void TfrmDBConvert::FormCreate() {
    TfrmBase::FormCreate();
    std::string title = GetTranslatedAppTitle();
    if (title.empty()) title = ProductName();
    setWindowTitle(ToQString(Format(Translate("%s Datenbank Converter"), {title})));
}

// The form only keeps the pointer; the model stays the caller's.
void TfrmDBConvert::SetModel(TdmModel* model) {
    model_ = model;
    chkCreateTables_->setEnabled(model != nullptr);
    chkGenSql_->setEnabled(model != nullptr);
    if (!model) {
        // Disabling alone is not enough: Start reads the check marks, and a box that is disabled
        // but still checked would count as chosen.
        chkCreateTables_->setChecked(false);
        chkGenSql_->setChecked(false);
    }
}

void TfrmDBConvert::SetNewVersion(const std::string& version) { edtNewVersion_->setText(ToQString(version)); }

// Hands the present state of the boxes to the preset function along with the target lines, then
// writes its answer back into the same boxes.
void TfrmDBConvert::PresetForTarget() {
    TDbConvertOptions current;
    current.InPlace = chkInplaceconvert_->isChecked();
    current.CreateTables = chkCreateTables_->isChecked();
    current.CopyData = chkCopyData_->isChecked();
    current.UseSQL = chkGenSql_->isChecked();
    current.UseIBO = chkIBO_->isChecked();
    // The qualified name is needed: inside the class, the method of the same name hides the free
    // function.
    const TDbConvertOptions preset = kalmor::PresetForTarget(ParameterLines(*memTargetDB_), current);
    chkInplaceconvert_->setChecked(preset.InPlace);
    // Without a model no tables are made: both stay off.
    chkCreateTables_->setChecked(preset.CreateTables && model_);
    chkCopyData_->setChecked(preset.CopyData);
    chkGenSql_->setChecked(preset.UseSQL && model_);
    (preset.UseIBO ? chkIBO_ : chkDTS_)->setChecked(true);
}

void TfrmDBConvert::WriteLog(const std::string& message) {
    edtLog_->append(ToQString(message));
    // Moving the cursor to the end makes the view follow the newest line, even if the user had
    // clicked further up.
    QTextCursor cursor = edtLog_->textCursor();
    cursor.movePosition(QTextCursor::End);
    edtLog_->setTextCursor(cursor);
    edtLog_->ensureCursorVisible();
    // The conversion holds the main thread, so the new line is painted only if the waiting events
    // are delivered here. Clicks are delivered too, which is why Start disables its buttons first.
    QApplication::processEvents();
}

void TfrmDBConvert::Start() {
    const TDbConversionService& converter = DbConversionService();
    btnClose_->setEnabled(false);
    btnStart_->setEnabled(false);
    // The destructor enables the buttons again on each way out: a refused password, an exception
    // from the run, or the normal end.
    struct TEnable {
        TfrmDBConvert& form;
        ~TEnable() {
            form.btnClose_->setEnabled(true);
            form.btnStart_->setEnabled(true);
        }
    } enable{*this};
    TDbConvertRequest request;
    request.SourceParams = ParameterLines(*memSourceDB_);
    request.TargetParams = ParameterLines(*memTargetDB_);
    // Both parameter lists must be in the request before this call, since the check works on the
    // request. An empty answer means that the run may go on; otherwise it is the text to show.
    const std::string refused =
        PreparePasswords(request, FromQString(edtSourcePassword_->text()), FromQString(edtTargetPassword_->text()));
    if (!refused.empty()) {
        ShowMessageBox(this, refused, GetTranslatedAppTitle(), {TMsgButtons::Ok, TMsgIcon::Error});
        return;
    }
    request.Options.InPlace = chkInplaceconvert_->isChecked();
    request.Options.CreateTables = chkCreateTables_->isChecked();
    request.Options.CopyData = chkCopyData_->isChecked();
    request.Options.UseSQL = chkGenSql_->isChecked();
    request.Options.UseIBO = chkIBO_->isChecked();
    // " 1.2.3 " becomes "1.2.3"; an empty box gives an empty version.
    request.NewVersion = text::Trim(FromQString(edtNewVersion_->text()));
    // The service learns only whether there is a model, not which one.
    request.WithModel = model_ != nullptr;
    // The callback holds a bare pointer to the form, so it must not be called once the form is
    // gone.
    request.OnLog = [this](const std::string& message) { WriteLog(message); };
    converter.Run(request);
}

void RunConversionDialog(const std::vector<std::string>& settings, TdmModel* model, const std::string& version) {
    TfrmDBConvert* dialog = TfrmBase::Create<TfrmDBConvert>();
    // Owns the dialog from here on, so that it is deleted when the function ends, by an exception
    // too.
    std::unique_ptr<TfrmDBConvert> owned(dialog);
    // Must come before PresetForTarget, which leaves "Tabellen neu erzeugen" and "SQL verwenden"
    // unchecked while no model is set.
    dialog->SetModel(model);
    QStringList lines;
    for (const std::string& line : settings) lines.append(ToQString(line));
    // One setting per line, the form that ParameterLines takes apart again: {"A=1", "B=2"} becomes
    // "A=1\nB=2".
    dialog->TargetDB().setPlainText(lines.join('\n'));
    dialog->PresetForTarget();
    dialog->SetNewVersion(version);
    dialog->exec();
}

}  // namespace kalmor
