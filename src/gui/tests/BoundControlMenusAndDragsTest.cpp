// The context menus and the drag and drop of the object-aware edit, memo
// and list box, driven with Qt's events as a user's mouse would send them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/KernGUIHandler.h"
#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "gui/controls/KernControlDrag.h"
#include "gui/controls/KernEdit.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/KernListBox.h"
#include "gui/controls/KernMemo.h"
#include "gui/tests/BoundControlSpace.h"
#include "kern/KernAttributes.h"
#include "kern/KernObject.h"

namespace kalmor::test {
namespace {

// Sends right clicks, drags and drops to bound controls and checks which menu opens, who takes a
// drop and when a drag begins. The dragged objects and the control and element of a pop-up live in
// the process-wide KernGUIHandler, which the tests fill beforehand and read afterwards. Drag sets
// the objects, DragOnto then sends a move and, if wanted, a drop to the widget, and the result is
// read from the handle or link behind it. Since that state outlasts a test, TearDown clears it.
class MenusAndDrags : public BoundControlSpace {
protected:
    // The handler's references to objects are dropped before the base class takes down the object
    // space they belong to. Otherwise the next test would start with pointers to objects that are
    // gone.
    void TearDown() override {
        KernGUIHandler().DraggedObjects().Clear();
        KernGUIHandler().PopupControl = nullptr;
        KernGUIHandler().PopupElement = nullptr;
        CloseMenus();
        BoundControlSpace::TearDown();
    }
    static void Show(QWidget& widget) {
        widget.resize(220, 120);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        EventLoopRound();
    }
    // A right click as the window system sends it.
    static void RightClick(QWidget* target) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        // sendEvent delivers at once, so the menu decision has been made when it returns; the loop
        // round then lets the menu appear.
        QApplication::sendEvent(target, &event);
        EventLoopRound();
    }
    static QWidget* OpenMenu() { return QApplication::activePopupWidget(); }
    static void CloseMenus() {
        while (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        EventLoopRound();
    }
    // Replaces the dragged objects rather than adding to them, so successive calls in a test do
    // not pile up.
    static void Drag(std::initializer_list<TKernObject*> objects) {
        TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
        dragged.Clear();
        for (TKernObject* object : objects) dragged.AddKernObject(object);
    }
    // Whether a drag of objects over the widget is accepted; with drop,
    // drops. The events go to the widget's handler as Qt's drag manager
    // hands them on (Qt drops drag events sent without a drag in progress).
    static bool DragThrough(const std::function<void(QEvent*)>& deliver, bool drop) {
        QMimeData data;
        // Only the format name matters here, the data stays empty: the objects themselves travel
        // in DraggedObjects().
        data.setData(KernDragFormat, QByteArray());
        QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        deliver(&move);
        // As in a real drag, a refused move is never followed by a drop. With drop true, the
        // result is therefore true only if both events were accepted.
        if (!move.isAccepted() || !drop) return move.isAccepted();
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        deliver(&dropped);
        EventLoopRound();
        return dropped.isAccepted();
    }
    static bool DragOnto(QWidget* widget, bool drop = false) {
        // event() is protected in QWidget but public in QObject. The call through the base is
        // virtual and still reaches the widget's own handler.
        return DragThrough([widget](QEvent* event) { static_cast<QObject*>(widget)->event(event); }, drop);
    }
    // The memo's drag events arrive through its viewport.
    struct Memo : TKernMemo {
        // viewportEvent is protected, so this small subclass opens it to the test.
        bool Deliver(QEvent* event) { return viewportEvent(event); }
    };
    static bool DragOnto(Memo& memo, bool drop = false) {
        return DragThrough([&memo](QEvent* event) { memo.Deliver(event); }, drop);
    }
    // The cast is unchecked and relies on the member "ober" being a single link.
    TKernSingleLink* Ober(TKernObject* karte) { return static_cast<TKernSingleLink*>(karte->MemberByName("ober")); }
    TBAString* Name(TKernObject* karte) { return Member<TBAString>(karte, "name"); }
};

// ------------------------------------------------------------- pop-ups

TEST_F(MenusAndDrags, TheOwnMenuElseThePopupSettingsDecideWhatARightClickShows) {
    TKernObject* karte = NewKarte("Muster AG");
    TKernExpressionHandle handle;
    handle.SetRoot(karte);
    QWidget form;
    auto* edit = new TKernEdit(&form);
    auto* memo = new TKernMemo(&form);
    memo->move(0, 30);
    auto* linkEdit = new TKernLinkEdit(&form, "edtLink");
    linkEdit->setGeometry(0, 90, 200, 24);
    linkEdit->SetButtonStyle(TKernEditButtonStyle::bbsEllipsis);
    linkEdit->KernProperties().SetExpression("name");
    edit->KernProperties().SetExpression("name");
    memo->KernProperties().SetExpression("name");
    Show(form);

    // Brings three unrelated control classes under one form, so the same sequence of clicks runs
    // on each of them.
    struct Control {
        const char* name;
        QWidget* target;  // where the right click arrives
        // Kept apart from the target because a click on the memo arrives at its viewport, while
        // the handler is to name the memo itself.
        const void* control;
        // A reference to the control's live settings: setting Enable in the loop changes the
        // control, not a copy.
        TKernPopup& popup;
        std::function<void(QMenu*)> setMenu;
        std::function<void(bool)> bind;
    };
    std::vector<Control> controls = {
        {"edit", edit, edit, edit->KernProperties().Popup, [&](QMenu* m) { edit->PopupMenu = m; },
         [&](bool on) { edit->Binding().SetKernHandle(on ? &handle : nullptr); }},
        {"memo", memo->viewport(), memo, memo->KernProperties().Popup, [&](QMenu* m) { memo->PopupMenu = m; },
         [&](bool on) { memo->Binding().SetKernHandle(on ? &handle : nullptr); }},
        {"edit with buttons", linkEdit, linkEdit, linkEdit->KernProperties().Popup,
         [&](QMenu* m) { linkEdit->PopupMenu = m; },
         [&](bool on) { linkEdit->Binding().SetKernHandle(on ? &handle : nullptr); }},
    };
    QMenu own;
    own.addAction("Öffnen");
    for (Control& c : controls) {
        SCOPED_TRACE(c.name);
        c.bind(true);
        EventLoopRound();
        // Not enabled: the shared menu without items, so nothing opens;
        // the handler knows the control and the element.
        c.popup.Enable = false;
        RightClick(c.target);
        EXPECT_EQ(OpenMenu(), nullptr);
        EXPECT_EQ(KernGUIHandler().PopupControl, c.control);
        EXPECT_EQ(KernGUIHandler().PopupElement, karte);
        // Enabled: the standard menu of the text widget.
        c.popup.Enable = true;
        RightClick(c.target);
        ASSERT_NE(OpenMenu(), nullptr);
        EXPECT_NE(OpenMenu(), &own);
        CloseMenus();
        // Without handle the settings are not asked: the standard menu.
        c.popup.Enable = false;
        // Cleared so that the null check after the next click cannot be met or missed because of
        // the value the first click left behind.
        KernGUIHandler().PopupControl = nullptr;
        c.bind(false);
        RightClick(c.target);
        EXPECT_NE(OpenMenu(), nullptr);
        EXPECT_EQ(KernGUIHandler().PopupControl, nullptr);
        CloseMenus();
        // The own menu comes first.
        c.setMenu(&own);
        // Enable is still false from the step before. With the handle bound again the settings
        // alone would show nothing, so an open menu proves that the own one is asked first.
        c.bind(true);
        RightClick(c.target);
        EXPECT_EQ(OpenMenu(), &own);
        CloseMenus();
        // Takes the menu away from the control again; "own" is shared by all rounds of the loop.
        c.setMenu(nullptr);
    }
}

TEST_F(MenusAndDrags, TheListBoxAsksItsListSettingsWithoutControlAndElement) {
    TKernObject* ordner = NewKarte("Ordner");
    NewKarte("Anna", ordner);
    TKernListHandle handle;
    handle.SetRoot(ordner);
    handle.SetExpression("teile");
    TKernListBox box;
    box.KernRowProperties().SetExpression("name");
    box.SetKernHandle(&handle);
    Show(box);
    // Filled in beforehand so that the nulls below show the right click has cleared them, not that
    // they were empty all along.
    KernGUIHandler().PopupControl = &box;
    KernGUIHandler().PopupElement = ordner;
    RightClick(box.viewport());
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_EQ(KernGUIHandler().PopupControl, nullptr);
    EXPECT_EQ(KernGUIHandler().PopupElement, nullptr);
    QMenu own;
    own.addAction("Öffnen");
    box.PopupMenu = &own;
    RightClick(box.viewport());
    EXPECT_EQ(OpenMenu(), &own);
}

// ------------------------------------------------------- drag and drop

TEST_F(MenusAndDrags, ADropOntoAnEditWithARootedHandleReplacesTheRoot) {
    TKernObject* anna = NewKarte("Anna");
    TKernObject* beat = NewKarte("Beat");
    TKernExpressionHandle handle;
    TKernExpressionHandle onHandle;
    QWidget form;
    auto* edit = new TKernEdit(&form);
    edit->KernProperties().SetExpression("name");
    edit->KernProperties().SetDropMode(TKernDropMode::bdpReplace);
    edit->Binding().SetKernHandle(&handle);
    Show(form);

    // A handle has one root, so a drag of two objects is refused at the move already and no drop
    // is sent.
    Drag({anna, beat});
    EXPECT_FALSE(DragOnto(edit)) << "two objects";
    Drag({anna});
    ASSERT_TRUE(DragOnto(edit, true));
    // The handle started without a root. The drop set it, and the edit shows the new object's name
    // after the loop round in DragOnto.
    EXPECT_EQ(handle.GetRoot(), anna);
    EXPECT_EQ(edit->Text(), "Anna");
    // The value is an object now: a further drop replaces it.
    Drag({beat});
    ASSERT_TRUE(DragOnto(edit, true));
    EXPECT_EQ(handle.GetRoot(), beat);
    EXPECT_EQ(edit->Text(), "Beat");

    // A handle on another handle has no root of its own: the controller
    // decides, and the name is no link.
    TKernExpressionHandle chained;
    // The chained handle takes its value from the other one, so a drop has no root to replace
    // here. Beat is still the dragged object from the step before.
    chained.SetKernHandle(&onHandle);
    edit->Binding().SetKernHandle(&chained);
    EventLoopRound();
    EXPECT_FALSE(DragOnto(edit));
    // Without drop mode or with the form's own answer the form decides.
    edit->Binding().SetKernHandle(&handle);
    edit->KernProperties().SetDropMode(TKernDropMode::bdpNone);
    EXPECT_FALSE(DragOnto(edit));
    edit->KernProperties().SetDropMode(TKernDropMode::bdpReplace);
    int dropped = 0;
    // With its own OnDragOver and OnDragDrop the edit no longer replaces the root, although the
    // drop mode is bdpReplace. Anna is dropped and counted once, yet the root stays Beat.
    edit->DragDrop().OnDragOver = [](QObject*) { return true; };
    edit->DragDrop().OnDragDrop = [&](QObject*) { ++dropped; };
    Drag({anna});
    EXPECT_TRUE(DragOnto(edit, true));
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(handle.GetRoot(), beat);
}

TEST_F(MenusAndDrags, TheMemoHandsDragsToItsControllerWithoutReplaceDrop) {
    TKernObject* anna = NewKarte("Anna");
    TKernObject* ordner = NewKarte("Ordner");
    Memo memo;
    memo.KernProperties().SetDropMode(TKernDropMode::bdpReplace);
    // The memo is bound to the link itself, not to a handle with a root, so the replacing drop
    // changes the link's target.
    memo.Binding().SetElement(Ober(anna));
    Show(memo);
    Drag({ordner});
    ASSERT_TRUE(DragOnto(memo, true));
    EXPECT_EQ(Ober(anna)->GetKernObject(), ordner);
    // The link already holds "Ordner" at this point; the move is refused because of the number of
    // objects.
    Drag({ordner, anna});
    EXPECT_FALSE(DragOnto(memo)) << "a single link takes one";
}

TEST_F(MenusAndDrags, APressAndAMoveBeyondTheDragDistanceDragTheShownObject) {
    TKernObject* ordner = NewKarte("Ordner");
    TKernObject* anna = NewKarte("Anna", ordner);
    TKernMemo memo;
    TKernEdit edit;
    // Pairs the widget that receives the mouse with the controller that decides about dragging.
    // For the memo that is the viewport again.
    std::vector<std::pair<QWidget*, TKernFollowerController*>> controls = {
        {memo.viewport(), &memo.KernProperties()}, {&edit, &edit.KernProperties()}};
    memo.Binding().SetElement(anna);
    edit.Binding().SetElement(anna);
    memo.KernProperties().SetExpression("name");
    edit.KernProperties().SetExpression("name");
    Show(memo);
    Show(edit);
    for (auto& [target, controller] : controls) {
        // Lives for one round of the loop only and is handed over as a bare pointer, so the
        // controller has to let go of it before the round ends.
        auto renderer = std::make_unique<TKernAsStringRenderer>();
        std::vector<int> seen;
        // Records how many objects were being dragged and then empties the list, so each finished
        // drag leaves exactly one entry in "seen".
        renderer->OnEndDrag = [&] {
            seen.push_back(KernGUIHandler().DraggedObjects().GetCount());
            KernGUIHandler().DraggedObjects().Clear();
        };
        controller->SetRenderer(renderer.get());
        controller->SetDragMode(TKernDragMode::bdgSelection);
        EventLoopRound();
        // The press is at x = 5. With a drag distance of 10 the first move goes to x = 10, only 5
        // pixels away, and the second to x = 20, which is 15 pixels and starts the drag.
        const int distance = QApplication::startDragDistance();
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseMove(target, QPoint(5 + distance / 2, 5));
        EXPECT_TRUE(seen.empty()) << "within the drag distance";
        QTest::mouseMove(target, QPoint(10 + distance, 5));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(10 + distance, 5));
        // One entry with the value 1 means a single drag ended and it carried one object, the card
        // shown.
        EXPECT_EQ(seen, std::vector<int>{1});
        // Emptied by the OnEndDrag above, so the next control starts with no dragged objects.
        EXPECT_EQ(KernGUIHandler().DraggedObjects().GetCount(), 0);
        // Without bdgSelection a press selects text only.
        controller->SetDragMode(TKernDragMode::bdgNone);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseMove(target, QPoint(10 + distance, 5));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(10 + distance, 5));
        // Still the one entry from the first drag: the same long move has not started another.
        EXPECT_EQ(seen.size(), 1u);
        // Detaches the renderer before its unique_ptr destroys it; otherwise the controller would
        // keep a dangling pointer.
        controller->SetRenderer(nullptr);
    }
}

}  // namespace
}  // namespace kalmor::test
