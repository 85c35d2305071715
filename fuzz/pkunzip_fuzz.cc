// Fuzzes pkunzip's reading of an archive: any bytes as RLE.ZIP are listed
// and extracted, or refused with a message; nothing is written outside the
// current directory and no partial file is left there. Read with its
// directory walked, an archive is refused, listed and looked up alike.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/extract.h"
#include "archive/listing.h"
#include "archive/zip_reader.h"
#include "dos/dos_error.h"
#include "dos/dos_fs.h"
#include "dos/file_error.h"
#include "dos/temporary_name.h"
#include "dos/text.h"

namespace fs = std::filesystem;

namespace {

std::string* root;

void MakeDrive() {
  char pattern[] = "/tmp/kavrin-fuzz-zip-XXXXXX";
  root = new std::string(mkdtemp(pattern));
  std::atexit([] { std::error_code ignored; std::filesystem::remove_all(*root, ignored); });
  fs::create_directories(*root + "/OUT");
}

constexpr size_t kLookups = 20;

std::vector<size_t> IndicesOf(const std::vector<kavrin::FoundMember>& found) {
  std::vector<size_t> indices;
  for (const kavrin::FoundMember& f : found) indices.push_back(f.index);
  return indices;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!root) MakeDrive();
  const std::string zip = *root + "/RLE.ZIP";
  std::ofstream(zip, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                             static_cast<std::streamsize>(size));
  kavrin::DriveMap drives;
  drives.Map('C', *root);
  drives.set_current_dir("\\OUT\\");
  const kavrin::DosFileSystem dos(drives);
  kavrin::ToolOutput out, err;
  // The names extraction may write: a member may well be called like a
  // temporary file ("~KV12345.TMP"), and then it is no leftover.
  std::set<kavrin::Text> member_names;
  // A walked directory refuses what a held one refuses and lists, and
  // finds, what it does.
  std::optional<kavrin::Text> walked_listing;
  std::vector<std::vector<size_t>> walked_found;
  try {
    const kavrin::ZipReader walked(zip, "RLE.ZIP", kavrin::ZipReader::Directory::kWalked);
    walked_listing.emplace();
    kavrin::WriteListing(
        kavrin::ArchiveLine("RLE.ZIP", walked.Comment(), walked.has_comment()), walked.size(),
        [&](size_t i) { return walked.Stored(i); },
        [&](std::string_view piece) { *walked_listing += piece; });
    for (const kavrin::MemberEntry& member : kavrin::UnderDosNames(walked.Members())) {
      if (walked_found.size() == kLookups) break;
      walked_found.push_back(IndicesOf(walked.FindMembers(member.name)));
    }
  } catch (const kavrin::FileError&) {
  } catch (const kavrin::DosError&) {
  }
  try {
    const kavrin::ZipReader reader(zip, "RLE.ZIP");
    const kavrin::Text listing = kavrin::FormatListing(
        kavrin::ArchiveLine("RLE.ZIP", reader.Comment(), reader.has_comment()),
        kavrin::UnderDosNames(reader.Members()));
    if (!walked_listing || *walked_listing != listing) abort();
    size_t looked = 0;
    for (const kavrin::MemberEntry& member : kavrin::UnderDosNames(reader.Members())) {
      if (looked == walked_found.size()) break;
      if (IndicesOf(reader.FindMembers(member.name)) != walked_found[looked++]) abort();
    }
    walked_listing.reset();
    for (const kavrin::MemberEntry& member : kavrin::UnderDosNames(reader.Members()))
      member_names.insert(member.name);
    kavrin::Extractor(dos, "PKUNZIP", out, err).Extract(reader, {});
  } catch (const kavrin::FileError&) {
  } catch (const kavrin::DosError&) {
  }
  if (walked_listing) abort();  // the walked reader took what the held one refused
  // Only whole members may stand in OUT, and nothing new beside it.
  for (const auto& entry : fs::directory_iterator(*root))
    if (entry.path().filename() != "OUT" && entry.path().filename() != "RLE.ZIP") abort();
  for (const auto& entry : fs::directory_iterator(*root + "/OUT")) {
    const std::string name = entry.path().filename().string();
    if (kavrin::IsTemporaryName(name) && member_names.count(kavrin::UpperCase(name)) == 0)
      abort();  // a temporary left behind
    fs::remove_all(entry.path());
  }
  return 0;
}
