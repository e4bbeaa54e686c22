// Typed links on an embedded Firebird database: the link protocol of the
// wrapper, generic and custom kinds, and the link containers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "business/links/BLinks.h"
#include "business/services/glbProjekt.h"
#include "business/links/tests/LinkSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "testing/base/Messages.h"
#include "testing/persistence/engines/EngineTestSupport.h"

namespace kalmor::test {
namespace {

template <class T>
T* Typ(LinkSpace& space, const std::string& cls, const std::string& classesA, const std::string& classesB) {
    auto* typ = space.New<T>(cls);
    typ->RolleAObject()->TargetClassNameMember()->SetAsString(classesA);
    typ->RolleBObject()->TargetClassNameMember()->SetAsString(classesB);
    return typ;
}

TWrapperLinkRolle* WrapperA(TLinkTyp* typ) { return static_cast<TWrapperLinkRolle*>(typ->RolleAObject()); }
TWrapperLinkRolle* WrapperB(TLinkTyp* typ) { return static_cast<TWrapperLinkRolle*>(typ->RolleBObject()); }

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
    EXPECT_FALSE(typ->IsLinkable(target, nullptr));
    EXPECT_FALSE(typ->IsLinkable(source, source));
    EXPECT_TRUE(typ->IsLinkable(source, target));
    // Seen from the target, the link runs through role B.
    EXPECT_TRUE(typ->RolleBObject()->IsLinkable(target, source));

    typ->AktivMember()->SetAsBoolean(false);
    EXPECT_FALSE(typ->IsLinkable(source, target));
    EXPECT_FALSE(typ->IsLinkable(source, nullptr));
    EXPECT_THROW(typ->MakeLink(source, target), ExonLinkError);
    EXPECT_EQ(source->GenericContainersMember()->Count(), 0);

    // A role of no type refuses every operation plainly.
    auto* orphan = space.New<TLinkRolle>("GenericLinkRolle");
    EXPECT_FALSE(orphan->IsLinkable(source, target));
    EXPECT_EQ(MessageOf([&] { orphan->MakeLink(source, target); }), "TLinkRolle.MakeLink: kein LinkTyp zugeordnet");
}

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
    space.Refuse([](int kind, TClass, const std::string& member) { return kind == kRightWrite && member == "NOTIZEN"; });
    EXPECT_FALSE(role->IsLinkableAsSource(source));
}

TEST(LinkTyp, WrapperLinksWriteTheMemberOfTheModel) {
    LinkSpace space;
    auto* typ = Typ<TWrapperLinkTyp>(space, "WrapperLinkTyp", "Notiz", "Textbaustein");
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
        auto* typ = Typ<TWrapperLinkTyp>(space, "WrapperLinkTyp", c.classesA, c.classesB);
        std::vector<std::string> messages;
        EXPECT_EQ(typ->CheckIsValid(messages, nullptr, false), c.valid) << c.classesA << " / " << c.classesB;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), tooMany), c.valid ? 0 : 1)
            << c.classesA << " / " << c.classesB;
    }
    // Generic types may name several classes on a role.
    auto* generic = Typ<TGenericLinkTyp>(space, "GenericLinkTyp", "Notiz,Dokument", "Textbaustein");
    std::vector<std::string> messages;
    EXPECT_TRUE(generic->CheckIsValid(messages, nullptr, false));
}

TEST(LinkTyp, GenericLinksKeepTheirContainersWhileTheDatabaseHoldsALinkRow) {
    LinkSpace space;
    auto* typ = Typ<TGenericLinkTyp>(space, "GenericLinkTyp", "Notiz", "Textbaustein");
    auto* first = space.New<TUserEintrag>("Textbaustein");
    auto* second = space.New<TUserEintrag>("Textbaustein");
    auto* note = space.New<TUserEintrag>("Notiz");

    typ->MakeLink(first, note);
    typ->MakeLink(first, note);
    ASSERT_EQ(first->GenericContainersMember()->Count(), 1);
    auto* from = static_cast<TGenericLinkContainer*>(first->GenericContainersMember()->GetKernObject(0));
    EXPECT_EQ(from->RolleObject(), typ->RolleAObject());
    EXPECT_EQ(from->LinksMember()->Count(), 1);
    ASSERT_EQ(note->GenericContainersMember()->Count(), 1);
    auto* to = static_cast<TGenericLinkContainer*>(note->GenericContainersMember()->GetKernObject(0));
    EXPECT_EQ(first->fromLinksMember()->Count(), 1);
    EXPECT_TRUE(to->LinksMember()->Includes(first));

    typ->MakeLink(second, note);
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

    typ->MakeLink(source, oldTarget);
    EXPECT_EQ(source->customLinksMember()->Count(), 2);
    typ->RolleAObject()->IsSingleMember()->SetAsBoolean(true);
    typ->MakeLink(source, newTarget);
    typ->MakeLink(source, newTarget);
    std::unique_ptr<TKernObjectList> targets(new TKernObjectList(nullptr));
    typ->RolleAObject()->GetLinks(source, targets.get());
    ASSERT_EQ(targets->Count(), 1);
    EXPECT_EQ(targets->GetKernObject(0), newTarget);
    std::unique_ptr<TKernObjectList> sources(new TKernObjectList(nullptr));
    typ->RolleBObject()->GetLinks(newTarget, sources.get());
    ASSERT_EQ(sources->Count(), 1);
    EXPECT_EQ(sources->GetKernObject(0), source);
    EXPECT_EQ(source->customLinksMember()->Count(), 2);  // the other type's link stays

    // Targets that are deleted with the source are not unlinked.
    typ->RolleAObject()->DeleteTargetMember()->SetAsBoolean(true);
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
    container->SetRolleObject(typ->RolleAObject());
    container->ParentEintragMember()->SetKernObject(source);

    auto* note = space.New<TUserEintrag>("Notiz");
    EXPECT_TRUE(container->AllowLink(note));
    container->LinkTo(note);
    ASSERT_EQ(container->EintraegeMember()->Count(), 1);
    EXPECT_EQ(container->EintraegeMember()->GetKernObject(0), note);
    container->RemoveLink(note);
    container->RefreshEintraege();
    EXPECT_EQ(container->EintraegeMember()->Count(), 0);

    EXPECT_FALSE(container->CheckRight(space.Session(), 4));
    EXPECT_TRUE(container->CheckRight(space.Session(), 2));
    EXPECT_THROW(container->DeleteEintrag(), ExonMemberRightError);
}

TEST(LinkContainer, ADateFilterContainerNamesItsDaysForTheClassicClientOnly) {
    LinkSpace space;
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
