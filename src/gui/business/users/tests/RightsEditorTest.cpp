// The rights editor: a new right and the fields its kind lets edit, grant
// and deny, the order of the rights, member names resolved against the
// class the right names, rights expressions checked against that class,
// and a granted right that the user's next check follows at once.
#include "gui/business/users/frmBerechtigungen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "binding/KernGUIHandler.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "foundation/xonErrors.h"
#include "business/users/RightKinds.h"
#include "gui/business/users/RightsEditorRules.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridView.h"
#include "gui/platform/dmIcons.h"
#include "gui/tests/FormsEnvironment.h"
#include "gui/tests/GuiTestSupport.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {
namespace {

// The fixture holds a business space with a logged-in administrator, three kinds of right and the
// user Meier, who has no rights and is the one being edited. Tests open the frame on him, act
// through its buttons and edits, and then read the right from the objects rather than from the
// screen. Questions, messages and choosers go through replaceable static functions, which SetUp()
// saves and TearDown() puts back, so no dialog waits for an answer.
class RightsEditor : public ::testing::Test {
protected:
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        space = std::make_unique<BusinessSpace>();
        admin = LogIn(*space);
        admin->NameMember()->SetAsString("Admin");
        adminKind = Kind("Administrator", kRightAdmin, false, false, false);
        // The three flags are deny, assign to classes and assign to members. The write kind allows
        // all of them and the other two kinds none, so switching between write and export covers
        // both ends.
        writeKind = Kind("Schreiben", kRightWrite, true, true, true);
        exportKind = Kind("Export", kRightExport, false, false, false);
        // The administrator gets his right directly on the object, without the editor. Meier gets
        // none, which the check at the start of the grant test relies on.
        NewClassRight(admin)->SetRechtTypObject(adminKind);
        meier = space->New<TProjektbearbeiter>("Projektbearbeiter");
        meier->NameMember()->SetAsString("Meier");
        forms = std::make_unique<FormsEnvironment>();
        // Saved before a test can replace them. The tests install lambdas that refer to their own
        // local variables, and those must not outlive the test body.
        saveAsk = TfrmBerechtigungen::Ask();
        saveInform = TfrmBerechtigungen::Inform();
        saveKind = TfrmBerechtigungen::ChooseKind();
    }
    // The order matters: first the hooks, so that closing the frame cannot call into a finished
    // test, then the frame, then a round for the events it leaves behind, and the space last,
    // because the frame shows objects that live in it.
    void TearDown() override {
        TfrmBerechtigungen::Ask() = saveAsk;
        TfrmBerechtigungen::Inform() = saveInform;
        TfrmBerechtigungen::ChooseKind() = saveKind;
        frame.reset();
        Round();
        forms.reset();
        space.reset();
    }
    // Handling one event may post another, so several passes are made before a test looks at the
    // result. Call it after each click or change whose effect arrives through the event loop.
    static void Round() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    TRechtTyp* Kind(const char* name, int idx, bool canDeny, bool toClass, bool toMembers) {
        auto* kind = space->New<TRechtTyp>("RechtTyp");
        kind->BezeichnungMember()->SetAsString(name);
        kind->IdxMember()->SetAsInteger(idx);
        kind->CanDenyMember()->SetAsBoolean(canDeny);
        kind->CanAssignToClassMember()->SetAsBoolean(toClass);
        kind->CanAssignToMembersMember()->SetAsBoolean(toMembers);
        return kind;
    }
    // Assigning a new frame destroys the one before, so a reference from an earlier call is no
    // longer valid. The user is set before the frame is shown.
    TfrmBerechtigungen& Open(TAbstractUser* root) {
        frame = std::make_unique<TfrmBerechtigungen>();
        frame->resize(760, 480);
        frame->SetUser(root);
        frame->show();
        Round();
        return *frame;
    }
    // Chooses the kind for the current right through the ellipsis.
    void ChooseKind(TfrmBerechtigungen& f, TRechtTyp* kind) {
        // The replacement ignores its arguments and returns the kind, which it captures by value;
        // it can therefore stay installed after this method returns, until the next call or
        // TearDown().
        TfrmBerechtigungen::ChooseKind() = [kind](QWidget*, const std::string&, TRechtTyp*) { return kind; };
        f.edtRechtButtonClick();
        Round();
    }
    // Replaces the whole text by real key strokes. Apply() then hands the text over at once, so
    // the test does not depend on the edit losing the focus.
    static void Type(TKernEdit* edit, const std::string& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromStdString(text));
        edit->Follower().Apply();
        Round();
    }
    // A class right of meier on Projekt with the write kind, current.
    TClassRecht* ProjectRight(TfrmBerechtigungen& f) {
        QTest::mouseClick(f.btnNeuBerechtigung, Qt::LeftButton);
        Round();
        // The kind has to come before the class: without a kind the class edit is read-only, and
        // the typed name would not arrive.
        ChooseKind(f, writeKind);
        Type(f.edtKlasseOrObjekt, "Projekt");
        // Null if the current right is not a class right, which is why callers that use the result
        // assert it first.
        return dynamic_cast<TClassRecht*>(f.CurrentRight());
    }

    // Members are destroyed in reverse order, so frame, forms and space go in the same sequence as
    // in TearDown().
    std::unique_ptr<BusinessSpace> space;
    TProjektbearbeiter* admin = nullptr;
    TProjektbearbeiter* meier = nullptr;
    TRechtTyp* adminKind = nullptr;
    TRechtTyp* writeKind = nullptr;
    TRechtTyp* exportKind = nullptr;
    std::unique_ptr<FormsEnvironment> forms;
    std::unique_ptr<TfrmBerechtigungen> frame;
    TfrmBerechtigungen::TAsk saveAsk;
    TfrmBerechtigungen::TInform saveInform;
    TfrmBerechtigungen::TChooseKind saveKind;
};

