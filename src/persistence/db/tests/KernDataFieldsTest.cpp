// Column definitions: whether a column admits no null, given at once or
// worked out when first read.
#include <gtest/gtest.h>

#include "persistence/db/KernDataFields.h"

namespace kalmor {
namespace {

TEST(FieldRequired, AWorkedOutAnswerIsAskedOnceForEveryCopyAndOnlyWhenRead) {
    int asked = 0;
    TKernFieldDef def;
    def.Name = "ID";
    def.Required = TKernFieldRequired::WhenRead([&] {
        ++asked;
        return true;
    });
    TKernFieldDefs defs;
    defs.Add(def);
    TKernFields fields;
    TKernField& field = fields.Add(def);
    EXPECT_EQ(asked, 0) << "nobody read it yet";
    EXPECT_TRUE(field.GetRequired());
    EXPECT_TRUE(defs.Items(0).Required);
    EXPECT_TRUE(def.Required);
    EXPECT_EQ(asked, 1);

    // A known answer replaces the question, also one not yet asked.
    TKernFieldDef other = def;
    other.Required = TKernFieldRequired::WhenRead([&] {
        ++asked;
        return true;
    });
    other.Required = false;
    EXPECT_FALSE(other.Required);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(TKernFieldDef{}.Required);
}

}  // namespace
}  // namespace kalmor
