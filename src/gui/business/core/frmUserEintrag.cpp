/*
 * Builds and runs the detail form of an entry: a page with stamps, document path, folders and
 * generated additional fields, a page of keyword groups, and one page for each of the entry's
 * containers. The widgets follow KernExpressionHandle, which holds the shown entry. Three queues
 * redo the fields, the keywords and the hint when something they subscribed to changes, while
 * ctaContainerTabs keeps the container pages in step with the list. User actions go back to the
 * entry through the click handlers, several of which ask for the write right again. Handles and
 * the field queue start off and are switched on by PageControlChange.
 */
#include "gui/business/core/frmUserEintrag.h"

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ValueSelection.h"
#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "business/BusinessClasses.h"
#include "business/common/CmdFactory.h"
#include "business/common/ObjectValues.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonLoggerU.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/business/core/UserEintragRules.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernControlErrors.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernImage.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernMemo.h"
#include "gui/controls/xonAuswahlCombo.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/dialogs/SelectOrdner.h"
#include "gui/forms/FormPanel.h"
#include "gui/platform/QtText.h"
#include "gui/platform/dmIcons.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

QString Tr(const char* text) { return ToQString(Translate(text)); }

// "&" shows as itself, not as an accelerator.
QString Escaped(const std::string& text) { return ToQString(text).replace("&", "&&"); }

QLabel* Label(QWidget* parent, const char* text) {
    auto* label = new QLabel(Tr(text), parent);
    return label;
}

// The label reads the expression from whatever object the handle holds. Handle and renderer are
// borrowed, so the destructor takes both away again before the label itself goes.
TKernLabel* BoldLabel(QWidget* parent, const char* name, const std::string& expression, TKernElementHandle* handle) {
    auto* label = new TKernLabel(parent, name);
    label->setObjectName(name);
    TFontSpec font;
    font.Styles.Bold = true;
    label->SetBaseFont(font);
    label->KernProperties().SetExpression(expression);
    label->Binding().SetKernHandle(handle);
    return label;
}

// Steps from an element to its value first, so that a handle's or grid's element and the object
// itself are treated alike. Null in, or a value that is no object, gives null.
TKernObject* ObjectOf(TKernElement* element) { return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr); }

// The control width of the additional-field rows with the designed folder
// grid (393 wide).
constexpr int kFieldControlWidth = 240;
// The operations of a folder's link check.
constexpr int32_t kLinkAdd = 1;
constexpr int32_t kLinkRemove = 2;
// The captions run from 8 to 156 (8 + 148), so the controls start 5 pixels to the right of them.
constexpr int kFieldControlLeft = 161;

}  // namespace

// One generated row: its panel (owned by the form through Qt) and the
// expression handle of an object field.
struct TfrmUserEintrag::TFieldRow {
    // Qt may delete the panel first, together with its parent; the pointer then reads null and the
    // delete in the destructor does nothing.
    QPointer<QWidget> Panel;
    // Members are destroyed after the destructor's body, so the handle outlives the controls that
    // are bound to it.
    std::unique_ptr<TKernExpressionHandle> Handle;
    TZusatzfeldKlasse* Definition = nullptr;
    ~TFieldRow() {
        // The controls first: they follow the handle.
        delete Panel.data();
    }
};

// The reference leads to one static object shared by all forms of this class. Assigning to it
// replaces the dialog everywhere, and the handlers reach the dialog only through it. The extra
// button is passed on for the chooser to place.
TfrmUserEintrag::TChooseFolder& TfrmUserEintrag::ChooseFolder() {
    static TChooseFolder choose = [](QWidget* owner, TClass entryClass, QPushButton* extra) {
        return SelectOrdnerDialog(CurrentLogin(), entryClass, owner, extra);
    };
    return choose;
}

// The directory goes both ways: it is the folder the dialog starts in and, after a confirmed
// choice, the result. On cancel it keeps its value and the function returns false.
TfrmUserEintrag::TChooseDirectory& TfrmUserEintrag::ChooseDirectory() {
    static TChooseDirectory choose = [](QWidget* owner, std::string& directory) {
        TxonFolderExplorer explorer(owner);
        explorer.Title = Translate("Speicherpfad auswählen:");
        explorer.SetSelectedDir(directory);
        if (!explorer.Execute()) return false;
        directory = explorer.SelectedDir();
        return true;
    };
    return choose;
}

