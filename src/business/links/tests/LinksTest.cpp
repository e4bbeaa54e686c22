// Typed links on an embedded Firebird database: the link protocol of the
// wrapper, generic and custom kinds, and the link containers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "business/links/BLinks.h"
#include "business/common/glbProjekt.h"
#include "business/links/tests/LinkSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernSystem.h"
#include "kerncore/KernExceptions.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/base/Messages.h"
#include "testing/persistence/engines/EngineTestSupport.h"

namespace kalmor::test {
namespace {

// Creates a link type of class cls and names the accepted classes on its roles: role A those of
// the target, role B those of the source. Typ(space, "GenericLinkTyp", "Notiz", "Textbaustein") so
// links a Textbaustein to a Notiz, not the other way round. Several classes are separated by
// commas. The new type must already have both roles, as they are used without a check.
template <class T>
T* Typ(LinkSpace& space, const std::string& cls, const std::string& classesA, const std::string& classesB) {
    auto* typ = space.New<T>(cls);
    typ->RolleAObject()->TargetClassNameMember()->SetAsString(classesA);
    typ->RolleBObject()->TargetClassNameMember()->SetAsString(classesB);
    return typ;
}

// The casts are unchecked: pass only types whose roles really are wrapper roles, such as those
// made as TWrapperLinkTyp. A generic or custom type would compile here just as well.
TWrapperLinkRolle* WrapperA(TLinkTyp* typ) { return static_cast<TWrapperLinkRolle*>(typ->RolleAObject()); }
TWrapperLinkRolle* WrapperB(TLinkTyp* typ) { return static_cast<TWrapperLinkRolle*>(typ->RolleBObject()); }

// Takes the first value of the result as a number, meant for SELECT COUNT(*). It asks the database
// and not the objects in memory, so changes must have been saved before they count. A select
// without rows makes at(0) throw.
int32_t Rows(LinkSpace& space, const std::string& select) {
    return enginetest::Column(space.Db(), select).at(0).AsInteger();
}

TEST(LinkTyp, LinkabilityNeedsAnEntryAnAcceptedClassAndAnActiveType) {
    LinkSpace space;
    auto* typ = Typ<TGenericLinkTyp>(space, "GenericLinkTyp", "Notiz", "Textbaustein");
    auto* source = space.New<TUserEintrag>("Textbaustein");
    auto* target = space.New<TUserEintrag>("Notiz");

    EXPECT_TRUE(typ->AktivMember()->GetAsBoolean());
    EXPECT_TRUE(typ->createLinkMember()->GetAsBoolean());
    EXPECT_FALSE(typ->IsLinkable(nullptr, nullptr));
    // One side alone is checked on its own.
    EXPECT_TRUE(typ->IsLinkable(source, nullptr));
    EXPECT_TRUE(typ->IsLinkable(nullptr, target));
    // The Notiz fails as a source because role B names Textbaustein.
    EXPECT_FALSE(typ->IsLinkable(target, nullptr));
    // The same entry passes as source but fails as target, since role A names Notiz; one failing
    // side is enough to refuse the pair.
    EXPECT_FALSE(typ->IsLinkable(source, source));
    EXPECT_TRUE(typ->IsLinkable(source, target));
    // Seen from the target, the link runs through role B.
    EXPECT_TRUE(typ->RolleBObject()->IsLinkable(target, source));

    // An inactive type refuses even the pair and the single side that were accepted above, so the
    // classes alone do not decide.
    typ->AktivMember()->SetAsBoolean(false);
    EXPECT_FALSE(typ->IsLinkable(source, target));
    EXPECT_FALSE(typ->IsLinkable(source, nullptr));
    EXPECT_THROW(typ->MakeLink(source, target), ExonLinkError);
    // The refused MakeLink must not leave an empty container behind on the source.
    EXPECT_EQ(source->GenericContainersMember()->Count(), 0);

    // A role of no type refuses every operation plainly.
    auto* orphan = space.New<TLinkRolle>("GenericLinkRolle");
    // Asking is harmless and answers false; only the attempt to link raises an error.
    EXPECT_FALSE(orphan->IsLinkable(source, target));
    EXPECT_EQ(MessageOf([&] { orphan->MakeLink(source, target); }), "TLinkRolle.MakeLink: kein LinkTyp zugeordnet");
}

// A call that the link protocol never makes raises the internal error in
// every build, before anything is read through the missing object.
TEST(LinkTyp, ACallWithoutWhatItNeedsRaisesTheInternalError) {
    LinkSpace space;
    auto* generic = Typ<TGenericLinkTyp>(space, "GenericLinkTyp", "Notiz", "Textbaustein");
    auto* wrapper = Typ<TWrapperLinkTyp>(space, "WrapperLinkTyp", "Notiz", "Textbaustein");
    auto* halved = Typ<TGenericLinkTyp>(space, "GenericLinkTyp", "Notiz", "Textbaustein");
    // Typ needs both roles to fill in the classes, so role B is taken away afterwards.
    halved->SetRolleBObject(nullptr);
    auto* source = space.New<TUserEintrag>("Textbaustein");
    auto* target = space.New<TUserEintrag>("Notiz");
    TLinkRolle* creating = generic->RolleAObject();
    // The two flags separate the two reasons behind one message: the role that may create gets no
    // source, and the role that may not create gets a real one. Each call therefore fails for a
    // single reason.
    creating->CanCreateTargetMember()->SetAsBoolean(true);
    generic->RolleBObject()->CanCreateTargetMember()->SetAsBoolean(false);

    struct Case {
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { halved->IsLinkable(source, target); }, "TLinkTyp.IsLinkable: a link type without its two roles"},
        {[&] { creating->CreateTarget(nullptr); }, "TLinkRolle.CreateTarget: no source, or a role that creates no targets"},
        {[&] { generic->RolleBObject()->CreateTarget(target); },
         "TLinkRolle.CreateTarget: no source, or a role that creates no targets"},
        {[&] { WrapperA(wrapper)->RefreshEintraege(nullptr); },
         "TWrapperLinkRolle.RefreshEintraege: no container, or one without its entry"},
        {[&] { generic->MakeLink(nullptr, target); }, "TGenericLinkTyp.MakeLink: no source or no target"},
        {[&] { generic->MakeLink(source, nullptr); }, "TGenericLinkTyp.MakeLink: no source or no target"},
    };
    // The calls run only here, after the types and flags are set up. The exact text matters, since
    // it names the check that stopped the call.
    for (const Case& c : cases) EXPECT_EQ(MessageOf<EKernInternal>(c.call), c.message);
    // The two MakeLink calls with one end missing have not begun a container on the end that was
    // there.
    EXPECT_EQ(source->GenericContainersMember()->Count(), 0);
}

// The access name is what the rights check is asked about. The link member goes before the
// expression, and a quoted name within zusatzfeldobj(...) is taken out of it. Anything else is
// used as it stands, and a path or a select expression then cannot be written.
TEST(LinkTyp, WrapperAccessNamesAndMembersThatCannotBeWritten) {
    LinkSpace space;
    auto* typ = Typ<TWrapperLinkTyp>(space, "WrapperLinkTyp", "Notiz", "Textbaustein");
    TWrapperLinkRolle* role = WrapperA(typ);
    EXPECT_EQ(role->ContainerClassNameMember()->GetAsString(), "WrapperLinkContainer");
    auto* source = space.New<TUserEintrag>("Textbaustein");

    struct Case {
        std::string linkMember, expression, accessName;
        bool linkableAsSource;
    };
    // In the second row the extra field wins over the expression Notizen, whatever the case of its
    // letters. In the fourth the link member Notizen wins over self.Dokumente, so the role stays
    // linkable although that expression alone is a path. In the last row the quotes are missing,
    // so the whole text remains the name.
    const std::vector<Case> cases = {
        {"zusatzfeldobj('Kunde')", "", "Kunde", true},
        {"ZusatzFeldObj('Kunde')", "Notizen", "Kunde", true},
        {"", "Notizen", "Notizen", true},
        {"Notizen", "self.Dokumente", "Notizen", true},
        {"", "self.Notizen", "self.Notizen", false},
        {"", "Notizen->select(x|x.Datum-1)", "Notizen->select(x|x.Datum-1)", false},
        {"zusatzfeldobj(Kunde)", "", "zusatzfeldobj(Kunde)", true},
    };
    for (const Case& c : cases) {
        role->linkMemberMember()->SetAsString(c.linkMember);
        role->EintraegeExpMember()->SetAsString(c.expression);
        EXPECT_EQ(WrapperAccessCheckName(role), c.accessName) << c.linkMember << " / " << c.expression;
        EXPECT_EQ(role->IsLinkableAsSource(source), c.linkableAsSource) << c.linkMember << " / " << c.expression;
    }
    // A member the user may not write is not linkable either.
    role->linkMemberMember()->SetAsString("Notizen");
    // The predicate gets the member name in upper case, so it must compare with NOTIZEN. The
    // refusal comes after the table because it would also turn the rows whose access name is
    // Notizen to false.
    space.Refuse([](int kind, TClass, const std::string& member) { return kind == kRightWrite && member == "NOTIZEN"; });
    EXPECT_FALSE(role->IsLinkableAsSource(source));
}

TEST(LinkTyp, WrapperLinksWriteTheMemberOfTheModel) {
    LinkSpace space;
    auto* typ = Typ<TWrapperLinkTyp>(space, "WrapperLinkTyp", "Notiz", "Textbaustein");
    // Each role names the member on the opposite entry: role A's expression is read on the source
    // and leads to its targets, role B's is read on the target and leads back. The lower-case
    // names find the members Notizen and Eintrag all the same.
    WrapperA(typ)->EintraegeExpMember()->SetAsString("notizen");
    WrapperB(typ)->EintraegeExpMember()->SetAsString("eintrag");
    auto* source = space.New<TUserEintrag>("Textbaustein");
    auto* note = space.New<TNotiz>("Notiz");

    // Notizen is a multi link whose other end is a single link: the note's
    // back link is set, and the multi link follows.
    typ->MakeLink(source, note);
    EXPECT_EQ(note->EintragObject(), source);
    EXPECT_TRUE(source->NotizenMember()->Includes(note));
    std::unique_ptr<TKernObjectList> links(new TKernObjectList(nullptr));
    WrapperA(typ)->GetLinks(source, links.get());
    ASSERT_EQ(links->Count(), 1);
    EXPECT_EQ(links->GetKernObject(0), note);

    // Unlinking has to clear both ends as well, or the note would still point to an entry that no
    // longer lists it.
    typ->DestroyLink(source, note);
    EXPECT_FALSE(source->NotizenMember()->Includes(note));
    EXPECT_EQ(note->EintragObject(), nullptr);

    // A member that is not a link cannot be written.
    WrapperA(typ)->EintraegeExpMember()->SetAsString("Tags");
    EXPECT_THROW(typ->MakeLink(source, note), EXonIllegalStateError);

}

TEST(LinkTyp, AWrapperTypeNamesOneClassOnEachRole) {
    LinkSpace space;
    const std::string tooMany = "Für Wrapper-Linktyp ist nur 1 Klasse auf Rolle erlaubt";
    struct Case {
        std::string classesA, classesB;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"Notiz", "Textbaustein", true},
        {"Notiz,Dokument", "Textbaustein", false},
        {"Notiz", "Textbaustein,Notiz", false},
    };
    for (const Case& c : cases) {
        // A new type for each case keeps the classes of one row from reaching the next.
        auto* typ = Typ<TWrapperLinkTyp>(space, "WrapperLinkTyp", c.classesA, c.classesB);
        std::vector<std::string> messages;
        EXPECT_EQ(typ->CheckIsValid(messages, nullptr, false), c.valid) << c.classesA << " / " << c.classesB;
        // The message is counted, not just looked for: each invalid row has too many classes on
        // one role only, so it must appear exactly once. Other messages do not disturb the count.
        EXPECT_EQ(std::count(messages.begin(), messages.end(), tooMany), c.valid ? 0 : 1)
            << c.classesA << " / " << c.classesB;
    }
    // Generic types may name several classes on a role.
    auto* generic = Typ<TGenericLinkTyp>(space, "GenericLinkTyp", "Notiz,Dokument", "Textbaustein");
    std::vector<std::string> messages;
    EXPECT_TRUE(generic->CheckIsValid(messages, nullptr, false));
}

