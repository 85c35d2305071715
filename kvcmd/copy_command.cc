#include "kvcmd/copy_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "dos/atomic_file.h"
#include "kvcmd/copy_arguments.h"

namespace kavrin {
namespace {

struct Source {
  const CopyFile& file;
  std::string host_path;  // empty for NUL: no bytes
};

Text LastComponent(const Text& name) {
  const size_t cut = name.find_last_of("\\:");
  return cut == Text::npos ? name : name.substr(cut + 1);
}

// An existing destination as its lookup's lstat found it.
struct Seen {
  std::string host_path;
  struct stat st;
};

// What the lookup's lstat said stands for stat, but for a link.
bool IsFolder(const BuiltinContext& context, const Text& name, std::optional<Seen>& seen) {
  if (name.back() == '\\' || name.back() == ':') return true;
  try {
    struct stat st;
    const std::string host_path = context.fs.FindExisting(name, st);
    seen = Seen{host_path, st};
    if (S_ISLNK(st.st_mode) && ::stat(host_path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode);
  } catch (const DosError&) {
    return false;
  }
}

// DOS's rules for where the copy goes: an omitted destination is the first
// source for a concatenation (it is appended to) and the current folder
// otherwise; a folder gets the first source's name.
Text DestinationName(const CopyArguments& args, const BuiltinContext& context,
                     std::optional<Seen>& seen) {
  const Text& first = args.sources.front().name;
  if (!args.destination_given)
    return args.sources.size() > 1 ? first : LastComponent(first);
  const Text& given = args.destination.name;
  if (!IsFolder(context, given, seen)) return given;
  const char last = given.back();
  return given + (last == '\\' || last == ':' ? "" : "\\") + LastComponent(first);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FindSources(const CopyArguments& args, const BuiltinContext& context,
                 std::vector<Source>& sources) {
  for (const CopyFile& file : args.sources) {
    sources.push_back({file, ""});
    if (!Attempt(context, "Read", file.name, [&] {
          if (!context.fs.IsNullDevice(file.name))
            sources.back().host_path = context.fs.FindExisting(file.name);
        }))
      return false;
  }
  return true;
}

// Feeds every source to write; false (reported) when one cannot be read.
template <typename Write>
bool ReadSources(const std::vector<Source>& sources,
                 const BuiltinContext& context, Write&& write) {
  for (const Source& source : sources) {
    if (source.host_path.empty()) continue;
    std::unique_ptr<HostInput> input;
    std::string_view chunk;
    const auto next = [&] {
      if (!input) input = std::make_unique<HostInput>(source.host_path, source.file.text);
      chunk = input->Read();
    };
    for (;;) {
      if (!Attempt(context, "Read", source.file.name, next)) return false;
      if (chunk.empty()) break;
      if (!write(chunk)) return false;
    }
  }
  return true;
}

// seen, when it is of the file replaced, is the replacement's first look
// at it: nothing is written between.
bool CopyInto(const std::vector<Source>& sources, const CopyFile& destination,
              const Text& name, const std::optional<Seen>& seen,
              const BuiltinContext& context) {
  bool null_device = false;
  std::string host_path;
  std::optional<FolderNames> names;  // the folder's, read once for the file and the temporary one
  if (!Attempt(context, "Create", name, [&] {
        null_device = context.fs.IsNullDevice(name);
        if (!null_device) host_path = context.fs.PathForWrite(name, names);
      }))
    return false;
  if (null_device)  // read all the same: a bad source still shows
    return ReadSources(sources, context, [](std::string_view) { return true; });
  if (sources.size() == 1 && SameFile(sources[0].host_path, host_path)) {
    WriteLine(context.err, "File cannot be copied onto itself");
    return false;
  }
  std::unique_ptr<AtomicFile> file;
  if (!Attempt(context, "Create", name,
               [&] {
                 const bool looked = seen && seen->host_path == host_path && seen->st.st_mode != 0;
                 const std::optional<struct stat> st = looked ? std::optional(seen->st) : std::nullopt;
                 file = std::make_unique<AtomicFile>(host_path, AtomicFile::Durability::kSynced,
                                                     names ? &*names : nullptr,
                                                     looked ? &st : nullptr);
               }))
    return false;
  const auto write = [&](std::string_view bytes) {
    return Attempt(context, "Write", name,
                   [&] { file->Write(bytes.data(), bytes.size()); });
  };
  if (!ReadSources(sources, context, write)) return false;
  if (destination.text && !write(std::string_view(&kCtrlZ, 1))) return false;
  return Attempt(context, "Write", name, [&] { file->Commit(); });
}

void ReportCount(const BuiltinContext& context, int count) {
  char line[40];
  std::snprintf(line, sizeof line, "%9d file(s) copied", count);
  WriteLine(context.out, line);
}

}  // namespace

void RunCopy(const Text& tail, const BuiltinContext& context) {
  const auto parsed = ParseCopyArguments(tail);
  if (const Text* message = std::get_if<Text>(&parsed)) {
    WriteLine(context.err, *message);
    return;
  }
  const auto& args = std::get<CopyArguments>(parsed);
  std::vector<Source> sources;
  sources.reserve(args.sources.size());
  std::optional<Seen> seen;
  const bool copied = FindSources(args, context, sources) &&
                      CopyInto(sources, args.destination, DestinationName(args, context, seen),
                               seen, context);
  ReportCount(context, copied ? 1 : 0);
}

}  // namespace kavrin
