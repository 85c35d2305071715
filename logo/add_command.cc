// kavrin-logo add IMAGE...: pictures into RLE.ZIP, made into logos where
// they are not logos yet, each under a DOS name the rotation reaches.

#include <memory>

#include "archive/zip_writer.h"
#include "dos/file_error.h"
#include "logo/host_file.h"
#include "logo/logo_archive.h"
#include "logo/logo_command.h"
#include "logo/logo_commands.h"
#include "logo/make_settings.h"
#include "rle/rle_decoder.h"

namespace kavrin {
namespace {

// The archive as it will be once the new members are in.
struct Plan {
  Text archive_line;
  std::vector<MemberEntry> members;
  std::vector<Text> stored;
  std::vector<MemberName> names;  // filled by Rename
  void Rename() {
    std::vector<Text> shown;
    for (const MemberEntry& m : members) shown.push_back(m.name);
    const std::vector<Text> dos = UniqueDosNames(shown);
    names.clear();
    for (size_t i = 0; i < members.size(); ++i) names.push_back({stored[i], shown[i], dos[i]});
  }
};

struct NewMember {
  Text name;
  std::string bytes;
  std::optional<size_t> replaces;  // the member whose data it replaces
};

// The logo's bytes: the file as it is when it is a logo, else made.
std::string LogoBytesOf(const std::string& image, const MakeOptions& options, std::string& how) {
  const std::string file = Naming("reading", image, [&] { return ReadHostFile(image); });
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
  how = ReportLine(made.report, options.dither);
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

// Puts the picture into the plan under its name and makes sure the
// rotation then reaches it.
NewMember Place(Plan& plan, const std::string& image, std::string bytes, const std::string& given) {
  NewMember added{"", std::move(bytes), std::nullopt};
  MemberEntry entry;
  entry.size = added.bytes.size();
  entry.method = 8;
  if (!given.empty()) {
    added.name = GivenName(given);
    for (size_t i = 0; i < plan.names.size(); ++i)
      if (plan.names[i].dos == added.name) added.replaces = i;
  }
  if (added.replaces) {
    plan.members[*added.replaces].size = entry.size;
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
  const size_t index = added.replaces.value_or(plan.members.size() - 1);
  const CatalogueView view = ViewCatalogue(plan.archive_line, plan.members, plan.names);
  const MemberVerdict& verdict = view.members[index];
  if (verdict.place != MemberVerdict::Place::kInRotation) {
    throw LogoError(image + ": as " + added.name + " it would not be in the rotation: " +
                    (verdict.reason.empty() ? "not an .RLE name" : verdict.reason));
  }
  return added;
}

Plan PlanFor(const Installation& installation, const ArchiveRef& ref,
             std::unique_ptr<LogoArchive>& archive) {
  Plan plan;
  if (!installation.HasArchive()) {
    plan.archive_line = ArchiveLine(ref.shown_name, "", false);
    return plan;
  }
  archive = std::make_unique<LogoArchive>(installation);
  plan.archive_line = ArchiveLine(ref.shown_name, archive->comment(), archive->has_comment());
  plan.members = archive->members();
  for (const MemberName& n : archive->names()) plan.stored.push_back(n.stored);
  plan.Rename();
  return plan;
}

}  // namespace

int RunAdd(const LogoContext& context, const Invocation& invocation) {
  const std::vector<std::string>& images = invocation.options.operands;
  const std::string given = invocation.options.Value("name");
  if (!given.empty() && images.size() > 1) {
    throw std::invalid_argument("--name names one picture, and " + std::to_string(images.size()) +
                                " are given");
  }
  const MakeOptions options = MakeOptionsFrom(invocation.options, BudgetOf(invocation));
  const ArchiveRef ref = invocation.installation.ArchiveForChange();
  std::unique_ptr<LogoArchive> archive;
  Plan plan = PlanFor(invocation.installation, ref, archive);

  std::vector<NewMember> added;
  int failures = 0;
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string counter =
        images.size() > 1 ? "[" + std::to_string(i + 1) + "/" + std::to_string(images.size()) + "] " : "";
    try {
      std::string how;
      std::string bytes = LogoBytesOf(images[i], options, how);
      added.push_back(Place(plan, images[i], std::move(bytes), given));
      context.out << counter << images[i] << " -> " << added.back().name << ": " << how << "\n";
    } catch (const std::runtime_error& e) {  // LogoError, MakeError, FileError
      context.err << "kavrin-logo: " << counter << e.what() << "\n";
      ++failures;
    }
    context.out.flush();
  }
  if (!added.empty()) {
    archive.reset();  // the reader lets go before the archive is replaced
    ZipWriter writer(ref.host_path, ref.dos_path);
    for (NewMember& member : added) {
      if (member.replaces) {
        writer.ReplaceBytes(*member.replaces, std::move(member.bytes), member.name);
      } else {
        writer.AddBytes(std::move(member.bytes), member.name);
      }
    }
    writer.Commit();
    context.out << "Added " << added.size() << (added.size() == 1 ? " logo" : " logos") << " to "
                << ref.dos_path << "\n";
  }
  return failures == 0 ? kExitOk : kExitFailed;
}

}  // namespace kavrin
