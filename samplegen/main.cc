// kavrin-samplegen [--help | --version] [--] DIR [PICTURES_DIR]: makes a
// sample drive in DIR and, when asked, writes the loose pictures to
// PICTURES_DIR as well; never where a file of the user's would be replaced
// or mixed with.

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "kavrin/version.h"
#include "samplegen/sample_drive.h"

namespace {

constexpr std::string_view kUsage =
    "usage: kavrin-samplegen [--help | --version] [--] DIR [PICTURES_DIR]\n"
    "Makes DIR/WINDOWS with stand-in WIN.COM pieces and an RLE.ZIP of sample\n"
    "logos, as after a run of kavrin that installed the first of them;\n"
    "PICTURES_DIR also receives each logo as a loose file. Nothing is written\n"
    "when DIR already holds a WINDOWS folder or PICTURES_DIR one of the files.\n"
    "kavrin-samplegen(1) has the rest.\n";

int ShowHelp() {
  std::cout << kUsage;
  return 0;
}

int ShowVersion() {
  std::cout << "kavrin-samplegen " << kavrin::kVersion << "\n";
  return 0;
}

struct Option {
  std::string_view name;
  int (*run)();  // what the option does instead of making a drive
};
constexpr Option kOptions[] = {
    {"--help", &ShowHelp},
    {"--version", &ShowVersion},
};

int Refuse(const std::string& why) {
  std::cerr << "kavrin-samplegen: " << why << "\n" << kUsage;
  return 2;
}

// What is in the way of the folders' files, for people; "" when nothing.
std::string InTheWay(const std::vector<std::string>& folders,
                     const std::vector<kavrin::LogoFile>& logos) {
  if (const std::string found = kavrin::DriveInTheWay(folders[0]); !found.empty()) {
    return found + ": already there; a sample drive goes only where it replaces no file and "
                   "mixes with no installation";
  }
  if (folders.size() == 2) {
    if (const std::string found = kavrin::LogoFileInTheWay(folders[1], logos); !found.empty()) {
      return found + ": already there; the sample pictures replace no file";
    }
  }
  return "";
}

int MakeDrive(const std::vector<std::string>& folders) {
  try {
    const auto logos = kavrin::EncodeLogos(kavrin::SamplePictures());
    if (const std::string why = InTheWay(folders, logos); !why.empty()) {
      std::cerr << "kavrin-samplegen: " << why << "; nothing written\n";
      return 1;
    }
    kavrin::WriteSampleDrive(folders[0], logos);
    if (folders.size() == 2) kavrin::WriteLogoFiles(folders[1], logos);
    for (const auto& logo : logos) std::cout << logo.name << ": " << logo.bytes.size() << " bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "kavrin-samplegen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> folders;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      folders.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else {
      const Option* option = nullptr;
      for (const Option& candidate : kOptions)
        if (candidate.name == arg) option = &candidate;
      if (option == nullptr) return Refuse("unknown option " + arg);
      return option->run();
    }
  }
  if (folders.empty() || folders.size() > 2) return Refuse("give one or two folders");
  return MakeDrive(folders);
}
