/*
 * Asks a modal yes or no question over a list of a session's incomplete entries and returns the
 * answer, without deleting anything itself. ConfirmDeleteInvalidObjects picks the wording and then
 * makes the session the root of hdlInvalidObjects, whose callback fetches the session's list for
 * the grid. A double click takes the opposite path, from the handle's current element to an
 * explorer window.
 */
#include "gui/shell/frmDeleteInvalidObjects.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "app/ExceptionsGui.h"
#include "app/dbmMultilizerU.h"
#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/KernGridView.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/platform/ProgramIcon.h"
#include "gui/platform/QtText.h"
#include "gui/shell/frmExplorer.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

QLabel* Label(QWidget* parent, const char* name, const std::string& text) {
    auto* label = new QLabel(ToQString(text), parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TfrmDeleteInvalidObjects::TfrmDeleteInvalidObjects(QWidget* owner) : QDialog(owner) {
    setObjectName("frmDeleteInvalidObjects");
    setWindowTitle(ToQString(Translate("Unvollständige Einträge löschen")));
    setWindowIcon(ProgramIcon());
    // Asks for a title bar without the system's close button, which leaves the two buttons and
    // Escape as the ways to answer.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const std::string title = GetTranslatedAppTitle();
    lblComment = Label(this, "lblComment",
                       Format(Translate("Die folgenden neu erfassten Einträge sind unvollständig und werden beim "
                                        "Beenden von %s gelöscht."),
                              {title}));
    lblCommentLogin = Label(this, "lblCommentLogin",
                            Translate("Die folgenden neu erfassten Einträge sind unvollständig und werden beim "
                                      "Wechseln des Benutzers gelöscht."));
    // The wording for the end of the program is the default; SetSwitchingUser swaps the pairs.
    lblCommentLogin->hide();

    hdlInvalidObjects.SetName("hdlInvalidObjects");
    hdlInvalidObjects.SetExpression("invalidobjects.list");
    // Derives the list from the root's value. A root that is missing or is no session gives a null
    // reference, and the grid then has no list to show.
    hdlInvalidObjects.SetOnMakeKernCurrent([](TObject*, TKernElement* root, const std::string&,
                                              TKernSubscriber* subscriber, TKernIndirectElement* result,
                                              bool resubscribe) {
        // Subscriptions are added just when the caller asks for them; otherwise watch stays null
        // and the list is merely read.
        TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
        if (watch && root) root->AddSubscription(watch, KernEventSet({EventValueChanged}), RequestResubscribe);
        auto* session = dynamic_cast<TQorSession*>(root ? root->GetValue() : nullptr);
        if (!session) {
            result->SetReferenceValue(nullptr);
            return;
        }
        TKernObjectList* invalid = session->InvalidObjectsMember();
        if (watch) invalid->DefaultSubscribe(watch, RequestResubscribe);
        // The number is not used: the list is asked for its contents here, before the result
        // refers to it.
        invalid->Count();
        result->SetReferenceValue(invalid);
    });
    KernGrid1 = new TKernObjectGrid(this, "KernGrid1");
    KernGrid1->setObjectName("KernGrid1");
    TxonKernGrid& grid = KernGrid1->Grid();
    grid.SetAddMode(TxonAddMode::amNone);
    // Read-only, and the columns keep their widths.
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect);
    grid.DefaultRowHeight = 17;
    grid.AddColumn();  // the indicator
    xongrid::TKernGridColumn* type = grid.AddColumn();
    type->KernProperties().SetExpression("ocltype");
    // Without the translation module the column keeps its own renderer.
    if (TdbmMultilizer* multilizer = dbmMultilizer()) type->KernProperties().SetRenderer(&multilizer->rndTranslate());
    type->Title().SetCaption(Translate("Typ"));
    type->SetWidth(120);
    xongrid::TKernGridColumn* text = grid.AddColumn();
    text->KernProperties().SetExpression("");
    text->Title().SetCaption(Translate("Eintrag"));
    text->SetWidth(300);
    // Errors end here, because an exception must not travel through Qt's event handling.
    grid.OnDblClick = [this](TxonKernCustomGrid*) {
        try {
            KernGrid1DblClick();
        } catch (...) {
            ApplicationErrorHandler(std::current_exception(), 0);
        }
    };
    // Connected after the columns have been described.
    grid.SetKernHandle(&hdlInvalidObjects);

    auto* bottom = new QWidget(this);
    bottom->setObjectName("pnlBottom");
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 6, 0, 0);
    lblQuestion = Label(bottom, "lblQuestion", Format(Translate("Wollen Sie %s wirklich beenden ?"), {title}));
    lblQuestionLogin = Label(bottom, "lblQuestionLogin", Translate("Wollen Sie den Benutzer wechseln ?"));
    lblQuestionLogin->hide();
    btnYes = new QPushButton(ToQString(Translate("Ja")), bottom);
    btnYes->setObjectName("btnYes");
    btnYes->setDefault(true);
    btnNo = new QPushButton(ToQString(Translate("Nein")), bottom);
    btnNo->setObjectName("btnNo");
    // done() makes the value the result of exec(), so the caller gets mrYes or mrNo instead of
    // Qt's accepted and rejected codes.
    connect(btnYes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(mrNo); });
    row->addWidget(lblQuestion, 1);
    row->addWidget(lblQuestionLogin, 1);
    row->addWidget(btnYes);
    row->addWidget(btnNo);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblComment);
    layout->addWidget(lblCommentLogin);
    layout->addWidget(KernGrid1, 1);
    layout->addWidget(bottom);
    resize(480, 300);
}

// The handle is a member and is destroyed before the child widgets, which the base class deletes
// later. The grid must therefore let go of it first.
TfrmDeleteInvalidObjects::~TfrmDeleteInvalidObjects() {
    KernGrid1->Grid().SetKernHandle(nullptr);
    hdlInvalidObjects.SetOnMakeKernCurrent(nullptr);
}

// Exactly one comment and its matching question are left to show: true picks the two login labels,
// false the other two.
void TfrmDeleteInvalidObjects::SetSwitchingUser(bool switchingUser) {
    lblComment->setVisible(!switchingUser);
    lblQuestion->setVisible(!switchingUser);
    lblCommentLogin->setVisible(switchingUser);
    lblQuestionLogin->setVisible(switchingUser);
}

void TfrmDeleteInvalidObjects::SetSession(TQorSession* session) { hdlInvalidObjects.SetRoot(session); }

// Escape arrives here. Without this override exec() would return Qt's own rejected code, which is
// not mrNo.
void TfrmDeleteInvalidObjects::reject() { done(mrNo); }

void TfrmDeleteInvalidObjects::KernGrid1DblClick() {
    // On an empty list there is no current element, and the double click does nothing.
    TKernElement* current = hdlInvalidObjects.GetCurrentElement();
    if (auto* entry = dynamic_cast<TKernObject*>(current ? current->GetValue() : nullptr))
        TfrmExplorer::ShowExplorerFor(entry);
}

int ConfirmDeleteInvalidObjects(TQorSession* session, bool switchingUser, QWidget* owner) {
    auto form = std::make_unique<TfrmDeleteInvalidObjects>(owner);
    form->SetSwitchingUser(switchingUser);
    // Set before exec(), so that the grid has its list when the window appears.
    form->SetSession(session);
    return form->exec();
}

}  // namespace kalmor
