#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tvsched {

// A real HTTP server on 127.0.0.1, on a free port, for the length of a test. Handlers are set on
// server() before Start(); every request's raw target and client port are recorded.
class TestHttpServer {
 public:
  TestHttpServer() {
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard<std::mutex> lock(mutex_);
      targets_.push_back(request.target);
      clientPorts_.insert(request.remote_port);
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  ~TestHttpServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  httplib::Server& server() { return server_; }

  void Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  std::vector<std::string> targets() {
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_;
  }
  std::size_t connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return clientPorts_.size();
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> targets_;
  std::set<int> clientPorts_;
};

}  // namespace tvsched
