#include "shell/metadata_service.hpp"

#include "core/file_ops.hpp"
#include "core/jpeg_head.hpp"
#include "shell/worker_pool.hpp"

namespace kivrana {

namespace {

// Enough for a scan's look-ahead; more in one call would only delay its first answer.
constexpr size_t kMaxFilesPerCall = 64;

// The answer holds one packed head per path, in the order asked; a path
// outside the opened folders or a file that cannot be read is marked unreadable.
Operation jpeg_heads(std::shared_ptr<const FileScope> scope) {
  return [scope](const HostCall& call, Responder respond) {
    auto paths = call.args.texts("paths");
    if (!paths) return respond(bad_arguments("jpegHeads: the paths are missing"));
    if (paths->size() > kMaxFilesPerCall) return respond(bad_arguments("jpegHeads: more than 64 paths"));
    run_in_worker([scope, paths = std::move(*paths), respond] {
      std::string answer;
      for (const auto& path : paths) {
        const auto file = scope->locate(path, "jpegHeads");
        const auto head = file ? read_file(*scope, *file, 0, kJpegHeadBytes, kJpegHeadBytes)
                               : Result<std::vector<unsigned char>>(file.failure());
        if (head) append_packed_head(answer, *head);
        else append_unreadable_head(answer);
      }
      respond(HostReply::bytes(std::move(answer)));
    });
  };
}

}  // namespace

HostService metadata_service(std::shared_ptr<const FileScope> scope) {
  return {"metadata", {{"jpegHeads", jpeg_heads(scope)}}};
}

}  // namespace kivrana
