#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/link.h"

class Host;

// One owner's use of a Link from its own (GUI) thread: the open with its retry, the hand-over of
// the link's notifications to the owner's thread, and the close with its wait.
//
// Every open period has a token of its own; a notification carries the token of the period it
// came from and is handed to the owner only while that token is the current one. So a
// notification still queued when the link is closed (or reopened, or the session destroyed) is
// dropped, and none ever reaches a destroyed owner.
class LinkSession {
 public:
  // Hands a task over to the owner's thread (a queued event).
  using Post = std::function<void(std::function<void()>)>;
  using Handler = std::function<void(const LinkNotification&)>;

  static constexpr uint32_t kRetryWaitMs = 300;
  static constexpr uint32_t kCloseWaitMs = 300;

  LinkSession(Link& link, Host& host, Post post, Handler handler);
  ~LinkSession();
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  // Opens `port` (an open link is closed first); when that fails, waits 300 ms and tries once
  // more. False when both failed.
  bool Open(const std::string& port, const LineSettings& line);
  // Closes the link; notifications of the period that ends are dropped.
  void Close();
  // Close, then the 300 ms the port is given before it is opened again.
  void CloseAndWait();

  Link& link() { return link_; }
  // The system's reason why the last Open failed (Link::OpenFailureReason).
  std::string OpenFailureReason() const { return link_.OpenFailureReason(); }
  bool IsOpen() const { return link_.IsOpen(); }

 private:
  LinkNotify MakeNotify();

  Link& link_;
  Host& host_;
  Post post_;
  Handler handler_;
  std::shared_ptr<int> period_;  // the current open period's token
};
