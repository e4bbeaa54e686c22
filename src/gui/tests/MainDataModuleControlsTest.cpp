// The main data module's defaults in the controls they are made for: a user
// without the write right on a member changes nothing through a check box,
// a grid cell, the lookup combo or an edit with buttons, and a value he may
// not read shows as the renderer says (the text placeholder, the picture
// placeholder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "app/QorCommands.h"
#include "app/dbmQorU.h"
#include "base/Text.h"
#include "binding/KernDisplayQueue.h"
#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "binding/ManualToolkit.h"
#include "binding/xonKernCombo.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "gui/controls/KernCheckBox.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernImage.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/models/KernGridModel.h"
#include "gui/platform/QtToolkit.h"
#include "gui/platform/QtViewAdapters.h"
#include "ocl/KernOcl.h"
#include "platform/FormatSettings.h"

namespace kalmor::test {
namespace {

// Compares without regard to case, so a test may write a member's name in either spelling. An
// empty list names nothing, which means nothing is refused.
bool Named(const std::vector<std::string>& names, const std::string& member) {
    for (const std::string& name : names)
        if (text::UpperCase(name) == text::UpperCase(member)) return true;
    return false;
}

// A business space in memory with a logged-in user who may not read the
// members in refusedRead and not write those in refusedWrite; the main data
// module installed, the display queue on Qt.
class QorControls : public ::testing::Test {
protected:
    // The order matters: the space must exist before the user is created in it, and the login and
    // the rights answer are in place before the data module and the controls come.
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        SetFormatSettings(SwissGermanFormatSettings());
        space = std::make_unique<BusinessSpace>(AnsweredUserInstaller());
        user = space->New<TProjektbearbeiter>("Projektbearbeiter");
        space->Session()->SetLoginObject(user);
        // The lists are read through this at each question, so a test can change the rights
        // halfway. Kind 2 asks the write list and every other kind the read list: with
        // refusedWrite holding "verdeckt", kind 2 for that member gives false and any other kind
        // true.
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member, bool) {
            return !Named(kind == 2 ? refusedWrite : refusedRead, member);
        });
        dbm = std::make_unique<TdbmQOR>();
        toolkit = std::make_unique<TQtToolkit>();
        // The factory is handed over as a bare pointer while the fixture keeps the toolkit, so
        // TearDown has to take it back before the toolkit goes.
        SetQueuePosterFactory(toolkit.get());
        // Queue lists that already exist are used as they are. The flag remembers who made them,
        // so that TearDown frees only its own.
        ownLists = !QueueListsExist();
        if (ownLists) CreateQueueLists();
        EnsureImageViewAdapters();
        window.resize(480, 320);
    }
    void TearDown() override {
        window.hide();
        for (QObject* child : window.children()) delete child;
        dbm.reset();
        if (ownLists) FreeQueueLists();
        // First the pointer is withdrawn, then the toolkit behind it is destroyed; the other way
        // round the factory would dangle in between.
        SetQueuePosterFactory(nullptr);
        toolkit.reset();
        // The rights callback holds this fixture's address and would outlive it if it stayed
        // installed for the next test.
        SetAnsweredRights(nullptr);
        space.reset();
    }
    // A failed ASSERT in a helper leaves only the helper: the test is marked as failed but goes on
    // after Show().
    void Show() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Round();
    }
    // Handling one event can post the next, so a single turn might stop halfway through an update.
    // Three turns let such follow-ups run without waiting on the clock.
    static void Round() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // Gives a plain 40 by 30 picture as PNG; the picture test recognises it by the width 40. The
    // string is built with an explicit size, since PNG data contains zero bytes that would
    // otherwise cut it short.
    static std::string PngBytes() {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return std::string(data.constData(), static_cast<size_t>(data.size()));
    }

    std::unique_ptr<BusinessSpace> space;
    TProjektbearbeiter* user = nullptr;
    // Member names the logged-in user may not read or write. Both start empty, so everything is
    // allowed until a test fills them.
    std::vector<std::string> refusedRead, refusedWrite;
    std::unique_ptr<TdbmQOR> dbm;
    std::unique_ptr<TQtToolkit> toolkit;
    bool ownLists = false;
    QWidget window;
};

