/*
 * Runs the loopback test servers, each on a thread of its own, and makes the files of a test CA.
 * LoopbackServer wraps an httplib server whose listen loop runs on its thread. RawServer and
 * ForwardProxy each poll a listening socket on their thread, serve one connection at a time, and
 * record what came in under a mutex that Heads and RequestLines also take. SilentServer only holds
 * a listening socket. The destructors set a stop flag (or call stop) and join before closing the
 * socket, so the thread never works on a closed one; MakeTestCA makes EC keys, a self-signed root
 * and two leaf certificates signed by it, and writes them as PEM.
 */
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "support/loopback.h"
#include "support/socket.h"

namespace testsupport {

namespace {

// Waits for a connection, giving up every 50 ms to look at the stop flag.
sock::Socket acceptUnless(sock::Socket listener, const std::atomic<bool>& stop) {
  // The flag is read on each pass, so a destructor that sets it waits about 50 ms at most for this
  // loop to notice, unless a connection is being served.
  while (!stop) {
    if (sock::WaitReadable(listener, 50) > 0) return sock::Accept(listener);
  }
  // kNone tells the caller's loop to return.
  return sock::kNone;
}

// Reads up to the end of the request head (and no further than 64 KiB).
std::string readHead(sock::Socket s) {
  std::string head;
  char buf[4096];
  // Stops at the blank line ending the head, at 64 KiB (64 << 10 = 65536 bytes), after 5 s with
  // nothing to read, or when the peer closes. Bytes that came after the blank line in the same
  // read stay in the result, and the proxy forwards them with the head.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < (64u << 10)) {
    if (sock::WaitReadable(s, 5000) <= 0) break;
    long n = sock::Recv(s, buf, sizeof buf);
    if (n <= 0) break;
    head.append(buf, static_cast<size_t>(n));
  }
  return head;
}

// Loops because a send may take only part of the data; an error ends it silently, leaving the peer
// with a short reply.
void writeAll(sock::Socket s, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    long n = sock::Send(s, data.data() + off, data.size() - off);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

}  // namespace

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}

// tls_ only changes the scheme that URL reports.
LoopbackServer::LoopbackServer(const std::string& certFile, const std::string& keyFile)
    : server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), tls_(true) {}

