// The viewer's command line, as parseCommandLine reads it before anything else runs. The input
// is the arguments after the program's name, each ended by a zero byte. Whatever they hold, the
// parse ends in one action; a file to open comes with options the importer accepts, glutInit is
// handed only arguments that were given, and a refusal says why.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "data/grid.h"
#include "fuzz/fuzz_support.h"
#include "tools/import_dem/import_options.h"

namespace {

// More arguments than any command line of the viewer takes.
constexpr size_t MOST_ARGUMENTS = 64;

bool endsInside(const char* text, size_t cap) {
    return memchr(text, '\0', cap) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> texts = {"ulvaro"};
    const char* bytes = reinterpret_cast<const char*>(data);
    for (size_t start = 0; start < size && texts.size() < MOST_ARGUMENTS;) {
        const void* zero = memchr(bytes + start, '\0', size - start);
        const size_t end = zero != nullptr ? static_cast<const char*>(zero) - bytes : size;
        texts.emplace_back(bytes + start, end - start);
        start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(&text[0]);
    argv.push_back(nullptr);
    const std::vector<char*> given(argv);
    const int argc = static_cast<int>(texts.size());

    CommandLine line;
    parseCommandLine(argc, argv.data(), &line);

    require(endsInside(line.problem, sizeof line.problem), "the problem ends inside its buffer");
    require(line.glutArgc >= 1 && line.glutArgc <= argc, "glutInit gets at most every argument");
    require(argv[0] == given[0], "the program's name stays first");
    const std::set<char*> original(given.begin(), given.end() - 1);
    std::set<char*> handed;
    for (int k = 0; k < line.glutArgc; k++) {
        require(original.count(argv[k]) == 1, "glutInit gets only arguments that were given");
        require(handed.insert(argv[k]).second, "no argument is handed to glutInit twice");
    }
    switch (line.action) {
        case CommandAction::launchFile:
            require(line.glutArgc == argc && argv == given,
                    "without a file, argv is left exactly as it was");
            break;
        case CommandAction::openFile: {
            require(original.count(const_cast<char*>(line.import.source)) == 1,
                    "the file is one of the arguments");
            char problem[512];
            require(importOptionsProblem(line.import, problem, sizeof problem) == nullptr,
                    "a file to open comes with options the importer accepts");
            const ImportOptions& o = line.import;
            require(o.cols == 0 ||
                        (o.cols >= 2 && o.cols <= MAX_GRID && o.rows >= 2 && o.rows <= MAX_GRID),
                    "a size given is one the grid holds");
            require(line.waitSeconds >= 0, "the wait is never negative");
            break;
        }
        case CommandAction::refuse:
            require(line.problem[0] != '\0', "a refusal says why");
            break;
        case CommandAction::help:
        case CommandAction::version:
            break;
    }
    return 0;
}
