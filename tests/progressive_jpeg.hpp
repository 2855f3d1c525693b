#pragma once
// A valid progressive grayscale JPEG with many scans: the DC and then every
// AC coefficient on its own, each sent in `levels` bit planes. Decoding it
// passes over the whole picture once per scan.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace kivrana::test {

// 2 + 63 × levels scans (at most 500 for levels up to 7).
inline std::vector<uint8_t> progressive_jpeg(int width, int height, int levels) {
  std::vector<jpeg_scan_info> scans;
  const int top = levels - 1;
  const auto add = [&](int ss, int se, int ah, int al) {
    jpeg_scan_info scan{};
    scan.comps_in_scan = 1;
    scan.component_index[0] = 0;
    scan.Ss = ss;
    scan.Se = se;
    scan.Ah = ah;
    scan.Al = al;
    scans.push_back(scan);
  };
  add(0, 0, 0, 1);
  add(0, 0, 1, 0);
  for (int k = 1; k < 64; ++k) {
    add(k, k, 0, top);
    for (int al = top - 1; al >= 0; --al) add(k, k, al + 1, al);
  }
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  cinfo.scan_info = scans.data();
  cinfo.num_scans = static_cast<int>(scans.size());
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width));
  uint32_t noise = 12345;
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      row[static_cast<size_t>(x)] = static_cast<JSAMPLE>((x + cinfo.next_scanline) / 64 % 200 + (noise >> 28));
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> jpeg(buffer, buffer + size);
  std::free(buffer);
  return jpeg;
}

}  // namespace kivrana::test