TfrmUserEintrag::TChooseImageFile& TfrmUserEintrag::ChooseImageFile() {
    // An empty string means that nothing was chosen, and the callers then leave the image alone.
    // The extension matters for saving only: a name typed without one gets it from the dialog.
    static TChooseImageFile choose = [](QWidget* owner, bool save, const std::string& folder, const std::string& filter,
                                        const std::string& extension) {
        QFileDialog dialog(owner, save ? Tr("Belegbild speichern") : Tr("Belegbild laden"), ToQString(folder),
                           ToQString(filter).replace("|", ";;"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (save) dialog.setDefaultSuffix(ToQString(extension));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
        return dialog.selectedFiles().front().toStdString();
    };
    return choose;
}

TfrmUserEintrag::TfrmUserEintrag()
    : ctaContainerTabs(this, "frmUserEintrag.ctaContainerTabs"),
      dlgFolderExplorer(this),
      queZusatzfelder(this),
      queStichworte(this),
      queValidHint(this) {
    setObjectName("frmUserEintrag");
    resize(700, 520);

    // ---- "Weitere Info"
    tabZusatzfelder = new QWidget;
    tabZusatzfelder->setObjectName("tabZusatzfelder");
    PageControl->addTab(tabZusatzfelder, Tr("Weitere Info"));
    auto* info = new QVBoxLayout(tabZusatzfelder);
    info->setContentsMargins(4, 4, 4, 0);
    info->setSpacing(2);

    pnlEigenschaften = new QWidget(tabZusatzfelder);
    pnlEigenschaften->setObjectName("pnlEigenschaften");
    pnlEigenschaften->setFixedHeight(17);
    auto* stamps = new QHBoxLayout(pnlEigenschaften);
    stamps->setContentsMargins(4, 0, 4, 0);
    stamps->setSpacing(4);
    creationDateTime = BoldLabel(pnlEigenschaften, "creationDateTime", "creationDateTime", &KernExpressionHandle);
    creator = BoldLabel(pnlEigenschaften, "creator", "creator", &KernExpressionHandle);
    modifiedDateTime = BoldLabel(pnlEigenschaften, "modifiedDateTime", "modifiedDateTime", &KernExpressionHandle);
    modifier = BoldLabel(pnlEigenschaften, "modifier", "modifier", &KernExpressionHandle);
    // The stamps' dates with their time, through the main data module's
    // date-and-time display.
    rndStamp_.OnGetAsString = [](TKernDirectElement* element, int32_t representation, const std::string& expression) {
        // Looked up at each call instead of being kept, so the labels also work while there is no
        // data module; they then show the plain representation.
        TQorStringRenderer* shown = dbmQOR() ? dbmQOR()->FindRenderer("DateAndTimeRenderer") : nullptr;
        return shown ? shown->GetAsString(element, representation, expression, nullptr)
                     : xonRendererGetAsString(element, representation, expression, nullptr);
    };
    rndStamp_.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                               TKernSubscriber* subscriber) {
        xonRendererSubscribe(element, representation, expression, subscriber);
    };
    // Just the two dates need this renderer; creator and modifier show their usual text.
    creationDateTime->KernProperties().SetRenderer(&rndStamp_);
    modifiedDateTime->KernProperties().SetRenderer(&rndStamp_);
    // A date with its time fits its label in bold.
    QFont bold = creationDateTime->font();
    bold.setBold(true);
    // The zeros stand for a full date with time in the bold font, the one the labels draw with;
    // the 6 pixels are slack so that the last digit is not cut off.
    const int stampWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 6;
    creationDateTime->setMinimumWidth(stampWidth);
    modifiedDateTime->setMinimumWidth(stampWidth);
    stamps->addWidget(Label(pnlEigenschaften, "Erstellt am:"));
    stamps->addWidget(creationDateTime);
    stamps->addWidget(Label(pnlEigenschaften, "durch:"));
    stamps->addWidget(creator, 1);
    stamps->addSpacing(4);
    stamps->addWidget(Label(pnlEigenschaften, "Geändert am:"));
    stamps->addWidget(modifiedDateTime);
    stamps->addWidget(Label(pnlEigenschaften, "durch:"));
    stamps->addWidget(modifier, 1);
    info->addWidget(pnlEigenschaften);

    pnlDokPfad = new QWidget(tabZusatzfelder);
    pnlDokPfad->setObjectName("pnlDokPfad");
    pnlDokPfad->setFixedHeight(25);
    auto* path = new QHBoxLayout(pnlDokPfad);
    path->setContentsMargins(4, 0, 4, 0);
    path->addWidget(Label(pnlDokPfad, "Speicherpfad für Dokumente:"));
    edtDokPfad = new TKernEdit(pnlDokPfad, "edtDokPfad");
    edtDokPfad->setObjectName("edtDokPfad");
    edtDokPfad->KernProperties().SetExpression("dokpfad");
    // The edit shows "dokpfad", while changing it is a matter of "xdokpfad". The renderer's
    // callbacks, set further down, bridge the two.
    edtDokPfad->KernProperties().SetRenderer(&rndDokPfad);
    edtDokPfad->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edtDokPfad->OnButtonClick = [this] { RunReported([this] { edtDokPfadButtonClick(); }); };
    edtDokPfad->Binding().SetKernHandle(&KernExpressionHandle);
    path->addWidget(edtDokPfad, 1);
    btnOpenPath = new QPushButton(Tr("Öffnen"), pnlDokPfad);
    btnOpenPath->setObjectName("btnOpenPath");
    connect(btnOpenPath, &QPushButton::clicked, this, [this] { RunReported([this] { btnOpenPathClick(); }); });
    path->addWidget(btnOpenPath);
    info->addWidget(pnlDokPfad);

    pnlInOrdnern = new QWidget(tabZusatzfelder);
    pnlInOrdnern->setObjectName("pnlInOrdnern");
    pnlInOrdnern->setFixedHeight(96);
    auto* folders = new QHBoxLayout(pnlInOrdnern);
    folders->setContentsMargins(4, 2, 4, 2);
    hdlInOrdnern.SetName("hdlInOrdnern");
    hdlInOrdnern.SetExpression("ordner");
    // Off until PageControlChange first shows this page. From then on it stays enabled, also while
    // another page is in front.
    hdlInOrdnern.SetEnabled(false);
    hdlInOrdnern.SetKernHandle(&KernExpressionHandle);
    grdInOrdnern = new TKernObjectGrid(pnlInOrdnern, "grdInOrdnern");
    grdInOrdnern->setObjectName("grdInOrdnern");
    {
        TxonKernGrid& grid = grdInOrdnern->Grid();
        grid.SetAddMode(TxonAddMode::amNone);
        grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
        grid.DefaultRowHeight = 17;
        grid.SetShowSummary(false);
        grid.AddColumn()->SetWidth(11);  // the indicator
        // The designed widths, wider where this screen's font needs it
        // for the titles.
        const QFontMetrics metrics(grdInOrdnern->font());
        // Takes the larger of designed and needed width: a title measuring 200 pixels needs 212
        // and keeps the designed 238, one measuring 300 widens its column to 312.
        const auto fitted = [&](const std::string& title, int width) {
            return std::max(width, metrics.horizontalAdvance(ToQString(title)) + 12);
        };
        const std::string hierarchyTitle = Translate("Eintrag ist in folgenden Ordnern enthalten");
        const std::string nameTitle = Translate("Ordnername");
        xongrid::TKernGridColumn* hierarchy = grid.AddColumn();
        hierarchy->Title().SetCaption(hierarchyTitle);
        hierarchy->KernProperties().SetRenderer(&rndOrdnerHierarchie);
        hierarchy->SetWidth(fitted(hierarchyTitle, 238));
        xongrid::TKernGridColumn* name = grid.AddColumn();
        name->Title().SetCaption(nameTitle);
        name->SetWidth(fitted(nameTitle, 127));
        // With the designed columns the sum is 11 + 238 + 127 + 17 = 393, the designed width
        // itself. Wider columns widen the grid, and BuildRow derives the width of the field
        // controls from it.
        grdInOrdnern->setFixedWidth(std::max(393, 11 + hierarchy->GetWidth() + name->GetWidth() + 17));
        grid.SetKernHandle(&hdlInOrdnern);
    }
    folders->addWidget(grdInOrdnern);
    auto* folderButtons = new QVBoxLayout;
    btnAddToOrdner = new QPushButton(Tr("&Hinzufügen..."), pnlInOrdnern);
    btnAddToOrdner->setObjectName("btnAddToOrdner");
    connect(btnAddToOrdner, &QPushButton::clicked, this, [this] { RunReported([this] { btnAddToOrdnerClick(); }); });
    btnRemoveFromOrdner = new QPushButton(Tr("E&ntfernen"), pnlInOrdnern);
    btnRemoveFromOrdner->setObjectName("btnRemoveFromOrdner");
    connect(btnRemoveFromOrdner, &QPushButton::clicked, this,
            [this] { RunReported([this] { btnRemoveFromOrdnerClick(); }); });
    folderButtons->addWidget(btnAddToOrdner);
    folderButtons->addWidget(btnRemoveFromOrdner);
    folderButtons->addStretch();
    folders->addLayout(folderButtons);
    folders->addStretch();
    info->addWidget(pnlInOrdnern);

    pnlScroll = new QScrollArea(tabZusatzfelder);
    pnlScroll->setObjectName("pnlScroll");
    pnlScroll->setFrameShape(QFrame::NoFrame);
    pnlScroll->setWidgetResizable(true);
    auto* scrolled = new QWidget;
    auto* scrolledLayout = new QVBoxLayout(scrolled);
    scrolledLayout->setContentsMargins(0, 0, 0, 0);
    scrolledLayout->setSpacing(0);
    // The generated rows are appended to this panel's layout. GetZusatzfelderPanel hands the panel
    // out, so the rows land wherever that method points.
    pnlZusatzfelder = new QWidget(scrolled);
    pnlZusatzfelder->setObjectName("pnlZusatzfelder");
    auto* rows = new QVBoxLayout(pnlZusatzfelder);
    rows->setContentsMargins(0, 1, 0, 0);
    rows->setSpacing(1);
    pnlCustomFields = new QWidget(scrolled);
    pnlCustomFields->setObjectName("pnlCustomFields");
    scrolledLayout->addWidget(pnlZusatzfelder);
    scrolledLayout->addWidget(pnlCustomFields);
    // Takes up the spare height, so that a few rows stay together at the top instead of spreading
    // over the scroll area.
    scrolledLayout->addStretch();
    pnlScroll->setWidget(scrolled);
    // The rows on the page's own background.
    pnlScroll->viewport()->setAutoFillBackground(false);
    scrolled->setAutoFillBackground(false);
    info->addWidget(pnlScroll, 1);

    // ---- "Stichworte"
    tabStichworte = new QWidget;
    tabStichworte->setObjectName("tabStichworte");
    PageControl->addTab(tabStichworte, Tr("Stichworte"));
    auto* keywords = new QVBoxLayout(tabStichworte);
    keywords->setContentsMargins(0, 0, 0, 0);
    pnlStichwortScroll = new QScrollArea(tabStichworte);
    pnlStichwortScroll->setObjectName("pnlStichwortScroll");
    pnlStichwortScroll->setFrameShape(QFrame::NoFrame);
    pnlStichwortScroll->setWidgetResizable(true);
    auto* groups = new QWidget;
    groups->setObjectName("pnlStichwortGroups");
    auto* groupLayout = new QVBoxLayout(groups);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(0);
    // Stays the last item: queStichworteMakeKernCurrent inserts group k at layout index k, in
    // front of it.
    groupLayout->addStretch();
    pnlStichwortScroll->setWidget(groups);
    pnlStichwortScroll->viewport()->setAutoFillBackground(false);
    groups->setAutoFillBackground(false);
    keywords->addWidget(pnlStichwortScroll);

    // ---- the renderers
    rndOrdnerHierarchie.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) {
        return FolderHierarchyText(element);
    };
    // Answers without looking at the element, so the real value cannot reach the control, and
    // refuses editing. BuildRow gives it to fields that the user may not read.
    rndUnreadable_.OnGetAsString = [](TKernDirectElement*, int32_t, const std::string&) { return std::string("####"); };
    rndUnreadable_.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
    rndDokPfad.OnGetAsString = [](TKernDirectElement* element, int32_t representation, const std::string& expression) {
        return xonRendererGetAsString(element, representation, expression, nullptr);
    };
    // The right to edit is asked for "xdokpfad", the member a change is stored under, and not for
    // the expression that the control shows.
    rndDokPfad.OnMayModify = [](TKernElement* element, int32_t representation, const std::string&,
                                TKernSubscriber* subscriber) {
        return xonRendererMayModify(element, representation, "xdokpfad", subscriber);
    };
    // Both members are watched: the shown path, and the entry's own path, whose presence decides
    // the font colour below.
    rndDokPfad.OnSubscribe = [](TKernElement* element, int32_t representation, const std::string& expression,
                                TKernSubscriber* subscriber) {
        xonRendererSubscribe(element, representation, expression, subscriber);
        xonRendererSubscribe(element, representation, "xdokpfad", subscriber);
    };
    // A path set on the entry itself gets a colour of its own; without one the font stays as it
    // is.
    rndDokPfad.OnSetFont = [](TKernDirectElement* element, TFontSpec& font, int32_t, const std::string&) {
        auto* entry = dynamic_cast<TUserEintrag*>(ObjectOf(element));
        if (entry && !entry->xDokPfadMember()->GetAsString().empty()) font.Color = TColor{0x008000};
    };
    // The right is checked once more at the moment of writing and a missing one raises an error,
    // so that typed text is not dropped silently. Without an entry there is nothing to write to,
    // and the call just returns.
    rndDokPfad.OnSetAsString = [](TKernDirectElement* element, const std::string& value, int32_t, const std::string&) {
        auto* entry = dynamic_cast<TUserEintrag*>(ObjectOf(element));
        if (!entry) return;
        if (!entry->CheckRight(BusinessSession(), kRightWrite, "xDokPfad"))
            throw ExonMemberRightError(entry, "SetDokPfad", entry, "xDokPfad");
        entry->SetDokPfad(value);
    };

    // ---- the link-container pages
    hdlContainers.SetName("hdlContainers");
    hdlContainers.SetExpression("containers");
    hdlContainers.SetKernHandle(&KernExpressionHandle);
    // The index counts containers from 0 and not pages; the handlers add DesignPageCount() to
    // reach the tab.
    ctaContainerTabs.OnItemInserted = [this](int index, const std::string&, TKernElement*) {
        ctaContainerTabsItemInserted(index);
    };
    ctaContainerTabs.OnItemDeleted = [this](int index) { ctaContainerTabsItemDeleted(index); };
    ctaContainerTabs.OnItemChanged = [this](int index, const std::string& text, TKernElement* element) {
        ctaContainerTabsItemChanged(index, text, element);
    };
    ctaContainerTabs.OnBeforeMakeUptodate = [this] { ctaContainerTabsBeforeMakeUptodate(); };
    ctaContainerTabs.OnAfterMakeUptodate = [this] { ctaContainerTabsAfterMakeUptodate(); };
    // Attached after the callbacks are set, so that the first containers already find their
    // handlers.
    ctaContainerTabs.SetKernHandle(&hdlContainers);

    // ---- the queues
    queZusatzfelder.Name = "queZusatzfelder";
    queZusatzfelder.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queZusatzfelderMakeKernCurrent(subscriber, resubscribe);
    };
    // The rows are built only once the page is opened; PageControlChange switches the queue on.
    // The keyword queue is not held back like this, because its result decides whether the keyword
    // page has a tab at all.
    queZusatzfelder.SetActive(false);
    queStichworte.Name = "queStichworte";
    queStichworte.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queStichworteMakeKernCurrent(subscriber, resubscribe);
    };
    queValidHint.Name = "queValidHint";
    queValidHint.OnMakeKernCurrent = [this](TKernSubscriber* subscriber, bool resubscribe) {
        queValidHintMakeKernCurrent(subscriber, resubscribe);
    };

    // ---- the image pop-up
    popupImage = new QMenu(this);
    popupImage->setObjectName("popupImage");
    itmLoadImage = popupImage->addAction(Tr("Bild laden..."));
    itmLoadImage->setObjectName("itmLoadImage");
    itmSaveImage = popupImage->addAction(Tr("Bild speichern..."));
    itmSaveImage->setObjectName("itmSaveImage");
    itmDeleteImage = popupImage->addAction(Tr("Bild löschen"));
    itmDeleteImage->setObjectName("itmDeleteImage");
    connect(itmLoadImage, &QAction::triggered, this, [this] { RunReported([this] { itmLoadImageClick(); }); });
    connect(itmSaveImage, &QAction::triggered, this, [this] { RunReported([this] { itmSaveImageClick(); }); });
    connect(itmDeleteImage, &QAction::triggered, this, [this] { RunReported([this] { itmDeleteImageClick(); }); });
}

