// Translation dictionary files: the input read as the text of a dictionary,
// then every source text looked up again in each of its languages.
#include <string>

#include "FuzzSpace.h"
#include "app/TranslationDictionary.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TDictionaryData dictionary;
    dictionary.ReadText(fuzz::Text(data, size), "fuzz.mld");
    for (const TDictionaryProblem& problem : dictionary.Problems()) (void)problem.Text();
    const size_t languages = dictionary.Languages().size();
    for (const auto& [source, translations] : dictionary.Entries()) {
        for (uint32_t language = 0; language <= languages; ++language) (void)dictionary.Find(source, language);
        (void)translations;
    }
    for (const TDictionaryLanguage& language : dictionary.Languages()) (void)dictionary.FindLanguage(language.Code);
    return 0;
}
