#include "core/jpeg_row_encoder.hpp"

// jpeglib.h needs FILE and size_t declared first.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace kivrana {

// Only plain values and the output vector live here, so a jump out of
// libjpeg leaves nothing behind.
struct JpegRowEncoder::State {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  jpeg_destination_mgr destination{};
  std::jmp_buf jump{};
  std::vector<uint8_t> out;
  std::string failure;  // set once the encoder failed
};

namespace {

JpegRowEncoder::State& state_of(j_compress_ptr cinfo) {
  return *reinterpret_cast<JpegRowEncoder::State*>(reinterpret_cast<char*>(cinfo) -
                                                   offsetof(JpegRowEncoder::State, cinfo));
}

[[noreturn]] void on_error(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX] = {};
  (*cinfo->err->format_message)(cinfo, message);
  JpegRowEncoder::State& state = state_of(reinterpret_cast<j_compress_ptr>(cinfo));
  state.failure = std::string("cannot encode the JPEG image: ") + message;
  std::longjmp(state.jump, 1);
}

void on_message(j_common_ptr, int) {}

void start_output(j_compress_ptr cinfo) {
  JpegRowEncoder::State& state = state_of(cinfo);
  state.destination.next_output_byte = state.out.data();
  state.destination.free_in_buffer = state.out.size();
}

// The output doubles whenever it is full.
boolean grow_output(j_compress_ptr cinfo) {
  JpegRowEncoder::State& state = state_of(cinfo);
  const std::size_t used = state.out.size();
  state.out.resize(used * 2);
  state.destination.next_output_byte = state.out.data() + used;
  state.destination.free_in_buffer = state.out.size() - used;
  return TRUE;
}

void end_output(j_compress_ptr cinfo) {
  JpegRowEncoder::State& state = state_of(cinfo);
  state.out.resize(state.out.size() - state.destination.free_in_buffer);
}

}  // namespace

JpegRowEncoder::JpegRowEncoder(int width, int height, int quality) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.cinfo.err = jpeg_std_error(&s.errors);
  s.errors.error_exit = on_error;
  s.errors.emit_message = on_message;
  jpeg_create_compress(&s.cinfo);
  // A quarter of the raw size holds a photo at a high quality; more is added when needed.
  s.out.resize(std::max<std::size_t>(4096, static_cast<std::size_t>(width) * height * 3 / 4));
  s.destination.init_destination = start_output;
  s.destination.empty_output_buffer = grow_output;
  s.destination.term_destination = end_output;
  if (setjmp(s.jump) != 0) return;
  s.cinfo.dest = &s.destination;
  s.cinfo.image_width = static_cast<JDIMENSION>(width);
  s.cinfo.image_height = static_cast<JDIMENSION>(height);
  s.cinfo.input_components = 3;
  s.cinfo.in_color_space = JCS_EXT_RGB;
  jpeg_set_defaults(&s.cinfo);
  jpeg_set_quality(&s.cinfo, quality, TRUE);
  // As the encoder of core/jpeg_codec.cpp chooses: the fast transform below quality 96.
  s.cinfo.dct_method = quality >= 96 ? JDCT_ISLOW : JDCT_FASTEST;
  jpeg_set_colorspace(&s.cinfo, JCS_YCbCr);
  s.cinfo.comp_info[0].h_samp_factor = 2;
  s.cinfo.comp_info[0].v_samp_factor = 2;
  for (int c = 1; c < 3; ++c) s.cinfo.comp_info[c].h_samp_factor = s.cinfo.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&s.cinfo, TRUE);
}

JpegRowEncoder::~JpegRowEncoder() { jpeg_destroy_compress(&state_->cinfo); }

void JpegRowEncoder::write(const uint8_t* row) {
  State& s = *state_;
  if (!s.failure.empty()) return;
  if (setjmp(s.jump) != 0) return;
  JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
  jpeg_write_scanlines(&s.cinfo, rows, 1);
}

Result<std::vector<uint8_t>> JpegRowEncoder::finish() {
  State& s = *state_;
  if (s.failure.empty() && setjmp(s.jump) == 0) jpeg_finish_compress(&s.cinfo);
  if (!s.failure.empty()) return Error{s.failure};
  return std::move(s.out);
}

}  // namespace kivrana
