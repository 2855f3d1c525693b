#pragma once
// A JPEG encoded row by row as the rows are made, with the settings of
// encode_jpeg (core/jpeg_codec.hpp): the same pixels give the same bytes.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.hpp"

namespace kivrana {

class JpegRowEncoder {
 public:
  // width x height packed RGB at quality 1 to 100.
  JpegRowEncoder(int width, int height, int quality);
  JpegRowEncoder(const JpegRowEncoder&) = delete;
  JpegRowEncoder& operator=(const JpegRowEncoder&) = delete;
  ~JpegRowEncoder();

  // The next row, top first. Once the encoder failed, rows are ignored and
  // finish() gives the error.
  void write(const uint8_t* row);
  // The file, once all rows are written.
  Result<std::vector<uint8_t>> finish();

  struct State;  // the encoder's own, reached from its callbacks

 private:
  std::unique_ptr<State> state_;
};

}  // namespace kivrana
