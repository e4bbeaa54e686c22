/*
 * Shows postcode entries in one reused modal dialog and returns the user's choice. A list handle
 * feeds the grid: its root and expression decide whether the whole directory or a list of matches
 * appears, and its comparer gives the order. ChoosePlzEintrag fills the handle, runs the dialog,
 * reads the current entry and then clears the root, so that the window does not keep the caller's
 * list after the call.
 */
#include "gui/business/addresses/frmPlz.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/QorCommands.h"
#include "business/BusinessClasses.h"
#include "gui/business/addresses/AddressGrids.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"

namespace kalmor {

TfrmPlz::TfrmPlz(QWidget* owner) : TfrmBase(owner) {
    setObjectName("frmPlz");
    setWindowTitle(ToQString(Translate("Postleitzahlen")));
    auto* label = new QLabel(ToQString(Translate("Postleitzahlen:")), this);
    grdPlz = AddressGrid(this, "grdPlz", hdlPlzEintrag,
                         {{"pLZ", "PLZ", 60}, {"ort", "Ort", 180}, {"kanton", "Kanton/State", 90}, {"land", "Land", 100}},
                         false);
    TxonKernGrid& grid = grdPlz->Grid();
    grid.OnSetOrder = [this](TxonKernCustomGrid*, const std::string& expression, TxonSortOrder order) {
        // The comparer is detached while its expression and order change, then attached again to
        // sort by the new values. With coNone it stays detached.
        hdlPlzEintrag.SetKernComparer(nullptr);
        if (order == coNone) return;
        cmpSortPlz.SetExpression(expression);
        cmpSortPlz.SetOrder(order);
        hdlPlzEintrag.SetKernComparer(&cmpSortPlz);
    };

    mnuPlz = new QMenu(this);
    mnuPlz->addAction(ToQString(Translate("Neuer Eintrag")), this, [this] { Guarded([this] { btnNewClick(); }); });
    mnuPlz->addAction(ToQString(Translate("Eintrag löschen")), this,
                      [this] { Guarded([this] { btnDeleteClick(false); }); });
    grdPlz->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdPlz, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuPlz->popup(grdPlz->mapToGlobal(at)); });

    btnNew = new QPushButton(ToQString(Translate("&Neuer Eintrag")), this);
    btnNew->setObjectName("btnNew");
    connect(btnNew, &QPushButton::clicked, this, [this] { Guarded([this] { btnNewClick(); }); });
    btnDelete = new QPushButton(ToQString(Translate("&Eintrag löschen")), this);
    btnDelete->setObjectName("btnDelete");
    connect(btnDelete, &QPushButton::clicked, this, [this] { Guarded([this] { btnDeleteClick(true); }); });
    btnOK = new QPushButton(ToQString(Translate("&OK")), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(btnNew);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnOK);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(grdPlz, 1);
    layout->addLayout(buttons);
    resize(470, 360);
}

// The grid is a child widget that Qt deletes after this class's members are gone, so it must let
// go of the handle here. The comparer is declared after the handle and is destroyed before it, so
// it is detached too.
TfrmPlz::~TfrmPlz() {
    grdPlz->Grid().SetKernHandle(nullptr);
    hdlPlzEintrag.SetKernComparer(nullptr);
    hdlPlzEintrag.SetRoot(nullptr);
}

void TfrmPlz::ShowAll(TKernSystem* system) {
    // The root is cleared first, so that the new expression is not evaluated on the old root, such
    // as a list of matches.
    hdlPlzEintrag.SetRoot(nullptr);
    hdlPlzEintrag.SetExpression("plzEintrag");
    hdlPlzEintrag.SetRoot(system);
}

// "self" makes the list handed in the content itself; nullptr leaves the window without a root.
void TfrmPlz::ShowMatches(TKernObjectList* matches) {
    hdlPlzEintrag.SetRoot(nullptr);
    hdlPlzEintrag.SetExpression("self");
    hdlPlzEintrag.SetRoot(matches);
}

TPlzEintrag* TfrmPlz::Current() {
    return dynamic_cast<TPlzEintrag*>(CurrentObject(hdlPlzEintrag));
}

void TfrmPlz::btnNewClick() { ExecuteCreateObjectCommand("PlzEintrag", nullptr); }

// Does nothing without a current entry, and then asks no question either.
void TfrmPlz::btnDeleteClick(bool ask) {
    TPlzEintrag* entry = Current();
    if (!entry) return;
    if (ask && !AskYesNo(Translate("Wollen Sie den aktuellen Eintrag wirklich löschen?"))) return;
    entry->Delete();
}

TfrmPlz& PostcodeWindow() {
    // The pointer turns null when the window is destroyed, so the next call makes a new one
    // instead of returning a dangling reference.
    static QPointer<TfrmPlz> window;
    if (!window) window = new TfrmPlz();
    return *window;
}

// An empty list is not the same as nullptr: it shows an empty grid, while nullptr shows the whole
// directory.
TPlzEintrag* ChoosePlzEintrag(TKernSystem* system, TKernObjectList* matches) {
    TfrmPlz& window = PostcodeWindow();
    if (matches)
        window.ShowMatches(matches);
    else
        window.ShowAll(system);
    // The entry must be read before the next line clears the root it comes from.
    TPlzEintrag* chosen = window.exec() == QDialog::Accepted ? window.Current() : nullptr;
    window.ShowMatches(nullptr);
    return chosen;
}

}  // namespace kalmor
