/*
 * Runs a local HTTPS server in a separate Python process, so that client code can be tested
 * against real sockets and certificates. The two sides share only a temporary folder: the
 * constructor puts the certificates and script there, the server reports its ports in a file, put
 * and answer write what it serves, and requests and log read what it recorded. The constructor
 * returns once the ports are known or the wait has run out. The destructor stops the process.
 */
#include "tolvane_testing/loopback_server.hpp"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "base_core/ascii_text.hpp"

namespace tolvane_testing {
namespace {

// Each GET is logged before it is answered, so a client that has its answer can find its request
// in the logs. The answer table is read afresh for each request and comes before the built-in
// paths; what neither covers is looked up in files/ by its last path part. The second socket
// accepts connections and keeps them open without a word. The port file is renamed into place, so
// once it exists it is complete.
constexpr const char* kServer = R"PY(
import http.server, json, os, socket, ssl, sys, threading, time
root, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]
log_lock = threading.Lock()
def log(handler):
    with log_lock:
        with open(os.path.join(root, "requests.log"), "a") as f:
            f.write(handler.path + "\n")
        with open(os.path.join(root, "headers.log"), "a") as f:
            f.write(json.dumps([handler.path, list(handler.headers.items())]) + "\n")
def answers():
    try:
        with open(os.path.join(root, "answers.json")) as f:
            return json.load(f)
    except FileNotFoundError:
        return {}
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def empty(self, code):
        self.send_response(code)
        self.send_header("Content-Length", "0")
        self.end_headers()
    def do_GET(self):
        log(self)
        route = answers().get(self.path.split("?")[0])
        if route is not None:
            data = open(os.path.join(root, "files", route["file"]), "rb").read()
            self.send_response(route["status"])
            for name, value in route["headers"]:
                self.send_header(name, value)
            if route["states_length"]:
                self.send_header("Content-Length", str(len(data) + route["length_delta"]))
                self.end_headers()
                if route["hold_after"] >= 0:
                    self.wfile.write(data[:route["hold_after"]])
                    self.wfile.flush()
                    time.sleep(60)
                    self.close_connection = True
                    return
                self.wfile.write(data)
                if route["length_delta"] != 0:
                    self.close_connection = True
            else:
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for at in range(0, len(data), 4096):
                    piece = data[at:at + 4096]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
            return
        if self.path.startswith("/status/"):
            self.empty(int(self.path.split("/")[2]))
            return
        if self.path.startswith("/trickle-head/"):
            # A header line every 0.3 s: each one is a byte of the answer, none ends the head.
            self.send_response(200)
            self.send_header("Content-Length", self.path.split("/")[2])
            for n in range(400):
                self.send_header("X-Wait-%d" % n, "x")
                self.flush_headers()
                time.sleep(0.3)
            self.close_connection = True
            return
        if self.path.startswith("/trickle-body/"):
            # The stated length, one body byte every 0.3 s.
            size = int(self.path.split("/")[2])
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            for n in range(size):
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(0.3)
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
        name = self.path.split("?")[0].split("/")[-1]
        path = os.path.join(root, "files", name)
        if not name or not os.path.isfile(path):
            self.empty(404)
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

// A CA and a server certificate for hosts, both made now and kept only in the server's folder.
bool make_certificates(const std::filesystem::path& dir, const std::vector<std::string>& hosts) {
  std::string names;
  for (const std::string& host : hosts) names += "DNS:" + host + ",";
  // Each host brings its own comma, so this last entry closes the list: hosts a and b give
  // "DNS:a,DNS:b," and then the address. With no hosts the address alone remains.
  names += "IP:127.0.0.1";
  const std::string d = shell_quote(dir.string());
  // The steps depend on each other: the authority's key signs the server's request, and the names
  // come from ext.cnf, which must exist before the signing. The && chain stops at the first
  // failure and makes the exit code nonzero.
  const std::string script =
      "cd " + d + " && "
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
      "-days 2 -subj /CN=tolvane-test-ca "
      "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign && "
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
      "-subj /CN=" + shell_quote(hosts.empty() ? "localhost" : hosts.front()) + " && "
      "printf 'subjectAltName=%s\\nbasicConstraints=CA:FALSE\\n' " + shell_quote(names) + " > ext.cnf && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
      "-extfile ext.cnf";
  return run(script + " >/dev/null 2>&1").exit_code == 0;
}

// The JSON string literal of a text (the answer table is read by python's json module).
std::string json_string(std::string_view text) {
  std::string out = "\"";
  // Read as unsigned so that bytes from 0x80 up don't turn negative and land in the control
  // character branch; UTF-8 text passes through unchanged.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

// One headers.log line: ["target", [["Name", "value"], ...]] as python's json.dumps writes it.
LoopbackServer::Request parse_request_line(const std::string& line) {
  LoopbackServer::Request request;
  std::vector<std::string> strings;
  // Brackets and commas are skipped and only the quoted strings collected. That is enough because
  // the order is fixed: the target first, then names and values in turn.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '"') continue;
    std::string s;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        ++i;
        if (line[i] == 'u' && i + 4 < line.size()) {
          s.push_back(static_cast<char>(std::strtol(line.substr(i + 1, 4).c_str(), nullptr, 16)));
          i += 4;
          continue;
        }
      }
      s.push_back(line[i]);
    }
    strings.push_back(std::move(s));
  }
  if (strings.empty()) return request;
  request.target = strings[0];
  // Takes the strings two at a time; a name left without a value at the end is dropped.
  for (std::size_t i = 1; i + 1 < strings.size(); i += 2) request.headers.emplace_back(strings[i], strings[i + 1]);
  return request;
}

}  // namespace