// A type names both roles with a caption and classes; a role of no type
// says so in the log.
TEST(LinkTyp, MissingRolesCaptionsAndClassesAreNamed) {
    LinkSpace space;
    const std::string noCaption = "Bezeichnung bei Von oder Nach fehlt";
    const std::string noClass = "Klassenname bei Von oder Nach fehlt";
    const std::string noRole = "eine Rolle nicht zugeordnet";
    struct Case {
        std::string captionB, classesA;
        bool withRoleA;
        std::vector<std::string> messages;
    };
    // Text of blanks and tabs counts as missing, so the caption " \t" and the class "  " are
    // reported like empty ones. The order of the expected messages is checked too: in the fourth
    // row role A lacks its class and role B its caption, which gives noClass before noCaption.
    const std::vector<Case> cases = {
        {"Von", "Notiz", true, {}},
        {" \t", "Notiz", true, {noCaption}},
        {"Von", "  ", true, {noClass}},
        {"", "", true, {noClass, noCaption}},  // role A first, then role B
        {"", "Notiz", false, {noRole, noCaption}},
    };
    for (const Case& c : cases) {
        auto* typ = Typ<TGenericLinkTyp>(space, "GenericLinkTyp", c.classesA, "Textbaustein");
        typ->RolleBObject()->BezeichnungMember()->SetAsString(c.captionB);
        // Role A goes only after Typ has written its class, because Typ uses both roles.
        if (!c.withRoleA) typ->SetRolleAObject(nullptr);
        std::vector<std::string> messages;
        EXPECT_EQ(typ->CheckIsValid(messages, nullptr, false), c.messages.empty()) << c.captionB << " / " << c.classesA;
        // Only the three messages under test are kept, in the order they were reported. Further
        // messages would not upset this comparison, but the validity result above must still agree
        // with the row.
        std::vector<std::string> named;
        for (const std::string& m : messages)
            if (m == noCaption || m == noClass || m == noRole) named.push_back(m);
        EXPECT_EQ(named, c.messages) << c.captionB << " / " << c.classesA;
    }

    // The capture has to exist before GetPartnerRolle runs, as that call writes the line. A role
    // without a type gives a null partner rather than an error, so callers must check for null.
    enginetest::LogCapture log("links");
    auto* orphan = space.New<TLinkRolle>("GenericLinkRolle");
    orphan->BezeichnungMember()->SetAsString("Waise");
    EXPECT_EQ(orphan->GetPartnerRolle(), nullptr);
    EXPECT_TRUE(log.Contains(Format("Linkrolle Waise, Id=%s has no Linktyp", {orphan->GetId()->AsString()})));
}