// Takes the form apart from the sources to the widgets. The queues stop first, so that no late
// change rebuilds rows during the teardown; then the container pages lose their handle and the
// field rows go while KernExpressionHandle and the renderers they use still exist.
TfrmUserEintrag::~TfrmUserEintrag() {
    queZusatzfelder.SetActive(false);
    queStichworte.SetActive(false);
    queValidHint.SetActive(false);
    ctaContainerTabs.SetKernHandle(nullptr);
    FreeFieldRows();
    grdInOrdnern->Grid().SetKernHandle(nullptr);
    // Qt deletes child widgets in the QWidget destructor, which runs after this class's members
    // are gone. Labels and edit must therefore let go of the handle and the renderers now, or they
    // would hold dangling pointers until then.
    for (TKernLabel* label : {creationDateTime, creator, modifiedDateTime, modifier}) {
        label->Binding().SetKernHandle(nullptr);
        label->KernProperties().SetRenderer(nullptr);
    }
    edtDokPfad->Binding().SetKernHandle(nullptr);
    edtDokPfad->KernProperties().SetRenderer(nullptr);
}

// The base class goes first, so that the visibility set here is what counts. The property
// ShowOrdnerList decides about the folder list alone.
void TfrmUserEintrag::FormCreate() {
    TfrmQorKernSingle::FormCreate();
    pnlDokPfad->show();
    PageControl->setTabVisible(PageControl->indexOf(tabZusatzfelder), true);
    pnlZusatzfelder->show();
    pnlInOrdnern->setVisible(GetBoolProperty("ShowOrdnerList"));
}

