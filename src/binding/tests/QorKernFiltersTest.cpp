/*
 * Puts services and notes from a small in-memory model through the date and condition filters and
 * compares the names that pass. The fixture builds a new object system for each test, and its
 * helpers create the elements and join the surviving names with bars, so that a whole result is
 * one string. The same kind of filter is first asked directly, element by element, then hung on a
 * list whose contents must follow its settings, and lastly handed out by the manager that keeps
 * filters by container number.
 */
#include "binding/QorKernFilters.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binding/KernDisplayQueue.h"
#include "binding/ManualToolkit.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernModel.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/kern/ObjectSpaceFixture.h"

using namespace kalmor;

namespace {

// Services with a date and time, notes without a date.
const char* const kDatedModel = R"(VERSION 16
( Model "Dated" "" "" "DatedRoot" "<default>" "" 1
 ( Classes
  ( Class "DatedRoot" "KERN_OBJECT" 0 1 "<NONE>" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
  ( Class "Leistung" "<Name>" 0 2 "DatedRoot" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
   ( Attributes
    ( Attribute "Name" "<Name>" "String" TRUE FALSE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Datum" "<Name>" "DateTime" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Minuten" "<Name>" "Integer" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" ) )
   ( Methods ) )
  ( Class "Notiz" "<Name>" 0 3 "DatedRoot" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
   ( Attributes
    ( Attribute "Name" "<Name>" "String" TRUE FALSE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Minuten" "<Name>" "Integer" TRUE FALSE FALSE FALSE 0 "<Name>" "<default>" ) )
   ( Methods ) ) )
 ( Associations ) )
)";

class DateFilters : public ::testing::Test {
protected:
    void SetUp() override {
        SetFormatSettings(SwissGermanFormatSettings());
        TKernOcl::RegisterAsSystemEvaluator();
        // The model text is loaded before the system is created from its runtime model, and the
        // system exists before it becomes the default. The loop is installed as poster factory
        // before the queue lists are created.
        model_ = std::make_unique<TKernModel>();
        model_->SetModelAsStrings(test::ModelLines(kDatedModel));
        system_ = TKernSystem::CreateWithRTInfo(nullptr, nullptr, model_->CreateRTModel(false, false));
        TKernSystem::SetDefaultSystem(system_);
        SetQueuePosterFactory(&loop_);
        CreateQueueLists();
    }
    void TearDown() override {
        // Undoes the set-up from its end: the queue lists go before the poster factory, and the
        // default pointer is cleared before the system it names is deleted. system_ is a raw
        // owning pointer, so it must be discarded and deleted here by hand.
        FreeQueueLists();
        SetQueuePosterFactory(nullptr);
        TKernSystem::SetDefaultSystem(nullptr);
        system_->Discard();
        delete system_;
        model_.reset();
    }

    // A service on the day at the hour (no hour: no time of day; no day:
    // null datum).
    TKernObject* Service(const std::string& name, std::optional<int> day, int hour = 0, int minutes = 60) {
        TKernObject* service = New("Leistung", name, minutes);
        auto* datum = static_cast<TBADateTime*>(service->MemberByName("datum"));
        // Date and time of day are added into one value, so hour 17 on day 5 lies after the bare
        // date of day 5 but before day 6.
        if (day) datum->SetAsDateTime(Day(*day) + EncodeTime(hour, 0, 0, 0));
        else datum->SetToNull();
        return service;
    }
    // Sets just the two members that both classes have, so it serves services and notes alike; the
    // date is left to Service. The class name must be one of the model, and the member names are
    // looked up in lower case.
    TKernObject* New(const std::string& className, const std::string& name, int minutes) {
        TKernObject* object = system_->CreateNewObjectByExpressionName(className);
        static_cast<TKernAttribute*>(object->MemberByName("name"))->SetAsVariant(Variant(name));
        static_cast<TKernAttribute*>(object->MemberByName("minuten"))->SetAsVariant(Variant(int32_t(minutes)));
        return object;
    }
    // A day of March 2026.
    static TDateTime Day(int day) { return EncodeDate(2026, 3, day); }

    // The names of the elements the filter keeps, in the order given.
    static std::string Kept(TqorKernFilter& filter, const std::vector<TKernObject*>& elements) {
        std::string text;
        for (TKernObject* e : elements) {
            // The bar goes in front of a name once there is text, so rejected elements leave no
            // empty places in the result.
            if (filter.Filter(e)) text += (text.empty() ? "" : "|") + e->EvaluateExpressionAsString("name", 1);
        }
        return text;
    }
    static std::string Names(TKernElement* list) {
        auto* items = static_cast<TKernList*>(list);
        std::string text;
        for (int i = 0; i < items->GetCount(); ++i) {
            text += (i ? "|" : "") + items->GetElement(i)->EvaluateExpressionAsString("name", 1);
        }
        return text;
    }

    TKernSystem* system_ = nullptr;

private:
    std::unique_ptr<TKernModel> model_;
    TSteppedEventLoop loop_;
};

// An empty optional means that the setting is left untouched, which differs from false for
// singleDay. from and to are days of March 2026.
struct DateCase {
    const char* what;
    std::optional<bool> singleDay;
    std::optional<int> from, to;
    const char* kept;
};

}  // namespace

// Services on 2 March, 5 March at 00:00 and at 17:00, 9 March, one without a
// date, and a note (no member "datum").
TEST_F(DateFilters, TheDatePartKeepsTheDayOrTheRangeAndPassesUndatedElements) {
    // m5 and m5pm share a day but not a time, which shows whether the end of a range is compared
    // by day: with 2 to 5, m5pm at 17:00 must still pass. ohne has the member but a null date, so
    // it drops out under a restriction, while the note without the member passes.
    const std::vector<TKernObject*> elements = {Service("m2", 2),      Service("m5", 5),
                                                Service("m5pm", 5, 17), Service("m9", 9),
                                                Service("ohne", std::nullopt), New("Notiz", "notiz", 10)};
    const std::vector<DateCase> cases = {
        {"no restriction", std::nullopt, 2, 5, "m2|m5|m5pm|m9|ohne|notiz"},
        {"one day", true, 2, std::nullopt, "m2|notiz"},
        {"one day without its date", true, std::nullopt, std::nullopt, "notiz"},
        {"range: the last day whole", false, 2, 5, "m2|m5|m5pm|notiz"},
        {"range of one day", false, 5, 5, "m5|m5pm|notiz"},
        {"range to the day before", false, 1, 4, "m2|notiz"},
        {"range without its end", false, 2, std::nullopt, "notiz"},
        {"range without its start", false, std::nullopt, 9, "notiz"},
        {"range backwards", false, 9, 2, "notiz"},
    };
    for (const DateCase& c : cases) {
        // A new filter for each case, so that a setting one case leaves out is really unset and
        // not left over from the case before.
        TqorKernFilter filter;
        if (c.singleDay) filter.SingleDay()->SetAsBoolean(*c.singleDay);
        if (c.from) filter.DateFrom()->SetAsDateTime(Day(*c.from));
        if (c.to) filter.DateTo()->SetAsDateTime(Day(*c.to));
        EXPECT_EQ(Kept(filter, elements), c.kept) << c.what;
    }
}

TEST_F(DateFilters, TheConditionKeepsOnlyWhatYieldsTrue) {
    // The minutes decide here: 30, 120 and 240 against the limit of 60 keep lang and the note. A
    // condition that cannot be evaluated to a Boolean rejects every element instead of raising an
    // error.
    const std::vector<TKernObject*> elements = {Service("kurz", 2, 0, 30), Service("lang", 9, 0, 120),
                                                New("Notiz", "notiz", 240)};
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"", "kurz|lang|notiz"},
        {"minuten > 60", "lang|notiz"},
        {"minuten", ""},            // not a Boolean
        {"minuten >", ""},          // does not parse
        {"gibtsnicht = 1", ""},     // no such member
    };
    for (const auto& [condition, kept] : cases) {
        TqorKernFilter filter;
        filter.Condition()->SetAsString(condition);
        EXPECT_EQ(Kept(filter, elements), kept) << condition;
    }
    // Both parts must hold: the note passes the date part alone.
    TqorKernFilter both;
    // kurz on day 2 is in the range but has 30 minutes, lang has 120 but lies on day 9, so each
    // fails one part and only the note with 240 is left.
    both.SingleDay()->SetAsBoolean(false);
    both.DateFrom()->SetAsDateTime(Day(1));
    both.DateTo()->SetAsDateTime(Day(3));
    both.Condition()->SetAsString("minuten > 60");
    EXPECT_EQ(Kept(both, elements), "notiz");
}

TEST_F(DateFilters, AListFollowsTheFilterAndTheNewRowAlwaysPasses) {
    Service("m2", 2);
    TKernObject* m5 = Service("m5", 5, 17);
    Service("m9", 9);
    TqorKernFilter filter;
    filter.SingleDay()->SetAsBoolean(false);
    filter.DateFrom()->SetAsDateTime(Day(1));
    filter.DateTo()->SetAsDateTime(Day(5));
    TKernListHandle list;
    list.SetRoot(system_);
    list.SetExpression("Leistung.allInstances");
    list.SetKernFilter(&filter);
    EXPECT_EQ(Names(list.GetList()), "m2|m5");

    // A change of a setting, of an element's date and of the condition.
    filter.DateTo()->SetAsDateTime(Day(9));
    EXPECT_EQ(Names(list.GetList()), "m2|m5|m9");
    // Day 12 is past the end of the range, day 9, so m5 drops out although the filter itself was
    // not touched.
    static_cast<TBADateTime*>(m5->MemberByName("datum"))->SetAsDateTime(Day(12));
    EXPECT_EQ(Names(list.GetList()), "m2|m9");
    // The services have the default of 60 minutes, and 60 is not greater than 60, so the list runs
    // empty.
    filter.Condition()->SetAsString("minuten > 60");
    EXPECT_EQ(Names(list.GetList()), "");

    // The row just made at the end stays although it is outside.
    TKernObject* fresh = Service("neu", 20);
    filter.SetAlwaysPass(fresh);
    // Taking the filter off and putting it on again makes the list judge its elements anew with
    // the passing row in place.
    list.SetKernFilter(nullptr);
    list.SetKernFilter(&filter);
    EXPECT_EQ(Names(list.GetList()), "neu");
    list.SetKernFilter(nullptr);
}

TEST_F(DateFilters, TheManagerKeepsOneFilterPerContainerWhileItRestricts) {
    TFilterManager manager;
    // The first request for a number creates the filter and later ones return the same, so two
    // numbers give a count of 2.
    TqorKernFilter* first = manager.GetFilter(1);
    EXPECT_EQ(manager.GetFilter(1), first);
    EXPECT_NE(manager.GetFilter(2), first);
    EXPECT_EQ(manager.Count(), 2);

    // The new row passes only until the filter is taken again.
    TKernObject* row = Service("neu", 2);
    first->SetAlwaysPass(row);
    EXPECT_EQ(manager.GetFilter(1)->GetAlwaysPass(), nullptr);

    // Still restricting: kept with its dates.
    first->SingleDay()->SetAsBoolean(true);
    first->DateFrom()->SetAsDateTime(Day(2));
    manager.ReleaseFilter(first);
    // Asserted, because the next lines go on using the pointer.
    ASSERT_EQ(manager.GetFilter(1), first);
    EXPECT_EQ(first->DateFrom()->GetAsDateTime(), Day(2));

    // Only SingleDay set: freed, the next one is fresh.
    first->DateFrom()->SetToNull();
    // first dangles after this call and must not be used again. The count falls from 2 to 1
    // because the filter of container 2 is still there.
    manager.ReleaseFilter(first);
    EXPECT_EQ(manager.Count(), 1);
    TqorKernFilter* fresh = manager.GetFilter(1);
    // Checked by its null setting and not by its address, since a new filter may be given the
    // memory of the freed one.
    EXPECT_TRUE(fresh->SingleDay()->IsNull());

    // A condition alone keeps it; a filter of no manager is ignored.
    fresh->Condition()->SetAsString("minuten > 0");
    manager.ReleaseFilter(fresh);
    TqorKernFilter foreign;
    manager.ReleaseFilter(&foreign);
    EXPECT_EQ(manager.Count(), 2);
    // The global manager is one object, the same on every call.
    EXPECT_EQ(&FilterManager(), &FilterManager());
}