// Walks one right through the states of the editor. Without a kind all three edits are locked; the
// write kind opens class and member; a valid class opens the expression as well; the export kind
// locks everything again and takes the class away.
TEST_F(RightsEditor, ANewRightGrantsWithoutKindAndItsKindDecidesWhatMayBeEdited) {
    auto& f = Open(meier);
    QTest::mouseClick(f.btnNeuBerechtigung, Qt::LeftButton);
    Round();
    TBenutzerRecht* right = f.CurrentRight();
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(meier->RechteMember()->Count(), 1);
    // True stands for a grant, so a right that has just been made grants until "verweigern" is
    // clicked.
    EXPECT_TRUE(right->GrantDenyMember()->GetAsBoolean());
    EXPECT_EQ(right->RechtTypObject(), nullptr);
    EXPECT_TRUE(f.rdoErteilen->isChecked());
    for (TKernEdit* edit : {f.edtKlasseOrObjekt, f.edtMember, f.edtExpression}) EXPECT_TRUE(edit->GetReadOnly());
    // The write kind: class and member; the expression once a class is set.
    ChooseKind(f, writeKind);
    EXPECT_FALSE(f.edtKlasseOrObjekt->GetReadOnly());
    EXPECT_FALSE(f.edtMember->GetReadOnly());
    EXPECT_TRUE(f.edtExpression->GetReadOnly());
    Type(f.edtKlasseOrObjekt, "Projekt");
    EXPECT_EQ(right->GetClassName(), "Projekt");
    EXPECT_FALSE(f.edtExpression->GetReadOnly());
    EXPECT_TRUE(f.rdoVerweigern->isEnabled());
    // A class name that names no class is dropped.
    Type(f.edtKlasseOrObjekt, "Gibtsnicht");
    EXPECT_EQ(right->GetClassName(), "Projekt");
    // A kind that cannot deny nor be given to classes: "verweigern" is
    // disabled, the classes are cleared, nothing may be edited.
    ChooseKind(f, exportKind);
    EXPECT_FALSE(f.rdoVerweigern->isEnabled());
    EXPECT_EQ(right->GetClassName(), "");
    for (TKernEdit* edit : {f.edtKlasseOrObjekt, f.edtMember, f.edtExpression}) EXPECT_TRUE(edit->GetReadOnly());
}

// The names offered are the members of the class together with the additional fields defined for
// it. Team is defined for Projekt and must be accepted, Stundenlohn for Leistung and must not be.
TEST_F(RightsEditor, ATypedMemberNameIsStoredInLowerCaseWhenTheClassOffersIt) {
    auto* team = space->New<TZusatzfeldKlasse>("ZusatzfeldKlasse");
    team->FieldNameMember()->SetAsString("Team");
    team->KlassenMember()->SetAsString("Projekt");
    auto* hours = space->New<TZusatzfeldKlasse>("ZusatzfeldKlasse");
    hours->FieldNameMember()->SetAsString("Stundenlohn");
    hours->KlassenMember()->SetAsString("Leistung");
    auto& f = Open(meier);
    TClassRecht* right = ProjectRight(f);
    ASSERT_NE(right, nullptr);
    struct Case {
        const char* typed;
        const char* stored;
    };
    // The cases run on one right and build on each other, because a refused name leaves the stored
    // one. "PROJEKTLEITER" gives projektleiter, "Gibtsnicht" keeps it, "TEAM" gives team, and
    // "Stundenlohn" keeps team. Reordering the cases changes what has to be expected.
    for (const Case& c : {Case{"PROJEKTLEITER", "projektleiter"}, Case{"Gibtsnicht", "projektleiter"},
                          Case{"TEAM", "team"}, Case{"Stundenlohn", "team"}, Case{"", ""}, Case{"Aktiv", "aktiv"}}) {
        SCOPED_TRACE(c.typed);
        Type(f.edtMember, c.typed);
        EXPECT_EQ(right->MemberNameMember()->GetAsString(), c.stored);
    }
}

