#include "download/UnzipGZ.h"

#include <stdexcept>

void UnzipGZFile(const std::string&, const std::string&) { throw std::runtime_error("not built yet"); }
