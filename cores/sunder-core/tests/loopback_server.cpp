/*
 * Runs a Python HTTPS server in a separate process for as long as the object lives, so client code
 * can be tested over real TLS connections. The constructor makes the certificates, starts the
 * script and waits for a port file; the ports read from it go into the addresses and client
 * settings that other methods hand out. After that the two processes share only the temporary
 * folder: put() writes files the server reads per request, and log() reads the paths it appends.
 * Check started() first, since a failed start leaves both ports at 0.
 */
#include "loopback_server.hpp"

#include <signal.h>

#include <chrono>
#include <thread>

namespace sunder_core::testing {
namespace {

using tolvane_testing::run;
using tolvane_testing::shell_quote;

// GETs are logged before routing, so failing replies count too. The port file is written under
// another name and then renamed, so the constructor cannot read half of it. /truncate/ declares
// 100 bytes more than it sends, 121 for a 21-byte file, then closes. The second socket keeps its
// accepted connections in a list, because a dropped one would be closed and end the client's wait.
constexpr const char* kServer = R"PY(
import http.server, os, socket, ssl, sys, threading, time
root, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]
log_path = os.path.join(root, "requests.log")
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(log_path, "a") as log:
            log.write(self.path + "\n")
        if self.path.startswith("/status/"):
            code = int(self.path.split("/")[2])
            self.send_response(code)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path == "/stall-body":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x")
            self.wfile.flush()
            time.sleep(60)
            return
        truncate = self.path.startswith("/truncate/")
        name = self.path.split("/")[-1]
        path = os.path.join(root, "files", name)
        if not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        data = open(path, "rb").read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data) + (100 if truncate else 0)))
        self.end_headers()
        self.wfile.write(data)
        self.wfile.flush()
        if truncate:
            self.close_connection = True
class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
stall = socket.socket()
stall.bind(("127.0.0.1", 0))
stall.listen(8)
held = []
def hold():
    while True:
        conn, _ = stall.accept()
        held.append(conn)
threading.Thread(target=hold, daemon=True).start()
with open(os.path.join(root, "port.tmp"), "w") as f:
    f.write("%d %d" % (server.server_address[1], stall.getsockname()[1]))
os.rename(os.path.join(root, "port.tmp"), os.path.join(root, "port"))
server.serve_forever()
)PY";

// The server certificate needs models.test among its alternative names, as clients check the host
// against them. -nodes leaves the keys without a passphrase, so nothing prompts.
bool make_certificates(const std::filesystem::path& dir) {
  const std::string d = shell_quote(dir.string());
  const std::string script =
      "cd " + d + " && "
      "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=tolvane-test-ca "
      "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign && "
      "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=models.test && "
      "printf 'subjectAltName=DNS:models.test,IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > ext.cnf && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
      "-extfile ext.cnf";
  return run(script + " >/dev/null 2>&1").exit_code == 0;
}

}  // namespace

LoopbackServer::LoopbackServer() {
  std::filesystem::create_directories(dir_ / "files");
  if (!make_certificates(dir_.path())) return;
  tolvane_testing::write_file(dir_ / "server.py", kServer);
  // The server's own output goes to a file, so the captured text holds just the pid that the shell
  // echoes.
  const auto started =
      run(shell_quote(tolvane_testing::python()) + " " + shell_quote((dir_ / "server.py").string()) + " " +
          shell_quote(dir_.path().string()) + " " + shell_quote((dir_ / "server.pem").string()) + " " +
          shell_quote((dir_ / "server.key").string()) + " >" + shell_quote((dir_ / "server.out").string()) +
          " 2>&1 & echo $!");
  // Text without a number gives 0, which the destructor skips; kill() on pid 0 would signal the
  // whole process group.
  pid_ = std::atoi(started.out.c_str());
  // Waits at most 1200 x 50 ms = 60 s.
  for (int i = 0; i < 1200 && !std::filesystem::exists(dir_ / "port"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // port_ stays 0 here, but pid_ is already set, so the destructor still stops the process.
  if (!std::filesystem::exists(dir_ / "port")) return;
  const std::string ports = tolvane_testing::read_file(dir_ / "port");
  std::sscanf(ports.c_str(), "%d %d", &port_, &stall_port_);
}

LoopbackServer::~LoopbackServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // The server is not our child (the shell that started it has exited), so poll for its end.
    for (int i = 0; i < 100 && kill(pid_, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// path takes no leading slash: "model.ort" is requested, and logged, as /model.ort.
std::string LoopbackServer::url(const std::string& path) const {
  return "https://models.test:" + std::to_string(port_) + "/" + path;
}

std::string LoopbackServer::stall_url() const {
  return "https://models.test:" + std::to_string(stall_port_) + "/manifest.json";
}

void LoopbackServer::put(const std::string& name, const std::string& bytes) const {
  tolvane_testing::write_file(dir_ / "files" / name, bytes);
}

// The log file first appears with the first GET.
std::string LoopbackServer::log() const {
  return std::filesystem::exists(dir_ / "requests.log") ? tolvane_testing::read_file(dir_ / "requests.log") : "";
}

NetSeam LoopbackServer::seam() const {
  NetSeam seam;
  seam.ca_file = dir_ / "ca.pem";
  // An entry covers one host and port pair, so each port has its own.
  seam.resolve = {"models.test:" + std::to_string(port_) + ":127.0.0.1",
                  "models.test:" + std::to_string(stall_port_) + ":127.0.0.1"};
  return seam;
}

}  // namespace sunder_core::testing
