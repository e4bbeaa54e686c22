/*
 * Fills the container form with pages and keeps them in step with the container. The queue queTabs
 * reruns one rebuild, which compares the wanted tabs with the map sheets_, reuses pages by
 * caption, docks a list form in each and deletes the rest. The subfolder page is built once in the
 * constructor and afterwards just shown or hidden. Focus, quick search and keys look up the form
 * of the current page through PageForm. The queue runs from the end of FormCreate until the
 * destructor, so the rebuild does not meet a half-built or half-destroyed form.
 */
#include "gui/business/system/frmContainer.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <set>
#include <vector>

#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "gui/business/system/ContainerTabRules.h"
#include "gui/forms/FormPanel.h"
#include "gui/forms/QorKernGridList.h"
#include "gui/platform/QtText.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

// The page's panel: the one TFormPanel the page holds.
TFormPanel* NewPagePanel(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new TFormPanel(page);
    panel->SetFormVisible(true);
    layout->addWidget(panel);
    return panel;
}

// Compares the exact class, so a docked form of a derived class does not count as a match. A null
// form or an empty form class gives false, which makes DockListForm ask the provider.
bool HoldsFormOf(TfrmObjectBase* form, const TFormClass& wanted) {
    auto* provided = dynamic_cast<TProvidedForm*>(form);
    return provided && wanted && provided->ClassType() == wanted.Class;
}

// The list form the provider gives for the class in the container, docked
// in the panel unless one of that form class is docked already.
TfrmObjectBase* DockListForm(TFormPanel* panel, TfrmObjectBase* docked, TContainer* container, TClass entryClass,
                             bool& made) {
    // Tells the caller whether a new form was docked. It stays false for a reused form and also
    // when the provider yields no widget.
    made = false;
    if (HoldsFormOf(docked, MainFormProvider().FindFormClass(container->ClassType(), entryClass, true))) return docked;
    TProvidedForm* provided = MainFormProvider().GetListFormFor(container, entryClass);
    auto* widget = dynamic_cast<QWidget*>(provided);
    panel->SetForm(widget);
    made = widget != nullptr;
    return dynamic_cast<TfrmObjectBase*>(provided);
}

}  // namespace

TfrmContainer::TfrmContainer() : queTabs(this) {
    setObjectName("frmContainer");
    resize(640, 480);
    tabSubordner = new QWidget;
    tabSubordner->setObjectName("tabSubordner");
    pnlSubordnerForm = NewPagePanel(tabSubordner);
    pnlSubordnerForm->setObjectName("pnlSubordnerForm");
    PageControl->addTab(tabSubordner, ToQString(Translate("Unterordner")));
    // Stays hidden until ShowSubfolders finds a reason to show it.
    PageControl->setTabVisible(PageControl->indexOf(tabSubordner), false);
    queTabs.Name = "queTabs";
    queTabs.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queTabsMakeKernCurrent(subscriber, resubscribe);
    };
}

TfrmContainer::~TfrmContainer() {
    // The queue is a member and lives on after this body, while its callback uses this form; so it
    // is stopped and cut off first.
    queTabs.SetActive(false);
    queTabs.OnMakeKernCurrent = nullptr;
}

void TfrmContainer::FormCreate() {
    // The container's pages replace the inherited one.
    delete tabStandard;
    // Cleared before the inherited FormCreate runs, so that code there cannot reach the freed page
    // through this pointer.
    tabStandard = nullptr;
    TProvidedFrm<TfrmQorKernSingle>::FormCreate();
    queTabs.SetActive(true);
}

TContainer* TfrmContainer::GetContainer() { return dynamic_cast<TContainer*>(GetRootObject()); }

// The subfolder form is asked from its panel, the others come from sheets_. An unknown or null
// page gives nullptr, and so does a sheet whose form has been destroyed, because the QPointer
// clears itself.
TfrmObjectBase* TfrmContainer::PageForm(QWidget* page) const {
    if (page == tabSubordner) return dynamic_cast<TfrmObjectBase*>(pnlSubordnerForm->GetForm());
    auto it = sheets_.find(page);
    return it == sheets_.end() ? nullptr : it->second.Form.data();
}