// Null while the handle is empty or holds an object of another class. The handlers call this anew
// at each action instead of keeping the entry, because the form can be given another one.
TUserEintrag* TfrmUserEintrag::GetEintrag() { return dynamic_cast<TUserEintrag*>(ObjectOf(KernExpressionHandle.GetValue())); }

QWidget* TfrmUserEintrag::GetZusatzfelderPanel() { return pnlZusatzfelder; }

// Finds where a further control goes below the existing ones of exactly this class; typeid leaves
// out derived classes. The step is the distance between the lowest two: tops at 3 and 30 give 57.
// A single control at 3 gives 3 + 24 = 27. Left edge and width are those of the lowest. Without a
// match, or without a panel, the default place comes back.
TfrmUserEintrag::TRowPlace TfrmUserEintrag::GetNextRowPlace(const std::type_info& controlClass, QWidget* panel) {
    std::vector<QWidget*> controls;
    if (panel)
        for (QObject* child : panel->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && typeid(*widget) == controlClass)
                controls.push_back(widget);
    if (controls.empty()) return {};
    std::sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    QWidget* last = controls.back();
    const int step = controls.size() > 1 ? last->y() - controls[controls.size() - 2]->y() : 24;
    return {last->x(), last->width(), last->y() + step};
}

void TfrmUserEintrag::StartQuickSearch(QObject* sender) {
    if (TfrmObjectBase* form = PageForm(PageControl->currentWidget())) form->StartQuickSearch(sender);
}

bool TfrmUserEintrag::FormShortCut(QKeyEvent* key) {
    return SendKeyToDockedForm(PageForm(PageControl->currentWidget()), *key, forwarding_);
}

void TfrmUserEintrag::keyPressEvent(QKeyEvent* event) {
    // With the focus inside the docked form the key went through it first.
    if (SendHostKeyToDockedForm(this, PageForm(PageControl->currentWidget()), *event, forwarding_)) {
        event->accept();
        return;
    }
    TfrmQorKernSingle::keyPressEvent(event);
}

// In the order of the rows, without those whose panel Qt has already deleted.
std::vector<QWidget*> TfrmUserEintrag::FieldPanels() const {
    std::vector<QWidget*> panels;
    for (const auto& row : fieldRows_)
        if (row->Panel) panels.push_back(row->Panel);
    return panels;
}

// Null for a page that has no docked form: the design pages and a container page for which the
// provider gave none. Callers must check.
TfrmObjectBase* TfrmUserEintrag::PageForm(QWidget* page) const {
    auto it = pageForms_.find(page);
    return it == pageForms_.end() ? nullptr : it->second.data();
}

// ------------------------------------------------------------ the pages

void TfrmUserEintrag::PageControlChange(int index) {
    QWidget* page = PageControl->widget(index);
    if (shownPage_ && shownPage_ != page)
        if (TfrmObjectBase* leaving = PageForm(shownPage_)) leaving->SetHandlesEnabled(false);
    shownPage_ = page;
    if (TfrmObjectBase* form = PageForm(page)) form->SetHandlesEnabled(true);
    if (page && page == tabZusatzfelder) {
        queZusatzfelder.SetActive(true);
        hdlInOrdnern.SetEnabled(true);
    }
    TfrmQorKernSingle::PageControlChange(index);
}

// Opens a bracket that ctaContainerTabsAfterMakeUptodate closes: painting is off in between, and
// the page the user was on is remembered, since inserting and deleting tabs can change the current
// one.
void TfrmUserEintrag::ctaContainerTabsBeforeMakeUptodate() {
    setUpdatesEnabled(false);
    rememberedPage_ = PageControl->currentWidget();
}

// Creates the page and docks the list form that suits the container's entry type. A container
// without a form still gets its page, because later indexes count on one page per container.
void TfrmUserEintrag::ctaContainerTabsItemInserted(int index) {
    TKernList* list = hdlContainers.GetList();
    auto* container = dynamic_cast<TContainer*>(list ? list->GetElement(index) : nullptr);
    auto* sheet = new QWidget(this);
    sheet->setObjectName("tabContainer");
    try {
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new TFormPanel(sheet);
        panel->SetFormVisible(true);
        layout->addWidget(panel);
        const std::string caption = container ? container->GetStringRepresentation(1) : std::string();
        PageControl->insertTab(DesignPageCount() + index, sheet, ToQString(caption));
        TProvidedForm* provided =
            container ? MainFormProvider().GetListFormFor(container, container->GetEintraegeType()) : nullptr;
        if (auto* widget = dynamic_cast<QWidget*>(provided)) {
            panel->SetForm(widget);
            // A widget of another class is shown as well, but it is not registered, so
            // PageControlChange and the key forwarding pass it by.
            if (auto* form = dynamic_cast<TfrmObjectBase*>(provided)) {
                pageForms_[sheet] = form;
                // Disabled before it gets its container, so that the form takes its root with its
                // handles off.
                form->SetHandlesEnabled(false);
                form->SetRootObject(container);
            }
        }
    } catch (...) {
        // The sheet is the map's key, so its entry goes before the sheet does. Deleting the sheet
        // also takes its tab out of the page control, and containerTabs_ has not counted it yet.
        pageForms_.erase(sheet);
        delete sheet;
        throw;
    }
    ++containerTabs_;
}

// Each pointer to the sheet is dropped before the delete; otherwise
// ctaContainerTabsAfterMakeUptodate or the next page change would work with a dead page.
void TfrmUserEintrag::ctaContainerTabsItemDeleted(int index) {
    QWidget* sheet = PageControl->widget(DesignPageCount() + index);
    if (!sheet) return;
    if (sheet == rememberedPage_) rememberedPage_ = nullptr;
    if (sheet == shownPage_) shownPage_ = nullptr;
    pageForms_.erase(sheet);
    delete sheet;
    --containerTabs_;
    // Another page may have moved into the gap, and its form needs its handles enabled.
    PageControlChange(PageControl->currentIndex());
}

void TfrmUserEintrag::ctaContainerTabsItemChanged(int index, const std::string& text, TKernElement* element) {
    const int at = DesignPageCount() + index;
    // A change can name an item that has no page; it is ignored.
    if (at >= PageControl->count()) return;
    std::string caption;
    // The text of a date filter goes through the data module, which translates it from the object;
    // other containers, and a date filter while there is no module, have the ready text
    // translated.
    auto* filter = dynamic_cast<TDateFilterContainer*>(ObjectOf(element));
    if (filter && dbmMultilizer())
        caption = dbmMultilizer()->TranslateObjectText(filter);
    else
        caption = Translate(text);
    PageControl->setTabText(at, ToQString(caption));
}

// Returns to the remembered page if it survived, then brings the stored page number in line. If
// page 3 was shown and one container page was put in front of it, the page is now at 4 while the
// attribute still says 3, so 4 is written. A stored -1 becomes 0. Painting resumes last, so the
// steps in between stay unseen.
void TfrmUserEintrag::ctaContainerTabsAfterMakeUptodate() {
    if (rememberedPage_ && PageControl->indexOf(rememberedPage_) >= 0) PageControl->setCurrentWidget(rememberedPage_);
    if (ActivePageAttribute()->GetAsInteger() == -1) ActivePageAttribute()->SetAsInteger(0);
    // Pages put in front of the shown one move it without a page change.
    else if (ActivePageAttribute()->GetAsInteger() != PageControl->currentIndex())
        ActivePageAttribute()->SetAsInteger(PageControl->currentIndex());
    setUpdatesEnabled(true);
}

// ------------------------------------------------------------ the folders

