// The business model on an embedded Firebird database: its schema is
// generated whole, and a new object of every stored class is written and
// read back as an object of its class.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernModel.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/mapping/KernPSDescription.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {
namespace {

// Works in two phases on one file: the first space generates the schema, creates the objects and
// saves them, the second loads them by database id. The first space is gone before the second
// opens, so the objects cannot come from its memory.
TEST(BusinessStorage, SchemaOfTheWholeModelAndAnObjectOfEveryStoredClassSavedAndLoaded) {
    InstallFIBInterfaces();
    fbtest::TempDir dir;
    const std::string file = dir.File("business.fdb");
    IKernDataBase* db = AcquireDatabase(file);
    db->SetUserName("SYSDBA");
    // The file must exist before Open and before the space, which expects an existing database.
    QueryKernInterface<IKernFIBDatabaseFile>(db, IID_IKernFIBDatabaseFile)->CreateDatabase();
    db->Open();

    std::map<int32_t, std::string> saved;  // database id: model class
    {
        BusinessSpace space(file, true);
        std::vector<TKernObject*> made;
        TKernSystemRTInfo* rt = space.System()->GetSystemRTInfo();
        for (int i = 0; i < rt->GetClasses().Count(); ++i) {
            TKernClassRTInfo* c = rt->GetClasses().GetClass(i);
            // Language is left out because the generating constructor has already created and
            // saved one.
            if (c->GetIsAbstract() || !c->GetPersistent() || c->GetModelName() == "Language") continue;
            made.push_back(space.New(c->GetExpressionName()));
        }
        // Guards against a filter that skips nearly everything, which would let the rest pass with
        // little tested.
        EXPECT_GT(made.size(), 150u);
        // The table of courses holds the stored members of its class path.
        std::vector<std::string> columns;
        // Firebird keeps unquoted names in upper case and pads the names in its system tables,
        // hence 'KURS' and TRIM.
        for (const Variant& v : fbtest::Column(*db, "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                                    "WHERE RDB$RELATION_NAME = 'KURS' ORDER BY RDB$FIELD_POSITION"))
            columns.push_back(v.AsString());
        // After KERN_ID and KERN_TYPE come the fifteen columns that the model test expects for
        // Kurs, in the same order.
        EXPECT_EQ(columns, (std::vector<std::string>{"KERN_ID", "KERN_TYPE", "CREATIONDATETIME", "EINTRAGID",
                                                     "STRINGREPEXPRESSION", "MODIFIEDDATETIME", "BEMERKUNG",
                                                     "MODIFIER", "CREATOR", "KEYS", "TAGS", "XDOKPFAD",
                                                     "NEWLYCREATEDBY", "DATUMVON", "KURS", "LEITWAEHRUNG",
                                                     "WAEHRUNG"}));
        space.System()->UpdateDatabase();
        // The ids are read after UpdateDatabase, and the names are copied because the objects end
        // with this space.
        for (TKernObject* o : made) saved[KernDbValueOf(o->GetId())] = o->GetKernClassRTInfo()->GetModelName();
    }
    {
        BusinessSpace space(file, false);
        for (const auto& [id, name] : saved) {
            TKernObject* o = space.Load(id);
            // An ASSERT, since the next line dereferences the object.
            ASSERT_NE(o, nullptr) << name;
            // The C++ class is the model name with a T in front: Kurs must come back as TKurs, not
            // as a superclass.
            EXPECT_EQ(o->ClassName(), "T" + name);
        }
    }
    ReturnDatabaseToPool(db);
}

}  // namespace
}  // namespace kalmor::test
