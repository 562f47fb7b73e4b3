#pragma once
// The commands of hprtrevald-cli. Each prints one JSON document on `out`
// and returns the exit status: 0 normal, 1 ended with an error, 2 wrong usage.

#include <ostream>
#include <string>
#include <vector>

int RunRead(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunOpen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunCalc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunSettings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunDownload(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Runs a whole command line (without the program name).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text of every command.
const std::string& UsageText();