void TfrmUserEintrag::btnAddToOrdnerClick() {
    TUserEintrag* entry = GetEintrag();
    if (!entry) return;
    auto* take = new QPushButton(Tr("Übernehmen"));
    take->setObjectName("btnUebernehmen");
    take->setFixedWidth(75);
    const auto add = [entry](TKernObject* chosen) {
        auto* folder = dynamic_cast<TAbstractOrdner*>(chosen);
        if (!folder) return;
        // The folder's link check comes before the entry is touched, so that a refusal raised
        // there leaves the links as they were.
        folder->CheckLinkMember("ordEintraege", entry, kLinkAdd, true);
        entry->ordnerMember()->AddKernObject(folder);
    };
    connect(take, &QPushButton::clicked, this, [take, add] {
        RunReported([take, add] {
            // The button does not know its dialog; it climbs its parents until it meets the
            // chooser and takes the folder selected there at this moment. With no chooser above
            // it, nothing happens.
            for (QWidget* at = take->parentWidget(); at; at = at->parentWidget())
                if (auto* chooser = dynamic_cast<TfrmSelectOrdner*>(at)) {
                    add(chooser->Selected());
                    return;
                }
        });
    });
    TKernObject* chosen = ChooseFolder()(this, entry->ClassType(), take);
    // The button belongs to this method. A chooser may place it in its own window but has to leave
    // it alive when it returns.
    delete take;
    add(chosen);
}

// Acts on the grid's current row. Only a TOrdner can be removed here; another kind of abstract
// folder in the list is left alone.
void TfrmUserEintrag::btnRemoveFromOrdnerClick() {
    TUserEintrag* entry = GetEintrag();
    auto* folder = dynamic_cast<TAbstractOrdner*>(hdlInOrdnern.GetCurrentElement());
    if (!entry || !dynamic_cast<TOrdner*>(folder)) return;
    folder->CheckLinkMember("ordEintraege", nullptr, kLinkRemove, true);
    entry->ordnerMember()->Remove(folder);
}

// ------------------------------------------------------------ the document path

void TfrmUserEintrag::edtDokPfadButtonClick() {
    TUserEintrag* entry = GetEintrag();
    // Without the write right the button does nothing, whereas text typed into the edit raises an
    // error in the renderer.
    if (!entry || !entry->CheckRight(BusinessSession(), kRightWrite, "xDokPfad")) return;
    // Starts from the path in effect for the entry, which need not be its own. It is stored as the
    // entry's own path only after a confirmed choice.
    std::string directory = entry->DokPfadMember()->GetAsString();
    dlgFolderExplorer.SetSelectedDir(directory);
    if (!ChooseDirectory()(this, directory)) return;
    entry->SetDokPfad(directory);
}

// Hands the form's root object, not just an entry, to the command registered under this name. The
// command lives until the end of this method.
void TfrmUserEintrag::btnOpenPathClick() {
    TKernObject* root = GetRootObject();
    if (!root) return;
    std::unique_ptr<TCommand> command = TCmdFactory::CreateCommand("CMDOPENDOKPFAD");
    if (!command) return;
    if (auto* kern = dynamic_cast<TCmdKern*>(command.get())) kern->SetElement(root);
    command->Execute();
}

// ------------------------------------------------------------ the additional fields

void TfrmUserEintrag::FreeFieldRows() { fieldRows_.clear(); }

// Throws all rows away and builds them again from the entry's field definitions, in list order.
// This runs when the entry changes and when something subscribed to below does, so controls and
// their unsaved state do not outlive a run.
void TfrmUserEintrag::queZusatzfelderMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    FreeFieldRows();
    // Null in a run that should not subscribe anew; the calls below then read without adding a
    // subscription.
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    // Before the check for an entry, so that an empty form also notices when it is given one.
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TUserEintrag* entry = GetEintrag();
    if (!entry) return;
    TKernObjectList* definitions = entry->ZusatzfeldklassenMember();
    if (watch) definitions->DefaultSubscribe(watch, RequestResubscribe);
    QWidget* parent = GetZusatzfelderPanel();
    for (int i = 0; i < definitions->Count(); ++i) {
        auto* definition = dynamic_cast<TZusatzfeldKlasse*>(definitions->GetKernObject(i));
        if (!definition) continue;
        if (ZusatzfeldVisible(definition, entry, subscriber, resubscribe)) {
            auto row = std::make_unique<TFieldRow>();
            row->Definition = definition;
            row->Panel = new QWidget(parent);
            row->Panel->setObjectName(ToQString("pnlZusatzfeld" + definition->FieldNameMember()->GetAsString()));
            if (auto* layout = dynamic_cast<QBoxLayout*>(parent->layout())) layout->addWidget(row->Panel);
            BuildRow(*row, definition);
            row->Panel->show();
            fieldRows_.push_back(std::move(row));
        }
        // Done for hidden definitions too: caption, selection kind, order and type all shape the
        // rows, and a change to one of them has to rebuild the page.
        if (watch) {
            definition->SubscribeToStringRepresentation(1, watch, RequestResubscribe);
            definition->AuswahltypMember()->DefaultSubscribe(watch, RequestResubscribe);
            definition->OrderIdxMember()->DefaultSubscribe(watch, RequestResubscribe);
            definition->FieldTypeMember()->DefaultSubscribe(watch, RequestResubscribe);
        }
    }
}

