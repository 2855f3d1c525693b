// A test-only build of the program, never installed: the update feed's host,
// the key and the CA the client trusts come from the environment, so a desktop
// test can serve an update over loopback HTTPS. The product has no such override.
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

#include "shell/program.hpp"

int main(int argc, char** argv) {
  const char* host = std::getenv("KIVRANA_TEST_UPDATE_HOST");   // host:port of the feed
  const char* key = std::getenv("KIVRANA_TEST_UPDATE_PUBKEY");  // Base64 of the minisign public-key file
  const char* ca = std::getenv("KIVRANA_TEST_UPDATE_CA");       // PEM file of the test CA
  if (!host || !key || !ca) {
    std::cerr << "KIVRANA_TEST_UPDATE_HOST, KIVRANA_TEST_UPDATE_PUBKEY and KIVRANA_TEST_UPDATE_CA must be set\n";
    return 2;
  }
  kivrana::UpdaterSettings updater{.feeds = {"https://" + std::string(host) + "/kivrana/latest.json"}, .public_key = key};
  kivrana::UpdateTransport transport{kivrana::HttpsClient(ca)};
  return kivrana::run_program(argc, argv, std::move(updater), std::move(transport));
}
