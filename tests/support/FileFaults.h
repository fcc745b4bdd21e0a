// FileFaults.h: makes the file layer's disk calls fail, to test what writers report.
//
// While a FileFaults lives, the chosen step of every replacing write fails as a full or broken
// disk would: creating the temporary file (open), writing into it (write), flushing it (flush) or
// renaming it over the old file (rename). The test program's own definitions of those C library
// functions take the place of the C library's for the engine library, and pass every call on
// unchanged while no fault is armed. `skip` lets that many calls of the step succeed first; `times`
// (when not negative) lets only that many calls fail, and the calls after them succeed again.
//
// While a FileStall lives, every flush of a replacing write whose file name holds the given text
// waits in the flush until the stall is let go: a write held half-way, to test what has to wait
// for it (the other files' writes, the main thread's among them, go on).
//
// KillMidWrite leaves what a killed game leaves: a write through the file layer that never closed.
#pragma once

#include <cstddef>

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

class FileStall {
public:
    explicit FileStall(const char* name_part);
    // Lets go (as Release) and disarms.
    ~FileStall();
    FileStall(const FileStall&) = delete;
    FileStall& operator=(const FileStall&) = delete;

    // Waits up to `seconds` for a flush to be held: true once one is.
    bool WaitHolding(double seconds) const;
    // Lets every held flush (and every later one) go on.
    void Release();
};

const char* FileStepName(FileStep step);

// Opens `name` (a user-root name) to be replaced, writes `size` bytes into it and is killed before
// it closes: all of it in a child process, so that its temporary file stays behind as after a
// crash. False when the child did not get that far.
bool KillMidWrite(const char* name, size_t size = 1000);

}  // namespace tvk::test
