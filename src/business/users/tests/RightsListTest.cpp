// The effective rights list: merging a group's rights into a user's, its
// encoding, and the class and object questions walked over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "business/users/BUsers.h"
#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernObject.h"

namespace kalmor::test {
namespace {

// The defaults give the widest entry of a kind: no member means the whole class, no expression
// means no condition, and a null class makes it a general entry.
TRightRec Grant(int kind, TClass cls, const std::string& member = "", const std::string& expression = "") {
    TRightRec r;
    r.Kind = static_cast<uint8_t>(kind);
    r.Class = cls;
    r.Member = member;
    r.Expression = expression;
    r.Granted = true;
    return r;
}

// Built from Grant, so a grant and a deny with the same arguments differ in Granted alone.
TRightRec Deny(int kind, TClass cls, const std::string& member = "", const std::string& expression = "") {
    TRightRec r = Grant(kind, cls, member, expression);
    r.Granted = false;
    return r;
}

// The class stays set beside the object id, so the record names both; ObjectEntry is what marks it
// as an entry for one object.
TRightRec ObjectGrant(int kind, TClass cls, TKernObjectId* object) {
    TRightRec r = Grant(kind, cls);
    r.ObjectEntry = true;
    r.Object = object;
    return r;
}

// One line per record, so a failed comparison shows readable rights: the sign, the kind, the class
// or * for none, then the object, member and condition where they are set. Grant(2, projekt, "",
// "a") gives "+2 TProjekt [a]".
std::string Text(const TRightRec& r) {
    std::string s = (r.Granted ? "+" : "-") + std::to_string(r.Kind) + " " + (r.Class ? r.Class->Name : "*");
    // Prints the low byte of the pointer alone: 0x1010 & 0xFF is 0x10, hence the "#16" in the
    // expected texts. Two ids that share this byte would print alike.
    if (r.ObjectEntry) s += "#" + std::to_string(reinterpret_cast<uintptr_t>(r.Object) & 0xFF);
    if (!r.Member.empty()) s += "." + r.Member;
    if (!r.Expression.empty()) s += " [" + r.Expression + "]";
    return s;
}

// Keeps the order of the entries, since a later entry can overrule an earlier one and a merge that
// reorders them changes the answers.
std::vector<std::string> Texts(const TRightsArray& rights) {
    std::vector<std::string> out;
    for (const TRightRec& r : rights) out.push_back(Text(r));
    return out;
}

TEST(RightsList, MergeOfAGroupIntoTheAccumulatedRights) {
    TClass projekt = TProjekt::StaticClass();
    TClass eintrag = TEintrag::StaticClass();
    TClass adresse = TAdresseintrag::StaticClass();
    // No object lies at this address. Merging and encoding have to treat it as a plain value and
    // must not follow it.
    auto* someObject = reinterpret_cast<TKernObjectId*>(uintptr_t(0x1010));
    struct Case {
        const char* what;
        TRightsArray own, group;
        std::vector<std::string> merged;
    };
    // The conditional case traced: the group's +1 TAdresseintrag takes the place of the own deny
    // of the same kind and class, and the two conditional grants follow behind it, [a] from the
    // own rights before [b] from the group. TProjekt counts as narrower than TEintrag because it
    // is the subclass, and a kind 5 entry as broader than one of kind 2.
    const Case cases[] = {
        {"a group grant replaces the own deny at its place",
         {Grant(1, adresse), Deny(2, projekt), Grant(3, adresse)},
         {Grant(2, projekt)},
         {"+1 TAdresseintrag", "+2 TProjekt", "+3 TAdresseintrag"}},
        {"a broader group grant replaces a narrower own grant",
         {Grant(2, projekt, "CODE")},
         {Grant(5, projekt)},
         {"+5 TProjekt"}},
        {"a narrower own deny makes the group's broader deny redundant",
         {Deny(2, projekt)},
         {Deny(2, eintrag)},
         {"-2 TProjekt"}},
        {"a broader group deny replaces nothing of a narrower one of another kind",
         {Deny(2, projekt)},
         {Deny(1, eintrag)},
         {"-2 TProjekt", "-1 TEintrag"}},
        {"the own grant wins over the same deny of the group",
         {Grant(2, projekt)},
         {Deny(2, projekt)},
         {"+2 TProjekt"}},
        {"a group grant that the own broader grant holds already is dropped",
         {Grant(5, eintrag)},
         {Grant(2, projekt, "CODE")},
         {"+5 TEintrag"}},
        {"object and general entries of the group are appended",
         {Grant(2, projekt)},
         {ObjectGrant(2, projekt, someObject), Grant(9, nullptr)},
         {"+2 TProjekt", "+2 TProjekt#16", "+9 *"}},
        {"conditional entries go to the end, the own first",
         {Grant(2, projekt, "", "a"), Deny(1, adresse)},
         {Grant(4, projekt, "", "b"), Grant(1, adresse)},
         {"+1 TAdresseintrag", "+2 TProjekt [a]", "+4 TProjekt [b]"}},
        {"a group entry covers one own entry only",
         {Deny(2, projekt), Deny(2, projekt)},
         {Grant(2, projekt)},
         {"+2 TProjekt", "-2 TProjekt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRightsArray merged = MergeRights(c.own, c.group);
        EXPECT_EQ(Texts(merged), c.merged);
        // Encoding and decoding must bring back each part that Text shows, in the same order. For
        // the object entry this includes the id, as "#16" has to appear again.
        EXPECT_EQ(Texts(DecodeRights(EncodeRights(merged))), c.merged);
    }
}

// The default stands only where no entry applies; otherwise the later of the applying entries
// wins. Kind 6 is outside this order: Grant(6, adresse) followed by Deny(2, projekt) still grants
// writing a TProjekt, although the deny comes last and the grant names another class.
TEST(RightsList, TheLastApplyingEntryDecidesAClassQuestion) {
    TClass projekt = TProjekt::StaticClass();
    TClass eintrag = TEintrag::StaticClass();
    TClass adresse = TAdresseintrag::StaticClass();
    struct Case {
        const char* what;
        TRightsArray rights;
        int kind;
        TClass cls;
        // An empty member asks about the class as a whole. A deny of CODE refuses that question
        // but leaves NAME alone; the object question below treats the same entry differently.
        const char* member;
        bool defaultResult;
        bool expected;
    };
    const Case cases[] = {
        {"no entry: the default", {}, 2, projekt, "", true, true},
        {"grant then deny: denied", {Grant(2, projekt), Deny(2, projekt)}, 2, projekt, "", false, false},
        {"deny then grant: granted", {Deny(2, projekt), Grant(2, projekt)}, 2, projekt, "", false, true},
        {"a deny of one member refuses the class as a whole", {Deny(2, projekt, "CODE")}, 2, projekt, "", true, false},
        {"a deny of one member leaves the others", {Deny(2, projekt, "CODE")}, 2, projekt, "NAME", true, true},
        {"a grant of one member grants that member", {Grant(2, projekt, "CODE")}, 2, projekt, "CODE", false, true},
        {"an entry of the base class applies to the subclass", {Grant(2, eintrag)}, 2, projekt, "", false, true},
        {"an entry of a subclass does not apply to the base", {Grant(2, projekt)}, 2, eintrag, "", false, false},
        {"kind 5 includes write", {Grant(5, projekt)}, 2, projekt, "", false, true},
        {"kind 5 does not include a named kind", {Grant(5, projekt)}, 7, projekt, "", false, false},
        {"kind 6 anywhere grants everything", {Grant(6, adresse), Deny(2, projekt)}, 2, projekt, "", false, true},
        {"conditional entries are left to the object question", {Grant(2, projekt, "", "true")}, 2, projekt, "", false,
         false},
        {"without class only the general entries answer", {Grant(7, nullptr), Deny(7, projekt)}, 7, nullptr, "", false,
         true},
        {"a class entry does not answer the general question", {Grant(7, projekt)}, 7, nullptr, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClassRightOf(c.rights, c.kind, c.cls, c.member, c.defaultResult), c.expected);
    }
}

TEST(RightsList, TheLastApplyingEntryDecidesAnObjectQuestion) {
    BusinessSpace space;
    // Two objects of one class, so that an entry for an object can be told from an entry for its
    // class: a grant on the id of the first must leave the second at the default.
    auto* projekt = space.New<TProjekt>("Projekt");
    auto* other = space.New<TProjekt>("Projekt");
    TClass projektClass = TProjekt::StaticClass();
    TClass eintrag = TEintrag::StaticClass();
    TClass adresse = TAdresseintrag::StaticClass();
    // Conditions answer by their text; "fails" cannot be evaluated.
    int evaluations = 0;
    // Stands in for the expression evaluator and ignores the element. It counts before it can
    // throw, so a failed evaluation is counted too.
    auto evaluate = [&](const TRightRec& entry, TKernObject*) {
        ++evaluations;
        if (entry.Expression == "fails") throw Exception("unknown member");
        return entry.Expression == "true";
    };
    struct Case {
        const char* what;
        TRightsArray rights;
        int kind;
        TKernObject* element;
        const char* member;
        // Wherever an entry decides, the default is the opposite of the expected answer, so a walk
        // that overlooks the entry and falls back to the default fails the case.
        bool defaultResult;
        bool expected;
    };
    // A condition that cannot be evaluated always works against the user: a grant with it gives
    // nothing, while a deny with it refuses even after an unconditional grant. Unlike in the class
    // question, a deny of the member CODE leaves the question about the whole object at its
    // default, here true.
    const Case cases[] = {
        {"no entry: the default", {}, 2, projekt, "", true, true},
        {"an entry of the base class applies", {Grant(2, eintrag)}, 2, projekt, "", false, true},
        {"an entry of another class does not", {Grant(2, adresse)}, 2, projekt, "", false, false},
        {"grant then deny: denied", {Grant(2, projektClass), Deny(2, projektClass)}, 2, projekt, "", true, false},
        {"a member entry answers for its member", {Deny(2, projektClass, "CODE")}, 2, projekt, "CODE", true, false},
        {"a member entry leaves the whole object", {Deny(2, projektClass, "CODE")}, 2, projekt, "", true, true},
        {"an object entry answers for its object", {ObjectGrant(4, projektClass, projekt->GetId())}, 4, projekt, "",
         false, true},
        {"an object entry leaves other objects", {ObjectGrant(4, projektClass, projekt->GetId())}, 4, other, "", false,
         false},
        {"a condition that holds grants", {Grant(2, projektClass, "", "true")}, 2, projekt, "", false, true},
        {"a condition that fails to hold grants nothing", {Grant(2, projektClass, "", "false")}, 2, projekt, "", false,
         false},
        {"a grant whose condition cannot be evaluated grants nothing", {Grant(2, projektClass, "", "fails")}, 2,
         projekt, "", false, false},
        {"a deny whose condition cannot be evaluated denies",
         {Grant(2, projektClass), Deny(2, projektClass, "", "fails")}, 2, projekt, "", true, false},
        {"a deny whose condition does not hold leaves the grant",
         {Grant(2, projektClass), Deny(2, projektClass, "", "false")}, 2, projekt, "", false, true},
        {"without an object only the general entries answer", {Grant(7, nullptr), Deny(7, projektClass)}, 7, nullptr,
         "", false, true},
        {"kind 5 includes delete", {Grant(5, projektClass)}, 4, projekt, "", false, true},
        {"kind 6 anywhere grants everything", {Deny(2, projektClass), Grant(6, adresse)}, 2, projekt, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An exception from the callback must be caught inside ElementRightOf; if it came through,
        // the two "fails" cases would end the test.
        EXPECT_EQ(ElementRightOf(c.rights, c.kind, c.element, c.member, c.defaultResult, evaluate), c.expected);
    }
    // Five cases carry a condition: two with "false", two with "fails" and one with "true". The
    // total of 5 shows that each was evaluated once and that entries without a condition never
    // reach the callback.
    EXPECT_EQ(evaluations, 5);
}

}  // namespace
}  // namespace kalmor::test
