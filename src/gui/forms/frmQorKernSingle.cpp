/*
 * Shows one business object under a title bar with its icon and text, and builds default pages for
 * classes that have no form of their own. KernExpressionHandle is the centre: SetRootObject gives
 * it the object, and the title label, the icon adapter and FormHandleSubscriber hang on it.
 * loading_ stays true until FormCreate has run and holds back the return to the first page. The
 * default form puts the pages of a generated auto form into its own page control and keeps that
 * auto form hidden, because it owns the handles the pages use.
 */
#include "gui/forms/frmQorKernSingle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "binding/KernGUIHandler.h"
#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "gui/controls/KernControlDrag.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernLabel.h"
#include "gui/forms/FormPanel.h"
#include "gui/forms/KernFormHandler.h"
#include "gui/platform/QtText.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernSubscription.h"
#include "gui/platform/Guarded.h"

namespace kalmor {

namespace {

// A null element and a value that is no TKernObject both give nullptr, so callers need a single
// test.
TKernObject* ObjectOf(TKernElement* element) {
    return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr);
}

template <class F>
TFormClass ProvidedFormClass() {
    return {F::StaticClass(), [] { return std::unique_ptr<TProvidedForm>(TfrmBase::Create<F>()); }};
}

}  // namespace

std::string SingleFormTitle(TKernElement* element, int32_t representation) {
    auto* object = dynamic_cast<TBusinessClassesRoot*>(ObjectOf(element));
    if (!object) return {};
    // The right to read is tested before any text of the object is fetched, so no branch below can
    // show the text of an unreadable object.
    if (!ReadAllowed(object)) return "####";
    if (dynamic_cast<TDateFilterContainer*>(object)) return Translate(object->GetStringRepresentation(representation));
    if (auto* entry = dynamic_cast<TUserEintrag*>(object))
        return Translate(entry->GetDisplayClassName(nullptr, 0)) + ": " +
               Translate(entry->GetStringRepresentation(representation));
    return Translate(object->GetStringRepresentation(representation));
}

// titleRenderer: the title, following the object, its class name and its
// text.
namespace {

void SubscribeTitle(TKernElement* element, int32_t representation, TKernSubscriber* subscriber) {
    if (!subscriber || !element) return;
    // This subscription comes before the object test, so that an element without an object still
    // causes a new evaluation when its value changes.
    element->AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestReevaluate);
    TKernObject* object = ObjectOf(element);
    if (!object) return;
    object->SubscribeToStringRepresentation(representation, subscriber, RequestReevaluate);
    // The class name is part of the title SingleFormTitle makes for entries, so it is followed as
    // well; the returned name is not needed here.
    if (auto* entry = dynamic_cast<TEintrag*>(object)) entry->GetDisplayClassName(subscriber, RequestReevaluate);
}

}  // namespace

