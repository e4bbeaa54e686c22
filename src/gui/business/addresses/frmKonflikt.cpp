/*
 * Runs a conflict search over projects and shows the hits in two grids. The search text goes with
 * two project lists to SearchConflicts, which fills them; each list is the root of a list handle,
 * and each grid draws from its handle. Lists and handles belong to the window, while the grids are
 * child widgets that outlive them during destruction, so the destructor has to unhook them.
 * ConflictSearchWindow hands out one shared window.
 */
#include "gui/business/addresses/frmKonflikt.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "gui/business/addresses/AddressGrids.h"
#include "gui/business/addresses/AddressToolRules.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// The QPointer turns null by itself when the window is destroyed, so the next call for the window
// sees that it has to make a new one.
QPointer<TfrmKonflikt>& Instance() {
    static QPointer<TfrmKonflikt> window;
    return window;
}

}  // namespace

TfrmKonflikt::TfrmKonflikt(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("frmKonflikt");
    setWindowTitle(ToQString(Translate("Interessenkonflikte suchen")));
    customer_.reset(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TProjekt::StaticClass()));
    counter_.reset(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TProjekt::StaticClass()));

    auto* top = new QHBoxLayout();
    auto* label = new QLabel(ToQString(Translate("Suchbegriff:")), this);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName("edtSearch");
    label->setBuddy(edtSearch);
    btnSearch = new QPushButton(ToQString(Translate("&Suchen")), this);
    btnSearch->setObjectName("btnSearch");
    btnSearch->setDefault(true);
    connect(btnSearch, &QPushButton::clicked, this, [this] { Guarded([this] { btnSearchClick(); }); });
    // Return in the search field goes through the button's click, so it takes the same guarded
    // path as the mouse.
    connect(edtSearch, &QLineEdit::returnPressed, btnSearch, &QPushButton::click);
    top->addWidget(label);
    top->addWidget(edtSearch, 1);
    top->addWidget(btnSearch);

    auto* groupKunde = new QGroupBox(ToQString(Translate("Suchergebnisse in Kunde, Verflechtungen")), this);
    grdProjKunde = ProjectGrid(groupKunde, "grdProjKunde", hdlKunde_);
    hdlKunde_.SetRoot(customer_.get());
    auto* groupGegen = new QGroupBox(ToQString(Translate("Suchergebnisse in Gegenparteien")), this);
    grdProjGegenpartei = ProjectGrid(groupGegen, "grdProjGegenpartei", hdlGegenpartei_);
    hdlGegenpartei_.SetRoot(counter_.get());

    auto* bottom = new QHBoxLayout();
    btnClose = new QPushButton(ToQString(Translate("S&chliessen")), this);
    btnClose->setObjectName("btnClose");
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    bottom->addStretch();
    bottom->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(groupKunde, 1);
    layout->addWidget(groupGegen, 1);
    layout->addLayout(bottom);
    resize(560, 460);
}

// The base class deletes the grids only after this class's handles and lists are gone. The grids
// therefore let go of the handles first, then the handles of the lists, so that nothing points at
// a destroyed object.
TfrmKonflikt::~TfrmKonflikt() {
    grdProjKunde->Grid().SetKernHandle(nullptr);
    grdProjGegenpartei->Grid().SetKernHandle(nullptr);
    hdlKunde_.SetRoot(nullptr);
    hdlGegenpartei_.SetRoot(nullptr);
}

// The parent must not have a layout yet, since one is installed here. The double click keeps a
// reference to the handle, so the handle must be a member of the window and not a local.
TKernObjectGrid* TfrmKonflikt::ProjectGrid(QWidget* parent, const char* name, TKernListHandle& handle) {
    handle.SetExpression("self");
    auto* grid = AddressGrid(parent, name, handle, {{"", "Projekt", 300}, {"kunde", "Kunde", 190}}, true);
    TxonKernGrid& g = grid->Grid();
    g.OnDblClick = [&handle](TxonKernCustomGrid*) {
        Guarded([&handle] {
            TKernObject* project = CurrentObject(handle);
            // Nothing happens without a current project or while no function for opening windows
            // is set.
            if (project && OpenInFurtherWindow()) OpenInFurtherWindow()(project);
        });
    };
    auto* box = new QVBoxLayout(parent);
    box->addWidget(grid);
    return grid;
}

void TfrmKonflikt::btnSearchClick() {
    SearchConflicts(TKernSystem::DefaultSystem(), FromQString(edtSearch->text()), customer_.get(), counter_.get());
}

void TfrmKonflikt::btnCloseClick() {
    edtSearch->clear();
    close();
}

// A plain QWidget, unlike QDialog, does not close on Escape, so the key is mapped to the close
// button's handler here.
void TfrmKonflikt::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        btnCloseClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

TfrmKonflikt& ConflictSearchWindow() {
    QPointer<TfrmKonflikt>& window = Instance();
    if (!window) {
        window = new TfrmKonflikt();
        // Set here and not in the constructor: a window constructed directly stays with its
        // creator, while this ownerless one is freed on closing. Callers should not keep the
        // returned reference beyond that.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    return *window;
}

}  // namespace kalmor
