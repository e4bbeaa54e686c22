#pragma once
// TfrmContainer: the detail form of every container (folders and other
// containers) that has no more specific one. Instead of fields it shows
// the container's entries: one tab per entry class or one tab of all
// entries (ContainerTabRules.h), each docking the list form the form
// provider registers for that class in this container, rooted on the
// container with its handles on, and the designed tab "Unterordner" with
// the list form of the subfolders while the folder has some. The inherited
// tab "Standard" is freed when the form is made. The queue queTabs builds
// the tabs whenever the container, its entries, their classes' names, the
// folder's flag TabsProKlasse, its types or its subfolders change: a page
// whose caption is still wanted is kept with its list form (moved to its
// place), a page no longer wanted goes. The page shown stays shown while it
// exists and is visible, else the first visible page is shown. Focus, the
// quick search and keys go to the form on the shown page. Main thread only.
#include <QPointer>

#include <map>
#include <string>

#include "binding/xonKernCtrl.h"
#include "gui/forms/frmQorKernSingle.h"

class QKeyEvent;

namespace kalmor {

class TContainer;
class TFormPanel;

class TfrmContainer : public TProvidedFrm<TfrmQorKernSingle> {
    KERN_CLASS(TfrmContainer, TProvidedForm)
public:
    TfrmContainer();
    ~TfrmContainer() override;

    QWidget* tabSubordner;
    TFormPanel* pnlSubordnerForm;
    TxonKernPlaceableQueue queTabs;

    void FocusFirstControl() override;
    void StartQuickSearch(QObject* sender) override;
    // A key goes to the form on the shown page; true when it handled it.
    bool FormShortCut(QKeyEvent* key);

    // The object form docked on a page; nullptr for none.
    TfrmObjectBase* PageForm(QWidget* page) const;
    // The generated entry pages, in order.
    int EntryTabCount() const { return static_cast<int>(sheets_.size()); }

protected:
    void FormCreate() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TSheet {
        TFormPanel* Panel = nullptr;
        QPointer<TfrmObjectBase> Form;
    };
    void queTabsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    void ShowSubfolders(TContainer* container, bool show);
    TContainer* GetContainer();

    std::map<QWidget*, TSheet> sheets_;
    bool forwarding_ = false;
};

TFormClass ContainerFormClass();

}  // namespace kalmor
