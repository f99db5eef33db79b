// Seeds for the fuzz targets: the designs and screens that the compiler's test
// recipes make, and a few key sequences and wildcard pairs like those of the
// console and file tests. Usage: fuzz_seeds CORPUS_FOLDER (one folder per target).
#include "tests/support/fixture_recipes.h"
#include "tests/support/files.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace stdfs = std::filesystem;

namespace {

std::string upperExtension(const stdfs::path& path) {
    std::string ext = path.extension().string();
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF. Upper case lets "a.scr" and "A.SCR" match the same target.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

// Builds each recipe of the compiler's golden cases and keeps its design and screen files.
int recipeSeeds(const stdfs::path& corpus) {
    stdfs::path golden = stdfs::path(ZKT_SOURCE_DIR) / "tests/compiler/golden";
    int n = 0;
    for (const auto& dir : stdfs::directory_iterator(golden)) {
        stdfs::path recipe = dir.path() / "fixtures";
        if (!stdfs::exists(recipe)) continue;
        // The recipe is built in a scratch folder beside the target folders, "recipe-cust" for the
        // case cust, and the folder is removed once its files are copied.
        stdfs::path work = corpus / ("recipe-" + dir.path().filename().string());
        stdfs::create_directories(work);
        std::string problem = buildFixtures(work.string(), zkttest::readText(recipe.string()));
        // A failed recipe is only reported; files it made before failing are still collected.
        if (!problem.empty()) std::fprintf(stderr, "fuzz_seeds: %s\n", problem.c_str());
        for (const auto& file : stdfs::recursive_directory_iterator(work)) {
            std::string ext = upperExtension(file.path());
            const char* target = ext == ".SCR"                    ? "screen_reader"
                                 : ext == ".ZKD" || ext == ".ZKV" ? "design_reader"
                                                                  : nullptr;
            if (!target || !file.is_regular_file()) continue;
            // The number runs on over both targets and all cases, so no two files of a run share a
            // name, though one target's numbers can have gaps. Overwriting lets the tool run again
            // on the same corpus.
            stdfs::copy_file(file.path(), corpus / target / ("seed-" + std::to_string(++n)),
                             stdfs::copy_options::overwrite_existing);
        }
        stdfs::remove_all(work);
    }
    return n;
}

// Numbers start at 1 in each call, so a second call for the same folder would replace the first
// seeds.
void writeSeeds(const stdfs::path& folder, const std::vector<std::string>& seeds) {
    int n = 0;
    for (const std::string& seed : seeds)
        zkttest::writeText((folder / ("seed-" + std::to_string(++n))).string(), seed);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: fuzz_seeds CORPUS_FOLDER\n", stderr);
        return 2;
    }
    stdfs::path corpus = argv[1];
    // These folders must exist before recipeSeeds and writeSeeds run, since copy_file does not
    // create them.
    for (const char* target :
         {"design_reader", "screen_reader", "key_decoder", "wildcard_matcher", "data_readers"})
        stdfs::create_directories(corpus / target);
    int recipes = recipeSeeds(corpus);
    // The seeds mix plain keys, escape sequences, multi-byte characters, sequences that break off
    // early and a number too large for 32 bits.
    writeSeeds(corpus / "key_decoder",
               {"a\r\x7f", "\x1b[A\x1bOD\x1b[1;5C", "\x1b[3~\x1b[11~\x1b[[A", "\x1bx\x1bO",
                "\xc3\xa9\xe2\x95\x94", "\x1b[<0;11;6m\x1b[<35;40;12M", "\x1b[M !!",
                "\x1b[99999999999~"});
    // Each seed is a pattern, a zero byte and a name. The explicit length keeps the part after the
    // zero: 5 + 1 + 8 = 14 for the first.
    writeSeeds(corpus / "wildcard_matcher",
               {std::string("*.ZKD\0cust.zkd", 14), std::string("?.zkd\0A.ZKD", 11),
                std::string("READ*.*\0README", 14), std::string("*a*b*c\0aXbYc", 12)});
    // zkdata's readers: a first byte of 0 for CSV, 1 for JSON lines.
    const std::string csv(1, '\0');
    // The zero byte comes from a string object because a literal starting with it would convert to
    // an empty string. The seeds include quoted commas and line breaks, doubled quotes, blank
    // lines and a JSON object that is cut off.
    writeSeeds(corpus / "data_readers",
               {csv + "CODE,QTY,PRICE\r\nA1,5,12.50\r\n\"B,\"\"2\"\"\",-3,0.05\n",
                csv + "code,due,flags\n\"two\nlines\",2024-02-29,255\n\n,,\n",
                "\1{\"CODE\":\"A\",\"QTY\":5,\"PRICE\":12.50,\"DUE\":\"\"}\n{\"TOTAL\":1e3}\n",
                "\1{\"CODE\":\"\\u00e9\\n\",\"X\":[1,{}],\"QTY\":null}\r\n\n{\"CODE\""});
    // Counts only the files copied from recipes, not the seeds written out above.
    std::printf("fuzz_seeds: %d design and screen files from the compiler's recipes\n", recipes);
    return 0;
}
