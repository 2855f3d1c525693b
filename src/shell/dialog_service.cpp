/*
 * The picker and the message box share one pattern: build a GTK dialog, connect a response
 * handler, show the dialog and return, so the answer is sent from the handler once the user has
 * chosen. What the handler needs is put on the heap and passed as the signal's data, and the
 * handler takes ownership of it. The save operation hands its arguments to save_text_with_dialog
 * instead. Picked folders go through allow_root on the shared file scope before the reply is
 * built, so the page can use a folder as soon as it learns its path.
 */
#include "shell/dialog_service.hpp"

#include <json-glib/json-glib.h>

#include <vector>

#include "core/utf8.hpp"
#include "shell/application.hpp"
#include "shell/json_text.hpp"
#include "shell/save_dialog.hpp"

namespace kivrana {

namespace {

// State carried from open_picker to on_picker_response, which frees it after the one answer.
struct Picked {
  std::shared_ptr<FileScope> scope;
  bool directory;
  bool multiple;
  Responder respond;
};

// GTK hands over the list and the names in it, so each name is copied, then freed, and the list's
// cells go last.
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

// No paths answer null, a single pick a JSON string, and a multiple pick an array even when it
// holds one path. The first path that fails ends the loop and its error answers for all.
Result<HostReply> picked_reply(const Picked& picked, const std::vector<std::string>& paths) {
  if (paths.empty()) return HostReply::null();
  for (const auto& path : paths) {
    // Tested ahead of allow_root, so a folder whose name the page could not be told does not join
    // the scope.
    if (!is_valid_utf8(path)) return Error{"dialog.open: the chosen name cannot be passed to the page"};
    if (picked.directory)
      if (const Status allowed = picked.scope->allow_root(path); !allowed)
        return Error{"dialog.open: " + allowed.error(), allowed.failure().code};
  }
  if (!picked.multiple) return HostReply::json(json_text(paths.front()));
  // The text is longer than its opening bracket from the second path on, which is when a comma is
  // due: /a and /b give ["/a","/b"].
  std::string list = "[";
  for (const auto& path : paths) list += (list.size() > 1 ? "," : "") + json_text(path);
  return HostReply::json(list + "]");
}

void on_picker_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Picked> picked(static_cast<Picked*>(data));
  // The choice lives in the chooser, so it is read before the dialog is destroyed. A response
  // other than accept, closing the window included, leaves the paths empty and answers null.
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
  // Showing the dialog does not wait for the user, so this must outlive the function;
  // on_picker_response deletes it.
  auto* picked = new Picked{std::move(scope), directory, multiple, std::move(respond)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_picker_response), picked);
  gtk_widget_show(dialog);
}

// A missing or unknown kind falls through to the information icon.
GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// Yes and OK answer true; No, or closing the box without a button, answers false.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Responder> respond(static_cast<Responder*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*respond)(HostReply::json(json_bool(response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK)));
}

// Longer texts are cut: laying out megabytes would hold the main loop for seconds.
constexpr std::size_t kMaxMessageChars = 4000;
constexpr std::size_t kMaxTitleChars = 200;

void show_message(GtkWindow* parent, const CallArgs& args, Responder respond) {
  // Only the exact text "yesNo" gives two buttons; another value, or none, gives a lone OK.
  const bool yes_no = args.text("buttons").value_or("ok") == "yesNo";
  const std::string text = capped_text(args.text("text").value_or(""), kMaxMessageChars);
  // The page's text is shown as it stands: a format argument, never markup.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, message_type(args.text("kind").value_or("")),
                                             yes_no ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), capped_text(args.text("title").value_or(""), kMaxTitleChars).c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), new Responder(std::move(respond)));
  gtk_widget_show(dialog);
}

}  // namespace

HostService dialog_service(std::shared_ptr<const AppHandle> app, std::shared_ptr<FileScope> scope) {
  // The application is looked up at each call, not when the service is built. While there is none
  // the parent is null, and the dialog opens without one.
  const auto parent = [app](const HostCall& call) {
    return app->get() ? app->get()->window(call.request.caller.window_label) : nullptr;
  };
  Operation open = [parent, scope](const HostCall& call, Responder respond) {
    open_picker(parent(call), call.args, scope, std::move(respond));
  };
  Operation message = [parent](const HostCall& call, Responder respond) {
    show_message(parent(call), call.args, std::move(respond));
  };
  Operation save_text = [parent](const HostCall& call, Responder respond) {
    save_text_with_dialog(parent(call), call.args.text("title").value_or(""), call.args.text("defaultName").value_or(""),
                          call.args.text("text").value_or(""), std::move(respond));
  };
  return {"dialog", {{"open", std::move(open)}, {"message", std::move(message)}, {"saveText", std::move(save_text)}}};
}

}  // namespace kivrana
