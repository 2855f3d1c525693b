#include "shell/fs_service.hpp"

#include <json-glib/json-glib.h>

#include <algorithm>
#include <optional>

#include "core/file_ops.hpp"
#include "core/launch_argument.hpp"
#include "shell/call_args.hpp"
#include "shell/worker_pool.hpp"

namespace kivrana {

namespace {

constexpr const char* kScript = R"JS((() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.fs) return;
  const call = (op, args) => host.core.invoke('fs.' + op, args);
  const asBytes = (bytes) => (bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));

  // The host's answers travel in small chunks, so a long range goes as a few
  // ranges at once, joined up to the first that comes back short (the end).
  const PART = 4 * 1024 * 1024;
  const MAX_PARTS = 8;
  async function readRange(path, offset, length) {
    const count = Math.min(MAX_PARTS, Math.ceil(length / PART));
    const size = Math.ceil(length / count);
    const parts = await Promise.all(Array.from({ length: count }, (_, i) => call('readFile', {
      path, offset: offset + i * size, length: Math.min(size, length - i * size),
    }).then(asBytes)));
    let total = 0;
    for (const part of parts) {
      total += part.length;
      if (part.length < size) break;
    }
    const joined = new Uint8Array(total);
    let at = 0;
    for (const part of parts) {
      if (at >= total) break;
      joined.set(part.subarray(0, total - at), at);
      at += part.length;
    }
    return joined;
  }

  const fs = Object.freeze({
    // Entries {name, isDirectory, isFile, size, mtime}; size and mtime (ms) are
    // missing where the entry could not be read.
    readDir: (path) => call('readDir', { path }),
    // A Uint8Array of the whole file, or of {offset, length} within it;
    // {maxBytes} refuses a longer answer (the host has a maximum of its own).
    readFile: (path, options) => {
      const { offset, length, maxBytes } = options || {};
      const from = offset === undefined ? 0 : offset;
      if (maxBytes === undefined && Number.isSafeInteger(from) && from >= 0 && Number.isSafeInteger(length)
          && length > 2 * PART) {
        return readRange(path, from, length);
      }
      return call('readFile', { path, offset, length, maxBytes }).then(asBytes);
    },
    exists: (path) => call('exists', { path }),
    readTextFile: (path, options) => call('readTextFile', { path, maxBytes: options && options.maxBytes }),
    // The host reads texts as C strings: a NUL character would cut the file short.
    writeTextFile: (path, text) => (String(text).includes('\0')
      ? Promise.reject(new Error('writeTextFile: the text holds a NUL character'))
      : call('writeTextFile', { path, text: String(text) })),
    mkdir: (path, options) => call('mkdir', { path, recursive: Boolean(options && options.recursive) }),
    copyFile: (from, to) => call('copyFile', { from, to }),
    remove: (path) => call('remove', { path }),
  });
  Object.defineProperty(host, 'fs', { value: fs, enumerable: true });
})();
)JS";

// What a call needs, taken from its arguments on the main loop.
struct FsCall {
  std::string operation;
  std::optional<std::string> path;
  std::optional<std::string> to;
  std::optional<std::string> text;
  uint64_t offset = 0;
  std::optional<uint64_t> length;
  uint64_t limit = 0;  // the most bytes a read hands back
};

Result<FsCall> read_call(std::string_view operation, const HostRequest& request) {
  auto args = CallArgs::parse(request);
  if (!args) return Error{args.error()};
  FsCall call;
  call.operation = std::string(operation);
  call.path = args->text("path");
  call.to = args->text("to");
  call.text = args->text("text");
  if (operation == "copyFile") {
    call.path = args->text("from");
    if (!call.to) return Error{"copyFile: the destination path is missing"};
  }
  if (!call.path) return Error{call.operation + ": the path is missing"};
  if (operation == "writeTextFile" && !call.text) return Error{"writeTextFile: the text is missing"};
  if (operation == "readFile" || operation == "readTextFile") {
    call.limit = operation == "readFile" ? MAX_FILE_READ_BYTES : MAX_TEXT_READ_BYTES;
    if (args->number("maxBytes")) {
      const auto limit = args->count("maxBytes");
      if (!limit) return Error{call.operation + ": maxBytes is not a whole number of bytes"};
      call.limit = std::min(call.limit, *limit);
    }
  }
  if (operation == "readFile") {
    if (args->number("offset")) {
      const auto offset = args->count("offset");
      if (!offset) return Error{"readFile: the offset is not a whole number of bytes"};
      call.offset = *offset;
    }
    if (args->number("length")) {
      call.length = args->count("length");
      if (!call.length) return Error{"readFile: the length is not a whole number of bytes"};
    }
  }
  return call;
}

HostReply failed(const std::string& message) { return HostReply::error(500, message); }

HostReply done(const Status& status) { return status ? HostReply::json(std::string(JSON_NULL)) : failed(status.error()); }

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

HostReply run(const FileScope& scope, const FsCall& call) {
  const std::string& op = call.operation;
  const auto path = scope.locate(*call.path, op);
  if (!path) return HostReply::error(403, path.error());
  if (op == "readDir") {
    const auto entries = read_dir(scope, *path);
    return entries ? listing(*entries) : failed(entries.error());
  }
  if (op == "readFile") {
    const auto bytes = read_file(scope, *path, call.offset, call.length, call.limit);
    return bytes ? HostReply::bytes(std::string(bytes->begin(), bytes->end())) : failed(bytes.error());
  }
  if (op == "exists") {
    const auto found = path_exists(*path);
    return found ? HostReply::json(json_bool(*found)) : failed(found.error());
  }
  if (op == "readTextFile") {
    const auto text = read_text_file(scope, *path, call.limit);
    return text ? HostReply::json(json_text(*text)) : failed(text.error());
  }
  if (op == "writeTextFile") return done(write_text_file(*path, *call.text));
  // Folders are always made with their missing parents.
  if (op == "mkdir") return done(make_dirs(*path));
  if (op == "remove") return done(remove_file(*path));
  if (op == "copyFile") {
    const auto to = scope.locate(*call.to, op);
    if (!to) return HostReply::error(403, to.error());
    // The page's copies replace a file of the same name at the destination.
    return done(copy_file(scope, *path, *to, Overwrite::yes));
  }
  return HostReply::error(501, "fs." + op + " is not available");
}

bool known(std::string_view operation) {
  for (const char* name : {"readDir", "readFile", "exists", "readTextFile", "writeTextFile", "mkdir", "copyFile", "remove"})
    if (operation == name) return true;
  return false;
}

}  // namespace

HostService fs_service(std::shared_ptr<const FileScope> scope) {
  return {"fs", kScript, [scope](std::string_view operation, const HostRequest& request, Responder respond) {
            if (!known(operation)) {
              respond(HostReply::error(501, "fs." + std::string(operation) + " is not available"));
              return;
            }
            auto call = read_call(operation, request);
            if (!call) {
              respond(HostReply::error(400, call.error()));
              return;
            }
            run_in_worker([scope, call = std::move(*call), respond] { respond(run(*scope, call)); });
          }};
}

}  // namespace kivrana
