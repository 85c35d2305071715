// kavrin-samplegen DIR [PICTURES_DIR]: makes a sample drive in DIR and, when
// asked, writes the loose pictures to PICTURES_DIR as well.

#include <exception>
#include <iostream>

#include "samplegen/sample_drive.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: kavrin-samplegen DIR [PICTURES_DIR]\n"
                 "Makes DIR/WINDOWS with stand-in WIN.COM pieces and an RLE.ZIP of sample\n"
                 "logos; PICTURES_DIR also receives each logo as a loose file.\n";
    return 2;
  }
  try {
    const auto logos = kavrin::EncodeLogos(kavrin::SamplePictures());
    kavrin::WriteSampleDrive(argv[1], logos);
    if (argc == 3) kavrin::WriteLogoFiles(argv[2], logos);
    for (const auto& logo : logos) std::cout << logo.name << ": " << logo.bytes.size() << " bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "kavrin-samplegen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
