/*
 * Switches on one WebKit feature by searching the runtime feature list for its identifier; when
 * the list lacks that identifier, the settings stay as they were.
 */
#include "shell/page_features.hpp"

#include <cstring>

namespace kivrana {

namespace {

constexpr const char* kIdleCallbacks = "RequestIdleCallback";

}  // namespace

void enable_page_features(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // This list is owned here and must be unreferenced, unlike the settings, which belong to the
  // view.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), kIdleCallbacks) == 0)
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace kivrana