// A wrapper role whose multi link has a single other end but whose partner
// names another member: the other end is set all the same, with a warning;
// a target of another class cannot be linked at all.
TEST(LinkTyp, AWrapperLinkWithoutASingleBackLinkMemberSetsTheOtherEndAndWarns) {
    LinkSpace space;
    // Role A accepts UserEintrag instead of Notiz so that the second Textbaustein below gets as
    // far as the search for a member to set, and does not fail on its class.
    auto* typ = Typ<TWrapperLinkTyp>(space, "WrapperLinkTyp", "UserEintrag", "Textbaustein");
    WrapperA(typ)->EintraegeExpMember()->SetAsString("notizen");
    // Tags is not a single link, so the partner role gives no usable way back. The note's Eintrag
    // is then found as the other end of Notizen.
    WrapperB(typ)->EintraegeExpMember()->SetAsString("Tags");
    auto* source = space.New<TUserEintrag>("Textbaustein");
    auto* note = space.New<TNotiz>("Notiz");
    enginetest::LogCapture log("BLinks");
    typ->MakeLink(source, note);
    EXPECT_EQ(note->EintragObject(), source);
    EXPECT_TRUE(source->NotizenMember()->Includes(note));
    // The log text is checked in two pieces because the part between the angle brackets names the
    // configuration at hand.
    EXPECT_TRUE(log.Contains("Inconsistent wrapperlink configuration in <")) << log.Lines().size();
    EXPECT_TRUE(log.Contains(">. Backlink-member Notiz.Tags is not a single-link."));

    auto* other = space.New<TUserEintrag>("Textbaustein");
    // A Textbaustein has neither a single link in Tags nor an end that belongs to Notizen, so no
    // member is left to set and the call fails instead of warning.
    const std::string message = MessageOf<EXonIllegalStateError>([&] { typ->MakeLink(source, other); });
    EXPECT_NE(message.find("Error on MakeLink for <"), std::string::npos) << message;
    EXPECT_NE(message.find(">, unable to determine member to set (tried Textbaustein.Tags)."), std::string::npos)
        << message;
    EXPECT_FALSE(source->NotizenMember()->Includes(other));
}

