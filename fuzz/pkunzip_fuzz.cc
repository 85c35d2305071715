// Fuzzes pkunzip's reading of an archive: any bytes as RLE.ZIP are listed
// and extracted, or refused with a message; nothing is written outside the
// current directory and no partial file is left there.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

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
  try {
    const kavrin::ZipReader reader(zip, "RLE.ZIP");
    kavrin::FormatListing(kavrin::ArchiveLine("RLE.ZIP", reader.Comment(), reader.has_comment()),
                          reader.Members());
    for (const kavrin::MemberEntry& member : kavrin::UnderDosNames(reader.Members()))
      member_names.insert(member.name);
    kavrin::Extractor(dos, "PKUNZIP", out, err).Extract(reader, {});
  } catch (const kavrin::FileError&) {
  } catch (const kavrin::DosError&) {
  }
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
