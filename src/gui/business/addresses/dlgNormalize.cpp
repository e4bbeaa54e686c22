/*
 * Runs the normalisation of the stored telephone numbers from a dialog and shows how it went. The
 * button starts NormalizeAllNumbers on the default system, whose callback drives the progress
 * label and bar. After the run the number of failures becomes the result text. The progress and
 * result widgets start hidden and appear as a run reaches them.
 */
#include "gui/business/addresses/dlgNormalize.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "app/WaitCursorScope.h"
#include "base/Exception.h"
#include "foundation/TranslationManager.h"
#include "gui/business/addresses/AddressToolRules.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// The texts are long sentences; without word wrap each would force the dialog to its full width.
QLabel* TextLabel(QWidget* parent, const char* text) {
    auto* label = new QLabel(ToQString(Translate(text)), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TdlgNormalize::TdlgNormalize(QWidget* owner) : TdlgBase(owner) {
    setObjectName("dlgNormalize");
    setWindowTitle(ToQString(Translate("Telefonnummern normalisieren")));
    // There is nothing to confirm, so the cancel button alone remains and serves as "Schliessen".
    OkButton().hide();
    CancelButton().setText(ToQString(Translate("Schliessen")));
    CancelButton().setDefault(true);
    QWidget& client = Client();
    auto* layout = new QVBoxLayout(&client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TextLabel(&client,
                                "Für die Unterstützung von eingehenden Anrufen mit einer Telefonie-Schnittstelle "
                                "müssen alle Telefonnummern in normalisierter Form gespeichert sein."));
    layout->addWidget(TextLabel(&client,
                                "Die Normalisierung aller Nummern sollte einmalig bei Verwendung von TAPI "
                                "durchgeführt werden. Bei Änderungen von Nummern wird die normalisierte Form "
                                "automatisch geschrieben. "));
    layout->addWidget(TextLabel(
        &client, "Das Normalisieren aller Nummern kann bei grossem Datenbestend etwas Zeit in Anspruch nehmen."));
    btnNormalize = new QPushButton(ToQString(Translate("Telefonnummern normalisieren")), &client);
    btnNormalize->setObjectName("btnNormalize");
    // The click runs inside Guarded, like the other button actions of the address dialogs that do
    // real work.
    connect(btnNormalize, &QPushButton::clicked, this, [this] { Guarded([this] { btnNormalizeClick(); }); });
    layout->addWidget(btnNormalize, 0, Qt::AlignLeft);
    lblProgress = new QLabel(&client);
    lblProgress->setObjectName("lblProgress");
    lblProgress->hide();
    prgNormalize = new QProgressBar(&client);
    prgNormalize->setObjectName("prgNormalize");
    prgNormalize->hide();
    lblResult = new QLabel(&client);
    lblResult->setObjectName("lblResult");
    lblResult->hide();
    layout->addWidget(lblProgress);
    layout->addWidget(prgNormalize);
    layout->addWidget(lblResult);
    layout->addStretch();
    resize(460, 300);
}

void TdlgNormalize::btnNormalizeClick() {
    app::TWaitCursorScope wait;
    // Hides the result of an earlier run, which would otherwise stand beside the new progress.
    lblResult->hide();
    int total = 0;
    const int failures = NormalizeAllNumbers(TKernSystem::DefaultSystem(), [this, &total](int index, int count) {
        // The first call brings the count and sets up the bar. Indexes start at 0, so 250 numbers
        // give the range 0 to 249, and index 249 fills the bar.
        if (index == 0) {
            total = count;
            prgNormalize->setRange(0, count - 1);
            lblProgress->setText(ToQString(Format(Translate("Normalisiere %d Nummern:"), {count})));
            lblProgress->show();
            prgNormalize->show();
        }
        prgNormalize->setValue(index);
    });
    // total is still 0 when the callback did not report an index 0; the bar was then not set up in
    // this run and is left alone. Otherwise it ends full.
    if (total > 0) prgNormalize->setValue(total - 1);
    lblResult->setText(ToQString(NormalizeResultText(failures)));
    lblResult->show();
}

void ShowNormalizeDialog(QWidget* owner) {
    // The dialog lives for this one call; exec returns once it is closed and the unique_ptr frees
    // it.
    auto dialog = std::make_unique<TdlgNormalize>(owner);
    dialog->exec();
}

}  // namespace kalmor
