#pragma once
// An installation's RLE.ZIP, opened as kavrin's listing opens it, with the
// catalogue view and the bytes of its members.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "archive/tool_options.h"
#include "archive/zip_reader.h"
#include "logo/catalogue_view.h"
#include "logo/installation.h"

namespace kavrin {

class LogoArchive {
 public:
  // FileError when RLE.ZIP is missing or not an archive.
  explicit LogoArchive(const Installation& installation);

  const ArchiveRef& ref() const { return ref_; }
  const std::vector<MemberEntry>& members() const { return members_; }
  const std::vector<MemberName>& names() const { return names_; }
  const CatalogueView& view() const { return view_; }
  Text comment() const { return reader_->Comment(); }
  bool has_comment() const { return reader_->has_comment(); }
  // A member's bytes, checked against its CRC; FileError otherwise.
  std::string Bytes(size_t index) const;

 private:
  ArchiveRef ref_;
  std::unique_ptr<ZipReader> reader_;
  std::vector<MemberEntry> members_;
  std::vector<MemberName> names_;
  CatalogueView view_;
};

// Pure. What keeps bytes from being a logo WIN.COM can show: the header,
// the runs to their end. "" when nothing does.
std::string NotALogo(std::span<const uint8_t> bytes);
std::string NotALogo(const std::string& bytes);
// Pure. "" when size is within budget, else what it is over.
std::string OverBudget(uint64_t size, uint64_t budget);

}  // namespace kavrin