// An expression reaches the right in two ways, typed or through the expression editor, and both
// are refused alike when it does not fit the class. They differ in how they report it: the typed
// way ends in a message, while the button handler and SetRightExpression() throw.
TEST_F(RightsEditor, ARightsExpressionIsCheckedAgainstTheClassTheRightNames) {
    std::vector<std::string> told;
    // Collects the messages instead of showing them. told is a local variable, and TearDown()
    // replaces this hook before it closes the frame.
    TfrmBerechtigungen::Inform() = [&](QWidget*, const std::string& text) { told.push_back(text); };
    auto* project = space->New<TProjekt>("Projekt");
    project->CodeMember()->SetAsString("2026-014");
    auto& f = Open(meier);
    TClassRecht* right = ProjectRight(f);
    ASSERT_NE(right, nullptr);
    Type(f.edtExpression, "aktiv");
    EXPECT_EQ(right->ExpressionMember()->GetAsString(), "aktiv");
    EXPECT_TRUE(told.empty()) << (told.empty() ? "" : told[0]);
    // Refused with the checker's message, nothing written.
    const std::string expected = RightExpressionError(right, "gibtsnicht = 1");
    ASSERT_FALSE(expected.empty());
    Type(f.edtExpression, "gibtsnicht = 1");
    EXPECT_EQ(right->ExpressionMember()->GetAsString(), "aktiv");
    // One refused entry gives exactly one message, even though Type() applies the text and then
    // runs the event loop.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], expected);
    EXPECT_THROW(SetRightExpression(right, "gibtsnicht = 1"), EGuiError);
    // The expression editor's result goes through the same check.
    std::string edited = "gibtsnicht";
    // This hook is not among those the fixture saves, so the test saves it and puts it back
    // itself. Only EXPECT checks stand in between; an ASSERT would leave the test before the hook
    // is restored.
    const TfrmBerechtigungen::TEditExpression saveEdit = TfrmBerechtigungen::EditExpression();
    // Stands for an editor that was confirmed: it writes to result and returns true. It refers to
    // edited, so changing that variable changes what the next click delivers.
    TfrmBerechtigungen::EditExpression() = [&](QWidget*, TKernClassRTInfo* cls, const std::string&, std::string& result) {
        EXPECT_EQ(cls, TargetClass(right));
        result = edited;
        return true;
    };
    EXPECT_THROW(f.edtExpressionButtonClick(), EGuiError);
    EXPECT_EQ(right->ExpressionMember()->GetAsString(), "aktiv");
    edited = "not aktiv";
    f.edtExpressionButtonClick();
    EXPECT_EQ(right->ExpressionMember()->GetAsString(), "not aktiv");
    TfrmBerechtigungen::EditExpression() = saveEdit;
    // An object right gets its object by a drop, and its expression is
    // checked against that object's class.
    QTest::mouseClick(f.btnNeuObjRecht, Qt::LeftButton);
    Round();
    auto* objectRight = dynamic_cast<TObjektRecht*>(f.CurrentRight());
    ASSERT_NE(objectRight, nullptr);
    // The kind is set on the object directly, since this part is about the object and not about
    // the chooser.
    objectRight->SetRechtTypObject(writeKind);
    // The same expression is accepted for Projekt above. Here it is refused because the right has
    // no object yet and so no class to check against; after the drop a similar one passes.
    EXPECT_FALSE(RightExpressionError(objectRight, "aktiv").empty());
    // The dragged objects belong to a handler outside the fixture, so the list is emptied before
    // and after the drop and neither takes in nor leaves behind anything.
    KernGUIHandler().DraggedObjects().Clear();
    KernGUIHandler().DraggedObjects().AddKernObject(project);
    TKernElement* shown = f.hdlBerechtigungen.GetValueElement();
    // The drop follows only if the renderer accepts the drag over the shown right, in the same
    // order as with the mouse.
    ASSERT_TRUE(f.rdrClassTypeEintrag.OnDragOver(shown, TKernDropMode::bdpReplace, true, nullptr, 0));
    f.rdrClassTypeEintrag.OnDragDrop(shown, TKernDropMode::bdpReplace, 0);
    KernGUIHandler().DraggedObjects().Clear();
    Round();
    EXPECT_EQ(objectRight->eintragObject(), project);
    EXPECT_EQ(TargetClassText(objectRight), "Projekt");
    // For an object right the edit shows the object's own text, whereas the class name comes from
    // TargetClassText().
    EXPECT_EQ(f.edtKlasseOrObjekt->Text(), project->GetStringRepresentation(1));
    EXPECT_EQ(RightExpressionError(objectRight, "aktiv and (code <> '')"), "");
    EXPECT_FALSE(RightExpressionError(objectRight, "gibtsnicht").empty());
}

