// The command line: what runs, what prints the usage, and what is refused.
#include "app/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Options, ParsesStatsAndHelpAndRefusesTheRest) {
  struct Case {
    std::vector<const char*> args;
    app::Parsed expected;
    bool stats;
    const char* error;  // a part of the message, for refusals
  };
  for (const Case& c : std::vector<Case>{
           {{}, app::Parsed::kRun, false, ""},
           {{"--stats"}, app::Parsed::kRun, true, ""},
           {{"--stats", "--stats"}, app::Parsed::kRun, true, ""},
           {{"--help"}, app::Parsed::kHelp, false, ""},
           {{"-h"}, app::Parsed::kHelp, false, ""},
           {{"--stats", "--help"}, app::Parsed::kHelp, true, ""},
           {{"--bogus"}, app::Parsed::kBadUsage, false, "unknown option '--bogus'"},
           {{"--stats=1"}, app::Parsed::kBadUsage, false, "unknown option '--stats=1'"},
           {{"--stats", "room.txt"},
            app::Parsed::kBadUsage,
            true,
            "unexpected argument 'room.txt'"},
           {{"--bogus", "--help"}, app::Parsed::kBadUsage, false, "'--bogus'"},
       }) {
    app::Options options;
    std::string error;
    EXPECT_EQ(app::ParseOptions(c.args, options, error), c.expected)
        << testing::PrintToString(c.args);
    EXPECT_EQ(options.stats, c.stats) << testing::PrintToString(c.args);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(Options, UsageNamesEveryOption) {
  for (const char* option : {"--stats", "--help"})
    EXPECT_NE(app::kUsage.find(option), std::string_view::npos) << option;
}

}  // namespace