LoopbackServer::LoopbackServer(std::vector<std::string> hosts) : hosts_(std::move(hosts)) {
  std::filesystem::create_directories(dir_ / "files");
  // Must come before the start, since the script loads the certificate at once. On failure no
  // process is started, and the process id and ports keep their initial values.
  if (!make_certificates(dir_.path(), hosts_)) return;
  write_file(dir_ / "server.py", kServer);
  // The shell puts the server in the background and prints its process id, so run returns at once
  // with that number as its output. The server's own output goes to server.out, because run
  // deletes its capture files on return.
  const auto started = run(shell_quote(python()) + " " + shell_quote((dir_ / "server.py").string()) + " " +
                           shell_quote(dir_.path().string()) + " " + shell_quote((dir_ / "server.pem").string()) +
                           " " + shell_quote((dir_ / "server.key").string()) + " >" +
                           shell_quote((dir_ / "server.out").string()) + " 2>&1 & echo $!");
  pid_ = std::atoi(started.out.c_str());
  // Polls up to 400 times, 50 ms apart, so a server that doesn't come up costs about 20 seconds.
  for (int i = 0; i < 400 && !std::filesystem::exists(dir_ / "port"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!std::filesystem::exists(dir_ / "port")) return;
  const std::string ports = read_file(dir_ / "port");
  std::sscanf(ports.c_str(), "%d %d", &port_, &stall_port_);
}

LoopbackServer::~LoopbackServer() {
  // The test guards kill as well: an id of 0 would signal the caller's whole process group. After
  // the signal the wait is limited to 100 polls of 20 ms, about 2 seconds.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // The server is not our child (the shell that started it has exited), so poll for its end.
    for (int i = 0; i < 100 && kill(pid_, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Adds the slash itself, so the path is given without one, as in url("status/404"). Needs at least
// one host, as does stall_url.
std::string LoopbackServer::url(const std::string& path) const {
  return "https://" + hosts_.front() + ":" + std::to_string(port_) + "/" + path;
}

// A client can connect here, but its TLS handshake gets no reply, so only its own timeout ends the
// attempt.
std::string LoopbackServer::stall_url() const {
  return "https://" + hosts_.front() + ":" + std::to_string(stall_port_) + "/manifest.json";
}

std::vector<std::string> LoopbackServer::resolve_entries() const {
  std::vector<std::string> entries;
  // Each entry covers one host at one port, so every host needs two, one for the server and one
  // for the stalled socket.
  for (const std::string& host : hosts_) {
    entries.push_back(host + ":" + std::to_string(port_) + ":127.0.0.1");
    entries.push_back(host + ":" + std::to_string(stall_port_) + ":127.0.0.1");
  }
  return entries;
}

// Sends connections meant for the host's port 443 to the server's port, so a URL without a port
// number can be tested too.
std::string LoopbackServer::connect_to(const std::string& host) const {
  return host + ":443:127.0.0.1:" + std::to_string(port_);
}

// Use a plain file name: the server looks up only the last part of the requested path. The same
// name again replaces the earlier content.
void LoopbackServer::put(const std::string& name, const std::string& bytes) const {
  write_file(dir_ / "files" / name, bytes);
}

void LoopbackServer::answer(const std::string& path, const Answer& answer) {
  // A new file for each answer, so changing the answer for a path doesn't touch a body that an
  // earlier request may still be reading.
  const std::string file = "answer-" + std::to_string(++answers_);
  write_file(dir_ / "files" / file, answer.body);
  std::string table = "{";
  // The table is extended as text. The stored {"/a":{...}} loses its last brace, gains a comma and
  // then the new member, whose ending closes the header list, the member and the table. This works
  // only while the file ends exactly with that brace. The server looks up the path with its
  // leading slash and without its query, so the key has to be written that way.
  if (const auto old = dir_ / "answers.json"; std::filesystem::exists(old)) {
    table = read_file(old);
    table.pop_back();  // the closing brace
    if (table.size() > 1) table += ",";
  }
  // A later member with the same key wins in python's json module.
  table += json_string(path) + ":{\"status\":" + std::to_string(answer.status) + ",\"file\":" + json_string(file) +
           ",\"states_length\":" + (answer.states_length ? "true" : "false") +
           ",\"length_delta\":" + std::to_string(answer.length_delta) +
           ",\"hold_after\":" + std::to_string(answer.hold_after) + ",\"headers\":[";
  for (std::size_t i = 0; i < answer.headers.size(); ++i) {
    if (i > 0) table += ",";
    table += "[" + json_string(answer.headers[i].first) + "," + json_string(answer.headers[i].second) + "]";
  }
  table += "]}}";
  // Replaced in one rename so a request never reads half a table.
  write_file(dir_ / "answers.tmp", table);
  // Comes after the body file is written, so a table the server can see never names a file that
  // isn't there yet.
  std::filesystem::rename(dir_ / "answers.tmp", dir_ / "answers.json");
}

// Returns the first match in the order received, or null when there is none. The pointer leads
// into this request, so the request must outlive it.
const std::string* LoopbackServer::Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (base_core::equals_ignoring_ascii_case(key, name)) return &value;
  }
  return nullptr;
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
  std::vector<Request> out;
  // The server creates the log on its first request, so a missing file means no requests yet.
  if (!std::filesystem::exists(dir_ / "headers.log")) return out;
  std::istringstream lines(read_file(dir_ / "headers.log"));
  for (std::string line; std::getline(lines, line);) out.push_back(parse_request_line(line));
  return out;
}

// Holds one target per line in the order logged, query included, and is empty before the first
// request.
std::string LoopbackServer::log() const {
  return std::filesystem::exists(dir_ / "requests.log") ? read_file(dir_ / "requests.log") : "";
}

}  // namespace tolvane_testing
