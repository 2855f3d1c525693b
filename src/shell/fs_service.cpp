/*
 * Serves the page's file calls by pairing each operation name with a body function. The handler
 * made by on_file_worker first turns the JSON arguments into an FsCall, then hands that to a
 * worker, which locates the path in the file scope and runs the body. The body's result, or the
 * first failure on the way, goes to the responder. Bodies rely on read_call having checked the
 * arguments they need, and on the path being already located.
 */
#include "shell/fs_service.hpp"

#include <json-glib/json-glib.h>

#include <algorithm>
#include <optional>

#include "core/file_ops.hpp"
#include "core/utf8.hpp"
#include "shell/host_service.hpp"
#include "shell/json_text.hpp"
#include "shell/worker_pool.hpp"

namespace kivrana {

namespace {

// What a call needs, taken from its arguments on the main loop.
struct FsCall {
  std::string operation;
  std::optional<std::string> path;
  std::optional<std::string> to;
  std::optional<std::string> text;
  uint64_t offset = 0;
  // Empty when the call gave no number, which is distinct from a length of 0.
  std::optional<uint64_t> length;
  uint64_t limit = 0;  // the most bytes a read hands back
};

// Collects the arguments by operation and refuses a call that lacks one its body dereferences. No
// file is touched here; a path outside the scope is found out later, on the worker.
Result<FsCall> read_call(std::string_view operation, const CallArgs& args) {
  FsCall call;
  call.operation = std::string(operation);
  call.path = args.text("path");
  call.to = args.text("to");
  call.text = args.text("text");
  if (operation == "copyFile") {
    // The source of a copy takes the place of the path, so the shared check below and the worker's
    // lookup cover it too. From {"from": "/p/a.jpg", "to": "/q/a.jpg"}, path is "/p/a.jpg".
    call.path = args.text("from");
    if (!call.to) return bad_arguments("copyFile: the destination path is missing");
  }
  if (!call.path) return bad_arguments(call.operation + ": the path is missing");
  if (operation == "writeTextFile" && !call.text) return bad_arguments("writeTextFile: the text is missing");
  if (operation == "readFile" || operation == "readTextFile") {
    call.limit = operation == "readFile" ? MAX_FILE_READ_BYTES : MAX_TEXT_READ_BYTES;
    // number() tells whether a number was given, count() whether it is usable. So 1.5 or -1 is
    // refused, while null or a text such as "12" counts as not given and keeps the default limit.
    if (args.number("maxBytes")) {
      const auto limit = args.count("maxBytes");
      if (!limit) return bad_arguments(call.operation + ": maxBytes is not a whole number of bytes");
      // The page can lower the limit but not raise it beyond the operation's own maximum.
      call.limit = std::min(call.limit, *limit);
    }
  }
  if (operation == "readFile") {
    if (args.number("offset")) {
      const auto offset = args.count("offset");
      if (!offset) return bad_arguments("readFile: the offset is not a whole number of bytes");
      call.offset = *offset;
    }
    if (args.number("length")) {
      call.length = args.count("length");
      if (!call.length) return bad_arguments("readFile: the length is not a whole number of bytes");
    }
  }
  return call;
}

// Gives operations without a result value their answer: null on success, otherwise the failure
// itself.
Result<HostReply> done(const Status& status) {
  if (!status) return status.failure();
  return HostReply::null();
}

// Names that are not UTF-8 cannot travel as JSON text; such files are left out.
HostReply listing(const std::vector<DirEntry>& entries) {
  JsonBuilder* builder = json_builder_new_immutable();
  json_builder_begin_array(builder);
  for (const auto& entry : entries) {
    if (!is_valid_utf8(entry.name)) continue;
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, "name");
    json_builder_add_string_value(builder, entry.name.c_str());
    json_builder_set_member_name(builder, "isDirectory");
    json_builder_add_boolean_value(builder, entry.is_directory);
    json_builder_set_member_name(builder, "isFile");
    json_builder_add_boolean_value(builder, entry.is_file);
    // An entry that is neither file nor folder is still listed, with both flags false and without
    // size or mtime.
    if (entry.is_file) {
      json_builder_set_member_name(builder, "size");
      json_builder_add_int_value(builder, static_cast<gint64>(entry.size));
    }
    if (entry.is_file || entry.is_directory) {
      json_builder_set_member_name(builder, "mtime");
      json_builder_add_int_value(builder, entry.mtime_ms);
    }
    json_builder_end_object(builder);
  }
  json_builder_end_array(builder);
  std::string text = json_take(json_builder_get_root(builder));
  g_object_unref(builder);
  return HostReply::json(std::move(text));
}

// An operation's body, on a file worker, given the path located below its folder.
using FsBody = Result<HostReply> (*)(const FileScope& scope, const FsCall& call, const ScopedPath& path);

Result<HostReply> read_dir_at(const FileScope& scope, const FsCall&, const ScopedPath& path) {
  const auto entries = read_dir(scope, path);
  if (!entries) return entries.failure();
  return listing(*entries);
}

Result<HostReply> read_file_at(const FileScope& scope, const FsCall& call, const ScopedPath& path) {
  const auto bytes = read_file(scope, path, call.offset, call.length, call.limit);
  if (!bytes) return bytes.failure();
  // The bytes travel raw as an octet stream, so unlike the JSON answers they need not be valid
  // UTF-8.
  return HostReply::bytes(std::string(bytes->begin(), bytes->end()));
}

// A path that is not there is a successful answer of false; a failure means the check itself could
// not be made.
Result<HostReply> exists_at(const FileScope&, const FsCall&, const ScopedPath& path) {
  const auto found = path_exists(path);
  if (!found) return found.failure();
  return HostReply::json(json_bool(*found));
}

Result<HostReply> read_text_file_at(const FileScope& scope, const FsCall& call, const ScopedPath& path) {
  const auto text = read_text_file(scope, path, call.limit);
  if (!text) return text.failure();
  return HostReply::json(json_text(*text));
}

Result<HostReply> write_text_file_at(const FileScope&, const FsCall& call, const ScopedPath& path) {
  // The text is present here because read_call refuses a writeTextFile call without one.
  return done(write_text_file(path, *call.text));
}

// Folders are always made with their missing parents.
Result<HostReply> mkdir_at(const FileScope&, const FsCall&, const ScopedPath& path) { return done(make_dirs(path)); }

Result<HostReply> remove_at(const FileScope&, const FsCall&, const ScopedPath& path) { return done(remove_file(path)); }

// The path with the opened folder's links resolved, as the folder was opened:
// the page keeps such paths out of what it sends.
Result<HostReply> real_path_at(const FileScope&, const FsCall&, const ScopedPath& path) {
  // The separator is added unless the folder already ends in one: "/" and "a.jpg" give "/a.jpg",
  // "/home/p" and "a.jpg" give "/home/p/a.jpg". For the folder itself nothing is appended.
  std::string real = path.root->names.back();
  if (!path.is_root()) (real += real.ends_with('/') ? "" : "/") += path.relative;
  return HostReply::json(json_text(real));
}

Result<HostReply> copy_file_at(const FileScope& scope, const FsCall& call, const ScopedPath& path) {
  // The worker has located just the source, so the destination must pass the same scope here
  // before anything is copied.
  const auto to = scope.locate(*call.to, call.operation);
  if (!to) return to.failure();
  // The page's copies replace a file of the same name at the destination.
  return done(copy_file(scope, path, *to, Overwrite::yes));
}

// The arguments are read on the main loop; the path is checked and the body
// run on a file worker.
Operation on_file_worker(std::shared_ptr<const FileScope> scope, std::string_view operation, FsBody body) {
  // The operation name is held as a view, so its characters must outlive the handler; the string
  // literals in fs_service do.
  return [scope, operation, body](const HostCall& host_call, Responder respond) {
    auto call = read_call(operation, host_call.args);
    if (!call) return respond(call.failure());
    // The handler may return before the worker runs, so the task owns the call and shares the
    // scope instead of referring to the handler's locals.
    run_in_worker([scope, body, call = std::move(*call), respond] {
      const auto path = scope->locate(*call.path, call.operation);
      respond(path ? body(*scope, call, *path) : Result<HostReply>(path.failure()));
    });
  };
}

}  // namespace

HostService fs_service(std::shared_ptr<const FileScope> scope) {
  // A new operation needs its row here and, if it takes more than a path, its argument checks in
  // read_call.
  constexpr std::pair<std::string_view, FsBody> bodies[] = {
      {"readDir", read_dir_at},
      {"readFile", read_file_at},
      {"exists", exists_at},
      {"readTextFile", read_text_file_at},
      {"writeTextFile", write_text_file_at},
      {"mkdir", mkdir_at},
      {"copyFile", copy_file_at},
      {"remove", remove_at},
      {"realPath", real_path_at},
  };
  HostService service{"fs", {}};
  for (const auto& [name, body] : bodies) service.operations.emplace(name, on_file_worker(scope, name, body));
  return service;
}

}  // namespace kivrana
