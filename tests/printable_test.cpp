// What a message shows of a user's text: control bytes and broken UTF-8 escaped, the rest as
// it stands.
#include "platform/printable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Printable, EscapesControlBytesAndBrokenUtf8AndKeepsTheRest) {
  struct Case {
    std::string text, shown;
  };
  for (const Case& c : std::vector<Case>{
           {"", ""},
           {"plain 0.5 x=y 'quoted' #", "plain 0.5 x=y 'quoted' #"},
           {"C:\\Users\\me", "C:\\Users\\me"},
           {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
           {"a\tb\rc\nd", "a\\tb\\rc\\nd"},
           {std::string("nul\0end", 7), "nul\\x00end"},
           {"\x7f\x01\x1f", "\\x7f\\x01\\x1f"},
           {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
            "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
           {"\xef\xbb\xbfmark", "\xef\xbb\xbfmark"},  // U+FEFF prints as nothing
           {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},          // the first after the C1 block
           {"\xc2\x9b"
            "31m",
            "\\xc2\\x9b31m"},  // C1 CSI
           {"\x9b"
            "31m",
            "\\x9b31m"},                                  // CSI as a lone byte
           {"\xc3(", "\\xc3("},                           // cut short
           {"\xc3", "\\xc3"},                             // cut short at the end
           {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong '/'
           {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},           // overlong '/'
           {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
           {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
           {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},      // U+10FFFF itself
           {"\xff\xfe", "\\xff\\xfe"},
       }) {
    EXPECT_EQ(platform::Printable(c.text), c.shown) << testing::PrintToString(c.text);
  }
}

}  // namespace