TfrmQorKernSingle::TfrmQorKernSingle(QWidget* owner)
    : TfrmObjectBase(owner), aptIconImage(this, "aptIconImage"), activePage_(std::make_unique<TBAInteger>(nullptr)) {
    // -1 stands for no page made active yet; FormCreate sets it again after construction.
    activePage_->SetAsInteger(-1);
    setObjectName("frmQorKernSingle");
    resize(480, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTitle = new QWidget(this);
    pnlTitle->setObjectName("pnlTitle");
    pnlTitle->setFixedHeight(41);
    pnlTitle->setAutoFillBackground(true);
    auto* title = new QHBoxLayout(pnlTitle);
    title->setContentsMargins(8, 3, 8, 3);
    title->setSpacing(8);
    imgIcon = new QLabel(pnlTitle);
    imgIcon->setObjectName("imgIcon");
    imgIcon->setFixedSize(34, 34);
    // The label starts no drag by itself; its mouse events reach eventFilter through this.
    imgIcon->installEventFilter(this);
    RunIconDrag = [](QWidget* source) { KernExecObjectDrag(source); };
    title->addWidget(imgIcon);
    lblTitle = new TKernLabel(pnlTitle, "lblTitle");
    lblTitle->setObjectName("lblTitle");
    TFontSpec font;
    font.Name = "DejaVu Sans";
    font.Size = 12;
    font.Styles = FontStylesFromText("0");
    lblTitle->SetBaseFont(font);
    lblTitle->ParentColor = true;
    title->addWidget(lblTitle, 1);
    layout->addWidget(pnlTitle);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    PageControl->setTabPosition(QTabWidget::South);
    PageControl->tabBar()->setExpanding(false);
    tabStandard = new QWidget;
    tabStandard->setObjectName("tabStandard");
    PageControl->addTab(tabStandard, ToQString(Translate("Standard")));
    layout->addWidget(PageControl, 1);
    // Connected only after tabStandard was added: the first tab of a QTabWidget becomes current at
    // once and signals it, which would already overwrite the -1 in activePage_.
    QObject::connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        Guarded([&] { PageControlChange(index); });
    });

    KernExpressionHandle.SetName("KernExpressionHandle");
    // With "self" the handle's value is its root, which is what GetRootObject relies on.
    KernExpressionHandle.SetExpression("self");
    titleRenderer.OnGetAsString = [](TKernDirectElement* element, int32_t representation, const std::string&) {
        return SingleFormTitle(element, representation);
    };
    titleRenderer.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string&,
                                   TKernSubscriber* subscriber) { SubscribeTitle(element, representation, subscriber); };
    lblTitle->KernProperties().SetRenderer(&titleRenderer);
    lblTitle->Binding().SetKernHandle(&KernExpressionHandle);
    aptIconImage.GetKernProperties().SetExpression("iconindex");
    aptIconImage.GetKernProperties().SetDragMode(TKernDragMode::bdgSelection);
    // The icon's follower holds the object's icon index: its drag is the
    // drag of the object that owns it (the shown one).
    rndIconImage.OnStartDrag = [this](TKernElement* element, TKernDragMode, TKernRendererData*) {
        TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
        // Objects left over from another drag would be dragged along with this one, so a list that
        // is not empty ends the start with an exception.
        if (dragged.GetCount() > 0)
            throw EKern(Translate("TKernRenderer.DefaultStartDrag: KernGUIHandler.DraggedObjects not cleared"));
        TKernObject* object = nullptr;
        if (auto* member = dynamic_cast<TKernMember*>(element)) object = member->GetOwningObject();
        // An element that is no member, or a member without an owner, falls back to the object the
        // form shows.
        if (!object) object = GetRootObject();
        if (object) dragged.AddKernObject(object);
    };
    aptIconImage.GetKernProperties().SetRenderer(&rndIconImage);
    aptIconImage.OnKernChanged = [this](int32_t index) { aptIconImageKernChanged(index); };
    aptIconImage.SetKernHandle(&KernExpressionHandle);
    FormHandleSubscriber.OnSubscribeToElement = [this](TKernDirectElement*, TKernSubscriber*) {
        // During construction the subscriber's first subscription may already come in; loading_
        // keeps it from touching the page.
        if (!loading_) PageControl->setCurrentIndex(0);
    };
    FormHandleSubscriber.SetKernHandle(&KernExpressionHandle);
}

// The label is a child widget and is deleted by QWidget's destructor, after the handle and the
// renderer, which are members of this form, are gone. The adapter likewise outlives rndIconImage,
// which is declared after it. So the links are cut here, while both ends still exist.
TfrmQorKernSingle::~TfrmQorKernSingle() {
    lblTitle->Binding().SetKernHandle(nullptr);
    lblTitle->KernProperties().SetRenderer(nullptr);
    aptIconImage.SetKernHandle(nullptr);
    aptIconImage.GetKernProperties().SetRenderer(nullptr);
    FormHandleSubscriber.SetKernHandle(nullptr);
}

void TfrmQorKernSingle::FormCreate() {
    TfrmObjectBase::FormCreate();
    activePage_->SetAsInteger(-1);
    // Counts the pages present at this moment; pages added later, such as those of BuildPages, do
    // not change the number.
    designPages_ = PageControl->count();
    QPixmap blank(34, 34);
    blank.fill(pnlTitle->palette().color(QPalette::Window));
    imgIcon->setPixmap(blank);
    loading_ = false;
}

void TfrmQorKernSingle::SetRootObject(TKernObject* object) {
    KernExpressionHandle.SetRoot(object);
    LogDebug("forms", "Form.SetRootObject, " + FormClassName() + ", " + (object ? object->ClassName() : "nil"));
    // A new object shows the first page (also when its handle's value was
    // the same kind of element).
    if (!loading_) PageControl->setCurrentIndex(0);
    // Called last, so that GetRootObject already answers the new object while the base class
    // handles the change.
    TfrmObjectBase::SetRootObject(object);
}

// The handle is the only place that keeps the shown object. The result is nullptr while its value
// is no object.
TKernObject* TfrmQorKernSingle::GetRootObject() { return ObjectOf(KernExpressionHandle.GetValue()); }

