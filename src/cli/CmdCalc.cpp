#include "cli/Commands.h"

int RunCalc(const std::vector<std::string>& /*args*/, std::ostream& /*out*/, std::ostream& err) {
    err << "not built yet\n";
    return 2;
}
