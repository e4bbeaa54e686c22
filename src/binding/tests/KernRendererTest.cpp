/*
 * Checks the renderer's share of drag and drop, of guarding a value under modification and of the
 * popup and representation lists. The dragged objects travel through one list reached by
 * KernGUIHandler(): a test fills it directly or through StartDrag, and the fit check, DragOver and
 * DragDrop then read it. A drag has to end with EndDrag, because the next start refuses a list
 * that still holds objects.
 */
#include "binding/KernRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/KernFollowerController.h"
#include "binding/KernGUIHandler.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Persons and a project to drag onto a person's manager (single link) and
// children (multi link).
class DragAndDrop : public BindingSpace {
protected:
    void SetUp() override {
        BindingSpace::SetUp();
        anna = NewPerson("Anna");
        bert = NewPerson("Bert");
        cleo = NewPerson("Cleo");
        projekt = NewProjekt("Bau");
    }
    // Replaces the shared list instead of adding to it, so the cases of a loop don't pile up; an
    // empty vector stands for dragging nothing.
    void Drag(std::vector<TKernObject*> objects) {
        TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
        dragged.Clear();
        for (TKernObject* o : objects) dragged.AddKernObject(o);
    }
    // The cast is unchecked and holds because "manager" is a single link on a person.
    TKernSingleLink* Manager(TKernObject* person) { return static_cast<TKernSingleLink*>(Member(person, "manager")); }

    TKernRenderer renderer;
    TKernObject *anna = nullptr, *bert = nullptr, *cleo = nullptr, *projekt = nullptr;
};

}  // namespace

TEST_F(DragAndDrop, DraggedObjectsFitALinkOfTheirClassInTheLinksNumber) {
    struct Case {
        const char* name;
        std::vector<TKernObject*> dragged;
        const char* member;
        bool fits;
    };
    // Number and class are tested apart: bert and cleo together are too many for manager but fit
    // children, while a lone projekt fails on children by its class. The attribute fails although
    // bert alone would fit a link.
    const std::vector<Case> cases = {
        {"one on a single link", {bert}, "manager", true},
        {"two on a single link", {bert, cleo}, "manager", false},
        {"two on a multi link", {bert, cleo}, "children", true},
        {"another class", {projekt}, "children", false},
        {"an attribute", {bert}, "name", false},
    };
    for (const Case& c : cases) {
        Drag(c.dragged);
        EXPECT_EQ(KernGUIHandler().DraggedObjectsFitLink(Member(anna, c.member)), c.fits) << c.name;
    }
    EXPECT_FALSE(KernGUIHandler().DraggedObjectsFitLink(nullptr));
    // DragOver in replace mode gives the same answers: true for one fitting person, false once the
    // list is empty.
    Drag({bert});
    EXPECT_TRUE(renderer.DragOver(Manager(anna), TKernDropMode::bdpReplace, false, nullptr, -1));
    Drag({});
    EXPECT_FALSE(renderer.DragOver(Manager(anna), TKernDropMode::bdpReplace, false, nullptr, -1));
}

TEST_F(DragAndDrop, DroppingOnASingleLinkFollowsTheDropMode) {
    struct Case {
        const char* name;
        TKernObject* held;
        std::vector<TKernObject*> dragged;
        TKernDropMode mode;
        std::string error;
        TKernObject* after;
    };
    // Insert and replace differ on a filled link: with bert held and cleo dragged, insert raises
    // an error and keeps bert, replace ends with cleo. With nothing dragged, insert empties the
    // link instead of failing.
    const std::vector<Case> cases = {
        {"two objects", nullptr, {bert, cleo}, TKernDropMode::bdpReplace, "Can't DragOver multiple objects", nullptr},
        {"insert on a filled link", bert, {cleo}, TKernDropMode::bdpInsert, "Link already assigned", bert},
        {"append on an empty link", nullptr, {cleo}, TKernDropMode::bdpAppend, "(no error)", cleo},
        {"insert nothing clears", bert, {}, TKernDropMode::bdpInsert, "(no error)", nullptr},
        {"replace", bert, {cleo}, TKernDropMode::bdpReplace, "(no error)", cleo},
        {"none", bert, {cleo}, TKernDropMode::bdpNone, "(no error)", bert},
    };
    for (const Case& c : cases) {
        // Each case sets its own start value, since the case before left its result in the same
        // link of anna.
        Manager(anna)->SetKernObject(c.held);
        Drag(c.dragged);
        EXPECT_EQ(MessageOf<EKern>([&] { renderer.DragDrop(Manager(anna), c.mode, -1); }), c.error) << c.name;
        // Checked after a refused drop too: the error must come before the link is touched.
        EXPECT_EQ(Manager(anna)->GetKernObject(), c.after) << c.name;
    }
    // The list still holds cleo from the last case, so it is the multi link that makes the drop
    // fail. The wording of the error is left open.
    EXPECT_NE(MessageOf<EKern>([&] { renderer.DragDrop(Member(anna, "children"), TKernDropMode::bdpReplace, -1); }),
              "(no error)");
}

