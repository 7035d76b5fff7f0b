/*
 * Opens a raw file with LibRaw and unpacks only its embedded preview. The preview is copied out as
 * JPEG bytes or as a packed 8-bit RGB bitmap, together with the orientation as quarter turns.
 * Every failure returns nothing.
 */
#include "frontend/metadata/raw_preview.h"

#include <libraw/libraw.h>

#include <memory>

namespace {

// The decoder's orientation code as clockwise quarter turns.
int quarterTurns(int flip) {
  switch (flip) {
    // Flip codes 3, 6 and 5 become a half turn, one clockwise quarter turn and three quarter
    // turns; any other code counts as no turn.
    case 3: return 2;
    case 5: return 3;
    case 6: return 1;
    default: return 0;
  }
}

}  // namespace

std::optional<RawPreview> readRawPreview(const std::string& path) {
  // The decoder's state is large: on the heap, not on a worker's stack.
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  raw->set_dataerror_handler(nullptr, nullptr);  // its default prints to stderr
  if (raw->open_file(path.c_str()) != LIBRAW_SUCCESS) return std::nullopt;
  if (raw->unpack_thumb() != LIBRAW_SUCCESS) return std::nullopt;
  int error = 0;
  libraw_processed_image_t* image = raw->dcraw_make_mem_thumb(&error);
  if (image == nullptr) return std::nullopt;
  // owner releases the memory image on every return below, through the library's own release
  // function.
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> owner(image, LibRaw::dcraw_clear_mem);

  RawPreview preview;
  preview.clockwiseTurns = quarterTurns(raw->imgdata.sizes.flip);
  if (image->type == LIBRAW_IMAGE_JPEG) {
    preview.isJpeg = true;
  } else if (image->type == LIBRAW_IMAGE_BITMAP && image->colors == 3 && image->bits == 8 &&
             static_cast<size_t>(image->width) * image->height * 3 == image->data_size) {
    preview.width = image->width;
    preview.height = image->height;
  } else {
    return std::nullopt;
  }
  preview.bytes.assign(reinterpret_cast<const char*>(image->data), image->data_size);
  if (preview.bytes.empty()) return std::nullopt;
  return preview;
}
