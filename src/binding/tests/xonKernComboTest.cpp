/*
 * Checks a lookup combo in two layers. The first calls free functions with plain values: they
 * write a link, find the popup row, extend a search text and compute the drop-down's size and
 * place. The second drives a whole TxonKernCombo without a window, where keys pick a match in the
 * lookup list, applying writes it through the link expression and a pass brings the text up to
 * date. The two hooks are shared state outside the combo, so the fixture clears them after each
 * test.
 */
#include "binding/xonKernCombo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "binding/KernHandles.h"
#include "binding/ManualToolkit.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernValueSet.h"
#include "testing/base/Messages.h"
#include "testing/binding/BindingSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Installs hooks for one test and removes them again.
class ComboHooks : public BindingSpace {
protected:
    // The installed lambdas refer to locals of the test body, which are gone by now. Left in
    // place, a hook would be called with dangling references by the next test that writes a link.
    void TearDown() override {
        SetComboMayModifyHook(nullptr);
        SetComboSetAsLinkHook(nullptr);
        BindingSpace::TearDown();
    }
};

using ComboLink = ComboHooks;

// The kind follows from the type of the member the link expression ends in, and it decides how a
// chosen element is stored. A string member such as "name" cannot be a link, and a null element
// also ends in None instead of an error.
TEST_F(ComboLink, KindsOfTheMembersAComboWrites) {
    TKernObject* anna = NewPerson("Anna");
    EXPECT_EQ(ComboLinkKind(ComboLinkMember(anna, "manager")), TxonComboLinkKind::SingleLink);
    EXPECT_EQ(ComboLinkKind(ComboLinkMember(anna, "alter")), TxonComboLinkKind::Integer);
    EXPECT_EQ(ComboLinkKind(ComboLinkMember(anna, "aktiv")), TxonComboLinkKind::ValueSet);
    EXPECT_EQ(ComboLinkKind(ComboLinkMember(anna, "name")), TxonComboLinkKind::None);
    EXPECT_EQ(ComboLinkKind(ComboLinkMember(nullptr, "manager")), TxonComboLinkKind::None);
}

TEST_F(ComboLink, IntegerLinkStoresTheRowIndexNotAnAttributeOfTheChosenElement) {
    TKernObject* anna = NewPerson("Anna");
    TKernObject* bo = NewPerson("Bo");
    // Bo's own "alter" is set to 57 so that a mix-up would show: the result has to be the row
    // argument 3, not a value read from the chosen element.
    Set(bo, "alter", Variant(int32_t{57}));
    EXPECT_TRUE(ComboApplyLink(anna, "alter", bo, 3));
    EXPECT_EQ(Eval(anna, "alter"), "3");
}

// The chosen element must itself be one of the set's values. A person is refused with false and
// the code stays 0; the value found for 1 is accepted and the code becomes 1.
TEST_F(ComboLink, ValueSetLinkTakesOnlyAValueOfItsList) {
    TKernObject* anna = NewPerson("Anna");
    auto* aktiv = static_cast<TBAValueSet*>(ComboLinkMember(anna, "aktiv"));
    aktiv->SetByInteger(0);
    TBAValueSetValue* yes = aktiv->GetValues()->FindByInteger(1);
    ASSERT_NE(yes, nullptr);
    EXPECT_FALSE(ComboApplyLink(anna, "aktiv", NewPerson("Bo"), 0));
    EXPECT_EQ(aktiv->GetValueCode(), 0);
    EXPECT_TRUE(ComboApplyLink(anna, "aktiv", yes, 0));
    EXPECT_EQ(aktiv->GetValueCode(), 1);
}

TEST_F(ComboLink, SingleLinkGoesThroughTheLinkSetHookWhenInstalled) {
    TKernObject* anna = NewPerson("Anna");
    TKernObject* bo = NewPerson("Bo");
    EXPECT_TRUE(ComboApplyLink(anna, "manager", bo, 0));
    EXPECT_EQ(Eval(anna, "manager.name"), "Bo");

    // The hook takes over the write and is not just told about it. This one only records the call,
    // so the call still answers true but the manager stays Bo.
    std::vector<std::string> calls;
    SetComboSetAsLinkHook([&](TKernElement* element, const std::string& expression, TKernObject* object) {
        calls.push_back(Names(element) + "." + expression + "=" + Names(object));
    });
    TKernObject* cleo = NewPerson("Cleo");
    EXPECT_TRUE(ComboApplyLink(anna, "manager", cleo, 1));
    EXPECT_EQ(calls, std::vector<std::string>{"Anna.manager=Cleo"});
    EXPECT_EQ(Eval(anna, "manager.name"), "Bo");
}

