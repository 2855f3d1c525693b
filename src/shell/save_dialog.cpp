/*
 * Lets the user choose a file and writes text to it. The dialog doesn't block: its pending text
 * and responder wait on the heap until the response signal, and the writing then happens on a
 * worker. Each outcome is reported through the responder.
 */
#include "shell/save_dialog.hpp"

#include <memory>

#include "core/file_ops.hpp"
#include "core/file_scope.hpp"
#include "core/utf8.hpp"
#include "shell/json_text.hpp"
#include "shell/worker_pool.hpp"

namespace kivrana {

namespace {

struct PendingSave {
  std::string text;
  Responder respond;
};

// GLib returns null when no Downloads folder is configured; the home folder then takes its place.
const char* downloads_folder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return downloads != nullptr ? downloads : g_get_home_dir();
}

void write_chosen(const std::string& path, const PendingSave& save) {
  const auto file = chosen_file(path);
  const Status written = file ? write_text_file(*file, save.text) : Status(file.failure());
  if (!written) return save.respond(Error{"dialog.saveText: " + written.error(), written.failure().code});
  save.respond(HostReply::json(json_text(path)));
}

// Takes ownership of the pending save. It is shared so that the worker's closure can be copied and
// still keep the text and responder alive.
void on_save_response(GtkDialog* dialog, gint response, gpointer data) {
  std::shared_ptr<PendingSave> save(static_cast<PendingSave*>(data));
  std::string path;
  // The name must be read before the dialog is destroyed below. Every response other than accept
  // leaves the path empty and is answered with null.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = chosen;
      g_free(chosen);
    }
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (path.empty()) return save->respond(HostReply::null());
  // The path is returned as JSON, so a name that is not UTF-8 is refused before anything is
  // written.
  if (!is_valid_utf8(path)) return save->respond(Error{"dialog.saveText: the chosen name cannot be passed to the page"});
  run_in_worker([path = std::move(path), save] { write_chosen(path, *save); });
}

}  // namespace

void save_text_with_dialog(GtkWindow* parent, const std::string& title, const std::string& suggested_name,
                           std::string text, Responder respond) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, downloads_folder());
  gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // From here the response handler owns this object and frees it.
  auto* save = new PendingSave{std::move(text), std::move(respond)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), save);
  gtk_widget_show(dialog);
}

}  // namespace kivrana