// Rebuilds the pages. Without resubscribe, watch is null and the tab rules are evaluated without
// new subscriptions.
void TfrmContainer::queTabsMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // Subscribed before the container is tested, so a form that has no container yet still reacts
    // when it gets one.
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TContainer* container = GetContainer();
    if (!container) return;
    // Remembered because moving, inserting and deleting pages can change the current one. It is
    // looked up again at the end, where a deleted page gives index -1.
    QWidget* shown = PageControl->currentWidget();
    setUpdatesEnabled(false);
    const bool perClass = ContainerTabsPerClass(container, watch);
    const std::vector<TContainerTab> wanted = WantedContainerTabs(container, watch);
    std::set<QWidget*> kept;
    for (int k = 0; k < static_cast<int>(wanted.size()); ++k) {
        const QString caption = ToQString(wanted[k].Caption);
        QWidget* page = nullptr;
        // A page already in kept is skipped, so two wanted tabs with the same caption get two
        // different pages.
        for (auto& [sheet, docked] : sheets_)
            if (!kept.count(sheet) && PageControl->tabText(PageControl->indexOf(sheet)) == caption) page = sheet;
        if (page) {
            // Positions 0 to k-1 are already final, so the page only ever moves forward to k. With
            // tabs A, B, C and A, C wanted, C goes from 2 to 1 and B drops behind it, to be
            // deleted below. The subfolder page is pushed behind the entry pages in the same way.
            PageControl->tabBar()->moveTab(PageControl->indexOf(page), k);
        } else {
            page = new QWidget(this);
            page->setObjectName("tabEintraege");
            TSheet sheet;
            sheet.Panel = NewPagePanel(page);
            PageControl->insertTab(k, page, caption);
            sheets_[page] = sheet;
        }
        kept.insert(page);
        TSheet& sheet = sheets_[page];
        bool made = false;
        // Runs for kept pages too, since the same caption can call for another form class after
        // the container changed.
        sheet.Form = DockListForm(sheet.Panel, sheet.Form, container, wanted[k].Class, made);
        // Only a new list gets the restriction; a reused one keeps the search text it has.
        if (made)
            if (auto* list = dynamic_cast<TfrmQorKernGridList*>(sheet.Form.data()))
                list->SetSearchText(perClass ? wanted[k].Restriction : std::string());
        if (sheet.Form) {
            // Set on every run, because a kept page may still be rooted on the previous container.
            sheet.Form->SetRootObject(container);
            sheet.Form->SetHandlesEnabled(true);
        }
    }
    for (auto it = sheets_.begin(); it != sheets_.end();) {
        if (kept.count(it->first)) {
            ++it;
            continue;
        }
        QWidget* page = it->first;
        // The entry goes before the widget, so PageForm no longer finds the page while it is being
        // deleted; erase also supplies the next valid iterator.
        it = sheets_.erase(it);
        delete page;
    }
    // Must come before the choice of the current page, which depends on which tabs are visible.
    ShowSubfolders(container, ContainerShowsSubfolders(container, watch));
    const int at = shown ? PageControl->indexOf(shown) : -1;
    if (at < 0 || !PageControl->isTabVisible(at)) {
        for (int i = 0; i < PageControl->count(); ++i)
            if (PageControl->isTabVisible(i)) {
                PageControl->setCurrentIndex(i);
                break;
            }
    } else {
        PageControl->setCurrentIndex(at);
    }
    if (ActivePageAttribute()->GetAsInteger() == -1) ActivePageAttribute()->SetAsInteger(0);
    setUpdatesEnabled(true);
}

// Hiding also undocks the list form, so the next showing docks one again. The result in made is
// not used, as this list gets no restriction.
void TfrmContainer::ShowSubfolders(TContainer* container, bool show) {
    const int at = PageControl->indexOf(tabSubordner);
    if (!show) {
        pnlSubordnerForm->SetForm(nullptr);
        PageControl->setTabVisible(at, false);
        return;
    }
    bool made = false;
    TfrmObjectBase* form = DockListForm(pnlSubordnerForm, PageForm(tabSubordner), container,
                                        TAbstractOrdner::StaticClass(), made);
    if (form) {
        form->SetRootObject(container);
        form->SetHandlesEnabled(true);
    }
    PageControl->setTabVisible(at, true);
}

void TfrmContainer::FocusFirstControl() {
    if (TfrmObjectBase* form = PageForm(PageControl->currentWidget())) form->FocusFirstControl();
    else TfrmQorKernSingle::FocusFirstControl();
}

// Does nothing when the current page has no docked form; unlike FocusFirstControl it does not fall
// back to the inherited method.
void TfrmContainer::StartQuickSearch(QObject* sender) {
    if (TfrmObjectBase* form = PageForm(PageControl->currentWidget())) form->StartQuickSearch(sender);
}

bool TfrmContainer::FormShortCut(QKeyEvent* key) {
    return SendKeyToDockedForm(PageForm(PageControl->currentWidget()), *key, forwarding_);
}

void TfrmContainer::keyPressEvent(QKeyEvent* event) {
    // With the focus inside the docked form the key went through it first.
    if (SendHostKeyToDockedForm(this, PageForm(PageControl->currentWidget()), *event, forwarding_)) {
        event->accept();
        return;
    }
    TfrmQorKernSingle::keyPressEvent(event);
}

TFormClass ContainerFormClass() { return ProvidedFormClass<TfrmContainer>(); }

}  // namespace kalmor