TEST_F(ComboLink, WithoutTheWriteRightNothingIsWrittenAndAHookErrorPropagates) {
    TKernObject* anna = NewPerson("Anna");
    TKernObject* bo = NewPerson("Bo");
    std::vector<std::string> asked;
    // The hook refuses "manager" alone. ComboApplyLink asks it by itself before writing, which is
    // why "Anna.manager" is logged twice: once for the direct question and once for the refused
    // write. A refusal is reported as false, not as an exception.
    SetComboMayModifyHook([&](TKernElement* element, const std::string& expression) {
        asked.push_back(Names(element) + "." + expression);
        return expression != "manager";
    });
    EXPECT_FALSE(ComboLinkMayModify(anna, "manager"));
    EXPECT_FALSE(ComboApplyLink(anna, "manager", bo, 0));
    EXPECT_EQ(Eval(anna, "manager.name"), "<empty>");
    EXPECT_TRUE(ComboApplyLink(anna, "alter", bo, 4));
    EXPECT_EQ(asked, (std::vector<std::string>{"Anna.manager", "Anna.manager", "Anna.alter"}));
    // The hook would allow "alter", so the false comes from the null element.
    EXPECT_FALSE(ComboLinkMayModify(nullptr, "alter"));

    SetComboMayModifyHook(nullptr);
    // An exception from the link-set hook is not swallowed or turned into false; the caller of
    // ComboApplyLink has to handle it.
    SetComboSetAsLinkHook([](TKernElement*, const std::string&, TKernObject*) {
        throw Exception("Keine Berechtigung");
    });
    EXPECT_THROW(ComboApplyLink(anna, "manager", bo, 0), Exception);
}

// For a reference the answer is the position of the linked object in the list, here Cleo 0, Bo 1,
// Emil 2. The last argument, the popup's present row, does not win over the link: Bo gives 1 from
// -1, 2 and 1 alike, and Dora, who is not in the list, gives -1 even from row 1.
TEST_F(ComboLink, PopupRowOfTheLinksValue) {
    TKernObject* anna = NewPerson("Anna");
    TKernObject* bo = NewPerson("Bo");
    TKernObject* cleo = NewPerson("Cleo");
    TKernObjectList list(nullptr);
    list.AddKernObject(cleo);
    list.AddKernObject(bo);
    list.AddKernObject(NewPerson("Emil"));
    ASSERT_EQ(list.Count(), 3);
    TKernElement* manager = ComboLinkMember(anna, "manager");
    EXPECT_EQ(ComboSyncIndex(manager, &list, -1), -1) << "an empty reference";
    SetManager(anna, bo);
    EXPECT_EQ(ComboSyncIndex(manager, &list, -1), 1);
    EXPECT_EQ(ComboSyncIndex(manager, &list, 2), 1);
    EXPECT_EQ(ComboSyncIndex(manager, &list, 1), 1);
    SetManager(anna, NewPerson("Dora"));
    EXPECT_EQ(ComboSyncIndex(manager, &list, 1), -1);
    EXPECT_EQ(ComboSyncIndex(manager, nullptr, 1), -1);

    TKernElement* alter = ComboLinkMember(anna, "alter");
    // For an integer link the number is the row itself, valid from 0 to Count - 1. With three
    // elements 2 is the last row, and 3 and -1 both give -1.
    const struct {
        int value;
        int row;
    } cases[] = {{1, 1}, {2, 2}, {3, -1}, {-1, -1}};
    for (const auto& c : cases) {
        static_cast<TBAInteger*>(alter)->SetAsInteger(c.value);
        EXPECT_EQ(ComboSyncIndex(alter, &list, 0), c.row) << c.value;
    }
    // Null is not the same as 0: it selects no row, although 0 would be a valid one.
    static_cast<TKernAttribute*>(alter)->SetToNull();
    EXPECT_EQ(ComboSyncIndex(alter, &list, 0), -1);
}

