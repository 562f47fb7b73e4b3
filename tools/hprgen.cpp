// hprgen: realistic production files for tests, samples and benchmarks.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "GenOptions.h"
#include "Generator.h"

int main(int argc, char** argv) {
    TGenOptions options;
    try {
        // False means help was asked for, which counts as success; a usage error exits with 2 and
        // a failed generation with 1.
        if (!ParseGenOptions(std::vector<std::string>(argv + 1, argv + argc), options)) {
            std::fputs(GenHelpText(), stdout);
            return 0;
        }
    } catch (const EUsage& e) {
        std::fprintf(stderr, "hprgen: %s\nTry hprgen --help.\n", e.what());
        return 2;
    }
    try {
        // Generate returns before the first line is printed, so a failure leaves no partial
        // listing. The quiet option silences only this listing.
        for (const auto& f : Generate(options))
            if (!options.quiet) std::printf("%s\t%d stems\t%lld bytes\n", f.path.c_str(), f.stems, static_cast<long long>(f.bytes));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hprgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