TEST(LinkTyp, GenericLinksKeepTheirContainersWhileTheDatabaseHoldsALinkRow) {
    LinkSpace space;
    auto* typ = Typ<TGenericLinkTyp>(space, "GenericLinkTyp", "Notiz", "Textbaustein");
    auto* first = space.New<TUserEintrag>("Textbaustein");
    auto* second = space.New<TUserEintrag>("Textbaustein");
    auto* note = space.New<TUserEintrag>("Notiz");

    // Linking the same pair twice must change nothing the second time: one container on the
    // source, holding one link.
    typ->MakeLink(first, note);
    typ->MakeLink(first, note);
    ASSERT_EQ(first->GenericContainersMember()->Count(), 1);
    auto* from = static_cast<TGenericLinkContainer*>(first->GenericContainersMember()->GetKernObject(0));
    EXPECT_EQ(from->RolleObject(), typ->RolleAObject());
    EXPECT_EQ(from->LinksMember()->Count(), 1);
    ASSERT_EQ(note->GenericContainersMember()->Count(), 1);
    // The target has a container of its own that lists the sources. This is the one the link rows
    // refer to in fromlinks, so the query below counts the sources of the note.
    auto* to = static_cast<TGenericLinkContainer*>(note->GenericContainersMember()->GetKernObject(0));
    EXPECT_EQ(first->fromLinksMember()->Count(), 1);
    EXPECT_TRUE(to->LinksMember()->Includes(first));

    typ->MakeLink(second, note);
    // The rows are counted in the database, so both links must be saved first. The count of 2
    // stands for the first and the second source.
    space.Save();
    EXPECT_EQ(Rows(space, Format("SELECT COUNT(*) FROM link WHERE fromlinks=%d", {to->GetId()->AsInteger()})), 2);

    // The first source loses its only link: its container goes; the
    // target's stays, the database still links the second source to it.
    typ->DestroyLink(first, note);
    EXPECT_EQ(first->GenericContainersMember()->Count(), 0);
    EXPECT_EQ(note->GenericContainersMember()->Count(), 1);
    // The link saves the pending changes through the save step, which
    // stamps the changed entries with their modifier.
    auto* pending = space.New<TUserEintrag>("Textbaustein");
    typ->DestroyLink(second, note);
    EXPECT_EQ(pending->GetPersistenceState(), bpsOld);
    EXPECT_EQ(pending->ModifierObject(), space.User());
    EXPECT_EQ(note->GenericContainersMember()->Count(), 0);
    // With the last link gone, neither link rows nor container rows may remain in the database.
    EXPECT_EQ(Rows(space, "SELECT COUNT(*) FROM link"), 0);
    EXPECT_EQ(Rows(space, "SELECT COUNT(*) FROM GenericLinkContainer"), 0);
}

