/*
 * Checks the link between an edited reference and a list of candidates, in both directions. A new
 * edited value moves the list's cursor to the matching element, and moving the cursor writes the
 * chosen element back to the edited object. The fixture joins an expression handle on Kind and a
 * list handle through one link, and logs the link's two events in a shared vector. Changes to the
 * model or the cursor take effect in Pass(), so tests call it before they look at the result.
 */
#include "binding/KernLookupLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "testing/binding/BindingSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// An edited person whose manager is chosen from the persons without one.
class LookupLink : public BindingSpace {
protected:
    void SetUp() override {
        BindingSpace::SetUp();
        anna = NewPerson("Anna");
        bob = NewPerson("Bob");
        carl = NewPerson("Carl");
        kind = NewPerson("Kind", bob);
        edited.SetRoot(kind);
        edited.SetExpression("self");
        bosses.SetRoot(System());
        // Kind is left out of the candidates, so making Kind his own manager gives a value that
        // the list does not contain.
        bosses.SetExpression("Person.allInstances->select(name <> 'Kind')");
        link = std::make_unique<TKernLookupLink>(&form);
        link->OnValueChanged = [this](TKernLookupLink*) { events.push_back("value"); };
        link->OnListChanged = [this](TKernLookupLink*) { events.push_back("list"); };
    }
    void TearDown() override {
        // The link refers to both handles and is released before the space goes; the handles,
        // being members, live longer.
        link.reset();
        BindingSpace::TearDown();
    }
    void Open(const std::string& editExpression = "manager") {
        link->SetKernEditHandle(&edited);
        link->SetKernEditExpression(editExpression);
        link->SetKernListHandle(&bosses);
        Pass();
    }
    std::string Manager() { return Eval(kind, "manager.name"); }
    std::string Current() { return Names(bosses.GetCurrentElement()); }

    int form = 0;
    TKernObject *anna = nullptr, *bob = nullptr, *carl = nullptr, *kind = nullptr;
    TKernExpressionHandle edited;
    TKernListHandle bosses;
    std::unique_ptr<TKernLookupLink> link;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(LookupLink, AnOpenFormShowsTheHeldReferenceAsCurrent) {
    ASSERT_EQ(Names(bosses.GetList()), "Anna|Bob|Carl");
    Open();
    EXPECT_EQ(link->GetState(), TKernLookupLinkState::Idle);
    EXPECT_EQ(Current(), "Bob");
    EXPECT_EQ(Manager(), "Bob") << "the search writes nothing";

    SetManager(kind, carl);
    Pass();
    EXPECT_EQ(Current(), "Carl") << "a new edited value is looked up again";
    // One entry in all: neither opening the form nor the link's own move of the cursor to Carl
    // fires an event.
    EXPECT_EQ(events, (std::vector<std::string>{"value"}));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(LookupLink, AValueNotInTheListPlacesTheListByTheFailMode) {
    struct Case {
        TKernLookupFailMode mode;
        int index;
    };
    // The cursor starts at 1 in a list of three, so bnmNoChange, which keeps 1, can be told from
    // the other modes with -1, 0 and 2.
    for (const Case& c : {Case{TKernLookupFailMode::bnmSetToNull, -1}, Case{TKernLookupFailMode::bnmSetToFirst, 0},
                          Case{TKernLookupFailMode::bnmSetToLast, 2}, Case{TKernLookupFailMode::bnmNoChange, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // While disabled, the link does not write the preparatory cursor move to index 1 into Kind
        // as the new manager Bob.
        link->SetEnabled(false);
        SetManager(kind, kind);  // not among the candidates
        bosses.SetCurrentIndex(1);
        link->LookupFailMode = c.mode;
        link->SetEnabled(true);
        Open();
        EXPECT_EQ(bosses.GetCurrentIndex(), c.index);
    }
}

TEST_F(LookupLink, ChoosingInTheListWritesWithoutANewSearch) {
    Open();
    int searches = 0;
    // The handler takes the place of the search, so it calls Lookup() itself and only adds the
    // counting.
    link->OnLookup = [&](TKernLookupLink* sender) {
        ++searches;
        sender->Lookup();
    };
    bosses.SetCurrentIndex(0);
    Pass();
    EXPECT_EQ(Manager(), "Anna");
    EXPECT_EQ(searches, 0) << "the write is no change of the edited value";
    EXPECT_EQ(events, (std::vector<std::string>{"list"}));

    // blcIgnore: only OnListChanged.
    link->ListChangeMode = TKernListChangeMode::blcIgnore;
    bosses.SetCurrentIndex(2);
    Pass();
    EXPECT_EQ(Manager(), "Anna");
    EXPECT_EQ(events, (std::vector<std::string>{"list", "list"}));

    // bkcIgnore: a new edited value fires OnValueChanged and leaves the list.
    link->ValueChangeMode = TKernValueChangeMode::bkcIgnore;
    SetManager(kind, bob);
    Pass();
    EXPECT_EQ(Current(), "Carl");
    EXPECT_EQ(events.back(), "value");
    EXPECT_EQ(searches, 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(LookupLink, AValueThatCannotChangeIsNeverWritten) {
    // A computed result is held by the link, not a member of the object.
    Set(anna, "alter", Variant(30));
    Set(bob, "alter", Variant(40));
    Set(carl, "alter", Variant(50));
    Set(kind, "alter", Variant(40));
    link->SetKernListExpression("alter");
    Open("alter + 0");
    ASSERT_EQ(Current(), "Bob");
    EXPECT_FALSE(link->CanSetValue());
    bosses.SetCurrentIndex(0);
    Pass();
    EXPECT_EQ(Eval(kind, "alter"), "40");
    EXPECT_EQ(events, (std::vector<std::string>{"list"}));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(LookupLink, DisablingReleasesEverythingAndAFreedHandleIsForgotten) {
    Open();
    link->SetEnabled(false);
    EXPECT_FALSE(link->GetEnabled());
    // Disabled, the link holds no value any more, and the cursor move that follows leaves Bob as
    // manager.
    EXPECT_EQ(link->EditedValue().GetHeldValue(), nullptr);
    bosses.SetCurrentIndex(0);
    Pass();
    EXPECT_EQ(Manager(), "Bob");
    {
        // The handle dies at the end of this block while the link still refers to it; the link
        // must then return nullptr, and the next Pass() must raise no error.
        auto gone = std::make_unique<TKernListHandle>();
        link->SetKernListHandle(gone.get());
    }
    EXPECT_EQ(link->GetKernListHandle(), nullptr);
    Pass();
    EXPECT_TRUE(errors.empty()) << errors.front();
}
