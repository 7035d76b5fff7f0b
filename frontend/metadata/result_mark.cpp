/*
 * Decides whether a file already at a path was written by this program and, if so, whether it
 * decodes in full. The file kind comes from its leading bytes. The mark is a text that starts with
 * kMarkPrefix, found in a TIFF's Software tag, or in a JPEG's comment segment or Exif Software
 * entry. judgeExistingFile combines these into absent, foreign, ours complete or ours incomplete.
 * Completeness is tested by decoding every strip, tile or scanline with libtiff or libjpeg while
 * their messages are suppressed.
 */
#include "frontend/metadata/result_mark.h"

#include <jpeglib.h>
#include <setjmp.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "frontend/metadata/exif_read.h"
#include "frontend/metadata/quiet_tiff.h"

namespace {

constexpr char kMarkPrefix[] = "Orvane ";
constexpr int kTagSoftware = 305;

bool isMarkText(const char* text, size_t length) {
  const size_t prefix = sizeof kMarkPrefix - 1;
  // The text must be longer than the prefix, so the prefix alone is no mark. The comparison uses
  // the given length and needs no NUL terminator.
  return text != nullptr && length > prefix && std::memcmp(text, kMarkPrefix, prefix) == 0;
}

enum class FileKind { Other, Tiff, Jpeg };

FileKind kindOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[4] = {};
  if (!in.read(reinterpret_cast<char*>(head), 4)) return FileKind::Other;
  if ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
      (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42))
    return FileKind::Tiff;
  // A JPEG also needs a marker byte right after start-of-image.
  if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return FileKind::Jpeg;
  return FileKind::Other;
}

bool tiffCarriesMark(const std::string& path) {
  QuietTiff quiet;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return false;
  const char* software = nullptr;
  const bool marked = TIFFGetField(tif, TIFFTAG_SOFTWARE, &software) == 1 &&
                      software != nullptr && isMarkText(software, std::strlen(software));
  TIFFClose(tif);
  return marked;
}

// A comment segment (COM) before the image data that holds the mark.
bool jpegCommentCarriesMark(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char soi[2] = {};
  if (!in.read(reinterpret_cast<char*>(soi), 2)) return false;
  // The cap of 1000 segments ends the search even for a file made of endless small segments.
  for (int segments = 0; segments < 1000; ++segments) {
    unsigned char head[4] = {};
    if (!in.read(reinterpret_cast<char*>(head), 4) || head[0] != 0xFF) return false;
    const int marker = head[1];
    // The big-endian length includes its own 2 bytes, so the body is length - 2 bytes; a length
    // below 2 is malformed.
    const int length = (head[2] << 8) | head[3];
    if (marker == 0xDA || marker == 0xD9 || length < 2) return false;  // image data: no more headers
    std::vector<char> body(static_cast<size_t>(length - 2));
    if (!in.read(body.data(), static_cast<std::streamsize>(body.size()))) return false;
    if (marker == 0xFE && isMarkText(body.data(), body.size())) return true;
  }
  return false;
}

// The parse result is not checked, so entries read before a failure still count. Tag 305 is not
// among isShownOrUsedTag's tags, so its text is loaded only within the reader's limits for other
// values.
bool exifSoftwareCarriesMark(const std::string& path) {
  ExifReader reader;
  reader.filename = path;
  reader.parseExifData();
  for (const auto& [key, entry] : reader.IFDEntries())
    if (entry.tagNumber == kTagSoftware && isMarkText(entry.data.data(), entry.data.size())) return true;
  return false;
}

bool tiffIsComplete(const std::string& path) {
  QuietTiff quiet;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return false;
  bool complete = true;
  const bool tiled = TIFFIsTiled(tif) != 0;
  // Every strip or tile of the first directory is decoded into one reused buffer the size of a
  // full piece. A single failed or empty read marks the file incomplete.
  const tmsize_t size = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  const uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (size <= 0 || pieces == 0) complete = false;
  std::vector<unsigned char> buffer(complete ? static_cast<size_t>(size) : 0);
  for (uint32_t k = 0; complete && k < pieces; ++k) {
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, k, buffer.data(), size)
                               : TIFFReadEncodedStrip(tif, k, buffer.data(), size);
    complete = got > 0;
  }
  TIFFClose(tif);
  return complete;
}

struct JpegCheckErrors {
  jpeg_error_mgr manager;
  jmp_buf escape;
};

// libjpeg must not return from error_exit. The jump back to setjmp in jpegIsComplete leaves
// complete false.
void onJpegError(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<JpegCheckErrors*>(cinfo->err)->escape, 1);
}

void onJpegMessage(j_common_ptr cinfo, int level) {
  // Level -1 is libjpeg's warning level about corrupt data; higher levels are trace messages and
  // are dropped.
  if (level < 0) ++cinfo->err->num_warnings;  // a warning: counted, never printed
}

bool jpegIsComplete(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  jpeg_decompress_struct cinfo {};
  JpegCheckErrors errors {};
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = onJpegError;
  errors.manager.emit_message = onJpegMessage;
  std::vector<JSAMPLE> row;
  bool complete = false;
  // The decode runs inside this branch. After an error jump, the cleanup below still destroys the
  // decompressor and closes the file.
  if (setjmp(errors.escape) == 0) {
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    row.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    jpeg_finish_decompress(&cinfo);
    // Any warning during the decode, such as one for truncated data, makes the file incomplete.
    complete = errors.manager.num_warnings == 0;
  }
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return complete;
}

}  // namespace

bool carriesOrvaneMark(const std::string& path) {
  switch (kindOf(path)) {
    case FileKind::Tiff: return tiffCarriesMark(path);
    case FileKind::Jpeg: return jpegCommentCarriesMark(path) || exifSoftwareCarriesMark(path);
    case FileKind::Other: break;
  }
  return false;
}

bool isCompleteImage(const std::string& path) {
  switch (kindOf(path)) {
    case FileKind::Tiff: return tiffIsComplete(path);
    case FileKind::Jpeg: return jpegIsComplete(path);
    case FileKind::Other: break;
  }
  return false;
}

ExistingFile judgeExistingFile(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link is judged foreign even when it points at a
  // marked file.
  if (lstat(path.c_str(), &info) != 0) return ExistingFile::None;
  if (!S_ISREG(info.st_mode) || !carriesOrvaneMark(path)) return ExistingFile::Foreign;
  // Only marked regular files reach the costly full decode.
  return isCompleteImage(path) ? ExistingFile::OursComplete : ExistingFile::OursIncomplete;
}