// stop comes before join because the listen loop returns only once stopped; joining first would
// wait for ever.
LoopbackServer::~LoopbackServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string LoopbackServer::URL() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::Start() {
  // The port is picked and bound before the thread starts, so port_ is set, and URL is right, by
  // the time Start returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  // Start then spins until is_running, so the first request of a test reaches a running loop.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

RawServer::RawServer(std::string reply) : reply_(std::move(reply)) {
  // The socket listens before the thread starts, so a client connecting right after construction
  // waits in the backlog instead of being refused.
  fd_ = sock::ListenLoopback(port_, 16);
  thread_ = std::thread([this] { loop(); });
}

RawServer::~RawServer() {
  // Flag, then join, then Close: the thread polls fd_ until it sees the flag, so the socket must
  // outlive it.
  stop_ = true;
  thread_.join();
  sock::Close(fd_);
}

void RawServer::loop() {
  for (;;) {
    sock::Socket c = acceptUnless(fd_, stop_);
    if (c == sock::kNone) return;
    // The head is recorded before the reply is written, so a test that has read the reply finds
    // its request in Heads.
    std::string head = readHead(c);
    {
      std::lock_guard<std::mutex> lock(mu_);
      heads_.push_back(head);
    }
    writeAll(c, reply_);
    // Shutting down both directions before Close lets the client read the reply up to an end of
    // stream rather than wait for more.
    sock::ShutdownBoth(c);
    sock::Close(c);
  }
}

std::vector<std::string> RawServer::Heads() {
  // Returns a copy taken under the lock, so the caller can read it while the loop keeps appending.
  std::lock_guard<std::mutex> lock(mu_);
  return heads_;
}

SilentServer::SilentServer() {
  // Nothing ever accepts on fd_ and no thread runs: a connection completes in the backlog and
  // waits until the destructor closes the socket.
  fd_ = sock::ListenLoopback(port_, 16);
}

SilentServer::~SilentServer() {
  sock::Close(fd_);
}

ForwardProxy::ForwardProxy() {
  fd_ = sock::ListenLoopback(port_, 16);
  thread_ = std::thread([this] { loop(); });
}

ForwardProxy::~ForwardProxy() {
  stop_ = true;
  thread_.join();
  sock::Close(fd_);
}

std::vector<std::string> ForwardProxy::RequestLines() {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_;
}

void ForwardProxy::loop() {
  for (;;) {
    sock::Socket c = acceptUnless(fd_, stop_);
    if (c == sock::kNone) return;
    // Connections are served one after another on this thread; a second client waits until the
    // previous reply has been copied.
    serve(c);
    sock::Close(c);
  }
}

void ForwardProxy::serve(sock::Socket client) {
  std::string head = readHead(client);
  size_t eol = head.find("\r\n");
  if (eol == std::string::npos) return;
  std::string line = head.substr(0, eol);
  {
    // The line is recorded before any forwarding, so even a request answered with 502 shows in
    // RequestLines.
    std::lock_guard<std::mutex> lock(mu_);
    lines_.push_back(line);
  }
  // "GET http://127.0.0.1:PORT/path HTTP/1.1"
  size_t sp1 = line.find(' ');
  size_t sp2 = line.rfind(' ');
  std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string prefix = "http://127.0.0.1:";
  if (target.rfind(prefix, 0) != 0) {
    writeAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  size_t slash = target.find('/', prefix.size());
  // Skipping the prefix's 17 characters leaves "8080/a?b", giving port 8080 and path "/a?b". A
  // target with no slash after the port takes all the rest as the port and "/" as the path.
  int port = std::atoi(target.substr(prefix.size(), slash - prefix.size()).c_str());
  std::string path = slash == std::string::npos ? "/" : target.substr(slash);
  std::string rest = head.substr(eol + 2);
  sock::Socket origin = sock::ConnectLoopback(port);
  if (origin == sock::kNone) {
    writeAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  // Rebuilds the request line in origin form, here "GET /a?b HTTP/1.1" (line.substr(sp2) keeps the
  // space before the version). It puts Connection: close ahead of the client's own header lines so
  // the origin closes after its reply, which is what ends the copy loop below.
  writeAll(origin, line.substr(0, sp1) + " " + path + line.substr(sp2) + "\r\nConnection: close\r\n" + rest);
  char buf[4096];
  // Copies until the origin closes or fails, passing the reply through byte for byte, status and
  // headers included.
  for (;;) {
    long n = sock::Recv(origin, buf, sizeof buf);
    if (n <= 0) break;
    writeAll(client, std::string(buf, static_cast<size_t>(n)));
  }
  sock::Close(origin);
}

namespace {

// The test CA is made with the TLS library's own calls, the same on every
// system the tests run on.
struct keyDeleter {
  // Frees the key when its unique_ptr goes out of scope, on every early return of MakeTestCA too.
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct certDeleter {
  void operator()(X509* x) const { X509_free(x); }
};
using key = std::unique_ptr<EVP_PKEY, keyDeleter>;
using cert = std::unique_ptr<X509, certDeleter>;

// Builds one extension from its text form (such as "keyid:always") with issuer and subject set in
// the context, which the key identifiers need, and adds a copy to x. The built extension is freed
// here either way; the result is false when the text does not parse or the add fails.
bool addExtension(X509* x, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, x, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(x, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate valid from an hour ago for two days: the CA's own when
// issuer is null, else one for a server named by san.
cert makeCert(EVP_PKEY* pub, const char* cn, X509* issuer, EVP_PKEY* issuerKey, const char* san,
              long serial) {
  cert x(X509_new());
  if (!x) return nullptr;
  // Version value 2 is X.509 v3, which the extensions require.
  X509_set_version(x.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serial);
  // Valid from 3600 s before now to 2 * 86400 = 172800 s after, so a clock slightly behind still
  // accepts it.
  X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x.get()), 2 * 86400);
  X509_set_pubkey(x.get(), pub);
  X509_NAME* name = X509_get_subject_name(x.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  // With no issuer the certificate is self-signed: its own name is the issuer name, it is its own
  // extension context, and issuerKey is expected to be its own key.
  X509* signer = issuer ? issuer : x.get();
  X509_set_issuer_name(x.get(), X509_get_subject_name(signer));
  // Every certificate gets a subject key identifier first; a leaf's authority key identifier
  // (keyid:always) is taken from the issuer's, which the root gets here.
  bool ok = addExtension(x.get(), signer, NID_subject_key_identifier, "hash");
  if (issuer) {
    ok = ok && addExtension(x.get(), signer, NID_basic_constraints, "CA:FALSE") &&
         addExtension(x.get(), signer, NID_authority_key_identifier, "keyid:always") &&
         addExtension(x.get(), signer, NID_ext_key_usage, "serverAuth") &&
         addExtension(x.get(), signer, NID_subject_alt_name, san);
  } else {
    ok = ok && addExtension(x.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
         addExtension(x.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  // Signed with SHA-256 last, after every field and extension is in place; any failed step gives
  // null.
  if (!ok || X509_sign(x.get(), issuerKey, EVP_sha256()) == 0) return nullptr;
  return x;
}

bool writePEM(const std::string& path, X509* x, EVP_PKEY* k) {
  BIO* out = BIO_new_file(path.c_str(), "w");
  if (!out) return false;
  // A certificate when x is given, else the private key unencrypted, so the server loads it
  // without a passphrase.
  bool ok = x ? PEM_write_bio_X509(out, x) == 1
              : PEM_write_bio_PrivateKey(out, k, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // BIO_free runs even after a failed write, and its result counts too, so a failure on close also
  // gives false.
  return BIO_free(out) == 1 && ok;
}

}  // namespace

TestCA MakeTestCA(const std::string& dir) {
  TestCA ca;
  ca.dir = dir;
  ca.hashedDir = dir + "/hashed";
  key caKey(EVP_EC_gen("P-256"));
  key serverKey(EVP_EC_gen("P-256"));
  // On any failure the result has dir and hashedDir but an empty caFile, which is how callers tell
  // it failed.
  if (!caKey || !serverKey) return ca;
  cert root = makeCert(caKey.get(), "Loopback Test CA", nullptr, caKey.get(), nullptr, 1);
  if (!root) return ca;
  // Both leaves share serverKey, so either can be served with server.key; the second names only
  // elsewhere.invalid, for tests whose host name must not match.
  cert server = makeCert(serverKey.get(), "127.0.0.1", root.get(), caKey.get(), "IP:127.0.0.1", 2);
  cert other =
      makeCert(serverKey.get(), "elsewhere.invalid", root.get(), caKey.get(), "DNS:elsewhere.invalid", 3);
  if (!server || !other) return ca;
  // The name the TLS library looks the CA up by in a hashed directory.
  int hashed = 0;
  unsigned long hash = X509_NAME_hash_ex(X509_get_subject_name(root.get()), nullptr, nullptr, &hashed);
  char hashName[16];
  // Eight hex digits and ".0" make 11 characters with the terminator, inside the 16-byte buffer.
  std::snprintf(hashName, sizeof hashName, "%08lx.0", hash);
  std::error_code ec;
  // This also makes dir if it is missing; the error_code form reports failure through ec instead
  // of throwing.
  std::filesystem::create_directories(ca.hashedDir, ec);
  if (!hashed || ec || !writePEM(dir + "/ca.pem", root.get(), nullptr) ||
      !writePEM(ca.hashedDir + "/" + hashName, root.get(), nullptr) ||
      !writePEM(dir + "/server.pem", server.get(), nullptr) ||
      !writePEM(dir + "/other-name.pem", other.get(), nullptr) ||
      !writePEM(dir + "/server.key", nullptr, serverKey.get())) {
    return ca;
  }
  // The paths are filled in only after every file has been written.
  ca.caFile = dir + "/ca.pem";
  ca.serverCert = dir + "/server.pem";
  ca.otherNameCert = dir + "/other-name.pem";
  ca.serverKey = dir + "/server.key";
  return ca;
}

}  // namespace testsupport
