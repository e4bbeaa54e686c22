/*
 * Checks the messages that the error classes build and how they pass through the translation
 * manager. Free functions such as Translate forward to one manager registered for the whole
 * process, and fall back to the given text while there is none. The error classes look up their
 * German patterns there before filling in class, operation and member names. Registration and the
 * object text hook are global state that the tests do not reset, so a test that expects plain
 * texts depends on what ran before it in the same process.
 */
#include <gtest/gtest.h>

#include <map>

#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kerncore/KernClass.h"

using namespace kalmor;

namespace {
// The three classes have no content because only their class names matter: the messages print them
// as TProjekt, TSingletonOrdner and TLinkTyp.
class TProjekt : public TObject {
    KERN_CLASS(TProjekt, TObject)
};
class TSingletonOrdner : public TObject {
    KERN_CLASS(TSingletonOrdner, TObject)
};
class TLinkTyp : public TObject {
    KERN_CLASS(TLinkTyp, TObject)
};

// A manager that translates from a fixed table and marks what it did.
class TableTranslator : public TTranslationMgr {
public:
    // The flag is optional; with the default null the destructor reports nothing.
    explicit TableTranslator(std::map<std::string, std::string> table, bool* freed = nullptr)
        : table_(std::move(table)), freed_(freed) {}
    // Makes the end of the object visible from outside, which lets a test prove that a replaced
    // manager was destroyed.
    ~TableTranslator() override {
        if (freed_) *freed_ = true;
    }
    // A text that is not in the table comes back unchanged, so patterns without an entry keep
    // their German wording.
    std::string Translate(const std::string& text) override {
        auto it = table_.find(text);
        return it == table_.end() ? text : it->second;
    }
    // Only the key FR0 reaches the table. Other keys go to the base class, whose own answer is
    // thereby tested as well.
    std::string TranslateToLanguage(const std::string& key, const std::string& text) override {
        return key == "FR0" ? Translate(text) : TTranslationMgr::TranslateToLanguage(key, text);
    }
    void SetLanguage(const std::string&, bool) override {}
    std::string GetLanguage(int) override { return "EN"; }
    std::string GetLanguageCode() override { return "EN"; }
    void SubscribeToLanguage(TKernSubscriber*, int) override {}
    std::string GetAppTitle() override { return "Kalmor (EN)"; }

private:
    std::map<std::string, std::string> table_;
    bool* freed_;
};
}  // namespace

TEST(Translation, WithoutManagerTextsStayAsTheyAre) {
    EXPECT_FALSE(HasTranslationMgr());
    EXPECT_EQ(Translate("Unzulässige Link Operation"), "Unzulässige Link Operation");
    // The title has no input text to fall back to, so it is empty where Translate would return its
    // argument.
    EXPECT_EQ(GetTranslatedAppTitle(), "");
    EXPECT_EQ(TranslateToLanguage("FR0", "Ja"), "Ja");
    try {
        GetTranslationMgr();
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below cannot mistake it for the expected exception.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "GetTranslationMgr: no TranslationManager set.");
    }
}

TEST(Translation, ASecondManagerFreesTheFirst) {
    bool firstFreed = false, secondFreed = false;
    RegisterTranslationMgr(std::make_unique<TableTranslator>(std::map<std::string, std::string>{{"Ja", "Yes"}},
                                                             &firstFreed));
    EXPECT_EQ(Translate("Ja"), "Yes");
    EXPECT_EQ(GetTranslatedAppTitle(), "Kalmor (EN)");
    // The registry owns its manager through the unique_ptr, so putting in a second one must
    // destroy the first. The two flags show that this happens at once and only to the first.
    RegisterTranslationMgr(std::make_unique<TableTranslator>(std::map<std::string, std::string>{{"Ja", "Oui"}},
                                                             &secondFreed));
    EXPECT_TRUE(firstFreed);
    EXPECT_FALSE(secondFreed);
    EXPECT_EQ(Translate("Ja"), "Oui");
    // A manager without dictionaries of a language leaves its texts as they are.
    EXPECT_EQ(TranslateToLanguage("FR0", "Ja"), "Oui");
    EXPECT_EQ(TranslateToLanguage("IT0", "Ja"), "Ja");
    // TableTranslator does not override TranslateIn or FillLanguages, so these two lines test the
    // defaults of the base class, null arguments included.
    EXPECT_EQ(GetTranslationMgr().TranslateIn("ctx", "Nein"), "Nein");
    EXPECT_EQ(GetTranslationMgr().FillLanguages(nullptr, nullptr), 0);
}

