/*
 * Checks the rule that tells Python scripts from others by their first character, and the error
 * that refuses the others. The second test expects the script's name in the message, and "(no
 * error)" for a text that passes.
 */
#include <gtest/gtest.h>

#include "automation/python/ScriptLanguage.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;

TEST(ScriptLanguage, OnlyATextStartingWithAHashIsPython) {
    struct Case {
        const char* text;
        bool python;
    };
    // Only a byte-order mark may stand before the hash; a space or an empty line there already
    // makes the text something else.
    const Case cases[] = {
        {"# Python\nprint(1)\n", true},
        {"#", true},
        {"\xEF\xBB\xBF# with a byte-order mark\n", true},
        {"Sub Main\nEnd Sub\n", false},
        {" # indented\n", false},
        {"\n# after an empty line\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsPythonScript(c.text), c.python);
    }
}

TEST(ScriptLanguage, AVBScriptIsRefusedByName) {
    EXPECT_EQ(MessageOf<EScriptLanguage>([] { RequirePythonScript("Rechnung.OnSave", "MsgBox \"Hallo\""); }),
              "Das Skript \"Rechnung.OnSave\" ist kein Python-Skript (die erste Zeile beginnt nicht mit \"#\"); "
              "VBScript-Skripte werden nicht ausgeführt.");
    EXPECT_EQ(MessageOf<EScriptLanguage>([] { RequirePythonScript("Rechnung.OnSave", "# ok"); }), "(no error)");
}
