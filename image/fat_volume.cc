#include "image/fat_volume.h"

namespace kavrin {

std::string FolderOf(const std::string& dos_path) {
  const size_t slash = dos_path.rfind('\\');
  return slash == 0 || slash == std::string::npos ? "\\" : dos_path.substr(0, slash);
}

std::string NameOf(const std::string& dos_path) { return dos_path.substr(dos_path.rfind('\\') + 1); }

bool Holds(const FolderFiles& listing, const std::string& dos_path) {
  const auto folder = listing.find(FolderOf(dos_path));
  return folder != listing.end() && folder->second.count(NameOf(dos_path)) != 0;
}

}  // namespace kavrin
