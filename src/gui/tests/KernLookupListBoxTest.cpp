// The lookup list box: the edited person's manager is the current row, and
// a click on another row writes it.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "gui/controls/KernLookupListBox.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "ocl/KernOclStandardOperations.h"
#include "testing/binding/BindingSpace.h"

namespace kalmor::test {
namespace {

// Fixture for the list box on the shared binding space. The extension hook is cleared first, so
// the base's own SetUp already runs without extra expression operations.
class QtLookupListBox : public BindingSpace {
protected:
    void SetUp() override {
        SetOclExtensionHook(nullptr);
        BindingSpace::SetUp();
    }
};

TEST_F(QtLookupListBox, TheCurrentRowFollowsTheEditedValueAndAClickWritesIt) {
    NewPerson("Anna");
    TKernObject* bob = NewPerson("Bob");
    NewPerson("Carl");
    TKernObject* kind = NewPerson("Kind", bob);
    TKernExpressionHandle edited;
    edited.SetRoot(kind);
    edited.SetExpression("self");
    TKernListHandle bosses;
    bosses.SetRoot(System());
    // The select leaves out Kind, the edited person, so the rows are Anna 0, Bob 1 and Carl 2.
    bosses.SetExpression("Person.allInstances->select(name <> 'Kind')");

    TKernLookupListBox box;
    box.KernRowProperties().SetExpression("name");
    box.SetKernEditHandle(&edited);
    // The edited value is the manager of the person the edit handle gives, so Bob, Kind's manager,
    // makes row 1 current.
    box.SetKernEditExpression("manager");
    box.SetKernListHandle(&bosses);
    box.resize(200, 100);
    box.show();
    Pass();
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.item(2)->text(), QString("Carl"));
    EXPECT_EQ(box.currentRow(), 1) << "Bob, the held manager";

    // The click goes to the viewport, which takes an item view's mouse events and whose
    // coordinates visualItemRect uses.
    QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, box.visualItemRect(box.item(0)).center());
    Pass();
    EXPECT_EQ(Eval(kind, "manager.name"), "Anna");
    EXPECT_EQ(box.currentRow(), 0);
    EXPECT_EQ(box.GetKernListHandle(), &bosses);
    EXPECT_EQ(box.GetKernHandle(), &bosses);
    EXPECT_TRUE(errors.empty()) << errors.front();

    // Runs only when the variable is set. QImage::save creates no folder, so the named one must
    // exist.
    if (const char* folder = std::getenv("KALMOR_SCREENSHOT_FOLDER")) {
        box.repaint();
        EXPECT_TRUE(box.grab().toImage().save(QString::fromUtf8(folder) + "/lookup-list-box.png"));
    }
}

}  // namespace
}  // namespace kalmor::test
