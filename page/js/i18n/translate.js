// Localisation.

/** The text for the chosen language; the Japanese texts stand as written until the dictionary lands. */
export function tr(text) {
  return text;
}
