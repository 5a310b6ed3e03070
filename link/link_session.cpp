#include "link/link_session.h"

#include <utility>

#include "base/host.h"

LinkSession::LinkSession(Link& link, Host& host, Post post, Handler handler)
    : link_(link), host_(host), post_(std::move(post)), handler_(std::move(handler)) {}

LinkSession::~LinkSession() {
  period_.reset();
  link_.Close();
}

LinkNotify LinkSession::MakeNotify() {
  period_ = std::make_shared<int>(0);
  std::weak_ptr<int> period = period_;
  Post post = post_;
  // Runs on the link's thread: only hands the notification over. The owner's thread finds out
  // whether its period is still the current one.
  return [this, period, post](LinkNotification n) {
    post([this, period, n = std::move(n)] {
      if (period.expired()) return;
      handler_(n);
    });
  };
}

bool LinkSession::Open(const std::string& port, const LineSettings& line) {
  if (link_.Open(port, line, MakeNotify())) return true;
  host_.Sleep(kRetryWaitMs);
  return link_.Open(port, line, MakeNotify());
}

void LinkSession::Close() {
  period_.reset();
  link_.Close();
}

void LinkSession::CloseAndWait() {
  Close();
  host_.Sleep(kCloseWaitMs);
}