TEST(LinkTyp, CustomLinksReplaceASingleTargetAndKeepTargetsThatGoWithTheSource) {
    LinkSpace space;
    auto* typ = Typ<TCustomLinkTyp>(space, "CustomLinkTyp", "Notiz", "Textbaustein");
    auto* source = space.New<TUserEintrag>("Textbaustein");
    auto* oldTarget = space.New<TUserEintrag>("Notiz");
    auto* newTarget = space.New<TUserEintrag>("Notiz");
    // Another type's link between the same entries is left alone.
    auto* other = Typ<TCustomLinkTyp>(space, "CustomLinkTyp", "Notiz", "Textbaustein");
    other->MakeLink(source, oldTarget);

    // The same pair is now linked by two types, and customLinks holds one link for each, hence 2.
    typ->MakeLink(source, oldTarget);
    EXPECT_EQ(source->customLinksMember()->Count(), 2);
    // From here on the role takes one target. Linking newTarget replaces oldTarget, and the
    // repeated call adds nothing, so GetLinks finds newTarget alone.
    typ->RolleAObject()->IsSingleMember()->SetAsBoolean(true);
    typ->MakeLink(source, newTarget);
    typ->MakeLink(source, newTarget);
    std::unique_ptr<TKernObjectList> targets(new TKernObjectList(nullptr));
    typ->RolleAObject()->GetLinks(source, targets.get());
    ASSERT_EQ(targets->Count(), 1);
    EXPECT_EQ(targets->GetKernObject(0), newTarget);
    std::unique_ptr<TKernObjectList> sources(new TKernObjectList(nullptr));
    // Role B reads the same link from the other end and leads from the target back to the source.
    typ->RolleBObject()->GetLinks(newTarget, sources.get());
    ASSERT_EQ(sources->Count(), 1);
    EXPECT_EQ(sources->GetKernObject(0), source);
    EXPECT_EQ(source->customLinksMember()->Count(), 2);  // the other type's link stays

    // Targets that are deleted with the source are not unlinked.
    typ->RolleAObject()->DeleteTargetMember()->SetAsBoolean(true);
    // The flag on role A alone decides here: the same call goes through as soon as the flag is
    // reset.
    EXPECT_THROW(typ->DestroyLink(source, newTarget), ExonLinkError);
    typ->RolleAObject()->DeleteTargetMember()->SetAsBoolean(false);
    typ->DestroyLink(source, newTarget);
    EXPECT_FALSE(source->customLinksMember()->Includes(newTarget));

    // Without the write right on the role's member nothing is linked.
    space.Refuse([](int kind, TClass, const std::string& member) { return kind == kRightWrite && member == "ROLLEA"; });
    EXPECT_THROW(typ->MakeLink(source, newTarget), ExonLinkError);
}