// ---- incremental search

TEST(ComboSearch, TypedKeysNarrowAndAMissKeepsThePreviousMatch) {
    const std::vector<std::string> rows{"Anna", "Anton", "Bo", "Ärger"};
    std::vector<std::string> asked;
    // Stands in for the lookup list: it answers the first row that starts with the text,
    // case-sensitively, or -1, and logs each text it is asked for.
    auto find = [&](const std::string& text) {
        asked.push_back(text);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].rfind(text, 0) == 0) return static_cast<int>(i);
        return -1;
    };
    // ComboSearch keeps no state; the caller passes the previous SearchText back in. The key is
    // appended and the longer text looked up: "A" and "An" both give row 0 (Anna), "Ant" moves on
    // to row 1 (Anton).
    TxonComboSearchResult r = ComboSearch("", U'A', find);
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.DataRow, 0);
    r = ComboSearch(r.SearchText, U'n', find);
    r = ComboSearch(r.SearchText, U't', find);
    EXPECT_EQ(r.DataRow, 1);
    EXPECT_EQ(r.SearchText, "Ant");
    // "Antx" matches nothing, so the result carries the old text "Ant" and Found is false. The
    // next key therefore continues from the last text that had a match.
    TxonComboSearchResult miss = ComboSearch(r.SearchText, U'x', find);
    EXPECT_FALSE(miss.Found);
    EXPECT_EQ(miss.SearchText, "Ant");
    // Backspace searches again with the shorter text, so the match can move back: "An" is row 0
    // once more.
    r = ComboSearch(r.SearchText, kComboKeyBackspace, find);
    EXPECT_EQ(r.SearchText, "An");
    EXPECT_EQ(r.DataRow, 0);
    // This one character takes two bytes in UTF-8. Removing a single byte on Backspace would leave
    // a broken "\xC3" as the search text.
    r = ComboSearch("", U'\u00C4', find);
    EXPECT_EQ(r.DataRow, 3);
    EXPECT_EQ(r.SearchText, "\xC3\x84");
    r = ComboSearch(r.SearchText, kComboKeyBackspace, find);
    EXPECT_EQ(asked.back(), "") << "Backspace removes the whole character";
}

// Characters from 32 to 255 count as search keys, plus three control keys named by constants. Both
// ends are checked: 31 and 256 are already refused.
TEST(ComboSearch, SearchKeys) {
    for (char32_t key : {kComboKeyBackspace, kComboKeyCtrlV, kComboKeyCtrlX, char32_t{32}, char32_t{'a'},
                         char32_t{255}})
        EXPECT_TRUE(ComboIsSearchKey(key)) << static_cast<int>(key);
    for (char32_t key : {char32_t{0}, char32_t{13}, char32_t{27}, char32_t{31}, char32_t{256}})
        EXPECT_FALSE(ComboIsSearchKey(key)) << static_cast<int>(key);
}

// ---- the drop-down

TEST(ComboDropDown, MayOpen) {
    // The arguments are the number of elements, the write right, whether the popup is open, and
    // the width. Each refusal below changes one of them from this allowed case.
    EXPECT_TRUE(ComboMayDropDown(3, true, false, 121));
    EXPECT_FALSE(ComboMayDropDown(0, true, false, 121)) << "empty lookup list";
    EXPECT_FALSE(ComboMayDropDown(3, false, false, 121)) << "no write right";
    EXPECT_FALSE(ComboMayDropDown(3, true, true, 121)) << "already open";
    EXPECT_FALSE(ComboMayDropDown(3, true, false, 20)) << "too narrow";
}

