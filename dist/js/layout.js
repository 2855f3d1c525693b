// Window modes and layout.

// Shows the view-mode chrome for the current photo and marks.
function syncViewChrome() {}
