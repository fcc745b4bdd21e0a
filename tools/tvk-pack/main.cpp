// tvk-pack: packs a folder into an archive, lists an archive, extracts an archive.
//
//   tvk-pack pack <folder> <archive> [--store PATTERN]... [--pack PATTERN]... [--archive-first PATTERN]...
//   tvk-pack list <archive>
//   tvk-pack extract <archive> <folder>
//
// Members are packed (16 KB LZSS blocks) unless a --store pattern says otherwise; the last --store
// or --pack pattern that matches a member decides. Patterns match the member path ('\' separated,
// as stored) with '*' as the only wildcard, in any case. Archives are written with the engine's
// own writer and read back with the engine's own reader.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/pc/FileIO.h"
#include "files/FileLibrary.h"
#include "files/FileLibraryFormat.h"
#include "files/FileLibraryWriter.h"
#include "platform/Roots.h"

namespace fs = std::filesystem;

namespace {

// One --store or --pack option from the command line. main appends them in the order given, and
// Pack relies on that order, because a later rule overrides an earlier one.
struct Rule {
    std::string pattern;
    bool packed;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: tvk-pack pack <folder> <archive> [--store PATTERN]... [--pack PATTERN]... "
                 "[--archive-first PATTERN]...\n"
                 "       tvk-pack list <archive>\n"
                 "       tvk-pack extract <archive> <folder>\n");
    return 2;
}

// Replaces whatever bytes held, so Pack can reuse one buffer for every file. An empty file is a
// success with an empty vector; only a failed open or a stream error returns false.
bool ReadFile(const fs::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool Matches(const std::string& pattern, const std::string& path)
{
    return FileLibrary::WildcardMatchedName(pattern.c_str(), path.c_str());
}

// Lists the folder completely, then feeds the files one by one to the writer, which sends its
// output through the callback into the opened file. The first member that fails ends the run, and
// the unfinished archive is deleted.
int Pack(const fs::path& folder, const fs::path& archive, const std::vector<Rule>& rules,
         const std::vector<std::string>& archiveFirst)
{
    std::error_code ec;
    std::vector<fs::path> files;
    // With the error code overloads, a folder that can't be opened or walked ends the loop with ec
    // set instead of throwing; the check below then stops before the archive is created.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    if (ec) {
        std::fprintf(stderr, "tvk-pack: cannot read %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    // Directory iteration has no specified order; sorting gives the same member order for the same
    // set of paths.
    std::sort(files.begin(), files.end());

    FILE* out = std::fopen(archive.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "tvk-pack: cannot create %s\n", archive.c_str());
        return 1;
    }
    // A short write returns false, which is how a full disk reaches the writer.
    FileLibraryWriter writer([out](const uint8_t* data, size_t size) { return std::fwrite(data, 1, size, out) == size; });
    bool ok = true;
    std::vector<uint8_t> bytes;
    for (const fs::path& file : files) {
        // The name is taken relative to the packed folder and uses backslashes: packing "data"
        // turns data/gfx/a.dds into gfx\a.dds. The patterns are matched against this form, so they
        // must use backslashes too.
        std::string member = fs::relative(file, folder).generic_string();
        std::replace(member.begin(), member.end(), '/', '\\');
        bool packed = true;
        // There is no early exit, so the last match decides. With --store music\* followed by
        // --pack music\a.ogg, that file is first set to stored, then back to packed.
        for (const Rule& rule : rules)
            if (Matches(rule.pattern, member)) packed = rule.packed;
        bool first = std::any_of(archiveFirst.begin(), archiveFirst.end(),
                                 [&](const std::string& p) { return Matches(p, member); });
        if (!ReadFile(file, bytes) || !writer.AddMember(member, bytes.data(), bytes.size(), packed, first)) {
            std::fprintf(stderr, "tvk-pack: cannot add %s\n", member.c_str());
            ok = false;
            break;
        }
    }
    // Finish runs only when every member was added.
    ok = ok && writer.Finish();
    // fclose stands on the left so that it runs even after a failure. Its result counts because
    // buffered bytes may reach the disk only here.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        fs::remove(archive, ec);
        return 1;
    }
    std::printf("%zu members, %llu bytes\n", writer.Members().size(), (unsigned long long)writer.BytesWritten());
    return 0;
}

// Points the file layer at the archive's folder, so that the engine's reader finds it by name.
std::string UseArchiveFolder(const fs::path& archive)
{
    // A bare archive name has an empty parent path; making it absolute first gives the roots a
    // real folder.
    fs::path absolute = fs::absolute(archive);
    tvk::platform::SetDataRoot(absolute.parent_path().string());
    tvk::platform::SetUserRoot(absolute.parent_path().string());
    return absolute.filename().string();
}

// Expects UseArchiveFolder to have set the roots, since name is only a file name. The handle is
// closed before the result is judged, so both outcomes release it.
bool ReadDirectory(const std::string& name, tvk::archive::Directory& directory)
{
    void* handle = FileIO::OpenFile(name.c_str(), 0, 0);
    if (handle == INVALID_FILE_HANDLE) return false;
    int result = tvk::archive::ReadDirectory(handle, directory);
    FileIO::CloseFile(handle);
    return result == tvk::archive::kMountOk;
}

