// The base forms: the post-create step and the log lines of a form's life,
// the context objects of forms inside forms, and dropping dragged business
// objects onto folders and entries (the refusal, the pop-up of link roles
// and what its items do), over an object space in memory.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

#include "app/ObjectDrop.h"
#include "binding/KernGUIHandler.h"
#include "business/BusinessClasses.h"
#include "business/tests/LoggedInSpace.h"
#include "foundation/xonLoggerU.h"
#include "gui/forms/BaseForms.h"
#include "gui/platform/ProgramIcon.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"

namespace kalmor::test {
namespace {

// Counts calls in a variable of the test, held by reference, which therefore has to outlive the
// form.
class TCountingForm : public TfrmBase {
public:
    explicit TCountingForm(int& posted) : posted_(posted) { setObjectName("frmCounting"); }
    void PostCreate() override { ++posted_; }

private:
    int& posted_;
};

// The debug lines of the category "forms" while it lives.
class FormLog {
public:
    FormLog() {
        LogInfo("forms", "form log test");  // sets the logging up
        SetDebugCategories("kalmor.forms");
        // The callback captures this object, so a FormLog must stay where it was built. Its
        // destructor removes the appender by the same name before the lines are gone.
        AddLogEventAppender("forms-test", [this](const LogEvent& e) {
            if (e.Category == "kalmor.forms" && e.Level == "DEBUG") lines.push_back(e.Message);
        });
    }
    ~FormLog() { RemoveLogEventAppender("forms-test"); }
    std::vector<std::string> lines;
};

// Create only schedules the post-create step; the event loop runs it. Hence the counter is still 0
// right after Create and becomes 1 once events have been processed.
TEST(BaseForm, ThePostCreateStepRunsOnceAfterConstructionAndNeverForAFormDestroyedFirst) {
    FormLog log;
    int posted = 0;
    std::unique_ptr<TCountingForm> form(TfrmBase::Create<TCountingForm>(posted));
    EXPECT_EQ(posted, 0);  // not inside the creator's own steps
    QApplication::processEvents();
    // The second pass would run the step again if it were still scheduled.
    QApplication::processEvents();
    EXPECT_EQ(posted, 1);
    // Equal cache keys mean that the form shares the program's icon, not merely one that looks the
    // same.
    EXPECT_EQ(form->windowIcon().cacheKey(), ProgramIcon().cacheKey());
    form->show();
    form->close();
    form.reset();

    int neverPosted = 0;
    // Deleted before events are processed, so the scheduled step must neither run nor touch the
    // freed form.
    delete TfrmBase::Create<TCountingForm>(neverPosted);
    QApplication::processEvents();
    EXPECT_EQ(neverPosted, 0);

    // The second form was never shown or closed, so it logs its creation and destruction but no
    // FormClose.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "TCountingForm.FormCreate, name=frmCounting.",
                             "TCountingForm.FormClose, name=frmCounting.",
                             "TCountingForm.FormDestroy, name=frmCounting.",
                             "TCountingForm.FormCreate, name=frmCounting.",
                             "TCountingForm.FormDestroy, name=frmCounting.",
                         }));
}

class TOkDialog : public TdlgBase {
public:
    TOkDialog() { setObjectName("dlgOk"); }
};

