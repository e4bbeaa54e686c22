/*
 * Builds forms for elements at run time from their type information: a class gives a tab of fields
 * plus a grid tab for each navigable multi-valued role, a list gives a grid, a single attribute
 * gives one edit. CreateDefaultFormForElement has the provider begin a form, picks the layout by
 * the kind of type and lets the Add methods fill the provider's current form. They leave their
 * topmost handle in the provider's RootHandle; the element is set on it last, when the controls
 * are already wired to it. A table of open forms keeps one form per element, and forms take
 * themselves out of it when they close or die.
 */
#include "gui/forms/KernFormHandler.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/QorCommands.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "binding/KernCaptionController.h"
#include "binding/KernCheckBoxPack.h"
#include "binding/KernGUIHandler.h"
#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "binding/xonKernCtrl.h"
#include "gui/controls/KernCaptionTarget.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGrid.h"
#include "gui/controls/KernLookupComboBox.h"
#include "gui/controls/KernMemo.h"
#include "gui/controls/KernNavigator.h"
#include "gui/platform/QtText.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernRTInfo.h"
#include "kern/KernTypeInfo.h"
#include "kern/KernValueSet.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {

constexpr int kEditWidth = 121;
constexpr int kComboWidth = 145;
constexpr int kFieldHeight = 21;
constexpr int kMemoHeight = 63;
// One field height of 21 plus the gap of 3 that the layout adds below a control.
constexpr int kRowStep = 24;
constexpr int kMaxFormHeight = 600;
constexpr int kWideField = 400;

// Two parallel lists: Forms[i] shows Elements[i]. Entries are added and erased in both at the same
// index, or FormOf would answer the form of another element.
struct TOpenForms {
    std::vector<TKernElement*> Elements;
    std::vector<TKernAutoForm*> Forms;
};

TOpenForms& OpenForms() {
    static TOpenForms forms;
    return forms;
}

// May be called more than once for a form: closing, deletion of the shown object and the
// destructor all come here, and a form no longer listed changes nothing.
void Unregister(TKernAutoForm* form) {
    TOpenForms& open = OpenForms();
    for (size_t i = 0; i < open.Forms.size(); ++i)
        if (open.Forms[i] == form) {
            open.Forms.erase(open.Forms.begin() + static_cast<std::ptrdiff_t>(i));
            open.Elements.erase(open.Elements.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

std::unique_ptr<TKernFormHandler>& HandlerSlot() {
    static std::unique_ptr<TKernFormHandler> handler;
    return handler;
}

std::unique_ptr<TKernAutoFormProvider>& ProviderSlot() {
    static std::unique_ptr<TKernAutoFormProvider> provider;
    return provider;
}

// Builds the object names of handles and controls: class "Person", member "name" and suffix "Edit"
// give "PersonnameEdit". Without a class the prefix is empty.
std::string ComponentName(TKernClassRTInfo* cls, const std::string& member, const char* suffix) {
    return Format("%s%s%s", {cls ? cls->GetExpressionName() : std::string(), member, std::string(suffix)});
}

TKernAttributeTypeInfo* AttributeType(TKernMemberRTInfo* member) {
    auto* attribute = dynamic_cast<TKernAttributeRTInfo*>(member);
    return attribute ? attribute->GetAttributeTypeInfo() : nullptr;
}

bool IsType(TKernAttributeTypeInfo* type, const char* name) {
    // Climbs the supertypes, so a type derived from the named one counts too. A null type, as
    // AttributeType gives for a role, answers false.
    for (TKernAttributeTypeInfo* t = type; t; t = t->GetSuperType())
        if (t->GetExpressionName() == name) return true;
    return false;
}

// The class of the elements of a multi-valued role, or of a single role.
TKernClassRTInfo* RoleClass(TKernClassRTInfo* cls, TKernMemberRTInfo* role) {
    // A list type is unwrapped to its element type first. A member without a type in the class, or
    // with one that is no class, ends in nullptr, which AddClassControls uses to leave out the
    // tab.
    TKernValueTypeInfo* type = cls->GetClassTypeInfo()->MemberTypeByExpressionName(role->GetExpressionName());
    if (auto* list = dynamic_cast<TKernListTypeInfo*>(type)) type = list->GetElementType();
    auto* classType = dynamic_cast<TKernClassTypeInfo*>(type);
    return classType ? classType->GetClassRTInfo() : nullptr;
}

// The check boxes of the generated forms write through a change command
// and may change what the user may write.
TKernAsCheckBoxStateRenderer& CommandCheckBoxRenderer() {
    // One renderer serves all generated check boxes and is never deleted, so the boxes can keep
    // its address for as long as they live.
    static TKernAsCheckBoxStateRenderer* renderer = [] {
        auto* made = new TKernAsCheckBoxStateRenderer;
        made->OnSetAsCheckBoxState = [](TKernElement* element, TCheckBoxState state, int32_t,
                                        const std::string& expression) {
            // A Boolean without an owner serves as converter from the box state to the text the
            // change command takes; the grayed state becomes null.
            TBABoolean value(nullptr);
            if (state == TCheckBoxState::cbGrayed) value.SetToNull();
            else value.SetAsBoolean(state == TCheckBoxState::cbChecked);
            ExecuteChangeStringCommand(element, expression, value.GetStringRepresentation(1));
        };
        made->OnMayModify = [](TKernElement* element, int32_t, const std::string& expression, TKernSubscriber*) {
            // Without a hook the renderer allows the change; with one, the hook decides for this
            // element and expression.
            const TxonMayModifyHook& hook = EditMayModifyHook();
            return !hook || hook(element, expression);
        };
        return made;
    }();
    return *renderer;
}

// A page control switches to the tab under dragged objects and refuses
// the drop; a form comes to the front under them and refuses too.
class TDragOverTabs : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove) return false;
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // False means that no objects of this program are being dragged; the event then goes its
        // normal way to the widget.
        if (!KernFormDragOver(qobject_cast<QWidget*>(watched), drag->position().toPoint())) return false;
        // Ignoring the event refuses the drop, and returning true keeps the watched widget from
        // seeing the event and accepting it after all.
        drag->ignore();
        return true;
    }
};

}  // namespace

