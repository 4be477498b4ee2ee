// A real HTTP or HTTPS server on 127.0.0.1 for tests: tests/net/loopback_server.py
// started with python3 on an ephemeral port, its certificates made with openssl.
#pragma once
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/Process.h"

namespace loopback {

inline std::string ScriptPath() { return std::string(VENDULE_FIXTURES) + "/../net/loopback_server.py"; }

inline bool RunTool(const std::string& tool, const std::vector<std::string>& args) {
  std::string path = FindProgram(tool);
  if (path.empty()) return false;
  ChildProcess p;
  ChildProcess::Options o;
  o.stdoutFile = "/dev/null";
  o.stderrFile = "/dev/null";
  if (!p.Start(path, args, o, nullptr)) return false;
  p.Wait();
  return p.ExitCode() == 0;
}

// A self-signed certificate for the given subjectAltName ("IP:127.0.0.1").
inline bool MakeCertificate(const std::string& dir, const std::string& name, const std::string& altName,
                            std::string* cert, std::string* key) {
  *cert = dir + "/" + name + ".crt";
  *key = dir + "/" + name + ".key";
  return RunTool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", *key, "-out", *cert, "-days",
                             "2", "-subj", "/CN=" + name, "-addext", "subjectAltName=" + altName, "-batch"});
}

inline std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct Record {
  int n = 0;
  int status = 0;
  std::string method, path, body, contentType, agent, authorization, pragma;
};

class Server {
 public:
  struct Options {
    std::string cert, key;  // HTTPS when given
    double failRate = 0;
    int seed = 1;
    int dieAfter = 0;
    int port = 0;
    double cutRate = 0;  // share of requests logged and then cut unanswered
    int hangAt = 0;      // the request of this number is logged and never answered
  };

  Server(std::string dir, Options options) : dir_(std::move(dir)), options_(std::move(options)) {}
  ~Server() { Stop(); }

  bool Start() {
    std::string portFile = dir_ + "/port";
    unlink(portFile.c_str());
    std::vector<std::string> args = {ScriptPath(),
                                     "--portfile",
                                     portFile,
                                     "--log",
                                     LogPath(),
                                     "--port",
                                     std::to_string(options_.port),
                                     "--seed",
                                     std::to_string(options_.seed),
                                     "--fail-rate",
                                     std::to_string(options_.failRate),
                                     "--die-after",
                                     std::to_string(options_.dieAfter),
                                     "--cut-rate",
                                     std::to_string(options_.cutRate),
                                     "--hang-at",
                                     std::to_string(options_.hangAt)};
    if (!options_.cert.empty()) args.insert(args.end(), {"--cert", options_.cert, "--key", options_.key});
    process_ = std::make_unique<ChildProcess>();
    if (!process_->Start(FindProgram("python3"), args, nullptr)) return false;
    for (int i = 0; i < 1000; ++i) {
      std::ifstream f(portFile);
      int port = 0;
      if (f >> port && port > 0) {
        options_.port = port;
        return true;
      }
      if (!process_->IsRunning()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Ends the server (it keeps its port for a restart).
  void Stop() {
    if (process_) {
      process_->Signal(SIGKILL);
      process_->Wait();
      process_.reset();
    }
  }
  bool IsRunning() const { return process_ && process_->IsRunning(); }
  bool WaitForExit(int ms) { return !process_ || process_->Wait(ms); }
  // Starts again on the same port, without the die-after rule.
  bool Restart() {
    Stop();
    options_.dieAfter = 0;
    options_.hangAt = 0;
    options_.seed += 1000;
    return Start();
  }

  int Port() const { return options_.port; }
  std::string Base() const {
    return std::string(options_.cert.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(options_.port);
  }
  std::string LogPath() const { return dir_ + "/requests.log"; }

  std::vector<Record> Log() const {
    std::vector<Record> out;
    std::ifstream f(LogPath());
    std::string line;
    while (std::getline(f, line)) {
      std::vector<std::string> fields;
      std::stringstream ss(line);
      std::string field;
      while (std::getline(ss, field, '\t')) fields.push_back(PercentDecode(field));
      if (fields.size() < 9) continue;
      Record r;
      r.n = std::stoi(fields[0]);
      r.status = std::stoi(fields[1]);
      r.method = fields[2];
      r.path = fields[3];
      r.body = fields[4];
      r.contentType = fields[5];
      r.agent = fields[6];
      r.authorization = fields[7];
      r.pragma = fields[8];
      out.push_back(std::move(r));
    }
    return out;
  }

 private:
  std::string dir_;
  Options options_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace loopback