TEST(LinkContainer, AWrapperContainerIsNeverDeletedAndListsTheLinksOfItsRole) {
    LinkSpace space;
    auto* typ = Typ<TWrapperLinkTyp>(space, "WrapperLinkTyp", "Notiz", "Textbaustein");
    WrapperA(typ)->EintraegeExpMember()->SetAsString("notizen");
    WrapperB(typ)->EintraegeExpMember()->SetAsString("eintrag");
    auto* source = space.New<TUserEintrag>("Textbaustein");
    auto* container = space.New<TWrapperLinkContainer>("WrapperLinkContainer");
    // The role and the parent entry must be set before linking: LinkTo gets only the target and
    // takes the source and the kind of link from these two.
    container->SetRolleObject(typ->RolleAObject());
    container->ParentEintragMember()->SetKernObject(source);

    auto* note = space.New<TUserEintrag>("Notiz");
    EXPECT_TRUE(container->AllowLink(note));
    container->LinkTo(note);
    ASSERT_EQ(container->EintraegeMember()->Count(), 1);
    EXPECT_EQ(container->EintraegeMember()->GetKernObject(0), note);
    container->RemoveLink(note);
    // The entries are read again through the role before they are counted, so the count shows the
    // removed link and not an earlier list.
    container->RefreshEintraege();
    EXPECT_EQ(container->EintraegeMember()->Count(), 0);

    // The rights hook of this space grants everything, so the refusal of kind 4 comes from the
    // container itself, while kind 2 is still granted. DeleteEintrag must fail accordingly.
    EXPECT_FALSE(container->CheckRight(space.Session(), 4));
    EXPECT_TRUE(container->CheckRight(space.Session(), 2));
    EXPECT_THROW(container->DeleteEintrag(), ExonMemberRightError);
}

