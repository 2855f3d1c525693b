/*
 * Answers WebKit's question before each navigation or new window goes ahead. The handler first
 * picks out a user's click that wants a new window and passes its address to the opener. What
 * remains is used only when it is a navigation to the page's own origin, and ignored otherwise, so
 * a request for a new window never succeeds inside the view.
 */
#include "shell/navigation_policy.hpp"

#include <array>
#include <string_view>

#include "config/app_config.hpp"
#include "shell/opener_service.hpp"
#include "shell/page_origin.hpp"

namespace kivrana {

namespace {

// Lower case, because is_link_scheme lowers the address's scheme before comparing: "MAILTO:x"
// matches "mailto".
constexpr std::array<std::string_view, 4> kLinkSchemes = {"http", "https", "mailto", "tel"};
constexpr guint kPrimaryButton = 1;

bool is_link_scheme(const char* uri) {
  char* scheme = g_uri_parse_scheme(uri);
  if (!scheme) return false;
  char* lower = g_ascii_strdown(scheme, -1);
  bool listed = false;
  for (const auto name : kLinkSchemes) listed = listed || name == lower;
  g_free(lower);
  g_free(scheme);
  return listed;
}

// A click that asks for a new window: on a "_blank" link, or with Ctrl or Shift held.
bool opens_new_window(WebKitNavigationAction* action, WebKitPolicyDecisionType type) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return false;
  if (webkit_navigation_action_get_mouse_button(action) != kPrimaryButton) return false;
  // Meta, Super and Alt veto the click even when Ctrl or Shift is held as well, so their test
  // comes first.
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  if (modifiers & (GDK_META_MASK | GDK_SUPER_MASK | GDK_MOD1_MASK)) return false;
  return type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the default: show what the own page asked for
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Any other scheme falls through to the origin test, so a Ctrl-click on one of the page's own
  // addresses can still navigate this view.
  if (uri && opens_new_window(action, type) && is_link_scheme(uri)) {
    webkit_policy_decision_ignore(decision);
    // Addresses outside the scope (mail, telephone) are refused there, quietly.
    open_external_url(*static_cast<const UrlScope*>(data), uri, [](Status) {});
    return TRUE;
  }
  // A null address is harmless here: origin_of turns it into "", which is no page origin.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && origin_of(uri) == PAGE_ORIGIN) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

}  // namespace

// Signal data is an untyped mutable pointer, hence the const_cast; the handler reads the scope as
// const again.
void lock_navigation(WebKitWebView* view, const UrlScope* link_scope) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), const_cast<UrlScope*>(link_scope));
}

}  // namespace kivrana
