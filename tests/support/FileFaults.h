// FileFaults.h: makes the file layer's disk calls fail, to test what writers report.
//
// While a FileFaults lives, the chosen step of every replacing write fails as a full or broken
// disk would: creating the temporary file (open), writing into it (write), flushing it (flush) or
// renaming it over the old file (rename). The test program's own definitions of those C library
// functions take the place of the C library's for the engine library, and pass every call on
// unchanged while no fault is armed. `skip` lets that many calls of the step succeed first; `times`
// (when not negative) lets only that many calls fail, and the calls after them succeed again.
#pragma once

namespace tvk::test {

enum class FileStep { Open, Write, Flush, Rename };

class FileFaults {
public:
    explicit FileFaults(FileStep step, int skip = 0, int times = -1);
    ~FileFaults();
    FileFaults(const FileFaults&) = delete;
    FileFaults& operator=(const FileFaults&) = delete;

    // How many calls of the step failed so far.
    int failures() const;
};

const char* FileStepName(FileStep step);

}  // namespace tvk::test
