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
  // What keeps a member from being a logo WIN.COM can show (NotALogo), ""
  // when nothing does; one over budget is never read whole, only its
  // headers are looked at.
  std::string Fault(size_t index, uint64_t budget) const;
  // The file a member was made from, as add keeps it in the member's file
  // comment, fit for a terminal (UTF-8, control characters as '?'); "" when
  // it has none.
  std::string SourceOf(size_t index) const;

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
// Pure. A member's file comment as a terminal may show it: UTF-8 as it is
// when marked so (else code page 437 converted), every control character
// as '?'.
std::string ShownComment(const std::string& comment, bool marked_utf8);
// Pure. "" when size is within budget, else what it is over.
std::string OverBudget(uint64_t size, uint64_t budget);

}  // namespace kavrin