// Filtered containers read the links of their role through their condition
// in the database when the role names a multi link of the parent, through
// their filter in memory otherwise; they need a wrapper role.
TEST(LinkContainer, AFilteredContainerReadsItsLinksThroughItsConditionOrItsFilter) {
    LinkSpace space;
    auto* typ = Typ<TWrapperLinkTyp>(space, "WrapperLinkTyp", "Notiz", "Textbaustein");
    WrapperA(typ)->EintraegeExpMember()->SetAsString("notizen");
    WrapperB(typ)->EintraegeExpMember()->SetAsString("eintrag");
    auto* source = space.New<TUserEintrag>("Textbaustein");
    const TDateTime march1 = EncodeDate(2026, 3, 1);
    // Creates a dated note and links it to the source, so that the role leads to it. Around 1
    // March 2026 the three notes fall on 19 February, 3 March and 21 March.
    auto note = [&](const std::string& caption, TDateTime datum) {
        auto* n = space.New<TNotiz>("Notiz");
        n->BezeichnungMember()->SetAsString(caption);
        n->DatumMember()->SetAsDateTime(datum);
        typ->MakeLink(source, n);
        return n;
    };
    TNotiz* early = note("frueh", march1 - 10);
    TNotiz* inside = note("mitten", march1 + 2);
    TNotiz* late = note("spaet", march1 + 20);
    // The condition is evaluated in the database, which knows the notes and their links only once
    // they are saved.
    space.Save();
    auto* container = space.New<TDateFilterContainer>("DateFilterContainer");
    container->SetRolleObject(typ->RolleAObject());
    container->ParentEintragMember()->SetKernObject(source);
    // Reads the container into a fresh list and sorts the captions, so the expected values do not
    // depend on the order of the entries.
    const auto entries = [&] {
        std::unique_ptr<TKernObjectList> list(new TKernObjectList(nullptr));
        container->GetEintraege(list.get(), nullptr, 8);
        std::vector<std::string> captions;
        for (int i = 0; i < list->Count(); ++i)
            captions.push_back(static_cast<TNotiz*>(list->GetKernObject(i))->BezeichnungMember()->GetAsString());
        std::sort(captions.begin(), captions.end());
        return captions;
    };
    using Captions = std::vector<std::string>;

    // The condition in the database takes a range of two dates; the filter
    // in memory also a range open at one end.
    const Captions all3 = {"frueh", "mitten", "spaet"};
    struct Case {
        bool dateFilter;
        TDateTime von, bis;  // 0: not set
        Captions inDatabase, inMemory;
    };
    // Both ends of a range belong to it: in the second row the first note lies exactly on von and
    // the second exactly on bis. With only bis at 1 March, the filter in memory keeps "frueh",
    // while the condition drops out and the database gives all three. With the date filter off,
    // the dates are ignored.
    const Case cases[] = {
        {true, march1, march1 + 5, {"mitten"}, {"mitten"}},
        {true, march1 - 10, march1 + 2, {"frueh", "mitten"}, {"frueh", "mitten"}},
        {true, 0, march1, all3, {"frueh"}},
        {true, march1 + 5, 0, all3, {"spaet"}},
        {true, 0, 0, all3, all3},
        {false, march1, march1 + 5, all3, all3},
    };
    for (bool inDatabase : {true, false}) {
        // The plain name of a multi link lets the database do the work. The path self.notizen
        // leads to the same notes but is not such a name, so the filter in memory takes over.
        WrapperA(typ)->EintraegeExpMember()->SetAsString(inDatabase ? "notizen" : "self.notizen");
        for (const Case& c : cases) {
            container->dateFilterMember()->SetAsBoolean(c.dateFilter);
            container->VonDatumMember()->SetAsDateTime(c.von);
            container->BisDatumMember()->SetAsDateTime(c.bis);
            EXPECT_EQ(entries(), inDatabase ? c.inDatabase : c.inMemory)
                << (inDatabase ? "database " : "memory ") << c.von << "-" << c.bis;
            // The filter is also asked directly for each note. Its answer follows the expected
            // memory list in both passes, since it does not depend on how the container reads.
            for (TNotiz* n : {early, inside, late})
                EXPECT_EQ(container->InMemoryFilter(n, nullptr, 8),
                          std::count(c.inMemory.begin(), c.inMemory.end(), n->BezeichnungMember()->GetAsString()) == 1);
        }
    }
    container->dateFilterMember()->SetAsBoolean(true);
    container->VonDatumMember()->SetAsDateTime(march1);
    container->BisDatumMember()->SetAsDateTime(march1 + 5);
    // The expected text comes from the SQL helper, so the test does not fix how dates are written
    // in SQL.
    const std::string between = SqlHelper().BetweenDates("datum", march1, march1 + 5);
    EXPECT_EQ(container->WhereClauseMember()->GetAsString(), between);
    EXPECT_EQ(container->OrderClauseMember()->GetAsString(), "creationdatetime");
    // Unfiltered, the container lists the role's links.
    container->FilteredMember()->SetAsBoolean(false);
    EXPECT_EQ(entries(), (Captions{"frueh", "mitten", "spaet"}));
    container->FilteredMember()->SetAsBoolean(true);

    // A type filter: an entry without a member "typ" passes in memory; the
    // database refuses the condition (notes have no column typ), which is
    // logged, and the list keeps what it had.
    WrapperA(typ)->EintraegeExpMember()->SetAsString("notizen");
    container->typFilterMember()->SetKernObject(source);
    // Two conditions are each put in brackets and joined with "and"; a single one, as further
    // down, stands without brackets. The source only lends its id here.
    EXPECT_EQ(container->WhereClauseMember()->GetAsString(),
              Format("(%s) and (typ=%d)", {between, source->GetId()->AsInteger()}));
    EXPECT_TRUE(container->InMemoryFilter(inside, nullptr, 8));
    {
        enginetest::LogCapture log("BLinks");
        // entries() starts with an empty list, so keeping what the list had means that it stays
        // empty. The failed query is not passed on as an exception.
        EXPECT_TRUE(entries().empty());
        EXPECT_TRUE(log.Contains("TSqlLinkContainer.Refresh: ")) << log.Lines().size();
    }
    container->dateFilterMember()->SetAsBoolean(false);
    EXPECT_EQ(container->WhereClauseMember()->GetAsString(), Format("typ=%d", {source->GetId()->AsInteger()}));

    // A plain SQL container has no condition: the database gives every link.
    auto* sql = space.New<TSqlLinkContainer>("SqlLinkContainer");
    sql->SetRolleObject(typ->RolleAObject());
    sql->ParentEintragMember()->SetKernObject(source);
    sql->FilteredMember()->SetAsBoolean(true);
    std::unique_ptr<TKernObjectList> all(new TKernObjectList(nullptr));
    // The container is filtered, so it takes the path through the database, but with no condition
    // to add it returns the three linked notes.
    sql->GetEintraege(all.get(), nullptr, 8);
    EXPECT_EQ(all->Count(), 3);
    EXPECT_TRUE(sql->InMemoryFilter(early, nullptr, 8));

    // Without a role, or with a role of another kind, a filtered container
    // is refused.
    sql->SetRolleObject(nullptr);
    EXPECT_EQ(MessageOf<EKernInternal>([&] { sql->GetEintraege(all.get(), nullptr, 8); }),
              "TSqlLinkcontainer: Rolle = nil.");
    auto* generic = Typ<TGenericLinkTyp>(space, "GenericLinkTyp", "Notiz", "Textbaustein");
    // The kind of role is checked when the container is read, not when the role is set, so the
    // error comes from GetEintraege.
    sql->SetRolleObject(generic->RolleAObject());
    EXPECT_EQ(MessageOf<EKernInternal>([&] { sql->GetEintraege(all.get(), nullptr, 8); }),
              "TSqlLinkContainer: Rolle is not TWrapperlinkRolle.");
}

