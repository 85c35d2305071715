// kavrin-logo add IMAGE...: pictures into RLE.ZIP, made into logos where
// they are not logos yet, each under a DOS name the rotation reaches and
// with the picture's file name kept in the member's comment.

#include <zlib.h>

#include <filesystem>
#include <memory>

#include "archive/zip_writer.h"
#include "dos/file_error.h"
#include "logo/host_file.h"
#include "logo/logo_archive.h"
#include "logo/logo_command.h"
#include "logo/logo_commands.h"
#include "logo/logo_setup.h"
#include "logo/make_settings.h"
#include "logo/signal_notice.h"
#include "rle/rle_decoder.h"
#include "rle/rle_header.h"

namespace kavrin {
namespace {

struct NewMember {
  Text name;
  std::string bytes;
  std::string source;              // the picture's file name, for the member's comment
  size_t index = 0;                // its place in the plan
  std::optional<size_t> replaces;  // the member whose data it replaces
};

// The archive as it will be once the new members are in.
struct Plan {
  Text archive_line;
  std::vector<MemberEntry> members;
  std::vector<Text> stored;
  std::vector<MemberName> names;  // filled by Rename
  std::vector<NewMember> added;
  void Rename() {
    std::vector<Text> shown;
    for (const MemberEntry& m : members) shown.push_back(m.name);
    const std::vector<Text> dos = UniqueDosNames(shown);
    names.clear();
    for (size_t i = 0; i < members.size(); ++i) names.push_back({stored[i], shown[i], dos[i]});
  }
};

uint32_t Crc32(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The logo's bytes: the file as it is when it is a logo, else made. A
// picture is read by the maker as far as it needs; of a file with a logo's
// headers no more than the budget is read, as a bigger one is refused.
std::string LogoBytesOf(const std::string& image, const MakeOptions& options, std::string& how) {
  std::string file =
      Naming("reading", image, [&] { return ReadHostFile(image, options.budget + 1); });
  const bool logo_headers =
      ParseRleHeader(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size())).ok();
  if (logo_headers && file.size() > options.budget) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(image, error);
    throw LogoError(image + ": a logo " + OverBudget(error ? file.size() : size, options.budget));
  }
  const DecodedRle decoded =
      DecodeRle(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
  if (decoded.ok()) {
    if (const std::string over = OverBudget(file.size(), options.budget); !over.empty()) {
      throw LogoError(image + ": a logo " + over);
    }
    how = Thousands(file.size()) + " bytes, a logo taken as it is";
    return file;
  }
  const MadeLogo made = MakeLogo(image, options);
  how = ReportLine(made.report) + (made.note.empty() ? "" : "; " + made.note);
  return std::string(made.bytes.begin(), made.bytes.end());
}

// A name given with --name must be a DOS name the listing shows as it is.
Text GivenName(const std::string& given) {
  const Text upper = UpperCase(given);
  if (DosFormOf(upper) != upper || upper.size() < 5 || upper.substr(upper.size() - 4) != ".RLE") {
    throw std::invalid_argument("--name wants a DOS name such as SUNSET.RLE, not '" + given + "'");
  }
  return upper;
}

// The member of the plan that holds these very bytes already.
std::optional<size_t> Holding(const Plan& plan, const LogoArchive* archive, const std::string& bytes) {
  const uint32_t crc = Crc32(bytes);
  for (size_t i = 0; i < plan.members.size(); ++i) {
    if (plan.members[i].size != bytes.size() || plan.members[i].crc != crc) continue;
    const NewMember* fresh = nullptr;
    for (const NewMember& m : plan.added)
      if (m.index == i) fresh = &m;
    if ((fresh != nullptr ? fresh->bytes : archive->Bytes(i)) == bytes) return i;
  }
  return std::nullopt;
}

// Puts the picture into the plan under its name (a taken one numbered,
// unless given to replace that member) and makes sure the rotation then
// reaches it.
const NewMember& Place(Plan& plan, const std::string& image, std::string bytes,
                       const std::string& given) {
  NewMember added{"", std::move(bytes), std::filesystem::path(image).filename().string(), 0,
                  std::nullopt};
  MemberEntry entry;
  entry.size = added.bytes.size();
  entry.crc = Crc32(added.bytes);
  entry.method = 8;
  if (!given.empty()) {
    added.name = GivenName(given);
    for (size_t i = 0; i < plan.names.size(); ++i)
      if (plan.names[i].dos == added.name) added.replaces = i;
  }
  if (added.replaces) {
    plan.members[*added.replaces].size = entry.size;
    plan.members[*added.replaces].crc = entry.crc;
  } else {
    if (added.name.empty()) added.name = LogoNameFor(image);
    if (added.name.empty()) throw LogoError(image + ": no DOS name can be made of its name; give --name");
    entry.name = added.name;
    plan.members.push_back(entry);
    plan.stored.push_back(added.name);
    plan.Rename();
    // A name some member already has is numbered, as the listing would.
    added.name = plan.names.back().dos;
    plan.members.back().name = plan.stored.back() = added.name;
  }
  plan.Rename();
  added.index = added.replaces.value_or(plan.members.size() - 1);
  const CatalogueView view = ViewCatalogue(plan.archive_line, plan.members, plan.names);
  const MemberVerdict& verdict = view.members[added.index];
  if (verdict.place != MemberVerdict::Place::kInRotation) {
    throw LogoError(image + ": as " + added.name + " it would not be in the rotation: " +
                    verdict.reason);
  }
  plan.added.push_back(std::move(added));
  return plan.added.back();
}

// The archive as it is, as the start of the plan.
Plan PlanOf(const LogoArchive& archive) {
  Plan plan;
  plan.archive_line =
      ArchiveLine(archive.ref().shown_name, archive.comment(), archive.has_comment());
  plan.members = archive.members();
  for (const MemberName& n : archive.names()) plan.stored.push_back(n.stored);
  plan.Rename();
  return plan;
}

// Each picture into the plan, one line for each; the number that failed.
int PlanPictures(const LogoContext& context, const Invocation& invocation, const Text& archive_name,
                 const LogoArchive* archive, Plan& plan) {
  const std::vector<std::string>& images = invocation.options.operands;
  const std::string given = invocation.options.Value("name");
  const MakeOptions options = MakeOptionsFrom(invocation.options, BudgetOf(invocation));
  int failures = 0;
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string counter =
        images.size() > 1 ? "[" + std::to_string(i + 1) + "/" + std::to_string(images.size()) + "] " : "";
    try {
      std::string how;
      std::string bytes = LogoBytesOf(images[i], options, how);
      if (const std::optional<size_t> holder = Holding(plan, archive, bytes)) {
        context.out << counter << images[i] << ": the same logo as " << plan.names[*holder].dos
                    << " in " << archive_name << ", not added again\n";
      } else {
        const NewMember& added = Place(plan, images[i], std::move(bytes), given);
        context.out << counter << images[i] << " -> " << added.name
                    << (added.replaces ? ", replacing the logo of that name" : "") << ": " << how
                    << "\n";
      }
    } catch (const std::runtime_error& e) {  // LogoError, MakeError, FileError
      context.err << "kavrin-logo: " << counter << e.what() << "\n";
      ++failures;
    }
    context.out.flush();
  }
  return failures;
}

void WriteMembers(const ArchiveRef& ref, std::vector<NewMember>& added,
                  const std::optional<Text>& comment = std::nullopt) {
  ZipWriter writer(ref.host_path, ref.dos_path);
  for (NewMember& member : added) {
    uint64_t index = 0;
    if (member.replaces) {
      index = *member.replaces;
      writer.ReplaceBytes(index, std::move(member.bytes), member.name);
    } else {
      index = writer.AddBytes(std::move(member.bytes), member.name);
    }
    writer.SetMemberComment(index, member.source, member.name);
  }
  if (comment) writer.SetComment(*comment);
  writer.Commit();
}

std::string Logos(size_t count) {
  return std::to_string(count) + (count == 1 ? " logo" : " logos");
}

std::string Summary(const std::vector<NewMember>& added, const Text& archive) {
  if (added.size() == 1 && added[0].replaces) return "Replaced " + added[0].name + " in " + archive;
  return "Added " + Logos(added.size()) + " to " + archive;
}

// A new RLE.ZIP: the folders made, the original first when there is one,
// and the comment set so that the next run installs the first picture
// given, whatever the order of the names.
void SetUp(const LogoContext& context, const Installation& installation, const LogoSetup& setup,
           Plan& plan) {
  const size_t first_new = setup.original.empty() ? 0 : 1;
  const CatalogueView view = ViewCatalogue(plan.archive_line, plan.members, plan.names);
  const Text next = plan.added[first_new].name;
  const std::optional<Text> comment = CommentForNext(view.rotation, FindEntry(view.rotation, next));
  MadeFolders folders(installation.fs(), setup.folders);
  const ArchiveRef ref = installation.ArchiveForChange();
  WriteMembers(ref, plan.added, comment);
  folders.Keep();
  for (size_t i = 0; i < setup.folders.size(); ++i) {
    context.out << "Made the folder " << setup.folders[i] << " ("
                << installation.Shown(folders.host_paths()[i]) << ")\n";
  }
  if (!setup.why_not.empty()) {
    const Text win_com = installation.WindowsFile("WIN.COM");
    context.err << "kavrin-logo: " << win_com << " ("
                << installation.Shown(installation.fs().FindExisting(win_com)) << "): " << setup.why_not << "; RLE.ZIP is set up without it\n";
  }
  context.out << "Made " << ref.dos_path << " (" << installation.Shown(ref.host_path) << ") with "
              << (first_new ? plan.added[0].name + ", the picture WIN.COM shows now, and " : "")
              << Logos(plan.added.size() - first_new) << "\n"
              << "The next kavrin run installs " << next
              << (first_new ? "; " + plan.added[0].name + " stays in the rotation" : "") << ".\n";
}

}  // namespace

