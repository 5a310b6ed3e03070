#include "sim/device_bus.h"

#include <algorithm>

std::string DeviceBus::Collide(const std::vector<std::string>& in) {
  // The answers start together: they are laid over one another from their "[" on (what a
  // device sends before it, a wake-up byte for instance, is lost in the collision).
  std::vector<std::string> texts;
  std::size_t length = 0;
  for (const std::string& t : in) {
    const std::size_t start = t.find('[');
    texts.push_back(start == std::string::npos ? t : t.substr(start));
    length = std::max(length, texts.back().size());
  }
  std::string line(length, '\xFF');
  for (const std::string& t : texts)
    for (std::size_t i = 0; i < t.size(); ++i)
      line[i] =
          static_cast<char>(static_cast<unsigned char>(line[i]) & static_cast<unsigned char>(t[i]));
  // One line end at the end of the longest answer; none inside it.
  std::erase(line, '\n');
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line + "\r\n";
}

DeviceReply DeviceBus::Handle(const std::string& requestLine, const LineSettings& host,
                              bool compareFraming) {
  std::vector<DeviceReply> replies;
  for (DeviceModel* d : devices_) {
    DeviceReply r = d->Handle(requestLine, host, compareFraming);
    if (!r.Silent()) replies.push_back(std::move(r));
  }
  if (replies.empty()) return {};
  if (replies.size() == 1) return replies.front();
  // The answers start together at the earliest one's time.
  std::vector<std::string> texts;
  uint64_t at = replies.front().parts.front().atUs;
  for (const DeviceReply& r : replies) {
    texts.push_back(r.Text());
    at = std::min(at, r.parts.front().atUs);
  }
  DeviceReply collided;
  collided.line = replies.front().line;
  collided.parts.push_back({at, Collide(texts)});
  return collided;
}
