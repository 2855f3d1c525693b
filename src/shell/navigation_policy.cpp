#include "shell/navigation_policy.hpp"

#include "config/app_config.hpp"
#include "shell/page_origin.hpp"

namespace kivrana {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the default: show what the own page asked for
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && origin_of(uri) == PAGE_ORIGIN) {
    webkit_policy_decision_use(decision);
  } else {
    // http(s) addresses are the opener service's to hand to the default browser.
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

}  // namespace

void lock_navigation(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace kivrana