// Fills one row according to the field's type. Unusable names and unreadable values are dealt with
// first and return early; after that each type makes its control, sets expression and options, and
// binds it to a handle.
void TfrmUserEintrag::BuildRow(TFieldRow& row, TZusatzfeldKlasse* definition) {
    QWidget* panel = row.Panel;
    for (QObject* child : panel->children()) delete child;
    const int type = definition->FieldTypeMember()->GetAsInteger();
    const std::string expression = ZusatzfeldValueExpression(type, definition->FieldNameMember()->GetAsString());
    const int height = ZusatzfeldRowHeight(type);
    // Two cases end here with a row of no height: an unknown type, which also has height 0 and
    // passes silently, and a known type whose name does not fit. The second is logged once per
    // name, as the rows are rebuilt often and insert reports only the first time.
    if (expression.empty()) {
        panel->setFixedHeight(0);
        const std::string name = definition->FieldNameMember()->GetAsString();
        if (height > 0 && loggedUnreadableNames_.insert(name).second)
            LogWarn("gui", "additional field without a row: its name \"" + name + "\" fits no expression text");
        return;
    }
    panel->setFixedHeight(height);
    // The value expression answers only a value that exists: a field the
    // user may write gets its (empty) value object, so that the control can
    // take the first input.
    const std::string fieldName = definition->FieldNameMember()->GetAsString();
    // A new value is emptied again, so that a number or date nobody has entered shows blank
    // instead of its initial value. A Bool keeps the value it was made with.
    if (TUserEintrag* shown = GetEintrag())
        if (!shown->FindZusatzfeld(fieldName) && shown->CheckRight(BusinessSession(), kRightWrite, fieldName))
            if (TZusatzfeld* made = shown->GetZusatzfeldInstance(fieldName); made && type != zftWahrFalsch)
                if (auto* value = dynamic_cast<TKernAttribute*>(made->GetMember(nullptr, RequestReevaluate)))
                    if (!value->IsNull()) value->SetToNull();
    const std::string caption = Translate(definition->GetStringRepresentation(1));
    // The grid's designed 393 gives 393 - 153 = 240, the minimum; a grid of 433 gives 280, so the
    // controls grow with the grid above them.
    const int width = std::max(kFieldControlWidth, grdInOrdnern->width() - 153);
    const bool selection = definition->AuswahltypMember()->GetAsInteger() != kAuswahlKeine;
    // Top plus height has to fit the row's height from ZusatzfeldRowHeight: a memo takes 66 of 69,
    // an image 120 of 125, the one-line edits 21 of 24 and a check box 3 + 17 = 20 of 24.
    const auto place = [&](QWidget* control, int top, int controlHeight) {
        control->setGeometry(kFieldControlLeft, top, width, controlHeight);
    };
    // A value the user may not read shows masked, whatever its type.
    TUserEintrag* entry = GetEintrag();
    // Stands before the switch, so that no control with the value's expression is ever made for
    // such a field. The masked edit has no expression at all, and the row shrinks to one line even
    // where a text or image would need more.
    if (entry && !entry->CheckRight(BusinessSession(), kRightRead, fieldName)) {
        (new QLabel(ToQString(caption + ":"), panel))->setGeometry(8, 3, 148, 17);
        auto* masked = new TKernEdit(panel, "edtZusatzfeld");
        masked->KernProperties().SetRenderer(&rndUnreadable_);
        masked->SetReadOnly(true);
        masked->Binding().SetKernHandle(&KernExpressionHandle);
        place(masked, 0, 21);
        panel->setFixedHeight(24);
        for (QObject* child : panel->children())
            if (auto* widget = qobject_cast<QWidget*>(child)) widget->show();
        return;
    }
    // A check box carries the caption as its own text.
    if (type != zftWahrFalsch) {
        auto* label = new QLabel(ToQString(caption + ":"), panel);
        label->setGeometry(8, 3, 148, 17);
    }
    switch (type) {
        case zftWahrFalsch: {
            auto* box = new TKernCheckBox(panel, "chkZusatzfeld");
            box->setText(ToQString(caption));
            box->KernProperties().SetExpression(expression);
            // Applied with each change, as for the selection combo further down, since one click
            // is already the complete input.
            box->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
            box->Binding().SetKernHandle(&KernExpressionHandle);
            place(box, 3, 17);
            break;
        }
        case zftDatum: {
            auto* date = new TXonKernDatePickerEdit(panel, "dtpZusatzfeld");
            date->KernProperties().SetExpression(expression);
            date->Binding().SetKernHandle(&KernExpressionHandle);
            place(date, 0, 21);
            break;
        }
        case zftText: {
            auto* memo = new TKernMemo(panel, "memZusatzfeld");
            memo->KernProperties().SetExpression(expression);
            memo->KernProperties().SetRepresentation(1);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->Binding().SetKernHandle(&KernExpressionHandle);
            place(memo, 0, 66);
            break;
        }
        case zftBild: {
            auto* image = new TKernImage(panel, "imgZusatzfeld");
            image->SetStretchMode(TKernStretchMode::bsmStretchProportional);
            image->KernProperties().SetExpression(expression);
            image->Binding().SetKernHandle(&KernExpressionHandle);
            image->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(image, &QWidget::customContextMenuRequested, this, [this, image](const QPoint& at) {
                // The menu is shared, so its target and the state of its actions are set right
                // before it opens.
                popupImagePopup(image);
                popupImage->exec(image->mapToGlobal(at));
            });
            place(image, 0, 120);
            break;
        }
        case zftObjekt: {
            // An object field needs a handle of its own: it resolves the expression to the
            // reference, and the link edit is bound to that result without an expression. That is
            // why RunAuswahl gets an empty expression below.
            row.Handle = std::make_unique<TKernExpressionHandle>();
            row.Handle->SetName("hdlZusatzfeld");
            row.Handle->SetExpression(expression);
            row.Handle->SetKernHandle(&KernExpressionHandle);
            auto* edit = new TKernLinkEdit(panel, "edtZusatzfeld");
            edit->KernProperties().SetDropMode(TKernDropMode::bdpReplace);
            edit->Binding().SetKernHandle(row.Handle.get());
            // The filter and the property belong together: eventFilter opens the referenced object
            // on a double click only for edits marked this way.
            edit->installEventFilter(this);
            edit->setProperty("opensObject", true);
            if (selection) {
                edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
                edit->SetShowRemoveButton(true);
                edit->Rules().RendererControlsButton = true;
                // The raw pointer stays valid as long as the button exists, because TFieldRow
                // deletes its panel before its handle.
                TKernElementHandle* handle = row.Handle.get();
                edit->Rules().OnButtonClick = [this, handle, definition] {
                    RunReported([&] { RunAuswahl(handle, "", definition); });
                };
                // Keeping a reference to the row is sound because the row lives on the heap:
                // moving the unique_ptr into fieldRows_ does not change its address.
                edit->Rules().OnRemoveButtonClick = [this, &row] { RunReported([&] { RemoveObjectReference(row); }); };
            }
            place(edit, 0, 21);
            break;
        }
        case zftAuswahl: {
            auto* combo = new TxonAuswahlCombo(panel, "cmbZusatzfeld");
            QStringList items;
            // The definition's expression holds the choices, separated by commas: "A, B ,C" gives
            // A, B and C. Empty parts are kept, so "A,,B" gives three items and B stays the third.
            for (const QString& item : ToQString(definition->ExpressionMember()->GetAsString()).split(','))
                items << item.trimmed();
            combo->addItems(items);
            combo->KernProperties().SetExpression(expression);
            combo->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
            combo->SetKernHandle(&KernExpressionHandle);
            place(combo, 0, 21);
            break;
        }
        // Plain text, whole numbers, minutes and amounts share this edit and differ in renderer
        // and alignment. Codes beyond the table do not get here, since their expression is empty
        // and they returned above.
        default: {
            auto* edit = new TKernEdit(panel, "edtZusatzfeld");
            edit->KernProperties().SetExpression(expression);
            if (type == zftMinuten)
                edit->KernProperties().SetRenderer(renderers_.Find("dbmQOR", "MinuteRenderer"));
            else if (type == zftFestkommazahl)
                edit->KernProperties().SetRenderer(renderers_.Find("dbmQOR", "TwoDigitCurrencyRenderer"));
            if (type == zftGanzzahl || type == zftMinuten || type == zftFestkommazahl)
                edit->SetAlignment(TKernAlignment::Right);
            if (selection) {
                edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
                // The expression is captured by value because the button is clicked long after
                // this method has ended.
                edit->OnButtonClick = [this, expression, definition] {
                    RunReported([&] { RunAuswahl(&KernExpressionHandle, expression, definition); });
                };
            }
            edit->Binding().SetKernHandle(&KernExpressionHandle);
            place(edit, 0, 21);
            break;
        }
    }
    for (QObject* child : panel->children())
        if (auto* widget = qobject_cast<QWidget*>(child)) widget->show();
}

// Finds the member behind a field and starts the selection for it. With an empty expression the
// handle's value is the member itself, as for object fields; otherwise the expression is evaluated
// on the entry.
void TfrmUserEintrag::RunAuswahl(TKernElementHandle* handle, const std::string& expression,
                                 TZusatzfeldKlasse* definition) {
    TKernElement* value = handle ? handle->GetValue() : nullptr;
    if (!value) return;
    const auto memberOf = [&] {
        TKernElement* target = expression.empty() ? value : value->EvaluateExpressionAsDirectElement(expression);
        auto* member = dynamic_cast<TKernMember*>(target);
        // Only a member that belongs to an additional field is accepted, and this check is what
        // makes the static_cast below valid.
        return member && dynamic_cast<TZusatzfeld*>(member->GetOwningObject()) ? member : nullptr;
    };
    TKernMember* member = memberOf();
    if (!member) return;
    auto* field = static_cast<TZusatzfeld*>(member->GetOwningObject());
    DoAuswahl(member, definition->FieldNameMember()->GetAsString(), definition->AuswahltypMember()->GetAsInteger(),
              definition->ExpressionMember()->GetAsString(), field->UserEintragObject());
}

