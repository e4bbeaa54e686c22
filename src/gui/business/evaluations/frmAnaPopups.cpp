/*
 * Fills modal check lists from the kern system and turns the ticks back into the text an
 * evaluation stores. A Select function has the pop-up Load the current text, runs it modally and,
 * on OK, returns its Result. Between Load and Result the state lives in the list widget's items
 * alone. The pop-ups are reused, so Load rebuilds the list and no tick of an earlier, cancelled
 * run survives. Reading and writing the text format is left to the auswert functions.
 */
#include "gui/business/evaluations/frmAnaPopups.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "business/BusinessClasses.h"
#include "business/evaluations/LeistungSumIterator.h"
#include "gui/business/evaluations/AuswertRules.h"
#include "gui/business/projects/FormRows.h"
#include "gui/platform/QtText.h"
#include "kern/KernSystem.h"

namespace kalmor {

TfrmAnaPopAuswahl::TfrmAnaPopAuswahl(const char* caption, const char* title) : QDialog(nullptr) {
    setWindowTitle(FormText(caption));
    // No system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(300, 340);
    auto* layout = new QVBoxLayout(this);
    lblTitle = new QLabel(FormText(title), this);
    lblTitle->setObjectName("lblTitle");
    lstItems = new QListWidget(this);
    lstItems->setObjectName("lstItems");
    layout->addWidget(lblTitle);
    layout->addWidget(lstItems, 1);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(FormText("&OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(FormText("&Abbrechen"), this);
    btnCancel->setObjectName("btnCancel");
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAnaPopAuswahl::showEvent(QShowEvent* event) {
    // Centred on the main form.
    QWidget* main = QApplication::activeWindow();
    // Without another active window the pop-up is centred on the free area of its screen. With its
    // 300 x 340 size, rect().center() is (149, 169), so an area centred at (500, 400) puts the
    // corner at (351, 231).
    const QRect area = main && main != this ? main->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid()) move(area.center() - rect().center());
    QDialog::showEvent(event);
}

std::vector<std::string> TfrmAnaPopAuswahl::Ticked() const {
    std::vector<std::string> ticked;
    for (int i = 0; i < lstItems->count(); ++i)
        if (lstItems->item(i)->checkState() == Qt::Checked) ticked.push_back(lstItems->item(i)->text().toStdString());
    return ticked;
}

namespace {

// Constructing the item with the list appends it and makes the list its owner. The returned
// pointer is for setting further data and must not be deleted; it dies with the next clear().
QListWidgetItem* AddItem(QListWidget* list, const std::string& text, bool ticked) {
    auto* item = new QListWidgetItem(ToQString(text), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only for items that have a check state, so unticked ones get theirs set
    // as well.
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Collects the instances of a kern class in extent order. A null system or class gives an empty
// vector, and objects that are not a T are left out.
template <class T>
std::vector<T*> AllOf(TKernSystem* system, const char* name) {
    std::vector<T*> all;
    TKernClass* extent = system ? system->GetClassByExpressionName(name) : nullptr;
    for (int i = 0; extent && i < extent->Count(); ++i)
        if (auto* object = dynamic_cast<T*>(extent->GetKernObject(i))) all.push_back(object);
    return all;
}

}  // namespace

TfrmAnaPopTypenAuswahl::TfrmAnaPopTypenAuswahl()
    : TfrmAnaPopAuswahl("Projekt-Typen auswählen", "Verfügbare Projekt-Typen:") {
    setObjectName("frmAnaPopTypenAuswahl");
}

void TfrmAnaPopTypenAuswahl::Load(TKernSystem* system, const std::string& text) {
    lstItems->clear();
    std::vector<TProjektTyp*> types = AllOf<TProjektTyp>(system, "ProjektTyp");
    // Stable, so types with the same idx keep their extent order: idx 2, 1, 2 for A, B, C gives B,
    // A, C.
    std::stable_sort(types.begin(), types.end(), [](TProjektTyp* a, TProjektTyp* b) {
        return a->IdxMember()->GetAsInteger() < b->IdxMember()->GetAsInteger();
    });
    const std::set<int32_t> ids = auswert::TypeIds(text);
    for (TProjektTyp* type : types) {
        const int32_t id = StoredIdOf(type);
        // The id goes along as item data because Result writes ids, while the item's text is only
        // for display.
        AddItem(lstItems, type->GetStringRepresentation(1), ids.count(id) > 0)->setData(Qt::UserRole, id);
    }
}

// The ids come in list order, so by idx and not in the order of the loaded text. An id in that
// text without a matching type has no item and is gone after OK.
std::string TfrmAnaPopTypenAuswahl::Result() const {
    std::vector<int32_t> ids;
    for (int i = 0; i < lstItems->count(); ++i)
        if (lstItems->item(i)->checkState() == Qt::Checked) ids.push_back(lstItems->item(i)->data(Qt::UserRole).toInt());
    return auswert::TypeText(ids);
}

TfrmAnaPopStufenAuswahl::TfrmAnaPopStufenAuswahl()
    : TfrmAnaPopAuswahl("Bearbeiter-Stufen auswählen", "Verfügbare Bearbeiterstufen:") {
    setObjectName("frmAnaPopStufenAuswahl");
}

// Levels stay in extent order. Their name is both the text shown and the key in the stored text,
// so Ticked() is enough for Result and no item data is needed.
void TfrmAnaPopStufenAuswahl::Load(TKernSystem* system, const std::string& text) {
    lstItems->clear();
    for (TBearbeiterStufe* level : AllOf<TBearbeiterStufe>(system, "BearbeiterStufe")) {
        const std::string name = level->BezeichnungMember()->GetAsString();
        AddItem(lstItems, name, auswert::LevelTicked(text, name));
    }
}

std::string TfrmAnaPopStufenAuswahl::Result() const { return auswert::LevelText(Ticked()); }

TfrmAnaPopTypenAuswahl& TypenPopup() {
    // The QPointer turns null when the dialog is destroyed, so the next call makes a new one
    // instead of returning a dead reference.
    static QPointer<TfrmAnaPopTypenAuswahl> popup;
    if (!popup) popup = new TfrmAnaPopTypenAuswahl;
    return *popup;
}

TfrmAnaPopStufenAuswahl& StufenPopup() {
    static QPointer<TfrmAnaPopStufenAuswahl> popup;
    if (!popup) popup = new TfrmAnaPopStufenAuswahl;
    return *popup;
}

// The caller may store the answer without asking how the dialog ended, since Cancel gives back the
// same text.
std::string SelectProjekttypen(TfrmAnaPopTypenAuswahl& popup, TKernSystem* system, const std::string& current) {
    popup.Load(system, current);
    return popup.exec() == QDialog::Accepted ? popup.Result() : current;
}

std::string SelectBearbeiterStufen(TfrmAnaPopStufenAuswahl& popup, TKernSystem* system, const std::string& current) {
    popup.Load(system, current);
    return popup.exec() == QDialog::Accepted ? popup.Result() : current;
}

}  // namespace kalmor
