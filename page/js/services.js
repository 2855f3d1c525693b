// Host dialogs, updater and feedback.

import { $ } from './shared.js';

// Closes the feedback dialog.
export function closeFeedbackDialog() {
  const modal = $('feedbackModal');
  if (modal) modal.hidden = true;
}
