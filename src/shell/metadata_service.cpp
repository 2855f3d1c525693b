#include "shell/metadata_service.hpp"

#include <string>

#include "core/embedded_jpegs.hpp"
#include "core/file_ops.hpp"
#include "core/metadata_head.hpp"
#include "shell/worker_pool.hpp"

namespace kivrana {

namespace {

// Enough for a scan's look-ahead; more in one call would only delay its first answer.
constexpr size_t kMaxFilesPerCall = 64;

// The answer holds one packed head per path, in the order asked; a path
// outside the opened folders or a file that cannot be read is marked unreadable.
Operation packed_heads(std::shared_ptr<const FileScope> scope, HeadKind kind, std::string op) {
  return [scope, kind, op](const HostCall& call, Responder respond) {
    auto paths = call.args.texts("paths");
    if (!paths) return respond(bad_arguments(op + ": the paths are missing"));
    if (paths->size() > kMaxFilesPerCall) return respond(bad_arguments(op + ": more than 64 paths"));
    run_in_worker([scope, kind, op, paths = std::move(*paths), respond] {
      const size_t limit = head_limit(kind);
      std::string answer;
      for (const auto& path : paths) {
        const auto file = scope->locate(path, op);
        const auto head = file ? read_file(*scope, *file, 0, limit, limit)
                               : Result<std::vector<unsigned char>>(file.failure());
        if (head) append_packed_head(answer, kind, *head);
        else append_unreadable_head(answer);
      }
      respond(HostReply::bytes(std::move(answer)));
    });
  };
}

// The embedded JPEGs a RAW file's preview is chosen from, cut out of its
// first bytes (never more than the preview search reads, a window at a
// time), so that only they reach the page.
Operation raw_preview(std::shared_ptr<const FileScope> scope) {
  return [scope](const HostCall& call, Responder respond) {
    auto path = call.args.text("path");
    if (!path) return respond(bad_arguments("rawPreview: the path is missing"));
    run_in_worker([scope, path = std::move(*path), respond] {
      const auto file = scope->locate(path, "rawPreview");
      if (!file) return respond(file.failure());
      const ReadRange read = [&](uint64_t offset, uint64_t length) {
        return read_file(*scope, *file, offset, length, length);
      };
      const auto segments = scan_embedded_jpegs(PREVIEW_SEARCH_BYTES, read);
      auto packed = segments ? pack_preview_candidates(preview_candidates(*segments), read)
                             : Result<std::string>(segments.failure());
      if (!packed) return respond(Error{"rawPreview: " + packed.error(), packed.failure().code});
      respond(HostReply::bytes(std::move(*packed)));
    });
  };
}

}  // namespace

HostService metadata_service(std::shared_ptr<const FileScope> scope) {
  return {"metadata",
          {{"jpegHeads", packed_heads(scope, HeadKind::jpeg, "jpegHeads")},
           {"rawHeads", packed_heads(scope, HeadKind::raw, "rawHeads")},
           {"cr3Heads", packed_heads(scope, HeadKind::cr3, "cr3Heads")},
           {"rawPreview", raw_preview(scope)}}};
}

}  // namespace kivrana
