// The tree widgets over the persons of the binding tests: the items follow
// the nodes, the user's opening, selection and label editing reach the
// rules, and the explorer tree's actions and menus go through its history.
// The screenshot of a small folder tree is written to screenshots/ of the
// build folder (TreeViewScreenshot runs it under xvfb-run).
#include "gui/controls/KernTreeWidget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "binding/KernGUIHandler.h"
#include "gui/controls/QtHistoryActions.h"
#include "gui/platform/QtText.h"
#include "kern/KernObject.h"
#include "ocl/KernOclStandardOperations.h"
#include "testing/binding/TreeSpace.h"
#include "ShownErrors.h"
#include "base/Exception.h"

namespace kalmor::test {
namespace {

class TreeWidget : public TreeSpace {
protected:
    void SetUp() override {
        // The persons are no business model: without the program's own
        // operations, which the business layer linked into this program
        // would add to its expressions.
        SetOclExtensionHook(nullptr);
        TreeSpace::SetUp();
        tree.reset();
        widget = std::make_unique<TxonKernTreeWidget>();
        // The explorer tree's change of selection waits on the test's clock.
        widget->SetEventLoop(&loop);
        persons = Describe(widget->Tree());
    }
    void TearDown() override {
        widget.reset();
        TreeSpace::TearDown();
    }
    QTreeWidgetItem* Item(const std::string& text) {
        const QList<QTreeWidgetItem*> found = widget->findItems(ToQString(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // The item texts as Shape() writes the nodes: "+" a collapsed item with
    // indicator, "-" an open one.
    static std::string Items(QTreeWidgetItem* item) {
        std::string text = FromQString(item->text(0));
        if (item->isExpanded() && item->childCount() > 0) text += "-";
        else if (item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || item->childCount() > 0) text += "+";
        if (item->childCount() > 0) {
            text += "(";
            for (int i = 0; i < item->childCount(); ++i) text += (i ? "," : "") + Items(item->child(i));
            text += ")";
        }
        return text;
    }
    std::string Items() {
        std::string text;
        for (int i = 0; i < widget->topLevelItemCount(); ++i) text += (i ? "," : "") + Items(widget->topLevelItem(i));
        return text;
    }
    // The label editor of the current item.
    QLineEdit* Editor() { return qobject_cast<QLineEdit*>(widget->indexWidget(widget->currentIndex())); }
    // The selection rests as long as the explorer tree's change delay.
    void Rest() { loop.Advance(std::chrono::milliseconds(50)); }
    std::unique_ptr<TxonKernTreeWidget> widget;
};

TEST_F(TreeWidget, TheItemsFollowTheNodesAndOpenOnlyWhereTheRulesAllow) {
    Persons("A(A1(A11)),B");
    Pass();
    EXPECT_EQ(Items(), "A+,B+");
    Item("A")->setExpanded(true);
    EXPECT_EQ(Items(), "A-(A1+),B+");
    EXPECT_EQ(Items(), Shape(widget->Tree().Item(0)) + "," + Shape(widget->Tree().Item(1)));
    // A leaf opens to nothing: the indicator goes and the item stays closed.
    Item("B")->setExpanded(true);
    EXPECT_FALSE(Item("B")->isExpanded());
    EXPECT_EQ(Items(), "A-(A1+),B");

    // A change of the object space: the new person appears, a removed one
    // goes with its item.
    Persons("A2", Person("A"));
    Unlink("A1");
    Pass();
    EXPECT_EQ(Items(), "A-(A2+),B");
    // MaxLevels 0: nothing opens.
    widget->Tree().SetMaxLevels(0);
    EXPECT_EQ(Items(), "A,B");
    Item("A")->setExpanded(true);
    EXPECT_FALSE(Item("A")->isExpanded());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A node whose children cannot be evaluated (a folder with a broken
// condition): opening it, again and again, shows the error, the item stays
// closed, and the tree goes on with the others.
TEST_F(TreeWidget, AnErrorWhileAnItemOpensIsShownAndTheTreeGoesOn) {
    ShownErrors shown;
    Persons("A(A1),B(B1)");
    Pass();
    persons->ListController().Parts().Item(0)->SetOnGetElement(
        [a = static_cast<TKernElement*>(Person("A"))](TKernGenericListPart*, TKernElement* element,
                                                      TKernSubscriber* subscriber, TKernIndirectElement* result,
                                                      bool resubscribe) {
            if (element == a) throw Exception("Bedingung ungültig");
            if (element) element->EvaluateAndSubscribeToExpression("children", subscriber, result, resubscribe);
        });
    for (int click = 0; click < 2; ++click) {
        Item("A")->setExpanded(true);
        EXPECT_FALSE(Item("A")->isExpanded());
    }
    ASSERT_FALSE(shown.texts.empty());
    EXPECT_EQ(shown.texts.front(), "Bedingung ungültig");
    Item("B")->setExpanded(true);
    EXPECT_TRUE(Item("B")->isExpanded());
    ASSERT_EQ(Item("B")->childCount(), 1);
    EXPECT_EQ(FromQString(Item("B")->child(0)->text(0)), "B1");
}

// The history's actions and menus run rules of the tree: an error of a
// trigger, of a menu about to show and of a menu item is shown, and the
// next use runs again.
TEST(HistoryActions, AnErrorOfAnActionOrAMenuIsShownAndTheNextUseRuns) {
    ShownErrors shown;
    QAction action("Zurück");
    QMenu menu;
    TQtAction back(&action);
    TQtPopupMenu popup(&menu);
    int runs = 0;
    auto failing = [&runs] {
        ++runs;
        throw Exception("Regel verletzt");
    };
    back.SetOnExecute(failing);
    popup.SetOnPopup(failing);
    popup.AddItem("Eintrag", 1, failing);
    for (int use = 0; use < 2; ++use) {
        action.trigger();
        emit menu.aboutToShow();
        menu.actions().front()->trigger();
    }
    EXPECT_EQ(runs, 6);
    EXPECT_EQ(shown.texts, std::vector<std::string>(6, "Regel verletzt"));
}

TEST_F(TreeWidget, TheExplorerTreesActionsAndMenusGoThroughItsHistory) {
    Persons("A,B,C");
    Pass();
    EXPECT_FALSE(widget->BackAction()->isEnabled());
    for (const char* name : {"A", "B", "C"}) {
        widget->setCurrentItem(Item(name));
        EXPECT_TRUE(widget->Tree().ChangePending());
        Rest();
    }
    EXPECT_EQ(widget->History().Count(), 3);
    EXPECT_TRUE(widget->BackAction()->isEnabled());
    EXPECT_FALSE(widget->ForwardAction()->isEnabled());
    widget->BackAction()->trigger();
    Rest();
    EXPECT_EQ(widget->currentItem(), Item("B"));
    EXPECT_EQ(widget->Tree().GetSelectedElement(), Person("B"));
    emit widget->BackMenu()->aboutToShow();
    ASSERT_EQ(widget->BackMenu()->actions().size(), 1);
    QAction* first = widget->BackMenu()->actions().front();
    EXPECT_EQ(first->text(), ToQString(Person("A")->GetStringRepresentation(1)));
    EXPECT_EQ(first->data().toInt(), 0);
    first->trigger();
    Rest();
    EXPECT_EQ(widget->currentItem(), Item("A"));
    emit widget->ForwardMenu()->aboutToShow();
    EXPECT_EQ(widget->ForwardMenu()->actions().size(), 2);
    EXPECT_EQ(FromQString(widget->BackAction()->text()), "Zurück");
    EXPECT_EQ(FromQString(widget->ForwardAction()->text()), "Vorwärts");
}

TEST_F(TreeWidget, ALabelIsEditedWithTheKeysAndEscapeDiscardsIt) {
    Persons("A,B");
    TKernAsStringRenderer noDigits;
    noDigits.OnValidateCharacter = [](TKernDirectElement*, const std::string& value, int32_t, const std::string&) {
        return value.empty() || value[0] < '0' || value[0] > '9';
    };
    persons->TextController().SetRenderer(&noDigits);
    Pass();
    widget->show();
    widget->setFocus();
    widget->setCurrentItem(Item("A"));
    QTest::keyClick(widget.get(), Qt::Key_F2);
    auto* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Anna7");
    EXPECT_EQ(FromQString(editor->text()), "Anna");
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits from the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(Name(Person("A")), "Anna");
    Pass();
    EXPECT_NE(Item("Anna"), nullptr);

    widget->setCurrentItem(Item("B"));
    QTest::keyClick(widget.get(), Qt::Key_F2);
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Bruno");
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(Name(Person("B")), "B");
    EXPECT_EQ(widget->Tree().EditingFollower(), nullptr);
    persons->TextController().SetRenderer(nullptr);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TreeWidget, AnItemDraggedWithTheMouseCarriesItsObjectAndTheItemUnderThePointTakesTheDrop) {
    Persons("A,B,C");
    Pass();
    widget->resize(200, 200);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    TKernRenderer* renderer = DefaultNodeFollowerRenderer();
    TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
    // The renderer is the process's: its events go, whatever fails.
    struct TReset {
        TKernRenderer* renderer;
        ~TReset() {
            renderer->OnStartDrag = nullptr;
            renderer->OnEndDrag = nullptr;
            renderer->OnDragOver = nullptr;
            renderer->OnDragDrop = nullptr;
            KernGUIHandler().DraggedObjects().Clear();
        }
    } reset{renderer};
    std::vector<std::string> drags;
    renderer->OnStartDrag = [&](TKernElement* element, TKernDragMode, TKernRendererData*) {
        drags.push_back("start " + Names(element));
        dragged.AddKernObject(static_cast<TKernObject*>(element));
    };
    renderer->OnEndDrag = [&] {
        drags.push_back("end " + Names(&dragged));
        dragged.Clear();
    };
    renderer->OnDragOver = [&](TKernElement* element, TKernDropMode, bool, TKernRendererData*, int) {
        return element != Person("C");
    };
    renderer->OnDragDrop = [&](TKernElement* element, TKernDropMode, int) {
        drags.push_back("drop " + Names(&dragged) + " on " + Names(element));
    };
    QWidget* port = widget->viewport();
    const QPoint a = widget->visualItemRect(Item("A")).center();
    auto move = [&](QPoint to) {
        QMouseEvent event(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &event);
    };
    // Pressed and moved past the drag distance: the drag begins and, since
    // the offscreen platform drops nothing, ends at once.
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, a);
    move(a + QPoint(2, 1));
    move(a + QPoint(0, QApplication::startDragDistance() + 20));
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, a);
    EXPECT_EQ(drags, (std::vector<std::string>{"start A", "end A"}));
    EXPECT_EQ(widget->Tree().DragFollower(), nullptr);

    // A drag that arrives: its mark and the dragged objects let it in, the
    // item under the point decides and takes the drop.
    auto over = [&](const std::string& name, bool marked) {
        QMimeData data;
        if (marked) data.setData(TKernTreeWidget::DragMimeType(), QByteArray());
        const QPoint at = widget->visualItemRect(Item(name)).center();
        // Qt hands moves and the drop to the widget that took the enter.
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &enter);
        if (!enter.isAccepted()) return false;
        QDragMoveEvent event(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &event);
        if (!event.isAccepted()) return false;
        QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &drop);
        return drop.isAccepted();
    };
    drags.clear();
    EXPECT_FALSE(over("B", true));
    dragged.AddKernObject(Person("A"));
    EXPECT_FALSE(over("B", false));
    EXPECT_FALSE(over("C", true));
    EXPECT_TRUE(over("B", true));
    EXPECT_EQ(drags, std::vector<std::string>{"drop A on B"});
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TreeWidget, TheExplorerTreesDragShowsNoImageAPlainTreesShowsTheItem) {
    Persons("A");
    TKernTreeWidget plain(nullptr, "plain");
    Describe(plain.Tree());
    Pass();
    plain.show();
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    QTreeWidgetItem* item = plain.topLevelItem(0);
    ASSERT_NE(item, nullptr);
    const QPixmap image = plain.DragImage(item);
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.size() / image.devicePixelRatio(), plain.visualItemRect(item).size());
    QDrag* drag = widget->MakeDrag(Item("A"));
    EXPECT_TRUE(drag->pixmap().isNull());
    EXPECT_TRUE(drag->mimeData()->hasFormat(TKernTreeWidget::DragMimeType()));
    delete drag;
}

TEST_F(TreeWidget, SortedItemsMoveWithTheirTextAndStayOpenAndCurrent) {
    Persons("c(c2,c1),a,B");
    Pass();
    widget->Tree().SetSortType(TKernSortType::stText);
    EXPECT_EQ(Items(), "a+,B+,c+");
    Item("c")->setExpanded(true);
    widget->setCurrentItem(Item("c1"));
    Rest();
    EXPECT_EQ(Items(), "a+,B+,c-(c1+,c2+)");
    Set(Person("c"), "name", Variant(std::string("0")));
    Set(Person("c2"), "name", Variant(std::string("c0")));
    Pass();
    EXPECT_EQ(Items(), "0-(c0+,c1+),a+,B+");
    EXPECT_EQ(widget->currentItem(), Item("c1"));
    EXPECT_EQ(widget->Tree().GetSelected(), widget->NodeOf(Item("c1")));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A small folder tree in a window with the explorer's back and forward
// buttons, grabbed to screenshots/TreeView.png.
TEST_F(TreeWidget, Screenshot) {
    Persons("Kunden(Adler AG(Offerten,Rechnungen),Berger GmbH),Projekte(2026(Umbau Bahnhof,Webshop),Archiv),Vorlagen");
    persons->IconController().SetExpression("0");
    widget->Tree().NodeExpansion = TKernNodeExpansionMethod::neVisible;
    widget->Tree().SetSelectedIndexDelta(1);
    QStyle* style = QApplication::style();
    widget->SetImages({style->standardIcon(QStyle::SP_DirIcon), style->standardIcon(QStyle::SP_DirOpenIcon)});
    Pass();
    QWidget window;
    window.setWindowTitle("Explorer");
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new QToolBar(&window);
    bar->addAction(widget->BackAction());
    bar->addAction(widget->ForwardAction());
    for (QToolButton* button : bar->findChildren<QToolButton*>()) button->setPopupMode(QToolButton::MenuButtonPopup);
    layout->addWidget(bar);
    layout->addWidget(widget.get());
    window.resize(320, 300);
    window.show();
    Item("Kunden")->setExpanded(true);
    Item("Adler AG")->setExpanded(true);
    Item("Projekte")->setExpanded(true);
    widget->setCurrentItem(Item("Kunden"));
    Rest();
    widget->setCurrentItem(Item("Offerten"));
    Rest();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(Items(), "Kunden-(Adler AG-(Offerten,Rechnungen),Berger GmbH),Projekte-(2026+(Umbau Bahnhof+,Webshop+),Archiv),Vorlagen");
    EXPECT_TRUE(widget->BackAction()->isEnabled());

    std::filesystem::create_directories(KALMOR_SCREENSHOT_FOLDER);
    const QImage image = window.grab().toImage();
    image.save(QString::fromStdString(std::string(KALMOR_SCREENSHOT_FOLDER) + "/TreeView.png"));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    layout->removeWidget(widget.get());
    widget->setParent(nullptr);
}

}  // namespace
}  // namespace kalmor::test
