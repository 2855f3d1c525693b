#include "shell/image_service.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

#include "core/decode_pool.hpp"
#include "core/file_ops.hpp"
#include "core/image_frame.hpp"
#include "shell/host_service.hpp"
#include "shell/launch_render.hpp"
#include "shell/wanted_renders.hpp"

namespace kivrana {

namespace {

// One ceiling for both sources: a file read for render and a picture handed to renderBytes.
constexpr uintmax_t kMaxFileBytes = MAX_FILE_READ_BYTES;
constexpr int kMaxWidth = 65535;  // also the largest side a JPEG can have

// Whole pixels of the picture as shown: a corner at 0 or beyond, a side of at
// least 1. Whether it lies inside the picture is known once its header is read.
Result<CropRect> read_crop(const CallArgs& crop, const std::string& command) {
  const auto x = crop.count("x"), y = crop.count("y"), width = crop.count("width"), height = crop.count("height");
  // A value that is missing or not whole has no count and fails like one out of range. The upper
  // bound also keeps the casts to int below exact.
  const auto fits = [](const std::optional<uint64_t>& v, uint64_t least) {
    return v && *v >= least && *v <= uint64_t{kMaxWidth};
  };
  if (!fits(x, 0) || !fits(y, 0) || !fits(width, 1) || !fits(height, 1))
    return bad_arguments(command + ": the crop is not whole pixels with a positive width and height");
  return CropRect{static_cast<int>(*x), static_cast<int>(*y), static_cast<int>(*width), static_cast<int>(*height)};
}

// Only the width is required; an option left out keeps the default in RenderRequest, but one that
// is present and wrong is refused.
Result<RenderRequest> read_options(const CallArgs& args, const std::string& command) {
  RenderRequest render;
  const auto width = args.count("width");
  if (!width || *width < 1 || *width > kMaxWidth) return bad_arguments(command + ": the width is not 1 to 65535 pixels");
  render.target_width = static_cast<int>(*width);
  if (const auto quality = args.number("quality")) {
    // NaN would slip through both comparisons, so finiteness is tested first.
    if (!std::isfinite(*quality) || *quality <= 0 || *quality > 1)
      return bad_arguments(command + ": the quality is not above 0 and at most 1");
    // The page's fraction becomes a whole percentage: 0.85 gives 85. A tiny one such as 0.004
    // rounds to 0 and is raised to 1.
    render.quality = std::max(1, static_cast<int>(std::lround(*quality * 100)));
  }
  if (args.number("orientation")) {
    const auto orientation = args.count("orientation");
    if (!orientation || *orientation < 1 || *orientation > 8) return bad_arguments(command + ": the orientation is not 1 to 8");
    render.orientation_mode = OrientationMode::given;
    render.orientation = static_cast<int>(*orientation);
  }
  // holds tells a crop of the wrong type from no crop at all, so the former is an error and not
  // silently a full picture.
  if (args.holds("crop")) {
    const auto crop = args.object("crop");
    if (!crop) return bad_arguments(command + ": the crop is not an object");
    auto rect = read_crop(*crop, command);
    if (!rect) return rect.failure();
    render.crop = *rect;
  }
  return render;
}

// Whom a render is for: the photo's ticket (none: the render is never
// stopped) and whether that photo is on screen.
struct RenderFor {
  std::string ticket;
  DecodeLane lane = DecodeLane::shown;
};

Result<RenderFor> read_render_for(const CallArgs& args, const std::string& command) {
  RenderFor wanted;
  if (args.holds("ticket")) {
    const auto ticket = args.text("ticket");
    if (!ticket) return bad_arguments(command + ": the ticket is not a text");
    wanted.ticket = *ticket;
  }
  if (args.holds("shown")) {
    const auto shown = args.flag("shown");
    if (!shown) return bad_arguments(command + ": shown is not true or false");
    wanted.lane = *shown ? DecodeLane::shown : DecodeLane::ahead;
  }
  return wanted;
}

// The photo on screen shares its resize with a few more threads of the
// machine; work ahead of it keeps to its own worker.
unsigned resize_threads(DecodeLane lane) {
  static const unsigned shown = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 6u);
  return lane == DecodeLane::shown ? shown : 1;
}

// A picture the decoder refuses is "cannot_decode", so the page may try its own;
// a request that does not fit the picture stays a bad request, a stopped one "unavailable".
Result<EncodedImage> decoded(Result<EncodedImage> image) {
  if (!image && image.failure().code != ErrorCode::bad_request && image.failure().code != ErrorCode::unavailable)
    return Error{image.error(), ErrorCode::cannot_decode};
  return image;
}

Result<EncodedImage> render_file(const FileScope& scope, const std::string& path, const RenderRequest& render,
                                 const StopToken& stop) {
  const auto file = scope.locate(path, "render");
  if (!file) return file.failure();
  const auto bytes = read_file(scope, *file, 0, std::nullopt, kMaxFileBytes);
  if (!bytes) return Error{"render: " + bytes.error(), bytes.failure().code};
  return decoded(render_jpeg(*bytes, render, stop));
}

struct Renders {
  DecodePool pool;
  std::shared_ptr<HeadStartRender> launch;  // the launch photo's copy made ahead, if any
  // Shared with the pool's tasks, which must not hold the pool itself.
  std::shared_ptr<WantedRenders> wanted = std::make_shared<WantedRenders>();
};

Result<HostReply> answer(const Result<EncodedImage>& image) {
  if (!image) return image.failure();
  return HostReply::bytes(framed_image(*image));
}

// Queues the render; a full queue is refused at once as busy. A render with
// a ticket is known by it until it is answered.
void queue(const std::shared_ptr<Renders>& renders, const RenderFor& wanted, const StopToken& stop,
           DecodePool::Job job, const Responder& respond) {
  if (!wanted.ticket.empty()) renders->wanted->add(wanted.ticket, stop);
  const auto forget = [known = renders->wanted, ticket = wanted.ticket, stop] {
    if (!ticket.empty()) known->remove(ticket, stop);
  };
  const Status queued = renders->pool.submit(
      std::move(job), [respond, forget](Result<EncodedImage> image) {
        forget();
        respond(answer(image));
      },
      wanted.lane, stop);
  if (!queued) {
    forget();
    respond(queued.failure());
  }
}

Operation render(std::shared_ptr<Renders> renders, std::shared_ptr<const FileScope> scope) {
  return [renders, scope](const HostCall& call, Responder respond) {
    auto options = read_options(call.args, call.request.command);
    if (!options) return respond(options.failure());
    auto wanted = read_render_for(call.args, call.request.command);
    if (!wanted) return respond(wanted.failure());
    options->threads = resize_threads(wanted->lane);
    auto path = call.args.text("path");
    if (!path) return respond(bad_arguments("render: the path is missing"));
    const StopToken stop;
    queue(renders, *wanted, stop,
          [scope, launch = renders->launch, path = std::move(*path), options = *options, stop] {
            if (auto ahead = take_launch_render(launch.get(), *scope, path, options)) return Result<EncodedImage>(std::move(*ahead));
            return render_file(*scope, path, options, stop);
          },
          respond);
  };
}

// The photos the page still wants, by ticket: renders for any other stop.
Operation keep(std::shared_ptr<Renders> renders) {
  return [renders](const HostCall& call, Responder respond) {
    const auto tickets = call.args.texts("tickets");
    if (!tickets) return respond(bad_arguments("keep: the tickets are missing"));
    renders->wanted->keep_only({tickets->begin(), tickets->end()});
    renders->pool.drop_stopped();
    respond(HostReply::null());
  };
}

// The body: the options' length (4 bytes, little-endian), the options as JSON, the JPEG.
Operation render_bytes(std::shared_ptr<Renders> renders) {
  return [renders](const HostCall& call, Responder respond) {
    const HostRequest& request = call.request;
    const auto frame = split_framed_request(request.body);
    if (!frame) return respond(bad_arguments("renderBytes: " + frame.error()));
    if (frame->image.size() > kMaxFileBytes)
      return respond(Error{"renderBytes: too large for a photograph", ErrorCode::too_large});
    const auto args = CallArgs::parse({request.command, "application/json", std::string(frame->header), request.caller});
    if (!args) return respond(args.failure());
    auto options = read_options(*args, request.command);
    if (!options) return respond(options.failure());
    auto wanted = read_render_for(*args, request.command);
    if (!wanted) return respond(wanted.failure());
    options->threads = resize_threads(wanted->lane);
    std::vector<uint8_t> jpeg(frame->image.begin(), frame->image.end());
    const StopToken stop;
    queue(renders, *wanted, stop,
          [jpeg = std::move(jpeg), options = *options, stop] { return decoded(render_jpeg(jpeg, options, stop)); },
          respond);
  };
}

}  // namespace

HostService image_service(std::shared_ptr<const FileScope> scope, std::shared_ptr<HeadStartRender> launch) {
  auto renders = std::make_shared<Renders>();
  renders->launch = std::move(launch);
  return {"image", {{"render", render(renders, scope)}, {"renderBytes", render_bytes(renders)}, {"keep", keep(renders)}}};
}

}  // namespace kivrana
