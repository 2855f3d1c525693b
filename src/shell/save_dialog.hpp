#pragma once
// Saving a text file where the user says: the desktop build's "download".
#include <gtk/gtk.h>

#include <string>

#include "shell/host_call.hpp"

namespace kivrana {

// Shows a save dialog in the user's Downloads folder with the suggested name
// and writes the text to the file chosen. Answers the chosen path, null when
// the user cancelled, or an error when the file could not be written.
void save_text_with_dialog(GtkWindow* parent, const std::string& title, const std::string& suggested_name,
                           std::string text, Responder respond);

}  // namespace kivrana