// New rights are added at the end, so the order at the start equals the order in which they were
// made. The arrows are then tried at both ends and in the middle.
TEST_F(RightsEditor, TheArrowsMoveTheCurrentRightAndRenumberTheOrder) {
    auto& f = Open(meier);
    std::vector<TBenutzerRecht*> made;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(f.btnNeuBerechtigung, Qt::LeftButton);
        Round();
        made.push_back(f.CurrentRight());
    }
    ASSERT_EQ(OrderedRights(meier), made);
    struct Case {
        int current;
        QToolButton* button;
        std::vector<int> order;  // indexes into made, top first
        bool moved;
    };
    // Each case starts from the order the one before has left. Moving right 1 up turns 0, 1, 2
    // into 1, 0, 2, moving it down restores 0, 1, 2, and moving right 2 up gives 0, 2, 1.
    const std::vector<Case> cases{{0, f.btnUp, {0, 1, 2}, false},
                                  {2, f.btnDown, {0, 1, 2}, false},
                                  {1, f.btnUp, {1, 0, 2}, true},
                                  {1, f.btnDown, {0, 1, 2}, true},
                                  {2, f.btnUp, {0, 2, 1}, true}};
    for (const Case& c : cases) {
        // The selection is cleared first, so a right missing from the list leaves nothing current
        // instead of the one from the last case. The search is needed because a right's place in
        // the list changes with the moves and is not its index in made.
        f.hdlBerechtigungen.SetCurrentIndex(-1);
        TKernList* list = f.hdlBerechtigungen.GetList();
        for (int i = 0; i < list->Count(); ++i)
            if (list->GetElement(i) == made[static_cast<size_t>(c.current)]) f.hdlBerechtigungen.SetCurrentIndex(i);
        QTest::mouseClick(c.button, Qt::LeftButton);
        Round();
        std::vector<TBenutzerRecht*> expected;
        for (int index : c.order) expected.push_back(made[static_cast<size_t>(index)]);
        EXPECT_EQ(OrderedRights(meier), expected);
        // Renumbered 0, 1, 2 after a move; at either end nothing changes.
        for (int i = 0; i < 3 && c.moved; ++i)
            EXPECT_EQ(expected[static_cast<size_t>(i)]->OrderIdxMember()->GetAsInteger(), i);
        // Holds in every case, moved or not: the order numbers rise strictly, so no two rights
        // share one.
        for (int i = 1; i < 3; ++i)
            EXPECT_LT(expected[static_cast<size_t>(i - 1)]->OrderIdxMember()->GetAsInteger(),
                      expected[static_cast<size_t>(i)]->OrderIdxMember()->GetAsInteger());
        // The selection follows the right and not the row, so a second click would move the same
        // right on.
        EXPECT_EQ(f.CurrentRight(), made[static_cast<size_t>(c.current)]);
    }
}