TEST_F(QorControls, ACheckBoxChangesNothingWithoutTheWriteRight) {
    auto* service = space->New<TLeistung>("OffeneLeistung");
    auto* kept = new TKernCheckBox(&window, "chkVerdeckt");
    auto* open = new TKernCheckBox(&window, "chkImmerDrucken");
    int top = 10;
    for (auto [box, member] : {std::pair{kept, "verdeckt"}, std::pair{open, "printLeistungAlways"}}) {
        // Both members start as true, so a click that gets through shows as false.
        static_cast<TBABoolean*>(service->MemberByName(member))->SetAsBoolean(true);
        box->setText(member);
        box->setGeometry(10, top, 200, 24);
        top += 40;
        box->KernProperties().SetExpression(member);
        // With bapChange a click is applied at once, so the test need not move the focus away to
        // have the value written.
        box->KernProperties().ApplyPolicy = TKernApplyPolicy::bapChange;
        box->Binding().SetElement(service);
    }
    refusedWrite = {"verdeckt"};
    Show();
    EXPECT_TRUE(kept->Checked());
    EXPECT_TRUE(kept->IsReadOnly());
    QTest::mouseClick(kept, Qt::LeftButton);
    QTest::keyClick(kept, Qt::Key_Space);
    Round();
    EXPECT_TRUE(service->VerdecktMember()->GetAsBoolean());
    EXPECT_TRUE(kept->Checked());

    // The same click writes the member he may write.
    EXPECT_FALSE(open->IsReadOnly());
    // The counterpart to the refused box: the click is the same, only the right differs, so the
    // value kept above is due to the refusal and not to a click that missed.
    QTest::mouseClick(open, Qt::LeftButton);
    Round();
    EXPECT_FALSE(service->PrintLeistungAlwaysMember()->GetAsBoolean());
}

TEST_F(QorControls, APictureTheUserMayNotSeeShowsThePlaceholderAndCannotBeReplaced) {
    auto* setting = space->New<TBlobProperty>("BlobProperty");
    setting->PropertyValueMember()->SetStringRepresentation(1, PngBytes());
    auto* image = new TKernImage(&window, "imgBild");
    image->setGeometry(10, 10, 120, 90);
    image->KernProperties().SetExpression("propertyValue");
    image->Binding().SetElement(setting);
    Show();
    ASSERT_NE(image->Viewer(), nullptr);
    // 40 is the width drawn in PngBytes, so the viewer holds the stored picture.
    EXPECT_EQ(image->Viewer()->Width(), 40) << "the picture itself while he may read it";
    EXPECT_FALSE(image->IsReadOnly());

    refusedRead = {"propertyValue"};
    refusedWrite = {"propertyValue"};
    // The lists are plain vectors and tell no control of a change. Marking the follower out of
    // date makes the next round fetch the value again under the new rights.
    image->Follower().MarkOutOfDate();
    Round();
    ASSERT_NE(image->Viewer(), nullptr);
    // The adapter class is compared by address. The viewer is still there, but it now belongs to
    // the adapter for refused access instead of one for pictures.
    EXPECT_EQ(&image->Viewer()->AdapterClass(), &TKernAccessDeniedViewAdapter::Class());
    EXPECT_TRUE(image->IsReadOnly());
}

