/*
 * Gives tests and fuzz targets their files on disk: temporary folders, seed files under the source
 * tree, and one run folder per fuzz process. Seeds are read from fuzz/corpus and written there
 * only when TVK_WRITE_CORPUS is set. Fuzz inputs go through FuzzRunFolder, whose first call clears
 * folders of dead processes and points the platform's user root at the new one.
 */
#include "support/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

#include <signal.h>
#include <unistd.h>

#include "platform/Roots.h"

namespace tvk::test {

// Creating the folder is also what claims the name: a true result means this call made it, so two
// processes cannot end up sharing one.
TempDir::TempDir()
{
    std::random_device rd;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
        m_path = base / ("tvk-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(m_path, ec)) break;
        // Only a name already taken is worth another draw: a full or read-only temporary
        // folder must fail the test, not spin until the run's timeout.
        if (ec) throw std::filesystem::filesystem_error("cannot make a test folder", m_path, ec);
    }
}

TempDir::~TempDir()
{
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::vector<uint8_t>& bytes) const
{
    std::filesystem::path file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& text) const
{
    return write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file that does not open gives an empty vector, the same result as an empty file.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns what is on disk, not the bytes passed in, so a caller can compare the two and notice a
// seed that is out of date.
std::vector<uint8_t> SyncSeedFile(const std::string& target, const std::string& file_name,
                                  const std::vector<uint8_t>& bytes)
{
    std::filesystem::path folder = SourceDir() / "fuzz/corpus" / target;
    if (std::getenv("TVK_WRITE_CORPUS")) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / file_name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return ReadWholeFile(folder / file_name);
}

std::vector<uint8_t> CommittedSeed(const std::string& target, const std::string& file_name)
{
    return ReadWholeFile(SourceDir() / "fuzz/corpus" / target / file_name);
}

// A seed that is missing reaches the callback as empty input, so the callback decides whether it
// counts as accepted.
std::set<std::string> SeedsAccepted(const std::string& target, const std::vector<std::string>& file_names,
                                    const std::function<bool(const std::vector<uint8_t>&)>& reads)
{
    std::set<std::string> accepted;
    for (const std::string& name : file_names)
        if (reads(CommittedSeed(target, name))) accepted.insert(name);
    return accepted;
}

namespace {

// Fuzz targets write their input, and the engine its own files (each flushed to the disk), at every
// execution: on a memory file system, where the machine has one, that costs no disk.
std::filesystem::path FuzzTempFolder()
{
    std::error_code ec;
    const std::filesystem::path memory = "/dev/shm";
    // Being a directory is not enough, since the process must also be able to write there.
    // Otherwise the normal temporary folder is used.
    if (std::filesystem::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0) return memory;
    return std::filesystem::temp_directory_path();
}

// libFuzzer ends its runs without the process's exit handlers: the run folders of processes of
// this target that are gone are removed when the next run starts.
void RemoveStaleRunFolders(const std::filesystem::path& parent, const std::string& prefix)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // Only names that end in a plain process number qualify. With the prefix tvk_a_fuzz_, the
        // folder tvk_a_fuzz_123 gives 123, and tvk_a_fuzz_12b is left alone.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        // Signal 0 sends nothing and only tests whether the process exists. The ESRCH check
        // matters because kill also fails for a live process of another user, whose folder must
        // stay.
        if (::kill(pid_t(std::stol(digits)), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
    }
}

}  // namespace

// The folder is set up once per process, so the first call's target decides its name and later
// arguments have no effect.
const std::filesystem::path& FuzzRunFolder(const char* target)
{
    static const std::filesystem::path folder = [target] {
        const std::string prefix = "tvk_" + std::string(target) + "_fuzz_";
        RemoveStaleRunFolders(FuzzTempFolder(), prefix);
        std::filesystem::path path = FuzzTempFolder() / (prefix + std::to_string(getpid()));
        // A folder left by an earlier process with the same number survives the cleanup, because
        // that number is now alive. This call accepts it as it is.
        std::filesystem::create_directories(path);
        platform::SetUserRoot(path.string());
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(FuzzRunFolder(""), ec);
        });
        return path;
    }();
    return folder;
}

std::filesystem::path WriteFuzzInput(const char* target, const char* name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = FuzzRunFolder(target) / name;
    std::error_code ec;
    // The name may contain subfolders, so the parent is created for each input. Writing the same
    // name again replaces the previous content.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

}  // namespace tvk::test
