/*
 * Loads each configured PEM file and allows its certificate for the one host named beside it.
 */
#include "shell/trusted_certificates.hpp"

#include <iostream>

namespace kivrana {

void trust_certificates(WebKitWebContext* context, const std::vector<HostCertificate>& certificates) {
  for (const auto& entry : certificates) {
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(entry.pem_file.c_str(), &error);
    if (!certificate) {
      std::cerr << "cannot read the certificate " << entry.pem_file << ": " << error->message << "\n";
      g_error_free(error);
      // One unreadable file is only logged; the remaining certificates are still loaded.
      continue;
    }
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, entry.host.c_str());
    // Drops this function's reference; the context keeps what it needs.
    g_object_unref(certificate);
  }
}

}  // namespace kivrana
