// Collects what the library logs.
#pragma once

#include <string>
#include <vector>

namespace vtl::test {

/// While it lives, log lines come here. One at a time.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();

  /// The texts logged so far under `tag`, in order.
  std::vector<std::string> lines(const std::string& tag = "vantil_tervane_") const;
};

}  // namespace vtl::test
