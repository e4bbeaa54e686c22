/*
 * Lets the user choose, create, edit and delete address templates. The chooser binds a list handle
 * on the stored templates to a set of previews: its adapter reports inserted, changed and deleted
 * items, and the handlers keep a text widget and a template pointer per item. The selection is a
 * template pointer that drives the frames and the buttons. New and Edit lend the template to one
 * shared editor, which loads it into its fields and writes changed fields back on OK, except for
 * the default class, which is written at the click.
 */
#include "gui/business/addresses/frmAdrVorlagen.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "gui/business/addresses/AddressGrids.h"
#include "gui/business/addresses/dlgEditBriefanrede.h"
#include "gui/platform/Guarded.h"
#include "gui/platform/QtText.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// A null object answers false, so callers may pass an unset template. An empty member name asks
// about the object as a whole, a name about that one member.
bool MayWrite(TBusinessClassesRoot* object, const std::string& member = "") {
    return object && object->CheckRight(BusinessSession(), 2, member);
}

// Appends to the list instead of replacing it. Calls for several objects thus build one list
// without repeated names, in the order of first appearance.
void AddMemberNames(TKernObject* object, std::vector<std::string>& names) {
    if (!object) return;
    for (int m = 0; m < object->GetKernMemberCount(); ++m) {
        TKernMember* member = object->InternalMember(m);
        // Keeps plain attributes; links to other objects are no fields to insert into a template.
        if (!member || !dynamic_cast<TKernAttribute*>(member)) continue;
        const std::string name = member->GetKernMemberRTInfo()->GetExpressionName();
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
}

// A null element, an element without value and a value that is no object all give nullptr.
TKernObject* MusterOf(TKernElement* element) {
    return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr);
}

// The subscriber hears of a change of any member of the object.
void SubscribeMembers(TKernObject* object, TKernSubscriber* subscriber) {
    // The address or entry of a layout may be missing, and a null object simply adds no
    // subscription.
    if (!object) return;
    for (int m = 0; m < object->GetKernMemberCount(); ++m)
        if (TKernMember* member = object->InternalMember(m)) member->DefaultSubscribe(subscriber, RequestReevaluate);
}

// The two arrays run in parallel: the caption at an index belongs to the class at the same index.
// The class name also becomes part of the radio button's object name and, from there, the stored
// value, so a new class needs an entry in both.
const char* const kDefaultClasses[] = {"EinfacheAdresse", "Kontakt", "Person", "Firma", "Paar"};
const char* const kDefaultCaptions[] = {"Einfache Adresse", "Kontakt", "Person", "Firma", "Paar"};

}  // namespace

// Lays the previews out in two columns, row by row, each about a quarter of the box. In a box of
// 600 x 400 each is 288 x 188, and index 3 (second column, second row) starts at x = 290, y = 190.
QRect PreviewGeometry(int index, int boxWidth, int boxHeight) {
    const int width = boxWidth / 2 - 12;
    const int height = boxHeight / 2 - 12;
    return QRect(width * (index % 2) + 2, height * (index / 2) + 2, width, height);
}

// ------------------------------------------------------------ the chooser

