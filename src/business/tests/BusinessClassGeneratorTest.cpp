// The generator of the business-class layer on small model texts: default
// bodies only where the hand-written code has none, and clear refusals of
// texts it cannot turn into code.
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
        fs::create_directories(dir_ / "bodies");
    }
    ~GeneratorRun() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Runs the generator on a model whose class Akte has the given
    // attributes, methods and include file; answers its exit code.
    int Run(const std::string& methods, const std::string& include = "Akten.inc", const std::string& bodies = "") {
        std::ofstream(dir_ / "model.bld")
            << "VERSION 16\n( Model \"Archiv\" \"\" \"\" \"Wurzel\" \"<default>\" \"\" 1\n( Classes\n"
               "( Class \"Wurzel\" \"<Name>\" 0 35 \"<NONE>\" TRUE TRUE FALSE \"T<Name>\" \"<Name>\" \"Akten.inc\" "
               "\"<default>\" ( Attributes ) ( Methods ) )\n"
               "( Class \"Akte\" \"<Name>\" 0 40 \"Wurzel\" TRUE FALSE FALSE \"T<Name>\" \"<Name>\" \""
            << include
            << "\" \"<default>\"\n( Attributes ( Attribute \"Titel\" \"<Name>\" \"String\" TRUE FALSE TRUE FALSE 80 "
               "\"<Name>\" \"<default>\" ) )\n( Methods "
            << methods << " ) ) )\n( Associations ) )\n";
        std::ofstream(dir_ / "bodies" / "Akten.cpp") << bodies;
        return os::RunProgram({KALMOR_BUSINESS_GENERATOR, (dir_ / "model.bld").string(), (dir_ / "out").string(),
                               (dir_ / "bodies").string(), "Akten"});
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

TEST(BusinessClassGenerator, WritesDefaultBodiesOnlyWhereNoHandWrittenBodyExists) {
    GeneratorRun run;
    ASSERT_EQ(run.Run("( Method \"Pruefen\" \"(streng: Boolean; var grund: string)\" TRUE FALSE \"Boolean\" 1 \"<Name>\" )"
                      "( Method \"Ablegen\" \"(ordner: TWurzel = nil)\" FALSE FALSE \"\" 4 \"<Name>\" )"
                      "( Method \"Zaehlen\" \"\" TRUE TRUE \"Integer\" 0 \"<Name>\" )"
                      "( Method \"Symbol\" \"(gross: Boolean)\" TRUE TRUE \"Integer\" 1 \"<Name>\" )",
                      "Akten.inc", "bool TAkte::Pruefen(bool streng, std::string& grund) {\n    return streng;\n}\n"),
              0);
    const std::string header = run.Read("business/BusinessClasses.h");
    EXPECT_NE(header.find("class TAkte : public TWurzel {"), std::string::npos);
    EXPECT_NE(header.find("virtual bool Pruefen(bool streng, std::string& grund);"), std::string::npos);
    EXPECT_NE(header.find("virtual void Ablegen(TWurzel* ordner = nullptr);"), std::string::npos);
    EXPECT_NE(header.find("static int32_t Zaehlen();"), std::string::npos);
    // A class operation that subclasses may override is found by class token.
    EXPECT_NE(header.find("static int32_t Symbol(bool gross);"), std::string::npos);
    EXPECT_NE(header.find("static int32_t SymbolOf(TClass cls, bool gross);"), std::string::npos);
    EXPECT_EQ(header.find("ZaehlenOf"), std::string::npos);
    EXPECT_NE(header.find("virtual void DeriveTitel(TKernElement* member, bool subscribe);"), std::string::npos);

    const std::string unit = run.Read("Akten.cpp");
    // The hand-written body stands alone; a body-less operation always raises.
    EXPECT_EQ(unit.find("TAkte::Pruefen"), std::string::npos);
    EXPECT_NE(unit.find("void TAkte::Ablegen(TWurzel*) { throw EAbstractError(); }"), std::string::npos);
    EXPECT_NE(unit.find("int32_t TAkte::Zaehlen() { BusinessNotImplemented(\"TAkte.Zaehlen\"); }"), std::string::npos);
    EXPECT_NE(unit.find("void TAkte::DeriveTitel(TKernElement*, bool)"), std::string::npos);
    EXPECT_NE(unit.find("{TAkte::StaticClass(), &TAkte::Symbol},"), std::string::npos);
    EXPECT_NE(unit.find("BusinessWireDerived<TAkte, &TAkte::DeriveTitel, &TAkte::TitelSubscriber_>(this, 0);"), std::string::npos);
    EXPECT_NE(run.Read("BusinessClassesInstall.cpp").find("classes.AddClass(\"Akte\", TAkte::StaticClass());"),
              std::string::npos);
}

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