bool KernFormDragOver(QWidget* target, const QPoint& pos) {
    if (!target || KernGUIHandler().DraggedObjects().Count() == 0) return false;
    if (auto* bar = qobject_cast<QTabBar*>(target)) {
        // The position is in the bar's own coordinates. Beside the tabs tabAt gives -1, and the
        // current page stays, though the drag still counts as handled.
        const int tab = bar->tabAt(pos);
        if (tab >= 0) bar->setCurrentIndex(tab);
    } else {
        target->window()->raise();
    }
    return true;
}

// -------------------------------------------------------------- the form

TKernAutoForm::TKernAutoForm(const std::string& caption) {
    // Closing deletes the form, so whoever holds a pointer to it must not use it after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ToQString(caption));
    resize(440, 360);
}

TKernAutoForm::~TKernAutoForm() {
    // Covers a form deleted without being closed: its entry would otherwise leave FormOf with a
    // dangling pointer.
    Unregister(this);
    FreeComponents();
}

void TKernAutoForm::FreeComponents() {
    // The controls go before the handles they show.
    for (QObject* child : children())
        if (child->isWidgetType()) delete child;
    // The caption target is built on the controller and goes before it. The subscriber and the
    // controller are set on the root handle, so both must be gone before the handles are released,
    // one at a time from the back.
    captionTarget_.reset();
    caption_.reset();
    subscriber_.reset();
    while (!handles_.empty()) handles_.pop_back();
}

void TKernAutoForm::OwnSubscriber(std::unique_ptr<TKernPlaceableSubscriber> subscriber) {
    subscriber_ = std::move(subscriber);
}

void TKernAutoForm::OwnCaption(std::unique_ptr<TKernCaptionController> controller) {
    caption_ = std::move(controller);
    // Built on the stored controller, which therefore has to be moved into its field first.
    captionTarget_ = std::make_unique<TKernCaptionTarget>(*caption_, this);
}

// Answers the first handle of that name or nullptr; the form stays its owner.
TKernElementHandle* TKernAutoForm::FindHandle(const std::string& name) const {
    for (const auto& handle : handles_)
        if (handle->GetName() == name) return handle.get();
    return nullptr;
}

