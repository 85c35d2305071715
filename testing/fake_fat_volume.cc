#include "testing/fake_fat_volume.h"

#include <fstream>
#include <sstream>

#include "image/image_error.h"

namespace kavrin::testing {
namespace {

std::string HostRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void HostWrite(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

FolderFiles FakeFatVolume::List(const std::vector<std::string>& asked) const {
  FolderFiles listing;
  for (const std::string& folder : asked) {
    bool exists = folders.count(folder) != 0;
    std::set<std::string> names;
    for (const auto& [path, bytes] : files)
      if (FolderOf(path) == folder) names.insert(NameOf(path)), exists = true;
    if (exists) listing[folder] = names;
  }
  return listing;
}

std::set<std::string> FakeFatVolume::CopyOut(const std::vector<std::string>& asked,
                                             const std::string& host_folder) const {
  std::set<std::string> missing;
  for (const std::string& f : asked) {
    if (files.count(f))
      CopyOutAs(f, host_folder + "/" + NameOf(f));
    else
      missing.insert(f);
  }
  return missing;
}

FatVolume::Attributes FakeFatVolume::Look(const std::vector<std::string>& asked) const {
  Attributes attributes;
  for (const std::string& f : asked) {
    if (!files.count(f)) attributes.missing.insert(f);
    else if (read_only.count(f)) attributes.read_only.push_back(f);
  }
  const FolderFiles root = List({"\\"});
  if (root.count("\\")) attributes.root = root.at("\\");
  return attributes;
}

void FakeFatVolume::CopyOutAs(const std::string& file, const std::string& host_path) const {
  HostWrite(host_path, Read(file));
}

std::string FakeFatVolume::Read(const std::string& file) const {
  const auto found = files.find(file);
  if (found == files.end()) throw ImageError("cannot read " + file);
  return found->second;
}

void FakeFatVolume::CopyIn(const std::vector<std::string>& host_files, const std::string& folder) {
  for (const std::string& host : host_files) {
    const std::string path = (folder == "\\" ? "" : folder) + "\\" + host.substr(host.rfind('/') + 1);
    if (full) throw ImageError("cannot write " + path + " (mcopy: Disk full)");
    Record("copy in " + path);
    files[path] = HostRead(host);
  }
}

void FakeFatVolume::MakeFolder(const std::string& folder) {
  Record("make folder " + folder);
  if (!folders.count(FolderOf(folder)) || folders.count(folder)) throw ImageError("cannot make " + folder);
  folders.insert(folder);
}

void FakeFatVolume::Remove(const std::vector<std::string>& asked) {
  std::string call = "remove";
  for (const std::string& f : asked) call += " " + f;
  Record(call);
  for (const std::string& f : asked)
    if (!files.erase(f)) throw ImageError("cannot remove " + f);
}

void FakeFatVolume::Move(const std::string& file, const std::string& target) {
  Record("move " + file + " " + target);
  const std::string bytes = Read(file);
  files.erase(file);
  files[target] = bytes;
}

void FakeFatVolume::Record(const std::string& call) {
  if (killed_after && calls.size() >= *killed_after) throw Killed{};
  calls.push_back(call);
}

}  // namespace kavrin::testing
