#pragma once
// Lets the web view accept the configuration's extra certificates, each for its host only.
#include <webkit2/webkit2.h>

#include <vector>

#include "config/app_config.hpp"

namespace kivrana {

void trust_certificates(WebKitWebContext* context, const std::vector<HostCertificate>& certificates);

}  // namespace kivrana