std::string MemberPath(const tvk::archive::Directory& directory, size_t entry)
{
    // The index is signed: a negative value marks a member that lies in no directory, and its name
    // is then the whole path. Otherwise index 2 picks directories[2], for instance gfx, giving
    // gfx\a.dds.
    int16_t dir = directory.entries[entry].directory;
    const std::string& name = directory.names[entry];
    return dir < 0 ? name : directory.directories[size_t(dir)] + "\\" + name;
}

int List(const fs::path& archive)
{
    tvk::archive::Directory directory;
    if (!ReadDirectory(UseArchiveFolder(archive), directory)) {
        std::fprintf(stderr, "tvk-pack: %s is not a readable archive\n", archive.c_str());
        return 1;
    }
    std::printf("%-5s %10s %10s %10s  %s\n", "flags", "offset", "stored", "size", "member");
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        const FLHeaderFileStruct& e = directory.entries[i];
        // The third element is the terminator that lets the two flag letters print as a string.
        char flags[3] = {(e.flags & tvk::archive::kMemberPacked) ? 'P' : '-',
                         (e.flags & tvk::archive::kMemberArchiveFirst) ? 'A' : '-', 0};
        std::printf("%-5s %10u %10u %10u  %s\n", flags, e.offset, e.stored_size, e.unpacked_size,
                    MemberPath(directory, i).c_str());
    }
    return 0;
}

// The member path as a path below the destination; empty when it would leave it.
fs::path SafeRelative(const std::string& member)
{
    fs::path out;
    size_t start = 0;
    // The bound includes member.size() so that a trailing separator yields one more, empty part.
    // For "a\" the second pass starts at 2, finds nothing and rejects the path; an empty member is
    // rejected the same way.
    while (start <= member.size()) {
        size_t end = member.find_first_of("\\/", start);
        if (end == std::string::npos) end = member.size();
        std::string part = member.substr(start, end - start);
        // An empty part also covers a leading or doubled separator, and the colon test covers
        // drive prefixes such as C:.
        if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos) return {};
        out /= part;
        start = end + 1;
    }
    return out;
}

// Takes the member list from the directory it reads itself, and the contents from the library
// mounted on the same archive, opened by member path. A member that fails is reported and the loop
// goes on, so one bad entry costs only itself and the exit status.
int Extract(const fs::path& archive, const fs::path& folder)
{
    fs::path destination = fs::absolute(folder);
    std::string name = UseArchiveFolder(archive);
    tvk::archive::Directory directory;
    FileLibrary library(FileLibrary::kDefaultOpenArchives);
    if (!ReadDirectory(name, directory) || library.AddFileLibrary(name.c_str(), 0) != tvk::archive::kMountOk) {
        std::fprintf(stderr, "tvk-pack: %s is not a readable archive\n", archive.c_str());
        return 1;
    }
    int status = 0;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        std::string member = MemberPath(directory, i);
        fs::path relative = SafeRelative(member);
        // A rejected path is never opened; it shares the kNone32 key with a failed open, so both
        // take the same failure route below.
        uint32_t key = relative.empty() ? tvk::kNone32 : library.FileOpen(member.c_str(), 0);
        bytes.resize(key == tvk::kNone32 ? 0 : library.FileSize(key));
        // Only a read of the full size counts; a shorter one fails the member before its target is
        // opened.
        bool ok = key != tvk::kNone32 &&
                  library.FileRead(key, bytes.data(), uint32_t(bytes.size())) == uint32_t(bytes.size());
        if (key != tvk::kNone32) library.FileClose(key);
        std::error_code ec;
        fs::path target = destination / relative;
        if (ok) fs::create_directories(target.parent_path(), ec);
        std::ofstream out;
        if (ok && !ec) out.open(target, std::ios::binary | std::ios::trunc);
        ok = ok && out && out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The file is complete only once its last bytes are flushed.
        if (out.is_open()) {
            out.close();
            ok = ok && !out.fail();
        }
        if (!ok) {
            std::fprintf(stderr, "tvk-pack: cannot extract %s\n", member.c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // Guards argv[1] and argv[2], which the lines below read.
    if (argc < 3) return Usage();
    std::string command = argv[1];
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "extract" && argc == 4) return Extract(argv[2], argv[3]);
    // A list or extract with the wrong number of arguments also ends up here and gets the usage
    // text.
    if (command != "pack" || argc < 4) return Usage();
    std::vector<Rule> rules;
    std::vector<std::string> archiveFirst;
    for (int i = 4; i < argc; i += 2) {
        // Options come in pairs. With argc 5 the option at index 4 has no value, so 5 >= 5 ends in
        // the usage text before anything is packed.
        if (i + 1 >= argc) return Usage();
        std::string option = argv[i];
        if (option == "--store")
            rules.push_back({argv[i + 1], false});
        else if (option == "--pack")
            rules.push_back({argv[i + 1], true});
        else if (option == "--archive-first")
            archiveFirst.push_back(argv[i + 1]);
        else
            return Usage();
    }
    return Pack(argv[2], argv[3], rules, archiveFirst);
}
