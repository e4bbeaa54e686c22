// The generator of the business-class layer: clear refusals of model texts it
// cannot turn into code. What the layer it writes does is shown by the small
// layer of tests/layer, which the build generates, compiles and links.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/SystemInfo.h"

namespace kalmor::test {
namespace {

namespace fs = std::filesystem;

class GeneratorRun {
public:
    GeneratorRun() {
        std::string pattern = (fs::temp_directory_path() / "kalmor-generator-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
    }
    ~GeneratorRun() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Runs the generator on a model whose class Akte has the given
    // attributes, methods and include file; answers its exit code.
    int Run(const std::string& methods, const std::string& include) {
        std::ofstream(dir_ / "model.bld")
            << "VERSION 16\n( Model \"Archiv\" \"\" \"\" \"Wurzel\" \"<default>\" \"\" 1\n( Classes\n"
               "( Class \"Wurzel\" \"<Name>\" 0 35 \"<NONE>\" TRUE TRUE FALSE \"T<Name>\" \"<Name>\" \"Akten.inc\" "
               "\"<default>\" ( Attributes ) ( Methods ) )\n"
               "( Class \"Akte\" \"<Name>\" 0 40 \"Wurzel\" TRUE FALSE FALSE \"T<Name>\" \"<Name>\" \""
            << include
            << "\" \"<default>\"\n( Attributes ( Attribute \"Titel\" \"<Name>\" \"String\" TRUE FALSE TRUE FALSE 80 "
               "\"<Name>\" \"<default>\" ) )\n( Methods "
            << methods << " ) ) )\n( Associations ) )\n";
        return os::RunProgram(
            {KALMOR_BUSINESS_GENERATOR, (dir_ / "model.bld").string(), (dir_ / "out").string(), "Akten"});
    }
    std::string Read(const std::string& file) const {
        std::ifstream in(dir_ / "out" / file);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    fs::path dir_;
};

TEST(BusinessClassGenerator, RefusesTextsItCannotTurnIntoCode) {
    struct Case {
        const char* what;
        std::string methods;
        std::string include;
    };
    const Case cases[] = {
        {"unknown type", "( Method \"Pruefen\" \"(x: TUnbekannt)\" FALSE FALSE \"\" 1 \"<Name>\" )", "Akten.inc"},
        {"signature without parentheses", "( Method \"Pruefen\" \"x: Integer\" FALSE FALSE \"\" 1 \"<Name>\" )",
         "Akten.inc"},
        {"include file that is no unit", "", "Fremd.inc"},
        {"operation named like an accessor", "( Method \"TitelMember\" \"\" FALSE FALSE \"\" 1 \"<Name>\" )",
         "Akten.inc"},
    };
    for (const Case& c : cases) {
        GeneratorRun run;
        EXPECT_EQ(run.Run(c.methods, c.include), 1) << c.what;
        EXPECT_EQ(run.Read("business/BusinessClasses.h"), "") << c.what;
    }
}

}  // namespace
}  // namespace kalmor::test