// Empties the reference of an object field, provided the user may modify it. A row without a
// handle, or a handle that holds no reference, is passed over.
void TfrmUserEintrag::RemoveObjectReference(TFieldRow& row) {
    auto* reference = row.Handle ? dynamic_cast<TKernObjectReference*>(row.Handle->GetValue()) : nullptr;
    if (!reference) return;
    if (!MemberMayModify(reference, "")) return;
    reference->SetKernObject(nullptr);
}

// ------------------------------------------------------------ the image pop-up

void TfrmUserEintrag::popupImagePopup(TKernImage* image) {
    popupControl_ = image;
    const bool may = image && !image->IsReadOnly();
    TKernAbstractViewAdapter* viewer = image ? image->Viewer() : nullptr;
    const bool holds = viewer && !viewer->IsEmpty();
    itmLoadImage->setEnabled(may);
    itmDeleteImage->setEnabled(holds && may);
    itmSaveImage->setEnabled(holds && image && !image->IsAccessDenied());
}

void TfrmUserEintrag::itmLoadImageClick() {
    // The entry is needed just for its document path, the folder in which the dialog opens.
    TUserEintrag* entry = GetEintrag();
    if (!popupControl_ || !entry) return;
    const std::string file =
        ChooseImageFile()(this, false, entry->DokPfadMember()->GetAsString(),
                          "All (*.png;*.jpg;*.jpeg;*.bmp)|*.png;*.jpg;*.jpeg;*.bmp|PNG graphics from DevExpress "
                          "(*.png)|*.png|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps "
                          "(*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles "
                          "(*.wmf)|*.wmf",
                          "");
    // The file goes into the control and not straight into the attribute, so storing it is left to
    // the control.
    if (!file.empty()) popupControl_->LoadFromFile(file);
}

void TfrmUserEintrag::itmSaveImageClick() {
    TUserEintrag* entry = GetEintrag();
    TKernAbstractViewAdapter* viewer = popupControl_ ? popupControl_->Viewer() : nullptr;
    if (!viewer || !entry) return;
    // Filter and extension come from the adapter of the image currently held, so the dialog offers
    // the file type that fits it.
    const std::string file = ChooseImageFile()(this, true, entry->DokPfadMember()->GetAsString(),
                                               viewer->AdapterClass().FileFilter(),
                                               viewer->AdapterClass().DefaultExtension());
    if (!file.empty()) viewer->SaveToFile(file);
}

// The control knows only handle and expression, so the attribute is found by evaluating the
// expression on the handle's value, as the control does for display. The right is asked again
// here, since the menu's state dates from when it was opened.
void TfrmUserEintrag::itmDeleteImageClick() {
    if (!popupControl_) return;
    TKernElement* value = popupControl_->Binding().GetKernHandle() ? popupControl_->Binding().GetKernHandle()->GetValue()
                                                                    : nullptr;
    if (!value) return;
    auto* attribute =
        dynamic_cast<TKernAttribute*>(value->EvaluateExpressionAsDirectElement(popupControl_->KernProperties().GetExpression()));
    if (!attribute || !MemberMayModify(attribute, "")) return;
    attribute->SetToNull();
}

// ------------------------------------------------------------ the hint

void TfrmUserEintrag::queValidHintMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
    TUserEintrag* entry = GetEintrag();
    if (!entry) {
        imgIcon->setToolTip({});
        return;
    }
    // A changed text only needs to be read again, while a changed entry also needs new
    // subscriptions; hence the two different requests.
    if (watch) entry->HintIsValidMember()->DefaultSubscribe(watch, RequestReevaluate);
    imgIcon->setToolTip(ToQString(entry->HintIsValidMember()->GetAsString()));
}

// ------------------------------------------------------------ the keywords

bool TfrmUserEintrag::MayWriteOrdner(TUserEintrag* entry) {
    return entry && entry->CheckRight(BusinessSession(), kRightWrite, "ordner");
}

// Brings the keyword groups in line with the entry's keyword folders. Existing panels are reused
// by position: folder k takes panel k whatever it showed before, missing ones are added and
// surplus ones deleted. With 3 panels and 2 folders, the first two are refilled and the third
// goes.
void TfrmUserEintrag::queStichworteMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe) {
    TUserEintrag* entry = GetEintrag();
    if (!entry) return;
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    if (watch) {
        KernExpressionHandle.GetValueElement()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
        entry->ordnerMember()->DefaultSubscribe(watch, RequestResubscribe);
    }
    const std::vector<TOrdner*> folders = KeywordFolders(entry, CurrentLogin(), subscriber, resubscribe);
    const bool mayWrite = MayWriteOrdner(entry);
    QWidget* groups = pnlStichwortScroll->widget();
    auto* layout = static_cast<QVBoxLayout*>(groups->layout());
    std::vector<QWidget*> panels;
    // Qt lists children in order of creation, and new panels are added only at the end, so panel k
    // here is also the k-th in the layout. The cast skips the layout, which is a child as well.
    for (QObject* child : groups->children())
        if (auto* panel = qobject_cast<QWidget*>(child)) panels.push_back(panel);
    // Setting check marks and combo items below emits the same signals as a user's click. While
    // this flag is set the slots ignore them; otherwise filling the page would write folders to
    // the entry.
    fillingKeywords_ = true;
    for (size_t k = 0; k < folders.size(); ++k) {
        QWidget* panel = k < panels.size() ? panels[k] : nullptr;
        QGroupBox* group = panel ? panel->findChild<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (!panel) {
            panel = new QWidget(groups);
            panel->setObjectName("pnlStichwortGruppe");
            auto* border = new QVBoxLayout(panel);
            border->setContentsMargins(6, 6, 6, 6);
            group = new QGroupBox(panel);
            group->setObjectName("grpStichwort");
            border->addWidget(group);
            layout->insertWidget(static_cast<int>(k), panel);
            panels.push_back(panel);
        }
        TOrdner* folder = folders[k];
        // Title, subfolders and the exclusive flag determine how a group looks. A new title only
        // needs a new run, the other two also new subscriptions.
        if (watch) {
            folder->BezeichnungMember()->DefaultSubscribe(watch, RequestReevaluate);
            folder->SubordnerMember()->DefaultSubscribe(watch, RequestResubscribe);
            folder->ExclusiveMember()->DefaultSubscribe(watch, RequestResubscribe);
        }
        group->setTitle(Escaped(Translate(folder->BezeichnungMember()->GetAsString())));
        int height = 0;
        FillKeywordGroup(group, folder, entry, mayWrite, height, subscriber, resubscribe);
        panel->setFixedHeight(height);
        panel->show();
    }
    fillingKeywords_ = false;
    for (size_t k = folders.size(); k < panels.size(); ++k) delete panels[k];
    // An entry with no keyword folder, or one whose folders the user may not read, has no keyword
    // page.
    PageControl->setTabVisible(PageControl->indexOf(tabStichworte), !folders.empty());
}