TfrmAdrVorlagen::TfrmAdrVorlagen(QWidget* owner, TAdressLayout* layout)
    : TfrmBase(owner), ctaPreviews(this, "frmAdrVorlagen.ctaPreviews"), layout_(layout) {
    setObjectName("frmAdrVorlagen");
    setWindowTitle(ToQString(Translate("Druckvorlagen Adresse")));
    auto* label = new QLabel(ToQString(Translate("Vorlage auswählen:")), this);
    pnlDisplay = new QScrollArea(this);
    pnlDisplay->setObjectName("pnlDisplay");
    pnlDisplay->setWidget(new QWidget);
    // The scroll area must not size its content itself; PlacePreviews computes the size from the
    // previews.
    pnlDisplay->setWidgetResizable(false);
    // A resize of the viewport changes the size of each preview, so the filter has to place them
    // anew.
    pnlDisplay->viewport()->installEventFilter(this);
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(ToQString(Translate(caption)), this);
        b->setObjectName(name);
        return b;
    };
    btnNew = button("btnNew", "&Neu...");
    btnEdit = button("btnEdit", "&Bearbeiten...");
    btnDelete = button("btnDelete", "&Löschen");
    btnCancel = button("btnCancel", "&Abbrechen");
    btnOK = button("btnOK", "Übe&rnehmen");
    btnOK->setDefault(true);
    connect(btnNew, &QPushButton::clicked, this, [this] { Guarded([this] { btnNewClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { Guarded([this] { btnEditClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Guarded([this] { btnDeleteClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(btnNew);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOK);
    auto* main = new QVBoxLayout(this);
    main->addWidget(label);
    main->addWidget(pnlDisplay, 1);
    main->addLayout(buttons);
    resize(620, 480);

    // One preview a stored template, its text the template applied to the
    // layout, renewed when the template or the layout changes.
    rndPreview.OnGetAsString = [this](TKernDirectElement* element, int32_t, const std::string&) {
        auto* muster = dynamic_cast<TAdressmuster*>(MusterOf(element));
        // An item that is no template renders as an empty text.
        return muster ? muster->GetMusterText(layout_) : std::string();
    };
    // The text depends on the template and on the layout with its address and entry, so the
    // subscription covers the members of these four objects. A dependency left out here would
    // leave a stale preview after a change.
    rndPreview.OnSubscribe = [this](TKernElement* element, int32_t, const std::string&, TKernSubscriber* subscriber) {
        if (!subscriber) return;
        SubscribeMembers(MusterOf(element), subscriber);
        SubscribeMembers(layout_, subscriber);
        if (layout_) {
            SubscribeMembers(layout_->AdresseObject(), subscriber);
            SubscribeMembers(layout_->EintragObject(), subscriber);
        }
    };
    ctaPreviews.GetKernItemProperties().SetRenderer(&rndPreview);
    ctaPreviews.OnItemInserted = [this](int index, const std::string& text, TKernElement* element) {
        ctaPreviewsItemInserted(index, text, element);
    };
    ctaPreviews.OnItemChanged = [this](int index, const std::string& text, TKernElement* element) {
        ctaPreviewsItemChanged(index, text, element);
    };
    ctaPreviews.OnItemDeleted = [this](int index) { ctaPreviewsItemDeleted(index); };
    ctaPreviews.OnAfterMakeUptodate = [this] { ctaPreviewsAfterMakeUptodate(); };
    hdlMuster.SetName("hdlMuster");
    hdlMuster.SetExpression("adressmuster");
    ctaPreviews.SetKernHandle(&hdlMuster);
    // The root comes last: by now renderer, handlers, expression and handle are in place, so no
    // item can be reported before its handler exists.
    hdlMuster.SetRoot(TKernSystem::DefaultSystem());
    UpdateButtons();
}

TfrmAdrVorlagen::~TfrmAdrVorlagen() {
    // The adapter is detached first, so that clearing the root no longer reaches the handlers of a
    // dialog that is being destroyed.
    ctaPreviews.SetKernHandle(nullptr);
    hdlMuster.SetRoot(nullptr);
}

void TfrmAdrVorlagen::ctaPreviewsItemInserted(int index, const std::string& text, TKernElement* element) {
    auto* preview = new QPlainTextEdit(pnlDisplay->widget());
    preview->setObjectName("memPreview");
    preview->setReadOnly(true);
    preview->setFrameShape(QFrame::NoFrame);
    preview->setPlainText(text.empty() ? QStringLiteral("test") : ToQString(text));
    // Mouse presses on a text edit arrive at its viewport, so the filter that selects a preview
    // must watch that one.
    preview->viewport()->installEventFilter(this);
    // A child created after its parent became visible stays hidden until it is shown explicitly.
    preview->show();
    // Limits the index to the valid insert positions: with three previews, an index of 7 becomes 3
    // and appends.
    const auto at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(previews_.size())));
    // previews_ and templates_ must stay equally long and in the same order, since a shared index
    // ties a widget to its template. Each insert and erase therefore changes both.
    previews_.insert(previews_.begin() + static_cast<std::ptrdiff_t>(at), preview);
    templates_.insert(templates_.begin() + static_cast<std::ptrdiff_t>(at),
                      dynamic_cast<TAdressmuster*>(MusterOf(element)));
}

void TfrmAdrVorlagen::ctaPreviewsItemChanged(int index, const std::string& text, TKernElement* element) {
    if (index < 0 || index >= static_cast<int>(previews_.size())) return;
    previews_[static_cast<size_t>(index)]->setPlainText(ToQString(text));
    // The pointer is renewed along with the text, as the item at this position may now stand for
    // another template.
    templates_[static_cast<size_t>(index)] = dynamic_cast<TAdressmuster*>(MusterOf(element));
}

void TfrmAdrVorlagen::ctaPreviewsItemDeleted(int index) {
    if (index < 0 || index >= static_cast<int>(previews_.size())) return;
    const auto at = static_cast<std::ptrdiff_t>(index);
    // Deleting the widget also takes it out of its parent. The erase that follows removes the
    // pointer, so that PlacePreviews does not touch a destroyed widget.
    delete previews_[static_cast<size_t>(index)];
    previews_.erase(previews_.begin() + at);
    templates_.erase(templates_.begin() + at);
}

// Runs once the item reports are through and brings selection, places and frames in line with the
// new list.
void TfrmAdrVorlagen::ctaPreviewsAfterMakeUptodate() {
    // Compares pointers without using the template, so this also works when the selected one has
    // been deleted.
    if (std::find(templates_.begin(), templates_.end(), current_) == templates_.end()) current_ = nullptr;
    PlacePreviews();
    // Called even for an unchanged selection: a newly inserted preview has no frame yet, and the
    // buttons may need another state.
    SetCurrent(current_);
}

void TfrmAdrVorlagen::PlacePreviews() {
    const QSize box = pnlDisplay->viewport()->size();
    int bottom = 0;
    for (size_t i = 0; i < previews_.size(); ++i) {
        const QRect place = PreviewGeometry(static_cast<int>(i), box.width(), box.height());
        previews_[i]->setGeometry(place);
        // Collects the lowest edge of the previews plus a margin of 2, which becomes the height of
        // the scrolled content.
        bottom = std::max(bottom, place.bottom() + 2);
    }
    // The content is at least as high as the viewport; more than two rows make it higher and so
    // scrollable.
    pnlDisplay->widget()->resize(box.width(), std::max(bottom, box.height()));
}

// Frames the preview of the selected template and clears the frame of the others, then adapts the
// buttons. nullptr means no selection.
void TfrmAdrVorlagen::SetCurrent(TAdressmuster* muster) {
    current_ = muster;
    for (size_t i = 0; i < previews_.size(); ++i)
        previews_[i]->setFrameShape(templates_[i] == current_ ? QFrame::Box : QFrame::NoFrame);
    UpdateButtons();
}

// Without a selection only New is enabled. With one, the three buttons follow the write right on
// the selected template.
void TfrmAdrVorlagen::UpdateButtons() {
    btnNew->setEnabled(true);
    btnEdit->setEnabled(false);
    btnDelete->setEnabled(false);
    if (!current_) return;
    const bool mayWrite = MayWrite(current_);
    btnEdit->setEnabled(mayWrite);
    btnDelete->setEnabled(mayWrite);
    btnNew->setEnabled(mayWrite);
}

bool TfrmAdrVorlagen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnlDisplay->viewport() && event->type() == QEvent::Resize) PlacePreviews();
    // A press outside the previews matches no viewport, so the selection stays. The event is
    // passed on, and the text edit still handles the press itself.
    if (event->type() == QEvent::MouseButtonPress)
        for (size_t i = 0; i < previews_.size(); ++i)
            if (previews_[i]->viewport() == watched) SetCurrent(templates_[i]);
    return TfrmBase::eventFilter(watched, event);
}

// The editor is shared and outlives this call. It is emptied after exec, so that it keeps no
// pointer to a template or layout that may be gone later.
void TfrmAdrVorlagen::EditTemplate(TAdressmuster* muster) {
    TfrmAdrLayout& editor = AddressTemplateEditor();
    editor.SetTemplate(muster, layout_);
    editor.exec();
    editor.SetTemplate(nullptr, nullptr);
    // Selects the edited template. If a new one has no preview yet, no frame is drawn here, and
    // ctaPreviewsAfterMakeUptodate sets it once the preview exists.
    SetCurrent(muster);
}

// The object is created before the editor opens, because the editor reads and writes the members
// of an existing template.
void TfrmAdrVorlagen::btnNewClick() {
    EditTemplate(
        static_cast<TAdressmuster*>(TKernSystem::DefaultSystem()->CreateNewObjectByExpressionName("Adressmuster")));
}

void TfrmAdrVorlagen::btnEditClick() {
    if (current_) EditTemplate(current_);
}

void TfrmAdrVorlagen::btnDeleteClick() {
    if (!current_) return;
    if (!AskYesNo(Translate("Wollen Sie die aktuell markierte Vorlage wirklich löschen?"))) return;
    TAdressmuster* muster = current_;
    // The selection is dropped before the deletion, so that handlers running during Delete find no
    // pointer to the vanishing template.
    current_ = nullptr;
    muster->Delete();
    UpdateButtons();
}

// The result is nullptr on Cancel and also on OK without a selection. The template is no property
// of the chooser, which is freed on return.
TAdressmuster* ChooseAdressmuster(QWidget* owner, TAdressLayout* layout) {
    auto chooser = std::make_unique<TfrmAdrVorlagen>(owner, layout);
    return chooser->exec() == QDialog::Accepted ? chooser->Current() : nullptr;
}

// ------------------------------------------------------------- the editor

TfrmAdrLayout::TfrmAdrLayout(QWidget* owner) : TfrmBase(owner) {
    setObjectName("frmAdrLayout");
    setWindowTitle(ToQString(Translate("Adress-Layout")));
    auto* title = new QLabel(ToQString(Translate("Vorlagen-Editor")), this);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    title->setFont(big);
    auto* grid = new QGridLayout();
    auto label = [this](const char* text) { return new QLabel(ToQString(Translate(text)), this); };
    edtName = new QLineEdit(this);
    edtName->setObjectName("edtName");
    KernListBox1 = new QListWidget(this);
    KernListBox1->setObjectName("KernListBox1");
    btnInsert = new QPushButton(">>", this);
    btnInsert->setObjectName("btnInsert");
    btnInsert->setToolTip(ToQString(Translate("an Cursor-Position einfügen")));
    btnInsert->setFixedWidth(32);
    memLayoutEdit = new QPlainTextEdit(this);
    memLayoutEdit->setObjectName("memLayoutEdit");
    connect(btnInsert, &QPushButton::clicked, this, [this] { InsertField(); });
    connect(KernListBox1, &QListWidget::itemDoubleClicked, this, [this] { InsertField(); });
    // Builds a line edit with a "..." button in one row. The edit is taken by reference, so the
    // class's own pointer gets set, and the flag tells btnAnredeClick which of the two salutations
    // is meant.
    auto ellipsisEdit = [this](QLineEdit*& edit, const char* name, bool briefanrede) {
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        auto* row = new QHBoxLayout();
        auto* dots = new QToolButton(this);
        dots->setText("...");
        connect(dots, &QToolButton::clicked, this,
                [this, briefanrede] { Guarded([this, briefanrede] { btnAnredeClick(briefanrede); }); });
        row->addWidget(edit, 1);
        row->addWidget(dots);
        return row;
    };
    auto* name = new QFormLayout();
    name->addRow(label("Bezeichnung:"), edtName);
    grid->addWidget(label("Verfügbare Felder:"), 0, 0);
    grid->addWidget(label("Adress-Layout:"), 0, 2);
    grid->addWidget(KernListBox1, 1, 0);
    grid->addWidget(btnInsert, 1, 1, Qt::AlignTop);
    grid->addWidget(memLayoutEdit, 1, 2);
    auto* salutations = new QFormLayout();
    salutations->addRow(label("Anrede:"), ellipsisEdit(edtAnrede, "edtAnrede", false));
    salutations->addRow(label("Briefanrede:"), ellipsisEdit(edtBriefanrede, "edtBriefanrede", true));
    edtGrussformel = new QLineEdit(this);
    edtGrussformel->setObjectName("edtGrussformel");
    salutations->addRow(label("Grussformel:"), edtGrussformel);
    grid->setColumnStretch(2, 1);

    auto* defaults = new QHBoxLayout();
    for (size_t i = 0; i < std::size(kDefaultClasses); ++i) {
        auto* radio = new QRadioButton(ToQString(Translate(kDefaultCaptions[i])), this);
        // The object name, such as "btnPerson", carries the class: SetTemplate compares it and
        // DefaultButtonClick cuts the class out of it again. Renaming a button would change the
        // stored value.
        radio->setObjectName(QString("btn") + kDefaultClasses[i]);
        // With Qt's own exclusivity a checked radio button could not be unchecked by a click. Here
        // that must be possible, to have no default class, so DefaultButtonClick unchecks the
        // others itself.
        radio->setAutoExclusive(false);
        connect(radio, &QRadioButton::clicked, this,
                [this, radio] { Guarded([this, radio] { DefaultButtonClick(radio); }); });
        DefaultButtons.push_back(radio);
        defaults->addWidget(radio);
    }
    defaults->addStretch();
    btnOK = new QPushButton(ToQString(Translate("&OK")), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // The fields are written before the dialog closes, since EditTemplate takes the template
        // away as soon as exec returns.
        Guarded([this] { ApplyEdits(); });
        accept();
    });
    auto* bottom = new QHBoxLayout();
    bottom->addStretch();
    bottom->addWidget(btnOK);

    auto* main = new QVBoxLayout(this);
    main->addWidget(title);
    main->addLayout(name);
    main->addLayout(grid, 1);
    main->addLayout(salutations);
    main->addWidget(label("Diese Adressvorlage als Standard verwenden für"));
    main->addLayout(defaults);
    main->addLayout(bottom);
    resize(600, 460);
}

// Loads the fields from the template. Called with two null pointers it empties them, which
// detaches the editor after use.
void TfrmAdrLayout::SetTemplate(TAdressmuster* muster, TAdressLayout* layout) {
    muster_ = muster;
    layout_ = layout;
    KernListBox1->clear();
    std::vector<std::string> fields;
    if (layout) {
        // The address comes first, so its fields lead the list; a name that the entry has as well
        // appears once.
        AddMemberNames(layout->AdresseObject(), fields);
        AddMemberNames(layout->EintragObject(), fields);
    }
    for (const std::string& field : fields) KernListBox1->addItem(ToQString(field));
    // Takes the getter as a member pointer, so the null test for the template stands in one place
    // for the five texts.
    auto text = [muster](TxonString* (TAdressmuster::*member)() const) {
        return muster ? ToQString((muster->*member)()->GetAsString()) : QString();
    };
    edtName->setText(text(&TAdressmuster::MusternameMember));
    memLayoutEdit->setPlainText(text(&TAdressmuster::AdressLayoutMember));
    edtAnrede->setText(text(&TAdressmuster::AnredeMember));
    edtBriefanrede->setText(text(&TAdressmuster::BriefanredeMember));
    edtGrussformel->setText(text(&TAdressmuster::GrussformelMember));
    const std::string cls = muster ? muster->DefaultForClassNameMember()->GetAsString() : "";
    // The class "Person" checks "btnPerson". An empty class gives the bare "btn", which matches no
    // button, so none is checked.
    for (QRadioButton* radio : DefaultButtons) radio->setChecked(FromQString(radio->objectName()) == "btn" + cls);
}

void TfrmAdrLayout::InsertField() {
    QListWidgetItem* item = KernListBox1->currentItem();
    if (!item) return;
    // Puts the field in the template's notation at the cursor, for example "%ort%" for the field
    // "ort". Selected text is replaced.
    memLayoutEdit->insertPlainText("%" + item->text() + "%");
}

// Stores the class at the click, without waiting for OK.
void TfrmAdrLayout::DefaultButtonClick(QRadioButton* button) {
    if (!muster_) return;
    if (!MayWrite(muster_, "DefaultForClassName")) {
        // The click has already toggled the button; loading the template again restores the stored
        // state.
        SetTemplate(muster_, layout_);
        return;
    }
    // Drops the three characters of "btn", so "btnFirma" gives "Firma".
    const std::string cls = FromQString(button->objectName()).substr(3);
    // The click has switched the button before this runs, so isChecked tells the new state. A
    // second click on the checked button stores an empty class: no default.
    muster_->DefaultForClassNameMember()->SetAsString(button->isChecked() ? cls : "");
    for (QRadioButton* radio : DefaultButtons)
        if (radio != button) radio->setChecked(false);
}

void TfrmAdrLayout::btnAnredeClick(bool briefanrede) {
    if (!muster_ || !MayWrite(muster_, briefanrede ? "briefanrede" : "anrede")) return;
    QLineEdit* edit = briefanrede ? edtBriefanrede : edtAnrede;
    const std::string text = EditBriefanrede(
        this, Translate(briefanrede ? "Briefanrede bearbeiten" : "Anrede bearbeiten"),
        layout_ ? layout_->EintragObject() : nullptr, FromQString(edit->text()));
    edit->setText(ToQString(text));
}

// Writes the five text fields back into the template; does nothing once the editor has been
// emptied.
void TfrmAdrLayout::ApplyEdits() {
    if (!muster_) return;
    // Ties a field's text to its target member and to the name under which the write right is
    // asked.
    struct Edit {
        const char* member;
        TxonString* target;
        QString text;
    };
    const Edit edits[] = {
        {"mustername", muster_->MusternameMember(), edtName->text()},
        {"adresslayout", muster_->AdressLayoutMember(), memLayoutEdit->toPlainText()},
        {"anrede", muster_->AnredeMember(), edtAnrede->text()},
        {"briefanrede", muster_->BriefanredeMember(), edtBriefanrede->text()},
        {"grussformel", muster_->GrussformelMember(), edtGrussformel->text()},
    };
    for (const Edit& e : edits) {
        const std::string value = FromQString(e.text);
        // An unchanged value is not written, which spares the template a needless change. The
        // right is asked for each member, so one refused field does not hold back the others.
        if (e.target->GetAsString() != value && MayWrite(muster_, e.member)) e.target->SetAsString(value);
    }
}

TfrmAdrLayout& AddressTemplateEditor() {
    // The QPointer becomes null when the editor is destroyed elsewhere, and the next call creates
    // a new one. A plain static pointer would then dangle.
    static QPointer<TfrmAdrLayout> editor;
    if (!editor) editor = new TfrmAdrLayout();
    return *editor;
}

}  // namespace kalmor
