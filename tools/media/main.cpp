// zorvik-mediagen MEDIA_FOLDER CONTACT_SHEET.png ICON_FOLDER: writes every file of the game's media
// folder, the same bytes on every run, a contact sheet of the pictures for review, and the
// program icon at the desktop's usual sizes (ICON_FOLDER/hicolor/NxN/apps/zorvik.png).
#include <cstdio>
#include <exception>

#include "tools/media/contact_sheet.h"
#include "tools/media/media_set.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s MEDIA_FOLDER CONTACT_SHEET.png ICON_FOLDER\n", argv[0]);
    return 2;
  }
  try {
    const mediagen::MediaSet media = mediagen::GenerateMedia();
    mediagen::WriteMedia(media, argv[1]);
    mediagen::WritePng(mediagen::DrawContactSheet(media), argv[2]);
    mediagen::WriteIcons(argv[3]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zorvik-mediagen: %s\n", error.what());
    return 1;
  }
  return 0;
}