// Fills one group as check boxes, or as a combo with a remove button if the folder is exclusive. A
// reused group may still hold the other kind of control, so each branch clears what it cannot use.
// The caller gets the panel's height through the reference.
void TfrmUserEintrag::FillKeywordGroup(QGroupBox* group, TOrdner* folder, TUserEintrag* entry, bool mayWrite,
                                       int& height, TKernSubscriber* subscriber, bool resubscribe) {
    const std::vector<TOrdner*> keywords = Keywords(folder, subscriber, resubscribe);
    TKernMultiLink* carried = entry->ordnerMember();
    const bool exclusive = IsTrue(folder->ExclusiveMember());
    std::vector<QWidget*> children;
    for (QObject* child : group->children())
        if (auto* widget = qobject_cast<QWidget*>(child)) children.push_back(widget);
    height = KeywordGroupHeight(exclusive, static_cast<int>(keywords.size()));
    // A new group has not been laid out yet, so the viewport decides: 640 less 12 for the panel's
    // borders (6 on each side) is 628, less 10 at the left and right gives rows of 608.
    const int rowWidth = std::max(group->width(), pnlStichwortScroll->viewport()->width() - 12) - 2 * kKeywordRowLeft;
    if (!exclusive) {
        std::vector<QCheckBox*> boxes;
        for (QWidget* child : children)
            if (auto* box = qobject_cast<QCheckBox*>(child))
                boxes.push_back(box);
            else
                delete child;
        for (size_t j = 0; j < keywords.size(); ++j) {
            QCheckBox* box = j < boxes.size() ? boxes[j] : nullptr;
            if (!box) {
                box = new QCheckBox(group);
                box->setObjectName("chkStichwort");
                // Connected once, when the box is made. A reused box keeps its connection, and the
                // slot reads the keyword from the property, which is renewed at each fill.
                connect(box, &QCheckBox::toggled, this, [this, box] {
                    if (!fillingKeywords_) RunReported([&] { chkStichwortClick(box); });
                });
                boxes.push_back(box);
            }
            // Stored as a void pointer made from TOrdner*, so it must be read back as exactly that
            // type, as KeywordOf does. Casting it to another class could yield a wrong address.
            box->setProperty("keyword", QVariant::fromValue(static_cast<void*>(keywords[j])));
            box->setText(Escaped(Translate(keywords[j]->BezeichnungMember()->GetAsString())));
            // Box j starts at 16 + 16 * j: the third at 48, ending at 64, and 8 below that the
            // group ends, matching KeywordGroupHeight.
            box->setGeometry(kKeywordRowLeft, kKeywordRowHeight + kKeywordRowHeight * static_cast<int>(j),
                             std::max(rowWidth, box->sizeHint().width()), kKeywordRowHeight);
            box->setChecked(carried->IndexOf(keywords[j]) >= 0);
            box->setEnabled(mayWrite);
            box->show();
        }
        // Boxes left over from a folder with more keywords.
        for (size_t j = keywords.size(); j < boxes.size(); ++j) delete boxes[j];
        return;
    }
    QComboBox* combo = nullptr;
    QToolButton* remove = nullptr;
    for (QWidget* child : children) {
        if (auto* found = qobject_cast<QComboBox*>(child)) combo = found;
        else if (auto* button = qobject_cast<QToolButton*>(child)) remove = button;
    }
    // No combo means the group is new or showed check boxes before; either way it is emptied
    // first. The remove button is reset too, as it may have been among the deleted children.
    if (!combo) {
        for (QWidget* child : children) delete child;
        remove = nullptr;
        combo = new QComboBox(group);
        combo->setObjectName("cmbStichwort");
        combo->setGeometry(kKeywordRowLeft, kKeywordRowHeight, kKeywordComboWidth, 21);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
            if (!fillingKeywords_) RunReported([&] { StichwortComboChange(combo); });
        });
    }
    // Index of the first keyword that the entry carries: with A, B and C offered and B and C
    // carried it is 1. It stays -1 if none is carried, and the combo then shows no selection.
    int selected = -1;
    for (size_t j = 0; j < keywords.size(); ++j) {
        const QString text = ToQString(Translate(keywords[j]->BezeichnungMember()->GetAsString()));
        const QVariant data = QVariant::fromValue(static_cast<void*>(keywords[j]));
        // Items are overwritten in place and only the difference in number is added or removed, so
        // a combo that is being refilled does not run empty in between.
        if (static_cast<int>(j) < combo->count()) {
            combo->setItemText(static_cast<int>(j), text);
            combo->setItemData(static_cast<int>(j), data);
        } else {
            combo->addItem(text, data);
        }
        if (selected < 0 && carried->IndexOf(keywords[j]) >= 0) selected = static_cast<int>(j);
    }
    while (combo->count() > static_cast<int>(keywords.size())) combo->removeItem(combo->count() - 1);
    combo->setCurrentIndex(selected);
    combo->setEnabled(mayWrite);
    combo->show();
    if (resubscribe && subscriber) folder->InclusiveMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    // In an inclusive folder the choice can be changed but not withdrawn, so a button left from an
    // earlier fill is deleted.
    if (IsTrue(folder->InclusiveMember())) {
        delete remove;
        return;
    }
    if (!remove) {
        remove = new QToolButton(group);
        remove->setObjectName("btnStichwortRemove");
        remove->setGeometry(kKeywordRowLeft + kKeywordComboWidth + 2, kKeywordRowHeight, 20, 20);
        remove->setIcon(IconByIndex(26));
        if (remove->icon().isNull()) remove->setText(QStringLiteral("×"));
        remove->setToolTip(Tr("Entfernen"));
        connect(remove, &QToolButton::clicked, this, [this, remove] { RunReported([&] { btnStichwortRemoveClick(remove); }); });
    }
    // Without a selection the property is cleared, KeywordOf then gives null and a click does
    // nothing. Otherwise the button would still remove the keyword of an earlier fill.
    remove->setProperty("keyword", selected < 0 ? QVariant() : combo->itemData(selected));
    remove->setEnabled(selected < 0 || mayWrite);
    remove->show();
}

namespace {

// Null for a control without the property, since an invalid variant converts to a null pointer.
TOrdner* KeywordOf(QObject* control) {
    return control ? static_cast<TOrdner*>(control->property("keyword").value<void*>()) : nullptr;
}

}  // namespace

// Runs after the box has toggled, so its state is what the user wants: checked adds the keyword to
// the entry's folders, unchecked removes it.
void TfrmUserEintrag::chkStichwortClick(QWidget* box) {
    TUserEintrag* entry = GetEintrag();
    auto* check = qobject_cast<QCheckBox*>(box);
    TOrdner* keyword = KeywordOf(box);
    if (!entry || !check || !keyword || !MayWriteOrdner(entry)) return;
    if (check->isChecked())
        entry->ordnerMember()->AddKernObject(keyword);
    else
        entry->ordnerMember()->Remove(keyword);
}

void TfrmUserEintrag::StichwortComboChange(QComboBox* combo) {
    TUserEintrag* entry = GetEintrag();
    // Index -1 means that the combo was cleared and names no keyword to add.
    if (!entry || !combo || combo->currentIndex() < 0 || !MayWriteOrdner(entry)) return;
    if (auto* keyword = static_cast<TOrdner*>(combo->currentData().value<void*>()))
        entry->ordnerMember()->AddKernObject(keyword);
}

// Takes the keyword off the entry that was noted on the button when the group was last filled.
void TfrmUserEintrag::btnStichwortRemoveClick(QWidget* button) {
    TUserEintrag* entry = GetEintrag();
    TOrdner* keyword = KeywordOf(button);
    if (!entry || !keyword || !MayWriteOrdner(entry)) return;
    entry->ordnerMember()->Remove(keyword);
}

// A double click on an object field opens the object it refers to and is consumed here, so the
// edit does not also handle it. It is consumed even when the field is empty or no window opener is
// set. Other events go to the base class.
bool TfrmUserEintrag::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && watched->property("opensObject").toBool())
        if (auto* edit = dynamic_cast<TKernLinkEdit*>(watched)) {
            RunReported([edit] {
                if (TKernObject* object = edit->Rules().GetLinkObject())
                    if (OpenInFurtherWindow()) OpenInFurtherWindow()(object);
            });
            return true;
        }
    return TfrmQorKernSingle::eventFilter(watched, event);
}

}  // namespace kalmor