int RunAdd(const LogoContext& context, const Invocation& invocation) {
  const size_t pictures = invocation.options.operands.size();
  if (invocation.options.Has("name") && pictures > 1) {
    throw std::invalid_argument("--name names one picture, and " + std::to_string(pictures) +
                                " are given");
  }
  if (invocation.options.Has("name")) GivenName(invocation.options.Value("name"));  // before any making
  const Installation& installation = invocation.installation;
  std::unique_ptr<LogoArchive> archive;
  std::optional<LogoSetup> setup;
  Plan plan;
  if (installation.HasArchive()) {
    archive = std::make_unique<LogoArchive>(installation);
    plan = PlanOf(*archive);
  } else {
    // The first add: the picture WIN.COM shows now goes first.
    setup = PlanLogoSetup(installation, BudgetOf(invocation));
    plan.archive_line = ArchiveLine("RLE.ZIP", "", false);
    // A picture given that name takes it, and the original the numbered
    // form that name would get as a second member.
    const bool taken = UpperCase(invocation.options.Value("name")) == kOriginalName;
    if (!setup->original.empty()) Place(plan, "WIN.COM", setup->original, taken ? kOriginalTaken : kOriginalName);
  }
  const Text archive_name = installation.ArchiveDosPath();
  const size_t first_new = plan.added.size();

  // Seconds of making are not spent on an archive that cannot be written.
  const std::string zip_host = installation.fs().HostPathOf(archive_name);
  if (const std::string why = WhyNotReplaceable(zip_host); !why.empty()) {
    throw LogoError("cannot write " + archive_name + " (" + zip_host + "): " + why +
                    "; nothing was made or added");
  }

  // Until the archive is written, a signal leaves it as it was: say so.
  SignalNotice notice("\nkavrin-logo: interrupted; nothing was added to " + archive_name + "\n");
  const int failures = PlanPictures(context, invocation, archive_name, archive.get(), plan);
  notice.Hold();
  if (plan.added.size() == first_new) {
    context.out << "Nothing added to " << archive_name
                << (setup ? ", which is not set up until a logo is added" : "") << "\n";
  } else if (setup) {
    SetUp(context, installation, *setup, plan);
  } else {
    const ArchiveRef ref = archive->ref();
    archive.reset();  // the reader lets go before the archive is replaced
    WriteMembers(ref, plan.added);
    context.out << Summary(plan.added, archive_name) << "\n";
  }
  context.out.flush();
  return failures == 0 ? kExitOk : kExitFailed;
}

}  // namespace kavrin
