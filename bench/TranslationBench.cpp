// Translation benchmark: texts translated through the interface chain of the
// translation module (standard, user and user text dictionary, all three
// loaded, about half of the texts found) against a plain
// std::unordered_map<std::string, std::string> lookup of the same texts that
// answers the translation or the text itself.
//
//   kalmor_bench_translation [--runs=7] [--texts=100000] [--entries=20000]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "app/dbmMultilizerU.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

std::string Source(long i) { return "Text Nummer " + std::to_string(i) + " der Oberfläche"; }

// Writes the three dictionaries: every entry in the standard one, every
// third also in the user dictionary, every fifth also in the text one.
void WriteDictionaries(const std::filesystem::path& dir, long entries) {
    const std::string languages = "!language\tDE\t0\tDeutsch\n!language\tEN\t0\tEnglish\n";
    std::ofstream standard(dir / "Kalmor.mld"), user(dir / "User.mld"), text(dir / "UserDict.txt"),
        textLanguages(dir / "UserLng.txt");
    standard << languages;
    user << languages;
    textLanguages << languages;
    for (long i = 0; i < entries; ++i) {
        standard << Source(i) << "\tEN\t0\tText number " << i << " of the interface\n";
        if (i % 3 == 0) user << Source(i) << "\tEN\t0\tUser text " << i << "\n";
        if (i % 5 == 0) text << Source(i) << "\tEN\t0\tCustomer text " << i << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 7);
    const long count = Option(argc, argv, "texts", 100000);
    const long entries = Option(argc, argv, "entries", 20000);

    const TempFolder temp;
    const std::filesystem::path dir = temp.Path();
    WriteDictionaries(dir, entries);
    setenv("LANG", "en_GB.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");

    const double loadStart = Seconds();
    TdbmMultilizer module(dir.string());
    const double loadSeconds = Seconds() - loadStart;

    // Half of the texts are in the dictionaries, half are not.
    std::mt19937 random(7);
    std::uniform_int_distribution<long> pick(0, 2 * entries - 1);
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) texts.push_back(Source(pick(random)));

    std::unordered_map<std::string, std::string> plain;
    for (long i = 0; i < entries; ++i) plain[Source(i)] = module.Translate(Source(i));

    size_t check = 0;
    std::vector<double> chain, map;
    for (long r = 0; r < runs; ++r) {
        double t = CpuSeconds();
        for (const std::string& s : texts) check += module.Translate(s).size();
        chain.push_back(CpuSeconds() - t);
        t = CpuSeconds();
        for (const std::string& s : texts) {
            auto it = plain.find(s);
            check += (it == plain.end() ? s : it->second).size();
        }
        map.push_back(CpuSeconds() - t);
    }
    // Switching the language back and forth, as translating into another
    // language and back does.
    double t = CpuSeconds();
    for (long r = 0; r < runs; ++r) {
        check += module.TranslateTo("DE", texts[0]).size();
        check += module.Translate(texts[0]).size();
    }
    const double switchSeconds = (CpuSeconds() - t) / static_cast<double>(runs);

    std::printf("dictionaries: %ld entries, loaded in %.1f ms\n", entries, loadSeconds * 1e3);
    std::printf("%ld texts through the chain:   %.2f ms (median of %ld)\n", count, Median(chain) * 1e3, runs);
    std::printf("%ld texts through a plain map: %.2f ms\n", count, Median(map) * 1e3);
    std::printf("ratio: %.2f (goal: at most 3)\n", Median(chain) / Median(map));
    std::printf("one switch of language and back: %.3f ms\n", switchSeconds * 1e3);
    std::printf("(check %zu)\n", check);
    return 0;
}