// Rows is the smaller of element count and DropDownCount but at least 1, so a count of 0 still
// gives one row, 1 + 18 + 2 = 21 high. The scroll bar appears, and adds 16 to the width, when
// there are more elements than DropDownCount. The two flags together add 3 to the width of these
// two columns and 2 to the height, as the second and third case show: 153 by 57 against 150 by 55.
TEST(ComboDropDown, SizeOfRowsColumnsAndScrollBar) {
    const struct {
        int elements, dropDownCount;
        bool ctl3D, vertLine;
        TxonComboDropDownSize expected;
    } cases[] = {
        // 20 elements, 8 rows: 1 + 8 * 18 + 2; 100 + 50 + 2 + 1 + 16
        {20, 8, true, true, {8, 169, 147, true}},
        {3, 8, true, true, {3, 153, 57, false}},
        {3, 8, false, false, {3, 150, 55, false}},
        {3, 0, true, true, {1, 169, 21, true}},
    };
    for (const auto& c : cases) {
        TxonComboDropDownSizing sizing;
        sizing.ElementCount = c.elements;
        sizing.DropDownCount = c.dropDownCount;
        sizing.Ctl3D = c.ctl3D;
        sizing.VertLine = c.vertLine;
        sizing.ColumnWidths = {100, 50};
        TxonComboDropDownSize size = ComboDropDownSize(sizing);
        EXPECT_EQ(size.Rows, c.expected.Rows) << c.elements << "/" << c.dropDownCount;
        EXPECT_EQ(size.Width, c.expected.Width) << c.elements << "/" << c.dropDownCount;
        EXPECT_EQ(size.Height, c.expected.Height) << c.elements << "/" << c.dropDownCount;
        EXPECT_EQ(size.ScrollBar, c.expected.ScrollBar) << c.elements << "/" << c.dropDownCount;
    }
}

