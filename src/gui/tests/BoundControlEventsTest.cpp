// The events of the object-aware controls that the form hooks: the list
// box's double click, the image's OnResize and the label following its
// parent's colour.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "binding/KernListHandles.h"
#include "gui/controls/KernImage.h"
#include "gui/controls/KernLabel.h"
#include "gui/controls/KernListBox.h"
#include "gui/tests/BoundControlSpace.h"

namespace kalmor::test {
namespace {

// Hooks the events of bound controls and sends them real mouse, resize and palette changes. The
// fixture adds one helper, which shows a widget, waits until it is exposed and runs Qt's loop so
// that pending display passes are done before a test measures or clicks. Each test first checks
// the case in which the event or colour must not arrive, then switches it on and repeats the
// action.
class ControlEvents : public BoundControlSpace {
protected:
    static void Show(QWidget& widget) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        EventLoopRound();
    }
};

TEST_F(ControlEvents, ADoubleClickReachesTheListBoxOnlyWithOnDblClick) {
    TKernObject* ordner = NewKarte("Ordner");
    NewKarte("Anna", ordner);
    NewKarte("Beat", ordner);
    TKernListHandle handle;
    handle.SetRoot(ordner);
    handle.SetExpression("teile");
    TKernListBox box;
    box.KernRowProperties().SetExpression("name");
    box.SetKernHandle(&handle);
    box.resize(200, 100);
    Show(box);
    int signalled = 0;
    // Listens to Qt's own signal beside the hook, so the test sees that the double click is held
    // back entirely until OnDblClick is set.
    QObject::connect(&box, &QAbstractItemView::doubleClicked, [&](const QModelIndex&) { ++signalled; });
    // Row 1 is "Beat", the second part of the folder; the handle's current index is checked
    // against it at the end.
    const QPoint row = box.visualItemRect(box.item(1)).center();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, row);
    EXPECT_EQ(signalled, 0);
    int clicked = 0;
    box.OnDblClick = [&] { ++clicked; };
    QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, row);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(signalled, 1);
    EXPECT_EQ(handle.GetCurrentIndex(), 1);
}

TEST_F(ControlEvents, TheImageTellsEverySizeChangeButNotWhileLoading) {
    TKernImage image;
    int resized = 0;
    image.OnResize = [&] { ++resized; };
    image.BeginLoading();
    image.resize(120, 80);
    // Qt holds back the resize event of a hidden widget until it is shown. Showing it before
    // Loaded() makes that event fall into the loading phase.
    Show(image);
    EXPECT_EQ(resized, 0);
    image.Loaded();
    image.resize(150, 90);
    EventLoopRound();
    EXPECT_EQ(resized, 1);
    image.resize(150, 90);
    EventLoopRound();
    EXPECT_EQ(resized, 1) << "the same size is no change";
}

TEST_F(ControlEvents, WithParentColorTheLabelTakesTheParentsNewColour) {
    TKernObject* karte = NewKarte("Muster AG");
    QWidget form;
    auto* label = new TKernLabel(&form);
    label->KernProperties().SetExpression("name");
    label->SetElement(karte);
    Show(form);
    // Kept to show that a new palette on the parent alone does not move the label's colour.
    const TColor before = label->GetBaseColor();
    QPalette yellow = form.palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    form.setPalette(yellow);
    EventLoopRound();
    EXPECT_EQ(label->GetBaseColor(), before) << "ParentColor off";

    label->ParentColor = true;
    QPalette blue = form.palette();
    blue.setColor(QPalette::Window, QColor(0, 0, 255));
    form.setPalette(blue);
    EventLoopRound();
    EXPECT_EQ(label->GetBaseColor(), TColor::FromRGB(0, 0, 255));
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_TRUE(label->ParentColor);
    // Called directly, without a palette change on the form, so the label must take the colour it
    // is handed and not look it up in the parent.
    label->ParentColorChanged(TColor::FromRGB(10, 20, 30));
    EventLoopRound();
    EXPECT_EQ(label->GetBaseColor(), TColor::FromRGB(10, 20, 30));
    EXPECT_EQ(label->Text(), "Muster AG");
}

}  // namespace
}  // namespace kalmor::test
