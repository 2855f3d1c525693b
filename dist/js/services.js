// Host dialogs, updater and feedback.

// Closes the feedback dialog.
function closeFeedbackDialog() {
  const modal = $('feedbackModal');
  if (modal) modal.hidden = true;
}
