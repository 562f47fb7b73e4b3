#pragma once
// Machines, files and stems of one generator run.

#include <cstdint>
#include <string>
#include <vector>

#include "GenOptions.h"
#include "HprWriter.h"

struct TGeneratedFile {
    std::string path;
    std::string machineKey;
    std::string creationDate;  // as written in the file
    int stems = 0;             // Stem elements written (duplicates included)
    int64_t bytes = 0;
};

// The machine of a number: the same seed and number give the same machine.
TMachine MakeMachine(uint64_t seed, int number);

// Writes every file the options ask for; throws std::runtime_error when a
// file cannot be written.
std::vector<TGeneratedFile> Generate(const TGenOptions& options);