TEST(LinkContainer, ADateFilterContainerNamesItsDaysForTheClassicClientOnly) {
    LinkSpace space;
    // The captions contain dates as text, so the format must be set before they are built;
    // 01.03.2026 depends on it.
    SetFormatSettings(SwissGermanFormatSettings());
    auto* typ = Typ<TWrapperLinkTyp>(space, "WrapperLinkTyp", "Notiz", "Textbaustein");
    typ->RolleAObject()->BezeichnungMember()->SetAsString("Notizen");
    const TDateTime today = Today();
    const TDateTime march1 = EncodeDate(2026, 3, 1);
    const TDateTime march5 = EncodeDate(2026, 3, 5);
    struct Case {
        int clientKind;
        bool filtered;
        TDateTime von, bis;  // 0: as the new container has them
        std::string caption;
    };
    // Client kind 0 adds the days to the role's caption: a range of one day becomes Heute, Gestern
    // or its date, and a longer range shows both dates. The other client kinds listed, and an
    // unfiltered container, give the bare caption even when a range is set.
    const std::vector<Case> cases = {
        {0, true, 0, 0, "Notizen Heute"},
        {1, true, 0, 0, "Notizen"},
        {2, true, 0, 0, "Notizen"},
        {3, true, 0, 0, "Notizen"},
        {0, false, 0, 0, "Notizen"},
        {0, true, today - 1, today - 1, "Notizen Gestern"},
        {0, true, march1, march1, "Notizen, 01.03.2026"},
        {0, true, march1, march5, "Notizen, 01.03.2026-05.03.2026"},
        {3, true, march1, march5, "Notizen"},
    };
    for (const Case& c : cases) {
        glbProjekt::ClientKind() = c.clientKind;
        // Each case needs a new container, because a 0 in the table leaves the default in place,
        // and the default for both ends is today. Case one therefore gives "Notizen Heute" without
        // setting a date.
        auto* container = space.New<TDateFilterContainer>("DateFilterContainer");
        container->SetRolleObject(typ->RolleAObject());
        EXPECT_EQ(container->VonDatumMember()->GetAsDateTime(), today);
        EXPECT_EQ(container->BisDatumMember()->GetAsDateTime(), today);
        if (!c.filtered) container->FilteredMember()->SetAsBoolean(false);
        if (c.von != 0) container->VonDatumMember()->SetAsDateTime(c.von);
        if (c.bis != 0) container->BisDatumMember()->SetAsDateTime(c.bis);
        EXPECT_EQ(container->GetStringRepresentation(1), c.caption) << "client kind " << c.clientKind;
    }
}

}  // namespace
}  // namespace kalmor::test
