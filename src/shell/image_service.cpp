#include "shell/image_service.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/decode_pool.hpp"
#include "core/file_ops.hpp"
#include "core/image_frame.hpp"
#include "shell/call_args.hpp"

namespace kivrana {

namespace {

constexpr const char* kScript = R"JS((() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.image) return;
  const call = (op, args) => host.core.invoke('image.' + op, args);
  const asBytes = (bytes) => (bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
  const optionsOf = (o) => {
    const options = { width: Number(o && o.width) };
    if (o && o.quality !== undefined) options.quality = Number(o.quality);
    if (o && o.orientation !== undefined) options.orientation = Number(o.orientation);
    return options;
  };
  // The answer: width and height (4 bytes each, little-endian), then the JPEG.
  const unframe = (answer) => {
    const bytes = asBytes(answer);
    if (bytes.length < 8) throw new Error('image: the answer holds no picture');
    const size = new DataView(bytes.buffer, bytes.byteOffset, 8);
    return { jpeg: bytes.subarray(8), width: size.getUint32(0, true), height: size.getUint32(4, true) };
  };

  const image = Object.freeze({
    // A JPEG {jpeg: Uint8Array, width, height} of the file, `width` pixels
    // wide (never wider than the file), turned upright by its Exif
    // orientation or by `orientation` (1-8) when given; quality 0-1.
    render: (path, options) => call('render', { path, ...optionsOf(options) }).then(unframe),
    // The same for JPEG bytes (ArrayBuffer or typed array) held by the page.
    renderBytes: (bytes, options) => {
      const data = asBytes(bytes);
      const header = new TextEncoder().encode(JSON.stringify(optionsOf(options)));
      const body = new Uint8Array(4 + header.length + data.length);
      new DataView(body.buffer).setUint32(0, header.length, true);
      body.set(header, 4);
      body.set(data, 4 + header.length);
      return call('renderBytes', body).then(unframe);
    },
  });
  Object.defineProperty(host, 'image', { value: image, enumerable: true });
})();
)JS";

constexpr uintmax_t kMaxFileBytes = MAX_FILE_READ_BYTES;
constexpr int kMaxWidth = 65535;

Result<RenderRequest> read_options(const CallArgs& args, const std::string& command) {
  RenderRequest render;
  const auto width = args.count("width");
  if (!width || *width < 1 || *width > kMaxWidth) return Error{command + ": the width is not 1 to 65535 pixels"};
  render.target_width = static_cast<int>(*width);
  if (const auto quality = args.number("quality")) {
    if (!std::isfinite(*quality) || *quality <= 0 || *quality > 1)
      return Error{command + ": the quality is not above 0 and at most 1"};
    render.quality = std::max(1, static_cast<int>(std::lround(*quality * 100)));
  }
  if (args.number("orientation")) {
    const auto orientation = args.count("orientation");
    if (!orientation || *orientation < 1 || *orientation > 8) return Error{command + ": the orientation is not 1 to 8"};
    render.orientation_mode = OrientationMode::given;
    render.orientation = static_cast<int>(*orientation);
  }
  return render;
}

Result<EncodedImage> render_file(const FileScope& scope, const std::string& path, const RenderRequest& render) {
  const auto file = scope.locate(path, "render");
  if (!file) return Error{file.error()};
  const auto bytes = read_file(scope, *file, 0, std::nullopt, kMaxFileBytes);
  if (!bytes) return Error{"render: " + bytes.error()};
  return render_jpeg(*bytes, render);
}

HostReply answer(const Result<EncodedImage>& image) {
  if (!image) return HostReply::error(422, image.error());
  return HostReply::bytes(framed_image(*image));
}

// Queues the render; a full queue is refused at once, as a failed decode.
void queue(DecodePool& pool, DecodePool::Job job, const Responder& respond) {
  const Status queued = pool.submit(std::move(job), [respond](Result<EncodedImage> image) { respond(answer(image)); });
  if (!queued) respond(HostReply::error(503, queued.error()));
}

void handle(DecodePool& pool, const std::shared_ptr<const FileScope>& scope, std::string_view operation,
            const HostRequest& request, const Responder& respond) {
  if (operation == "render") {
    const auto args = CallArgs::parse(request);
    if (!args) return respond(HostReply::error(400, args.error()));
    auto render = read_options(*args, request.command);
    if (!render) return respond(HostReply::error(400, render.error()));
    auto path = args->text("path");
    if (!path) return respond(HostReply::error(400, "render: the path is missing"));
    queue(pool, [scope, path = std::move(*path), render = *render] { return render_file(*scope, path, render); },
          respond);
    return;
  }
  if (operation == "renderBytes") {
    const auto frame = split_framed_request(request.body);
    if (!frame) return respond(HostReply::error(400, "renderBytes: " + frame.error()));
    if (frame->image.size() > kMaxFileBytes) return respond(HostReply::error(413, "renderBytes: too large for a photograph"));
    const auto args = CallArgs::parse({request.command, "application/json", std::string(frame->header), request.caller});
    if (!args) return respond(HostReply::error(400, args.error()));
    auto render = read_options(*args, request.command);
    if (!render) return respond(HostReply::error(400, render.error()));
    std::vector<uint8_t> jpeg(frame->image.begin(), frame->image.end());
    queue(pool, [jpeg = std::move(jpeg), render = *render] { return render_jpeg(jpeg, render); }, respond);
    return;
  }
  respond(HostReply::error(501, "image." + std::string(operation) + " is not available"));
}

}  // namespace

HostService image_service(std::shared_ptr<const FileScope> scope) {
  auto pool = std::make_shared<DecodePool>();
  return {"image", kScript, [pool, scope](std::string_view operation, const HostRequest& request, Responder respond) {
            handle(*pool, scope, operation, request, respond);
          }};
}

}  // namespace kivrana