// Three rows are kept above the current one: 10 gives 10 - 3 = 7. The result is then held between
// 0 and count - dropDownCount: 2 would give -1 and becomes 0, 19 would give 16 and becomes 20 - 8
// = 12. With fewer elements than rows, 6 - 8 is negative and the top stays 0.
TEST(ComboDropDown, TopRowKeepsTheCurrentNearTheMiddle) {
    const struct {
        int current, count, dropDownCount, top;
    } cases[] = {{10, 20, 8, 7}, {0, 20, 8, 0}, {2, 20, 8, 0}, {19, 20, 8, 12}, {5, 8, 8, 0}, {5, 6, 8, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ComboDropDownTopRow(c.current, c.count, c.dropDownCount), c.top) << c.current << "/" << c.count;
}

// Horizontally, Right puts the left edge at 600 - 300 = 300. For the edit ending at 210 that would
// be -90, so the left edges are aligned instead. Left at 1700 would reach 2000, beyond the
// screen's 1920, so the right edges meet at 1900 and the place starts at 1600.
TEST(ComboDropDown, PlaceOnTheScreen) {
    const TKernRect screen{0, 0, 1920, 1080};
    // Vertically, Below at 1024 would end at 1174, past 1080, so the popup goes above: 1000 - 150
    // = 850. Above an edit at 100 it would start at -50, so it goes below, at 124.
    const struct {
        const char* what;
        TKernRect edit;
        int width, height;
        TLeftRight align;
        TBelowAbove top;
        TKernPoint place;
    } cases[] = {
        {"Right: right edges meet", {400, 300, 600, 324}, 300, 150, TLeftRight::Right, TBelowAbove::Below, {300, 324}},
        {"Right: left-aligned when the left edge would be negative", {10, 300, 210, 324}, 300, 150,
         TLeftRight::Right, TBelowAbove::Below, {10, 324}},
        {"Left: at the left edge", {400, 300, 600, 324}, 300, 150, TLeftRight::Left, TBelowAbove::Below, {400, 324}},
        {"Left near the right edge: right-aligned", {1700, 300, 1900, 324}, 300, 150, TLeftRight::Left,
         TBelowAbove::Below, {1600, 324}},
        {"Below near the bottom: above", {400, 1000, 600, 1024}, 300, 150, TLeftRight::Left, TBelowAbove::Below,
         {400, 850}},
        {"Above", {400, 300, 600, 324}, 300, 150, TLeftRight::Left, TBelowAbove::Above, {400, 150}},
        {"Above near the top: below", {400, 100, 600, 124}, 300, 150, TLeftRight::Left, TBelowAbove::Above,
         {400, 124}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComboDropDownPlace(c.edit, c.width, c.height, screen, c.align, c.top), c.place) << c.what;
}

}  // namespace

namespace {

// A combo on Wim's manager (shown by name), looked up among the children of
// the boss, the drop-down with one column of their names.
class LookupCombo : public ComboHooks {
protected:
    void SetUp() override {
        ComboHooks::SetUp();
        boss = NewPerson("Chef");
        wim = NewPerson("Wim");
        combo = std::make_unique<TxonKernCombo>(&form, "frm.cbxManager");
        combo->SetSound(&sound);
        // Writes the selected part in brackets so that one string checks both text and selection:
        // "Anna" with start 0 and length 1 becomes "[A]nna".
        combo->OnShowText = [this](const std::string& text, size_t start, size_t length) {
            shown = text.substr(0, start) + "[" + text.substr(start, length) + "]" + text.substr(start + length);
        };
        combo->OnAfterLink = [this] { ++afterLinks; };
        combo->KernProperties().SetExpression("name");
        combo->SetLinkExpression("manager");
        combo->Columns().Add()->KernProperties().SetExpression("name");
        combo->Columns().GetItem(0)->SetWidth(100);
        combo->Loaded();
        // The lookup list has its own root: the rows come from the boss, while the link is written
        // on Wim.
        lookup.SetRoot(boss);
        combo->SetLookupHandle(&lookup);
        combo->SetLookupExpression("children");
        combo->SetRoot(wim);
    }
    // The combo is freed before the base fixture takes its space down, since it still follows
    // objects there and calls back into this fixture.
    void TearDown() override {
        combo.reset();
        ComboHooks::TearDown();
    }
    // The pass at the end matters: the combo's lookup list learns of the new children when it is
    // displayed, and a key pressed earlier would search the old rows.
    void Staff(const std::vector<std::string>& names) {
        for (const std::string& name : names) NewPerson(name, boss);
        Pass();
    }
    bool Open() { return combo->DropDown({400, 300, 600, 324}, {0, 0, 1920, 1080}, place); }

    int form = 0;
    TKernExpressionHandle lookup;
    TManualSound sound;
    std::unique_ptr<TxonKernCombo> combo;
    TKernObject* boss = nullptr;
    TKernObject* wim = nullptr;
    std::string shown;
    int afterLinks = 0;
    TKernRect place;
};

TEST_F(LookupCombo, SearchNarrowsAMissBeepsAndApplyWritesTheMatch) {
    Staff({"Bo", "Anton", "Anna"});
    SetManager(wim, boss);
    Pass();
    EXPECT_EQ(combo->Text(), "Chef");
    EXPECT_EQ(shown, "[Chef]");
    // Three persons were hired, and Wim is the fourth row: giving him the boss as manager also
    // makes him one of the boss's children.
    EXPECT_EQ(combo->Popup().RowCount(), 4) << "the popup shows its rows";
    EXPECT_TRUE(combo->KeyPress(U'a'));
    EXPECT_EQ(shown, "[A]nna") << "sorted by the first column, case-insensitive";
    EXPECT_TRUE(combo->KeyPress(U'n'));
    EXPECT_TRUE(combo->KeyPress(U't'));
    EXPECT_EQ(shown, "[Ant]on");
    // The miss is still answered with true, so the key counts as handled. It costs one beep and
    // leaves both the shown match and the search text as they were.
    EXPECT_TRUE(combo->KeyPress(U'x'));
    EXPECT_EQ(sound.Beeps(), 1);
    EXPECT_EQ(shown, "[Ant]on");
    EXPECT_EQ(combo->SearchText(), "ant") << "as typed";
    EXPECT_EQ(Eval(wim, "manager.name"), "Chef") << "searching writes nothing";
    combo->ApplyAndCloseUp();
    EXPECT_EQ(Eval(wim, "manager.name"), "Anton");
    EXPECT_EQ(afterLinks, 1);
    EXPECT_EQ(combo->SearchText(), "");
    // Applying has changed the member; the combo's own text is compared after a pass, when its
    // display has followed that change.
    Pass();
    EXPECT_EQ(combo->Text(), "Anton");
}

TEST_F(LookupCombo, EscapeRestoresTheLinksTextAndLeavesTheMemberUnchanged) {
    Staff({"Anna", "Bo"});
    SetManager(wim, boss);
    Pass();
    ASSERT_TRUE(Open());
    EXPECT_TRUE(combo->KeyPress(U'b'));
    EXPECT_EQ(shown, "[B]o");
    // Cancel closes the popup and shows the link's text again with an empty selection, so the
    // brackets stand empty before "Chef". No after-link event is due because nothing was written.
    combo->Cancel();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(shown, "[]Chef");
    EXPECT_EQ(Eval(wim, "manager.name"), "Chef");
    EXPECT_EQ(afterLinks, 0);
}

TEST_F(LookupCombo, NoDropDownAndNoSearchForAnEmptyListOrWithoutTheWriteRight) {
    Pass();
    EXPECT_FALSE(Open()) << "empty lookup list";
    Staff({"Anna"});
    EXPECT_TRUE(Open());
    // Closed again on purpose: an open popup also refuses to open, and the next refusal would then
    // say nothing about the write right.
    combo->CloseUp();
    SetComboMayModifyHook([](TKernElement*, const std::string&) { return false; });
    EXPECT_FALSE(Open());
    // Without the right the key is not handled at all, hence false and no beep, unlike a search
    // that finds nothing. Apply checks the right as well and leaves the manager empty.
    EXPECT_FALSE(combo->KeyPress(U'a'));
    EXPECT_EQ(sound.Beeps(), 0);
    combo->Apply();
    EXPECT_EQ(Eval(wim, "manager.name"), "<empty>");
    EXPECT_EQ(afterLinks, 0);
}

TEST_F(LookupCombo, TwentyElementsShowEightRowsWithAScrollBarAndTheCurrentNearTheMiddle) {
    std::vector<std::string> names;
    // The leading zero makes the alphabetical order equal to the numeric one, so "P12" is certain
    // to stand in row 12.
    for (int i = 0; i < 20; ++i) names.push_back("P" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    Staff(names);
    // Set to 20 beforehand so that the 8 visible rows found later must come from opening the
    // drop-down.
    combo->Popup().SetVisibleRowCount(20);
    Pass();
    combo->KeyPress(U'P');
    combo->KeyPress(U'1');
    combo->KeyPress(U'2');
    combo->ApplyAndCloseUp();
    ASSERT_EQ(Eval(wim, "manager.name"), "P12");
    ASSERT_TRUE(Open());
    EXPECT_EQ(combo->LookupList().GetCurrentIndex(), 12) << "the popup follows the link";
    EXPECT_EQ(combo->Popup().VisibleRowCount(), 8);
    Pass();
    EXPECT_EQ(combo->Popup().RowCount(), 20) << "the popup shows its rows";
    EXPECT_EQ(combo->Popup().GetCellText(0, 12), "P12");
    // Row 12 with three rows above it gives 9, within the limit of 20 - 8 = 12.
    EXPECT_EQ(combo->Popup().TopRow(), 9);
    // 1 + 8 * 18 + 2 high; 100 + 1 + 1 + 16 wide, right edges aligned
    EXPECT_EQ(place.Bottom - place.Top, 147);
    EXPECT_EQ(place.Right - place.Left, 118);
    EXPECT_EQ(place.Right, 600);
    EXPECT_EQ(place.Top, 324);
}

TEST_F(LookupCombo, RootAndHandleExcludeEachOther) {
    TKernExpressionHandle handle;
    handle.SetRoot(wim);
    // The root has to be cleared before a handle can be set, as the two are alternative sources.
    // With the handle in place GetRoot answers the handle's object, and setting a root is refused
    // with an exception.
    combo->SetRoot(nullptr);
    combo->SetKernHandle(&handle);
    EXPECT_EQ(combo->GetRoot(), static_cast<TKernElement*>(wim));
    EXPECT_EQ(MessageOf([&] { combo->SetRoot(boss); }), "TxonKernCombo.SetRoot: KernHandle not nil.");
    // The handle is a local that dies before the fixture's combo, so it is detached first.
    combo->SetKernHandle(nullptr);
}

TEST_F(LookupCombo, AnIntegerLinkStoresTheChosenRow) {
    // Hired out of order on purpose: sorted by the first column the rows are Anna 0, Bo 1, Cleo 2.
    // The stored 2 is therefore the row in the sorted popup; the order of hiring would have given
    // 0.
    Staff({"Cleo", "Anna", "Bo"});
    combo->SetLinkExpression("alter");
    combo->KernProperties().SetExpression("");
    Pass();
    combo->KeyPress(U'c');
    combo->ApplyAndCloseUp();
    EXPECT_EQ(Eval(wim, "alter"), "2");
}

}  // namespace
