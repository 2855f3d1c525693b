#include "https_test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <openssl/err.h>

namespace kivrana {

namespace {

// The tool's output is thrown away, so the exception carries the whole command to be tried by
// hand.
void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

bool write_all(SSL* ssl, std::string_view bytes) {
  while (!bytes.empty()) {
    // Capped at 1 MiB so that the length fits an int: 2.5 MiB takes at least three rounds. An
    // empty body never gets here and counts as written.
    const int written = SSL_write(ssl, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)));
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

// The static is built on the first call, even with several threads calling, and its destructor
// removes the folder at normal exit.
const TestCertificates& TestCertificates::get() {
  static const TestCertificates certificates;
  return certificates;
}

// The CA has to exist before issue() runs, because both issued certificates are signed with its
// key.
TestCertificates::TestCertificates() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kivrana-tls-XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(pattern.data());
  const std::string d = dir.string() + "/";
  const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";
  run("openssl req -x509 " + key + " -keyout " + d + "ca.key -out " + d + "ca.pem -days 2 -subj /CN=kivrana-test-ca");
  auto issue = [&](const std::string& name, const std::string& san) {
    // The signing step takes the host names from this file, not from the request. The temporary
    // stream closes at the end of its statement, so the text is on disk before openssl reads it.
    const std::filesystem::path ext = dir / (name + ".ext");
    std::ofstream(ext) << "subjectAltName=" << san << "\n";
    run("openssl req " + key + " -keyout " + d + name + ".key -out " + d + name + ".csr -subj /CN=" + name);
    run("openssl x509 -req -in " + d + name + ".csr -CA " + d + "ca.pem -CAkey " + d + "ca.key -CAcreateserial -days 2" +
        " -extfile " + ext.string() + " -out " + d + name + ".pem");
  };
  issue("host", "IP:127.0.0.1,DNS:localhost");
  issue("other", "DNS:other.invalid");
  // Names the right address, so a client that refuses it does so for want of trust and not for a
  // wrong name.
  run("openssl req -x509 " + key + " -keyout " + d + "self.key -out " + d + "self.pem -days 2 -subj /CN=127.0.0.1" +
      " -addext subjectAltName=IP:127.0.0.1");
  ca = dir / "ca.pem";
  host_cert = dir / "host.pem";
  host_key = dir / "host.key";
  other_name_cert = dir / "other.pem";
  other_name_key = dir / "other.key";
  self_signed_cert = dir / "self.pem";
  self_signed_key = dir / "self.key";
}

TestCertificates::~TestCertificates() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(ca.parent_path(), ignored);
}

