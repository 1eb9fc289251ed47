// The keys' names against SDL's: each is SDL_GetScancodeName's for the scancode that the SDL
// platform reads as its code, and reads back to that code in any letter case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "app/key_bindings.h"
#include "platform/key_names.h"
#include "platform/sdl/sdl_input.h"

namespace {

// The name in one letter case: 'l' lower, 'u' upper, else as it is.
std::string InCase(std::string_view name, char letter_case) {
  std::string changed(name);
  for (char& c : changed) {
    const auto u = static_cast<unsigned char>(c);
    if (letter_case == 'l') c = static_cast<char>(std::tolower(u));
    if (letter_case == 'u') c = static_cast<char>(std::toupper(u));
  }
  return changed;
}

TEST(KeyNames, EachIsSdlsNameOfTheKeyWithThatCode) {
  std::map<std::uint8_t, std::string> sdl;  // code: SDL's name of the key that gives it
  for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
    const std::uint8_t code = platform::sdl::ToSet1(static_cast<SDL_Scancode>(sc));
    if (code != 0) sdl[code] = SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
  }
  for (const platform::KeyName& key : platform::KeyNames()) {
    ASSERT_TRUE(sdl.contains(key.code)) << key.name << ": no SDL key gives " << int(key.code);
    EXPECT_EQ(key.name, sdl[key.code]) << "code " << int(key.code);
    for (const char letter_case : {'=', 'l', 'u'})
      EXPECT_EQ(platform::KeyCode(InCase(key.name, letter_case)), key.code) << key.name;
    EXPECT_EQ(platform::NameOfKey(key.code), key.name);
  }
  // Every key the platform reads is named, but the one SDL gives no name.
  for (const auto& [code, name] : sdl) {
    if (name.empty()) continue;
    EXPECT_EQ(platform::NameOfKey(code), name) << "code " << int(code) << " is not named";
  }
  EXPECT_EQ(platform::KeyCode(""), 0);
  EXPECT_EQ(platform::KeyCode("Keypad"), 0);
  EXPECT_EQ(platform::KeyCode("Wx"), 0);
}

// The walk's keys as the SDL platform reports them: a binding by SDL's name is the key SDL
// reads under that name.
TEST(KeyNames, BindingsBySdlsNamesAreTheKeysSdlReads) {
  for (const SDL_Scancode scancode :
       {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_COMMA,
        SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_KP_EQUALS, SDL_SCANCODE_F13}) {
    app::Keys keys;
    std::string why;
    ASSERT_TRUE(app::ReadKeys(SDL_GetScancodeName(scancode), keys, why)) << why;
    EXPECT_EQ(keys, app::Keys{platform::sdl::ToSet1(scancode)}) << SDL_GetScancodeName(scancode);
  }
}

}  // namespace
