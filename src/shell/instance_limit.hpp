#pragma once
// The start over the instance limit: the message and nothing else. No window,
// no web process and no folder is touched.
namespace kivrana {

// Shows the limit message and waits for its OK; the process's exit code (0).
int refuse_another_instance();

}  // namespace kivrana
