/*
 * Shows two modal-style lists of addresses, each a grid fed by a list handle that the dialog owns.
 * The duplicates dialog gets a finished list as its root and hands the current entry to the window
 * opener on a double click or Enter. The selection dialog evaluates an expression on a root object
 * and yields the current address once it is accepted. Both destructors detach the grid from its
 * handle before the members go.
 */
#include "gui/business/addresses/dlgAddressLists.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "gui/business/addresses/AddressGrids.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"

namespace kalmor {

TdlgDoublets::TdlgDoublets(QWidget* owner) : TdlgBase(owner) {
    setObjectName("dlgDoublets");
    setWindowTitle(ToQString(Translate("Dublettenprüfung")));
    OkButton().hide();
    CancelButton().setText(ToQString(Translate("Schliessen")));
    auto* layout = new QVBoxLayout(&Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(ToQString(Translate("Es wurden folgende ähnliche Adressen gefunden:")), &Client()));
    // The root is itself the list to show, so the expression passes it through unchanged.
    hdlDoublets.SetExpression("self");
    grdDoublets = AddressGrid(&Client(), "grdDoublets", hdlDoublets,
                              {{"self.asstring", "Name", 180},
                               {"standardadresse", "Adresse", 160},
                               {"standardplz", "PLZ", 50},
                               {"standardort", "Ort", 130}},
                              true);
    grdDoublets->Grid().OnDblClick = [this](TxonKernCustomGrid*) { OpenCurrent(); };
    // The key presses arrive at the grid's view, not at the dialog, so the filter must sit there.
    grdDoublets->View().installEventFilter(this);
    layout->addWidget(grdDoublets, 1);
    resize(560, 300);
}

TdlgDoublets::~TdlgDoublets() {
    // The handle is a member and is destroyed before the base class deletes the child widgets.
    // Without this step the grid would still refer to a destroyed handle.
    grdDoublets->Grid().SetKernHandle(nullptr);
    hdlDoublets.SetRoot(nullptr);
}

// The handle works on the caller's list without taking it over, so the list must live as long as
// it is shown here.
void TdlgDoublets::SetDoublets(TKernObjectList* doublets) { hdlDoublets.SetRoot(doublets); }

void TdlgDoublets::OpenCurrent() {
    Guarded([this] {
        // Nothing happens without a current row or while no opener is set.
        if (TKernObject* entry = CurrentObject(hdlDoublets))
            if (OpenInFurtherWindow()) OpenInFurtherWindow()(entry);
    });
}

bool TdlgDoublets::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &grdDoublets->View() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenCurrent();
            // Consuming the key keeps it from reaching the dialog, where Enter would press the
            // default button.
            return true;
        }
    }
    return TdlgBase::eventFilter(watched, event);
}

TdlgSelectAdresse::TdlgSelectAdresse(QWidget* owner) : TdlgBase(owner) {
    setObjectName("dlgSelectAdresse");
    setWindowTitle(ToQString(Translate("Adresse auswählen")));
    auto* layout = new QVBoxLayout(&Client());
    layout->setContentsMargins(0, 0, 0, 0);
    grdAdressen = AddressGrid(&Client(), "grdAdressen", hdlAdressen,
                              {{"owner.oclastype(Adresseintrag).ocltype", "Adressart", 90},
                               {"bezeichnung", "Bezeichnung", 100},
                               {"owner.asstring", "Name", 150},
                               {"adresse", "Adresse", 150},
                               {"plz", "PLZ", 50},
                               {"ort", "Ort", 100}},
                              true);
    // A double click ends the dialog like OK; SelectAdresse then reads the current row.
    grdAdressen->Grid().OnDblClick = [this](TxonKernCustomGrid*) { accept(); };
    layout->addWidget(grdAdressen, 1);
    resize(680, 300);
}

TdlgSelectAdresse::~TdlgSelectAdresse() {
    // Same order as in TdlgDoublets: the grid lets go of the handle before the handle is
    // destroyed.
    grdAdressen->Grid().SetKernHandle(nullptr);
    hdlAdressen.SetRoot(nullptr);
}

// The cast turns a row of another class into nullptr, so callers must expect that even after OK.
TAdresse* TdlgSelectAdresse::Current() { return dynamic_cast<TAdresse*>(CurrentObject(hdlAdressen)); }

TAdresse* SelectAdresse(QWidget* owner, TKernObject* root, const std::string& listExpression) {
    auto dialog = std::make_unique<TdlgSelectAdresse>(owner);
    dialog->hdlAdressen.SetExpression(listExpression);
    dialog->hdlAdressen.SetRoot(root);
    // The current row is read while the dialog and its handle still exist; the unique_ptr frees
    // them on return.
    return dialog->exec() == QDialog::Accepted ? dialog->Current() : nullptr;
}

}  // namespace kalmor
