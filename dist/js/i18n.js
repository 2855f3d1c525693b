// Localisation and the settings dialog.
