// The edit with buttons offscreen: the select and remove buttons side by
// side and by keys, their state under the write right, the read-only text.
#include "gui/controls/KernLinkEdit.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <string>

#include "binding/KernHandles.h"
#include "binding/xonKernCtrl.h"
#include "gui/tests/BoundControlSpace.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// A card's upper card ("ober") in an edit with both buttons; the select
// handler answers chosen.
class LinkEdit : public BoundControlSpace {
protected:
    // The card already refers to mappe before the edit is bound, so the tests start from a set
    // link. A failed wait for the window is fatal here: googletest then skips the test body but
    // still runs TearDown.
    void SetUp() override {
        BoundControlSpace::SetUp();
        karte = NewKarte("Teil");
        mappe = NewKarte("Mappe");
        ordner = NewKarte("Ordner");
        Ober()->SetKernObject(mappe);
        form.resize(300, 80);
        edit = new TKernLinkEdit(&form, "edtOber");
        edit->setGeometry(10, 10, 200, 24);
        edit->KernProperties().SetExpression("ober");
        edit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
        edit->SetShowRemoveButton(true);
        // Reads chosen at the moment of the call, so a test sets chosen just before it triggers a
        // selection; until then the handler answers null.
        edit->Rules().OnSelectObject = [this](TKernObject*& object) { object = chosen; };
        handle.SetRoot(karte);
        edit->Binding().SetKernHandle(&handle);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EventLoopRound();
    }
    void TearDown() override {
        // The installed hook may refer to a local of the test body, which is gone by now, so it is
        // cleared before the base class tears down.
        SetEditMayModifyHook(nullptr);
        BoundControlSpace::TearDown();
    }
    // The cast is unchecked and holds only while "ober" is a single reference in the model.
    TKernObjectReference* Ober() { return static_cast<TKernObjectReference*>(karte->MemberByName("ober")); }

    QWidget form;
    TKernExpressionHandle handle;
    // Owned by form as its Qt parent, so it must not be deleted here.
    TKernLinkEdit* edit = nullptr;
    TKernObject *karte = nullptr, *mappe = nullptr, *ordner = nullptr, *chosen = nullptr;
};

TEST_F(LinkEdit, TheButtonsSitSideBySideAndActOnPressAndByKeys) {
    QToolButton* select = edit->SelectButton();
    QToolButton* remove = edit->RemoveButton();
    ASSERT_TRUE(select && remove);
    EXPECT_EQ(select->width(), 17);
    // QRect's right() is left + width - 1, so + 1 means adjacent without gap or overlap. With the
    // edit 200 wide, the remove button ends at column 198, leaving column 199 free.
    EXPECT_EQ(remove->geometry().left(), select->geometry().right() + 1);
    EXPECT_EQ(remove->geometry().right(), edit->width() - 2);

    // Each chosen card differs from the one currently held, so an unchanged link cannot pass for a
    // selection.
    chosen = ordner;
    edit->setFocus();
    EventLoopRound();
    QTest::keyClick(edit, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Ober()->GetKernObject(), ordner);
    chosen = mappe;
    QTest::mousePress(select, Qt::LeftButton);
    EXPECT_EQ(Ober()->GetKernObject(), mappe);
    QTest::mouseRelease(select, Qt::LeftButton);
    QTest::mousePress(remove, Qt::LeftButton);
    EXPECT_EQ(Ober()->GetKernObject(), nullptr) << "the press acts, without release";
    QTest::mouseRelease(remove, Qt::LeftButton);
    // The button has just emptied the link; without refilling it the key's check would pass even
    // if the key did nothing.
    Ober()->SetKernObject(mappe);
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Ober()->GetKernObject(), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(LinkEdit, WithoutTheWriteRightRendererControlsButtonDisablesBothButtons) {
    bool mayWrite = false;
    // Captured by reference, so changing mayWrite later needs no new hook.
    SetEditMayModifyHook([&](TKernElement*, const std::string&) { return mayWrite; });
    edit->UpdateButtons();
    EXPECT_TRUE(edit->SelectButton()->isEnabled()) << "without the flag only Enabled counts";
    EXPECT_TRUE(edit->RemoveButton()->isEnabled());
    edit->Rules().RendererControlsButton = true;
    edit->UpdateButtons();
    EXPECT_FALSE(edit->SelectButton()->isEnabled());
    EXPECT_FALSE(edit->RemoveButton()->isEnabled());
    edit->setFocus();
    EventLoopRound();
    // Sent to the edit, not to a disabled button: the key must respect the missing right too.
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Ober()->GetKernObject(), mappe);

    mayWrite = true;
    // No UpdateButtons call here, since the display caused by the new root has to refresh them.
    // mappe is a card too, so "ober" still applies.
    handle.SetRoot(mappe);
    EventLoopRound();
    EXPECT_TRUE(edit->SelectButton()->isEnabled()) << "the display updates the buttons";
    // The right is still granted, so only the edit's own disabling can account for the result.
    edit->setEnabled(false);
    EXPECT_FALSE(edit->RemoveButton()->isEnabled());
}

TEST_F(LinkEdit, AReadOnlyEditRefusesText) {
    edit->SetReadOnly(true);
    EventLoopRound();
    EXPECT_EQ(MessageOf<EKern>([&] { edit->SetText("x"); }), "TXonKernEdit.Text: Not modifiable");
    // The unfocused alignment is the object-aware edit's (BoundControls).
}

}  // namespace
}  // namespace kalmor::test
