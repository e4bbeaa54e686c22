// What the logged-in user may read and write among settings, and the
// evaluator pool that refuses what the user may not read.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "business/BusinessClasses.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/SettingsByName.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "foundation/xonErrors.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "testing/base/Messages.h"
#include "testing/foundation/ScopedSecretKey.h"

namespace kalmor::test {
namespace {

// The expression evaluator of the object space, installed before it is made.
struct RegisteredSystemEvaluator {
    RegisteredSystemEvaluator() { TKernOcl::RegisterAsSystemEvaluator(); }
};

class SystemRights : public ::testing::Test, private RegisteredSystemEvaluator {
protected:
    SystemRights() {
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass, TKernObject* element, const std::string& member,
                                 bool defaultResult) {
            if (!element) return kinds.count(kind) > 0;  // right kinds of the user
            if (kind == kRightRead && member == hiddenMember) {
                if (nested) nested();
                return false;
            }
            return defaultResult;
        });
    }
    void LogIn() { space.Session()->SetLoginObject(user); }
    template <class T>
    T* Setting(const std::string& name, int32_t gruppe = 0) {
        auto* p = TKernObject::CreateOfClass<T>(space.System());
        p->PropertyNameMember()->SetAsString(name);
        p->GruppeMember()->SetAsInteger(gruppe);
        return p;
    }
    bool MayWrite(TProperty* p) { return p->CheckRight(space.Session(), 2); }

    BusinessSpace space{AnsweredUserInstaller()};
    TProjektbearbeiter* user = nullptr;
    std::set<int> kinds;
    std::string hiddenMember;
    std::function<void()> nested;
};

TEST_F(SystemRights, SupervisorsWriteTheirGroupsAndTheLocksOnlyWhenAllowedToBreakThem) {
    auto* g3 = Setting<TIntegerProperty>("Tage", 3);
    auto* g1 = Setting<TIntegerProperty>("Intern", 1);
    auto* lock = Setting<TDateTimeProperty>("Sperrdatum", 2);
    auto* breaks = Setting<TBooleanProperty>("SupervisorBrichtSperren", 2);
    auto* fibu = Setting<TStringProperty>("PasswordFibu", 0);
    // Without a login a setting may be read, not written.
    EXPECT_TRUE(g3->CheckRight(space.Session(), 1));
    EXPECT_FALSE(MayWrite(g3));

    LogIn();
    EXPECT_FALSE(MayWrite(g3));  // no supervisor
    kinds = {7};
    EXPECT_TRUE(MayWrite(g3));
    EXPECT_FALSE(MayWrite(g1));
    EXPECT_FALSE(MayWrite(lock));
    breaks->PropertyValueMember()->SetAsBoolean(true);
    EXPECT_TRUE(MayWrite(lock));
    EXPECT_FALSE(MayWrite(breaks));
    EXPECT_FALSE(MayWrite(fibu));

    // The password of the accounting interface is read with the booking right.
    EXPECT_FALSE(fibu->CheckRight(space.Session(), kRightRead, "PropertyValue"));
    EXPECT_TRUE(fibu->CheckRight(space.Session(), kRightRead, "PropertyName"));
    kinds.insert(19);
    EXPECT_TRUE(fibu->CheckRight(space.Session(), kRightRead, "PropertyValue"));
}

TEST_F(SystemRights, AUsersCopyOfAPerUserSettingIsMadeOnRequestAndOnlyItMayBeDeleted) {
    auto* setting = Setting<TAuswahlProperty>("Ansicht", 4);
    setting->ScopeMember()->SetAsInteger(1);
    setting->AuswahllisteMember()->SetAsString("a,b,c");
    setting->PropertyValueMember()->SetAsInteger(1);
    EXPECT_EQ(setting->GetUserProperty(true, nullptr), setting);  // no login
    LogIn();
    EXPECT_EQ(setting->GetUserProperty(false, nullptr), setting);
    TProperty* copy = setting->GetUserProperty(true, nullptr);
    ASSERT_NE(copy, setting);
    EXPECT_EQ(copy->BearbeiterObject(), user);
    EXPECT_EQ(copy->PropertyNameMember()->GetAsString(), "Ansicht");
    EXPECT_EQ(copy->GruppeMember()->GetAsInteger(), 4);
    EXPECT_EQ(static_cast<TAuswahlProperty*>(copy)->AuswahllisteMember()->GetAsString(), "a,b,c");
    EXPECT_EQ(setting->GetUserProperty(true, nullptr), copy);
    EXPECT_EQ(TProperty::PropertyByName("ansicht"), setting);
    // The readers by name take the user's copy.
    copy->SetStringRepresentation(1, "2");
    EXPECT_EQ(GetPropertyAsString("Ansicht"), "c");
    EXPECT_EQ(GetIntegerProperty("Ansicht"), 2);

    EXPECT_TRUE(copy->CheckRight(space.Session(), 4));
    EXPECT_FALSE(setting->CheckRight(space.Session(), 4));
}