TEST(Errors, MessagesWithoutTranslation) {
    TProjekt projekt;
    TSingletonOrdner ordner;
    TLinkTyp linkTyp;
    TProjekt other;
    // The messages are held as std::string copies because the error objects in the rows are
    // temporaries, gone before the loop runs.
    struct Case {
        const char* name;
        std::string message;
        std::string expected;
    };
    // The rows show which argument ends up in the text. A member right error names the class of
    // its third argument, while a plain error names the first argument and the operation. A link
    // error lists its objects only when link type and both ends are given, otherwise the short
    // text appears. A null rule object drops the object line, and a null first argument leaves the
    // class name empty, as in "(.Op)".
    const Case cases[] = {
        {"member right", ExonMemberRightError(&ordner, "CheckDelete", &projekt, "CODE").Message(),
         "Ungenügende Berechtigung für TProjekt.CODE."},
        {"member right keeps the case", ExonMemberRightError(&ordner, "x", &projekt, "code").Message(),
         "Ungenügende Berechtigung für TProjekt.code."},
        {"plain error", ExonError(&ordner, "CheckDelete", "Singleton Ordner lässt sich nicht löschen.").Message(),
         "Es ist ein Fehler aufgetreten (TSingletonOrdner.CheckDelete). Singleton Ordner lässt sich nicht löschen."},
        {"link with all three", ExonLinkError(&ordner, "Link", &linkTyp, &projekt, &other).Message(),
         "Unzulässiger Link.\n(TLinkTyp, TProjekt - TProjekt)"},
        {"link with one object", ExonLinkError(&ordner, "Link", &linkTyp, &projekt, nullptr).Message(),
         "Unzulässige Link Operation"},
        {"rule with object", ExonBusinessRuleError(&ordner, "CheckDelete", &projekt, "Projekt ist aktiv").Message(),
         "Projekt ist aktiv\nObjekt: <TProjekt>."},
        {"rule without object", ExonBusinessRuleError(&ordner, "CheckDelete", nullptr, "Projekt ist aktiv").Message(),
         "Projekt ist aktiv"},
        {"illegal state", EXonIllegalStateError(&projekt, "Buchen", "schon gebucht").Message(),
         "Ungültiger Zustand in TProjekt.Buchen:\nschon gebucht"},
        {"missing object", ExonError(nullptr, "Op", "text").Message(), "Es ist ein Fehler aufgetreten (.Op). text"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message, c.expected) << c.name;
}

TEST(Errors, TranslationAndObjectTexts) {
    // The keys must match the patterns character for character, placeholders and line break
    // included, because the lookup happens before the names are filled in.
    RegisterTranslationMgr(std::make_unique<TableTranslator>(std::map<std::string, std::string>{
        {"Ungenügende Berechtigung für %s.%s.", "Insufficient right for %s.%s."},
        {"Unzulässige Link Operation", "Illegal link operation"},
        {"%s\nObjekt: <%s>.", "%s\nObject: <%s>."},
        {"Projekt ist aktiv", "Project is active"},
    }));
    // The hook replaces the class name inside the angle brackets of a business rule error. The
    // member right message below still shows the plain class name.
    SetErrorObjectText([](const TObject* o) { return "display of " + o->ClassName(); });
    TProjekt projekt;
    ExonMemberRightError right(&projekt, "CheckLinkMember", &projekt, "CODE");
    EXPECT_EQ(right.Message(), "Insufficient right for TProjekt.CODE.");
    // Compares addresses: the error refers to the very object it was given, not to a copy.
    EXPECT_EQ(right.GetElement(), &projekt);
    EXPECT_EQ(right.GetMemberName(), "CODE");
    EXPECT_EQ(right.GetOperation(), "CheckLinkMember");
    // Both ends are present here but the link type is null, which is enough to get the short text.
    EXPECT_EQ(ExonLinkError(&projekt, "x", nullptr, &projekt, &projekt).Message(), "Illegal link operation");
    // Two lookups work together: the rule text is translated on its own and then put into the
    // translated pattern with the object line.
    EXPECT_EQ(ExonBusinessRuleError(&projekt, "x", &projekt, "Projekt ist aktiv").Message(),
              "Project is active\nObject: <display of TProjekt>.");
    // Without a rule object the rule text stays untranslated.
    EXPECT_EQ(ExonBusinessRuleError(&projekt, "x", nullptr, "Projekt ist aktiv").Message(), "Projekt ist aktiv");
    // A plain error's message text is not translated.
    EXPECT_EQ(ExonError(&projekt, "x", "Projekt ist aktiv").Message(),
              "Es ist ein Fehler aufgetreten (TProjekt.x). Projekt ist aktiv");
    // The custom-field accessors' own message.
    EXPECT_EQ(ExonMemberRightError(&projekt, "x", &projekt, "F1", "read access denied for zusatzfeld F1").Message(),
              "read access denied for zusatzfeld F1");
}

TEST(Errors, CallersMatchOnTheClass) {
    TProjekt projekt;
    try {
        // With an empty member name the dot after the class and the full stop of the sentence
        // meet, hence "TProjekt..". The handler catches the base class and must still get the text
        // of the derived error.
        throw ExonMemberRightError(&projekt, "CheckDelete", &projekt, "");
    } catch (const ExonError& e) {
        EXPECT_EQ(e.GetObject(), &projekt);
        EXPECT_EQ(e.Message(), "Ungenügende Berechtigung für TProjekt..");
    }
    EXPECT_THROW(throw EXonReadCheckException("read-access check failed.", "TProjekt"), Exception);
    EXPECT_EQ(EXonReadCheckException("read-access check failed.", "TProjekt").GetTypeName(), "TProjekt");
    EXPECT_EQ(EGuiError("/setpassword failed: x").Message(), "/setpassword failed: x");

    EScriptError engine;
    engine.SetEngineFailure("Type mismatch", 3, 7, "x = a + 1");
    // The engine message is put together from text, line and column; the source line is kept apart
    // and read through GetLineText.
    EXPECT_EQ(engine.Message(), "Error from VBScript: Type mismatch, line 3, col 7");
    EXPECT_EQ(engine.GetLineText(), "x = a + 1");
    EScriptError python;
    // For Python the last argument becomes the message as it stands. File, line and offset do not
    // appear in it and are available only through their getters.
    python.SetPythonFailure("NameError", "name 'y' is not defined", "script.py", 12, 4, "print(y)",
                            "NameError: name 'y' is not defined");
    EXPECT_EQ(python.Message(), "NameError: name 'y' is not defined");
    EXPECT_EQ(python.GetFileName(), "script.py");
    EXPECT_EQ(python.GetLineNumber(), 12);
    EXPECT_EQ(python.GetOffset(), 4);
}