TEST_F(QorControls, AGridCellOfAMemberHeMayNotWriteKeepsItsValueAndOneHeMayNotReadShowsThePlaceholder) {
    auto* service = space->New<TLeistung>("OffeneLeistung");
    // Three different values, so a mixed-up column would show. 480 is the one that must not
    // appear.
    service->MinutenPauseMember()->SetAsInteger(90);
    service->MinutenIntBisMember()->SetAsInteger(600);
    service->MinutenIntVonMember()->SetAsInteger(480);
    auto* layout = new QVBoxLayout(&window);
    auto* view = new TKernGridView(&window, "frm.grdLeistungen");
    layout->addWidget(view);
    TxonKernGrid& grid = view->Grid();
    // The indicator, then a column he may not write, one he may, one he may
    // not read.
    grid.SetFixedCols(1);
    // The empty expression makes the indicator column 0, so minutenPause is column 1,
    // minutenIntBis 2 and minutenIntVon 3, the numbers used below. Only the indicator gets the
    // narrow width of 14.
    for (const char* expression : {"", "minutenPause", "minutenIntBis", "minutenIntVon"}) {
        xongrid::TKernGridColumn* column = grid.AddColumn();
        column->KernProperties().SetExpression(expression);
        column->SetWidth(expression[0] ? 120 : 14);
    }
    TKernListHandle handle;
    handle.SetRoot(service);
    // With the service as root, "self" gives a list of one element and so a single data row.
    handle.SetExpression("self");
    auto* editing = new TKernGridCellEditing(*view);
    refusedWrite = {"minutenPause"};
    refusedRead = {"minutenIntVon"};
    grid.SetKernHandle(&handle);
    Show();
    auto shown = [&](int column) { return view->Model().index(0, column).data().toString().toStdString(); };
    // Waits up to two seconds for the text of the first and the last data column, as the grid
    // fills its cells after it is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(1).empty() && !shown(3).empty(); }, 2000));
    EXPECT_EQ(shown(1), "90");
    EXPECT_EQ(shown(2), "600");
    EXPECT_EQ(shown(3), "####");

    // Typed keys: refused in the cell he may not write, written in the other.
    for (int column : {1, 2}) {
        SCOPED_TRACE(column);
        // Grid rows count the fixed ones, so GetFixedRows() is the first data row, the same row
        // the model calls 0.
        grid.SetCurrentCell(column, grid.GetFixedRows());
        view->setFocus();
        Round();
        // The first key goes to the grid itself, which opens the editor with it. The following
        // keys must go to the editor widget, which takes the input from then on.
        QTest::keyClick(view, Qt::Key_4);
        Round();
        // Where the cell may not be written there may be no editor at all; the cast then gives
        // null and the remaining keys are left out.
        if (auto* edit = qobject_cast<QLineEdit*>(editing->EditorWidget())) {
            QTest::keyClick(edit, Qt::Key_5);
            QTest::keyClick(edit, Qt::Key_Return);
            Round();
        }
    }
    EXPECT_EQ(service->MinutenPauseMember()->GetAsInteger(), 90);
    // The 4 replaced the old 600 instead of being added to it, and the 5 followed in the editor:
    // 45.
    EXPECT_EQ(service->MinutenIntBisMember()->GetAsInteger(), 45);
    // The handle is a local of this test while the view lives on as a child of the window, so the
    // grid lets go of it first.
    grid.SetKernHandle(nullptr);
}

// A note's entry from a folder's entries.
class QorLinkControls : public QorControls {
protected:
    void SetUp() override {
        // The base comes first, because the objects below are created in its space.
        QorControls::SetUp();
        auto* folder = space->New<TOrdner>("Ordner");
        folder->TypesMember()->SetAsString("Notiz");
        note = space->New<TNotiz>("Notiz");
        first = space->New<TNotiz>("Notiz");
        second = space->New<TNotiz>("Notiz");
        first->BezeichnungMember()->SetAsString("Anfrage");
        second->BezeichnungMember()->SetAsString("Besprechung");
        // Both notes are entered in the folder, so "ordEintraege" offers "Anfrage" and
        // "Besprechung". The note under test stays outside and has no entry yet.
        ExecuteChangeLinkCommand(folder, "ordEintraege", 1, first);
        ExecuteChangeLinkCommand(folder, "ordEintraege", 1, second);
        lookup.SetRoot(folder);
    }
    // Rooted at the folder, not at the edited note: the choices come from one object and the link
    // is written to another.
    TKernExpressionHandle lookup;
    TNotiz *note = nullptr, *first = nullptr, *second = nullptr;
};