void TKernAutoForm::closeEvent(QCloseEvent* event) {
    // The focused control applies its pending edit as on leaving it.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    // Qt deletes a form closed this way later, from the event loop. Taking it out of the table now
    // makes a request for the same element in the meantime build a new form instead of raising the
    // closing one.
    Unregister(this);
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------- the provider

TKernAutoForm* TKernAutoFormProvider::CreateForm(const std::string& caption) { return new TKernAutoForm(caption); }

void TKernAutoFormProvider::BeginForm(const std::string& caption) {
    // There is one current form at a time, and the Add methods write into it until EndForm.
    // RootHandle is cleared with it, so that a layout without a handle does not leave the previous
    // form's handle to receive the element.
    current_ = CreateForm(caption);
    RootHandle = nullptr;
}

TKernAutoForm* TKernAutoFormProvider::EndForm() {
    // Hands the form over to the caller and forgets it; from then on Form() throws until the next
    // BeginForm.
    TKernAutoForm* form = current_;
    current_ = nullptr;
    return form;
}

// ----------------------------------------------------------- the handler

TKernAutoForm* TKernFormHandler::Form() {
    TKernAutoForm* form = KernAutoFormProvider().GetCurrentForm();
    if (!form) throw EKern("TKernFormHandler: No form begun");
    return form;
}

TKernAutoForm* TKernFormHandler::FormOf(TKernElement* element) {
    TOpenForms& open = OpenForms();
    for (size_t i = 0; i < open.Elements.size(); ++i)
        if (open.Elements[i] == element) return open.Forms[i];
    return nullptr;
}

TKernAutoForm* TKernFormHandler::CreateEmptyForm(TKernValueTypeInfo* type) {
    // Made outside BeginForm and EndForm: the form becomes neither the current one nor an entry in
    // the table of open forms. Without a type its caption is empty.
    auto* form = KernAutoFormProvider().CreateForm(type ? type->GetModelName() : std::string());
    return form;
}

TKernAutoForm* TKernFormHandler::CreateDefaultFormForElement(TKernElement* element) {
    // An element that already has a form gets that one again, brought to the front. Clearing just
    // the minimized bit keeps a maximized window maximized.
    if (TKernAutoForm* open = FormOf(element)) {
        open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    TKernAutoFormProvider& provider = KernAutoFormProvider();
    if (!element) throw EKern("TKernFormHandler.CreateDefaultFormForElement: KernElement not assigned");
    // The title follows once the type is known. From here on each way out has to pass EndForm,
    // which is why the building stands in a try block.
    provider.BeginForm("");
    TKernAutoForm* form = nullptr;
    try {
        TKernValueTypeInfo* type = TKernValueTypeInfo::Of(element->GetKernType());
        form = CreateDefaultFormForTypeInfo(type, element);
        if (!form) throw EKern("TKernFormHandler.CreateDefaultFormForElement: Failed to create requested form");
        if (type) form->setWindowTitle(ToQString(type->GetModelName()));
        // The form is the filter's parent, so one filter serves the form and its tab bars and goes
        // when the form goes.
        auto* drags = new TDragOverTabs(form);
        form->setAcceptDrops(true);
        form->installEventFilter(drags);
        for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
            tabs->tabBar()->setAcceptDrops(true);
            tabs->tabBar()->installEventFilter(drags);
        }
        // The element comes in last: fields, role edits and grids hang directly or through other
        // handles on this one, so a single SetRoot reaches them all. A layout that made no handle
        // leaves the form without an element.
        if (auto* root = dynamic_cast<TKernRootedHandle*>(provider.RootHandle)) root->SetRoot(element);
    } catch (...) {
        // A half-built form is not yet in the table and belongs to nobody else, so it is deleted
        // here before the exception goes on to the caller.
        delete provider.EndForm();
        throw;
    }
    // Entered only after building has succeeded, in both lists together. The new form is returned
    // without being shown; showing it is left to the caller.
    OpenForms().Elements.push_back(element);
    OpenForms().Forms.push_back(form);
    provider.EndForm();
    return form;
}

TKernAutoForm* TKernFormHandler::CreateDefaultFormForTypeInfo(TKernValueTypeInfo* type, TKernElement* element) {
    if (!type) throw EKern("TKernFormHandler.CreateDefaultFormForTypeInfo: ValueTypeInfo not assigned");
    // A list form sets LayoutKind to 2 and leaves it there; without the reset the next class form
    // would come out as a grid.
    DesignInfo.Reset();
    AddControlsForType(type, element);
    return KernAutoFormProvider().GetCurrentForm();
}

void TKernFormHandler::AddControlsForType(TKernValueTypeInfo* type, TKernElement* element) {
    switch (type->GetTypeKind()) {
    case KernTypeKindList:
        // Makes AddControlsForClass choose the grid and AddAttributeForm the single column, since
        // both look at the layout kind and not at the list type.
        DesignInfo.LayoutKind = 2;
        AddControlsForListType(static_cast<TKernListTypeInfo*>(type)->GetElementType(), element);
        return;
    case KernTypeKindClass:
    case KernTypeKindAttribute: AddClassOrAttributeControls(type, element); return;
    case KernTypeKindSystem: AddSystemForm(); return;
    // A type as the shown value gets no controls: the form stays empty, which is not an error.
    case KernTypeKindType: return;
    default: throw EKern("TKernFormHandler.AddControlsForInfoType: Unknown KernValueType");
    }
}

void TKernFormHandler::AddControlsForListType(TKernValueTypeInfo* elementType, TKernElement* element) {
    // A list without an element type leaves the form empty. Nested lists are followed down to the
    // first element type that is no list.
    if (!elementType) return;
    switch (elementType->GetTypeKind()) {
    case KernTypeKindList:
        AddControlsForListType(static_cast<TKernListTypeInfo*>(elementType)->GetElementType(), element);
        return;
    case KernTypeKindClass:
    case KernTypeKindAttribute: AddClassOrAttributeControls(elementType, element); return;
    case KernTypeKindSystem:
    case KernTypeKindType: return;
    default:
        throw EKern(Format("TKernFormHandler.AddControlsForListType: Unknown KernValueType (%s)",
                           {elementType->GetModelName()}));
    }
}

void TKernFormHandler::AddClassOrAttributeControls(TKernValueTypeInfo* type, TKernElement* element) {
    // The class branch works from the class information alone; the element matters just to the
    // attribute branch, which takes its caption from it.
    if (type->GetTypeKind() == KernTypeKindClass)
        AddControlsForClass(static_cast<TKernClassTypeInfo*>(type)->GetClassRTInfo(), DesignInfo);
    else
        AddAttributeForm(element);
}

TKernAutoForm* TKernFormHandler::CreateDefaultForm(TKernElementRTInfo* classInfo) {
    auto* cls = dynamic_cast<TKernClassRTInfo*>(classInfo);
    if (!cls) throw EKern("TKernFormHandler.CreateDefaultForm: Can only create default form with a TKernClassRTInfo");
    // Uses DesignInfo as the caller left it, without a reset, and sets no element. The caller must
    // have begun a form, or Form() throws, and has to set the root on the provider's RootHandle
    // itself.
    AddControlsForClass(cls, DesignInfo);
    return KernAutoFormProvider().GetCurrentForm();
}

void TKernFormHandler::AddControlsForClass(TKernClassRTInfo* classInfo, const TKernFormDesignInfo& design) {
    // The Add methods read the class, its members and the design from these fields, so they are
    // filled before the layout is chosen. The member list is complete, including members that get
    // no field.
    class_ = classInfo;
    members_.clear();
    for (int i = 0; i < classInfo->GetMemberCount(); ++i) members_.push_back(classInfo->GetMembers().GetMember(i));
    design_ = design;
    if (design_.LayoutKind == 2)
        AddListControls();
    else
        AddClassControls();
}

QWidget* TKernFormHandler::AddGrid(QWidget* parent, TKernElementHandle* handle, TKernClassRTInfo* classInfo,
                                   const std::string& name) {
    auto* grid = new TKernGrid(parent, name);
    grid->AddColumn();
    for (TKernMemberRTInfo* member : KernGridColumnMembers(classInfo))
        grid->AddColumn(member->GetExpressionName(), member->GetModelName());
    grid->SetKernHandle(dynamic_cast<TKernListHandle*>(handle));
    return grid;
}

void TKernFormHandler::AddListControls() {
    TKernAutoForm* form = Form();
    auto handle = std::make_unique<TKernListHandle>();
    handle->SetName(ComponentName(class_, "", "Handle"));
    // For a class "Person" the expression reads "Person.allInstances".
    handle->SetExpression(class_->GetExpressionName() + ".allInstances");
    TKernListHandle* list = form->Own(std::move(handle));
    KernAutoFormProvider().RootHandle = list;
    form->ComponentPlaces.push_back({list->GetName(), 2, 2});
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AddGrid(form, list, class_, ComponentName(class_, "", "Grid")), 1);
    // Without an event loop to give the navigator, the form consists of the grid alone.
    if (EventLoop) {
        auto* navigator = new TKernNavigator(*EventLoop, form, ComponentName(class_, "", "Navigator"));
        navigator->SetKernHandle(list);
        navigator->setFixedHeight(25);
        layout->addWidget(navigator);
    }
}

