#include "shell/dialog_service.hpp"

#include <json-glib/json-glib.h>

#include <vector>

#include "core/launch_argument.hpp"
#include "shell/application.hpp"
#include "shell/call_args.hpp"
#include "shell/save_dialog.hpp"

namespace kivrana {

namespace {

// ask and message share the host's one message operation.
constexpr const char* kScript = R"JS((() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.dialog) return;
  const call = (op, args) => host.core.invoke('dialog.' + op, args);
  const box = (text, options, buttons) => {
    const o = typeof options === 'string' ? { title: options } : (options || {});
    return call('message', { text: String(text), title: o.title, kind: o.kind, buttons });
  };
  const dialog = Object.freeze({
    // The chosen path, a list of them with {multiple: true}, or null when cancelled.
    open: (options) => {
      const o = options || {};
      return call('open', { directory: Boolean(o.directory), multiple: Boolean(o.multiple), title: o.title });
    },
    message: (text, options) => box(text, options, 'ok').then(() => undefined),
    // True when the user chose "Yes".
    ask: (text, options) => box(text, options, 'yesNo').then((yes) => yes === true),
    // Writes the text where the user chooses, {defaultName} suggested in the
    // Downloads folder: the path written, or null when cancelled.
    saveText: (text, options) => {
      const o = options || {};
      return call('saveText', { text: String(text), defaultName: o.defaultName, title: o.title });
    },
  });
  Object.defineProperty(host, 'dialog', { value: dialog, enumerable: true });
})();
)JS";

struct Picked {
  std::shared_ptr<FileScope> scope;
  bool directory;
  bool multiple;
  Responder respond;
};

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* at = files; at; at = at->next) {
    paths.emplace_back(static_cast<const char*>(at->data));
    g_free(at->data);
  }
  g_slist_free(files);
  return paths;
}

HostReply picked_reply(const Picked& picked, const std::vector<std::string>& paths) {
  if (paths.empty()) return HostReply::json(std::string(JSON_NULL));
  for (const auto& path : paths) {
    if (!is_valid_utf8(path)) return HostReply::error(500, "dialog.open: the chosen name cannot be passed to the page");
    if (picked.directory)
      if (const Status allowed = picked.scope->allow_root(path); !allowed)
        return HostReply::error(500, "dialog.open: " + allowed.error());
  }
  if (!picked.multiple) return HostReply::json(json_text(paths.front()));
  std::string list = "[";
  for (const auto& path : paths) list += (list.size() > 1 ? "," : "") + json_text(path);
  return HostReply::json(list + "]");
}

void on_picker_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Picked> picked(static_cast<Picked*>(data));
  const std::vector<std::string> paths =
      response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(dialog)) : std::vector<std::string>{};
  gtk_widget_destroy(GTK_WIDGET(dialog));
  picked->respond(picked_reply(*picked, paths));
}

void open_picker(GtkWindow* parent, const CallArgs& args, std::shared_ptr<FileScope> scope, Responder respond) {
  const bool directory = args.flag("directory").value_or(false);
  const bool multiple = args.flag("multiple").value_or(false);
  const std::string title = args.text("title").value_or("");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), parent, directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      "_Cancel", GTK_RESPONSE_CANCEL, directory ? "_Select" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  auto* picked = new Picked{std::move(scope), directory, multiple, std::move(respond)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_picker_response), picked);
  gtk_widget_show(dialog);
}

GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Responder> respond(static_cast<Responder*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*respond)(HostReply::json(json_bool(response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK)));
}

void show_message(GtkWindow* parent, const CallArgs& args, Responder respond) {
  const bool yes_no = args.text("buttons").value_or("ok") == "yesNo";
  const std::string text = args.text("text").value_or("");
  // The page's text is shown as it stands: a format argument, never markup.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, message_type(args.text("kind").value_or("")),
                                             yes_no ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), args.text("title").value_or("").c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), new Responder(std::move(respond)));
  gtk_widget_show(dialog);
}

}  // namespace

HostService dialog_service(std::shared_ptr<const AppHandle> app, std::shared_ptr<FileScope> scope) {
  return {"dialog", kScript,
          [app, scope](std::string_view operation, const HostRequest& request, Responder respond) {
            auto args = CallArgs::parse(request);
            if (!args) {
              respond(HostReply::error(400, args.error()));
              return;
            }
            GtkWindow* parent = app->get() ? app->get()->window(request.caller.window_label) : nullptr;
            if (operation == "open") {
              open_picker(parent, *args, scope, std::move(respond));
            } else if (operation == "message") {
              show_message(parent, *args, std::move(respond));
            } else if (operation == "saveText") {
              save_text_with_dialog(parent, args->text("title").value_or(""), args->text("defaultName").value_or(""),
                                    args->text("text").value_or(""), std::move(respond));
            } else {
              respond(HostReply::error(501, "dialog." + std::string(operation) + " is not available"));
            }
          }};
}

}  // namespace kivrana