TEST_F(QorLinkControls, TheLookupComboChangesNoLinkWithoutTheWriteRight) {
    auto* combo = new TKernCombo(&window, "frm.cbxEintrag");
    combo->setGeometry(10, 10, 220, 24);
    TxonKernCombo& rules = combo->Combo();
    rules.KernProperties().SetExpression("bezeichnung");
    rules.Columns().Add()->KernProperties().SetExpression("bezeichnung");
    rules.Loaded();
    rules.SetLookupHandle(&lookup);
    rules.SetLookupExpression("ordEintraege");
    // Choosing a row writes the member eintrag of the root, here the note. The lookup expression
    // above only supplies the rows.
    rules.SetLinkExpression("eintrag");
    rules.SetRoot(note);
    refusedWrite = {"eintrag"};
    Show();
    combo->setFocus();
    // Tries opening the list with Alt+Down, picking with a letter and confirming with Return. None
    // may open the list or set the link.
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(combo, Qt::Key_B);
    QTest::keyClick(combo, Qt::Key_Return);
    Round();
    // The window may not have been created at all, so the pointer is tested before its visibility.
    EXPECT_FALSE(combo->DropDownWindow() && combo->DropDownWindow()->isVisible());
    EXPECT_EQ(note->EintragObject(), nullptr);

    refusedWrite.clear();
    // Only "Besprechung" begins with B, so the typed letter picks second. The cleared list is
    // enough here, with no update of the combo in between.
    QTest::keyClick(combo, Qt::Key_B);
    ASSERT_TRUE(combo->DropDownWindow()->isVisible());
    QTest::keyClick(combo, Qt::Key_Return);
    Round();
    EXPECT_EQ(note->EintragObject(), second);
    EXPECT_EQ(combo->text().toStdString(), "Besprechung");
}

TEST_F(QorLinkControls, TheButtonsOfAnEditWithButtonsChangeNothingWithoutTheWriteRight) {
    // The link is set while nothing is refused yet, so there is something that the buttons could
    // remove or replace.
    note->SetEintragObject(first);
    ASSERT_EQ(note->EintragObject(), first);
    auto* edit = new TKernLinkEdit(&window, "edtEintrag");
    edit->setGeometry(10, 10, 220, 24);
    edit->KernProperties().SetExpression("eintrag");
    edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    edit->SetShowRemoveButton(true);
    edit->Rules().RendererControlsButton = true;
    // Answers the selection at once through the reference parameter, so no dialog opens. A
    // selection that gets through is recognised by second.
    edit->Rules().OnSelectObject = [this](TKernObject*& object) { object = second; };
    TKernExpressionHandle handle;
    handle.SetRoot(note);
    edit->Binding().SetKernHandle(&handle);
    refusedWrite = {"eintrag"};
    Show();
    EXPECT_FALSE(edit->SelectButton()->isEnabled());
    EXPECT_FALSE(edit->RemoveButton()->isEnabled());
    edit->setFocus();
    Round();
    // The keys are tried as well as the buttons. A selection that got through would leave second,
    // a removal null, so first rules out both.
    QTest::keyClick(edit, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(note->EintragObject(), first);

    refusedWrite.clear();
    // As with the picture, emptying the list notifies nobody; the buttons come back only after the
    // follower has been evaluated again.
    edit->Follower().MarkOutOfDate();
    Round();
    EXPECT_TRUE(edit->RemoveButton()->isEnabled());
    // The same key that changed nothing above now selects, and the link is already written when
    // the call returns, without a further round.
    QTest::keyClick(edit, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(note->EintragObject(), second);
    // The edit belongs to the window and outlives this local handle, so the binding is released
    // before the handle goes.
    edit->Binding().SetKernHandle(nullptr);
}

}  // namespace
}  // namespace kalmor::test
