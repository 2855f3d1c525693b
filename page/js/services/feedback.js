// The feedback dialog.

import { $ } from '../core/dom.js';

// Closes the feedback dialog.
export function closeFeedbackDialog() {
  const modal = $('feedbackModal');
  if (modal) modal.hidden = true;
}

/** Opens the feedback dialog. */
export function openFeedbackDialog() {}
