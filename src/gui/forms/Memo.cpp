/*
 * A read-only text window and the helper that writes its text to disk. ShowSystemInfo fills a
 * window and runs it modally; the save button leads through btnSaveClick and MakeSaveDialog to
 * SaveTo, which hands the shown text to SaveTextToFile. A failed write travels back as an
 * EGuiError to the button's handler, which reports it.
 */
#include "gui/forms/Memo.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>
#include <memory>

#include "app/AppState.h"
#include "app/ExceptionsGui.h"
#include "base/Exception.h"
#include "business/common/Environment.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "gui/platform/QtText.h"

namespace kalmor {

TfrmMemo::TfrmMemo(QWidget* owner) : TfrmQorDialog(owner), memValues_(new QPlainTextEdit) {
    setObjectName("frmMemo");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    memValues_->setObjectName("memValues");
    memValues_->setReadOnly(true);
    memValues_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memValues_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memValues_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(12);
    memValues_->setFont(fixed);
    auto* main = new QWidget;
    main->setObjectName("pnlMain");
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(8, 8, 8, 8);
    mainLayout->addWidget(memValues_);
    auto* save = new QPushButton(ToQString(Translate("speichern...")));
    save->setObjectName("btnSave");
    auto* closeButton = new QPushButton(ToQString(Translate("Schliessen")));
    closeButton->setObjectName("btnClose");
    closeButton->setDefault(true);
    // The handler catches everything itself because an exception must not pass out of a slot into
    // Qt's event loop.
    connect(save, &QPushButton::clicked, this, [this] {
        try {
            btnSaveClick();
        } catch (...) {
            ApplicationErrorHandler(std::current_exception(), 0);
        }
    });
    connect(closeButton, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 8);
    bottom->addStretch();
    bottom->addWidget(save);
    bottom->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(main, 1);
    layout->addLayout(bottom);
    resize(640, 480);
}

void TfrmMemo::SetText(const std::string& text) { memValues_->setPlainText(ToQString(text)); }

// The caption is put together at each show, so a SetTitle made after construction but before exec
// still counts.
void TfrmMemo::showEvent(QShowEvent* event) {
    setWindowTitle(ToQString(Format("%s - %s", {GetTranslatedAppTitle(), title_})));
    TfrmQorDialog::showEvent(event);
}

// The dialog is a child of this window, yet the caller should delete it: btnSaveClick holds it in
// a unique_ptr, or each save would leave another dialog behind until the window goes.
QFileDialog* TfrmMemo::MakeSaveDialog() {
    auto* dialog = new QFileDialog(this);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix("txt");
    dialog->selectFile(ToQString(saveFileName_));
    return dialog;
}

void SaveTextToFile(const std::string& path, const std::string& text) {
    const std::string refused = Format(Translate("Die Datei %s kann nicht geschrieben werden."), {path});
    // Binary mode keeps the line breaks as they are in the text; trunc drops the old content as
    // soon as the file opens.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.is_open()) throw EGuiError(refused);
    file << text << "\n";
    // Closing flushes the buffer, so the stream has to be tested after it: a full disk may show up
    // only here.
    file.close();
    if (!file) throw EGuiError(refused);
}

void TfrmMemo::SaveTo(const std::string& path) const { SaveTextToFile(path, FromQString(memValues_->toPlainText())); }

void TfrmMemo::btnSaveClick() {
    std::unique_ptr<QFileDialog> dialog(MakeSaveDialog());
    // Cancelling, or accepting without a file, leaves without writing.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
    SaveTo(FromQString(dialog->selectedFiles().front()));
}

void ShowSystemInfo(QWidget* owner) {
    auto form = std::make_unique<TfrmMemo>(owner);
    form->SetTitle(Translate("System Info"));
    form->SetSaveFileName("kalmorinfo.txt");
    std::string text;
    GetSystemInfoText(DbSectionName(), text);
    form->SetText(text);
    form->exec();
}

}  // namespace kalmor