void TKernFormHandler::AddClassControls() {
    TKernAutoForm* form = Form();
    const std::string className = class_->GetModelName();
    const QFontMetrics metrics(form->font());
    // The fields: the members a grid would show.
    const std::vector<TKernMemberRTInfo*> fields = KernGridColumnMembers(class_);
    int labelWidth = 0;
    for (TKernMemberRTInfo* member : fields)
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(ToQString(member->GetModelName())));

    auto rootHandle = std::make_unique<TKernExpressionHandle>();
    rootHandle->SetName(ComponentName(class_, "", "Handle"));
    // The handle stands for the shown element itself; the member controls and the role handles
    // below take it as their source.
    rootHandle->SetExpression("self");
    TKernExpressionHandle* root = form->Own(std::move(rootHandle));
    KernAutoFormProvider().RootHandle = root;
    form->ComponentPlaces.push_back({root->GetName(), 2, 2});

    // Deleting the shown object closes the form.
    auto subscriber = std::make_unique<TKernPlaceableSubscriber>();
    // Subscribes to nothing but the deletion of the object; while no element is set there is
    // nothing to subscribe to.
    subscriber->OnSubscribeToElement = [](TKernDirectElement* element, TKernSubscriber* s) {
        if (element) element->AddSubscription(s, KernEventSet({EventObjectDeleted}), EventObjectDeleted);
    };
    subscriber->OnReceive = [form](TKernPlaceableSubscriber*, TObject*, int32_t originalEvent, int32_t) {
        if (originalEvent != EventObjectDeleted) return;
        // Leaves the table at once, so that the form of a deleted object is not found again. The
        // form is hidden, not closed, since closeEvent would apply a pending edit to the deleted
        // object. The deletion waits for the event loop because this handler belongs to a
        // subscriber the form owns.
        Unregister(form);
        form->hide();
        form->deleteLater();
    };
    subscriber->SetKernHandle(root);
    form->ComponentPlaces.push_back({ComponentName(class_, "", "Subscriber"), 0, 0});
    form->OwnSubscriber(std::move(subscriber));

    auto caption = std::make_unique<TKernCaptionController>(form, ComponentName(class_, "", "CaptionController"));
    // For a class "Person" the expression becomes 'Person: ' + self.asString, with the quotes as
    // part of it.
    caption->KernProperties().SetExpression("'" + className + ": ' + self.asString");
    caption->SetKernHandle(root);
    form->OwnCaption(std::move(caption));

    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pages = new QTabWidget(form);
    pages->setObjectName("PageControl");
    layout->addWidget(pages);
    auto* page = new QWidget;
    page->setObjectName(ToQString(ComponentName(class_, "", "Tab")));
    pages->addTab(page, ToQString(className));
    // A class with many members scrolls inside its tab rather than growing
    // beyond the screen.
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(page);
    scroller->setObjectName(ToQString(ComponentName(class_, "", "Scroller")));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageLayout->addWidget(scroller);
    auto* tab = new QWidget;
    tab->setObjectName(ToQString(ComponentName(class_, "", "Fields")));

    // Room for the vertical scroll bar is set aside even when none shows, so the fields keep clear
    // of it. A form 440 wide with a bar of 16 leaves 416.
    const int clientWidth = form->width() - 8 - scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int x = 10, y = 10, rowHeight = kRowStep;
    int labelNumber = 0;
    for (TKernMemberRTInfo* member : members_) {
        // Counts before the skip, so the number in a label's name is the member's place in the
        // class: when the second member has no field, Label1 is followed by Label3.
        ++labelNumber;
        if (std::find(fields.begin(), fields.end(), member) == fields.end()) continue;
        const std::string name = member->GetExpressionName();
        TKernAttributeTypeInfo* type = AttributeType(member);
        // The order decides the control: Boolean, then value set, then single role, then memo,
        // else a plain edit. A string gets a memo when its length is 0 or above 255, so 255 still
        // gives an edit and 256 a memo. Roles have no attribute type and fail the first two tests.
        const bool check = IsType(type, "Boolean");
        const bool combo = !check && type && type->ConformsTo(type->GetSystemTypeInfo()->GetAttributeTypeInfoByName("ValueSet"));
        auto* attribute = dynamic_cast<TKernAttributeRTInfo*>(member);
        const bool memo = !check && !combo && IsType(type, "String") && attribute && (attribute->GetLength() == 0 || attribute->GetLength() > 255);
        const int width = combo ? kComboWidth : kEditWidth;
        const int height = memo ? kMemoHeight : kFieldHeight;
        // With 416 of width and labels of 40, the limit is 396. The first field has x = 10 and
        // sums to 181, the second has x = 201 and sums to 372, so both fit. A third at x = 392
        // would sum to 563 and starts a new row.
        if (clientWidth - 20 < labelWidth + x + 131) {
            y += rowHeight;
            x = 10;
            rowHeight = kRowStep;
        }
        auto* label = new QLabel(ToQString(member->GetModelName()), tab);
        label->setObjectName(QString("Label%1").arg(labelNumber));
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setGeometry(x, y + 4, labelWidth, metrics.height());
        QWidget* control = nullptr;
        if (check) {
            auto* box = new TKernCheckBox(tab, ComponentName(class_, name, "Edit"));
            box->KernProperties().SetExpression(name);
            box->KernProperties().SetRenderer(&CommandCheckBoxRenderer());
            // A click is written immediately, whatever the design's apply policy; the other field
            // controls follow that policy.
            box->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
            box->Binding().SetKernHandle(root);
            control = box;
        } else if (combo) {
            auto* lookup = new TKernLookupComboBox(tab, ComponentName(class_, name, "LookUpCombo"));
            lookup->KernEditProperties().SetExpression(name);
            lookup->KernEditProperties().ApplyPolicy = design_.ApplyPolicy;
            lookup->SetKernEditHandle(root);
            lookup->SetKernEditExpression(name);
            auto values = std::make_unique<TKernValueSetHandle>();
            values->SetName(ComponentName(class_, name, "ValueSetHandle"));
            // The values belong to the system and not to the shown object, so this handle hangs on
            // the default system handle instead of the root. Handle and name are set before the
            // list is built.
            values->SetKernHandle(TKernSystemHandle::DefaultKernSystemHandle());
            values->SetValueSetName(type->GetModelName());
            values->BuildValueList();
            lookup->SetKernListHandle(form->Own(std::move(values)));
            // The choice is written as the user would type it.
            TKernLookupLink* link = &lookup->Link();
            // The captured pointers stay valid: the link is part of the combo box, and the form
            // owns the root handle. Nothing is written while the form has no object or the list
            // has no current value.
            link->OnSetValue = [link, root, name](TKernLookupLink*) {
                auto* chosen = dynamic_cast<TKernDirectElement*>(link->ListValue().GetValue());
                if (TKernElement* object = root->GetValue(); object && chosen)
                    ExecuteChangeStringCommand(object, name, chosen->GetStringRepresentation(1));
            };
            control = lookup;
        } else if (member->IsSingleRole()) {
            // The edit gets a handle of its own that leads from the root to the related object. It
            // therefore needs no expression, and dragging and dropping act on that object: a drop
            // replaces it.
            auto roleHandle = std::make_unique<TKernExpressionHandle>();
            roleHandle->SetName(ComponentName(class_, name, "Handle"));
            roleHandle->SetKernHandle(root);
            roleHandle->SetExpression(name);
            TKernExpressionHandle* role = form->Own(std::move(roleHandle));
            auto* edit = new TKernEdit(tab, ComponentName(class_, name, "Edit"));
            edit->KernProperties().SetDragMode(TKernDragMode::bdgSelection);
            edit->KernProperties().SetDropMode(TKernDropMode::bdpReplace);
            edit->KernProperties().ApplyPolicy = design_.ApplyPolicy;
            edit->Binding().SetKernHandle(role);
            form->ComponentPlaces.push_back({role->GetName(), x + labelWidth + 20, y + 10});
            control = edit;
        } else if (memo) {
            auto* text = new TKernMemo(tab, ComponentName(class_, name, "Edit"));
            text->KernProperties().SetExpression(name);
            text->KernProperties().ApplyPolicy = design_.ApplyPolicy;
            text->Binding().SetKernHandle(root);
            control = text;
        } else {
            auto* edit = new TKernEdit(tab, ComponentName(class_, name, "Edit"));
            edit->KernProperties().SetExpression(name);
            edit->KernProperties().ApplyPolicy = design_.ApplyPolicy;
            edit->Binding().SetKernHandle(root);
            // Numbers and amounts stand right-aligned.
            if (IsType(type, "Currency") || IsType(type, "Integer") || IsType(type, "Float") ||
                IsType(type, "Numeric"))
                edit->SetAlignment(TKernAlignment::Right);
            // A password is never shown in clear.
            if (text::UpperCase(name).find("PASSWORD") != std::string::npos) edit->setEchoMode(QLineEdit::Password);
            control = edit;
        }
        // The last field of a row takes the room up to the right edge, so
        // that longer texts show in full.
        const int left = x + labelWidth + 10;
        // The wrap test asked ahead, for the x the next field would get. In the example above the
        // second field has left = 251 and is the last: it may grow to 416 - 10 - 251 = 155.
        // Clamping keeps it from shrinking below its normal width or growing beyond 400.
        const bool lastInRow = clientWidth - 20 < labelWidth + left + width + 20 + 131;
        const int shownWidth = lastInRow ? std::clamp(clientWidth - 10 - left, width, kWideField) : width;
        control->setGeometry(left, y, shownWidth, height);
        // The tallest control sets the row's height: a memo of 63 moves the next row down by 66
        // instead of 24.
        rowHeight = std::max(rowHeight, height + 3);
        x = left + width + 20;
    }
    // A last row taller than one line (a memo) counts with its height.
    const int bottom = y + rowHeight - kRowStep;
    tab->resize(clientWidth, bottom + kRowStep + 10);
    scroller->setWidget(tab);
    // Both cases meet at 150: a bottom of 79 gives 79 + 71. A memo in a last row at y = 58 gives a
    // bottom of 58 + 66 - 24 = 100 and a height of 171. Beyond a bottom of 529 the form stays at
    // 600 and the fields scroll.
    form->resize(form->width(), std::min(kMaxFormHeight, bottom >= 79 ? bottom + 71 : 150));

    for (TKernMemberRTInfo* member : members_) {
        // Only the navigable lists: a role end that a link class carries
        // itself has no expression.
        if (!member->IsMultiRole() || !RoleClass(class_, member)) continue;
        const std::string name = member->GetExpressionName();
        auto* page = new QWidget;
        page->setObjectName(ToQString(ComponentName(class_, name, "Tab")));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto listHandle = std::make_unique<TKernListHandle>();
        listHandle->SetName(ComponentName(class_, name, "Handle"));
        // Set on the root handle, so the grid follows the shown object; its columns come from the
        // class at the other end of the role.
        listHandle->SetKernHandle(root);
        listHandle->SetExpression(name);
        TKernListHandle* list = form->Own(std::move(listHandle));
        form->ComponentPlaces.push_back({list->GetName(), 10, 10});
        pageLayout->addWidget(AddGrid(page, list, RoleClass(class_, member), ComponentName(class_, name, "Grid")));
        pages->addTab(page, ToQString(member->GetModelName()));
    }
    // The components without a widget in a row above the bottom edge.
    int placeX = 10;
    // Replaces the coordinates given when the places were added: x runs 10, 45, 80 and so on. The
    // row depends on the form's height, so this must come after the resize.
    for (TKernAutoForm::TPlace& place : form->ComponentPlaces) {
        place.X = placeX;
        place.Y = form->height() - 58;
        placeX += 35;
    }
}