// While an object is shown, the control and the position do not matter: the whole form stands for
// that object. Only an empty form leaves the choice to the base class.
TKernElement* TfrmQorKernSingle::GetDropTarget(QWidget* control, QPoint position) {
    if (TKernObject* shown = GetRootObject()) return shown;
    return TfrmObjectBase::GetDropTarget(control, position);
}

int TfrmQorKernSingle::ActivePage() const { return activePage_->GetAsInteger(); }

TfrmBase* TfrmQorKernSingle::GetSubForm(TKernSubscriber* subscriber) {
    // Subscribed before the early returns, so a caller that gets nullptr now still hears when
    // another page with a form becomes active.
    if (subscriber) activePage_->AddSubscription(subscriber, KernEventSet({EventValueChanged}), RequestResubscribe);
    QWidget* page = PageControl->currentWidget();
    if (!page) return nullptr;
    for (QObject* child : page->children())
        if (auto* panel = dynamic_cast<TFormPanel*>(child)) return dynamic_cast<TfrmBase*>(panel->GetForm());
    return nullptr;
}

void TfrmQorKernSingle::FocusFirstControl() {
    QWidget* page = PageControl->widget(0);
    if (!page) return;
    QWidget* next = page->nextInFocusChain();
    // The focus chain runs through the whole window, so on a page without controls the next widget
    // can lie outside it. Such a widget, the page itself and a hidden one are not focused.
    if (next && next != page && page->isAncestorOf(next) && next->isVisible()) next->setFocus();
}

void TfrmQorKernSingle::aptIconImageKernChanged(int32_t index) {
    iconIndex_ = index;
    QPixmap picture(34, 34);
    // The title's background colour lies under the icon, so transparent parts blend in and an
    // index without an image leaves a plain square.
    picture.fill(pnlTitle->palette().color(QPalette::Window));
    const QPixmap image = LargeIconByIndex(index);
    if (!image.isNull()) {
        QPainter painter(&picture);
        painter.drawPixmap(QRect(0, 0, 34, 34), image);
    }
    imgIcon->setPixmap(picture);
}

// Writing the attribute is what notifies the subscribers of GetSubForm, so an override has to call
// this or set activePage_ itself.
void TfrmQorKernSingle::PageControlChange(int index) { activePage_->SetAsInteger(index); }

void TfrmQorKernSingle::imgIconStartDrag() {
    aptIconImage.GetKernProperties().StartDrag(aptIconImage.GetFollower());
}

void TfrmQorKernSingle::imgIconEndDrag() { aptIconImage.GetKernProperties().EndDrag(); }

// A drag takes a left press on the icon, which stores the position, and then a move far enough
// away; a release in between cancels it. With a start distance of 10, a move by (6, 3) counts 9
// and waits, while (6, 4) counts 10 and starts.
bool TfrmQorKernSingle::eventFilter(QObject* watched, QEvent* event) {
    if (watched != imgIcon) return TfrmObjectBase::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            iconPressed_ = mouse->button() == Qt::LeftButton;
            pressPosition_ = mouse->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!iconPressed_ || !(mouse->buttons() & Qt::LeftButton)) break;
            if ((mouse->position().toPoint() - pressPosition_).manhattanLength() < QApplication::startDragDistance())
                break;
            // Cleared before the drag runs, so that later moves of the same press cannot start a
            // second one; the drag may also swallow the release.
            iconPressed_ = false;
            if (!GetRootObject()) break;
            // When the start fails, neither the drag nor imgIconEndDrag runs, and the move counts
            // as handled.
            if (!RunReported([this] { imgIconStartDrag(); })) return true;
            if (RunIconDrag) RunIconDrag(imgIcon);
            RunReported([this] { imgIconEndDrag(); });
            return true;
        }
        case QEvent::MouseButtonRelease:
            iconPressed_ = false;
            break;
        default:
            break;
    }
    return TfrmObjectBase::eventFilter(watched, event);
}

// ------------------------------------------------------------ the defaults

TfrmDefaultSingle::TfrmDefaultSingle() { setObjectName("frmDefaultSingle"); }

// Frees the pages while the page control, tabStandard and the member pointers still exist.
TfrmDefaultSingle::~TfrmDefaultSingle() { RemovePages(); }

