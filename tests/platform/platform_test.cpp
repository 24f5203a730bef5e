/*
 * Runs the log and property helpers and compares what they yield: captured lines by tag, and
 * property values set through environment variables.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/log.h"
#include "platform/properties.h"
#include "support/log_capture.h"

namespace vtl::test {
namespace {

TEST(Log, MessagesAndTracesCarryTheirTags) {
  const LogCapture log;
  logMessage("gain %d", 7);
  logTrace(TraceArea::kEngine, 1234);
  // The message's tag is the beginning of the trace's, so this also requires tags to be matched
  // whole.
  EXPECT_EQ(log.lines("vantil_tervane_"), std::vector<std::string>{"gain 7"});
  EXPECT_EQ(log.lines("vantil_tervane_3"), std::vector<std::string>{"1234"});
}

TEST(Properties, ComeFromTheEnvironmentInCapitals) {
  EXPECT_FALSE(propertyEquals("vendor.test.switch", "on"));
  setenv("VENDOR_TEST_SWITCH", "on", 1);
  EXPECT_TRUE(propertyEquals("vendor.test.switch", "on"));
  EXPECT_FALSE(propertyEquals("vendor.test.switch", "o"));
  unsetenv("VENDOR_TEST_SWITCH");
}

}  // namespace
}  // namespace vtl::test