HttpsTestServer::HttpsTestServer(const std::filesystem::path& cert, const std::filesystem::path& key) {
  std::signal(SIGPIPE, SIG_IGN);  // a client that left must not end the test run
  tls_ = SSL_CTX_new(TLS_server_method());
  if (!tls_ || SSL_CTX_use_certificate_chain_file(tls_, cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(tls_, key.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("test server: cannot load " + cert.string());
  if (pipe(stop_pipe_) != 0) throw std::runtime_error("test server: no pipe");
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks a free one; getsockname reads it back for url().
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("test server: cannot listen");
  port_ = ntohs(address.sin_port);
  // Started last, because the loop uses the listener and the stop pipe at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters. Held replies are released first, or their threads would never end; the
// acceptor is joined before the connections, as it is the one that adds to that list. The mutex is
// not held while joining, because serve() needs it to finish.
HttpsTestServer::~HttpsTestServer() {
  release_held();
  (void)!write(stop_pipe_[1], "x", 1);
  acceptor_.join();
  for (auto& connection : connections_) connection.join();
  close(listener_);
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
  SSL_CTX_free(tls_);
}

void HttpsTestServer::route(const std::string& path, TestReply reply) {
  const std::lock_guard lock(mutex_);
  routes_[path] = std::move(reply);
}

std::vector<RecordedRequest> HttpsTestServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void HttpsTestServer::wait_for_requests(std::size_t count) const {
  std::unique_lock lock(mutex_);
  // A timeout ends the wait without any sign, so a caller that needs the count has to check
  // requests() itself.
  changed_.wait_for(lock, std::chrono::seconds(10), [&] { return requests_.size() >= count; });
}

void HttpsTestServer::release_held() {
  const std::lock_guard lock(mutex_);
  // Never set back: after the first release, later held replies go out without waiting.
  released_ = true;
  changed_.notify_all();
}

void HttpsTestServer::accept_loop() {
  for (;;) {
    pollfd fds[] = {{listener_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // The byte is left in the pipe, so it stays readable for every connection that polls it too.
    if (fds[1].revents) return;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

// Holds the connection open, unanswered, until the client leaves or the server stops.
void HttpsTestServer::wait_for_stop_or_close(int fd) {
  for (;;) {
    pollfd fds[] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    char drain[4096];
    // Takes raw bytes from below the TLS layer and drops them; left unread, they would make poll
    // return at once, over and over. Zero means the client closed.
    if (recv(fd, drain, sizeof drain, MSG_DONTWAIT) <= 0) return;
  }
}

void HttpsTestServer::serve(int fd) {
  SSL* ssl = SSL_new(tls_);
  SSL_set_fd(ssl, fd);
  std::string head;
  if (SSL_accept(ssl) == 1) {
    char buffer[4096];
    // Stops at the blank line that ends the headers. The cap is tested before each read, so head
    // can pass 65536 by up to one buffer.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      const int got = SSL_read(ssl, buffer, sizeof buffer);
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
    }
  }
  const std::size_t line_end = head.find("\r\n");
  // A failed handshake ends here too, so a client that refuses the certificate leaves no record.
  if (line_end == std::string::npos) {
    SSL_free(ssl);
    close(fd);
    return;
  }
  RecordedRequest request;
  const std::string line = head.substr(0, line_end);
  const std::size_t first = line.find(' ');
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so two characters from 4 on give "/a". A
  // query string stays part of the path.
  request.path = line.substr(first + 1, line.find(' ', first + 1) - first - 1);
  for (std::size_t at = line_end + 2; at < head.size();) {
    const std::size_t end = head.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    const std::string header = head.substr(at, end - at);
    const std::size_t colon = header.find(':');
    std::string name = header.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // A repeated header keeps its last value.
    request.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
    at = end + 2;
  }

  TestReply reply{.status = 404, .body = "no such path"};
  {
    // Recorded before any answer, so wait_for_requests() also sees held and silent requests. The
    // reply is copied, so sending needs no lock.
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
    changed_.notify_all();
    if (const auto it = routes_.find(request.path); it != routes_.end()) reply = it->second;
  }
  if (reply.mode == TestReply::Mode::held) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return released_; });
  }

  if (reply.mode == TestReply::Mode::silent) {
    wait_for_stop_or_close(fd);
  } else {
    // A short body of 5 bytes is announced as 105, leaving the client waiting for 100 that never
    // come.
    const std::size_t announced = reply.body.size() + (reply.mode == TestReply::Mode::short_body ? 100 : 0);
    std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_of(reply.status) + "\r\n";
    if (reply.status != 204 && reply.mode != TestReply::Mode::unsized) answer += "Content-Length: " + std::to_string(announced) + "\r\n";
    for (const auto& [name, value] : reply.headers) answer += name + ": " + value + "\r\n";
    answer += "Connection: close\r\n\r\n";
    // A cut reply announces the full length but sends half: 2 bytes of 5.
    const std::string_view body =
        reply.mode == TestReply::Mode::cut ? std::string_view(reply.body).substr(0, reply.body.size() / 2) : reply.body;
    // The TLS close notice marks an orderly end, which is how a client knows that an unsized body
    // is complete.
    if (write_all(ssl, answer) && write_all(ssl, body) && reply.mode != TestReply::Mode::cut) SSL_shutdown(ssl);
    if (reply.mode == TestReply::Mode::cut) {
      linger abort{1, 0};  // a reset instead of an orderly end
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
  }
  SSL_free(ssl);
  close(fd);
}

}  // namespace kivrana