TEST(BaseForm, AFormMadeForAnOwnerWindowStaysAboveItAndTheDialogBaseAnswersItsButtons) {
    QWidget owner;
    owner.show();
    int posted = 0;
    // The owner is given as a native window handle, not as a widget, so the form has to find its
    // way back to the owner's window.
    std::unique_ptr<TCountingForm> popup(
        TfrmBase::CreateWithOwnerWindow<TCountingForm>(WindowHandle{static_cast<std::uintptr_t>(owner.winId())}, posted));
    popup->show();
    // A widget gets its window handle only when the native window is created, which show() has
    // done by now.
    ASSERT_NE(popup->windowHandle(), nullptr);
    EXPECT_EQ(popup->windowHandle()->transientParent(), owner.windowHandle());

    std::unique_ptr<TOkDialog> dialog(TfrmBase::Create<TOkDialog>());
    EXPECT_EQ(dialog->OkButton().text().toStdString(), "OK");
    EXPECT_TRUE(dialog->OkButton().isDefault());
    EXPECT_EQ(dialog->CancelButton().text().toStdString(), "Abbrechen");
    // Arranged before exec(), which blocks until the dialog is answered. The same dialog then runs
    // a second time and is dismissed with Escape.
    WhenModal([](QWidget& w) { QTest::mouseClick(w.findChild<QPushButton*>("btnOK"), Qt::LeftButton); });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    WhenModal([](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
}

// An object form whose root, current object, object at a position and drop
// target the test names.
class TObjectForm : public TfrmObjectBase {
public:
    explicit TObjectForm(QWidget* owner = nullptr) : TfrmObjectBase(owner) { setObjectName("frmObject"); }
    TKernObject* GetRootObject() override { return root; }
    // Falls back to the root when no current object is set, so a form without a selection still
    // names its container.
    TKernElement* GetCurrentObject(TKernSubscriber*, bool) override { return current ? current : root; }
    TKernElement* GetObjectAt(QWidget*, QPoint) override { return at; }
    TKernElement* GetDropTarget(QWidget*, QPoint) override { return target; }
    TfrmBase* GetSubForm(TKernSubscriber*) override { return sub; }

    TKernObject* root = nullptr;
    TKernObject* current = nullptr;
    TKernObject* at = nullptr;
    TKernElement* target = nullptr;
    TfrmBase* sub = nullptr;
};

// Sets up two nested forms over an object space with a logged-in user. The outer form owns the
// inner one, so inner_ is a plain pointer that is valid only as long as outer_.
class ObjectForms : public LoggedInSpace {
protected:
    void SetUp() override {
        LoggedInSpace::SetUp();
        outer_.reset(TfrmBase::Create<TObjectForm>());
        inner_ = TfrmBase::Create<TObjectForm>(outer_.get());
        // Passing Qt::Widget drops the window flag, which turns the inner form from a window of
        // its own into an embedded child of the outer one.
        inner_->setParent(outer_.get(), Qt::Widget);
    }
    void TearDown() override {
        // The dragged list belongs to the shared handler and refers to objects of this space, so
        // it is emptied, and the forms are freed, before the base class takes the space down.
        KernGUIHandler().DraggedObjects().Clear();
        outer_.reset();
        LoggedInSpace::TearDown();
    }
    TUserEintrag* Entry(const std::string& cls) { return space_->New<TUserEintrag>(cls); }
    // Replaces the list instead of adding to it, so each call states the complete set of dragged
    // objects.
    void Drag(const std::vector<TKernObject*>& objects) {
        TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
        dragged.Clear();
        for (TKernObject* o : objects) dragged.AddKernObject(o);
    }
    static std::vector<std::string> MenuCaptions(QMenu& menu) {
        std::vector<std::string> captions;
        for (QAction* a : menu.actions()) captions.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return captions;
    }
    // Makes a link type between Notiz (role A) and Textbaustein (role B). Role A carries the
    // caption that the drop menu shows when notes are dropped onto a text block.
    template <class T>
    T* Typ(const char* cls, const char* caption) {
        auto* typ = space_->New<T>(cls);
        typ->RolleAObject()->TargetClassNameMember()->SetAsString("Notiz");
        typ->RolleAObject()->BezeichnungMember()->SetAsString(caption);
        typ->RolleBObject()->TargetClassNameMember()->SetAsString("Textbaustein");
        return typ;
    }

    std::unique_ptr<TObjectForm> outer_;
    TObjectForm* inner_ = nullptr;
};

TEST_F(ObjectForms, TheContextObjectsAreTheFormsOwnThenThoseOfTheFormsAroundIt) {
    TUserEintrag* container = Entry("Notiz");
    TUserEintrag* selected = Entry("Notiz");
    TUserEintrag* current = Entry("Notiz");
    TUserEintrag* at = Entry("Notiz");
    inner_->root = container;
    outer_->root = selected;
    using V = std::vector<TKernObject*>;
    // The inner form's object comes first, then that of the form around it.
    EXPECT_EQ(inner_->GetContextObjects(), (V{container, selected}));
    // The same object twice in a row stands once.
    outer_->root = container;
    EXPECT_EQ(inner_->GetContextObjects(), (V{container}));
    outer_->root = selected;
    inner_->current = current;
    EXPECT_EQ(inner_->GetCurrentContextObjects(), (V{current, container, selected}));
    inner_->at = at;
    EXPECT_EQ(inner_->GetContextObjectsAt(inner_, QPoint(1, 1)), (V{at, container, selected}));
    // The object under the mouse is now the container itself, so it stands once instead of twice
    // in a row.
    inner_->at = container;
    EXPECT_EQ(inner_->GetContextObjectsAt(inner_, QPoint(1, 1)), (V{container, selected}));

    auto* label = new QLabel(inner_);
    // Climbs from the label through the inner form to the outermost one; a widget outside any form
    // gives nullptr.
    EXPECT_EQ(TfrmBase::GetTopLevelForm(label), outer_.get());
    QWidget loose;
    EXPECT_EQ(TfrmBase::GetTopLevelForm(&loose), nullptr);
    // This search goes the other way: the outer form names the inner one, which names no sub form,
    // so the search ends there.
    outer_->sub = inner_;
    EXPECT_EQ(TfrmObjectBase::GetInnermostSubForm(outer_.get()), inner_);
}

TEST_F(ObjectForms, TwoAddressesOnAFolderForProjectsAreRefusedAndNoneIsAdded) {
    auto* folder = space_->New<TOrdner>("Ordner");
    TUserEintrag* first = Entry("Firma");
    TUserEintrag* second = Entry("Firma");
    Drag({first, second});
    // The same two Firma entries are refused as Projekt but taken as Adresseintrag, which is not
    // the class name they were created with. The refusal has to come first, because the folder is
    // shared and a partial drop would spoil the second count.
    const struct {
        const char* types;
        bool refused;
        int added;
    } cases[] = {{"Projekt", true, 0}, {"Adresseintrag", false, 2}};
    for (const auto& c : cases) {
        folder->TypesMember()->SetAsString(c.types);
        inner_->target = folder;
        // Dragging over is allowed even for the folder that will refuse; the decision falls only
        // at the drop.
        ASSERT_TRUE(inner_->DoDragOver(inner_, QPoint(4, 4)));
        bool shown = false;
        // The message is modal, so its answer must be in place before the drop. For the accepted
        // case none is arranged, and shown has to stay false.
        if (c.refused)
            WhenModal([&shown](QWidget& w) {
                shown = true;
                EXPECT_EQ(w.findChild<QLabel*>("Message")->text().toStdString(),
                          "Der Ordner kann die gewünschten Objekte nicht aufnehmen.");
                QTest::mouseClick(w.findChild<QPushButton*>("button0"), Qt::LeftButton);
            });
        inner_->DoDragDrop(inner_, QPoint(4, 4));
        EXPECT_EQ(shown, c.refused) << c.types;
        EXPECT_EQ(folder->ordEintraegeMember()->Count(), c.added) << c.types;
    }
    // Nothing dragged: nothing to drop.
    Drag({});
    // The target is still the folder, so the empty list alone makes the answer false.
    EXPECT_FALSE(inner_->DoDragOver(inner_, QPoint(4, 4)));
}

TEST_F(ObjectForms, ASecondDropOntoAnEntryReplacesTheRoleItemsAndTheChosenRoleLinksEveryObject) {
    auto* typ1 = Typ<TCustomLinkTyp>("CustomLinkTyp", "Verweise");
    auto* other = Typ<TCustomLinkTyp>("CustomLinkTyp", "Bezug");
    TUserEintrag* block = Entry("Textbaustein");
    TUserEintrag* first = Entry("Notiz");
    TUserEintrag* second = Entry("Notiz");
    Drag({first, second});
    inner_->target = block;
    inner_->DoDragDrop(inner_, QPoint(4, 4));
    // The reference stays in use for the whole test, as later drops refill this same menu.
    QMenu& menu = inner_->DropMenu();
    EXPECT_EQ(MenuCaptions(menu), (std::vector<std::string>{"Verweise", "Bezug", "-", "Abbrechen"}));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();

    // A deactivated link type is no longer offered. The exact list after the second drop also
    // shows that the earlier items were removed, not added to.
    other->AktivMember()->SetAsBoolean(false);
    inner_->DoDragDrop(inner_, QPoint(4, 4));
    EXPECT_EQ(MenuCaptions(menu), (std::vector<std::string>{"Verweise", "-", "Abbrechen"}));
    EXPECT_EQ(menu.actions().at(1)->objectName().toStdString(), "itmDDdash");
    EXPECT_EQ(menu.actions().at(2)->objectName().toStdString(), "itmDDCancel");
    menu.hide();

    // The chosen role links every dragged object: each sees the text block.
    menu.actions().at(0)->trigger();
    // Each note gets one container, which carries role B, the text block's end of the link,
    // although the menu item showed the caption of role A.
    for (TUserEintrag* note : {first, second}) {
        ASSERT_EQ(note->ContainersMember()->Count(), 1);
        auto* container = static_cast<TLinkContainer*>(note->ContainersMember()->GetKernObject(0));
        EXPECT_EQ(container->RolleObject(), typ1->RolleBObject());
        EXPECT_EQ(container->EintraegeMember()->GetKernObject(0), block);
    }

    // Objects of different classes whose nearest shared class is no entry's,
    // and a drop without a fitting role, leave the menu and everything else.
    Drag({first, other});
    inner_->DoDragDrop(inner_, QPoint(4, 4));
    EXPECT_FALSE(menu.isVisible());
    Drag({first});
    // Both ends are now Notiz, while the one active type links Notiz with Textbaustein, so no role
    // fits. The menu was hidden beforehand, so a pop-up would be noticed.
    inner_->target = second;
    inner_->DoDragDrop(inner_, QPoint(4, 4));
    EXPECT_FALSE(menu.isVisible());
}

}  // namespace
}  // namespace kalmor::test
