#include "logo/logo_archive.h"

#include "archive/central_directory.h"
#include "dos/cp437.h"
#include "dos/file_error.h"
#include "logo/thousands.h"
#include "rle/rle_decoder.h"
#include "rle/rle_header.h"

namespace kavrin {

LogoArchive::LogoArchive(const Installation& installation) : ref_(installation.Archive()) {
  reader_ = std::make_unique<ZipReader>(ref_.host_path, ref_.dos_path);
  members_ = reader_->Members();
  names_ = reader_->MemberNames();
  view_ = Naming("reading the listing of", ref_.dos_path, [&] {
    return ViewCatalogue(ArchiveLine(ref_.shown_name, reader_->Comment(), reader_->has_comment()),
                         members_, names_);
  });
}

std::string LogoArchive::Bytes(size_t index) const {
  return reader_->MemberBytes(index, members_[index].name);
}

std::string LogoArchive::SourceOf(size_t index) const {
  const CentralEntry entry = reader_->entry(index);
  return ShownComment(entry.comment, (entry.flags & kFlagUtf8) != 0);
}

std::string ShownComment(const std::string& comment, bool marked_utf8) {
  std::string shown = marked_utf8 ? comment : Cp437ToUtf8(comment);
  for (size_t i = 0; i < shown.size(); ++i) {
    const auto c = static_cast<unsigned char>(shown[i]);
    if (c < 32 || c == 127) shown[i] = '?';
    // The C1 controls, U+0080 to U+009F: a terminal may act on them too.
    if (c == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xA0) {
      shown.replace(i, 2, "?");
    }
  }
  return shown;
}

// A member over the budget is a fault whatever its runs hold, and may be
// of any size: reading it whole would take that much memory for nothing.
std::string LogoArchive::Fault(size_t index, uint64_t budget) const {
  if (members_[index].size <= budget) return NotALogo(Bytes(index));
  const std::string head = reader_->MemberStart(index, members_[index].name, kRleHeaderBytes);
  const RleHeaderCheck check =
      ParseRleHeader(std::span(reinterpret_cast<const uint8_t*>(head.data()), head.size()));
  return check.ok() ? "" : "not a valid logo: " + check.reason;
}

std::string NotALogo(std::span<const uint8_t> bytes) {
  const DecodedRle decoded = DecodeRle(bytes);
  return decoded.ok() ? "" : "not a valid logo: " + decoded.error;
}

std::string NotALogo(const std::string& bytes) {
  return NotALogo(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string OverBudget(uint64_t size, uint64_t budget) {
  if (size <= budget) return "";
  return "over the budget: " + Thousands(size) + " bytes, at most " + Thousands(budget);
}

}  // namespace kavrin