void TKernFormHandler::AddAttributeForm(TKernElement* element) {
    TKernAutoForm* form = Form();
    // An element that is no member, or a member without model information, gets the general
    // caption.
    auto* member = dynamic_cast<TKernMember*>(element);
    const std::string caption = member && member->GetKernMemberRTInfo() ? member->GetKernMemberRTInfo()->GetModelName()
                                                                     : std::string("DataValue");
    // Reached for the elements of a list: they are shown in one column, with no label and no edit.
    if (DesignInfo.LayoutKind == 2) {
        TKernValueTypeInfo* type = TKernValueTypeInfo::Of(element ? element->GetKernType() : nullptr);
        AddOneColumnGrid((type ? type->GetExpressionName() : std::string()) + "Handle", caption);
        return;
    }
    auto handle = std::make_unique<TKernExpressionHandle>();
    handle->SetName("Handle");
    handle->SetExpression("self");
    TKernExpressionHandle* root = form->Own(std::move(handle));
    KernAutoFormProvider().RootHandle = root;
    auto* label = new QLabel(ToQString(caption), form);
    label->setObjectName("Label1");
    label->adjustSize();
    label->move(10, 10);
    // Without an expression of its own the edit shows the value of the root handle, that is the
    // attribute itself.
    auto* edit = new TKernEdit(form, "Edit");
    edit->KernProperties().ApplyPolicy = DesignInfo.ApplyPolicy;
    edit->Binding().SetKernHandle(root);
    edit->setGeometry(10, label->height() + 10, kEditWidth * 2, kFieldHeight);
    // The height follows the label: a label 16 high puts the edit at y = 26 and makes the form 96
    // high.
    form->resize(form->width(), label->height() + 80);
}

