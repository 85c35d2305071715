#include "archive/extract.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "archive/member_names.h"
#include "dos/atomic_file.h"
#include "dos/file_error.h"

namespace kavrin {
namespace {

// Why a requested name gives no member to extract. A name that fits
// several would write one of them under a name chosen by chance.
std::string NotFound(const ZipReader& archive, const std::vector<FoundMember>& found) {
  if (found.empty()) return "not in " + archive.message_name();
  if (found.size() == 1) return "no file DOS can name in " + archive.message_name();
  std::string reason = "fits " + std::to_string(found.size()) + " members of " +
                       archive.message_name() + " (";
  for (size_t i = 0; i < found.size(); ++i) {
    const MemberName& name = found[i].name;
    reason += (i == 0 ? "" : ", ") + (name.dos.empty() ? name.shown : name.dos);
  }
  return reason + "); name one by its DOS name";
}

}  // namespace

int Extractor::Extract(const ZipReader& archive, const std::vector<Text>& names) {
  int failures = 0;
  auto extract = [&](uint64_t index, const Text& dos_name) {
    try {
      ExtractMember(archive, index, dos_name);
      progress_ << "  Extracting: " << dos_name << "\n";
    } catch (const FileError& e) {
      messages_ << tool_ << ": " << e.TellingHostPath(fs_) << "\n";
      ++failures;
    }
  };
  if (names.empty()) {
    const std::vector<MemberName> members = archive.MemberNames();
    for (uint64_t i = 0; i < members.size(); ++i) {
      if (!members[i].dos.empty()) extract(i, members[i].dos);
    }
    return failures;
  }
  // Each name is looked up on its own: a request needs the DOS names of
  // few members, never all of them.
  for (const Text& name : names) {
    const std::vector<FoundMember> found = archive.FindMembers(name);
    if (found.size() == 1 && !found[0].name.dos.empty()) {
      extract(found[0].index, found[0].name.dos);
      continue;
    }
    messages_ << tool_ << ": " << FileError("finding", name, NotFound(archive, found)).what()
              << "\n";
    ++failures;
  }
  return failures;
}

// The host file for a DOS name in the current directory. The name has no
// folder part, so the path stays there; a link or a folder under that name
// is refused rather than written through.
std::string Extractor::TargetPath(const Text& dos_name, std::optional<struct stat>& seen) {
  const Text folder = fs_.CurrentDirectory();
  const Text dos_path = folder + (folder.back() == '\\' ? "" : "\\") + dos_name;
  const FolderNames& names = Folder(dos_name);
  const std::string host =
      Naming("writing", dos_name, [&] { return fs_.PathForWrite(dos_path, names); });
  struct stat st;
  seen.reset();
  if (lstat(host.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw FileError("writing", dos_name, "not a plain file");
    seen = st;
  }
  // The folder's own spelling needs no look at either folder.
  const std::filesystem::path parent = std::filesystem::path(host).parent_path();
  std::error_code ec;
  if (parent != *host_folder_ && !std::filesystem::equivalent(parent, *host_folder_, ec)) {
    throw FileError("writing", dos_name, "outside the current directory");
  }
  return host;
}

FolderNames& Extractor::Folder(const Text& dos_name) {
  if (!folder_names_) {
    // The lookup that finds the folder tells its size too (not through a link).
    struct stat st;
    host_folder_ =
        Naming("writing", dos_name, [&] { return fs_.FindExisting(fs_.CurrentDirectory(), st); });
    const bool utf8 = fs_.drives().utf8_names();
    folder_names_.emplace(Naming("writing", dos_name, [&] {
      return S_ISDIR(st.st_mode)
                 ? FolderNames(*host_folder_, utf8, static_cast<uint64_t>(st.st_size))
                 : FolderNames(*host_folder_, utf8);
    }));
  }
  return *folder_names_;
}

// The file is not synced: the utility deletes it within the run, and what
// must last (WIN.COM) is synced when it is written.
void Extractor::ExtractMember(const ZipReader& archive, uint64_t index, const Text& dos_name) {
  // The look that refuses a link there is the replacement's look at the name.
  std::optional<struct stat> seen;
  const std::string host = TargetPath(dos_name, seen);
  Naming("writing", dos_name, [&] {
    AtomicFile out(host, AtomicFile::Durability::kUnsynced, &*folder_names_, &seen);
    archive.ReadMember(index, dos_name,
                       [&](const char* data, size_t size) { out.Write(data, size); });
    out.Commit();
  });
  folder_names_->Add(std::filesystem::path(host).filename().string());
}

}  // namespace kavrin
