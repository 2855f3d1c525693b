/*
 * Serves the local scheme: on_request checks the origin, then the path's prefix decides between a
 * host call and an embedded asset. A call's body is read asynchronously into memory, and only then
 * does the call go to the application's bridge, whose responder may answer later. Both routes end
 * in finish, which turns a HostReply into a WebKit response.
 */
#include "shell/page_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>

#include "shell/application.hpp"
#include "shell/page_origin.hpp"

namespace kivrana {

namespace {

constexpr std::string_view kCallPrefix = "/.host/";

using RequestRef = std::shared_ptr<WebKitURISchemeRequest>;

// Takes a reference of its own that is dropped with the last copy, so a request survives until its
// answer, however late that comes.
RequestRef hold(WebKitURISchemeRequest* request) {
  return RequestRef(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), [](WebKitURISchemeRequest* r) { g_object_unref(r); });
}

// Copies the body into GBytes, so the reply may go away once this returns. The policy is passed
// for assets only; call answers and errors carry none.
void finish(WebKitURISchemeRequest* request, const HostReply& reply, const std::string* policy = nullptr) {
  GBytes* bytes = g_bytes_new(reply.body.data(), reply.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(reply.body.size()));
  webkit_uri_scheme_response_set_status(response, reply.status, nullptr);
  // WebKit gets the bare type while the header keeps the parameters: "text/html; charset=utf-8"
  // becomes "text/html". Without a semicolon, find returns npos and the whole text stays.
  const std::string mime = reply.content_type.substr(0, reply.content_type.find(';'));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", reply.content_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The caller is identified by the view's label and the origin of its current address, not by
// anything the request says about itself.
CallerIdentity caller_of(const Application& app, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  return {app.label_of(view), view ? origin_of(webkit_web_view_get_uri(view)) : ""};
}

// Keeps a call alive while its body is being read. The body stream stays null when the request has
// none.
struct PendingCall {
  const Application* app;
  RequestRef request;
  HostRequest call;
  GOutputStream* body;
};

void dispatch(const PendingCall& pending) {
  RequestRef ref = pending.request;
  pending.app->bridge().dispatch(pending.call, Responder([ref](HostReply reply) { finish(ref.get(), reply); }));
}

// Takes back the PendingCall that serve_call released to the splice, and answers the request on
// both branches.
void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
  GError* error = nullptr;
  g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, &error);
  if (error) {
    finish(pending->request.get(),
           HostReply::error(bad_arguments(std::string("unreadable request body: ") + error->message)));
    g_error_free(error);
  } else {
    // Stealing the bytes requires a closed memory stream; the splice's CLOSE_TARGET flag has seen
    // to that.
    GBytes* bytes = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(pending->body));
    gsize size = 0;
    const auto* data_bytes = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // An empty body may come back as a null pointer, which must not reach assign.
    pending->call.body.assign(data_bytes ? data_bytes : "", size);
    g_bytes_unref(bytes);
    dispatch(*pending);
  }
  g_object_unref(pending->body);
}

void serve_call(const Application& app, WebKitURISchemeRequest* request, std::string_view encoded_command) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  char* command = g_uri_unescape_string(std::string(encoded_command).c_str(), nullptr);
  // Unescaping gives null for a malformed escape such as "%zz"; g_free accepts that null.
  if (!command || std::string_view(method ? method : "") != "POST") {
    finish(request, HostReply::error(bad_arguments("a host call is a POST to /.host/<command>")));
    g_free(command);
    return;
  }
  // The caller is recorded now, before the body is read, so a later navigation cannot change whose
  // call this is.
  auto* pending = new PendingCall{&app, hold(request), {command, "", "", caller_of(app, request)}, nullptr};
  g_free(command);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
    if (const char* type = soup_message_headers_get_one(headers, "Content-Type")) pending->call.content_type = type;

  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  // With nothing to read, the call is dispatched at once with an empty body.
  if (!body) {
    std::unique_ptr<PendingCall> owned(pending);
    dispatch(*owned);
    return;
  }
  // Read the body off the main thread's stack; the call is dispatched once it is complete.
  pending->body = g_memory_output_stream_new_resizable();
  g_output_stream_splice_async(pending->body, body,
                               static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                                                     G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
                               G_PRIORITY_DEFAULT, nullptr, on_body_read, pending);
  // The running splice holds its own reference to the stream.
  g_object_unref(body);
}

void serve_asset(const Application& app, WebKitURISchemeRequest* request, std::string_view path) {
  auto page = app.context().assets.load(path);
  if (!page) {
    // An asset that exists but failed to load is an internal error; an unknown path is "not
    // found".
    const ErrorCode code = app.context().assets.find(path) ? ErrorCode::internal : ErrorCode::not_found;
    finish(request, HostReply::error({page.error(), code}));
    return;
  }
  finish(request, {200, "text/html; charset=utf-8", std::move(*page)}, &app.context().security.content_security_policy);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& app = *static_cast<const Application*>(data);
  // The path stays percent-encoded here because serve_call decodes the command itself; decoding in
  // both places would turn "%2525" into "%".
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri || origin_of(webkit_uri_scheme_request_get_uri(request)) != PAGE_ORIGIN) {
    finish(request, HostReply::error({"not found", ErrorCode::not_found}));
    if (uri) g_uri_unref(uri);
    return;
  }
  const std::string path = g_uri_get_path(uri);
  g_uri_unref(uri);
  if (path.starts_with(kCallPrefix)) {
    serve_call(app, request, std::string_view(path).substr(kCallPrefix.size()));
  } else {
    serve_asset(app, request, path);
  }
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, Application& app) {
  const std::string scheme(PAGE_SCHEME);
  // The application is registered as a bare pointer without a destroy notify, so it must outlive
  // the requests of this context.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kivrana
