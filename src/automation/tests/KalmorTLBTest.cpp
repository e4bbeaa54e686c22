/*
 * Pins down the two type libraries that describe the automation interfaces to clients: identity,
 * order of types, dispatch ids and parents. Clients bind to these numbers and positions, so the
 * expected values are written out here instead of being derived from the library.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/rpc/KalmorTLB.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;

TEST(KalmorTLB, TheLibraryHoldsItsTypesInOrderAndEveryCountMatches) {
    const TTypeLib& lib = KalmorTypeLibrary();
    EXPECT_EQ(lib.LibId, "{7AEE60E0-FBDD-11D2-81D4-0060081DF6C8}");
    // Major and minor in one number: 3 * 10 + 0 is version 3.0.
    EXPECT_EQ(lib.VersionMajor * 10 + lib.VersionMinor, 30);
    ASSERT_EQ(lib.Types.size(), 24u);
    EXPECT_EQ(lib.Types[3].Name, "IXonObject");
    EXPECT_EQ(lib.Types[9].Name, "App");
    EXPECT_EQ(lib.Types[9].Kind, TTypeKind::CoClass);
    EXPECT_EQ(lib.Types[23].Name, "IAddinDialogResult");
    EXPECT_EQ(MessageOf([&] { CheckTypeLibrary(lib); }), "(no error)");
    // A typed interface continues the object interface's vtable.
    EXPECT_EQ(VtableEntryCount(lib, *lib.FindByName("IQorRechnung")), 45);
    EXPECT_TRUE(lib.Extends(*lib.FindByName("IQorProjekt"), IID_IXonObject));
    EXPECT_FALSE(lib.Extends(*lib.FindByName("IXonObjectList"), IID_IXonObject));
    // Both lookups ignore case, the one by id and the one by name, and must reach the same entry.
    EXPECT_EQ(lib.Find("{7aee60e9-fbdd-11d2-81d4-0060081df6c8}"), lib.FindByName("ixonobjectlist"));
}

TEST(KalmorTLB, ObjectAndListMembersKeepTheirDispatchIdsInVtableOrder) {
    const TTypeLib& lib = KalmorTypeLibrary();
    struct Case {
        const char* interfaceName;
        std::vector<int> dispIds;
    };
    // An id that appears twice in a row belongs to a property's getter and setter, which are two
    // vtable entries under one id. Order matters as much as the numbers: 23 to 25 stand before 20
    // to 22.
    const Case cases[] = {
        {"IXonObject", {1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 12, 12, 15, 16, 16, 17, 18, 19, 23, 24, 25,
                        20, 21, 22}},
        {"IXonObjectList", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interfaceName);
        const TTypeInfo* type = lib.FindByName(c.interfaceName);
        ASSERT_NE(type, nullptr);
        std::vector<int> ids;
        for (const auto& m : type->Members) ids.push_back(m.DispId);
        EXPECT_EQ(ids, c.dispIds);
    }
    const TTypeInfo* object = lib.FindByName("IXonObject");
    // Index and id differ: two doubled ids come earlier, so index 10 has id 9.
    const TTypeMember& withSql = object->Members[10];
    EXPECT_EQ(withSql.Name, "MemberWithSQL");
    ASSERT_EQ(withSql.Params.size(), 3u);
    EXPECT_EQ(withSql.Params[1].Name, "sqlWhere");
    EXPECT_EQ(withSql.ResultInterface, "IXonObjectList");
    // The value of a property setter has no stored name.
    EXPECT_EQ(object->Members[1].Params.back().Name, "");
}

TEST(KalmorTLB, TheContextMenuLibraryIsItsOwn) {
    const TTypeLib& lib = ContextMenuTypeLibrary();
    EXPECT_EQ(lib.Name, "xonContextMenu");
    ASSERT_EQ(lib.Types.size(), 2u);
    EXPECT_EQ(lib.Types[0].Version, "0.0");
    EXPECT_EQ(lib.Types[1].Parent, "IXonContextMenu");
    EXPECT_TRUE(lib.Types[1].Creatable);
    // The same consistency check as for the main library must pass here too.
    EXPECT_EQ(MessageOf([&] { CheckTypeLibrary(lib); }), "(no error)");
}