TEST_F(SystemRights, AMaskedSettingIsReadByTheFeatureOnlyWithTheRightToReadIt) {
    const ScopedSecretKey key;  // seals the value
    auto* secret = Setting<TStringProperty>("PasswordFibu");
    secret->MaskedMember()->SetAsBoolean(true);
    secret->SetStringRepresentation(1, "geheim-123");
    EXPECT_NE(secret->PropertyValueMember()->GetAsString(), "geheim-123");
    EXPECT_THROW(GetPropertyAsString("PasswordFibu"), ExonMemberRightError);  // no login
    LogIn();
    EXPECT_THROW(GetPropertyAsString("PasswordFibu"), ExonMemberRightError);  // no booking right
    kinds = {19};
    EXPECT_EQ(GetPropertyAsString("PasswordFibu"), "geheim-123");
    // Written by name, the value is stored protected as well.
    SetStringProperty("PasswordFibu", "neu-456");
    EXPECT_EQ(secret->PropertyValueMember()->GetAsString().find("neu"), std::string::npos);
    EXPECT_EQ(GetPropertyAsString("PasswordFibu"), "neu-456");
}

TEST_F(SystemRights, TheEvaluatorPoolRefusesMembersTheUserMayNotRead) {
    auto* language = space.New<TLanguage>("Language");
    language->BezeichnungMember()->SetAsString("Deutsch");
    language->LanguageNameMember()->SetAsString("de");
    LogIn();
    hiddenMember = "LANGUAGENAME";
    TKernIndirectElement result;
    EXPECT_TRUE(TryEvaluateOcl(language, "self.Bezeichnung", &result));
    EXPECT_NE(result.GetHeldValue(), nullptr);
    EXPECT_FALSE(TryEvaluateOcl(language, "self.LanguageName", &result));
    EXPECT_EQ(result.GetHeldValue(), nullptr);
    EXPECT_EQ(MessageOf<EXonReadCheckException>(
                  [&] { EvaluateOclReadChecked(language, "self.LanguageName->size", &result); }),
              "read-access check failed.");
    EXPECT_EQ(MessageOf<EXonReadCheckException>([&] { EvaluateOclReadChecked(language, "self.LanguageName", &result); }),
              "read-access check failed.");

    // A check that evaluates through the pool itself gets a second evaluator;
    // afterwards one stays.
    int32_t during = 0;
    nested = [&] {
        TKernIndirectElement inner;
        EXPECT_TRUE(TryEvaluateOcl(language, "self.Bezeichnung", &inner));
        during = OclEvaluatorProvider().PooledCount();
    };
    EXPECT_FALSE(TryEvaluateOcl(language, "self.LanguageName", &result));
    EXPECT_EQ(during, 2);
    EXPECT_EQ(OclEvaluatorProvider().PooledCount(), 1);
    nested = nullptr;

    // Texts with expressions: an empty value takes the blank after it along.
    EXPECT_EQ(ExpandExpressionText("Sprache %self.Bezeichnung% %self.LanguageName% (100%%)", language, nullptr),
              "Sprache Deutsch (100%)");
    EXPECT_EQ(ExpandExpressionText("A\r\n\r\n\r\nB %self.nichts%", language, nullptr), "Fehler: self.nichts");
    EXPECT_EQ(ExpandExpressionText("A\r\n\r\n\r\n\r\nB", language, nullptr), "A\r\nB");
}

TEST_F(SystemRights, WithoutALoginOnlySettingsAreReadThroughThePool) {
    auto* language = space.New<TLanguage>("Language");
    auto* setting = Setting<TIntegerProperty>("Tage");
    TKernIndirectElement result;
    EXPECT_FALSE(TryEvaluateOcl(language, "self", &result));
    EXPECT_TRUE(TryEvaluateOcl(setting, "self", &result));
}

// The evaluators of the pool hold what they looked up in the types of the
// system they served: they go with it, and the next space is evaluated in
// its own types.
TEST(EvaluatorPool, ItsEvaluatorsGoWithTheSystemTheyServed) {
    RegisteredSystemEvaluator evaluator;
    for (const char* name : {"Tage", "Wochen"}) {
        BusinessSpace space;
        auto* setting = TKernObject::CreateOfClass<TIntegerProperty>(space.System());
        setting->PropertyNameMember()->SetAsString(name);
        TKernIndirectElement result;
        ASSERT_TRUE(TryEvaluateOcl(setting, "self.PropertyName", &result));
        ASSERT_NE(result.GetHeldValue(), nullptr);
        EXPECT_EQ(static_cast<TKernDirectElement*>(result.GetHeldValue())->GetStringRepresentation(1), name);
        EXPECT_EQ(OclEvaluatorProvider().PooledCount(), 1);
    }
    EXPECT_EQ(OclEvaluatorProvider().PooledCount(), 0);
}

}  // namespace
}  // namespace kalmor::test
