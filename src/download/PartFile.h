#pragma once
// A file written under a fresh hidden name in the folder of its final path and
// given that path only when it is complete, so that no half-written file ever
// carries a name that a later run takes for done. The part file is created
// exclusively, so a link planted under any name is never followed; the final
// rename replaces a link at the final path instead of writing through it.

#include <cstdio>
#include <string>

class TPartFile {
public:
    explicit TPartFile(std::string finalPath);
    // Removes the part file unless it was committed.
    ~TPartFile();
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;

    // Creates the part file; false with errno set when it cannot be made.
    bool Open();
    std::FILE* get() const { return file_; }
    // Closes the part file and renames it to the final path; false with errno set on failure.
    bool Commit();

private:
    std::string final_, path_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};