// Brings the form back to its bare first page and can be called again without harm. removeTab does
// not delete the page widget, so the pages are deleted through pages_, whose QPointers are null
// for widgets already gone.
void TfrmDefaultSingle::RemovePages() {
    while (PageControl->count() > 1) PageControl->removeTab(1);
    // The pages first, then the auto form that owns their handles.
    for (QPointer<QWidget>& page : pages_) delete page.data();
    pages_.clear();
    if (auto_) delete auto_.data();
    // A widget that has a layout does not take another, so the old one must go before BuildPages
    // creates the next.
    delete tabStandard->layout();
    // The handle goes with the auto form, so the pointer must not outlive it; the null shownClass_
    // makes the next object build its pages anew.
    autoRoot_ = nullptr;
    shownClass_ = nullptr;
}

void TfrmDefaultSingle::BuildPages(TKernObject* object) {
    RemovePages();
    if (!object) return;
    TKernAutoFormProvider& provider = KernAutoFormProvider();
    provider.BeginForm("");
    TKernAutoForm* made = nullptr;
    try {
        made = KernFormHandler().CreateDefaultFormForTypeInfo(TKernValueTypeInfo::Of(object->GetKernType()), object);
    } catch (...) {
        // EndForm has to match BeginForm on this path too; the unfinished form is deleted and the
        // exception passed on. RemovePages has already run, so the form is left without pages and
        // the next SetRootObject tries again.
        delete provider.EndForm();
        throw;
    }
    // Read before EndForm, while the provider still works on this form. It stays null if the
    // handle is of another kind, and re-rooting is then skipped.
    autoRoot_ = dynamic_cast<TKernRootedHandle*>(provider.RootHandle);
    provider.EndForm();
    auto_ = made;
    // The auto form remains as the hidden owner of the handles after its pages have moved out.
    made->hide();
    // Its pages become the form's: the fields on the first page.
    auto* pages = made->findChild<QTabWidget*>("PageControl");
    auto* layout = new QVBoxLayout(tabStandard);
    layout->setContentsMargins(0, 0, 0, 0);
    if (pages) {
        std::vector<std::pair<QWidget*, QString>> moved;
        // Widgets and captions are collected first, because removeTab shifts the indices and drops
        // the captions. Of three pages, the first goes into tabStandard and the others become tabs
        // 1 and 2.
        for (int i = 0; i < pages->count(); ++i) moved.push_back({pages->widget(i), pages->tabText(i)});
        while (pages->count() > 0) pages->removeTab(0);
        for (size_t i = 0; i < moved.size(); ++i) {
            pages_.push_back(moved[i].first);
            if (i == 0) {
                moved[i].first->setParent(tabStandard);
                layout->addWidget(moved[i].first);
                // setParent hides a widget, so it has to be shown again explicitly.
                moved[i].first->show();
            } else {
                PageControl->addTab(moved[i].first, moved[i].second);
            }
        }
    }
    shownClass_ = object->ClassType();
    if (autoRoot_) autoRoot_->SetRoot(object);
}

void TfrmDefaultSingle::SetRootObject(TKernObject* object) {
    // The class must match exactly: an object of a derived class gets new pages. Null also goes to
    // BuildPages, which then only clears. The pages are ready before the base class sets the
    // title's handle and selects the first page.
    if (!object || object->ClassType() != shownClass_ || !auto_)
        BuildPages(object);
    else if (autoRoot_)
        autoRoot_->SetRoot(object);
    TfrmQorKernSingle::SetRootObject(object);
}

TfrmDefaultList::TfrmDefaultList() { setObjectName("frmDefaultList"); }

std::vector<TDesignColumn> TfrmDefaultList::DesignColumns() {
    std::vector<TDesignColumn> columns = TfrmQorKernGridList::DesignColumns();
    // 260 is a lower bound: a width of 120 becomes 260, one of 300 stays.
    for (TDesignColumn& column : columns) column.Width = std::max(column.Width, 260);
    return columns;
}

void RegisterDefaultForms(TFormProvider& provider) {
    provider.RegisterForm(TBusinessClassesRoot::StaticClass(), ProvidedFormClass<TfrmDefaultSingle>(), nullptr, false);
    provider.RegisterForm(TContainer::StaticClass(), ProvidedFormClass<TfrmDefaultList>(), nullptr, false);
    // The root class is registered twice; the last argument keeps its list form apart from its
    // single form.
    provider.RegisterForm(TBusinessClassesRoot::StaticClass(), ProvidedFormClass<TfrmDefaultList>(), nullptr, true);
}

}  // namespace kalmor
