/*
 * Checks the drop that replaces the root of a handle by the dragged object. It goes in three steps
 * over the shared list of dragged objects: whether such a drop applies to the handle and mode,
 * whether the handle accepts the object, and the replacement itself. The second question is put
 * only where the first was answered with yes.
 */
#include "binding/KernReplaceDrop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/KernGUIHandler.h"
#include "binding/KernHandles.h"
#include "kern/KernObject.h"
#include "testing/binding/PackSpace.h"

namespace kalmor::test {
namespace {

class ReplaceDrop : public PackSpace {
protected:
    // The dragged list outlives the test, so it is emptied before the base class tears down the
    // space its objects came from.
    void TearDown() override {
        KernGUIHandler().DraggedObjects().Clear();
        PackSpace::TearDown();
    }
    static void Drag(const std::vector<TKernObject*>& objects) {
        TKernObjectList& dragged = KernGUIHandler().DraggedObjects();
        dragged.Clear();
        for (TKernObject* object : objects) dragged.AddKernObject(object);
    }
};

TEST_F(ReplaceDrop, OneObjectOfTheHandlesTypeBecomesTheRoot) {
    TKernObject* erster = NewPosten("erster");
    TKernObject* zweiter = NewPosten("zweiter");
    TKernObject* sprache = New("Language");
    TKernExpressionHandle onPosten;
    onPosten.SetRoot(erster);
    TKernExpressionHandle onKurz;
    onKurz.SetRoot(erster);
    onKurz.SetExpression("kurz");
    TKernExpressionHandle empty;
    TKernExpressionHandle chained;
    // Its source is another handle and not a root object of its own.
    chained.SetKernHandle(&onPosten);

    struct Case {
        const char* name;
        TKernElementHandle* handle;
        TKernDropMode mode;
        std::vector<TKernObject*> dragged;
        bool applies;
        bool accepted;
    };
    // A wrong type and a wrong situation differ: a Language on a Posten applies but is not
    // accepted, while two objects or a handle without a root object don't apply at all. The empty
    // handle has no type to compare with and takes the Language.
    const std::vector<Case> cases = {
        {"a Posten onto a Posten", &onPosten, TKernDropMode::bdpReplace, {zweiter}, true, true},
        {"a Language onto a Posten", &onPosten, TKernDropMode::bdpReplace, {sprache}, true, false},
        {"two objects", &onPosten, TKernDropMode::bdpReplace, {zweiter, erster}, false, false},
        {"nothing dragged", &onPosten, TKernDropMode::bdpReplace, {}, false, false},
        {"not the replace mode", &onPosten, TKernDropMode::bdpAppend, {zweiter}, false, false},
        {"a value that is no object", &onKurz, TKernDropMode::bdpReplace, {zweiter}, false, false},
        {"a handle on a handle", &chained, TKernDropMode::bdpReplace, {zweiter}, false, false},
        {"an empty handle takes any object", &empty, TKernDropMode::bdpReplace, {sprache}, true, true},
        {"no handle", nullptr, TKernDropMode::bdpReplace, {zweiter}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drag(c.dragged);
        const bool applies = KernReplaceDropApplies(c.handle, c.mode);
        EXPECT_EQ(applies, c.applies);
        if (applies) {
            EXPECT_EQ(KernReplaceDropAccepted(c.handle), c.accepted);
        }
    }

    Drag({zweiter});
    KernReplaceDropOnto(&onPosten);
    EXPECT_EQ(onPosten.GetRoot(), zweiter);
    // Without an expression the value is the root itself, so both must now be zweiter.
    EXPECT_EQ(onPosten.GetValue(), zweiter);
}

}  // namespace
}  // namespace kalmor::test