TEST_F(DragAndDrop, ADragStartsWithTheFollowedObjectAndEndsEmpty) {
    TKernSingleFollowerController controller(nullptr, "frm.edt");
    controller.SetDragMode(TKernDragMode::bdgSelection);
    TKernFollower follower(nullptr, &controller);
    follower.SetElement(anna);
    controller.StartDrag(&follower);
    EXPECT_EQ(KernGUIHandler().DraggedObjects().GetCount(), 1);
    // A second start without EndDrag finds anna still in the list and raises instead of mixing two
    // drags.
    EXPECT_EQ(MessageOf<EKern>([&] { controller.StartDrag(&follower); }),
              "TKernRenderer.DefaultStartDrag: KernGUIHandler.DraggedObjects not cleared");
    controller.EndDrag();
    EXPECT_EQ(KernGUIHandler().DraggedObjects().GetCount(), 0);

    // A reference drags the object it holds, an empty one nothing.
    Manager(bert)->SetKernObject(cleo);
    renderer.StartDrag(Manager(bert), TKernDragMode::bdgSelection, nullptr);
    EXPECT_EQ(KernGUIHandler().DraggedObjects().GetKernObject(0), cleo);
    renderer.EndDrag();
    // Anna's manager was not assigned in this test, so the list stays empty and no error is
    // raised.
    renderer.StartDrag(Manager(anna), TKernDragMode::bdgSelection, nullptr);
    EXPECT_EQ(KernGUIHandler().DraggedObjects().GetCount(), 0);
}

TEST_F(DragAndDrop, DefaultsOfModifyingWorkOnTheExpressionsTarget) {
    EXPECT_FALSE(renderer.MayModify(nullptr, 1, "name", nullptr));
    EXPECT_TRUE(renderer.MayModify(anna, 1, "name", nullptr));
    EXPECT_FALSE(renderer.MayModify(anna, 1, "name.length", nullptr));  // computed: no target
    // Where MayModify answers false, HoldsChangedValue throws, so a caller asks first.
    EXPECT_EQ(MessageOf<EKern>([&] { renderer.HoldsChangedValue(anna, 1, "name.length", nullptr); }),
              "TKernRenderer.DefaultHoldsChangedValue: Can't Modify Value");

    // The subscriber tells who holds the change: while first holds name, second is refused, and
    // after first releases it, second may modify it.
    TKernPassthroughSubscriber first, second;
    renderer.HoldsChangedValue(anna, 1, "name", &first);
    EXPECT_FALSE(renderer.MayModify(anna, 1, "name", &second));
    EXPECT_EQ(MessageOf<EKern>([&] { renderer.HoldsChangedValue(anna, 1, "name", &second); }),
              "TBAString: Member already under modification");
    renderer.ReleaseChangedValue(anna, 1, "name", &first);
    EXPECT_TRUE(renderer.MayModify(anna, 1, "name", &second));
}

TEST_F(DragAndDrop, PopupAndRepresentations) {
    TKernPopup popup;
    // GetMenu also records the element and the control in KernGUIHandler().
    EXPECT_EQ(popup.GetMenu(&popup, anna), KernGUIHandler().SharedPopupMenu());
    EXPECT_EQ(KernGUIHandler().PopupElement, anna);
    EXPECT_EQ(KernGUIHandler().PopupControl, &popup);
    popup.Enable = true;
    EXPECT_EQ(popup.GetMenu(nullptr, bert), nullptr);
    // The element is recorded even when no menu is returned.
    EXPECT_EQ(KernGUIHandler().PopupElement, bert);

    EXPECT_EQ(renderer.DefaultRepresentationStringList(), (std::vector<std::string>{"1=Default", "2=Short", "3=Long"}));
    EXPECT_FALSE(renderer.StoresRepresentations());
    // The lists are compared by content: assigning the three defaults still counts as nothing to
    // store, and the fourth entry makes the difference.
    renderer.Representations() = renderer.DefaultRepresentationStringList();
    EXPECT_FALSE(renderer.StoresRepresentations());
    renderer.Representations().push_back("4=Code");
    EXPECT_TRUE(renderer.StoresRepresentations());
}
