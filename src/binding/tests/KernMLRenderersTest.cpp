/*
 * Checks renderers that show and edit a text in one fixed language. Each edit is a controller and
 * follower pair using one of two shared renderers, German or French, on the same posten. Typed
 * text goes to the object through Apply(), and a change in the object marks the follower out of
 * date until Pass() renders it again. Changing a renderer's language has the same effect on its
 * edits.
 */
#include "binding/KernMLRenderers.h"

#include <gtest/gtest.h>

#include <string>

#include "kern/KernAttributes.h"
#include "kern/KernMLString.h"
#include "kern/KernObject.h"
#include "kerncore/KernExceptions.h"
#include "testing/base/Messages.h"
#include "testing/binding/PackSpace.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

using State = TKernFollowerState;

// Edits of a posten's title, one per language renderer.
class MLRenderers : public PackSpace {
protected:
    void SetUp() override {
        PackSpace::SetUp();
        de.SetLanguage("DE");
        fr.SetLanguage("FR");
        posten = NewPosten("kurz");
        titel = Member<TBAMLString>(posten, "titel");
        // Both languages start with different texts, so a mix-up of the renderers would show at
        // once.
        titel->GetStringByLanguage("DE")->SetAsString("Angebot");
        titel->GetStringByLanguage("FR")->SetAsString("Offre");
    }
    struct Edit {
        // Declared before the follower, which is built with its address and must be destroyed
        // first. The renderer is only borrowed and may serve several edits.
        TKernStringFollowerController controller{nullptr, "frm.edt"};
        TKernFollower follower;
        Edit(const void* form, TKernObject* posten, TKernRenderer* renderer, const std::string& expression)
            : follower(form, &controller) {
            controller.SetRenderer(renderer);
            controller.SetExpression(expression);
            follower.SetElement(posten);
        }
        std::string Shown() { return TKernStringFollowerController::Data(&follower).CurrentString; }
        void Type(const std::string& text) { controller.MayHaveChanged(text, &follower); }
    };
    std::string Text(const char* language) { return titel->GetStringByLanguage(language)->GetAsString(); }

    int form = 0;
    TKernAsMLStringRenderer de, fr;
    TKernObject* posten = nullptr;
    TBAMLString* titel = nullptr;
};

}  // namespace

TEST_F(MLRenderers, TwoLanguagesOnOneMemberAreShownAndEditedIndependently) {
    Edit german(&form, posten, &de, "titel");
    Edit french(&form, posten, &fr, "titel");
    Pass();
    EXPECT_EQ(german.Shown(), "Angebot");
    EXPECT_EQ(french.Shown(), "Offre");
    EXPECT_TRUE(TKernStringFollowerController::Data(&french.follower).MayModify);

    french.Type("Devis");
    french.follower.Apply();
    Pass();
    EXPECT_EQ(german.Shown(), "Angebot");
    // The German edit is typed into after the French one has been applied; both texts must
    // survive, so applying one language may not overwrite the other.
    german.Type("Offerte");
    german.follower.Apply();
    EXPECT_EQ(Text("FR"), "Devis");
    EXPECT_EQ(Text("DE"), "Offerte");
    Pass();
    EXPECT_EQ(german.Shown(), "Offerte");
    EXPECT_EQ(french.Shown(), "Devis");

    // A text changed elsewhere is shown by the edit of its language.
    titel->GetStringByLanguage("FR")->SetAsString("Proposition");
    // The change marks the follower at once, while the new text appears only after Pass().
    EXPECT_EQ(french.follower.GetState(), State::ValueOutOfDate);
    Pass();
    EXPECT_EQ(french.Shown(), "Proposition");
    EXPECT_EQ(german.Shown(), "Offerte");
    EXPECT_TRUE(errors.empty());
}

TEST_F(MLRenderers, ANewLanguageDisplaysAgainAndPlainTextsAreTheSameInEveryLanguage) {
    Edit title(&form, posten, &fr, "titel");
    Edit german(&form, posten, &de, "kurz");
    Edit french(&form, posten, &fr, "kurz");
    Pass();
    EXPECT_EQ(title.Shown(), "Offre");
    EXPECT_EQ(german.Shown(), "kurz");
    EXPECT_EQ(french.Shown(), "kurz");

    // The object has not changed here; setting the language alone puts the edits of this renderer
    // out of date.
    fr.SetLanguage("DE");
    EXPECT_EQ(title.follower.GetState(), State::ValueOutOfDate);
    Pass();
    EXPECT_EQ(title.Shown(), "Angebot");

    // A language the text does not know is refused by it.
    fr.SetLanguage("IT");
    Pass();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Invalid languagename IT"), std::string::npos) << errors[0];
}

TEST_F(MLRenderers, TheLanguageEventsReplaceReadingAndWriting) {
    std::string written;
    de.OnLanguageGetAsString = [](TKernDirectElement*, int32_t, const std::string& expression,
                                  const std::string& language) { return language + ":" + expression; };
    de.OnLanguageSetAsString = [&](TKernDirectElement*, const std::string& value, int32_t, const std::string&,
                                   const std::string& language) { written = language + "=" + value; };
    Edit edit(&form, posten, &de, "titel");
    Pass();
    EXPECT_EQ(edit.Shown(), "DE:titel");
    // The default reading still subscribes.
    titel->GetStringByLanguage("DE")->SetAsString("Neu");
    EXPECT_EQ(edit.follower.GetState(), State::ValueOutOfDate);

    de.SetAsString(posten, "x", 1, "titel");
    EXPECT_EQ(written, "DE=x");
    // The French renderer has no events, so the default writing runs and raises an error: the
    // length of a text is computed and cannot be set.
    EXPECT_EQ(MessageOf<EKern>([&] { fr.SetAsString(posten, "x", 1, "kurz.length"); }),
              "TKernAsStringRenderer.DefaultSetAsString: Can't set string value");
}
