/*
 * Puts the linked-in About picture into the picture registry, looking it up first so that repeated
 * calls register nothing twice.
 */
#include "shell/ProgramResources.h"

#include "media/PictureResources.h"

extern const uint8_t kAboutPicture[];
extern const size_t kAboutPictureSize;

void RegisterProgramPictures() {
  PictureResource found;
  if (!FindPictureResource(PictureResourceType::Bitmap, IDB_ABOUT, nullptr, &found))
    RegisterPictureResource(PictureResourceType::Bitmap, IDB_ABOUT, nullptr, kAboutPicture, kAboutPictureSize);
}