void TKernFormHandler::AddSystemForm() { AddOneColumnGrid("SystemHandle", "ClassName"); }

// Shared by attribute lists and the system form. Like the other layouts it leaves its handle in
// RootHandle, through which the element reaches the grid.
void TKernFormHandler::AddOneColumnGrid(const std::string& handleName, const std::string& title) {
    TKernAutoForm* form = Form();
    auto handle = std::make_unique<TKernListHandle>();
    handle->SetName(handleName);
    handle->SetExpression("self");
    TKernListHandle* list = form->Own(std::move(handle));
    KernAutoFormProvider().RootHandle = list;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new TKernGrid(form, "TheGrid");
    grid->AddColumn("", title);
    grid->SetKernHandle(list);
    layout->addWidget(grid);
}

// ------------------------------------------------------------ the singletons

TKernFormHandler& KernFormHandler() {
    // Made at the first request unless SetKernFormHandler has put in another; after setting
    // nullptr the next call makes the default one again.
    if (!HandlerSlot()) HandlerSlot() = std::make_unique<TKernFormHandler>();
    return *HandlerSlot();
}

// The handler held before is destroyed here, so a reference obtained earlier from
// KernFormHandler() must not be used afterwards.
void SetKernFormHandler(std::unique_ptr<TKernFormHandler> handler) { HandlerSlot() = std::move(handler); }

TKernAutoFormProvider& KernAutoFormProvider() {
    if (!ProviderSlot()) ProviderSlot() = std::make_unique<TKernAutoFormProvider>();
    return *ProviderSlot();
}

// Replacing the provider destroys the old one along with its current form pointer and RootHandle,
// so it must not happen between BeginForm and EndForm.
void SetKernAutoFormProvider(std::unique_ptr<TKernAutoFormProvider> provider) { ProviderSlot() = std::move(provider); }

// Forms go before the handler and the provider. Each form's destructor takes its own entry out of
// the table, which is what ends the loop. A later call of KernFormHandler() or
// KernAutoFormProvider() would make a new default object.
void FinalizeKernFormHandler() {
    while (!OpenForms().Forms.empty()) delete OpenForms().Forms.back();
    HandlerSlot().reset();
    ProviderSlot().reset();
}

}  // namespace kalmor
