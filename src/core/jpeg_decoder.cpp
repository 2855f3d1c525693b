/*
 * Decodes a JPEG into an RGB picture through libjpeg, whose callbacks leave by a long jump.
 * decode_rgb sets up the managers and the decoder, and run takes the decode steps in order. An
 * error, a raised stop or too many scans is stored as the outcome in Decode, and control returns
 * to the setjmp in run. decode_rgb then destroys the decoder, whatever the outcome, and turns it
 * into a Status.
 */
#include "core/jpeg_decoder.hpp"

// jpeglib.h needs FILE and size_t declared first.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace kivrana {

namespace {

// The stop check and the watch in the read loop run once per batch of at most this many rows.
constexpr JDIMENSION kRowsPerRead = 16;

enum class Outcome { decoded, failed, too_many_scans, stopped };

// One decode's state, reached from libjpeg's callbacks through its error and progress managers.
struct Decode {
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  const StopToken* stop = nullptr;
  DecodeWatch* watch = nullptr;
  Outcome outcome = Outcome::decoded;
  char message[JMSG_LENGTH_MAX] = {};
};

// The error manager is a member of Decode, so stepping back by its offset gives the whole object.
// This holds only while cinfo->err points at Decode::errors.
Decode& decode_of(j_common_ptr cinfo) {
  return *reinterpret_cast<Decode*>(reinterpret_cast<char*>(cinfo->err) - offsetof(Decode, errors));
}

// The outcome is stored before the jump because run returns it when setjmp comes back a second
// time. Decode lives in the caller of run, so its values survive the jump.
[[noreturn]] void give_up(j_common_ptr cinfo, Outcome outcome) {
  Decode& decode = decode_of(cinfo);
  decode.outcome = outcome;
  std::longjmp(decode.jump, 1);
}

// libjpeg does not expect error_exit to return, so this one always jumps. The message is formatted
// first, while the decoder still holds the error's details.
[[noreturn]] void on_error(j_common_ptr cinfo) {
  (*cinfo->err->format_message)(cinfo, decode_of(cinfo).message);
  give_up(cinfo, Outcome::failed);
}

// Warnings are counted, not shown: they mark a file that is only partly readable.
void on_message(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
}

// For a file of several scans, jpeg_start_decompress reads all the input before the row loop
// begins, so this hook is what can end that phase. Scan 500 passes and scan 501 gives up.
void on_progress(j_common_ptr cinfo) {
  if (decode_of(cinfo).stop->stopped()) give_up(cinfo, Outcome::stopped);
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MAX_JPEG_SCANS)
    give_up(cinfo, Outcome::too_many_scans);
}

// Only plain values live in this frame, so the jump out of libjpeg leaves nothing behind.
Outcome run(jpeg_decompress_struct& cinfo, Decode& decode, std::span<const uint8_t> jpeg, ScaleFactor factor,
            RgbImage& image) {
  if (setjmp(decode.jump) != 0) return decode.outcome;
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  cinfo.scale_num = static_cast<unsigned>(factor.num);
  cinfo.scale_denom = static_cast<unsigned>(factor.denom);
  // Told before jpeg_start_decompress, as that call may already read a whole file of several
  // scans.
  if (decode.watch) decode.watch->started(!jpeg_has_multiple_scans(&cinfo));
  jpeg_start_decompress(&cinfo);
  // The rows below are written straight into the image by pointer, so a size or component count
  // that differs must end here.
  if (static_cast<int>(cinfo.output_width) != image.width || static_cast<int>(cinfo.output_height) != image.height ||
      cinfo.output_components != 3) {
    std::snprintf(decode.message, sizeof decode.message, "the decoder gives %u x %u pixels, not %d x %d",
                  cinfo.output_width, cinfo.output_height, image.width, image.height);
    return Outcome::failed;
  }
  const size_t stride = static_cast<size_t>(image.width) * 3;
  JSAMPROW rows[kRowsPerRead];
  while (cinfo.output_scanline < cinfo.output_height) {
    if (decode.stop->stopped()) return Outcome::stopped;
    const JDIMENSION first = cinfo.output_scanline;
    // The last batch is cut to what remains: 40 rows are asked for as 16, 16 and 8. libjpeg may
    // give fewer than asked, so each round starts again from output_scanline.
    const JDIMENSION count = std::min<JDIMENSION>(kRowsPerRead, cinfo.output_height - first);
    for (JDIMENSION k = 0; k < count; ++k) rows[k] = image.pixels.data() + stride * (first + k);
    jpeg_read_scanlines(&cinfo, rows, count);
    if (decode.watch) decode.watch->decoded(static_cast<int>(cinfo.output_scanline));
  }
  return Outcome::decoded;
}

}  // namespace

Status decode_rgb(std::span<const uint8_t> jpeg, ScaleFactor factor, const StopToken& stop, RgbImage& image,
                  DecodeWatch* watch) {
  if (jpeg.empty()) return Error{"cannot decode the JPEG image: no data"};
  Decode decode;
  decode.stop = &stop;
  decode.watch = watch;
  jpeg_decompress_struct cinfo{};
  cinfo.err = jpeg_std_error(&decode.errors);
  decode.errors.error_exit = on_error;
  decode.errors.emit_message = on_message;
  decode.progress.progress_monitor = on_progress;
  jpeg_create_decompress(&cinfo);
  // Set after jpeg_create_decompress, which clears the struct except for a few fields such as err;
  // set earlier, the hook would be lost.
  cinfo.progress = &decode.progress;
  const Outcome outcome = run(cinfo, decode, jpeg, factor, image);
  jpeg_destroy_decompress(&cinfo);
  switch (outcome) {
    case Outcome::decoded: return ok_status();
    case Outcome::stopped: return Error{"the decode was stopped: the picture is no longer wanted", ErrorCode::unavailable};
    case Outcome::too_many_scans:
      return Error{"cannot decode the JPEG image: a progressive JPEG of more than " + std::to_string(MAX_JPEG_SCANS) +
                   " scans"};
    case Outcome::failed: break;
  }
  return Error{std::string("cannot decode the JPEG image: ") + decode.message};
}

}  // namespace kivrana
