// TestSupport.h: small helpers shared by tests, fuzz targets and benchmarks.
//
// Fixture builders for the engine's formats live beside this file (one builder per format), so
// that tests, fuzz seed corpora and benchmarks make their inputs the same way.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/Types.h"

namespace tvk::test {

// A fresh, empty directory under the system temp folder, removed with everything in it when the
// object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Writes a file (creating its folders) below the directory; `relative` uses '/'.
    std::filesystem::path write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    std::filesystem::path write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path m_path;
};

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

// One input of a format's fixture builder, by name (fuzz seeds).
struct NamedInput {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The committed seed file `file_name` of the fuzz target `target` (fuzz/corpus/<target>/) as it
// is on disk; with TVK_WRITE_CORPUS set in the environment it is first rewritten with `bytes`.
// Tests compare the answer with what the builder makes, so the corpus follows the builder.
std::vector<uint8_t> SyncSeedFile(const std::string& target, const std::string& file_name,
                                  const std::vector<uint8_t>& bytes);

// The committed seed file `file_name` of the fuzz target `target` (fuzz/corpus/<target>/).
std::vector<uint8_t> CommittedSeed(const std::string& target, const std::string& file_name);

// The names of the committed seed files of `target` (fuzz/corpus/<target>/) whose bytes the
// engine's reader accepts (`reads` answers true). A corpus test compares them with the seeds its
// builder means to be well formed: the corpus keeps reaching past the reader's checks, and its
// damaged seeds stay refused.
std::set<std::string> SeedsAccepted(const std::string& target, const std::vector<std::string>& file_names,
                                    const std::function<bool(const std::vector<uint8_t>&)>& reads);

// The user root of a fuzz target's run: a folder of this process's own (named after the target)
// on the memory file system /dev/shm where there is one, else below the system temp folder; made
// the user root on first use and removed when the process ends (or, when the process ended
// without its exit handlers, by the next run of the target).
const std::filesystem::path& FuzzRunFolder(const char* target);
// Writes the input as the file `name` below the run's user root (its folders made); the file's path.
std::filesystem::path WriteFuzzInput(const char* target, const char* name, const uint8_t* data, size_t size);

// Whether the tests of this build judge the pixels of what the game draws. Under the sanitizers
// llvmpipe draws on the calling thread, where a picture of the game's default size costs many
// times the rest of a frame; those runs look for memory and thread faults, so the game is drawn in
// a small window there and the normal build judges the pictures.
#if defined(TVK_SANITIZED)
inline constexpr bool kPixelsChecked = false;
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kPixelsChecked = true;
inline constexpr bool kSanitizedBuild = false;
#endif
// The ThreadSanitizer build, whose runs look only for races: sweeps of one thread's parse over
// every cut of a record (the normal and AddressSanitizer builds check them) add nothing there.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizedBuild = true;
#else
inline constexpr bool kThreadSanitizedBuild = false;
#endif
// game_exe's window switches for a run whose pictures no test looks at (it checks the log, the
// sound or the status): windowed and small in every build, as each of its frames is drawn all the same.
// llvmpipe's share of a frame scales with the pixels: a woods frame costs about 97 ms at 320 x 240,
// 71 at 160 x 120 (the game's own work is under a tenth of it); the steps are the same at any size.
inline std::string SmallGameWindowSwitches() { return "-windowed -videomode:160x120"; }
// game_exe's window switches for a test's run: windowed, and small where the pixels are not checked.
inline std::string GameWindowSwitches() { return kPixelsChecked ? "-windowed" : SmallGameWindowSwitches(); }

// The source tree and the build tree of this build (for data that tests read or tools made).
inline std::filesystem::path SourceDir() { return TVK_SOURCE_DIR; }
inline std::filesystem::path BinaryDir() { return TVK_BINARY_DIR; }

}  // namespace tvk::test
