#include "kavrin/rotation/picture_spot.h"

namespace kavrin {

bool MayBeLeftover(const FileFacts& picture, const ListedMember& member,
                   const FileFacts& archive) {
  return picture.exists && ScratchRefusal(picture) == 0 && picture.owner_kept && member.crc &&
         picture.size == member.size && picture.modified_ns >= archive.modified_ns;
}

PictureSpot LookAtPicture(const Text& name, const ListedMember* member, const FileFacts& archive,
                          Files& files) {
  const FileFacts picture = files.Examine(name);
  if (!picture.exists) return PictureSpot::kFree;
  if (member && MayBeLeftover(picture, *member, archive) && files.Crc32(name) == *member->crc)
    return PictureSpot::kLeftover;
  return PictureSpot::kInTheWay;
}

}  // namespace kavrin
