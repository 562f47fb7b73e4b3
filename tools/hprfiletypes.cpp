// hprfiletypes: the package's file types and its desktop entry, written from
// the file kinds' rows when the package is built.
//   hprfiletypes DESKTOP_TEMPLATE MIME_XML_OUT DESKTOP_OUT

#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include "PackageFileTypes.h"
#include "hpr/WholeFile.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: hprfiletypes DESKTOP_TEMPLATE MIME_XML_OUT DESKTOP_OUT\n", stderr);
        return 2;
    }
    try {
        WriteFile(argv[2], MimeInfoXml(FileKinds()));
        WriteFile(argv[3], DesktopEntry(ReadWholeFile(argv[1]), FileKinds()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hprfiletypes: %s\n", e.what());
        // Nothing half written stays for the install to take.
        std::remove(argv[2]);
        std::remove(argv[3]);
        return 1;
    }
    return 0;
}