// Compares the user's rights before the grant, after it and after the deny, with no new login data
// or space in between. What the editor writes must be enough.
TEST_F(RightsEditor, ARightGrantedInTheEditorHoldsAtTheUsersNextCheck) {
    auto* project = space->New<TProjekt>("Projekt");
    // Asks with RequestReevaluate, so each call looks at the rights as they are now and not at an
    // earlier answer.
    const auto mayWrite = [&] { return meier->HasClassRight(kRightWrite, TProjekt::StaticClass(), "", false, nullptr, RequestReevaluate); };
    EXPECT_FALSE(mayWrite());
    auto& f = Open(meier);
    ProjectRight(f);
    // No click on "erteilen" is needed, since a new right grants from the start.
    EXPECT_TRUE(mayWrite());
    // Logged in, his check of the object follows as well, and a deny.
    space->Session()->SetLoginObject(meier);
    EXPECT_TRUE(project->CheckRight(space->Session(), kRightWrite, "code", nullptr));
    // The administrator is logged in again before the next edit, so Meier's login covers his own
    // check only and the deny is set by the same user as the grant.
    space->Session()->SetLoginObject(admin);
    QTest::mouseClick(f.rdoVerweigern, Qt::LeftButton);
    Round();
    EXPECT_FALSE(mayWrite());
    space->Session()->SetLoginObject(meier);
    EXPECT_FALSE(project->CheckRight(space->Session(), kRightWrite, "code", nullptr));
    space->Session()->SetLoginObject(admin);
    // The grid shows the right as the editor wrote it.
    EXPECT_EQ(f.KernGrid1->Grid().GetCellText(4, 0), "verweigern");
}

// told takes both the messages and the questions, so their order is checked too: the hint of the
// member button comes first, the question before deleting second.
TEST_F(RightsEditor, DeletingAsksFirstAndAMemberIsChosenOnlyOnceTheRightNamesAClass) {
    std::vector<std::string> told;
    bool yes = false;
    TfrmBerechtigungen::Inform() = [&](QWidget*, const std::string& text) { told.push_back(text); };
    // Refers to yes, so the same hook first declines and later agrees. With no the right must
    // still be there, with yes the count falls from 1 to 0.
    TfrmBerechtigungen::Ask() = [&](QWidget*, const std::string& text) {
        told.push_back(text);
        return yes;
    };
    auto& f = Open(meier);
    QTest::mouseClick(f.btnNeuBerechtigung, Qt::LeftButton);
    Round();
    ChooseKind(f, writeKind);
    // The right has a kind that allows members but names no class, so there is nothing to choose a
    // member from and the user is told so.
    f.edtMemberButtonClick();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Wählen Sie erst den Datentyp / Eintrag aus"), std::string::npos);
    QTest::mouseClick(f.btnBerechtigungLoeschen, Qt::LeftButton);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], "Möchten Sie die aktuelle Berechtigung wirklich löschen?");
    EXPECT_EQ(meier->RechteMember()->Count(), 1);
    yes = true;
    QTest::mouseClick(f.btnBerechtigungLoeschen, Qt::LeftButton);
    Round();
    EXPECT_EQ(meier->RechteMember()->Count(), 0);
}

// Calls the rule directly, without a frame. A kind fits if its types cover every class named: for
// "Projekt, Adresseintrag" the export kind drops out because Projekt is no Adresseintrag, while
// for Firma both export and write fit.
TEST_F(RightsEditor, TheKindChooserOffersTheKindsThatFitTheClass) {
    writeKind->TypesMember()->SetAsString("Eintrag");
    exportKind->TypesMember()->SetAsString("Adresseintrag");
    adminKind->TypesMember()->SetAsString("");
    struct Case {
        const char* classText;
        std::vector<TRechtTyp*> offered;
    };
    for (const Case& c : {Case{"Projekt", {writeKind}}, Case{"Projekt, Adresseintrag", {writeKind}},
                          Case{"Firma", {exportKind, writeKind}}, Case{"", {adminKind, exportKind, writeKind}}}) {
        SCOPED_TRACE(c.classText);
        // Comparing vectors checks the order as well: Administrator, Export, Schreiben, although
        // the write kind was made before the export kind.
        EXPECT_EQ(RightKindsFor(space->System(), c.classText), c.offered);
    }
}

#ifdef KALMOR_SCREENSHOT_FOLDER
// Shows two rights side by side, one filled in with class, member and remark, and one of the
// export kind, which is current and therefore has its edits locked.
TEST_F(RightsEditor, Screenshot) {
    TdmIcons icons;
    auto& f = Open(meier);
    TClassRecht* right = ProjectRight(f);
    right->MemberNameMember()->SetAsString("projektleiter");
    right->BemerkungMember()->SetStringRepresentation(1, "Projektleitung");
    QTest::mouseClick(f.btnNeuBerechtigung, Qt::LeftButton);
    Round();
    ChooseKind(f, exportKind);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(SavedScreenshot(f, KALMOR_SCREENSHOT_FOLDER, "RightsEditor"));
}
#endif

}  // namespace
}  // namespace kalmor::test
