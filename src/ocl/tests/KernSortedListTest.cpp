#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSortedList.h"
#include "kern/KernSystem.h"
#include "kern/xonSortComparer.h"
#include "platform/FormatSettings.h"
#include "testing/ocl/OclObjectSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class SortedList : public OclObjectSpace {
protected:
    void SetUp() override {
        OclObjectSpace::SetUp();
        SetFormatSettings(SwissGermanFormatSettings());
        boss = NewPerson("Zoë");
        struct P {
            const char* name;
            Variant alter;
        };
        for (const P& p : {P{"émile", 30}, P{"Anna", 41}, P{"bert", 30}, P{"Ede", Variant::Null()}}) {
            TKernObject* o = NewPerson(p.name, boss);
            Set(o, "alter", p.alter);
        }
        Set(boss, "alter", 52);
        all.SetReferenceValue(nullptr);
        System()->EvaluateExpression("Person.allInstances", &all);
    }

    std::string Sorted(std::vector<std::string> expressions, bool descending = false) {
        TKernSortedList list(static_cast<TKernList*>(all.GetHeldValue()));
        list.SetComparer(std::make_unique<TxonSortComparer>(std::move(expressions), descending));
        std::string names;
        for (TKernElement* e : list.Elements())
            names += (names.empty() ? "" : "|") + Text(Member(static_cast<TKernObject*>(e), "name"));
        return names;
    }

    TKernObject* boss = nullptr;
    TKernIndirectElement all;
};

}  // namespace

TEST_F(SortedList, SortsByExpressionsInLocaleOrderWithMissingValuesFirst) {
    // Texts ignore case and accents: "émile" between "Ede" and "Zoë".
    EXPECT_EQ(Sorted({"name"}), "Anna|bert|Ede|émile|Zoë");
    EXPECT_EQ(Sorted({"name"}, true), "Zoë|émile|Ede|bert|Anna");
    // Integers by value; a null value first; ties go to the next expression.
    EXPECT_EQ(Sorted({"alter", "name"}), "Ede|bert|émile|Anna|Zoë");
    EXPECT_EQ(Sorted({"alter", "name"}, true), "Zoë|Anna|émile|bert|Ede");
    // An object compares by its text; none is missing and goes first.
    EXPECT_EQ(Sorted({"manager.name", "name"}), "Zoë|Anna|bert|Ede|émile");
    // Without expressions the elements compare as themselves (by their text):
    // the list stays a copy in the source's order when all compare equal.
    TKernSortedList plain(static_cast<TKernList*>(all.GetHeldValue()));
    plain.Sort();
    EXPECT_EQ(plain.Count(), 5);
}
