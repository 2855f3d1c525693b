#pragma once
// A loopback HTTPS server for tests: answers each path as told, records the
// requests, and can misbehave (a short body, a cut connection, silence).
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kivrana {

// Certificates made once per test run with the openssl tool, in a temporary
// folder that goes when the run ends.
struct TestCertificates {
  static const TestCertificates& get();

  std::filesystem::path ca;            // the CA the client is given
  std::filesystem::path host_cert;     // for 127.0.0.1, from that CA
  std::filesystem::path host_key;
  std::filesystem::path other_name_cert;  // from that CA, for another host name
  std::filesystem::path other_name_key;
  std::filesystem::path self_signed_cert;  // for 127.0.0.1, from no known CA
  std::filesystem::path self_signed_key;

 private:
  TestCertificates();
  ~TestCertificates();
};

struct TestReply {
  // unsized: no Content-Length, the end of the connection ends the body;
  // held: answered whole once release_held() is called
  enum class Mode { whole, unsized, short_body, cut, silent, held };
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  Mode mode = Mode::whole;
};

struct RecordedRequest {
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
};

class HttpsTestServer {
 public:
  HttpsTestServer(const std::filesystem::path& cert, const std::filesystem::path& key);
  HttpsTestServer() : HttpsTestServer(TestCertificates::get().host_cert, TestCertificates::get().host_key) {}
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  void route(const std::string& path, TestReply reply);
  std::vector<RecordedRequest> requests() const;
  // Blocks until the server has had `count` requests (or a few seconds passed).
  void wait_for_requests(std::size_t count) const;
  void release_held();

 private:
  void accept_loop();
  void serve(int fd);
  void wait_for_stop_or_close(int fd);

  SSL_CTX* tls_ = nullptr;
  int listener_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, TestReply> routes_;
  std::vector<RecordedRequest> requests_;
  mutable std::condition_variable changed_;
  bool released_ = false;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace kivrana
