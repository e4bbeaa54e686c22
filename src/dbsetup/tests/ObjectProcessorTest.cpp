/*
 * Drives two ways of writing many records on a real database: a processor that selects objects by
 * a condition, handles them one by one and saves after each batch, and appenders that insert rows
 * over their own connections. The processor tests count saves as the difference of the system's
 * update-step counter from a value taken just before Process, so that saves made while preparing
 * the records do not count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "dbsetup/ObjectProcessor.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/tests/UpgradeDatabase.h"
#include "kern/KernObjectId.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Marks each record it is given and notes how many saves came before.
class MarkingProcessor : public TObjectProcessor {
public:
    std::vector<uint64_t> savesBefore;

protected:
    void ProcessObject(TKernObject* object) override {
        savesBefore.push_back(TKernSystem::DefaultSystem()->GetUpdateSteps());
        // The records start with version 0, so setting 1 gives every batch a change to save and
        // lets a select count the processed ones. The cast relies on ObjectClass naming TUpgrade.
        static_cast<TUpgrade*>(object)->VersionMember()->SetAsInteger(1);
    }
    TClass ObjectClass() const override { return TUpgrade::StaticClass(); }
};

class ObjectProcessorTest : public UpgradeDatabaseTest {
protected:
    // Reopening after the save gives Process a new object space, so the records made here do not
    // count among its loaded objects.
    void Records(int count) {
        for (int i = 0; i < count; ++i) RecordIdApplied("p" + std::to_string(i), 0);
        Save();
        Reopen();
    }
};

}  // namespace

// 450 selected objects: batches of 200, 200 and 50, each saved once, and
// no more than a batch of them in memory at a time.
TEST_F(ObjectProcessorTest, ProcessesInBatchesWithOneSaveEach) {
    Records(450);
    MarkingProcessor processor;
    processor.Condition = "id like 'p%'";
    const uint64_t start = space_->System()->GetUpdateSteps();
    processor.Process();
    EXPECT_EQ(space_->System()->GetUpdateSteps() - start, 3u);
    std::vector<uint64_t> batchOf;
    // Less start, the value is 0 in the first batch, 1 in the second and 2 in the third, as each
    // save comes after its batch.
    for (uint64_t saves : processor.savesBefore) batchOf.push_back(saves - start);
    EXPECT_EQ(std::count(batchOf.begin(), batchOf.end(), 0u), 200);
    EXPECT_EQ(std::count(batchOf.begin(), batchOf.end(), 1u), 200);
    EXPECT_EQ(std::count(batchOf.begin(), batchOf.end(), 2u), 50);
    EXPECT_EQ(Committed("select kern_id from upgrade where id like 'p%' and version = 1").size(), 450u);
    // The extra 10 leaves room for objects that the space holds besides the batch.
    EXPECT_LE(space_->System()->GetLoadedObjects().size(), 200u + 10u);
}

TEST_F(ObjectProcessorTest, AConditionThatSelectsNothingSavesNothing) {
    Records(3);
    MarkingProcessor processor;
    processor.Condition = "id like 'none%'";
    const uint64_t start = space_->System()->GetUpdateSteps();
    processor.Process();
    EXPECT_TRUE(processor.savesBefore.empty());
    EXPECT_EQ(space_->System()->GetUpdateSteps(), start);
    // Process has already loaded the id list, and a list that came out empty counts as loaded too.
    EXPECT_EQ(MessageOf<Exception>([&] { processor.LoadIDs(); }), "TObjectProcessor.LoadIDs: ID List already loaded.");
}

// Two appenders on two connections of the same database (two programs
// preparing it at once) take their ids from the database's id generator:
// no id comes twice, and the object space's next id is none of theirs.
TEST_F(ObjectProcessorTest, AppendersNeverHandOutAnIdTwice) {
    auto first = fbtest::Connection(fbtest::Access::Embedded, File());
    auto second = fbtest::Connection(fbtest::Access::Embedded, File());
    first->Open();
    second->Open();
    std::vector<int32_t> ids;
    {
        // The appenders are given plain pointers to the connections, which outlive them. They end
        // with this block, before the rows are read and the object space takes its own id.
        TVorgabenAppender a(first.get());
        TVorgabenAppender b(second.get());
        // The two appenders take turns, so their reservations interleave: three rounds of two give
        // six ids.
        for (int i = 0; i < 3; ++i)
            for (TVorgabenAppender* appender : {&a, &b}) {
                ids.push_back(appender->Append());
                appender->SetValue("KEYS", Variant(""));
                appender->SetValue("TAGS", Variant(""));
                appender->SetValue("SOLL", Variant(480 + i));
                appender->Post();
            }
    }
    EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), 6u);
    EXPECT_EQ(Committed("select kern_id from bearbeitervorgabe where kern_type = 342 and ismonth = 0").size(), 6u);
    EXPECT_EQ(Committed("select r.kern_id from businessclassesroot r join bearbeitervorgabe v on v.kern_id = r.kern_id "
                        "where r.kern_type = 342")
                  .size(),
              6u);
    auto* record = New<TLanguage>("Language");
    record->LanguageNameMember()->SetAsString("Nachher");
    Save();
    const int32_t next = KernDbValueOf(record->GetId());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), next), 0);
    EXPECT_GT(next, *std::max_element(ids.begin(), ids.end()));
}
