// A bound widget on Qt: changes in the object space only mark its follower;
// the one pass that the Qt poster delivers displays it once, and the widget
// repaints once, however many changes came before.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <string>

#include "binding/KernDisplayQueue.h"
#include "kern/KernObject.h"
#include "gui/controls/KernLabel.h"
#include "gui/platform/QtToolkit.h"
#include "kern/xonAttributes.h"
#include "ocl/KernOclStandardOperations.h"
#include "testing/binding/PackSpace.h"

namespace kalmor::test {
namespace {

// Counts the paint events of the widget it watches.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

class QtBoundWidget : public PackSpace {
protected:
    void SetUp() override {
        // The pack space is no business model: without the program's own
        // operations, which the business layer linked into this program
        // would add to its expressions.
        SetOclExtensionHook(nullptr);
        PackSpace::SetUp();
        toolkit = std::make_unique<TQtToolkit>();
        SetQueuePosterFactory(toolkit.get());
    }
    void TearDown() override {
        SetQueuePosterFactory(&loop);
        toolkit.reset();
        PackSpace::TearDown();
    }
    // What Qt's loop does between two handlers: the posted passes, then the
    // repaints they asked for.
    static void EventLoopRound() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TQtToolkit> toolkit;
};

TEST_F(QtBoundWidget, TwentyChangesRepaintTheWidgetOnceInOnePass) {
    TKernObject* posten = NewPosten("Anna");
    TKernLabel label;
    label.Controller().SetExpression("kurz");
    label.SetElement(posten);
    label.resize(200, 24);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    EventLoopRound();
    EXPECT_EQ(label.Text(), "Anna");

    TPaintCounter counter;
    label.installEventFilter(&counter);
    for (int i = 1; i <= 20; ++i) Member<TBAString>(posten, "kurz")->SetAsString("Anna " + std::to_string(i));
    EXPECT_EQ(label.Follower().GetState(), TKernFollowerState::ValueOutOfDate);
    EXPECT_EQ(PendingQueuePasses(), 1);
    EXPECT_EQ(counter.Paints, 0);
    EventLoopRound();
    EXPECT_EQ(label.Text(), "Anna 20");
    EXPECT_EQ(label.Follower().GetState(), TKernFollowerState::Current);
    EXPECT_EQ(counter.Paints, 1);
    EXPECT_EQ(PendingQueuePasses(), 0);
    // Nothing changed: another round neither displays nor paints.
    EventLoopRound();
    EXPECT_EQ(counter.Paints, 1);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

}  // namespace
}  // namespace kalmor::test
