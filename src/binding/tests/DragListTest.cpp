/*
 * Checks that a drag list keeps objects of two object spaces in the order added, and that an
 * object it still holds outlives it.
 */
#include <gtest/gtest.h>

#include "binding/DragList.h"
#include "kern/KernObject.h"
#include "testing/kern/ObjectSpaceFixture.h"

using namespace kalmor;
using namespace kalmor::test;

TEST(DragList, HoldsObjectsOfAnyObjectSpaceWithoutOwningThem) {
    ObjectSpace first(false);
    ObjectSpace second(false);
    TKernObject* a = first.New("Projekt");
    TKernObject* b = second.New("Projekt");
    {
        TDragList drag;
        EXPECT_TRUE(drag.IsEmpty());
        drag.Add(a);
        drag.Add(b);
        EXPECT_EQ(drag.Count(), 2);
        EXPECT_EQ(drag.Object(0), a);
        EXPECT_EQ(drag.Object(1), b);
        drag.Clear();
        EXPECT_TRUE(drag.IsEmpty());
        // Added again so that the list is not empty when the block ends and destroys it.
        drag.Add(a);
    }
    // The list is gone; the object it held is not.
    EXPECT_EQ(first.ClassList("Projekt")->Count(), 1);
}
